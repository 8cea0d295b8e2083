// The model builders: the mesh format and material state an attribute word
// asks for, the scenery built from a GroundInfo table (placements in
// degrees, multi-texture models, refused entries, the caller's table left
// alone) and one simple model, each released whole by Crash or the
// destructor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "graphics_testutil.h"
#include "lib/gfxsamples.h"
#include "lib/meshwriter.h"
#include "mesh_testutil.h"
#include "platform/gs/vuprograms/meshdata.h"
#include "stage/union/classes/multigroundbuilder.h"
#include "system/camera.h"
#include "system/fogmesh.h"
#include "system/multimeshframe.h"
#include "system/groundbuilder.h"
#include "system/heap.h"
#include "system/material.h"
#include "system/mesh.h"
#include "system/meshframe.h"
#include "system/simplemodelbuilder.h"
#include "system/texture.h"
#include "system/textureimage.h"

namespace {

using meshtest::ArenaBlock;

// An unknown label is recorded as a test failure but does not stop the test, so the caller carries
// on with an empty vector.
std::vector<uint8_t> BuilderSampleTex(const std::string& label) {
  for (const tools::GfxBlock& b : tools::SampleTextureBlocks()) {
    if (b.label == label) return b.data;
  }
  ADD_FAILURE() << "no sample " << label;
  return {};
}

TEST(AnalyzeMeshFormat, AttributeWordsSelectTheProgram) {
  struct Case {
    int32_t attr;
    // Passed as the second argument. The cascade attribute counts only when this is true: the same
    // attribute word gives 0x1000009 with it and plain 9 without it.
    bool cascade;
    unsigned int format;
  };
  // The expected values are sums of bits. Leaving out GIA_LIGHTON adds 2, so GIA_NONE gives 2 and
  // GIA_LIGHTON gives 0. Unlit words with clipping, back culling or vertex colour also gain 4,
  // hence 0xE = 8 + 4 + 2 and 0x16 = 0x10 + 4 + 2. Front culling adds 0x20 alone, but
  // GIA_MULTITEXTURE beside it gives 3, without the 0x20.
  const Case cases[] = {
      {GIA_LIGHTON, false, 0},
      {GIA_NONE, false, 2},
      {GIA_LIGHTON | GIA_ENABLECLIP, false, 8},
      {GIA_ENABLECLIP, false, 0xE},
      {GIA_LIGHTON | GIA_ENABLEBACKCULL, false, 0x10},
      {GIA_ENABLEBACKCULL, false, 0x16},
      {GIA_ENABLECLIP | GIA_ENABLEVERTEXCOLOR | GIA_ENABLEBACKCULL | GIA_DISABLEFOG, false, 0x5E},
      {GIA_ENABLEVERTEXCOLOR, false, 6},
      {GIA_ENABLEFRONTCULL, false, 0x22},
      {GIA_MULTITEXTURE | GIA_ENABLEFRONTCULL, false, 3},
      {GIA_LAKEBOTTOM | GIA_LIGHTON, false, 0x800000},
      {kAttr2TexCascade | GIA_MULTITEXTURE | GIA_LIGHTON | GIA_ENABLECLIP, true, 0x1000009},
      {kAttr2TexCascade | GIA_MULTITEXTURE | GIA_LIGHTON | GIA_ENABLECLIP, false, 9},
      {kAttr2TexCascade | GIA_LAKEBOTTOM, true, 0x1800002},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AnalyzeMeshFormat(c.attr, c.cascade), c.format) << std::hex << c.attr;
  }
}

