// The lure's lake kept from one world to the next (what the lurestep fuzz
// target keeps across inputs): a world on a kept lake plays every frame as
// on a fresh lake, whatever worlds stood on it before, and gives back every
// block of the engine heap it took.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "lib/bytes.h"
#include "lib/keptcheck.h"
#include "lib/lurestepworld.h"
#include "stage/union/process/lureoperatorproc.h"
#include "system/heap.h"
#include "system/random.h"

namespace {

uint64_t FoldLakePoint(uint64_t h, const POINT3D& p) {
  const float v[3] = {p.x, p.y, p.z};
  return tools::FoldDigest(h, v, sizeof v);
}

// Up to 40 frames of the input's bytes on `lake` (a fresh one when null);
// the digest of every frame's lure, rig, sinker and appeal, or of ok()
// alone for a refused lure.
uint64_t PlayOnLake(tools::LureLake* lake, const tools::Bytes& in) {
  SetRandState(0x2468ACE1u);
  const auto lure = static_cast<LURE_KIND>(in[0] % 48);
  const auto rig = static_cast<RIG_KIND>(in[1] % 6);
  const POINT3D start(990.0f, 10.0f, 300.0f);
  auto world = lake != nullptr ? std::make_unique<tools::LureStepWorld>(*lake, lure, rig, start)
                               : std::make_unique<tools::LureStepWorld>(lure, rig, start);
  const uint8_t ok = world->ok() ? 1 : 0;
  uint64_t h = tools::FoldDigest(tools::kDigestStart, &ok, 1);
  if (!world->ok()) return h;
  for (std::size_t i = 2, n = 0; i + 4 <= in.size() && n < 40; i += 4, ++n) {
    world->FrameFromBytes(in.data() + i);
    const LureOperatorProc* op = world->lure();
    h = FoldLakePoint(h, op->m_smpMeshFrame->t);
    h = FoldLakePoint(h, op->m_LureTargetPos);
    h = FoldLakePoint(h, op->m_SinkerTargetPos);
    if (op->m_smpRigMeshFrame != nullptr) h = FoldLakePoint(h, op->m_smpRigMeshFrame->t);
    const float appeal = op->m_fLureAppealValue;
    h = tools::FoldDigest(h, &appeal, sizeof appeal);
  }
  return h;
}

TEST(LureLakeKept, EveryWorldPlaysAsOnAFreshLakeAndGivesItsBlocksBack) {
  // The fuzz seeds (a minnow reeled in, a worm on the Texas rig twitched,
  // a drop shot on the bed, a refused hard bait on a rig) and two rigs they
  // leave out, each pulled hard along the bed with the line let out.
  std::vector<std::pair<std::string, tools::Bytes>> inputs = tools::LureStepSeeds();
  for (const auto& [name, lure, rig] :
       {std::tuple<const char*, uint8_t, uint8_t>{"carolina", LK_GRUB_N, RK_CAROLINA_RIG},
        std::tuple<const char*, uint8_t, uint8_t>{"jighead", LK_GRUB_N, RK_JIGHEAD_RIG}}) {
    tools::Bytes b = {lure, rig};
    for (int f = 0; f < 40; ++f) {
      for (uint8_t v : {uint8_t(f % 3 == 0 ? 100 : 64), uint8_t(20), uint8_t(110), uint8_t(0x91 | (f % 7 == 0 ? 2 : 0))}) {
        b.push_back(v);
      }
    }
    inputs.emplace_back(name, std::move(b));
  }
  std::vector<uint64_t> fresh;
  for (const auto& in : inputs) {
    Heap::Clear();
    fresh.push_back(PlayOnLake(nullptr, in.second));
    Heap::Clear();
  }
  Heap::Clear();
  {
    tools::LureLake lake;
    ASSERT_TRUE(lake.ok());
    const std::size_t kept = Heap::InUse();
    for (int round = 0; round < 2; ++round) {
      for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::size_t k = round == 0 ? i : inputs.size() - 1 - i;
        EXPECT_EQ(PlayOnLake(&lake, inputs[k].second), fresh[k]) << inputs[k].first << " round " << round;
        EXPECT_EQ(Heap::InUse(), kept) << inputs[k].first << " round " << round;
      }
    }
  }
  Heap::Clear();
}

}  // namespace
