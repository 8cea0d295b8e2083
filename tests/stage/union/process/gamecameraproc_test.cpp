// The game camera against a fake operator and fake lake-bed sets that
// record every call: dispatch and modes, the play logics, the terrain
// probes, the small-fish camera and the mended faults.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gamecamera_fixture.h"

namespace {

using gamecam_test::FakePiece;
using gamecam_test::FakeSet;

// Each test drives the camera the same way: it picks a mode, a logic and a step, sets the targets,
// calls Frame() and reads what the fake operator holds and which calls that frame made. The camera
// under test is m_cam and the operator it writes to is m_op, both from the base fixture. Tests
// that need terrain hang a fake set on the camera and read the segments it was asked about.
class GameCameraTest : public gamecam_test::CameraFixture {
 protected:
  // Goes through the camera's own setters, not its fields, so a mode that refuses targets refuses
  // these too; the mode 2 test relies on that. The points come by value because the setters take
  // addresses and callers pass temporaries.
  void Targets(POINT3D eye, POINT3D look) {
    m_cam->SetEyePos(&eye);
    m_cam->SetLookAtPos(&look);
  }
};

using gamecam_test::ExpectNear;

TEST_F(GameCameraTest, StartsFromItsDocumentedValuesAndKeepsTheOperatorsCamera) {
  EXPECT_EQ(m_cam->m_pLureOperatorProc, nullptr);
  EXPECT_EQ(m_cam->m_fRot, 0.0f);
  EXPECT_EQ(m_cam->m_fCameraEyeMoveRate, 1.0f);
  EXPECT_EQ(m_cam->m_fEyeNearLimit, 2.0f);
  EXPECT_EQ(m_cam->m_bDispPrintEnable, 1);
  EXPECT_EQ(m_cam->m_pDemoCmaraPos, nullptr);
  for (const auto& k : m_cam->m_CameraPos) EXPECT_EQ(k.fPlayFrame, 0.0f);
  EXPECT_EQ(std::string(m_cam->GetProcessName()), "GameCameraProc");
  ExpectNear(m_cam->m_vKeepEyePos, m_op->eye);
  ExpectNear(m_cam->m_vKeepLookPos, m_op->look);
  EXPECT_EQ(m_cam->m_fKeepFovy, 0.6f);
}

TEST_F(GameCameraTest, ModeTwoFreezesLogicStepAndTargetsButNotTheBase) {
  m_cam->ChangeLogic(1, 2);
  Targets(POINT3D(1, 2, 3), POINT3D(4, 5, 6));
  // The mode changes only after a logic pair and targets are in place, so there are known values
  // for the refused calls below to leave alone.
  m_cam->m_nMode = 2;
  m_cam->ChangeLogic(4, 0);
  m_cam->ChangeLogicStep(7);
  Targets(POINT3D(9, 9, 9), POINT3D(8, 8, 8));
  // The base position is the one setter that still works in mode 2, hence the new value expected
  // for it below.
  m_cam->SetBasePos(Vector(10, 11, 12, 1));
  EXPECT_EQ(m_cam->m_nMainLogicNo, 1);
  EXPECT_EQ(m_cam->m_nMainLogicStep, 2);
  ExpectNear(m_cam->m_vEyePos, POINT3D(1, 2, 3));
  ExpectNear(m_cam->m_vLookPos, POINT3D(4, 5, 6));
  ExpectNear(m_cam->m_vBasePos, POINT3D(10, 11, 12));
}

TEST_F(GameCameraTest, WhatRunsByModeAndLogicNumber) {
  struct Case {
    int mode, logic;
    // Modes 0 and 1 run the logic, 4 and -1 do not. Logic 0 runs but writes nothing, and numbers
    // outside the table must be passed over, not used as an index.
    bool writes;
  } cases[] = {{1, 0, false}, {0, 1, true}, {1, 1, true}, {4, 1, false}, {-1, 1, false},
               {0, 9, false}, {0, -1, false}, {0, 1000000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " logic " << c.logic);
    m_cam->m_nMode = c.mode;
    m_cam->m_nMainLogicNo = c.logic;  // written directly, as a scene may
    // A frame can advance the step, so each case starts again from step 0.
    m_cam->m_nMainLogicStep = 0;
    Frame();
    EXPECT_EQ(!m_op->calls.empty(), c.writes);
  }
  // ChangeLogic refuses a number outside the table and keeps the old pair.
  m_cam->m_nMode = 0;
  m_cam->ChangeLogic(3, 2);
  m_cam->ChangeLogic(9, 0);
  m_cam->ChangeLogic(-1, 0);
  EXPECT_EQ(m_cam->m_nMainLogicNo, 3);
  EXPECT_EQ(m_cam->m_nMainLogicStep, 2);
}

TEST_F(GameCameraTest, EngineAndLandingReachTheTargetsInOneFrameAtRateOne) {
  for (int logic : {1, 5}) {
    SCOPED_TRACE(logic);
    m_op->eye = POINT3D(50, 50, 50);
    m_op->look = POINT3D(-5, 0, 0);
    m_cam->ChangeLogic(logic, 0);
    Targets(POINT3D(3, 4, 5), POINT3D(1, 1, 1));
    Frame();
    // One frame carries the logic from step 0 to step 2, where it stays and follows the targets.
    EXPECT_EQ(m_cam->m_nMainLogicStep, 2);
    Targets(POINT3D(7, 8, 9), POINT3D(2, 2, 2));
    Frame();
    ExpectNear(m_op->eye, POINT3D(7, 8, 9));
    ExpectNear(m_op->look, POINT3D(2, 2, 2));
    EXPECT_FLOAT_EQ(m_op->fovy, GameCameraProc::kFovy28);
    // Half rates cover half the way.
    m_cam->m_fCameraEyeMoveRate = m_cam->m_fCameraLookAtMoveRate = 0.5f;
    // The eye goes from x = 7 toward 9 and the look-at from 2 toward 4; at rate 0.5 they stop at 8
    // and 3.
    Targets(POINT3D(9, 8, 9), POINT3D(4, 2, 2));
    Frame();
    ExpectNear(m_op->eye, POINT3D(8, 8, 9));
    ExpectNear(m_op->look, POINT3D(3, 2, 2));
    // Back to rate 1 for the second logic of the loop, whose first checks expect the targets to be
    // reached in one frame.
    m_cam->m_fCameraEyeMoveRate = m_cam->m_fCameraLookAtMoveRate = 1.0f;
    // Step 10 has nothing to run in either logic, so the frame must leave the operator alone.
    m_cam->ChangeLogicStep(10);
    Frame();
    EXPECT_TRUE(m_op->calls.empty());
  }
}

TEST_F(GameCameraTest, CastingArrivesWithinFourOfTheEyeAndTwentyOfTheLookAt) {
  struct Case {
    float eyeAway, lookAway;
    // Both distances must be strictly below their limits: exactly 4 for the eye or exactly 20 for
    // the look-at does not count as arrived, even when the other distance is 0.
    bool arrived;
  } cases[] = {{3.9f, 19.9f, true}, {4.0f, 0.0f, false}, {0.0f, 20.0f, false}, {0.0f, 0.0f, true}};
  m_cam->m_fCameraEyeMoveRate = m_cam->m_fCameraLookAtMoveRate = 0.0f;  // the camera stays put
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.eyeAway << " " << c.lookAway);
    m_cam->ChangeLogic(2, 2);
    Targets(POINT3D(0, 5, 0), POINT3D(0, 0, 40));
    m_op->eye = POINT3D(c.eyeAway, 5, 0);
    m_op->look = POINT3D(0, 0, 40 + c.lookAway);
    Frame();
    EXPECT_EQ(m_cam->m_bEndMove, c.arrived ? 1 : 0);
  }
  // The field of view follows the eye's height: wider under the water.
  m_cam->m_fCameraEyeMoveRate = 1.0f;
  // With the eye rate at 1 again the eye is at y = -1 within this frame, below the surface at 0,
  // which selects the wider angle.
  Targets(POINT3D(0, -1, 0), POINT3D(0, -5, 10));
  Frame();
  EXPECT_FLOAT_EQ(m_op->fovy, GameCameraProc::kFovy30);
}

