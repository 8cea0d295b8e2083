#pragma once
// Reads a written disc back and compares every file with what was written.
#include <string>
#include <vector>

#include "lib/sampledisc.h"

namespace tools {

// Opens `image` and checks that each of `files` is on it with exactly its
// bytes. False with *error naming the first difference.
bool ReadBackImage(const std::string& image, const std::vector<DiscFile>& files, std::string* error);

}  // namespace tools
