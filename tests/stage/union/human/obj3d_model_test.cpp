// The model builder over the angler's own chunks (body row 0, joint row 12,
// shadow row 67): material status, frame kind, cull and mesh kind per
// attribute bit; texture layers; the environment-mapped part's two stages;
// the shadow volume; a part's motion; missing or wrong-kind blocks left out;
// and every destroy giving the heap back whole.
#include <gtest/gtest.h>

#include <memory>

#include "lib/anglerchunks.h"
#include "stage/union/classes/chunkload.h"
#include "stage/union/human/humanchunkloader.h"
#include "stage/union/human/obj3d.h"
#include "system/camera.h"
#include "system/disc_fixture.h"
#include "system/fogmesh.h"
#include "system/heap.h"
#include "system/inhmotmeshframe.h"
#include "system/material.h"
#include "system/mesh.h"
#include "system/graphics_testutil.h"
#include "system/mesh_testutil.h"
#include "system/meshframe.h"
#include "system/motionex.h"
#include "system/orientationmeshframe.h"
#include "system/stencilshadowmeshframe.h"
#include "system/texture.h"
#include "system/textureimage.h"
#include "system/viewport.h"

namespace {

// Labels of row 0 ("JUMAN.CHK") and row 12 ("MAN_JNT.CHK").
constexpr unsigned int kBodyTex = 0, kBodyPal = 1, kATex = 2, kAPal = 3, kEnvTex = 4, kEnvPal = 5, kBody = 6,
                       kHair = 8, kSunglass = 11;
// Labels count from zero inside each chunk, so kBase here and kBodyPal above are both 1 yet name
// different blocks. These two go with m_joint; the list above goes with m_body.
constexpr unsigned int kJif = 0, kBase = 1;

// Every fixture test starts from a cleared heap with three loaded chunks, one view and one camera.
// The chunks are loaded in SetUp, so a heap reading taken at the start of a test body already
// includes them, and an equal reading at the end means the test itself left nothing behind.
class Obj3dModelTest : public testing_support::DiscFixture {
 protected:
  void SetUp() override {
    DiscFixture::SetUp();
    // The heap and the motion cache outlive a single test, so both are cleared here and again in
    // TearDown; otherwise one test's leftovers could shift another's heap readings.
    Heap::Clear();
    Motion::ClearFrameDataCache();
    // Load takes its file name from the label table, so the archive must hold the names found in
    // table rows 0, 12 and 67.
    InsertDiscWithArchive({{"JUMAN.CHK", tools::AnglerChunkFile(0)},
                           {"MAN_JNT.CHK", tools::AnglerChunkFile(12)},
                           {"EFFECTM.CHK", tools::AnglerChunkFile(67)}});
    meshtest::StageStart();
    Camera::Init();
    // The view comes first because the camera handle is built on it.
    m_view = ViewPort::Create(320, 224, 0, 0, 639, 447);
    m_cam = Camera::CreateHandle(POINT3D(0, 100, 300), POINT3D(0, 100, 0), POINT3D(0, 1, 0), m_view, nullptr);
    // A failure here leaves SetUp at once, but googletest still runs TearDown; the three chunk
    // pointers are then still null from their initialisers.
    ASSERT_TRUE(MeshFrame::Reserve(4096));
    m_body = Load(0);
    m_joint = Load(12);
    m_shadow = Load(67);
  }
  void TearDown() override {
    MeshFrame::Release();
    for (ChunkLoad* l : {m_body, m_joint, m_shadow}) ChunkLoad::Destroy(l);
    ViewPort::Destroy(m_view);
    Camera::Exit();
    meshtest::StageEnd();
    Motion::ClearFrameDataCache();
    Heap::Clear();
    DiscFixture::TearDown();
  }
  // Loads the chunk described by one row of the label table and hands it to the caller; TearDown
  // destroys the three made in SetUp. LoadChunkData is polled through DriveUntil until it reports
  // completion. The check is an EXPECT because ASSERT needs a function returning void.
  ChunkLoad* Load(int row) {
    ChunkLoad* l = new ChunkLoad();
    const HumanChunkLabel& r = s_aHumanChunkLabelTbl[row];
    l->SetChunkLoadInfo(r.m_pchChunkFileName, r.m_nNumChunkData, r.m_pChunkLabel);
    EXPECT_GE(DriveUntil([&] { return l->LoadChunkData(); }), 0);
    return l;
  }
  // Builds a row that differs from a valid hair part only in what the caller passes. The defaults
  // give alpha 128, the kATex texture with its palette, no environment labels, and joint 33, which
  // the glued case checks later.
  static Obj3dData Row(unsigned int attr, unsigned int strip = kHair, unsigned int pal = kAPal) {
    return Obj3dData{128, attr, 0, strip, kATex, pal, 0, 0, 33, 6};
  }

