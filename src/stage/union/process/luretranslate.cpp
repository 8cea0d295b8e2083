// The lure's translation for one frame, by rig: without a sinker (the lure
// on the line), with the sinker ahead of the lure on the line (Texas,
// Carolina, split shot: the lure trails on a leader) and with the sinker
// below the lure (drop shot: the sinker hangs on a dropper).
//
// Each body has a physical target, which the line holds on a sphere of the
// line's length about the rod tip, and a shown position (its frame), which
// eases 5% a frame after the target and snaps within 0.01. Under water a
// body has no speed of its own: it drifts by its table value and is moved
// by the pull the scene hands in; only the fall through the air builds up
// speed.
//
// Our choices where the plain reading would go wrong:
// - no normalisation divides by a vector below 0.0001 in every component:
//   a body at the rod tip hangs straight below it;
// - a missed sphere crossing projects the body onto the sphere;
// - the vibration lure's slow-down zone is measured as depth below the
//   water level, not as a height;
// - the trailing lure's and the drop-shot sinker's displacements are taken
//   from their shown positions at the start of the frame.
#include <cmath>

#include "stage/union/classes/luremodelcreator.h"
#include "stage/union/classes/luremotion.h"
#include "stage/union/process/lureoperatorproc.h"
#include "stage/union/process/lurevector.h"
#include "system/calc.h"
#include "system/mathlib.h"
#include "system/matrix.h"

using namespace lurevec;

namespace {

constexpr float kGravityStep = 0.10888889f;  // the air fall's speed-up a frame
constexpr float kAirFloor = 3.0f;            // a falling target stops this far below the water
constexpr float kStillFrames = 15.0f;
constexpr float kSideActionYaw = 1.0471976f;  // 60°
constexpr float kNoBed = 1000.0f;
constexpr float kProbeLength = 250.0f;
constexpr float kStayUnderWaterAngle = 1.4835298f;  // 85°
constexpr float kFullTurn = 6.28318530718f;
constexpr float kVibrationSlowDepth = -70.0f;
constexpr float kVibrationSlopeDepth = -75.0f;
constexpr float kBeadsBehind = 0.27f;
constexpr float kSwivelBehind = 0.35f;
constexpr float kDropShotSinkerLength = 0.855f;

bool IsZero(float f) { return std::fabs(f) < LureOperatorProc::kZeroVector; }
bool IsZero(const POINT3D& v) { return IsZero(v.x) && IsZero(v.y) && IsZero(v.z); }
bool IsVibration(LURE_KIND k) { return k == LK_VIBRATION_N || k == LK_VIBRATION_A; }
bool IsSoftBait(LURE_KIND k) { return static_cast<unsigned int>(k) >= LK_SOFTBAIT_START; }

// v turned about the world's vertical by the yaw angle, through a
// translation row as the matrices turn points.
POINT3D Yawed(const POINT3D& v, float yaw) {
  Matrix m;
  m.CreateTransposedYawMatrix(yaw);
  const float(*e)[4] = m.m_element;
  return POINT3D(v.x * e[0][0] + v.y * e[1][0] + v.z * e[2][0], v.x * e[0][1] + v.y * e[1][1] + v.z * e[2][1],
                 v.x * e[0][2] + v.y * e[1][2] + v.z * e[2][2], 1.0f);
}

// A unit vector, or straight down when the vector is too short to have a
// direction.
POINT3D DirectionOrDown(const POINT3D& v) {
  if (IsZero(v)) return POINT3D(0.0f, -1.0f, 0.0f, 1.0f);
  return Normalized(v);
}

}  // namespace

// ---- shared pieces

LUREINFO LureOperatorProc::GetLureInfo() const {
  if (m_smpLureModelCreator == nullptr) return LUREINFO{0, 0, LR_TOP, 0, 0, 0, 0, 0, 0};
  return m_smpLureModelCreator->GetLureInfo();
}

void LureOperatorProc::DriftAirFall(POINT3D* lpTarget, float fShownY) {
  const float w = m_fWaterSurface_Y + m_fWaterSurface_Offset_Y;
  if (fShownY > w) {
    lpTarget->y += m_fFallSpeedbyGravity;
    if (lpTarget->y < w - kAirFloor) lpTarget->y = w - kAirFloor;
    m_fFallSpeedbyGravity -= kGravityStep;
  } else {
    m_fFallSpeedbyGravity = 0.0f;
  }
}

