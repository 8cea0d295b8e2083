// The three controllers that choose a fish's motion every frame while its
// body is in FMOTION_CONTROL: free swimming (and the water tank), the
// approach to the lure, and the fight. Each starts the requested motion
// with a blend when a request is pending and no blend runs, plays it, and
// when a one-shot motion ends requests the next one.
#include "stage/union/classes/fishmotion.h"
#include "stage/union/process/fishoperatorproc.h"
#include "system/random.h"

using FOP = FishOperatorProc;

// Every limit is strict, so a speed of exactly 0.3 gives the slow swim, not the normal one.
// bReduced takes the fast swim out of the choice: 0.5 gives FMK_SWIM_FAST without it and
// FMK_SWIM_NORMAL with it.
unsigned int FishMotion::SpeedRule(float s, bool bReduced) const {
  if (!bReduced && s > 0.4f) return FMK_SWIM_FAST;
  if (s > 0.3f) return FMK_SWIM_NORMAL;
  if (s > 0.2f) return FMK_SWIM_SLOW;
  return FMK_SWIM_MORESLOW;
}

// Starts the motion held in m_nFishMotionState. A blend of 0 passes false for ChangeMotion's
// second argument, so the callers use 0 for a straight cut. Clearing m_bMotionSetFlag marks the
// request as taken; if it stayed set, the controllers would start the same motion again as soon as
// no blend ran.
void FishMotion::StartRequested(float fBlend, bool bMirror, float fFrame) {
  SetMotionBlend(fBlend);
  ChangeMotion(m_nFishMotionState, fBlend > 0.0f, m_bEnableTrans != 0, fFrame, bMirror, false);
  m_bFishMotionEnd = 0;
  m_bMotionSetFlag = 0;
}

// Counts turns made in a row: a turn that begins out of another turn raises m_nSerialTurnNum, and
// one that begins out of anything else sets it to 1. The test has to come before StartRequested,
// because it asks about the motion that is being left.
void FishMotion::TurnStart(bool bRotDirection, bool bFrom15) {
  if (IsTurnMotion()) {
    ++m_nSerialTurnNum;
    // Marks the turn as over, so the same turn starts again from its data.
    m_nFishMotionKind = FMK_JUST_AFTER_TURN;
  } else {
    m_nSerialTurnNum = 1;
  }
  // With bFrom15 the motion enters at frame 15 and skips its opening; otherwise it runs from frame
  // 0.
  StartRequested(10.0f, bRotDirection, bFrom15 ? 15.0f : 0.0f);
  if (m_lpFishOperatorProc != nullptr) m_lpFishOperatorProc->CalcMotionPassParmInit();
}

namespace {

// Lets the conditional choices below, which produce plain integers, go to SetFishMotionKindState.
// It checks no range, so k has to be a real motion kind already.
FishMotion::FISH_MOTION_KIND K(unsigned int k) { return static_cast<FishMotion::FISH_MOTION_KIND>(k); }

}  // namespace

