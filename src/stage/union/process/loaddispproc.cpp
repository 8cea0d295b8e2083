#include "stage/union/process/loaddispproc.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "stage/union/classes/unionchunkload.h"
#include "stage/union/classes/vertexcolorsurfaceframe.h"
#include "system/fadeinterface.h"
#include "system/multisurfaceframe.h"
#include "system/random.h"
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
      m_nTimer(0),
      m_nFaldeAlphaTimer(0),
      m_nRotationTimer(0),
      m_nFlashTimer(0),
      m_nTextTimer(0),
      // Half the diagonal of the 640 x 488 surface, a thousandth of it per
      // unit of the fade: the water turns clear from the centre outward.
      m_fFadeAlphaRate(std::sqrt(640.0f * 640.0f + 488.0f * 488.0f) / 2.0f / 1000.0f),
      m_nStep(LOAD_WAIT),
      m_szFilePath{} {
  SetProcessName("LoadDispProc");
}

// The owners go in reverse order of their declaration, the view port last;
// the material, which no handle holds, in its place between the sprite
// tables and the texture. Ours: the chunk loader goes after the images made
// from its blocks (an image gives its header's reference back as it goes),
// not first.
LoadDispProc::~LoadDispProc() {
  m_smpMF.reset();
  m_smpWaterMesh.reset();
  m_smpVCSF.reset();
  m_smpSF.reset();
  m_smpMSFB.reset();
  m_lpMSF = nullptr;
  m_smpTB.reset();
  m_smpPTB.reset();
  ReleaseMaterial();
  m_smpTexture.reset();
  m_smpPalTI.reset();
  m_smpTexTI.reset();
  m_smpCL.reset();
}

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
  if (m_lpCamera != nullptr) {
    // Supplied or not, the camera looks straight down on the surface from
    // 1000 above with a narrow 20-degree view, so the surface overfills the
    // screen and its edges never show.
    m_lpCamera->t = POINT3D(0, 1000, 1);
    m_lpCamera->m_look = POINT3D(0, 0, 0);
    m_lpCamera->m_up = POINT3D(0, 0, 1);
    if (m_lpCamera->m_lpViewPort != nullptr) m_lpCamera->m_lpViewPort->SetFovy(0.349066f);
    m_lpCamera->m_light.m_ambColor = COLOR(0, 0, 0, 0);
    m_lpCamera->m_light.m_diffuse[0].m_color = COLOR(255, 255, 255, 0);
    m_lpCamera->m_light.m_diffuse[0].m_lookAt = POINT3D(0.5f, 0.5f, 0.5f);
    m_lpCamera->Update();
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
      CreateDisp();
      m_nStep = FADEIN_INIT;
      break;
    case FADEIN_INIT:
      m_bStandBy = 1;
      SetFade(m_nFadeID, 255, 0, 2);
      if (m_lpMSF != nullptr) m_lpMSF->Enable(true);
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
      FadeOutAlpha();
      if (m_nFaldeAlphaTimer >= kAlphaFadeFrames) {
        if (m_lpMSF != nullptr) m_lpMSF->Enable(false);
        m_nStep = END_WAIT1;
      }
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

void LoadDispProc::CreateDisp() {
  CreatePicture();
  CreateSprites();
}

void LoadDispProc::CreateSprites() {
  UnionChunkLoad* ucl = UnionChunkLoad::Instance();
  const UnionChunkLoad::UNIONCHUNKKIND k = UnionChunkLoad::UCK_COMMON;
  m_smpPTB = PosTxcBin::Create(static_cast<POSBIN_TXCINFO*>(ucl->GetChunkData(k, kSpritePos)),
                               ucl->GetChunkDataSize(k, kSpritePos));
  m_smpTB = TxcBin::Create(static_cast<BIN_TXCINFO*>(ucl->GetChunkData(k, kSpriteTxc)),
                           ucl->GetChunkDataSize(k, kSpriteTxc));
  // Every label the screen reads must be in its table: 0 to 13 of the TXC
  // table, 0 to 8 of the POS-TXC table.
  if (m_smpPTB == nullptr || m_smpTB == nullptr || m_smpTB->OutOfTxcLabelRange(13) ||
      m_smpPTB->OutOfTxcLabelRange(8)) {
    std::fprintf(stderr, "loading screen: the shared sprite tables are missing or short\n");
    return;
  }
  SpriteSource src;
  src.pTexTIHdr = ucl->GetTextureImageHeader(k, kSpriteTex);
  src.texSize = ucl->GetChunkDataSize(k, kSpriteTex);
  src.pPalTIHdr = ucl->GetPaletteImageHeader(k, kSpritePal);
  src.palSize = ucl->GetChunkDataSize(k, kSpritePal);
  m_smpMSFB = MSFBuilder::Create(4, m_lpCamera, src);
  if (m_smpMSFB == nullptr) return;
  m_lpMSF = m_smpMSFB->GetMSF();
  m_lpMSF->SetStatusAll(0x30);
  m_lpMSF->Enable(false);
  static constexpr int32_t kObjectTxc[4] = {11, 12, 13, 0};
  static constexpr int32_t kObjectPos[4] = {2, 1, 6, 0};
  for (int i = 0; i < 4; ++i) {
    CutObject(i, kObjectTxc[i]);
    const POINT3D pos = m_smpPTB->Get3DPos(kObjectPos[i]);
    m_lpMSF->SetPosition(i, &pos);
  }

  // The caption's two parts draw from the sprite frame's surface.
  m_smpVCSF = VertexColorSurfaceFrame::Create(m_lpCamera, nullptr, SurfaceFrame::PRI_ABOVENORMAL,
                                              SurfaceFrame::PP_TAIL);
  m_smpSF = SurfaceFrame::Create(m_lpCamera, nullptr, SurfaceFrame::PRI_ABOVENORMAL, SurfaceFrame::PP_TAIL);
  SurfaceFrame* parts[2] = {m_smpVCSF, m_smpSF};
  for (SurfaceFrame* f : parts) {
    if (f == nullptr) continue;
    f->SetSurface(m_lpMSF->GetSurface());
    f->m_nStatus = 0x30;
    f->Enable(false);
    f->u0 = m_smpTB->GetU0(10);
    f->v0 = m_smpTB->GetV0(10);
    f->u1 = m_smpTB->GetU1(10);
    f->v1 = m_smpTB->GetV1(10);
    f->m_center = m_smpTB->GetCenter(10);
    const POINT3D pos = m_smpPTB->Get3DPos(5);
    f->t.x = pos.x;
    f->t.y = pos.y;
  }
  if (m_smpVCSF != nullptr) m_smpVCSF->t.x = m_smpPTB->GetPosX(4);
}

void LoadDispProc::CutObject(int i, int32_t nTxc) {
  m_lpMSF->SetUV(i, m_smpTB->GetU0(nTxc), m_smpTB->GetV0(nTxc), m_smpTB->GetU1(nTxc), m_smpTB->GetV1(nTxc));
  POINT2D c = m_smpTB->GetCenter(nTxc);
  m_lpMSF->SetCenter(i, &c);
}

void LoadDispProc::Main() {
  // Ripples: a drop at a random cell every 5 to 59 frames.
  if (m_smpWaterMesh != nullptr) {
    if (--m_nTimer <= 0) {
      const int x = static_cast<int>(MaxRand(kWaterCellsX));
      const int z = static_cast<int>(MaxRand(kWaterCellsZ));
      m_smpWaterMesh->AddPointWave(x, z, 10.0f);
      m_nTimer = static_cast<int32_t>(30 * (MaxRand(110) + 10) / 60);
    }
    m_smpWaterMesh->Update();
  }
  // The animation's clocks: reel frame, light sweep and caption scroll.
  m_nRotationTimer = (m_nRotationTimer + 1) % 10;
  m_nFlashTimer = (m_nFlashTimer + 1) % 60;
  m_nTextTimer = (m_nTextTimer + 1) % 150;
  if (m_lpMSF == nullptr) return;
  CutObject(3, m_nRotationTimer);
  // The light sweeps from POS-TXC point 6 to 7 along 6's row.
  const float r = static_cast<float>(m_nFlashTimer) / 60.0f;
  const POINT3D s = m_smpPTB->Get3DPos(6);
  const POINT3D e = m_smpPTB->Get3DPos(7);
  const POINT3D light(s.x + r * (e.x - s.x), s.y, s.z);
  m_lpMSF->SetPosition(2, &light);
  m_lpMSF->SetAlpha(2, LightAlpha(m_nFlashTimer));
  MainCaption();
}

void LoadDispProc::MainCaption() {
  if (m_smpSF == nullptr || m_smpVCSF == nullptr) return;
  const float r = static_cast<float>(m_nTextTimer) / 150.0f;
  const CaptionLayout l = LayCaption(r, m_smpTB->GetU0(10), m_smpTB->GetU1(10), m_smpPTB->GetPosX(3),
                                     m_smpPTB->GetPosX(4), m_smpPTB->GetPosX(5), m_smpPTB->GetPosX(8));
  SurfaceFrame* plain = m_smpSF;
  plain->Enable(l.plain.bEnable);
  plain->t.x = l.plain.x;
  plain->u0 = l.plain.u0;
  plain->u1 = l.plain.u1;
  VertexColorSurfaceFrame* fading = m_smpVCSF;
  fading->Enable(l.fading.bEnable);
  fading->t.x = l.fading.x;
  fading->u0 = l.fading.u0;
  fading->u1 = l.fading.u1;
  fading->m_acolor[0].a = fading->m_acolor[2].a = l.fading.byLeftAlpha;
  fading->m_acolor[1].a = fading->m_acolor[3].a = l.fading.byRightAlpha;
}

void LoadDispProc::FadeOutAlpha() {
  ++m_nFaldeAlphaTimer;
  const float t = static_cast<float>(m_nFaldeAlphaTimer) / static_cast<float>(kAlphaFadeFrames);
  FadeOutPicture(t);
  const float fa = 128.0f * (1.0f - t);
  const uint8_t a = fa > 0.0f ? static_cast<uint8_t>(fa) : 0;
  if (m_lpMSF != nullptr) m_lpMSF->SetAlphaAll(a);
  if (m_smpSF != nullptr) m_smpSF->m_color.a = a;
  if (m_smpVCSF != nullptr) m_smpVCSF->m_color.a = a;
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
