// The lure chunk files the disc carries and the model built from them: the
// shared label lists, every file building its model, motion and outline,
// the material status and colour pairs, and the broken files that must
// leave no lure.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "lib/lurechunks.h"
#include "stage/union/classes/chunkload.h"
#include "stage/union/classes/lurechunklabel.h"
#include "stage/union/classes/luremodelcreator.h"
#include "stage/union/classes/lureoutline.h"
#include "system/disc_fixture.h"
#include "system/fogmesh.h"
#include "system/graphics_testutil.h"
#include "system/heap.h"
#include "system/material.h"
#include "system/mesh_testutil.h"
#include "system/motion.h"
#include "system/textureimage.h"

#include "stage/union/lure/lureparts_fixture.h"

namespace {

// A model's lure and rig kinds (the natural colour of the pair).
using lureparts_test::LureOf;
using lureparts_test::RigOf;

TEST(LureChunkLabelTest, ListsFollowTheModelTables) {
  // Model 0's first nine labels, typed as the model list types them:
  // "POP005" is a motion there, though the popper's hook row reads the same
  // block as its mesh (kinds only document a label).
  const CHUNKLABEL* pop = LureModelCreator::GetLureChunkLabel(LK_POPPER_A, RK_UNWEIGHTED_RIG);
  ASSERT_NE(pop, nullptr);
  const struct {
    const char* name;
    CHUNKTYPE kind;
  } first[9] = {{"POP001", CT_MESH},      {"TEX001", CT_TEX},    {"PAL001", CT_TEX},
                {"TEX002", CT_TEX},       {"PAL002", CT_TEX},    {"POP002", CT_JOINTINFO},
                {"POP003", CT_MOTION},    {"POP004", CT_MOTION}, {"POP005", CT_MOTION}};
  for (int i = 0; i < 9; ++i) {
    EXPECT_STREQ(pop[i].m_lpszLabelName, first[i].name) << i;
    EXPECT_EQ(pop[i].m_nType, first[i].kind) << i;
  }
  EXPECT_EQ(LureModelCreator::GetLureChunkLabel(LK_POPPER_N, RK_TEXAS_RIG), nullptr);

  for (unsigned int m = 0; m < lurechunk::kModelNum; ++m) {
    SCOPED_TRACE(m);
    const CHUNKLABEL* l = LureModelCreator::GetLureChunkLabel(LureOf(m), RigOf(m));
    const unsigned int num = LureModelCreator::GetLureChunkLabelNum(LureOf(m), RigOf(m));
    ASSERT_NE(l, nullptr);
    std::set<std::string> names;
    for (unsigned int i = 0; i < num; ++i) {
      EXPECT_LE(std::string(l[i].m_lpszLabelName).size(), 8u);
      names.insert(l[i].m_lpszLabelName);
    }
    EXPECT_EQ(names.size(), num) << "label names repeat";
    EXPECT_EQ(l[0].m_nType, CT_MESH);
    const uint32_t joint = lurechunk::s_nLureJointInfo_LABEL[m];
    EXPECT_EQ(l[joint].m_nType, CT_JOINTINFO);
    for (const LURE_MOTION_TBL& e : lurechunk::s_LureMotionTbl[m]) {
      if (e.m_nLabel != 0) {
        EXPECT_EQ(l[e.m_nLabel].m_nType, CT_MOTION) << e.m_nLabel;
      }
    }
    EXPECT_LT(static_cast<unsigned int>(lurechunk::LureLastMotionLabel(m)), num);
    // The default images name a texture then its palette, below the joint.
    const uint32_t* d = lurechunk::LureChunkDefaultLabel(m);
    EXPECT_EQ(d[0], 0u);
    for (unsigned int e : {1u, 3u, 5u, 7u, 9u, 13u}) {
      EXPECT_LT(d[e + 1], joint);
      EXPECT_EQ(std::string(l[d[e]].m_lpszLabelName).substr(0, 3), "TEX") << e;
      EXPECT_EQ(std::string(l[d[e + 1]].m_lpszLabelName).substr(0, 3), "PAL") << e;
    }
    EXPECT_EQ(d[17], (m == 15 || m == 16 || m == 18) ? 22u : 6u);
  }
}

class LureFilesTest : public testing_support::DiscFixture {
 protected:
  void SetUp() override {
    DiscFixture::SetUp();
    Heap::Clear();
    Motion::ClearFrameDataCache();
    meshtest::StageStart();
  }
  void TearDown() override {
    if (m_load != nullptr) ChunkLoad::Destroy(m_load);
    meshtest::StageEnd();
    Motion::ClearFrameDataCache();
    Heap::Clear();
    DiscFixture::TearDown();
  }
  // Loads the archived file `name` with model m's labels (the disc is
  // inserted once a test: all files first).
  ChunkLoad* Load(unsigned int m, const char* name) {
    if (m_load != nullptr) ChunkLoad::Destroy(m_load);
    m_load = new ChunkLoad();
    m_load->SetChunkLoadInfo(name, static_cast<int>(LureModelCreator::GetLureChunkLabelNum(LureOf(m), RigOf(m))),
                             LureModelCreator::GetLureChunkLabel(LureOf(m), RigOf(m)));
    EXPECT_GE(DriveUntil([&] { return m_load->LoadChunkData(); }), 0);
    return m_load;
  }
  static LureModelCreator* Make(unsigned int m, ChunkLoad* load, LURE_KIND kind) {
    return LureModelCreator::Create(kind, RigOf(m), load, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u);
  }
  gfxtest::Lists m_lists;  // the display lists the images upload through
  ChunkLoad* m_load = nullptr;
};

TEST_F(LureFilesTest, EveryDiscFileBuildsModelMotionAndOutline) {
  std::vector<tools::BinderFile> files;
  tools::AddLureChunkFiles(files);
  InsertDiscWithArchive(files);
  for (unsigned int m = 0; m < lurechunk::kModelNum; ++m) {
    SCOPED_TRACE(m);
    ChunkLoad* load = Load(m, LureModelCreator::GetLureChunkFileName(LureOf(m), RigOf(m)));
    LureModelCreator* c = Make(m, load, LureOf(m));
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->GetLureMesh(), nullptr);
    EXPECT_TRUE(c->GetLureMesh()->IsDrawable());
    EXPECT_TRUE(c->GetSelectLureMesh()->IsDrawable());
    // Status 22 sets cascade bits 0x02, 0x04 and 0x10; 6 sets 0x02, 0x04.
    const uint16_t bits = (m == 15 || m == 16 || m == 18) ? 0x16 : 0x06;
    EXPECT_EQ(c->GetMaterialStatus(), bits);
    EXPECT_EQ(c->GetCascadeMaterial()->m_nStatus & 0x1F, bits);
    EXPECT_EQ(c->GetSelectLureCascadeMaterial()->m_nStatus & 0x1F, bits);
    EXPECT_EQ(c->GetCascadeMaterial()->GetMaterialStage(0), c->GetMaterialStage());
    // Every motion the model's table names plays on its skeleton.
    const uint32_t joint = lurechunk::s_nLureJointInfo_LABEL[m];
    for (const LURE_MOTION_TBL& e : lurechunk::s_LureMotionTbl[m]) {
      if (e.m_nLabel == 0) continue;
      const auto l = static_cast<uint32_t>(e.m_nLabel);
      Motion* motion = Motion::Create(load->GetJointInfo(joint), load->GetChunkDataSize(joint),
                                      load->GetMotionData(l), load->GetChunkDataSize(l));
      EXPECT_NE(motion, nullptr) << l;
      delete motion;
    }
    // The outline from the creator's table.
    LureOutline* outline = LureOutline::Create();
    ASSERT_NE(outline, nullptr);
    const LureModelCreator::LURE_OUTLINE_POINT p = c->GetLureOutlinePoint();
    outline->SetRectangular(p.m_front_point, p.m_back_point, p.m_foot_point);
    LureOutline::Destroy(outline);
    LureModelCreator::Destroy(c);
  }
}

