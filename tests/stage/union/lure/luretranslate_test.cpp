// The lure's translation by rig, run alone frame after frame as the frame
// step runs it (start-of-frame snapshots before, the pull consumed after).
// Each trace is compared with a golden CSV (ENGINE_UPDATE_GOLDEN=1 rewrites
// them) and its key rows are checked against values worked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "golden.h"
#include "lure_fixture.h"
#include "stage/union/process/lurevector.h"

using lure_test::LureWorld;
using namespace lurevec;

namespace {

constexpr float kW = 100.0f;  // the fixture's water level

class LureTranslateTest : public LureWorld {
 protected:
  void SetUp() override {
    LureWorld::SetUp();
    m_lure->m_fWaterSurface_Y = kW;
  }
  // A lure (and its sinker frame for the rigs that have one) at pos, the
  // targets where the frames are.
  void Rig(LURE_KIND kind, RIG_KIND rig, const POINT3D& lurePos, const POINT3D& sinkerPos) {
    MakeLure(kind, rig, lurePos);
    if (rig >= RK_TEXAS_RIG) {
      m_lure->m_smpRigMeshFrame = MakeFrame(sinkerPos);
      m_lure->m_bExistRig = 1;
    }
    m_lure->SetLureTransState(LureOperatorProc::LTRANS_NORMAL);
    m_lure->m_fWaterSurface_Offset_Y = 0.0f;
  }
  // One frame of translation with the scene's inputs.
  void Frame(const POINT3D& pull, const POINT3D& tip, float length) {
    ASSERT_TRUE(m_lure->SetLureParm(pull, tip, length));
    m_lure->m_PrevLurePos = Pos();
    if (m_lure->m_smpRigMeshFrame != nullptr) m_lure->m_PrevSinkerPos = m_lure->m_smpRigMeshFrame->t;
    switch (m_lure->m_nRigKind) {
      case RK_UNWEIGHTED_RIG:
      case RK_JIGHEAD_RIG: m_lure->TransNormalState(); break;
      case RK_DROP_SHOT_RIG: m_lure->TransDownSinkerState(); break;
      default: m_lure->TransUpSinkerState(); break;
    }
    m_lure->m_PrevSinkerMoveValue = m_lure->m_SinkerMoveValue;
    m_lure->m_LureMoveVector = POINT3D(0.0f, 0.0f, 0.0f, 1.0f);
  }
  POINT3D Sinker() const { return m_lure->m_smpRigMeshFrame->t; }
  static void Row(std::string* csv, int n, std::initializer_list<float> values) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%d", n);
    *csv += buf;
    for (float v : values) {
      std::snprintf(buf, sizeof buf, ",%.5f", static_cast<double>(v));
      *csv += buf;
    }
    *csv += "\n";
  }
};

// A popper above the water on a slack line: its target falls with a speed
// growing 0.10888889 a frame, n(n−1)/2 steps after n frames, is held 3.0
// under the water while the shown lure is still above it, then rises 0.2 a
// frame to exactly its stop level, the water level. The shown lure closes
// 5% of its gap a frame and snaps within 0.01.
TEST_F(LureTranslateTest, AirbornePopperFallsThenFloatsUpToItsStopLevel) {
  Rig(LK_POPPER_N, RK_UNWEIGHTED_RIG, POINT3D(0, 110, 0), POINT3D());
  const POINT3D tip(0, 120, -50);
  std::string csv = "n,target_y,shown_y,fall_speed\n";
  bool floored = false;
  for (int n = 1; n <= 160; ++n) {
    const float shownBefore = Pos().y;
    Frame(POINT3D(), tip, 1000.0f);
    const float target = m_lure->m_LureTargetPos.y;
    if (n <= 15) {
      EXPECT_NEAR(target, 110.0f - 0.10888889f * n * (n - 1) / 2.0f, 1e-3f) << n;
      EXPECT_NEAR(m_lure->m_fFallSpeedbyGravity, -0.10888889f * n, 1e-4f) << n;
    }
    EXPECT_GE(target, kW - 3.0f) << n;
    floored = floored || target == kW - 3.0f;
    const float gap = target - shownBefore;
    if (std::fabs(gap) > 0.01f) {
      EXPECT_NEAR(Pos().y, shownBefore + 0.05f * gap, 1e-4f) << n;
    } else {
      EXPECT_EQ(Pos().y, target) << n;
    }
    Row(&csv, n, {target, Pos().y, m_lure->m_fFallSpeedbyGravity});
  }
  EXPECT_TRUE(floored);
  EXPECT_FLOAT_EQ(m_lure->m_LureTargetPos.y, kW);
  EXPECT_FLOAT_EQ(Pos().y, kW);
  EXPECT_EQ(m_lure->m_fFallSpeedbyGravity, 0.0f);
  EXPECT_TRUE(golden::MatchesText(csv, "lure/popper_air.csv"));
}

