// Materials, shadow materials and cascade materials, run through the real
// packet front end: the GS registers and VU1 quadwords they leave are
// checked against the register layouts worked out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dlbuffer.h"
#include "graphics_testutil.h"
#include "graphsetting.h"
#include "lib/gfxsamples.h"
#include "material.h"
#include "mesh_testutil.h"
#include "platform/gs/dma.h"
#include "platform/gs/engine_gsreg.h"
#include "platform/gs/gs.h"
#include "platform/gs/vu1.h"

namespace {

namespace gs = platform::gs;

class MeshMaterialTest : public ::testing::Test {
 protected:
  void SetUp() override {
    meshtest::StageStart();
    GraphSetting::GetDB()->draw0.zbuf1 = gs::reg::Zbuf(0x118, gs::reg::PSMZ24, 0);
  }
  void TearDown() override { meshtest::StageEnd(); }

  // Closes the frame and runs it through the front end.
  void Send() {
    m_lists.dl().Close();
    const gs::DmaResult r = gs::TheDma().SendChain(1, platform::Arena::Addr32(m_lists.dl().GetStartPtr()));
    ASSERT_TRUE(r.ok()) << r.message;
  }
  uint64_t Reg(uint8_t r) const { return gs::TheGs().ReadRegister(r); }
  float Vu(uint32_t q, int lane) const { return gs::TheDma().vu1().ReadF(q, lane); }
  uint64_t VuAd(uint32_t q) const {
    const gs::Vu1& vu = gs::TheDma().vu1();
    return uint64_t{vu.ReadU32(q, 0)} | uint64_t{vu.ReadU32(q, 1)} << 32;
  }