  gfxtest::Lists m_lists;
  ViewPort* m_view = nullptr;
  Camera* m_cam = nullptr;
  ChunkLoad* m_body = nullptr;
  ChunkLoad* m_joint = nullptr;
  ChunkLoad* m_shadow = nullptr;
};

TEST_F(Obj3dModelTest, AttributeBitsSetStatusFrameKindCullAndMesh) {
  enum Kind { kPlain, kXzy, kMatrix, kInh };
  const struct {
    unsigned int attr;
    // The plain status is 0x0E, and the low attribute bits edit it. Bits 1, 2 and 4 each remove
    // one flag: 0x0E becomes 0x0C, 0x0A and 0x06. Bits 8 and 0x10 each add one: 0x0F and 0x1E. The
    // higher bits leave the status alone.
    uint16_t status;
    Kind kind;
    // Culling is on unless attribute 0x20 is set. The last row combines effects: 0x1128 is 0x1000,
    // 0x100, 0x20 and 0x08, giving a glued frame, a fog mesh, no culling and status 0x0F.
    uint8_t cull;
    bool fog;
    // Both images are in TMem by default; 0x40 turns that off for the texture alone and 0x80 for
    // the palette alone.
    bool texTMem, palTMem;
  } cases[] = {
      {0x0000, 0x0E, kPlain, 1, false, true, true},
      {0x0001, 0x0C, kPlain, 1, false, true, true},
      {0x0002, 0x0A, kPlain, 1, false, true, true},
      {0x0004, 0x06, kPlain, 1, false, true, true},
      {0x0008, 0x0F, kPlain, 1, false, true, true},
      {0x0010, 0x1E, kPlain, 1, false, true, true},
      {0x0020, 0x0E, kPlain, 0, false, true, true},
      {0x0040, 0x0E, kPlain, 1, false, false, true},
      {0x0080, 0x0E, kPlain, 1, false, true, false},
      {0x0100, 0x0E, kPlain, 1, true, true, true},
      {0x0200, 0x0E, kXzy, 1, false, true, true},
      {0x0600, 0x0E, kXzy, 1, false, true, true},  // XZY wins over matrix
      {0x0400, 0x0E, kMatrix, 1, false, true, true},
      {0x1400, 0x0E, kMatrix, 1, false, true, true},  // matrix wins over glued
      {0x1000, 0x0E, kInh, 1, false, true, true},
      {0x1128, 0x0F, kInh, 0, true, true, true},  // the hair rows
  };
  // A parent with a motion for the glued kinds.
  const Obj3dData bodyRow{128, 0x2120, 0x800, kBody, kBodyTex, kBodyPal, kJif, kBase, 0, 6};
  MeshFrame* parent = Obj3d::CreateModel(m_cam, m_body, &bodyRow, nullptr, nullptr, nullptr);
  ASSERT_NE(parent, nullptr);
  MotionEx *mex = nullptr, *bmex = nullptr;
  Obj3d::CreateMotion(m_joint, &bodyRow, parent, mex, bmex);
  ASSERT_NE(mex, nullptr);
  for (const auto& c : cases) {
    // The trace prints the attribute in decimal, so a failure in the last row shows 4392 for
    // 0x1128.
    SCOPED_TRACE(c.attr);
    const Obj3dData row = Row(c.attr);
    MeshFrame* f = Obj3d::CreateModel(m_cam, m_body, &row, parent, nullptr, nullptr);
    ASSERT_NE(f, nullptr);
    Material* m = f->m_lpMesh->GetMaterial();
    EXPECT_EQ(m->m_nStatus, c.status);
    EXPECT_EQ(m->m_color.a, 128);
    EXPECT_EQ(m->m_bModifiedDL, 1);
    // The three lookups together pin the frame kind: exactly one is non-null for a special kind,
    // and all are null for a plain frame.
    EXPECT_EQ(f->GetXZYMeshFrame() != nullptr, c.kind == kXzy);
    EXPECT_EQ(f->GetMatrixMeshFrame() != nullptr, c.kind == kMatrix);
    EXPECT_EQ(f->GetInhMotMeshFrame() != nullptr, c.kind == kInh);
    if (c.kind == kInh) {
      EXPECT_EQ(f->GetInhMotMeshFrame()->GetInhMeshFrame(), parent);
      EXPECT_EQ(f->GetInhMotMeshFrame()->m_nJoint, 33u);
    }
    EXPECT_EQ(f->GetParent(), parent);
    EXPECT_EQ(f->m_bWorldCull, c.cull);
    EXPECT_TRUE(f->IsEnabled());
    EXPECT_EQ(f->m_lpMesh->GetFogMesh() != nullptr, c.fog);
    Texture* t = m->GetTexture();
    EXPECT_EQ(t->GetTexTextureImage(0)->IsTMem(), c.texTMem);
    EXPECT_EQ(t->GetPalTextureImage(0)->IsTMem(), c.palTMem);
    // The frame pointer is passed by reference and comes back null. The parent must survive this
    // call, since the next case hangs its frame on it.
    EXPECT_TRUE(Obj3d::DestroyMeshFrameAll(f));
    EXPECT_EQ(f, nullptr);
  }
  // The partner motion belongs to the caller and is deleted by hand. The main motion is attached
  // to the parent and goes with it, so it must not be deleted here.
  delete bmex;
  EXPECT_TRUE(Obj3d::DestroyMeshFrameAll(parent));
}

TEST_F(Obj3dModelTest, PaletteZeroAndTextureLayers) {
  // Palette label 0 means no palette. That loses nothing, because label 0 in this chunk is a
  // texture.
  const Obj3dData noPal = Row(0, kHair, 0);
  MeshFrame* f = Obj3d::CreateModel(m_cam, m_body, &noPal, nullptr, nullptr, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->m_lpMesh->GetMaterial()->GetTexture()->GetPalTextureImage(0), nullptr);
  EXPECT_NE(f->m_lpMesh->GetMaterial()->GetTexture()->GetTexTextureImage(0), nullptr);
  Obj3d::DestroyMeshFrameAll(f);

  const struct {
    // Unused texture slots hold 0xFFFFFFFF rather than 0, because 0 is the valid label kBodyTex.
    // Unused palette slots hold 0, as in the row itself.
    Obj3dMultiTex mt;
    // The row's own texture is always layer 0 and each used slot adds one, so two used slots give
    // 3 layers. The last case names kATex again and still gets 4: a repeated image is counted, not
    // merged.
    uint32_t layers;
    bool secondPal;
  } cases[] = {
      {{{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}, {0, 0, 0}}, 1, false},
      {{{kBodyTex, 0xFFFFFFFF, 0xFFFFFFFF}, {kBodyPal, 0, 0}}, 2, true},
      {{{kBodyTex, kEnvTex, 0xFFFFFFFF}, {0, 0, 0}}, 3, false},
      {{{kBodyTex, kEnvTex, kATex}, {kBodyPal, kEnvPal, 0}}, 4, true},
  };
  for (const auto& c : cases) {
    const Obj3dData row = Row(0);
    f = Obj3d::CreateModel(m_cam, m_body, &row, nullptr, nullptr, &c.mt);
    ASSERT_NE(f, nullptr);
    MultiTexture* t = f->m_lpMesh->GetMaterial()->GetTexture()->GetMultiTexture();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetNumEntriedTI(), c.layers);
    EXPECT_EQ(t->GetTextureImage(0)->GetHeader(), m_body->GetTextureImageHeader(kATex));
    if (c.layers > 1) {
      EXPECT_EQ(t->GetTextureImage(1)->GetHeader(), m_body->GetTextureImageHeader(kBodyTex));
      EXPECT_EQ(t->GetPaletteImage(1) != nullptr, c.secondPal);
    }
    Obj3d::DestroyMeshFrameAll(f);
  }
}

