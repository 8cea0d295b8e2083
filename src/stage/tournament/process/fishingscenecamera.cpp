// The fishing scene's cameras and the angler's place on his boat: the two
// views the game camera is aimed at, the landing paths based on the angler,
// and his commands at the road's events.
#include <cmath>

#include "stage/tournament/process/fishingsceneproc.h"
#include "stage/union/human/humanproc.h"
#include "stage/union/process/fishoperatorproc.h"
#include "stage/union/process/gamecameraproc.h"
#include "system/bankcamera.h"
#include "system/bankcameraoperatorproc.h"
#include "system/matrix.h"
#include "system/meshframe.h"
#include "system/orientationmeshframe.h"
#include "system_davi/controllerex.h"
#include "system_davi/gamework.h"

namespace {

// Two views: the angler on his boat, seen from behind his right shoulder
// with the water he fishes ahead (lure in hand or flying), and the lure's
// water seen from just behind the lure and above it (lure in the water),
// where the fish, a few units long, and the lure are seen. The angler is
// some 13 tall (the lake's units).
constexpr float kBoatHeadingDegrees = 180.0f;
const POINT3D kAnglerEye(12.0f, 22.0f, 42.0f, 1.0f);  // from the boat
const POINT3D kAnglerLook(0.0f, 8.0f, -20.0f, 1.0f);  // from the boat
const POINT3D kLureEye(3.0f, 2.5f, 11.0f, 1.0f);         // from the lure
const POINT3D kLureLook(0.0f, -2.0f, -6.0f, 1.0f);       // from the lure

POINT3D Add(const POINT3D& a, const POINT3D& b) { return POINT3D(a.x + b.x, a.y + b.y, a.z + b.z, 1.0f); }

}  // namespace

void FishingSceneProc::ViewAt(POINT3D* lpEye, POINT3D* lpLook) const {
  // The angler while the lure is in his hand or flying; the lure once it is
  // in the water.
  if (m_nRoad != ROAD_WATER && m_nRoad != ROAD_FIGHT) {
    *lpEye = Add(m_BoatPos, kAnglerEye);
    *lpLook = Add(m_BoatPos, kAnglerLook);
    return;
  }
  const POINT3D lure = LureAt();
  *lpEye = Add(lure, kLureEye);
  *lpLook = Add(lure, kLureLook);
}

POINT3D FishingSceneProc::AnglerStands() const {
  const POINT3D p = m_lpAngler != nullptr ? m_lpAngler->GetPos() : POINT3D(0.0f, kDeckHeight, 0.0f, 1.0f);
  // On the boat's frame: turned by its heading about y, then moved to it.
  const float c = std::cos(kAnglerYaw), s = std::sin(kAnglerYaw);
  return POINT3D(m_BoatPos.x + p.x * c + p.z * s, m_BoatPos.y + p.y, m_BoatPos.z - p.x * s + p.z * c, 1.0f);
}

void FishingSceneProc::AnglerMatrix(Matrix* lpOut) const {
  const POINT3D at = AnglerStands();
  const MeshFrame* body = m_lpAngler != nullptr ? m_lpAngler->GetHumanMeshFrame() : nullptr;
  const float scale[3] = {1.0f, 1.0f, 1.0f};
  const float rot[3] = {0.0f, kAnglerYaw + (body != nullptr ? body->r.y : 0.0f), 0.0f};
  const float trans[3] = {at.x, at.y, at.z};
  lpOut->CreateTransposedSXYZTMatrix(scale, rot, trans);
}

int FishingSceneProc::LandingPathFor(int nLandingKind, bool bWoman, bool bLeft) {
  if (nLandingKind < 0 || nLandingKind >= FishOperatorProc::FISH_LANDING_KIND_NUM) return -1;
  // The left paths run in the landing kinds' order, but for a woman's big
  // and huge fish; the right ones follow them.
  int path = nLandingKind;
  if (bWoman && nLandingKind == FishOperatorProc::FISH_LANDING_BIG) path = GameCameraProc::DEMO_CAMERA_L_GOOD_W1;
  if (bWoman && nLandingKind == FishOperatorProc::FISH_LANDING_HUGE) path = GameCameraProc::DEMO_CAMERA_L_HUGE_W;
  return bLeft ? path : path + GameCameraProc::DEMO_CAMERA_NUM;
}

