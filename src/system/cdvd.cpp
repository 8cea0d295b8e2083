#include "system/cdvd.h"

#include <new>

#include "platform/disc/disc.h"
#include "system/semaphore.h"

uint8_t Cdvd::s_bReady = 0;

namespace {

// The one table of overlay file names, by overlay number - 1; the stage's
// overlay loading asks for its names here.
const char* const kOverlayFileNames[Cdvd::kNumOverlays] = {
    "FISHING.OVL",  "BAGPTGET.OVL", "COMING.OVL",   "CHARASEL.OVL", "GAMEMENU.OVL", "HOME.OVL",
    "ITEMGET.OVL",  "LOGO.OVL",     "SAVEAQUA.OVL", "TITLE.OVL",    "TNMRANK.OVL",  "TNMINTRO.OVL",
    "UNICL.OVL",    "WTANK.OVL",    "TOURNAME.OVL", "OPENING.OVL",  "UNION2D.OVL",
};

// The drive lock lives in static storage and is made on first use; a test
// that reset the kernel makes a new one.
alignas(Semaphore) unsigned char g_semaphoreStorage[sizeof(Semaphore)];
Semaphore* g_semaphore = nullptr;

}  // namespace

Cdvd::Cdvd() {
  if (s_bReady != 0) platform::Disc::Instance().SetCallback(&Cdvd::CallBack);
}

Cdvd::~Cdvd() = default;

Cdvd* Cdvd::Instance() {
  static Cdvd cdvd;
  return &cdvd;
}

void Cdvd::Init() {
  platform::Disc& disc = platform::Disc::Instance();
  disc.Init(platform::Disc::kInitStart);
  disc.MediaMode(platform::Disc::kMediaDvd);
  s_bReady = 1;
}

void Cdvd::Exit() {
  s_bReady = 0;
  platform::Disc::Instance().Init(platform::Disc::kInitShutdown);
}

void Cdvd::PollingStatus() {
  if (m_bPollingStatus == 0) return;
  m_nPrevStatus = m_nStatus;
  m_nStatus = platform::Disc::Instance().Status();
}

void Cdvd::PollingDiskType() {
  if (m_bPollingDiskType == 0) return;
  m_nPrevDiskType = m_nDiskType;
  m_nDiskType = platform::Disc::Instance().DiskType();
  if (m_nDiskType != m_nPrevDiskType) {
    OnFoundUnavailableMedia();
    if (m_nDiskType == platform::Disc::kTypeConsoleCd) OnFoundAvailableMedia();
  }
}

Semaphore* Cdvd::InstanceCDVDSemaphore() {
  if (g_semaphore == nullptr) g_semaphore = new (g_semaphoreStorage) Semaphore(1, 1);
  return g_semaphore;
}

void Cdvd::ResetCDVDSemaphore() {
  if (g_semaphore != nullptr) g_semaphore->~Semaphore();
  g_semaphore = new (g_semaphoreStorage) Semaphore(1, 1);
}

const char* Cdvd::OVBNoToOVLFileName(int n) {
  if (n < 0 || n >= kNumOverlays) return nullptr;
  return kOverlayFileNames[n];
}

void Cdvd::CallBack(int reason) { (void)reason; }
