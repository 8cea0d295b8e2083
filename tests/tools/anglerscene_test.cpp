// The angler scene kept from one fuzz input to the next: every input on it
// plays as on a fresh scene (whatever row the inputs before it replaced),
// a replaced row is read from the input's bytes and the kept row is back
// afterwards, the angler's images of kept rows are made once and those of a
// lent row anew, and an input that leaves anything behind drops the scene.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "lib/anglerchunks.h"
#include "lib/anglerscene.h"
#include "lib/binderwriter.h"
#include "platform/arena.h"
#include "stage/union/human/humanchunkloader.h"
#include "stage/union/human/humanproc.h"
#include "stage/union/human/process/rodreelproc.h"
#include "system/meshframe.h"
#include "system/motionex.h"
#include "system/textureimage.h"
#include "system_davi/gamework.h"

namespace {

using tools::Bytes;

// The rows of models 0 and 4 (a man and a woman), in archive order.
std::vector<int> KeptSceneTwoModelsRows() {
  std::vector<int> rows = tools::AnglerScene::RowsOf(0);
  for (int row : tools::AnglerScene::RowsOf(4)) {
    bool listed = false;
    for (int r : rows) listed = listed || r == row;
    if (!listed) rows.push_back(row);
  }
  return rows;
}

std::shared_ptr<const Bytes> KeptSceneTwoModelsArchive() {
  std::vector<tools::BinderFile> files;
  for (int row : KeptSceneTwoModelsRows()) {
    files.push_back({s_aHumanChunkLabelTbl[row].m_pchChunkFileName, tools::AnglerChunkFile(row)});
  }
  return std::make_shared<const Bytes>(tools::WriteBinder(files));
}

// A patch of `size` bytes no block of the rows holds.
Bytes KeptScenePatch(std::size_t size) {
  Bytes patch(size);
  for (std::size_t i = 0; i < size; ++i) patch[i] = static_cast<uint8_t>(i * 13 + 7);
  return patch;
}

// Row `row`'s place in the archive of `rows` (which must list it).
std::size_t KeptSceneFileOf(const std::vector<int>& rows, int row) {
  std::size_t file = 0;
  while (rows[file] != row) ++file;
  return file;
}

struct KeptSceneInput {
  const char* name;
  unsigned int kind;
  int row;     // the row replaced, or -1
  int label;   // its block replaced
  Bytes patch;
};

// One input: the angler made, told to stand, cast and reel, 30 frames; the
// digest of every frame's step, body frames and rod point, and of the drawn
// list's size.
// With `byBlock` a kept scene lends the patched block alone (the fuzz
// targets' way), else it reads the patched row anew.
uint64_t PlayKeptSceneInput(tools::AnglerFuzzScenes& scenes, const std::vector<int>& archiveRows, const KeptSceneInput& in,
                   bool keep, bool byBlock = false) {
  std::size_t file = ~std::size_t{0};
  std::vector<tools::FilePiece> pieces;
  if (in.row >= 0) {
    for (std::size_t k = 0; k < archiveRows.size(); ++k) {
      if (archiveRows[k] == in.row) file = k;
    }
    pieces = tools::AnglerChunkFilePieces(in.row, in.label, in.patch.data(), in.patch.size());
  }
  tools::AnglerScene* scene =
      byBlock ? scenes.Begin(keep, tools::AnglerScene::RowsOf(in.kind), file, in.row, in.label, in.patch.data(),
                             in.patch.size())
              : scenes.Begin(keep, tools::AnglerScene::RowsOf(in.kind), file, in.row, std::move(pieces));
  EXPECT_NE(scene, nullptr);
  if (scene == nullptr) return 0;
  uint64_t d = tools::kDigestStart;
  HumanProc* h = scene->Make(in.kind, 3);
  EXPECT_NE(h, nullptr);
  if (h != nullptr) {
    for (int f = 0; f < 30; ++f) {
      if (f == 0) h->StandInit();
      if (f == 4) h->Cast(2);
      if (f == 12) h->Reeling(0.5f, -0.3f, true);
      scene->Frame();
      d = tools::FoldDigest(d, &h->m_nHumanStep, sizeof h->m_nHumanStep);
      for (const MotionEx* m : h->m_apBodyMEx) {
        const float c = m != nullptr ? m->GetFrameCtr() : -1.0f;
        d = tools::FoldDigest(d, &c, sizeof c);
      }
      const POINT3D p = h->GetRodPointPos();
      const float xyz[3] = {p.x, p.y, p.z};
      d = tools::FoldDigest(d, xyz, sizeof xyz);
    }
    const std::size_t drawn = scene->Draw();
    d = tools::FoldDigest(d, &drawn, sizeof drawn);
  }
  scenes.End();
  return d;
}

TEST(KeptAnglerScene, EveryInputPlaysAsOnAFreshScene) {
  const std::vector<int> rows = KeptSceneTwoModelsRows();
  tools::AnglerFuzzScenes scenes(KeptSceneTwoModelsArchive(), rows);
  Bytes halfMesh(600, 0x5A);
  const std::vector<KeptSceneInput> inputs = {
      {"man", 0, -1, 0, {}},
      {"woman", 4, -1, 0, {}},
      {"man, stand motion cut", 0, 6, 13, Bytes(48, 0)},
      {"man, body mesh garbled", 0, 0, 6, halfMesh},
      {"woman, skeleton cut", 4, 13, 0, Bytes(40, 0x11)},
      {"man, rod motion cut", 0, RodReelProc::kMotionRow, 0, Bytes(60, 0)},
      {"woman again", 4, -1, 0, {}},
  };
  std::vector<uint64_t> fresh;
  for (const KeptSceneInput& in : inputs) {
    SCOPED_TRACE(in.name);
    fresh.push_back(PlayKeptSceneInput(scenes, rows, in, false));
  }
  // Unpatched models differ from each other, so the digest sees the angler.
  EXPECT_NE(fresh[0], fresh[1]);
  EXPECT_EQ(fresh[1], fresh[6]);
  // Forwards, then backwards: each input after every other; the patched
  // row read anew, then only its block lent.
  for (int round = 0; round < 4; ++round) {
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      const std::size_t k = round % 2 == 0 ? i : inputs.size() - 1 - i;
      SCOPED_TRACE(testing::Message() << inputs[k].name << (round >= 2 ? ", block lent" : ", row lent"));
      EXPECT_EQ(PlayKeptSceneInput(scenes, rows, inputs[k], true, round >= 2), fresh[k]);
    }
  }
  EXPECT_EQ(scenes.keptBuilt(), 1u);
  GameWork::Instance()->Reset();
}