// A suspend minnow reeled in: its pull dives 40° below the line, so it
// goes down until its limit 30 under the water and then slides along it.
// Every retrieve frame ends on the line sphere.
TEST_F(LureTranslateTest, PulledSuspendMinnowDivesToItsLimitAndStaysOnTheLine) {
  Rig(LK_SUSPEND_MINNOW_N, RK_UNWEIGHTED_RIG, POINT3D(0, kW - 5, 0), POINT3D());
  const POINT3D tip(0, kW + 10, -150);
  std::string csv = "n,target_x,target_y,target_z,shown_y,off_sphere\n";
  float deepest = kW;
  for (int n = 1; n <= 120; ++n) {
    const POINT3D p = m_lure->m_LureTargetPos;
    const float length = Length(Sub(tip, p)) - 0.3f;
    const POINT3D flat = Normalized(POINT3D(tip.x - p.x, 0, tip.z - p.z, 1));
    Frame(Scale(flat, 0.3f), tip, length);
    const POINT3D q = m_lure->m_LureTargetPos;
    const float off = Length(Sub(q, tip)) - length;
    EXPECT_NEAR(off, 0.0f, 1e-3f) << n;
    deepest = std::fmin(deepest, q.y);
    Row(&csv, n, {q.x, q.y, q.z, Pos().y, off});
  }
  EXPECT_NEAR(deepest, kW - 30.0f, 1e-3f);
  EXPECT_NEAR(m_lure->m_LureTargetPos.y, kW - 30.0f, 1e-3f);
  EXPECT_EQ(m_lure->m_bLureMoved, 1);
  EXPECT_TRUE(golden::MatchesText(csv, "lure/minnow_retrieve.csv"));
}

// The vibration lure sinks 0.06 a frame to 70 under the water, then ever
// more slowly towards its stop depth of 80 (measured from the water level,
// wherever that is); one started below 80 rises back to it.
TEST_F(LureTranslateTest, VibrationSettlesEightyUnderTheWater) {
  struct Case {
    float startDepth;
    const char* golden;
  };
  for (const Case& c : {Case{-60.0f, "lure/vibration_sink.csv"}, Case{-90.0f, "lure/vibration_rise.csv"}}) {
    Rig(LK_VIBRATION_N, RK_UNWEIGHTED_RIG, POINT3D(0, kW + c.startDepth, 0), POINT3D());
    m_lure->m_bLureMoved = 0;
    const POINT3D tip(0, kW + 10, 0);
    std::string csv = "n,depth\n";
    for (int n = 1; n <= 2400; ++n) {
      const float before = m_lure->m_LureTargetPos.y - kW;
      Frame(POINT3D(), tip, 1000.0f);
      const float depth = m_lure->m_LureTargetPos.y - kW;
      if (before > -70.0f + 0.06f) {
        EXPECT_NEAR(depth - before, -0.06f, 1e-4f) << n;
      }
      if (n % 100 == 0) Row(&csv, n, {depth});
    }
    EXPECT_NEAR(m_lure->m_LureTargetPos.y - kW, -80.0f, 0.01f) << c.golden;
    EXPECT_TRUE(golden::MatchesText(csv, c.golden));
  }
}

