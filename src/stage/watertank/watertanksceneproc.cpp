#include "stage/watertank/watertanksceneproc.h"

#include <cmath>
#include <cstdio>

#include "stage/union/classes/chunkload.h"
#include "stage/union/classes/fishcreator.h"
#include "stage/union/classes/fishmotiontables.h"
#include "stage/union/classes/lakemodelchunk.h"
#include "stage/union/classes/water2.h"
#include "stage/union/process/effect/effectbubbleproc.h"
#include "stage/union/process/effect/effectdustproc.h"
#include "stage/union/process/fishoperatorproc.h"
#include "stage/union/process/gamecameraproc.h"
#include "stage/union/process/loaddispproc.h"
#include "stage/union/classes/camerascenechunk.h"
#include "stage/union/process/camerasceneproc.h"
#include "system/camera.h"
#include "system/cameraex.h"
#include "system/cameraoperatorproc.h"
#include "system/controllerinterface.h"
#include "system/random.h"
#include "system_davi/controllerex.h"
#include "system_davi/gamework.h"
#include "system_davi/livewell.h"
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
const POINT3D WaterTankSceneProc::kSwimMin(-40.0f, -30.0f, -30.0f, 1.0f);
const POINT3D WaterTankSceneProc::kSwimMax(40.0f, -8.0f, 30.0f, 1.0f);

namespace {

// A wander point inside the swimming box, by the seeded generator.
POINT3D WanderPoint() {
  const auto draw = [](float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(MaxRand(1001)) / 1000.0f;
  };
  const POINT3D& lo = WaterTankSceneProc::kSwimMin;
  const POINT3D& hi = WaterTankSceneProc::kSwimMax;
  return POINT3D(draw(lo.x, hi.x), draw(lo.y, hi.y), draw(lo.z, hi.z), 1.0f);
}

}  // namespace

WaterTankSceneProc::WaterTankSceneProc() : StandInSceneProc(RootNameOf(WATERTANK_STAGE), WATERTANK_STAGE) {}

WaterTankSceneProc::~WaterTankSceneProc() {
  // The bubbles, dust, fish and cameras are child processes and go with the
  // tree (the fish first, before their creator); the surface and what it
  // is drawn with are the scene's.
  while (Process* child = GetChild()) delete child;
  ReleaseGround();
  FishCreator::Destroy(m_lpFishCreator);
  if (m_lpFishLoad != nullptr) ChunkLoad::Destroy(m_lpFishLoad);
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
  StartGroundLoad();
  // The camera scene's file loads beside the tank's (camerasceneproc.h);
  // its path is given the camera once the tank is built.
  m_lpCameraScene = CameraSceneProc::Create(this);
  // The fish file only when the tank holds a fish.
  if (GameWork::Instance()->m_watertankCache.GetFishNum() > 0) {
    m_lpFishLoad = new ChunkLoad();
    m_lpFishLoad->SetChunkLoadInfo(fishdata::kFishChunkFileName, static_cast<int>(fishdata::kFishChunkLabelNum),
                                   fishdata::ChunkLabels());
  }
  return true;
}

bool WaterTankSceneProc::LoadDone() {
  const auto done = [](ChunkLoad* load) {
    return load == nullptr || load->GetStep() == CL_STEP_END || load->LoadChunkData();
  };
  // One file after the other.
  return done(m_lpLoad) && done(m_lpGroundLoad) && done(m_lpFishLoad);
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
  // The camera through its operator, which the game camera steers once a
  // fish swims in the tank.
  m_lpCameraOperator = CameraOperatorProc::CreateCameraOperatorProc(this, PRI_NORMAL, PP_TAIL);
  m_lpCamera = CameraEx::CreateHandle(kEye, kLook, POINT3D(0.0f, 1.0f, 0.0f, 1.0f), m_lpView, nullptr);
  m_lpCameraOperator->PushCamera(m_lpCamera);
  // Daylight from above, through the water.
  m_lpCamera->m_light.m_ambColor = COLOR(50, 58, 66, 0);
  m_lpCamera->m_light.m_diffuse[0].m_color = COLOR(110, 120, 120, 0);
  m_lpCamera->m_light.m_diffuse[0].m_lookAt = POINT3D(0.2f, 1.0f, 0.3f, 1.0f);
  BuildWater();
  BuildGround();
  // The bubbles end at the surface; the default images are the shared
  // common chunk's.
  m_lpBubbles = EffectBubbleProc::CreateEffectBubbleProc(this, m_lpCamera, kBubbles, lakemodel::kWaterY, nullptr,
                                                         nullptr);
  m_lpDust = EffectDustProc::CreateEffectDustProc(this, m_lpCamera, kMotes, kDustCore, kDustArea, nullptr, nullptr);
  // Motes large enough to be seen across the tank, warm against the blue,
  // bobbing slowly.
  m_lpDust->SetDustObj(4.0f, COLOR(150, 140, 100, 0), 110, 3.0f);
  BuildFish();
  PlayCameraScene();
}