void LureOperatorProc::CountStillFrames(float fLen) {
  if (!IsZero(fLen)) {
    m_bLureMoved = 1;
    m_nLureNoMoveTimer = 0;
  } else if (m_bLureMoved != 0) {
    ++m_nLureNoMoveTimer;
    if (static_cast<float>(m_nLureNoMoveTimer) >= kStillFrames) m_bLureMoved = 0;
  }
}

POINT3D LureOperatorProc::ProjectOnSphere(const POINT3D& p, float fRadius) const {
  return Add(m_RodEdgePos, Scale(DirectionOrDown(Sub(p, m_RodEdgePos)), fRadius));
}

bool LureOperatorProc::CrossSphere(POINT3D* lpP, const POINT3D& dir, float fRadius) const {
  if (IsZero(dir)) return false;
  POINT3D a1, a2;
  if (!CalcCrossPointSpheretoLine(m_RodEdgePos, fRadius, dir, *lpP, &a1, &a2)) return false;
  *lpP = GetNearPoint(*lpP, a1, a2);
  return true;
}

void LureOperatorProc::SurfaceRule(POINT3D* lpP, POINT3D R, float fRadius) const {
  const float w = m_fWaterSurface_Y + m_fWaterSurface_Offset_Y;
  if (lpP->y > w && m_RodEdgePos.y - w < fRadius) {
    lpP->y = w;
    R.y = 0.0f;
    CrossSphere(lpP, R, fRadius);
  }
}

void LureOperatorProc::HoldAtLevel(POINT3D* lpP, const POINT3D& S, const POINT3D& Q, float M, bool bFloor,
                                   float fRadius) const {
  POINT3D& P = *lpP;
  POINT3D D = Sub(Q, P);
  const bool beyond = bFloor ? P.y < M : P.y > M;
  const bool crossing = bFloor ? Q.y < M : Q.y > M;
  if (!beyond && !crossing) {
    P = Q;
    return;
  }
  if (!beyond) {
    // Stopped on the level where the pull reaches it.
    P.y = M;
    P.x = S.x + D.x * (M - S.y) / D.y;
    P.z = S.z + D.z * (M - S.y) / D.y;
  }
  // Level along the line sphere instead.
  D.y = 0.0f;
  if (!CrossSphere(&P, D, fRadius)) P = ProjectOnSphere(P, fRadius);
}

void LureOperatorProc::RetrieveUnderCeiling(POINT3D* lpP, const POINT3D& S, const POINT3D& v, float M,
                                            float fRadius) const {
  POINT3D Q = *lpP;
  if (!CrossSphere(&Q, v, fRadius)) {
    *lpP = ProjectOnSphere(*lpP, fRadius);
    return;
  }
  const float dy = Q.y - lpP->y;
  // A body may always be pulled down; pulled up it stays under M.
  if (dy < 0.0f || IsZero(dy)) {
    *lpP = Q;
  } else {
    HoldAtLevel(lpP, S, Q, M, false, fRadius);
  }
}

bool LureOperatorProc::TautLine(float fDist, float fSlackLimit, float fLength, float* lpPull) {
  if (fDist <= fSlackLimit) {
    // A twitch on a slack line waits for the line to tighten.
    if (m_bRodAction != 0) m_bRodActionLateFlag = 1;
    m_bRodAction = 0;
    return false;
  }
  if (m_bRodActionLateFlag != 0) {
    m_bRodAction = 1;
    m_bRodActionLateFlag = 0;
  }
  if (m_bRodAction != 0 && fDist > fLength) {
    m_bLureMoved = 1;
    *lpPull = fDist - fLength;
  }
  return true;
}

void LureOperatorProc::EaseShownLure(const POINT3D& P, bool bMotionPass) {
  // During a motion pass the pass's own start point is what eases.
  const POINT3D& prev = bMotionPass ? m_PrevLureBeginTrans : m_PrevLurePos;
  const POINT3D eased = EaseShown(P, prev);
  m_LureMoveValue = Sub(eased, prev);
  if (bMotionPass) {
    m_BeginTrans = eased;
  } else {
    SetLurePos(eased);
  }
}