TEST(ApplyMaterialAttributes, StatusAndDepthMode) {
  gfxtest::Lists lists;
  meshtest::StageStart();
  Material* m = Material::Create();
  // Cleared first, so that the 1 checked below can only come from the call.
  m->m_bModifiedDL = 0;
  ApplyMaterialAttributes(m, GIA_NONE);
  EXPECT_EQ(m->m_nStatus, Material::kStatusZTest | Material::kStatusBilinear | Material::kStatusMipMap);
  EXPECT_EQ(m->m_nZMode, ZMODE_NORMAL);
  EXPECT_EQ(m->m_bModifiedDL, 1);
  // This second call runs on the same material, so the exact status comparison also proves that
  // the three bits set by the first call are gone. Where two depth modes are requested, force wins
  // over only here, and keep wins over force in the next call.
  ApplyMaterialAttributes(m, GIA_DISABLEZBUF | GIA_ENABLETEXA | GIA_ENABLEBLACKCULL | GIA_DISABLEBILINEAR |
                                 GIA_DISABLEMIPMAP | GIA_ZMODEFORCE | GIA_ZMODEONLY);
  EXPECT_EQ(m->m_nStatus, Material::kStatusSourceAlpha | Material::kStatusAlphaTest);
  EXPECT_EQ(m->m_nZMode, ZMODE_FORCE);
  ApplyMaterialAttributes(m, GIA_ZMODEKEEP | GIA_ZMODEFORCE);
  EXPECT_EQ(m->m_nZMode, ZMODE_KEEP);
  Material::Destroy(m);
  meshtest::StageEnd();
  // 100 percent maps to 128, so 50 gives 64. 500 percent would be 640 and is held at 255, and
  // negative input is held at 0. NaN needs its own answer because converting it to an integer is
  // undefined in C++.
  EXPECT_EQ(AlphaFromPercent(50.0f), 64);
  EXPECT_EQ(AlphaFromPercent(100.0f), 128);
  EXPECT_EQ(AlphaFromPercent(500.0f), 255);
  EXPECT_EQ(AlphaFromPercent(-5.0f), 0);
  EXPECT_EQ(AlphaFromPercent(std::nanf("")), 0);
}

// Gives each builder test a fresh stage, two cameras and in-memory texture, palette and mesh
// blocks. The builders receive pointers into these blocks, so the blocks must stay alive until the
// frames and meshes have been released.
class ModelBuilderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    meshtest::StageStart();
    Camera::Init();
    MeshFrame::Reserve(4096);
    m_cam = Camera::CreateHandle(POINT3D(0, 0, 0, 1), FANGLE(0, 0, 0), nullptr, nullptr);
    m_cam2 = Camera::CreateHandle(POINT3D(0, 0, 0, 1), FANGLE(0, 0, 0), nullptr, nullptr);
    m_tex = std::make_unique<ArenaBlock>(BuilderSampleTex("TXT8"));
    // The bytes equal those of m_tex but sit in a separate block, so the two texture slots of an
    // entry hold different pointers.
    m_tex2 = std::make_unique<ArenaBlock>(BuilderSampleTex("TXT8"));
    m_pal = std::make_unique<ArenaBlock>(BuilderSampleTex("PLT8"));
    tools::MeshModel model;
    model.fileName = "cube";
    model.format = 0x8;
    model.prim = platform::gs::meshdata::kPrimTriangle;
    model.runs = tools::CubeTriangles();
    m_mesh = std::make_unique<ArenaBlock>(tools::WriteMeshImage(model));
  }
  // The fixture object is destroyed only after TearDown, so the blocks are reset by hand to run
  // their destructors before Heap::Clear. Frames and cameras go first.
  void TearDown() override {
    MeshFrame::Release();
    Camera::Exit();
    meshtest::StageEnd();
    m_tex.reset();
    m_tex2.reset();
    m_pal.reset();
    m_mesh.reset();
    Heap::Clear();
  }
  // The mesh list is circular: when it is empty, the root's next pointer leads back to the root.
  static bool NoMeshes() { return Mesh::GetRootList()->m_lpNext == Mesh::GetRootList(); }
  // nTex sets only the count. The same two textures are filled in whatever its value, so an entry
  // with a count of 0 or 5 is refused for its count and not for missing data.
  GroundInfo Entry(int nTex, int32_t attr, int nPos) const {
    GroundInfo gi{};
    gi.m_nNumTexture = nTex;
    gi.m_attr = attr;
    gi.m_fAlpha = 100.0f;
    gi.m_lpTexData[0] = m_tex->tex();
    gi.m_lpTexData[1] = m_tex2->tex();
    gi.m_lpPalData[0] = m_pal->tex();
    gi.m_lpPalData[1] = m_pal->tex();
    gi.m_lpMesh = m_mesh->mesh();
    gi.m_nNumPos = nPos;
    // The zeroed struct would otherwise leave each placement with a scale of 0.
    for (auto& s : gi.m_fScale) s[0] = s[1] = s[2] = 1.0f;
    return gi;
  }

  gfxtest::Lists m_lists;
  Camera* m_cam = nullptr;
  Camera* m_cam2 = nullptr;
  std::unique_ptr<ArenaBlock> m_tex, m_tex2, m_pal, m_mesh;
};

