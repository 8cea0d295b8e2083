/*
 * Loads a chunk file in small steps and parses it where it lies. Read only records the request;
 * each Step then carries it on through opening, buffer setup, reading and parsing, returning
 * whenever the disc is not done. Every failure goes through Fail, which closes the file and rests
 * in STATE_ERROR until Read is called again. The parsed Chunk points into the image buffer, so the
 * two have to be replaced and released together.
 */
#include "system/chunkfile.h"

#include <cstdio>
#include <cstring>

#include "system/sysfile.h"

namespace {

const char* DiscErrorText(CDVDFILE_ERROR e) {
  switch (e) {
    case CFE_NOT_FOUND:
      return "not found on the disc or in the archive";
    case CFE_NOT_READY:
      return "the drive stayed not ready";
    case CFE_READ_REFUSED:
      return "the drive kept refusing to read it";
    case CFE_READ_FAILED:
      return "reading it kept failing";
    case CFE_TOO_LARGE:
      return "too large to read";
    case CFE_NONE:
      break;
  }
  return "no error";
}

}  // namespace

// Strictly less, which leaves room for the terminating zero.
bool ChunkFile::Valid(const char* name) { return name != nullptr && std::strlen(name) < kFileNameSize; }

ChunkFile::ChunkFile(const char* name, READMODE mode) : m_nReadMode(mode) {
  std::memset(m_szFileName, 0, sizeof m_szFileName);
  if (Valid(name)) {
    std::memcpy(m_szFileName, name, std::strlen(name));
  } else {
    // Keep what fits for the message; the file can never be read.
    if (name != nullptr) std::memcpy(m_szFileName, name, kFileNameSize - 1);
    m_nError = ERROR_NAME;
    m_nState = STATE_ERROR;
  }
}

ChunkFile* ChunkFile::Create(const char* name, READMODE mode) { return new ChunkFile(name, mode); }

bool ChunkFile::Destroy(ChunkFile* file) {
  delete file;
  return true;
}

ChunkFile::~ChunkFile() {
  delete m_lpChunk;
  m_lpChunk = nullptr;
  // A read still running is stopped here, before the buffer goes.
  CloseFile();
  DestroyHeap();
}

// Accepted only while no request is under way, and never for a file whose name was refused. No
// disc work happens here: the next Step opens the file. In READMODE_ADDRESS the buffer must stay
// valid as long as the chunk is used, because the data is parsed in place.
bool ChunkFile::Read(uint8_t* address, uint32_t addressSize) {
  if (m_nError == ERROR_NAME) return false;
  if (m_nState != STATE_STOP && m_nState != STATE_READ_END && m_nState != STATE_ERROR) return false;
  if (m_nReadMode == READMODE_ADDRESS && (address == nullptr || addressSize == 0)) return false;
  m_lpReadAddress = address;
  m_nReadAddressSize = addressSize;
  m_nError = ERROR_NONE;
  m_nDiscError = CFE_NONE;
  m_nRetryCounter = 0;
  m_nState = STATE_OPEN;
  return true;
}

// Closes first, so a file in STATE_ERROR holds no open disc file and can be read again.
void ChunkFile::Fail(ERROR_KIND error) {
  CloseFile();
  m_nError = error;
  m_nState = STATE_ERROR;
}

// Harmless when nothing is open, so the failure path, the end of a read and the destructor may
// each call it.
void ChunkFile::CloseFile() {
  if (m_lpSysFile != nullptr) SysFile::Close(m_lpSysFile);
  m_lpSysFile = nullptr;
  m_bOpen = 0;
}

void ChunkFile::Open(bool interleave) {
  m_lpSysFile = SysFile::Open(m_szFileName);
  if (m_lpSysFile == nullptr) {
    Fail(ERROR_OPEN);
    return;
  }
  if (interleave) m_lpSysFile->EnableInterleaveMode(true, kDivideNumSector);
  m_bOpen = 1;
  m_nState = STATE_OPENING;
}

// Finds room for the whole sectors and sets m_lpChunkImage to the first sector boundary in the
// buffer. False means either that the request has failed or that an allocation is to be tried
// again.
bool ChunkFile::SetupBuffer() {
  if (m_nReadMode == READMODE_ADDRESS) {
    // Whole sectors land past the alignment offset: a file that would run
    // off the caller's buffer is refused here, before the read starts.
    const auto at = reinterpret_cast<uintptr_t>(m_lpReadAddress);
    // Rounds up to the next boundary: with 2,048-byte sectors, address 0x1100 goes to 0x1800, an
    // offset of 1,792, so a file of 4,096 bytes needs a buffer of at least 5,888.
    const uint64_t offset = ((at + kSectorSize - 1) & ~uintptr_t{kSectorSize - 1}) - at;
    if (offset + m_nFileSize > m_nReadAddressSize) {
      Fail(ERROR_BUFFER);
      return false;
    }
    m_pFileImage = m_lpReadAddress;
  } else {
    // The extra bytes cover the worst start, one byte past a boundary. A buffer left from an
    // earlier read is used again when it is large enough.
    const std::size_t need = std::size_t{m_nFileSize} + kSectorSize - 1;
    if (m_pFileImage == nullptr || m_nBufferSize < need) {
      // The old buffer goes first, so the heap never has to hold both.
      DestroyHeap();
      m_pFileImage = static_cast<uint8_t*>(Heap::operator new[](need));
      if (m_pFileImage == nullptr) {
        // Until the tries run out the state stays STATE_OPENING, so the next Step comes back here
        // and tries again.
        if (++m_nRetryCounter >= kMaxAllocTries) Fail(ERROR_NO_MEMORY);
        return false;
      }
      m_nBufferSize = static_cast<uint32_t>(need);
    }
  }
  const auto at = reinterpret_cast<uintptr_t>(m_pFileImage);
  m_lpChunkImage = m_pFileImage + (((at + kSectorSize - 1) & ~uintptr_t{kSectorSize - 1}) - at);
  return true;
}