void FishingSceneProc::StartLandingPath(int nLandingKind) {
  // The angler's landing step of the fish's landing kind (the two run in one
  // order: small, middle, big, huge, the woman's second big, the misses):
  // it places him by the boat's side and gives the camera's yaw for it.
  if (m_lpAngler != nullptr) m_lpAngler->Landing(nLandingKind);
  const int path = LandingPathFor(nLandingKind, m_lpAngler != nullptr && m_lpAngler->IsWoman(),
                                  m_lpAngler != nullptr && m_lpAngler->m_bLeft != 0);
  if (m_lpGameCamera == nullptr || path < 0) return;
  // Based on him: under his soles at the boat's water line (the paths look
  // at his middle, 8.5 to 12 over it), turned by the boat's heading and his
  // landing yaw.
  const POINT3D at = AnglerStands();
  m_lpGameCamera->SetBasePos(Vector(POINT3D(at.x, m_BoatPos.y, at.z, 1.0f), 1.0f));
  m_lpGameCamera->m_fBaseRot_Y = kBoatHeadingDegrees + (m_lpAngler != nullptr ? m_lpAngler->m_fLandingCamRot : 0.0f);
  m_lpGameCamera->m_bStopDemoCamera = 0;
  m_lpGameCamera->SetPlayDemoCamera(static_cast<GameCameraProc::GM_DEMO_CAMERA>(path));
  m_lpGameCamera->ChangeLogic(6, 0);
  m_bLandingPath = true;
  m_bAfterLanding = false;
}

void FishingSceneProc::AnglerFollows(ROAD before) {
  HumanProc* h = m_lpAngler;
  if (h == nullptr) return;
  if (before == ROAD_HOLD && m_nRoad == ROAD_CAST) {
    h->Cast(0);
  } else if (before == ROAD_WATER && m_nRoad == ROAD_FIGHT) {
    h->Hooking(true);
  } else if (before == ROAD_FIGHT && m_nRoad == ROAD_LANDING) {
    // He reaches over the boat's side for the fish coming in; the lift
    // (Landing) comes with the landing path.
    h->PreLanding(0);
  } else if (m_nRoad == ROAD_WATER || m_nRoad == ROAD_FIGHT) {
    // The stick poses him as he reels, each picture; not while the cast
    // motion still plays, which a reeling pose would cut short.
    const ControllerEx* pad = GetController(GameWork::Instance()->GetPlayerControllerType(PLAYER_1));
    if (pad != nullptr && h->m_nHumanStep != HUMAN_CASTING) h->Reeling(pad->m_fRodRateX, pad->m_fRodRateY, true);
  } else if (m_nRoad == ROAD_HOLD && (before == ROAD_WATER || before == ROAD_FIGHT)) {
    // Back in hand without a landing (reeled in, spat out, a broken line).
    h->StandReady();
  }
  // His landing step over (it ends in the action loop), he holds the fish
  // up while the path plays on.
  if (m_bLandingPath && !m_bAfterLanding && h->m_nHumanStep == HUMAN_ACTION_LOOP) {
    h->AfterLanding(0);
    m_bAfterLanding = true;
  }
}

void FishingSceneProc::EndLandingPath() {
  m_bLandingPath = false;
  if (m_lpAngler != nullptr) {
    m_lpAngler->SetPos(POINT3D(0.0f, kDeckHeight, 0.0f, 1.0f));
    if (MeshFrame* body = m_lpAngler->GetHumanMeshFrame()) body->r.y = 0.0f;
    m_lpAngler->StandReady();
  }
  if (m_lpGameCamera != nullptr) m_lpGameCamera->ChangeLogic(2, 0);
}

void FishingSceneProc::AimCameras() {
  if (m_lpGameCamera == nullptr) return;
  // A landing path plays to its end (its step 9), or until the angler casts
  // again.
  if (m_bLandingPath && ((m_lpGameCamera->m_nMainLogicNo == 6 && m_lpGameCamera->m_nMainLogicStep == 9) ||
                         (m_nRoad != ROAD_HOLD && m_nRoad != ROAD_LANDING))) {
    EndLandingPath();
  }
  const POINT3D lure = LureAt();
  POINT3D eye, look;
  ViewAt(&eye, &look);
  // The probe nulls the lake-bed set after a piece outside every area: it
  // is given again each picture.
  m_lpGameCamera->m_pTopographiesDown = m_world.GetLake();
  // The casting camera hands over to the retrieve camera once the lure is
  // in the water and the camera has come to rest (its end-of-move flag).
  if (m_nRoad == ROAD_WATER && m_lpGameCamera->m_nMainLogicNo == 2) {
    if (m_lpGameCamera->m_bEndMove != 0) m_bEndMoveSeen = true;
    if (m_bEndMoveSeen) m_lpGameCamera->ChangeLogic(3, 1);
  }
  if (m_nRoad != ROAD_LANDING && !m_bLandingPath) m_lpGameCamera->SetBasePos(Vector(m_BoatPos, 1.0f));
  m_lpGameCamera->SetLurePos(Vector(lure, 1.0f));
  if (m_nTaker >= 0 && m_lpFish[m_nTaker] != nullptr) {
    m_lpGameCamera->SetFishPos(Vector(m_lpFish[m_nTaker]->GetFishMeshFrame()->t, 1.0f));
  }
  m_lpGameCamera->SetEyePos(&eye);
  m_lpGameCamera->SetLookAtPos(&look);
  if (m_bLandingPath) {
    // The path places the camera itself: the sky follows where it is.
    m_world.AimSky(m_world.GetOperator()->GetPosition(), m_world.GetOperator()->GetLookPos());
  } else {
    m_world.AimSky(eye, look);
  }
}
