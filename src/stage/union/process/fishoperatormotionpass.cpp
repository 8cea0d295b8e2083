// Root motion and rotation: how the turn, stop, bite, gills-wash and side
// motions move and turn the fish from their compiled tables, the turn a
// standing fish takes for the angle it must cover, the turn motions' play
// speed, the rotation matrix of each rotation state, and the cheap
// invisible mode of a fish the camera cannot see.
#include <cmath>

#include "stage/union/classes/fishoutline.h"
#include "stage/union/process/fishoperatorproc.h"
#include "stage/union/process/fishoperatorvec.h"
#include "system/calc.h"
#include "system/cameraex.h"
#include "system/mathlib.h"
#include "system/orientationmeshframe.h"

namespace {

using fishop::kEps;

using fishop::NearZero;
POINT3D Cross(const POINT3D& a, const POINT3D& b) {
  return POINT3D(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 1.0f);
}
// A near-zero vector has no direction to normalize, so it is left as it is.
void SafeNormalize(POINT3D* v) {
  if (!NearZero(*v)) Normalize(v);
}
POINT3D Lerp(const POINT3D& a, const POINT3D& b, float f) {
  return POINT3D(a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f, 1.0f);
}
Matrix RotXYZ(const POINT3D& r) {
  Matrix m;
  const float a[3] = {r.x, r.y, r.z};
  m.CreateTransposedXYZMatrix(a);
  return m;
}
Matrix Translate(const POINT3D& t) {
  Matrix m;
  const float a[3] = {t.x, t.y, t.z};
  m.CreateTransposedTranslateMatrix(a);
  return m;
}
// Builds a rotation from its axes. In the look layout, row 0 is the side, row 1 up and row 2
// forward; row 3 is the translation and is not written here.
Matrix Rows(const POINT3D& a, const POINT3D& b, const POINT3D& c) {
  Matrix m;
  const POINT3D r[3] = {a, b, c};
  for (int i = 0; i < 3; ++i) {
    m.m_element[i][0] = r[i].x;
    m.m_element[i][1] = r[i].y;
    m.m_element[i][2] = r[i].z;
    m.m_element[i][3] = 0.0f;
  }
  return m;
}
POINT3D Row(const Matrix& m, int i) { return POINT3D(m.m_element[i][0], m.m_element[i][1], m.m_element[i][2], 1.0f); }

}  // namespace

// Must run when a root motion starts, before the first CalcTransRotMotionPass. That method builds
// its poses from the rotation and place saved here, or from the difference to the previous pass,
// which therefore starts at zero.
void FishOperatorProc::CalcMotionPassParmInit() {
  m_PrevTransPass = POINT3D(0.0f, 0.0f, 0.0f, 1.0f);
  m_PrevRotPass = POINT3D(0.0f, 0.0f, 0.0f, 1.0f);
  m_BeginRotMatrix = m_RotationMatrix;
  m_BeginTrans = GetFishPosition();
  m_fMotionPassFrameRate = 0.0f;
  m_fPrevMotionPassFrameCtr = 0.0f;
  FishMotion* fm = m_smpFishMotion.get();
  if (fm == nullptr) return;
  if (fm->IsTurnMotion()) {
    // The rate is the needed angle over the nominal angle of its band, and the table's rotation is
    // later multiplied by it: 150 degrees gives 150 / 180 = 0.83, 100 gives 100 / 90 = 1.11 and 15
    // gives 0.5.
    const float a = m_fToPointDegree_XZ;
    if (a > 140.0f) {
      m_fMotionPassTurnRate = a / 180.0f;
    } else if (a > 80.0f) {
      m_fMotionPassTurnRate = a / 90.0f;
    } else if (a > 60.0f) {
      m_fMotionPassTurnRate = a / 70.0f;
    } else if (a > 40.0f) {
      m_fMotionPassTurnRate = a / 50.0f;
    } else {
      m_fMotionPassTurnRate = a / 30.0f;
    }
  }
  if (fm->GetFishMotionKind() == FMK_BEFORE_GILLS_WASH) {
    const POINT3D& d = m_FishDirection;
    const float h = std::sqrt(d.x * d.x + d.z * d.z);
    // The lookup counts 1024 steps to a circle, so 128 steps are 45 degrees. The rate below then
    // shrinks the pitch for a fish that already points up: level gives 1, 45 degrees up 0.5, 45
    // degrees down 1.5.
    float p = static_cast<float>(LutArcTan2F(std::fabs(d.y), h) & 0x3FF) * 360.0f / 1024.0f;
    if (d.y < 0.0f) p = -p;
    m_CorrectRotationRate_X = (90.0f - p) / 90.0f;
  } else {
    m_CorrectRotationRate_X = 1.0f;
  }
}

