// The lure operator's lake-bed queries, line ends, phases of play, fish
// contacts, fog and sound routing.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "lure_fixture.h"
#include "stage/union/classes/fishluremodelcreator.h"
#include "stage/union/process/fishoperatorproc.h"
#include "stage/union/process/lineupdateproc.h"
#include "system_davi/gamework.h"

using lure_test::LureWorld;

namespace {

// Each test puts a lure operator into a small known state, by MakeLure and by writing its fields
// directly, then calls one query or phase change and reads the results back from public fields.
// Contact tests first lay a world with UseWorld, or hand over their own topography sets, and
// choose coordinates so that the number found tells which surface or frame answered. The lake kind
// lives in the GameWork singleton and decides which areas exist, so the class saves it after the
// base SetUp and puts it back before the base TearDown, even when a test stops early.
class LureOperatorTest : public LureWorld {
 protected:
  void SetUp() override {
    LureWorld::SetUp();
    m_lake = GameWork::Instance()->m_nLake;
  }
  void TearDown() override {
    GameWork::Instance()->m_nLake = m_lake;
    LureWorld::TearDown();
  }
  LAKE_KIND m_lake = LAKE_BLOOM;
};

TEST_F(LureOperatorTest, LakeAreasIncludeTheirEdgesAndDependOnTheLake) {
  struct Case {
    LAKE_KIND lake;
    unsigned char area;
    float x, z;
    bool in;
  };
  const Case cases[] = {
      {LAKE_BLOOM, 12, 0.0f, 0.0f, true},       {LAKE_PARADISE, 12, 1500.0f, 2000.0f, true},
      {DARE_LAKE, 12, 1500.1f, 10.0f, false},   {LAKE_BLOOM, 16, 913.0001f, 3353.885f, true},
      {LAKE_BLOOM, 17, 0.0f, 0.0f, false},      // beyond the table
      {LAKE_WING, 0, 2196.0f, 2000.0f, true},   {LAKE_WING, 6, 5500.0f, 6100.0f, false},
      {LAKE_MANEUVER, 0, -2000.0f, -2050.0f, false},  // a lake without areas
  };
  for (const Case& c : cases) {
    GameWork::Instance()->m_nLake = c.lake;
    // Both values are cast to int for the failure text, because an unsigned char would print as a
    // character instead of a number.
    EXPECT_EQ(FishLureModelCreator::CheckInTopographyArea(c.area, POINT2D(c.x, c.z)), c.in)
        << int(c.lake) << " area " << int(c.area);
  }
}

TEST_F(LureOperatorTest, AreaSetsAreChosenByTheStartPointOnly) {
  GameWork::Instance()->m_nLake = LAKE_BLOOM;
  tools::TopoPiece lowFloor = lure_test::WorldBox();
  // This floor lies at y −5 while the other lies at y 0, so the height of a crossing tells which
  // set was asked.
  topo_test::AddQuad(lowFloor, -100, -100, 100, 100, -5.0f, true, 0x70);
  topo_test::LonePiece a(lure_test::Floor()), b(lowFloor);
  lure_test::OnePieceSet setA(&a.piece), setB(&b.piece);
  MakeLure(LK_SINKING_MINNOW_N, RK_UNWEIGHTED_RIG, POINT3D(50, 10, 50));
  m_lure->SetLureTopographies(&setA, 0);
  m_lure->SetLureTopographiesAreaNo(12, 0);  // x 0..1500, z 0..2000
  m_lure->SetLureTopographies(&setB, 1);
  m_lure->SetLureTopographiesAreaNo(6, 1);  // x 0..700, z −2000..0
  m_lure->SetLureTopographies(&setB, 10);   // beyond the slots: ignored
  // Starting in area 12 and ending in area 6: tested against area 12's set.
  EXPECT_TRUE(m_lure->GetSinkerAtariInfo(POINT3D(50, 10, 50), POINT3D(50, -10, -50)));
  // The segment passes y 0 at z 0 and y −5 at z −25, already inside area 6. A choice by the end
  // point would therefore give −5, not 0.
  EXPECT_NEAR(m_lure->m_UnderHitSinkerCrossPos.y, 0.0f, 1e-5f);
  EXPECT_TRUE(m_lure->GetSinkerAtariInfo(POINT3D(50, 10, -50), POINT3D(50, -10, -50)));
  EXPECT_NEAR(m_lure->m_UnderHitSinkerCrossPos.y, -5.0f, 1e-5f);
  // Outside every area: nothing, and the default set is not asked.
  lure_test::OnePieceSet def(&a.piece);
  // The default set holds the same floor as slot 0. The last check finds it with these same two
  // points, so the null here comes from the filled area slots, not from a missing floor.
  m_lure->SetTopographies(&def);
  EXPECT_EQ(m_lure->GetLureCurrentTopography(POINT3D(-50, 10, 50), POINT3D(-50, -10, 50)), nullptr);
  EXPECT_FALSE(m_lure->GetSinkerAtariInfo(POINT3D(-50, 10, 50), POINT3D(-50, -10, 50)));
  // GetDepthFromLure takes its start from the mesh frame, so the frame is moved outside both areas
  // too; with no topography to ask, the depth is 0.
  m_lure->m_smpMeshFrame->t = POINT3D(-50, 10, 50);
  EXPECT_EQ(m_lure->GetDepthFromLure(), 0.0f);
  // With no area slot filled the default set answers anywhere.
  m_lure->SetLureTopographies(nullptr, 0);
  // Both slots must be empty before the default set is used; one filled slot is enough to keep the
  // lookup by area.
  m_lure->SetLureTopographies(nullptr, 1);
  GameWork::Instance()->m_nLake = LAKE_MANEUVER;
  EXPECT_TRUE(m_lure->GetSinkerAtariInfo(POINT3D(-50, 10, 50), POINT3D(-50, -10, 50)));
}

TEST_F(LureOperatorTest, ProbesLeaveTheOutlineAndCollisionSwitchesTheAnswer) {
  UseWorld(lure_test::Floor());
  MakeLure(LK_SINKING_MINNOW_N, RK_UNWEIGHTED_RIG, POINT3D(0, 1, 0));
  // A copy, not a reference: the probes below could otherwise move the value they are compared
  // with.
  const POINT3D centre = m_lure->m_smpLureOutline->m_CenterPos;
  EXPECT_TRUE(m_lure->GetAtariInfo2(POINT3D(0, -2, 0)));
  EXPECT_NEAR(m_lure->m_UnderHitNormal.y, 1.0f, 1e-6f);
  // A probe to the height where the lure already is crosses no floor, so it reports no contact.
  EXPECT_FALSE(m_lure->GetAtariInfo2(POINT3D(0, 1, 0)));
  EXPECT_EQ(m_lure->m_smpLureOutline->m_CenterPos.y, centre.y);
  // The outline distance measures to the front point: 3.4 × 0.1.
  EXPECT_NEAR(m_lure->GettoOutlineDistance(), 0.34f, 1e-6f);
  m_lure->m_bHitAtari = 1;
  // The switch only masks the answer. The stored contact flag stays 1, which is why switching back
  // on reports the hit again without a new check.
  m_lure->EnableAtari(false);
  EXPECT_FALSE(m_lure->IsHitAtari());
  m_lure->EnableAtari(true);
  EXPECT_TRUE(m_lure->IsHitAtari());
}

TEST_F(LureOperatorTest, LineEndsByRig) {
  LineUpdateProc line;
  MakeLure(LK_STRAIGHT_TAIL_WORM_N, RK_CAROLINA_RIG, POINT3D(1, 2, 3));
  m_lure->m_smpRigMeshFrame = MakeFrame(POINT3D(7, 8, 9));
  m_lure->m_smpSwivelMeshFrame = MakeFrame(POINT3D(4, 4, 4));
  // With the direction along z alone, the swivel eye's offset shows up in z only.
  m_lure->m_SwivelDirection = POINT3D(0, 0, 1);
  m_lure->EnableLineUpdate(true);
  m_lure->SetLureLineSetting();  // no line process yet: nothing to write
  m_lure->SetLineUpdateProc(&line);
  m_lure->EnableLineUpdate(false);
  m_lure->SetLureLineSetting();
  // The line process is attached now, but with updates off it still holds its initial 0.
  EXPECT_EQ(line.m_fCastingLine1, 0.0f);
  m_lure->EnableLineUpdate(true);
  m_lure->m_fLureToSinkerLineLength = 5.0f;
  m_lure->SetLureLineSetting();
  // The Carolina rig takes 0.51 off the lure-to-sinker length, 5 − 0.51 = 4.49; the rigs in the
  // loop below pass on the full 5.
  EXPECT_NEAR(line.m_fCastingLine1, 4.49f, 1e-6f);
  EXPECT_EQ(line.m_vLurePos.x, 7.0f);
  // The eye lies 0.16 from the swivel's centre, against its direction.
  EXPECT_NEAR(line.m_vLine1PosStart.z, 4.0f - 0.16f, 1e-6f);  // the swivel's far eye
  EXPECT_EQ(line.m_vLine1PosEnd.x, 1.0f);

  struct Case {
    RIG_KIND rig;
    float mainX;  // 7 sinker, 1 lure
  };
  for (const Case c : {Case{RK_SPRIT_SHOT_RIG, 7.0f}, Case{RK_DROP_SHOT_RIG, 1.0f}, Case{RK_TEXAS_RIG, 7.0f}}) {
    // Only the rig kind changes, so the frames at x 7 and x 1 stay put and the x written shows
    // which one was picked.
    m_lure->m_nRigKind = c.rig;
    m_lure->SetLureLineSetting();
    EXPECT_EQ(line.m_vLurePos.x, c.mainX) << int(c.rig);
    EXPECT_EQ(line.m_fCastingLine1, 5.0f);
  }
  EXPECT_EQ(line.m_vLine1PosStart.x, 0.0f);  // Texas: from the beads (none here) to the lure

  // Hard baits tie at their eye; the vibration at its split ring.
  MakeLure(LK_VIBRATION_N, RK_UNWEIGHTED_RIG, POINT3D(1, 2, 3));
  // A place no frame uses, so −3 can only come from the split ring. The line process attached
  // above is still in use after MakeLure.
  m_lure->m_SplitRingLineEyePos = POINT3D(-3, -3, -3);
  m_lure->SetLureLineSetting();
  EXPECT_EQ(line.m_vLurePos.x, -3.0f);
  MakeLure(LK_SHALLOW_CRANK_N, RK_UNWEIGHTED_RIG, POINT3D(1, 2, 3));
  m_lure->SetLureLineSetting();
  EXPECT_NEAR(line.m_vLurePos.z, 3.0f + 0.148f, 1e-5f);  // eye z 1.48 × scale 0.1
}

TEST_F(LureOperatorTest, CastingSwitchesContactOffUntilTheRetrieve) {
  UseWorld(lure_test::Floor());
  MakeLure(LK_SINKING_MINNOW_N, RK_UNWEIGHTED_RIG, POINT3D(0, 0.05f, 0));
  // The flag is set by hand so that the next check shows casting hiding a contact that was already
  // there.
  m_lure->m_bHitAtari = 1;
  m_lure->SetLureCastingMode();
  EXPECT_FALSE(m_lure->IsHitAtari());
  EXPECT_TRUE(m_lure->IsFalling());  // a sinking minnow can fall
  m_lure->CheckAtari();
  // This step goes down past the floor at y 0 and would touch it if contact were on.
  Step(POINT3D(0, -1, 0));
  EXPECT_FALSE(m_lure->IsHitAtari());
  EXPECT_EQ(m_lure->m_nLureTransState, LureOperatorProc::LTRANS_BEFORE_CASTING);
  m_lure->SetLureRetrieveMode();
  // The outline keeps its own position, so it is moved along with the frame; the next step must
  // start above the floor to cross it.
  m_lure->m_smpMeshFrame->t = POINT3D(0, 1, 0);
  m_lure->m_smpLureOutline->SetGlobalPos(POINT3D(0, 1, 0));
  Step(POINT3D(0, -1.2f, 0));
  EXPECT_TRUE(m_lure->IsHitAtari());
  EXPECT_EQ(m_lure->m_nLureMotionState, LureOperatorProc::LMOTION_CONTROL);
}

TEST_F(LureOperatorTest, FishPushLureAndSinkerOut) {
  MakeLure(LK_STRAIGHT_TAIL_WORM_N, RK_TEXAS_RIG, POINT3D(1, 2, 3));
  m_lure->m_fHitFishbyLureRadius = 0.5f;
  m_lure->m_fHitFishbySinkerRadius = 0.25f;
  m_lure->m_smpRigMeshFrame = MakeFrame(POINT3D(1, 2, 3));
  FishOperatorProc fish(nullptr, FK_NORTHAN_LARGEMOUTH_DAVI, nullptr);
  // Fish, lure and sinker share one point, so the distance is zero and gives no direction to push
  // along; this is the case that falls back to straight up.
  fish.t = POINT3D(1, 2, 3);
  fish.m_bEnableHitOtherFish = 1;
  fish.m_smpMeshFrame = RotMatrixMeshFrame::Create(m_cam, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  orvane::vector<FishOperatorProc*> fishes;
  fishes.push_back(&fish);
  m_lure->SetFishOperatorProcVector(&fishes);
  m_lure->EnableHitFish(true);

  // A hidden fish does not push.
  fish.m_smpMeshFrame->Enable(false);
  m_lure->CheckHitOtherLure();
  EXPECT_EQ(Pos().y, 2.0f);
  EXPECT_EQ(m_lure->m_bHitOtherFish, 0);

  fish.m_smpMeshFrame->Enable(true);
  m_lure->CheckHitOtherLure();
  // The fish's share of the sum is 10: with the lure's 0.5 the push is 10.5, with the sinker's
  // 0.25 it is 10.25.
  EXPECT_NEAR(Pos().y, 2.0f + 10.5f, 1e-5f);  // straight up by the radii sum
  EXPECT_NEAR(m_lure->m_smpRigMeshFrame->t.y, 2.0f + 10.25f, 1e-5f);
  EXPECT_EQ(fish.m_bHitbyLure, 1);
  EXPECT_EQ(m_lure->m_bHitOtherFish, 1);

  // A split shot never pushes a fish.
  m_lure->m_nRigKind = RK_SPRIT_SHOT_RIG;
  // The sinker goes back onto the fish, where the Texas rig was pushed just before; only the rig
  // kind differs.
  m_lure->m_smpRigMeshFrame->t = POINT3D(1, 2, 3);
  m_lure->CheckHitOtherLure();
  EXPECT_EQ(m_lure->m_smpRigMeshFrame->t.y, 2.0f);
  m_lure->m_smpRigMeshFrame.reset();
}

TEST_F(LureOperatorTest, SpatLureStopsBeforeARockOrLiesAtTheMouth) {
  UseWorld(lure_test::Rock());
  MakeLure(LK_SINKING_MINNOW_N, RK_UNWEIGHTED_RIG, POINT3D(0, 0, 0));
  POINT3D mouth(0, 2, 5), ahead(0, 0, 10);
  m_lure->SetFishVomitLurePos(mouth, ahead);
  // The front point (0.34 ahead) meets the rock's face at z = 8.
  EXPECT_NEAR(Pos().z, 8.0f - 0.34f - 0.001f, 1e-4f);
  EXPECT_NEAR(Pos().y, 2.0f, 1e-5f);
  POINT3D open(0, 2, -20), back(0, 0, -10);
  m_lure->SetFishVomitLurePos(open, back);
  // Nothing is in the way here, so the lure stays at the mouth itself and is not carried on to z
  // −30.
  EXPECT_EQ(Pos().z, -20.0f);
  EXPECT_EQ(m_lure->m_LureTargetPos.z, -20.0f);
}

TEST_F(LureOperatorTest, HooksTurnTowardTheMouth) {
  MakeLure(LK_SHALLOW_CRANK_N, RK_UNWEIGHTED_RIG, POINT3D(0, 0, 0));
  ASSERT_EQ(m_lure->m_nLureHookNum, 2u);
  // Every slot gets a frame, including those past the hook count of 2, because slot 2 is examined
  // at the end.
  for (auto& h : m_lure->m_asmpHookMeshFrame) {
    h = RotMatrixMeshFrame::Create(m_cam, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  }
  // Straight along z from the mouth: up is (0, 1, 0), so the rows are
  // wing (−1, 0, 0), look (0, 0, 1) and up' (0, 1, 0).
  m_lure->m_asmpHookMeshFrame[0]->t = POINT3D(0, 0, 5);
  m_lure->SetHookRotToFishMouth(POINT3D(0, 0, 0), 0);
  const float(*m)[4] = m_lure->m_asmpHookMeshFrame[0]->m_fMatrix;
  // Look × up is (0, 0, 1) × (0, 1, 0) = (−1, 0, 0), hence the negative wing.
  EXPECT_NEAR(m[0][0], -1.0f, 1e-6f);
  EXPECT_NEAR(m[1][2], 1.0f, 1e-6f);
  EXPECT_NEAR(m[2][1], 1.0f, 1e-6f);
  // Hook numbers at or beyond the count change nothing.
  m_lure->m_asmpHookMeshFrame[2]->t = POINT3D(3, 0, 0);
  m_lure->SetHookRotToFishMouth(POINT3D(0, 0, 0), 2);
  // The hook lies along x from the mouth, so a turned wing row would have 0 here; 1 means the
  // matrix is untouched.
  EXPECT_EQ(m_lure->m_asmpHookMeshFrame[2]->m_fMatrix[0][0], 1.0f);
}

// Kept at namespace scope because the recorders below are stored as plain function pointers, and a
// lambda with captures cannot become one. Positions arrive as uint8_t, so −1 cannot clash with a
// real one.
std::vector<std::pair<int, int>> g_sounds;  // (code, position; −1 plain)

TEST_F(LureOperatorTest, BothFogsStartAtTheLureModelsOwnPlanes) {
  // Before the scene gives its lake's fog, a lure crossing the surface keeps
  // the planes its models were built with, on either side.
  for (const FOGVALUE* f : {&m_lure->m_UnderWaterFogValue, &m_lure->m_AboveGroundFogValue}) {
    EXPECT_EQ(f->m_fMin, 0.0f);
    EXPECT_EQ(f->m_fMax, 0.0f);
    EXPECT_EQ(f->m_fNear, -10.0f);
    EXPECT_EQ(f->m_fFar, -100.0f);
    EXPECT_EQ(f->m_r + f->m_g + f->m_b, 0);
  }
  MakeLure(LK_POPPER_N, RK_UNWEIGHTED_RIG, POINT3D(0, 120, 0));  // above the water
  m_lure->ControlLureFog();
  EXPECT_EQ(m_lure->m_smpLureModelCreator->GetLureFogValue().m_fNear, -10.0f);
  EXPECT_EQ(m_lure->m_smpLureModelCreator->GetLureFogValue().m_fFar, -100.0f);
}

TEST_F(LureOperatorTest, FogFollowsTheWaterLevelAndSoundsGoToTheirSide) {
  MakeLure(LK_SPINNER_BAIT_A, RK_UNWEIGHTED_RIG, POINT3D(0, 2, 0));
  // The level is the sum 1.5 + 0.5 = 2, the lure's own height. The reds 10 and 40 tell the two
  // fogs apart.
  m_lure->m_fWaterSurface_Y = 1.5f;
  m_lure->m_fWaterSurface_Offset_Y = 0.5f;
  m_lure->SetLureUnderWaterFogSetting(1, 2, 3, 4, 10, 20, 30);
  m_lure->SetLureAboveGroundFogSetting(5, 6, 7, 8, 40, 50, 60);
  m_lure->ControlLureFog();
  EXPECT_EQ(m_lure->m_smpLureModelCreator->GetLureFogValue().m_r, 10);  // exactly at the level: under water
  m_lure->m_smpMeshFrame->t.y = 2.001f;
  m_lure->ControlLureFog();
  EXPECT_EQ(m_lure->m_smpLureModelCreator->GetLureFogValue().m_r, 40);

  // The sound hooks are static and shared by all operators, so they are saved here and restored at
  // the end. The checks between are EXPECTs, which do not leave the test early.
  const auto saveSet = LureOperatorProc::s_pfnSdSet;
  const auto savePos = LureOperatorProc::s_pfnSdSetPos;
  LureOperatorProc::s_pfnSdSet = [](int code) {
    g_sounds.push_back({code, -1});
    return 0;
  };
  LureOperatorProc::s_pfnSdSetPos = [](int code, uint8_t pos) {
    g_sounds.push_back({code, pos});
    return 0;
  };
  g_sounds.clear();
  m_lure->FadeoutSerialLureSE();  // nothing plays: nothing sent
  EXPECT_TRUE(g_sounds.empty());
  m_lure->m_bLureRetreiveSE = 1;
  m_lure->m_bLureRetreiveSE2 = 1;
  m_lure->FadeoutSerialLureSE();  // the spinner's second loop is not touched
  EXPECT_EQ(m_lure->m_bLureRetreiveSE2, 1);
  // The second loop's flag is still 1 from above, so this fade-out has something to stop.
  m_lure->SetLurePlayerInfo(LureOperatorProc::LURE_PLAYER_VS_2P);
  m_lure->FadeoutSerialLureSE2();
  m_lure->SetLurePlayerInfo(LureOperatorProc::LURE_PLAYER_VS_1P);
  m_lure->LureSdSet(0x1016);
  // Player value 3 sends nothing, so the two LureSdSet calls leave a single 0x1016 in the list.
  m_lure->SetLurePlayerInfo(static_cast<LureOperatorProc::LURE_PLAYER_INFO>(3));
  m_lure->LureSdSet(0x1016);
  // The order matters as well as the content: a plain request before any player is set, then
  // position 255 for 2P and 1 for 1P. The casts are needed because codes above 0x7FFFFFFF would
  // narrow inside the braces.
  const std::vector<std::pair<int, int>> want = {
      {static_cast<int>(0x8000101Eu), -1}, {static_cast<int>(0x80001017u), 255}, {0x1016, 1}};
  EXPECT_EQ(g_sounds, want);
  LureOperatorProc::s_pfnSdSet = saveSet;
  LureOperatorProc::s_pfnSdSetPos = savePos;
}

}  // namespace
