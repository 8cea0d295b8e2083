// The fish's orders, its approach to the lure, the bite test, the lure in
// the mouth and the lure held by a biting fish.
#include <gtest/gtest.h>

#include <cmath>

#include "fishbite_fixture.h"
#include "stage/union/process/fishlurecalls.h"
#include "stage/union/process/fishparticularmindproc.h"
#include "system/random.h"

namespace {

using fish_test::Dist;
using fish_test::Finite;
using FOP = FishOperatorProc;
using Bite = fish_test::FishBiteFixture;

// ---- orders --------------------------------------------------------------------------
TEST_F(Bite, OrdersByStateAndStep) {
  FOP* f = MakeFish(FK_NORTHAN_LARGEMOUTH_DAVI, POINT3D(0, -20, -40));
  enum { kBait, kMove, kTurn, kDis, kDis2, kOrders };
  const struct {
    FOP::FISH_STATE state;
    FOP::FISH_TOLURE_TRANS_STEP step;
    bool may[kOrders];
  } rows[] = {
      {FOP::FISH_STATE_NORMAL, FOP::FISH_TOLURE_TRANS_LOOK, {true, true, true, false, false}},
      {FOP::FISH_STATE_NORMAL, FOP::FISH_TOLURE_TRANS_TOBAIT, {false, true, true, false, false}},
      {FOP::FISH_STATE_TOLURE, FOP::FISH_TOLURE_TRANS_LOOK, {true, true, true, true, true}},
      {FOP::FISH_STATE_TOLURE, FOP::FISH_TOLURE_TRANS_TOLURE, {true, true, true, true, true}},
      {FOP::FISH_STATE_TOLURE, FOP::FISH_TOLURE_TRANS_TOBAIT, {false, true, true, true, true}},
      {FOP::FISH_STATE_TOLURE, FOP::FISH_TOLURE_TRANS_STILL_TOBAIT_MOMENT, {false, false, false, false, false}},
      {FOP::FISH_STATE_TOLURE, FOP::FISH_TOLURE_TRANS_WAIT_HOOKING, {false, false, false, false, false}},
      {FOP::FISH_STATE_FIGHTING, FOP::FISH_TOLURE_TRANS_LOOK, {false, false, false, false, false}},
      {FOP::FISH_STATE_LANDING, FOP::FISH_TOLURE_TRANS_LOOK, {true, true, true, false, false}},
  };
  // What a given order leaves: state, step.
  const FOP::FISH_TOLURE_TRANS_STEP after[kOrders] = {
      FOP::FISH_TOLURE_TRANS_TOBAIT, FOP::FISH_TOLURE_TRANS_TOLURE, FOP::FISH_TOLURE_TRANS_LOOK,
      FOP::FISH_TOLURE_TRANS_DISAPOINTED, FOP::FISH_TOLURE_TRANS_DISAPOINTED2};
  for (const auto& r : rows) {
    for (int o = 0; o < kOrders; ++o) {
      f->m_nFishState = r.state;
      f->m_nFishToLureTransStep = r.step;
      f->m_nTracePointKind = FOP::FTRACE_KIND_SIDE_SWIM;
      f->m_FishBaitLure = FOP::FISH_BAIT_LURE_IDLE;
      const bool tests[kOrders] = {f->CheckPossibleSetFishBaitLure(), f->CheckPossibleSetFishMoveToLure(),
                                   f->CheckPossibleSetFishToTurnAroundLure(), f->CheckPossibleSetFishDisappointed(),
                                   f->CheckPossibleSetFishDisappointed2()};
      bool given = false;
      switch (o) {
        case kBait: given = f->SetFishBaitLure(); break;
        case kMove: given = f->SetFishMoveToLure(); break;
        case kTurn: given = f->SetFishToTurnAroundLure(); break;
        case kDis: given = f->SetFishDisappointed(); break;
        default: given = f->SetFishDisappointed2(); break;
      }
      SCOPED_TRACE(testing::Message() << "state " << int(r.state) << " step " << int(r.step) << " order " << o);
      EXPECT_EQ(tests[o], r.may[o]);
      EXPECT_EQ(given, r.may[o]);
      if (given) {
        EXPECT_EQ(f->GetFishState(), o >= kDis ? r.state : FOP::FISH_STATE_TOLURE);
        EXPECT_EQ(f->GetFishToLureTransState(), after[o]);
        if (o == kBait) {
          EXPECT_EQ(f->GetTracePointKind(), FOP::FTRACE_KIND_NO_STOP);
          EXPECT_EQ(f->GetFishBaitLureState(), FOP::FISH_BAIT_LURE_WAIT);
        }
      } else {
        EXPECT_EQ(f->GetFishState(), r.state);
        EXPECT_EQ(f->GetFishToLureTransState(), r.step);
        EXPECT_EQ(f->GetTracePointKind(), FOP::FTRACE_KIND_SIDE_SWIM);
      }
    }
  }
}

TEST_F(Bite, OrdersGiveBackTheMovingPlaceAndSetTheApproachProfile) {
  FOP* f = MakeFish(FK_NORTHAN_LARGEMOUTH_DAVI, POINT3D(0, -20, -40), 900.0f);
  const float c = 1.3f, s = f->GetScale();
  f->m_fTraceSpeedCorrection = c;
  // Counted in view: the in-view count drops by one, never below 0.
  FOP::s_byMoveCameraInFishNum = 2;
  FOP::s_byMoveCameraOutFishNum = 2;
  f->m_bNormalTransMove = 1;
  f->m_bMoveCameraInFrag = 1;
  ASSERT_TRUE(f->SetFishMoveToLure());
  EXPECT_EQ(FOP::GetMoveCameraInFishNum(), 1);
  EXPECT_EQ(FOP::GetMoveCameraOutFishNum(), 2);
  EXPECT_FALSE(f->m_bNormalTransMove);
  FOP::s_byMoveCameraOutFishNum = 0;
  f->m_bNormalTransMove = 1;
  f->m_bMoveCameraInFrag = 0;
  ASSERT_TRUE(f->SetFishBaitLure());
  EXPECT_EQ(FOP::GetMoveCameraOutFishNum(), 0);
  EXPECT_EQ(FOP::GetMoveCameraInFishNum(), 1);
  // A fish that was not counted changes no count.
  ASSERT_TRUE(f->SetFishMoveToLure());
  EXPECT_EQ(FOP::GetMoveCameraInFishNum(), 1);

  EXPECT_FLOAT_EQ(f->m_fTraceMaxSpeed, 0.8f * c * s);
  EXPECT_FLOAT_EQ(f->m_fTraceAccelerate, 0.012f * c * c * s * s);
  EXPECT_FLOAT_EQ(f->m_fTraceDecelerate, 0.008f * c * c * s * s);
  EXPECT_EQ(f->m_fTraceMaxDegree_YZ, 20.0f);
  // Moving to the lure: an arrived fish looks first, a moving one goes on.
  f->m_nFishToLureTransStep = FOP::FISH_TOLURE_TRANS_LOOK;
  f->m_bTracePointArrival = 1;
  ASSERT_TRUE(f->SetFishMoveToLure());
  EXPECT_EQ(f->m_nFishToLureMoveStep, FOP::FISH_TOLURE_MOVE_LOOK);
  EXPECT_EQ(f->GetTracePointKind(), FOP::FTRACE_KIND_IDLE);
  f->m_bTracePointArrival = 0;
  ASSERT_TRUE(f->SetFishMoveToLure());
  EXPECT_EQ(f->m_nFishToLureMoveStep, FOP::FISH_TOLURE_MOVE_TOLURE);
  EXPECT_EQ(f->GetTracePointKind(), FOP::FTRACE_KIND_TO_STAY);
}

TEST_F(Bite, TurningAroundBrakesToAPointAheadBelowTheSurface) {
  FOP* f = MakeFish(FK_NORTHAN_LARGEMOUTH_DAVI, POINT3D(0, -20, -40));
  // Standing: the old point stays.
  f->m_TracePoint = POINT3D(5, -20, -40, 1);
  f->m_fTraceSpeed = 0.00005f;
  f->m_bTracePointArrival = 1;
  ASSERT_TRUE(f->SetFishToTurnAroundLure());
  EXPECT_EQ(f->GetTracePoint()->x, 5.0f);
  // Moving at 0.5 with a deceleration of 0.01: it stops 12.5 on, the point
  // lies 10 beyond that.
  const struct {
    POINT3D dir;
    float y;
    float z;
  } cases[] = {
      {POINT3D(0, 0, 1, 1), -20.0f, -17.5f},
      {POINT3D(0, 0.6f, 0.8f, 1), -1.5f, -22.0f},  // would be at y = −6.5 + ... above the limit
  };
  for (const auto& c : cases) {
    f->SetFishState(FOP::FISH_STATE_NORMAL);
    f->m_nFishToLureTransStep = FOP::FISH_TOLURE_TRANS_LOOK;
    f->SetFishPosition(POINT3D(0, c.dir.y > 0 ? -5.0f : -20.0f, -40, 1));
    f->m_FishDirection = c.dir;
    f->m_fTraceSpeed = 0.5f;
    f->m_fTraceDecelerate = 0.01f;
    f->m_bTracePointArrival = 0;
    ASSERT_TRUE(f->SetFishToTurnAroundLure());
    EXPECT_NEAR(f->GetTracePoint()->y, c.y, 1e-4);
    EXPECT_NEAR(f->GetTracePoint()->z, c.z, 1e-4);
    EXPECT_EQ(f->GetTracePointKind(), FOP::FTRACE_KIND_TO_STAY);
  }
  // No deceleration at all: no braking distance, never NaN.
  f->m_fTraceDecelerate = 0.0f;
  f->m_nFishToLureTransStep = FOP::FISH_TOLURE_TRANS_LOOK;
  ASSERT_TRUE(f->SetFishToTurnAroundLure());
  EXPECT_TRUE(Finite(*f->GetTracePoint()));
}

TEST_F(Bite, TheMiddleLandingHidesTheLureFromItsReleaseFrame) {
  MakeLure(LK_VIBRATION_N, RK_UNWEIGHTED_RIG, POINT3D(0, -10, -30));
  FOP* f = MakeBiter(FK_NORTHAN_LARGEMOUTH_DAVI, POINT3D(0, -20, -40));
  const auto kind = static_cast<FishMotion::FISH_MOTION_KIND>(FMK_LANDING_MIDDLE);
  ASSERT_TRUE(f->GetFishMotion()->ChangeMotion(kind, false, true, 166.0f, false, true));
  f->m_nFishMotionKind = FMK_LANDING_MIDDLE;
  f->DisconnectLure();
  EXPECT_TRUE(m_lure->IsEnable());
  EXPECT_TRUE(m_lure->m_bEnableLineUpdate);
  SetBiteFrame(f, 167.0f);
  f->DisconnectLure();
  EXPECT_FALSE(m_lure->IsEnable());
  EXPECT_FALSE(m_lure->m_bEnableLineUpdate);
}

TEST_F(Bite, ALostFishLetsGoOfTheLure) {
  MakeLure(LK_VIBRATION_N, RK_UNWEIGHTED_RIG, POINT3D(0, -10, -30));
  FOP* f = MakeBiter(FK_NORTHAN_LARGEMOUTH_DAVI, POINT3D(0, -20, -40));
  for (bool hookOff : {false, true}) {
    f->m_bBiteLure = f->m_bGulpLure = f->m_bEnableLineUpdate = 1;
    m_lure->SetFishBiteLureFlag(true);
    m_lure->m_smpMeshFrame->Enable(false);
    f->DisconnectedFish(hookOff);
    EXPECT_TRUE(f->m_bDisconnectedFish);
    EXPECT_FALSE(f->m_bBiteLure || f->m_bGulpLure || f->m_bEnableLineUpdate);
    EXPECT_EQ(m_lure->m_bEnableLineUpdate != 0, hookOff);
    EXPECT_FALSE(m_lure->m_bFishBiteLureFlag);
    EXPECT_TRUE(m_lure->IsEnable());
  }
}

// ---- approach ---------------------------------------------------------------------------
TEST_F(Bite, NearItsPointTheFishLooksSixteenFramesBeforeItMoves) {
  MakeLure(LK_VIBRATION_N, RK_UNWEIGHTED_RIG, POINT3D(0, -20, -28));
  FOP* f = MakeBiter(FK_NORTHAN_LARGEMOUTH_DAVI, POINT3D(0, -20, -40));
  f->m_bTracePointArrival = 1;
  ASSERT_TRUE(f->SetFishMoveToLure());
  ASSERT_EQ(f->m_nFishToLureMoveStep, FOP::FISH_TOLURE_MOVE_LOOK);
  int started = 0;
  for (int frame = 1; frame <= 30 && started == 0; ++frame) {
    f->OperateFishTransToLure();
    if (f->m_nFishToLureMoveStep == FOP::FISH_TOLURE_MOVE_TOLURE) started = frame;
  }
  EXPECT_EQ(started, 17);
  EXPECT_EQ(f->GetTracePointKind(), FOP::FTRACE_KIND_TO_STAY);
  // Farther than 15 units from its point: at once.
  PlaceLure(POINT3D(0, -20, 10));
  f->m_nFishToLureMoveStep = FOP::FISH_TOLURE_MOVE_LOOK;
  f->m_nToLureMoveTimer = 0;
  f->OperateFishTransToLure();
  EXPECT_EQ(f->m_nFishToLureMoveStep, FOP::FISH_TOLURE_MOVE_TOLURE);
}

TEST_F(Bite, TheSpeedCeilingFollowsTheAngleAndTheDistance) {
  MakeLure(LK_VIBRATION_N, RK_UNWEIGHTED_RIG, POINT3D(0, -20, 0));
  FOP* f = MakeBiter(FK_NORTHAN_LARGEMOUTH_DAVI, POINT3D(0, -20, -40));
  const float c = 1.0f, s = f->GetScale();
  f->m_fTraceSpeedCorrection = c;
  const struct {
    POINT3D lure;
    POINT3D dir;
    float start;
    float want;
  } cases[] = {
      {POINT3D(0, -20, 0), POINT3D(0, 0, 1, 1), 0.1f, 0.8f * c * s},          // straight ahead: full
      {POINT3D(20, -20, -20), POINT3D(0, 0, 1, 1), 0.8f, 0.8f - 0.04f * c * c * s * s},  // 45° within 60: falls
      {POINT3D(20, -20, -20), POINT3D(0, 0, 1, 1), 0.03f, 0.02f * c * s},                // ... to the floor
      {POINT3D(0, -20, -200), POINT3D(0, 0, 1, 1), 0.5f, 0.5f - 0.04f * c * c * s * s},  // behind, far: 0.41
  };
  for (const auto& k : cases) {
    PlaceLure(k.lure);
    f->m_FishDirection = k.dir;
    f->m_fToPointDegree_YZ = 0.0f;
    f->m_nFishState = FOP::FISH_STATE_TOLURE;
    f->m_nFishToLureTransStep = FOP::FISH_TOLURE_TRANS_TOBAIT;
    f->m_fTraceSpeed = 0.0f;  // far from the mouth: no bite yet
    f->m_fTraceMaxSpeed = k.start;
    f->m_TracePoint = k.lure;
    f->OperateFishTransToLure();
    EXPECT_NEAR(f->m_fTraceMaxSpeed, std::fmax(k.want, 0.02f * c * s), 1e-5) << k.lure.x << "," << k.lure.z;
  }
}

TEST_F(Bite, DisappointedFishRestAndFleeingOnesSwimStraightBack) {
  MakeLure(LK_VIBRATION_N, RK_UNWEIGHTED_RIG, POINT3D(0, -20, 0));
  FOP* f = MakeBiter(FK_NORTHAN_LARGEMOUTH_DAVI, POINT3D(0, -20, -40));
  for (int i = 0; i < 40; ++i) {
    const float yaw = 0.3f * static_cast<float>(i);
    // Headings that climb or dive, and one straight up: the point is level
    // and behind, 50 to 100 away.
    const float y = i == 0 ? 1.0f : (i % 2 ? 0.6f : -0.6f);
    const float h = std::sqrt(1.0f - y * y);
    f->m_FishDirection = POINT3D(h * std::sin(yaw), y, h * std::cos(yaw), 1);
    f->m_PrevTraceVector = POINT3D(0, 0, 1, 1);
    f->m_nFishState = FOP::FISH_STATE_TOLURE;
    f->m_nFishToLureTransStep = FOP::FISH_TOLURE_TRANS_LOOK;
    ASSERT_TRUE(f->SetFishDisappointed2());
    f->OperateFishTransToLure();
    const POINT3D F = f->GetFishPosition(), T = *f->GetTracePoint();
    const POINT3D d(T.x - F.x, T.y - F.y, T.z - F.z, 1);
    const float dist = std::sqrt(d.x * d.x + d.z * d.z);
    EXPECT_EQ(T.y, F.y) << i;
    EXPECT_GE(dist, 50.0f - 1e-3f) << i;
    EXPECT_LE(dist, 100.0f + 1e-3f) << i;
    if (i > 0) {
      EXPECT_LT(d.x * f->m_FishDirection.x + d.z * f->m_FishDirection.z, 0.0f) << i;
    }
    EXPECT_EQ(f->GetFishToLureTransState(), FOP::FISH_TOLURE_TRANS_DISAPOINTED2_WAIT);
    EXPECT_EQ(f->m_fTraceMaxSpeed, 0.4f);
  }
  // The plain disappointment rests 60 frames, then swims freely.
  f->m_nFishToLureTransStep = FOP::FISH_TOLURE_TRANS_LOOK;
  ASSERT_TRUE(f->SetFishDisappointed());
  int frames = 0;
  while (f->GetFishState() == FOP::FISH_STATE_TOLURE && frames < 100) {
    f->OperateFishTransToLure();
    ++frames;
  }
  EXPECT_EQ(frames, 61);  // one frame to settle, sixty to wait
}

TEST_F(Bite, AFishOnTheLureKeepsItsHeading) {
  FOP* f = MakeBiter(FK_NORTHAN_LARGEMOUTH_DAVI, POINT3D(0, -20, -40));
  MakeLure(LK_VIBRATION_N, RK_UNWEIGHTED_RIG, f->GetFishPosition());
  for (auto step : {FOP::FISH_TOLURE_TRANS_LOOK, FOP::FISH_TOLURE_TRANS_TOLURE, FOP::FISH_TOLURE_TRANS_TOBAIT}) {
    f->m_nFishState = FOP::FISH_STATE_TOLURE;
    f->m_nFishToLureTransStep = step;
    f->m_fTraceSpeed = 0.0f;
    f->m_FishDirection = POINT3D(0, 1, 0, 1);  // and straight up
    for (int i = 0; i < 3; ++i) f->OperateFishTransToLure();
    EXPECT_TRUE(Finite(f->m_FishDirection)) << int(step);
    EXPECT_TRUE(Finite(*f->GetTracePoint())) << int(step);
  }
  // Without a lure nothing is aimed at.
  f->SetLureOperatorProc(nullptr);
  f->m_TracePoint = POINT3D(1, 2, 3, 1);
  f->m_nFishToLureTransStep = FOP::FISH_TOLURE_TRANS_TOBAIT;
  f->OperateFishTransToLure();
  EXPECT_EQ(f->GetTracePoint()->z, 3.0f);
}

// ---- bite test -------------------------------------------------------------------------------
TEST_F(Bite, SuctionDrawsTheLureOnlyWithinReach) {
  FOP* f = MakeBiter(FK_NORTHAN_LARGEMOUTH_DAVI, POINT3D(0, -20, -40));
  const POINT3D F = f->GetFishPosition();
  const struct {
    POINT3D lure;  // relative to the fish
    bool sucked;   // the first frame aims the suction
    bool second;   // the second frame still draws
  } cases[] = {
      {POINT3D(0, 0, 1.5f), true, true},     // 1.5 away: within 2.0
      {POINT3D(0, 0, 3.0f), true, false},    // 3.0: the second frame lets go
      {POINT3D(0.1f, 3.0f, 0), false, false},  // almost straight above: no suction
      {POINT3D(0, 0, 0), false, false},      // on the fish's origin: no direction, no suction
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lure.x << "," << c.lure.y << "," << c.lure.z);
    MakeLure(LK_VIBRATION_N, RK_UNWEIGHTED_RIG, POINT3D(F.x + c.lure.x, F.y + c.lure.y, F.z + c.lure.z, 1));
    AtBite(f, 0.0f);
    f->m_bBiteLure = 0;
    f->JudgeFishBiteLure();
    EXPECT_EQ(f->m_nBiteStartTimer, c.sucked ? 6 : 0);
    EXPECT_EQ(f->m_fBiteStartToLureDist != 0.0f, c.sucked);
    EXPECT_TRUE(Finite(f->m_BiteStartToLureVect));
    const POINT3D before = LurePos();
    f->JudgeFishBiteLure();
    if (c.second) {
      // Drawn to 6/8 of the distance along the first direction.
      const float d0 = std::sqrt(c.lure.x * c.lure.x + c.lure.y * c.lure.y + c.lure.z * c.lure.z);
      EXPECT_NEAR(Dist(LurePos(), F), d0 * 0.75f, 1e-4);
      EXPECT_EQ(m_lure->m_nLureTransState, LureOperatorProc::LTRANS_IDLE);
    } else {
      EXPECT_EQ(Dist(LurePos(), before), 0.0f);
      EXPECT_EQ(f->m_fBiteStartToLureDist, 0.0f);
    }
    EXPECT_TRUE(Finite(LurePos()));
  }
}