void ChunkFile::StartRead() {
  m_lpSysFile->Read(m_lpChunkImage);
  // The chunk of an earlier read describes data that this read overwrites.
  delete m_lpChunk;
  m_lpChunk = nullptr;
  m_nState = STATE_READING;
}

void ChunkFile::Parse() {
  // Only the file's exact byte size is parsed, not the padding up to the end of the last sector.
  m_lpChunk = new Chunk(m_lpChunkImage, m_nImageSize);
  if (!m_lpChunk->IsValid()) {
    // The broken Chunk is kept, because DescribeError takes its account of the fault from it.
    Fail(ERROR_CHUNK);
    return;
  }
  m_nState = STATE_READ_END;
}

void ChunkFile::Update() { Step(false, false); }

bool ChunkFile::DiscFailed() {
  if (!m_lpSysFile->IsError()) return false;
  // Taken before Fail, which closes the file and drops the pointer.
  m_nDiscError = m_lpSysFile->GetError();
  Fail(ERROR_DISC);
  return true;
}

// A call may pass through two states: a file that is open at once gets its buffer in the same
// step, and a read that ends at once is parsed in the same step. The interleave flag counts only
// when the file is opened.
void ChunkFile::Step(bool interleave, bool parseBeforeClose) {
  switch (m_nState) {
    case STATE_STOP:
    case STATE_READ_END:
    case STATE_ERROR:
      return;
    case STATE_OPEN:
      Open(interleave);
      // After a failed open m_lpSysFile is null, and the next case would use it.
      if (m_nState != STATE_OPENING) return;
      [[fallthrough]];
    case STATE_OPENING:
      if (DiscFailed() || !m_lpSysFile->IsOpenEnd()) return;
      m_nFileSize = m_lpSysFile->GetFileSize();
      m_nImageSize = m_lpSysFile->GetByteSize();
      if (SetupBuffer()) m_nState = STATE_READ;
      return;
    case STATE_READ:
      StartRead();
      [[fallthrough]];
    case STATE_READING:
      if (DiscFailed() || !m_lpSysFile->IsReadEnd()) return;
      // Either way the image is already complete in memory; the flag only decides whether the disc
      // file is still held during the parse.
      if (parseBeforeClose) {
        Parse();
        CloseFile();
      } else {
        CloseFile();
        Parse();
      }
      return;
  }
}

// In the other mode the buffer belongs to the caller, so nothing is freed and the answer is false.
bool ChunkFile::DestroyHeap() {
  if (m_nReadMode != READMODE_HEAP) return false;
  if (m_pFileImage != nullptr) Heap::operator delete[](m_pFileImage);
  m_pFileImage = nullptr;
  m_lpChunkImage = nullptr;
  m_nBufferSize = 0;
  return true;
}

void ChunkFile::DescribeError(char* out, std::size_t outSize) const {
  if (out == nullptr || outSize == 0) return;
  switch (m_nError) {
    case ERROR_NONE:
      std::snprintf(out, outSize, "\"%s\": no error", m_szFileName);
      break;
    case ERROR_NAME:
      // An empty name passes Valid, so with this error an empty field means that the name was
      // null.
      if (m_szFileName[0] == 0) {
        std::snprintf(out, outSize, "no file name given");
      } else {
        std::snprintf(out, outSize, "\"%.40s...\": the name is longer than %u characters", m_szFileName,
                      kFileNameSize - 1);
      }
      break;
    case ERROR_OPEN:
      std::snprintf(out, outSize, "\"%s\": the file layer has no room for another open file", m_szFileName);
      break;
    case ERROR_DISC:
      std::snprintf(out, outSize, "\"%s\": %s", m_szFileName, DiscErrorText(m_nDiscError));
      break;
    case ERROR_NO_MEMORY:
      std::snprintf(out, outSize, "\"%s\": no memory for a buffer of %u bytes", m_szFileName,
                    m_nFileSize + kSectorSize - 1);
      break;
    case ERROR_BUFFER: {
      // Worked out again, since SetupBuffer refuses the buffer before it stores an aligned
      // address.
      const auto at = reinterpret_cast<uintptr_t>(m_lpReadAddress);
      const uint32_t offset =
          static_cast<uint32_t>(((at + kSectorSize - 1) & ~uintptr_t{kSectorSize - 1}) - at);
      std::snprintf(out, outSize,
                    "\"%s\": %u bytes (%u in whole sectors, %u past the buffer's alignment) do not fit in "
                    "the buffer of %u bytes",
                    m_szFileName, m_nImageSize, m_nFileSize, m_nFileSize + offset, m_nReadAddressSize);
      break;
    }
    case ERROR_CHUNK: {
      char why[160] = "";
      if (m_lpChunk != nullptr) m_lpChunk->DescribeError(why, sizeof why);
      std::snprintf(out, outSize, "\"%s\": %s", m_szFileName, why);
      break;
    }
  }
}
