/*
 * Plays a movie file from memory on a sprite, driven by a step machine that OnIdle advances
 * through Entry. The open and the read are polled, so loading is spread over frames. Pictures
 * reach the screen through a chain built in OnCreate: movie image, texture, surface, then the
 * sprite on the process's own camera. ResetMovieFile serves both for looping and for changing
 * movies: it drops the file and buffer and sends the machine back to the start.
 */
#include "stage/movie/ipumovieproc.h"

#include <cstdio>
#include <cstring>

#include "system/camera.h"
#include "system/movietextureimage.h"
#include "system/surface.h"
#include "system/surfaceframe.h"
#include "system/sysfile.h"
#include "system/texture.h"
#include "system/viewport.h"

namespace {

// The strict comparison leaves room for the terminator: 259 characters pass, 260 do not.
bool NameFits(const char* name) {
  return name != nullptr && std::strlen(name) < static_cast<std::size_t>(IpuMovieProc::kMaxFileName);
}

}  // namespace

IpuMovieProc* IpuMovieProc::Create(Process* pParent, const char* pszFileName, uint16_t wWidth, uint16_t wHeight) {
  if (!NameFits(pszFileName)) {
    std::fprintf(stderr, "IpuMovieProc: movie name missing or longer than %d characters\n", kMaxFileName - 1);
    return nullptr;
  }
  auto* p = new IpuMovieProc(pszFileName, wWidth, wHeight);
  // The static Create hides the base's function of that name, so the base's is called by its full
  // name.
  p->Process::Create(pParent, PRI_NORMAL, PP_TAIL);
  return p;
}

IpuMovieProc::IpuMovieProc(const char* pszFileName, uint16_t wWidth, uint16_t wHeight)
    : m_wWidth(wWidth),
      m_wHeight(wHeight),
      m_nStep(IML_OPEN),
      m_nWaitTimer(0),
      m_pMovieTI(nullptr),
      m_pMovieTexture(nullptr),
      m_pMovieSurface(nullptr),
      m_pMovieSF(nullptr),
      m_pBuf(nullptr),
      m_pSysFile(nullptr),
      m_pCam(nullptr),
      m_pViewPort(nullptr),
      m_pClipRegion(nullptr),
      m_bGivenUp(false) {
  SetProcessName("IpuMovieProc");
  m_pViewPort = ViewPort::Create(320, 224, 0, 0, 639, 447);
  m_pClipRegion = ClipRegion::Create(-1);
  // Cleared whole, since the copy below leaves out the terminator.
  std::memset(m_szFileName, 0, sizeof m_szFileName);
  if (NameFits(pszFileName)) std::memcpy(m_szFileName, pszFileName, std::strlen(pszFileName));
  m_pCam = Camera::CreateHandle(POINT3D(0, 0, 10), POINT3D(0, 0, 0), POINT3D(0, 1, 0), m_pViewPort, m_pClipRegion);
  if (m_pCam != nullptr) m_pCam->m_bClearZBuf = 1;
}

IpuMovieProc::~IpuMovieProc() {
  if (m_pCam != nullptr) Camera::Destroy(m_pCam);
  if (m_pClipRegion != nullptr) ClipRegion::Destroy(m_pClipRegion);
  if (m_pViewPort != nullptr) ViewPort::Destroy(m_pViewPort);
  if (m_pMovieSF != nullptr) SurfaceFrame::Destroy(m_pMovieSF);
  if (m_pMovieSurface != nullptr) Surface::Destroy(m_pMovieSurface);
  if (m_pMovieTexture != nullptr) Texture::Destroy(m_pMovieTexture);
  // The movie is stopped and its image destroyed before m_pBuf, which SetMovie handed to that
  // image, is freed.
  if (m_pMovieTI != nullptr) {
    m_pMovieTI->StopMovie();
    MovieTextureImage::Destroy(m_pMovieTI);
  }
  if (m_pSysFile != nullptr) SysFile::Close(m_pSysFile);
  if (m_pBuf != nullptr) HeapObject::operator delete[](m_pBuf);
}

bool IpuMovieProc::OnCreate() {
  m_pMovieTI = MovieTextureImage::Create(m_wWidth, m_wHeight, true);
  m_pMovieTI->SetFrameRate(0.5f);
  m_pMovieTexture = Texture::Create(m_pMovieTI, nullptr);
  m_pMovieSurface = Surface::Create(m_pMovieTexture);
  m_pMovieSF = SurfaceFrame::Create(m_pCam, nullptr, SurfaceFrame::PRI_NORMAL, SurfaceFrame::PP_TAIL);
  // Hidden until IML_ENABLE, as no picture has been decoded yet.
  m_pMovieSF->Enable(false);
  m_pMovieSF->SetSurface(m_pMovieSurface);
  m_pMovieSF->m_nStatus = SurfaceFrame::kDepthTest;
  return true;
}

bool IpuMovieProc::OnIdle() {
  if (!Entry()) DestroyProcess();
  return true;
}