TEST_F(ModelBuilderTest, GroundBuilderPlacesEachEntryAndCrashReleasesEverything) {
  GroundInfo table[6] = {
      Entry(2, GIA_LIGHTON, 2),                                    // multi-texture, two placements
      Entry(1, GIA_ENABLEVERTEXCOLOR | GIA_DISABLEWORLDCULL, 1),   // vertex colour, no culling
      Entry(0, GIA_NONE, 1),                                       // refused: no texture
      Entry(5, GIA_NONE, 1),                                       // refused: five textures
      Entry(1, GIA_NONE, 3),                                       // refused: three placements
      Entry(-1, GIA_NONE, 1),                                      // skipped
  };
  table[0].m_fAlpha = 50.0f;
  // Index 1 is the second placement of the first entry, which becomes frame 1 below. Placement 0
  // keeps zero position and rotation.
  table[0].m_fRot[1][1] = 90.0f;
  table[0].m_fPos[1][0] = 4.0f;
  table[0].m_fScale[1][2] = 2.0f;
  GroundInfo copy[6];
  // A raw copy carries padding bytes too, which the memcmp after the build relies on.
  std::memcpy(copy, table, sizeof table);

  GroundBuilder* b = GroundBuilder::Create();
  EXPECT_TRUE(b->Build(table, 6, m_cam, m_cam2));
  EXPECT_EQ(std::memcmp(copy, table, sizeof table), 0) << "the caller's table is not written";
  // The entry with a count of -1 is passed over without being counted as refused. The two accepted
  // entries give two models and 2 + 1 = 3 frames.
  EXPECT_EQ(b->GetRefusedCount(), 3u);
  ASSERT_EQ(b->GetNumModels(), 2u);
  ASSERT_EQ(b->GetNumFrames(), 3u);

  // A multi-texture model leaves m_lpTex null, and its material points at the multi-texture object
  // instead. The alpha of 50 percent arrives as 64.
  const GroundBuilder::GroundModel& multi = b->GetModel(0);
  ASSERT_NE(multi.m_lpMultiTex, nullptr);
  EXPECT_EQ(multi.m_lpTex, nullptr);
  EXPECT_EQ(multi.m_lpIM->GetTexture(), multi.m_lpMultiTex);
  EXPECT_EQ(multi.m_lpIM->m_color.a, 64);
  EXPECT_EQ(multi.m_lpMultiTex->GetTexTextureImage(1), multi.m_lpTI[1]);
  EXPECT_EQ(multi.m_lpMesh->GetKind(), Mesh::MK_FOGMESH);
  // Model indices run over accepted entries only.
  const GroundBuilder::GroundModel& vc = b->GetModel(1);
  EXPECT_EQ(vc.m_lpIM->m_color.r, 64);
  EXPECT_EQ(vc.m_lpIM->GetTexture(), vc.m_lpTex);

  MeshFrame* f1 = b->GetMeshFrame(1);
  // 90 degrees times pi / 180 is 1.5707964.
  EXPECT_NEAR(f1->r.y, 1.5707964f, 1e-6f) << "degrees in the table";
  EXPECT_EQ(f1->t.x, 4.0f);
  EXPECT_EQ(f1->s.z, 2.0f);
  // Placements of one entry share a single mesh, so a change to that mesh shows in both.
  EXPECT_EQ(f1->m_lpMesh, multi.m_lpMesh);
  EXPECT_EQ(f1->GetBoundingBox(), m_mesh->mesh()->m_fBoundingBox);
  EXPECT_TRUE(f1->QueryCamera(m_cam2));
  EXPECT_EQ(f1->m_bWorldCull, 1);
  EXPECT_EQ(b->GetMeshFrame(2)->m_bWorldCull, 0);

  FANGLE quarter(0, 1.0f, 0);
  EXPECT_TRUE(b->SetRotation(0, &quarter));
  EXPECT_EQ(b->GetMeshFrame(0)->r.y, 1.0f) << "radians afterwards";
  POINT3D p(1, 2, 3);
  // Valid frame indices are 0 to 2. An index equal to the frame count is turned down with false.
  EXPECT_FALSE(b->SetPosition(3, &p));
  EXPECT_FALSE(b->SetScale(3, &p));
  EXPECT_FALSE(b->Enable(3, false));
  EXPECT_TRUE(b->Enable(2, false));
  EXPECT_FALSE(b->GetMeshFrame(2)->IsEnabled());

  EXPECT_TRUE(b->Crash());
  EXPECT_EQ(b->GetNumFrames(), 0u);
  EXPECT_EQ(MeshFrame::GetRoot()->m_lpChild, nullptr);
  EXPECT_TRUE(NoMeshes());
  // Images are looked up by the address of their source data, so the blocks must still exist here.
  EXPECT_EQ(TextureImage::Find(m_tex->tex()), nullptr);
  EXPECT_EQ(TextureImage::Find(m_pal->tex()), nullptr);
  EXPECT_TRUE(b->Crash()) << "nothing left to release";
  GroundBuilder::Destroy(b);
}

