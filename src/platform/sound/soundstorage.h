#pragma once
// Where the sound driver stand-in reads its data: the drive. The driver
// finds its file by disc path and reads whole 2048-byte sectors; it reads
// only while the engine has lent it the drive (docs/sound.md).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace platform {

class SoundStorage {
 public:
  static constexpr uint32_t kSectorSize = 2048;
  virtual ~SoundStorage() = default;
  // Finds a file by disc path ("\PIKRA\SOUND\SOUND.DAT;1"); false when it
  // is not there.
  virtual bool Find(const std::string& path, uint32_t* lsn, uint32_t* size) = 0;
  // Reads `count` whole sectors from `lsn` into `out` (count × 2048 bytes).
  // False when the drive refuses or the read fails; `out` is then undefined.
  virtual bool Read(uint32_t lsn, uint32_t count, uint8_t* out) = 0;
};

// Files held in memory, laid out on consecutive sectors in the order added:
// for tests, and for running without a disc image.
class MemorySoundStorage final : public SoundStorage {
 public:
  // `path` without a version suffix; a ";1" asked for is ignored.
  void Add(const std::string& path, std::vector<uint8_t> data);
  // The next `n` reads fail (a damaged disc).
  void FailReads(uint32_t n) { m_failReads = n; }
  uint64_t SectorsRead() const { return m_sectorsRead; }
  uint32_t Reads() const { return m_reads; }

  bool Find(const std::string& path, uint32_t* lsn, uint32_t* size) override;
  bool Read(uint32_t lsn, uint32_t count, uint8_t* out) override;

 private:
  struct File {
    uint32_t lsn;
    std::vector<uint8_t> data;
  };
  std::map<std::string, File> m_files;
  uint32_t m_nextLsn = 16;
  uint32_t m_failReads = 0;
  uint32_t m_reads = 0;
  uint64_t m_sectorsRead = 0;
};

}  // namespace platform
