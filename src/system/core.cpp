#include "system/core.h"

#include <cstddef>
#include <cstring>
#include <optional>

#include "accumlationbuffer.h"
#include "camera.h"
#include "cdvd.h"
#include "cdvdfile.h"
#include "controller.h"
#include "controllerinterface.h"
#include "displaylist.h"
#include "fadeinterface.h"
#include "fbtextureimage.h"
#include "filebinder.h"
#include "filebindermanager.h"
#include "filterinterface.h"
#include "gsheap.h"
#include "hostfile.h"
#include "immediateframe.h"
#include "interrupt.h"
#include "mesh.h"
#include "meshframe.h"
#include "memorycard.h"
#include "movietextureimage.h"
#include "multipletextureimage.h"
#include "offscreenrenderer.h"
#include "platform/arena.h"
#include "platform/card/card.h"
#include "platform/clock.h"
#include "platform/disc/disc.h"
#include "platform/disc/discimage.h"
#include "platform/fatal.h"
#include "platform/gs/engine_gs.h"
#include "platform/iop.h"
#include "platform/kernel.h"
#include "platform/timer.h"
#include "process.h"
#include "random.h"
#include "scratchpad.h"
#include "sound.h"
#include "sound/src/sdinterface.h"
#include "stage/union/classes/getpixel.h"
#include "stage/union/process/getzbufproc.h"
#include "stagemanager.h"
#include "surface.h"
#include "surfaceframe.h"
#include "system_davi/controllerex.h"
#include "system_davi/savedata.h"
#include "system_davi/soundex.h"
#include "system_davi/startupwindow.h"
#include "system_davi/systemwork.h"
#include "texture.h"
#include "textureimage.h"
#include "uprogrampacket.h"
#include "viewport.h"
#include "vu0micro.h"

using platform::Kernel;

DisplayList* lpDL = nullptr;
ScratchPad* lpSPR = nullptr;
ControllerEx* lpController = nullptr;
int nFlipPage = 0;
bool bFlipEnable = false;
bool s_bFlipEnable = false;
bool bActive = false;
bool bPauseSystem = false;
int s_VblankCounter = 2;
int nSemaID = -255;
int nControllerTh = -255;

namespace {

constexpr int kMainThreadPriority = 20;
constexpr int kVblankJobPriority = 10;
constexpr int kVblankCounterMax = 255;

const char* const kIopImage = "cdrom0:\\PIKRA\\IOPRP255.IMG;1";
const char* const kModules[] = {
    "cdrom0:\\PIKRA\\MODULES\\LIBSD.IRX;1",   "cdrom0:\\PIKRA\\MODULES\\SDRDRV.IRX;1",
    "cdrom0:\\PIKRA\\SOUND\\MAIN.IRX;1",      "cdrom0:\\PIKRA\\MODULES\\SIO2MAN.IRX;1",
    "cdrom0:\\PIKRA\\MODULES\\MTAPMAN.IRX;1", "cdrom0:\\PIKRA\\MODULES\\PADMAN.IRX;1",
    "cdrom0:\\PIKRA\\MODULES\\MCMAN.IRX;1",   "cdrom0:\\PIKRA\\MODULES\\MCSERV.IRX;1",
};

// Where the saved sound options go: the volume and output-mode requests.
const SoundOptionPort kSoundOptionPort = {
    [](int level) { SoundEx::SdSetVolumeModeBgm(level); },
    [](int level) { SoundEx::SdSetVolumeModeSe(level); },
    [](int level) { SoundEx::SdSetVolumeModeAnnounce(level); },
    [](int id) { Sound::SdSet(id); },
    [](int id, unsigned short a, unsigned short b, unsigned short c) {
      Sound::SdSetEx(id, a, b, c);
    },
};

// The card start-up hands to the command queue, and the queue itself: made
// by InitPeriferal in place of the card library's initialisation.
platform::Card* s_lpCardDevice = nullptr;
std::optional<MemoryCard> s_memoryCard;

uint32_t s_nFrameCount = 0;
uint32_t s_nIdleStepCount = 0;
FrameHook s_frameHook = nullptr;
void* s_frameHookCtx = nullptr;

// The job thread's stack, as the kernel asks for one; its steps actually run
// on the game thread's stack.
alignas(16) unsigned char s_vblankJobStack[0x4000];

// The thread's code before its first sleep.
void VblankJobThreadStart() { s_VblankCounter = 2; }

// One pass of the thread's loop, run once per blank on which the VBLANK-start
// handler woke it; returning is going back to sleep.
void VblankJobThread() {
  WaitSemaphore();
  if (s_bFlipEnable && s_VblankCounter >= 2) {
    s_VblankCounter = 0;
  }
  if (s_VblankCounter == 0) {
    // A flip is due: swap, send the finished list, free the main thread,
    // and sample the pads with vibration (once per flipped frame).
    Flip();
    if (lpDL != nullptr) {
      lpDL->SendToVU();
    }
    s_bFlipEnable = false;
    UpdateController2Cycle(false);
  } else {
    UpdateController2Cycle(true);
  }
  if (s_VblankCounter < kVblankCounterMax) {
    ++s_VblankCounter;
  }
  Kernel::WriteBackDataCache();
  ReleaseSemaphore();
}

}  // namespace

