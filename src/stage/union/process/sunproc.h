#pragma once
// The sun of the lake's sky. Every enabled frame it turns the sun's radius
// vector with the game clock (a full turn a day, lowest at midnight,
// highest at noon), tilts the path by the set matrix, moves its billboard
// there (on the weather camera) and asks whether it shows: above the
// horizon, projectable, not covered in the depth buffer (its child
// GetZbufProc; the answer is a picture late) and inside the screen widened
// by 48. From that and the distance from the screen centre it fades three
// things: the glare (a full-screen fade on the main camera), the billboard's
// alpha and the fourteen flare sprites (sunproc_lens.h). The light-setting
// process and the fishing scene read the position with GetSunPos.
//
// Blocks of the weather chunk: sun image 7, flare image 8, palette 9; a
// missing one leaves its object out (logged), the path still runs. Enable
// reaches the flare and the per-frame work, not the billboard or the glare,
// which keep what they last had.
#include "system/effect/billboardfield.h"
#include "system/material.h"
#include "system/matrix.h"
#include "system/process.h"
#include "system/templatelib/auto_shared_ptr.h"
#include "system/texture.h"
#include "system/textureimage.h"
#include "system/type.h"

class Camera;
class ChunkLoad;
class GetZbufProc;
class SunLens;

class SunProc : public Process {
 public:
  SunProc(ChunkLoad* lpChunkLoad, Camera* lpSunCamera1, Camera* lpSunCamera2);
  ~SunProc() override;

  // New process under lpProcess at PRI_NORMAL, tail.
  static SunProc* CreateSunProc(Process* lpProcess, ChunkLoad* lpChunkLoad, Camera* lpSunCamera1,
                                Camera* lpSunCamera2);

  // Glare, billboard, flare and the depth reader, then disabled; the
  // weather process enables it.
  bool OnCreate() override;
  bool OnIdle() override;
  // The glare goes.
  bool OnDestroy() override;
  void CreateFade();
  void CreateSun();
  void CreateLens();

  // m_SunMtx = yaw(rot.y) · pitch(rot.x), degrees (a row vector takes the
  // yaw first).
  void SetSunMtx(POINT2D rot);
  // The radius vector before the daily turn.
  void SetSunRotPos(POINT3D pos) { m_SunPos = pos; }
  // The flare's elements follow; the billboard and the glare do not.
  void Enable(bool enable);
  void SetSunColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
  void SetLensColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
  void SetFadeColor(uint8_t r, uint8_t g, uint8_t b);
  // The sun's screen position (640 × 448 layout) through the weather
  // camera: false below the horizon, when it cannot be projected, when the
  // depth reader finds it covered, or outside (−48, 688) × (−48, 496).
  bool GetScreenPosSun(POINT3D* lpScreenPosSun, POINT3D* lpSunPos);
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
  GetZbufProc* m_lpGetZbufProc = nullptr;
  int m_nFadeID = -1;
  float m_fScaleSun = 125.0f;
  float m_fScaleSpeed = 0.5f;
  float m_fScrAlpha = 0.0f;
  float m_fSunAlpha = 0.0f;
  float m_fLightAlpha = 0.0f;
  orvane::auto_shared_ptr<TextureImage> m_smpSunTTI;
  orvane::auto_shared_ptr<TextureImage> m_smpSunPTI;
  orvane::auto_shared_ptr<Texture> m_smpSunTexture;
  orvane::auto_shared_ptr<Material> m_smpSunMaterial;
  orvane::auto_shared_ptr<BillBoardField> m_smpSunBBF;
  orvane::auto_shared_ptr<SunLens> m_smpLens;
};
