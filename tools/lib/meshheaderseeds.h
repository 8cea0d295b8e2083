#pragma once
// Fuzz seeds of the texture and mesh header checks: dir/texheader/ (every
// sample "PS2TEX" image and its broken variants) and dir/meshheader/ (every
// sample "PS2MESH " block and its broken variants). False on an I/O failure.
#include <string>

namespace tools {

bool WriteHeaderSeeds(const std::string& dir);

}  // namespace tools