// ---------------------------------------------------------------- the run

int RunEngine() {
  DrawStartUpWindow();
  StartupSystem();
  Application();
  ShutdownSystem();
  return 0;
}

void StartupSystem() {
  // The counts are of this start-up's run: a second power-on in one process
  // (tests, benchmarks) counts afresh, as the program's own start does.
  s_nFrameCount = 0;
  s_nIdleStepCount = 0;
  Cdvd::Init();
  // The console retries a refused reboot for ever; a reboot refused this
  // often will not succeed (the image is missing or is not one).
  int tries = 0;
  while (platform::Iop::Reboot(kIopImage) == 0) {
    if (++tries >= kIopRebootTries) {
      platform::Fatal("cannot reboot the input/output processor after %d tries: %s", tries,
                      platform::Iop::LastError().c_str());
    }
  }
  tries = 0;
  while (platform::Iop::Sync() == 0) {
    if (++tries >= kIopRebootTries) {
      platform::Fatal("the input/output processor did not come back after its reboot");
    }
  }
  Cdvd::Init();
  LoadModules();
}

void LoadModules() {
  for (const char* path : kModules) {
    int tries = 0;
    while (platform::Iop::LoadModule(path) < 0) {
      if (++tries >= kModuleLoadTries) {
        platform::Fatal("cannot load module %s after %d tries: %s", path, tries,
                        platform::Iop::LastError().c_str());
      }
    }
  }
}

void ShutdownSystem() {
  Cdvd::Exit();
  SdInterfaceExit();
}

void Application() {
  InitApplication();
  InitGraphics();
  InitSound();
  InitPeriferal();
  StageManager::Instance()->Manage();
  ExitPeriferal();
  ExitSound();
  ExitGraphics();
  ExitApplication();
}

void InitApplication() {
  DevInit();
  InitInterrupt();
  InitSystemCount();
  InitDMA();
  CreateVblankJobThread();
  Vu0Micro::Init();
  static DisplayList s_displayList;
  static ScratchPad s_scratchPad;
  lpDL = &s_displayList;
  lpSPR = &s_scratchPad;
  FileBinder::InitResource();
  CdvdFile::InitResource();
  FileBinderManager::Instance()->Initialize();
  HostFile::InitResource();
  InitRand();
}

void ExitApplication() {
  HostFile::ClearResource();
  FileBinderManager::Instance()->Finalize();
  CdvdFile::ClearResource();
  FileBinder::ClearResource();
  lpSPR = nullptr;
  lpDL = nullptr;
  Vu0Micro::Exit();
}

void InitGraphics() {
  GraphSetting::SetScreenMode(SM_640x224_RGB32_Z24);
  GraphSetting::SetDBClearColor(0, 0, 0);
  GraphSetting::ClearFrameBuffer();
}

void ExitGraphics() {}

