// The lure's and the sinker's collision response on small lake-bed
// fixtures and on the sample lake.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "lure_fixture.h"
#include "stage/union/process/lurevector.h"

using lure_test::LureWorld;
using namespace lurevec;

namespace {

// Adds nothing to the shared world fixture; it only groups the collision tests. The usual order is
// to choose a lake bed, place the lure on it, then command one motion per Step and read back the
// position, hit flag and normal that the collision response left.
class LureCollisionTest : public LureWorld {};

TEST_F(LureCollisionTest, SinkingLureRestsOnAFloorUnlessItGlides) {
  for (const bool glide : {false, true}) {
    SCOPED_TRACE(glide ? "gliding" : "sinking");
    UseWorld(lure_test::Floor());
    MakeLure(LK_SINKING_MINNOW_N, RK_UNWEIGHTED_RIG, POINT3D(0, 3, 0));
    m_lure->m_bLureGlideFlag = glide ? 1 : 0;
    // From height 3 at 0.2 a frame the fall takes about 15 steps, so 60 leave the lure well
    // settled before its movement is measured.
    for (int i = 0; i < 60; ++i) Step(POINT3D(0, -0.2f, 0));
    EXPECT_TRUE(m_lure->IsHitAtari());
    EXPECT_NEAR(m_lure->m_Normal.y, 1.0f, 1e-5f);
    POINT3D last = Pos();
    float most = 0.0f;
    for (int i = 0; i < 300; ++i) {
      Step(POINT3D(0, -0.2f, 0));
      // Keeps the largest move of a single frame rather than the net distance, so a lure that
      // jitters about one spot is caught too.
      most = std::fmax(most, Length(Sub(Pos(), last)));
      last = Pos();
      // The lowest outline point (0.075 below the centre) never passes the floor.
      ASSERT_GE(Pos().y - 0.075f, -1e-4f);
    }
    if (glide) {
      EXPECT_GT(most, 0.1f);  // pushed along the floor by its penetration
    } else {
      // Each step still commands 0.2 downwards, so a resting lure has to cancel practically the
      // whole motion every frame.
      EXPECT_LT(most, 0.0001f);
    }
  }
}

TEST_F(LureCollisionTest, LurePulledIntoASteepBankSlidesUpAlongIt) {
  UseWorld(lure_test::Bank());
  MakeLure(LK_SINKING_MINNOW_N, RK_UNWEIGHTED_RIG, POINT3D(0, 0.5f, 2));
  // The bank's unit normal (0.25 + 0.75 = 1), leaning 60 degrees from the vertical. Its dot
  // product with a point is the signed distance from the plane through the origin, so the start
  // (0, 0.5, 2) lies about 1.98 in front.
  const POINT3D n(0, 0.5f, 0.8660254f);
  float startY = Pos().y;
  bool hit = false;
  for (int i = 0; i < 40; ++i) {
    Step(POINT3D(0, 0, -0.3f));
    // Latches the flag, so contact on one frame is enough even if the last frame ends clear.
    hit = hit || m_lure->m_bHitAtari != 0;
    // Every outline point stays on the bank's open side.
    for (const OutlinePoint* p : {&m_lure->m_smpLureOutline->m_OutlinePoint[0],
                                  &m_lure->m_smpLureOutline->m_OutlinePoint[1]}) {
      // Each 0.3 pull would cut the distance to the bank by about 0.26, so without a response the
      // lure would be through it after some eight frames; the remaining frames exercise the slide.
      ASSERT_GE(Dot(n, p->GetGlobalPos()), -1e-4f) << "frame " << i;
    }
    // The pull has no x part and neither has the normal, so the slide must not drift sideways.
    ASSERT_NEAR(Pos().x, 0.0f, 1e-5f);
  }
  EXPECT_TRUE(hit);
  // Shows that the bank counts as steep; a normal at or above this limit would make the climb
  // below a test of the floor case instead.
  EXPECT_LT(m_lure->m_Normal.y, LureOperatorProc::kFloorNormalY);
  EXPECT_GT(Pos().y, startY + 1.0f);  // it climbed instead of stopping
}

TEST_F(LureCollisionTest, AtACornerTheLureRisesByItsSweepOrStaysUnderAnOverhang) {
  struct Case {
    bool overhang;
    float risen;
  };
  // The sweep is sqrt(0.3² + 0.4²) = 0.5 long, and with the back-off the lure rises 0.6, from 0.2
  // to 0.8. Under the overhang there is no room for that, so the expected rise is zero.
  for (const Case c : {Case{false, 0.6f}, Case{true, 0.0f}}) {
    SCOPED_TRACE(c.overhang ? "overhang" : "open");
    UseWorld(lure_test::Corner(c.overhang));
    MakeLure(LK_SINKING_MINNOW_N, RK_UNWEIGHTED_RIG, POINT3D(0, 0.2f, 0.2f));
    // The back point sweeps through both the floor and the wall: 0.5 of
    // motion plus the 0.1 back-off.
    Step(POINT3D(0, -0.3f, -0.4f));
    EXPECT_TRUE(m_lure->m_bHitAtari);
    EXPECT_NEAR(Pos().x, 0.0f, 1e-5f);
    EXPECT_NEAR(Pos().y, 0.2f + c.risen, 1e-4f);
    // Neither case keeps any of the 0.4 commanded towards the wall.
    EXPECT_NEAR(Pos().z, 0.2f, 1e-5f);
    // The target height has to agree with the corrected position, not with the height the motion
    // asked for.
    EXPECT_NEAR(m_lure->m_LureTargetPos.y, Pos().y, 1e-6f);
  }
}

TEST_F(LureCollisionTest, ReboundThatStaysBeyondTheSurfaceFailsAndTheLureStays) {
  UseWorld(lure_test::Floor());
  MakeLure(LK_SINKING_MINNOW_N, RK_UNWEIGHTED_RIG, POINT3D(0, 1, 0));
  // A hit whose motion started below the floor: every try off the surface
  // still lies on the other side of that start.
  Colobstacle hit;
  // The hit is filled in by hand instead of coming from a sweep, which allows a start point
  // already below the floor. Its polygon points into the fixture's piece, so that piece must stay
  // alive during the call.
  hit.m_Poly = &m_piece->piece.m_paObstacle[0];
  hit.m_PrePos = POINT3D(0, -1, 0);
  hit.m_PostPos = POINT3D(0, -2, 0);
  hit.m_CrossPos = POINT3D(0, 0, 0);
  for (int i = 0; i < 3; ++i) hit.m_aVertexes[i] = m_piece->piece.m_paVertex[hit.m_Poly->v0].Point();
  const POINT3D before = Pos();
  EXPECT_FALSE(m_lure->CheckLureReboundCrossPoint(hit, &m_piece->piece, 0.0f, false));
  // Compared exactly, not within a tolerance: a failed rebound must leave the height untouched,
  // without even a small trial offset.
  EXPECT_EQ(Pos().y, before.y);
}

TEST_F(LureCollisionTest, AtOrJustBelowTheWaterLevelTheSlideStartsOnItAndNeverLeavesTheWater) {
  // The second start is 0.00005 under the level, five times the tolerance of the final height
  // check, so that case passes only if the lure is brought up onto the level.
  for (const float above : {0.0f, -0.00005f}) {
    SCOPED_TRACE(above);
    UseWorld(lure_test::Bank());
    m_lure->m_fWaterSurface_Y = 0.2f;
    m_lure->m_fWaterSurface_Offset_Y = 0.1f;
    // The effective water level is the surface plus its offset, 0.2 + 0.1.
    const float s = 0.3f;
    MakeLure(LK_SINKING_MINNOW_N, RK_UNWEIGHTED_RIG, POINT3D(0, s + above, 0.3f));
    bool slid = false;
    // Stops at the first contact, so the height checked below belongs to the frame in which the
    // slide began.
    for (int i = 0; i < 8 && !slid; ++i) {
      Step(POINT3D(0, 0, -0.3f));
      slid = m_lure->m_bHitAtari != 0;
    }
    ASSERT_TRUE(slid);
    // The same pull on this bank makes a submerged lure climb; here the water level has to hold
    // that climb back.
    EXPECT_NEAR(Pos().y, s, 1e-5f);
  }
}

TEST_F(LureCollisionTest, WithoutALakeBedTheOutlineFollowsTheLure) {
  // No UseWorld call comes first, so there is nothing to collide with. The outline must still be
  // carried along on this path, or a later collision test would start from a stale position.
  MakeLure(LK_SINKING_MINNOW_N, RK_UNWEIGHTED_RIG, POINT3D(0, 1, 0));
  for (int i = 0; i < 3; ++i) Step(POINT3D(0.5f, -0.5f, 0));
  EXPECT_FALSE(m_lure->m_bHitAtari);
  EXPECT_EQ(m_lure->m_smpLureOutline->m_CenterPos.x, Pos().x);
  EXPECT_EQ(m_lure->m_smpLureOutline->m_CenterPos.y, Pos().y);
}

TEST_F(LureCollisionTest, SurfaceProjectionNeverGivesNaN) {
  struct Case {
    POINT3D v, n, expect;
  };
  // In the first three cases the motion is parallel to the normal, so removing its normal part
  // leaves a zero vector that cannot be normalised; a fixed direction within the surface is
  // expected instead. The slanting case leaves a real remainder: (1, -1, 0) minus its -1 along the
  // normal is (1, 0, 0).
  const Case cases[] = {
      {{0, -1, 0}, {0, 1, 0}, {0, 0, 1}},        // straight down onto a floor: level, along z
      {{0, 0, -1}, {0, 0, 1}, {1, 0, 0}},        // straight into a wall facing z
      {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}},        // straight into a wall facing −x
      {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}},         // no motion
      {{1, -1, 0}, {0, 1, 0}, {1, 0, 0}},        // slanting onto a floor: its level part
  };
  for (const Case& c : cases) {
    const POINT3D g = LureOperatorProc::GetSurfaceProjectVector(c.v, c.n, POINT3D(0, 0, 0), POINT3D(0, 0, 0));
    // A NaN fails these checks too, because it is not within any tolerance of a number.
    EXPECT_NEAR(g.x, c.expect.x, 1e-5f);
    EXPECT_NEAR(g.y, c.expect.y, 1e-5f);
    EXPECT_NEAR(g.z, c.expect.z, 1e-5f);
  }
}