TEST_F(GameCameraTest, RetrieveSkipsAMoveOfAHundredthOrLess) {
  struct Case {
    float move;
    // The limit is on the length of the move, so a move of 0.011 is made in either direction while
    // exactly 0.01 is not.
    bool made;
  } cases[] = {{0.01f, false}, {0.011f, true}, {0.0f, false}, {-0.011f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.move);
    // Around 0 the move's length is exactly the float written here.
    m_cam->ChangeLogic(3, 2);
    Targets(POINT3D(0, 5, 0), POINT3D(0, 0, 30));
    m_op->eye = POINT3D(0, 5, -c.move);
    m_op->look = POINT3D(0, 0, 30);
    Frame();
    // Compared exactly: a move that is made lands on 0 at rate 1, and a skipped one must leave the
    // old value untouched, not merely close.
    EXPECT_EQ(m_op->eye.z, c.made ? 0.0f : -c.move);
  }
}

TEST_F(GameCameraTest, ProbeChoiceAtTheSurfaceDiffersBetweenRetrieveAndFight) {
  FakePiece piece;
  // Both sets share a piece without hits, since only the choice of set matters here, not the
  // outcome of the probe.
  FakeSet up(&piece), down(&piece);
  m_cam->m_pTopographiesUp = &up;
  m_cam->m_pTopographiesDown = &down;
  m_cam->m_bEnableCameraHit = 1;
  // The base, the lure and the fish all stand away from the eye. A probe of length 0 asks for no
  // pieces, and would look the same as a set that was not chosen.
  m_cam->SetBasePos(Vector(0, 5, -10, 1));
  struct Case {
    int logic;
    float eyeY;
    // Height 0 itself is the difference: retrieving counts it as under water, fighting as above. A
    // tenth to either side, the two cases tried follow the eye's height.
    bool underWater;
  } cases[] = {{3, 0.0f, true}, {4, 0.0f, false}, {3, 0.1f, false}, {4, -0.1f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "logic " << c.logic << " y " << c.eyeY);
    // The sets keep adding to their records, so segments of the case before would hide a wrong
    // choice.
    up.segments.clear();
    down.segments.clear();
    m_cam->ChangeLogic(c.logic, 2);
    m_cam->SetLurePos(Vector(0, -3, 30, 1));
    m_cam->SetFishPos(Vector(0, -3, 30, 1));
    Targets(POINT3D(0, c.eyeY, 0), POINT3D(0, -3, 30));
    Frame();
    EXPECT_EQ(down.segments.empty(), !c.underWater);
    EXPECT_EQ(up.segments.empty(), c.underWater);
  }
  // Fighting above the water with the hit switched off probes nothing.
  m_cam->m_bEnableCameraHit = 0;
  up.segments.clear();
  m_cam->ChangeLogic(4, 2);
  Targets(POINT3D(0, 3, 0), POINT3D(0, -3, 30));
  Frame();
  // The upper set is still attached and the eye is at y = 3, so the switch alone accounts for the
  // silence.
  EXPECT_TRUE(up.segments.empty());
}

