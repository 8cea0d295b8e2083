// The lure's heading and its rotation states: directions eased towards
// targets built from the rod tip and the ground, then turned into the
// rotation matrices of the lure, sinker, beads and swivel frames.
#include <cmath>

#include "stage/union/classes/luremodelcreator.h"
#include "stage/union/classes/luremotion.h"
#include "stage/union/process/lureoperatorproc.h"
#include "system/calc.h"
#include "system/mathlib.h"

namespace {

constexpr float kEase = 0.2f;
constexpr float kPencilYaw = 0.6108653f;  // 35°, the pencil bait's turn after an action
constexpr float kLandingRate = 0.1f;
constexpr float kSinkerGroundDistance = 0.4f;

bool IsZero(float x, float y, float z) {
  const float e = LureOperatorProc::kZeroVector;
  return std::fabs(x) < e && std::fabs(y) < e && std::fabs(z) < e;
}
bool IsZero(const POINT3D& p) { return IsZero(p.x, p.y, p.z); }

POINT3D Cross(const POINT3D& a, const POINT3D& b) {
  return POINT3D(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 1.0f);
}

// Scales (x, z) to length 1; false, and nothing changed, for a zero pair.
bool Normalize2D(float* x, float* z) {
  if (std::fabs(*x) < LureOperatorProc::kZeroVector && std::fabs(*z) < LureOperatorProc::kZeroVector) return false;
  const float len = std::sqrt(*x * *x + *z * *z);
  *x /= len;
  *z /= len;
  return true;
}

// The table sine of a pitch angle: wrapped into [0, 2π), then 1,024 steps a
// turn.
float TableSin(float angle) {
  RoundAngleElement(&angle);
  const auto index = static_cast<unsigned int>(static_cast<int>(angle * 1024.0f / kTwoPi)) & 0x3FFu;
  return LutSin(index);
}

void SetRows(Matrix* m, const POINT3D& wing, const POINT3D& up, const POINT3D& look) {
  float(*e)[4] = m->GetElement();
  const POINT3D rows[3] = {wing, up, look};
  for (int i = 0; i < 3; ++i) {
    e[i][0] = rows[i].x;
    e[i][1] = rows[i].y;
    e[i][2] = rows[i].z;
    e[i][3] = 0.0f;
  }
  e[3][0] = e[3][1] = e[3][2] = 0.0f;
  e[3][3] = 1.0f;
}

// Rows wing, up, look of unit length, then the spin about the part's own
// y (wrapped first).
Matrix RowsWithSpin(POINT3D (&rows)[3], float* lpRotY) {
  for (POINT3D& row : rows) Normalize(&row);
  Matrix m;
  SetRows(&m, rows[0], rows[1], rows[2]);
  RoundAngleElement(lpRotY);
  Matrix yaw;
  yaw.CreateTransposedYawMatrix(*lpRotY);
  m.MulMatrixMatrix(&yaw);
  return m;
}

// The base frame of a ground normal: rows wing, n, look (n × z, then
// wing × n). A target built for level ground, multiplied through it,
// follows the slope. A normal along z (a wall) has no such frame: the
// target stays level.
void Tilt(POINT3D* lpTarget, const POINT3D& normal) {
  POINT3D n = normal;
  const POINT3D wing0 = Cross(n, POINT3D(0.0f, 0.0f, 1.0f));
  if (IsZero(n) || IsZero(wing0)) return;
  POINT3D wing = wing0;
  POINT3D look = Cross(wing, n);
  Normalize(&wing);
  Normalize(&n);
  Normalize(&look);
  Matrix m;
  SetRows(&m, wing, n, look);
  float v[4] = {lpTarget->x, lpTarget->y, lpTarget->z, lpTarget->w};
  m.MulMatrixVect(v);
  lpTarget->x = v[0];
  lpTarget->y = v[1];
  lpTarget->z = v[2];
}

// The direction moves by 0.2 × rate of the remaining difference; an unset
// one takes the target whole.
void Ease(POINT3D* lpDirection, const POINT3D& target, float rate, bool bUnsetTakesTarget) {
  if (bUnsetTakesTarget && IsZero(*lpDirection)) {
    *lpDirection = target;
    return;
  }
  lpDirection->x += kEase * rate * (target.x - lpDirection->x);
  lpDirection->y += kEase * rate * (target.y - lpDirection->y);
  lpDirection->z += kEase * rate * (target.z - lpDirection->z);
}

// Unit length; a direction eased to nothing (a target opposite the
// direction) takes the target, and without one looks along +z.
void FinishDirection(POINT3D* lpDirection, const POINT3D& target) {
  if (IsZero(*lpDirection)) *lpDirection = IsZero(target) ? POINT3D(0.0f, 0.0f, 1.0f, 1.0f) : target;
  Normalize(lpDirection);
}

bool OnAxis(const POINT3D& v, int axis) {
  const float c[3] = {v.x, v.y, v.z};
  for (int i = 0; i < 3; ++i) {
    if (i == axis) {
      if (std::fabs(std::fabs(static_cast<double>(c[i])) - 1.0) >= 0.0001) return false;
    } else if (std::fabs(c[i]) >= LureOperatorProc::kZeroVector) {
      return false;
    }
  }
  return true;
}

}  // namespace

