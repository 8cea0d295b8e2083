/*
 * Simulates a disc in memory: Add gives each file a sector range, Find reports it, and Read
 * rebuilds sectors from whichever files overlap the request.
 */
#include "platform/sound/soundstorage.h"

#include <cstring>

namespace platform {
namespace {

std::string WithoutVersion(const std::string& path) {
  std::size_t semi = path.rfind(';');
  return semi == std::string::npos ? path : path.substr(0, semi);
}

}  // namespace

void MemorySoundStorage::Add(const std::string& path, std::vector<uint8_t> data) {
  // Rounds up to whole sectors: a first file of 2049 bytes takes sectors 16 and 17, and the next
  // starts at 19.
  uint32_t sectors = static_cast<uint32_t>((data.size() + kSectorSize - 1) / kSectorSize);
  m_files[WithoutVersion(path)] = File{m_nextLsn, std::move(data)};
  m_nextLsn += sectors + 1;  // a gap, so a read past a file's end is not another file's start
}

bool MemorySoundStorage::Find(const std::string& path, uint32_t* lsn, uint32_t* size) {
  auto it = m_files.find(WithoutVersion(path));
  if (it == m_files.end()) return false;
  *lsn = it->second.lsn;
  *size = static_cast<uint32_t>(it->second.data.size());
  return true;
}

bool MemorySoundStorage::Read(uint32_t lsn, uint32_t count, uint8_t* out) {
  ++m_reads;
  // A forced failure counts in m_reads but not in m_sectorsRead, and leaves `out` untouched.
  if (m_failReads > 0) {
    --m_failReads;
    return false;
  }
  std::memset(out, 0, static_cast<std::size_t>(count) * kSectorSize);
  // Sectors outside every file read as zeros, as an unused area of a disc.
  for (const auto& [name, f] : m_files) {
    uint64_t fileSectors = (f.data.size() + kSectorSize - 1) / kSectorSize;
    for (uint32_t i = 0; i < count; ++i) {
      // 64 bits wide, so a request near the top of the range cannot wrap round to low sectors.
      uint64_t s = static_cast<uint64_t>(lsn) + i;
      if (s < f.lsn || s >= f.lsn + fileSectors) continue;
      std::size_t from = static_cast<std::size_t>(s - f.lsn) * kSectorSize;
      // A file's last sector may be short; the rest keeps the zeros set above.
      std::size_t n = f.data.size() - from < kSectorSize ? f.data.size() - from : kSectorSize;
      std::memcpy(out + static_cast<std::size_t>(i) * kSectorSize, f.data.data() + from, n);
    }
  }
  m_sectorsRead += count;
  return true;
}

}  // namespace platform
