#include "stage/union/process/loaddispproc.h"

#include <cstdio>
#include <cstring>

#include "system/fadeinterface.h"
#include "system_davi/gamework.h"

const char* const LoadDispProc::s_pszPictureFiles[kNumPictureFiles] = {
    "NLD001J.CHK", "NLD002J.CHK", "NLD003J.CHK", "NLD004J.CHK", "NLD005J.CHK",
};

namespace {

// Every loading-picture file holds the picture and its palette.
const CHUNKLABEL kPictureLabels[2] = {{"NLDTEX", CT_TEX}, {"NLDPAL", CT_TEX}};

}  // namespace

LoadDispProc* LoadDispProc::CreateLoadDispProc(uint8_t r, uint8_t g, uint8_t b,
                                               FADEOUT_TYPE nFadeType, Camera* lpFadeCamera,
                                               Camera* lpCamera) {
  auto* p = new LoadDispProc(r, g, b, nFadeType, lpFadeCamera, lpCamera);
  p->Create(nullptr, PRI_HIGH, PP_HEAD);
  Process::SendMessage(p);
  return p;
}

LoadDispProc::LoadDispProc(uint8_t r, uint8_t g, uint8_t b, FADEOUT_TYPE nFadeType,
                           Camera* lpFadeCamera, Camera* lpCamera)
    : m_lpCamera(lpCamera),
      m_lpFadeCamera(lpFadeCamera),
      m_nFadeType(nFadeType),
      m_byFadeR(r),
      m_byFadeG(g),
      m_byFadeB(b),
      m_nFadeID(0),
      m_bFadeOut(0),
      m_bEndProc(0),
      m_bStandBy(0),
      m_nFaldeAlphaTimer(0),
      m_nRotationTimer(0),
      m_nFlashTimer(0),
      m_nTextTimer(0),
      m_nStep(LOAD_WAIT),
      m_szFilePath{} {
  SetProcessName("LoadDispProc");
}

// The owners go in reverse order of their declaration: the chunk loader
// first, the view port last.
LoadDispProc::~LoadDispProc() = default;

bool LoadDispProc::OnCreate() {
  // The picture: the next of the five files, by the counter that lives in
  // the game state across stages.
  m_smpCL = ChunkLoad2::Create();
  GameWork* gw = GameWork::Instance();
  const uint32_t n = gw->m_wLoadingCounter++;
  std::snprintf(m_szFilePath, sizeof m_szFilePath, "%s", s_pszPictureFiles[n % kNumPictureFiles]);
  m_smpCL->SetChunkLoadInfo(m_szFilePath, 2, kPictureLabels);

  m_smpViewPort = ViewPort::Create(320, 224, 0, 0, 639, 447);
  m_smpClipRegion = ClipRegion::Create(-1.0f);
  if (m_lpCamera == nullptr) {
    m_smpCamera = Camera::CreateHandle(POINT3D(0, 1000, 1), POINT3D(0, 0, 0), POINT3D(0, 0, 1),
                                       m_smpViewPort, m_smpClipRegion);
    m_lpCamera = m_smpCamera;
    if (m_lpCamera != nullptr) m_lpCamera->m_bClearZBuf = 1;
  }
  if (m_lpFadeCamera == nullptr) {
    m_smpFadeCamera = Camera::CreateHandle(POINT3D(0, 0, 1), POINT3D(0, 0, 0), POINT3D(0, 1, 0),
                                           m_smpViewPort, m_smpClipRegion);
    m_lpFadeCamera = m_smpFadeCamera;
  }
  // The screen starts fully covered in the fade's colour.
  m_nFadeID = CreateMonoFade(m_lpFadeCamera, 0, 0, 640, 448);
  SetFadeColor(m_nFadeID, m_byFadeR, m_byFadeG, m_byFadeB);
  SetFadeAlpha(m_nFadeID, 255);
  return true;
}

bool LoadDispProc::OnIdle() {
  if (!Entry()) DestroyProcess();
  return true;
}

bool LoadDispProc::OnDestroy() {
  DestroyFade(m_nFadeID);
  return true;
}

bool LoadDispProc::IsFadeOutEnd() const {
  if (m_nFadeType == MONO_FADE) return GetFadeAlpha(m_nFadeID) >= 255;
  return m_nFaldeAlphaTimer >= kAlphaFadeFrames;
}