TEST_F(LureCollisionTest, RandomFramesOnTheLakeNeverCrossAFrontFaceNorGiveNaN) {
  const tools::Bytes block = tools::SampleLakeBlock();
  topo_test::Block b(block);
  Topographies* lake = TopographiesHierarchicalDivideCreator().CreateTopographies(b.words(), b.size);
  ASSERT_NE(lake, nullptr);
  m_lure->SetTopographies(lake);
  m_lure->m_fWaterSurface_Y = 20.0f;
  MakeLure(LK_SINKING_MINNOW_N, RK_UNWEIGHTED_RIG, POINT3D(300, 10, 300));
  // The fixed seed repeats the same sequence, so a reported frame number can be reproduced.
  std::mt19937 rng(20);
  std::uniform_real_distribution<float> u(-1.0f, 1.0f);
  int hits = 0;
  for (int i = 0; i < 10000; ++i) {
    const POINT3D before = Pos();
    // Subtracting 0.3 puts the vertical motion between -1.3 and 0.7, a sinking trend that keeps
    // bringing the lure back to the bed.
    Step(POINT3D(u(rng), u(rng) - 0.3f, u(rng)));
    const POINT3D after = Pos();
    ASSERT_TRUE(std::isfinite(after.x) && std::isfinite(after.y) && std::isfinite(after.z)) << i;
    hits += m_lure->m_bHitAtari;
    // The lure's centre never passes through a triangle's front face.
    Topography* piece = m_lure->GetPrePostObstacleAtariInfo(before, after);
    Colobstacle hit;
    // Each successful call fills in another crossing of the path, so the loop examines every one
    // reported and not just the first.
    while (piece != nullptr && piece->LetCollisionInfo(&hit)) {
      // Unit length makes the dot product a pure measure of angle, so the tolerance means the same
      // for short and long moves.
      const POINT3D d = Normalized(Sub(after, before));
      // A negative value means moving against the normal, in through the front. Leaving through a
      // back face gives a positive value and is allowed; the small margin covers grazing moves.
      ASSERT_GE(Dot(d, hit.m_Poly->normal.Point()), -1e-6f) << "frame " << i;
    }
  }
  // Guards against an empty pass: a lure that seldom touched the bed would satisfy the loop
  // without testing the response.
  EXPECT_GT(hits, 100);
  Topographies::Destroy(lake);
}

