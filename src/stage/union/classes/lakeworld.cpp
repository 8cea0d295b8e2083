/*
 * Takes a lake scene from cameras and file loads to a lit, fogged and moving lake. The cameras
 * come first, since the bed, water, shore, weather and depth sort are built on them; LoadsDone is
 * then polled until it is true, and the builders read their blocks after that. Parts that may be
 * absent stay null and the steps run each picture test for them, so the lake still runs without
 * its bed, water or shore. Fog flows one way, from the weather through GetGroundFog to StepWater,
 * which hands it to the bed and the shore.
 */
#include "stage/union/classes/lakeworld.h"

#include <cstdio>

#include "stage/union/classes/chunkload.h"
#include "stage/union/classes/fogvalue.h"
#include "stage/union/classes/lakemodelchunk.h"
#include "stage/union/classes/lakescenery.h"
#include "stage/union/classes/multigroundbuilder.h"
#include "stage/union/classes/water2.h"
#include "stage/union/process/timemanagerproc.h"
#include "stage/union/process/weatherproc.h"
#include "system/bankcamera.h"
#include "system/bankcameraoperatorproc.h"
#include "system/camera.h"
#include "system/collision/topographies.h"
#include "system/drawsortproc.h"
#include "system/collision/topographieshierarchicaldivide.h"
#include "system/fbtextureimage.h"
#include "system/material.h"
#include "system/mesh.h"
#include "system/meshframe.h"
#include "system/texture.h"
#include "system/viewport.h"
#include "platform/gs/engine_gsreg.h"
#include "system_davi/gamework.h"
#include "system_davi/lakebottomfogmesh.h"

namespace {

// The lake bed's scrolling pass drifts this far (x, z) each picture.
constexpr float kBedScroll[2] = {0.25f, 0.15f};

// BuildLake reads this block by its index here, 0, so a label put in front of it would change what
// the collision set is built from.
const CHUNKLABEL kTopoLabels[1] = {{"LAKETOPO", CT_BIN}};

// The water's sphere map: the water camera's whole picture, shrunk.
constexpr uint16_t kReflectionSize = 64;

// Only names the file and its blocks; LoadsDone advances the reading. The pointer goes into a
// member, and Release ends it.
ChunkLoad* StartLoad(const char* file, int n, const CHUNKLABEL* labels) {
  ChunkLoad* load = new ChunkLoad();
  load->SetChunkLoadInfo(file, n, labels);
  return load;
}

}  // namespace

void LakeWorld::SetOuting(GAMEMODE nMode) {
  GameWork* gw = GameWork::Instance();
  gw->SetGameMode(nMode);
  gw->m_nLake = LAKE_BLOOM;
  gw->m_nTimeType = TIME_NORMAL;
}

void LakeWorld::MakeCameras(Process* lpParent, const POINT3D& eye, const POINT3D& look) {
  // A resizable viewport over the whole screen with its clip region (the
  // near distance every camera clips at), shared by all the cameras.
  m_lpClipRegion = ClipRegion::Create(-1.0f);
  m_lpView = ViewPortEx::Create(m_lpClipRegion, 320.0f, 224.0f, 0.0f, 0.0f, 639.0f, 447.0f);
  const POINT3D up(0.0f, 1.0f, 0.0f, 1.0f);
  // Only y changes sign, by swapped operands. With eye (0, 10, 0) and look (0, 4, 20) the view
  // runs (0, -6, 20) and this gives (0, 6, 20): looking down at the water becomes looking up.
  // AimSky mirrors the same way.
  const POINT3D mirrored(look.x - eye.x, eye.y - look.y, look.z - eye.z, 1.0f);
  m_lpWaterCamera = Camera::CreateHandle(POINT3D(0, 0, 0, 1), mirrored, up, m_lpView, m_lpClipRegion);
  m_lpSkyCamera = Camera::CreateHandle(POINT3D(0, 0, 0, 1), POINT3D(0, 0, 1, 1), up, m_lpView, m_lpClipRegion);
  m_lpWeatherCamera = Camera::CreateHandle(POINT3D(0, 0, 0, 1), POINT3D(0, 0, 1, 1), up, m_lpView, m_lpClipRegion);
  m_lpCameraOperator = BankCameraOperatorProc::CreateBankCameraOperatorProc(lpParent, PRI_NORMAL, PP_TAIL);
  m_lpMainCamera = BankCamera::CreateHandle(eye, look, up, m_lpView, m_lpClipRegion);
  m_lpCameraOperator->PushCamera(m_lpMainCamera, 1);
  m_lpRainCamera = Camera::CreateHandle(eye, look, up, m_lpView, m_lpClipRegion);
  m_lpMainCamera->m_light.m_ambColor = COLOR(60, 60, 64, 0);
  m_lpMainCamera->m_light.m_diffuse[0].m_color = COLOR(120, 120, 110, 0);
  m_lpMainCamera->m_light.m_diffuse[0].m_lookAt = POINT3D(0.3f, 1.0f, 0.2f);
}