// Sets the flag that makes Entry return at once, while m_nStep and the buffer stay as they are.
// ResetMovieFile clears it, so another name can still be tried.
void IpuMovieProc::GiveUp(const char* why) {
  std::fprintf(stderr, "IpuMovieProc: movie '%s': %s\n", m_szFileName, why);
  if (m_pSysFile != nullptr) SysFile::Close(m_pSysFile);
  m_pSysFile = nullptr;
  m_bGivenUp = true;
}

bool IpuMovieProc::Entry() {
  if (m_bGivenUp) return true;
  switch (m_nStep) {
    case IML_OPEN:
      m_pSysFile = SysFile::Open(m_szFileName);
      if (m_pSysFile == nullptr) {
        GiveUp("the file layer refused it");
        return true;
      }
      m_nStep = IML_OPENIDLE;
      [[fallthrough]];
    case IML_OPENIDLE:
      if (m_pSysFile->IsError()) {
        GiveUp("cannot be opened");
        return true;
      }
      if (!m_pSysFile->IsOpenEnd()) return true;
      // The size is asked for only once the open has ended; the buffer takes the whole file.
      m_pBuf = static_cast<uint8_t*>(HeapObject::operator new[](m_pSysFile->GetFileSize()));
      m_nStep = IML_READ;
      return true;
    case IML_READ:
      // The read may still be running after this call, so m_pBuf must stay until IsReadEnd.
      m_pSysFile->Read(m_pBuf);
      m_nStep = IML_READIDLE;
      [[fallthrough]];
    case IML_READIDLE:
      if (m_pSysFile->IsError()) {
        GiveUp("cannot be read");
        return true;
      }
      if (m_pSysFile->IsReadEnd()) m_nStep = IML_PLAY;
      return true;
    case IML_PLAY:
      // The file is still open here because its size is needed again.
      if (!m_pMovieTI->SetMovie(m_pBuf, m_pSysFile->GetFileSize())) {
        GiveUp("is no movie this image can play");
        return true;
      }
      m_pMovieTI->PlayMovie(false);
      m_nStep = IML_ENABLE;
      return true;
    case IML_ENABLE:
      // The old value is compared: visits one to five see 0 to 4 and wait, the sixth sees 5 and
      // shows the sprite. This also runs after a reload, so it undoes an Enable(false) made
      // before.
      if (m_nWaitTimer++ == 5) {
        m_pMovieSF->Enable(true);
        m_nWaitTimer = 0;
        m_nStep = IML_PLAYIDLE;
      }
      return true;
    case IML_PLAYIDLE:
      // PAUSE is taken as the movie's end.
      if (m_pMovieTI->GetStatus() == MovieTextureImage::PAUSE) {
        // The same file again: a copy, since the name is overwritten.
        char name[kMaxFileName];
        std::memcpy(name, m_szFileName, sizeof name);
        ResetMovieFile(name);
      }
      return true;
    case IML_RESET:
      // A rate given through SetFrameRate lasts until the next reset, looping included; then 0.5
      // is back.
      m_pMovieTI->SetFrameRate(0.5f);
      m_nWaitTimer = 0;
      m_nStep = IML_OPEN;
      return true;
    default:
      return true;
  }
}

void IpuMovieProc::SetFrameRate(float fFrameRate) {
  if (m_pMovieTI != nullptr) m_pMovieTI->SetFrameRate(fFrameRate);
}

// The sprite exists only from OnCreate on; a position given earlier is dropped.
void IpuMovieProc::SetPosition(const POINT3D& pos) {
  if (m_pMovieSF == nullptr) return;
  m_pMovieSF->t.x = pos.x;
  m_pMovieSF->t.y = pos.y;
  m_pMovieSF->t.z = pos.z;
  m_pMovieSF->t.w = pos.w;
}

void IpuMovieProc::SetAlpha(uint8_t byAlpha) {
  if (m_pMovieSF != nullptr) m_pMovieSF->m_color.a = byAlpha;
}

void IpuMovieProc::Enable(bool bEnable) {
  if (m_pMovieSF != nullptr) m_pMovieSF->Enable(bEnable);
}

// May be called in any step. The next Entry runs IML_RESET, and the one after that opens the new
// file.
bool IpuMovieProc::ResetMovieFile(const char* pszFileName) {
  if (!NameFits(pszFileName)) {
    std::fprintf(stderr, "IpuMovieProc: movie name missing or longer than %d characters\n", kMaxFileName - 1);
    return false;
  }
  Stop();
  std::memset(m_szFileName, 0, sizeof m_szFileName);
  std::memcpy(m_szFileName, pszFileName, std::strlen(pszFileName));
  // Closed and forgotten, so the destructor closes nothing twice.
  if (m_pSysFile != nullptr) SysFile::Close(m_pSysFile);
  m_pSysFile = nullptr;
  // Freed only after the file is closed, since a read could still be filling it.
  if (m_pBuf != nullptr) HeapObject::operator delete[](m_pBuf);
  m_pBuf = nullptr;
  if (m_pMovieTI != nullptr) m_pMovieTI->ResetMovie();
  m_bGivenUp = false;
  m_nStep = IML_RESET;
  return true;
}

// Stops only the image; the step, file and buffer are kept.
void IpuMovieProc::Stop() {
  if (m_pMovieTI != nullptr) m_pMovieTI->StopMovie();
}
