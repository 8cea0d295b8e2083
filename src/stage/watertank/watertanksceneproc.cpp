#include "stage/watertank/watertanksceneproc.h"

#include <cstdio>

#include "stage/union/classes/chunkload.h"
#include "stage/union/classes/lakemodelchunk.h"
#include "stage/union/classes/water2.h"
#include "stage/union/process/effect/effectbubbleproc.h"
#include "stage/union/process/effect/effectdustproc.h"
#include "stage/union/process/loaddispproc.h"
#include "system/camera.h"
#include "system/material.h"
#include "system/texture.h"
#include "system/textureimage.h"
#include "system/viewport.h"

namespace {

// Inside the tank, low, looking up at about 20 degrees: the surface fills
// the picture down to its lower edge (the water's far side is beyond
// sight), the aerator's column of bubbles rises in the middle.
const POINT3D kEye(0.0f, -24.0f, 60.0f, 1.0f);
const POINT3D kLook(0.0f, -2.0f, 0.0f, 1.0f);
// The dust fills the water in front of the camera.
const POINT3D kDustCore(0.0f, -16.0f, 20.0f, 1.0f);
const POINT3D kDustArea(90.0f, 30.0f, 80.0f, 1.0f);

}  // namespace

const POINT3D WaterTankSceneProc::kAerator(-6.0f, -34.0f, 4.0f, 1.0f);

WaterTankSceneProc::WaterTankSceneProc() : StandInSceneProc(RootNameOf(WATERTANK_STAGE), WATERTANK_STAGE) {}

WaterTankSceneProc::~WaterTankSceneProc() {
  // The bubbles and dust are child processes and go with the tree; the
  // surface and what it is drawn with are the scene's.
  while (Process* child = GetChild()) delete child;
  if (m_lpWater != nullptr) Water2::Destroy(m_lpWater);
  if (m_lpWaterMaterial != nullptr) Material::Destroy(m_lpWaterMaterial);
  if (m_lpWaterTexture != nullptr) Texture::Destroy(m_lpWaterTexture);
  if (m_lpWaterImage != nullptr) TextureImage::Destroy(m_lpWaterImage);
  if (m_lpLoad != nullptr) ChunkLoad::Destroy(m_lpLoad);
  if (m_lpView != nullptr) ViewPort::Destroy(m_lpView);
}

int WaterTankSceneProc::GetPlayPictures() { return kStandInSpans * GetPictures(); }

bool WaterTankSceneProc::OnCreate() {
  StandInSceneProc::OnCreate();
  m_lpLoad = new ChunkLoad();
  m_lpLoad->SetChunkLoadInfo(lakemodel::kChunkFile, lakemodel::kNumLabels, lakemodel::kLabels);
  return true;
}

bool WaterTankSceneProc::LoadDone() {
  return m_lpLoad->GetStep() == CL_STEP_END || m_lpLoad->LoadChunkData();
}

bool WaterTankSceneProc::OnIdle() {
  switch (m_nStep) {
    case STEP_LOAD:
      if (m_nWaited < GetPictures()) ++m_nWaited;
      if (m_nWaited < GetPictures() || !LoadDone()) return true;
      if (m_lpLoadDispProc != nullptr) m_lpLoadDispProc->SetFadeOut();
      m_nStep = STEP_REVEAL;
      return true;
    case STEP_REVEAL:
      if (m_lpLoadDispProc != nullptr) {
        if (!m_lpLoadDispProc->IsFadeOutEnd()) return true;
        m_lpLoadDispProc->SetEndProc();
        m_lpLoadDispProc = nullptr;
      }
      Build();
      m_nStep = STEP_PLAY;
      // The stand-in counts its pictures and leaves; the tank holds it
      // until it has played its own.
      ++m_nHold;
      break;
    case STEP_PLAY:
      break;
  }
  Play();
  if (m_nPlayed == GetPlayPictures()) --m_nHold;
  return StandInSceneProc::OnIdle();
}

