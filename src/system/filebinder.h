#pragma once
// The file-binder archive ("BNDR"): most game files are stored inside one
// archive on the disc, and its directory is read once at start-up so that a
// file inside it opens without searching the disc.
//
// Archive format (little-endian u32 fields, read byte by byte):
//   0 "BNDR", 4 align (kept, unused), 8 header sectors (header plus
//   directory, in 2,048-byte sectors), 12 entry count (at most 370),
//   16 entries of 268 bytes: name (256 bytes, of which only the first 16
//   count: at most 15 characters and a terminating zero), sector offset from
//   the archive's first sector, byte size, block size (kept, unused).
//
// Everything in the header and directory is checked before use: the magic,
// the header sectors (1 to 49, within the archive), the entry count (at most
// 370 and within the header sectors), each name (terminated within 16 bytes,
// not empty) and each entry's extent (within the archive).
#include <cstddef>
#include <cstdint>

#include "platform/disc/disc.h"
#include "system/cdvdfile.h"

struct FileInfo {
  char m_szFileName[16];
  uint32_t m_nLsn;  // sector offset from the archive's first sector
  uint32_t m_nFileSize;
  uint32_t m_nBlockSize;
};

struct BinderHeader {
  static constexpr uint32_t kMaxFileInfo = 370;
  uint32_t m_nAlign;
  uint32_t m_nNumSector;
  uint32_t m_nNumFileInfo;
  FileInfo m_fileInfo[kMaxFileInfo];
};

struct LogOpenFile {
  char m_szFileName[260];
  platform::DiscFileRecord m_hFile;
  uint32_t m_nNumSector;
};

struct LogReadFile {
  uint32_t m_nLsn;
  uint32_t m_nNumSector;
  uint8_t* m_lpbyReadData;
};

enum FILEBINDER_STATE : uint8_t {
  FBS_CLOSED = 0,
  FBS_OPEN_READY = 1,
  FBS_OPEN_START = 2,
  FBS_OPENING = 3,
  FBS_OPEN_END = 4,
  FBS_READ_READY = 5,
  FBS_READ_START = 6,
  FBS_READING = 7,
  FBS_READ_END = 8,
  FBS_ERROR = 9,  // the archive could not be opened or read (GetError says why)
};

enum SETUPFILEINFO_STATE : uint8_t {
  SFI_START_READHEADER = 0,
  SFI_READINGHEADER = 1,
  SFI_CHECK_NUMSECTOR_OF_BINDERHEADER = 2,
  SFI_RE_READ_BINDERHEADER = 3,
  SFI_SET_FILEINFO = 4,
  SFI_END_READHEADER = 5,
};

// What is wrong with an archive.
enum BINDER_ERROR : uint8_t {
  BE_NONE = 0,
  BE_NOT_FOUND,             // the archive is not on the disc
  BE_NOT_READY,             // the drive stayed not ready
  BE_READ_FAILED,           // its sectors could not be read
  BE_NO_MEMORY,             // no buffer for the directory
  BE_SHORT,                 // fewer bytes than the header and directory need
  BE_BAD_MAGIC,             // the first four bytes are not "BNDR"
  BE_BAD_HEADER_SECTORS,    // header sectors 0, above 49, or past the archive
  BE_TOO_MANY_ENTRIES,      // more than 370 entries
  BE_ENTRIES_PAST_HEADER,   // the directory does not fit in the header sectors
  BE_NAME_UNTERMINATED,     // an entry's name has no zero within 16 bytes
  BE_NAME_EMPTY,            // an entry's name is empty
  BE_ENTRY_OUTSIDE,         // an entry's sectors leave the archive
};

class FileBinder {
 public:
  static constexpr uint32_t kSectorSize = 2048;
  static constexpr uint32_t kHeaderSize = 16;
  static constexpr uint32_t kEntrySize = 268;
  static constexpr uint32_t kMaxHeaderSectors = 49;  // 16 + 370 * 268 bytes
  static constexpr uint32_t kMaxSearchTries = 3;
  static constexpr uint32_t kMaxReadTries = 3;
  static constexpr uint32_t kMaxReadySteps = CdvdFile::kMaxReadySteps;  // the polls are shared

