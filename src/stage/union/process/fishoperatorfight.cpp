// The hooked fish: the fight director's requests (fighting action, gills
// wash, side swim) and the body's own share of the fight each frame, the
// side-swim movement, and the landing placement relative to the angler.
#include <cmath>

#include "stage/union/process/fishoperatorproc.h"
#include "system/calc.h"
#include "system/collision/topography.h"
#include "system/orientationmeshframe.h"
#include "system/random.h"

// Records a request; OperateFishTransFighting starts the motion once the fish has risen near the
// surface. The fish must be deeper than 9 times its scale, 4.5 units at scale 0.5, so that it has
// some way to rise.
bool FishOperatorProc::SetFishGillsWash() {
  FishMotion* fm = m_smpFishMotion.get();
  if (fm == nullptr) return false;
  if (!(GetFishPosition().y < m_fWaterSurface_Y - 9.0f * GetScale())) return false;
  m_bSetGillsWashFlag = 1;
  if (m_nFishKind == FK_CHANNEL_CATFISH) {
    fm->SetFishGillsWashType(FMK_GILLS_WASH_1);
  } else {
    // MaxRand(3) gives 0 to 2, so this relies on three gills wash kinds having consecutive values
    // from FMK_GILLS_WASH_1.
    fm->SetFishGillsWashType(static_cast<FishMotion::FISH_MOTION_KIND>(FMK_GILLS_WASH_1 + MaxRand(3)));
  }
  return true;
}

bool FishOperatorProc::IsFishGillsWash() const {
  return m_nFishState == FISH_STATE_FIGHTING && m_smpFishMotion.get() != nullptr &&
         m_smpFishMotion->IsGillsWashMotion();
}

// True between the request and its start: the flag is set by SetFishGillsWash and cleared when the
// rise reaches the surface margin.
bool FishOperatorProc::IsFishGillsWashStartWait() const {
  return m_nFishState == FISH_STATE_FIGHTING && m_bSetGillsWashFlag && m_smpFishMotion.get() != nullptr &&
         !m_smpFishMotion->IsGillsWashMotion();
}

bool FishOperatorProc::SetFishSideSwim(unsigned int nSideSwimTime) {
  // A side swim of no frames would run its timer below 0 and wrap.
  if (nSideSwimTime == 0 || m_smpFishMotion.get() == nullptr) return false;
  // Unlike the gills wash, the depth asked for here is a fixed 4 units and does not grow with the
  // fish.
  if (!(GetFishPosition().y < m_fWaterSurface_Y - 4.0f)) return false;
  m_bSetSideSwimFlag = 1;
  m_smpFishMotion->SetSideSwimTimer(nSideSwimTime);
  return true;
}

bool FishOperatorProc::IsFishSideSwim() const {
  return m_nFishState == FISH_STATE_FIGHTING && m_smpFishMotion.get() != nullptr &&
         m_smpFishMotion->IsSideSwimMotion();
}

bool FishOperatorProc::IsFishSideSwimStartWait() const {
  return m_nFishState == FISH_STATE_FIGHTING && m_bSetSideSwimFlag && m_smpFishMotion.get() != nullptr &&
         !m_smpFishMotion->IsSideSwimMotion();
}

// Refuses while a special motion plays or a request is waiting, so that a new swim does not
// replace it. A fish with stamina left swims severely; a spent one does so half of the time.
bool FishOperatorProc::SetFishFightingAction() {
  FishMotion* fm = m_smpFishMotion.get();
  if (fm == nullptr || fm->IsGillsWashMotion() || fm->IsSideSwimMotion() || fm->IsTurnMotion() ||
      m_bSetGillsWashFlag || m_bSetSideSwimFlag) {
    return false;
  }
  if (m_fFishStamina > 0.0f) {
    fm->SetFishMotionKindState(FMK_SEVERELY_SWIM);
  } else {
    fm->SetFishMotionKindState(MaxRand(2) == 1 ? FMK_SEVERELY_SWIM : FMK_RIGHTLEFT_SWIM);
  }
  return true;
}

bool FishOperatorProc::IsFishFightingDuringAction() const {
  if (m_nFishState != FISH_STATE_FIGHTING || m_smpFishMotion.get() == nullptr) return false;
  const unsigned int k = m_smpFishMotion->GetFishMotionKind();
  return k == FMK_SEVERELY_SWIM || k == FMK_RIGHTLEFT_SWIM;
}