TEST_F(LureFilesTest, ANewLureShowsItsSecondColourAndTwoChangesRestoreIt) {
  InsertDiscWithArchive({{"LURJFMIN.CHK", tools::LureChunkFile(5)}});
  ChunkLoad* load = Load(5, "LURJFMIN.CHK");
  LureModelCreator* c = Make(5, load, LK_FLOATING_MINNOW_N);
  ASSERT_NE(c, nullptr);
  auto shown = [&] { return c->GetMaterialStage()->GetCommand(0).m_lpTextureImage; };
  auto shownPal = [&] { return c->GetMaterialStage()->GetCommand(0).m_lpPaletteImage; };
  EXPECT_FALSE(c->IsNaturalColor());
  EXPECT_EQ(shown(), c->GetColorTextureImage(LureModelCreator::kColorSecond));
  EXPECT_EQ(shownPal(), c->GetColorPaletteImage(LureModelCreator::kColorSecond));
  EXPECT_NE(shownPal(), c->GetColorPaletteImage(LureModelCreator::kColorNatural));
  c->ChangeColor();
  EXPECT_EQ(shownPal(), c->GetColorPaletteImage(LureModelCreator::kColorNatural));
  c->ChangeColor();
  EXPECT_EQ(shownPal(), c->GetColorPaletteImage(LureModelCreator::kColorSecond));
  // The alpha command: A source, B destination, C 2, D destination, FIX 128.
  const MaterialStage::Command& alpha = c->GetMaterialStage()->GetCommand(1);
  EXPECT_EQ(alpha.m_gsRegAddress, GSRA_ALPHA_1);
  EXPECT_EQ(alpha.m_gsCommand, 0x64ull | 128ull << 32);
  EXPECT_EQ(c->GetMaterialStage()->m_nCommandTail, 2u);
  LureModelCreator::Destroy(c);
}

TEST_F(LureFilesTest, BrokenFilesLeaveNoLure) {
  // Each broken variant under a name of its own, read with its model's labels.
  struct Case {
    unsigned int model;
    std::string name, file;
  };
  std::vector<Case> cases;
  std::vector<tools::BinderFile> files = {{"LURJPOP.CHK", tools::LureChunkFile(0)}};
  for (unsigned int m : {0u, 15u, 48u}) {
    for (const tools::BrokenLureChunk& b : tools::BrokenLureChunks(static_cast<int>(m))) {
      if (b.name == "file cut in half") continue;  // the loader's own refusal
      const std::string file = "BRK" + std::to_string(cases.size()) + ".CHK";
      cases.push_back({m, b.name, file});
      files.push_back({file, b.file});
    }
  }
  InsertDiscWithArchive(files);
  for (const Case& k : cases) {
    {
      const unsigned int m = k.model;
      SCOPED_TRACE(std::to_string(m) + ": " + k.name);
      ChunkLoad* load = Load(m, k.file.c_str());
      LureModelCreator* c = Make(m, load, LureOf(m));
      EXPECT_EQ(c, nullptr);
      LureModelCreator::Destroy(c);
    }
  }
  // A label outside the model's list is refused too.
  ChunkLoad* load = Load(0, "LURJPOP.CHK");
  EXPECT_EQ(LureModelCreator::Create(LK_POPPER_N, RK_UNWEIGHTED_RIG, load, 40, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u,
                                     ~0u),
            nullptr);
}

}  // namespace
