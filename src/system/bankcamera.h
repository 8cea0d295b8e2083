#pragma once
// A look-at camera with a roll about its viewing axis, and the camera scene
// whose keys carry that roll. Scene with roll (little-endian): int32 key
// count N, then N records of 32 bytes: position x, y, z, look-at x, y, z,
// field of view and roll, both in degrees (floats).
#include <cstddef>

#include "cameraex.h"

class BankCamera : public CameraEx {
 public:
  static constexpr uint32_t kKeyBytesZ = 32;

  // A look-at CameraEx with m_fBank = 0 (there is no rotation-type one).
  BankCamera(const POINT3D& pos, const POINT3D& look, const POINT3D& up, ViewPort* lpViewPort,
             ClipRegion* lpClipRegion);
  ~BankCamera() override = default;

  static BankCamera* CreateHandle(const POINT3D& pos, const POINT3D& look, const POINT3D& up,
                                  ViewPort* lpViewPort, ClipRegion* lpClipRegion);
  static void Destroy(BankCamera* lpCamera) { Camera::Destroy(lpCamera); }

  // As CheckSceneBin with 32-byte keys (the roll checked finite too).
  static bool CheckSceneZ(const void* lpBcpZ, std::size_t nBytes);

  // Always the bank look-at update, whatever m_ct says.
  void Update() override;
  // The look-at rows of Camera::OnLookAtUpdate turned by the bank
  // (RotMatrixZ: side' = cos b side + sin b up, up' = -sin b side + cos b
  // up), then inverted; the lights follow.
  void OnLookAtUpdate();

  void SetBank(float fBank) { m_fBank = fBank; }
  // PlaySceneBin with the roll: the mixed roll in degrees, reduced to one
  // turn keeping its sign, in radians, folded once into [-pi, pi) by
  // RoundAngleElement2, goes to SetBank. A non-finite roll gives a bank of 0.
  bool PlaySceneZ(void* lpBcpZ, float fFrameRate, POINT3D* lpCorrectVect, bool bLookatOnly,
                  POINT3D scale);
  // That conversion of a roll in degrees to the bank in radians.
  static float RollToBank(float fRollDegrees);

  // Roll about the viewing axis, radians.
  float m_fBank = 0.0f;

 private:
  static void ReadZKey(const void* lpScene, int nKey, SceneKey* lpKey);
};
