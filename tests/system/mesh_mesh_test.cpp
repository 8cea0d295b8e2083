// Meshes, dynamic meshes, lights, fog meshes and the lake fog meshes: the
// sharing of meshes, what a draw appends, the checks of a mesh block, the
// light block, the fog coefficients and the lake beds' rewrite of their
// model data.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <cmath>
#include <string>
#include <vector>

#include "dlbuffer.h"
#include "fogmesh.h"
#include "graphics_testutil.h"
#include "lib/gfxsamples.h"
#include "lib/meshwriter.h"
#include "light.h"
#include "material.h"
#include "matrix.h"
#include "mesh_testutil.h"
#include "platform/gs/vuprograms/meshdata.h"
#include "stage/union/classes/fogvalue.h"
#include "system_davi/lakebottomfogmesh.h"
#include "system_davi/lakemultitexfogmesh.h"
#include "uprogrampacket.h"

namespace {

using gfxtest::Qword;
using meshtest::ArenaBlock;
namespace md = platform::gs::meshdata;

// Looks a sample up by its label. An unknown label records a test failure but does not stop the
// test, which goes on with an empty vector.
std::vector<uint8_t> SampleMesh(const std::string& label) {
  for (const tools::GfxBlock& b : tools::SampleMeshBlocks()) {
    if (b.label == label) return b.data;
  }
  ADD_FAILURE() << "no sample " << label;
  return {};
}

// Works like SampleMesh, over the sample textures: an unknown label fails the test and yields no
// bytes.
std::vector<uint8_t> SampleTex(const std::string& label) {
  for (const tools::GfxBlock& b : tools::SampleTextureBlocks()) {
    if (b.label == label) return b.data;
  }
  ADD_FAILURE() << "no sample " << label;
  return {};
}

// Runs each test between StageStart and StageEnd. The scroll offset is static and would carry over
// from one test to the next, so SetUp resets it as well.
class MeshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    meshtest::StageStart();
    LakeBottomFogMesh::ResetScroll();
  }
  void TearDown() override { meshtest::StageEnd(); }

  // Returns the target addresses of the frame's DMA CALL tags (id 5), in list order. It looks at
  // every quadword and does not step from tag to tag, so data whose id bits happen to be 5 would
  // be counted too.
  std::vector<uint32_t> Calls() const {
    std::vector<uint32_t> out;
    for (const Qword& q : m_lists.Frame()) {
      if (gfxtest::DmaId(q) == 5) out.push_back(gfxtest::DmaAddr(q));
    }
    return out;
  }

  gfxtest::Lists m_lists;
};

// Gives the address in the 32-bit form that a DMA tag carries, so that pointers can be compared
// with what Calls returns.
uint32_t Addr(const void* p) { return platform::Arena::Addr32(p); }

TEST_F(MeshTest, MeshesAreSharedByHeaderMaterialProgramAndKind) {
  ArenaBlock block(SampleMesh("MSLITTEX"));
  MESHHEADER* h = block.mesh();
  Material* mat = Material::Create();
  Mesh* a = Mesh::Create(h, block.size(), mat, 0x0);
  // This overload takes no block size and still finds a, so the size is no part of the key. The
  // header is counted once per mesh, not once per Create.
  Mesh* b = Mesh::Create(h, mat, 0x0);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->GetRefCount(), 2);
  EXPECT_EQ(h->m_nRefCount, 1);
  EXPECT_TRUE(a->IsDrawable());
  // Formats with different programs make different meshes, and so do kinds.
  Mesh* c = Mesh::Create(h, mat, 0x80000E);
  Mesh* d = Mesh::Create(h, mat, 0x80000F);
  EXPECT_NE(c, d);
  FogMesh* f = FogMesh::Create(h, mat, 0x0);
  EXPECT_NE(static_cast<Mesh*>(f), a) << "a fog mesh never finds a plain mesh";
  EXPECT_EQ(f->GetFogMesh(), f);
  EXPECT_EQ(f->GetMesh(), nullptr);
  EXPECT_EQ(a->GetFogMesh(), nullptr);
  // One count each for a, c, d and f; b is a itself and adds none.
  EXPECT_EQ(h->m_nRefCount, 4);

  // Two Creates gave a two references, so the first Destroy only lowers the count and a can still
  // be read on the next line.
  EXPECT_TRUE(Mesh::Destroy(a));
  EXPECT_EQ(a->GetRefCount(), 1);
  EXPECT_TRUE(Mesh::Destroy(a));
  EXPECT_FALSE(Mesh::Destroy(a)) << "no longer listed";
  // A mesh made directly is not listed: Destroy refuses it.
  Mesh direct(h, mat, 0x0);
  EXPECT_FALSE(Mesh::Destroy(&direct));
  EXPECT_TRUE(FogMesh::Destroy(f));
  EXPECT_TRUE(Mesh::Destroy(c));
  // After Init the list forgets its meshes.
  Mesh::Init();
  EXPECT_FALSE(Mesh::Destroy(d));
  // Destroy refuses a mesh that the list has forgotten, so d is deleted directly; this also gives
  // back its count on the header.
  delete d;
  // From 4, the release of a takes one, the direct mesh adds one, and f, c and d take three: 4 - 1
  // + 1 - 3 = 1.
  EXPECT_EQ(h->m_nRefCount, 1) << "only the direct mesh is left";
  Material::Destroy(mat);
}

