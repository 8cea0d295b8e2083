#pragma once
// Writer of the file-binder archive ("BNDR"): a 16-byte header, a directory
// of 268-byte entries padded to whole sectors, then every stored file on a
// sector boundary, padded to whole sectors.
//
//   header: "BNDR", align (2048), header sectors, entry count
//   entry:  name[256] (at most 15 characters, zero-padded),
//           sector offset from the archive's start, byte size,
//           block size (the size rounded up to whole sectors)
#include <string>
#include <vector>

#include "lib/bytes.h"

namespace tools {

constexpr std::size_t kBinderHeaderSize = 16;
constexpr std::size_t kBinderEntrySize = 268;
constexpr std::size_t kBinderNameField = 256;
constexpr uint32_t kBinderMaxEntries = 370;

struct BinderFile {
  std::string name;  // at most 15 characters
  Bytes data;
};

struct BinderEntryLayout {
  std::string name;
  uint32_t sectorOffset;
  uint32_t size;
};

// Offset of entry i's directory record inside the archive.
constexpr std::size_t BinderEntryOffset(std::size_t i) { return kBinderHeaderSize + kBinderEntrySize * i; }

// Throws std::invalid_argument for a name longer than 15 characters, an empty
// name or more than 370 files.
Bytes WriteBinder(const std::vector<BinderFile>& files, std::vector<BinderEntryLayout>* layout = nullptr);

}  // namespace tools
