#pragma once
// Reads a written disc back and compares every file with what was written:
// first straight from the image, then through the engine's own resolver
// (the drive, the archive's directory, the file layer and the chunk parser),
// exactly as the game will find and read them.
#include <string>
#include <vector>

#include "lib/binderwriter.h"
#include "lib/sampledisc.h"

namespace tools {

// Checks that each of `files` is on `image` with exactly its bytes. False
// with *error naming the first difference.
bool ReadBackImage(const std::string& image, const std::vector<DiscFile>& files, std::string* error);

// Mounts `image` in the engine's drive, reads the archive's directory with
// the engine's binder, and reads every file of `files` (by disc path) and of
// `archived` (by archive name, so the binder resolves it) through the file
// layer, comparing bytes; every archived ".CHK" must parse as a chunk file.
// Leaves the drive empty afterwards.
bool ReadBackThroughEngine(const std::string& image, const std::vector<DiscFile>& files,
                           const std::vector<BinderFile>& archived, std::string* error);

}  // namespace tools