void LakeWorld::StartLoads() {
  StartLakeLoads();
  StartWeatherLoad();
}

void LakeWorld::StartLakeLoads() {
  m_lpTopoLoad = StartLoad("LAKETOPO.CHK", 1, kTopoLabels);
  m_lpModelLoad = StartLoad(lakemodel::kChunkFile, lakemodel::kNumLabels, lakemodel::kLabels);
}

void LakeWorld::StartWeatherLoad() {
  m_lpWeatherLoad = StartLoad(kWeatherChunkFile, kNumWeatherChunkLabels, kWeatherChunkLabel);
}

// Every unfinished load gets its step on each call, even after an earlier one was found not done,
// so the files advance side by side. Null entries in the spans are skipped, as is a shore load
// that was not started; the three loads tested first are required.
bool LakeWorld::LoadsDone(std::span<ChunkLoad* const> lpBefore, std::span<ChunkLoad* const> lpAfter) {
  if (m_lpTopoLoad == nullptr || m_lpModelLoad == nullptr || m_lpWeatherLoad == nullptr) return false;
  bool done = true;
  const auto step = [&done](ChunkLoad* load) {
    if (load != nullptr && load->GetStep() != CL_STEP_END && !load->LoadChunkData()) done = false;
  };
  step(m_lpTopoLoad);
  step(m_lpModelLoad);
  for (ChunkLoad* load : lpBefore) step(load);
  step(m_lpWeatherLoad);
  for (ChunkLoad* load : lpAfter) step(load);
  step(m_lpShoreLoad);
  return done;
}

// Needs MakeCameras and a true LoadsDone first: the topography load and the cameras are used
// without a null test. A failed collision set returns before the bed or water is made; a missing
// bed or water surface is reported but still returns true.
bool LakeWorld::BuildLake(const char* lpszWho) {
  const auto* block = static_cast<const unsigned int*>(m_lpTopoLoad->GetChunkData(0));
  m_lpLake = block != nullptr ? TopographiesHierarchicalDivideCreator().CreateTopographies(
                                    block, m_lpTopoLoad->GetChunkDataSize(0))
                              : nullptr;
  if (m_lpLake == nullptr) {
    std::fprintf(stderr, "%s: the lake's collision set could not be built\n", lpszWho);
    return false;
  }

  // The bed through a ground builder: one background multi-mesh frame on
  // the lake's camera, the bed a lake-bottom mesh (the frame hands it its
  // camera's position each picture).
  m_lpGround = MultiGroundBuilder::Create();
  m_lpGround->Build(m_lpModelLoad, m_lpModelLoad, lakemodel::kGround, lakemodel::kNumGround, m_lpMainCamera,
                    nullptr);
  // Its mesh must draw and its texture be there.
  const bool made = m_lpGround->GetNumModels() > 0;
  Mesh* bed = made ? m_lpGround->GetModel(0).m_lpMesh : nullptr;
  if (bed == nullptr || !bed->IsDrawable() || m_lpGround->GetModel(0).m_lpTI[0] == nullptr) {
    std::fprintf(stderr, "%s: the lake bed's mesh is missing or broken; the lake is drawn without it\n", lpszWho);
    // The null pointer is what marks the bed as absent: StepWater, GetBedMesh and GetBedFrame all
    // test it.
    MultiGroundBuilder::Destroy(m_lpGround);
    m_lpGround = nullptr;
  }

  // The water wears the water camera's picture as its sphere map, captured
  // each picture before the lake's camera draws it.
  m_lpReflectionImage = FBTextureImage::Create(m_lpWaterCamera, kReflectionSize, kReflectionSize,
                                               platform::gs::reg::PSMCT32, false, -1);
  // Each object is built on the one before: image, texture, material, water. Release ends them in
  // reverse.
  m_lpWaterTexture = Texture::Create(m_lpReflectionImage, nullptr);
  m_lpWaterMaterial = Material::Create();
  m_lpWaterMaterial->SetTexture(m_lpWaterTexture);
  m_lpWaterMaterial->m_nStatus = Material::kStatusZTest | Material::kStatusBilinear | Material::kStatusSourceAlpha;
  m_lpWaterMaterial->m_bModifiedDL = 1;
  m_lpWater = Water2::Create(m_lpMainCamera, m_lpWaterMaterial, 32, 32, 2, 0.03f, WaterMesh::kFormatWater);
  if (m_lpWater != nullptr) {
    m_lpWater->SetModelSize(lakemodel::kLakeSize, lakemodel::kLakeSize);
    POINT3D at(0.0f, lakemodel::kWaterY, 0.0f, 1.0f);
    m_lpWater->SetPosition(&at);
  } else {
    std::fprintf(stderr, "%s: no water surface\n", lpszWho);
  }
  return true;
}