// Asks the same as IsFishFightingDuringAction, but of the motion kind state instead of the motion
// kind, so the two answers can differ.
bool FishOperatorProc::IsFishFightingAction() const {
  if (m_nFishState != FISH_STATE_FIGHTING || m_smpFishMotion.get() == nullptr) return false;
  const unsigned int k = m_smpFishMotion->GetFishMotionKindState();
  return k == FMK_SEVERELY_SWIM || k == FMK_RIGHTLEFT_SWIM;
}

// The start and target of the current move are shifted with the fish, so its course relative to
// them stays the same.
void FishOperatorProc::ToMoveFish(POINT3D MoveVect) {
  MoveVect.w = 0.0f;
  POINT3D p = GetFishPosition();
  p.x += MoveVect.x;
  p.y += MoveVect.y;
  p.z += MoveVect.z;
  SetFishPosition(p);
  m_BeginTrans = AddPoint3D(m_BeginTrans, MoveVect);
  m_TracePoint = AddPoint3D(m_TracePoint, MoveVect);
}

void FishOperatorProc::OperateFishTransFighting() {
  FishMotion* fm = m_smpFishMotion.get();
  if (fm == nullptr) return;
  const float sc = GetScale();
  const POINT3D F = GetFishPosition();
  if (m_bSetSideSwimFlag) {
    // At scale 1 the margin is 3; at scale 0.4 it would be 1.2 and is raised to 1.5. The fish must
    // also be heading upward, so a request waits through a dive.
    const float margin = std::fmax(3.0f * sc, 1.5f);
    if (F.y >= m_fWaterSurface_Y - margin && m_FishDirection.y > 0.0f) {
      fm->SetFishMotionKindState(m_fFishStamina > 0.0f ? FMK_LENGTH_TO_SIDE_VIM : FMK_LENGTH_TO_SIDE_WEAKNESS);
      m_bSetSideSwimFlag = 0;
    }
  }
  if (m_bSetGillsWashFlag) {
    const float k = fm->GetFishGillsWashType() == FMK_GILLS_WASH_1 ? 8.0f : 7.0f;
    const float margin = std::fmax(k * sc, 1.5f);
    if (F.y >= m_fWaterSurface_Y - margin && m_FishDirection.y > 0.0f) {
      fm->SetFishMotionKindState(FMK_BEFORE_GILLS_WASH);
      // Clearing the request here makes it start the motion once, not again on each frame spent
      // near the surface.
      m_bSetGillsWashFlag = 0;
    }
  }
  // A fish that has come off the hook goes back to its normal state only when it is in a swim
  // motion, so a special motion is not cut short.
  if (m_bDisconnectedFish && fm->IsSwimMotionState()) FishNormalStateInit();
  LureSetHookRotToFishMouth(SubPoint3D(F, MulPoint3D(m_FishDirection, 3.0f * sc)), 0);
  CheckAtariFrontFishFighting();
}

// Looks 10 units ahead for an obstacle and stores the contact for the fight director. The fish is
// not moved, and without a hit the stored values of the last contact remain.
void FishOperatorProc::CheckAtariFrontFishFighting() {
  if (std::fabs(m_FishDirection.x) < 0.0001f && std::fabs(m_FishDirection.y) < 0.0001f &&
      std::fabs(m_FishDirection.z) < 0.0001f) {
    return;
  }
  Normalize(&m_FishDirection);
  Colobstacle hit;
  const bool was = m_bHitAtari != 0;
  if (CheckNextPointAtari(AddPoint3D(GetFishPosition(), MulPoint3D(m_FishDirection, 10.0f)), &hit)) {
    // The fish's contact flag from before the look-ahead, as the director
    // reads it.
    m_bFightingHitCheckHitAtari = was;
    m_FightingHitCheckCrossPos = hit.m_CrossPos;
    m_FightingHitCheckNormal = hit.m_Poly != nullptr ? hit.m_Poly->normal.Point() : POINT3D(0, 1, 0, 1);
  }
  // CheckNextPointAtari has put the look-ahead's result in this flag; it must again tell of the
  // fish's own contact.
  m_bHitAtari = was;
}

