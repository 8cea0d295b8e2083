// The drop, bubble and dust fields: drop progress, freeing and movement
// (with a turned parent frame), the burst and physics of bubbles, the
// dust box's wrap, and the refusals and clamps that keep bad input out.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "stage/union/process/effect/effect_fixture.h"
#include "stage/union/process/effect/effectbubbleproc.h"
#include "stage/union/process/effect/effectdustproc.h"
#include "stage/union/process/effect/effectsplashproc.h"
#include "system/effect/billboardfield.h"
#include "system/material.h"
#include "system/mesh.h"
#include "system/dynamicmeshframe.h"

namespace {

using DropsTest = EffectFixture;

// A pool that has had its creating walk (OnCreate; updates come after).
EffectSplashProc* Drops(Camera* cam, int n, MeshFrame* parent = nullptr) {
  // Creation can refuse the count and give null; the walk is then skipped and null goes back to
  // the test, which is what BadRequestsAreRefused compares. The walk runs the whole process tree,
  // so processes a test made earlier also get an update from it.
  EffectSplashProc* s = EffectSplashProc::CreateEffectSplashProc(nullptr, cam, n, nullptr, nullptr, nullptr, parent);
  if (s != nullptr) Process::TranslateMessage();
  return s;
}

// The fixed arguments are the two ends of each ramp: size 1 to 3, red 128 to 0, green 128 to 64,
// blue 128 to 255. ColourAlphaAndSizeMoveLinearly has its expected values worked from these, so
// change both together.
bool Set(EffectSplashProc* s, float end, float rate, POINT3D vel, POINT3D pos, int a0 = 128, int a1 = 128) {
  return s->SetSplash(end, rate, vel, pos, 1.0f, a0, 128, 128, 128, 3.0f, a1, 0, 64, 255);
}

TEST_F(DropsTest, ADropLivesItsFramesAndMovesOneVelocityAnUpdate) {
  struct Case {
    float rate;
    int freedOn;  // the update that frees it
  };
  // The first update shows progress 0, so a drop of length 10 is freed on update 10 / rate + 1: 10
  // / 1 + 1 = 11, 10 / 2 + 1 = 6, 10 / 0.5 + 1 = 21.
  const Case cases[] = {{1.0f, 11}, {2.0f, 6}, {0.5f, 21}};
  for (const Case& c : cases) {
    EffectSplashProc* s = Drops(m_camera, 4);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(Set(s, 10.0f, c.rate, POINT3D(1, 2, 0, 1), POINT3D(5, 0, 0, 1)));
    s->Enable(true);
    for (int u = 1; u <= c.freedOn; ++u) {
      Walk();
      const bool alive = u < c.freedOn;
      EXPECT_EQ(s->GetSlot(0).bEnable != 0, alive) << "rate " << c.rate << " update " << u;
      // The first update leaves the drop at its start, so the third has moved it twice: x = 5 + 2
      // * 1 = 7, y = 0 + 2 * 2 = 4. The same numbers hold for all three rates, because the rate
      // scales progress and not movement.
      if (u == 3) {
        const POINT3D p = s->GetField()->GetPosition(0);
        EXPECT_FLOAT_EQ(p.x, 5.0f + 2.0f) << "two velocities after three updates";
        EXPECT_FLOAT_EQ(p.y, 4.0f);
      }
    }
    EXPECT_EQ(s->GetField()->GetOt(0)->m_bEnable, 0) << "the quad is hidden";
    s->DestroyProcess();
    Walk();
  }
}

TEST_F(DropsTest, ColourAlphaAndSizeMoveLinearly) {
  EffectSplashProc* s = Drops(m_camera, 2);
  ASSERT_TRUE(Set(s, 10.0f, 1.0f, POINT3D(0, 0, 0, 1), POINT3D(0, 0, 0, 1), 128, 0));
  s->Enable(true);
  Walk(6);  // the sixth update shows progress 5 of 10
  const BillBoardField::OBJECT_t* o = s->GetField()->GetOt(0);
  // Halfway along each ramp: alpha 128 to 0 gives 64, red 64, green (128 + 64) / 2 = 96, blue (128
  // + 255) / 2 = 191.5 cut to 191, size (1 + 3) / 2 = 2.
  EXPECT_EQ(o->m_nAlpha, 64);
  EXPECT_EQ(o->m_r, 64);
  EXPECT_EQ(o->m_g, 96);
  EXPECT_EQ(o->m_b, 191);
  EXPECT_FLOAT_EQ(o->m_size.x, 2.0f);
  // Off: every drop in flight is dropped; on again: quads at alpha 0.
  s->Enable(false);
  // The slot is free again as soon as Enable(false) returns, with no walk in between.
  EXPECT_EQ(s->GetNoUseSplashNo(), 0);
  EXPECT_EQ(s->GetSlot(0).bEnable, 0);
  s->Enable(true);
  // Slot 1 was never given a drop: its quad is switched on with the pool and stays unseen only
  // through its alpha of 0.
  EXPECT_EQ(s->GetField()->GetOt(1)->m_bEnable, 1);
  EXPECT_EQ(s->GetField()->GetOt(1)->m_nAlpha, 0);
}

TEST_F(DropsTest, ATurnedParentFrameTurnsVelocityAndStart) {
  MeshFrame* parent = MeshFrame::Create(m_camera, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  // A quarter turn about y carries the x axis onto the z axis. Update follows so that the frame
  // reflects the new angle before the pool works with it.
  parent->r = FANGLE(0, 3.14159265f / 2, 0);
  parent->Update();
  EffectSplashProc* s = Drops(m_camera, 1, parent);
  ASSERT_TRUE(Set(s, 10.0f, 1.0f, POINT3D(1, 0, 0, 1), POINT3D(0, 0, 0, 1)));
  s->Enable(true);
  Walk(3);
  const POINT3D p = s->GetField()->GetPosition(0);
  EXPECT_NEAR(p.x, 0.0f, 1e-5f);
  // Only the distance is checked, two velocities after three updates; which way along z depends on
  // the sense of the rotation.
  EXPECT_NEAR(std::fabs(p.z), 2.0f, 1e-5f) << "along the frame's turned x axis";
  // With the flag set the whole path is taken without the turn, not just the next step: the fourth
  // update gives x = 3 * 1 = 3, where turning only the earlier steps would leave x at 1.
  s->m_bStopMatrixVec = 1;
  Walk();
  EXPECT_NEAR(s->GetField()->GetPosition(0).x, 3.0f, 1e-5f);
}

TEST_F(DropsTest, DropsSetBeforeTheFirstWalkMeetTheirField) {
  // Drops() is bypassed here because it would run the creating walk first. The drop and the
  // enabling must survive from before OnCreate until the field is there.
  EffectSplashProc* s = EffectSplashProc::CreateEffectSplashProc(nullptr, m_camera, 2, nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(Set(s, 3.0f, 1.0f, POINT3D(0, 1, 0, 1), POINT3D(0, 0, 0, 1)));
  s->Enable(true);
  Walk(5);  // the creating walk, then updates at progress 0 to 3
  EXPECT_EQ(s->GetSlot(0).bEnable, 0);
  // Freeing the drop leaves its last position readable: three velocities of 1 in y.
  EXPECT_FLOAT_EQ(s->GetField()->GetPosition(0).y, 3.0f);
}

TEST_F(DropsTest, BadRequestsAreRefused) {
  EXPECT_EQ(Drops(m_camera, 0), nullptr);
  EXPECT_EQ(Drops(m_camera, -3), nullptr);
  // Too large a count is refused here, whereas the bubble and dust pools cut theirs down to 256.
  EXPECT_EQ(Drops(m_camera, 1 << 20), nullptr);
  EffectSplashProc* s = Drops(m_camera, 2);
  const float nan = std::nanf("");
  // Each pair is an end and a rate. A zero, negative or NaN value in either place must refuse the
  // drop.
  const float bad[][2] = {{0.0f, 1.0f}, {-1.0f, 1.0f}, {10.0f, 0.0f}, {10.0f, -2.0f}, {nan, 1.0f}, {10.0f, nan}};
  for (const auto& b : bad) EXPECT_FALSE(Set(s, b[0], b[1], POINT3D(), POINT3D())) << b[0] << " " << b[1];
  // Both slots of the pool can still be filled, which also shows that the six refused requests
  // used none up.
  EXPECT_TRUE(Set(s, 5.0f, 1.0f, POINT3D(), POINT3D()));
  EXPECT_TRUE(Set(s, 5.0f, 1.0f, POINT3D(), POINT3D()));
  EXPECT_FALSE(Set(s, 5.0f, 1.0f, POINT3D(), POINT3D())) << "the pool is full";
  // Colours far outside a byte are clamped, not converted blindly.
  POINT3D v, p;
  // Switching the pool off empties its two slots, so the next request gets slot 0 and is accepted
  // although the pool is still off.
  s->Enable(false);
  ASSERT_TRUE(s->SetSplash(4.0f, 1.0f, v, p, 1.0f, 100000, -5, 999, std::numeric_limits<int>::max(), 1.0f,
                           std::numeric_limits<int>::min(), 0, 0, 0));
  EXPECT_EQ(s->GetField()->GetOt(0)->m_nAlpha, 255);
  EXPECT_EQ(s->GetField()->GetOt(0)->m_r, 0);
}

using BubblesTest = EffectFixture;

TEST_F(BubblesTest, BurstsTakeFreeBubblesAndStopWhenNoneIsLeft) {
  EffectBubbleProc* b = EffectBubbleProc::CreateEffectBubbleProc(nullptr, m_camera, 5, 100.0f, nullptr, nullptr);
  ASSERT_NE(b->m_pBBF, nullptr) << "a missing shared image gives untextured bubbles";
  EXPECT_TRUE(b->SetBobbleeffect(3, POINT3D(0, 0, 0, 1), POINT3D(1, 0, 1, 1), 0.1f, 0.0f, 0, 0, 0, 0, 0.5f, 0.0f));
  // Two of the five bubbles are left for this burst of three. It takes both and still returns
  // false, so false means an incomplete burst and not that nothing was started.
  EXPECT_FALSE(b->SetBobbleeffect(3, POINT3D(0, 0, 0, 1), POINT3D(0, 0, 0, 1), 0.1f, 0.0f, 0, 0, 0, 0, 0.5f, 0.0f));
  int used = 0;
  for (unsigned int i = 0; i < b->m_unObjMax; ++i) used += b->m_BBFObjInfo[i].m_bUse;
  EXPECT_EQ(used, 5);
  // Spreads of 0 or 1 give no offset; speed straight up (rot2 0).
  EXPECT_FLOAT_EQ(b->m_pBBF->GetPosition(0).x, 0.0f);
  EXPECT_FLOAT_EQ(b->m_BBFObjInfo[0].m_Pow.y, 0.1f);
  EXPECT_FLOAT_EQ(b->m_BBFObjInfo[0].m_Pow.x, 0.0f);
  EXPECT_FALSE(b->SetBobbleeffect(1, POINT3D(0, 0, 0, 1), POINT3D(1e30f, -5.0f, std::nanf(""), 1), std::nanf(""),
                                  -1e30f, 0, -4, 0, -4, 0.5f, 1e30f))
      << "still full; the wild spreads draw nothing undefined";
}

TEST_F(BubblesTest, BuoyancyAndDragPerUpdate) {
  EffectBubbleProc* b = EffectBubbleProc::CreateEffectBubbleProc(nullptr, m_camera, 4, 100.0f, nullptr, nullptr);
  const COLOR grey(128, 128, 128, 128);
  ASSERT_TRUE(b->PlayBobbleObj(POINT3D(0, 0, 0, 1), POINT3D(0, 0, 0, 1), 1.0f, 0.0f, grey, 128, 1.0f));
  ASSERT_TRUE(b->PlayBobbleObj(POINT3D(0, 0, 0, 1), POINT3D(0.5f, -1.0f, 0, 1), 1.0f, 0.0f, grey, 128, 1.0f));
  // This bubble starts at height 100, the surface height the pool was created with.
  ASSERT_TRUE(b->PlayBobbleObj(POINT3D(0, 100, 0, 1), POINT3D(0, 0, 0, 1), 1.0f, 0.0f, grey, 128, 1.0f));
  Walk();
  const EffectBubbleProc::BBFObjInfo* o = b->m_BBFObjInfo;
  EXPECT_NEAR(o[0].m_Pow.y, 0.009f, 1e-6f) << "at rest: 0.019 up, 0.01 drag";
  EXPECT_FLOAT_EQ(o[0].m_Pow.x, 0.0f);
  // Drag works against the motion, so for a falling bubble it adds to the buoyancy: -1 + 0.019 +
  // 0.01 = -0.971. Sideways there is drag alone: 0.5 - 0.01 = 0.49.
  EXPECT_NEAR(o[1].m_Pow.y, -0.971f, 1e-6f) << "falling: slowed by 0.029";
  EXPECT_NEAR(o[1].m_Pow.x, 0.49f, 1e-6f);
  EXPECT_FLOAT_EQ(b->m_pBBF->GetPosition(o[1].m_nID).y, -1.0f) << "moved by the velocity before the update";
  EXPECT_EQ(o[2].m_bUse, 0) << "started at the surface: freed on its first update";
  Walk();
  // The first walk moved this bubble by its starting velocity of 0, the second by the 0.009 gained
  // in the first.
  EXPECT_NEAR(b->m_pBBF->GetPosition(o[0].m_nID).y, 0.009f, 1e-6f);
  b->m_bActivity = 0;
  Walk();
  EXPECT_NEAR(b->m_pBBF->GetPosition(o[0].m_nID).y, 0.009f, 1e-6f) << "frozen";
  EXPECT_EQ(EffectBubbleProc::CreateEffectBubbleProc(nullptr, m_camera, 900, 0.0f, nullptr, nullptr)->m_unObjMax, 256u);
}

using DustTest = EffectFixture;

TEST_F(DustTest, TheBoxWrapsMotesAroundAMovingCore) {
  EffectDustProc* d = EffectDustProc::CreateEffectDustProc(nullptr, m_camera, 64, POINT3D(0, 0, 0, 1),
                                                           POINT3D(10, 10, 10, 1), nullptr, nullptr);
  ASSERT_EQ(d->m_unObjMax, 64u);
  const BillBoardField::OBJECT_t* o = d->m_pBBF->GetOt(0);
  EXPECT_EQ(o->m_r, 64);
  EXPECT_EQ(o->m_nAlpha, 100);
  EXPECT_FLOAT_EQ(o->m_size.x, 0.06f);
  d->m_bActivity = 0;  // hold the bob still while the box moves
  std::vector<POINT3D> before;
  for (unsigned int i = 0; i < 64; ++i) {
    EXPECT_GE(d->m_DustObjInfo[i].m_BasePos.y, -5.0f);
    before.push_back(d->m_DustObjInfo[i].m_BasePos);
  }
  // One whole box along x: every mote keeps its place relative to the
  // core (one box further on; one on the new minimum edge stays).
  d->SetCorePos(POINT3D(10, 0, 0, 1));
  d->m_bActivity = 1;
  Walk();
  int moved = 0;
  for (unsigned int i = 0; i < 64; ++i) {
    const POINT3D& p = d->m_DustObjInfo[i].m_BasePos;
    const float shift = p.x - before[i].x;
    // The box now spans 5 to 15 in x. A mote at -3 is below it and goes to 7; one at exactly 5
    // lies on the minimum edge, which counts as inside.
    EXPECT_TRUE(shift == 10.0f || (shift == 0.0f && before[i].x == 5.0f)) << i << " " << shift;
  }
  // Half a box back: only the motes the box left behind move, by one box.
  for (unsigned int i = 0; i < 64; ++i) before[i] = d->m_DustObjInfo[i].m_BasePos;
  d->SetCorePos(POINT3D(5, 0, 0, 1));
  Walk();
  for (unsigned int i = 0; i < 64; ++i) {
    const float shift = d->m_DustObjInfo[i].m_BasePos.x - before[i].x;
    // The box now spans 0 to 10 while the motes lie in 5 to 15: one at 12 goes to 2, one at 7
    // stays.
    EXPECT_TRUE(shift == 0.0f || shift == -10.0f) << i;
    if (shift != 0.0f) ++moved;
    EXPECT_LE(d->m_DustObjInfo[i].m_BasePos.x, 10.0f);
    EXPECT_GE(d->m_DustObjInfo[i].m_BasePos.x, 0.0f);
  }
  // Motes spread evenly would have about 32 of the 64 cross; the limits are wide so that an uneven
  // spread still passes.
  EXPECT_GT(moved, 10);
  EXPECT_LT(moved, 54);
}

TEST_F(DustTest, EdgesBadBoxesAndFarCores) {
  EffectDustProc* d = EffectDustProc::CreateEffectDustProc(nullptr, m_camera, 4, POINT3D(0, 0, 0, 1),
                                                           POINT3D(4, 4, 4, 1), nullptr, nullptr);
  POINT3D edge(2, -2, 2, 1);
  d->CheckDustObjPosition(&edge);
  EXPECT_FLOAT_EQ(edge.x, 2.0f) << "equal to the maximum: not wrapped";
  EXPECT_FLOAT_EQ(edge.y, -2.0f) << "equal to the minimum: not wrapped";
  // One bad side, whether zero, negative or NaN, refuses the whole box.
  EXPECT_FALSE(d->SetDispArea(POINT3D(0, 4, 4, 1)));
  EXPECT_FALSE(d->SetDispArea(POINT3D(4, -1, 4, 1)));
  EXPECT_FALSE(d->SetDispArea(POINT3D(4, 4, std::nanf(""), 1)));
  EXPECT_FLOAT_EQ(d->m_AreaPos.x, 4.0f);
  // A core a billion boxes away: one fmod, every mote inside the box.
  d->SetCorePos(POINT3D(4e9f, -4e9f, 0, 1));
  Walk();
  for (unsigned int i = 0; i < d->m_unObjMax; ++i) {
    const POINT3D& p = d->m_DustObjInfo[i].m_BasePos;
    EXPECT_GE(p.x, d->m_MinPos.x);
    EXPECT_LE(p.x, d->m_MaxPos.x);
    EXPECT_GE(p.y, d->m_MinPos.y);
    EXPECT_LE(p.y, d->m_MaxPos.y);
  }
  // A box never given: nothing moves, nothing loops.
  EffectDustProc* none = EffectDustProc::CreateEffectDustProc(nullptr, m_camera, 2, POINT3D(0, 0, 0, 1),
                                                              POINT3D(-1, 0, 0, 1), nullptr, nullptr);
  Walk();
  // The process is still created with its bad box, and its mote stays at the core.
  EXPECT_FLOAT_EQ(none->m_DustObjInfo[0].m_BasePos.x, 0.0f);
  EXPECT_EQ(EffectDustProc::CreateEffectDustProc(nullptr, m_camera, 300, POINT3D(), POINT3D(1, 1, 1, 1), nullptr,
                                                 nullptr)->m_unObjMax, 256u);
}

TEST_F(DustTest, SharedImagesAreTakenFromTheCommonChunk) {
  // The chunk has to be loaded before the two pools are created, since they are given no images of
  // their own and are not walked afterwards.
  LoadCommonChunk();
  EffectDustProc* d = EffectDustProc::CreateEffectDustProc(nullptr, m_camera, 2, POINT3D(), POINT3D(1, 1, 1, 1),
                                                           nullptr, nullptr);
  EffectBubbleProc* b = EffectBubbleProc::CreateEffectBubbleProc(nullptr, m_camera, 2, 1.0f, nullptr, nullptr);
  auto textured = [](BillBoardField* f) {
    // Only the texture is tested for null; the frame, mesh and material before it must exist.
    return f->GetMeshFrame()->m_lpMesh->GetMaterial()->GetTexture() != nullptr;
  };
  EXPECT_TRUE(textured(d->m_pBBF));
  EXPECT_TRUE(textured(b->m_pBBF));
}

}  // namespace
