#pragma once
// One asynchronous whole-file read from the disc. A caller opens a file by
// name, polls IsOpenEnd, hands over a destination buffer with Read, polls
// IsReadEnd and closes the file. Every request advances by one step per call
// of CdvdFile::Drive (the system idle step calls it after each stage-manager
// step), so no frame ever waits for the drive. Names that the file-binder
// archive holds open at once from its directory; all others are searched on
// the disc ("\PIKRA\...;1").
//
// The drive is shared with the sound driver's streaming through the drive
// semaphore (Cdvd::InstanceCDVDSemaphore), which a request holds from its
// readiness test to the end of its search or of each piece it reads.
//
// Nothing waits for ever: a file that is not on the disc, a drive that stays
// not ready, a read the drive keeps refusing or failing ends the request in
// CFS_ERROR after a bounded number of tries, with the drive semaphore given
// back, so later requests, sound streaming and CloseAll go on working.
#include <cstddef>
#include <cstdint>

#include "platform/disc/disc.h"

enum CDVDFILE_STATE : uint8_t {
  CFS_CLOSED = 0,
  CFS_OPEN_LOCK = 1,
  CFS_OPEN_READY = 2,
  CFS_OPEN_START = 3,
  CFS_OPENING = 4,
  CFS_OPEN_UNLOCK = 5,
  CFS_OPEN_END = 6,
  CFS_READ_CLEAR = 7,
  CFS_QUERY_CDVD_OWNERSHIP = 8,
  CFS_READ_LOCK = 9,
  CFS_READ_READY = 10,
  CFS_READ_START = 11,
  CFS_READING = 12,
  CFS_READ_UNLOCK = 13,
  CFS_READ_NEXT = 14,
  CFS_READ_END = 15,
  CFS_ERROR = 16,  // the request failed for good (GetError says why)
};

enum BLOCK_MODE : uint8_t { BM_BLOCK = 0, BM_NONBLOCK = 1 };

enum CDVDFILE_ERROR : uint8_t {
  CFE_NONE = 0,
  CFE_NOT_FOUND,     // the disc search found no such file
  CFE_NOT_READY,     // the drive stayed not ready or busy
  CFE_READ_REFUSED,  // the drive kept refusing the read
  CFE_READ_FAILED,   // the read kept ending with a drive error
  CFE_TOO_LARGE,     // the file is larger than a read can hold
};

class CdvdFile {
 public:
  static constexpr uint32_t kSectorSize = 2048;
  static constexpr uint32_t kFileNameSize = 260;
  static constexpr uint32_t kDefaultInterleaveSector = 250;
  // How often a failed search or read is tried, and how many steps a request
  // waits for a drive that is not ready, before the request fails.
  static constexpr uint32_t kMaxSearchTries = 3;
  static constexpr uint32_t kMaxReadTries = 3;
  static constexpr uint32_t kMaxReadySteps = 600;
  // The open-file pool holds this many files with their list nodes.
  static constexpr uint32_t kMaxOpenFiles = 44;

  // One poll of the drive before a search or a read, for the file requests
  // and the archive alike: true when it is ready and idle (stopped or
  // paused), which starts the count of `*readySteps` again; otherwise the
  // poll is counted, and false comes with `*gaveUp` set once
  // kMaxReadySteps polls have gone by.
  static bool PollDriveReady(BLOCK_MODE mode, uint32_t* readySteps, bool* gaveUp);

  // Opens `name`; null when the name does not fit in 259 characters or the
  // file pool is full. An archived name is open at once (IsOpenEnd); any
  // other waits for Drive.
  static CdvdFile* Open(const char* lpszFileName, BLOCK_MODE blockMode, uint8_t byTryCount,
                        uint8_t bySpindlCtrl, uint8_t byDataPattern);