TEST_F(Obj3dModelTest, EnvironmentPartHasTwoStagesAtFullAndAnEighthWeight) {
  const Obj3dData row{128, 0x1128 | 0x100, 0x20000, kSunglass, kATex, kAPal, kEnvTex, kEnvPal, 33, 6};
  // These out pointers start unset, so they may be read only after the frame is known to be
  // non-null.
  TextureImage *ti, *pi, *eti, *epi;
  MaterialStage *st, *est;
  CascadeMaterial* cm;
  MeshFrame* f = Obj3d::CreateEnvModel(m_cam, m_body, &row, &ti, &pi, &eti, &epi, &st, &est, &cm, nullptr, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ti->GetHeader(), m_body->GetTextureImageHeader(kATex));
  EXPECT_EQ(pi->GetHeader(), m_body->GetPaletteImageHeader(kAPal));
  EXPECT_EQ(eti->GetHeader(), m_body->GetTextureImageHeader(kEnvTex));
  EXPECT_EQ(epi->GetHeader(), m_body->GetPaletteImageHeader(kEnvPal));
  const struct {
    MaterialStage* stage;
    TextureImage* tex;
    TextureImage* pal;
    uint64_t fix;
  } stages[] = {{st, ti, pi, 0x80}, {est, eti, epi, 0x20}};
  // Each stage holds exactly two register writes, first the texture, then the blend. The fixed
  // weight sits in the upper half of the blend value: 0x80 gives 0x8000000044 and 0x20 gives
  // 0x2000000044.
  for (const auto& s : stages) {
    EXPECT_EQ(s.stage->m_nCommandTail, 2u);
    EXPECT_EQ(s.stage->GetCommand(0).m_gsRegAddress, GSRA_TEX0_1);
    EXPECT_EQ(s.stage->GetCommand(0).m_gsCommand, 6u);
    EXPECT_EQ(s.stage->GetCommand(0).m_lpTextureImage, s.tex);
    EXPECT_EQ(s.stage->GetCommand(0).m_lpPaletteImage, s.pal);
    EXPECT_EQ(s.stage->GetCommand(1).m_gsRegAddress, GSRA_ALPHA_1);
    EXPECT_EQ(s.stage->GetCommand(1).m_gsCommand, 0x44u | s.fix << 32);
  }
  EXPECT_EQ(cm->GetMaterialStage(0), st);
  EXPECT_EQ(cm->GetMaterialStage(1), est);
  EXPECT_EQ(cm->m_nStatus, 0x0F);
  EXPECT_EQ(f->m_lpMesh->GetMaterial(), cm);
  FogMesh* fm = f->m_lpMesh->GetFogMesh();
  ASSERT_NE(fm, nullptr);
  EXPECT_EQ(fm->m_fFogMin, 0.0f);
  EXPECT_EQ(fm->m_fFogMax, 0.0f);
  // The caller owns the seven: the frame goes with its mesh only.
  Mesh::Destroy(f->m_lpMesh);
  // The mesh is already gone, so the pointer is cleared before the frame is destroyed; otherwise
  // the frame would still hold a dangling mesh.
  f->m_lpMesh = nullptr;
  MeshFrame::Destroy(f);
  for (TextureImage* t : {ti, pi, eti, epi}) EXPECT_TRUE(TextureImage::Destroy(t));
  MaterialStage::Destroy(st);
  MaterialStage::Destroy(est);
  CascadeMaterial::Destroy(cm);
}

