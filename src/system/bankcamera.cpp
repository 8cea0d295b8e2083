/*
 * Turns a look-at camera about its viewing axis and plays scenes that key that turn. PlaySceneZ
 * passes ReadZKey to PlayStep to decode the keys and gets the mixed roll back. The roll is stored
 * as m_fBank and reaches the matrix at the next Update.
 */
#include "bankcamera.h"

#include <cmath>

#include "calc.h"
#include "camerascenecheck.h"

BankCamera::BankCamera(const POINT3D& pos, const POINT3D& look, const POINT3D& up,
                       ViewPort* lpViewPort, ClipRegion* lpClipRegion)
    : CameraEx(pos, look, up, lpViewPort, lpClipRegion) {}

BankCamera* BankCamera::CreateHandle(const POINT3D& pos, const POINT3D& look, const POINT3D& up,
                                     ViewPort* lpViewPort, ClipRegion* lpClipRegion) {
  return Listed(new BankCamera(pos, look, up, lpViewPort, lpClipRegion));
}

bool BankCamera::CheckSceneZ(const void* lpBcpZ, std::size_t nBytes) {
  return CheckCameraScene(lpBcpZ, nBytes, CSF_ROLL).Ok();
}

void BankCamera::Update() { OnLookAtUpdate(); }

void BankCamera::OnLookAtUpdate() {
  float rows[4][4];
  LookAtBasis(t, m_look, rows);
  // The turn has to come before the inversion, while the rows are still the camera's own axes.
  RotMatrixZ(rows, rows, m_fBank);
  m_mtx.ImportElement(rows);
  m_mtx.InverseMatrixByVu0();
  m_light.Update(&m_mtx);
}

float BankCamera::RollToBank(float fRollDegrees) {
  if (!std::isfinite(fRollDegrees)) return 0.0f;
  // (n mod 360, the sign of n) + (roll - n) for n = roll truncated; fmod of
  // the whole part is that remainder exactly, for every float.
  const float n = std::trunc(fRollDegrees);
  // 450.5 gives 90 + 0.5 = 90.5 degrees, and -450.5 gives -90.5. The sum stays within one turn, so
  // the single fold below is enough.
  const float degrees = std::fmod(n, 360.0f) + (fRollDegrees - n);
  float radians = degrees * kPi / 180.0f;
  RoundAngleElement2(&radians);
  return radians;
}

bool BankCamera::PlaySceneZ(void* lpBcpZ, float fFrameRate, POINT3D* lpCorrectVect,
                            bool bLookatOnly, POINT3D scale) {
  const int n = lpBcpZ != nullptr ? ReadInt32(lpBcpZ) : 0;
  float roll = 0.0f;
  const bool ended =
      PlayStep(n, &ReadZKey, lpBcpZ, fFrameRate, lpCorrectVect, bLookatOnly, scale, &roll);
  // The step that ends the scene leaves the bank as it was.
  if (!ended) SetBank(RollToBank(roll));
  return ended;
}

void BankCamera::ReadZKey(const void* lpScene, int k, SceneKey* key) {
  // Key 2 starts at byte 4 + 64 = 68; its roll, after seven floats, is at 96.
  const auto* rec = static_cast<const uint8_t*>(lpScene) + 4 + std::size_t{kKeyBytesZ} * k;
  ReadKeyRecord(rec, key);
  key->roll = ReadFloat(rec + 28);
}
