#pragma once
// What discinfo shows, as a library so tests can check its answers.
#include <cstdio>
#include <string>

namespace tools {

struct InspectResult {
  int status = 0;       // 0 fine, 1 bad input, 2 cannot be read
  std::string message;  // what is wrong, when status is not 0
};

// Lists the image's files (sector, size, path) and, when the image holds the
// archive, its directory (absolute sector, size, name).
InspectResult InspectList(const std::string& image, FILE* out);
// Writes one file's exact bytes: a disc path, or a name inside the archive.
InspectResult InspectCat(const std::string& image, const std::string& name, FILE* out);
// Lists the blocks of a chunk file (name, offset, total, data size).
InspectResult InspectChunkFile(const std::string& hostFile, FILE* out);
InspectResult InspectChunkInImage(const std::string& image, const std::string& name, FILE* out);

}  // namespace tools