TEST_F(Obj3dModelTest, ShadowAndMotionOfAPart) {
  const Obj3dData bodyRow{128, 0x2120, 0x800, kBody, kBodyTex, kBodyPal, kJif, kBase, 0, 6};
  MeshFrame* body = Obj3d::CreateModel(m_cam, m_body, &bodyRow, nullptr, nullptr, nullptr);
  ASSERT_NE(body, nullptr);
  MotionEx *mex = nullptr, *bmex = nullptr;
  Obj3d::CreateMotion(m_joint, &bodyRow, body, mex, bmex);
  ASSERT_NE(mex, nullptr);
  ASSERT_NE(bmex, nullptr);
  EXPECT_EQ(body->GetMotion(), mex);
  EXPECT_EQ(mex->m_fFrameRate, 1.0f);
  EXPECT_EQ(mex->GetFrameCtr(), 0.0f);
  // The two motions are separate objects playing the same motion data.
  EXPECT_EQ(bmex->GetMotionData(), mex->GetMotionData());

  StencilShadowMeshFrame* sh = Obj3d::CreateShadowModel(m_cam, m_shadow, 0, body);
  ASSERT_NE(sh, nullptr);
  // The shadow frame has one mesh, reached through both fields.
  EXPECT_EQ(sh->m_lpMesh, sh->m_lpSvMesh);
  EXPECT_EQ(sh->m_lpReferMotionMF, body);
  EXPECT_EQ(sh->m_bWorldCull, 0);
  EXPECT_EQ(sh->m_fNearZPlane, -20.0f);
  EXPECT_EQ(sh->GetParent(), body);
  IndirectMaterial* im = sh->m_lpMesh->GetMaterial()->GetIndirectMaterial();
  ASSERT_NE(im, nullptr);
  EXPECT_TRUE(im->m_nStatus & Material::kStatusZTest);
  EXPECT_EQ(im->m_bEnableShadow, 1);
  EXPECT_EQ(im->m_nShadowMode, SHADOWMODE_VOLUME);
  EXPECT_EQ(im->m_color.r, 248);
  EXPECT_EQ(im->m_color.a, 128);
  // The shadow refers to the body as parent and as motion source, so it is destroyed while the
  // body still exists.
  EXPECT_TRUE(Obj3d::DestroyShadowMeshFrameAll(sh));
  EXPECT_FALSE(Obj3d::DestroyShadowMeshFrameAll(nullptr));
  delete bmex;
  EXPECT_TRUE(Obj3d::DestroyMeshFrameAll(body));
  // A named variable is needed because this destroy takes its pointer by reference and a literal
  // nullptr cannot bind to it.
  MeshFrame* none = nullptr;
  EXPECT_FALSE(Obj3d::DestroyMeshFrameAll(none));
}