TEST_F(LureCollisionTest, SinkerCentreOffsetDependsOnTheRig) {
  // The sinker sits with its origin 0.5 above the floor, axis along +z, and
  // moves down 0.2: the split shot (tested at its origin) stays clear, the
  // Texas sinker (centre 1.05 × scale z behind, here 1.05 below) hits.
  struct Case {
    RIG_KIND rig;
    bool hits;
  };
  for (const Case c : {Case{RK_SPRIT_SHOT_RIG, false}, Case{RK_TEXAS_RIG, true}}) {
    SCOPED_TRACE(static_cast<int>(c.rig));
    UseWorld(lure_test::Floor());
    MakeLure(LK_STRAIGHT_TAIL_WORM_N, c.rig, POINT3D(0, 5, 0));
    m_lure->m_smpRigMeshFrame = MakeFrame(POINT3D(0, 1.6f, 0));
    m_lure->m_smpRigMeshFrame->s = POINT3D(1, 1, 1, 1);
    // Pointing up, so that an offset behind the origin lies below it, nearer the floor.
    m_lure->m_SinkerDirection = POINT3D(0, 1, 0);
    // The check sweeps from this previous position to the frame's current one, so both have to be
    // set before the call.
    m_lure->m_PrevSinkerPos = POINT3D(0, 1.6f, 0);
    m_lure->m_smpRigMeshFrame->t = POINT3D(0, 1.4f, 0);
    m_lure->CheckSinkerAtari();
    EXPECT_EQ(m_lure->m_bSinkerHitAtari != 0, c.hits);
    m_lure->m_smpRigMeshFrame.reset();
  }
}

