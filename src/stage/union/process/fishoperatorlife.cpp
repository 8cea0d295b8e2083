// The life cycle of a fish body: its species, model, size and place; waking
// and freezing; the live well and the water tank; the landing sequence; and
// the size, weight and scale it is drawn at.
#include <cmath>
#include <cstdio>

#include "stage/union/classes/fishcreator.h"
#include "stage/union/classes/fishmodelcreator.h"
#include "stage/union/classes/fishoutline.h"
#include "stage/union/process/fishoperatorproc.h"
#include "system/cameraex.h"
#include "system/fogmesh.h"
#include "system/inhmotmeshframe.h"
#include "system/mesh.h"
#include "system/motionex.h"
#include "system/orientationmeshframe.h"
#include "system/random.h"

namespace {

FishMotion::FISH_MOTION_KIND K(unsigned int k) { return static_cast<FishMotion::FISH_MOTION_KIND>(k); }

}  // namespace

// Takes this fish out of the shared counter that m_bMoveCameraInFrag selects, so that flag must
// still hold the value it had when the fish was counted. Clearing m_bNormalTransMove makes a
// second call do nothing.
void FishOperatorProc::LeaveMoveCount() {
  if (m_bNormalTransMove) {
    uint8_t& count = m_bMoveCameraInFrag ? s_byMoveCameraInFishNum : s_byMoveCameraOutFishNum;
    // The counter is an unsigned byte and FishInitialize may already have cleared it; 0 minus 1
    // would wrap to 255.
    if (count > 0) --count;
  }
  m_bNormalTransMove = 0;
}

void FishOperatorProc::ResetWanderAndBite() {
  m_nPointStayTimer = m_nNoArriveSetCnt = 0;
  m_nNoArriveSetLimit = 3 + MaxRand(3);
  m_nFishNormalTraceStayTime = 150;
  m_nStructureSearchTimer = 0;
  m_fStructureSearchRange = 0.0f;
  m_bFishMoveMore = 0;
  m_nFishToLureTransStep = FISH_TOLURE_TRANS_LOOK;
  m_fInterestToLure = 1.0f;
  m_FishBaitLure = FISH_BAIT_LURE_IDLE;
  m_nFishHookState = FISH_HOOK_WAIT;
}

// Starts from the species' points in the static table, not from the outline's present points, so
// repeated calls do not pile up scale. m_nFishKind picks the table entry and must be set first.
void FishOperatorProc::ScaleOutline(float sx, float sy, float sz) {
  FishOutline* o = m_smpFishOutline.get();
  if (o == nullptr) return;
  const FISH_OUTLINE_POINT& p = s_FishOutlinePoint[s_nFishOutlineData[m_nFishKind]];
  auto scaled = [&](const POINT3D& q) { return POINT3D(q.x * sx, q.y * sy, q.z * sz, 1.0f); };
  o->SetRectangular(scaled(p.front_point), scaled(p.bottom_point), scaled(p.foot_point));
  o->SetGlobalPos(GetFishPosition());
}

