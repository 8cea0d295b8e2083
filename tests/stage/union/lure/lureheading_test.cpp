// The lure's heading and rotation states: headings about y, the pitch from
// the slope value, easing on the landing kinds, the rod tip straight above,
// the drop-shot sinker on a tight and a slack leader, the matrices of the
// look and up states with their degenerate directions, the dispatch by
// rotation state, and no NaN from a lure or rig sitting at the rod tip.
#include <gtest/gtest.h>

#include <cmath>

#include "lure_fixture.h"
#include "system/mathlib.h"

using lure_test::LureWorld;

namespace {

constexpr float kHeadingPi = 3.14159265f;

bool Finite(const POINT3D& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

class LureHeadingTest : public LureWorld {
 protected:
  // The lure (a floating minnow, no rig) at the origin, the rod tip far off
  // along +z at the lure's height.
  void SetUp() override {
    LureWorld::SetUp();
    MakeLure(static_cast<LURE_KIND>(8), RK_UNWEIGHTED_RIG, POINT3D(0, 0, 0));
    m_lure->m_RodEdgePos = POINT3D(0, 0, 1000);
  }
  RotMatrixMeshFrame* Part(const POINT3D& pos) {
    RotMatrixMeshFrame* f = RotMatrixMeshFrame::Create(m_cam, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
    f->t = pos;
    return f;
  }
  static POINT3D Row(const float (*m)[4], int i) { return POINT3D(m[i][0], m[i][1], m[i][2]); }
  static void ExpectVec(const POINT3D& got, float x, float y, float z, float tol = 1e-4f) {
    EXPECT_NEAR(got.x, x, tol);
    EXPECT_NEAR(got.y, y, tol);
    EXPECT_NEAR(got.z, z, tol);
  }
  // Rows of unit length, at right angles.
  static void ExpectOrthonormal(const float (*m)[4]) {
    for (int i = 0; i < 3; ++i) {
      const POINT3D a = Row(m, i), b = Row(m, (i + 1) % 3);
      EXPECT_NEAR(a.x * a.x + a.y * a.y + a.z * a.z, 1.0f, 1e-4f) << i;
      EXPECT_NEAR(a.x * b.x + a.y * b.y + a.z * b.z, 0.0f, 1e-4f) << i;
    }
  }
};

TEST(LureHeading, GlobalRotationYOfAVector) {
  struct Case {
    POINT3D v;
    float rad;
  } cases[] = {
      {{0, 5, 1}, 0.0f},           {{0, -3, -1}, kHeadingPi},          {{1, 2, 0}, kHeadingPi / 2},
      {{-1, 0, 0}, 1.5f * kHeadingPi},    {{-1, 0, -1}, 1.25f * kHeadingPi},  {{1, 0, 1}, 0.25f * kHeadingPi},
      {{0, 1, 0}, kHeadingPi},  // straight up: no heading, a fixed answer and no NaN
      {{0, 0, 0}, kHeadingPi},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(LureOperatorProc::GetVectorGlobalRotationY(c.v), c.rad, 1e-5f) << c.v.x << " " << c.v.y << " " << c.v.z;
  }
}

TEST_F(LureHeadingTest, ThePitchFollowsTheSlopeValueUpToTheNormalLoopAngle) {
  const LureModelCreator* creator = m_lure->m_smpLureModelCreator;
  const float fall = creator->GetLureFallingAndNormalRad(RK_UNWEIGHTED_RIG);
  const float loop = creator->GetLureNormalLoopRad(RK_UNWEIGHTED_RIG);
  ASSERT_NE(fall, loop);
  struct Case {
    float slope;
    float angle;
  } cases[] = {
      {0.0f, fall}, {0.005f, 0.5f * (fall + loop)}, {0.01f, loop}, {0.5f, loop},
  };
  for (const Case& c : cases) {
    m_lure->m_LureDirection = POINT3D(0, 0, 0);  // unset: takes the target whole
    m_lure->CalcLureDirection(c.slope);
    // The table sine is good to one step of 2π/1024.
    EXPECT_NEAR(m_lure->m_TargetDireciton.y, std::sin(c.angle), 0.007f) << c.slope;
    EXPECT_NEAR(m_lure->m_TargetDireciton.x, 0.0f, 1e-6f);
    EXPECT_GT(m_lure->m_TargetDireciton.z, 0.0f);  // towards the rod
    EXPECT_NEAR(m_lure->m_LureDirection.y, m_lure->m_TargetDireciton.y, 1e-5f);
  }
  // From a set direction it moves a fifth of the way a frame.
  m_lure->m_LureDirection = POINT3D(1, 0, 0);
  m_lure->CalcLureDirection(0.01f);
  const POINT3D t = m_lure->m_TargetDireciton;
  POINT3D want(0.8f + 0.2f * t.x, 0.2f * t.y, 0.2f * t.z);
  const float len = std::sqrt(want.x * want.x + want.y * want.y + want.z * want.z);
  ExpectVec(m_lure->m_LureDirection, want.x / len, want.y / len, want.z / len);
}

TEST_F(LureHeadingTest, OnTheLandingKindsTheLureTurnsAtOneFiftieth) {
  m_lure->m_smpLureMotion->ChangeMotion(LureMotion::LMK_LANDING, false, false, 0.0f, false, true);
  m_lure->m_UnderHitNormal = POINT3D(0, 1, 0);
  m_lure->m_LureDirection = POINT3D(1, 0, 0);
  m_lure->CalcLureDirection(0.0f);
  const POINT3D t = m_lure->m_TargetDireciton;
  const float land = m_lure->m_smpLureModelCreator->GetLureLandingRad(RK_UNWEIGHTED_RIG);
  EXPECT_NEAR(t.y, std::sin(land), 0.007f);
  POINT3D want(1.0f + 0.02f * (t.x - 1.0f), 0.02f * t.y, 0.02f * t.z);
  const float len = std::sqrt(want.x * want.x + want.y * want.y + want.z * want.z);
  ExpectVec(m_lure->m_LureDirection, want.x / len, want.y / len, want.z / len);
}

TEST_F(LureHeadingTest, WithTheRodStraightAboveTheHorizontalPartIsKeptNeverNaN) {
  m_lure->m_RodEdgePos = POINT3D(0, 50, 0);
  struct Case {
    const char* what;
    POINT3D target;     // the target's own before the step
    POINT3D direction;  // the lure's current heading
    float x, z;         // the target's horizontal direction after
  } cases[] = {
      {"unset target, unset heading", {0, 0, 0}, {0, 0, 0}, 1, 0},
      {"the target's own part", {0, 0.3f, -2}, {0.6f, 0, 0.8f}, 0, -1},
      {"no target part: the heading's", {0, 0.3f, 0}, {0.6f, 0, 0.8f}, 0.6f, 0.8f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_lure->m_TargetDireciton = c.target;
    m_lure->m_LureDirection = c.direction;
    m_lure->CalcLureDirection(0.01f);
    const POINT3D t = m_lure->m_TargetDireciton;
    const float flat = std::sqrt(t.x * t.x + t.z * t.z);
    ASSERT_GT(flat, 0.0f);
    EXPECT_NEAR(t.x / flat, c.x, 1e-5f);
    EXPECT_NEAR(t.z / flat, c.z, 1e-5f);
    EXPECT_NEAR(flat * flat + t.y * t.y, 1.0f, 1e-5f);
    EXPECT_TRUE(Finite(m_lure->m_LureDirection));
  }
  // The lure at the tip itself, and a Texas sinker not yet off the tip.
  m_lure->m_RodEdgePos = POINT3D(0, 0, 0);
  m_lure->m_LureDirection = POINT3D(0, 0, 0);
  m_lure->m_TargetDireciton = POINT3D(0, 0, 0);
  m_lure->CalcLureDirection(0.0f);
  EXPECT_TRUE(Finite(m_lure->m_LureDirection));
  EXPECT_NEAR(m_lure->m_LureDirection.x * m_lure->m_LureDirection.x + m_lure->m_LureDirection.y *
                  m_lure->m_LureDirection.y + m_lure->m_LureDirection.z * m_lure->m_LureDirection.z,
              1.0f, 1e-4f);
  m_lure->m_nRigKind = RK_TEXAS_RIG;
  m_lure->m_smpRigMeshFrame = Part(POINT3D(0, 0, 0));
  m_lure->m_SinkerDirection = POINT3D(0, 0, 0);
  m_lure->m_fUnderHitSinkerDistance = 10.0f;
  m_lure->CalcLureSinkerDirection(0.0f);
  EXPECT_TRUE(Finite(m_lure->m_SinkerDirection));
  EXPECT_TRUE(Finite(m_lure->m_TargetSinkerDireciton));
}

TEST_F(LureHeadingTest, AVerticalHeadingKeepsItsLastHorizontalPart) {
  const float k = std::sqrt(0.0199f);
  struct Case {
    POINT3D before;
    POINT3D after;
  } cases[] = {
      {{0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}},        // within |y| ≤ 0.99: unchanged (and remembered)
      {{0, 1, 0}, {k, 1, 0}},                    // straight up: the part remembered above
      {{0, -0.995f, 3}, {0, -0.995f, k}},        // steep: its own part, scaled
      {{0, -1, 0}, {0, -1, k}},                  // the last part is now +z
  };
  for (const Case& c : cases) {
    m_lure->m_LureDirection = c.before;
    m_lure->CorrectLureDirection();
    ExpectVec(m_lure->m_LureDirection, c.after.x, c.after.y, c.after.z, 1e-6f);
  }
  // The sinker's heading keeps a memory of its own (+z at first).
  m_lure->m_SinkerDirection = POINT3D(0, 1, 0);
  m_lure->CorrectSinkerDirection();
  ExpectVec(m_lure->m_SinkerDirection, 0, 1, k, 1e-6f);
}

TEST_F(LureHeadingTest, ADropShotSinkerPointsAtTheLureOrStandsUpWhenSlack) {
  m_lure->m_nRigKind = RK_DROP_SHOT_RIG;
  m_lure->m_fLureToSinkerLineLength = 3.0f;
  m_lure->m_smpRigMeshFrame = Part(POINT3D(0, -3, 4));  // 5 from the lure: tight
  m_lure->m_fUnderHitSinkerDistance = 10.0f;
  m_lure->m_SinkerDirection = POINT3D(1, 0, 0);
  for (int i = 0; i < 80; ++i) m_lure->CalcLureSinkerDirection(0.0f);
  ExpectVec(m_lure->m_SinkerDirection, 0, 0.6f, -0.8f, 1e-4f);

  struct Case {
    const char* what;
    uint8_t hit;
    float ground;
    bool standsUp;
  } cases[] = {
      {"slack, off the bottom", 0, 10.0f, true},
      {"slack, on the bottom", 1, 10.0f, false},
      {"slack, just above it", 0, 0.4f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_lure->m_smpRigMeshFrame->t = POINT3D(0, -1, 0);  // 1 below: slack
    m_lure->m_bSinkerHitAtari = c.hit;
    m_lure->m_fUnderHitSinkerDistance = c.ground;
    m_lure->m_TargetSinkerDireciton = POINT3D(1, 0, 0);
    m_lure->m_SinkerDirection = POINT3D(1, 0, 0);
    m_lure->CalcLureSinkerDirection(0.0f);
    // A fifth of the way to straight up, or no turn at all.
    const POINT3D d = m_lure->m_SinkerDirection;
    EXPECT_NEAR(d.y / d.x, c.standsUp ? 0.25f : 0.0f, 1e-5f);
  }
}

TEST_F(LureHeadingTest, TheLookStateBuildsAFrameEvenFromDegenerateDirections) {
  struct Case {
    const char* what;
    POINT3D direction;
    POINT3D prevUp;
    POINT3D look, up;
  } cases[] = {
      {"unset: looks along +z", {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 1, 0}},
      {"level along +x", {1, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 1, 0}},
      {"straight down, last up along +z", {0, -1, 0}, {0, 0, 1}, {0, -1, 0}, {0, 0, 1}},
      {"straight down, last up vertical", {0, -1, 0}, {0, 1, 0}, {0, -1, 0}, {1, 0, 0}},
      {"straight down, last up without a horizontal part", {0, -1, 0}, {0, 0.5f, 0}, {0, -1, 0}, {1, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    m_lure->m_LureDirection = c.direction;
    m_lure->m_PrevUpVector = c.prevUp;
    m_lure->m_fLureRotation_Y = 2.0f * kHeadingPi;  // wraps to no spin
    m_lure->RotateMatrixLookState();
    const float(*m)[4] = m_lure->m_RotationMatrix.m_element;
    ExpectOrthonormal(m);
    ExpectVec(Row(m, 2), c.look.x, c.look.y, c.look.z);
    ExpectVec(Row(m, 1), c.up.x, c.up.y, c.up.z);
    ExpectVec(m_lure->m_PrevUpVector, c.up.x, c.up.y, c.up.z);
    ExpectVec(Row(m_lure->m_BeginRotMatrix.m_element, 1), c.up.x, c.up.y, c.up.z);
    ExpectVec(Row(m_lure->m_smpMeshFrame->m_fMatrix, 2), c.look.x, c.look.y, c.look.z);
  }
  // A spin about the lure's own y keeps its up axis.
  m_lure->m_LureDirection = POINT3D(0, 0, 1);
  m_lure->m_fLureRotation_Y = 0.5f;
  m_lure->RotateMatrixLookState();
  const float(*m)[4] = m_lure->m_RotationMatrix.m_element;
  ExpectOrthonormal(m);
  ExpectVec(Row(m, 1), 0, 1, 0);
  EXPECT_NEAR(std::fabs(m[2][2]), std::cos(0.5f), 0.01f);
}

TEST_F(LureHeadingTest, TheStateChoosesTheStepsAndTheRigPartsFollow) {
  m_lure->m_smpRigMeshFrame = Part(POINT3D(0, -1, 0));
  RotMatrixMeshFrame* rig = m_lure->m_smpRigMeshFrame->GetRotMatrixMeshFrame();
  ASSERT_NE(rig, nullptr);
  m_lure->m_LureDirection = POINT3D(1, 0, 0);
  m_lure->m_SinkerDirection = POINT3D(0, 0.6f, 0.8f);

  // Idle: nothing is turned.
  m_lure->m_nLureRotationState = LureOperatorProc::LROT_IDLE;
  m_lure->RotateByState();
  EXPECT_EQ(m_lure->m_smpMeshFrame->m_fMatrix[0][0], 1.0f);
  EXPECT_EQ(rig->m_fMatrix[1][1], 1.0f);

  // Look state on a Texas rig: the lure looks along its heading, and the
  // sinker's pitch of −π/2 lays its own y axis along its heading.
  m_lure->m_nRigKind = RK_TEXAS_RIG;
  m_lure->m_nLureRotationState = LureOperatorProc::LROT_MATRIX_LOOK;
  m_lure->RotateByState();
  ExpectVec(Row(m_lure->m_smpMeshFrame->m_fMatrix, 2), 1, 0, 0);
  const POINT3D sinkerY = Row(rig->m_fMatrix, 1);
  EXPECT_NEAR(std::fabs(sinkerY.y * 0.6f + sinkerY.z * 0.8f), 1.0f, 1e-4f);

  // The drop shot's sinker stands on its heading as its up axis.
  m_lure->m_nRigKind = RK_DROP_SHOT_RIG;
  m_lure->RotateByState();
  ExpectVec(Row(rig->m_fMatrix, 1), 0, 0.6f, 0.8f);

  // The up state of the lure, and the Euler state from the process angles.
  m_lure->m_nLureRotationState = LureOperatorProc::LROT_MATRIX;
  m_lure->m_LureDirection = POINT3D(0, 0, -1);  // along z: a steady look from the last one
  m_lure->m_PrevLookVector = POINT3D(0, 0, 1);
  m_lure->RotateByState();
  ExpectOrthonormal(m_lure->m_RotationMatrix.m_element);
  ExpectVec(Row(m_lure->m_RotationMatrix.m_element, 1), 0, 0, -1);
  m_lure->m_nLureRotationState = LureOperatorProc::LROT_NORMAL;
  m_lure->r = FANGLE(0.0f, kHeadingPi / 2, 0.0f);
  m_lure->RotateByState();
  ExpectOrthonormal(m_lure->m_RotationMatrix.m_element);
  EXPECT_NEAR(std::fabs(m_lure->m_RotationMatrix.m_element[1][1]), 1.0f, 1e-5f);
  EXPECT_NEAR(m_lure->m_RotationMatrix.m_element[0][0], 0.0f, 1e-5f);
}

}  // namespace