TEST_F(ModelBuilderTest, SimpleModelBuilderMakesOneModelAndReleasesWhatItKeeps) {
  SimpleModelBuilderData data{50.0f, m_tex->tex(), m_pal->tex(), m_mesh->mesh(), 0x8};
  SimpleModelBuilder* b = SimpleModelBuilder::Create();
  MeshFrame* f = b->Build(&data, m_cam, true);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->m_bWorldCull, 0);
  EXPECT_TRUE(f->IsEnabled());
  EXPECT_EQ(f->GetParent(), MeshFrame::GetRoot());
  Material* m = f->m_lpMesh->GetMaterial();
  EXPECT_EQ(m->m_color.a, 64);
  EXPECT_EQ(m->m_color.r, 128);
  // Unlike the GIA_NONE material above, this one has no mipmap bit.
  EXPECT_EQ(m->m_nStatus, Material::kStatusZTest | Material::kStatusBilinear);
  // Built from the same data while the first model is still alive, and never released by the test.
  // The builder keeps track of both.
  Mesh* kept = b->BuildMesh(&data, m_cam, true);
  ASSERT_NE(kept, nullptr);
  SimpleModelBuilderData noTex{100.0f, nullptr, nullptr, m_mesh->mesh(), 0x8};
  EXPECT_EQ(b->Build(&noTex, m_cam, true), nullptr);
  // No Crash call comes first: destroying the builder must by itself release the frame, both
  // meshes and the texture image.
  SimpleModelBuilder::Destroy(b);
  EXPECT_TRUE(NoMeshes());
  EXPECT_EQ(TextureImage::Find(m_tex->tex()), nullptr);
  EXPECT_EQ(MeshFrame::GetRoot()->m_lpChild, nullptr);
}

TEST_F(ModelBuilderTest, MultiGroundBuilderCopiesOneMeshAndForwardsToItsSlots) {
  Material* mat = Material::Create();
  FogMesh* fog = FogMesh::Create(m_mesh->mesh(), m_mesh->size(), mat, 0x8);
  MultiGroundBuilder* b = MultiGroundBuilder::Create();
  // Three copies occupy slots 0 to 2. They all refer to the one fog mesh, while position, rotation
  // and enable state are kept per slot.
  ASSERT_TRUE(b->Build(fog, 3, m_cam, m_cam2));
  auto* multi = b->GetMeshFrame()->GetMultiMeshFrame();
  ASSERT_NE(multi, nullptr);
  EXPECT_TRUE(multi->QueryCamera(m_cam2));
  EXPECT_EQ(multi->GetMesh(2), fog);
  EXPECT_EQ(multi->GetMesh(3), nullptr);
  POINT3D p(1, 2, 3);
  EXPECT_TRUE(b->SetMeshPosition(2, &p));
  EXPECT_EQ(multi->GetMeshPosition(2)->z, 3.0f);
  EXPECT_FALSE(b->SetMeshPosition(3, &p)) << "past the copies";
  FANGLE r(0.5f, 0, 0);
  EXPECT_TRUE(b->SetMeshRotation(1, &r));
  EXPECT_EQ(b->GetMeshRotation(1)->x, 0.5f);
  b->AllEnable(false);
  EXPECT_FALSE(multi->IsEnableMesh(0));
  // Slot 3 holds no mesh, yet still reports enabled because AllEnable stops at the last copy.
  EXPECT_TRUE(multi->IsEnableMesh(3)) << "only the copies";
  // The fourth argument lands in m_fFogFar and the last in the blue channel. The values are
  // written to the caller's own mesh, so they are read back from fog.
  b->SetFogValueAll(10.0f, 200.0f, 5.0f, 50.0f, 1, 2, 3);
  EXPECT_EQ(fog->m_fFogFar, 50.0f);
  EXPECT_EQ(fog->m_color.b, 3);
  EXPECT_TRUE(b->Crash());
  EXPECT_EQ(b->GetMeshFrame(), nullptr);
  EXPECT_EQ(MeshFrame::GetRoot()->m_lpChild, nullptr);
  MultiGroundBuilder::Destroy(b);
  // Destroyed before the material it was created with.
  FogMesh::Destroy(fog);  // the mesh stays the caller's
  Material::Destroy(mat);
  EXPECT_TRUE(NoMeshes());
}

}  // namespace