TEST_F(Obj3dModelTest, MissingOrWrongKindBlocksLeaveThePartOut) {
  const std::size_t before = Heap::InUse();
  const Obj3dData rows[] = {
      Row(0, kBodyTex),             // an image as the mesh
      Row(0, kHair, kBody),         // a mesh as the palette
      Row(0, 999),                  // past the label list
      {128, 0, 0, kHair, kBody, 0, 0, 0, 0, 0},  // a mesh as the texture
  };
  for (const Obj3dData& r : rows) {
    EXPECT_EQ(Obj3d::CreateModel(m_cam, m_body, &r, nullptr, nullptr, nullptr), nullptr);
  }
  // The row is valid by itself; one bad extra layer is enough to refuse the whole part.
  const Obj3dMultiTex badLayer{{kBody, 0xFFFFFFFF, 0xFFFFFFFF}, {0, 0, 0}};
  const Obj3dData ok = Row(0);
  EXPECT_EQ(Obj3d::CreateModel(m_cam, m_body, &ok, nullptr, nullptr, &badLayer), nullptr);
  // Only the environment texture label is wrong here, so the refusal must also cover the pieces
  // whose labels are good.
  const Obj3dData badEnv{128, 0x1128, 0x20000, kSunglass, kATex, kAPal, kBody, kEnvPal, 33, 6};
  TextureImage *ti = nullptr, *pi, *eti, *epi;
  MaterialStage *st, *est;
  CascadeMaterial* cm;
  EXPECT_EQ(Obj3d::CreateEnvModel(m_cam, m_body, &badEnv, &ti, &pi, &eti, &epi, &st, &est, &cm, nullptr, nullptr),
            nullptr);
  EXPECT_EQ(ti, nullptr);
  EXPECT_EQ(Obj3d::CreateShadowModel(m_cam, m_shadow, 5, nullptr), nullptr);
  // A motion whose joint label is a motion: no motion, no partner.
  const Obj3dData bodyRow{128, 0x2120, 0x800, kBody, kBodyTex, kBodyPal, kBase, kBase, 0, 6};
  // The model labels are all valid, so the body is made; only the motion is refused, and the frame
  // stays usable without one.
  MeshFrame* body = Obj3d::CreateModel(m_cam, m_body, &bodyRow, nullptr, nullptr, nullptr);
  MotionEx *mex = nullptr, *bmex = nullptr;
  Obj3d::CreateMotion(m_joint, &bodyRow, body, mex, bmex);
  EXPECT_EQ(mex, nullptr);
  EXPECT_EQ(bmex, nullptr);
  EXPECT_EQ(body->GetMotion(), nullptr);
  Obj3d::DestroyMeshFrameAll(body);
  EXPECT_EQ(Heap::InUse(), before) << "nothing made for a refused part stays";
}