// Checks everything first, then sets motion, meshes, rest pose, fins, outline and mouth point.
// m_nFishKind and m_lpFishModelCreator change only after the last check, so a false return leaves
// both as they were. A fin frame that cannot be made does not turn the result false.
bool FishOperatorProc::SetFish(FISH_KIND nFishKind, unsigned int nTexKind) {
  RotMatrixMeshFrame* frame = m_smpMeshFrame.get();
  FishMotion* fm = m_smpFishMotion.get();
  // Refused, and the model the body has kept, without a creator, for a bad
  // kind or set, an empty slot or a model set that cannot be drawn.
  FishCreator* creator = GetFishCreator();
  if (frame == nullptr || fm == nullptr || creator == nullptr || nFishKind >= FK_MAXNUM || nTexKind >= FishCreator::kSets) {
    return false;
  }
  FishModelCreator* mc = creator->GetFishModelCreator(nFishKind, nTexKind);
  if (mc == nullptr || !mc->IsComplete()) return false;
  if (!fm->AttachFishMotion(frame, nFishKind)) return false;

  m_nFishKind = nFishKind;
  m_lpFishModelCreator = mc;
  // 2. Body mesh.
  const bool tank = m_nFishState == FISH_STATE_WATERTANK || m_nFishState == FISH_STATE_LIVEWELL;
  // A body exactly at the surface height counts as under water. The fins reuse this result, so
  // they match the body's mesh.
  const bool under = frame->t.y <= m_fWaterSurface_Y;
  frame->m_lpMesh = nullptr;
  if (tank) {
    frame->m_lpMesh = mc->GetLiveWellMesh();
  } else if (under) {
    frame->m_lpMesh = mc->GetMesh();
    m_bUnderWaterFogSet = 1;
  } else {
    frame->m_lpMesh = mc->GetAboveGroundMesh();
    m_bUnderWaterFogSet = 0;
  }
  // 3. Bounding box from the mesh header.
  frame->SetBoundingBox(mc->GetFishMeshHeader()->m_fBoundingBox);
  // 4. The rest pose's head joint.
  if (MotionEx* m = fm->GetMotionEx()) {
    // The motion and then the joints must be brought up to date before HeadJointMatrix is read
    // below, or the default head matrix and the bite point derived from it would come from an
    // older pose.
    m->CalcCurrentMotion(true);
    m->UpdateJoint();
  }
  m_DefaultHeadJointMatrix = HeadJointMatrix();
  // 5, 6. The fins.
  struct Fin {
    orvane::auto_shared_ptr<InhMotMeshFrame>* frame;
    FogMesh* under;
    FogMesh* above;
    FogMesh* well;
    uint32_t bone;
    bool (FishMotion::*attach)(MeshFrame*);
  } fins[2] = {{&m_smpFin1MeshFrame, mc->GetFin1Mesh(), mc->GetAboveGroundFin1Mesh(), mc->GetLiveWellFin1Mesh(),
                s_FishFin1SetBoneLabel[nFishKind], &FishMotion::AttachFin1Motion},
               {&m_smpFin2MeshFrame, mc->GetFin2Mesh(), mc->GetAboveGroundFin2Mesh(), mc->GetLiveWellFin2Mesh(),
                s_FishFin2SetBoneLabel[nFishKind], &FishMotion::AttachFin2Motion}};
  for (Fin& f : fins) {
    if (f.under == nullptr) continue;
    if (f.frame->get() == nullptr) {
      *f.frame = InhMotMeshFrame::Create(m_lpCameraEx, frame, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
      if (f.frame->get() == nullptr) continue;
      (*f.frame)->m_bWorldCull = 0;
      (*f.frame)->Enable(false);
    }
    InhMotMeshFrame* fin = f.frame->get();
    fin->m_lpMesh = nullptr;
    fin->m_lpMesh = tank ? f.well : under ? f.under : f.above;
    fin->SetInhMot(frame, f.bone);
    (fm->*f.attach)(fin);
  }
  // 7. Outline at the frame's scale.
  ScaleOutline(frame->s.x, frame->s.y, frame->s.z);
  // 8.
  m_fHitOtherFishRadius = GettoOutlineDistance();
  CalcFishTraceSpeedCorrection();
  // 9. Where the line leaves the mouth, in head-joint space.
  const POINT3D bite = mc->GetFishBiteLinePos();
  const float v[3] = {bite.x * frame->s.x, bite.y * frame->s.y, bite.z * frame->s.z};
  Matrix m;
  m.CreateTransposedTranslateMatrix(v);
  Matrix inv = m_DefaultHeadJointMatrix;
  inv.InverseMatrix();
  // The inverse of the rest pose's head matrix takes the scaled mouth point from body space to the
  // head joint's space; the result is read from the translation row, m_element[3].
  m.MulMatrixFromRight(&inv);
  m_FishBiteLureLinePos = POINT3D(m.m_element[3][0], m.m_element[3][1], m.m_element[3][2], 1.0f);
  return true;
}

// The order matters: SetFish picks meshes by comparing the frame's height with the water surface,
// and SetFishSize needs the default length of the model set that SetFish installs. Both results
// are stored before they are combined, so the size is still applied when the species is refused.
bool FishOperatorProc::DevelopFish(POINT3D Pos, FISH_KIND nFishKind, FISHSIZE FishSize, unsigned int nTexKind) {
  SetFishPosition(Pos);
  const bool set = SetFish(nFishKind, nTexKind);
  const bool sized = SetFishSize(FishSize);
  return set && sized;
}

// Wakes the body with movement, bite, stamina and lure interest at their starting values, keeping
// species, size and place. The tank and live well setters call it and then overwrite some of these
// values.
void FishOperatorProc::ActiveFish() {
  m_bFishFreezeFlag = 0;
  Enable(true);
  // A tank or live well state set by the caller has to survive, since later tests here depend on
  // it. Other states, such as landing, become normal.
  if (m_nFishState != FISH_STATE_WATERTANK && m_nFishState != FISH_STATE_LIVEWELL) m_nFishState = FISH_STATE_NORMAL;
  m_nAfterSetFishState = FISH_STATE_AFTER_NO_SET;
  const POINT3D zero(0.0f, 0.0f, 0.0f, 1.0f);
  m_TotalMoveValue = m_CrossPos = m_Normal = m_FightingHitCheckCrossPos = m_FightingHitCheckNormal = zero;
  m_GlideVector = m_AdvanceVector = zero;
  m_bEnableLineUpdate = m_bHitOtherFish = m_bHitbyLure = 0;
  m_fHitOtherFishRadius = GettoOutlineDistance();
  m_FishBaseNormal = m_CorrectFishNormal = POINT3D(0.0f, 1.0f, 0.0f, 1.0f);
  m_CorrectRotationRate_X = m_fTurnMotionSpeed = 1.0f;
  m_nFishTransState = FTRANS_TRACE;
  m_nFishMotionState = FMOTION_CONTROL;
  m_nFishRotationState = FROT_MATRIX_LOOK;
  m_nTracePointKind = FTRACE_KIND_TO_STAY;
  m_nAfterSetTracePointKind = FTRACE_KIND_AFTER_NO_SET;
  const float sc = GetScale();
  m_fTraceSpeed = m_fTraceMaxSpeed = 0.0f;
  // Grows with the square of the scale: at scale 0.5 the acceleration is 0.004 * 0.25 = 0.001 and
  // the deceleration 0.0004.
  m_fTraceAccelerate = 0.004f * sc * sc;
  m_fTraceDecelerate = 0.0016f * sc * sc;
  m_fTraceDegree_XZ = 1.0f;
  m_fTraceDegree_YZ = m_fTraceMaxDegree_YZ = 0.0f;
  m_fTraceArrivalRange = 2.0f;
  m_fTraceToStopMotionSetRange = 3.0f;
  m_fToPointDegree_XZ = m_fToPointDegree_YZ = m_fStopDistance = 0.0f;
  m_fPrevMotionPassFrameCtr = m_fMotionPassFrameRate = m_fMotionPassTurnRate = 0.0f;
  m_bRotDirection = m_bAfterSetRotDirection = m_bTracePointArrival = m_bTracePointArrival_XZ = 0;
  m_bStayTurnFlag = m_bSetTransPassTurn = m_bSetTransPassTurn_180 = 0;
  m_bBaitLureMovebySpeed = 0;
  m_nFishNormalTransState = FISH_NORMAL_STATE_STAY;
  m_nFishToLureMoveStep = FISH_TOLURE_MOVE_LOOK;
  ResetWanderAndBite();
  m_bBiteLure = m_bGulpLure = 0;
  m_fFishStamina = 1.0f;
  m_bSetSideSwimFlag = m_bIsSideSwim = m_bSetGillsWashFlag = m_bIsGillsWash = 0;
  m_fSideToLengthTurnValue = 0.0f;
  m_bDisconnectedFish = m_bPrevHitAtari = m_bPrevHitSecondAtari = 0;
  LeaveMoveCount();
  // A fish on display leaves the lure alone. Otherwise this reverses TakeLure: the lure gets its
  // line update back, loses the bite flag and is enabled.
  if (m_nFishState != FISH_STATE_LIVEWELL && m_nFishState != FISH_STATE_WATERTANK && m_lpLureOperatorProc != nullptr) {
    LureEnableLineUpdate(true);
    LureSetFishBiteLureFlag(false);
    LureEnable(true);
  }
  if (m_smpFishMotion.get() != nullptr) m_smpFishMotion->FishMotionInitialize();
  if (m_lpFishModelCreator != nullptr) m_lpFishModelCreator->EnableEnvMapping(false);
  m_bFishEnvMapping = 0;
  if (m_nFishState != FISH_STATE_LIVEWELL) m_bEnableAtari = 1;
  // The body starts where its frame stands.
  t = GetFishPosition();
  m_PrevFishPos = t;
  m_TracePoint = t;
}

// Hides the body and stops its travel but keeps m_nFishState, species and size. It also gives back
// the fish's place in the wander count.
void FishOperatorProc::FreezeFish() {
  m_bFishFreezeFlag = 1;
  m_nFishTransState = FTRANS_REMAIN;
  LeaveMoveCount();
  m_bBiteLure = m_bGulpLure = 0;
  Enable(false);
}

// Records the wish in m_bFishEnable as well as switching the frames. CheckFishInCameraView hides a
// fish through EnableFish alone and reads m_bFishEnable to decide whether it may reappear, so a
// lasting change must come through here.
void FishOperatorProc::Enable(bool b) {
  m_bFishEnable = b;
  EnableFish(b);
}

void FishOperatorProc::EnableFish(bool b) {
  if (m_smpMeshFrame.get() != nullptr) m_smpMeshFrame->Enable(b);
  if (m_smpFin1MeshFrame.get() != nullptr) m_smpFin1MeshFrame->Enable(b);
  if (m_smpFin2MeshFrame.get() != nullptr) m_smpFin2MeshFrame->Enable(b);
}

// Leaves the body frozen and hidden until ActiveFish wakes it. The size becomes a default FISHSIZE
// while the model set and frame scale stay untouched, so DevelopFish, or SetFish and SetFishSize,
// must still give the fish its form.
void FishOperatorProc::FishInitialize() {
  const float c = m_fTraceSpeedCorrection;
  const float sc = GetScale();
  m_FishSize = FISHSIZE();
  m_bFishFreezeFlag = 1;
  m_bFishEnable = 1;
  m_nFishState = FISH_STATE_NORMAL;
  m_nAfterSetFishState = FISH_STATE_AFTER_NO_SET;
  m_nFishKind = FK_NORTHAN_LARGEMOUTH_DAVI;
  const POINT3D zero(0.0f, 0.0f, 0.0f, 1.0f);
  m_PrevFishPos = m_PrevMoveValue = m_TotalMoveValue = zero;
  m_CrossPos = m_Normal = m_SecondCrossPos = m_SecondNormal = zero;
  m_FightingHitCheckCrossPos = m_FightingHitCheckNormal = m_GlideVector = m_AdvanceVector = zero;
  m_bOverWaterSurface = 0;
  m_nFishRotationState = FROT_MATRIX_LOOK;
  m_nFishTransState = FTRANS_REMAIN;
  m_nFishMotionState = m_nSaveFishMotionState = FMOTION_CONTROL;
  m_nFishMotionKind = m_nFishMotionKindState = 0;
  m_FishDirection = POINT3D(0.0f, 0.0f, 1.0f, 1.0f);
  m_FishNormal = POINT3D(0.0f, 1.0f, 0.0f, 1.0f);
  m_fFishRotationY = 0.0f;
  m_RotationMatrix = Matrix();
  m_PrevTransPass = m_PrevRotPass = m_BeginTrans = zero;
  m_BeginRotMatrix = Matrix();
  m_FishBaseNormal = POINT3D(0.0f, 1.0f, 0.0f, 1.0f);
  m_CorrectFishNormal = zero;
  m_CorrectRotationRate_X = m_fTurnMotionSpeed = 1.0f;
  m_nTracePointKind = FTRACE_KIND_TO_STAY;
  m_nAfterSetTracePointKind = FTRACE_KIND_TO_STAY;
  m_TracePoint = GetFishPosition();
  m_fTraceSpeed = m_fTraceMaxSpeed = 0.0f;
  // Correction and scale both enter squared: a correction of 2 at scale 0.5 gives 0.004 * 4 * 0.25
  // = 0.004.
  m_fTraceAccelerate = 0.004f * c * c * sc * sc;
  m_fTraceDecelerate = 0.0016f * c * c * sc * sc;
  m_fTraceDegree_XZ = 1.0f;
  m_fTraceDegree_YZ = m_fTraceMaxDegree_YZ = 0.0f;
  m_fTraceArrivalRange = 2.0f;
  m_fTraceToStopMotionSetRange = 3.0f;
  m_fToPointDegree_XZ = m_fToPointDegree_YZ = m_fStopDistance = 0.0f;
  m_bRotDirection = m_bAfterSetRotDirection = m_bTracePointArrival = m_bTracePointArrival_XZ = 0;
  m_bStayTurnFlag = m_bSetTransPassTurn = m_bSetTransPassTurn_180 = 0;
  m_fPrevMotionPassFrameCtr = m_fMotionPassFrameRate = m_fMotionPassTurnRate = 0.0f;
  m_bBaitLureMovebySpeed = 0;
  m_nFishNormalTransState = FISH_NORMAL_STATE_STAY;
  m_FishNormalBasePoint = zero;
  m_fFishNormalTraceRange_XZ = m_fFishNormalTraceRange_Y = 0.0f;
  m_nPointSetTimer = m_nPointStayTimer = m_nNoArriveSetCnt = 0;
  m_nNoArriveSetLimit = 3;
  m_nFishNormalTraceStayTime = 150;
  m_nStructureSearchTimer = 0;
  m_fStructureSearchRange = 0.0f;
  m_bToStructure = 0;
  m_nStructureNum = 0;
  m_bMoveCameraInFrag = 1;
  m_bNormalTransMove = 0;
  m_bLureSearchRangeIn = m_bFishMoveMore = 0;
  m_nFishToLureTransStep = FISH_TOLURE_TRANS_LOOK;
  m_nFishToLureMoveStep = FISH_TOLURE_MOVE_LOOK;
  m_nToLureMoveTimer = 0;
  m_fInterestToLure = 1.0f;
  m_nFishHookState = FISH_HOOK_WAIT;
  m_FishBaitLure = FISH_BAIT_LURE_IDLE;
  m_bGulpLure = m_bBiteLure = 0;
  m_fFishActivity = m_fFishStamina = 1.0f;
  m_bSetSideSwimFlag = m_bIsSideSwim = m_bSetGillsWashFlag = m_bIsGillsWash = 0;
  m_fSideToLengthTurnValue = 0.0f;
  m_bDisconnectedFish = m_bPrevHitAtari = m_bPrevHitSecondAtari = 0;
  m_PrevUpVector = POINT3D(0.0f, 1.0f, 0.0f, 1.0f);
  m_PrevBeginRotUpVector = POINT3D(0.0f, 1.0f, 0.0f, 1.0f);
  m_PrevLookVector = POINT3D(0.0f, 0.0f, 1.0f, 1.0f);
  // The counters are shared between fish bodies, so resetting one fish clears the count for the
  // others too. LeaveMoveCount copes with a count that is already 0.
  s_byMoveCameraInFishNum = s_byMoveCameraOutFishNum = 0;
  if (m_lpLureOperatorProc != nullptr) {
    LureSetFishBiteLureFlag(false);
    LureEnable(true);
  }
  Enable(false);
  if (m_smpFishMotion.get() != nullptr) m_smpFishMotion->FishMotionInitialize();
}

// Sends a fish back to wandering from where it is. Unlike ActiveFish it leaves direction, position
// and present trace speed alone, so a swimming fish is not stopped.
void FishOperatorProc::FishNormalStateInit() {
  m_nFishState = FISH_STATE_NORMAL;
  m_nTracePointKind = FTRACE_KIND_TO_STAY;
  m_nAfterSetTracePointKind = FTRACE_KIND_AFTER_NO_SET;
  m_nFishNormalTransState = FISH_NORMAL_STATE_NORMAL;
  m_nPointSetTimer = 150;
  ResetWanderAndBite();
  m_bBiteLure = 0;
  m_fFishStamina = 1.0f;
  m_bSetSideSwimFlag = m_bIsSideSwim = m_bSetGillsWashFlag = m_bIsGillsWash = 0;
  m_bDisconnectedFish = m_bPrevHitAtari = 0;
  const float c = m_fTraceSpeedCorrection, sc = GetScale();
  m_fTraceAccelerate = 0.004f * c * c * sc * sc;
  m_fTraceDecelerate = 0.0016f * c * c * sc * sc;
  m_fTraceDegree_XZ = 1.0f;
  LureFadeoutSerialSE();
}

// The state comes before ActiveFish, which would otherwise make it normal and touch the lure. The
// other fields must follow the call, because ActiveFish sets several of them for a swimming fish.
void FishOperatorProc::SetLiveWellSetting() {
  m_nFishState = FISH_STATE_LIVEWELL;
  ActiveFish();
  m_nTracePointKind = FTRACE_KIND_TO_STAY;
  m_nFishTransState = FTRANS_REMAIN;
  m_nFishRotationState = FROT_NORMAL;
  m_nFishMotionState = FMOTION_REPEAT;
  m_bEnableAtari = 0;
  m_bEnableHitOtherFish = 0;
}

// Same order as the live well, but a tank fish does swim, so tracing and both hit checks are on.
void FishOperatorProc::SetWaterTankSetting() {
  m_nFishState = FISH_STATE_WATERTANK;
  ActiveFish();
  m_nTracePointKind = FTRACE_KIND_TO_STAY;
  m_nFishTransState = FTRANS_TRACE;
  m_nFishRotationState = FROT_MATRIX_LOOK;
  m_nFishMotionState = FMOTION_CONTROL;
  m_bEnableAtari = 1;
  m_bEnableHitOtherFish = 1;
  m_fFishHitAwayValue = 0.01f;
}

// ---- landing -------------------------------------------------------------------
// Every landing change is constrained: a refused change would leave the
// fish in its old motion while the angler plays the result's motion.
namespace {

void Landing(FishMotion* fm, unsigned int kind) {
  if (fm != nullptr) fm->ChangeMotion(K(kind), false, false, 0.0f, false, true);
}

}  // namespace

// Returns 0 for a fish below the middle limit and 1 from that limit upwards. The swim motion is
// chosen by the same test, so motion and result agree.
int FishOperatorProc::SetFishLanding() {
  m_nFishState = FISH_STATE_LANDING;
  m_nTracePointKind = FTRACE_KIND_IDLE;
  m_nFishTransState = FTRANS_TRACE;
  m_nFishRotationState = FROT_IDLE;
  m_nFishMotionState = FMOTION_REPEAT;
  m_nFishLandingState = FISH_LANDING_STATE_SWIM;
  m_bEnableAtari = 0;
  m_bEnableHitOtherFish = 0;
  m_bMotionPlayWaitFlag = 1;
  const float L = m_FishSize.m_fHeight;
  const bool small = m_lpFishModelCreator == nullptr || L < m_lpFishModelCreator->GetFishLandingMiddleLimit();
  Landing(m_smpFishMotion.get(), small ? FMK_BEFORE_LANDING_SWIM_S_M : FMK_BEFORE_LANDING_SWIM_G_H);
  return small ? 0 : 1;
}

// Limits are tested in rising order with <, so a length exactly at a limit falls in the larger
// class and huge is what remains. Without a model set the fish counts as small. SetFishLandingOK
// and SetFishToLiveWell use the same ladder, so one fish stays in one class.
FishOperatorProc::FISH_LANDING_LOOP_KIND FishOperatorProc::SetFishLandingLoop() {
  m_bBiteLure = m_bGulpLure = 0;
  m_nFishMotionState = FMOTION_REPEAT;
  m_bMotionPlayWaitFlag = 1;
  const float L = m_FishSize.m_fHeight;
  FishModelCreator* mc = m_lpFishModelCreator;
  unsigned int kind = FMK_LANDING_LOOP_HUGE;
  FISH_LANDING_LOOP_KIND result = FISH_LANDING_LOOP_HUGE;
  if (mc == nullptr || L < mc->GetFishLandingSmallLimit()) {
    kind = FMK_LANDING_LOOP_SMALL;
    result = FISH_LANDING_LOOP_SMALL;
  } else if (L < mc->GetFishLandingMiddleLimit()) {
    kind = FMK_LANDING_LOOP_MIDDLE;
    result = FISH_LANDING_LOOP_MIDDLE;
  } else if (L < mc->GetFishLandingBigLimit()) {
    kind = FMK_LANDING_LOOP_BIG;
    result = FISH_LANDING_LOOP_BIG;
  }
  Landing(m_smpFishMotion.get(), kind);
  return result;
}

FishOperatorProc::FISH_LANDING_KIND FishOperatorProc::SetFishLandingOK(bool bWoman) {
  m_nFishLandingState = FISH_LANDING_STATE_LANDING;
  m_nFishMotionState = FMOTION_PLAY;
  m_bMotionPlayWaitFlag = 1;
  const float L = m_FishSize.m_fHeight;
  FishModelCreator* mc = m_lpFishModelCreator;
  FishMotion* fm = m_smpFishMotion.get();
  if (mc == nullptr || L < mc->GetFishLandingSmallLimit()) {
    Landing(fm, FMK_LANDING_SMALL);
    SetFishScaleLanding(FISH_LANDING_SMALL);
    return FISH_LANDING_SMALL;
  }
  if (L < mc->GetFishLandingMiddleLimit()) {
    Landing(fm, FMK_LANDING_MIDDLE);
    SetFishScaleLanding(FISH_LANDING_MIDDLE);
    return FISH_LANDING_MIDDLE;
  }
  if (L < mc->GetFishLandingBigLimit()) {
    // Scaled before the branch so that all three big motions get it. SetFishScaleLanding has no
    // case for FISH_LANDING_BIG_WOMAN2, so the plain big kind is passed.
    SetFishScaleLanding(FISH_LANDING_BIG);
    if (!bWoman) {
      Landing(fm, FMK_LANDING_GOOD_MAN);
      return FISH_LANDING_BIG;
    }
    // Only the second motion has a result kind of its own, which lets the caller tell the two
    // apart.
    if (MaxRand(2) != 0) {
      Landing(fm, FMK_LANDING_GOOD_WOMAN1);
      return FISH_LANDING_BIG;
    }
    Landing(fm, FMK_LANDING_GOOD_WOMAN2);
    return FISH_LANDING_BIG_WOMAN2;
  }
  Landing(fm, FMK_LANDING_HUGE);
  SetFishScaleLanding(FISH_LANDING_HUGE);
  return FISH_LANDING_HUGE;
}

FishOperatorProc::FISH_LANDING_KIND FishOperatorProc::SetFishLandingMiss() {
  m_nFishLandingState = FISH_LANDING_STATE_LANDING;
  m_nFishMotionState = FMOTION_PLAY;
  m_bMotionPlayWaitFlag = 1;
  if (MaxRand(2) != 0) {
    Landing(m_smpFishMotion.get(), FMK_LANDING_MISS1);
    return FISH_LANDING_MISS1;
  }
  Landing(m_smpFishMotion.get(), FMK_LANDING_MISS2);
  return FISH_LANDING_MISS2;
}

int FishOperatorProc::SetFishToLiveWell() {
  m_nFishMotionState = FMOTION_PLAY;
  m_bMotionPlayWaitFlag = 1;
  const float L = m_FishSize.m_fHeight;
  FishModelCreator* mc = m_lpFishModelCreator;
  int n = 3;
  if (mc == nullptr || L < mc->GetFishLandingSmallLimit()) {
    n = 0;
  } else if (L < mc->GetFishLandingMiddleLimit()) {
    n = 1;
  } else if (L < mc->GetFishLandingBigLimit()) {
    n = 2;
  }
  // Relies on the four live well motions being numbered in a row as small, middle, big, huge: a
  // fish between the small and middle limits has n = 1 and plays the second.
  Landing(m_smpFishMotion.get(), FMK_TO_LIVEWELL_SMALL + static_cast<unsigned int>(n));
  return n;
}

// ---- size, weight and scale ---------------------------------------------------------
bool FishOperatorProc::SetFishSize(FISHSIZE FishSize) {
  // SetFishScale reads an offset as the way from the standard width, 0, to the narrowest, -1, or
  // the widest, 1.
  const auto offset = [](float w) { return std::isfinite(w) && w >= -1.0f && w <= 1.0f; };
  // The length is a divisor below, so zero and negative lengths are refused before anything is
  // stored and the old size stays in force.
  if (!std::isfinite(FishSize.m_fHeight) || !(FishSize.m_fHeight > 0.0f) || !std::isfinite(FishSize.m_fWeight) ||
      !offset(FishSize.m_fWidth_X) || !offset(FishSize.m_fWidth_Y)) {
    std::fprintf(stderr, "fish size: length %g mm, offsets (%g, %g): refused\n", static_cast<double>(FishSize.m_fHeight),
                 static_cast<double>(FishSize.m_fWidth_X), static_cast<double>(FishSize.m_fWidth_Y));
    return false;
  }
  m_FishSize = FishSize;
  SetFishScale();
  // Longer fish get a smaller rate: 400 mm gives 0.1, and 40 mm or less gives 1.
  m_fNextDistRatebyLength = 40.0f / FishSize.m_fHeight;
  if (m_fNextDistRatebyLength > 1.0f) m_fNextDistRatebyLength = 1.0f;
  CalcFishTraceSpeedCorrection();
  return true;
}

// Length alone sets z: a 300 mm fish on a 600 mm default has sz = 0.5 and a base height of 0.9 *
// 0.5 = 0.45. The outline and the surface limit use the same numbers, so they fit the drawn body.
void FishOperatorProc::SetFishScale() {
  RotMatrixMeshFrame* frame = m_smpMeshFrame.get();
  if (frame == nullptr) return;
  FishModelCreator* mc = m_lpFishModelCreator;
  const float D = mc != nullptr ? mc->GetDefaultFishSize().z : 600.0f;
  const FISHWIDTHRATERANGE w = mc != nullptr ? mc->GetFishWidthRate() : FISHWIDTHRATERANGE{1.0f, 1.0f, 0.9f, 0.9f};
  const float sz = m_FishSize.m_fHeight / D;
  float sx = sz, sy = 0.9f * sz;
  const float wX = m_FishSize.m_fWidth_X, wY = m_FishSize.m_fWidth_Y;
  // A negative offset moves towards the minimum, a positive one towards the maximum. With a
  // maximum of 1.0, wY = 1 gives 1 + 0.1 * 1 = 1.1, which lifts sy from 0.45 to 0.495.
  const float fY = wY < 0.0f ? 1.0f + (0.9f - w.m_fMinWidth_Y) * wY : 1.0f + (w.m_fMaxWidth_Y - 0.9f) * wY;
  sy *= fY;
  // The height offset thickens the body too; wX then acts on the width alone.
  sx *= fY;
  const float fX = wX < 0.0f ? 1.0f + (1.0f - w.m_fMinWidth_X) * wX : 1.0f + (w.m_fMaxWidth_X - 1.0f) * wX;
  sx *= fX;
  frame->s = POINT3D(sx, sy, sz, 1.0f);
  s = frame->s;
  m_fLimitApproachSurface_Y = -1.5f * sz;
  ScaleOutline(sx, sy, sz);
}

// Gives very small and very large fish a fixed length for the landing pose. Lengths from 250 to
// 700 mm, both included, keep their true scale. Only the drawn scale changes: m_FishSize, and so
// the fishing result, keeps the real length.
void FishOperatorProc::SetFishScaleLanding(FISH_LANDING_KIND FishLandingKind) {
  RotMatrixMeshFrame* frame = m_smpMeshFrame.get();
  FishModelCreator* mc = m_lpFishModelCreator;
  if (frame == nullptr || mc == nullptr) return;
  const float L = m_FishSize.m_fHeight;
  if (L >= 250.0f && L <= 700.0f) return;
  float P = 0.0f;
  switch (FishLandingKind) {
    case FISH_LANDING_SMALL:
      P = mc->GetFishLandingSmallSize();
      break;
    case FISH_LANDING_MIDDLE:
      P = mc->GetFishLandingMiddleSize();
      break;
    case FISH_LANDING_BIG:
      P = mc->GetFishLandingBigSize();
      break;
    case FISH_LANDING_HUGE:
      P = mc->GetFishLandingHugeSize();
      break;
    default:
      return;  // no presentation length: the scale stays
  }
  const float k = P / mc->GetDefaultFishSize().z;
  // One factor for all axes drops the width offsets: a presentation length of 300 on a default of
  // 600 gives 0.5 throughout.
  frame->s = POINT3D(k, k, k, 1.0f);
  s = frame->s;
}

// Limits are tested from light to heavy with <=, so a weight exactly on a limit belongs to the
// lighter class. They are asked by species, so no model set is needed.
FishOperatorProc::FISH_SIZE_KIND FishOperatorProc::GetFishSizeKind() const {
  const FISH_KIND k = m_nFishKind;
  const float W = m_FishSize.m_fWeight;
  if (W <= FishModelCreator::GetFishPoorSizeLimitWeight(k)) return FISH_SIZE_POOR;
  if (W <= FishModelCreator::GetFishSmallSizeLimitWeight(k)) return FISH_SIZE_SMALL;
  if (W <= FishModelCreator::GetFishAverageSizeLimitWeight(k)) return FISH_SIZE_AVERAGE;
  if (W <= FishModelCreator::GetFishLargeSizeLimitWeight(k)) return FISH_SIZE_LARGE;
  if (W <= FishModelCreator::GetFishBigSizeLimitWeight(k)) return FISH_SIZE_BIG;
  if (W <= FishModelCreator::GetFishHugeSizeLimitWeight(k)) return FISH_SIZE_HUGE;
  return FISH_SIZE_MONSTER;
}

// Maps 100 to 13000 grams onto 0 to 1: 6550 g gives 6450 / 12900 = 0.5.
float FishOperatorProc::GetFishWeightRate() const {
  float r = (m_FishSize.m_fWeight - 100.0f) / 12900.0f;
  // The negated test also turns NaN into 0.
  if (!(r > 0.0f)) r = 0.0f;
  if (r > 1.0f) r = 1.0f;
  // Applied after the clamp, so these two species reach 0.8 at most.
  if (m_nFishKind == FK_RAINBOW_TROUT || m_nFishKind == FK_CHANNEL_CATFISH) r *= 0.8f;
  return r;
}

FishingResultData FishOperatorProc::GetFishingResultData() const {
  FishingResultData d;
  d.m_FishKind = m_nFishKind;
  d.m_LureKind = GetNowLureKind();
  d.m_RigKind = static_cast<RIG_KIND>(0);
  // Drops the fraction, so 1234.9 becomes 1234. Negative, NaN and infinite values give 0 instead
  // of reaching a conversion that C++ leaves undefined.
  const auto whole = [](float v) { return v > 0.0f && std::isfinite(v) ? static_cast<uint32_t>(v) : 0u; };
  d.m_FishWeight.SetGram(whole(m_FishSize.m_fWeight));
  d.m_FishLength.SetMiliMeter(whole(m_FishSize.m_fHeight));
  d.m_fFishWidth_X = m_FishSize.m_fWidth_X;
  d.m_fFishWidth_Y = m_FishSize.m_fWidth_Y;
  d.m_byFishTexNo = m_lpFishModelCreator != nullptr ? static_cast<uint8_t>(m_lpFishModelCreator->GetFishTexKind()) : 0;
  return d;
}
