#include "sunproc.h"

#include <numbers>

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

bool SunProc::OnCreate() {
  Enable(false);
  return true;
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
  m_fSunRot = -2.0f * kPi * static_cast<float>(sec) / 86400.0f - kPi;
  m_SunWorldPos = SunPosAt(sec);
  return true;
}
