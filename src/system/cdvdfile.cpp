/*
 * Loads disc files in small resumable steps, with one state machine per file. Open puts a file in
 * a shared list, Read gives it a buffer, and a call of Drive advances the first file with work
 * pending. A step that cannot go on returns false and leaves a state from which the next Drive
 * continues, or CFS_ERROR once its tries are used up. The drive semaphore is held from before the
 * first command until the open, the read piece or the file itself ends. A handle is given up
 * through Close when finished, or Cancel at any time.
 */
#include "system/cdvdfile.h"

#include <cstring>

#include "platform/kernel.h"
#include "system/cdvd.h"
#include "system/cdvdheap.h"
#include "system/filebindermanager.h"
#include "system/semaphore.h"

using platform::Disc;

namespace {

// Opening and Reading test ranges, so they depend on the order of the enum: a new working state
// must lie inside its range or Drive passes the file over.
bool Opening(CDVDFILE_STATE s) { return s >= CFS_OPEN_LOCK && s <= CFS_OPEN_UNLOCK; }
bool Reading(CDVDFILE_STATE s) { return s >= CFS_READ_CLEAR && s <= CFS_READ_NEXT; }

}  // namespace

// Being noexcept makes the new-expression test for null and skip the constructor, which is how
// Open can see a full pool as a null pointer.
void* CdvdFile::operator new(std::size_t size) noexcept { return CdvdFileFreeStore::Alloc(size); }

void CdvdFile::operator delete(void* p) noexcept { CdvdFileFreeStore::Free(p); }

CdvdFile::CdvdFile(const char* name, BLOCK_MODE blockMode, uint8_t byTryCount, uint8_t bySpindlCtrl,
                   uint8_t byDataPattern)
    : m_blockMode(blockMode) {
  std::memset(m_szFileName, 0, sizeof m_szFileName);
  std::memcpy(m_szFileName, name, std::strlen(name));  // the length was checked by Open
  m_readMode.tryCount = byTryCount;
  m_readMode.spindleControl = bySpindlCtrl;
  m_readMode.dataPattern = byDataPattern;
}

CdvdFile::~CdvdFile() {
  // A file destroyed while holding the drive gives it back, so nobody waits
  // for a lock whose owner is gone.
  GiveDriveBack();
}

CdvdFile* CdvdFile::Open(const char* lpszFileName, BLOCK_MODE blockMode, uint8_t byTryCount,
                         uint8_t bySpindlCtrl, uint8_t byDataPattern) {
  if (lpszFileName == nullptr || std::strlen(lpszFileName) >= kFileNameSize) return nullptr;
  CdvdFile* file = new CdvdFile(lpszFileName, blockMode, byTryCount, bySpindlCtrl, byDataPattern);
  if (file == nullptr) return nullptr;  // the pool is full

  uint32_t lsn = 0;
  uint32_t size = 0;
  // A file found here already has its sector and size, so it skips the drive search and can be
  // read at once.
  if (FileBinderManager::Instance()->Find(lpszFileName, &lsn, &size)) {
    file->m_bBinded = 1;
    file->m_nLsn = lsn;
    file->SetSize(size);
    file->m_state = CFS_OPEN_END;
  } else {
    file->m_bBinded = 0;
    file->m_state = CFS_OPEN_LOCK;
  }
  if (!CdvdFileList::add(file)) {  // no room for its list node
    delete file;
    return nullptr;
  }
  return file;
}

void CdvdFile::SetSize(uint32_t size) {
  m_nSize = size;
  m_nNumSector = size / kSectorSize + ((size % kSectorSize) != 0 ? 1 : 0);
  m_nAlignedSize = m_nNumSector * kSectorSize;
}

// Starts the load once: calls made while reading or after the end return true and ignore their
// buffer. The buffer must hold m_nAlignedSize bytes, since whole sectors are written, and stay
// valid until the read ends or is cancelled.
bool CdvdFile::Read(uint8_t* buffer) {
  if (m_state == CFS_OPEN_END) {
    if (buffer == nullptr) return false;
    m_lpbyReadBlockData = buffer;
    m_state = CFS_READ_CLEAR;
    return true;
  }
  return Reading(m_state) || m_state == CFS_READ_END;
}

bool CdvdFile::EnableInterleaveMode(bool bEnable, uint32_t nNumSector) {
  if (Reading(m_state)) return false;
  if (bEnable && nNumSector == 0) return false;  // a piece of nothing never ends the read
  m_bInterleaveMode = bEnable ? 1 : 0;
  m_nAInterleaveSector = nNumSector;
  m_nNumTransferedSector = 0;
  return true;
}