float LureOperatorProc::GetVectorGlobalRotationY(POINT3D Vect) {
  Normalize(&Vect);
  if (std::fabs(Vect.x) < kZeroVector) return Vect.z > 0.0f ? 0.0f : kPi;
  if (std::fabs(Vect.z) < kZeroVector) return Vect.x > 0.0f ? kPi * 0.5f : kPi * 1.5f;
  float x = Vect.x, z = Vect.z;
  Normalize2D(&x, &z);
  const float a = std::acos(std::fmax(-1.0f, std::fmin(1.0f, z)));
  return x >= 0.0f ? a : kTwoPi - a;
}

void LureOperatorProc::TargetHorizontal(POINT3D* lpTarget, const POINT3D& from, const POINT3D& previous) const {
  POINT3D v(m_RodEdgePos.x - from.x, m_RodEdgePos.y - from.y, m_RodEdgePos.z - from.z, 1.0f);
  Normalize(&v);
  float x = v.x, z = v.z;
  if (!Normalize2D(&x, &z)) {
    // Rod tip straight above or below (or the part at the tip): the
    // target's own horizontal part, else the part's current one, else +x.
    x = lpTarget->x;
    z = lpTarget->z;
    if (!Normalize2D(&x, &z)) {
      x = previous.x;
      z = previous.z;
      if (!Normalize2D(&x, &z)) {
        x = 1.0f;
        z = 0.0f;
      }
    }
  }
  const float ty = std::fmax(-1.0f, std::fmin(1.0f, lpTarget->y));
  const float flat = std::sqrt(1.0f - ty * ty);
  lpTarget->x = x * flat;
  lpTarget->z = z * flat;
}

void LureOperatorProc::CalcLureDirection(float fLureSlopeValue) {
  const LureModelCreator* creator = m_smpLureModelCreator;
  if (creator == nullptr || m_smpMeshFrame == nullptr) return;
  const POINT3D lure = m_smpMeshFrame->t;
  const float loopRad = creator->GetLureNormalLoopRad(m_nRigKind);
  const float fallRad = creator->GetLureFallingAndNormalRad(m_nRigKind);
  const float landRad = creator->GetLureLandingRad(m_nRigKind);
  const LureMotion::LURE_MOTION_KIND kind =
      m_smpLureMotion != nullptr ? m_smpLureMotion->GetLureMotionKind() : LureMotion::LMK_NORMAL_STAY;
  // The action motion of a rubber jig or soft bait moves the lure by the
  // motion's own root path.
  const bool motionPass = kind == LureMotion::LMK_ACTION && static_cast<unsigned int>(m_nLureKind) >= 36 &&
                          static_cast<unsigned int>(m_nLureKind) <= 47;
  POINT3D& target = m_TargetDireciton;
  const POINT3D previous = m_LureDirection;

  if (motionPass) {
    target.y = TableSin(kind == LureMotion::LMK_ACTION ? 0.0f : fallRad);
    TargetHorizontal(&target, lure, previous);
    if (kind == LureMotion::LMK_ACTION) {
      Ease(&m_LureDirection, target, 1.0f, true);
    } else {
      m_LureDirection = target;
    }
    CorrectLureDirection();
    FinishDirection(&m_LureDirection, target);
    return;
  }

  const bool landing =
      kind == LureMotion::LMK_LANDING || kind == LureMotion::LMK_TO_LANDING || kind == LureMotion::LMK_ZURUBIKI;
  POINT3D normal(0.0f, 1.0f, 0.0f, 1.0f);
  float rate = 1.0f;
  if (landing) {
    target.y = TableSin(landRad);
    normal = m_UnderHitNormal;
    rate = kLandingRate;
  } else if (m_bLureUnderSlope != 0) {
    POINT3D u(m_RodEdgePos.x - lure.x, m_RodEdgePos.y - lure.y, m_RodEdgePos.z - lure.z, 1.0f);
    Normalize(&u);
    target.y = u.y;
    rate = creator->GetLureAlmostJustUnderRodRotationRate();
  } else {
    const float s = std::fmin(fLureSlopeValue / 0.01f, 1.0f);
    target.y = TableSin(fallRad + s * (loopRad - fallRad));
  }
  TargetHorizontal(&target, lure, previous);
  if (m_bPencilBaitAfterActionCorrection != 0) {
    const float flat = std::sqrt(target.x * target.x + target.z * target.z);
    float v[4] = {target.x, 0.0f, target.z, 1.0f};
    if (Normalize2D(&v[0], &v[2])) {
      Matrix yaw;
      yaw.CreateYawMatrix(m_bLureActionLeft != 0 ? -kPencilYaw : kPencilYaw);
      yaw.MulVectMatrix(v);
      target.x = v[0] * flat;
      target.z = v[2] * flat;
    }
    m_LureDirection.x = target.x;
    m_LureDirection.z = target.z;
  }
  if (m_bLureLRActionRot != 0) {
    m_LureDirection.x = target.x;
    m_LureDirection.z = target.z;
  }
  Tilt(&target, normal);
  Ease(&m_LureDirection, target, rate, true);
  CorrectLureDirection();
  FinishDirection(&m_LureDirection, target);
}