// Runs one frame of free swimming. The looping swims carry on until another request comes, apart
// from the fast swim, which has a frame limit. One-shot motions choose their successor when
// PlayMotion reports the end. A state without a row here plays nothing in that frame.
void FishMotion::ControlFishMotionNormal(float fTraceMaxSpeed, bool bRotDirection, bool bStayTurn) {
  const unsigned int req = m_nFishMotionState;
  // A request that arrives during a blend waits with its flag set while PlayMotion goes on with
  // the old motion. That is why the endings below also ask for m_nFishMotionKind == req: without
  // it, the end of the old motion would be taken for the end of the waiting one, which would then
  // be skipped.
  const bool start = !m_bMotionBlend && m_bMotionSetFlag;
  FOP* body = m_lpFishOperatorProc;
  switch (req) {
    case FMK_SWIM_NORMAL:
    case FMK_SWIM_SLOW:
    case FMK_SWIM_MORESLOW:
      if (start) StartRequested(10.0f, false);
      PlayMotion(true, false);
      break;
    case FMK_SWIM_FAST:
      if (start) {
        StartRequested(10.0f, false);
        m_nSwimFastCnt = 0;
      }
      PlayMotion(true, false);
      ++m_nSwimFastCnt;
      // The counter is reset on the starting frame and raised in that same frame, so the limit is
      // reached on the 45th frame of the swim. The reduced rule cannot answer with the fast swim
      // again: a trace speed of 0.5 drops to FMK_SWIM_NORMAL.
      if (m_nSwimFastCnt >= 45 && m_nFishMotionKind == req) {
        SetFishMotionKindState(K(SpeedRule(fTraceMaxSpeed, true)));
        m_bFishMotionEnd = 1;
      }
      break;
    case FMK_TURN_180:
    case FMK_TURN_QUICK:
    case FMK_TURN_NORMAL:
    case FMK_TURN_SLOW:
    case FMK_TURN_MORESLOW:
      // A half turn enters at frame 15 unless the fish turns on the spot; the other turns play
      // from their first frame.
      if (start) TurnStart(bRotDirection, req == FMK_TURN_180 && !bStayTurn);
      if (PlayMotion(false, false) && m_nFishMotionKind == req) {
        // A turn on the spot goes back to FMK_STOP_1, but a half turn leads into a swim even with
        // bStayTurn set. The full speed rule is used here, so a turn may go straight into the fast
        // swim.
        SetFishMotionKindState(K(bStayTurn && req != FMK_TURN_180 ? static_cast<unsigned int>(FMK_STOP_1) : SpeedRule(fTraceMaxSpeed, false)));
        m_bFishMotionEnd = 1;
        if (body != nullptr) body->ResetToPointDegree();
      }
      break;
    case FMK_SWIM_BEGIN:
      if (start) StartRequested(10.0f, false);
      if (PlayMotion(false, false) && m_nFishMotionKind == req) {
        SetFishMotionKindState(K(SpeedRule(fTraceMaxSpeed, false)));
        m_bFishMotionEnd = 1;
      }
      break;
    case FMK_SWIM_TO_STOP:
      if (start) StartRequested(10.0f, false);
      if (PlayMotion(false, false) && m_nFishMotionKind == req) {
        SetFishMotionKindState(FMK_STOP_1);
        m_bFishMotionEnd = 1;
      }
      break;
    case FMK_STOP_1:
      if (start) {
        // Must be worked out before StartRequested, as it depends on the motion being left.
        // FMK_STOP_2 and turns blend over 30; others, such as FMK_SWIM_TO_STOP, cut straight in
        // with 0.
        const bool blend = m_nFishMotionKind == FMK_STOP_2 || IsTurnMotion();
        StartRequested(blend ? 30.0f : 0.0f, false);
        if (body != nullptr) body->CalcMotionPassParmInit();
      }
      if (PlayMotion(true, false) && m_nFishMotionKind == req) {
        // Two of the possible rolls lead to FMK_STOP_2, and the same roll picks its direction: 0
        // passes false to SetRotDirection, 5 passes true. On any other roll nothing is requested
        // and FMK_STOP_1 goes on looping.
        const unsigned int r = MaxRand(10);
        if (r == 0 || r == 5) {
          SetFishMotionKindState(FMK_STOP_2);
          if (body != nullptr) body->SetRotDirection((r & 1) != 0);
        }
        m_bFishMotionEnd = 1;
      }
      break;
    case FMK_STOP_2:
      if (start) {
        StartRequested(20.0f, bRotDirection);
        if (body != nullptr) body->CalcMotionPassParmInit();
      }
      if (PlayMotion(false, false) && m_nFishMotionKind == req) {
        SetFishMotionKindState(FMK_STOP_1);
        m_bFishMotionEnd = 1;
      }
      break;
    default:
      break;
  }
}