  // The result of checking a header and directory.
  struct ParseResult {
    BINDER_ERROR error = BE_NONE;
    uint32_t entry = 0;   // the entry at fault, for entry errors
    uint32_t value = 0;   // the offending field
    uint32_t limit = 0;   // what it had to stay within
  };
  // Checks the header of an archive of `archiveSectors` sectors held in
  // `size` bytes at `data` (at least the first sector). With
  // `wholeDirectory`, also every entry, filling `out` (which may be null).
  // `data` is never read beyond `size`.
  static ParseResult ParseDirectory(const uint8_t* data, std::size_t size, uint32_t archiveSectors,
                                    bool wholeDirectory, BinderHeader* out);
  // A message naming the problem, e.g. entry 12 ("HUMAN.CHK"): sectors
  // 40..52 leave the archive of 50 sectors. `data` may be null (no name).
  static void DescribeError(const ParseResult& r, const uint8_t* data, std::size_t size, char* out,
                            std::size_t outSize);
  // The first entry named exactly `name` (case-sensitive).
  static const FileInfo* FindEntry(const BinderHeader& header, const char* name);

  static FileBinder* Open(const char* lpszFileName, BLOCK_MODE blockMode, uint8_t byTryCount,
                          uint8_t bySpindlCtrl, uint8_t byDataPattern);
  static void Destroy(FileBinder* binder);

  bool IsOpenEnd() const { return m_state == FBS_OPEN_END; }
  bool IsReadEnd() const { return m_state == FBS_READ_END; }
  bool IsError() const { return m_state == FBS_ERROR || m_result.error != BE_NONE; }
  FILEBINDER_STATE GetState() const { return m_state; }
  const ParseResult& GetResult() const { return m_result; }
  // A message naming what went wrong.
  void DescribeError(char* out, std::size_t outSize) const;

  void PostOpenCommand(const char* lpszFileName);
  void PostReadCommand(uint32_t lsn, uint32_t numSector, uint8_t* buffer);
  bool SendOpenCommand();
  bool SendReadCommand();
  void UpdateByOpenedFile();
  // One step of reading the header and directory; true when finished (then
  // *ok tells whether the directory is good).
  bool SetupFileInfo(bool* ok);
  bool ReadBinderHeader();
  bool ReadFileInfo();
  bool QueryFileName(const char* name, uint32_t* lsn, uint32_t* size) const;
  const BinderHeader& GetHeader() const { return m_binderHeader; }
  uint32_t GetFirstSector() const { return m_hFile.lsn; }
  const char* GetFileName() const { return m_szFileName; }

  static void InitResource();
  static void ClearResource();

  virtual ~FileBinder();
  FileBinder(const FileBinder&) = delete;
  FileBinder& operator=(const FileBinder&) = delete;

  // The binder lives in its own pool; a full pool makes new give null.
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* p) noexcept;

 private:
  FileBinder(const char* name, BLOCK_MODE blockMode, uint8_t byTryCount, uint8_t bySpindlCtrl,
             uint8_t byDataPattern);
  bool DriveIsReady();
  void Fail(BINDER_ERROR error);
  void FreeBuffer();

  LogOpenFile m_logOpenFile;
  LogReadFile m_logReadFile;
  BLOCK_MODE m_blockMode;
  platform::DiscReadMode m_readMode;
  platform::DiscFileRecord m_hFile;
  char m_szFileName[260];
  uint32_t m_nNumSector = 0;
  FILEBINDER_STATE m_state = FBS_CLOSED;
  SETUPFILEINFO_STATE m_sfiState = SFI_START_READHEADER;
  BinderHeader m_binderHeader;
  // Ours: the directory buffer, its size, retries and the outcome.
  uint8_t* m_lpbyHeader = nullptr;
  uint32_t m_nHeaderBytes = 0;
  uint32_t m_nTries = 0;
  uint32_t m_nReadySteps = 0;
  ParseResult m_result;
};