void LureOperatorProc::FallShown(float* lpY) {
  const float w = m_fWaterSurface_Y + m_fWaterSurface_Offset_Y;
  if (*lpY > w) {
    *lpY += m_fFallSpeedbyGravity;
    m_fFallSpeedbyGravity -= kGravityStep;
  } else {
    m_fFallSpeedbyGravity = 0.0f;
  }
}

POINT3D LureOperatorProc::EaseShown(const POINT3D& target, const POINT3D& prev) {
  const POINT3D d = Sub(target, prev);
  if (Length(d) <= 0.01f) return target;
  return Add(prev, Scale(d, 0.05f));
}

void LureOperatorProc::RodAngle(const POINT3D& from) {
  const POINT3D toTip = Sub(m_RodEdgePos, from);
  const float dist = Length(toTip);
  const POINT3D u = Normalized(toTip);
  // The divisor is 1 − u.y², not its root, so the angle grows faster than
  // the line's true slope: 85° here is about 73° of the line.
  const float a = std::atan(std::fabs(u.y) / (1.0f - u.y * u.y));
  const float limit = m_smpLureModelCreator != nullptr ? m_smpLureModelCreator->GetLureUnderSlopeStartToRodEdgeRadian()
                                                       : 0.0f;
  if (m_nRigKind == RK_UNWEIGHTED_RIG || m_nRigKind == RK_JIGHEAD_RIG) {
    if (dist + 0.01f < m_fNowLineLength) {
      m_bLureUnderSlope = 0;
    } else {
      m_bLureStayUnderWater = (a > kStayUnderWaterAngle && !IsSoftBait(m_nLureKind)) ? 1 : 0;
      m_bLureUnderSlope = (limit != 0.0f && a > limit) ? 1 : 0;
    }
    if (IsVibration(m_nLureKind)) {
      const float w = m_fWaterSurface_Y + m_fWaterSurface_Offset_Y;
      m_bLureUnderSlope = (from.y - w < kVibrationSlopeDepth) ? 1 : 0;
    }
    return;
  }
  if (dist + 0.01f < m_fNowLineLength) return;
  m_bLureStayUnderWater = (a > kStayUnderWaterAngle && !IsSoftBait(m_nLureKind)) ? 1 : 0;
  m_bLureUnderSlope = a > limit ? 1 : 0;
}

void LureOperatorProc::ProbeUnderLure() {
  m_fUnderHitDistance = kNoBed;
  if (m_bEnableAtari != 0 && IsEnable() && GetAtariInfo2(POINT3D(0.0f, -kProbeLength, 0.0f, 1.0f))) {
    m_fUnderHitDistance = LurePos().y - m_UnderHitCrossPos.y;
  }
}

// ---- without a sinker