void LureOperatorProc::CalcLureSinkerDirection(float fSinkerSlopeValue) {
  if (m_smpRigMeshFrame == nullptr) return;
  const POINT3D sinker = m_smpRigMeshFrame->t;
  POINT3D& target = m_TargetSinkerDireciton;
  if (m_nRigKind == RK_TEXAS_RIG || m_nRigKind == RK_CAROLINA_RIG) {
    POINT3D u(m_RodEdgePos.x - sinker.x, m_RodEdgePos.y - sinker.y, m_RodEdgePos.z - sinker.z, 1.0f);
    Normalize(&u);
    POINT3D normal(0.0f, 1.0f, 0.0f, 1.0f);
    float rate = 1.0f;
    const float underRate =
        m_smpLureModelCreator != nullptr ? m_smpLureModelCreator->GetLureAlmostJustUnderRodRotationRate() : 0.0f;
    if (m_bSinkerHitAtari != 0 || m_fUnderHitSinkerDistance < kSinkerGroundDistance) {
      target.y = 0.0f;
      normal = m_UnderHitSinkerNormal;
    } else if (m_bLureUnderSlope != 0 && underRate != 0.0f) {
      target.y = u.y;
      rate = underRate;
    } else {
      const float s = std::fmin(fSinkerSlopeValue / 0.01f, 1.0f);
      target.y = -0.99f + s * (u.y + 0.99f);
    }
    TargetHorizontal(&target, sinker, m_SinkerDirection);
    Tilt(&target, normal);
    Ease(&m_SinkerDirection, target, rate, true);
  } else if (m_nRigKind == RK_DROP_SHOT_RIG) {
    const POINT3D lure = m_smpMeshFrame != nullptr ? m_smpMeshFrame->t : POINT3D();
    POINT3D v(lure.x - sinker.x, lure.y - sinker.y, lure.z - sinker.z, 1.0f);
    const float d = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    Normalize(&v);
    if (d >= m_fLureToSinkerLineLength && !IsZero(v)) {
      target = v;  // the leader is tight: the sinker points at the lure
    } else if (m_bSinkerHitAtari == 0 && m_fUnderHitSinkerDistance > kSinkerGroundDistance) {
      target = POINT3D(0.0f, 1.0f, 0.0f, 1.0f);  // slack off the bottom: it stands up
    }
    Ease(&m_SinkerDirection, target, 1.0f, false);
  } else {
    return;
  }
  CorrectSinkerDirection();
  FinishDirection(&m_SinkerDirection, target);
}

void LureOperatorProc::HandMatrix(MeshFrame* lpFrame, const Matrix& m) {
  if (lpFrame == nullptr) return;
  RotMatrixMeshFrame* f = lpFrame->GetRotMatrixMeshFrame();
  if (f != nullptr) f->SetMatrix(&m);
}

Matrix LureOperatorProc::BuildLookMatrix(POINT3D* lpDirection, POINT3D* lpPrevUp, float* lpRotY, bool bPitch) const {
  if (IsZero(*lpDirection)) *lpDirection = POINT3D(0.0f, 0.0f, 1.0f, 1.0f);
  const POINT3D look = *lpDirection;
  POINT3D up(0.0f, 1.0f, 0.0f, 1.0f);
  POINT3D wing = Cross(up, look);
  if (OnAxis(look, 1) || IsZero(wing)) {
    // Straight up or down: the last up vector's horizontal part, so the
    // lure does not spin; a vertical last one gives +x.
    float x = lpPrevUp->x, z = lpPrevUp->z;
    if (OnAxis(*lpPrevUp, 1) || !Normalize2D(&x, &z)) {
      x = 1.0f;
      z = 0.0f;
    }
    up = POINT3D(x, 0.0f, z, 1.0f);
    wing = Cross(up, look);
  }
  up = Cross(look, wing);
  POINT3D rows[3] = {wing, up, look};
  Matrix m = RowsWithSpin(rows, lpRotY);
  if (bPitch) {
    Matrix pitch;
    pitch.CreateTransposedPitchMatrix(-1.5707964f);
    m.MulMatrixMatrix(&pitch);
  }
  *lpPrevUp = rows[1];
  return m;
}