TEST(KeptAnglerScene, ALentRowReadsTheInputsBytesAndTheKeptRowComesBack) {
  const std::vector<int> rows = KeptSceneTwoModelsRows();
  tools::AnglerFuzzScenes scenes(KeptSceneTwoModelsArchive(), rows);
  tools::AnglerScene* scene = scenes.Begin(true, tools::AnglerScene::RowsOf(0), ~std::size_t{0}, -1, {});
  ASSERT_NE(scene, nullptr);
  HumanChunkLoader* l = GetHumanChunkLoader();
  const ChunkLoad2* kept = l->GetChunkLoadPtr(6);
  const void* block = kept->GetChunkData(13);
  ASSERT_NE(block, nullptr);
  const Bytes before(static_cast<const uint8_t*>(block), static_cast<const uint8_t*>(block) + kept->GetChunkDataSize(13));
  scenes.End();

  // Rows of different archive places, the same row twice, blocks of
  // different sizes (empty, one byte, across sectors).
  const struct {
    int row;
    int label;
    std::size_t size;
  } cases[] = {{6, 13, 48}, {6, 13, 0}, {0, 6, 5000}, {13, 0, 1}, {RodReelProc::kModelRow, 1, 3000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " label " << c.label << ", " << c.size << " bytes");
    const Bytes patch = KeptScenePatch(c.size);
    const std::size_t file = KeptSceneFileOf(rows, c.row);
    scene = scenes.Begin(true, tools::AnglerScene::RowsOf(0), file, c.row,
                         tools::AnglerChunkFilePieces(c.row, c.label, patch.data(), patch.size()));
    ASSERT_NE(scene, nullptr);
    const ChunkLoad2* lent = l->GetChunkLoadPtr(c.row);
    EXPECT_EQ(lent->GetChunkDataSize(static_cast<uint32_t>(c.label)), c.size);
    if (c.size > 0) {
      EXPECT_EQ(std::memcmp(lent->GetChunkData(static_cast<uint32_t>(c.label)), patch.data(), c.size), 0);
    }
    scenes.End();
    EXPECT_EQ(l->GetChunkLoadPtr(6), kept);
    EXPECT_EQ(kept->GetChunkData(13), block);
    EXPECT_EQ(std::memcmp(block, before.data(), before.size()), 0);
  }
  EXPECT_EQ(scenes.keptBuilt(), 1u);
}

