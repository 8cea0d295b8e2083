// The trace point (the one target a fish always swims toward), the push
// that keeps two fish apart, the steering toward the target, and free
// swimming round a home point.
#include <cfloat>
#include <cmath>

#include "stage/union/classes/fishmodelcreator.h"
#include "stage/union/classes/fishoutline.h"
#include "stage/union/process/fishoperatorproc.h"
#include "stage/union/process/fishoperatorvec.h"
#include "system/calc.h"
#include "system/collision/topography.h"
#include "system/mathlib.h"
#include "system/orientationmeshframe.h"
#include "system/random.h"

namespace {

using fishop::kEps;
constexpr float kDeg = 180.0f / 3.1415927f;

using fishop::NearZero;
bool NearZero2(const POINT2D& v) { return std::fabs(v.x) < kEps && std::fabs(v.y) < kEps; }
float Len(const POINT3D& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
// Clamps first, because rounding can leave a component of a unit vector just past 1, where asin
// gives NaN. 1.00001 becomes 90 degrees, and 0.5 gives 30.
float ArcSinDeg(float v) {
  if (v > 1.0f) v = 1.0f;
  if (v < -1.0f) v = -1.0f;
  return std::asin(v) * kDeg;
}
// The horizontal part of v rescaled to length `len`, direction kept.
void RescaleHorizontal(POINT3D* v, float len) {
  const float h = std::sqrt(v->x * v->x + v->z * v->z);
  // A vertical vector has no heading to keep, so it stays as it is instead of being divided by
  // zero.
  if (h < kEps) return;
  v->x *= len / h;
  v->z *= len / h;
}
FishMotion::FISH_MOTION_KIND TraceKind(unsigned int k) { return static_cast<FishMotion::FISH_MOTION_KIND>(k); }

}  // namespace

// ---- trace point ---------------------------------------------------------------------
void FishOperatorProc::SetTracePoint(const POINT3D& pos, float fMaxSpeed, float fRange, float fTurnSpeed) {
  m_TracePoint = pos;
  // In FISH_STATE_TOLURE the target may lie right at the water surface; in other states the
  // ceiling is shifted by m_fLimitApproachSurface_Y.
  const float ceiling =
      m_nFishState == FISH_STATE_TOLURE ? m_fWaterSurface_Y : m_fWaterSurface_Y + m_fLimitApproachSurface_Y;
  if (m_TracePoint.y > ceiling) m_TracePoint.y = ceiling;
  const POINT3D F = GetFishPosition();
  const float d = Distance(F, m_TracePoint);
  // This still reads the arrival range of the previous target, since the new one is set further
  // down. The extra 1 is slack: with a range of 2, a target 2.5 away keeps an earlier arrival and
  // one 3.5 away clears it.
  if (d > m_fTraceArrivalRange + 1.0f) m_bTracePointArrival = 0;
  // The early lure steps take the new point but keep the speed limit, pitch limit, arrival range
  // and turn speed they had.
  if (m_nFishState == FISH_STATE_TOLURE && m_nFishToLureTransStep < FISH_TOLURE_TRANS_WAIT_HOOKING) return;
  const float c = m_fTraceSpeedCorrection, sc = GetScale();
  if (fMaxSpeed != 0.0f) {
    m_fTraceMaxSpeed = fMaxSpeed * 60.0f / 30.0f * c * sc;
  } else if (d > 60.0f * sc) {
    m_fTraceMaxSpeed = 0.8f * c * sc;
  } else {
    // Inside 60 * sc the limit shrinks with distance: with c and sc at 1, a target 30 away gives
    // 0.4 instead of 0.8. The floor of 0.008 keeps a very near target from stopping the fish
    // short.
    const float near = sc > 0.0f ? d / (60.0f * sc) * 0.8f * c * sc : 0.0f;
    m_fTraceMaxSpeed = std::fmax(near, 0.008f * c * sc);
  }
  // Speeds scale with c * sc and this with its square, so the braking distance v * v / (2 * dec)
  // depends on neither: at the default far limit it is 0.64 / 0.0032 = 200 units.
  m_fTraceDecelerate = 0.0016f * c * c * sc * sc;
  // Pitch limit: a target on the fish has no direction, and the limit it
  // had stays (the arcsine would make it NaN).
  POINT3D u = SubPoint3D(m_TracePoint, F);
  if (!NearZero(u) && !NearZero(m_FishDirection)) {
    Normalize(&u);
    Normalize(&m_FishDirection);
    const float delta = std::fabs(ArcSinDeg(u.y) - ArcSinDeg(m_FishDirection.y));
    // A larger pitch difference allows a faster pitch rate: 22.5 degrees gives 0.2 + 1.9 = 2.1
    // degrees a step.
    m_fTraceMaxDegree_YZ = delta > 45.0f ? 4.0f : 0.2f + 3.8f * delta / 45.0f;
  }
  if (fRange != 0.0f) {
    SetTraceArrivalRange(fRange);
  } else {
    m_fTraceArrivalRange = m_nFishState == FISH_STATE_FIGHTING ? 5.0f : 2.0f;
  }
  FishMotion* fm = m_smpFishMotion.get();
  // A turn speed near zero means "keep what the motion has", or 1 if the motion has none yet.
  if (std::fabs(fTurnSpeed) >= kEps) {
    if (fm != nullptr) fm->SetTurnMotionSpeed(fTurnSpeed);
    m_fTurnMotionSpeed = fTurnSpeed;
  } else if (fm != nullptr) {
    if (std::fabs(fm->GetTurnMotionSpeed()) < kEps) fm->SetTurnMotionSpeed(1.0f);
    m_fTurnMotionSpeed = fm->GetTurnMotionSpeed();
  }
}

// Sets the current speed, not the limit, with the same scaling SetTracePoint gives an explicit
// limit.
void FishOperatorProc::SetTraceSpeed(float fSpeed) {
  m_fTraceSpeed = fSpeed * 60.0f / 30.0f * m_fTraceSpeedCorrection * GetScale();
}

float FishOperatorProc::GetToTracePointDistance() const { return Distance(GetFishPosition(), m_TracePoint); }

float FishOperatorProc::GetToTracePointDistanceXZ() const {
  const POINT3D F = GetFishPosition();
  return std::hypot(m_TracePoint.x - F.x, m_TracePoint.z - F.z);
}

float FishOperatorProc::GettoOutlineDistance() const {
  const POINT3D& p = s_FishOutlinePoint[s_nFishOutlineData[m_nFishKind]].bottom_point;
  const POINT3D sc = m_smpMeshFrame.get() != nullptr ? m_smpMeshFrame->s : s;
  return Len(POINT3D(p.x * sc.x, p.y * sc.y, p.z * sc.z, 1.0f));
}

void FishOperatorProc::CheckHitOtherFish() {
  if (!m_bEnableHitOtherFish || !IsEnable() || m_vectFishOperatorProc.size() == 0) return;
  const auto probe = [](const FishOperatorProc* f) {
    const POINT3D p = f->GetFishPosition();
    const Matrix& m = f->m_RotationMatrix;
    return POINT3D(p.x - 3.0f * m.m_element[2][0], p.y - 3.0f * m.m_element[2][1], p.z - 3.0f * m.m_element[2][2],
                   1.0f);
  };
  for (unsigned int i = 0; i < m_vectFishOperatorProc.size(); ++i) {
    const FishOperatorProc* other = m_vectFishOperatorProc[i];
    if (other == nullptr || other == this || !(other->m_bEnableHitOtherFish || other->IsEnable())) continue;
    // Both probes are taken again for each neighbour, because a push earlier in the loop has
    // already moved this fish.
    const POINT3D mine = probe(this), theirs = probe(other);
    const POINT3D D = SubPoint3D(mine, theirs);
    const float rr = other->m_fHitOtherFishRadius + m_fHitOtherFishRadius;
    if (D.x * D.x + D.y * D.y + D.z * D.z < rr * rr) {
      // Coinciding probes give no direction to part in, so this fish is pushed straight up.
      m_AdvanceVector = NearZero(D) ? POINT3D(0.0f, 1.0f, 0.0f, 1.0f) : D;
      Normalize(&m_AdvanceVector);
      const POINT3D old = GetFishPosition();
      // Puts this fish's probe exactly rr from the other, then takes off the probe's offset to get
      // back to a fish position. With radii 4 and 6 and probes 7 apart, this fish moves 3 units
      // outward and the other stays put.
      SetFishPosition(SubPoint3D(AddPoint3D(theirs, MulPoint3D(m_AdvanceVector, rr)), SubPoint3D(mine, old)));
      m_bHitOtherFish = 1;
    }
  }
}

// ---- steering -----------------------------------------------------------------------
void FishOperatorProc::TransTraceState() {
  // The state step runs before the steering, so a target or trace kind it sets is already followed
  // in the same call.
  switch (m_nFishState) {
    case FISH_STATE_NORMAL:
      OperateFishTransNormal();
      break;
    case FISH_STATE_TOLURE:
      OperateFishTransToLure();
      break;
    case FISH_STATE_FIGHTING:
      OperateFishTransFighting();
      break;
    case FISH_STATE_LANDING:
      OperateFishTransLanding();
      break;
    default:
      break;
  }
  switch (m_nTracePointKind) {
    case FTRACE_KIND_SIDE_SWIM:
      SideSwimTransState();
      break;
    case FTRACE_KIND_NO_STOP:
      TracePointNoStop();
      break;
    case FTRACE_KIND_TO_STAY:
      TracePointToStay();
      break;
    case FTRACE_KIND_IDLE:
      m_fTraceSpeed = 0.0f;
      break;
    default:
      break;
  }
  // Queued changes are taken over last, so both switches above finish with the old values and the
  // new ones count from the next call.
  if (m_nAfterSetTracePointKind != FTRACE_KIND_AFTER_NO_SET) {
    m_nTracePointKind = m_nAfterSetTracePointKind;
    m_nAfterSetTracePointKind = FTRACE_KIND_AFTER_NO_SET;
  }
  if (m_nAfterSetFishState != FISH_STATE_AFTER_NO_SET) {
    m_nFishState = m_nAfterSetFishState;
    m_nAfterSetFishState = FISH_STATE_AFTER_NO_SET;
  }
}

float FishOperatorProc::CalcDiffAngle(const POINT2D& Vect1, const POINT2D& Vect2) {
  const float l = std::sqrt(Vect1.x * Vect1.x + Vect1.y * Vect1.y) * std::sqrt(Vect2.x * Vect2.x + Vect2.y * Vect2.y);
  // Written as a negation so that a NaN length also ends here, as a zero one does.
  if (!(l > 0.0f)) return 0.0f;
  float c = (Vect1.x * Vect2.x + Vect1.y * Vect2.y) / l;
  if (std::fabs(c - 1.0f) < kEps) c = 1.0f;
  if (std::fabs(c + 1.0f) < kEps) c = -1.0f;
  // The table has 1024 steps to a turn, so angles come in steps of about 0.35 degrees. Index 256
  // is 90 degrees; 768 would be 270 and is folded back to 90.
  const int a = LutArcCos(c) & 0x3FF;
  float angle = 360.0f * static_cast<float>(a) / 1024.0f;
  if (angle > 180.0f) angle = 360.0f - angle;
  return angle;
}

namespace {

// One pitch step of a direction toward the target y; returns the new y.
float PitchStep(float y, float current, float maxRate, float* rate, float* remaining) {
  const float tt = ArcSinDeg(y), tf = ArcSinDeg(current);
  const float diff = std::fabs(tt - tf);
  *remaining = diff;
  if (diff <= kEps) return y;
  float v = *rate;
  // v * v / 0.08 is the angle covered while the rate drops by 0.04 a step down to zero. At 2
  // degrees a step that is 50 degrees, so with less than that left the rate falls and the fish
  // eases into the pitch.
  if (diff < v * v / 0.08f) {
    v = std::fmax(v - 0.04f, 0.0f);
  } else if (v < maxRate) {
    v = std::fmin(v + 0.04f, maxRate);
  } else {
    v = maxRate;
  }
  *rate = v;
  float out = y;
  if (diff >= v) out = std::sin((tf + (tt > tf ? v : -v)) / kDeg);
  // 0.95 is about 72 degrees of pitch, which leaves some horizontal part to carry the heading.
  if (out > 0.95f) out = 0.95f;
  if (out < -0.95f) out = -0.95f;
  return out;
}

}  // namespace

void FishOperatorProc::MatchFishDirectionY(float fDirection_Y) {
  const float y = PitchStep(fDirection_Y, m_FishDirection.y, m_fTraceMaxDegree_YZ, &m_fTraceDegree_YZ,
                            &m_fToPointDegree_YZ);
  m_FishDirection.y = y;
  // Refills the horizontal part so the direction has length 1 again: a y of 0.6 leaves 0.8.
  RescaleHorizontal(&m_FishDirection, std::sqrt(std::fmax(0.0f, 1.0f - y * y)));
  // The matrix gets the target y, not the stepped one: it steps from its own look row and leaves
  // its own remaining angle in m_fToPointDegree_YZ.
  if (m_smpFishMotion.get() != nullptr && m_smpFishMotion->IsCalcMotionPass()) MatchFishBeginMatrix(fDirection_Y);
}

void FishOperatorProc::MatchFishBeginMatrix(float fDirection_Y) {
  POINT3D look(m_BeginRotMatrix.m_element[2][0], m_BeginRotMatrix.m_element[2][1], m_BeginRotMatrix.m_element[2][2],
               1.0f);
  const float y = PitchStep(fDirection_Y, look.y, m_fTraceMaxDegree_YZ, &m_fTraceDegree_YZ, &m_fToPointDegree_YZ);
  look.y = y;
  RescaleHorizontal(&look, std::sqrt(std::fmax(0.0f, 1.0f - y * y)));
  POINT3D up = m_FishBaseNormal;
  const auto vertical = [](const POINT3D& v) {
    return std::fabs(v.x) < kEps && std::fabs(v.z) < kEps && std::fabs(std::fabs(v.y) - 1.0f) < kEps;
  };
  // A vertical look can be parallel to the up vector, and then their cross product vanishes. The
  // horizontal part of the last up vector takes over, or the x axis if that one was vertical too.
  if (vertical(look)) {
    if (vertical(m_PrevBeginRotUpVector)) {
      up = POINT3D(1.0f, 0.0f, 0.0f, 1.0f);
    } else {
      up = POINT3D(m_PrevBeginRotUpVector.x, 0.0f, m_PrevBeginRotUpVector.z, 1.0f);
      if (!NearZero(up)) Normalize(&up);
    }
  }
  const auto cross = [](const POINT3D& a, const POINT3D& b) {
    return POINT3D(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 1.0f);
  };
  POINT3D wing = cross(up, look);
  if (NearZero(wing) || NearZero(look)) return;
  // The up vector chosen above need not be square to look, so it is rebuilt from look and wing to
  // make the three rows perpendicular.
  up = cross(look, wing);
  Normalize(&wing);
  Normalize(&up);
  Normalize(&look);
  Matrix M;
  const POINT3D rows[3] = {wing, up, look};
  for (int i = 0; i < 3; ++i) {
    M.m_element[i][0] = rows[i].x;
    M.m_element[i][1] = rows[i].y;
    M.m_element[i][2] = rows[i].z;
  }
  RoundAngleElement(&m_fFishRotationY);
  Matrix yaw;
  yaw.CreateTransposedYawMatrix(m_fFishRotationY);
  M.MulMatrixMatrix(&yaw);
  m_BeginRotMatrix = M;
  m_PrevBeginRotUpVector = up;
}

// Turns the heading one step toward the target, pitch first and then yaw, and moves the fish along
// the heading rather than straight at the target, so it swims in a curve. TracePointNoStop and
// TracePointToStay set m_fTraceSpeed before they call it.
void FishOperatorProc::TracePointMain() {
  FishMotion* fm = m_smpFishMotion.get();
  if (fm == nullptr) return;
  const bool m = fm->IsCalcMotionPass();
  POINT3D F = GetFishPosition();
  POINT3D T = SubPoint3D(m_TracePoint, F);
  // A fish standing on its target has no direction to it, so the last direction is used, and
  // failing that the present heading.
  if (NearZero(T)) T = m_PrevTraceVector;
  if (NearZero(T)) T = m_FishDirection;
  if (!NearZero(T)) Normalize(&T);
  if (!NearZero(m_FishDirection)) Normalize(&m_FishDirection);
  m_PrevTraceVector = T;
  MatchFishDirectionY(T.y);
  bool move = true;
  if (NearZero(m_FishDirection)) {
    m_FishDirection = NearZero(T) ? POINT3D(0.0f, 0.0f, 1.0f, 1.0f) : T;
    m_fToPointDegree_XZ = 0.0f;
  } else {
    POINT2D t2(T.x, T.z), h(m_FishDirection.x, m_FishDirection.z);
    bool turn = true;
    if (NearZero2(t2) || NearZero2(h)) {
      turn = false;
    } else {
      Normalize(&t2);
      Normalize(&h);
      if (std::fabs(t2.x - h.x) <= kEps && std::fabs(t2.y - h.y) <= kEps) turn = false;
    }
    if (!turn) {
      if (!NearZero2(t2)) h = t2;
      m_fToPointDegree_XZ = 0.0f;
    } else {
      m_fToPointDegree_XZ = CalcDiffAngle(t2, h);
      // When one step covers the rest of the angle, the heading takes the target's exactly, so it
      // can't swing past and back.
      if (m_fTraceDegree_XZ >= m_fToPointDegree_XZ) {
        h = t2;
      } else {
        const float side = h.x * t2.y - h.y * t2.x;
        // The sign of the cross product gives the shorter side. At exactly 180 degrees both sides
        // are equal and rounding could flip the sign, so positive is fixed.
        const bool positive = side >= 0.0f || m_fToPointDegree_XZ == 180.0f;
        const float step = positive ? m_fTraceDegree_XZ : -m_fTraceDegree_XZ;
        if (!fm->IsTurnMotionState() && fm->IsSwimMotion()) m_bAfterSetRotDirection = positive ? 1 : 0;
        if (!m) {
          // Degrees become a table index, cut toward zero and wrapped by the mask: -10 degrees is
          // -28, which becomes 996.
          const unsigned int idx = static_cast<unsigned int>(static_cast<int>(step * 1024.0f / 360.0f)) & 0x3FF;
          const float c = LutCos(idx), sn = LutSin(idx);
          h = POINT2D(h.x * c - h.y * sn, h.x * sn + h.y * c);
        }
        const unsigned int kind = fm->GetFishMotionKind(), state = fm->GetFishMotionKindState();
        // These motions and lure steps must play on, so no turn motion is started over them.
        const bool blocked = fm->IsTurnMotion() || fm->IsGillsWashMotion() || fm->IsSideSwimMotion() ||
                             state == FMK_SEVERELY_SWIM || state == FMK_RIGHTLEFT_SWIM || kind == FMK_BAIT_LURE ||
                             kind == FMK_VOMIT_LURE || kind == FMK_SEVERELY_SWIM || kind == FMK_RIGHTLEFT_SWIM ||
                             m_nFishToLureTransStep == FISH_TOLURE_TRANS_STILL_TOBAIT_MOMENT ||
                             m_nFishToLureTransStep == FISH_TOLURE_TRANS_BAIT_MOTION_WAIT;
        if (!blocked) {
          const float a = m_fToPointDegree_XZ;
          // FMK_MAX_NUM stands for "no turn motion": with 20 degrees or less left, the heading
          // changes without one. 100 degrees picks FMK_TURN_QUICK.
          unsigned int want = FMK_MAX_NUM;
          if (a > 140.0f) {
            want = FMK_TURN_180;
          } else if (a > 80.0f) {
            want = FMK_TURN_QUICK;
          } else if (a > 60.0f) {
            want = FMK_TURN_NORMAL;
          } else if (a > 40.0f) {
            want = FMK_TURN_SLOW;
          } else if (a > 20.0f) {
            want = FMK_TURN_MORESLOW;
          }
          if (want != FMK_MAX_NUM) fm->SetFishMotionKindState(TraceKind(want));
        }
      }
    }
    if (!NearZero2(h)) Normalize(&h);
    const float y = m_FishDirection.y;
    const float hl = std::sqrt(std::fmax(0.0f, 1.0f - y * y));
    m_FishDirection.x = h.x * hl;
    m_FishDirection.z = h.y * hl;
  }
  (void)move;
  // While IsCalcMotionPass holds, the position is not advanced here, except in FMK_STOP_1.
  if (!m || fm->GetFishMotionKindState() == FMK_STOP_1) {
    F = GetFishPosition();
    SetFishPosition(AddPoint3D(F, MulPoint3D(m_FishDirection, m_fTraceSpeed)));
  }
}

// Swims at the target without braking: speed goes to the limit from either side by
// m_fTraceAccelerate. Arrival is worked out afresh each call, so it drops again once the fish has
// swum past.
void FishOperatorProc::TracePointNoStop() {
  FishMotion* fm = m_smpFishMotion.get();
  if (fm == nullptr) return;
  const float d = m_bTracePointArrival_XZ ? GetToTracePointDistanceXZ() : GetToTracePointDistance();
  m_bTracePointArrival = d < m_fTraceArrivalRange;
  if (m_fTraceSpeed < m_fTraceMaxSpeed) {
    if ((std::fabs(m_fTraceSpeed) < kEps || fm->IsStayMotion()) && m_nFishState != FISH_STATE_FIGHTING &&
        fm->GetFishMotionKindState() != FMK_BAIT_LURE) {
      fm->SetFishMotionKindState(FMK_SWIM_BEGIN);
    } else if (fm->IsSwimMotion() && fm->IsSwimMotionState()) {
      fm->SetFishMotionKindState(FMK_SWIM_FAST);
    }
    m_fTraceSpeed = std::fmin(m_fTraceSpeed + m_fTraceAccelerate, m_fTraceMaxSpeed);
  } else {
    m_fTraceSpeed = std::fmax(m_fTraceSpeed - m_fTraceAccelerate, m_fTraceMaxSpeed);
  }
  TracePointMain();
}

void FishOperatorProc::TracePointToStay() {
  FishMotion* fm = m_smpFishMotion.get();
  if (fm == nullptr) return;
  const unsigned int kind = fm->GetFishMotionKind();
  // After arrival the steering is skipped, so the heading is held until the arrival flag is
  // cleared, as SetTracePoint does for a target far enough off.
  if (m_bTracePointArrival) {
    m_fTraceSpeed = 0.0f;
    m_fTraceDegree_YZ = 0.0f;
    if (!fm->IsStayMotion() && !fm->IsTurnMotion() && !fm->IsGillsWashMotion() && !fm->IsSideSwimMotion() &&
        kind != FMK_SWIM_TO_STOP) {
      fm->SetFishMotionKindState(FMK_SWIM_TO_STOP);
    }
    return;
  }
  const float d = GetToTracePointDistance();
  float v = m_fTraceSpeed;
  const float dec = m_fTraceDecelerate > 0.0f ? m_fTraceDecelerate : kEps;
  // b is the distance and n the number of calls needed to stop from the present speed. At 0.8 with
  // a deceleration of 0.0016 that is 200 units and 500 calls.
  const float b = v * v / (2.0f * dec);
  const float n = v / dec;
  // Speeds up only with more room than braking needs and a heading within 10 degrees of the target
  // in yaw and pitch. A fish facing elsewhere brakes until it has turned. Both angles are those
  // left by the last TracePointMain.
  if (d > b + m_fTraceArrivalRange && m_fToPointDegree_XZ < 10.0f && m_fToPointDegree_YZ < 10.0f &&
      v < m_fTraceMaxSpeed) {
    if (std::fabs(v) < kEps && m_nFishState != FISH_STATE_FIGHTING) {
      fm->SetFishMotionKindState(m_nFishState == FISH_STATE_TOLURE ? FMK_SWIM_FAST : FMK_SWIM_BEGIN);
    } else if (fm->IsSwimMotion()) {
      fm->SetFishMotionKindState(FMK_SWIM_FAST);
    }
    v = std::fmin(v + m_fTraceAccelerate, m_fTraceMaxSpeed);
  } else {
    if (d > b + m_fTraceArrivalRange && m_fToPointDegree_XZ < 10.0f && m_fToPointDegree_YZ < 10.0f) {
      v = m_fTraceMaxSpeed;
    } else {
      v = std::fmax(v - m_fTraceDecelerate, 0.0f);
    }
    const bool noStop = kind == FMK_SWIM_TO_STOP || kind == FMK_STOP_1 || kind == FMK_STOP_2 ||
                        kind == FMK_BAIT_LURE || kind == FMK_VOMIT_LURE || fm->IsTurnMotion() ||
                        fm->IsGillsWashMotion() || fm->IsSideSwimMotion();
    if (!noStop) {
      if (m_nFishState == FISH_STATE_TOLURE) {
        if (n <= 5.0f && m_nFishToLureTransStep >= FISH_TOLURE_TRANS_TOBAIT) fm->SetFishMotionKindState(FMK_STOP_1);
      } else if (n <= 40.0f) {
        fm->SetFishMotionKindState(FMK_SWIM_TO_STOP);
      }
    }
  }
  m_fTraceSpeed = v;
  // Arrival needs a full stop as well as closeness, and the distance is the one measured before
  // this call's move.
  if (std::fabs(v) < kEps && d < 2.0f) m_bTracePointArrival = 1;
  TracePointMain();
}

// Runs from 1.5 for the smallest of the species to 0.8 for the largest, with 1.15 halfway; the
// largest channel catfish gets 0.4. Without a valid size span the rate is 0, giving 1.5.
void FishOperatorProc::CalcFishTraceSpeedCorrection() {
  const float mn = FishModelCreator::GetFishSizeMinimumLength(m_nFishKind);
  const float mx = FishModelCreator::GetFishSizeMaximumLength(m_nFishKind);
  const float rate = mx > mn ? (m_FishSize.m_fHeight - mn) / (mx - mn) : 0.0f;
  m_fTraceSpeedCorrection = 1.5f - 0.7f * rate;
  if (m_nFishKind == FK_CHANNEL_CATFISH && rate > 0.5f) m_fTraceSpeedCorrection *= 0.5f;
}

// ---- free swimming ------------------------------------------------------------------
void FishOperatorProc::OperateFishTransNormal() {
  FishMotion* fm = m_smpFishMotion.get();
  if (fm == nullptr) return;
  const auto startStay = [&] {
    LeaveMoveCount();
    m_nFishNormalTraceStayTime = 150 + MaxRand(300);
    m_nPointStayTimer = 0;
    m_nFishNormalTransState = FISH_NORMAL_STATE_STAY;
  };
  // A counter that has reached 3 lets no further fish start, and the fish asks again from
  // TURN_WAIT on the next call. m_bMoveCameraInFrag remembers which of the two counters was
  // raised.
  const auto placeRequest = [&] {
    const bool out = fm->IsVirtualMotionMode();
    uint8_t& count = out ? s_byMoveCameraOutFishNum : s_byMoveCameraInFishNum;
    if (count < 3) {
      ++count;
      m_bNormalTransMove = 1;
      m_bMoveCameraInFrag = out ? 0 : 1;
      m_nFishNormalTransState = FISH_NORMAL_STATE_NORMAL;
    } else {
      m_nFishNormalTransState = FISH_NORMAL_STATE_TURN_WAIT;
    }
  };
  switch (m_nFishNormalTransState) {
    case FISH_NORMAL_STATE_TO_BASEPOINT:
      if (m_bTracePointArrival) startStay();
      // Two or more turns in a row suggest circling round a point the fish can't reach. The target
      // is moved straight ahead at the same distance to break the loop.
      if (fm->GetSerialTurnNum() >= 2 && fm->IsTurnMotion() && fm->IsFishMotionEnd()) {
        m_TracePoint = AddPoint3D(GetFishPosition(), MulPoint3D(m_FishDirection, GetToTracePointDistance()));
      } else {
        CheckAtariFrontFish();
      }
      break;
    case FISH_NORMAL_STATE_NORMAL:
      ++m_nPointSetTimer;
      if (FishNormalTraceToBasePoint()) {
        m_nFishNormalTransState = FISH_NORMAL_STATE_TO_BASEPOINT;
      } else {
        FishNormalTraceNormalMove();
        // The arrival flag may still be set from the last stay, so it counts only after a new
        // point has been set since then.
        if (m_bTracePointArrival && m_nNoArriveSetCnt != 0) {
          startStay();
        } else {
          CheckAtariFrontFish();
        }
      }
      break;
    case FISH_NORMAL_STATE_STAY: {
      // The old value is compared, so a stay time of 150 ends on the 152nd call.
      const uint32_t before = m_nPointStayTimer++;
      if (before > m_nFishNormalTraceStayTime) {
        m_nNoArriveSetCnt = 0;
        m_nNoArriveSetLimit = 3 + MaxRand(3);
        m_nPointSetTimer = 0;
        // A fish that moved less than 12 * scale in total gets better odds of a long leg next
        // time.
        m_bFishMoveMore = Len(m_TotalMoveValue) < 12.0f * GetScale();
        m_TotalMoveValue = POINT3D(0.0f, 0.0f, 0.0f, 1.0f);
        placeRequest();
      }
      break;
    }
    case FISH_NORMAL_STATE_TURN_WAIT:
      placeRequest();
      break;
    default:
      break;
  }
}

bool FishOperatorProc::FishNormalTraceNormalMove() {
  FishMotion* fm = m_smpFishMotion.get();
  const auto loopBreak = [&] {
    if (fm != nullptr && fm->GetSerialTurnNum() >= 2 && fm->GetFishMotionKind() == FMK_JUST_AFTER_TURN) {
      m_TracePoint = AddPoint3D(GetFishPosition(), MulPoint3D(m_FishDirection, GetToTracePointDistance()));
    }
  };
  // Once the limit of points is used up, the fish keeps its last target until it arrives.
  if (m_nNoArriveSetCnt >= m_nNoArriveSetLimit) {
    loopBreak();
    return false;
  }
  if (m_nPointSetTimer < 151) return false;
  // The timer is not reset here, so this puts off the new point by one call and the draw is made
  // again.
  if (MaxRand(10) == 0) {
    loopBreak();
    return false;
  }
  const float sc = GetScale();
  const float far = m_fNextDistRatebyLength * m_fFishActivity * 30.0f * sc + 20.0f * sc;
  const float near = 6.0f * sc;
  // The whole-number division leaves 0 or 1, which picks the near or the far distance. In the
  // first form a draw of 3 gives 8 / 8 = 1 and a draw of 2 gives 7 / 8 = 0.
  const unsigned int k = m_bFishMoveMore ? (MaxRand(4) + 5) / 8 : (MaxRand(8) + 1) / 8;
  const float dist = std::fmax(near + (far - near) * static_cast<float>(k), m_fStopDistance);
  // Both horizontal draws 0 give no direction to scale: draw again.
  int x = 0, z = 0;
  for (int tries = 0; tries < 64 && x == 0 && z == 0; ++tries) {
    x = 25 - static_cast<int>(MaxRand(51));
    z = 25 - static_cast<int>(MaxRand(51));
  }
  if (x == 0 && z == 0) x = 25;
  const float hl = std::sqrt(static_cast<float>(x * x + z * z));
  // A horizontal length of 5 against a vertical part between 1 and -1 keeps the pitch within about
  // 11 degrees.
  POINT3D dir(5.0f * static_cast<float>(x) / hl, 1.0f - 0.01f * static_cast<float>(MaxRand(201)),
              5.0f * static_cast<float>(z) / hl, 1.0f);
  Normalize(&dir);
  SetTracePoint(AddPoint3D(GetFishPosition(), MulPoint3D(dir, dist)), 0.0f, 0.0f, 0.0f);
  ++m_nNoArriveSetCnt;
  m_nPointSetTimer = 0;
  return true;
}

// Returns false while the fish is inside its home cylinder: a height range of 40 allows 20 above
// and 20 below the base point. Outside it, a target toward home is set and the caller changes
// state.
bool FishOperatorProc::FishNormalTraceToBasePoint() {
  const POINT3D F = GetFishPosition();
  const POINT3D H = SubPoint3D(m_FishNormalBasePoint, F);
  const float h = std::sqrt(H.x * H.x + H.z * H.z);
  const float half = 0.5f * m_fFishNormalTraceRange_Y;
  if (h <= m_fFishNormalTraceRange_XZ && F.y >= m_FishNormalBasePoint.y - half && F.y <= m_FishNormalBasePoint.y + half) {
    return false;
  }
  POINT3D dir = h > kEps ? POINT3D(5.0f * H.x / h, H.y < 0.0f ? -1.0f : 1.0f, 5.0f * H.z / h, 1.0f)
                         : POINT3D(0.0f, H.y < 0.0f ? -1.0f : 1.0f, 0.0f, 1.0f);
  Normalize(&dir);
  if (!NearZero(H)) {
    POINT3D nh = H;
    Normalize(&nh);
    // The lower of the two directions wins. With some horizontal way to go, climbs stay within
    // about 11 degrees, while a home point far below is dived at directly.
    if (nh.y < dir.y) dir = nh;
  }
  const float sc = GetScale();
  const float far = m_fNextDistRatebyLength * m_fFishActivity * 30.0f * sc + 20.0f * sc;
  const float near = 6.0f * sc;
  const unsigned int k = (MaxRand(4) + 5) / 8;
  const float dist = std::fmax(near + (far - near) * static_cast<float>(k), m_fStopDistance);
  SetTracePoint(AddPoint3D(F, MulPoint3D(dir, dist)), 0.0f, 0.0f, 0.0f);
  return true;
}

bool FishOperatorProc::CheckAtariFrontFish() {
  if (m_bTracePointArrival) return false;
  if (NearZero(m_FishDirection)) return false;
  Normalize(&m_FishDirection);
  Colobstacle hit;
  if (!CheckNextPointAtari(AddPoint3D(GetFishPosition(), MulPoint3D(m_FishDirection, 10.0f)), &hit)) return false;
  if (GetToTracePointDistance() <= 0.8f || hit.m_Poly == nullptr) return false;
  POINT3D N = hit.m_Poly->normal.Point();
  // Flattens a steep normal to 30 degrees, since 0.25 + 0.75 = 1 keeps its length, so the fish is
  // sent sideways more than up or down. A purely vertical normal keeps length 0.5 and puts the
  // target 25 units off instead of 50.
  if (std::fabs(N.y) > 0.5f) {
    N.y = N.y < 0.0f ? -0.5f : 0.5f;
    const float hl = std::sqrt(N.x * N.x + N.z * N.z);
    const float want = std::sqrt(0.75f);
    if (hl > kEps) {
      N.x *= want / hl;
      N.z *= want / hl;
    }
  }
  SetTracePoint(AddPoint3D(AddPoint3D(hit.m_CrossPos, hit.m_Offset), MulPoint3D(N, 50.0f)), 0.0f, 0.0f, 0.0f);
  return true;
}

POINT3D FishOperatorProc::GetSurfaceProjectVector(POINT3D Vect, POINT3D Normal, POINT3D Vertex, POINT3D CrossPos) {
  // Steps 10 units back along Vect and drops that point onto the plane through Vertex; the line
  // from there to CrossPos runs along the surface.
  const POINT3D Back = SubPoint3D(CrossPos, MulPoint3D(Vect, 10.0f));
  if (!NearZero(Normal)) Normalize(&Normal);
  if (!NearZero(SubPoint3D(Normal, Vect)) && !NearZero(AddPoint3D(Normal, Vect))) {
    // The sign is lost here, so the projection relies on Back lying on the side Normal points to.
    const float k = std::fabs(CalcDotProduct(Normal, Back) - CalcDotProduct(Normal, Vertex));
    const POINT3D Proj = SubPoint3D(Back, MulPoint3D(Normal, k));
    POINT3D v = SubPoint3D(CrossPos, Proj);
    if (!NearZero(v)) {
      Normalize(&v);
      // A slide that climbs at 30 degrees or more is refused, and a level direction is used
      // instead.
      if (v.y < 0.5f) return v;
    }
  }
  POINT3D level(0.0f, 0.0f, 1.0f, 1.0f);
  if (std::fabs(Normal.z) >= kEps) {
    // Level and square to the normal: Normal.x * 1 - Normal.z * (Normal.x / Normal.z) = 0. A
    // vertical normal fits neither case and keeps the z axis.
    level = POINT3D(1.0f, 0.0f, -Normal.x / Normal.z, 1.0f);
  } else if (std::fabs(Normal.x) >= kEps) {
    level = POINT3D(-Normal.z / Normal.x, 0.0f, 1.0f, 1.0f);
  }
  Normalize(&level);
  return level;
}
