#pragma once
// Owns the archive(s) whose directories file opens look names up in. There
// is exactly one, "\PIKRA\DAVI.FBD;1", read once at start-up.
#include <cstddef>
#include <cstdint>

class FileBinder;

enum FILEBINDER_INIT_STATE : uint8_t {
  FIS_SETPARAM = 0,
  FIS_OPEN = 1,
  FIS_OPEN_END = 2,
  FIS_SETUPFILEINFO = 3,
  FIS_NEXTFILEINFO = 4,
  FIS_SETUPFILEINFO_END = 5,
};

extern const char* const g_lpszBindFiles[1];

class FileBinderManager {
 public:
  static constexpr uint32_t kMaxFileBinder = 1;

  static FileBinderManager* Instance();

  // Reads every archive's header and directory, stepping the drive until
  // done. An archive that is missing, unreadable or malformed stops the
  // program with a message naming the archive and what is wrong with it.
  bool Initialize();
  // The same, but a failure is reported (false, with the message) instead;
  // the failed archive is then dropped and Find finds nothing in it.
  bool Initialize(char* message, std::size_t messageSize);
  bool IsInitialized() const { return m_fileBinderInitState == FIS_SETUPFILEINFO_END; }

  // One step of the first archive with a pending open or read.
  void Drive();
  // The absolute first sector and byte size of an archived file.
  bool Find(const char* name, uint32_t* lsn, uint32_t* size);
  // Drops the archives: afterwards Find finds nothing and Initialize may run
  // again.
  bool Finalize();

  FileBinder* GetFileBinder(uint32_t n) const { return n < m_nNumFileBinder ? m_lpFileBinderArray[n] : nullptr; }

 private:
  FileBinderManager() = default;

  FILEBINDER_INIT_STATE m_fileBinderInitState = FIS_SETPARAM;
  FileBinder* m_lpFileBinderArray[kMaxFileBinder] = {};
  uint32_t m_nNumFileBinder = 0;
  uint32_t m_nInitializingFileBinderNo = 0;
};