TEST_F(LureCollisionTest, SinkerRestsOnAFloorButSlidesWhileAFishHoldsTheLure) {
  for (const bool bitten : {false, true}) {
    SCOPED_TRACE(bitten);
    UseWorld(lure_test::Floor());
    MakeLure(LK_STRAIGHT_TAIL_WORM_N, RK_SPRIT_SHOT_RIG, POINT3D(5, 5, 0));
    m_lure->m_smpRigMeshFrame = MakeFrame(POINT3D(0, 1, 0));
    m_lure->m_bFishBiteLureFlag = bitten ? 1 : 0;
    // Sinking at a slant: at rest only the fall stops; sliding carries on.
    POINT3D prev = m_lure->m_smpRigMeshFrame->t;
    // From height 1 the floor is reached after about five steps; the rest let the sinker settle
    // before the single measured step.
    for (int i = 0; i < 40; ++i) {
      // Must be saved before the frame is moved, or the sweep would have no length.
      m_lure->m_PrevSinkerPos = m_lure->m_smpRigMeshFrame->t;
      POINT3D& t = m_lure->m_smpRigMeshFrame->t;
      t = POINT3D(t.x + 0.1f, t.y - 0.2f, t.z, 1.0f);
      m_lure->CheckSinkerAtari();
      ASSERT_GE(m_lure->m_smpRigMeshFrame->t.y, -1e-4f);
    }
    const POINT3D a = m_lure->m_smpRigMeshFrame->t;
    m_lure->m_PrevSinkerPos = a;
    m_lure->m_smpRigMeshFrame->t = POINT3D(a.x + 0.1f, a.y - 0.2f, a.z, 1.0f);
    m_lure->CheckSinkerAtari();
    const float moved = Length(Sub(m_lure->m_smpRigMeshFrame->t, a));
    EXPECT_TRUE(m_lure->m_bSinkerHitAtari);
    if (bitten) {
      // On a level floor the sideways 0.1 of the step can survive while the 0.2 fall is blocked;
      // half of it is enough to prove sliding.
      EXPECT_GT(moved, 0.05f);
    } else {
      // At rest the sideways 0.1 is held back as well as the fall.
      EXPECT_LT(moved, 0.01f);
    }
    (void)prev;
    m_lure->m_smpRigMeshFrame.reset();
  }
}

}  // namespace

#include "lib/lureworld.h"

