#pragma once
// The sun of the lake's sky, so far its path alone: every enabled frame it
// turns the sun's radius vector with the game clock (a full turn a day,
// lowest at midnight, highest at noon) and tilts the path by the set
// matrix. The light-setting process and the fishing scene read the result
// with GetSunPos. The billboard, the lens flare, the glare fade and the
// depth-buffer occlusion test come with the mesh-frame work; the chunk and
// the two cameras are kept for them.
#include "system/matrix.h"
#include "system/process.h"
#include "system/type.h"

class Camera;
class ChunkLoad;

class SunProc : public Process {
 public:
  SunProc(ChunkLoad* lpChunkLoad, Camera* lpSunCamera1, Camera* lpSunCamera2);
  ~SunProc() override = default;

  // New process under lpProcess at PRI_NORMAL, tail.
  static SunProc* CreateSunProc(Process* lpProcess, ChunkLoad* lpChunkLoad, Camera* lpSunCamera1,
                                Camera* lpSunCamera2);

  // Starts disabled; the weather process enables it.
  bool OnCreate() override;
  bool OnIdle() override;
  bool OnDestroy() override { return true; }

  // m_SunMtx = yaw(rot.y) · pitch(rot.x), degrees (a row vector takes the
  // yaw first).
  void SetSunMtx(POINT2D rot);
  // The radius vector before the daily turn.
  void SetSunRotPos(POINT3D pos) { m_SunPos = pos; }
  void Enable(bool enable) { m_bEnable = enable; }
  bool IsEnable() const { return m_bEnable; }
  // The sun's world position from the last enabled frame ((0, 0, 0, 1)
  // before the first).
  POINT3D GetSunPos() const { return m_SunWorldPos; }
  // The world position for a time of day: m_SunPos turned about z by
  // −2π·seconds/86,400 − π, then by m_SunMtx; w 1.
  POINT3D SunPosAt(unsigned int totalSeconds) const;

  // Places the sun for the game clock while enabled; always true.
  bool Entry();

  bool m_bEnable = false;
  ChunkLoad* m_lpChunkLoad;
  Camera* m_lpSunCamera1;
  Camera* m_lpSunCamera2;
  Matrix m_SunMtx;
  POINT3D m_SunPos{0.0f, 0.0f, 0.0f, 1.0f};
  float m_fSunRot = 0.0f;
  POINT3D m_SunWorldPos{0.0f, 0.0f, 0.0f, 1.0f};
};
