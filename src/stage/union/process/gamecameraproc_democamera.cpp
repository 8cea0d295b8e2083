// The demo camera: key-pair playback of the compiled-in paths
// (democameratable.cpp) and of the key editor's slots, and the angle
// interpolation both use.
#include <cmath>

#include "gamecameraproc.h"
#include "system/cameraoperatorproc.h"

namespace {
constexpr float kDegToRad = 3.14159265f / 180.0f;
}

float GameCameraProc::Wrap360(float fDeg) {
  if (!std::isfinite(fDeg)) return 0.0f;
  // Repeated ±360 is exact for every float below 2^26 (each step lands on a
  // multiple of the value's own spacing), so fmod, which is exact, gives the
  // loop's result in one step. Only the final step into 0..360 rounds, as
  // the loop's last step does.
  float r = std::fmod(fDeg, 360.0f);
  if (r < 0.0f) {
    r += 360.0f;
  } else if (r == 0.0f) {
    r = fDeg > 0.0f ? 360.0f : 0.0f;  // the loop stops at 360 coming down, at +0 coming up
  }
  return r;
}

float GameCameraProc::ComputeLoopRotate(float fRot, float fNextRot, float fRate, float fBaseRot) {
  const float diff = fNextRot - fRot;
  const float d = std::fabs(diff);
  float r;
  if (d <= 180.0f) {
    r = fRot + diff * fRate;
  } else {
    // The other way round is shorter.
    r = fRot - (diff > 0.0f ? 1.0f : -1.0f) * (360.0f - d) * fRate;
  }
  return Wrap360(r + fBaseRot);
}

const GameCameraProc::DEMO_CAMERA_POS* GameCameraProc::Key(int i) const {
  if (m_pDemoCmaraPos == nullptr || i < 0 || i >= m_nDemoCameraRecords) return nullptr;
  return &m_pDemoCmaraPos[i];
}

POINT3D GameCameraProc::BaseFrameOffset(float x, float z) const {
  const float b = m_fBaseRot_Y * kDegToRad;
  return POINT3D(x * std::cos(-b) + z * std::sin(b), 0.0f, x * std::sin(-b) + z * std::cos(b), 1.0f);
}

bool GameCameraProc::SetCameraPos(float fFrame) {
  const DEMO_CAMERA_POS* a = Key(m_nIndex);
  const DEMO_CAMERA_POS* b = Key(m_nIndex + 1);
  if (a == nullptr || b == nullptr || !(a->fPlayFrame > 0.0f)) return false;
  const float t = fFrame / a->fPlayFrame;
  const auto lerp = [t](float x, float y) { return x + (y - x) * t; };
  const float yaw = ComputeLoopRotate(a->fRotY, b->fRotY, t, m_fBaseRot_Y);
  m_fRot_XZ = lerp(a->fRotXZ, b->fRotXZ);
  m_fRadius = lerp(a->fRadius, b->fRadius);
  m_fFovy = lerp(a->fFovy, b->fFovy);
  m_fXOffset = lerp(a->fXOffset, b->fXOffset);
  m_fZOffset = lerp(a->fZOffset, b->fZOffset);
  const float h = lerp(a->fYOffset, b->fYOffset);
  const POINT3D off = BaseFrameOffset(m_fXOffset, m_fZOffset);
  m_vLookPos = Vector(POINT3D(m_vBasePos.x + off.x, m_vBasePos.y + h, m_vBasePos.z + off.z, 1.0f), 1.0f);
  const float psi = yaw * kDegToRad, theta = m_fRot_XZ * kDegToRad;
  m_vEyePos = Vector(POINT3D(m_vLookPos.x + m_fRadius * std::cos(theta) * std::sin(psi),
                             m_vLookPos.y + m_fRadius * std::sin(theta),
                             m_vLookPos.z + m_fRadius * std::cos(theta) * std::cos(psi), 1.0f),
                     1.0f);
  if (m_pCameraOperatorProc != nullptr) WriteCamera(m_vEyePos, m_vLookPos, m_fFovy);
  return true;
}

void GameCameraProc::EndPlayback(bool bSetEndFlag) {
  if (bSetEndFlag) m_bDemoCameraEndFlag = 1;
  m_nMainLogicStep = 9;
}

void GameCameraProc::PlayKeys(bool bLoop, bool bSetEndFlag) {
  const DEMO_CAMERA_POS* a = Key(m_nIndex);
  if (a == nullptr || Key(m_nIndex + 1) == nullptr) {
    EndPlayback(bSetEndFlag);
    return;
  }
  if (m_fFrameCounter < a->fPlayFrame) {
    m_fFrameCounter += 1.0f;
    if (m_fFrameCounter > a->fPlayFrame) m_fFrameCounter = a->fPlayFrame;
    SetCameraPos(m_fFrameCounter);
    return;
  }
  // The pair is finished: the record two on starts the next pair, ends the
  // path (0) or loops it (−1).
  const DEMO_CAMERA_POS* next = Key(m_nIndex + 2);
  if (next == nullptr || next->fPlayFrame == 0.0f) {
    EndPlayback(bSetEndFlag);
    return;
  }
  if (next->fPlayFrame == -1.0f) {
    if (!bLoop) {
      EndPlayback(bSetEndFlag);
      return;
    }
    m_nIndex = 0;
    m_fFrameCounter = 0.0f;
    if (!SetCameraPos(0.0f)) EndPlayback(bSetEndFlag);
    return;
  }
  m_nIndex += 2;
  const DEMO_CAMERA_POS* b = Key(m_nIndex + 1);
  if (!(next->fPlayFrame > 0.0f) || b == nullptr || b->fPlayFrame != -1.0f) {
    EndPlayback(bSetEndFlag);
    return;
  }
  m_fFrameCounter = 0.0f;
  SetCameraPos(0.0f);
}

void GameCameraProc::LogicDemoCamera() {
  if (m_bStopDemoCamera) return;
  switch (m_nMainLogicStep) {
    case 0:
      if (m_nDemocameraNo < 0 || m_nDemocameraNo >= DEMO_CAMERA_ALL_NUM) {
        EndPlayback(true);
        return;
      }
      m_pDemoCmaraPos = s_DemoCameraTable[m_nDemocameraNo].lpKeys;
      m_nDemoCameraRecords = s_DemoCameraTable[m_nDemocameraNo].nRecords;
      m_bDemoCameraEndFlag = 0;
      m_nIndex = 0;
      m_fFrameCounter = 0.0f;
      if (!SetCameraPos(0.0f)) {
        EndPlayback(true);
        return;
      }
      m_nMainLogicStep = 8;
      [[fallthrough]];
    case 8:
      PlayKeys(true, true);
      break;
    default:
      break;
  }
}