namespace {

// Found by the fuzz target: a worm on the Texas rig dragged down a slope of
// the lake, partly gliding. A slide blocked by the bed sent the lure back to
// where the slide began lowered by the frame's sinking: through the bed.
const uint8_t kBlockedGlideFrames[] = {
    0x26, 0x02, 0xd0, 0x32, 0x46, 0xd0, 0x32, 0x46, 0xd0, 0x32, 0x46, 0xd0, 0x32, 0x46, 0xd0, 0x32,
    0x46, 0xd0, 0x32, 0x46, 0xd0, 0x32, 0x46, 0xd0, 0x32, 0x46, 0xd0, 0x32, 0x46, 0xd0, 0x32, 0x46,
    0xd0, 0x32, 0x46, 0xd0, 0x32, 0x46, 0xd0, 0x32, 0x46, 0xd0, 0x32, 0x46, 0xd0, 0x32, 0x46, 0xd0,
    0x32, 0x46, 0xd0, 0x32, 0x46, 0xd0, 0x32, 0x46, 0xd0, 0x32, 0x46, 0xd0, 0x32, 0x46, 0xd0, 0x32,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x19, 0x32, 0x46, 0xd0, 0x32, 0x46, 0xd0, 0x32, 0x46, 0xd0,
    0x32, 0x46, 0xd0, 0x32, 0x46, 0xd0, 0x32, 0x46, 0xd0, 0x32, 0x46, 0xd0, 0x32, 0x46, 0xd0, 0x32,
    0x46, 0xd0, 0x32, 0x46, 0xd0, 0x32, 0xd0, 0x46, 0x32, 0x46, 0xd0, 0x32, 0x46, 0xd0, 0x32, 0x46,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x19, 0x32, 0x46, 0xd0, 0x32, 0x46,
    0xd0, 0x32, 0x46, 0xd0, 0x32, 0x46, 0xd0, 0x32, 0x46, 0xd0, 0x32, 0x46, 0xd0, 0x32, 0x46, 0xd0,
    0x32, 0x46, 0xd0, 0x32, 0x46, 0xd0, 0x32, 0x46, 0xd0, 0x32, 0xd0, 0x46, 0x32, 0x46, 0xd0, 0x32,
    0x46, 0xd0, 0x32, 0x46, 0xd0, 0x32, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x19, 0xd0, 0x32, 0x46, 0xd0, 0x32, 0x46, 0xd0,
    0x32, 0x46, 0xd0, 0x32, 0x46, 0xd0, 0x32, 0x46, 0xd0, 0x32, 0x46, 0xd0, 0x32, 0x46, 0xd0, 0x32,
    0x46, 0xd0, 0x32, 0x46, 0xd0, 0x32, 0x46, 0xd0, 0x32, 0x46, 0xd0, 0x32, 0x46, 0xd0, 0x32, 0x46,
    0xd0, 0x32, 0x46, 0xd0, 0x32, 0x46, 0xd0, 0x32, 0x46, 0xd0, 0x32, 0x46, 0xd0, 0x32, 0x46, 0xd0,
    0x32, 0x46, 0xd0, 0x32, 0x46, 0xd0, 0x32, 0x46, 0xd0, 0x32, 0x40, 0x40, 0x28, 0x40, 0x40, 0x28,
    0x40, 0x40, 0x28, 0x40, 0x40, 0x28, 0x40, 0x40, 0x28, 0x40, 0x40, 0x28, 0x46, 0xd0, 0x32, 0x40,
    0x46,
};

TEST(LureWorldTest, ABlockedGlideNeverLowersTheLureThroughTheBed) {
  Heap::Clear();
  {
    // The first two bytes choose the lure and rig kinds; the rest is motion. The inner block makes
    // the world go away before the heap is cleared below.
    tools::LureWorld world(static_cast<LURE_KIND>(kBlockedGlideFrames[0]),
                           static_cast<RIG_KIND>(kBlockedGlideFrames[1]), POINT3D(300.0f, 10.0f, 300.0f));
    ASSERT_TRUE(world.ok());
    LureOperatorProc* op = world.lure();
    // Each frame takes three bytes, starting at index 2, so index 5 is frame 1. The bound drops an
    // incomplete group at the end instead of reading past the array.
    for (std::size_t i = 2; i + 3 <= sizeof(kBlockedGlideFrames); i += 3) {
      // A copy, because the step changes the frame's position in place.
      const POINT3D before = op->m_smpMeshFrame->t;
      world.StepFromBytes(kBlockedGlideFrames + i);
      const POINT3D after = op->m_smpMeshFrame->t;
      const POINT3D d = Normalized(Sub(after, before));
      Topography* piece = op->GetPrePostObstacleAtariInfo(before, after);
      Colobstacle hit;
      while (piece != nullptr && piece->LetCollisionInfo(&hit)) {
        // The same front-face rule as in the random lake test, applied to the net move of each
        // frame, with a tolerance ten times wider.
        ASSERT_GE(Dot(d, hit.m_Poly->normal.Point()), -1e-5f) << "frame " << (i - 2) / 3;
      }
    }
  }
  // This set is static and outlives the world, so it is emptied here to keep its entries from
  // reaching the next test.
  TopographyNormal::m_ObstacleSet.clear();
  Heap::Clear();
}

}  // namespace