TEST(KeptAnglerScene, AnInputThatLeavesAFrameBehindDropsTheScene) {
  const std::vector<int> rows = KeptSceneTwoModelsRows();
  tools::AnglerFuzzScenes scenes(KeptSceneTwoModelsArchive(), rows);
  tools::AnglerScene* scene = scenes.Begin(true, tools::AnglerScene::RowsOf(0), ~std::size_t{0}, -1, {});
  ASSERT_NE(scene, nullptr);
  ASSERT_NE(MeshFrame::Create(scene->camera(), nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL), nullptr);
  scenes.End();
  EXPECT_EQ(scenes.keptBuilt(), 1u);
  // The next input meets a scene built anew, not the one with the frame.
  ASSERT_NE(scenes.Begin(true, tools::AnglerScene::RowsOf(0), ~std::size_t{0}, -1, {}), nullptr);
  EXPECT_EQ(scenes.keptBuilt(), 2u);
  scenes.End();
  ASSERT_NE(scenes.Begin(true, tools::AnglerScene::RowsOf(0), ~std::size_t{0}, -1, {}), nullptr);
  EXPECT_EQ(scenes.keptBuilt(), 2u);
  scenes.End();
}

// The images of the rows an input does not lend are the kept ones (each
// used by the input's angler beside the scene's own reference); a lent
// row's angler makes his own from its blocks, leaving the kept images of
// that row unused; after either input every kept image is back to the
// scene's one reference, and one left with another drops the scene.
TEST(KeptAnglerScene, TheAnglersImagesAreKeptExceptALentRows) {
  const std::vector<int> rows = KeptSceneTwoModelsRows();
  tools::AnglerFuzzScenes scenes(KeptSceneTwoModelsArchive(), rows);
  tools::AnglerScene* scene = scenes.Begin(true, tools::AnglerScene::RowsOf(0), ~std::size_t{0}, -1, {});
  ASSERT_NE(scene, nullptr);
  const std::vector<TextureImage*> kept = scene->keptImages();
  ASSERT_FALSE(kept.empty());
  // Which kept images live in the man's body row (row 0).
  const ChunkLoad2* body = GetHumanChunkLoader()->GetChunkLoadPtr(0);
  auto inBody = [&](const TextureImage* image) {
    for (int i = 0; i < body->GetNumChunkData(); ++i) {
      if (body->GetChunkData(static_cast<uint32_t>(i)) == image->GetHeader()) return true;
    }
    return false;
  };
  std::size_t bodyImages = 0;
  for (const TextureImage* image : kept) {
    EXPECT_EQ(image->GetRefCount(), 1);
    bodyImages += inBody(image) ? 1 : 0;
  }
  ASSERT_GT(bodyImages, 0u);
  ASSERT_LT(bodyImages, kept.size());  // the rod's and the woman's are there too
  ASSERT_NE(scene->Make(0, 3), nullptr);
  std::size_t bodyUsed = 0;
  for (const TextureImage* image : kept) bodyUsed += inBody(image) && image->GetRefCount() > 1 ? 1 : 0;
  EXPECT_EQ(bodyUsed, bodyImages);
  scenes.End();

  // The body row lent (one mesh block garbled): his images come from its
  // blocks, not the kept ones.
  Bytes mesh(600, 0x5A);
  scene = scenes.Begin(true, tools::AnglerScene::RowsOf(0), 0, 0, tools::AnglerChunkFilePieces(0, 6, mesh.data(), mesh.size()));
  ASSERT_NE(scene, nullptr);
  ASSERT_NE(scene->Make(0, 3), nullptr);
  for (const TextureImage* image : kept) {
    if (inBody(image)) {
      EXPECT_EQ(image->GetRefCount(), 1);
    }
  }
  scenes.End();
  for (const TextureImage* image : scene->keptImages()) EXPECT_EQ(image->GetRefCount(), 1);
  EXPECT_EQ(scenes.keptBuilt(), 1u);

  // An input that keeps a reference of its own on a kept image.
  scene = scenes.Begin(true, tools::AnglerScene::RowsOf(0), ~std::size_t{0}, -1, {});
  ASSERT_NE(scene, nullptr);
  ASSERT_EQ(TextureImage::Create(kept[0]->GetHeader(), true, -1), kept[0]);
  scenes.End();
  ASSERT_NE(scenes.Begin(true, tools::AnglerScene::RowsOf(0), ~std::size_t{0}, -1, {}), nullptr);
  EXPECT_EQ(scenes.keptBuilt(), 2u);
  scenes.End();
  GameWork::Instance()->Reset();
}

// The first label of row `row` named as label `label` is.
int FirstOfItsName(int row, int label) {
  const HumanChunkLabel& t = s_aHumanChunkLabelTbl[row];
  for (int j = 0; j < label; ++j) {
    if (std::strcmp(t.m_pChunkLabel[j].m_lpszLabelName, t.m_pChunkLabel[label].m_lpszLabelName) == 0) return j;
  }
  return label;
}

