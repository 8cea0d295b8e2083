#pragma once
// A camera that plays key-framed camera scenes: per key a position, a
// look-at point and a vertical field of view in degrees, interpolated
// linearly by a float frame counter. The scene data are used in place
// (owned by the caller and read at every call); loaders check a block with
// CheckSceneBin before handing it out.
//
// Fixed-key scene (little-endian): int32 key count N, then N records of 28
// bytes: position x, y, z, look-at x, y, z, field of view (floats).
#include <cstddef>
#include <cstdint>

#include "camera.h"

class CameraEx : public Camera {
 public:
  static constexpr uint32_t kKeyBytes = 28;

  // The Camera constructors plus m_fFrameCtr = 0.
  CameraEx(const POINT3D& pos, const FANGLE& rot, ViewPort* lpViewPort, ClipRegion* lpClipRegion);
  CameraEx(const POINT3D& pos, const POINT3D& lookat, const POINT3D& up, ViewPort* lpViewPort,
           ClipRegion* lpClipRegion);
  ~CameraEx() override = default;

  // A listed camera with the lowest free id, as Camera::CreateHandle.
  static CameraEx* CreateHandle(const POINT3D& pos, const FANGLE& rot, ViewPort* lpViewPort,
                                ClipRegion* lpClipRegion);
  static CameraEx* CreateHandle(const POINT3D& pos, const POINT3D& lookat, const POINT3D& up,
                                ViewPort* lpViewPort, ClipRegion* lpClipRegion);
  // The look-at CreateHandle; returns the new camera's id (found again with
  // Camera::FromID; -1 when all ids were taken).
  static int Create(const POINT3D& pos, const POINT3D& lookat, const POINT3D& up,
                    ViewPort* lpViewPort, ClipRegion* lpClipRegion);
  static void Destroy(CameraEx* lpCamera) { Camera::Destroy(lpCamera); }

  // Whether nBytes hold a fixed-key scene: at least the count, a count not
  // below 0, 4 + 28 N bytes within the block and finite keys
  // (CheckCameraScene, which also says why a block is refused).
  static bool CheckSceneBin(const void* lpBcp, std::size_t nBytes);

  // One playback step. With i = the counter truncated, f its fraction:
  // when i + 1 >= N the counter goes back to 0 and true is returned, the
  // camera unmoved (so N of 0 or 1, or a negative N, ends every call).
  // Otherwise the position is key i and i + 1 mixed by f, plus the
  // correction (unless bLookatOnly), times scale; the look-at point the same
  // with the correction always added; the field of view mixed, in radians,
  // through ViewPort::SetFovy (refused values keep the old projection); the
  // counter advances by rate × 60 / 30; false. A negative or non-finite
  // counter is taken as 0 first, so key 0 plays, never key -1. Null scene:
  // as N = 0.
  bool PlaySceneBin(void* lpBcp, float fFrameRate, POINT3D* lpCorrectVect, bool bLookatOnly,
                    POINT3D scale);
  // The same over three caller arrays of nLength keys (the field of view in
  // element 0 of each lpFovy entry).
  bool PlayScene(float (*lpTrans)[3], float (*lpLookat)[3], float (*lpFovy)[3], int nLength,
                 float fFrameRate, POINT3D* lpCorrectVect, bool bLookatOnly, POINT3D scale);

  // The scene position in keys.
  float m_fFrameCtr = 0.0f;

 protected:
  struct SceneKey {
    float trans[3];
    float look[3];
    float fovy;
    float roll;
  };
  using KeyReader = void (*)(const void* lpScene, int nKey, SceneKey* lpKey);
  // The step shared by every scene form; the mixed roll (degrees) goes to
  // *lpRoll when given and the step did not end.
  bool PlayStep(int nKeys, KeyReader read, const void* lpScene, float fFrameRate,
                const POINT3D* lpCorrectVect, bool bLookatOnly, const POINT3D& scale, float* lpRoll);
  // Reads a little-endian int32 and floats from possibly unaligned bytes.
  static int32_t ReadInt32(const void* p);
  static float ReadFloat(const void* p);
  // The 28 bytes a key of either form starts with; roll 0.
  static void ReadKeyRecord(const void* lpRecord, SceneKey* lpKey);

 private:
  static void ReadBinKey(const void* lpScene, int nKey, SceneKey* lpKey);
  static void ReadArrayKey(const void* lpScene, int nKey, SceneKey* lpKey);
};
