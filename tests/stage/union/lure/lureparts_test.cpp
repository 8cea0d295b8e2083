// The lure operator's part steps: the motion pass, the surface hold, the
// surface effects and smoke, the contact and retrieve sounds, the hooks'
// and propellers' poses, the part placement after a lure change and the
// select preview's lines.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lureparts_fixture.h"
#include "stage/union/classes/line.h"
#include "system/matrix.h"

namespace {

using namespace lureparts_test;
// Pi in radians. kHalfTurn / 2 is a quarter turn, and degrees * kHalfTurn / 180 turns the degree
// values of the tables below into the radians held in a frame's r.
constexpr float kHalfTurn = 3.14159265f;

// Each test writes the operator's members directly, runs one step function by hand and reads back
// the frames, the effect play counts or the recorded sounds. No movement step runs in between, so
// a value that the lure's movement would supply has to be set before the call.
class LurePartsTest : public LurePartsFixture {
 protected:
  // Looked up anew at each call, so no pointer is kept across a MakeLure that may swap the motion
  // object.
  LureMotion* Motion() { return m_lure->m_smpLureMotion; }
  // The lure at the surface (100), its line's rod tip high and far.
  void AtSurface(float dy = 0.0f) {
    // dy is the offset from the surface, positive above it. The tests use 0.05 as inside the
    // surface band, 0.2 and 0.5 as out of it, and -5 or -20 as under water.
    m_lure->m_fWaterSurface_Y = 100.0f;
    m_lure->m_smpMeshFrame->t = POINT3D(0.0f, 100.0f + dy, 0.0f, 1.0f);
  }
  // One effect step with the lure moving `move` a frame.
  void EffectStep(float move) {
    // Speed and moved flag are set together because the effect step is given both; a move of 0
    // stands for a lure at rest.
    m_lure->m_fLureMoveValue = move;
    m_lure->m_bLureMoved = move > 0.0f ? 1 : 0;
    m_lure->SetLureEffect();
  }
};

TEST_F(LurePartsTest, MotionPassFollowsTheRootPathFromTheStartingPose) {
  MakeLure(LK_GRUB_N, RK_UNWEIGHTED_RIG);
  // The expected heights are read from the same path table the code uses, so the test pins down
  // the interpolation, clamping and scaling, not the authored numbers.
  auto lift = [](int i) { return LureMotion::GetLureMotionPass(true, i).y; };
  m_lure->m_smpMeshFrame->t = POINT3D(1.0f, 2.0f, 3.0f, 1.0f);
  // Must follow the placement above: the init keeps the pose from which the pass is laid out.
  m_lure->CalcMotionPassParmInit();
  // Counter → the authored lift at that point (scale 0.1).
  const struct {
    float ctr;
    float lift;
  } cases[] = {
      {0.0f, lift(0)},
      {3.25f, lift(3) + 0.25f * (lift(4) - lift(3))},  // a quarter from 3 to 4
      {14.0f, lift(14)},
      {60.0f, lift(60)},
      {75.5f, lift(60)},  // past the end: the last frame's pose
      {-1.0f, lift(0)},   // before the start: the first
      {NAN, lift(0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ctr);
    // Each call places the lure from the kept starting pose and does not add to the last result.
    // That is why -1.0 can follow 75.5 and still give 2 + 0.1 * lift(0).
    m_lure->CalcTransRotMotionPass(c.ctr);
    const POINT3D t = m_lure->m_smpMeshFrame->t;
    EXPECT_NEAR(t.x, 1.0f, 1e-5f);
    EXPECT_NEAR(t.y, 2.0f + 0.1f * c.lift, 1e-5f);
    EXPECT_NEAR(t.z, 3.0f, 1e-5f);
  }
  // A lure pitched a quarter turn when the action began lays the path along
  // its own axis; a lure of half the scale goes half as far.
  m_lure->m_RotationMatrix.CreateTransposedPitchMatrix(kHalfTurn / 2.0f);
  m_lure->m_smpMeshFrame->t = POINT3D(0.0f, 0.0f, 0.0f, 1.0f);
  m_lure->m_smpMeshFrame->s = POINT3D(0.05f, 0.05f, 0.05f, 1.0f);
  // A second init is needed, or the pass would go on from the old start at (1, 2, 3) with the
  // unpitched axes.
  m_lure->CalcMotionPassParmInit();
  m_lure->CalcTransRotMotionPass(14.0f);
  const POINT3D t = m_lure->m_smpMeshFrame->t;
  // A quarter-turn pitch sends the lift wholly into z and leaves y at 0. Only the size is
  // compared, so the test does not fix the sign of the pitch.
  EXPECT_NEAR(std::fabs(t.z), 0.05f * lift(14), 1e-4f);
  EXPECT_NEAR(t.y, 0.0f, 1e-4f);
  EXPECT_NEAR(m_lure->m_smpMeshFrame->GetRotMatrix().m_element[1][2],
              m_lure->m_BeginRotMatrix.m_element[1][2], 1e-5f) << "the pass turns nothing: the path has no rotation";
}

TEST_F(LurePartsTest, MotionPassMovesTheSinkerOfATexasRig) {
  MakeLure(LK_CRAW_N, RK_TEXAS_RIG);
  ASSERT_NE(m_lure->m_smpRigMeshFrame, nullptr);
  // Sinker and lure start at different heights, 5 and 9, so a pass applied to the wrong frame
  // shows at once.
  m_lure->m_smpRigMeshFrame->t = POINT3D(5.0f, 5.0f, 5.0f, 1.0f);
  m_lure->m_smpMeshFrame->t = POINT3D(9.0f, 9.0f, 9.0f, 1.0f);
  m_lure->CalcMotionPassParmInit();
  m_lure->CalcTransRotMotionPass(14.0f);
  EXPECT_NEAR(m_lure->m_smpRigMeshFrame->t.y, 5.0f + 0.1f * LureMotion::GetLureMotionPass(true, 14).y, 1e-5f);
  EXPECT_FLOAT_EQ(m_lure->m_smpMeshFrame->t.y, 9.0f) << "the lure itself is not moved";
}

// A lure above the surface is set down onto it, unless the rod tip is so high that the line cannot
// reach the water. A target farther from the tip than the line length is drawn in horizontally,
// keeping its height.
TEST_F(LurePartsTest, SurfaceHoldKeepsAFloatingLureOnTheWaterWithinLineLength) {
  MakeLure(LK_POPPER_N, RK_UNWEIGHTED_RIG);
  m_lure->m_nLureTransState = LureOperatorProc::LTRANS_NORMAL;
  m_lure->m_fWaterSurface_Y = 0.0f;
  m_lure->m_fNowLineLength = 10.0f;
  struct Case {
    const char* what;
    POINT3D lure, rod, target;
    float heldY;      // the lure's height after the step
    POINT3D newTarget;
  };
  // With a line of 10, a tip at 12 cannot reach the water at 0, so that lure keeps its height of
  // 2. In the last case the target is 16 from the tip, beyond the line, but straight above it:
  // there is no horizontal direction to draw it along, so it stays.
  const Case cases[] = {
      {"slack line: held, target kept", {3, 2, 0, 1}, {0, 5, 0, 1}, {3, 1, 0, 1}, 0.0f, {3, 1, 0, 1}},
      {"beyond the line: target onto the sphere", {20, 2, 0, 1}, {0, 5, 0, 1}, {20, 0, 0, 1}, 0.0f, {0, 0, 0, 1}},
      {"rod tip a line length up: not held", {3, 2, 0, 1}, {0, 12, 0, 1}, {3, 1, 0, 1}, 2.0f, {3, 1, 0, 1}},
      {"under water: nothing", {3, -2, 0, 1}, {0, 5, 0, 1}, {3, 1, 0, 1}, -2.0f, {3, 1, 0, 1}},
      {"straight above the tip, beyond: target kept", {0, 2, 0, 1}, {0, -9, 0, 1}, {0, 7, 0, 1}, 0.0f, {0, 7, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All three positions are set again for each case, since the step writes to the lure's height
    // and to the target.
    m_lure->m_smpMeshFrame->t = c.lure;
    m_lure->m_RodEdgePos = c.rod;
    m_lure->m_LureTargetPos = c.target;
    m_lure->CheckLureOverWaterSurface();
    EXPECT_FLOAT_EQ(m_lure->m_smpMeshFrame->t.y, c.heldY);
    // The case is picked by the word in its description, so its newTarget is never read; renaming
    // the case would send it to the exact comparison below.
    if (std::string(c.what).find("sphere") != std::string::npos) {
      // On the sphere about the tip, level with the target, on its side.
      const POINT3D p = m_lure->m_LureTargetPos;
      // The tip is 5 above the water and the line is 10 long, so at height 0 the sphere has a
      // radius of sqrt(100 - 25), about 8.66. The target moves from x = 20 to about that point.
      EXPECT_NEAR(std::sqrt(p.x * p.x + (p.y - 5.0f) * (p.y - 5.0f) + p.z * p.z), 10.0f, 1e-3f);
      EXPECT_NEAR(p.y, 0.0f, 1e-4f);
      EXPECT_GT(p.x, 0.0f);
    } else {
      EXPECT_FLOAT_EQ(m_lure->m_LureTargetPos.x, c.newTarget.x);
      EXPECT_FLOAT_EQ(m_lure->m_LureTargetPos.y, c.newTarget.y);
    }
  }
  // Outside the normal movement nothing is held.
  m_lure->m_nLureTransState = LureOperatorProc::LTRANS_CASTING;
  // The same lure and tip as in the slack line case, which was held at 0. Only the movement state
  // differs, so the height of 2 must survive.
  m_lure->m_smpMeshFrame->t = POINT3D(3, 2, 0, 1);
  m_lure->m_RodEdgePos = POINT3D(0, 5, 0, 1);
  m_lure->CheckLureOverWaterSurface();
  EXPECT_FLOAT_EQ(m_lure->m_smpMeshFrame->t.y, 2.0f);
}

TEST_F(LurePartsTest, APopperSplashesOnlyWhenMovingFasterThanTwoTenths) {
  MakeLure(LK_POPPER_N, RK_UNWEIGHTED_RIG);
  EffectManagerProc* small = Effects(0);
  EffectManagerProc* pop = Effects(6);
  AtSurface(0.05f);
  // The limit is strict: 0.2 itself gives no splash in three frames, while 0.21 gives one in each
  // frame.
  for (int i = 0; i < 3; ++i) EffectStep(0.2f);
  EXPECT_EQ(small->GetPlayCount(), 0u);
  for (int i = 0; i < 3; ++i) EffectStep(0.21f);
  EXPECT_EQ(small->GetPlayCount(), 3u);
  // Out of the band: nothing.
  AtSurface(0.2f);
  // The speed is well over the limit here, so only the height can be what stops the splash.
  EffectStep(0.5f);
  EXPECT_EQ(small->GetPlayCount(), 3u);
  // A rod action pops: the large splash and one of the three pop sounds.
  AtSurface();
  m_lure->m_bRodAction = 1;
  // The pop is tied to the rod action and not to the speed, hence a step with a move of 0.
  EffectStep(0.0f);
  EXPECT_EQ(pop->GetPlayCount(), 1u);
  EXPECT_FLOAT_EQ(pop->GetLastPlay().scale.x, 0.8f);
  ASSERT_EQ(Sounds().size(), 1u);
  // The test does not fix which of the three sounds is picked, so it accepts the whole range.
  EXPECT_TRUE(Sounds()[0] >= 0x1018 && Sounds()[0] <= 0x101A) << Sounds()[0];
}

TEST_F(LurePartsTest, ASwisherStartsItsLargeSplashEveryElevenFrames) {
  MakeLure(LK_DOUBLE_SWISHER_N, RK_UNWEIGHTED_RIG);
  ASSERT_NE(m_lure->m_smpDoubleSwisherFrontPropellerMeshFrame, nullptr);
  EffectManagerProc* front = Effects(1, 8);
  EffectManagerProc* large = Effects(7, 8);
  EffectManagerProc* largeBack = Effects(8, 8);
  AtSurface();
  std::vector<int> starts;
  for (int frame = 0; frame < 30; ++frame) {
    // The play count is a running total; comparing it before and after the step gives the frame in
    // which a large splash began.
    const uint32_t before = large->GetPlayCount();
    EffectStep(0.3f);
    if (large->GetPlayCount() > before) starts.push_back(frame);
  }
  // A start at frame 0 is followed by ten frames without one, then the next at 11 and 22. The
  // fourth would fall at 33, outside the 30 frames, so the large splashes count 3 while the small
  // front one plays in all 30.
  EXPECT_EQ(starts, (std::vector<int>{0, 11, 22}));
  EXPECT_EQ(front->GetPlayCount(), 30u);
  EXPECT_EQ(largeBack->GetPlayCount(), 3u);
  // Lifted out of the band the waits clear: the large splash comes at once
  // on return.
  AtSurface(0.5f);
  // This is the 31st step and the return is the 32nd, frame 31 when counted from 0. Left running,
  // the wait would hold the splash until frame 33, so a splash on return proves that the wait was
  // cleared.
  EffectStep(0.3f);
  AtSurface();
  const uint32_t before = large->GetPlayCount();
  EffectStep(0.3f);
  EXPECT_EQ(large->GetPlayCount(), before + 1);
}

TEST_F(LurePartsTest, BottomTapsRaiseSmokeOnceUntilTheLureLifts) {
  MakeLure(LK_SHALLOW_CRANK_N, RK_UNWEIGHTED_RIG);
  EffectManagerProc* smoke = Effects(5, 8);
  AtSurface(-20.0f);
  auto tap = [&](bool hit, float above) {
    // The old contact flag has to be saved before the new one is written, so that the step sees a
    // contact that has just begun and not one that goes on.
    m_lure->m_bPrevHitAtari = m_lure->m_bHitAtari;
    m_lure->m_bHitAtari = hit ? 1 : 0;
    m_lure->m_fUnderHitDistance = above;
    EffectStep(0.1f);
  };
  tap(true, 0.0f);  // smoke
  // A height of 0.1 is too low to count as lifted, so the wait keeps running. The next tap is only
  // the fifth moving frame after the first.
  for (int i = 0; i < 4; ++i) tap(false, 0.1f);
  tap(true, 0.0f);  // within 15 moving frames: none
  EXPECT_EQ(smoke->GetPlayCount(), 1u);
  EXPECT_EQ(smoke->GetLastPlay().colour.g, 80);
  tap(false, 0.5f);  // lifted: the wait clears
  tap(true, 0.0f);
  EXPECT_EQ(smoke->GetPlayCount(), 2u);
  // Hard ground (kind 3) raises none.
  tap(false, 0.5f);
  m_lure->m_wAtariID = 3;
  // The lift just before has cleared the wait, so the missing smoke can only come from the kind of
  // ground.
  tap(true, 0.0f);
  EXPECT_EQ(smoke->GetPlayCount(), 2u);
}

// In these cases a structure contact gives 0x1014 and other motions 0x1015, but a spinner bait
// falling or about to land has its own 0x104D. The buzz bait shares the common sound, and the
// Carolina grub and the unweighted tube are silent.
TEST_F(LurePartsTest, ContactSoundsByLureRigAndMotion) {
  const struct {
    LURE_KIND kind;
    RIG_KIND rig;
    LureMotion::LURE_MOTION_KIND motion;
    int code;  // 0: none
  } cases[] = {
      {LK_POPPER_N, RK_UNWEIGHTED_RIG, LureMotion::LMK_STRUCTURE_CONTACT, 0x1014},
      {LK_POPPER_N, RK_UNWEIGHTED_RIG, LureMotion::LMK_NORMAL, 0x1015},
      {LK_SPINNER_BAIT_N, RK_UNWEIGHTED_RIG, LureMotion::LMK_FALLING, 0x104D},
      {LK_SPINNER_BAIT_A, RK_UNWEIGHTED_RIG, LureMotion::LMK_TO_LANDING, 0x104D},
      {LK_BUZZ_BAIT_N, RK_UNWEIGHTED_RIG, LureMotion::LMK_FALLING, 0x1015},
      {LK_GRUB_N, RK_JIGHEAD_RIG, LureMotion::LMK_NORMAL, 0x1015},
      {LK_CRAW_N, RK_TEXAS_RIG, LureMotion::LMK_STRUCTURE_CONTACT, 0x1014},
      {LK_GRUB_N, RK_CAROLINA_RIG, LureMotion::LMK_NORMAL, 0},
      {LK_TUBE_N, RK_UNWEIGHTED_RIG, LureMotion::LMK_NORMAL, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " rig " + std::to_string(c.rig));
    MakeLure(c.kind, c.rig);
    Motion()->ChangeMotion(c.motion, false, false, 0.0f, false, false);
    // Cleared after the lure and motion are set up, so that only sounds from the contact step are
    // compared.
    Sounds().clear();
    // A wait left over from an earlier case would silence this contact.
    m_lure->m_ushLureHitObstacleTimer = 0;
    m_lure->m_bPrevHitAtari = 0;
    m_lure->m_bHitAtari = 1;
    m_lure->SetLureHitObstacleSE();
    EXPECT_EQ(Sounds(), c.code == 0 ? std::vector<int>{} : std::vector<int>{c.code});
  }
  // A second touch within 15 moving frames is silent; after lifting above
  // 0.4 it sounds again.
  MakeLure(LK_POPPER_N, RK_UNWEIGHTED_RIG);
  Sounds().clear();
  m_lure->m_ushLureHitObstacleTimer = 0;
  // The wait counts moving frames only, so the flag is set by hand to let it run.
  m_lure->m_bLureMoved = 1;
  auto touch = [&](bool hit, float above) {
    m_lure->m_bPrevHitAtari = m_lure->m_bHitAtari;
    m_lure->m_bHitAtari = hit ? 1 : 0;
    m_lure->m_fUnderHitDistance = above;
    m_lure->SetLureHitObstacleSE();
  };
  touch(true, 0.0f);
  // At 0.2 the lure is still under the 0.4 limit, so the wait goes on and the next touch is
  // silent; the 0.6 further down clears it.
  touch(false, 0.2f);
  touch(true, 0.0f);
  EXPECT_EQ(Sounds().size(), 1u);
  touch(false, 0.6f);
  touch(true, 0.0f);
  EXPECT_EQ(Sounds().size(), 2u);
}

TEST_F(LurePartsTest, RetrieveLoopsStartOnceAndFadeWhenTheLureStops) {
  const struct {
    LURE_KIND kind;
    float dy;  // height over the surface
    // A start is recorded as the sound's code, and its fade as the same code with the top bit set:
    // 0x1016, then 0x80001016. The cast is there because that value is too large for a positive
    // int.
    std::vector<int> record;
  } cases[] = {
      {LK_SHALLOW_CRANK_N, -5.0f, {0x1016, static_cast<int>(0x80001016u)}},
      {LK_BUZZ_BAIT_N, 0.0f, {0x101E, static_cast<int>(0x8000101Eu)}},
      {LK_BUZZ_BAIT_N, -5.0f, {}},  // under the band: no surface loop
      {LK_SPINNER_BAIT_N, 0.05f, {0x101E, 0x1017, static_cast<int>(0x8000101Eu), static_cast<int>(0x80001017u)}},
      {LK_SPINNER_BAIT_N, -5.0f, {0x1017, static_cast<int>(0x80001017u)}},
      {LK_POPPER_N, 0.0f, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " at " + std::to_string(c.dy));
    MakeLure(c.kind, RK_UNWEIGHTED_RIG);
    m_lure->m_bLureRetreiveSE = m_lure->m_bLureRetreiveSE2 = 0;
    m_lure->SetLureEnableSoundEffect(true);
    AtSurface(c.dy);
    Sounds().clear();
    // Five moving frames must record one start, and the two resting steps after them one fade, so
    // both a repeated start and a repeated fade would break the comparison.
    for (int i = 0; i < 5; ++i) {
      m_lure->m_fLureMoveValue = 0.3f;
      m_lure->m_bLureMoved = 1;
      m_lure->SetLureSoundEffect();
    }
    m_lure->m_fLureMoveValue = 0.0f;
    m_lure->m_bLureMoved = 0;
    m_lure->SetLureSoundEffect();
    m_lure->SetLureSoundEffect();
    EXPECT_EQ(Sounds(), c.record);
  }
  // Sounds switched off: no loop starts.
  MakeLure(LK_SHALLOW_CRANK_N, RK_UNWEIGHTED_RIG);
  // The same lure and speed start 0x1016 in the first case above, so the switch alone accounts for
  // the silence.
  m_lure->SetLureEnableSoundEffect(false);
  Sounds().clear();
  m_lure->m_fLureMoveValue = 0.3f;
  m_lure->m_bLureMoved = 1;
  m_lure->SetLureSoundEffect();
  EXPECT_TRUE(Sounds().empty());
}

TEST_F(LurePartsTest, SwisherPropellersTurnWithSpeedInOppositeSenses) {
  MakeLure(LK_DOUBLE_SWISHER_A, RK_UNWEIGHTED_RIG);
  MeshFrame* front = m_lure->m_smpDoubleSwisherFrontPropellerMeshFrame;
  MeshFrame* back = m_lure->m_smpDoubleSwisherBackPropellerMeshFrame;
  ASSERT_NE(front, nullptr);
  ASSERT_NE(back, nullptr);
  // Placed from the table with x and z turned round.
  EXPECT_FLOAT_EQ(front->t.z, -0.9536f);
  EXPECT_FLOAT_EQ(back->t.z, 5.3364f);
  // The turn is 100 degrees per unit of horizontal speed, up to 60: 0.3 gives 30, 0.6 gives 60,
  // and (1, 0, 1) with a speed of about 1.41 still gives 60. Vertical movement does not count, so
  // a pure y of 2 gives 0.
  const struct {
    POINT3D move;
    float degrees;
  } cases[] = {{{0.3f, 0, 0, 1}, 30.0f}, {{0, 0.5f, 0.6f, 1}, 60.0f}, {{1.0f, 0, 1.0f, 1}, 60.0f}, {{0, 2.0f, 0, 1}, 0.0f}};
  for (const auto& c : cases) {
    // Starting at 1 and 3 leaves room for the largest turn, about 1.05, in either direction
    // without crossing the wrap.
    front->r.z = 1.0f, back->r.z = 3.0f;
    m_lure->m_LureMoveValue = c.move;
    m_lure->CalcDoubleSwisherPropellerRotation();
    EXPECT_NEAR(front->r.z - 1.0f, c.degrees * kHalfTurn / 180.0f, 1e-5f);
    EXPECT_NEAR(3.0f - back->r.z, c.degrees * kHalfTurn / 180.0f, 1e-5f);
  }
  // Wrapped into [0, 2π); a fighting lure's propellers stand still.
  front->r.z = 6.2f;
  m_lure->m_LureMoveValue = POINT3D(0.6f, 0, 0, 1);
  m_lure->CalcDoubleSwisherPropellerRotation();
  // A speed of 0.6 adds 60 degrees: 6.2 + 1.047 = 7.247, and taking off a full turn of 6.283
  // leaves about 0.964.
  EXPECT_NEAR(front->r.z, 6.2f + kHalfTurn / 3.0f - 2.0f * kHalfTurn, 1e-5f);
  m_lure->SetFightingFlag(true);
  m_lure->CalcDoubleSwisherPropellerRotation();
  EXPECT_NEAR(front->r.z, 6.2f + kHalfTurn / 3.0f - 2.0f * kHalfTurn, 1e-5f);
}

TEST_F(LurePartsTest, HooksHangFromTheirEyesAndSwingBackWithSpeed) {
  MakeLure(LK_FLOATING_MINNOW_N, RK_UNWEIGHTED_RIG);
  ASSERT_EQ(m_lure->m_nLureHookNum, 2u);
  RotMatrixMeshFrame* hook = m_lure->m_asmpHookMeshFrame[0];
  ASSERT_NE(hook, nullptr);
  m_lure->m_smpMeshFrame->t = POINT3D(4.0f, 5.0f, 6.0f, 1.0f);
  m_lure->CalcHookPosition();
  const POINT3D eye = m_lure->CalcPositionbyLureMatrix(m_lure->m_smpLureModelCreator->GetHookPos(0));
  EXPECT_FLOAT_EQ(hook->t.x, eye.x);
  EXPECT_FLOAT_EQ(hook->t.y, eye.y);
  EXPECT_FLOAT_EQ(hook->t.z, eye.z);
  // Retrieving at 0.6 or more: a tenth of the way to a quarter turn a frame.
  Motion()->ChangeMotion(LureMotion::LMK_NORMAL, false, false, 0.0f, false, false);
  m_lure->m_LureMoveValue = POINT3D(0.0f, 0.0f, 0.8f, 1.0f);
  m_lure->CalcHookRotation();
  EXPECT_NEAR(hook->r.x, 0.1f * kHalfTurn / 2.0f, 1e-6f);
  m_lure->CalcHookRotation();
  // Each frame covers a tenth of what is left, not of the whole: 0.1 after the first, then 0.1 +
  // 0.1 * 0.9 = 0.19.
  EXPECT_NEAR(hook->r.x, 0.19f * kHalfTurn / 2.0f, 1e-6f);
  // Landing eases the roll towards the table's angle; the pitch stays.
  Motion()->ChangeMotion(LureMotion::LMK_LANDING, false, false, 0.0f, false, false);
  const float pitch = hook->r.x;
  m_lure->CalcHookRotation();
  EXPECT_FLOAT_EQ(hook->r.x, pitch);
  // The roll starts at 0, so one landing frame at a rate of 0.05 gives a twentieth of the table's
  // angle.
  EXPECT_NEAR(hook->r.z, 0.05f * m_lure->m_smpLureModelCreator->GetHookLandingSlopeDegree(0) * kHalfTurn / 180.0f, 1e-6f);
  // A lure without hooks (the buzz bait) places and turns none.
  MakeLure(LK_BUZZ_BAIT_N, RK_UNWEIGHTED_RIG);
  EXPECT_EQ(m_lure->m_nLureHookNum, 0u);
  hook->t = POINT3D(7, 7, 7, 1);
  hook->r = FANGLE(0.5f, 0.5f, 0.5f);
  m_lure->CalcHookPosition();
  m_lure->CalcHookRotation();
  EXPECT_FLOAT_EQ(hook->t.x, 7.0f);
  EXPECT_FLOAT_EQ(hook->r.x, 0.5f);
}

TEST_F(LurePartsTest, AVibrationLureOnASlackLineLaysItsRingAlongItsHeading) {
  MakeLure(LK_VIBRATION_N, RK_UNWEIGHTED_RIG);
  ASSERT_NE(m_lure->m_smpSplitRingMeshFrame, nullptr);
  m_lure->m_LureDirection = POINT3D(1.0f, 0.5f, 0.0f, 1.0f);
  m_lure->m_RodEdgePos = POINT3D(0.0f, 50.0f, 0.0f, 1.0f);
  m_lure->m_fNowLineLength = 1000.0f;  // slack
  // The ring's direction eases over many frames, so the step is repeated until it has settled
  // within the tolerance. The heading's y of 0.5 is dropped, which leaves the level unit vector
  // (1, 0, 0).
  for (int i = 0; i < 80; ++i) m_lure->CalcHookPosition();
  const POINT3D d = m_lure->m_SplitRingDirection;
  EXPECT_NEAR(d.x, 1.0f, 1e-3f);
  EXPECT_NEAR(d.y, 0.0f, 1e-3f);
  // A tight line turns it towards the rod tip.
  m_lure->m_fNowLineLength = 1.0f;
  // The tip is at height 50 and the line is now only 1 long, so it counts as tight and the ring
  // swings upwards.
  for (int i = 0; i < 80; ++i) m_lure->CalcHookPosition();
  EXPECT_GT(m_lure->m_SplitRingDirection.y, 0.9f);
}

TEST_F(LurePartsTest, PartsFollowTheLureAndRigAfterAChange) {
  MakeLure(LK_GRUB_N, RK_CAROLINA_RIG);
  EXPECT_TRUE(m_lure->m_bExistRig && m_lure->m_bExistBeads && m_lure->m_bExistSwivel && m_lure->m_bExistSoftLureHook);
  // The hook's yaw is in radians: this is 3.4 degrees for the grub, and the craw's 0.08726647
  // below is 5 degrees. The preview's hook gets the same angle as the one in the water.
  EXPECT_FLOAT_EQ(m_lure->m_smpSoftLureHookMeshFrame->r.y, 0.059341196f);
  EXPECT_FLOAT_EQ(m_lure->m_smpSelectLureSoftLureHookMeshFrame->r.y, 0.059341196f);
  EXPECT_FLOAT_EQ(m_lure->m_fHitFishbySinkerRadius, 1.0f);
  EXPECT_FLOAT_EQ(m_lure->m_smpRigMeshFrame->s.x, m_lure->m_smpMeshFrame->s.x) << "the sinker takes the lure's scale";
  // The m_bExist flags tell which parts the lure and rig have, while a frame's enabled state tells
  // whether it is drawn. A change sets the first and leaves the second off.
  EXPECT_FALSE(m_lure->m_smpRigMeshFrame->IsEnabled()) << "every part ends hidden";

  MakeLure(LK_CRAW_A, RK_TEXAS_RIG);
  EXPECT_TRUE(m_lure->m_bExistRig && m_lure->m_bExistBeads && !m_lure->m_bExistSwivel);
  EXPECT_FLOAT_EQ(m_lure->m_smpSoftLureHookMeshFrame->r.y, 0.08726647f);

  MakeLure(static_cast<LURE_KIND>(38), RK_DROP_SHOT_RIG);
  EXPECT_TRUE(m_lure->m_bExistRig && m_lure->m_bExistSoftLureHook);
  EXPECT_FALSE(m_lure->m_bExistBeads || m_lure->m_bExistSwivel);
  EXPECT_FLOAT_EQ(m_lure->m_smpSoftLureHookMeshFrame->r.y, 0.0f);

  // The popper: its front treble and, as hook 1, the dressed tail.
  MakeLure(LK_POPPER_N, RK_UNWEIGHTED_RIG);
  EXPECT_EQ(m_lure->m_nLureHookNum, 2u);
  EXPECT_TRUE(m_lure->m_bExistHook[0] && m_lure->m_bExistHook[1] && !m_lure->m_bExistHook[2]);
  EXPECT_FALSE(m_lure->m_bExistSoftLureHook);
  ASSERT_NE(m_lure->m_asmpLureHookMotion[1], nullptr);
  EXPECT_EQ(m_lure->m_asmpLureHookMotion[1]->GetLureAppendObjKind(), LURE_APPEND_KIND_POPPER_TAIL);
  EXPECT_EQ(m_lure->m_asmpLureHookMotion[0]->GetLureAppendObjKind(), LURE_APPEND_KIND_FRONT_HOOK);
  // The preview's vibration hooks rattle four times as fast.
  MakeLure(LK_VIBRATION_A, RK_UNWEIGHTED_RIG);
  EXPECT_FLOAT_EQ(m_lure->m_asmpSelectLureHookMotion[0]->GetMotionSpeed(), 4.0f);
  // The lure before this one also had a second hook, so the kind shows that its motion was not
  // simply kept.
  EXPECT_EQ(m_lure->m_asmpLureHookMotion[1]->GetLureKind(), LK_VIBRATION_A) << "made again for the new lure";

  // Lips: the large minnow and the medium crank have one; the floating
  // minnow, the shallow crank and the vibration lure have none.
  const struct {
    int kind;
    bool lip;
  } lips[] = {{10, false}, {12, true}, {24, false}, {26, true}, {22, false}, {21, true}};
  for (const auto& l : lips) {
    MakeLure(static_cast<LURE_KIND>(l.kind), RK_UNWEIGHTED_RIG);
    EXPECT_EQ(m_lure->m_bExistLip != 0, l.lip) << l.kind;
  }

  // After a spinner bait a minnow leaves the blade frames in place, hidden.
  MakeLure(LK_SPINNER_BAIT_N, RK_UNWEIGHTED_RIG);
  EXPECT_EQ(m_lure->m_nLureHookNum, 0u);
  ASSERT_NE(m_lure->m_smpSpinnerBaitBladeMeshFrame2, nullptr);
  // Both blade frames are switched on by hand, so finding them hidden afterwards must be the work
  // of the change.
  m_lure->m_smpSpinnerBaitBladeMeshFrame2->Enable(true);
  m_lure->m_smpSelectLureSpinnerBaitBladeMeshFrame1->Enable(true);
  MakeLure(LK_FLOATING_MINNOW_N, RK_UNWEIGHTED_RIG);
  EXPECT_FALSE(m_lure->m_bExistSpinnerBaitBlade1 || m_lure->m_bExistSpinnerBaitBlade2);
  ASSERT_NE(m_lure->m_smpSpinnerBaitBladeMeshFrame2, nullptr);
  EXPECT_FALSE(m_lure->m_smpSpinnerBaitBladeMeshFrame2->IsEnabled());
  EXPECT_FALSE(m_lure->m_smpSelectLureSpinnerBaitBladeMeshFrame1->IsEnabled());
}

// The flags depend on the lure and rig alone. Code that draws the preview therefore cannot take a
// set flag to mean that a preview frame exists.
TEST_F(LurePartsTest, WithoutASelectCameraNoPreviewFramesYetTheFlags) {
  MakeLure(LK_GRUB_N, RK_CAROLINA_RIG, nullptr, false);
  EXPECT_TRUE(m_lure->m_bExistRig && m_lure->m_bExistSwivel && m_lure->m_bExistSoftLureHook);
  EXPECT_EQ(m_lure->m_smpSelectLureRigMeshFrame, nullptr);
  EXPECT_EQ(m_lure->m_smpSelectLureSoftLureHookMeshFrame, nullptr);
  EXPECT_NE(m_lure->m_smpRigMeshFrame, nullptr);
}

TEST_F(LurePartsTest, ThePreviewDrawsTheLinesOfItsRig) {
  const struct {
    LURE_KIND kind;
    RIG_KIND rig;
    int lines;
  } cases[] = {
      {LK_GRUB_N, RK_CAROLINA_RIG, 4},      {LK_CRAW_N, RK_TEXAS_RIG, 3},        {LK_TUBE_N, RK_SPRIT_SHOT_RIG, 2},
      {LK_GRUB_A, RK_DROP_SHOT_RIG, 2},     {LK_TUBE_A, RK_JIGHEAD_RIG, 1},     {LK_GRUB_N, RK_UNWEIGHTED_RIG, 1},
      {LK_POPPER_N, RK_UNWEIGHTED_RIG, 0},  {LK_SPINNER_BAIT_N, RK_UNWEIGHTED_RIG, 0},
  };
  // These point at the operator's own members, so the loops can both fill the four lines and read
  // back what the preview step did to them.
  orvane::auto_shared_ptr<Line>* lines[4] = {&m_lure->m_smpSelectLureLine1, &m_lure->m_smpSelectLureLine2,
                                             &m_lure->m_smpSelectLureLine3, &m_lure->m_smpSelectLureLine4};
  for (auto* l : lines) *l = Line::Create(m_select, 16, 0x1);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " rig " + std::to_string(c.rig));
    MakeLure(c.kind, c.rig);
    // All four lines are forced on before the step, so the count also shows that it hides the
    // lines this rig does not use.
    for (auto* l : lines) (*l)->Enable(true);
    m_lure->m_bEnableSelectLureLine = 1;
    m_lure->ControlLureSelect();
    int shown = 0;
    for (auto* l : lines) shown += (*l)->IsEnabled() ? 1 : 0;
    EXPECT_EQ(shown, c.lines);
  }
  // Lines switched off: none.
  m_lure->m_bEnableSelectLureLine = 0;
  m_lure->ControlLureSelect();
  for (auto* l : lines) EXPECT_FALSE((*l)->IsEnabled());
}

TEST_F(LurePartsTest, ThePreviewSwisherTurnsAFullTurnInThirtyFramesUnlessStopped) {
  MakeLure(LK_DOUBLE_SWISHER_N, RK_UNWEIGHTED_RIG);
  MeshFrame* front = m_lure->m_smpSelectLureDoubleSwisherFrontPropellerMeshFrame;
  MeshFrame* back = m_lure->m_smpSelectLureDoubleSwisherBackPropellerMeshFrame;
  ASSERT_NE(front, nullptr);
  m_lure->ControlLureSelect();
  // 0.20943952 is a thirtieth of a full turn, or 12 degrees. The back propeller goes down from 0
  // by as much and wraps to just under 2π.
  EXPECT_NEAR(front->r.z, 0.20943952f, 1e-6f);
  EXPECT_NEAR(back->r.z, 2.0f * kHalfTurn - 0.20943952f, 1e-5f);
  // Counts from 1 because one step has already run, which makes 30 in all.
  for (int i = 1; i < 30; ++i) m_lure->ControlLureSelect();
  // After a full turn, rounding may leave the angle just above 0 or just below 2π. Adding 0.001
  // before the remainder brings both to about 0.001, so either passes.
  EXPECT_NEAR(std::fmod(front->r.z + 0.001f, 2.0f * kHalfTurn), 0.001f, 1e-3f);
  m_lure->m_bSelectLureMotionStop = 1;
  const float stopped = front->r.z;
  m_lure->ControlLureSelect();
  EXPECT_FLOAT_EQ(front->r.z, stopped);
}

}  // namespace