// The lure's centre point and its offset from the lure's position.
POINT3D CenterOffset(LureOperatorProc* l) {
  const POINT3D c = fishlure::GetLurePoint(l, fishlure::LurePoint::kCenter);
  const POINT3D p = l->m_smpMeshFrame->t;
  return POINT3D(c.x - p.x, c.y - p.y, c.z - p.z, 1);
}

TEST_F(Bite, TheMouthTakesAPointCrossingItsPlaneInsideTheSphere) {
  FOP* f = MakeBiter(FK_NORTHAN_LARGEMOUTH_DAVI, POINT3D(0, -20, -40));
  MakeLure(LK_VIBRATION_N, RK_UNWEIGHTED_RIG, POINT3D(0, -20, -40));
  const POINT3D Q = Mouth(f);
  const float R = MouthRadius(f);
  const POINT3D off = CenterOffset(m_lure);
  // Lure points relative to the mouth centre: previous and now (the lure's
  // three points move together; the centre is the one that matters).
  const struct {
    float prevZ, nowZ, y;
    float frame;
    bool fishMoved;  // the mouth was 1 unit back last frame
    bool taken;
  } cases[] = {
      {0.3f, -0.2f, 0.0f, 8.0f, false, true},        // through the plane inside the sphere
      {0.3f, -0.2f, R * 1.5f, 8.0f, false, false},   // through the plane outside it
      {-0.1f, -0.2f, 0.0f, 8.0f, false, false},      // was behind already
      {-0.3f, -0.3f, 0.0f, 8.0f, true, true},        // still, the fish swam onto it
      {0.3f, -0.2f, 0.0f, 5.0f, false, false},       // before frame 6
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.prevZ << " " << c.nowZ << " " << c.y << " f" << c.frame);
    AtBite(f, c.frame);
    f->m_bBiteLure = 0;
    f->m_nBiteStartTimer = 0;  // no suction in this test
    f->m_fBiteStartToLureDist = 0.0f;
    f->m_PrevFishBiteLureJudgeCenter = c.fishMoved ? POINT3D(Q.x, Q.y, Q.z - 1.0f, 1) : Q;
    // Only the centre moved; front and back stand still.
    PlaceLure(POINT3D(Q.x - off.x, Q.y + c.y - off.y, Q.z + c.nowZ - off.z, 1));
    f->m_PrevLureFrontPos = fishlure::GetLurePoint(m_lure, fishlure::LurePoint::kFront);
    f->m_PrevLureBackPos = fishlure::GetLurePoint(m_lure, fishlure::LurePoint::kBack);
    f->m_PrevLureCenterPos = POINT3D(Q.x, Q.y + c.y, Q.z + c.prevZ, 1);
    f->JudgeFishBiteLure();
    EXPECT_EQ(f->IsBiteLure(), c.taken);
    if (c.taken) {
      // Moved so that the crossing point lies on the plane.
      const POINT3D now = fishlure::GetLurePoint(m_lure, fishlure::LurePoint::kCenter);
      const float dz = now.z - Q.z;
      EXPECT_LE(dz, 1e-4f);
      EXPECT_TRUE(m_lure->m_bFishBiteLureFlag);
      EXPECT_FALSE(m_lure->IsEnable());
      EXPECT_TRUE(f->m_bEnableLineUpdate);
      EXPECT_FALSE(m_lure->m_bEnableLineUpdate);
      EXPECT_EQ(f->m_lpLineUpdateProc, m_line);
      m_lure->m_smpMeshFrame->Enable(true);
      m_lure->EnableLineUpdate(true);
      m_lure->SetFishBiteLureFlag(false);
    }
    EXPECT_EQ(f->GetFishToLureTransState(), FOP::FISH_TOLURE_TRANS_STILL_TOBAIT_MOMENT);
  }
}