// Consumes the two turn requests. The ordinary one takes effect only from a stay motion but is
// cleared either way; if both are set, the 180 degree turn is handled last and wins.
void FishOperatorProc::SetTransPassTurn() {
  FishMotion* fm = m_smpFishMotion.get();
  if (fm == nullptr) return;
  if (m_bSetTransPassTurn) {
    if (fm->IsStayMotionState()) {
      const float a = m_fToPointDegree_XZ;
      unsigned int kind;
      if (a > 70.0f) {
        kind = FMK_TURN_QUICK;
        // The cap keeps the quick turn from rotating further than its table: 120 degrees would
        // give 1.33 and is held at 1.
        m_fMotionPassTurnRate = std::fmin(a / 90.0f, 1.0f);
      } else if (a > 50.0f) {
        kind = FMK_TURN_NORMAL;
        m_fMotionPassTurnRate = a / 70.0f;
      } else if (a > 30.0f) {
        kind = FMK_TURN_SLOW;
        m_fMotionPassTurnRate = a / 50.0f;
      } else {
        kind = FMK_TURN_MORESLOW;
        m_fMotionPassTurnRate = a / 30.0f;
      }
      fm->SetFishMotionKindState(static_cast<FishMotion::FISH_MOTION_KIND>(kind));
      m_bStayTurnFlag = 1;
      m_nTracePointKind = FTRACE_KIND_IDLE;
    }
    m_bSetTransPassTurn = 0;
  }
  if (m_bSetTransPassTurn_180) {
    m_fToPointDegree_XZ = 180.0f;
    fm->SetFishMotionKindState(FMK_TURN_180);
    m_bStayTurnFlag = 1;
    m_nTracePointKind = FTRACE_KIND_IDLE;
    m_bSetTransPassTurn_180 = 0;
  }
}

void FishOperatorProc::ControlTurnMotionSpeed() {
  FishMotion* fm = m_smpFishMotion.get();
  if (fm == nullptr) return;
  float speed;
  if (m_nFishState == FISH_STATE_FIGHTING) {
    speed = m_nFishMotionKindState == FMK_TURN_180 ? 0.75f * m_fTurnMotionSpeed : m_fTurnMotionSpeed;
  } else if (m_nFishMotionKindState == FMK_TURN_180) {
    speed = m_bStayTurnFlag ? 1.5f : 0.75f;
    m_fTurnMotionSpeed = speed;
  } else if (m_bStayTurnFlag) {
    speed = 1.0f;
    m_fTurnMotionSpeed = 1.0f;
  } else {
    const float sc = GetScale();
    // A moving turn plays faster with speed: 0.8 at rest, 1.5 at a trace speed of 0.8 * sc. At
    // scale 0.5 and speed 0.2 it is 0.8 + 0.7 * 0.5 = 1.15. The test on sc avoids a division by
    // zero.
    speed = sc > 0.0f ? 0.8f + 0.7f * m_fTraceSpeed / (0.8f * sc) : 0.8f;
  }
  // Replaces the speed chosen above, but uses the m_fTurnMotionSpeed that the branches may just
  // have stored: a standing 180 degree turn gives 1.4 * 1.5 = 2.1.
  if (m_nFishState == FISH_STATE_TOLURE) speed = 1.4f * m_fTurnMotionSpeed;
  fm->SetTurnMotionSpeed(speed);
}

