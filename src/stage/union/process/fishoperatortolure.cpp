// The approach to the lure: a fish ordered to the lure looks at it, swims to
// it in look and move phases, rushes it and plays its bite motion, waits for
// the angler to set the hook, spits the lure out when the angler is late, or
// gives up. One frame per call, before the frame's steering.
#include <algorithm>
#include <cmath>

#include "stage/union/process/fishlurecalls.h"
#include "stage/union/process/fishoperatorproc.h"
#include "stage/union/process/fishoperatorvec.h"
#include "system/calc.h"
#include "system/random.h"

namespace {

using fishop::kEps;
constexpr float kShortOfLure = 3.0f;     // the move phase aims this far short of the lure
constexpr float kLookTurnAngle = 20.0f;  // degrees; less is straight enough to swim
// Cap on a single turn request: a lure 150 degrees off asks for 90 first, and the rest is measured
// again once the turn motion is over.
constexpr float kMaxTurn = 90.0f;
constexpr float kNearPoint = 15.0f;
constexpr uint32_t kNearLookFrames = 16;
constexpr uint16_t kHookingWindow = 90;
constexpr uint8_t kHardVomitFrames = 15;
constexpr uint32_t kDisappointedFrames = 60;

using fishop::NearZero;
// Tests x and z separately against kEps and ignores height, so a vertical vector counts as having
// no horizontal part.
bool NearZeroXZ(const POINT3D& v) { return std::fabs(v.x) < kEps && std::fabs(v.z) < kEps; }

// The horizontal angle between two directions in degrees, 0 when either has
// no horizontal part.
float HorizontalAngle(const POINT3D& a, const POINT3D& b) {
  if (NearZeroXZ(a) || NearZeroXZ(b)) return 0.0f;
  POINT2D u(a.x, a.z), v(b.x, b.z);
  Normalize(&u);
  Normalize(&v);
  return FishOperatorProc::CalcDiffAngle(u, v);
}

// The heading's horizontal part rescaled to go with its height, so it stays
// a unit vector.
void Renormalise(POINT3D* d) {
  // Height is kept and x and z are scaled: with y = 0.6 the horizontal length becomes 0.8. A
  // vertical heading has no horizontal direction to scale and is left as it is.
  const float h = std::sqrt(d->x * d->x + d->z * d->z);
  if (h < kEps) return;
  // The clamp to 0 keeps a height slightly beyond 1 from giving the square root a negative number.
  const float want = std::sqrt(std::fmax(0.0f, 1.0f - d->y * d->y));
  d->x *= want / h;
  d->z *= want / h;
}

}  // namespace

// The strike distance grows with speed: at 0.5 the mouth must be within 3 units of the lure's
// centre. At speed 0 the test fails at any distance.
bool FishOperatorProc::CheckToBaitLure() const {
  return GetFishMouthToLureCenterDistance() < 6.0f * m_fTraceSpeed;
}