void WaterTankSceneProc::PlayCameraScene() {
  if (m_lpCameraScene == nullptr) return;
  const CameraSceneProc::Settle rest{kEye, kLook, m_lpView->m_fRadFovy, 12.0f};
  m_lpCameraScene->AddOperator(camerascene::TANK, m_lpCameraOperator, CameraSceneProc::kQuickRate, false, &rest);
  if (m_lpGameCamera != nullptr) m_lpGameCamera->Pause(true);
}

void WaterTankSceneProc::BuildFish() {
  WaterTankTable& tank = GameWork::Instance()->m_watertankCache;
  if (m_lpFishLoad == nullptr) return;
  unsigned int kinds = 0;
  for (const FishingResult& r : tank.m_afish) {
    if (!r.IsEmpty() && r.m_nFishKind < FK_MAXNUM) kinds |= 1u << r.m_nFishKind;
  }
  m_lpFishCreator = FishCreator::Create(m_lpFishLoad, static_cast<CREATE_FISH_FLAG>(kinds),
                                        static_cast<CREATE_FISH_FLAG>(0), static_cast<CREATE_FISH_FLAG>(0));
  if (m_lpFishCreator == nullptr) {
    std::fprintf(stderr, "water tank: no fish (their models are missing or broken)\n");
    return;
  }
  for (const FishingResult& r : tank.m_afish) {
    if (r.IsEmpty() || r.m_nFishKind >= FK_MAXNUM || m_nFish >= kMaxFish) continue;
    // The save holds the skin as it was read; the body refuses one it does
    // not have and the fish stays frozen out of sight, said here once (a
    // size it refuses says so itself).
    if (r.m_byFishTexNum >= FishCreator::kSets) {
      std::fprintf(stderr, "water tank: a fish's skin %u is out of range (the save holds it as read): left out\n",
                   static_cast<unsigned>(r.m_byFishTexNum));
    }
    FishOperatorProc* f = FishOperatorProc::CreateFishOperatorProc(this, m_lpCamera, r.m_nFishKind, m_lpFishLoad);
    if (f == nullptr) break;
    f->SetWaterSurfaceY(lakemodel::kWaterY);
    const FishOperatorProc::FISHSIZE size(static_cast<float>(r.m_lengthesMeasure.GetMiliMeter()),
                                          static_cast<float>(r.m_weights.GetGram()), r.m_fWidth_X, r.m_fWidth_Y);
    // It comes in at the back of the tank, heading forward (+z) to its
    // first point across the tank.
    POINT3D start = WanderPoint();
    start.z = kSwimMin.z;
    if (!f->DevelopFish(start, r.m_nFishKind, size, r.m_byFishTexNum)) {
      f->FreezeFish();
      continue;
    }
    // The tank's setting, then the kind again: in it the body wears its
    // live-well model.
    f->SetWaterTankSetting();
    f->SetFish(r.m_nFishKind, r.m_byFishTexNum);
    f->SetFishSize(size);
    f->SetTracePoint(POINT3D(start.x, start.y, kSwimMax.z, 1.0f), 0.0f, 0.0f, 0.0f);
    m_aRecord[m_nFish] = r;
    m_lpFish[m_nFish++] = f;
  }
  for (int i = 0; i < m_nFish; ++i) {
    for (int j = 0; j < m_nFish; ++j) {
      if (i != j) m_lpFish[i]->SetFishOperatorProcVect(m_lpFish[j]);
    }
  }
  if (m_nFish == 0) return;
  SortFish();
  // The game camera follows the first fish in its small-fish mode.
  m_lpGameCamera = GameCameraProc::CreateGameCamera(this, m_lpCameraOperator);
  m_lpGameCamera->m_nMode = 3;
  m_lpGameCamera->ChangeLogic(0, 0);
  SwimFish();
}