  gfxtest::Lists m_lists;
};

TEST_F(MeshMaterialTest, NewMaterialAndFullStatusSetTheChip) {
  Material* m = Material::Create();
  m->FillDisplayList();
  Send();
  // ZBUF: ZBP 0x118, PSMZ24 (low 4 bits 1), no depth write.
  EXPECT_EQ(Reg(gs::ZBUF_1), 0x118u | 1ull << 24 | 1ull << 32);
  // TEST: ATST NOTEQUAL (7) without ATE, ZTE, ZTST ALWAYS.
  EXPECT_EQ(Reg(gs::TEST_1), 0xEu | 1ull << 16 | 1ull << 17);
  // ALPHA (Cs - Cd) x FIX + Cd with FIX 128: A 0, B 1, C 2, D 1.
  EXPECT_EQ(Reg(gs::ALPHA_1), 0x64u | 0x80ull << 32);
  EXPECT_EQ(Reg(gs::CLAMP_1), 0u);
  EXPECT_EQ(Reg(gs::COLCLAMP), 1u);
  // TEX1: nearest, K = 0xFFA0 in its 12 bits (-6.0).
  EXPECT_EQ(Reg(gs::TEX1_1), 0xFA0ull << 32);
  for (int lane = 0; lane < 4; ++lane) EXPECT_EQ(Vu(0x3F6, lane), 1.0f) << "128 / 128";
  EXPECT_EQ(Vu(0x3F5, 0), 0.0f);

  // Status 0x1E with ZMODE_NORMAL on a texture of three levels.
  meshtest::ArenaBlock block(meshtest::SampleTexture("TXCT32"));
  TextureImage* image = TextureImage::Create(block.tex(), block.size(), true, -1);
  Texture* tex = Texture::Create(image, nullptr);
  m->SetTexture(tex);
  m->m_nStatus = 0x1E;
  m->m_color = COLOR(255, 64, 0, 32);
  m->m_OffsetST = POINT2D(0.25f, -0.5f);
  m->m_nLapModeS = WRAP_CLAMP;
  m->m_bModifiedDL = 1;
  m_lists.dl().Open();
  m->FillDisplayList();
  Send();
  EXPECT_EQ(Reg(gs::ZBUF_1) >> 32, 0u) << "depth written";
  EXPECT_EQ(Reg(gs::TEST_1), 1u | 0xEu | 1ull << 16 | 2ull << 17) << "ATE, NOTEQUAL 0, GEQUAL";
  // TEX1: MXL 2, MMAG 1, MMIN 5 (trilinear), MTBA 0.
  EXPECT_EQ(Reg(gs::TEX1_1), 2u << 2 | 1u << 5 | 5u << 6 | 0xFA0ull << 32);
  EXPECT_EQ(Reg(gs::CLAMP_1), 1u);
  EXPECT_EQ(Reg(gs::ALPHA_1), 0x64u | 32ull << 32);
  EXPECT_EQ(Reg(gs::MIPTBP1_1), image->GetMipTbp1(0)) << "the mip base pointers were sent";
  EXPECT_NE(Reg(gs::MIPTBP1_1), 0u);
  EXPECT_EQ(Vu(0x3F6, 0), 255.0f / 128.0f);
  EXPECT_EQ(Vu(0x3F6, 1), 0.5f);
  EXPECT_EQ(Vu(0x3F6, 3), 0.25f);
  EXPECT_EQ(Vu(0x3F5, 0), 0.25f);
  EXPECT_EQ(Vu(0x3F5, 1), -0.5f);
  EXPECT_EQ(Reg(gs::TEX0_1), tex->GetTex0()) << "the texture is drawn after the material";

  // A colour change without the modified flag changes nothing.
  m->m_color = COLOR(0, 0, 0, 0);
  m_lists.dl().Open();
  m->FillDisplayList();
  Send();
  EXPECT_EQ(Vu(0x3F6, 0), 255.0f / 128.0f);
  Material::Destroy(m);
  Texture::Destroy(tex);
  TextureImage::Destroy(image);
}

TEST_F(MeshMaterialTest, MultiTextureMaterialSetsMtbaWithoutMipPointers) {
  meshtest::ArenaBlock block(meshtest::SampleTexture("TXCT32"));
  TextureImage* image = TextureImage::Create(block.tex(), block.size(), true, -1);
  MultiTexture* mt = MultiTexture::Create(1);
  mt->SetTextureImage(0, image);
  Material* m = Material::Create();
  m->SetTexture(mt);
  m->m_nStatus = 0x08;
  gs::TheGs().Reset();
  m->FillDisplayList();
  Send();
  EXPECT_EQ((Reg(gs::TEX1_1) >> 9) & 1, 1u) << "MTBA";
  EXPECT_EQ(Reg(gs::MIPTBP1_1), 0u) << "no MIPTBP packet for a multi-texture";
  Material::Destroy(m);
  MultiTexture::Destroy(mt);
  TextureImage::Destroy(image);
}

TEST_F(MeshMaterialTest, ShadowVolumeLeavesTheCanonicalMatrixAlone) {
  gs::Vu1& vu = gs::TheDma().vu1();
  for (uint32_t q = 0x3FB; q < 0x3FF; ++q)
    for (int lane = 0; lane < 4; ++lane) vu.WriteF(q, lane, 1000.0f + q * 4 + lane);
  IndirectMaterial* m = IndirectMaterial::Create();
  EXPECT_EQ(m->GetIndirectMaterial(), m);
  EXPECT_EQ(m->GetMaterial(), nullptr);
  m->m_bEnableShadow = 1;
  m->m_nShadowMode = SHADOWMODE_VOLUME;
  m->m_color = COLOR(10, 20, 30, 0x40);
  m->FillDisplayList();
  Send();
  EXPECT_EQ(Reg(gs::ZBUF_1) >> 32, 1u);
  EXPECT_EQ(Reg(gs::TEST_1), 0x51001u);
  EXPECT_EQ(Reg(gs::COLCLAMP), 0u);
  // Adding then subtracting, FIX = the colour's alpha, as A+D quadwords.
  EXPECT_EQ(VuAd(0x3F9), 0x68u | 0x40ull << 32);
  EXPECT_EQ(vu.ReadU32(0x3F9, 2), uint32_t{gs::ALPHA_1});
  EXPECT_EQ(VuAd(0x3FA), 0x62u | 0x40ull << 32);
  for (uint32_t q = 0x3FB; q < 0x3FF; ++q)
    for (int lane = 0; lane < 4; ++lane) EXPECT_EQ(vu.ReadF(q, lane), 1000.0f + q * 4 + lane);
  EXPECT_EQ(Vu(0x3F6, 0), 10.0f) << "shadow colours go unscaled";

  // A flat shadow: depth test GREATER with depth write, the fixed blend.
  m->m_nShadowMode = SHADOWMODE_FLAT;
  m->m_bModifiedDL = 1;
  m_lists.dl().Open();
  m->FillDisplayList();
  Send();
  EXPECT_EQ(Reg(gs::ZBUF_1) >> 32, 0u);
  EXPECT_EQ(Reg(gs::TEST_1), 0x70000u);
  IndirectMaterial::Destroy(m);
}

TEST_F(MeshMaterialTest, CascadeStagesFillTheirCommandAreas) {
  meshtest::ArenaBlock b0(meshtest::SampleTexture("TXCT32")), b2(meshtest::SampleTexture("TXCT16"));
  TextureImage* i0 = TextureImage::Create(b0.tex(), b0.size(), true, -1);
  TextureImage* i2 = TextureImage::Create(b2.tex(), b2.size(), true, -1);
  MaterialStage* s0 = MaterialStage::Create();
  MaterialStage* s2 = MaterialStage::Create();
  MaterialStage::Command c;
  c.m_gsRegAddress = GSRA_TEX0_1;
  c.m_tcc = 1;
  c.m_lpTextureImage = i0;
  EXPECT_TRUE(s0->AppendCommand(c));
  c.m_gsRegAddress = GSRA_ALPHA_1;
  c.m_gsCommand = 0x44;
  c.m_lpTextureImage = nullptr;
  EXPECT_TRUE(s0->AppendCommand(c));
  c.m_gsRegAddress = GSRA_TEX0_1;
  c.m_lpTextureImage = i2;
  EXPECT_TRUE(s2->AppendCommand(c));
  for (int i = 1; i < 8; ++i) EXPECT_TRUE(s2->AppendCommand(MaterialStage::Command()));
  EXPECT_FALSE(s2->AppendCommand(c)) << "eight at most";
  EXPECT_FALSE(s2->ModifyCommand(8, c));
  EXPECT_FALSE(s2->DeleteCommand(8));
  EXPECT_EQ(s0->m_nNumTMemPage, 1);

  CascadeMaterial* m = CascadeMaterial::Create();
  m->SetMaterialStage(0, s0);
  m->SetMaterialStage(2, s2);
  m->SetMaterialStage(3, s0);  // past the three slots: ignored
  EXPECT_EQ(s2->m_nStageNo, 2u);
  gs::Vu1& vu = gs::TheDma().vu1();
  for (uint32_t q = 766; q < 793; ++q) vu.WriteU32(q, 0, 0xDEADBEEF);
  m->FillDisplayList();
  Send();
  // Stage 0 at 766: a PACKED A+D tag of two registers, TEX0_1 at page 0.
  EXPECT_EQ(vu.ReadU32(766, 0) & 0xFFFF, 0x8002u);
  EXPECT_EQ(vu.ReadU32(766, 2), 0xEu);
  EXPECT_EQ(VuAd(767) & 0x3FFF, 0x69000u / 64);
  EXPECT_EQ(vu.ReadU32(768, 2), 0x42u);
  // The empty slot 1 gets an empty packet at 775 only.
  EXPECT_EQ(vu.ReadU32(775, 0), 0x8000u);
  EXPECT_EQ(vu.ReadU32(775, 1), 1u << 28);
  EXPECT_EQ(vu.ReadU32(776, 0), 0xDEADBEEFu);
  // Stage 2's cached texture goes to the page after stage 0's.
  EXPECT_EQ(vu.ReadU32(784, 0) & 0xFFFF, 0x8001u);
  EXPECT_EQ(VuAd(785) & 0x3FFF, (0x69000u + 0x8000) / 64);
  EXPECT_EQ(m->GetStagePage(2), 1);
  EXPECT_EQ(s0->m_bUpdateDLRequest, 0);

  // Unchanged: the same cascade page is called again.
  DLBuffer* cascade = m->GetCascadeDLBuffer();
  const unsigned short page = cascade->GetPage();
  m_lists.dl().Open();
  m->FillDisplayList();
  EXPECT_EQ(cascade->GetPage(), page);
  CascadeMaterial::Destroy(m);
  EXPECT_FALSE(MaterialStage::Destroy(nullptr));
  MaterialStage::Destroy(s0);
  MaterialStage::Destroy(s2);
  TextureImage::Destroy(i0);
  TextureImage::Destroy(i2);
}

}  // namespace