// Runs one step of the approach per call; a step change made here takes effect on the next call.
// The steps that need the lure do nothing while its position is unavailable, so the approach holds
// where it is.
void FishOperatorProc::OperateFishTransToLure() {
  FishMotion* fm = m_smpFishMotion.get();
  const POINT3D F = GetFishPosition();
  const float c = m_fTraceSpeedCorrection, s = GetScale();

  POINT3D L;
  const bool haveLure = LurePosition(&L);
  POINT3D U = m_FishDirection;
  float dist = 0.0f;
  if (haveLure) {
    const POINT3D V = SubPoint3D(L, F);
    dist = std::sqrt(V.x * V.x + V.y * V.y + V.z * V.z);
    // A lure on the fish itself gives no direction: the fish keeps its own.
    if (dist >= kEps && std::isfinite(dist)) U = MulPoint3D(V, 1.0f / dist);
  }
  U.w = 1.0f;

  // Sets the trace point again just when some axis has moved by kEps or more, so a resting lure
  // does not cause a new SetTracePoint call each frame.
  const auto aimAt = [this](const POINT3D& P) {
    if (std::fabs(P.x - m_TracePoint.x) >= kEps || std::fabs(P.y - m_TracePoint.y) >= kEps ||
        std::fabs(P.z - m_TracePoint.z) >= kEps)
      SetTracePoint(P, 0.0f, 0.0f, 0.0f);
  };
  // Guards the turn requests: no new angle or side is written while a turn is running or the fish
  // is in FMK_STOP_2.
  const auto stillOrTurning = [this, fm]() {
    return m_nFishMotionKind == FMK_STOP_2 || (fm != nullptr && fm->IsTurnMotionState());
  };
  // The sign of the horizontal cross product picks the side: heading +x with the lure toward +z
  // gives 1, heading +z with the lure toward +x gives 0. Dead ahead or dead behind gives 1.
  const auto turnSide = [this](const POINT3D& to) {
    m_bAfterSetRotDirection = m_FishDirection.x * to.z - m_FishDirection.z * to.x >= 0.0f ? 1 : 0;
  };
  // Sets the speed ceiling from how well the heading fits the trace point and how far away D is.
  // It also stores the direction in m_PrevTraceVector, which the giving-up steps read later.
  const auto speedCeiling = [&](float D) {
    POINT3D T = SubPoint3D(m_TracePoint, F);
    // On the trace point itself there is no direction, so the last one stands in.
    if (NearZero(T)) T = m_PrevTraceVector;
    if (!NearZero(T)) Normalize(&T);
    T.w = 1.0f;
    m_PrevTraceVector = T;
    // Mean of the horizontal and vertical misalignment. Under 10 degrees gives full speed even
    // close up; otherwise a distance under 60 gives the minimum.
    const float comp = (HorizontalAngle(T, m_FishDirection) + m_fToPointDegree_YZ) / 2.0f;
    float r;
    if (comp < 10.0f) {
      r = 1.0f;
    } else if (comp > 90.0f || D < 60.0f) {
      r = 0.0f;
    } else {
      // Half the weight is angle, half distance: comp 40 and D 105 give 0.25 + 0.25 = 0.5, so the
      // target is 0.41 * c * s.
      r = 0.5f * (1.0f - std::fmin(comp / 80.0f, 1.0f)) + 0.5f * std::clamp((D - 60.0f) / 90.0f, 0.0f, 1.0f);
      r = std::fmin(r, 1.0f);
    }
    const float target = (0.02f + 0.78f * r) * c * s;
    if (target < m_fTraceMaxSpeed) {
      // The ceiling rises at once but falls gradually, and not below the value for r = 0. Speeds
      // scale with c * s and this step with its square, so changing one factor alone alters how
      // the slowdown feels.
      m_fTraceMaxSpeed = std::fmax(m_fTraceMaxSpeed - 0.04f * (c * s) * (c * s), 0.02f * c * s);
    } else {
      m_fTraceMaxSpeed = target;
    }
  };

  switch (m_nFishToLureTransStep) {
    case FISH_TOLURE_TRANS_LOOK:
      if (!haveLure) break;
      if (std::fabs(m_fTraceSpeed) >= kEps) {
        // Still gliding: it only counts as arrived when it touches the bed.
        if (m_bHitAtari) m_bTracePointArrival = 1;
        break;
      }
      // A point just 0.1 ahead toward the lure gives the fish a direction to face without sending
      // it anywhere.
      SetTracePoint(AddPoint3D(F, MulPoint3D(U, 0.1f)), 0.0f, 0.0f, 0.0f);
      MatchFishDirectionY(U.y);
      if (!stillOrTurning()) {
        const float a = std::fmin(HorizontalAngle(U, m_FishDirection), kMaxTurn);
        turnSide(U);
        if (a > kLookTurnAngle) {
          m_fToPointDegree_XZ = a;
          m_bSetTransPassTurn = 1;
        }
      }
      // Must follow MatchFishDirectionY, since x and z are rescaled to suit the height the heading
      // has by then.
      Renormalise(&m_FishDirection);
      break;

    case FISH_TOLURE_TRANS_TOLURE: {
      if (!haveLure) break;
      // Negative when the lure is nearer than 3 units: at distance 2 the aim point lies 1 unit
      // behind the fish, away from the lure.
      const float D = dist - kShortOfLure;
      aimAt(AddPoint3D(F, MulPoint3D(U, D)));
      // Comes after aimAt so that the ceiling is worked out for this frame's trace point.
      speedCeiling(D);
      if (m_nFishToLureMoveStep == FISH_TOLURE_MOVE_LOOK) {
        MatchFishDirectionY(U.y);
        if (!stillOrTurning()) {
          float a = HorizontalAngle(U, m_FishDirection);
          if (a < kLookTurnAngle) {
            // Beyond 15 units the fish sets off as soon as it faces the lure. Nearer, 16 calls are
            // counted and the 17th lets it go; calls spent turning are not counted.
            bool go = GetToTracePointDistance() > kNearPoint;
            if (!go) {
              // Near its point the fish looks a while before it moves.
              if (m_nToLureMoveTimer >= kNearLookFrames) {
                go = true;
              } else {
                ++m_nToLureMoveTimer;
              }
            }
            if (go) {
              m_nTracePointKind = FTRACE_KIND_TO_STAY;
              m_nFishToLureMoveStep = FISH_TOLURE_MOVE_TOLURE;
            }
          } else {
            a = std::fmin(a, kMaxTurn);
            turnSide(U);
            m_fToPointDegree_XZ = a;
            m_bSetTransPassTurn = 1;
          }
        }
        Renormalise(&m_FishDirection);
      } else if (fm != nullptr && fm->IsStayMotionState()) {
        m_nTracePointKind = FTRACE_KIND_IDLE;
        m_nFishToLureMoveStep = FISH_TOLURE_MOVE_LOOK;
        m_nToLureMoveTimer = 0;
      }
      break;
    }

    case FISH_TOLURE_TRANS_TOBAIT:
      if (!haveLure) break;
      speedCeiling(dist);
      // On the strike, the lure's points and the bite sphere's centre are recorded at the same
      // moment as the bite motion starts. Until then the fish keeps aiming at the lure itself, not
      // short of it.
      if (CheckToBaitLure()) {
        if (fm != nullptr) fm->SetFishMotionKindState(static_cast<FishMotion::FISH_MOTION_KIND>(FMK_BAIT_LURE));
        m_nFishToLureTransStep = FISH_TOLURE_TRANS_STILL_TOBAIT_MOMENT;
        LurePoints(&m_PrevLureFrontPos, &m_PrevLureCenterPos, &m_PrevLureBackPos);
        m_PrevFishBiteLureJudgeCenter = CalcFishBiteJudgeSphereCenterPos();
        m_bBaitLureMovebySpeed = 1;
        m_nBiteStartTimer = 1000;
      } else {
        aimAt(L);
      }
      break;

    case FISH_TOLURE_TRANS_STILL_TOBAIT_MOMENT:
      if (haveLure) aimAt(L);
      break;

    case FISH_TOLURE_TRANS_BAIT_MOTION_WAIT:
      // Holds until the bite motion is over, then goes back to the approach for another try.
      if (m_nFishMotionKindState == FMK_BAIT_LURE) break;
      if (HardLure() && fm != nullptr) fm->SetFishMotionKindState(static_cast<FishMotion::FISH_MOTION_KIND>(FMK_SWIM_NORMAL));
      m_nFishToLureTransStep = FISH_TOLURE_TRANS_TOLURE;
      SetAfterTracePointKind(FTRACE_KIND_TO_STAY);
      break;

    case FISH_TOLURE_TRANS_WAIT_HOOKING:
      OperateHookingWait();
      break;

    case FISH_TOLURE_TRANS_DISAPOINTED:
      m_nTracePointKind = FTRACE_KIND_TO_STAY;
      m_nFishToLureTransStep = FISH_TOLURE_TRANS_DISAPOINTED_WAIT;
      m_wFishDisappointedWaitTimer = kDisappointedFrames;
      break;

    case FISH_TOLURE_TRANS_DISAPOINTED2: {
      const float k = static_cast<float>(MaxRand(101));
      // Straight back, level: a heading with no horizontal part takes the
      // last direction the fish swam in.
      POINT3D h(m_FishDirection.x, 0.0f, m_FishDirection.z, 1.0f);
      if (NearZeroXZ(h)) h = POINT3D(m_PrevTraceVector.x, 0.0f, m_PrevTraceVector.z, 1.0f);
      // Last resort, so that Normalize is not given a zero vector.
      if (NearZeroXZ(h)) h = POINT3D(0.0f, 0.0f, 1.0f, 1.0f);
      Normalize(&h);
      h.w = 1.0f;
      // The point lies at least 50 units behind; k = 50 makes it 75.
      SetTracePoint(AddPoint3D(F, MulPoint3D(h, -50.0f * (1.0f + k / 100.0f))), 0.0f, 0.0f, 0.0f);
      m_nTracePointKind = FTRACE_KIND_TO_STAY;
      m_fTraceMaxSpeed = 0.4f;
      m_fTraceAccelerate = 0.024f * (c * s) * (c * s);
      m_fTraceDecelerate = 0.008f * (c * s) * (c * s);
      m_nFishToLureTransStep = FISH_TOLURE_TRANS_DISAPOINTED2_WAIT;
      break;
    }

    case FISH_TOLURE_TRANS_DISAPOINTED_WAIT:
      if (m_wFishDisappointedWaitTimer > 0) --m_wFishDisappointedWaitTimer;
      // The 60th call ends the wait. A timer already at 0 ends it at once, and the guard above
      // keeps it from wrapping.
      if (m_wFishDisappointedWaitTimer == 0) FishNormalStateInit();
      break;

    case FISH_TOLURE_TRANS_DISAPOINTED2_WAIT:
      // Ends on arrival or when the touched surface faces against the swimming direction: a normal
      // of (0, 1, 0) stops a fish heading down, but not one heading up.
      if (m_bTracePointArrival ||
          (m_bHitAtari && m_Normal.x * m_PrevTraceVector.x + m_Normal.y * m_PrevTraceVector.y +
                                  m_Normal.z * m_PrevTraceVector.z <
                              0.0f))
        FishNormalStateInit();
      break;

    default:
      break;
  }
}

