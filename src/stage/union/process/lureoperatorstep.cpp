// The lure's frame step: it waits out a lure change, drives the select
// preview, places the models by the translation state and rig, turns them,
// plays or chooses the lure's motion, checks the surroundings, keeps the
// positions of the last two frames, computes the appeal and hands the
// line's ends to the line simulation.
#include <cmath>

#include "stage/union/classes/line.h"
#include "stage/union/classes/lureappendmotion.h"
#include "stage/union/classes/luremodelcreator.h"
#include "stage/union/classes/luremotion.h"
#include "stage/union/classes/lureoutline.h"
#include "stage/union/process/lureoperatorproc.h"
#include "stage/union/process/lurevector.h"
#include "system/cameraex.h"

using namespace lurevec;

namespace {

constexpr float kBeadsBelow = 0.27f;
constexpr float kSwivelBelow = 0.35f;
constexpr float kContactMove = 0.1f;
constexpr float kLifted = 1.0f;

bool IsSoftBait(LURE_KIND k) { return static_cast<unsigned int>(k) >= LK_SOFTBAIT_START; }
bool SinkerAhead(RIG_KIND r) { return r == RK_TEXAS_RIG || r == RK_CAROLINA_RIG || r == RK_SPRIT_SHOT_RIG; }
bool Still(const POINT3D& v) {
  const float z = LureOperatorProc::kZeroVector;
  return std::fabs(v.x) < z && std::fabs(v.y) < z && std::fabs(v.z) < z;
}
POINT3D Below(const POINT3D& p, float d) { return POINT3D(p.x, p.y - d, p.z, 1.0f); }
// A unit vector; straight down for one too short to have a direction (a
// rig not yet flying).
POINT3D FlightDirection(const POINT3D& v) {
  if (Still(v)) return POINT3D(0.0f, -1.0f, 0.0f, 1.0f);
  return Normalized(v);
}

}  // namespace

bool LureOperatorProc::IsLureMotionPass() const {
  if (m_smpLureMotion == nullptr || m_smpLureMotion->GetLureMotionKind() != LureMotion::LMK_ACTION) return false;
  const unsigned int k = static_cast<unsigned int>(m_nLureKind);
  return k == 36 || k == 37 || k >= LK_SOFTBAIT_START;
}

bool LureOperatorProc::IsLureMotionBlend() const {
  return m_smpLureMotion != nullptr && m_smpLureMotion->IsMotionBlend();
}

bool LureOperatorProc::PlayLureMotion(bool bEnableRepeat, bool bReverse) {
  return m_smpLureMotion != nullptr && m_smpLureMotion->PlayMotion(bEnableRepeat, bReverse);
}

float LureOperatorProc::GetLureMotionFrameCtr() const {
  return m_smpLureMotion != nullptr ? m_smpLureMotion->GetMotionFrameCtr() : 0.0f;
}

void LureOperatorProc::UpdatePreviewLines() {
  Line* lines[kPreviewLineNum] = {m_smpSelectLureLine1, m_smpSelectLureLine2, m_smpSelectLureLine3,
                                  m_smpSelectLureLine4};
  for (Line* line : lines) {
    if (line != nullptr) line->Update();
  }
}

void LureOperatorProc::LureUpdate() {
  Entry();
  m_bEntryCalled = 1;
}

