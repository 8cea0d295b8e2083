#pragma once
// The rain in front of the rain camera: ten translucent streaks and twenty
// splashes on the water. Nothing lives from frame to frame: every enabled
// frame each streak and its splash (set 0) take a new random point of a
// box 50 wide and 100 deep centred 70 ahead of the camera on the water, and
// each splash of set 1 a point of a box five times larger 200 further on.
// The boxes follow the camera's heading (the camera's own axis laid flat),
// not its pitch.
//
// Below the water (camera y < 0) the streaks and set 1 are hidden and the
// splashes dimmed to alpha 8; back above (y > 0) they come back at 16; at
// y = 0 nothing switches. The forward tilt of the streaks (5° per unit of
// m_fSpeed) stays 0: a slow camera resets it and nothing raises it.
//
// Blocks from the weather chunk by label index: streak mesh 12, image 15,
// palette 16; splash meshes 13 and 14, image 17, palette 18. A missing or
// wrong block leaves its objects out (logged); the rest still runs.
#include <cstdint>

#include "system/material.h"
#include "system/mesh.h"
#include "system/multimeshframe.h"
#include "system/orientationmeshframe.h"
#include "system/process.h"
#include "system/templatelib/auto_shared_ptr.h"
#include "system/texture.h"
#include "system/textureimage.h"
#include "system/type.h"

class Camera;
class ChunkLoad;

class RainProc : public Process {
 public:
  static constexpr int kNumDrops = 10;
  static const uint8_t bAlphaTable[kNumDrops];

  RainProc(ChunkLoad* lpChunkLoad, Camera* lpRainCamera);
  ~RainProc() override;

  // New process under lpProcess at PRI_NORMAL, tail.
  static RainProc* CreateRainProc(Process* lpProcess, ChunkLoad* lpChunkLoad, Camera* lpRainCamera);

  // Streaks, splashes, then hidden.
  bool OnCreate() override;
  bool OnIdle() override;
  bool OnDestroy() override { return true; }

  void CreateRainModel();
  void CreateGrainModel();
  // Shows or hides both frames and every slot of the three multi frames.
  void Enable(bool enable);
  // While enabled: the under-water switch and a new scatter; always true.
  bool Entry();

  bool m_bEnable = false;
  ChunkLoad* m_lpChunkLoad;
  Camera* m_lpRainCamera;
  float m_fSpeed = 0.0f;
  POINT3D m_PrePos{0.0f, 0.0f, 1.0f, 1.0f};
  POINT3D m_LookVec{0.0f, 0.0f, 1.0f, 1.0f};
  orvane::auto_shared_ptr<TextureImage> m_smpRainTexImage;
  orvane::auto_shared_ptr<TextureImage> m_smpRainPalImage;
  orvane::auto_shared_ptr<Texture> m_smpRainTexture;
  orvane::auto_shared_ptr<Material> m_smpRainMaterial[kNumDrops];
  orvane::auto_shared_ptr<Mesh> m_smpRainMesh[kNumDrops];
  orvane::auto_shared_ptr<MatrixMeshFrame> m_smpRainMatrixMeshFrame;
  orvane::auto_shared_ptr<MultiMeshFrame> m_smpRainMultiMeshFrame;
  orvane::auto_shared_ptr<TextureImage> m_smpGrainTexImage;
  orvane::auto_shared_ptr<TextureImage> m_smpGrainPalImage;
  orvane::auto_shared_ptr<Texture> m_smpGrainTexture;
  orvane::auto_shared_ptr<Material> m_smpGrainMaterial;
  orvane::auto_shared_ptr<Mesh> m_smpGrainMesh[2];
  orvane::auto_shared_ptr<MatrixMeshFrame> m_smpGrainMatrixMeshFrame;
  orvane::auto_shared_ptr<MultiMeshFrame> m_smpGrainMultiMeshFrame[2];
};
