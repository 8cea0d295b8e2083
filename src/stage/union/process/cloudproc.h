#pragma once
// The clouds and the haze of the lake's sky. Eight cloud sheets stand in a
// row 1,975 apart along z, 500 up, on the weather camera (and the water
// camera when there is one); every enabled frame each moves 1 along z, and
// one that reaches 7,900 jumps back to −7,900. A cloud's alpha is the full
// cloud alpha scaled by 1 − |z| / 7,900, so it is gone at both ends of the
// track and the jump cannot be seen. The haze band is made hidden and never
// moves. Colours come from the weather process (SetCloudColor,
// SetMoyaColor); the cloud height from the opening demo (SetCloudHeight).
//
// Blocks come from the weather chunk by label index (haze mesh 0, image 5,
// palette 6; cloud meshes 1-4, image 10, palette 11). A block that is
// missing or not what its index should hold leaves its object out (logged
// once): a cloud without its mesh is not made, and without the clouds'
// image none are; the rest of the sky goes on.
#include <cstdint>

#include "system/material.h"
#include "system/mesh.h"
#include "system/meshframe.h"
#include "system/process.h"
#include "system/templatelib/auto_shared_ptr.h"
#include "system/texture.h"
#include "system/textureimage.h"

class Camera;
class ChunkLoad;

// Images, meshes made from a loaded weather chunk by label index, checked
// against their blocks: null (and a message naming the object) for a block
// that is missing, not of its kind, or broken; null without a message when
// no chunk is given at all.
TextureImage* WeatherTextureImage(ChunkLoad* lpChunkLoad, uint32_t label, const char* what);
Mesh* WeatherMesh(ChunkLoad* lpChunkLoad, uint32_t label, Material* lpMaterial, unsigned int format,
                  const char* what);

class CloudProc : public Process {
 public:
  static constexpr int kNumClouds = 8;
  static constexpr float kTrackEnd = 7900.0f;
  static constexpr float kSpacing = 1975.0f;

  CloudProc(ChunkLoad* lpChunkLoad, Camera* lpCloudCamera, Camera* lpWaterCamera);
  ~CloudProc() override;

  // New process under lpProcess at PRI_NORMAL, tail.
  static CloudProc* CreateCloudProc(Process* lpProcess, ChunkLoad* lpChunkLoad, Camera* lpCloudCamera,
                                    Camera* lpWaterCamera);

  // Clouds, haze, then hidden.
  bool OnCreate() override;
  bool OnIdle() override;
  bool OnDestroy() override { return true; }

  void CreateCloud();
  void CreateMoya();
  // (r, g, b) into the material of cloud nNo, or of all eight for −1 (other
  // numbers are ignored); a becomes the full cloud alpha of all clouds.
  void SetCloudColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a, int nNo);
  void SetMoyaColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
  void SetCloudHeight(float fHeight);
  // Shows or hides the haze and the clouds (on every camera they are on).
  void Enable(bool enable);
  // While enabled: the drift and the fade; always true.
  bool Entry();

  bool m_bEnable = false;
  ChunkLoad* m_lpChunkLoad;
  Camera* m_lpCloudCamera;
  Camera* m_lpWaterCamera;
  float m_fClouAlpha = 128.0f;
  orvane::auto_shared_ptr<TextureImage> m_smpCloudTexImage;
  orvane::auto_shared_ptr<TextureImage> m_smpCloudPalImage;
  orvane::auto_shared_ptr<Texture> m_smpCloudTexture;
  orvane::auto_shared_ptr<Material> m_smpCloudMaterial[kNumClouds];
  orvane::auto_shared_ptr<Mesh> m_smpCloudMesh[kNumClouds];
  orvane::auto_shared_ptr<MeshFrame> m_smpCloudMeshFrame[kNumClouds];
  orvane::auto_shared_ptr<TextureImage> m_smpMoyaTexImage;
  orvane::auto_shared_ptr<TextureImage> m_smpMoyaPalImage;
  orvane::auto_shared_ptr<Texture> m_smpMoyaTexture;
  orvane::auto_shared_ptr<Material> m_smpMoyaMaterial;
  orvane::auto_shared_ptr<Mesh> m_smpMoyaMesh;
  orvane::auto_shared_ptr<MeshFrame> m_smpMoyaMeshFrame;
};