void InitSound() {
  // The engine's statics start clean at every power-on, not only the
  // process's first (see SoundEx::Reset).
  SoundEx::Reset();
  Sound::SdInterfaceInit();
  Sound::SdSetCDMode();
  Sound::SdSetCDHostIo("\\PIKRA\\SOUND");
  Sound::SdMakeCDPos();
  Sound::SdFirstLoad();
  // One blank, then a poll per blank; a load that fails or never ends stops
  // the program with a message.
  Sound::WaitFirstLoad();
  // The saved options reach the driver through the sound requests.
  SystemWork::SetSoundOptionPort(&kSoundOptionPort);
}

void ExitSound() {}

void InitPeriferal() {
  InitController();
  lpController = GetController(CONID_PLAYER1);
  lpController->Open(0, 0);
  SetPlayerController();
  // The card library's initialisation: the command queue on port 0, with
  // copies from the disc read from the medium in the drive.
  MemoryCard::SetDiscReader(ReadDiscFileHead);
  s_memoryCard.emplace(s_lpCardDevice, 0, 0);
  InitSaveData();
  // The save data's operations go to this queue; with no card every one of
  // them ends as "no memory card".
  SaveData::Instance()->SetMemoryCard(&*s_memoryCard);
}

void ExitPeriferal() {
  SaveData::Instance()->SetMemoryCard(nullptr);
  s_memoryCard.reset();
  if (lpController != nullptr) {
    lpController->Close();
  }
  ExitController();
  lpController = nullptr;
}

// ---------------------------------------------------------------- the card

void SetCardDevice(platform::Card* card) { s_lpCardDevice = card; }

MemoryCard* GetMemoryCard() { return s_memoryCard ? &*s_memoryCard : nullptr; }

int ReadDiscFileHead(const char* discName, void* dst, uint32_t size) {
  platform::Disc& disc = platform::Disc::Instance();
  platform::DiscImage* image = disc.Image();
  if (image == nullptr || discName == nullptr || dst == nullptr) {
    return -1;
  }
  // The archive serves a name first, as it does for every file open; a
  // file of the disc's own directory otherwise.
  uint32_t lsn = 0;
  uint32_t fileSize = 0;
  if (!FileBinderManager::Instance()->Find(discName, &lsn, &fileSize)) {
    platform::DiscFileRecord entry;
    if (!disc.SearchFile(&entry, discName)) {
      return -1;
    }
    lsn = entry.lsn;
    fileSize = entry.size;
  }
  const uint32_t want = size < fileSize ? size : fileSize;
  if (want > 0x7FFFFFFFu) {
    return -1;
  }
  auto* out = static_cast<unsigned char*>(dst);
  unsigned char sector[platform::DiscImage::kSectorSize];
  for (uint32_t done = 0; done < want;) {
    if (!image->ReadSectors(lsn + done / platform::DiscImage::kSectorSize, 1, sector)) {
      return -1;
    }
    const uint32_t n = want - done < platform::DiscImage::kSectorSize
                           ? want - done
                           : platform::DiscImage::kSectorSize;
    std::memcpy(out + done, sector, n);
    done += n;
  }
  return static_cast<int>(want);
}

// ---------------------------------------------------------------- per stage

void InitGame(bool bUseAccumlationBuffer, SCREENMODE nScreenMode) {
  if (GraphSetting::GetScreenMode() != nScreenMode) {
    GraphSetting::SetScreenMode(nScreenMode);
  }
  GSHeap::Init(GraphSetting::GetGSHeapStartAddr(nScreenMode));
  Camera::Init();
  Process::Init();
  Mesh::Init();
  Surface::Init();
  MeshFrame::Reserve(4096);
  SurfaceFrame::Reserve(1024);
  ImmediateFrame::Reserve(128);
  Texture::Init();
  TextureImage::Init();
  TextureImage::ReserveTMem(4, 0x8000);
  MovieTextureImage::Init();
  FBTextureImage::Init();
  MultipleTextureImage::Reserve(0x8000);
  MultiTexture::Init();
  AccumlationBuffer::Init();
  const auto width = static_cast<unsigned short>(systemMetrics.m_nMetrics[SystemMetrics::kWidth]);
  const auto height = static_cast<unsigned short>(systemMetrics.m_nMetrics[SystemMetrics::kHeight]);
  if (bUseAccumlationBuffer) {
    AccumlationBuffer::Instance()->Reserve(width, height, 2);
  }
  InitFilter(8, width, height, 2);
  if (bUseAccumlationBuffer) {
    EnableFilter(true);
  }
  // The fades' cross-fade images go through the texture cache's block.
  GSHeap* cache = TextureImage::GetTMemGSHeap();
  InitFade(16, static_cast<unsigned char>(systemMetrics.m_nMetrics[SystemMetrics::kFramePsm]),
           cache->GetAddr(), static_cast<unsigned int>(cache->GetSize()));
  CreateSysFont();
  StopVibrationAll();
  nFlipPage = 0;
  bFlipEnable = true;
  bActive = true;
}