void LurePointsStandStill(FOP* f) {
  LureOperatorProc* l = f->GetLureOperatorProc();
  f->m_PrevLureFrontPos = fishlure::GetLurePoint(l, fishlure::LurePoint::kFront);
  f->m_PrevLureCenterPos = fishlure::GetLurePoint(l, fishlure::LurePoint::kCenter);
  f->m_PrevLureBackPos = fishlure::GetLurePoint(l, fishlure::LurePoint::kBack);
}

TEST_F(Bite, FrameTwelveEndsTheTestAndTheEndDecides) {
  FOP* f = MakeBiter(FK_NORTHAN_LARGEMOUTH_DAVI, POINT3D(0, -20, -40));
  MakeLure(LK_VIBRATION_N, RK_UNWEIGHTED_RIG, POINT3D(0, -20, -40));
  const POINT3D Q = Mouth(f);
  const float R = MouthRadius(f);
  const POINT3D off = CenterOffset(m_lure);
  const POINT3D front = fishlure::GetLurePoint(m_lure, fishlure::LurePoint::kFront);
  const float frontAhead = front.z - LurePos().z - off.z;  // the front point's lead on the centre
  ASSERT_GT(frontAhead, 0.0f);
  const struct {
    float z;  // the lure's centre relative to the mouth centre, along the heading
    float frame;
    FOP::FISH_BAIT_LURE bait;
  } cases[] = {
      {0.1f, 11.9f, FOP::FISH_BAIT_LURE_WAIT},  // inside, in front, still testing planes
      {0.1f, 12.0f, FOP::FISH_BAIT_LURE_SUCCESS},
      {-0.05f - frontAhead, 12.0f, FOP::FISH_BAIT_LURE_MISS},  // touching from behind the plane
      {R * 2.0f, 12.0f, FOP::FISH_BAIT_LURE_MISS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.z << " f" << c.frame);
    AtBite(f, c.frame);
    f->m_bBiteLure = 0;
    f->m_nBiteStartTimer = 0;
    f->m_fBiteStartToLureDist = 0.0f;
    PlaceLure(POINT3D(Q.x - off.x, Q.y - off.y, Q.z + c.z - off.z, 1));
    LurePointsStandStill(f);
    f->JudgeFishBiteLure();
    EXPECT_EQ(f->GetFishBaitLureState(), c.bait);
    if (c.bait == FOP::FISH_BAIT_LURE_SUCCESS) {
      EXPECT_EQ(f->GetFishToLureTransState(), FOP::FISH_TOLURE_TRANS_WAIT_HOOKING);
      EXPECT_EQ(f->GetFishHookState(), FOP::FISH_HOOK_WAIT);
      EXPECT_TRUE(f->IsBiteLure());
    } else if (c.bait == FOP::FISH_BAIT_LURE_MISS) {
      EXPECT_EQ(f->GetFishToLureTransState(), FOP::FISH_TOLURE_TRANS_BAIT_MOTION_WAIT);
      EXPECT_FALSE(f->IsBiteLure());
      EXPECT_EQ(m_lure->m_nLureTransState, LureOperatorProc::LTRANS_NORMAL);
    }
    m_lure->m_smpMeshFrame->Enable(true);
  }
}