TEST_F(MeshTest, DrawCallsTheProgramOnlyWhenItChanges) {
  ArenaBlock block(SampleMesh("MSLITTEX"));
  Material* mat = Material::Create();
  Mesh* m0 = Mesh::Create(block.mesh(), block.size(), mat, 0x0);
  Mesh* m8 = Mesh::Create(block.mesh(), block.size(), mat, 0x8);
  const uint32_t kick = Addr(Mesh::GetFirstKickUProgramDL());
  // The model's DMA data starts 96 bytes into the block, and that is the address a draw calls.
  const uint32_t model = Addr(block.data() + 96);
  m0->FillDisplayList(nullptr);
  m0->FillDisplayList(nullptr);
  std::vector<uint32_t> calls = Calls();
  // One program call, then a kick and a model call for each of the two draws: 1 + 2 x 2 = 5.
  ASSERT_EQ(calls.size(), 5u);
  EXPECT_EQ(calls[0], Addr(UProgramPacket::PacketFromMeshFormat(0x0)));
  EXPECT_EQ(calls[1], kick);
  EXPECT_EQ(calls[2], model);
  EXPECT_EQ(calls[3], kick);
  EXPECT_EQ(calls[4], model);
  // Opening a new list does not forget the loaded program: the first draw of m0 below calls none,
  // as 0x0 is still current. The draws then add 2, 3 and 3 calls.
  m_lists.dl().Open();
  m0->FillDisplayList(nullptr);
  m8->FillDisplayList(nullptr);
  m0->FillDisplayList(nullptr);
  calls = Calls();
  ASSERT_EQ(calls.size(), 8u) << "programs of 0x8 and 0x0 again, three kicks, three models";
  // The first-kick fragment: RET of 6, (0, 255, 0, 0) to 0x328, the fog
  // block cleared, MSCAL 0.
  std::vector<Qword> k = gfxtest::ReadQwords(Mesh::GetFirstKickUProgramDL(),
                                             Mesh::GetFirstKickUProgramDL() + 28);
  // The 28 words read are seven quadwords: this tag and the six that it transfers.
  EXPECT_EQ(k[0].lo, 0x60000006u);
  // A VIF UNPACK of V4-32 data: 0x6C is the command, 01 the number of quadwords and 0x328 the VU
  // address.
  EXPECT_EQ(k[1].Word(3), 0x6C010328u);
  // 0x437F0000 is the bit pattern of the float 255.0.
  EXPECT_EQ(k[2].Word(1), 0x437F0000u);
  EXPECT_EQ(k[3].Word(3), 0x6C0202FBu);
  EXPECT_EQ(k[4].lo | k[4].hi | k[5].lo | k[5].hi, 0u);
  EXPECT_EQ(k[6].Word(3), 0x14000000u);

  // Not drawn: a format without program, a header that fails its check.
  Mesh* none = Mesh::Create(block.mesh(), block.size(), mat, 0x22);
  std::vector<uint8_t> bad = SampleMesh("MSLITTEX");
  // One wrong header byte is enough. Create still returns a mesh, but it is not legal and its
  // draws add nothing.
  bad[7] = '!';
  ArenaBlock badBlock(bad);
  Mesh* illegal = Mesh::Create(badBlock.mesh(), badBlock.size(), mat, 0x0);
  EXPECT_FALSE(illegal->IsLegal());
  // A fresh list makes the check strict: a refused mesh may not leave even a program or kick call
  // behind.
  m_lists.dl().Open();
  none->FillDisplayList(nullptr);
  illegal->FillDisplayList(nullptr);
  EXPECT_TRUE(m_lists.Frame().empty());
  for (Mesh* m : {m0, m8, none, illegal}) Mesh::Destroy(m);
  Material::Destroy(mat);
}

