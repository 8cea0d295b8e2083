#pragma once
// A chunk file loaded over several frames: one Update per frame opens it,
// sets up a 2,048-aligned buffer (allocated here, or the caller's), reads it
// whole and parses it. The image is used in place afterwards.
//
// Failures end in STATE_ERROR with the reason kept (GetError,
// DescribeError): a name too long to keep, a file the disc layer cannot open
// or read, no memory for the buffer, a caller's buffer too small for the
// file, or an image that is not a sound chunk file. Destroying a file whose read is still running stops that read
// first, so the buffer is never written after it has been freed.
#include <cstddef>
#include <cstdint>

#include "system/cdvdfile.h"
#include "system/chunk.h"
#include "system/heap.h"

class SysFile;

class ChunkFile : public HeapObject {
 public:
  enum STATE : uint8_t {
    STATE_STOP = 0,
    STATE_OPEN = 1,
    STATE_OPENING = 2,
    STATE_READ = 3,
    STATE_READING = 4,
    STATE_READ_END = 5,
    STATE_ERROR = 6,
  };
  enum READMODE : uint8_t { READMODE_HEAP = 0, READMODE_ADDRESS = 1 };
  enum ERROR_KIND : uint8_t {
    ERROR_NONE = 0,
    ERROR_NAME,       // the name does not fit in 255 characters
    ERROR_OPEN,       // the disc layer refused the open (its pool is full)
    ERROR_DISC,       // the disc layer failed (GetDiscError says how)
    ERROR_NO_MEMORY,  // no buffer could be allocated
    ERROR_CHUNK,      // the image is not a sound chunk file (GetChunk says how)
    ERROR_BUFFER,     // the caller's buffer cannot hold the file (nothing read)
  };
  static constexpr uint32_t kFileNameSize = 256;
  static constexpr uint32_t kSectorSize = 2048;
  static constexpr uint32_t kDivideNumSector = 250;
  // Updates a failed buffer allocation is tried again before giving up.
  static constexpr uint32_t kMaxAllocTries = 30;

  static ChunkFile* Create(const char* name, READMODE mode);
  static bool Destroy(ChunkFile* file);

  // Starts (or restarts) the load; in address mode `address` is the caller's
  // buffer of `addressSize` bytes (refused without either). Once the file
  // is open, a buffer that cannot hold its sector-rounded size past the
  // 2,048 alignment ends in ERROR_BUFFER before any sector is read. Only
  // accepted when stopped, finished or failed.
  bool Read(uint8_t* address, uint32_t addressSize = 0);
  virtual void Update();
  bool IsReadEnd() const { return m_nState == STATE_READ_END; }
  bool IsError() const { return m_nState == STATE_ERROR; }
  STATE GetState() const { return m_nState; }
  ERROR_KIND GetError() const { return m_nError; }
  CDVDFILE_ERROR GetDiscError() const { return m_nDiscError; }
  void DescribeError(char* out, std::size_t outSize) const;
  const char* GetFileName() const { return m_szFileName; }

  // The loaded image (2,048-aligned) and its exact byte size.
  uint8_t* GetAddress() const { return m_lpChunkImage; }
  uint32_t GetImageSize() const { return m_nImageSize; }
  Chunk* GetChunk() const { return m_lpChunk; }
  // Frees the buffer of heap mode; nothing in address mode.
  bool DestroyHeap();

  virtual ~ChunkFile();
  ChunkFile(const ChunkFile&) = delete;
  ChunkFile& operator=(const ChunkFile&) = delete;

 protected:
  ChunkFile(const char* name, READMODE mode);
  // The steps shared with ChunkFile2: open, buffer, start the read.
  void Open(bool interleave);
  bool SetupBuffer();
  void StartRead();
  // The read has ended: parse the image (and keep its error).
  void Parse();
  // One Update of either loader: `interleave` reads in pieces of
  // kDivideNumSector sectors; `parseBeforeClose` parses the image before
  // the file is let go (ChunkFile2's order) rather than after.
  void Step(bool interleave, bool parseBeforeClose);
  // Ends in ERROR_DISC (true) when the disc layer has failed the file.
  bool DiscFailed();
  void CloseFile();
  void Fail(ERROR_KIND error);
  static bool Valid(const char* name);

  char m_szFileName[kFileNameSize];
  STATE m_nState = STATE_STOP;
  uint8_t m_bOpen = 0;
  READMODE m_nReadMode;
  uint8_t m_bDivideMode = 0;
  uint32_t m_nDivideNumSector = kDivideNumSector;
  uint8_t* m_pFileImage = nullptr;
  uint8_t* m_lpChunkImage = nullptr;
  uint32_t m_nFileSize = 0;
  uint8_t* m_lpReadAddress = nullptr;
  uint32_t m_nReadAddressSize = 0;
  uint32_t m_nRetryCounter = 0;
  SysFile* m_lpSysFile = nullptr;
  Chunk* m_lpChunk = nullptr;
  // Ours: the heap buffer's size, the exact image size, the outcome.
  uint32_t m_nBufferSize = 0;
  uint32_t m_nImageSize = 0;
  ERROR_KIND m_nError = ERROR_NONE;
  CDVDFILE_ERROR m_nDiscError = CFE_NONE;
};