bool LureOperatorProc::Entry() {
  // 1. The scene ran this frame's step already.
  if (m_bEntryCalled != 0) {
    m_bEntryCalled = 0;
    return true;
  }
  // 2-4. A lure change, the preview, a preview-only operator.
  if (SettingLure()) {
    UpdatePreviewLines();
    return true;
  }
  if (m_lpSelectLureCameraEx != nullptr && m_lpSelectLureCameraEx->m_bEnabled != 0) ControlLureSelect();
  if (m_lpCameraEx == nullptr) {
    UpdatePreviewLines();
    return true;
  }
  // 5. Where the frame starts.
  if (m_smpLureMotion != nullptr) {
    if (IsLureMotionPass()) {
      m_PrevLureBeginTrans = m_BeginTrans;
      m_PrevSinkerBeginTrans = m_BeginTrans;
    }
    if (m_smpMeshFrame != nullptr) m_PrevLurePos = m_smpMeshFrame->t;
    if (m_smpRigMeshFrame != nullptr) m_PrevSinkerPos = m_smpRigMeshFrame->t;
  }
  // 6. Scale.
  if (m_smpMeshFrame != nullptr) m_smpMeshFrame->s = s;
  for (uint32_t i = 0; i < m_nLureHookNum && i < 3; ++i) {
    if (m_asmpHookMeshFrame[i] != nullptr) m_asmpHookMeshFrame[i]->s = s;
  }
  if (m_smpSplitRingMeshFrame != nullptr) m_smpSplitRingMeshFrame->s = s;
  // 7-9. Guards, translation, rotation.
  m_bAlreadyCheckLureAtari = 0;
  m_bAlreadyCalcMotionPass = 0;
  PlaceByTransState();
  RotateByState();
  // 10-12. Motion.
  ControlMotionState();
  // 13. The motion's own displacement.
  if (m_bAlreadyCalcMotionPass == 0 && m_smpLureMotion != nullptr && IsLureMotionPass()) {
    CalcTransRotMotionPass(GetLureMotionFrameCtr());
    if (m_smpLureMotion->GetLureMotionKindState() != LureMotion::LMK_ACTION && IsSoftBait(m_nLureKind)) {
      m_LureTargetPos = Add(LurePos(), Sub(m_LureTargetPos, m_BeginTrans));
    }
  }
  // 14. Surroundings.
  SetLureHitObstacleSE();
  CheckLureOverWaterSurface();
  CheckHitOtherLure();
  if (m_bAlreadyCheckLureAtari == 0 && m_bFishBiteLureFlag == 0) {
    CheckAtari();
  } else {
    if (m_smpLureOutline != nullptr) m_smpLureOutline->SetGlobalPos(LurePos());
    m_bHitAtari = 0;
  }
  // 15. Appended geometry and fog.
  CalcHookPosition();
  CalcHookRotation();
  CalcDoubleSwisherPropellerRotation();
  ControlLureFog();
  // 16. The sound flag: the Texas and Carolina rigs sound on the first
  // pull after rest, the popper on its rod action.
  if (m_nRigKind == RK_TEXAS_RIG || m_nRigKind == RK_CAROLINA_RIG) {
    m_bLureVoiceAppealSetFlag = (Still(m_PrevLureMoveVector) && !Still(m_LureMoveVector)) ? 1 : 0;
  } else if (m_nLureKind == LK_POPPER_N || m_nLureKind == LK_POPPER_A) {
    m_bLureVoiceAppealSetFlag = m_bRodAction;
  }
  // 17. Bookkeeping.
  t = LurePos();
  m_PrevLureMoveVector = m_LureMoveVector;
  m_PrevLureMoveValue = m_LureMoveValue;
  m_PrevSinkerMoveValue = m_SinkerMoveValue;
  if (m_smpMeshFrame != nullptr) {
    m_Prev2FrameLurePos = m_PrevFrameLurePos;
    m_PrevFrameLurePos = m_smpMeshFrame->t;
  }
  if (m_smpRigMeshFrame != nullptr) {
    m_Prev2FrameSinkerPos = m_PrevFrameSinkerPos;
    m_PrevFrameSinkerPos = m_smpRigMeshFrame->t;
  }
  m_LureMoveVector = POINT3D(0.0f, 0.0f, 0.0f, 1.0f);
  m_PrevCastingPos = SinkerAhead(m_nRigKind) && m_smpRigMeshFrame != nullptr ? m_smpRigMeshFrame->t : LurePos();
  // 18-20. Appeal, the line's ends, the preview lines.
  CalcLureAppeal();
  m_bRodAction = 0;
  SetLureLineSetting();
  UpdatePreviewLines();
  return true;
}

