#include "stage/stage/stage.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "cdvd.h"
#include "cdvdfile.h"
#include "core.h"
#include "platform/fatal.h"
#include "platform/gs/engine_gs.h"
#include "platform/kernel.h"
#include "process.h"
#include "stage/overlayregistry.h"
#include "stage/overlay.h"
#include "stage/overlayregistry.h"

STAGE_NO Stage::m_stageNo = UNIONCHUNKLOAD_STAGE;

const char* StageName(int nStageNo) {
  static const char* const kNames[] = {
      "DEBUGSELECT",     "GAMEMENU", "TOURNAMENT", "HOME",         "TNMINTRO",   "WATERTANK",
      "CHARACTORSELECT", "LOGO",     "TITLE",      "OPENINGDEMO",  "MOVIE",      "UNIONCHUNKLOAD",
      "TNMRANK",         "ITEMGET",  "BAGPTGET",   "SAVEAQUARIUM", "COMINGSOON", "EXITAPP",
  };
  return nStageNo >= 0 && nStageNo <= EXITAPP_STAGE ? kNames[nStageNo] : "?";
}

namespace {

const char* DescribeFileError(CDVDFILE_ERROR e) {
  switch (e) {
    case CFE_NOT_FOUND:
      return "not found on the disc";
    case CFE_NOT_READY:
      return "the drive stayed not ready";
    case CFE_READ_REFUSED:
      return "the drive kept refusing the read";
    case CFE_READ_FAILED:
      return "the read kept failing";
    case CFE_TOO_LARGE:
      return "too large to read";
    case CFE_NONE:
      break;
  }
  return "the file request failed";
}

}  // namespace

Stage::Stage(STAGE_NO stageNo, bool bInvoke, bool bUseAccumlationBuffer, SCREENMODE nScreenMode)
    : m_bInvoke(bInvoke),
      m_bAlreadyLoaded(false),
      m_nBlockNo(0xFFFFFFFFu),
      m_lpOverlayBlock(nullptr),
      m_lpOvlCdvdFile(nullptr),
      m_loadOverlayState(LOS_WAITOPEN) {
  if (m_bInvoke) {
    InitGame(bUseAccumlationBuffer, nScreenMode);
  }
  SetStageNo(stageNo);
}

Stage::~Stage() {
  // A load still under way ends with the stage: its read is stopped before
  // the staging block it may be writing goes back to the heap.
  if (m_lpOvlCdvdFile != nullptr) {
    CdvdFile::Cancel(m_lpOvlCdvdFile);
    m_lpOvlCdvdFile = nullptr;
  }
  ReleaseStaging();
  if (m_bInvoke) {
    platform::gs::SyncV();
    ExitGame();
  }
}

bool Stage::PreEnter() { return true; }

bool Stage::Idle() { return MainLoop(); }

bool Stage::PostLeave() { return true; }

void Stage::SetStageNo(int nStageNo) {
  if (nStageNo < DEBUGSELECT_STAGE || nStageNo > EXITAPP_STAGE) {
    platform::Fatal("stage number %d is not a stage (0..%d)", nStageNo,
                    static_cast<int>(EXITAPP_STAGE));
  }
  m_stageNo = static_cast<STAGE_NO>(nStageNo);
}

void Stage::LoadOverlay(int nBlockNo) {
  if (!overlay::IsOverlayNo(nBlockNo)) {
    platform::Fatal("overlay number %d is not one of 1..%d", nBlockNo, overlay::kNumOverlays);
  }
  // A load that was never waited for is dropped: its file must not go on
  // reading into the region the new load is about to fill.
  if (m_lpOvlCdvdFile != nullptr) {
    CdvdFile::Cancel(m_lpOvlCdvdFile);
    m_lpOvlCdvdFile = nullptr;
  }
  ReleaseStaging();

  const int group = overlay::GroupOf(nBlockNo);
  m_lpOverlayBlock = overlay::RegionOf(group);
  m_nBlockNo = static_cast<uint32_t>(nBlockNo - 1);
  // The region is about to be overwritten: the scene code it held is gone.
  OverlayRegistry::Evict(group);

  char name[256];
  const char* fileName = Cdvd::OVBNoToOVLFileName(static_cast<int>(m_nBlockNo));
  if (fileName == nullptr) {
    fileName = overlay::FileNameOf(nBlockNo);
  }
  std::snprintf(name, sizeof name, "%s", fileName);
  m_lpOvlCdvdFile = CdvdFile::Open(name, BM_NONBLOCK, 0, 1, 0);
  if (m_lpOvlCdvdFile == nullptr) {
    platform::Fatal("overlay file %s: cannot open (the open-file pool is full)", name);
  }
  m_loadOverlayState = LOS_WAITOPEN;
}