void FishOperatorProc::SideSwimTransState() {
  FishMotion* fm = m_smpFishMotion.get();
  if (fm == nullptr) return;
  const unsigned int kind = m_nFishMotionKind;
  bool rescale = false;
  if (kind == FMK_LENGTH_TO_SIDE_VIM || kind == FMK_LENGTH_TO_SIDE_WEAKNESS) {
    const float n = static_cast<float>(fm->GetMotionMaxNumFrame());
    // Levels the fish out over the motion: at frame 5 of 20 a slope of 0.8 loses a quarter and
    // becomes 0.6. Each frame works on the value already reduced.
    if (n > 0.0f) m_FishDirection.y -= m_FishDirection.y * fm->GetMotionFrameCtr() / n;
    rescale = true;
  } else if (kind == FMK_SIDE_TO_LENGTH_VIM || kind == FMK_SIDE_TO_LENGTH_WEAKNESS) {
    m_FishDirection.y -= m_fSideToLengthTurnValue;
    rescale = true;
  }
  if (rescale) {
    if (m_FishDirection.y > 0.95f) m_FishDirection.y = 0.95f;
    if (m_FishDirection.y < -0.95f) m_FishDirection.y = -0.95f;
    const float h = std::sqrt(m_FishDirection.x * m_FishDirection.x + m_FishDirection.z * m_FishDirection.z);
    // The horizontal part is rescaled to bring the direction back to length 1: with y at 0.6 it
    // must be 0.8, so a horizontal length of 0.4 is doubled. The cap of 0.95 on y keeps this above
    // zero.
    const float want = std::sqrt(1.0f - m_FishDirection.y * m_FishDirection.y);
    if (h > 0.0001f) {
      m_FishDirection.x *= want / h;
      m_FishDirection.z *= want / h;
    }
  }
  POINT3D F = AddPoint3D(GetFishPosition(), MulPoint3D(m_FishDirection, m_fTraceSpeed));
  if (F.y > m_fWaterSurface_Y - 1.0f) F.y = m_fWaterSurface_Y - 1.0f;
  SetFishPosition(F);
}

void FishOperatorProc::OperateFishTransLanding() {
  FishMotion* fm = m_smpFishMotion.get();
  RotMatrixMeshFrame* frame = m_smpMeshFrame.get();
  if (fm == nullptr || frame == nullptr) return;
  float f = fm->GetMotionFrameCtr();
  // Converting a non-finite number to int is undefined, and a negative frame would give a negative
  // key index, so both start at key 0.
  if (!std::isfinite(f) || f < 0.0f) f = 0.0f;
  const int i = static_cast<int>(f);
  // Frame 3.25 reads keys 3 and 4 with a share of 0.25, so values of 10 and 14 give 11.
  const float fr = f - static_cast<float>(i);
  const int j = static_cast<int>(f + 1.0f);
  // Keys past the table read its last frame (GetFishMotionPass clamps).
  const POINT3D Pi = fm->GetFishMotionPass(true, false, i), Pj = fm->GetFishMotionPass(true, false, j);
  const POINT3D Ri = fm->GetFishMotionPass(false, false, i), Rj = fm->GetFishMotionPass(false, false, j);
  const POINT3D P(Pi.x + fr * (Pj.x - Pi.x), Pi.y + fr * (Pj.y - Pi.y), Pi.z + fr * (Pj.z - Pi.z), 1.0f);
  // Each angle is blended on its own in degrees, then turned into radians. There is no wrap at
  // 360: halfway from 350 to 10 is 180, so neighbouring keys must not jump across it.
  const float rot[3] = {(Ri.x + fr * (Rj.x - Ri.x)) * kPi / 180.0f, (Ri.y + fr * (Rj.y - Ri.y)) * kPi / 180.0f,
                        (Ri.z + fr * (Rj.z - Ri.z)) * kPi / 180.0f};
  Matrix tr, R;
  const float pv[3] = {P.x, P.y, P.z};
  tr.CreateTransposedTranslateMatrix(pv);
  R.CreateTransposedXYZMatrix(rot);
  // The rotation, then the translation, in the angler's frame.
  Matrix M = R;
  // The order matters: multiplying by the translation first and the rotation second would swing
  // the offset around the angler's origin.
  M.MulMatrixFromRight(&tr);
  M.MulMatrixFromRight(&m_PlayerMatrix);
  frame->SetMatrix(&M);
  frame->t = POINT3D(M.m_element[3][0], M.m_element[3][1], M.m_element[3][2], 1.0f);
  DisconnectLure();
}