void LureOperatorProc::PlaceByTransState() {
  MeshFrame* lure = m_smpMeshFrame;
  MeshFrame* rig = m_smpRigMeshFrame;
  MeshFrame* beads = m_smpBeadsMeshFrame;
  MeshFrame* swivel = m_smpSwivelMeshFrame;
  const float leader = m_fLureToSinkerLineLength;
  switch (m_nLureTransState) {
    case LTRANS_REMAIN:
      if (lure != nullptr) lure->t = t;
      break;
    case LTRANS_BEFORE_CASTING:
      // Hanging from the rod tip.
      if (SinkerAhead(m_nRigKind)) {
        if (rig != nullptr) rig->t = t;
        if (lure != nullptr) lure->t = Below(t, leader);
        if (beads != nullptr) beads->t = Below(t, kBeadsBelow);
        if (swivel != nullptr) swivel->t = Below(t, kSwivelBelow);
      } else {
        if (lure != nullptr) lure->t = t;
        if (m_nRigKind == RK_DROP_SHOT_RIG && rig != nullptr) rig->t = Below(t, leader);
      }
      break;
    case LTRANS_CASTING: {
      // In flight: the trailing part follows behind the one the cast moves.
      if (SinkerAhead(m_nRigKind)) {
        if (rig != nullptr) {
          rig->t = t;
          const POINT3D d = FlightDirection(Sub(rig->t, m_PrevCastingPos));
          if (lure != nullptr) lure->t = Add(rig->t, Scale(d, leader));
          if (beads != nullptr) beads->t = Add(rig->t, Scale(d, kBeadsBelow));
          if (swivel != nullptr) swivel->t = Add(rig->t, Scale(d, kSwivelBelow));
        }
      } else {
        if (lure != nullptr) lure->t = t;
        if (m_nRigKind == RK_DROP_SHOT_RIG && rig != nullptr && lure != nullptr) {
          const POINT3D d = FlightDirection(Sub(lure->t, m_PrevCastingPos));
          rig->t = Add(lure->t, Scale(d, leader));
        }
      }
      // The splash: only in the frame the lure reaches the water.
      const float y = LurePos().y;
      if (lure != nullptr && y <= m_fWaterSurface_Y && m_PrevFrameLurePos.y > m_fWaterSurface_Y) {
        m_fLureLandingWaterVoiceAppealValue = Length(Sub(m_PrevFrameLurePos, m_Prev2FrameLurePos));
      } else {
        m_fLureLandingWaterVoiceAppealValue = 0.0f;
      }
      break;
    }
    case LTRANS_NORMAL:
      if (m_nRigKind == RK_UNWEIGHTED_RIG || m_nRigKind == RK_JIGHEAD_RIG) {
        TransNormalState();
      } else if (SinkerAhead(m_nRigKind)) {
        TransUpSinkerState();
      } else if (m_nRigKind == RK_DROP_SHOT_RIG) {
        TransDownSinkerState();
      }
      break;
    default: break;
  }
}

void LureOperatorProc::ControlMotionState() {
  LureMotion* motion = m_smpLureMotion;
  if ((m_nLureMotionState == LMOTION_PLAY || m_nLureMotionState == LMOTION_REVERSE ||
       m_nLureMotionState == LMOTION_REPEAT) &&
      motion != nullptr && IsLureMotionBlend()) {
    m_nLureMotionState = LMOTION_BLEND;
  }
  if (motion == nullptr) return;
  // In the played states the hooks play with the lure, each before it.
  const auto hooks = [this](bool bRepeat, bool bReverse) {
    for (uint32_t i = 0; i < m_nLureHookNum && i < 3; ++i) {
      if (m_asmpLureHookMotion[i] != nullptr) m_asmpLureHookMotion[i]->PlayMotion(bRepeat, bReverse);
    }
  };
  switch (m_nLureMotionState) {
    case LMOTION_PLAY:
      hooks(false, false);
      if (PlayLureMotion(false, false)) m_nLureMotionState = LMOTION_IDLE;
      break;
    case LMOTION_REVERSE:
      hooks(false, true);
      if (PlayLureMotion(false, true)) m_nLureMotionState = LMOTION_IDLE;
      break;
    case LMOTION_REPEAT:
      // A fish fighting on the line holds the lure still.
      if (m_bFightingFlag == 0) {
        hooks(true, false);
        PlayLureMotion(true, false);
      }
      break;
    case LMOTION_BLEND:
      PlayLureMotion(false, false);
      if (!IsLureMotionBlend()) m_nLureMotionState = m_nSaveLureMotionState;
      break;
    case LMOTION_CONTROL: ChooseMotionKind(); break;
    default: break;
  }
}

