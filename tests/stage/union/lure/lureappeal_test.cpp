// The appeal the fish read from the lure's movement, and the depth below it.
#include <gtest/gtest.h>

#include "lure_fixture.h"

using lure_test::LureWorld;

namespace {

class LureAppealTest : public LureWorld {
 protected:
  // One frame moving at `speed` along x (the lure, and the sinker alike).
  float Frame(float speed, LureMotion::LURE_MOTION_KIND kind = LureMotion::LMK_NORMAL) {
    m_lure->m_smpLureMotion->SetConstrainLureMotionKindState(kind);
    m_lure->m_bLureMoved = speed > 0.0f ? 1 : 0;
    m_lure->m_LureMoveValue = POINT3D(speed, 0, 0);
    m_lure->m_SinkerMoveValue = POINT3D(speed, 0, 0);
    m_lure->CalcLureAppeal();
    return m_lure->m_fLureAppealValue;
  }
};

TEST_F(LureAppealTest, RetrieveSpeedAppealFollowsEachModelsRow) {
  // Rows: 0 popper {0.4, 0.4, 0.3, 0.35}; 17 jigging bait {0.1, 0.425, 0.35,
  // 0.4}; 29 worm on the Texas rig {0.5, 0.4, 0.3, 0.35}; 44 worm on the drop
  // shot {0.5, 0.33, 0.28, 0.3}. Values worked by hand.
  struct Case {
    LURE_KIND lure;
    RIG_KIND rig;
    float speed;
    float appeal;
  };
  const Case cases[] = {
      {LK_POPPER_N, RK_UNWEIGHTED_RIG, 0.4f, 0.4f},     // best speed
      {LK_POPPER_N, RK_UNWEIGHTED_RIG, 0.69f, 0.4f},    // still inside the full range
      {LK_POPPER_N, RK_UNWEIGHTED_RIG, 0.72f, 0.24f},   // 0.02 of 0.05 beyond: 0.4 × 0.6
      {LK_POPPER_N, RK_UNWEIGHTED_RIG, 0.75f, 0.0f},    // the zero range
      {LK_POPPER_N, RK_UNWEIGHTED_RIG, 0.08f, 0.24f},   // as far below
      {LK_JIGGING_BAIT_A, RK_UNWEIGHTED_RIG, 0.425f, 0.1f},
      {LK_JIGGING_BAIT_A, RK_UNWEIGHTED_RIG, 0.8f, 0.05f},  // 0.025 of 0.05 beyond
      {LK_STRAIGHT_TAIL_WORM_N, RK_TEXAS_RIG, 0.4f, 0.5f},
      {LK_STRAIGHT_TAIL_WORM_N, RK_TEXAS_RIG, 0.725f, 0.25f},
      {LK_STRAIGHT_TAIL_WORM_A, RK_DROP_SHOT_RIG, 0.33f, 0.5f},
      {LK_STRAIGHT_TAIL_WORM_A, RK_DROP_SHOT_RIG, 0.62f, 0.25f},
      {LK_STRAIGHT_TAIL_WORM_A, RK_DROP_SHOT_RIG, 0.9f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "lure " << int(c.lure) << " rig " << int(c.rig) << " speed " << c.speed);
    MakeLure(c.lure, c.rig, POINT3D(0, 0, 0));
    m_lure->m_fLureAppealRodActionAppeal = 0.0f;
    EXPECT_NEAR(Frame(c.speed), c.appeal, 1e-5f);
  }
}

TEST_F(LureAppealTest, SinkerRigsUseTheSinkersSpeedAndAStillLureHasNone) {
  MakeLure(LK_STRAIGHT_TAIL_WORM_N, RK_TEXAS_RIG, POINT3D(0, 0, 0));
  m_lure->m_bLureMoved = 1;
  m_lure->m_LureMoveValue = POINT3D(2, 0, 0);
  m_lure->m_SinkerMoveValue = POINT3D(0, 0.4f, 0);
  m_lure->CalcLureAppeal();
  EXPECT_NEAR(m_lure->m_fLureAppealRetrieveValue, 0.4f, 1e-6f);
  EXPECT_NEAR(m_lure->m_fLureAppealValue, 0.5f, 1e-6f);
  m_lure->m_bLureMoved = 0;
  m_lure->CalcLureAppeal();
  EXPECT_EQ(m_lure->m_fLureAppealRetrieveValue, 0.0f);
}

TEST_F(LureAppealTest, FallingAndDraggingAddTheirTableValues) {
  MakeLure(LK_JIGGING_BAIT_N, RK_UNWEIGHTED_RIG, POINT3D(0, 0, 0));
  EXPECT_NEAR(Frame(0.0f, LureMotion::LMK_FALLING), 0.8f, 1e-6f);
  EXPECT_NEAR(Frame(0.0f, LureMotion::LMK_ZURUBIKI), 0.2f, 1e-6f);
  EXPECT_NEAR(Frame(0.0f, LureMotion::LMK_NORMAL), 0.0f, 1e-6f);
}

TEST_F(LureAppealTest, StopAndGoRhythmAddsFromTheThirdChangeAndWrongPhasesReset) {
  MakeLure(LK_VIBRATION_N, RK_UNWEIGHTED_RIG, POINT3D(0, 0, 0));
  // Vibration row {0.2, 0.45, 0.35, 0.4}: at 0.45 a frame the retrieve
  // gives 0.2, still it gives 0.
  const auto phase = [this](int frames, bool moving) {
    float last = 0.0f;
    for (int i = 0; i < frames; ++i) last = Frame(moving ? 0.45f : 0.0f);
    return last;
  };
  phase(20, true);
  EXPECT_EQ(m_lure->m_ushStopAndGoCounter, 0);
  phase(20, false);  // the change counts the 20 moving frames
  EXPECT_EQ(m_lure->m_ushStopAndGoCounter, 1);
  EXPECT_NEAR(phase(20, true), 0.2f, 1e-6f);
  EXPECT_EQ(m_lure->m_ushStopAndGoCounter, 2);
  EXPECT_NEAR(phase(1, false), 0.3f, 1e-6f);  // third change: + 0.3
  EXPECT_EQ(m_lure->m_ushStopAndGoCounter, 3);
  phase(13, false);                            // a still phase of 14 frames...
  phase(1, true);                              // ...ends too short
  EXPECT_EQ(m_lure->m_ushStopAndGoCounter, 0);
  phase(19, true);
  phase(20, false);
  EXPECT_EQ(m_lure->m_ushStopAndGoCounter, 1);
  phase(131, false);  // still for 151 frames in all
  EXPECT_EQ(m_lure->m_ushStopAndGoCounter, 0);
}

TEST_F(LureAppealTest, ContactAndRodActionFadeOverThirtyFramesAndTheTotalIsCapped) {
  MakeLure(LK_RUBBER_ZIG_N, RK_UNWEIGHTED_RIG, POINT3D(0, 0, 0));
  // Rubber jig: action 0.5, falling 0.4.
  EXPECT_NEAR(Frame(0.0f, LureMotion::LMK_BOTTOM_CONTACT), 0.3f, 1e-6f);
  float v = 0.0f;
  for (int i = 0; i < 29; ++i) v = Frame(0.0f);
  EXPECT_GT(v, 0.0f);
  EXPECT_NEAR(Frame(0.0f), 0.0f, 1e-5f);  // the 30th frame after contact
  EXPECT_NEAR(Frame(0.0f, LureMotion::LMK_ACTION), 0.5f, 1e-6f);
  for (int i = 0; i < 29; ++i) v = Frame(0.0f);
  EXPECT_GT(v, 0.0f);
  EXPECT_NEAR(Frame(0.0f), 0.0f, 1e-5f);
  // Everything at once: 0.45 retrieve + 0.3 contact + 0.5 action > 1.
  Frame(0.45f, LureMotion::LMK_ACTION);
  m_lure->m_fLureAppealHitActionAppeal = 0.3f;
  m_lure->m_ushStopAndGoCounter = 3;
  EXPECT_EQ(Frame(0.45f, LureMotion::LMK_ACTION), 1.0f);
}

TEST_F(LureAppealTest, PoppersAppealOnARodActionWithoutAnActionMotion) {
  MakeLure(LK_POPPER_LARGE_A, RK_UNWEIGHTED_RIG, POINT3D(0, 0, 0));
  m_lure->m_bRodAction = 1;
  EXPECT_NEAR(Frame(0.0f, LureMotion::LMK_NORMAL), 0.6f, 1e-6f);
}

TEST_F(LureAppealTest, DepthBelowTheLure) {
  MakeLure(LK_SINKING_MINNOW_N, RK_UNWEIGHTED_RIG, POINT3D(3, 12.5f, 4));
  EXPECT_EQ(m_lure->GetDepthFromLure(), 0.0f);  // no topography at all
  UseWorld(lure_test::Floor());
  EXPECT_NEAR(m_lure->GetDepthFromLure(), 12.5f, 1e-5f);
  m_lure->m_smpMeshFrame->t = POINT3D(3, 260.0f, 4);  // the bed beyond 250
  EXPECT_EQ(m_lure->GetDepthFromLure(), 1.0f);
}

}  // namespace
