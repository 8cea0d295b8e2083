// The orders the mind (and the fishing scene) gives the body: each a test
// and the order, which repeats the test; the hook switch; letting go of a
// lost or released fish.
#include <cmath>

#include "stage/union/process/fishoperatorproc.h"
#include "system/calc.h"

namespace {

constexpr float kStillSpeed = 0.0001f;
constexpr float kStopAhead = 10.0f;  // the stop point lies this much beyond the braking distance

}  // namespace

// The approach orders: anything but a fight, before the bite motion.
bool FishOperatorProc::CheckPossibleSetFishBaitLure() const {
  return m_nFishState != FISH_STATE_FIGHTING &&
         (m_nFishToLureTransStep == FISH_TOLURE_TRANS_LOOK || m_nFishToLureTransStep == FISH_TOLURE_TRANS_TOLURE);
}

bool FishOperatorProc::CheckPossibleSetFishMoveToLure() const {
  return m_nFishState != FISH_STATE_FIGHTING && m_nFishToLureTransStep < FISH_TOLURE_TRANS_STILL_TOBAIT_MOMENT;
}

bool FishOperatorProc::CheckPossibleSetFishToTurnAroundLure() const { return CheckPossibleSetFishMoveToLure(); }

bool FishOperatorProc::CheckPossibleSetFishDisappointed() const {
  return m_nFishState == FISH_STATE_TOLURE && m_nFishToLureTransStep < FISH_TOLURE_TRANS_STILL_TOBAIT_MOMENT;
}

bool FishOperatorProc::CheckPossibleSetFishDisappointed2() const { return CheckPossibleSetFishDisappointed(); }

namespace {

// The approach's speed profile, scaled so a large fish moves in proportion.
void ApproachProfile(FishOperatorProc* f) {
  const float c = f->m_fTraceSpeedCorrection, s = f->GetScale();
  f->m_fTraceMaxSpeed = 0.8f * c * s;
  f->m_fTraceAccelerate = 0.012f * c * c * s * s;
  f->m_fTraceDecelerate = 0.008f * c * c * s * s;
  f->m_fTraceMaxDegree_YZ = 20.0f;
}

}  // namespace

bool FishOperatorProc::SetFishBaitLure() {
  if (!CheckPossibleSetFishBaitLure()) return false;
  LeaveMoveCount();
  m_nFishState = FISH_STATE_TOLURE;
  m_nTracePointKind = FTRACE_KIND_NO_STOP;
  m_nFishToLureTransStep = FISH_TOLURE_TRANS_TOBAIT;
  m_FishBaitLure = FISH_BAIT_LURE_WAIT;
  ApproachProfile(this);
  return true;
}

bool FishOperatorProc::SetFishMoveToLure() {
  if (!CheckPossibleSetFishMoveToLure()) return false;
  LeaveMoveCount();
  m_nToLureMoveTimer = 0;
  m_nFishState = FISH_STATE_TOLURE;
  m_nFishToLureTransStep = FISH_TOLURE_TRANS_TOLURE;
  if (m_bTracePointArrival) {
    m_nFishToLureMoveStep = FISH_TOLURE_MOVE_LOOK;
    m_nTracePointKind = FTRACE_KIND_IDLE;
  } else {
    m_nTracePointKind = FTRACE_KIND_TO_STAY;
    m_nFishToLureMoveStep = FISH_TOLURE_MOVE_TOLURE;
  }
  ApproachProfile(this);
  return true;
}

bool FishOperatorProc::SetFishToTurnAroundLure() {
  if (!CheckPossibleSetFishToTurnAroundLure()) return false;
  LeaveMoveCount();
  m_nFishState = FISH_STATE_TOLURE;
  m_nFishToLureTransStep = FISH_TOLURE_TRANS_LOOK;
  // A standing fish keeps its point; a moving one brakes where it is, with
  // the deceleration it had before this order.
  if (!(std::fabs(m_fTraceSpeed) < kStillSpeed && m_bTracePointArrival)) {
    const float a = m_fTraceDecelerate;
    float d = 0.0f;
    if (a > 0.0f && std::isfinite(a)) {
      const float t = m_fTraceSpeed / a;
      d = m_fTraceSpeed * t - 0.5f * a * t * t;
    }
    if (!std::isfinite(d)) d = 0.0f;
    m_TracePoint = AddPoint3D(GetFishPosition(), MulPoint3D(m_FishDirection, kStopAhead + d));
    m_TracePoint.w = 1.0f;
    const float top = m_fWaterSurface_Y + m_fLimitApproachSurface_Y;
    if (m_TracePoint.y > top) m_TracePoint.y = top;
    m_nTracePointKind = FTRACE_KIND_TO_STAY;
  }
  ApproachProfile(this);
  return true;
}

bool FishOperatorProc::SetFishDisappointed() {
  if (!CheckPossibleSetFishDisappointed()) return false;
  m_nFishToLureTransStep = FISH_TOLURE_TRANS_DISAPOINTED;
  return true;
}

bool FishOperatorProc::SetFishDisappointed2() {
  if (!CheckPossibleSetFishDisappointed2()) return false;
  m_nFishToLureTransStep = FISH_TOLURE_TRANS_DISAPOINTED2;
  return true;
}

bool FishOperatorProc::SetHookOn() {
  if (m_nFishState != FISH_STATE_TOLURE || m_nFishToLureTransStep != FISH_TOLURE_TRANS_WAIT_HOOKING ||
      m_nFishHookState != FISH_HOOK_WAIT)
    return false;
  m_nFishHookState = FISH_HOOK_ON;
  return true;
}

void FishOperatorProc::DisconnectedFish(bool bHookOff) {
  m_bDisconnectedFish = 1;
  LureEnableLineUpdate(bHookOff);
  m_bEnableLineUpdate = 0;
  m_bBiteLure = 0;
  m_bGulpLure = 0;
  if (m_lpLureOperatorProc != nullptr) {
    LureSetFishBiteLureFlag(false);
    LureEnable(true);
  }
}