void LureOperatorProc::ChooseMotionKind() {
  LureMotion* motion = m_smpLureMotion;
  using LM = LureMotion;
  bool bottom = false, structure = false;
  if (m_bHitAtari != 0 && m_fLureMoveValue > kContactMove) {
    structure = m_Normal.y <= 0.7f;
    bottom = !structure;
  }
  const LM::LURE_MOTION_KIND K = motion->GetLureMotionKind();
  const LM::LURE_MOTION_KIND S = motion->GetLureMotionKindState();
  const bool lifted = (m_nRigKind == RK_UNWEIGHTED_RIG || m_nRigKind == RK_JIGHEAD_RIG)
                          ? m_fUnderHitDistance > kLifted
                          : m_fUnderHitSinkerDistance > kLifted;
  const auto request = [motion](LM::LURE_MOTION_KIND k) { return motion->SetLureMotionKindState(k, false); };
  const bool onBed = K == LM::LMK_LANDING || K == LM::LMK_ZURUBIKI;
  const bool landing = (m_bHitAtari != 0 && m_Normal.y > 0.0f) || m_bSinkerTopLandingFlag != 0;
  bool accepted = false;
  if (S == LM::LMK_FALLING && K == LM::LMK_ACTION && request(LM::LMK_FALLING)) accepted = true;
  if (!accepted && m_bRodAction != 0 && request(LM::LMK_ACTION)) {
    accepted = true;
    // The stick baits alternate their actions left and right.
    if (m_nLureKind >= LK_STICK_BAIT_N && m_nLureKind <= LK_STICK_BAIT_LARGE_A) m_bLureActionLeft ^= 1;
  }
  if ((K == LM::LMK_TO_LANDING || onBed) && m_bLureMoved != 0 && request(LM::LMK_ZURUBIKI)) accepted = true;
  if (onBed && lifted && request(LM::LMK_PICK_UP)) accepted = true;
  if (!accepted && structure) accepted = request(LM::LMK_STRUCTURE_CONTACT);
  if (!accepted && bottom) accepted = request(LM::LMK_BOTTOM_CONTACT);
  if (!accepted && landing) accepted = request(LM::LMK_TO_LANDING);
  if (!accepted && landing) accepted = request(LM::LMK_LANDING);
  if (((!accepted && m_bLureMoved != 0 && m_bLureStayUnderWater == 0) || (onBed && lifted)) &&
      request(LM::LMK_NORMAL)) {
    accepted = true;
    if (motion->GetLureMotionKind() == LM::LMK_ACTION && IsSoftBait(m_nLureKind)) {
      // The motion pass's targets move with the lure.
      if (SinkerAhead(m_nRigKind)) {
        const POINT3D sinker = m_smpRigMeshFrame != nullptr ? m_smpRigMeshFrame->t : m_SinkerTargetPos;
        m_SinkerTargetPos = Add(sinker, Sub(m_SinkerTargetPos, m_BeginTrans));
      } else {
        SetLurePos(Add(LurePos(), Sub(m_BeginTrans, m_PrevLureBeginTrans)));
        m_LureTargetPos = Add(LurePos(), Sub(m_LureTargetPos, m_BeginTrans));
      }
    }
  }
  if (!accepted && m_bLureStayUnderWater == 0) accepted = request(LM::LMK_FALLING);
  if (!accepted) request(LM::LMK_NORMAL_STAY);
  motion->ControlLureMotion(m_LureMoveValue, m_bLureMoved != 0, m_bRodAction != 0, bottom, structure,
                            m_bLureActionLeft != 0);
  // The appended parts follow the kind the lure now plays, at its speed:
  // the front and back hooks, the buzz bait's propeller, the spinner
  // bait's blades. A popper's tail (in the back hook's place) and a third
  // hook hang as they are.
  ControlLureAppendMotion(static_cast<LURE_APPEND_MOTION_KIND>(motion->GetLureMotionKind()), motion->GetMotionSpeed(),
                          kDrivenHooks);
}