// ---- the hooking window, through the frame step ----------------------------------------------------
class BiteWindow : public Bite {
 protected:
  // A fish at the start of its bite with the lure in front of its mouth;
  // steps until the hooking window opens and returns that frame (b).
  FOP* Bitten(float x, int* b, LURE_KIND kind = LK_VIBRATION_N) {
    FOP* f = MakeBiter(FK_NORTHAN_LARGEMOUTH_DAVI, POINT3D(x, -20, -40));
    MakeLure(kind, RK_UNWEIGHTED_RIG, POINT3D(0, 0, 0));
    const POINT3D Q = Mouth(f);
    PlaceLure(POINT3D(Q.x, Q.y, Q.z + 0.2f, 1));
    AtBite(f, 0.0f);
    *b = -1;
    for (int frame = 1; frame <= 60; ++frame) {
      Step();
      if (f->GetFishToLureTransState() == FOP::FISH_TOLURE_TRANS_WAIT_HOOKING) {
        *b = frame;
        break;
      }
    }
    return f;
  }
};

TEST_F(BiteWindow, AHookSetInTheWindowFightsAndALateOneIsRefused) {
  for (int k : {1, 45, 90, 91}) {
    SCOPED_TRACE(k);
    int b = 0;
    FOP* f = Bitten(static_cast<float>(k) * 20.0f, &b);
    ASSERT_GT(b, 0);
    ASSERT_EQ(f->GetFishBaitLureState(), FOP::FISH_BAIT_LURE_SUCCESS);
    for (int frame = b + 1; frame < b + k; ++frame) Step();
    // Before the body's step in frame b + k.
    EXPECT_EQ(f->SetHookOn(), k <= 90);
    Step();
    EXPECT_EQ(f->GetFishState(), k <= 90 ? FOP::FISH_STATE_FIGHTING : FOP::FISH_STATE_TOLURE);
    if (k <= 90) {
      EXPECT_EQ(f->GetFishToLureTransState(), FOP::FISH_TOLURE_TRANS_LOOK);
      EXPECT_TRUE(m_lure->m_bFightingFlag);
      EXPECT_TRUE(m_lure->IsEnable());
      EXPECT_TRUE(m_lure->m_bEnableLineUpdate);
      // The hold point is one of the bite group's two, in head-joint space.
      POINT3D pts[2];
      f->GetFishModelCreator()->GetFishBiteLurePoint(m_lure->GetLureKind(), pts);
      Matrix inv = f->m_DefaultHeadJointMatrix;
      ASSERT_TRUE(inv.InverseMatrix());
      bool one = false;
      for (const POINT3D& p : pts) {
        float v[4] = {p.x, p.y, p.z, 1.0f};
        inv.MulMatrixVect(v);
        one = one || (std::fabs(v[0] - f->m_BiteLurePos.x) < 1e-4f && std::fabs(v[1] - f->m_BiteLurePos.y) < 1e-4f &&
                      std::fabs(v[2] - f->m_BiteLurePos.z) < 1e-4f);
      }
      EXPECT_TRUE(one);
    }
    f->FreezeFish();
  }
}