// The matrix holds the whole offset since the motion began, so it is added to m_BeginTrans and not
// to the present position, which would count it again on each pass.
void FishOperatorProc::CalcTransRotMotionPassSetTransVect(const Matrix& Mtx) {
  m_FishDirection = Row(Mtx, 2);
  SetFishPosition(POINT3D(m_BeginTrans.x + Mtx.m_element[3][0], m_BeginTrans.y + Mtx.m_element[3][1],
                          m_BeginTrans.z + Mtx.m_element[3][2], 1.0f));
}

// Moves and turns the fish for motion frame fCtr. Each kind either rebuilds its pose from the
// saved start or adds the change since the last pass, so the two sets of saved values must not be
// mixed.
void FishOperatorProc::CalcTransRotMotionPass(float fCtr) {
  FishMotion* fm = m_smpFishMotion.get();
  RotMatrixMeshFrame* frame = m_smpMeshFrame.get();
  if (fm == nullptr || frame == nullptr) return;
  if (!std::isfinite(fCtr) || fCtr < 0.0f) fCtr = 0.0f;
  const float last = static_cast<float>(fm->GetMotionMaxNumFrame()) - 1.0f;
  const float fRate = fCtr - std::floor(fCtr);
  bool ended = false;
  if (fCtr >= last) {
    // An empty table has last = -1, and the counter is then held at 0.
    fCtr = last < 0.0f ? 0.0f : last;
    ended = true;
  }
  // The step per pass is learned from the first pass that advances and kept until
  // CalcMotionPassParmInit clears it. endCorrect compares the last step with it.
  if (std::fabs(m_fMotionPassFrameRate) < kEps) m_fMotionPassFrameRate = fCtr - m_fPrevMotionPassFrameCtr;
  const int i = static_cast<int>(fCtr);
  const float sc = GetScale();
  const unsigned int kind = fm->GetFishMotionKind();
  const bool stay = m_bStayTurnFlag != 0;
  // Reads are clamped to the table by GetFishMotionPass: frame i + 1 at the
  // end reads the last frame again.
  auto rot = [&](bool stop) {
    POINT3D r = Lerp(fm->GetFishMotionPass(false, stop, i), fm->GetFishMotionPass(false, stop, i + 1), fRate);
    return POINT3D(r.x * kPi / 180.0f, r.y * kPi / 180.0f, r.z * kPi / 180.0f, 1.0f);
  };
  auto tra = [&](bool stop) {
    POINT3D p = Lerp(fm->GetFishMotionPass(true, stop, i), fm->GetFishMotionPass(true, stop, i + 1), fRate);
    return POINT3D(p.x * sc, p.y * sc, p.z * sc, 1.0f);
  };
  // Clamping at the table's end can shorten the last step, so the path is extended at the speed of
  // the final frame. With last = 20, a previous counter of 19.5 and a rate of 1.2, the step is 0.5
  // and k = 0.7 frames are added.
  auto endCorrect = [&](POINT3D T) {
    const float step = fCtr - m_fPrevMotionPassFrameCtr;
    if (ended && step < m_fMotionPassFrameRate) {
      const POINT3D Ti = fm->GetFishMotionPass(true, true, i);
      const POINT3D Tp = fm->GetFishMotionPass(true, true, static_cast<int>(fCtr - 1.0f));
      const float k = m_fMotionPassFrameRate - step;
      T = POINT3D((Ti.x + (Ti.x - Tp.x) * k) * sc, (Ti.y + (Ti.y - Tp.y) * k) * sc, (Ti.z + (Ti.z - Tp.z) * k) * sc,
                  1.0f);
    }
    return T;
  };
  // Saves the tilted up axis and a fifteenth of its way back to world up. RotateMatrixLookState
  // adds that part on each call: from (0.6, 0.8, 0) the step is (-0.04, 0.0133, 0), upright after
  // 15.
  auto takeNormals = [&](const Matrix& M) {
    m_FishBaseNormal = Row(M, 1);
    m_CorrectFishNormal = POINT3D(-M.m_element[1][0] / 15.0f, (1.0f - M.m_element[1][1]) / 15.0f,
                                  -M.m_element[1][2] / 15.0f, 1.0f);
  };

  if (kind == FMK_BAIT_LURE || kind == FMK_VOMIT_LURE) {
    POINT3D R = rot(false);
    // The tables hold one turning direction; the other is its mirror image, made by negating yaw
    // and sideways travel.
    if (m_bRotDirection) R.y = -R.y;
    const Matrix rotM = RotXYZ(R);
    POINT3D T = endCorrect(tra(false));
    if (m_bRotDirection) T.x = -T.x;
    Matrix M = m_BeginRotMatrix;
    // In this mode the table gives only the rotation, and the fish advances along its new
    // direction at m_fTraceSpeed.
    const bool bySpeed = kind == FMK_BAIT_LURE && m_bBaitLureMovebySpeed;
    if (!bySpeed) {
      const Matrix trM = Translate(T);
      M.MulMatrixMatrix(&trM);
    }
    M.MulMatrixMatrix(&rotM);
    frame->SetMatrix(&M);
    takeNormals(M);
    if (bySpeed) {
      m_FishDirection = Row(M, 2);
      POINT3D p = GetFishPosition();
      SetFishPosition(AddPoint3D(p, MulPoint3D(m_FishDirection, m_fTraceSpeed)));
    } else {
      CalcTransRotMotionPassSetTransVect(M);
    }
  } else if (FishMotion::IsGillsWashKind(kind)) {
    POINT3D R = rot(false);
    R.x *= m_CorrectRotationRate_X;
    const Matrix rotM = RotXYZ(R);
    const Matrix trM = Translate(endCorrect(tra(false)));
    Matrix M;
    // Matrix products do not commute: the leap's run-up applies the table's path before the
    // starting rotation, the other gills-wash kinds after it. Swapping them would send the path
    // along different axes.
    if (kind == FMK_BEFORE_GILLS_WASH) {
      M = trM;
      M.MulMatrixMatrix(&m_BeginRotMatrix);
    } else {
      M = m_BeginRotMatrix;
      M.MulMatrixMatrix(&trM);
    }
    M.MulMatrixMatrix(&rotM);
    frame->SetMatrix(&M);
    takeNormals(M);
    CalcTransRotMotionPassSetTransVect(M);
  } else if (kind == FMK_STOP_1 || kind == FMK_SWIM_SIDE_VIM || kind == FMK_SWIM_SIDE_WEAKNESS) {
    const POINT3D T = tra(false);
    SetFishPosition(AddPoint3D(GetFishPosition(), SubPoint3D(T, m_PrevTransPass)));
    m_PrevTransPass = T;
  } else if (kind == FMK_STOP_2) {
    POINT3D R = rot(false);
    POINT3D T = tra(false);
    if (m_bRotDirection) {
      R.y = -R.y;
      T.x = -T.x;
    }
    Matrix M = RotXYZ(R);
    M.MulMatrixMatrix(&m_BeginRotMatrix);
    const Matrix trM = Translate(T);
    M.MulMatrixMatrix(&trM);
    frame->SetMatrix(&M);
    CalcTransRotMotionPassSetTransVect(M);
  } else if (!stay) {
    POINT3D R = rot(false);
    if (m_bRotDirection) R.y = -R.y;
    // A moving turn applies only the change since the last pass: 5 degrees in the table at a rate
    // of 0.8 turns the fish by 4. Reusing the whole angle each time would add it up repeatedly.
    POINT3D dR = SubPoint3D(R, m_PrevRotPass);
    m_PrevRotPass = R;
    dR = MulPoint3D(dR, m_fMotionPassTurnRate);
    Matrix M = RotXYZ(dR);
    M.MulMatrixMatrix(&m_RotationMatrix);
    frame->SetMatrix(&M);
    m_FishDirection = Row(M, 2);
    SetFishPosition(AddPoint3D(GetFishPosition(), MulPoint3D(m_FishDirection, m_fTraceSpeed)));
  } else {
    // A standing turn reads the stop tables and is rebuilt from the saved start on each pass, so
    // its rotation and path do not accumulate.
    POINT3D R = rot(true);
    if (m_bRotDirection) R.y = -R.y;
    R = MulPoint3D(R, m_fMotionPassTurnRate);
    POINT3D T = tra(true);
    if (kind == FMK_TURN_180) T = endCorrect(T);
    if (m_bRotDirection) T.x = -T.x;
    const Matrix rotM = RotXYZ(R);
    const Matrix trM = Translate(T);
    Matrix M;
    if (kind == FMK_TURN_180) {
      M = m_BeginRotMatrix;
      M.MulMatrixMatrix(&trM);
      M.MulMatrixMatrix(&rotM);
    } else {
      M = rotM;
      M.MulMatrixMatrix(&m_BeginRotMatrix);
      M.MulMatrixMatrix(&trM);
    }
    frame->SetMatrix(&M);
    CalcTransRotMotionPassSetTransVect(M);
    if (fm->IsFishMotionEnd()) m_bStayTurnFlag = 0;
  }
  m_fPrevMotionPassFrameCtr = fCtr;
}