void ExitGame() {
  Process::ShutDown();
  Process::Clear();
  ImmediateFrame::Release();
  SurfaceFrame::Release();
  MeshFrame::Release();
  Surface::Exit();
  Mesh::Exit();
  Camera::Exit();
  DestroySysFont();
  ExitFade();
  ExitFilter();
  AccumlationBuffer::Instance()->Release();
  AccumlationBuffer::Exit();
  MultipleTextureImage::Release();
  TextureImage::ReleaseTMem();
}

// ---------------------------------------------------------------- the frame

bool MainLoop() {
  UpdateSaveData();
  if (!IsSystemPaused()) {
    Process::TranslateMessage();
  }
  SystemWork::Instance()->Update();
  lpDL->Open();
  Draw();
  MovieTextureImage::ExecMovie();
  SendDebugInfoToDisplayList();
  lpDL->Close();
  DrawDebugCommand();
  DrawDebugInfo();
  // The previous frame's transfers have drained (the stand-in runs every
  // sent list to its end when it is sent, so this never waits).
  while (platform::gs::SyncPath(0, 0) != 0) {
  }
  ScreenShot();
  HandOverFrame();
  ++s_nFrameCount;
  if (s_frameHook != nullptr) {
    s_frameHook(s_nFrameCount, s_frameHookCtx);
  }
  return bActive;
}

void Draw() {
  orvane::array<Camera*, 256> cameras;
  for (Camera* c = Camera::EnumCamera(true); c != nullptr; c = Camera::EnumCamera(false)) {
    if (!c->m_bEnabled) {
      continue;
    }
    c->Update();
    c->m_mfVector.m_nNumElement = 0;
    c->m_sfVector.m_nNumElement = 0;
    cameras.push_back(c);
  }
  MeshFrame::EntryAllOnCamera(&cameras);
  SurfaceFrame::EntryAllOnCamera(&cameras);
  for (uint32_t i = 0; i < cameras.m_nNumElement; ++i) {
    Camera* c = cameras[i];
    if (c->m_lpOffScreenRenderer != nullptr) {
      c->m_lpOffScreenRenderer->FillPreDisplayList();
    }
    c->m_lpViewPort->FillScissorDL();
    if (c->m_bClearZBuf) {
      GraphSetting::ClearZBuffer();
    }
    if (c->m_lpClipRegion != nullptr) {
      c->m_lpClipRegion->FillClipRegionDL(c->m_lpViewPort);
    }
    c->m_lpViewPort->FillScreenMatrix(c->m_lpClipRegion);
    c->FillCameraMatrix();
    c->m_light.FillDisplayList();
    c->m_lpViewPort->FillCanonicalMatrix(c->m_lpClipRegion);
    c->m_lpViewPort->FillViewPortMatrix();
    for (uint32_t k = 0; k < c->m_mfVector.m_nNumElement; ++k) {
      MeshFrame* f = c->m_mfVector[k];
      if (f != nullptr) {
        f->m_lpViewingCamera = c;
        f->FillDisplayList();
      }
    }
    for (uint32_t k = 0; k < c->m_sfVector.m_nNumElement; ++k) {
      SurfaceFrame* f = c->m_sfVector[k];
      if (f != nullptr) {
        f->FillDisplayList();
      }
    }
    // No filter is ever created, so the filter pass finds its table empty.
    ExecFilter(c);
    lpDL->SetCurrentPtr(ExecFade(lpDL->GetCurrentPtr(), c));
    FBTextureImage::StoreFB(c);
    if (c->m_lpOffScreenRenderer != nullptr) {
      c->m_lpOffScreenRenderer->FillPostDisplayList();
    }
  }
  GraphSetting::FillScissorDL(
      0, 0, static_cast<unsigned short>(systemMetrics.m_nMetrics[SystemMetrics::kWidth] - 1),
      static_cast<unsigned short>(systemMetrics.m_nMetrics[SystemMetrics::kHeight] - 1));
}

