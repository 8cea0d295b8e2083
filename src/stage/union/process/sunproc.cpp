/*
 * Turns the game clock into a sun position and shows it as a billboard, a lens effect and a
 * full-screen glare. Each enabled idle step rotates the base position by the time of day, projects
 * it through the first camera and tests its depth. That result drives three strengths, which climb
 * towards limits set by the sun's distance from the screen centre. When the sun is not visible,
 * glare and lens fade out over several frames.
 */
#include "sunproc.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "stage/union/process/cloudproc.h"
#include "stage/union/process/getzbufproc.h"
#include "stage/union/process/sunproc_lens.h"
#include "system/camera.h"
#include "system/fadeinterface.h"
#include "system/screenposition.h"
#include "system_davi/gamework.h"

namespace {
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDegToRad = kPi / 180.0f;
}  // namespace

SunProc::SunProc(ChunkLoad* lpChunkLoad, Camera* lpSunCamera1, Camera* lpSunCamera2)
    : m_lpChunkLoad(lpChunkLoad), m_lpSunCamera1(lpSunCamera1), m_lpSunCamera2(lpSunCamera2) {
  m_SunMtx.InitMatrix();
  SetProcessName("SunProc");
}

SunProc* SunProc::CreateSunProc(Process* lpProcess, ChunkLoad* lpChunkLoad, Camera* lpSunCamera1,
                                Camera* lpSunCamera2) {
  SunProc* p = new SunProc(lpChunkLoad, lpSunCamera1, lpSunCamera2);
  p->Create(lpProcess, PRI_NORMAL, PP_TAIL);
  return p;
}

SunProc::~SunProc() {
  // Frees the fade here as well; the ID is set to -1 afterwards, so a second call does nothing.
  OnDestroy();
  m_smpLens.reset();
  // Users go before what they use: billboard, material, texture, then the two images.
  m_smpSunBBF.reset();
  m_smpSunMaterial.reset();
  m_smpSunTexture.reset();
  m_smpSunPTI.reset();
  m_smpSunTTI.reset();
}

bool SunProc::OnCreate() {
  CreateFade();
  CreateSun();
  CreateLens();
  m_lpGetZbufProc = GetZbufProc::CreateGetZbufProc(this, m_lpSunCamera2);
  // Comes after CreateLens, because Enable can switch the lens off only once it exists.
  Enable(false);
  return true;
}

bool SunProc::OnDestroy() {
  if (m_nFadeID >= 0) DestroyFade(m_nFadeID);
  m_nFadeID = -1;
  return true;
}

void SunProc::CreateFade() {
  if (m_lpSunCamera2 == nullptr) return;
  m_nFadeID = CreateMonoFade(m_lpSunCamera2, 0, 0, 640, 448);
  if (m_nFadeID < 0) return;
  SetFadeAlpha(m_nFadeID, 0);
  ::SetFadeColor(m_nFadeID, 255, 255, 255);
}

void SunProc::CreateSun() {
  m_smpSunTTI = WeatherTextureImage(m_lpChunkLoad, 7, "the sun's image");
  m_smpSunPTI = WeatherTextureImage(m_lpChunkLoad, 9, "the sun's palette");
  // Without an image or the camera there is no billboard or material; Entry and SetSunColor check
  // for that.
  if (m_smpSunTTI.get() == nullptr || m_smpSunPTI.get() == nullptr || m_lpSunCamera1 == nullptr) return;
  m_smpSunTexture = Texture::Create(m_smpSunTTI.get(), m_smpSunPTI.get());
  Material* m = Material::Create();
  m_smpSunMaterial = m;
  m->SetTexture(m_smpSunTexture.get());
  m->m_color = COLOR(128, 128, 128, 128);
  m->m_nAlphaMode = ALPHA_ADD;
  m->m_nZMode = ZMODE_KEEP;
  m->m_nStatus = static_cast<uint16_t>((m->m_nStatus | Material::kStatusSourceAlpha | Material::kStatusBilinear) &
                                       ~(Material::kStatusZTest | Material::kStatusMipMap | Material::kStatusAlphaTest));
  m->m_bModifiedDL = 1;
  BillBoardField* f = BillBoardField::Create(1, m_lpSunCamera1, m, nullptr, 1, 1, false);
  if (f == nullptr) return;
  m_smpSunBBF = f;
  f->CreateObjectAll();
  POINT2D size(100.0f, 100.0f);
  // A starting place only: the first enabled Entry moves the billboard to the computed position.
  POINT3D at(0.0f, 20.0f, 0.0f, 1.0f);
  f->SetSize(0, &size);
  f->SetPosition(0, &at);
  f->EnableAll(true);
}

void SunProc::CreateLens() { m_smpLens = SunLens::Create(m_lpChunkLoad, m_lpSunCamera2); }

void SunProc::Enable(bool enable) {
  m_bEnable = enable;
  if (m_smpLens.get() != nullptr) m_smpLens->Enable(enable);
}

void SunProc::SetSunColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  Material* m = m_smpSunMaterial.get();
  if (m == nullptr) return;
  m->m_color = COLOR(r, g, b, a);
  m->m_bModifiedDL = 1;
}

void SunProc::SetLensColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  if (m_smpLens.get() != nullptr) m_smpLens->SetColor(r, g, b, a);
}