void FishOperatorProc::RotateNormalState() {
  const Matrix m = RotXYZ(POINT3D(r.x, r.y, r.z, 1.0f));
  if (m_smpMeshFrame.get() != nullptr) m_smpMeshFrame->SetMatrix(&m);
  m_RotationMatrix = m;
}

// Builds the body's axes from its direction and an up reference that eases back to world up after
// a root motion. The result goes to the frame and to m_RotationMatrix, the start for the next
// motion.
void FishOperatorProc::RotateMatrixLookState() {
  const POINT3D up(0.0f, 1.0f, 0.0f, 1.0f);
  if (!NearZero(SubPoint3D(m_FishBaseNormal, up))) m_FishBaseNormal = AddPoint3D(m_FishBaseNormal, m_CorrectFishNormal);
  if (NearZero(SubPoint3D(m_FishDirection, m_FishBaseNormal))) m_FishBaseNormal = up;
  POINT3D U = m_FishBaseNormal;
  const auto vertical = [](const POINT3D& v) {
    return std::fabs(v.x) < kEps && std::fabs(v.z) < kEps && std::fabs(std::fabs(v.y) - 1.0f) < kEps;
  };
  // A vertical direction is parallel to world up and would give no side axis. The horizontal part
  // of the previous up vector keeps the heading, or the x axis when that is vertical too.
  if (vertical(m_FishDirection)) {
    if (vertical(m_PrevUpVector)) {
      U = POINT3D(1.0f, 0.0f, 0.0f, 1.0f);
    } else {
      U = POINT3D(m_PrevUpVector.x, 0.0f, m_PrevUpVector.z, 1.0f);
      SafeNormalize(&U);
    }
  }
  if (NearZero(m_FishDirection)) m_FishDirection = POINT3D(0.0f, 0.0f, 1.0f, 1.0f);
  Normalize(&m_FishDirection);
  const POINT3D d = m_FishDirection;
  // With U = (0, 1, 0) and d = (0, 0, 1) the side is (1, 0, 0), and u below comes back as (0, 1,
  // 0).
  POINT3D side = Cross(U, d);
  if (NearZero(side)) side = Cross(POINT3D(1.0f, 0.0f, 0.0f, 1.0f), d);
  if (NearZero(side)) side = POINT3D(1.0f, 0.0f, 0.0f, 1.0f);
  POINT3D u = Cross(d, side);
  SafeNormalize(&side);
  SafeNormalize(&u);
  Matrix M = Rows(side, u, d);
  RoundAngleElement(&m_fFishRotationY);
  Matrix yaw;
  yaw.CreateTransposedYawMatrix(m_fFishRotationY);
  M.MulMatrixMatrix(&yaw);
  if (m_smpMeshFrame.get() != nullptr) m_smpMeshFrame->SetMatrix(&M);
  m_PrevUpVector = u;
  m_FishNormal = m_PrevUpVector;
  m_RotationMatrix = M;
}