// A lent block links as the loader links the row's file with that block
// replaced: every label of the row answers the same bytes and size either
// way (the replaced block's labels the input's bytes, a label whose name an
// earlier label has the earlier one's block), and after the input the kept
// row answers its own blocks again.
TEST(KeptAnglerScene, ALentBlockLinksAsTheRowsFileWithItReplaced) {
  const std::vector<int> rows = KeptSceneTwoModelsRows();
  tools::AnglerFuzzScenes scenes(KeptSceneTwoModelsArchive(), rows);
  using Entries = std::vector<std::pair<uint32_t, Bytes>>;
  const auto entries = [](int row) {
    Entries out;
    const ChunkLoad2* load = GetHumanChunkLoader()->GetChunkLoadPtr(row);
    if (load == nullptr) return out;
    for (int i = 0; i < load->GetNumChunkData(); ++i) {
      const auto* at = static_cast<const uint8_t*>(load->GetChunkData(static_cast<uint32_t>(i)));
      const uint32_t size = load->GetChunkDataSize(static_cast<uint32_t>(i));
      // In the engine's arena, as the loader's blocks are: the chip is
      // given their arena addresses.
      EXPECT_TRUE(at == nullptr || platform::Arena::Contains(at, size)) << "label " << i;
      out.push_back({size, at == nullptr ? Bytes{} : Bytes(at, at + size)});
    }
    return out;
  };
  ASSERT_NE(scenes.Begin(true, tools::AnglerScene::RowsOf(0), ~std::size_t{0}, -1, {}), nullptr);
  const Entries keptMotions = entries(6);
  scenes.End();
  ASSERT_FALSE(keptMotions.empty());

  struct Case {
    int row;
    int label;
    std::size_t size;
  };
  // Empty, one byte, across sectors; rows of both models and the rod's.
  std::vector<Case> cases = {{6, 13, 48}, {6, 13, 0}, {0, 6, 5000}, {13, 0, 1}, {RodReelProc::kModelRow, 1, 3000}};
  // Every label of the patchable rows that shares its name with an earlier
  // one (its own block is linked by none).
  for (int row : {0, 6, 12, 13, 67, RodReelProc::kModelRow, RodReelProc::kMotionRow}) {
    const HumanChunkLabel& t = s_aHumanChunkLabelTbl[row];
    for (int k = 0; k < t.m_nNumChunkData; ++k) {
      const int j = FirstOfItsName(row, k);
      if (j < k) {
        cases.push_back({row, k, 64});
        cases.push_back({row, j, 64});
      }
    }
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " label " << c.label << ", " << c.size << " bytes");
    const Bytes patch = KeptScenePatch(c.size);
    const std::size_t file = KeptSceneFileOf(rows, c.row);
    ASSERT_NE(scenes.Begin(false, rows, file, c.row, tools::AnglerChunkFilePieces(c.row, c.label, patch.data(), patch.size())),
              nullptr);
    const Entries read = entries(c.row);
    scenes.End();
    ASSERT_NE(scenes.Begin(true, tools::AnglerScene::RowsOf(0), ~std::size_t{0}, -1, {}), nullptr);
    const Entries kept = entries(c.row);
    scenes.End();
    ASSERT_NE(scenes.Begin(true, tools::AnglerScene::RowsOf(0), file, c.row, c.label, patch.data(), patch.size()),
              nullptr);
    const Entries lent = entries(c.row);
    scenes.End();
    // The labels the loader linked to the patch answer it; every other
    // one the kept block (whose image headers count the kept images, so
    // against the kept row, not the fresh load), of the size the loader
    // found.
    ASSERT_EQ(read.size(), kept.size());
    ASSERT_EQ(lent.size(), kept.size());
    std::size_t patched = 0;
    for (std::size_t k = 0; k < read.size(); ++k) {
      SCOPED_TRACE(testing::Message() << "label " << k);
      const bool isPatch = read[k].first == c.size && read[k].second == patch;
      patched += isPatch ? 1 : 0;
      EXPECT_EQ(lent[k], isPatch ? read[k] : kept[k]);
      EXPECT_EQ(lent[k].first, read[k].first);
    }
    EXPECT_EQ(patched > 0, c.label == FirstOfItsName(c.row, c.label));
    EXPECT_EQ(entries(6), keptMotions);
  }
  // Each fresh scene above dropped the kept one; it was built anew once a
  // case and never dropped by an input.
  EXPECT_EQ(scenes.keptBuilt(), cases.size() + 1);
  GameWork::Instance()->Reset();
}

}  // namespace