// A Texas rig let down on a taut line: while its sinker falls faster than
// 0.2 a frame the bullet gap opens 0.004 a frame, never beyond a fifth of
// the line; reeling then closes it by 1% of the way a frame to the slack
// left, and shuts it below 0.1. While the gap is open a retrieve does not
// move the sinker along the line.
TEST_F(LureTranslateTest, TexasGapOpensOnATautFallAndShutsWhenReeled) {
  Rig(LK_STRAIGHT_TAIL_WORM_N, RK_TEXAS_RIG, POINT3D(0, kW - 5.1f, 0), POINT3D(0, kW - 5, 0));
  const float base = m_lure->m_smpLureModelCreator->GetSinkerToLureLineLength();
  const POINT3D tip(0, kW + 10, 0);
  std::string csv = "n,sinker_target_y,sinker_y,gap,leader\n";
  float length = 15.0f;
  int opened = 0;
  for (int n = 1; n <= 120; ++n) {
    // The line is paid out as fast as the sinker sinks, a little short.
    const float gapBefore = m_lure->m_fBulletSinkerFallingLineLength;
    const bool falling = m_lure->m_PrevSinkerMoveValue.y < -0.2f;
    length += 0.29f;
    Frame(POINT3D(), tip, length);
    const float gap = m_lure->m_fBulletSinkerFallingLineLength;
    if (falling && gapBefore < length / 5.0f) {
      EXPECT_NEAR(gap - gapBefore, 0.004f, 1e-6f) << n;
      ++opened;
    } else {
      EXPECT_EQ(gap, gapBefore) << n;
    }
    EXPECT_FLOAT_EQ(m_lure->m_fLureToSinkerLineLength, gap + base) << n;
    Row(&csv, n, {m_lure->m_SinkerTargetPos.y, Sinker().y, gap, m_lure->m_fLureToSinkerLineLength});
  }
  EXPECT_GT(opened, 50);
  const float open = m_lure->m_fBulletSinkerFallingLineLength;
  ASSERT_GT(open, 0.1f);
  // Reeling with the line taut: the gap eases 1% a frame towards the
  // slack left, which is none.
  for (int n = 121; n <= 400 && m_lure->m_fBulletSinkerFallingLineLength != 0.0f; ++n) {
    const float gapBefore = m_lure->m_fBulletSinkerFallingLineLength;
    const POINT3D sinkerBefore = m_lure->m_SinkerTargetPos;
    length = Length(Sub(tip, Sinker()));
    Frame(POINT3D(0, 0.2f, 0), tip, length);
    const float gap = m_lure->m_fBulletSinkerFallingLineLength;
    const float eased = gapBefore + 0.01f * (0.0f - gapBefore);
    if (eased < 0.1f) {
      EXPECT_EQ(gap, 0.0f) << n;
    } else {
      EXPECT_NEAR(gap, eased, 1e-4f) << n;
      // Only the sinker's own sinking moves it on such a frame.
      EXPECT_NEAR(m_lure->m_SinkerTargetPos.y, sinkerBefore.y - 0.3f, 1e-4f) << n;
    }
    Row(&csv, n, {m_lure->m_SinkerTargetPos.y, Sinker().y, gap, m_lure->m_fLureToSinkerLineLength});
  }
  EXPECT_EQ(m_lure->m_fBulletSinkerFallingLineLength, 0.0f);
  EXPECT_FLOAT_EQ(m_lure->m_fLureToSinkerLineLength, base);
  EXPECT_TRUE(golden::MatchesText(csv, "lure/texas_gap.csv"));
}