// Formats no table entry lists, among them the two the scenes' chunk
// attributes were seen to give (a cascade or water bit over the lake bed's
// 0x400000 or 0x80000): the mesh is made, says so once, and never draws.
TEST_F(MeshTest, FormatsWithoutAProgramWarnOnceAndDrawNothing) {
  ArenaBlock block(SampleMesh("MSLITTEX"));
  Material* mat = Material::Create();
  for (unsigned int format : {0x408000u, 0x480000u, 0x22u}) {
    SCOPED_TRACE(format);
    // The capture spans the creation and both draws, so a warning repeated by a draw would show up
    // as extra text and break the exact comparison below.
    testing::internal::CaptureStderr();
    Mesh* m = Mesh::Create(block.mesh(), block.size(), mat, format);
    m_lists.dl().Open();
    m->FillDisplayList(nullptr);
    m->FillDisplayList(nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    char want[80];
    std::snprintf(want, sizeof want, "mesh format 0x%x has no micro program: not drawn\n", format);
    EXPECT_EQ(err, want) << "one warning, at creation";
    EXPECT_FALSE(m->IsDrawable());
    EXPECT_TRUE(m_lists.Frame().empty());
    Mesh::Destroy(m);
  }
  Material::Destroy(mat);
}

TEST_F(MeshTest, BrokenMeshBlocksAreNamedAndNeverDrawn) {
  // Pairs a fault with the results of the two depths of CheckHeader. The three faults inside the
  // batches pass the chain check and are found only when the GIF tags are walked too.
  struct Case {
    tools::MeshFault fault;
    MeshCheck chain;     // the header and the DMA chain
    MeshCheck gifTags;   // with the fog meshes' walk of the batches
  };
  const Case cases[] = {
      {tools::MeshFault::kBadSignature, MeshCheck::kBadSignature, MeshCheck::kBadSignature},
      {tools::MeshFault::kBadVersion, MeshCheck::kBadVersion, MeshCheck::kBadVersion},
      {tools::MeshFault::kTruncated, MeshCheck::kTagPastBlock, MeshCheck::kTagPastBlock},
      {tools::MeshFault::kNoRet, MeshCheck::kTagPastBlock, MeshCheck::kTagPastBlock},
      {tools::MeshFault::kUnpackPastBlock, MeshCheck::kOk, MeshCheck::kBadGifTags},
      {tools::MeshFault::kGifPastBlock, MeshCheck::kOk, MeshCheck::kBadGifTags},
      {tools::MeshFault::kGifPastUnpack, MeshCheck::kOk, MeshCheck::kBadGifTags},
      {tools::MeshFault::kZeroTag, MeshCheck::kBadTag, MeshCheck::kBadTag},
  };
  const std::vector<uint8_t> valid = SampleMesh("MSLAKE");
  Material* mat = Material::Create();
  for (const Case& c : cases) {
    // Each case damages a new copy of the valid image, so faults never add up.
    ArenaBlock block(tools::BreakMeshImage(valid, c.fault));
    const int f = static_cast<int>(c.fault);
    EXPECT_EQ(Mesh::CheckHeader(block.mesh(), block.size()), c.chain) << f;
    EXPECT_EQ(Mesh::CheckHeader(block.mesh(), block.size(), true), c.gifTags) << f;
    // The lake bed rewrites nothing of a block its walk would leave, and
    // is not drawn.
    const std::vector<uint8_t> before = block.bytes();
    LakeBottomFogMesh* lake = LakeBottomFogMesh::Create(block.mesh(), block.size(), mat, 0x80000E);
    EXPECT_FALSE(lake->IsDrawable()) << f;
    // The reference count lies inside the block and Create has changed it, so it must be evened
    // out before the bytes are compared.
    block.mesh()->m_nRefCount = 0;
    std::vector<uint8_t> after = block.bytes();
    after[12] = before[12];
    EXPECT_TRUE(after == before) << f;
    // The material was made without a texture, so anything other than null here would have been
    // put there by the lake bed.
    EXPECT_EQ(mat->GetTexture(), nullptr) << "the material keeps its texture";
    FogMesh::Destroy(lake);
  }
  // A header off the 16-byte boundary is refused before any field is read.
  ArenaBlock block(valid);
  // Four bytes in, the pointer is no longer on a 16-byte boundary; the size passed shrinks by the
  // same four, so the end of the block stays where it was.
  auto* odd = reinterpret_cast<MESHHEADER*>(block.data() + 4);
  EXPECT_EQ(Mesh::CheckHeader(odd, block.size() - 4), MeshCheck::kMisaligned);
  Material::Destroy(mat);
}

TEST_F(MeshTest, DynamicMeshesFlipAndAreReleasedByIdentity) {
  Material* mat = Material::Create();
  MESHHEADER* builtIn = DynamicMesh::GetBuiltInHeader();
  // The built-in header is shared by the dynamic meshes, so the test compares against the count it
  // finds and does not assume zero.
  const int32_t count = builtIn->m_nRefCount;
  DynamicMesh* a = DynamicMesh::Create(64, mat, 0x2);
  DynamicMesh* b = DynamicMesh::Create(64, mat, 0x2);
  EXPECT_NE(a, b);
  EXPECT_EQ(builtIn->m_nRefCount, count + 2);
  EXPECT_EQ(a->GetDynamicMesh(), a);
  EXPECT_EQ(a->GetMesh(), nullptr);
  DLBuffer* pages = b->GetDLBuffer();
  // Starting on page 1 makes the first Flip land on page 0; the pages then alternate 0, 1, 0, 1.
  EXPECT_EQ(b->GetModelAddress(), pages->GetBuffer(1)) << "before the first flip: an empty page";
  const unsigned int* seen[4];
  for (const unsigned int*& s : seen) {
    b->Flip();
    s = b->GetModelAddress();
  }
  EXPECT_EQ(seen[0], pages->GetBuffer(0));
  EXPECT_EQ(seen[1], pages->GetBuffer(1));
  EXPECT_EQ(seen[2], pages->GetBuffer(0));
  EXPECT_EQ(seen[3], pages->GetBuffer(1));
  // Both share a key; Destroy releases the very one given.
  EXPECT_TRUE(DynamicMesh::Destroy(b));
  // Both meshes have the same material and format, so a release that went by key could have taken
  // a. That a is still first in the list shows that b was the one removed.
  EXPECT_EQ(Mesh::GetRootList()->m_lpNext->m_lpMesh, a);
  // A mesh with the same key is still listed here, yet the call must fail.
  EXPECT_FALSE(DynamicMesh::Destroy(b));
  EXPECT_TRUE(DynamicMesh::Destroy(a));
  EXPECT_EQ(builtIn->m_nRefCount, count);
  Material::Destroy(mat);
}

// Directions are stored by component, with one column per light: x from index 20, y from 24 and z
// from 28. Light 0 is therefore read at 20, 24 and 28, and light 2 has its z at 30.
TEST_F(MeshTest, LightBlockHoldsColoursAndViewDirections) {
  Light light;
  float block[32];
  light.GetBlock(block);
  for (int i = 0; i < 28; ++i) EXPECT_EQ(block[i], 0.0f) << i;
  for (int i = 28; i < 32; ++i) EXPECT_EQ(block[i], 1.0f) << "z rows of (0, 0, 1)";

  light.m_ambColor = COLOR(200, 0, 255, 0);
  // The length of (3, 0, 4) is 5, so Update leaves (0.6, 0, 0.8).
  light.m_diffuse[0].m_lookAt = POINT3D(3, 0, 4, 1);
  light.m_diffuse[1].m_lookAt = POINT3D(0, 0, 0, 1);
  light.m_diffuse[2].m_lookAt = POINT3D(1, 0, 0, 1);
  // A quarter turn about Y (row vectors): x -> -z, z -> x.
  float q[4][4] = {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {5, 6, 7, 1}};
  Matrix view;
  view.ImportElement(q);
  light.Update(&view);
  EXPECT_FLOAT_EQ(light.m_diffuse[0].m_lookAt.x, 0.6f) << "normalised in place";
  EXPECT_FLOAT_EQ(light.m_diffuse[0].m_lookAt.z, 0.8f);
  light.GetBlock(block);
  EXPECT_EQ(block[0], 200.0f);
  EXPECT_EQ(block[2], 255.0f);
  // Light 0: (0.6, 0, 0.8) -> (0.8, 0, -0.6); the translation row is not used.
  EXPECT_FLOAT_EQ(block[20], 0.8f);
  EXPECT_FLOAT_EQ(block[24], 0.0f);
  EXPECT_FLOAT_EQ(block[28], -0.6f);
  // Light 1 has no direction: it stays zero, never NaN.
  EXPECT_EQ(block[21], 0.0f);
  EXPECT_EQ(block[29], 0.0f);
  // Light 2: x -> -z.
  EXPECT_FLOAT_EQ(block[30], -1.0f);

  light.FillDisplayList();
  std::vector<Qword> f = m_lists.Frame();
  ASSERT_EQ(f.size(), 9u);
  // The 32 floats of the block make eight quadwords, and the tag before them is the ninth of the
  // frame.
  EXPECT_EQ(gfxtest::DmaQwc(f[0]), 8u);
  // FLUSHE makes the VIF wait for the running micro program to end before the light block is
  // overwritten.
  EXPECT_EQ(f[0].Word(2), 0x10000000u);
  EXPECT_EQ(f[0].Word(3), 0x6C08031Cu);
}

TEST_F(MeshTest, FogCoefficientsMapNearAndFar) {
  ArenaBlock block(SampleMesh("MSFOGLIT"));
  Material* mat = Material::Create();
  FogMesh* fog = FogMesh::Create(block.mesh(), block.size(), mat, 0x8);
  // The default line runs from 255 at -20 to 0 at -200. A is 255 / 180, about 1.4167, and B is 255
  // + 20 x A, about 283.33, so the fog at a distance z is A x z + B.
  EXPECT_NEAR(fog->m_fFogValueA, 255.0 / 180.0, 1e-5);
  EXPECT_NEAR(fog->m_fFogValueB, 283.0 + 1.0 / 3.0, 1e-3);
  EXPECT_NEAR(fog->FogAt(-20.0f), 255.0, 1e-3);
  EXPECT_NEAR(fog->FogAt(-200.0f), 0.0, 1e-3);

  const FOGVALUE fv{0.0f, 128.0f, -100.0f, -1000.0f, 10, 20, 30};
  SetFogValue(fog, &fv);
  // FOGVALUE gives amounts of fog while the line holds 255 minus the amount: 0 at the near
  // distance gives 255, and 128 at the far one gives 127.
  EXPECT_NEAR(fog->FogAt(-100.0f), 255.0, 1e-3);
  EXPECT_NEAR(fog->FogAt(-1000.0f), 127.0, 1e-3);
  fog->FillDisplayList(nullptr);
  std::vector<Qword> f = m_lists.Frame();
  // Program, first kick, then the nine-quadword fog packet.
  ASSERT_EQ(f.size(), 11u);
  // A CNT tag with seven quadwords, f[3] to f[9]. The ninth quadword of the packet, f[10], is the
  // call of the model data.
  EXPECT_EQ(f[2].lo, 0x10000007u);
  // Register 0x3D is the GS's FOGCOL, with red in the lowest byte, then green and blue.
  EXPECT_EQ(f[6].hi, 0x3Du);
  EXPECT_EQ(f[6].lo, 10u | 20u << 8 | 30u << 16);
  EXPECT_EQ(f[7].Word(3), 0x6C0202FBu);
  float v[4];
  std::memcpy(v, &f[8], 16);
  // The quadword carries the lower and upper fog values first and the slope A, 128 / 900, in its
  // last word.
  EXPECT_EQ(v[0], 127.0f);
  EXPECT_EQ(v[1], 255.0f);
  EXPECT_NEAR(v[3], 128.0 / 900.0, 1e-6);
  EXPECT_EQ(gfxtest::DmaAddr(f[10]), Addr(block.data() + 96));
  EXPECT_EQ(gfxtest::DmaId(f[10]), 5u);

  // Equal distances give no line: the fog holds its near amount.
  const FOGVALUE flat{40.0f, 200.0f, -50.0f, -50.0f, 0, 0, 0};
  // Near and far are both -50, so the slope would divide by zero. A becomes 0 and B is 255 - 40 =
  // 215, the near amount at any distance.
  SetFogValue(fog, &flat);
  EXPECT_EQ(fog->m_fFogValueA, 0.0f);
  EXPECT_EQ(fog->m_fFogValueB, 215.0f);
  FogMesh::Destroy(fog);
  Material::Destroy(mat);
}

TEST_F(MeshTest, LakeBedRewritesItsTagsOnceAndTakesTheScrollSlot) {
  // A lake bed stored with the plain textured list: the first construction
  // writes the lake list and the material's blend, a second finds them.
  tools::MeshModel model;
  model.fileName = "lake";
  model.format = 0x80000E;
  model.runs = tools::GridStrips(4, 16.0f);
  // Read from the lowest digit, the GIF register list 0x41F2 is ST, NOP, RGBAQ, XYZF2.
  model.storedRegs = 0x41F2;
  ArenaBlock block(tools::WriteMeshImage(model));
  ArenaBlock tex(SampleTex("TXCT32"));
  TextureImage* image = TextureImage::Create(tex.tex(), tex.size(), true, -1);
  Texture* own = Texture::Create(image, nullptr);
  Material* mat = Material::Create();
  mat->SetTexture(own);
  LakeBottomFogMesh* lake = LakeBottomFogMesh::Create(block.mesh(), block.size(), mat, 0x80000E);
  ASSERT_TRUE(lake->IsDrawable());
  // The checks inside the walk would pass unnoticed if it visited no tag, so the tags are counted.
  std::size_t tags = 0;
  md::WalkModelGifTags(block.data() + 96, Mesh::ModelBytes(block.mesh(), block.size()),
                       [&](uint8_t* t) {
                         const md::GifTag g = md::LoadGifTag(t);
                         EXPECT_EQ(g.regsLow(), 0x41F2u);
                         // Four registers of four bits fill only the low 16 bits of the list, so
                         // the GIF never reads the upper word and it can carry the blend.
                         EXPECT_EQ(g.regsHigh(), 0x64u) << "fixed-factor blend";
                         EXPECT_EQ(g.nreg(), 4u);
                         ++tags;
                       });
  EXPECT_GT(tags, 0u);
  // The material now draws a multi-texture: its own image, then the scroll.
  MultiTexture* mt = mat->GetTexture()->GetMultiTexture();
  ASSERT_NE(mt, nullptr);
  EXPECT_EQ(mt->GetTextureImage(0), image);
  // The number of the material's own images is also the index of the slot that the scroll image
  // takes.
  EXPECT_EQ(lake->m_TexNum, 1u);
  const std::vector<uint8_t> once = block.bytes();
  Material* mat2 = Material::Create();
  // The second bed starts, like the first, from a material with the plain texture, but over a
  // block that has already been rewritten.
  mat2->SetTexture(own);
  LakeBottomFogMesh* again = LakeBottomFogMesh::Create(block.mesh(), block.size(), mat2, 0x80000E);
  std::vector<uint8_t> twice = block.bytes();
  // Byte 12 belongs to the header's reference count, which the second mesh raises; every other
  // byte must match.
  twice[12] = once[12];
  EXPECT_TRUE(twice == once) << "nothing left to rewrite";

  // The scroll offset and camera go to 0x317, then the fog packet follows.
  LakeBottomFogMesh::ScrollOfsetAdd(10.0f, 20.0f);
  // The expected values are offset minus camera: 10 - 4 = 6 for x and 20 - 5 = 15 for z. The
  // height of 99 must not show up in either.
  LakeBottomFogMesh::m_NowCamPosi = POINT3D(4.0f, 99.0f, 5.0f, 1.0f);
  lake->FillDisplayList(nullptr);
  std::vector<Qword> f = m_lists.Frame();
  ASSERT_GE(f.size(), 3u);
  EXPECT_EQ(f[1].Word(3), 0x68010317u);
  float v[4];
  std::memcpy(v, &f[2], 16);
  EXPECT_EQ(v[0], 6.0f);
  EXPECT_EQ(v[2], 15.0f);
  EXPECT_EQ(f[2].Word(3), 1u) << "the scroll slot's index";
  // The camera position is static and outlives the test, so it is put back to the origin.
  LakeBottomFogMesh::m_NowCamPosi = POINT3D(0.0f, 0.0f, 0.0f, 1.0f);

  // Destruction gives the material its texture back.
  EXPECT_TRUE(FogMesh::Destroy(lake));
  EXPECT_EQ(mat->GetTexture(), own);
  FogMesh::Destroy(again);
  Material::Destroy(mat);
  Material::Destroy(mat2);
  Texture::Destroy(own);
  TextureImage::Destroy(image);
}

TEST_F(MeshTest, LakeBedRefusesAFifthImage) {
  ArenaBlock block(SampleMesh("MSLAKEMT"));
  // Four images fill every slot, so the scroll image would be the fifth. The refusal has to come
  // before any change: the material, the multi-texture pointer and the model bytes are all checked
  // afterwards.
  MultiTexture* four = MultiTexture::Create(4);
  Material* mat = Material::Create();
  mat->SetTexture(four);
  const std::vector<uint8_t> before = block.bytes();
  LakeBottomFogMesh* lake = LakeBottomFogMesh::Create(block.mesh(), block.size(), mat, 0x80000F);
  EXPECT_FALSE(lake->IsDrawable());
  EXPECT_EQ(mat->GetTexture(), four) << "the material is left as it was";
  EXPECT_EQ(lake->m_pMultiTex, nullptr);
  std::vector<uint8_t> after = block.bytes();
  after[12] = before[12];
  EXPECT_TRUE(after == before);
  FogMesh::Destroy(lake);
  // Three images leave the fourth slot to the scroll.
  MultiTexture* three = MultiTexture::Create(3);
  mat->SetTexture(three);
  lake = LakeBottomFogMesh::Create(block.mesh(), block.size(), mat, 0x80000F);
  EXPECT_TRUE(lake->IsDrawable());
  EXPECT_EQ(lake->m_TexNum, 3u);
  // The three own images and the scroll image in slot 3.
  EXPECT_EQ(mat->GetTexture()->GetMultiTexture()->GetNumEntriedTI(), 4u);
  FogMesh::Destroy(lake);
  Material::Destroy(mat);
  MultiTexture::Destroy(three);
  MultiTexture::Destroy(four);
}

TEST_F(MeshTest, ScrollStaysInItsPeriodOneStepACall) {
  // After the reset both offsets start at 0. The period is 128, so -0.5 wraps to 127.5 while 0.5
  // stays as it is.
  LakeBottomFogMesh::ScrollOfsetAdd(-0.5f, 0.5f);
  EXPECT_EQ(LakeBottomFogMesh::m_fScrollOfset[0], 127.5f);
  EXPECT_EQ(LakeBottomFogMesh::m_fScrollOfset[1], 0.5f);
  LakeBottomFogMesh::ResetScroll();
  LakeBottomFogMesh::ScrollOfsetAdd(130.0f, 0.0f);
  // 130 - 128 = 2. Offsets are kept above 0 and up to 128 inclusive.
  EXPECT_EQ(LakeBottomFogMesh::m_fScrollOfset[0], 2.0f);
  EXPECT_EQ(LakeBottomFogMesh::m_fScrollOfset[1], 128.0f) << "exactly 0 becomes 128";
}

TEST_F(MeshTest, MultiTextureFogMeshRewritesItsListAndSendsTheWrapMode) {
  tools::MeshModel model;
  model.fileName = "mt";
  model.format = 0x1000009;
  model.runs = tools::GridStrips(2, 8.0f);
  model.layers = 2;
  ArenaBlock block(tools::WriteMeshImage(model));
  Material* mat = Material::Create();
  // Only S is set to clamp, so the wrap mode sent below has just the lowest bit set.
  mat->m_nLapModeS = WRAP_CLAMP;
  LakeMultiTexFogMesh* m = LakeMultiTexFogMesh::Create(block.mesh(), block.size(), mat, 0x1000009);
  ASSERT_TRUE(m->IsDrawable());
  // 0x41F2E puts A+D in front of ST, NOP, RGBAQ and XYZF2, which gives each batch room for a GS
  // register write.
  md::WalkModelGifTags(block.data() + 96, Mesh::ModelBytes(block.mesh(), block.size()),
                       [](uint8_t* t) { EXPECT_EQ(md::LoadGifTag(t).regsLow(), 0x41F2Eu); });
  m->FillDisplayList(nullptr);
  std::vector<Qword> f = m_lists.Frame();
  ASSERT_GE(f.size(), 3u);
  EXPECT_EQ(f[1].Word(3), 0x68010317u);
  // The data has the A+D layout: the register's 64-bit value in words 0 and 1, then the register's
  // address in word 2.
  EXPECT_EQ(f[2].Word(0), 1u) << "WMS clamp";
  EXPECT_EQ(f[2].Word(2), 8u) << "CLAMP_1";
  FogMesh::Destroy(m);
  Material::Destroy(mat);
}

}  // namespace