// Handles the time between bite and outcome. Waiting leads to FISH_HOOK_OFF by timeout;
// FISH_HOOK_ON is acted on here but not set here.
void FishOperatorProc::OperateHookingWait() {
  FishMotion* fm = m_smpFishMotion.get();
  const POINT3D F = GetFishPosition();
  if (fm != nullptr && fm->IsFishMotionEnd()) {
    POINT3D d = m_FishDirection;
    // Above the surface a rising heading is mirrored downward, so the far point leads back into
    // the water.
    if (m_bOverWaterSurface && d.y > 0.0f) d.y = -d.y;
    SetTracePoint(AddPoint3D(F, MulPoint3D(d, 1000.0f)), 0.05f, 0.0f, 0.0f);
    if (!m_bBaitLureMovebySpeed) m_fTraceSpeed = 0.25f * GetScale();
  }
  const bool hard = HardLure();
  LureOperatorProc* l = m_lpLureOperatorProc;
  switch (m_nFishHookState) {
    case FISH_HOOK_WAIT:
      ++m_ushHookingWaitTimer;
      // The 90th waiting call closes the window; the lure is spat out on the call after it.
      if (m_ushHookingWaitTimer >= kHookingWindow) m_nFishHookState = FISH_HOOK_OFF;
      break;
    case FISH_HOOK_ON:
      m_nFishState = FISH_STATE_FIGHTING;
      // Resets the step so that a later approach begins with a look.
      m_nFishToLureTransStep = FISH_TOLURE_TRANS_LOOK;
      ChangeLurePosbyHookOn();
      if (hard && fm != nullptr) fm->SetFishMotionKindState(static_cast<FishMotion::FISH_MOTION_KIND>(FMK_SWIM_NORMAL));
      break;
    case FISH_HOOK_OFF: {
      // Too late: the fish spits the lure out; a soft lure goes with a
      // motion of its own.
      if (!hard && fm != nullptr) fm->SetFishMotionKindState(static_cast<FishMotion::FISH_MOTION_KIND>(FMK_VOMIT_LURE));
      if (l != nullptr) l->SetLureRetrieveMode();
      LureEnableLineUpdate(true);
      m_bEnableLineUpdate = 0;
      m_bBiteLure = 0;
      m_bGulpLure = 0;
      if (hard) m_FishBaitLure = FISH_BAIT_LURE_VOMIT;
      if (l != nullptr) {
        l->SetFishBiteLureFlag(false);
        fishlure::EnableLure(l, true);
        if (hard) {
          POINT3D pos = F, dir = m_FishDirection;
          l->SetFishVomitLurePos(pos, dir);
        }
      }
      if (hard) m_byHardLureVomitWaitTimer = kHardVomitFrames;
      m_nFishHookState = FISH_HOOK_VOMIT_MOTION_WAIT;
      break;
    }
    case FISH_HOOK_VOMIT_MOTION_WAIT:
      if (hard) {
        if (m_byHardLureVomitWaitTimer > 0) --m_byHardLureVomitWaitTimer;
        if (m_byHardLureVomitWaitTimer == 0) {
          if (fm != nullptr) fm->SetFishMotionKindState(static_cast<FishMotion::FISH_MOTION_KIND>(FMK_SWIM_NORMAL));
          SetTraceSpeed(0.0f);
          FishNormalStateInit();
          // Set after FishNormalStateInit so that the look step stands whatever that call leaves
          // behind.
          m_nFishToLureTransStep = FISH_TOLURE_TRANS_LOOK;
        }
      } else if (m_nFishMotionKind != FMK_VOMIT_LURE) {
        SetTraceSpeed(0.0f);
        FishNormalStateInit();
        m_nFishToLureTransStep = FISH_TOLURE_TRANS_LOOK;
      }
      break;
    default:
      break;
  }
}