TEST_F(BiteWindow, WithoutAHookAHardLureIsSpatOutAndTheFishGoesFree) {
  int b = 0;
  FOP* f = Bitten(0.0f, &b);
  ASSERT_GT(b, 0);
  int off = 0, vomit = 0, free = 0;
  for (int frame = b + 1; frame <= b + 120 && free == 0; ++frame) {
    Step();
    if (off == 0 && f->GetFishHookState() == FOP::FISH_HOOK_OFF) off = frame;
    if (vomit == 0 && f->GetFishBaitLureState() == FOP::FISH_BAIT_LURE_VOMIT) {
      vomit = frame;
      EXPECT_TRUE(m_lure->IsEnable());
      EXPECT_EQ(m_lure->m_nLureTransState, LureOperatorProc::LTRANS_NORMAL);
      EXPECT_FALSE(m_lure->m_bFishBiteLureFlag);
      EXPECT_FALSE(f->IsBiteLure());
      // Too late now: the hook is refused, the fish never fights without the lure.
      EXPECT_FALSE(f->SetHookOn());
    }
    if (free == 0 && f->GetFishState() == FOP::FISH_STATE_NORMAL) free = frame;
  }
  EXPECT_EQ(off, b + 90);
  EXPECT_EQ(vomit, b + 91);
  EXPECT_EQ(free, b + 106);
  EXPECT_FALSE(f->SetHookOn());
}