void WaterTankSceneProc::Build() {
  m_lpView = ViewPort::Create(320.0f, 224.0f, 0.0f, 0.0f, 639.0f, 447.0f);
  m_lpCamera = Camera::CreateHandle(kEye, kLook, POINT3D(0.0f, 1.0f, 0.0f, 1.0f), m_lpView, nullptr);
  // Daylight from above, through the water.
  m_lpCamera->m_light.m_ambColor = COLOR(50, 58, 66, 0);
  m_lpCamera->m_light.m_diffuse[0].m_color = COLOR(110, 120, 120, 0);
  m_lpCamera->m_light.m_diffuse[0].m_lookAt = POINT3D(0.2f, 1.0f, 0.3f, 1.0f);
  BuildWater();
  // The bubbles end at the surface; the default images are the shared
  // common chunk's.
  m_lpBubbles = EffectBubbleProc::CreateEffectBubbleProc(this, m_lpCamera, kBubbles, lakemodel::kWaterY, nullptr,
                                                         nullptr);
  m_lpDust = EffectDustProc::CreateEffectDustProc(this, m_lpCamera, kMotes, kDustCore, kDustArea, nullptr, nullptr);
  // Motes large enough to be seen across the tank, warm against the blue,
  // bobbing slowly.
  m_lpDust->SetDustObj(4.0f, COLOR(150, 140, 100, 0), 110, 3.0f);
}

void WaterTankSceneProc::BuildWater() {
  TEXTUREIMAGEHEADER* tex = m_lpLoad->GetTextureImageHeader(lakemodel::kLabelWaterTexture);
  m_lpWaterImage =
      tex != nullptr
          ? TextureImage::Create(tex, m_lpLoad->GetChunkDataSize(lakemodel::kLabelWaterTexture), true, -1)
          : nullptr;
  if (m_lpWaterImage == nullptr) {
    std::fprintf(stderr, "water tank: no water surface (its texture is missing or broken)\n");
    return;
  }
  m_lpWaterTexture = Texture::Create(m_lpWaterImage, nullptr);
  m_lpWaterMaterial = Material::Create();
  m_lpWaterMaterial->SetTexture(m_lpWaterTexture);
  m_lpWaterMaterial->m_nStatus = Material::kStatusZTest | Material::kStatusBilinear | Material::kStatusSourceAlpha;
  m_lpWaterMaterial->m_bModifiedDL = 1;
  m_lpWater = Water2::Create(m_lpCamera, m_lpWaterMaterial, kWaterCells, kWaterCells, 2, 0.03f,
                             WaterMesh::kFormatWater);
  if (m_lpWater != nullptr) {
    m_lpWater->SetModelSize(kWaterSize, kWaterSize);
    POINT3D at(-0.5f * kWaterSize, lakemodel::kWaterY, -0.5f * kWaterSize, 1.0f);
    m_lpWater->SetPosition(&at);
  }
}

void WaterTankSceneProc::Play() {
  if (m_nPlayed % kBurstEvery == 0 && m_lpBubbles != nullptr) {
    // A burst from the aerator: spread over a few units, rising at about a
    // quarter of a unit a picture and fanning a little off the vertical.
    m_lpBubbles->SetBobbleeffect(kBurstBubbles, kAerator, POINT3D(4, 2, 4, 1), 0.25f, 0.15f, 0, 1024, 0, 60, 0.45f,
                                 0.5f);
  }
  // The column breaks the surface above the aerator: the water is stirred
  // there every few pictures, more when a burst arrives.
  if (m_lpWater != nullptr) {
    if (m_nPlayed % kBurstEvery == 0) m_lpWater->AddPointWaveWP(kAerator.x + 2.0f, kAerator.z + 2.0f, 6.0f);
    m_lpWater->Update();
  }
  ++m_nPlayed;
}
