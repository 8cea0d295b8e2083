/*
 * Plays recorded camera moves on top of the base camera. PlaySceneBin and PlayScene differ only in
 * how a key is fetched: each hands PlayStep a reader function, and PlayStep blends two
 * neighbouring keys into t, m_look and the viewport's field of view. One frame counter, kept
 * between calls, serves both kinds of scene. Playing does not touch the view matrix, so Update has
 * to follow before the new pose shows, and only a look-at camera keeps the m_look written here.
 */
#include "cameraex.h"

#include <cmath>
#include <cstring>

#include "calc.h"
#include "camerascenecheck.h"
#include "viewport.h"

CameraEx::CameraEx(const POINT3D& pos, const FANGLE& rot, ViewPort* lpViewPort,
                   ClipRegion* lpClipRegion)
    : Camera(pos, rot, lpViewPort, lpClipRegion) {}

CameraEx::CameraEx(const POINT3D& pos, const POINT3D& lookat, const POINT3D& up,
                   ViewPort* lpViewPort, ClipRegion* lpClipRegion)
    : Camera(pos, lookat, up, lpViewPort, lpClipRegion) {}

CameraEx* CameraEx::CreateHandle(const POINT3D& pos, const FANGLE& rot, ViewPort* lpViewPort,
                                 ClipRegion* lpClipRegion) {
  return Listed(new CameraEx(pos, rot, lpViewPort, lpClipRegion));
}

CameraEx* CameraEx::CreateHandle(const POINT3D& pos, const POINT3D& lookat, const POINT3D& up,
                                 ViewPort* lpViewPort, ClipRegion* lpClipRegion) {
  return Listed(new CameraEx(pos, lookat, up, lpViewPort, lpClipRegion));
}

// The id is -1 when none was free. The camera is created and listed all the same, but its id no
// longer tells it apart.
int CameraEx::Create(const POINT3D& pos, const POINT3D& lookat, const POINT3D& up,
                     ViewPort* lpViewPort, ClipRegion* lpClipRegion) {
  return CreateHandle(pos, lookat, up, lpViewPort, lpClipRegion)->m_nID;
}

// Assembled byte by byte, lowest first, so the data needs no alignment and the host's byte order
// does not matter.
int32_t CameraEx::ReadInt32(const void* p) {
  const auto* b = static_cast<const uint8_t*>(p);
  return static_cast<int32_t>(uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 |
                              uint32_t{b[3]} << 24);
}