void LureOperatorProc::TransNormalState() {
  const LUREINFO info = GetLureInfo();
  const RIGINFO rig = LureModelCreator::GetRigInfo(m_nRigKind);
  const float w = m_fWaterSurface_Y + m_fWaterSurface_Offset_Y;
  const float L = m_fNowLineLength;
  POINT3D P = m_LureTargetPos;
  const POINT3D S = P;

  // 1. Drift towards the stop level.
  const float stop = w + info.m_fStopDepth;
  float drift = 0.0f;
  if (info.m_fFreeValue >= 0.0f) {
    if (P.y < stop) drift = std::fmin(stop - P.y, info.m_fFreeValue);
  } else if (P.y >= stop) {
    drift = m_nRigKind == RK_JIGHEAD_RIG ? rig.m_fFallingValue : info.m_fFreeValue;
    // Less than one step above the stop level: land on it.
    if (stop - P.y > drift) drift = stop - P.y;
  }
  if (IsVibration(m_nLureKind) && P.y - w < kVibrationSlowDepth) {
    // Between 70 and the stop depth the sinking slows to nothing; below
    // the stop depth it turns into rising.
    drift = info.m_fFreeValue * ((P.y - w) - info.m_fStopDepth) / (kVibrationSlowDepth - info.m_fStopDepth);
  }
  if (m_bLureMoved != 0) {
    drift *= info.m_fRateOfRetrieve;
    if (IsSoftBait(m_nLureKind) && m_nRigKind == RK_UNWEIGHTED_RIG) drift = 0.0f;
  }
  P.y += drift;

  // 2. The fall through the air, judged by the shown lure.
  DriftAirFall(&P, LurePos().y);

  // 3. Still frames.
  POINT3D v = m_LureMoveVector;
  const float len = Length(v);
  CountStillFrames(len);

  // 4. A diver's pull points its dive angle further down, same length.
  if (!IsZero(info.m_fSinkRate) && !IsZero(len - v.y)) {
    float pitch = 0.0f;
    if (!IsZero(v.y)) {
      const float sine = std::fmax(-1.0f, std::fmin(1.0f, v.y / len));
      pitch = static_cast<float>(LutArcSin(sine) & 0x3FF) * kFullTurn / 1024.0f;
    }
    pitch -= info.m_fSinkRate;
    if (pitch < 0.0f) RoundAngleElement(&pitch);
    const unsigned int index = static_cast<unsigned int>(static_cast<int>(pitch * 1024.0f / kFullTurn)) & 0x3FFu;
    const float sn = LutSin(index);
    const float cs = std::sqrt(std::fmax(0.0f, 1.0f - sn * sn));
    const POINT3D flat = Normalized(POINT3D(v.x, 0.0f, v.z, 1.0f));
    v = POINT3D(len * cs * flat.x, len * sn, len * cs * flat.z, 1.0f);
  }
  // 5. The scene's carried-over movement.
  v = Add(v, m_LureInertiaMove);
  float pull = 0.0f;

  const bool side = m_bLureLRActionFlag != 0;
  const float yaw = m_bLureActionLeft != 0 ? kSideActionYaw : -kSideActionYaw;
  if (len != 0.0f) {
    // 6. Retrieve: along the pull to the line sphere, held by the depth
    // limit (divers) or the water level (the others).
    m_bPencilBaitAfterActionCorrection = 0;
    pull = len;
    if (side && m_bRodAction != 0) v = Yawed(v, yaw);
    POINT3D Q = P;
    if (!CrossSphere(&Q, v, L)) {
      P = ProjectOnSphere(P, L);
    } else {
      const float dy = Q.y - P.y;
      const float M = w + info.m_fLimitDepth;
      const bool dives = !IsZero(info.m_fSinkRate);
      if (dy < 0.0f && !IsZero(dy) && dives) {
        HoldAtLevel(&P, S, Q, M, true, L);
      } else if (dy >= 0.0f && !IsZero(dy) && !dives) {
        HoldAtLevel(&P, S, Q, M, false, L);
      } else {
        P = Q;
      }
    }
  } else {
    // 7. No retrieve: a twitch on a slack line waits for the line to
    // tighten; a taut line drags the lure to the sphere.
    POINT3D R = Sub(P, m_RodEdgePos);
    if (TautLine(Length(R), L, L, &pull)) {
      if (side && m_bRodAction != 0) {
        R = Yawed(R, yaw);
        if (CrossSphere(&P, R, L)) SurfaceRule(&P, R, L);
      } else {
        P = ProjectOnSphere(P, L);
        SurfaceRule(&P, R, L);
      }
    }
  }
  m_LureTargetPos = P;

  // 8. The tail: the movement made, the shown lure, the bed, the flags.
  m_LureMoveVector = Sub(P, S);
  EaseShownLure(P, IsLureMotionPass() && m_smpLureMotion->GetLureMotionKindState() == LureMotion::LMK_ACTION);
  m_fLureMoveValue = Length(m_LureMoveValue);
  SetLureSoundEffect();
  ProbeUnderLure();
  m_fLureSlopeValue += 0.2f * (pull - m_fLureSlopeValue);
  RodAngle(P);
  SetLureEffect();
  CalcLureDirection(m_fLureSlopeValue);
}

// ---- the sinker ahead of the lure