void WaterTankSceneProc::SwimFish() {
  for (int i = 0; i < m_nFish; ++i) {
    FishOperatorProc* f = m_lpFish[i];
    if (f->IsTracePointArrival() || ++m_anWander[i] >= kWanderPictures) {
      f->SetTracePoint(WanderPoint(), 0.0f, 0.0f, 0.0f);
      m_anWander[i] = 0;
    }
  }
  if (m_lpGameCamera == nullptr) return;
  const POINT3D at = m_lpFish[0]->GetFishPosition();
  const POINT3D dir = m_lpFish[0]->GetFishDirection();
  m_lpGameCamera->m_SMPos = at;
  m_lpGameCamera->m_fRot = std::atan2(dir.x, dir.z) * 180.0f / 3.14159265f;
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

void WaterTankSceneProc::SortList() {
  const ControllerEx* pad = GetController(CONID_PLAYER1);
  const uint32_t trigger = pad != nullptr ? pad->m_nTriggerButton : 0;
  WaterTankTable& tank = GameWork::Instance()->m_watertankCache;
  if ((trigger & kSortLengthButton) != 0) {
    tank.SortByLength(0, WaterTankTable::kSize);
  } else if ((trigger & kSortKindButton) != 0) {
    tank.SortByKind(0, WaterTankTable::kSize);
    // The species sort ranks an empty place as a bluegill, ahead of the
    // bass; the list keeps its fish together at the front, in their order
    // (the aquarium save puts a catch at the place after the count).
    int n = 0;
    for (int i = 0; i < WaterTankTable::kSize; ++i) {
      if (tank.m_afish[i].IsEmpty()) continue;
      if (i != n) {
        tank.m_afish[n] = tank.m_afish[i];
        tank.m_afish[i].Init();
      }
      ++n;
    }
  } else {
    return;
  }
  FollowList();
}

void WaterTankSceneProc::FollowList() {
  // Each record in the list's order takes the body built from it; equal
  // records are alike, so either body does.
  const WaterTankTable& tank = GameWork::Instance()->m_watertankCache;
  FishOperatorProc* fish[kMaxFish] = {};
  FishingResult record[kMaxFish];
  int wander[kMaxFish] = {};
  bool taken[kMaxFish] = {};
  int n = 0;
  for (const FishingResult& r : tank.m_afish) {
    for (int i = 0; i < m_nFish; ++i) {
      if (taken[i] || !(m_aRecord[i] == r)) continue;
      taken[i] = true;
      fish[n] = m_lpFish[i];
      record[n] = m_aRecord[i];
      wander[n++] = m_anWander[i];
      break;
    }
  }
  // Bodies whose record left the list (none, while the scene alone sorts
  // it) keep swimming behind the others.
  for (int i = 0; i < m_nFish; ++i) {
    if (taken[i]) continue;
    fish[n] = m_lpFish[i];
    record[n] = m_aRecord[i];
    wander[n++] = m_anWander[i];
  }
  for (int i = 0; i < m_nFish; ++i) {
    m_lpFish[i] = fish[i];
    m_aRecord[i] = record[i];
    m_anWander[i] = wander[i];
  }
}

void WaterTankSceneProc::Play() {
  // The game camera takes the view once the camera scene has settled.
  if (m_lpGameCamera != nullptr && m_lpGameCamera->IsPaused() && m_lpCameraScene != nullptr &&
      m_lpCameraScene->IsReady() && m_lpCameraScene->IsEnded(0)) {
    m_lpGameCamera->Pause(false);
  }
  if (m_nFish > 0) SortList();
  SwimFish();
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