void LakeWorld::StartShoreLoad() {
  m_lpShoreLoad = StartLoad(lakescenery::kChunkFile, lakescenery::kNumLabels, lakescenery::kLabels);
}

// Does nothing unless StartShoreLoad was called. On failure m_lpShore stays null, which StepWater
// and Release both accept.
void LakeWorld::BuildShore(const char* lpszWho) {
  if (m_lpShoreLoad == nullptr) return;
  // The shore is scenery only: a broken file leaves the lake without it.
  char why[160] = {};
  m_lpShore = LakeScenery::CreateCopies(m_lpShoreLoad, m_lpMainCamera, why, sizeof why);
  if (m_lpShore == nullptr) std::fprintf(stderr, "%s: no shore scenery: %s\n", lpszWho, why);
}

// Both processes go under lpParent; this object keeps plain pointers to them, which Release clears
// without destroying anything.
void LakeWorld::BuildWeather(Process* lpParent) {
  m_lpTime = TimeManagerProc::CreateTimeManagerProc(lpParent);
  m_lpTime->SetTimeStop(false);
  m_lpWeather = WeatherProc::CreateWeatherProc(lpParent, m_lpWeatherLoad, m_lpCameraOperator, m_lpWeatherCamera,
                                               m_lpSkyCamera, m_lpRainCamera, m_lpWaterCamera, true);
}

// The flag also opens GetGroundFog. Called before BuildWeather, this leaves the flag clear, so a
// later call can still show the weather.
void LakeWorld::ShowWeather() {
  if (m_bWeatherShown || m_lpWeather == nullptr) return;
  m_lpWeather->Enable(true);
  m_bWeatherShown = true;
}

void LakeWorld::MakeDepthSort(Process* lpParent) {
  m_lpDepthSort = DrawSortProc::CreateDrawSortProc(lpParent, m_lpMainCamera);
  m_lpDepthSort->m_bZeroWaterEnable = 1;
}

// A frame given before MakeDepthSort is dropped, not kept for later.
void LakeWorld::SortModel(MeshFrame* lpFrame) {
  if (m_lpDepthSort != nullptr) m_lpDepthSort->PushBackMeshFrame(lpFrame, false);
}