bool Stage::IsOverlayBlockReady() {
  if (m_bAlreadyLoaded) {
    m_bAlreadyLoaded = false;
    return InitOverlayBlock(m_lpOverlayBlock, m_nBlockNo);
  }
  if (m_lpOvlCdvdFile == nullptr) {
    platform::Fatal("a stage waits for an overlay it never started to load");
  }
  const int nBlockNo = static_cast<int>(m_nBlockNo) + 1;
  const int group = overlay::GroupOf(nBlockNo);
  CdvdFile* file = m_lpOvlCdvdFile;

  if (m_loadOverlayState == LOS_WAITOPEN) {
    if (file->IsError()) {
      FailLoad(DescribeFileError(file->GetError()));
    }
    if (!file->IsOpenEnd()) {
      return false;
    }
    const uint32_t size = file->GetSize();
    const uint32_t block = file->GetReadBlockSize();
    if (const char* why = overlay::CheckFileSize(size, block, group)) {
      FailLoad(why);
    }
    // The drive writes whole sectors. When they would run past the region,
    // the file is read into a staging block and only its bytes are copied.
    uint8_t* target = static_cast<uint8_t*>(m_lpOverlayBlock);
    if (block > overlay::RegionSize(group)) {
      m_lpStaging = static_cast<uint8_t*>(Heap::operator new[](block));
      if (m_lpStaging == nullptr) {
        FailLoad("no room in the heap to stage its last sector");
      }
      target = m_lpStaging;
    }
    if (!file->Read(target)) {
      FailLoad("the read could not be started");
    }
    m_loadOverlayState = LOS_WAITREAD;
  }

  // LOS_WAITREAD
  if (file->IsError()) {
    FailLoad(DescribeFileError(file->GetError()));
  }
  if (!file->IsReadEnd()) {
    return false;
  }
  const uint32_t size = file->GetSize();
  if (m_lpStaging != nullptr) {
    std::memcpy(m_lpOverlayBlock, m_lpStaging, size);
    ReleaseStaging();
  }
  if (const char* why = overlay::CheckHeader(m_lpOverlayBlock, size, group)) {
    FailLoad(why);
  }
  InitOverlayBlock(m_lpOverlayBlock, m_nBlockNo);
  CdvdFile::Close(file);
  m_lpOvlCdvdFile = nullptr;
  return true;
}

bool Stage::InitOverlayBlock(void* lpOverlayBlock, unsigned int nBlockNo) {
  const int number = static_cast<int>(nBlockNo) + 1;
  const int group = overlay::GroupOf(number);
  if (lpOverlayBlock != overlay::RegionOf(group)) {
    platform::Fatal("overlay %s is initialised outside its region", overlay::FileNameOf(number));
  }
  const overlay::mwOverlayHeader h = overlay::ReadHeader(lpOverlayBlock);
  // The image was checked when it was read; a re-initialisation checks the
  // header again, since it is what says how much to clear.
  const uint32_t stored = overlay::kHeaderSize + h.sz_text + h.sz_data;
  if (const char* why = overlay::CheckHeader(lpOverlayBlock, stored, group)) {
    platform::Fatal("overlay file %s: %s", overlay::FileNameOf(number), why);
  }
  platform::Kernel::InvalidateInstructionCache();
  if (h.sz_bss != 0) {
    std::memset(static_cast<std::byte*>(lpOverlayBlock) + stored, 0, h.sz_bss);
  }
  // The code is compiled in: its module's Reset stands in for the table of
  // static initialisers, and the module becomes the region's resident one.
  OverlayRegistry::Loaded(number);
  return true;
}

void Stage::ReleaseStaging() {
  if (m_lpStaging != nullptr) {
    Heap::operator delete[](m_lpStaging);
    m_lpStaging = nullptr;
  }
}

void Stage::FailLoad(const char* what) const {
  const int nBlockNo = static_cast<int>(m_nBlockNo) + 1;
  platform::Fatal("overlay file %s: %s", overlay::FileNameOf(nBlockNo), what);
}

bool Stage::LoadOverlaysInTurn(int& step, int firstBlockNo, int secondBlockNo) {
  switch (step) {
    case 0:
      LoadOverlay(firstBlockNo);
      step = 1;
      return false;
    case 1:
      if (IsOverlayBlockReady()) step = 2;
      return false;
    case 2:
      LoadOverlay(secondBlockNo);
      step = 3;
      return false;
    case 3:
      if (!IsOverlayBlockReady()) return false;
      step = 4;
      return true;
    case 4:
      return true;
    default:
      // A counter that only rises never holds another value.
      return false;
  }
}

Process* Stage::CreateSceneRoot(int nBlockNo) {
  Process* root = OverlayRegistry::CreateRootProcess(nBlockNo);
  root->Create(nullptr, PRI_NORMAL, PP_TAIL);
  root->SetCreaterStage(this);
  return root;
}