// Lays the body's y axis along the direction, where the look state uses z: a direction of (0, 1,
// 0) gives side (1, 0, 0), w (0, 0, 1) and so no rotation before the yaw.
void FishOperatorProc::RotateMatrixState() {
  POINT3D R0(0.0f, 0.0f, 1.0f, 1.0f);
  const auto alongZ = [](const POINT3D& v) {
    return std::fabs(v.x) < kEps && std::fabs(v.y) < kEps && std::fabs(std::fabs(v.z) - 1.0f) < kEps;
  };
  if (alongZ(m_FishDirection)) {
    if (alongZ(m_PrevUpVector)) {
      R0 = POINT3D(0.0f, 1.0f, 0.0f, 1.0f);
    } else {
      R0 = POINT3D(m_PrevLookVector.x, m_PrevLookVector.z, 0.0f, 1.0f);
      SafeNormalize(&R0);
    }
  }
  if (NearZero(m_FishDirection)) m_FishDirection = POINT3D(0.0f, 0.0f, 1.0f, 1.0f);
  Normalize(&m_FishDirection);
  const POINT3D d = m_FishDirection;
  POINT3D side = Cross(d, R0);
  if (NearZero(side)) side = POINT3D(1.0f, 0.0f, 0.0f, 1.0f);
  POINT3D w = Cross(side, d);
  SafeNormalize(&side);
  SafeNormalize(&w);
  Matrix M = Rows(side, d, w);
  RoundAngleElement(&m_fFishRotationY);
  Matrix yaw;
  yaw.CreateTransposedYawMatrix(m_fFishRotationY);
  M.MulMatrixMatrix(&yaw);
  m_PrevLookVector = w;
  if (m_smpMeshFrame.get() != nullptr) m_smpMeshFrame->SetMatrix(&M);
  m_RotationMatrix = M;
}