void SunProc::SetFadeColor(uint8_t r, uint8_t g, uint8_t b) {
  // The :: is needed: inside the class the plain name finds this three-argument member, not the
  // global function.
  if (m_nFadeID >= 0) ::SetFadeColor(m_nFadeID, r, g, b);
}

bool SunProc::GetScreenPosSun(POINT3D* lpScreenPosSun, POINT3D* lpSunPos) {
  // A sun below the horizon fails before lpScreenPosSun is written, so callers may read it only
  // after a true result.
  if (lpSunPos->y < 0.0f || m_lpSunCamera1 == nullptr) return false;
  m_lpSunCamera1->Update();
  if (!GetTransPersPosition(lpScreenPosSun, lpSunPos, m_lpSunCamera1)) return false;
  if (m_lpGetZbufProc != nullptr && !m_lpGetZbufProc->ZCheck(lpScreenPosSun)) return false;
  const float x = lpScreenPosSun->x, y = lpScreenPosSun->y;
  // A 48-pixel margin round the 640 by 448 screen keeps the sun counted as visible while its
  // centre is slightly outside.
  return -48.0f < x && x < 688.0f && -48.0f < y && y < 496.0f;
}

bool SunProc::OnIdle() {
  if (!Entry()) DestroyProcess();
  return true;
}

void SunProc::SetSunMtx(POINT2D rot) {
  m_SunMtx.CreateYawMatrix(rot.y * kDegToRad);
  Matrix pitch;
  pitch.CreatePitchMatrix(rot.x * kDegToRad);
  m_SunMtx.MulMatrixFromRight(&pitch);
}

POINT3D SunProc::SunPosAt(unsigned int totalSeconds) const {
  // One turn per 86400 seconds: at 0 the angle is -pi, opposite m_SunPos, and at 43200 it is -2
  // pi, back at m_SunPos before m_SunMtx tilts it.
  const float rot = -2.0f * kPi * static_cast<float>(totalSeconds) / 86400.0f - kPi;
  Matrix roll;
  roll.CreateRollMatrix(rot);
  float v[4] = {m_SunPos.x, m_SunPos.y, m_SunPos.z, 0.0f};
  roll.MulMatrixVect(v);
  m_SunMtx.MulMatrixVect(v);
  return POINT3D(v[0], v[1], v[2], 1.0f);
}

bool SunProc::Entry() {
  if (!m_bEnable) return true;
  const unsigned int sec = GameWork::Instance()->m_gametime.GetTotalSeconds();
  // The same formula as in SunPosAt; change both together.
  m_fSunRot = -2.0f * kPi * static_cast<float>(sec) / 86400.0f - kPi;
  m_SunWorldPos = SunPosAt(sec);
  POINT3D screen;
  const bool visible = GetScreenPosSun(&screen, &m_SunWorldPos);
  BillBoardField* sun = m_smpSunBBF.get();
  if (sun != nullptr) sun->SetPosition(0, &m_SunWorldPos);
  if (visible) {
    // 0 at the centre; at the margin the x part reaches 40 (368 / 368) and the y part 16, so a
    // corner gives 56 and c below runs from 32 to -24.
    const float fDist = 40.0f * std::fabs(screen.x - 320.0f) / 368.0f + 16.0f * std::fabs(screen.y - 224.0f) / 272.0f;
    const float c = 32.0f - fDist;
    // The limit applies at once, so a sun moving outwards dims the glare without delay. At the
    // centre it is 48, and the later decrease leaves 47; gains of 2 and losses of 1 make a net
    // rise of 1 a frame.
    m_fScrAlpha = std::min(m_fScrAlpha + 2.0f, 1.5f * c);
    m_fLightAlpha = std::min(m_fLightAlpha + 3.0f, 16.0f + c);
    m_fSunAlpha = std::min(m_fSunAlpha + 5.0f, std::min(100.0f + c, 128.0f));
    if (m_smpLens.get() != nullptr) m_smpLens->Place(screen.x, screen.y, fDist);
  }
  // The glare: up while visible, down by 1 a frame to 0.
  if (std::fabs(m_fScrAlpha) >= 0.0001f) {
    // A limit below zero can make the value negative; testing its size rather than its sign still
    // brings it here, where it becomes 0 and is written to the fade.
    m_fScrAlpha = std::max(m_fScrAlpha - 1.0f, 0.0f);
    if (m_nFadeID >= 0) SetFadeAlpha(m_nFadeID, static_cast<uint8_t>(std::min(m_fScrAlpha, 255.0f)));
  }
  if (visible) {
    // Changes only while visible; a hidden sun keeps its last alpha, never under 50 once this has
    // run.
    m_fSunAlpha = std::max(m_fSunAlpha - 0.5f, 50.0f);
    if (sun != nullptr) sun->SetAlpha(0, static_cast<uint8_t>(std::min(m_fSunAlpha, 255.0f)));
  }
  SunLens* lens = m_smpLens.get();
  if (std::fabs(m_fLightAlpha) >= 0.0001f) {
    m_fLightAlpha = std::max(m_fLightAlpha - 1.5f, 0.0f);
    if (lens != nullptr) {
      lens->SetStrength(m_fLightAlpha);
      lens->Enable(true);
    }
  } else if (lens != nullptr) {
    // Reached the frame after the strength has hit 0, so the lens gets strength 0 before it is
    // switched off.
    lens->Enable(false);
  }
  if (sun != nullptr) sun->Update(false);
  return true;
}
