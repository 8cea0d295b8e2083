// The demo camera paths: playback pacing, looping, stopping, the angle
// interpolation and wrap, the base frame, the mended faults, and the 32
// compiled-in key lists against their table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "gamecamera_fixture.h"

namespace {

using Key = GameCameraProc::DEMO_CAMERA_POS;

// Runs the demo camera one Frame() at a time and checks it from two sides: the camera's own index,
// counter, step and end flag, and what reaches m_op, which keeps the last eye and fovy and a log
// of calls. Main logic 6 plays a path: step 8 is playing, step 9 is ended.
class DemoCameraTest : public gamecam_test::CameraFixture {
 protected:
  // The path number has to be set before the logic changes, because step 0 starts whichever path
  // is set. Nothing is shown until the next Frame().
  void Play(GameCameraProc::GM_DEMO_CAMERA n) {
    m_cam->SetPlayDemoCamera(n);
    m_cam->ChangeLogic(6, 0);
  }
  // Where SetCameraPos puts the eye for a key pair at t, worked out here
  // from the key fields (no base yaw, base at the origin).
  static POINT3D EyeOf(const Key& k) {
    // The eye sits on a sphere round the look-at point: yaw 0 is along +z, yaw 90 along +x, and
    // elevation 90 is straight above. The angles are in degrees, so they are turned into radians
    // first.
    const float d = 3.14159265f / 180.0f;
    const float psi = k.fRotY * d, th = k.fRotXZ * d;
    return POINT3D(k.fXOffset + k.fRadius * std::cos(th) * std::sin(psi), k.fYOffset + k.fRadius * std::sin(th),
                   k.fZOffset + k.fRadius * std::cos(th) * std::cos(psi));
  }

};

void ExpectDemoNear(const POINT3D& a, const POINT3D& b) { gamecam_test::ExpectNear(a, b, 1e-3f); }

TEST_F(DemoCameraTest, AOnePairPathShowsCounterOneFirstItsEndKeyAtItsLengthAndEndsAfter) {
  Play(GameCameraProc::DEMO_CAMERA_L_MISS1);
  const Key* keys = GameCameraProc::s_DemoCameraTable[GameCameraProc::DEMO_CAMERA_L_MISS1].lpKeys;
  ASSERT_EQ(keys[0].fPlayFrame, 270.0f);
  Frame();
  EXPECT_EQ(m_cam->m_fFrameCounter, 1.0f);
  EXPECT_EQ(m_cam->m_nMainLogicStep, 8);
  EXPECT_EQ(m_op->Count('E'), 2);  // the start key, then counter 1
  // The counter equals f here, so the last pass has a rate of 270/270 = 1 and must land on the end
  // key itself, with the path not yet ended.
  for (int f = 2; f <= 270; ++f) Frame();
  EXPECT_EQ(m_cam->m_fFrameCounter, 270.0f);
  EXPECT_EQ(m_cam->m_bDemoCameraEndFlag, 0);
  ExpectDemoNear(m_op->eye, EyeOf(keys[1]));
  EXPECT_FLOAT_EQ(m_op->fovy, keys[1].fFovy);
  Frame();  // 271: the pair is done and the next record ends the path
  EXPECT_EQ(m_cam->m_bDemoCameraEndFlag, 1);
  EXPECT_EQ(m_cam->m_nMainLogicStep, 9);
  // The frame that ends the path sends nothing to the operator, so the view stays on the end key
  // shown at 270. The same holds for each later frame in step 9.
  EXPECT_TRUE(m_op->calls.empty());
  Frame();
  EXPECT_TRUE(m_op->calls.empty());
  // A new start clears the flag.
  Play(GameCameraProc::DEMO_CAMERA_L_MISS1);
  Frame();
  EXPECT_EQ(m_cam->m_bDemoCameraEndFlag, 0);
}

TEST_F(DemoCameraTest, ALoopingPathReturnsExactlyToItsFirstKey) {
  Play(GameCameraProc::DEMO_CAMERA_LOOP_HI0);
  const Key* keys = GameCameraProc::s_DemoCameraTable[GameCameraProc::DEMO_CAMERA_LOOP_HI0].lpKeys;
  // The first frame shows counter 1, so pair one ends at frame 220. Frame 221 shows counter 0 of
  // pair two, which ends at frame 521. Frame 522 opens pair three, which ends at frame 742 = 740 +
  // 2.
  const int total = 220 + 300 + 220;
  // Pair switches add one frame each (they show counter 0).
  for (int f = 0; f < total + 2; ++f) Frame();
  // The index steps by two because a pair is a start key and an end key. The third pair therefore
  // starts at record 4, and record 6 closes the list.
  EXPECT_EQ(m_cam->m_nIndex, 4);
  EXPECT_EQ(m_cam->m_fFrameCounter, 220.0f);
  Frame();
  // The closing record has a play frame of -1 instead of 0, which sends the index back to the
  // first pair. Counter 0 gives rate 0, so the first key shows unmixed.
  EXPECT_EQ(m_cam->m_nIndex, 0);
  EXPECT_EQ(m_cam->m_fFrameCounter, 0.0f);
  ExpectDemoNear(m_op->eye, EyeOf(keys[0]));
  EXPECT_FLOAT_EQ(m_op->fovy, keys[0].fFovy);
  EXPECT_EQ(m_cam->m_bDemoCameraEndFlag, 0);
  EXPECT_EQ(m_cam->m_nMainLogicStep, 8);
  Frame();
  EXPECT_EQ(m_cam->m_fFrameCounter, 1.0f);
}

TEST_F(DemoCameraTest, AStopHoldsTheCameraAndResumesWhereItStopped) {
  Play(GameCameraProc::DEMO_CAMERA_L_SMALL);
  for (int f = 0; f < 10; ++f) Frame();
  const POINT3D eye = m_op->eye;
  // The flag is tested between two runs of frames, not at a start: ten frames reach counter 10,
  // five held frames leave it there, and the next one must give 11, not 16.
  m_cam->m_bStopDemoCamera = 1;
  for (int f = 0; f < 5; ++f) Frame();
  EXPECT_TRUE(m_op->calls.empty());
  EXPECT_EQ(m_cam->m_fFrameCounter, 10.0f);
  m_cam->m_bStopDemoCamera = 0;
  Frame();
  EXPECT_EQ(m_cam->m_fFrameCounter, 11.0f);
  // The counter alone could advance with a still picture, so the eye must move too. The first pair
  // of this path swings the yaw from 41.7 to 15.5, which changes x on each frame.
  EXPECT_NE(m_op->eye.x, eye.x);
}

// The yaw is rot plus rate times the shorter signed difference, plus the base, then wrapped. From
// 350 to 10 the plain difference is -340, so +20 is used, and half of it gives 360. With base 300,
// 0 to 90 at rate 1 gives 390, which wraps to 30.
TEST_F(DemoCameraTest, TheYawTakesTheShorterWayAndWrapsIntoOneTurn) {
  struct Case {
    float rot, next, rate, base, want;
  } cases[] = {
      {324.5f, 377.4f, 1.0f, 0.0f, 17.4f},   // forward by 52.9 (377.4 wraps)
      {324.5f, 377.4f, 0.5f, 0.0f, 350.95f},
      {349.0f, 325.8f, 1.0f, 0.0f, 325.8f},  // back by 23.2
      {349.0f, 325.8f, 0.5f, 0.0f, 337.4f},
      {350.0f, 10.0f, 0.5f, 0.0f, 360.0f},   // the other way round: +10, and 360 stays
      {10.0f, 350.0f, 0.5f, 0.0f, 0.0f},     // −10
      {0.0f, 90.0f, 0.5f, 300.0f, 345.0f},
      {0.0f, 90.0f, 1.0f, 300.0f, 30.0f},
      {0.0f, 0.0f, 0.0f, -30.0f, 330.0f},
      {0.0f, 0.0f, 0.0f, -720.5f, 359.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.rot << " -> " << c.next << " at " << c.rate << " base " << c.base);
    EXPECT_NEAR(GameCameraProc::ComputeLoopRotate(c.rot, c.next, c.rate, c.base), c.want, 1e-3f);
  }
}

// The range is closed at both ends: 360 stays 360, so 720 comes out as 360 and not 0, while -360
// comes out as 0. A plain fmod would give 0 for 720 and break the match.
TEST_F(DemoCameraTest, TheWrapIsBoundedAndMatchesThePlainLoop) {
  // The plain loop, for the values where it ends quickly.
  const auto loop = [](float r) {
    while (r < 0.0f) r += 360.0f;
    while (r > 360.0f) r -= 360.0f;
    return r;
  };
  // The tiny value -1e-6 is the rounding case: adding 360 gives exactly 360 in float, which is
  // still inside the closed range.
  for (float v : {0.0f, 360.0f, 720.0f, 360.5f, -360.0f, -0.25f, -1e-6f, 1079.9f, -1079.9f, 123456.7f, -98765.4f,
                  0.001f, 359.999f}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(GameCameraProc::Wrap360(v), loop(v));
  }
  // The plain loop can't serve as a reference here. Taking 360 from infinity or from 3e38 leaves a
  // float unchanged, so it would never end, and NaN fails both comparisons and would come back as
  // NaN.
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(GameCameraProc::Wrap360(inf), 0.0f);
  EXPECT_EQ(GameCameraProc::Wrap360(-inf), 0.0f);
  EXPECT_EQ(GameCameraProc::Wrap360(std::numeric_limits<float>::quiet_NaN()), 0.0f);
  const float big = GameCameraProc::Wrap360(3e38f);
  EXPECT_TRUE(big >= 0.0f && big <= 360.0f);
}

TEST_F(DemoCameraTest, TheBaseYawTurnsTheOffsetsOfTheLookAtPoint) {
  // The fields run play frame, yaw, elevation, radius, fovy, then the x, z and y offsets, with y
  // last. Both keys of the pair are equal apart from the play frame, so the time passed in doesn't
  // affect the result.
  const Key keys[] = {{10.0f, 0.0f, 0.0f, 5.0f, 0.6f, 4.5f, 0.0f, 2.0f},
                      {-1.0f, 0.0f, 0.0f, 5.0f, 0.6f, 4.5f, 0.0f, 2.0f},
                      {0, 0, 0, 0, 0, 0, 0, 0}};
  m_cam->m_pDemoCmaraPos = keys;
  m_cam->m_nDemoCameraRecords = 3;
  m_cam->m_nIndex = 0;
  m_cam->m_fBaseRot_Y = 90.0f;
  m_cam->SetBasePos(Vector(100, 1, 50, 1));
  ASSERT_TRUE(m_cam->SetCameraPos(0.0f));
  // A base yaw of 90 turns the x offset 4.5 into -4.5 along z, so z is 50 - 4.5 = 45.5. The height
  // offset isn't turned: y is 1 + 2 = 3.
  ExpectDemoNear(m_cam->m_vLookPos, POINT3D(100, 3, 45.5f));
  // The eye orbits at yaw 0 + base 90: along +x of the look-at point.
  ExpectDemoNear(m_op->eye, POINT3D(105, 3, 45.5f));
  // A forward offset at base yaw 0 is along +z.
  const Key fwd[] = {{10.0f, 0.0f, 90.0f, 1.0f, 0.6f, 0.0f, 3.0f, 0.0f}, {-1.0f, 0.0f, 90.0f, 1.0f, 0.6f, 0.0f, 3.0f, 0.0f}};
  m_cam->m_pDemoCmaraPos = fwd;
  m_cam->m_nDemoCameraRecords = 2;
  m_cam->m_fBaseRot_Y = 0.0f;
  m_cam->SetBasePos(Vector(0, 0, 0, 1));
  ASSERT_TRUE(m_cam->SetCameraPos(5.0f));
  ExpectDemoNear(m_cam->m_vLookPos, POINT3D(0, 0, 3));
  ExpectDemoNear(m_op->eye, POINT3D(0, 1, 3));  // elevation 90: straight above
}

TEST_F(DemoCameraTest, APathNumberPastTheTableEndsAtOnceWithoutTouchingTheCamera) {
  // The table holds paths 0 to 31, so 32 is the first number past it.
  for (int n : {32, 200, 255}) {
    SCOPED_TRACE(n);
    m_cam->SetPlayDemoCamera(static_cast<GameCameraProc::GM_DEMO_CAMERA>(n));
    m_cam->ChangeLogic(6, 0);
    Frame();
    EXPECT_EQ(m_cam->m_bDemoCameraEndFlag, 1);
    EXPECT_EQ(m_cam->m_nMainLogicStep, 9);
    EXPECT_TRUE(m_op->calls.empty());
    // Cleared by hand so that the 1 read in the next round comes from that round's path.
    m_cam->m_bDemoCameraEndFlag = 0;
  }
}

TEST_F(DemoCameraTest, APairWithoutAPositiveLengthEndsThePath) {
  // A pair start of length 0 or less would divide by it.
  const Key zero[] = {{0.0f, 10, 0, 5, 0.6f, 0, 0, 0}, {-1.0f, 20, 0, 5, 0.6f, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}};
  m_cam->m_pDemoCmaraPos = zero;
  m_cam->m_nDemoCameraRecords = 3;
  m_cam->m_nIndex = 0;
  // A refused pair must return false before it sends any call, since a rate of 0/0 would put NaN
  // into the eye.
  EXPECT_FALSE(m_cam->SetCameraPos(0.0f));
  EXPECT_TRUE(m_op->calls.empty());
  // Reached in the middle of a path: the second pair is −5 frames long.
  const Key bad[] = {{2.0f, 10, 0, 5, 0.6f, 0, 0, 0},  {-1.0f, 20, 0, 5, 0.6f, 0, 0, 0},
                     {-5.0f, 10, 0, 5, 0.6f, 0, 0, 0}, {-1.0f, 20, 0, 5, 0.6f, 0, 0, 0},
                     {0, 0, 0, 0, 0, 0, 0, 0}};
  m_cam->m_pDemoCmaraPos = bad;
  m_cam->m_nDemoCameraRecords = 5;
  m_cam->m_nIndex = 0;
  // Counter 2 is the full length of the first pair, so the next frame moves on to index 2, where
  // the length of -5 is met.
  m_cam->m_fFrameCounter = 2.0f;
  // Entering at step 8 keeps the list, index and counter set above; step 0 would start a path
  // afresh.
  m_cam->ChangeLogic(6, 8);
  Frame();
  EXPECT_EQ(m_cam->m_bDemoCameraEndFlag, 1);
  EXPECT_EQ(m_cam->m_nMainLogicStep, 9);
  // A list cut short (no closing record) ends instead of reading past it.
  m_cam->m_pDemoCmaraPos = bad;
  // The array still has five records, but the count says two. Moving from index 0 to 2 reaches the
  // count, so it is the count and not the data that must stop the path.
  m_cam->m_nDemoCameraRecords = 2;
  m_cam->m_nIndex = 0;
  m_cam->m_fFrameCounter = 2.0f;
  m_cam->m_bDemoCameraEndFlag = 0;
  m_cam->ChangeLogic(6, 8);
  Frame();
  EXPECT_EQ(m_cam->m_bDemoCameraEndFlag, 1);
}

TEST_F(DemoCameraTest, TheThirtyTwoListsFollowTheirTable) {
  struct Row {
    int pairs;
    bool loops;
  };
  // Pairs and ending of every path, in enum order.
  const Row rows[GameCameraProc::DEMO_CAMERA_ALL_NUM] = {
      {3, false}, {3, false}, {4, false}, {4, false}, {3, false}, {1, false}, {1, false}, {3, false},
      {4, false}, {3, false}, {3, false}, {3, false}, {4, false}, {2, false}, {1, false}, {1, false},
      {2, false}, {4, false}, {3, true},  {3, true},  {3, true},  {3, true},  {1, false}, {1, false},
      {2, false}, {2, false}, {2, false}, {2, false}, {2, false}, {2, false}, {4, true},  {4, true}};
  float minFrames = 1e9f, maxFrames = 0.0f;
  for (int n = 0; n < GameCameraProc::DEMO_CAMERA_ALL_NUM; ++n) {
    SCOPED_TRACE(n);
    const GameCameraProc::DemoCameraPath& p = GameCameraProc::s_DemoCameraTable[n];
    // Each pair takes two records and one more closes the list, so three pairs make seven records.
    ASSERT_EQ(p.nRecords, 2 * rows[n].pairs + 1);
    const Key& last = p.lpKeys[p.nRecords - 1];
    EXPECT_EQ(last.fPlayFrame, rows[n].loops ? -1.0f : 0.0f);
    EXPECT_TRUE(last.fRotY == 0 && last.fRotXZ == 0 && last.fRadius == 0 && last.fFovy == 0 && last.fXOffset == 0 &&
                last.fZOffset == 0 && last.fYOffset == 0);
    const bool tournament = n >= GameCameraProc::DEMO_CAMERA_TOURNAMENT_START_A && n <= GameCameraProc::DEMO_CAMERA_TOURNAMENT_START_EC;
    const bool versus = n >= GameCameraProc::DEMO_CAMERA_VS_WON;
    // This goes by enum range and not by the loops column, which also marks the last two paths.
    const bool looping = n >= GameCameraProc::DEMO_CAMERA_LOOP_HI0 && n <= GameCameraProc::DEMO_CAMERA_LOOP_LOW1;
    // The closing record is left out, as its zero radius and fovy would fail the ranges below.
    // Even records start a pair and carry its length; odd records end it and carry -1.
    for (int i = 0; i < p.nRecords - 1; ++i) {
      const Key& k = p.lpKeys[i];
      if (i % 2 == 0) {
        EXPECT_GE(k.fPlayFrame, 30.0f);
        EXPECT_LE(k.fPlayFrame, 300.0f);
        if (versus) {
          EXPECT_EQ(k.fPlayFrame, 180.0f);
        }
        minFrames = std::min(minFrames, k.fPlayFrame);
        maxFrames = std::max(maxFrames, k.fPlayFrame);
      } else {
        EXPECT_EQ(k.fPlayFrame, -1.0f);
      }
      if (tournament) {
        EXPECT_GE(k.fFovy, 0.5f);
        EXPECT_LE(k.fFovy, 0.8f);
        EXPECT_GE(k.fRadius, 33.5f);
        EXPECT_LE(k.fRadius, 602.0f);
      } else {
        EXPECT_GE(k.fRadius, 4.5f);
        EXPECT_LE(k.fRadius, 52.0f);
        if (versus) {
          EXPECT_EQ(k.fFovy, 0.5f);
        } else if (looping) {
          EXPECT_GE(k.fFovy, 0.1f);
          EXPECT_LE(k.fFovy, 0.8f);
        } else {
          EXPECT_EQ(k.fFovy, 0.8f);
        }
      }
      // Kept on the scene: the look-at point stays over the lake near the
      // boat, the eye above the lake bed.
      EXPECT_LE(std::fabs(k.fYOffset), 60.0f);
      EXPECT_GE(k.fRotXZ, -45.0f);
      EXPECT_LE(k.fRotXZ, 75.0f);
    }
  }
  // The shortest and longest pairs must hit 30 and 300 exactly, so the range checked above is
  // tight and can't hide a list that has shrunk away from it.
  EXPECT_EQ(minFrames, 30.0f);
  EXPECT_EQ(maxFrames, 300.0f);
  EXPECT_EQ(GameCameraProc::s_DemoCameraTable[GameCameraProc::DEMO_CAMERA_L_MISS1].lpKeys[0].fPlayFrame, 270.0f);
}

TEST_F(DemoCameraTest, TheThreeGivenListsAreKeptAsGiven) {
  // The third pair goes from yaw 355.5 to 2.5, which crosses the wrap: the camera turns forward by
  // 7, not back by 353.
  const Key small[] = {{65.0f, 41.7f, -19.6f, 27.0f, 0.8f, 4.5f, 4.5f, 8.5f},
                       {-1.0f, 15.5f, -20.7f, 21.5f, 0.8f, 4.5f, 4.5f, 9.0f},
                       {150.0f, 349.0f, 8.3f, 8.5f, 0.8f, 4.5f, 4.5f, 11.0f},
                       {-1.0f, 325.8f, 8.3f, 8.5f, 0.8f, 4.5f, 4.5f, 11.0f},
                       {50.0f, 355.5f, 15.2f, 19.5f, 0.8f, 4.5f, 4.5f, 12.0f},
                       {-1.0f, 2.5f, 0.9f, 15.0f, 0.8f, 5.5f, 4.5f, 12.0f},
                       {0, 0, 0, 0, 0, 0, 0, 0}};
  const Key loop[] = {{220.0f, 11.7f, 23.9f, 23.0f, 0.8f, -1.5f, 5.5f, 9.0f},
                      {-1.0f, 8.5f, 23.9f, 23.0f, 0.4f, -1.5f, 5.5f, 9.5f},
                      {300.0f, 67.1f, -15.4f, 13.0f, 0.5f, 0.0f, 11.5f, 14.0f},
                      {-1.0f, 7.9f, -30.2f, 12.0f, 0.5f, 0.0f, 11.5f, 14.0f},
                      {220.0f, 327.1f, 42.9f, 8.5f, 0.5f, -0.5f, 14.0f, 14.0f},
                      {-1.0f, 49.9f, 39.3f, 8.5f, 0.5f, 0.5f, 14.0f, 14.0f},
                      {-1.0f, 0, 0, 0, 0, 0, 0, 0}};
  // The first pair ends at yaw 31.1 and radius 254, and the second starts at 168.1 and 86.5.
  // Neighbouring pairs needn't meet: the view cuts between them and is interpolated only inside a
  // pair.
  const Key startB[] = {{165.0f, 40.8f, 0.8f, 254.0f, 0.7f, -240.5f, -104.5f, 29.0f},
                        {-1.0f, 31.1f, -0.7f, 254.0f, 0.7f, -95.5f, -104.5f, 29.0f},
                        {165.0f, 168.1f, 43.0f, 86.5f, 0.7f, 3.0f, -12.5f, 13.5f},
                        {-1.0f, 29.3f, 1.3f, 36.0f, 0.7f, 3.0f, 10.0f, 13.5f},
                        {0, 0, 0, 0, 0, 0, 0, 0}};
  struct Given {
    int n;
    const Key* keys;
    int count;
  } given[] = {{GameCameraProc::DEMO_CAMERA_L_SMALL, small, 7},
               {GameCameraProc::DEMO_CAMERA_LOOP_HI0, loop, 7},
               {GameCameraProc::DEMO_CAMERA_TOURNAMENT_START_B, startB, 5}};
  for (const Given& g : given) {
    SCOPED_TRACE(g.n);
    const GameCameraProc::DemoCameraPath& p = GameCameraProc::s_DemoCameraTable[g.n];
    // This has to stop the test on a mismatch, because the comparison below reads g.count records
    // and would run past a shorter list.
    ASSERT_EQ(p.nRecords, g.count);
    // The bytes are compared, so a change in the last bit of one value fails, which a tolerance
    // would let through.
    EXPECT_EQ(std::memcmp(p.lpKeys, g.keys, sizeof(Key) * static_cast<std::size_t>(g.count)), 0);
  }
}

}  // namespace