float CameraEx::ReadFloat(const void* p) {
  const uint32_t u = static_cast<uint32_t>(ReadInt32(p));
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

bool CameraEx::CheckSceneBin(const void* lpBcp, std::size_t nBytes) {
  return CheckCameraScene(lpBcp, nBytes, CSF_FIXED).Ok();
}

namespace {

float Mix(float a, float b, float f) { return a * (1.0f - f) + b * f; }

}  // namespace

// Returns true when the scene is over, and that call leaves the pose alone and rewinds the
// counter, so calling again starts from key 0. With 3 keys, counters below 2 play; 1.5 blends keys
// 1 and 2 equally. A scene of 0 or 1 keys ends at once.
bool CameraEx::PlayStep(int nKeys, KeyReader read, const void* lpScene, float fFrameRate,
                        const POINT3D* lpCorrectVect, bool bLookatOnly, const POINT3D& scale,
                        float* lpRoll) {
  // This also catches NaN and a counter driven below zero by a negative frame rate, either of
  // which would give a bad key index.
  if (!std::isfinite(m_fFrameCtr) || m_fFrameCtr < 0.0f) {
    m_fFrameCtr = 0.0f;
  }
  // i + 1 >= N with i = trunc(counter) is counter >= N - 1 (N - 1 whole),
  // tested before the conversion so that no counter overflows it.
  if (lpScene == nullptr || static_cast<double>(m_fFrameCtr) >= static_cast<double>(nKeys) - 1.0) {
    m_fFrameCtr = 0.0f;
    return true;
  }
  const int i = static_cast<int>(m_fFrameCtr);
  const float f = m_fFrameCtr - static_cast<float>(i);
  SceneKey a, b;
  read(lpScene, i, &a);
  read(lpScene, i + 1, &b);

  t.x = Mix(a.trans[0], b.trans[0], f);
  t.y = Mix(a.trans[1], b.trans[1], f);
  t.z = Mix(a.trans[2], b.trans[2], f);
  // With bLookatOnly the correction moves the look-at point but not the camera.
  if (lpCorrectVect != nullptr && !bLookatOnly) {
    t.x += lpCorrectVect->x;
    t.y += lpCorrectVect->y;
    t.z += lpCorrectVect->z;
  }
  // Scaling follows the correction, so a mirroring scale turns the correction too: key x 10,
  // correction 2 and scale -1 give -12, not -8.
  t.x *= scale.x;
  t.y *= scale.y;
  t.z *= scale.z;

  float look[3] = {Mix(a.look[0], b.look[0], f), Mix(a.look[1], b.look[1], f),
                   Mix(a.look[2], b.look[2], f)};
  if (lpCorrectVect != nullptr) {
    look[0] += lpCorrectVect->x;
    look[1] += lpCorrectVect->y;
    look[2] += lpCorrectVect->z;
  }
  m_look = POINT3D(look[0] * scale.x, look[1] * scale.y, look[2] * scale.z, 1.0f);

  // Keys store degrees and the viewport is given radians: 60 becomes about 1.047.
  const float fovy = Mix(a.fovy, b.fovy, f) * kPi / 180.0f;
  if (m_lpViewPort != nullptr) {
    m_lpViewPort->SetFovy(fovy);
  }
  if (lpRoll != nullptr) {
    *lpRoll = Mix(a.roll, b.roll, f);
  }
  // The counter moves two keys per unit of fFrameRate, so 0.25 advances half a key per call.
  m_fFrameCtr += fFrameRate * 60.0f / 30.0f;
  return false;
}

// A record holds seven floats: position at byte 0, look-at point at 12, field of view at 24. It
// carries no roll, so roll is 0.
void CameraEx::ReadKeyRecord(const void* lpRecord, SceneKey* key) {
  const auto* rec = static_cast<const uint8_t*>(lpRecord);
  for (int j = 0; j < 3; ++j) {
    key->trans[j] = ReadFloat(rec + 4 * j);
    key->look[j] = ReadFloat(rec + 12 + 4 * j);
  }
  key->fovy = ReadFloat(rec + 24);
  key->roll = 0.0f;
}

void CameraEx::ReadBinKey(const void* lpScene, int k, SceneKey* key) {
  // The key count fills the first 4 bytes and the records follow it. The offset is computed in
  // size_t, so a large k does not overflow int.
  ReadKeyRecord(static_cast<const uint8_t*>(lpScene) + 4 + std::size_t{kKeyBytes} * k, key);
}

namespace {
// Bundles the three arrays so that they fit the single scene pointer a reader receives.
struct SceneArrays {
  float (*trans)[3];
  float (*look)[3];
  float (*fovy)[3];
};
}  // namespace

void CameraEx::ReadArrayKey(const void* lpScene, int k, SceneKey* key) {
  const auto* arrays = static_cast<const SceneArrays*>(lpScene);
  for (int j = 0; j < 3; ++j) {
    key->trans[j] = arrays->trans[k][j];
    key->look[j] = arrays->look[k][j];
  }
  // Only the first of the three values in a field of view row is used.
  key->fovy = arrays->fovy[k][0];
  key->roll = 0.0f;
}

// The data must hold as many records as its leading count states, because that count alone limits
// which keys are read.
bool CameraEx::PlaySceneBin(void* lpBcp, float fFrameRate, POINT3D* lpCorrectVect,
                            bool bLookatOnly, POINT3D scale) {
  const int n = lpBcp != nullptr ? ReadInt32(lpBcp) : 0;
  return PlayStep(n, &ReadBinKey, lpBcp, fFrameRate, lpCorrectVect, bLookatOnly, scale, nullptr);
}

bool CameraEx::PlayScene(float (*lpTrans)[3], float (*lpLookat)[3], float (*lpFovy)[3],
                         int nLength, float fFrameRate, POINT3D* lpCorrectVect, bool bLookatOnly,
                         POINT3D scale) {
  const SceneArrays arrays{lpTrans, lpLookat, lpFovy};
  // If one array is absent the whole scene counts as absent, and PlayStep rewinds and reports the
  // end.
  const bool present = lpTrans != nullptr && lpLookat != nullptr && lpFovy != nullptr;
  return PlayStep(nLength, &ReadArrayKey, present ? &arrays : nullptr, fFrameRate, lpCorrectVect,
                  bLookatOnly, scale, nullptr);
}