bool CdvdFile::TakeDrive() {
  if (m_bDriveHeld != 0) return true;
  if (!Cdvd::InstanceCDVDSemaphore()->Lock(false)) return false;
  m_bDriveHeld = 1;
  return true;
}

void CdvdFile::GiveDriveBack() {
  if (m_bDriveHeld == 0) return;
  Cdvd::InstanceCDVDSemaphore()->Unlock();
  m_bDriveHeld = 0;
}

// The old state is tested before it is overwritten, and a running read is stopped before the drive
// passes to another user.
void CdvdFile::Fail(CDVDFILE_ERROR error) {
  if (m_state == CFS_READING) Disc::Instance().Break();
  GiveDriveBack();
  m_nError = error;
  m_state = CFS_ERROR;
}

// Ready means a ready disc and a stopped or paused drive together. A miss adds to the caller's
// counter, a hit clears it, and the miss that reaches kMaxReadySteps sets gaveUp; the caller
// decides what follows.
bool CdvdFile::PollDriveReady(BLOCK_MODE mode, uint32_t* readySteps, bool* gaveUp) {
  *gaveUp = false;
  Disc& disc = Disc::Instance();
  if (disc.DiskReady(mode) != Disc::kNotReady) {
    int status = disc.Status();
    if (status == Disc::kStatusStopped || status == Disc::kStatusPause) {
      *readySteps = 0;
      return true;
    }
  }
  *gaveUp = ++*readySteps >= kMaxReadySteps;
  return false;
}

bool CdvdFile::DriveIsReady() {
  bool gaveUp = false;
  if (PollDriveReady(m_blockMode, &m_nReadySteps, &gaveUp)) return true;
  if (gaveUp) Fail(CFE_NOT_READY);
  return false;
}

bool CdvdFile::SendOpenCommand() {
  platform::Kernel::WriteBackDataCache();
  switch (m_state) {
    case CFS_OPEN_LOCK:
      // Waiting for the lock costs no tries: the readiness count starts only once the drive is
      // held.
      if (!TakeDrive()) return false;
      m_nReadySteps = 0;
      m_state = CFS_OPEN_READY;
      [[fallthrough]];
    case CFS_OPEN_READY:
      if (!DriveIsReady()) return false;
      m_nTries = 0;
      m_state = CFS_OPEN_START;
      [[fallthrough]];
    case CFS_OPEN_START:
      if (!Disc::Instance().SearchFile(&m_hOpenFile, m_szFileName)) {
        if (++m_nTries >= kMaxSearchTries) Fail(CFE_NOT_FOUND);
        return false;
      }
      m_state = CFS_OPENING;
      [[fallthrough]];
    case CFS_OPENING:
      // SetSize rounds up to whole sectors, and a size this near the limit would round past 32
      // bits.
      if (m_hOpenFile.size > 0xFFFFFFFFu - (kSectorSize - 1)) {
        Fail(CFE_TOO_LARGE);
        return false;
      }
      m_nLsn = m_hOpenFile.lsn;
      SetSize(m_hOpenFile.size);
      m_state = CFS_OPEN_UNLOCK;
      [[fallthrough]];
    case CFS_OPEN_UNLOCK:
      GiveDriveBack();
      m_state = CFS_OPEN_END;
      return true;
    default:
      return false;
  }
}

