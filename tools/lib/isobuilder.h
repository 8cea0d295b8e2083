#pragma once
// Builds an ISO 9660 image (level 1, no extensions, fixed time stamps, so the
// same files always give the same bytes) with libisofs.
#include <string>
#include <vector>

#include "lib/bytes.h"

namespace tools {

class IsoBuilder {
 public:
  explicit IsoBuilder(std::string volumeId = "LAKEDISC");
  // Adds a file by disc path with backslashes and no version, e.g.
  // "\PIKRA\MODULES\LIBSD.IRX". Directories are made as needed. Throws
  // std::invalid_argument for a component that ISO 9660 level 1 cannot hold
  // as written (8.3 upper-case names of A-Z, 0-9 and '_'), or a path given
  // twice.
  void AddFile(const std::string& discPath, Bytes data);
  // Writes the image; false with *error set on failure.
  bool Write(const std::string& path, std::string* error) const;
  // The image in memory.
  bool Build(Bytes* out, std::string* error) const;

 private:
  std::string m_volumeId;
  std::vector<std::pair<std::vector<std::string>, Bytes>> m_files;
};

}  // namespace tools