void LureOperatorProc::TransUpSinkerState() {
  const LUREINFO info = GetLureInfo();
  const RIGINFO rig = LureModelCreator::GetRigInfo(m_nRigKind);
  const float base = m_smpLureModelCreator != nullptr ? m_smpLureModelCreator->GetSinkerToLureLineLength() : 0.0f;
  const float w = m_fWaterSurface_Y + m_fWaterSurface_Offset_Y;
  const float L = m_fNowLineLength;
  MeshFrame* sinker = m_smpRigMeshFrame;
  POINT3D K = m_SinkerTargetPos;
  const POINT3D SK = K;
  float& G = m_fBulletSinkerFallingLineLength;
  const auto shownSinker = [&]() { return sinker != nullptr ? sinker->t : K; };

  // 1-3. The sinker sinks by its rig's value and falls through the air.
  K.y += rig.m_fFallingValue * (m_bLureMoved != 0 ? info.m_fRateOfRetrieve : 1.0f);
  DriftAirFall(&K, shownSinker().y);
  const POINT3D v = m_LureMoveVector;
  const float len = Length(v);
  CountStillFrames(len);

  float pull = 0.0f;
  if (len != 0.0f) {
    pull = len;
    if (G != 0.0f) {
      // 4a. An open bullet gap closes while the line is reeled; the sinker
      // does not follow the line on such a frame.
      m_fBulletSinkerFallingTargetLineLength = L - Length(Sub(m_RodEdgePos, shownSinker()));
      G += 0.01f * (m_fBulletSinkerFallingTargetLineLength - G);
      if (G < 0.1f) G = 0.0f;
      m_fLureToSinkerLineLength = G + base;
    } else {
      // 4b. Along the pull to the sphere, held under the water level.
      RetrieveUnderCeiling(&K, SK, v, w + info.m_fLimitDepth, L);
    }
  } else {
    // 5. No retrieve: a taut line holds the sinker at L − G from the tip.
    POINT3D R = Sub(K, m_RodEdgePos);
    if (TautLine(Length(R), L - G, L, &pull)) {
      K = ProjectOnSphere(K, L - G);
      SurfaceRule(&K, R, L - G);
      // A bullet sinker falling fast on a taut line slides down it: the gap
      // opens, by at most a fifth of the line.
      if (m_nRigKind == RK_TEXAS_RIG && G < L / 5.0f && m_PrevSinkerMoveValue.y < -0.2f) {
        G += 0.004f;
        m_fLureToSinkerLineLength = G + base;
      }
    }
  }
  m_SinkerTargetPos = K;

  // 6. The shown sinker.
  m_SinkerMoveVector = Sub(K, SK);
  if (IsLureMotionPass()) {
    const POINT3D eased = EaseShown(K, m_PrevSinkerBeginTrans);
    m_SinkerMoveValue = Sub(eased, m_PrevSinkerBeginTrans);
    m_BeginTrans = eased;
  } else {
    const POINT3D eased = EaseShown(K, m_PrevSinkerPos);
    m_SinkerMoveValue = Sub(eased, m_PrevSinkerPos);
    if (sinker != nullptr) sinker->t = eased;
  }
  // 7. The motion's own displacement.
  if (m_smpLureMotion != nullptr && IsLureMotionPass()) {
    CalcTransRotMotionPass(GetLureMotionFrameCtr());
    m_bAlreadyCalcMotionPass = 1;
    if (m_smpLureMotion->GetLureMotionKindState() != LureMotion::LMK_ACTION) {
      m_SinkerTargetPos = Add(shownSinker(), Sub(m_SinkerTargetPos, m_BeginTrans));
    }
  }
  // 8-9. The bed under the sinker and its collision.
  m_fUnderHitSinkerDistance = kNoBed;
  {
    const POINT3D at = shownSinker();
    const POINT3D start(at.x, at.y + 0.1f, at.z, 1.0f);
    const POINT3D end(at.x, at.y - kProbeLength, at.z, 1.0f);
    if (GetSinkerAtariInfo(start, end)) m_fUnderHitSinkerDistance = Length(Sub(start, m_UnderHitSinkerCrossPos));
  }
  CheckSinkerAtari();
  m_fSinkerMoveValue = Length(m_SinkerMoveValue);
  // 10-13. The bed under the lure, the eased pulls, the rod angle, the
  // sinker's heading.
  ProbeUnderLure();
  m_fLureSlopeValue += 0.05f * (pull - m_fLureSlopeValue);
  m_fSinkerSlopeValue += 0.05f * (pull - m_fSinkerSlopeValue);
  RodAngle(m_SinkerTargetPos);
  CalcLureSinkerDirection(m_fSinkerSlopeValue);
  // 14. Bead and swivel behind the sinker.
  const POINT3D at = shownSinker();
  if (m_smpBeadsMeshFrame != nullptr) {
    m_BeadsDirection = Normalized(m_SinkerDirection);
    m_smpBeadsMeshFrame->t = Sub(at, Scale(m_BeadsDirection, kBeadsBehind));
  }
  if (m_smpSwivelMeshFrame != nullptr) {
    m_SwivelDirection = Normalized(m_SinkerDirection);
    m_smpSwivelMeshFrame->t = Sub(at, Scale(m_SwivelDirection, kSwivelBehind));
  }
  // 15-17. The trailing lure settles onto the bed (slowing over its last
  // 0.1, resting 0.01 above it) and falls through the air.
  POINT3D lure = LurePos();
  if (m_fUnderHitDistance > 0.01f) {
    const float k = std::fmin((m_fUnderHitDistance - 0.01f) / 0.09f, 1.0f);
    float step = info.m_fFreeValue * k;
    if (step < 0.01f - m_fUnderHitDistance) step = 0.01f - m_fUnderHitDistance;
    lure.y += step;
  }
  m_bSinkerTopLandingFlag = m_fUnderHitDistance < 0.05f ? 1 : 0;
  FallShown(&lure.y);
  // 18-20. The leader from its anchor: the lure may float off the bed
  // while the sinker drags, and never trails beyond the leader.
  POINT3D anchor = at;
  if (m_nRigKind == RK_TEXAS_RIG && m_smpBeadsMeshFrame != nullptr) anchor = m_smpBeadsMeshFrame->t;
  if (m_nRigKind == RK_CAROLINA_RIG) anchor = GetSwivelAnotherEyePos();
  const float leader = m_fLureToSinkerLineLength;
  if ((m_nRigKind == RK_CAROLINA_RIG || m_nRigKind == RK_SPRIT_SHOT_RIG) && m_fUnderHitSinkerDistance < 2.0f &&
      Length(Sub(lure, anchor)) + 0.1f > leader) {
    const float cap = m_nRigKind == RK_CAROLINA_RIG ? 0.5f : 0.3f;
    if (m_fSinkerMoveValue > 0.1f) {
      m_fLureFloatValue = std::fmin(cap, m_fLureFloatValue + 0.02f);
    } else {
      m_fLureFloatValue = std::fmax(0.0f, m_fLureFloatValue - 0.02f);
    }
    lure.y = std::fmax(lure.y, m_UnderHitCrossPos.y + m_fLureFloatValue);
  } else {
    m_fLureFloatValue = 0.0f;
  }
  const POINT3D d = Sub(lure, anchor);
  if (Length(d) > leader) {
    m_bLureGlideFlag = 1;
    lure = Add(anchor, Scale(DirectionOrDown(d), leader));
  } else {
    m_bLureGlideFlag = 0;
  }
  SetLurePos(lure);
  // 21. The lure's movement of the frame.
  m_LureMoveValue = Sub(lure, m_PrevLurePos);
  m_fLureMoveValue = Length(m_LureMoveValue);
  CalcLureDirection(m_fLureSlopeValue);
  SetLureEffect();
}