TEST_F(GameCameraTest, FightingKeepsTheEyeOutOfTheBandAtTheSurface) {
  struct Case {
    // A target strictly between -2 and 0.5 is shown at -2, so the picture never cuts through the
    // surface; both edges are kept as they are. For example 0.2 and -1.99 both become -2.
    float y, shown;
  } cases[] = {{0.2f, -2.0f}, {0.5f, 0.5f}, {-2.0f, -2.0f}, {-1.99f, -2.0f}, {3.0f, 3.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    m_cam->ChangeLogic(4, 2);
    Targets(POINT3D(0, c.y, 0), POINT3D(0, -3, 30));
    Frame();
    EXPECT_FLOAT_EQ(m_op->eye.y, c.shown);
    // The angle follows the height shown, not the one asked for: a target at 0.2 is above the
    // water, but is shown at -2 and so gets the under-water angle.
    EXPECT_FLOAT_EQ(m_op->fovy, c.shown <= 0.0f ? GameCameraProc::kFovy30 : GameCameraProc::kFovy28);
  }
}

TEST_F(GameCameraTest, StepThreeSnapsTheEyeKeepsTheFieldOfViewAndReturns) {
  for (int logic : {3, 4}) {
    SCOPED_TRACE(logic);
    m_cam->ChangeLogic(logic, 3);
    m_cam->m_fCameraLookAtMoveRate = 0.5f;
    m_op->eye = POINT3D(40, 40, 40);
    m_op->look = POINT3D(0, 0, 0);
    m_op->fovy = 1.0f;
    Targets(POINT3D(0, 5, 20), POINT3D(0, 0.004f, 0));
    Frame();
    ExpectNear(m_op->eye, POINT3D(0, 5, 20));
    // Half of 0.004 is 0.002. The move is below the hundredth at which the retrieve logic skips an
    // eye move on step 2, so it also shows that the step applies no such limit.
    EXPECT_FLOAT_EQ(m_op->look.y, 0.002f);  // no dead band on this step
    EXPECT_EQ(m_op->Count('F'), 0);
    // Step 3 lasts a single frame and hands over to step 2, the following step.
    EXPECT_EQ(m_cam->m_nMainLogicStep, 2);
    m_cam->m_fCameraLookAtMoveRate = 1.0f;
  }
}

TEST_F(GameCameraTest, NearLimitPushesTheEyeTargetOutAndHasADirectionOnThePoint) {
  m_cam->ChangeLogic(3, 2);
  Targets(POINT3D(1, 6, 0), POINT3D(0, 6, 0));
  Frame();
  // The eye target is 1 from the look-at point and the limit is 2, so it is pushed out along the
  // same direction, from x = 1 to x = 2.
  ExpectNear(m_cam->GetEyePos(), POINT3D(2, 6, 0));
  // The eye target on the look-at point: documented as +z.
  Targets(POINT3D(0, 6, 0), POINT3D(0, 6, 0));
  Frame();
  ExpectNear(m_cam->GetEyePos(), POINT3D(0, 6, 2));
  // Two equal points give a direction of length 0, and normalising that would yield NaN, which
  // must not reach the operator.
  EXPECT_TRUE(m_op->AllFinite());
}

TEST_F(GameCameraTest, ProbePiecesAreTenUnitsLongAndTheLastEndsAtTheEye) {
  FakeSet up;
  m_cam->m_pTopographiesUp = &up;
  struct Case {
    float length;
    // Where each piece ends. Length 25 gives two full pieces and a rest of 5; length 20 gives
    // exactly two, with no empty third; length 0 gives none.
    std::vector<float> ends;
  } cases[] = {{25.0f, {10, 20, 25}}, {20.0f, {10, 20}}, {10.0f, {10}}, {0.5f, {0.5f}}, {0.0f, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    up.segments.clear();
    POINT3D pre(0, 1, 0), post(c.length, 1, 0);
    EXPECT_FALSE(m_cam->HitCameraEyeWU(&pre, &post));
    // Must stop the test on a mismatch, because the loop below indexes the segments by the
    // expected count.
    ASSERT_EQ(up.segments.size(), c.ends.size());
    for (std::size_t i = 0; i < c.ends.size(); ++i) {
      EXPECT_FLOAT_EQ(up.segments[i].a.x, 10.0f * static_cast<float>(i));
      EXPECT_FLOAT_EQ(up.segments[i].b.x, c.ends[i]);
    }
  }
  // Over the longest probe nothing is asked.
  up.segments.clear();
  POINT3D pre(0, 1, 0), far(10001, 1, 0);
  EXPECT_FALSE(m_cam->HitCameraEyeWU(&pre, &far));
  EXPECT_TRUE(up.segments.empty());
}

TEST_F(GameCameraTest, AboveWaterProbeStopsOnlyAtIdZeroAndKeepsTheHeight) {
  // Every piece is asked about the whole segment; hits count their piece's
  // offset. A non-zero id is ignored.
  FakePiece piece({{3.0f, 0x100, POINT3D(3, 0, 0)}, {7.0f, 0, POINT3D(7, -1, 1)}, {5.0f, 0, POINT3D(5, -1, 2)}});
  FakeSet up(&piece);
  m_cam->m_pTopographiesUp = &up;
  POINT3D pre(0, 4, 0), post(25, 4, 0);
  EXPECT_TRUE(m_cam->HitCameraEyeWU(&pre, &post));
  // The hit at 3 has a non-zero id and is passed over. Of the two with id 0 the nearer one, at 5,
  // wins although it is listed second. Its x and z are taken and its height of -1 is not.
  ExpectNear(post, POINT3D(5, 4, 2));
  // A single check for a probe of three pieces: the walk ends at the first piece that gives a
  // valid hit.
  ASSERT_EQ(piece.checks.size(), 1u);
  ExpectNear(piece.checks[0].b, POINT3D(25, 4, 0));  // the piece tests the whole segment
  // Only ignored hits: the walk goes on through every piece.
  FakePiece ignored({{3.0f, 0x200, POINT3D(3, 0, 0)}});
  up.piece = &ignored;
  up.segments.clear();
  // A fresh end point, since the hit above moved the first one.
  POINT3D post2(25, 4, 0);
  EXPECT_FALSE(m_cam->HitCameraEyeWU(&pre, &post2));
  EXPECT_EQ(up.segments.size(), 3u);
  ExpectNear(post2, POINT3D(25, 4, 0));
  // The moved target is what GetEyePos gives after a frame of logic 1.
  up.piece = &piece;
  m_cam->ChangeLogic(1, 2);
  // The base stands where the direct probes started, so the frame tests the same segment and must
  // find the same point.
  m_cam->SetBasePos(Vector(0, 4, 0, 1));
  Targets(POINT3D(25, 4, 0), POINT3D(0, 0, 0));
  Frame();
  ExpectNear(m_cam->GetEyePos(), POINT3D(5, 4, 2));
  ExpectNear(m_op->eye, POINT3D(5, 4, 2));
}

TEST_F(GameCameraTest, UnderWaterProbeLiftsTheEyeAboveTheBedAndReportsTheDistance) {
  FakePiece piece({{9.0f, 0x100, POINT3D(9, -10, 0)}, {6.0f, 0x300, POINT3D(6, -8, 0)}});
  FakeSet down(&piece);
  m_cam->m_pTopographiesDown = &down;
  POINT3D pre(0, -2, 0), post(25, -2, 0);
  // No real distance is negative, so -1 shows whether the probe wrote a result at all.
  float r = -1.0f;
  EXPECT_TRUE(m_cam->HitCameraEyeWD(&pre, &post, &r));
  EXPECT_FLOAT_EQ(r, 6.0f);
  // Unlike above the water, non-zero ids count here. The nearest hit, at 6, gives the point, and
  // 0.1 is added to the bed's height: -8 becomes -7.9.
  ExpectNear(post, POINT3D(6, -7.9f, 0));
  // No hit in any piece: 10000.
  FakePiece none;
  down.piece = &none;
  POINT3D post2(25, -2, 0);
  r = -1.0f;
  EXPECT_FALSE(m_cam->HitCameraEyeWD(&pre, &post2, &r));
  EXPECT_FLOAT_EQ(r, 10000.0f);
  // A segment of length 0 has no pieces and writes nothing.
  POINT3D same(0, -2, 0);
  r = -1.0f;
  EXPECT_FALSE(m_cam->HitCameraEyeWD(&pre, &same, &r));
  EXPECT_EQ(r, -1.0f);
  // Without a set nothing runs.
  m_cam->m_pTopographiesDown = nullptr;
  EXPECT_FALSE(m_cam->HitCameraEyeWD(&pre, &post2, &r));
  // r has not been reset since the call before, so -1 shows that this call wrote nothing either.
  EXPECT_EQ(r, -1.0f);
}

TEST_F(GameCameraTest, APieceWithoutTopographyIsSkipped) {
  FakePiece piece({{12.0f, 0, POINT3D(12, 0, 0)}});
  FakeSet set(&piece);
  set.missing = {0};
  m_cam->m_pTopographiesUp = &set;
  m_cam->m_pTopographiesDown = &set;
  POINT3D pre(0, 0, 0), post(25, 0, 0);
  EXPECT_TRUE(m_cam->HitCameraEyeWU(&pre, &post));
  // The set is asked for the first piece, which is missing, and then for the second, whose hit at
  // 12 ends the walk before the third.
  EXPECT_EQ(set.segments.size(), 2u);
  EXPECT_FLOAT_EQ(post.x, 12.0f);
  set.segments.clear();
  POINT3D post2(25, 0, 0);
  float r = -1.0f;
  EXPECT_TRUE(m_cam->HitCameraEyeWD(&pre, &post2, &r));
  EXPECT_EQ(set.segments.size(), 2u);
  EXPECT_FLOAT_EQ(r, 12.0f);
}

// The lure operator's per-point lake-bed lookup: a point past x = 15 lies
// outside every area.
FakeSet* g_lakeBed = nullptr;
// Looked up at the piece starts 0, 10 and 20, this gives the bed twice and then null. The camera
// holds a plain function pointer that cannot carry a set along, so the set comes from the global.
Topographies* LookupForTest(LureOperatorProc*, const POINT3D& p) { return p.x < 15.0f ? g_lakeBed : nullptr; }

TEST_F(GameCameraTest, UnderWaterProbeAsksTheLureOperatorPerPieceAndStopsOutsideEveryArea) {
  FakePiece none;
  FakeSet bed(&none);
  g_lakeBed = &bed;
  FakeSet given(&none);
  GameCameraProc::s_pfnLakeBedLookup = &LookupForTest;
  int token = 0;  // any non-null lure operator: the lookup alone reads it
  m_cam->m_pLureOperatorProc = reinterpret_cast<LureOperatorProc*>(&token);
  m_cam->m_pTopographiesDown = &given;
  POINT3D pre(0, -2, 0), post(25, -2, 0);
  float r = -1.0f;
  EXPECT_FALSE(m_cam->HitCameraEyeWD(&pre, &post, &r));
  EXPECT_EQ(bed.segments.size(), 2u);  // pieces at 0 and 10; the one at 20 has no set
  EXPECT_TRUE(given.segments.empty());
  // The probe stores each lookup's result in the camera's own field, so the null from the last
  // piece has replaced the set given above.
  EXPECT_EQ(m_cam->m_pTopographiesDown, nullptr);
  EXPECT_FLOAT_EQ(r, 10000.0f);
  // The retrieve logic then finds no set at all and reports no hit.
  m_cam->ChangeLogic(3, 2);
  Targets(POINT3D(0, -2, 0), POINT3D(0, -3, 10));
  Frame();
  EXPECT_EQ(m_cam->m_bCameraHitFlag, 0);
  // Without the lookup wired, the scene's set serves every piece.
  GameCameraProc::s_pfnLakeBedLookup = nullptr;
  m_cam->m_pTopographiesDown = &given;
  POINT3D post2(25, -2, 0);
  EXPECT_FALSE(m_cam->HitCameraEyeWD(&pre, &post2, &r));
  EXPECT_EQ(given.segments.size(), 3u);
  EXPECT_EQ(m_cam->m_pTopographiesDown, &given);
  // The global points at a set on this test's stack and must not outlast it.
  g_lakeBed = nullptr;
}

TEST_F(GameCameraTest, RetrieveReportsAHitOnlyWithinTwoUnits) {
  struct Case {
    float distance;
    // The flag is set at exactly 2 units from the lure and no longer at 2.5.
    int flag;
  } cases[] = {{2.0f, 1}, {2.5f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    FakePiece piece({{c.distance, 0x100, POINT3D(0, -5, c.distance)}});
    FakeSet down(&piece);
    m_cam->m_pTopographiesDown = &down;
    m_cam->ChangeLogic(3, 2);
    m_cam->SetLurePos(Vector(0, -5, 0, 1));
    Targets(POINT3D(0, -5, 8), POINT3D(0, -5, 0));
    Frame();
    EXPECT_EQ(m_cam->m_bCameraHitFlag, c.flag);
    // The eye is moved to the hit in both cases, flagged or not, and lifted 0.1 above the bed. At
    // distance 2 it is then about 2.0025 from the look-at point, so the near limit of 2 does not
    // push it further.
    ExpectNear(m_cam->GetEyePos(), POINT3D(0, -4.9f, c.distance));
  }
}

TEST_F(GameCameraTest, AFrameWithNonFiniteInputWritesNothing) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  m_cam->ChangeLogic(1, 0);
  Targets(POINT3D(0, 5, 10), POINT3D(0, 0, 0));
  Frame();
  // Shows that this setup does write when its input is finite; without it, the empty records below
  // would prove nothing.
  ASSERT_FALSE(m_op->calls.empty());
  float GameCameraProc::*rates[] = {&GameCameraProc::m_fCameraEyeMoveRate, &GameCameraProc::m_fCameraLookAtMoveRate,
                                    &GameCameraProc::m_fBaseRot_Y, &GameCameraProc::m_fEyeNearLimit};
  for (float bad : {inf, nan}) {
    for (auto field : rates) {
      const float keep = m_cam->*field;
      m_cam->*field = bad;
      Frame();
      EXPECT_TRUE(m_op->calls.empty());
      // Each bad value is taken back before the next is tried, so every frame has exactly one
      // cause for being refused.
      m_cam->*field = keep;
    }
    Targets(POINT3D(bad, 5, 10), POINT3D(0, 0, 0));
    Frame();
    EXPECT_TRUE(m_op->calls.empty());
    Targets(POINT3D(0, 5, 10), POINT3D(0, 0, 0));
    m_cam->SetBasePos(Vector(0, bad, 0, 1));
    Frame();
    EXPECT_TRUE(m_op->calls.empty());
    m_cam->SetBasePos(Vector(0, 0, 0, 1));
  }
  // Finite inputs whose arithmetic overflows are refused at the write.
  m_cam->m_fCameraEyeMoveRate = 3e38f;
  Targets(POINT3D(3e38f, 5, 10), POINT3D(0, 0, 0));
  // The way from -3e38 to 3e38 is 6e38, beyond the largest float of about 3.4e38. Every input
  // passes as finite, and only the computed result does not.
  m_op->eye = POINT3D(-3e38f, 0, 0);
  Frame();
  EXPECT_TRUE(m_op->calls.empty());
}

TEST_F(GameCameraTest, SmallFishCameraSitsBehindAndAboveAndGlidesRound) {
  m_cam->m_nMode = 3;
  m_cam->m_SMPos = POINT3D(10, -4, 20);
  m_cam->m_fRot = 0.0f;
  m_cam->m_nMainLogicStep = 0;
  Frame();
  // Heading 0: the first frame places the eye 2 behind (−z) and 1 above.
  ASSERT_GE(m_op->calls.size(), 2u);
  ExpectNear(m_op->calls[0].p, POINT3D(10, -3, 18));
  ExpectNear(m_op->eye, POINT3D(10, -3, 18));
  EXPECT_FLOAT_EQ(m_op->fovy, GameCameraProc::kFovy30);
  // Heading 90: the first picture has the eye at +x, then it glides to −x.
  m_cam->m_fRot = 90.0f;
  // Step 0 makes the camera place itself anew; otherwise it would carry on from where the first
  // heading left it.
  m_cam->m_nMainLogicStep = 0;
  Frame();
  ExpectNear(m_op->calls[0].p, POINT3D(12, -3, 20));
  // The glide starts in the same frame as the placing. From x = 12 to x = 8 is 4 units, and the
  // first frame covers a twentieth of that, 0.2.
  EXPECT_NEAR(m_op->eye.x, 12.0f - 0.2f, 1e-4f);
  for (int i = 0; i < 300; ++i) Frame();
  // The wider tolerance allows for what may be left of the glide after 300 frames.
  ExpectNear(m_op->eye, POINT3D(8, -3, 20), 1e-3f);
  ExpectNear(m_op->look, POINT3D(10, -4, 20), 1e-3f);
}

}  // namespace
