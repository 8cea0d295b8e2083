// The chunk loaders hand out each block's size beside its data, and texture
// images and meshes made from loader data are checked against it: a block
// cut short (its header still claiming the whole image or model) is refused,
// its intact twin is made. (The sprite builder's side is in
// simplespritebuilder_blocksize_test.cpp: its header cannot share a unit
// with the material's.)
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/gfxsamples.h"
#include "lib/meshwriter.h"
#include "lib/texwriter.h"
#include "stage/union/classes/chunkload2.h"
#include "stage/union/classes/multigroundbuilder.h"
#include "stage/union/classes/unionchunkload.h"
#include "system/disc_fixture.h"
#include "system/graphics_testutil.h"
#include "system/bgmultimeshframe.h"
#include "system/camera.h"
#include "system/material.h"
#include "system/meshframe.h"
#include "system/mesh_testutil.h"
#include "system/unionresource.h"
#include "system_davi/lakebottomfogmesh.h"

namespace {

using testing_support::DiscFixture;
using tools::Bytes;

Bytes Sample(const std::vector<tools::GfxBlock>& blocks, const std::string& label) {
  for (const tools::GfxBlock& b : blocks) {
    if (b.label == label) return b.data;
  }
  ADD_FAILURE() << "no sample " << label;
  return {};
}

// The blocks of the test file, in label order; a missing label last.
enum : uint32_t { kTexOk, kTexCut, kPal, kMeshOk, kMeshCut, kMissing, kNumLabels };

// A file of the blocks above, and the shared area and table emptied.
class BlockFileTest : public DiscFixture {
 protected:
  BlockFileTest()
      : m_tex(Sample(tools::SampleTextureBlocks(), "TXT8")),
        m_texCut(tools::BreakTexImage(m_tex, tools::TexFault::kTruncated)),
        m_pal(Sample(tools::SampleTextureBlocks(), "PLT8")),
        m_mesh(Sample(tools::SampleMeshBlocks(), "MSLAKE")),
        m_meshCut(tools::BreakMeshImage(m_mesh, tools::MeshFault::kTruncated)),
        // The cut blocks are followed by others, so a reader trusting their
        // headers would run on into the next block rather than off the image.
        m_file(tools::ChunkWriter()
                   .Add("TEXOK", m_tex)
                   .Add("TEXCUT", m_texCut)
                   .Add("PAL", m_pal)
                   .Add("MESHOK", m_mesh)
                   .Add("MESHCUT", m_meshCut)
                   .Build()) {}
  void SetUp() override {
    DiscFixture::SetUp();
    UnionResource::Instance()->Reset();
    UnionChunkLoad::Instance()->Reset();
  }
  void TearDown() override {
    UnionResource::Instance()->Reset();
    UnionChunkLoad::Instance()->Reset();
    DiscFixture::TearDown();
  }

  Bytes m_tex, m_texCut, m_pal, m_mesh, m_meshCut, m_file;
  static constexpr CHUNKLABEL kLabels[kNumLabels] = {{"TEXOK", CT_TEX},   {"TEXCUT", CT_TEX},
                                                     {"PAL", CT_PAL},     {"MESHOK", CT_MESH},
                                                     {"MESHCUT", CT_MESH}, {"NOSUCH", CT_MESH}};
};

// With the renderer's per-stage state, for images and meshes.
class BlockSizeTest : public BlockFileTest {
 protected:
  void SetUp() override {
    BlockFileTest::SetUp();
    meshtest::StageStart();
    LakeBottomFogMesh::ResetScroll();
  }
  void TearDown() override {
    meshtest::StageEnd();
    BlockFileTest::TearDown();
  }

  gfxtest::Lists m_lists;  // the display list and scratchpad images are built on

  // The data sizes each label's block was written with.
  std::vector<uint32_t> WrittenSizes() const {
    return {static_cast<uint32_t>(m_tex.size()), static_cast<uint32_t>(m_texCut.size()),
            static_cast<uint32_t>(m_pal.size()),  static_cast<uint32_t>(m_mesh.size()),
            static_cast<uint32_t>(m_meshCut.size()), 0};
  }