TEST_F(BiteWindow, TheHeldLureKeepsItsHeadOffsetAndTheLineFollows) {
  int b = 0;
  FOP* f = Bitten(0.0f, &b);
  ASSERT_GT(b, 0);
  m_lure->m_RodEdgePos = POINT3D(0, 10, 60, 1);
  m_lure->m_fNowLineLength = 1.0f;
  f->SetFishState(FOP::FISH_STATE_TOLURE);
  float lastLength = m_lure->m_fNowLineLength;
  for (int frame = 0; frame < 40; ++frame) {
    // Turn the fish a little every frame.
    const float yaw = 0.05f * static_cast<float>(frame);
    f->m_FishDirection = POINT3D(std::sin(yaw), 0.1f, std::cos(yaw), 1);
    Step();
    if (!f->IsBiteLure()) break;
    // The lure's place in the head joint's space stays put.
    Matrix m;
    const float v[3] = {f->m_BiteLurePos.x, f->m_BiteLurePos.y, f->m_BiteLurePos.z};
    m.CreateTransposedTranslateMatrix(v);
    Matrix head = *f->GetFishMotion()->GetMotionEx()->GetJointMatrix(7);
    m.MulMatrixFromRight(&head);
    f->GetFishMeshFrame()->Update();
    m.MulMatrixFromRight(&f->GetFishMeshFrame()->m_mtx);
    EXPECT_NEAR(m.m_element[3][0], LurePos().x, 1e-4) << frame;
    EXPECT_NEAR(m.m_element[3][1], LurePos().y, 1e-4) << frame;
    EXPECT_NEAR(m.m_element[3][2], LurePos().z, 1e-4) << frame;
    // The line's far end is where the line leaves the mouth.
    EXPECT_EQ(m_line->m_vLurePos.x, f->m_LineEndPos.x);
    EXPECT_EQ(m_line->m_vLurePos.z, f->m_LineEndPos.z);
    // The line only grows, to the lure at least.
    EXPECT_GE(m_lure->m_fNowLineLength, lastLength);
    EXPECT_GE(m_lure->m_fNowLineLength + 1e-3f, Dist(m_lure->m_RodEdgePos, LurePos()));
    lastLength = m_lure->m_fNowLineLength;
  }
}