TEST_F(Obj3dModelTest, DestroysGiveEverythingBack) {
  const std::size_t before = Heap::InUse();
  // The second round repeats the work on whatever the first left behind, so state that survives a
  // destroy shows up as a different heap reading.
  for (int round = 0; round < 2; ++round) {
    const Obj3dData bodyRow{128, 0x2120, 0x800, kBody, kBodyTex, kBodyPal, kJif, kBase, 0, 6};
    MeshFrame* body = Obj3d::CreateModel(m_cam, m_body, &bodyRow, nullptr, nullptr, nullptr);
    MotionEx *mex = nullptr, *bmex = nullptr;
    Obj3d::CreateMotion(m_joint, &bodyRow, body, mex, bmex);
    const Obj3dMultiTex mt{{kBodyTex, kEnvTex, 0xFFFFFFFF}, {kBodyPal, kEnvPal, 0}};
    const Obj3dData hairRow = Row(0x1128);
    MeshFrame* hair = Obj3d::CreateModel(m_cam, m_body, &hairRow, body, nullptr, &mt);
    StencilShadowMeshFrame* sh = Obj3d::CreateShadowModel(m_cam, m_shadow, 0, body);
    ASSERT_TRUE(body && hair && sh && mex && bmex);
    // The existing frame keeps its place and receives the body's mesh in exchange for the hair's,
    // which the header check confirms.
    EXPECT_TRUE(Obj3d::ChangeModel(hair, m_body, &bodyRow, nullptr));
    EXPECT_EQ(hair->m_lpMesh->GetMeshHeader(), m_body->GetMeshHeader(kBody));
    hair->Dangle();
    // Hair and shadow were created with the body as parent, so both go before it.
    EXPECT_TRUE(Obj3d::DestroyMeshFrameAll(hair));
    EXPECT_TRUE(Obj3d::DestroyShadowMeshFrameAll(sh));
    delete bmex;
    EXPECT_TRUE(Obj3d::DestroyMeshFrameAll(body));
    EXPECT_EQ(Heap::InUse(), before) << "round " << round;
    // The body texture served the body, the hair's extra layer and the hair after its model
    // change. The lookup by header finds nothing only once all of those users have let go.
    EXPECT_EQ(TextureImage::Find(m_body->GetTextureImageHeader(kBodyTex)), nullptr);
    // The mesh list is circular, so it is empty when the root's next link points back to the root.
    EXPECT_EQ(Mesh::GetRootList()->m_lpNext, Mesh::GetRootList());
  }
}

// Bits 1 to 16 map to positions 0 to 4. Anything else, including 0, 32 and a pair such as 3, also
// gives 0, so a result of 0 does not by itself tell bit 1 from an unmatched value.
TEST(Obj3dParts, OnlySingleLowBitsHaveAPosition) {
  const struct {
    unsigned int bit, no;
  } cases[] = {{1, 0}, {2, 1}, {4, 2}, {8, 3}, {16, 4}, {32, 0}, {0, 0}, {3, 0}, {0x80000000u, 0}};
  for (const auto& c : cases) EXPECT_EQ(Obj3d::GetPartsNo(c.bit), c.no) << c.bit;
}

}  // namespace
