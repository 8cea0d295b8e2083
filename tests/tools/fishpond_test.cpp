// The fish pond the fishbite fuzz target plays its inputs on: a pond plays
// the same whatever ran before it in the process, fresh or on the kept
// set-up, even when its fish draw from the game's random sequence.
#include <gtest/gtest.h>

#include <cstdint>

#include "lib/fishpond.h"
#include "lib/keptcheck.h"
#include "stage/union/classes/unionchunkload.h"
#include "system/graphsetting.h"
#include "system/heap.h"
#include "system/random.h"
#include "system/unionresource.h"

namespace {

uint64_t FoldPondPoint(uint64_t h, const POINT3D& p) {
  const float v[3] = {p.x, p.y, p.z};
  return tools::FoldDigest(h, v, sizeof v);
}

// Two fish let down every sixth frame (each then draws its rest and its way
// off at random) while the lure creeps towards them; the digest of every
// frame's fish and orders.
uint64_t PlayLetDown(bool keep) {
  if (!keep) tools::FishPond::DropWorld();
  if (!tools::FishPond::WorldKept()) Heap::Clear();
  uint64_t h = tools::kDigestStart;
  {
    tools::FishPond pond(2, LK_POPPER_N, RK_UNWEIGHTED_RIG, /*keepChunk=*/true, keep);
    EXPECT_TRUE(pond.ok());
    if (!pond.ok()) return 0;
    pond.PlaceLure(POINT3D(0.0f, -14.0f, -12.0f, 1.0f));
    for (unsigned int frame = 0; frame < 30; ++frame) {
      const POINT3D at = pond.lure()->m_smpMeshFrame->t;
      if (!pond.lure()->m_bFishBiteLureFlag) pond.PlaceLure(POINT3D(at.x, at.y, at.z - 0.2f, 1.0f));
      if (frame % 6 == 5) pond.fish(frame / 6 % 2)->SetFishDisappointed2();
      pond.Frame();
      for (unsigned int k = 0; k < pond.size(); ++k) {
        h = FoldPondPoint(FoldPondPoint(h, pond.fish(k)->GetFishPosition()), pond.fish(k)->m_FishDirection);
        const auto order = pond.mind(k)->GetFishStatus().m_NowStatus;
        h = tools::FoldDigest(h, &order, sizeof order);
      }
    }
  }
  if (!tools::FishPond::WorldKept()) Heap::Clear();
  return h;
}

TEST(FishPond, APondPlaysTheSameWhateverDrewFromTheRandomSequenceBefore) {
  const uint64_t fresh = PlayLetDown(false);
  // Other draws between ponds (another stage, another pond's fish) move the
  // game's sequence on; a kept set-up does not start the engine again.
  for (const unsigned int draws : {0u, 1u, 7u}) {
    SCOPED_TRACE(draws);
    for (unsigned int i = 0; i < draws; ++i) Rand(16);
    EXPECT_EQ(PlayLetDown(false), fresh);
    for (unsigned int i = 0; i < draws; ++i) Rand(16);
    EXPECT_EQ(PlayLetDown(true), fresh);
    EXPECT_EQ(PlayLetDown(true), fresh);
  }
  tools::FishPond::DropWorld();
  Heap::Clear();
  // The ponds' chunk stays in the shared resource for the next pond; the
  // next test in this process must find none, as a fresh process does (a
  // fish creator without its own chunk took the pond's textures, built on a
  // heap emptied since).
  UnionResource::Instance()->Reset();
  UnionChunkLoad::Instance()->Reset();
  // The pond's screen mode too: the next test's pictures read its metrics.
  GraphSetting::SetScreenMode(SM_640x224_RGB32_Z24);
}

}  // namespace