// A drop-shot sinker let down onto the bed (its probe alone: the lure's
// and the sinker's collision responses are off): 0.24 a frame, slower over
// the last 0.1, resting with its probe 0.01 above the bed, while the lure
// hangs on a taut line above it.
TEST_F(LureTranslateTest, DropShotSinkerSettlesOnTheBed) {
  UseWorld(lure_test::Floor());
  Rig(LK_STRAIGHT_TAIL_WORM_N, RK_DROP_SHOT_RIG, POINT3D(0, 2.5f, 0), POINT3D(0, 1.6f, 0));
  m_lure->EnableAtari(false);
  m_lure->m_fWaterSurface_Y = 50.0f;
  m_lure->m_fUnderHitSinkerDistance = 1000.0f;
  const float dropper = m_lure->m_fLureToSinkerLineLength;
  ASSERT_FLOAT_EQ(dropper, 3.0f);
  const POINT3D tip(0, 60, 0);
  const float length = Length(Sub(tip, POINT3D(0, 2.5f, 0)));
  std::string csv = "n,lure_y,sinker_y,sinker_bed_distance,glide\n";
  for (int n = 1; n <= 40; ++n) {
    const float before = Sinker().y;
    Frame(POINT3D(), tip, length);
    // The probe of this frame measured the distance the step was taken on.
    if (m_lure->m_fUnderHitSinkerDistance > 0.1f + 0.24f) {
      EXPECT_NEAR(Sinker().y - before, -0.24f, 1e-4f) << n;
    }
    EXPECT_LE(Length(Sub(Sinker(), Pos())), dropper + 1e-4f) << n;
    EXPECT_NEAR(Pos().y, 2.5f, 0.05f) << n;
    // The sinker's movement of the frame is written (its collision and the
    // appeal read it).
    EXPECT_FLOAT_EQ(m_lure->m_SinkerMoveValue.y, Sinker().y - before) << n;
    EXPECT_FLOAT_EQ(m_lure->m_fSinkerMoveValue, std::fabs(Sinker().y - before)) << n;
    Row(&csv, n, {Pos().y, Sinker().y, m_lure->m_fUnderHitSinkerDistance, float(m_lure->m_bSinkerGlideFlag)});
  }
  EXPECT_NEAR(m_lure->m_fUnderHitSinkerDistance, 0.01f, 1e-3f);
  const float rest = Sinker().y;
  Frame(POINT3D(), tip, length);
  EXPECT_NEAR(Sinker().y, rest, 5e-3f);
  EXPECT_TRUE(golden::MatchesText(csv, "lure/dropshot_settle.csv"));
}

// A twitch on a slack line is held back and fires on the first taut
// frame, dragging the lure onto the line sphere.
TEST_F(LureTranslateTest, SlackTwitchFiresOnTheFirstTautFrame) {
  Rig(LK_SINKING_MINNOW_N, RK_UNWEIGHTED_RIG, POINT3D(0, kW - 10, 0), POINT3D());
  const POINT3D tip(0, kW + 5, -20);
  const float dist = Length(Sub(tip, POINT3D(0, kW - 10, 0)));
  m_lure->m_bRodAction = 1;
  Frame(POINT3D(), tip, dist + 5.0f);  // slack
  EXPECT_EQ(m_lure->m_bRodAction, 0);
  EXPECT_EQ(m_lure->m_bRodActionLateFlag, 1);
  Frame(POINT3D(), tip, dist + 5.0f);  // still slack: still held
  EXPECT_EQ(m_lure->m_bRodActionLateFlag, 1);
  const float taut = dist - 2.0f;
  Frame(POINT3D(), tip, taut);
  EXPECT_EQ(m_lure->m_bRodAction, 1);
  EXPECT_EQ(m_lure->m_bRodActionLateFlag, 0);
  EXPECT_EQ(m_lure->m_bLureMoved, 1);
  EXPECT_NEAR(Length(Sub(m_lure->m_LureTargetPos, tip)), taut, 1e-3f);
}

// A sideways action turns the pull by 60° about the vertical, left or
// right by the action's side: the lure moves along the turned pull.
TEST_F(LureTranslateTest, SideActionTurnsThePullSixtyDegrees) {
  struct Case {
    uint8_t left;
    float sign;
  };
  for (const Case c : {Case{1, 1.0f}, Case{0, -1.0f}}) {
    Rig(LK_STICK_BAIT_N, RK_UNWEIGHTED_RIG, POINT3D(0, kW, 0), POINT3D());
    m_lure->m_bLureMoved = 1;
    m_lure->m_bRodAction = 1;
    m_lure->m_bLureLRActionFlag = 1;
    m_lure->m_bLureActionLeft = c.left;
    // The lure inside the line sphere: it moves to a crossing along the
    // turned pull, whichever is nearer.
    const POINT3D tip(0, kW, 30);
    Frame(POINT3D(0, 0, 1), tip, 35.0f);
    const POINT3D moved = Sub(m_lure->m_LureTargetPos, POINT3D(0, kW, 0));
    ASSERT_GT(Length(moved), 1.0f);
    const POINT3D expected(c.sign * 0.8660254f, 0.0f, 0.5f, 1.0f);
    EXPECT_NEAR(Length(Cross(Normalized(moved), expected)), 0.0f, 0.01f) << int(c.left);
  }
}