bool LoadDispProc::Entry() {
  switch (m_nStep) {
    case LOAD_WAIT:
      if (m_smpCL->LoadChunkData()) m_nStep = CREATE_DISP;
      break;
    case CREATE_DISP:
      m_nStep = FADEIN_INIT;
      break;
    case FADEIN_INIT:
      m_bStandBy = 1;
      SetFade(m_nFadeID, 255, 0, 2);
      m_nStep = FADEIN;
      break;
    case FADEIN:
      Main();
      if (GetFadeAlpha(m_nFadeID) == 0) m_nStep = MAIN;
      break;
    case MAIN:
      Main();
      if (m_bFadeOut) {
        if (m_nFadeType == MONO_FADE) {
          SetFadeColor(m_nFadeID, m_byFadeR, m_byFadeG, m_byFadeB);
          SetFade(m_nFadeID, 0, 255, kMonoFadeFrames);
          m_nStep = MONO_FADEOUT;
        } else {
          m_nStep = ALPHA_FADEOUT;
        }
      }
      break;
    case MONO_FADEOUT:
      Main();
      if (GetFadeAlpha(m_nFadeID) >= 255) m_nStep = END;
      break;
    case ALPHA_FADEOUT:
      Main();
      if (++m_nFaldeAlphaTimer >= kAlphaFadeFrames) m_nStep = END_WAIT1;
      break;
    case END_WAIT1:
      m_nStep = END_WAIT2;
      break;
    case END_WAIT2:
      m_nStep = END;
      break;
    case END:
      if (m_bEndProc) return false;
      break;
    case STEP_MAX:
      break;
  }
  return true;
}

void LoadDispProc::Main() {
  // The animation's clocks: reel frame, light sweep and caption scroll.
  m_nRotationTimer = (m_nRotationTimer + 1) % 10;
  m_nFlashTimer = (m_nFlashTimer + 1) % 60;
  m_nTextTimer = (m_nTextTimer + 1) % 150;
}

uint8_t LoadDispProc::LightAlpha(int32_t nFlash) {
  const int32_t n = ((nFlash % 60) + 60) % 60;
  const float r = static_cast<float>(n) / 60.0f;
  auto a = static_cast<uint8_t>(255.0f * r);
  if (a > 128) a = static_cast<uint8_t>(89.6f + 0.3f * static_cast<float>(255 - a));
  return a;
}

namespace {

// 128 times (1 - f), truncated; a NaN or a value outside 0 to 128 (a zone
// of no width in bad layout data) is held in range before the cast.
uint8_t ZoneAlpha(float f) {
  const float a = 128.0f * (1.0f - f);
  if (!(a > 0.0f)) return 0;
  if (a >= 128.0f) return 128;
  return static_cast<uint8_t>(a);
}

}  // namespace

LoadDispProc::CaptionLayout LoadDispProc::LayCaption(float r, float u0, float u1, float p3, float p4, float p5,
                                                     float p8) {
  const float w = u1 - u0;
  const float zone = p5 - p4;
  const float x = p5 + r * (p8 - p5);
  auto frac = [zone](float d) { return zone > 0.0f ? d / zone : 1.0f; };
  CaptionLayout l{};
  l.plain = {true, x, u0, u1, 128, 128};
  l.fading = {false, p4, u0, u1, 128, 128};
  if (x >= p4) {
    // Inside the fade zone: all of it fades, and what passes p5 is cut.
    l.plain.bEnable = false;
    l.fading.bEnable = true;
    l.fading.x = x;
    l.fading.byLeftAlpha = ZoneAlpha(frac(x - p4));
    if (x + w <= p5) {
      l.fading.byRightAlpha = ZoneAlpha(frac(x - p4 + w));
    } else {
      l.fading.u1 = u0 + (p5 - x);
      l.fading.byRightAlpha = 0;
    }
  } else if (x + w > p4) {
    // Straddling p4: the plain part up to it, the fading part from it.
    const float start = u0 + (p4 - x);
    l.plain.u1 = start;
    l.fading.bEnable = true;
    l.fading.u0 = start;
    l.fading.byLeftAlpha = 128;
    if (p4 + (u1 - start) <= p5) {
      l.fading.byRightAlpha = ZoneAlpha(frac(u1 - start));
    } else {
      l.fading.u1 = start + zone;
      l.fading.byRightAlpha = 0;
    }
  } else if (x < p3) {
    // Left of the zone and past the left cut.
    l.plain.x = p3;
    l.plain.u0 = u0 + (p3 - x);
    if (l.plain.u0 >= u1) l.plain.bEnable = false;
  }
  return l;
}