Matrix LureOperatorProc::BuildUpMatrix(POINT3D* lpDirection, POINT3D* lpPrevLook, float* lpRotY) const {
  if (IsZero(*lpDirection)) *lpDirection = POINT3D(0.0f, 1.0f, 0.0f, 1.0f);
  const POINT3D up = *lpDirection;
  POINT3D look(0.0f, 0.0f, 1.0f, 1.0f);
  POINT3D wing = Cross(up, look);
  if (OnAxis(up, 2) || IsZero(wing)) {
    // Along z: the last look vector turned into the x-y plane, which is
    // perpendicular to the direction and steady from frame to frame.
    float x = lpPrevLook->x, y = lpPrevLook->y;
    if (!Normalize2D(&x, &y)) {
      x = 0.0f;
      y = 1.0f;
    }
    look = POINT3D(x, y, 0.0f, 1.0f);
    wing = Cross(up, look);
  }
  look = Cross(wing, up);
  POINT3D rows[3] = {wing, up, look};
  const Matrix m = RowsWithSpin(rows, lpRotY);
  *lpPrevLook = rows[2];
  return m;
}

void LureOperatorProc::RotateNormalState() {
  const float rot[3] = {r.x, r.y, r.z};
  Matrix m;
  m.CreateTransposedXYZMatrix(rot);
  HandMatrix(m_smpMeshFrame, m);
  m_RotationMatrix = m;
  m_BeginRotMatrix = m;
}

void LureOperatorProc::RotateMatrixLookState() {
  const Matrix m = BuildLookMatrix(&m_LureDirection, &m_PrevUpVector, &m_fLureRotation_Y, false);
  HandMatrix(m_smpMeshFrame, m);
  m_RotationMatrix = m;
  m_BeginRotMatrix = m;
}

void LureOperatorProc::RotateMatrixState() {
  const Matrix m = BuildUpMatrix(&m_LureDirection, &m_PrevLookVector, &m_fLureRotation_Y);
  HandMatrix(m_smpMeshFrame, m);
  m_RotationMatrix = m;
  m_BeginRotMatrix = m;
}

void LureOperatorProc::SinkerRotateMatrixState() {
  HandMatrix(m_smpRigMeshFrame, BuildUpMatrix(&m_SinkerDirection, &m_PrevSinkerLookVector, &m_fSinkerRotation_Y));
}

void LureOperatorProc::SinkerRotateMatrixLookState() {
  HandMatrix(m_smpRigMeshFrame,
             BuildLookMatrix(&m_SinkerDirection, &m_PrevSinkerUpVector, &m_fSinkerRotation_Y, true));
}

void LureOperatorProc::BeadsRotateMatrixLookState() {
  HandMatrix(m_smpBeadsMeshFrame, BuildLookMatrix(&m_BeadsDirection, &m_PrevBeadsUpVector, &m_fBeadsRotation_Y, true));
}

void LureOperatorProc::SwivelRotateMatrixLookState() {
  HandMatrix(m_smpSwivelMeshFrame,
             BuildLookMatrix(&m_SwivelDirection, &m_PrevSwivelUpVector, &m_fSwivelRotation_Y, true));
}

void LureOperatorProc::RotateByState() {
  switch (m_nLureRotationState) {
    case LROT_NORMAL:
      RotateNormalState();
      return;
    case LROT_MATRIX:
      RotateMatrixState();
      return;
    case LROT_MATRIX_LOOK:
      RotateMatrixLookState();
      if (m_smpRigMeshFrame != nullptr) {
        if (m_nRigKind == RK_DROP_SHOT_RIG) {
          SinkerRotateMatrixState();
        } else {
          SinkerRotateMatrixLookState();
        }
      }
      if (m_smpBeadsMeshFrame != nullptr) BeadsRotateMatrixLookState();
      if (m_smpSwivelMeshFrame != nullptr) SwivelRotateMatrixLookState();
      return;
    case LROT_IDLE:
    case LROT_NUM:
      return;
  }
}