// A fish outside the view, or 300 units or more away, goes into virtual motion mode with its
// frames hidden. The mode is tested first, so the switching work runs only when visibility
// changes.
void FishOperatorProc::CheckFishInCameraView() {
  RotMatrixMeshFrame* frame = m_smpMeshFrame.get();
  FishMotion* fm = m_smpFishMotion.get();
  if (frame == nullptr || fm == nullptr || m_lpCameraEx == nullptr) return;
  const float D = Distance(frame->t, m_lpCameraEx->t);
  frame->Update();
  // A body without a model set has no box: nothing of it can be seen.
  const bool inView = frame->GetBoundingBox() != nullptr && frame->IsEntriableByBoundingBox(m_lpCameraEx);
  if (inView && D < 300.0f) {
    if (fm->IsVirtualMotionMode()) {
      fm->EnableVirtualMotionMode(false);
      // Sets the same motion again at its present frame, so the fish reappears in the middle of
      // its movement and not at the start.
      fm->ChangeMotion(fm->GetFishMotionKind(), false, fm->IsEnableMotionTrans(), fm->GetMotionFrameCtr(),
                       fm->IsMotionLRChanged(), true);
      // A fish that Enable(false) has hidden, such as a frozen one, stays hidden on coming into
      // view.
      if (m_bFishEnable) EnableFish(true);
    }
  } else if (!fm->IsVirtualMotionMode()) {
    fm->EnableVirtualMotionMode(true);
    fm->EnableMotionBlend(false);
    EnableFish(false);
  }
}
