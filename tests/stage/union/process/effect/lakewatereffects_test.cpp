// The lake's water effects as a scene drives them: what each call plays,
// throws and waves, the lure's nine pools, and what it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "stage/union/classes/water2.h"
#include "stage/union/process/effect/effect_fixture.h"
#include "stage/union/process/effect/effectbubbleproc.h"
#include "stage/union/process/effect/effectsplashproc.h"
#include "stage/union/process/effect/lakewatereffects.h"
#include "stage/union/process/lureoperatorproc.h"
#include "system/material.h"
#include "system/random.h"

namespace {

using EM = EffectManagerProc;
using LWE = LakeWaterEffects;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Each test gets the shared chunk's models and a real water surface, so it can check both what was
// played and what was written into the water. The tests don't destroy the effects or the surface
// themselves; TearDown does that.
class LakeWaterEffectsTest : public EffectFixture {
 protected:
  void SetUp() override {
    EffectFixture::SetUp();
    LoadCommonChunk();
    m_material = Material::Create();
    // 40 x 40 cells of 1 unit, its first vertex at (100, -2, 50).
    m_water = Water2::Create(m_camera, m_material, 40, 40, 2, 0.03f, WaterMesh::kFormatWater);
    ASSERT_NE(m_water, nullptr);
    m_water->SetModelSize(40.0f, 40.0f);
    POINT3D at(100, -2, 50, 1);
    m_water->SetPosition(&at);
  }
  void TearDown() override {
    // The order matters: the effects were given m_water and the surface was made with m_material,
    // so the processes end first, then the surface, then its material.
    Process::ShutDown();
    Water2::Destroy(m_water);
    Material::Destroy(m_material);
    EffectFixture::TearDown();
  }
  // Water height -2 and scale 2 are behind the expected numbers below: a play at y = -2, a splash
  // of size 2, rings of up to 4. The lure pools are left to Create's default, which the nine-pool
  // test relies on.
  LWE* Make(Water2* water) { return LWE::Create(nullptr, m_camera, water, -2.0f, 2.0f); }
  static int DropsInUse(const LWE* e) {
    int n = 0;
    for (int i = 0; i < e->GetDrops()->GetCount(); ++i) n += e->GetDrops()->GetSlot(i).bEnable != 0 ? 1 : 0;
    return n;
  }
  static int BubblesInUse(const LWE* e) {
    int n = 0;
    for (const auto& b : e->GetBubbles()->m_BBFObjInfo) n += b.m_bUse != 0 ? 1 : 0;
    return n;
  }
  // The play count also goes up when a full pool drops the play, so it counts requests, not
  // instances taken. GetLastPlay().index tells the two apart, being -1 for a dropped play.
  static uint32_t Plays(const LWE* e, LWE::POOL p) { return e->GetPool(p)->GetPlayCount(); }
  // The newest page's byte under world (x, z): what a wave wrote.
  int8_t WaveAt(float x, float z) const {
    const WaterMesh* m = m_water->GetWaterMesh();
    // With one-unit cells the cell is the offset from the first vertex, truncated: (120.5, 70.5)
    // gives cell (20, 20). There is no bounds check, so the point must lie on the grid.
    const int cx = static_cast<int>(x - 100.0f), cz = static_cast<int>(z - 50.0f);
    return static_cast<int8_t>(m->PageByte(m->m_nPage, cx, cz));
  }