bool CdvdFile::SendReadCommand() {
  platform::Kernel::WriteBackDataCache();
  Disc& disc = Disc::Instance();
  switch (m_state) {
    case CFS_READ_CLEAR:
      m_nNumTransferedSector = 0;
      m_state = CFS_QUERY_CDVD_OWNERSHIP;
      [[fallthrough]];
    case CFS_QUERY_CDVD_OWNERSHIP:
      m_state = CFS_READ_LOCK;
      [[fallthrough]];
    case CFS_READ_LOCK:
      if (!TakeDrive()) return false;
      m_nReadySteps = 0;
      m_nTries = 0;
      m_state = CFS_READ_READY;
      [[fallthrough]];
    case CFS_READ_READY:
      if (!DriveIsReady()) return false;
      m_state = CFS_READ_START;
      [[fallthrough]];
    case CFS_READ_START: {
      uint32_t n = m_nNumSector;
      uint32_t first = 0;
      if (m_bInterleaveMode != 0) {
        first = m_nNumTransferedSector;
        n = m_nAInterleaveSector;
        // The last piece is cut to what is left: 10 sectors in pieces of 4 go as 4, 4 and 2.
        if (n > m_nNumSector - first) n = m_nNumSector - first;
      }
      // An empty file issues no command; with m_nPieceSector 0 the next state skips the wait and
      // the read ends normally.
      if (n != 0) {
        uint8_t* dest = m_lpbyReadBlockData + std::size_t{first} * kSectorSize;
        if (!disc.Read(m_nLsn + first, n, dest, m_readMode)) {
          if (++m_nTries >= kMaxReadTries) Fail(CFE_READ_REFUSED);
          return false;
        }
      }
      m_nPieceSector = n;
      if (m_bInterleaveMode != 0) m_nNumTransferedSector += n;
      m_state = CFS_READING;
    }
      [[fallthrough]];
    case CFS_READING:
      if (m_nPieceSector != 0) {
        disc.Status();
        if (disc.Sync(m_blockMode) != 0) return false;
        if (disc.GetError() != Disc::kErrNone) {
          // The piece failed: issue it again, a bounded number of times.
          if (m_bInterleaveMode != 0) m_nNumTransferedSector -= m_nPieceSector;
          // Leaves CFS_READING before Fail can run, so Fail does not break off a read that has
          // already finished.
          m_state = CFS_READ_START;
          if (++m_nTries >= kMaxReadTries) Fail(CFE_READ_FAILED);
          return false;
        }
      }
      m_nTries = 0;
      m_state = CFS_READ_UNLOCK;
      [[fallthrough]];
    case CFS_READ_UNLOCK:
      GiveDriveBack();
      m_state = CFS_READ_NEXT;
      [[fallthrough]];
    case CFS_READ_NEXT:
      if (m_bInterleaveMode != 0 && m_nNumTransferedSector < m_nNumSector) {
        // The drive was released above, so other users can take it between two pieces; the next
        // Drive asks for it again.
        m_state = CFS_QUERY_CDVD_OWNERSHIP;
        return false;
      }
      m_state = CFS_READ_END;
      return true;
    default:
      return false;
  }
}

// Serves one file per call, in list order, so a file waiting for the lock or a retry holds back
// those behind it. The list ends at root(), not at null.
void CdvdFile::Drive() {
  for (CdvdFileList::Node* n = CdvdFileList::first(); n != CdvdFileList::root(); n = n->m_lpNext) {
    CdvdFile* file = n->m_key;
    if (Opening(file->m_state)) {
      file->SendOpenCommand();
      return;
    }
    if (Reading(file->m_state)) {
      file->SendReadCommand();
      return;
    }
  }
}

// Accepts only a finished or failed file; one opened but not read has to go through Cancel. The
// lookup comes first, so an unlisted pointer is not dereferenced here.
bool CdvdFile::Close(CdvdFile* file) {
  if (file == nullptr) return false;
  CdvdFileList::Node* node = CdvdFileList::find(file);
  if (node == nullptr) return false;
  if (file->m_state != CFS_READ_END && file->m_state != CFS_ERROR) return false;
  CdvdFileList::remove(node);
  delete file;
  return true;
}

bool CdvdFile::Cancel(CdvdFile* file) {
  if (file == nullptr) return false;
  CdvdFileList::Node* node = CdvdFileList::find(file);
  if (node == nullptr) return false;
  // Only the holder of the drive semaphore has a read on the drive.
  if (file->m_state == CFS_READING && file->m_nPieceSector != 0) Disc::Instance().Break();
  CdvdFileList::remove(node);
  delete file;  // gives the drive back
  return true;
}

CdvdFile* CdvdFile::FindOpenedFileHandle(const char* name) {
  if (name == nullptr) return nullptr;
  for (CdvdFileList::Node* n = CdvdFileList::first(); n != CdvdFileList::root(); n = n->m_lpNext) {
    if (std::strcmp(n->m_key->m_szFileName, name) == 0) return n->m_key;
  }
  return nullptr;
}

uint32_t CdvdFile::GetNumOpenedFiles() { return CdvdFileList::count(); }

bool CdvdFile::CloseAll() {
  // A request still under way belongs to a stage that is over: stop it
  // rather than let it write into memory the heap is about to reuse.
  while (!CdvdFileList::empty()) Cancel(CdvdFileList::first()->m_key);
  ClearResource();
  return true;
}

void CdvdFile::InitResource() {
  while (!CdvdFileList::empty()) Cancel(CdvdFileList::first()->m_key);
  // Files are allocated from this store, so the list is emptied first; handles kept from before
  // are no longer valid.
  GetCdvdFileFreeStore()->Init();
}

void CdvdFile::ClearResource() {
  while (!CdvdFileList::empty()) Cancel(CdvdFileList::first()->m_key);
  GetCdvdFileFreeStore()->Clear();
}