// The rod angle keeps the divisor 1 − u.y², not its root: a line at a true
// 73.5° already counts as steeper than 85°, one at 72° does not.
TEST_F(LureTranslateTest, RodAngleUsesOneMinusTheSquare) {
  struct Case {
    float trueDegrees;
    uint8_t stay;
  };
  for (const Case c : {Case{73.5f, 1}, Case{72.0f, 0}}) {
    Rig(LK_SINKING_MINNOW_N, RK_UNWEIGHTED_RIG, POINT3D(0, kW - 20, 0), POINT3D());
    const float a = c.trueDegrees * 3.14159265f / 180.0f;
    const POINT3D tip(0, kW - 20 + 10.0f * std::sin(a), -10.0f * std::cos(a));
    Frame(POINT3D(), tip, 10.0f);
    EXPECT_EQ(m_lure->m_bLureStayUnderWater, c.stay) << c.trueDegrees;
  }
}

// Geometry of the line sphere: crossings along each kind of direction,
// misses, and the nearer of two points.
TEST(LureGeometry, SphereCrossingsAndNearPoints) {
  struct Case {
    POINT3D dir, from;
    bool hit;
    POINT3D a1, a2;
  };
  const POINT3D c(10, 20, 30);
  const Case cases[] = {
      {POINT3D(1, 0, 0), POINT3D(10, 20, 30), true, POINT3D(15, 20, 30), POINT3D(5, 20, 30)},    // along x
      {POINT3D(0, -2, 0), POINT3D(13, 20, 30), true, POINT3D(13, 24, 30), POINT3D(13, 16, 30)},  // along y
      {POINT3D(0, 1, 1), POINT3D(10, 20, 30), true, POINT3D(10, 23.535534f, 33.535534f),
       POINT3D(10, 16.464466f, 26.464466f)},                                                     // x zero
      {POINT3D(1, 0, 1), POINT3D(10, 20, 30), true, POINT3D(13.535534f, 20, 33.535534f),
       POINT3D(6.464466f, 20, 26.464466f)},                                                      // y zero
      {POINT3D(1, 1, 0), POINT3D(10, 20, 30), true, POINT3D(13.535534f, 23.535534f, 30),
       POINT3D(6.464466f, 16.464466f, 30)},                                                      // z zero
      {POINT3D(-1, -1, -1), POINT3D(10, 20, 30), true, POINT3D(12.886751f, 22.886751f, 32.886751f),
       POINT3D(7.113249f, 17.113249f, 27.113249f)},                                              // none zero
      {POINT3D(1, 0, 0), POINT3D(10, 26, 30), false, POINT3D(), POINT3D()},                      // passes above
      {POINT3D(0, 0, 0), POINT3D(10, 20, 30), false, POINT3D(), POINT3D()},                      // no direction
  };
  for (const Case& k : cases) {
    POINT3D a1(-1, -1, -1, 1), a2(-1, -1, -1, 1);
    EXPECT_EQ(LureOperatorProc::CalcCrossPointSpheretoLine(c, 5.0f, k.dir, k.from, &a1, &a2), k.hit);
    const POINT3D e1 = k.hit ? k.a1 : POINT3D(-1, -1, -1, 1), e2 = k.hit ? k.a2 : POINT3D(-1, -1, -1, 1);
    EXPECT_NEAR(a1.x, e1.x, 1e-3f);
    EXPECT_NEAR(a1.y, e1.y, 1e-3f);
    EXPECT_NEAR(a1.z, e1.z, 1e-3f);
    EXPECT_NEAR(a2.x, e2.x, 1e-3f);
    EXPECT_NEAR(a2.y, e2.y, 1e-3f);
    EXPECT_NEAR(a2.z, e2.z, 1e-3f);
  }
  const POINT3D p1(1, 0, 0), p2(0, 1, 0), p3(0, 0, 2);
  EXPECT_EQ(LureOperatorProc::GetNearPoint(POINT3D(0, 0, 0), p1, p3).x, 1.0f);
  EXPECT_EQ(LureOperatorProc::GetNearPoint(POINT3D(0, 0, 0), p1, p2).y, 1.0f);  // a tie gives Point2
}

}  // namespace