  Material* m_material = nullptr;
  Water2* m_water = nullptr;
};

TEST_F(LakeWaterEffectsTest, EveryPoolIsBuiltFromTheSharedChunk) {
  LWE* e = Make(m_water);
  ASSERT_NE(e, nullptr);
  for (int p = 0; p < LWE::POOL_NUM; ++p) {
    const EM* m = e->GetPool(static_cast<LWE::POOL>(p));
    ASSERT_NE(m, nullptr) << "pool " << p;
    EXPECT_GT(m->GetBuiltModels(), 0) << "pool " << p;
    EXPECT_EQ(m->GetMissingModels(), 0) << "pool " << p;
  }
  ASSERT_NE(e->GetDrops(), nullptr);
  ASSERT_NE(e->GetBubbles(), nullptr);
  EXPECT_FLOAT_EQ(e->GetBubbles()->m_fWatersSurfaceY, -2.0f) << "bubbles end at the water";
}

TEST_F(LakeWaterEffectsTest, TheLureGetsItsNinePools) {
  LWE* e = Make(m_water);
  LureOperatorProc lure;
  ASSERT_TRUE(e->FillLureSlots(&lure));
  for (unsigned int i = 0; i < LWE::kLureSlots; ++i) {
    const EM* m = lure.GetLureEffectManagerProc(i);
    ASSERT_NE(m, nullptr) << "slot " << i;
    EXPECT_EQ(m, e->GetLureSlot(i));
    EXPECT_EQ(m->GetEffectKind(), LWE::kLureSlotPools[i].kind) << "slot " << i;
    EXPECT_EQ(m->GetEffectMax(), LWE::kLureSlotPools[i].count) << "slot " << i;
    EXPECT_EQ(m->GetMissingModels(), 0) << "slot " << i;
  }
  EXPECT_FALSE(e->FillLureSlots(nullptr));
}

// Without the lure's pools the lake's own effects play as with them: the
// same pools taken, the same drops thrown, the same bubbles drawn from the
// game's random numbers and risen, over landings, moves, a strike and
// bubbles with walks between.
TEST_F(LakeWaterEffectsTest, WithoutTheLuresPoolsItsOwnEffectsPlayTheSame) {
  // One snapshot of everything the comparison covers. The last index shows which instance a pool
  // handed out, so two runs with equal play counts but different pool use still differ.
  struct Seen {
    uint32_t plays[LWE::POOL_NUM];
    int last[LWE::POOL_NUM];
    int drops, bubbles;
    float bubbleSum;
    bool operator==(const Seen& o) const {
      for (int p = 0; p < LWE::POOL_NUM; ++p) {
        if (plays[p] != o.plays[p] || last[p] != o.last[p]) return false;
      }
      // The float sum is compared exactly on purpose: both runs should do the same arithmetic in
      // the same order, so a tolerance would only hide a difference.
      return drops == o.drops && bubbles == o.bubbles && bubbleSum == o.bubbleSum;
    }
  };
  // Runs the whole script from scratch and returns twelve snapshots, four in each of three rounds.
  // There is no water surface, so no wave can carry over from the first run to the second.
  const auto play = [&](bool lureSlots) {
    // Seeded before Create, so random numbers drawn while building the lure's pools would shift
    // the bubbles' later draws and show up as a difference.
    SetRandState(0x5EED1234u);
    LWE* e = LWE::Create(nullptr, m_camera, nullptr, -2.0f, 2.0f, lureSlots);
    std::vector<Seen> seen;
    const auto look = [&] {
      Seen s{};
      for (int p = 0; p < LWE::POOL_NUM; ++p) {
        s.plays[p] = Plays(e, static_cast<LWE::POOL>(p));
        s.last[p] = e->GetPool(static_cast<LWE::POOL>(p))->GetLastPlay().index;
      }
      s.drops = DropsInUse(e);
      s.bubbles = BubblesInUse(e);
      // Bubbles in use add their counter and x speed, folding their random start and their
      // progress into one number. Free slots are skipped because they may hold stale values.
      for (const auto& b : e->GetBubbles()->m_BBFObjInfo) s.bubbleSum += b.m_bUse != 0 ? b.m_fCnt + b.m_Pow.x : 0.0f;
      seen.push_back(s);
    };
    for (int round = 0; round < 3; ++round) {
      e->Touchdown(POINT3D(120.5f, 0, 70.5f, 1), 0.3f * static_cast<float>(round));
      look();
      Walk(3);
      for (int i = 0; i < 8; ++i) {
        const float x = 115.5f + 0.5f * static_cast<float>(i);
        e->LureMoved(POINT3D(x, -2, 70.5f, 1), POINT3D(x + 0.5f, -2, 70.5f, 1));
        Walk(1);
      }
      look();
      e->FishStrike(POINT3D(121.5f, -3, 71.5f, 1));
      e->Bubbles(POINT3D(120, -10, 70, 1), 7 + round);
      look();
      Walk(12);
      look();
    }
    e->DestroyProcess();
    Walk(1);
    return seen;
  };
  const std::vector<Seen> with = play(true);
  const std::vector<Seen> without = play(false);
  ASSERT_EQ(with.size(), without.size());
  for (std::size_t i = 0; i < with.size(); ++i) EXPECT_TRUE(with[i] == without[i]) << "look " << i;
  // Guards against an empty pass: two runs in which nothing played would also compare equal.
  EXPECT_GT(with.back().plays[LWE::POOL_FISH_SPLASH], 0u);

  LWE* bare = LWE::Create(nullptr, m_camera, m_water, -2.0f, 2.0f, false);
  LureOperatorProc lure;
  EXPECT_FALSE(bare->FillLureSlots(&lure));
  for (unsigned int i = 0; i < LWE::kLureSlots; ++i) {
    EXPECT_EQ(bare->GetLureSlot(i), nullptr) << "slot " << i;
    EXPECT_EQ(lure.GetLureEffectManagerProc(i), nullptr) << "slot " << i;
  }
}

TEST_F(LakeWaterEffectsTest, ATouchdownWavesSplashesRingsAndThrowsDrops) {
  LWE* e = Make(m_water);
  ASSERT_TRUE(e->Touchdown(POINT3D(120.5f, 7.0f, 70.5f, 1), 1.0f));
  // 3 x 127 / 20 = 19.05, stored as 19. The byte is read before any walk, so it is the value the
  // landing wrote, and the cell ten away on both axes is still 0.
  EXPECT_EQ(WaveAt(120.5f, 70.5f), 19) << "3 units at 20/127 a step, rounded";
  EXPECT_EQ(WaveAt(110.5f, 60.5f), 0) << "away from it, calm";
  const EM* splash = e->GetPool(LWE::POOL_TOUCHDOWN_SPLASH);
  ASSERT_EQ(splash->GetPlayCount(), 1u);
  EXPECT_EQ(splash->GetLastPlay().index, 0);
  EXPECT_FLOAT_EQ(splash->GetLastPlay().position.y, -2.0f) << "on the water, not where the lure was";
  EXPECT_FLOAT_EQ(splash->GetLastPlay().scale.x, 2.0f) << "full size at full speed, times the scale";
  EXPECT_FLOAT_EQ(e->GetPool(LWE::POOL_TOUCHDOWN_RINGS)->GetLastPlay().scale.x, 4.0f);
  EXPECT_EQ(DropsInUse(e), LWE::kTouchdownDrops);
  EXPECT_EQ(Plays(e, LWE::POOL_FISH_SPLASH), 0u);

  // A soft landing: half the wave, smaller rings; speeds outside 0..1 are
  // clamped.
  const struct {
    float speed, ring;
  } cases[] = {{0.0f, 2.0f}, {-5.0f, 2.0f}, {0.5f, 3.0f}, {9.0f, 4.0f}};
  // The expected ring sizes fit scale x (1 + speed) with the speed clamped to 0..1: 2 x 1.5 = 3 at
  // speed 0.5, while -5 gives the same 2 as 0 and 9 the same 4 as full speed.
  for (const auto& c : cases) {
    Walk(40);  // everything before has ended
    ASSERT_TRUE(e->Touchdown(POINT3D(110.5f, 0, 60.5f, 1), c.speed));
    EXPECT_FLOAT_EQ(e->GetPool(LWE::POOL_TOUCHDOWN_RINGS)->GetLastPlay().scale.x, c.ring) << "speed " << c.speed;
    EXPECT_EQ(e->GetPool(LWE::POOL_TOUCHDOWN_RINGS)->GetLastPlay().index, 0) << "the ended one is reused";
  }
}

TEST_F(LakeWaterEffectsTest, TheLureMovingAtTheSurfaceLeavesWavesAndATrailOfRings) {
  LWE* e = Make(m_water);
  struct Case {
    const char* what;
    POINT3D from, to;
    bool waved;
  };
  // The order is part of the test. Each case that waves comes first or follows one that doesn't,
  // so it counts as a fresh start and rings at once; two moving cases in a row could fall between
  // rings. The end points lie in different cells, so one case's wave isn't read as another's.
  const Case cases[] = {
      {"at the surface, moving", POINT3D(110.5f, -2, 60.5f, 1), POINT3D(111.5f, -2, 60.5f, 1), true},
      {"deep", POINT3D(110.5f, -8, 64.5f, 1), POINT3D(111.5f, -8, 64.5f, 1), false},
      {"just inside the band", POINT3D(110.5f, -1.5f, 62.5f, 1), POINT3D(110.5f, -2.9f, 63.5f, 1), true},
      {"above the water, flying", POINT3D(110.5f, 5, 66.5f, 1), POINT3D(111.5f, 5, 66.5f, 1), false},
      {"at the surface, still", POINT3D(112.5f, -2, 68.5f, 1), POINT3D(112.5f, -2, 68.5f, 1), false},
  };
  for (const Case& c : cases) {
    const uint32_t before = Plays(e, LWE::POOL_TRAIL_RINGS);
    ASSERT_TRUE(e->LureMoved(c.from, c.to)) << c.what;
    EXPECT_EQ(WaveAt(c.to.x, c.to.z) != 0, c.waved) << c.what;
    EXPECT_EQ(Plays(e, LWE::POOL_TRAIL_RINGS) - before, c.waved ? 1u : 0u)
        << c.what << ": a ring as it starts moving at the surface";
  }
  // Moving on: a ring every kTrailRingEvery pictures, counted from the
  // first.
  const uint32_t before = Plays(e, LWE::POOL_TRAIL_RINGS);
  // The still case above ended the last run of movement, so counting starts afresh here: rings
  // come on pictures 0, kTrailRingEvery and 2 x kTrailRingEvery, three in all. No walk frees an
  // instance in between, but the play count rises even if the pool is full.
  for (int i = 0; i < 3 * LWE::kTrailRingEvery; ++i) {
    const float x = 105.5f + 0.5f * static_cast<float>(i);
    ASSERT_TRUE(e->LureMoved(POINT3D(x, -2, 75.5f, 1), POINT3D(x + 0.5f, -2, 75.5f, 1)));
  }
  EXPECT_EQ(Plays(e, LWE::POOL_TRAIL_RINGS) - before, 3u);
}

TEST_F(LakeWaterEffectsTest, AStrikeAndBubbles) {
  LWE* e = Make(m_water);
  ASSERT_TRUE(e->FishStrike(POINT3D(130.5f, -3, 80.5f, 1)));
  EXPECT_EQ(WaveAt(130.5f, 80.5f), 16);
  EXPECT_EQ(Plays(e, LWE::POOL_FISH_SPLASH), 1u);
  EXPECT_EQ(Plays(e, LWE::POOL_FISH_RINGS), 1u);
  EXPECT_EQ(DropsInUse(e), LWE::kStrikeDrops);
  // Drops past the pool's size: the rest of the fan is left out.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(e->FishStrike(POINT3D(130.5f, -3, 80.5f, 1)));
  // No walk comes between the strikes, so the drops of all five add up until the pool is full.
  // FishStrike still returns true when part of its fan is left out, unlike Bubbles below.
  EXPECT_EQ(DropsInUse(e), LWE::kDrops);

  const struct {
    int count, alive;
    bool ok;
  } bubbles[] = {{0, 0, true}, {-3, 0, true}, {5, 5, true}, {LWE::kBubbles + 50, LWE::kBubbles, false}};
  // The rows build on each other, as nothing walks between them. The last one finds 5 bubbles
  // already in use, so it can add only kBubbles - 5, which is why 5 is taken off. Its false means
  // that not all fitted, not that none were made.
  for (const auto& b : bubbles) {
    const int before = BubblesInUse(e);
    const bool ok = e->Bubbles(POINT3D(120, -10, 70, 1), b.count);
    EXPECT_EQ(ok, b.ok) << b.count;
    EXPECT_EQ(BubblesInUse(e) - before, b.alive - (b.count > LWE::kBubbles ? 5 : 0)) << b.count;
  }
}

TEST_F(LakeWaterEffectsTest, RefusesWhatItCannotUse) {
  const struct {
    const char* what;
    bool camera;
    float y, scale;
  } makes[] = {{"no camera", false, 0, 1}, {"NaN height", true, kNaN, 1}, {"infinite height", true, kInf, 1},
               {"zero scale", true, 0, 0}, {"negative scale", true, 0, -1}, {"NaN scale", true, 0, kNaN}};
  // Each row spoils one argument and keeps the others usable, so a refusal can be put down to that
  // argument.
  for (const auto& m : makes) {
    EXPECT_EQ(LWE::Create(nullptr, m.camera ? m_camera : nullptr, m_water, m.y, m.scale), nullptr) << m.what;
  }

  LWE* e = Make(m_water);
  const POINT3D bad[] = {POINT3D(kNaN, 0, 60, 1), POINT3D(110, kInf, 60, 1), POINT3D(110, 0, -kInf, 1)};
  const POINT3D good(110.5f, -2, 60.5f, 1);
  // Each point has one bad coordinate, x, y and z in turn, and LureMoved is tried with it at
  // either end.
  for (const POINT3D& p : bad) {
    EXPECT_FALSE(e->Touchdown(p, 1.0f));
    EXPECT_FALSE(e->FishStrike(p));
    EXPECT_FALSE(e->LureMoved(good, p));
    EXPECT_FALSE(e->LureMoved(p, good));
    EXPECT_FALSE(e->Bubbles(p, 4));
  }
  // A NaN speed is refused, whereas the touchdown test shows that finite speeds outside 0..1 are
  // clamped and accepted.
  EXPECT_FALSE(e->Touchdown(good, kNaN));
  // Returning false isn't enough: a refused call must leave no trace. The wave is read at the good
  // point because LureMoved was given it as one end, and a check made too late could have waved
  // there.
  for (int p = 0; p < LWE::POOL_NUM; ++p) EXPECT_EQ(Plays(e, static_cast<LWE::POOL>(p)), 0u) << "pool " << p;
  EXPECT_EQ(DropsInUse(e), 0);
  EXPECT_EQ(BubblesInUse(e), 0);
  EXPECT_EQ(WaveAt(110.5f, 60.5f), 0);

  // Without a surface the effects still play.
  LWE* dry = Make(nullptr);
  ASSERT_NE(dry, nullptr);
  // The null surface is a supported setup, not a refusal: calls return true and the pools play,
  // just with no water to wave.
  EXPECT_TRUE(dry->Touchdown(good, 1.0f));
  EXPECT_TRUE(dry->LureMoved(POINT3D(110, -2, 60, 1), good));
  EXPECT_EQ(Plays(dry, LWE::POOL_TOUCHDOWN_SPLASH), 1u);
}

class LakeWaterEffectsBareTest : public EffectFixture {};  // no common chunk loaded

TEST_F(LakeWaterEffectsBareTest, WithoutTheSharedChunkTheModelsAreLeftOutAndNothingBreaks) {
  LWE* e = LWE::Create(nullptr, m_camera, nullptr, 0.0f, 1.0f);
  ASSERT_NE(e, nullptr);
  // Models that can't be built are counted as missing and don't make Create fail, so callers still
  // get an object with pools.
  EXPECT_GT(e->GetPool(LWE::POOL_TOUCHDOWN_SPLASH)->GetMissingModels(), 0);
  EXPECT_TRUE(e->Touchdown(POINT3D(0, 0, 0, 1), 1.0f));
  EXPECT_TRUE(e->Bubbles(POINT3D(0, -5, 0, 1), 8));
  // Nothing is checked after this; the walks are there to run the effects' updates with their
  // models absent, and getting to the end is the test.
  Walk(30);
}

}  // namespace
