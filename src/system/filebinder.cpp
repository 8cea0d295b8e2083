/*
 * Opens an archive on the disc, loads and checks its directory, and then turns file names into
 * disc sectors and sizes. The work is polled: Open only posts the search, and SendOpenCommand is
 * repeated until it returns true or IsError reports a failure. UpdateByOpenedFile then takes over
 * the archive's position and length, which SetupFileInfo needs. SetupFileInfo posts reads and
 * waits for them, while SendReadCommand carries them out, so the two are called in turn. Failures
 * collect in m_result, from which DescribeError makes its message.
 */
#include "system/filebinder.h"

#include <cstdio>
#include <cstring>

#include "system/cdvdheap.h"
#include "system/heap.h"

using platform::Disc;

namespace {

// Shifts build the value, so neither the host's byte order nor the pointer's alignment matters.
uint32_t U32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Rounds up: 0 bytes take 0 sectors, 2048 take 1 and 2049 take 2. The 64-bit argument keeps sizes
// near 4 GB from wrapping when the rounding term is added.
uint64_t SectorsOf(uint64_t bytes) { return (bytes + FileBinder::kSectorSize - 1) / FileBinder::kSectorSize; }

}  // namespace

// ---------------------------------------------------------------------------
// The directory check, shared by the start-up read, the fuzz target and the
// inspection tool.

FileBinder::ParseResult FileBinder::ParseDirectory(const uint8_t* data, std::size_t size, uint32_t archiveSectors,
                                                   bool wholeDirectory, BinderHeader* out) {
  ParseResult r;
  // This test comes first because the magic and the three fields below are read from the first 16
  // bytes.
  if (data == nullptr || size < kHeaderSize) {
    r.error = BE_SHORT;
    r.value = static_cast<uint32_t>(data == nullptr ? 0 : size);
    r.limit = kHeaderSize;
    return r;
  }
  if (std::memcmp(data, "BNDR", 4) != 0) {
    r.error = BE_BAD_MAGIC;
    r.value = U32(data);
    return r;
  }
  const uint32_t align = U32(data + 4);
  const uint32_t sectors = U32(data + 8);
  const uint32_t count = U32(data + 12);
  // The tighter bound applies: an archive of 10 sectors that claims 12 header sectors is refused
  // with limit 10.
  const uint32_t sectorLimit = archiveSectors < kMaxHeaderSectors ? archiveSectors : kMaxHeaderSectors;
  if (sectors == 0 || sectors > sectorLimit) {
    r.error = BE_BAD_HEADER_SECTORS;
    r.value = sectors;
    r.limit = sectorLimit;
    return r;
  }
  if (count > BinderHeader::kMaxFileInfo) {
    r.error = BE_TOO_MANY_ENTRIES;
    r.value = count;
    r.limit = BinderHeader::kMaxFileInfo;
    return r;
  }
  // One sector has room for 7 entries (16 + 7 * 268 = 1892 bytes); an eighth makes 2160 and needs
  // a second sector. The full 370 entries need 99176 bytes, which fit in 49 sectors but not in 48.
  const uint64_t need = kHeaderSize + uint64_t{kEntrySize} * count;
  if (need > uint64_t{sectors} * kSectorSize) {
    r.error = BE_ENTRIES_PAST_HEADER;
    r.value = static_cast<uint32_t>(need);
    r.limit = sectors * kSectorSize;
    return r;
  }
  // The header-only pass stops short of the entries, since the caller may hold just the first
  // sector of a longer directory.
  if (wholeDirectory) {
    if (size < need) {
      r.error = BE_SHORT;
      r.value = static_cast<uint32_t>(size);
      r.limit = static_cast<uint32_t>(need);
      return r;
    }
    // Check every entry before taking any, so a bad directory leaves `out`
    // untouched.
    for (uint32_t i = 0; i < count; ++i) {
      const uint8_t* e = data + kHeaderSize + std::size_t{kEntrySize} * i;
      if (std::memchr(e, 0, 16) == nullptr) {
        r.error = BE_NAME_UNTERMINATED;
        r.entry = i;
        return r;
      }
      if (e[0] == 0) {
        r.error = BE_NAME_EMPTY;
        r.entry = i;
        return r;
      }
      const uint32_t offset = U32(e + 256);
      const uint32_t fileSize = U32(e + 260);
      // The sum is taken in 64 bits so a huge offset cannot wrap back into range. In an archive of
      // 50 sectors, offset 40 with 20480 bytes ends at 50 and passes; one byte more ends at 51 and
      // is refused.
      if (uint64_t{offset} + SectorsOf(fileSize) > archiveSectors) {
        r.error = BE_ENTRY_OUTSIDE;
        r.entry = i;
        r.value = offset;
        r.limit = archiveSectors;
        return r;
      }
    }
  }
  if (out != nullptr) {
    out->m_nAlign = align;
    out->m_nNumSector = sectors;
    // The entry count is stored only with the entries. After a header-only pass it keeps its
    // earlier value, so a new binder still finds no names.
    if (wholeDirectory) {
      for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = data + kHeaderSize + std::size_t{kEntrySize} * i;
        FileInfo& info = out->m_fileInfo[i];
        std::memcpy(info.m_szFileName, e, sizeof info.m_szFileName);
        info.m_nLsn = U32(e + 256);
        info.m_nFileSize = U32(e + 260);
        info.m_nBlockSize = U32(e + 264);
      }
      out->m_nNumFileInfo = count;
    }
  }
  return r;
}