// Runs one frame of the approach. It differs from free swimming in that turns and the swim start
// lead to the fast swim whatever fTraceMaxSpeed says, and FMK_STOP_1 never rolls for FMK_STOP_2.
void FishMotion::ControlFishMotionToLure(float fTraceMaxSpeed, bool bRotDirection, bool bStayTurn) {
  const unsigned int req = m_nFishMotionState;
  const bool start = !m_bMotionBlend && m_bMotionSetFlag;
  FOP* body = m_lpFishOperatorProc;
  switch (req) {
    case FMK_SWIM_FAST:
      if (start) {
        StartRequested(10.0f, false);
        m_nSwimFastCnt = 0;
      }
      // The counter is not raised here, so the fast swim has no 45-frame limit during the approach
      // and lasts until something else is requested.
      PlayMotion(true, false);
      break;
    case FMK_TURN_180:
    case FMK_TURN_QUICK:
    case FMK_TURN_NORMAL:
    case FMK_TURN_SLOW:
    case FMK_TURN_MORESLOW:
      if (start) TurnStart(bRotDirection, req == FMK_TURN_180 && !bStayTurn);
      if (PlayMotion(false, false) && m_nFishMotionKind == req) {
        SetFishMotionKindState(K(bStayTurn && req != FMK_TURN_180 ? FMK_STOP_1 : FMK_SWIM_FAST));
        m_bFishMotionEnd = 1;
        if (body != nullptr) body->ResetToPointDegree();
      }
      break;
    case FMK_SWIM_BEGIN:
      if (start) StartRequested(10.0f, false);
      if (PlayMotion(false, false) && m_nFishMotionKind == req) {
        SetFishMotionKindState(FMK_SWIM_FAST);
        m_bFishMotionEnd = 1;
      }
      break;
    case FMK_STOP_1:
      if (start) {
        // The end of FMK_SWIM_TO_STOP runs on into the stop without a blend; every other motion
        // blends over 30.
        StartRequested(m_nFishMotionKind == FMK_SWIM_TO_STOP ? 0.0f : 30.0f, false);
        if (body != nullptr) body->CalcMotionPassParmInit();
      }
      PlayMotion(true, false);
      break;
    case FMK_BAIT_LURE:
      if (start) {
        StartRequested(10.0f, bRotDirection);
        if (body != nullptr) {
          body->CalcMotionPassParmInit();
          body->SetTracePointKind(FOP::FTRACE_KIND_TOBAIT);
        }
      }
      if (PlayMotion(false, false) && m_nFishMotionKind == req) {
        // The cast to unsigned turns a negative lure kind into a huge number, which fails the test
        // and gives the normal swim. Without a body the answer is the severe swim.
        const bool hard = body == nullptr || static_cast<unsigned int>(body->GetNowLureKind()) < 38;
        SetFishMotionKindState(hard ? FMK_SEVERELY_SWIM : FMK_SWIM_NORMAL);
        if (body != nullptr) body->SetAfterTracePointKind(FOP::FTRACE_KIND_NO_STOP);
        m_bFishMotionEnd = 1;
      }
      break;
    case FMK_VOMIT_LURE:
      if (start) {
        StartRequested(10.0f, false);
        if (body != nullptr) {
          body->CalcMotionPassParmInit();
          body->SetTracePointKind(FOP::FTRACE_KIND_IDLE);
        }
      }
      if (PlayMotion(false, false) && m_nFishMotionKind == req) {
        SetFishMotionKindState(FMK_SWIM_NORMAL);
        m_bFishMotionEnd = 1;
      }
      break;
    case FMK_SEVERELY_SWIM:
      if (start) StartRequested(10.0f, false);
      PlayMotion(true, false);
      break;
    default:
      // The rows it shares with free swimming.
      ControlFishMotionNormal(fTraceMaxSpeed, bRotDirection, bStayTurn);
      break;
  }
}