// The null test on the sky camera stands for all four cameras turned here, since MakeCameras makes
// them together.
void LakeWorld::AimSky(const POINT3D& eye, const POINT3D& look) {
  if (m_lpSkyCamera == nullptr) return;
  const POINT3D dir(look.x - eye.x, look.y - eye.y, look.z - eye.z, 1.0f);
  for (Camera* c : {m_lpSkyCamera, m_lpWeatherCamera}) {
    c->t = POINT3D(0.0f, 0.0f, 0.0f, 1.0f);
    c->m_look = dir;
  }
  m_lpWaterCamera->t = POINT3D(0.0f, 0.0f, 0.0f, 1.0f);
  m_lpWaterCamera->m_look = POINT3D(dir.x, -dir.y, dir.z, 1.0f);
  m_lpRainCamera->t = eye;
  m_lpRainCamera->m_look = look;
}

// Ripple and scrolling do not wait for the weather; only the fog does. The scroll is static to
// LakeBottomFogMesh and grows by each call: four calls add 1.0 in x and 0.6 in z, so calling twice
// in a picture doubles the drift.
void LakeWorld::StepWater() {
  if (m_lpWater != nullptr) m_lpWater->Update();
  if (m_lpGround != nullptr) LakeBottomFogMesh::ScrollOfsetAdd(kBedScroll[0], kBedScroll[1]);
  FOGVALUE fog{};
  if (!GetGroundFog(&fog)) return;
  if (m_lpGround != nullptr) m_lpGround->SetFogValueAll(&fog);
  if (m_lpShore != nullptr) m_lpShore->SetFog(fog);
}

// On false *lpFog is left as it was, so the caller must test the result. The colour passes through
// a COLOR whose alpha is dropped.
bool LakeWorld::GetGroundFog(FOGVALUE* lpFog) const {
  if (m_lpWeather == nullptr || !m_bWeatherShown) return false;
  COLOR rgb;
  m_lpWeather->GetGroundFog(&lpFog->m_fMin, &lpFog->m_fMax, &lpFog->m_fNear, &lpFog->m_fFar, &rgb);
  lpFog->m_r = rgb.r;
  lpFog->m_g = rgb.g;
  lpFog->m_b = rgb.b;
  return true;
}

Mesh* LakeWorld::GetBedMesh() const {
  return m_lpGround != nullptr && m_lpGround->GetNumModels() > 0 ? m_lpGround->GetModel(0).m_lpMesh : nullptr;
}

MeshFrame* LakeWorld::GetBedFrame() const { return m_lpGround != nullptr ? m_lpGround->GetMeshFrame() : nullptr; }

// Users go before what they use: the water before its material, texture and image, the view before
// its clip region. Each pointer destroyed here is then nulled, so the destructor finds nothing
// left to end after an explicit Release.
void LakeWorld::Release() {
  LakeScenery::Destroy(m_lpShore);
  m_lpShore = nullptr;
  if (m_lpWater != nullptr) Water2::Destroy(m_lpWater);
  if (m_lpWaterMaterial != nullptr) Material::Destroy(m_lpWaterMaterial);
  if (m_lpWaterTexture != nullptr) Texture::Destroy(m_lpWaterTexture);
  if (m_lpReflectionImage != nullptr) FBTextureImage::Destroy(m_lpReflectionImage);
  if (m_lpGround != nullptr) MultiGroundBuilder::Destroy(m_lpGround);
  if (m_lpLake != nullptr) Topographies::Destroy(m_lpLake);
  for (ChunkLoad* load : {m_lpTopoLoad, m_lpModelLoad, m_lpWeatherLoad, m_lpShoreLoad}) {
    if (load != nullptr) ChunkLoad::Destroy(load);
  }
  if (m_lpView != nullptr) ViewPortEx::Destroy(m_lpView);
  if (m_lpClipRegion != nullptr) ClipRegion::Destroy(m_lpClipRegion);
  m_lpWater = nullptr;
  m_lpWaterMaterial = nullptr;
  m_lpWaterTexture = nullptr;
  m_lpReflectionImage = nullptr;
  m_lpGround = nullptr;
  m_lpLake = nullptr;
  m_lpTopoLoad = m_lpModelLoad = m_lpWeatherLoad = m_lpShoreLoad = nullptr;
  m_lpView = nullptr;
  m_lpClipRegion = nullptr;
  m_lpTime = nullptr;
  m_lpWeather = nullptr;
  m_lpDepthSort = nullptr;
  m_lpCameraOperator = nullptr;
}
