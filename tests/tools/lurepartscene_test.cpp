// The lure part scene the lureparts fuzz target plays its inputs on: a scene
// on the kept stage plays as one on a fresh stage, whatever scenes ran on
// the stage before it, and gives the stage back as it found it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lib/keptcheck.h"
#include "lib/lurechunks.h"
#include "lib/lurepartscene.h"
#include "stage/union/classes/lurechunklabel.h"

namespace {

struct PartCase {
  const char* name;
  unsigned int model;
  unsigned int label;  // 0xFF: the model's file as built
  tools::Bytes block;
};

// Twelve frames of every step, each frame's move, kind and rod action from
// the frame number; the digest of every frame's parts and effect plays.
uint64_t PlayPartCase(const PartCase& c, bool keep) {
  if (!keep) tools::LurePartScene::DropStage();
  uint64_t h = tools::kDigestStart;
  tools::LurePartScene scene(c.model, tools::LureArchive(c.model, c.label, c.block), false, keep);
  const uint64_t made = scene.ok() ? 1 : 0;
  h = tools::FoldDigest(h, &made, sizeof made);
  for (unsigned int frame = 0; frame < 12 && scene.ok(); ++frame) {
    const float dx = static_cast<float>(frame % 5) * 0.3f - 0.6f;
    scene.Step(POINT3D(dx, frame % 3 == 0 ? -0.4f : 0.1f, 0.25f, 1.0f), frame % 10, frame % 4 == 1);
    h = scene.Digest(h);
  }
  return h;
}

TEST(KeptLureStage, EveryScenePlaysAsOnAFreshStageAndTheStageStaysKept) {
  tools::Bytes hook = tools::LureChunkBlock(0, 10);
  tools::Bytes spin = tools::LureChunkBlock(16, 20);
  spin.resize(spin.size() / 2);
  tools::Bytes joint = tools::LureChunkBlock(0, 14);
  joint.resize(40);
  tools::Bytes mesh = tools::LureChunkBlock(0, 0);
  mesh.resize(mesh.size() / 3);
  // Surface lures that play effects, a rigged soft bait, broken part
  // blocks, and a lure whose body mesh is cut (refused or built without it).
  const std::vector<PartCase> cases = {
      {"popper", 0, 0xFF, {}},
      {"buzz bait", 15, 0xFF, {}},
      {"double swisher", 16, 0xFF, {}},
      {"rigged soft bait", 48, 0xFF, {}},
      {"hook mesh is a palette", 0, 8, hook},
      {"blade spin cut short", 16, 20, spin},
      {"part joint cut", 0, 14, joint},
      {"body mesh cut", 0, 0, mesh},
  };
  std::vector<uint64_t> fresh;
  for (const PartCase& c : cases) fresh.push_back(PlayPartCase(c, false));
  EXPECT_FALSE(tools::LurePartScene::StageKept());
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const PartCase& c = cases[round == 0 ? i : cases.size() - 1 - i];
      EXPECT_EQ(PlayPartCase(c, true), fresh[round == 0 ? i : cases.size() - 1 - i]) << c.name << " round " << round;
      EXPECT_TRUE(tools::LurePartScene::StageKept()) << c.name << " dropped the stage";
    }
  }
  tools::LurePartScene::DropStage();
  EXPECT_FALSE(tools::LurePartScene::StageKept());
}

}  // namespace