// ---- the lure held by a biting fish ------------------------------------------------------------
TEST_F(Bite, HeldLureRigsFollowTheMouth) {
  const POINT3D rod(0, 10, 50, 1);
  const POINT3D mouth(0, -20, -40, 1);
  struct Case {
    RIG_KIND rig;
    bool landing;
  };
  for (const Case c : {Case{RK_UNWEIGHTED_RIG, false}, Case{RK_JIGHEAD_RIG, false}, Case{RK_TEXAS_RIG, true},
                       Case{RK_CAROLINA_RIG, true}, Case{RK_SPRIT_SHOT_RIG, true}}) {
    SCOPED_TRACE(int(c.rig));
    MakeLure(c.rig == RK_UNWEIGHTED_RIG ? LK_POPPER_N : LK_STRAIGHT_TAIL_WORM_N, c.rig, POINT3D(5, -10, -30));
    m_lure->m_smpRigMeshFrame.reset();
    MeshFrame* sinker = c.rig >= RK_TEXAS_RIG ? AddSinker(POINT3D(3, -15, -20)) : nullptr;
    m_lure->m_RodEdgePos = rod;
    m_lure->m_fNowLineLength = 500.0f;
    m_line->m_vLine1PosStart = Vector(POINT3D(7, 7, 7, 1), 1.0f);
    m_lure->t = POINT3D(0, 50, 0, 1);
    m_lure->SetLurePositionByFishBite(mouth, c.landing);
    EXPECT_EQ(Dist(LurePos(), mouth), 0.0f);
    EXPECT_EQ(Dist(m_lure->t, mouth), 0.0f) << "the operator's own position moves with the frame";
    if (sinker == nullptr) {
      // Only the lure and the line's end.
      EXPECT_EQ(m_line->m_vLine1PosStart.x, 7.0f);
      EXPECT_NEAR(Dist(m_line->m_vLurePos, mouth), 0.0f, 1.0f);
      EXPECT_EQ(m_line->m_fCastingLine1, m_lure->m_fLureToSinkerLineLength);
      continue;
    }
    // Landing: on the straight line to the rod tip, the leader's length away.
    const float L = m_lure->m_fLureToSinkerLineLength;
    const float toRod = Dist(rod, mouth);
    const POINT3D want(mouth.x + (rod.x - mouth.x) * L / toRod, mouth.y + (rod.y - mouth.y) * L / toRod,
                       mouth.z + (rod.z - mouth.z) * L / toRod, 1);
    EXPECT_NEAR(Dist(sinker->t, want), 0.0f, 1e-4);
    EXPECT_EQ(Dist(m_line->m_vLurePos, sinker->t), 0.0f);
    EXPECT_EQ(m_line->m_fCastingLine1, c.rig == RK_CAROLINA_RIG ? L - 0.51f : L);
  }
}

TEST_F(Bite, ADropShotSinkerSinksEveryCallOnItsLeader) {
  MakeLure(LK_STRAIGHT_TAIL_WORM_N, RK_DROP_SHOT_RIG, POINT3D(0, -10, -30));
  MeshFrame* sinker = AddSinker(POINT3D(0, -10.5f, -30));
  const float L = m_lure->m_fLureToSinkerLineLength;
  ASSERT_GT(L, 1.0f);
  const POINT3D mouth(0, -10, -30, 1);
  float y = sinker->t.y;
  for (int call = 1; call <= 40; ++call) {
    m_lure->SetLurePositionByFishBite(mouth, false);
    y -= 0.24f;
    if (y < mouth.y - L) y = mouth.y - L;
    EXPECT_NEAR(sinker->t.y, y, 1e-4) << call;
  }
  EXPECT_NEAR(Dist(sinker->t, mouth), L, 1e-4);
  EXPECT_EQ(Dist(m_line->m_vLine1PosEnd, sinker->t), 0.0f);
  EXPECT_EQ(Dist(m_line->m_vLurePos, mouth), 0.0f);
  // A sinker on the lure itself: no direction, never NaN.
  sinker->t = mouth;
  m_lure->SetLurePositionByFishBite(POINT3D(0, -10.24f, -30, 1), false);
  EXPECT_TRUE(Finite(m_lure->m_SinkerDirection));
  EXPECT_TRUE(Finite(sinker->t));
}

TEST_F(Bite, TheLineGetsOnlyWhatIsItsDue) {
  MakeLure(LK_STRAIGHT_TAIL_WORM_N, RK_SPRIT_SHOT_RIG, POINT3D(0, -10, -30));
  MeshFrame* sinker = AddSinker(POINT3D(0, -9, -29));
  m_lure->m_RodEdgePos = POINT3D(0, -10, -30, 1);  // the lure on the rod tip
  m_lure->m_fNowLineLength = 0.0f;
  // Line update off and no fish holding it: nothing is written.
  m_lure->EnableLineUpdate(false);
  m_lure->SetFishBiteLureFlag(false);
  const Vector untouched(POINT3D(9, 9, 9, 1), 1.0f);
  m_line->m_vLurePos = m_line->m_vLine1PosStart = m_line->m_vLine1PosEnd = untouched;
  m_lure->SetLurePositionByFishBite(POINT3D(0, -10, -30, 1), false);
  EXPECT_EQ(m_line->m_vLurePos.x, 9.0f);
  EXPECT_EQ(m_line->m_vLine1PosStart.x, 9.0f);
  EXPECT_TRUE(Finite(sinker->t));
  EXPECT_TRUE(Finite(m_lure->m_SinkerDirection));
  // Held by a fish: only the short line.
  m_lure->SetFishBiteLureFlag(true);
  m_lure->SetLurePositionByFishBite(POINT3D(0, -10, -30, 1), false);
  EXPECT_EQ(m_line->m_vLurePos.x, 9.0f);
  EXPECT_EQ(Dist(m_line->m_vLine1PosStart, sinker->t), 0.0f);
  // The line length only grows: the leader counts for a sinker rig.
  m_lure->m_RodEdgePos = POINT3D(0, -10, 0, 1);  // 30 away
  const struct {
    float have;
    float want;
  } lengths[] = {{40.0f, 40.0f}, {29.0f, 29.0f}, {10.0f, 30.0f}};
  for (const auto& l : lengths) {
    m_lure->m_fNowLineLength = l.have;
    m_lure->m_fLureToSinkerLineLength = 2.0f;
    m_lure->SetLureNowLineLengthByFishBite();
    EXPECT_EQ(m_lure->m_fNowLineLength, l.want) << l.have;
  }
}

}  // namespace