  bool IsOpenEnd() const { return m_state == CFS_OPEN_END; }
  // Starts the read into `buffer`, which must hold GetReadBlockSize() bytes
  // (whole sectors are transferred) and stay valid until the read ends or the
  // file is closed. True when started or already under way.
  bool Read(uint8_t* buffer);
  bool IsReadEnd() const { return m_state == CFS_READ_END; }
  bool IsError() const { return m_state == CFS_ERROR; }
  CDVDFILE_ERROR GetError() const { return m_nError; }
  CDVDFILE_STATE GetState() const { return m_state; }
  const char* GetFileName() const { return m_szFileName; }
  bool IsBinded() const { return m_bBinded != 0; }
  uint32_t GetLsn() const { return m_nLsn; }

  uint32_t GetNumSector() const { return m_nNumSector; }
  uint32_t GetReadBlockSize() const { return m_nNumSector * kSectorSize; }
  // The exact byte size.
  uint32_t GetSize() const { return m_nSize; }

  // Reads in pieces of nNumSector sectors, giving the drive back between
  // pieces. Refused during a read, and for a piece of 0 sectors.
  bool EnableInterleaveMode(bool bEnable, uint32_t nNumSector);

  // Closes a file whose read has ended or failed: true, the file is gone.
  // Any other state (or a file not in the open list): false, nothing changes.
  // The file is found by identity, never by name.
  static bool Close(CdvdFile* file);
  // Ends a file in any state: a running read is stopped (its buffer is never
  // written afterwards), a held drive semaphore is given back, and the file
  // is destroyed. False when the file is not in the open list.
  static bool Cancel(CdvdFile* file);
  // The first listed file with this name, or null.
  static CdvdFile* FindOpenedFileHandle(const char* name);
  static uint32_t GetNumOpenedFiles();

  // One step of the first pending request (open or read), in open order.
  static void Drive();
  // Ends every listed request (running ones are cancelled) and empties the
  // list and the pool. The stage manager calls it after every stage.
  static bool CloseAll();

  static void InitResource();
  static void ClearResource();

  // One step of this file's open (states 1-5) or read (7-14) machine.
  bool SendOpenCommand();
  bool SendReadCommand();

  virtual ~CdvdFile();
  CdvdFile(const CdvdFile&) = delete;
  CdvdFile& operator=(const CdvdFile&) = delete;

  // Objects live in the disc-file pool, never the engine heap; a full pool
  // makes new give null.
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* p) noexcept;

 private:
  CdvdFile(const char* name, BLOCK_MODE blockMode, uint8_t byTryCount, uint8_t bySpindlCtrl,
           uint8_t byDataPattern);
  bool TakeDrive();
  void GiveDriveBack();
  // The readiness test of both machines; counts the steps it waits.
  bool DriveIsReady();
  void Fail(CDVDFILE_ERROR error);
  void SetSize(uint32_t size);

  CDVDFILE_STATE m_state = CFS_CLOSED;
  BLOCK_MODE m_blockMode = BM_NONBLOCK;
  char m_szFileName[kFileNameSize] = {};
  platform::DiscReadMode m_readMode;
  uint8_t m_bBinded = 0;
  platform::DiscFileRecord m_hOpenFile;
  uint32_t m_nLsn = 0;
  uint32_t m_nNumSector = 0;
  uint8_t* m_lpbyReadBlockData = nullptr;
  uint32_t m_nSize = 0;
  uint32_t m_nAlignedSize = 0;
  uint8_t m_bInterleaveMode = 0;
  uint32_t m_nAInterleaveSector = kDefaultInterleaveSector;
  uint32_t m_nNumTransferedSector = 0;
  // Ours: the drive semaphore is held, the piece under way, failures.
  uint8_t m_bDriveHeld = 0;
  CDVDFILE_ERROR m_nError = CFE_NONE;
  uint32_t m_nPieceSector = 0;
  uint32_t m_nTries = 0;
  uint32_t m_nReadySteps = 0;
};