void Idle() {
  ++s_nIdleStepCount;
  Cdvd::Instance()->PollingStatus();
  Cdvd::Instance()->PollingDiskType();
  SdAccessCDVDFunction();
  CdvdFile::Drive();
  // The card's command runs here, on the game thread, never on a thread of
  // its own: what the save data queued this frame is answered by the next.
  if (s_memoryCard) {
    s_memoryCard->Execute();
  }
}

void Leave() { bActive = false; }

bool IsSystemPaused() { return bPauseSystem; }

int GetCurrentPage() { return nFlipPage; }

DisplayList* GetDL() { return lpDL; }

ScratchPad* GetSPR() { return lpSPR; }

void SetSPR(ScratchPad* lpScratchPad) { lpSPR = lpScratchPad; }

void ScreenShot() {
  ZCapture();
  PixelCapture();
}

// ---------------------------------------------------------------- DMA, counter

void DevInit() {}

void InitDMA() {
  // The VU1 memory map, sent on the VIF1 channel; the stand-in runs the
  // chain to its end before the send returns.
  platform::gs::SendDmaChain(1, platform::Arena::Addr32(InitVuMap()));
}

void WaitDMA() {}

unsigned short GetSystemCount() { return platform::ReadHardwareTimer(); }

void InitSystemCount() {}

void DrawDebugInfo() {}
void DrawDebugCommand() {}
void SendDebugInfoToDisplayList() {}
void CreateSysFont() {}
void DestroySysFont() {}

// ---------------------------------------------------------------- vblank side

void CreateVblankJobThread() {
  ChangeMainPrioroty(kMainThreadPriority);

  platform::SemaParam param;
  param.maxCount = 2;
  param.initCount = 0;
  param.option = 0;
  nSemaID = Kernel::NewSemaphore(param, "the frame hand-over");
  if (nSemaID <= 0) {
    platform::Fatal("cannot create the frame hand-over semaphore (kernel result %d)", nSemaID);
  }
  Kernel::Release(nSemaID);  // starts available

  platform::ThreadDesc desc;
  desc.start = VblankJobThreadStart;
  desc.step = VblankJobThread;
  desc.stack = s_vblankJobStack;
  desc.stackSize = sizeof s_vblankJobStack;
  desc.priority = kVblankJobPriority;
  nControllerTh = Kernel::NewThread(desc);
  if (nControllerTh <= 0) {
    platform::Fatal("cannot create the vblank job thread (kernel result %d)", nControllerTh);
  }
  Kernel::BeginThread(nControllerTh);
}

int GetVblankJobThreadID() { return nControllerTh; }

void WaitSemaphore() {
  if (nSemaID >= 0) {
    Kernel::Acquire(nSemaID);
  }
}

void ReleaseSemaphore() {
  if (nSemaID >= 0) {
    Kernel::Release(nSemaID);
  }
}

void Flip() {
  GraphSetting::DBuff* db = GraphSetting::GetDB();
  if (!GraphSetting::IsScreenHighResolution()) {
    platform::gs::SetHalfOffset(&db->Draw(nFlipPage), 2048, 2048, 1);
  }
  if (bFlipEnable) {
    Kernel::WriteBackDataCache();
    GraphSetting::SwapDBuff(db, static_cast<unsigned short>(nFlipPage));
    nFlipPage ^= 1;
  }
}

void HandOverFrame() {
  WaitSemaphore();
  s_bFlipEnable = true;
  ReleaseSemaphore();
  platform::Clock::WaitWhile(
      [] {
        Kernel::WriteBackDataCache();
        return s_bFlipEnable;
      },
      "the vblank job thread to flip the finished frame");
}

uint32_t GetFrameCount() { return s_nFrameCount; }

uint32_t GetIdleStepCount() { return s_nIdleStepCount; }

void SetFrameHook(FrameHook hook, void* ctx) {
  s_frameHook = hook;
  s_frameHookCtx = ctx;
}