namespace {

TEST_F(BiteWindow, ASoftLureSpatOutStillReadsSuccessButTheHookIsRefused) {
  int b = 0;
  FOP* f = Bitten(0.0f, &b, LK_STRAIGHT_TAIL_WORM_N);
  ASSERT_GT(b, 0);
  for (int frame = b + 1; frame <= b + 91; ++frame) Step();
  // Spat out with its own motion; the outcome still reads as a bite.
  EXPECT_EQ(f->GetFishHookState(), FOP::FISH_HOOK_VOMIT_MOTION_WAIT);
  EXPECT_EQ(f->GetFishBaitLureState(), FOP::FISH_BAIT_LURE_SUCCESS);
  EXPECT_EQ(f->GetFishMotion()->GetFishMotionKindState(), FMK_VOMIT_LURE);
  EXPECT_FALSE(f->IsBiteLure());
  EXPECT_TRUE(m_lure->IsEnable());
  EXPECT_FALSE(f->SetHookOn());
  Step();
  EXPECT_NE(f->GetFishState(), FOP::FISH_STATE_FIGHTING);
  // Free once the spitting motion is over.
  int frames = 0;
  while (f->GetFishState() == FOP::FISH_STATE_TOLURE && frames < 200) {
    Step();
    ++frames;
  }
  EXPECT_EQ(f->GetFishState(), FOP::FISH_STATE_NORMAL);
  EXPECT_GT(frames, 0);
}

// The mind's side of the orders, with the body's state set by hand.
TEST_F(Bite, TheMindOrdersItsBodyAndLetsGoWhenItsTurnEnds) {
  FOP* f = MakeBiter(FK_NORTHAN_LARGEMOUTH_DAVI, POINT3D(0, -20, -40));
  MakeLure(LK_VIBRATION_N, RK_UNWEIGHTED_RIG, POINT3D(0, -20, -30));
  FishParticularMindProc* m = FishParticularMindProc::CreateFishParticularMindProc(nullptr, f, 0);
  // A new cast: a fleeing fish keeps fleeing, one on its way keeps its
  // order, any other is free.
  const struct {
    FOP::FISH_STATE state;
    FOP::FISH_TOLURE_TRANS_STEP step;
    FISH_ORDER_KIND order;
  } casts[] = {
      {FOP::FISH_STATE_TOLURE, FOP::FISH_TOLURE_TRANS_DISAPOINTED2_WAIT, FOK_ESCAPE},
      {FOP::FISH_STATE_TOLURE, FOP::FISH_TOLURE_TRANS_DISAPOINTED2, FOK_ESCAPE},
      {FOP::FISH_STATE_TOLURE, FOP::FISH_TOLURE_TRANS_TOBAIT, FOK_BAIT_LURE},
      {FOP::FISH_STATE_NORMAL, FOP::FISH_TOLURE_TRANS_TOBAIT, FOK_FREE_SWIM},
  };
  for (const auto& c : casts) {
    f->m_nFishState = c.state;
    f->m_nFishToLureTransStep = c.step;
    m->SetOrder(FOK_BAIT_LURE);
    m->InitFishReturnCasting();
    EXPECT_EQ(m->GetFishStatus().m_NowStatus, c.order) << int(c.step);
    EXPECT_EQ(m->GetFishStatus().m_nToNoticeLure, TNL_DONT_NOTICE);
  }
  // Granted orders reach the body; a refused one says so.
  f->m_nFishState = FOP::FISH_STATE_NORMAL;
  f->m_nFishToLureTransStep = FOP::FISH_TOLURE_TRANS_LOOK;
  EXPECT_TRUE(m->SetFishOrderMoveToLure());
  EXPECT_EQ(f->GetFishToLureTransState(), FOP::FISH_TOLURE_TRANS_TOLURE);
  EXPECT_TRUE(m->SetFishOrderBaitLure());
  EXPECT_EQ(f->GetFishToLureTransState(), FOP::FISH_TOLURE_TRANS_TOBAIT);
  EXPECT_EQ(m->GetFishStatus().m_wFishMindIcon, FMIK_SO_HAPPY);
  EXPECT_FALSE(m->SetFishOrderBaitLure());
  // While the order is to bite the mind reads the outcome.
  m->SetOrder(FOK_BAIT_LURE);
  f->m_FishBaitLure = FOP::FISH_BAIT_LURE_MISS;
  m->JudgeFishBaitSuccess();
  EXPECT_EQ(m->GetFishStatus().m_NowStatus, FOK_BAIT_MISS);
  f->m_FishBaitLure = FOP::FISH_BAIT_LURE_SUCCESS;
  m->SetOrder(FOK_BAIT_LURE);
  m->JudgeFishBaitSuccess();
  EXPECT_EQ(m->GetFishStatus().m_NowStatus, FOK_BAIT_SUCCESS);
  EXPECT_EQ(m->GetThoughtStep(), FishParticularMindProc::FTS2_NOW_HOOKING);
  // The scene's turn is over while the fish holds the lure: it lets go.
  f->m_nFishState = FOP::FISH_STATE_TOLURE;
  f->m_nFishToLureTransStep = FOP::FISH_TOLURE_TRANS_WAIT_HOOKING;
  f->m_nFishHookState = FOP::FISH_HOOK_WAIT;
  m->SetMindStep(FishParticularMindProc::FPMS1_STEP_MAIN);
  m->SetThoughtStep(FishParticularMindProc::FTS2_WAIT_FOR_ORDERS);
  EXPECT_TRUE(m->Entry());
  EXPECT_EQ(f->GetFishHookState(), FOP::FISH_HOOK_OFF);
  EXPECT_EQ(f->GetFishToLureTransState(), FOP::FISH_TOLURE_TRANS_WAIT_HOOKING);
  EXPECT_EQ(m->GetFishStatus().m_NowStatus, FOK_FREE_SWIM);
  // One still on its way is calmed.
  f->m_nFishToLureTransStep = FOP::FISH_TOLURE_TRANS_TOLURE;
  f->m_FishBaitLure = FOP::FISH_BAIT_LURE_WAIT;
  EXPECT_TRUE(m->Entry());
  EXPECT_EQ(f->GetFishToLureTransState(), FOP::FISH_TOLURE_TRANS_DISAPOINTED);
}

}  // namespace