void FileBinder::DescribeError(const ParseResult& r, const uint8_t* data, std::size_t size, char* out,
                               std::size_t outSize) {
  if (out == nullptr || outSize == 0) return;
  // The entry's name, printable and cut at 15 characters, when we have it.
  char name[20] = "";
  // For errors that concern no entry, r.entry is 0 and the name fetched here goes unused.
  std::size_t e = kHeaderSize + std::size_t{kEntrySize} * r.entry;
  if (data != nullptr && size >= e + 16) {
    std::size_t k = 0;
    for (; k < 15 && data[e + k] != 0; ++k) {
      char c = static_cast<char>(data[e + k]);
      // Bytes from 0x80 up become '?' whether char is signed or not: they fail the lower bound as
      // negative values or the upper one as large values.
      name[k] = (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    name[k] = 0;
  }
  switch (r.error) {
    case BE_NONE:
      std::snprintf(out, outSize, "no error");
      break;
    case BE_NOT_FOUND:
      std::snprintf(out, outSize, "the archive is not on the disc");
      break;
    case BE_NOT_READY:
      std::snprintf(out, outSize, "the drive stayed not ready");
      break;
    case BE_READ_FAILED:
      std::snprintf(out, outSize, "its sectors could not be read");
      break;
    case BE_NO_MEMORY:
      std::snprintf(out, outSize, "no memory for a directory of %u bytes", r.value);
      break;
    case BE_SHORT:
      std::snprintf(out, outSize, "only %u bytes where the header and directory need %u", r.value, r.limit);
      break;
    case BE_BAD_MAGIC:
      std::snprintf(out, outSize, "bad magic 0x%08X (not \"BNDR\")", r.value);
      break;
    case BE_BAD_HEADER_SECTORS:
      std::snprintf(out, outSize, "header sectors %u, not within 1..%u", r.value, r.limit);
      break;
    case BE_TOO_MANY_ENTRIES:
      std::snprintf(out, outSize, "%u entries, more than %u", r.value, r.limit);
      break;
    case BE_ENTRIES_PAST_HEADER:
      std::snprintf(out, outSize, "the directory needs %u bytes but the header sectors hold %u", r.value, r.limit);
      break;
    case BE_NAME_UNTERMINATED:
      std::snprintf(out, outSize, "entry %u: the name has no terminating zero within 16 bytes", r.entry);
      break;
    case BE_NAME_EMPTY:
      std::snprintf(out, outSize, "entry %u: empty name", r.entry);
      break;
    case BE_ENTRY_OUTSIDE:
      // The result carries only the offset, so the file size is read again from bytes 260 to 263
      // of the entry. The end printed is exclusive: offset 40 with 12 sectors shows as 40..52.
      if (data != nullptr && size >= e + 264) {
        uint32_t fileSize = U32(data + e + 260);
        std::snprintf(out, outSize, "entry %u (\"%s\"): sectors %u..%llu leave the archive of %u sectors", r.entry,
                      name, r.value, static_cast<unsigned long long>(uint64_t{r.value} + SectorsOf(fileSize)),
                      r.limit);
      } else {
        std::snprintf(out, outSize, "entry %u: sector offset %u leaves the archive of %u sectors", r.entry, r.value,
                      r.limit);
      }
      break;
  }
}

const FileInfo* FileBinder::FindEntry(const BinderHeader& header, const char* name) {
  if (name == nullptr) return nullptr;
  // A count beyond the table is treated as an empty directory, which keeps the loop inside the
  // array.
  uint32_t count = header.m_nNumFileInfo <= BinderHeader::kMaxFileInfo ? header.m_nNumFileInfo : 0;
  for (uint32_t i = 0; i < count; ++i) {
    // Names were checked to end within their 16 bytes.
    if (std::strcmp(header.m_fileInfo[i].m_szFileName, name) == 0) return &header.m_fileInfo[i];
  }
  return nullptr;
}

// ---------------------------------------------------------------------------

void* FileBinder::operator new(std::size_t size) noexcept { return FileBinderFreeStore::Alloc(size); }

void FileBinder::operator delete(void* p) noexcept { FileBinderFreeStore::Free(p); }

FileBinder::FileBinder(const char* name, BLOCK_MODE blockMode, uint8_t byTryCount, uint8_t bySpindlCtrl,
                       uint8_t byDataPattern)
    : m_logOpenFile{}, m_logReadFile{}, m_blockMode(blockMode), m_hFile{}, m_szFileName{}, m_binderHeader{} {
  // The terminating zero is not copied; it comes from the zeroed array, as Open admits at most 259
  // characters.
  std::memcpy(m_szFileName, name, std::strlen(name));  // checked by Open
  m_readMode.tryCount = byTryCount;
  m_readMode.spindleControl = bySpindlCtrl;
  m_readMode.dataPattern = byDataPattern;
}

FileBinder::~FileBinder() {
  // The read is broken off before the buffer is freed, because a read still under way has that
  // buffer as its destination.
  if (m_state == FBS_READING) Disc::Instance().Break();
  FreeBuffer();
}

FileBinder* FileBinder::Open(const char* lpszFileName, BLOCK_MODE blockMode, uint8_t byTryCount,
                             uint8_t bySpindlCtrl, uint8_t byDataPattern) {
  if (lpszFileName == nullptr || std::strlen(lpszFileName) >= sizeof(LogOpenFile::m_szFileName)) return nullptr;
  FileBinder* binder = new FileBinder(lpszFileName, blockMode, byTryCount, bySpindlCtrl, byDataPattern);
  if (binder == nullptr) return nullptr;
  binder->PostOpenCommand(lpszFileName);
  return binder;
}

void FileBinder::Destroy(FileBinder* binder) { delete binder; }

void FileBinder::FreeBuffer() {
  if (m_lpbyHeader != nullptr) Heap::operator delete[](m_lpbyHeader);
  m_lpbyHeader = nullptr;
  m_nHeaderBytes = 0;
}

// Starts from a fresh result so that no value or limit of an earlier problem remains. A caller
// with a value to report must therefore set it after this call.
void FileBinder::Fail(BINDER_ERROR error) {
  if (m_state == FBS_READING) Disc::Instance().Break();
  m_state = FBS_ERROR;
  m_result = ParseResult{};
  m_result.error = error;
}

void FileBinder::DescribeError(char* out, std::size_t outSize) const {
  DescribeError(m_result, m_lpbyHeader, m_nHeaderBytes, out, outSize);
}

void FileBinder::PostOpenCommand(const char* lpszFileName) {
  m_logOpenFile = LogOpenFile{};
  std::size_t n = std::strlen(lpszFileName);
  if (n >= sizeof m_logOpenFile.m_szFileName) n = sizeof m_logOpenFile.m_szFileName - 1;
  std::memcpy(m_logOpenFile.m_szFileName, lpszFileName, n);
  m_nTries = 0;
  m_nReadySteps = 0;
  m_state = FBS_OPEN_READY;
}

// Only records the request and restarts both counters. The buffer is kept by pointer: it must hold
// numSector * 2048 bytes and stay allocated until the read ends.
void FileBinder::PostReadCommand(uint32_t lsn, uint32_t numSector, uint8_t* buffer) {
  m_logReadFile.m_nLsn = lsn;
  m_logReadFile.m_nNumSector = numSector;
  m_logReadFile.m_lpbyReadData = buffer;
  m_nTries = 0;
  m_nReadySteps = 0;
  m_state = FBS_READ_READY;
}

// False means either that the drive is still being waited for or that the wait was given up. Only
// the second puts the binder in the error state, so callers have to look at IsError.
bool FileBinder::DriveIsReady() {
  bool gaveUp = false;
  if (CdvdFile::PollDriveReady(m_blockMode, &m_nReadySteps, &gaveUp)) return true;
  if (gaveUp) Fail(BE_NOT_READY);
  return false;
}

// The cases fall through, so a single call can go from waiting to finished when nothing holds it
// up. False covers both pending and failed.
bool FileBinder::SendOpenCommand() {
  switch (m_state) {
    case FBS_OPEN_READY:
      if (!DriveIsReady()) return false;
      m_state = FBS_OPEN_START;
      [[fallthrough]];
    case FBS_OPEN_START:
      if (!Disc::Instance().SearchFile(&m_logOpenFile.m_hFile, m_logOpenFile.m_szFileName)) {
        // The state stays at FBS_OPEN_START, so the next call searches again; the third miss ends
        // in BE_NOT_FOUND.
        if (++m_nTries >= kMaxSearchTries) Fail(BE_NOT_FOUND);
        return false;
      }
      m_state = FBS_OPENING;
      [[fallthrough]];
    case FBS_OPENING:
      m_logOpenFile.m_nNumSector = static_cast<uint32_t>(SectorsOf(m_logOpenFile.m_hFile.size));
      m_state = FBS_OPEN_END;
      return true;
    default:
      return false;
  }
}

bool FileBinder::SendReadCommand() {
  Disc& disc = Disc::Instance();
  switch (m_state) {
    case FBS_READ_READY:
      if (!DriveIsReady()) return false;
      m_state = FBS_READ_START;
      [[fallthrough]];
    case FBS_READ_START:
      if (!disc.Read(m_logReadFile.m_nLsn, m_logReadFile.m_nNumSector, m_logReadFile.m_lpbyReadData, m_readMode)) {
        // Refused starts and failed reads share one counter: a refused start followed by two read
        // errors already uses up the three tries.
        if (++m_nTries >= kMaxReadTries) Fail(BE_READ_FAILED);
        return false;
      }
      m_state = FBS_READING;
      [[fallthrough]];
    case FBS_READING:
      // A nonzero answer means the read is still running; the state is kept and the next call asks
      // again.
      if (disc.Sync(m_blockMode) != 0) return false;
      if (disc.GetError() != Disc::kErrNone) {
        // Going back to FBS_READ_START issues the same read again without another wait for the
        // drive. The state changes before Fail so that Fail does not break off a read that has
        // already ended.
        m_state = FBS_READ_START;
        if (++m_nTries >= kMaxReadTries) Fail(BE_READ_FAILED);
        return false;
      }
      m_state = FBS_READ_END;
      return true;
    default:
      return false;
  }
}

// Has to run between the end of the open and the first SetupFileInfo. Until then the sector count
// is 0, which SetupFileInfo reports as BE_SHORT.
void FileBinder::UpdateByOpenedFile() {
  m_hFile = m_logOpenFile.m_hFile;
  m_nNumSector = m_logOpenFile.m_nNumSector;
}

// On failure only m_result changes and the state stays at FBS_READ_END, which is why IsError looks
// at both. The buffer is kept for the message.
bool FileBinder::ReadBinderHeader() {
  ParseResult r = ParseDirectory(m_lpbyHeader, m_nHeaderBytes, m_nNumSector, false, &m_binderHeader);
  if (r.error != BE_NONE) {
    m_result = r;
    return false;
  }
  return true;
}

bool FileBinder::ReadFileInfo() {
  ParseResult r = ParseDirectory(m_lpbyHeader, m_nHeaderBytes, m_nNumSector, true, &m_binderHeader);
  if (r.error != BE_NONE) {
    m_result = r;
    m_binderHeader.m_nNumFileInfo = 0;
    return false;
  }
  return true;
}

bool FileBinder::SetupFileInfo(bool* ok) {
  *ok = true;
  // Failures in SendReadCommand surface here: the setup counts as finished, with *ok false, and
  // every later call answers the same.
  if (IsError()) {
    *ok = false;
    return true;
  }
  switch (m_sfiState) {
    case SFI_START_READHEADER:
      if (m_nNumSector == 0) {
        m_result.error = BE_SHORT;
        m_result.value = 0;
        m_result.limit = kHeaderSize;
        *ok = false;
        return true;
      }
      m_lpbyHeader = static_cast<uint8_t*>(Heap::operator new[](kSectorSize));
      if (m_lpbyHeader == nullptr) {
        Fail(BE_NO_MEMORY);
        m_result.value = kSectorSize;
        *ok = false;
        return true;
      }
      m_nHeaderBytes = kSectorSize;
      // The first sector alone is read to begin with, because the header in it tells how many
      // sectors the directory fills.
      PostReadCommand(m_hFile.lsn, 1, m_lpbyHeader);
      m_sfiState = SFI_READINGHEADER;
      return false;
    case SFI_READINGHEADER:
      if (!IsReadEnd()) return false;
      if (!ReadBinderHeader()) {
        *ok = false;
        return true;
      }
      m_sfiState = SFI_CHECK_NUMSECTOR_OF_BINDERHEADER;
      return false;
    case SFI_CHECK_NUMSECTOR_OF_BINDERHEADER: {
      const uint32_t sectors = m_binderHeader.m_nNumSector;  // 1..49, checked
      // With one header sector the whole directory is already in the buffer, so the second read is
      // skipped.
      if (sectors < 2) {
        m_sfiState = SFI_SET_FILEINFO;
        return false;
      }
      // Freed before the larger block is requested, so the heap never has to hold both at once.
      FreeBuffer();
      m_lpbyHeader = static_cast<uint8_t*>(Heap::operator new[](std::size_t{sectors} * kSectorSize));
      if (m_lpbyHeader == nullptr) {
        Fail(BE_NO_MEMORY);
        m_result.value = sectors * kSectorSize;
        *ok = false;
        return true;
      }
      m_nHeaderBytes = sectors * kSectorSize;
      // Reads from the archive's first sector again rather than from the second, so the buffer
      // starts with the header as ParseDirectory expects.
      PostReadCommand(m_hFile.lsn, sectors, m_lpbyHeader);
      m_sfiState = SFI_RE_READ_BINDERHEADER;
      return false;
    }
    case SFI_RE_READ_BINDERHEADER:
      if (!IsReadEnd()) return false;
      // The header in the newly read bytes is not taken on trust: ReadFileInfo runs every check
      // again, from the magic on.
      m_sfiState = SFI_SET_FILEINFO;
      return false;
    case SFI_SET_FILEINFO:
      *ok = ReadFileInfo();
      if (*ok) FreeBuffer();  // a bad directory keeps its bytes for the message
      m_sfiState = SFI_END_READHEADER;
      return true;
    // Reached on calls after a successful setup, where *ok is still true from the top; after a bad
    // directory the IsError test answers first.
    case SFI_END_READHEADER:
      return true;
  }
  return true;
}

// The stored offset is relative to the archive: with the archive at sector 1000 and an offset of
// 40, *lsn becomes 1040. Both outputs are left untouched when the result is false.
bool FileBinder::QueryFileName(const char* name, uint32_t* lsn, uint32_t* size) const {
  if (IsError()) return false;
  const FileInfo* info = FindEntry(m_binderHeader, name);
  if (info == nullptr) return false;
  *lsn = m_hFile.lsn + info->m_nLsn;
  *size = info->m_nFileSize;
  return true;
}

void FileBinder::InitResource() { GetFileBinderFreeStore()->Init(); }

void FileBinder::ClearResource() { GetFileBinderFreeStore()->Clear(); }
