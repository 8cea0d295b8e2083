// The archive directory parser on arbitrary bytes: the header sectors of a
// "BNDR" archive, checked for an archive as long as the input and for one
// of any length, then every lookup and message the engine makes from it.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "system/filebinder.h"

namespace {

BinderHeader g_header;

void Exercise(const uint8_t* data, std::size_t size, uint32_t archiveSectors) {
  char message[256];
  FileBinder::ParseResult head = FileBinder::ParseDirectory(data, size, archiveSectors, false, &g_header);
  FileBinder::DescribeError(head, data, size, message, sizeof message);
  g_header.m_nNumFileInfo = 0;
  FileBinder::ParseResult all = FileBinder::ParseDirectory(data, size, archiveSectors, true, &g_header);
  FileBinder::DescribeError(all, data, size, message, sizeof message);
  if (all.error != BE_NONE) return;
  for (uint32_t i = 0; i < g_header.m_nNumFileInfo; ++i) {
    const FileInfo* info = FileBinder::FindEntry(g_header, g_header.m_fileInfo[i].m_szFileName);
    if (info == nullptr || uint64_t{info->m_nLsn} * 2048 > uint64_t{archiveSectors} * 2048) __builtin_trap();
  }
  FileBinder::FindEntry(g_header, "HUMAN.CHK");
  FileBinder::FindEntry(g_header, "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Exercise(data, size, static_cast<uint32_t>((size + 2047) / 2048));
  Exercise(data, size, 0xFFFFFFFFu);
  return 0;
}