  // Makes an image and a mesh from each label through `data` / `size`, and
  // checks that the intact ones are made and the cut ones refused.
  template <class Data, class Size>
  void ExpectOnlyIntactBlocksMade(Data data, Size size, const char* loader) {
    SCOPED_TRACE(loader);
    const std::vector<uint32_t> sizes = WrittenSizes();
    for (uint32_t i = 0; i < kNumLabels; ++i) EXPECT_EQ(size(i), sizes[i]) << "label " << i;
    EXPECT_EQ(size(kNumLabels), 0u) << "past the label list";

    auto* texCut = static_cast<TEXTUREIMAGEHEADER*>(data(kTexCut));
    ASSERT_NE(texCut, nullptr);
    // The cut image is consistent in itself: only its block tells it apart.
    ASSERT_EQ(TextureImage::CheckHeader(texCut), TexCheck::kOk);
    EXPECT_EQ(TextureImage::Create(texCut, size(kTexCut), true, -1), nullptr);
    EXPECT_EQ(texCut->m_nRefCount, 0);

    TextureImage* image =
        TextureImage::Create(static_cast<TEXTUREIMAGEHEADER*>(data(kTexOk)), size(kTexOk), true, -1);
    TextureImage* palette =
        TextureImage::Create(static_cast<TEXTUREIMAGEHEADER*>(data(kPal)), size(kPal), true, -1);
    ASSERT_NE(image, nullptr);
    ASSERT_NE(palette, nullptr);

    Material* mat = Material::Create();
    Mesh* ok = Mesh::Create(static_cast<MESHHEADER*>(data(kMeshOk)), size(kMeshOk), mat, 0xE);
    Mesh* cut = Mesh::Create(static_cast<MESHHEADER*>(data(kMeshCut)), size(kMeshCut), mat, 0xE);
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(cut, nullptr);  // made (callers never test for null) but not drawn
    EXPECT_TRUE(ok->IsDrawable());
    EXPECT_FALSE(cut->IsDrawable());
    EXPECT_EQ(Mesh::CheckHeader(static_cast<MESHHEADER*>(data(kMeshCut)), size(kMeshCut)),
              MeshCheck::kTagPastBlock);

    EXPECT_TRUE(Mesh::Destroy(ok));
    EXPECT_TRUE(Mesh::Destroy(cut));
    Material::Destroy(mat);
    EXPECT_TRUE(TextureImage::Destroy(image));
    EXPECT_TRUE(TextureImage::Destroy(palette));
  }
};

template <class Loader>
int LoadFrames(Loader* load) {
  for (int frame = 0; frame < 10000; ++frame) {
    if (load->LoadChunkData()) return frame + 1;
    CdvdFile::Drive();
  }
  return -1;
}

TEST_F(BlockSizeTest, SceneLoadersRefuseCutImagesAndMeshes) {
  InsertDiscWithArchive({{"BLOCKS.CHK", m_file}});
  ChunkLoad* load = new ChunkLoad();
  load->SetChunkLoadInfo("BLOCKS.CHK", kNumLabels, kLabels);
  EXPECT_EQ(load->GetChunkDataSize(0), 0u) << "nothing linked yet";
  ASSERT_GT(LoadFrames(load), 0);
  ExpectOnlyIntactBlocksMade([&](uint32_t i) { return load->GetChunkData(i); },
                             [&](uint32_t i) { return load->GetChunkDataSize(i); }, "ChunkLoad");
  ChunkLoad::Destroy(load);

  ChunkLoad2* load2 = ChunkLoad2::Create();
  load2->SetChunkLoadInfo("BLOCKS.CHK", kNumLabels, kLabels);
  ASSERT_GT(LoadFrames(load2), 0);
  ExpectOnlyIntactBlocksMade([&](uint32_t i) { return load2->GetChunkData(i); },
                             [&](uint32_t i) { return load2->GetChunkDataSize(i); }, "ChunkLoad2");
  ChunkLoad2::Destroy(load2);
}

TEST_F(BlockSizeTest, SharedBlocksRefuseCutImagesAndMeshes) {
  UnionResource* res = UnionResource::Instance();
  uint8_t* block = res->ReserveResource(static_cast<int>(m_file.size()));
  ASSERT_NE(block, nullptr);
  std::memcpy(block, m_file.data(), m_file.size());
  uint32_t size = 1;
  EXPECT_EQ(res->Query("NOSUCH", 0, &size), nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_NE(res->Query("PAL", 0, &size), nullptr);
  EXPECT_EQ(size, m_pal.size());

  UnionChunkLoad* ucl = UnionChunkLoad::Instance();
  ASSERT_TRUE(ucl->SetChunkLoadInfo(UnionChunkLoad::UCK_COMMON, kNumLabels, kLabels));
  const auto common = UnionChunkLoad::UCK_COMMON;
  ExpectOnlyIntactBlocksMade([&](uint32_t i) { return ucl->GetChunkData(common, i); },
                             [&](uint32_t i) { return ucl->GetChunkDataSize(common, i); }, "UnionChunkLoad");
  EXPECT_EQ(ucl->GetChunkDataSize(UnionChunkLoad::UCK_SIGNBOARD, 0), 0u) << "a kind with no run";
  EXPECT_EQ(ucl->GetChunkDataSize(UnionChunkLoad::MAX_NUM_UNIONCHUNKKIND, 0), 0u);
}

TEST_F(BlockSizeTest, LakeBedTakesTheSharedScrollImageOnlyWhenItsBlockHoldsIt) {
  struct Case {
    const char* texture;
    bool made;
  };
  const Case cases[] = {{"TEXOK", true}, {"TEXCUT", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.texture);
    UnionResource::Instance()->Reset();
    UnionChunkLoad::Instance()->Reset();
    uint8_t* block = UnionResource::Instance()->ReserveResource(static_cast<int>(m_file.size()));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, m_file.data(), m_file.size());
    std::vector<CHUNKLABEL> labels(LakeBottomFogMesh::kScrollPaletteIndex + 1, CHUNKLABEL{"NOSUCH", CT_BIN});
    labels[LakeBottomFogMesh::kScrollTextureIndex] = {c.texture, CT_TEX};
    labels[LakeBottomFogMesh::kScrollPaletteIndex] = {"PAL", CT_PAL};
    ASSERT_TRUE(UnionChunkLoad::Instance()->SetChunkLoadInfo(UnionChunkLoad::UCK_COMMON,
                                                             static_cast<int>(labels.size()), labels.data()));

    meshtest::ArenaBlock lakeBlock(m_mesh);
    meshtest::ArenaBlock ownTex(Sample(tools::SampleTextureBlocks(), "TXCT32"));
    TextureImage* own = TextureImage::Create(ownTex.tex(), ownTex.size(), true, -1);
    Texture* texture = Texture::Create(own, nullptr);
    Material* mat = Material::Create();
    mat->SetTexture(texture);
    LakeBottomFogMesh* lake = LakeBottomFogMesh::Create(lakeBlock.mesh(), lakeBlock.size(), mat, 0x80000E);
    ASSERT_TRUE(lake->IsDrawable());
    EXPECT_EQ(lake->m_pTm != nullptr, c.made);
    EXPECT_NE(lake->m_pPm, nullptr);
    MultiTexture* mt = mat->GetTexture()->GetMultiTexture();
    ASSERT_NE(mt, nullptr);
    EXPECT_EQ(mt->GetTextureImage(1), lake->m_pTm);
    FogMesh::Destroy(lake);
    Material::Destroy(mat);
    Texture::Destroy(texture);
    TextureImage::Destroy(own);
  }
}

// The multi-ground builder over chunk loaders: labels resolved in the model
// or the texture loader, the mesh kind the attributes ask for, the sizes
// passed on (a cut mesh is made but not drawn), refused entries left empty.
TEST_F(BlockSizeTest, TheMultiGroundBuilderBuildsFromChunkLabels) {
  InsertDiscWithArchive({{"BLOCKS.CHK", m_file}});
  ChunkLoad* mod = new ChunkLoad();
  mod->SetChunkLoadInfo("BLOCKS.CHK", kNumLabels, kLabels);
  ASSERT_GT(LoadFrames(mod), 0);
  ChunkLoad* tex = new ChunkLoad();
  tex->SetChunkLoadInfo("BLOCKS.CHK", kNumLabels, kLabels);
  ASSERT_GT(LoadFrames(tex), 0);
  Camera::Init();
  MeshFrame::Reserve(4096);
  const ChunkMGroundInfo info[] = {
      {1, MGIA_LIGHTON | MGIA_ENABLECLIP, {0, 0, 0, 0}, {kTexOk}, {kPal}, kMeshOk},
      {2, MGIA_MULTITEXTURE | MGIA_LIGHTON | MGIA_ENABLECLIP | MGIA_2TEXCASCADE | MGIA_CLAMP, {1, 0, 0, 0},
       {kTexOk, kTexOk}, {kPal, kPal}, kMeshOk},
      {1, MGIA_LAKEBOTTOM | MGIA_2TEXCASCADE | MGIA_DISABLEWORLDCULL, {0, 0, 0, 0}, {kTexOk}, {kPal}, kMeshOk},
      {1, MGIA_DISABLEFOG | MGIA_ENABLEVERTEXCOLOR, {0, 0, 0, 0}, {kTexOk}, {kPal}, kMeshCut},
      {1, MGIA_NONE, {0, 0, 0, 0}, {kTexOk}, {kPal}, kMissing},
      {0, MGIA_NONE, {0, 0, 0, 0}, {kTexOk}, {kPal}, kMeshOk},
  };
  const MultiGroundInfo resolved = MultiGroundBuilder::GetMultiGroundInfo(mod, tex, &info[1]);
  EXPECT_EQ(resolved.m_lpTexData[0], tex->GetTextureImageHeader(kTexOk)) << "from the texture loader";
  EXPECT_EQ(resolved.m_lpTexData[1], mod->GetTextureImageHeader(kTexOk));
  EXPECT_EQ(resolved.m_nMeshSize, m_mesh.size());

  MultiGroundBuilder* b = MultiGroundBuilder::Create();
  ASSERT_TRUE(b->Build(mod, tex, info, 6, Camera::m_lpRootCamera, nullptr));
  EXPECT_EQ(b->GetRefusedCount(), 2u);
  BGMultiMeshFrame* bg = b->GetMeshFrame()->GetBGMultiMeshFrame();
  ASSERT_NE(bg, nullptr);
  EXPECT_EQ(bg->m_bWorldCull, 0);
  EXPECT_EQ(bg->GetMesh(0)->GetKind(), Mesh::MK_FOGMESH);
  EXPECT_EQ(bg->GetMesh(1)->GetKind(), Mesh::MK_LAKEMULTITEXFOGMESH);
  EXPECT_EQ(b->GetModel(1).m_lpMaterial->m_nLapModeS, WRAP_CLAMP);
  EXPECT_EQ(bg->GetMesh(2)->GetKind(), Mesh::MK_LAKEBOTTOMFOGMESH) << "lake bottom wins over the cascade";
  EXPECT_EQ(bg->GetMesh(3)->GetKind(), Mesh::MK_MESH);
  EXPECT_FALSE(bg->GetMesh(3)->IsDrawable()) << "the cut block";
  EXPECT_EQ(b->GetModel(3).m_lpMaterial->m_color.r, 64);
  EXPECT_EQ(bg->GetMesh(4), nullptr);
  EXPECT_EQ(bg->GetMesh(5), nullptr);
  EXPECT_TRUE(b->Enable(2, false));
  EXPECT_FALSE(b->Enable(6, false));
  MultiGroundBuilder::Destroy(b);
  EXPECT_EQ(MeshFrame::GetRoot()->m_lpChild, nullptr);
  EXPECT_EQ(Mesh::GetRootList()->m_lpNext, Mesh::GetRootList());
  MeshFrame::Release();
  Camera::Exit();
  ChunkLoad::Destroy(tex);
  ChunkLoad::Destroy(mod);
}

}  // namespace