// ---- the sinker below the lure

void LureOperatorProc::TransDownSinkerState() {
  const LUREINFO info = GetLureInfo();
  const RIGINFO rig = LureModelCreator::GetRigInfo(m_nRigKind);
  const float L = m_fNowLineLength;
  const float dropper = m_fLureToSinkerLineLength;
  MeshFrame* sinkerFrame = m_smpRigMeshFrame;
  POINT3D P = m_LureTargetPos;
  const POINT3D S = P;
  POINT3D sinker = sinkerFrame != nullptr ? sinkerFrame->t : LurePos();
  const POINT3D sinkerAtStart = m_PrevSinkerPos;

  // 1. The lure's drift: its own on a slack dropper or a slack main line;
  // with the sinker off the bed it sinks with the sinker; held on both
  // lines it keeps its height while the dropper rises no more steeply than
  // the main line.
  float drift = info.m_fFreeValue;
  const POINT3D shown = LurePos();
  if (Length(Sub(sinker, shown)) + 0.1f > dropper) {
    if (m_fUnderHitSinkerDistance > 0.15f) {
      drift = rig.m_fFallingValue;
    } else if (Length(Sub(P, m_RodEdgePos)) + 0.1f > L) {
      const POINT3D u1 = Normalized(Sub(m_RodEdgePos, shown));
      const POINT3D u2 = Normalized(Sub(shown, sinker));
      drift = u2.y <= u1.y ? 0.0f : info.m_fFreeValue;
    }
  }
  if (m_bLureMoved != 0) drift *= info.m_fRateOfRetrieve;
  P.y += drift;
  // 2-3.
  DriftAirFall(&P, shown.y);
  const POINT3D v = m_LureMoveVector;
  const float len = Length(v);
  CountStillFrames(len);

  float pull = 0.0f;
  if (len != 0.0f) {
    // 4. Retrieve, held under the ceiling.
    pull = len;
    RetrieveUnderCeiling(&P, S, v, m_fWaterSurface_Y + m_fWaterSurface_Offset_Y + info.m_fLimitDepth, L);
  } else {
    // 5. No retrieve.
    const POINT3D R = Sub(P, m_RodEdgePos);
    if (TautLine(Length(R), L, L, &pull)) {
      P = ProjectOnSphere(P, L);
      SurfaceRule(&P, R, L);
    }
  }
  m_LureTargetPos = P;

  // 6-9. The shown lure, the motion's displacement, its collision and the
  // bed under it.
  EaseShownLure(P, IsLureMotionPass());
  if (m_smpLureMotion != nullptr && IsLureMotionPass()) {
    CalcTransRotMotionPass(GetLureMotionFrameCtr());
    m_bAlreadyCalcMotionPass = 1;
  }
  CheckAtari();
  m_bAlreadyCheckLureAtari = 1;
  ProbeUnderLure();
  m_LureMoveValue = Sub(LurePos(), m_PrevLurePos);
  m_fLureMoveValue = Length(m_LureMoveValue);
  // 10-11.
  CalcLureDirection(m_fLureSlopeValue);
  m_fLureSlopeValue += 0.05f * (pull - m_fLureSlopeValue);
  RodAngle(P);

  // 12-13. The sinker settles onto the bed: 0.24 a frame, slower over the
  // last 0.1, resting 0.01 above it.
  m_fUnderHitSinkerDistance = kNoBed;
  {
    const float h = kDropShotSinkerLength * (sinkerFrame != nullptr ? sinkerFrame->s.z : 0.0f);
    const POINT3D off = Sub(Scale(m_SinkerDirection, -h), POINT3D(0.0f, h, 0.0f, 1.0f));
    const POINT3D start = Add(POINT3D(sinker.x, sinker.y + 0.1f, sinker.z, 1.0f), off);
    const POINT3D end = Add(POINT3D(sinker.x, sinker.y - kProbeLength, sinker.z, 1.0f), off);
    if (GetSinkerAtariInfo(start, end)) m_fUnderHitSinkerDistance = start.y - m_UnderHitSinkerCrossPos.y;
  }
  const float d = m_fUnderHitSinkerDistance;
  const float fall = rig.m_fFallingValue;
  if (d > fall) {
    const float k = std::fmin((d - 0.01f) / 0.09f, 1.0f);
    float step = fall * k;
    if (step < -d) step = 0.01f - d;
    sinker.y += step;
  }
  // 14. The sinker's fall through the air.
  FallShown(&sinker.y);
  // 15. The dropper holds the sinker.
  const POINT3D lure = LurePos();
  const POINT3D n = Sub(sinker, lure);
  if (Length(n) > dropper) {
    m_bSinkerGlideFlag = 1;
    sinker = Add(lure, Scale(DirectionOrDown(n), dropper));
  } else {
    m_bSinkerGlideFlag = 0;
  }
  if (sinkerFrame != nullptr) sinkerFrame->t = sinker;
  // 16-17. The sinker's movement of the frame (the collision and the
  // appeal read it), its collision, its heading.
  m_SinkerMoveValue = Sub(sinker, sinkerAtStart);
  CheckSinkerAtari();
  if (sinkerFrame != nullptr) m_SinkerMoveValue = Sub(sinkerFrame->t, sinkerAtStart);
  m_fSinkerMoveValue = Length(m_SinkerMoveValue);
  m_fSinkerSlopeValue += 0.05f * (pull - m_fSinkerSlopeValue);
  CalcLureSinkerDirection(m_fSinkerSlopeValue);
  SetLureEffect();
}