// Runs one frame of the fight. Stamina decides between the fast and the normal swim, and side
// swims and gills washes pass through fixed chains of motions, such as FMK_LENGTH_TO_SIDE_VIM,
// FMK_SWIM_SIDE_VIM, FMK_SIDE_TO_LENGTH_VIM and then FMK_SWIM_FAST.
void FishMotion::ControlFishMotionFighting(bool bRotDirection) {
  FOP* body = m_lpFishOperatorProc;
  // Covers a gills wash or side swim that is still the current motion while the request has
  // already moved on to something else.
  if (body != nullptr && ((IsGillsWashMotion() && !IsGillsWashMotionState()) ||
                          (IsSideSwimMotion() && !IsSideSwimMotionState()))) {
    body->SetTracePointKind(FOP::FTRACE_KIND_NO_STOP);
  }
  const unsigned int req = m_nFishMotionState;
  const bool start = !m_bMotionBlend && m_bMotionSetFlag;
  const float stamina = body != nullptr ? body->GetFishStamina() : 1.0f;
  // Stamina of exactly 0 still gives the fast swim; it has to fall below 0. Without a body stamina
  // counts as 1, which also gives the fast swim.
  const auto staminaRule = [&] { return K(stamina < 0.0f ? FMK_SWIM_NORMAL : FMK_SWIM_FAST); };
  switch (req) {
    case FMK_SWIM_NORMAL:
      if (start) StartRequested(10.0f, false);
      PlayMotion(true, false);
      break;
    case FMK_SWIM_FAST:
      if (start) {
        StartRequested(10.0f, false);
        m_nSwimFastCnt = 0;
      }
      PlayMotion(true, false);
      // This does not wait for m_nFishMotionKind to match, so a tired fish drops the fast swim
      // even while its start is held back by a blend.
      if (stamina < 0.0f) {
        SetFishMotionKindState(FMK_SWIM_NORMAL);
        m_bFishMotionEnd = 1;
      }
      break;
    case FMK_SEVERELY_SWIM:
    case FMK_RIGHTLEFT_SWIM:
      if (start) {
        StartRequested(10.0f, false);
        m_nSwimFastCnt = 0;
      }
      PlayMotion(true, false);
      ++m_nSwimFastCnt;
      // On the 45th frame the severe swim eases to the fast one and the right-left swim to the
      // normal one. If stamina is below 0 by then, the fast swim's own row moves on to the normal
      // swim.
      if (m_nSwimFastCnt >= 45 && m_nFishMotionKind == req) {
        SetFishMotionKindState(req == FMK_SEVERELY_SWIM ? FMK_SWIM_FAST : FMK_SWIM_NORMAL);
        m_bFishMotionEnd = 1;
      }
      break;
    case FMK_TURN_180:
    case FMK_TURN_QUICK:
    case FMK_TURN_NORMAL:
    case FMK_TURN_SLOW:
    case FMK_TURN_MORESLOW:
      if (start) TurnStart(bRotDirection, req == FMK_TURN_180);
      if (PlayMotion(false, false) && m_nFishMotionKind == req) {
        SetFishMotionKindState(staminaRule());
        m_bFishMotionEnd = 1;
        if (body != nullptr) body->ResetToPointDegree();
      }
      break;
    case FMK_BAIT_LURE:
      // Continues the bite already playing.
      if (start) {
        m_bMotionSetFlag = 0;
        m_bFishMotionEnd = 0;
      }
      if (PlayMotion(false, false) && m_nFishMotionKind == req) {
        SetFishMotionKindState(FMK_SWIM_NORMAL);
        if (body != nullptr) body->SetAfterTracePointKind(FOP::FTRACE_KIND_NO_STOP);
        m_bFishMotionEnd = 1;
      }
      break;
    case FMK_BEFORE_GILLS_WASH:
      if (start) {
        StartRequested(10.0f, false);
        if (body != nullptr) {
          body->CalcMotionPassParmInit();
          body->SetTracePointKind(FOP::FTRACE_KIND_IDLE);
        }
      }
      if (PlayMotion(false, false) && m_nFishMotionKind == req) {
        // The wash to follow is read from m_nFishMotionGillsWashType when the lead-in ends, so
        // that field must hold one of the three washes by then.
        SetFishMotionKindState(m_nFishMotionGillsWashType);
        m_bFishMotionEnd = 1;
      }
      break;
    case FMK_GILLS_WASH_1:
    case FMK_GILLS_WASH_2:
    case FMK_GILLS_WASH_3:
      if (start) {
        StartRequested(10.0f, false);
        if (body != nullptr) body->CalcMotionPassParmInit();
      }
      if (PlayMotion(false, false) && m_nFishMotionKind == req) {
        SetFishMotionKindState(staminaRule());
        if (body != nullptr) {
          body->SetAfterTracePointKind(FOP::FTRACE_KIND_NO_STOP);
          // The first wash leaves the fish with a trace speed of 0.4, the other two with 0.02.
          body->SetTraceSpeed(req == FMK_GILLS_WASH_1 ? 0.4f : 0.02f);
        }
        m_bFishMotionEnd = 1;
      }
      break;
    case FMK_LENGTH_TO_SIDE_VIM:
    case FMK_LENGTH_TO_SIDE_WEAKNESS:
      if (start) {
        StartRequested(10.0f, false);
        if (body != nullptr) body->SetTracePointKind(FOP::FTRACE_KIND_SIDE_SWIM);
      }
      if (PlayMotion(false, false) && m_nFishMotionKind == req) {
        SetFishMotionKindState(req == FMK_LENGTH_TO_SIDE_VIM ? FMK_SWIM_SIDE_VIM : FMK_SWIM_SIDE_WEAKNESS);
        m_bFishMotionEnd = 1;
      }
      break;
    case FMK_SWIM_SIDE_VIM:
    case FMK_SWIM_SIDE_WEAKNESS:
      if (start) StartRequested(10.0f, false);
      PlayMotion(true, false);
      // The timer never wraps: a side swim of 0 frames is refused where it
      // is ordered, and a timer at 0 ends the swim.
      if (m_nSideSwimTimer > 0) --m_nSideSwimTimer;
      // The timer is lowered before it is tested, so a value of 3 runs 2, 1, 0 and ends the swim
      // on the third frame. It also runs down while the request waits for a blend; the kind test
      // then delays the ending until the side swim is the current motion.
      if (m_nSideSwimTimer == 0 && m_nFishMotionKind == req) {
        SetFishMotionKindState(req == FMK_SWIM_SIDE_VIM ? FMK_SIDE_TO_LENGTH_VIM : FMK_SIDE_TO_LENGTH_WEAKNESS);
        m_bFishMotionEnd = 1;
      }
      break;
    case FMK_SIDE_TO_LENGTH_VIM:
    case FMK_SIDE_TO_LENGTH_WEAKNESS:
      if (start) {
        StartRequested(10.0f, false);
        const unsigned int frames = GetMotionMaxNumFrame();
        if (body != nullptr && frames > 0) {
          // Spreads a random amount over the frames of the motion: a roll of 25 with 21 frames
          // gives 0.25 / 21, about 0.012 a frame. The test for frames above 0 keeps the division
          // from producing infinity.
          body->SetSideToLengthTurnValue(0.01f * static_cast<float>(MaxRand(50)) / static_cast<float>(frames));
        }
      }
      if (PlayMotion(false, false) && m_nFishMotionKind == req) {
        SetFishMotionKindState(req == FMK_SIDE_TO_LENGTH_VIM ? FMK_SWIM_FAST : FMK_SWIM_NORMAL);
        if (body != nullptr) body->SetAfterTracePointKind(FOP::FTRACE_KIND_NO_STOP);
        m_bFishMotionEnd = 1;
      }
      break;
    default:
      break;
  }
}
