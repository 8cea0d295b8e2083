// The multi-sprite frame: its slots and their guarded setters, the one-page
// chain of sprites (common state, one packet per drawn sprite, RET) built
// in scratchpad runs, and the sprites on the chip.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "multisurfaceframe.h"
#include "surfaceframe_testutil.h"

namespace {

using gfxtest::Qword;
using sprite2d::AdWrite;
using sprite2d::PageQwords;
using sprite2d::Pixel;
using sprite2d::Rgba;
using sprite2d::SpriteTexture;
using sprite2d::Stage2D;
namespace gs = platform::gs;
using MSF = MultiSurfaceFrame;

uint32_t Coord(double pixels) { return static_cast<uint32_t>(pixels * 16.0) - 8; }

TEST(MultiSurfaceFrame, SlotsAreTakenInOrderAndSettersRefuseFreeOrOutOfRangeSlots) {
  Stage2D stage;
  MSF* f = MSF::Create(3, &stage.root(), nullptr, SurfaceFrame::PRI_NORMAL, SurfaceFrame::PP_TAIL);
  EXPECT_EQ(f->GetNumObject(), 3u);
  EXPECT_EQ(f->GetObjectInfo(0), nullptr) << "no slot is taken yet";
  EXPECT_EQ(f->CreateObject(), 0);
  const MSF::OBJECTINFO* o = f->GetObjectInfo(0);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->m_bEnable, 1);
  EXPECT_EQ(o->m_pos.w, 1.0f);
  EXPECT_EQ(o->m_scale.x, 1.0f);
  EXPECT_EQ(o->m_scale.y, 1.0f);
  EXPECT_EQ(o->m_r, 128);
  EXPECT_EQ(o->m_nAlpha, 128);
  EXPECT_EQ(o->m_nAlphaMode, ALPHA_MUL);
  f->CreateObjectAll();
  EXPECT_NE(f->GetObjectInfo(2), nullptr);
  EXPECT_EQ(f->CreateObject(), -1) << "full";

  POINT2D p2(1.0f, 2.0f);
  POINT3D p3(1.0f, 2.0f, 3.0f, 4.0f);
  MSF* g = MSF::Create(2, &stage.root(), nullptr, SurfaceFrame::PRI_NORMAL, SurfaceFrame::PP_TAIL);
  g->CreateObject();  // slot 0 taken, slot 1 free
  for (int i : {1, -1, 2, 1000000, -2147483647 - 1}) {
    EXPECT_FALSE(g->SetUV(i, 1, 2, 3, 4)) << i;
    EXPECT_FALSE(g->SetAlphaMode(i, ALPHA_ADD)) << i;
    EXPECT_FALSE(g->SetStatus(i, 1)) << i;
    EXPECT_FALSE(g->SetRotZ(i, 1)) << i;
    EXPECT_FALSE(g->SetAlpha(i, 1)) << i;
    EXPECT_FALSE(g->SetColor(i, 1, 2, 3)) << i;
    EXPECT_FALSE(g->SetCenter(i, &p2)) << i;
    EXPECT_FALSE(g->SetScale(i, &p2)) << i;
    EXPECT_FALSE(g->SetPosition(i, &p3)) << i;
    EXPECT_FALSE(g->Enable(i, false)) << i;
    EXPECT_EQ(g->GetObjectInfo(i), nullptr) << i;
  }
  EXPECT_EQ(g->GetCenter(-1), nullptr);
  EXPECT_EQ(g->GetPosition(2), nullptr);
  EXPECT_NE(g->GetPosition(1), nullptr) << "a free slot inside the table has an address";

  EXPECT_TRUE(g->SetPosition(0, &p3));
  EXPECT_EQ(g->GetPosition(0)->w, 4.0f);
  EXPECT_TRUE(g->SetCenter(0, &p2));
  EXPECT_EQ(g->GetCenter(0)->y, 2.0f);
  EXPECT_FALSE(g->SetCenter(0, nullptr));
  // The "All" setters skip free slots.
  g->SetAlphaAll(7);
  g->SetStatusAll(0x21);
  EXPECT_EQ(g->GetObjectInfo(0)->m_nAlpha, 7);
  EXPECT_EQ(g->GetObjectInfo(0)->m_nStatus, 0x21u);
  g->Enable(false);
  EXPECT_FALSE(g->IsEnabled()) << "Enable with a flag alone is the whole frame's";
  EXPECT_EQ(g->GetObjectInfo(0)->m_bEnable, 1);
  MSF::Destroy(g);
  MSF::Destroy(f);
}

// Frame alpha 64 with sprite alpha 128: alpha 64 in the colour and the
// fixed factor. The frame's scale does not reach the sprites.
TEST(MultiSurfaceFrame, PacketOfOneSpriteAndTheCommonBlock) {
  Stage2D stage(SM_640x448_RGB32_Z24);
  SpriteTexture tex(sprite2d::GradientImage("grad", 64, 32));
  MSF* f = MSF::Create(4, &stage.root(), nullptr, SurfaceFrame::PRI_NORMAL, SurfaceFrame::PP_TAIL);
  f->SetSurface(tex.surface());
  f->m_color.a = 64;
  f->t = POINT3D(100.0f, 40.0f, 99.0f);
  f->s = POINT3D(3.0f, 3.0f, 1.0f);

  stage.Fill({&stage.root()});
  std::vector<Qword> q = PageQwords(f->GetDLBuffer());
  ASSERT_EQ(q.size(), 8u) << "no slot taken: the common block and RET";
  EXPECT_EQ(gfxtest::DmaQwc(q[0]), 6u);
  EXPECT_EQ(q[3].lo, 0x1000000000008003ull) << "A+D, three writes, EOP";
  const std::vector<AdWrite> common = sprite2d::AdWrites(q, 3);
  EXPECT_EQ(common[0].reg, uint32_t{gs::CLAMP_1});
  EXPECT_EQ(common[1].reg, uint32_t{gs::PABE});
  EXPECT_EQ(common[2].reg, uint32_t{gs::COLCLAMP});
  EXPECT_EQ(common[2].value, 1u);
  EXPECT_EQ(gfxtest::DmaId(q[7]), 6u);

  const int i = f->CreateObject();
  POINT3D pos(10.0f, 20.0f, 5.5f);
  f->SetPosition(i, &pos);
  f->SetColor(i, 1, 2, 3);
  f->SetUV(i, 0, 0, 15, 7);
  f->SetStatus(i, 0x3F | 0x200 | 0x40);  // 0x200 and 0x40 have no effect on a sprite
  f->SetAlphaMode(i, ALPHA_ADD);
  stage.lists().dl().Open();
  stage.Fill({&stage.root()});
  q = PageQwords(f->GetDLBuffer());
  ASSERT_EQ(q.size(), 7u + 12 + 1);
  EXPECT_EQ(gfxtest::DmaId(q[7]), 1u);
  EXPECT_EQ(gfxtest::DmaQwc(q[7]), 11u);
  EXPECT_EQ(q[8].Word(3), 0x50000000u | 10);
  const std::vector<AdWrite> ad = sprite2d::AdWrites(q, 9);
  const std::vector<AdWrite> want = {
      {gs::ALPHA_1, 0x48u | (64ull << 32)},  // Cs x As + Cd
      {gs::TEX1_1, 0x161},
      {gs::ZBUF_1, 280u | (1ull << 24)},
      {gs::TEST_1, 0x5000F},
      {gs::PRIM, 0x156},
  };
  ASSERT_EQ(ad.size(), want.size());
  for (std::size_t k = 0; k < want.size(); ++k) {
    EXPECT_EQ(ad[k].reg, want[k].reg) << k;
    EXPECT_EQ(ad[k].value, want[k].value) << k;
  }
  const std::vector<uint64_t> v = sprite2d::ReglistWords(q, 15);
  ASSERT_EQ(v.size(), 6u);
  EXPECT_EQ(v[0], 1u | (2u << 8) | (3u << 16) | (64u << 24));
  // Mirrored both ways: u 240 <-> 0 then + 16 on the larger; v 112 <-> 0,
  // minus 8 where at least 8, + 16.
  EXPECT_EQ(v[1], 256u | (120u << 16));
  EXPECT_EQ(v[4], 0u | (0u << 16));
  // At frame + slot = (110, 60), 16 x 8 texels, unscaled by the frame.
  EXPECT_EQ(v[2], Coord(1728 + 110) | (Coord(1824 + 60) << 16) | (5ull << 32));
  EXPECT_EQ(v[5], Coord(1728 + 126) | (Coord(1824 + 68) << 16) | (5ull << 32));

  // A rotated slot draws a strip of four vertices: 15 quadwords.
  f->SetRotZ(i, -1.0f);
  POINT2D half(0.5f, 2.0f);
  f->SetScale(i, &half);
  stage.lists().dl().Open();
  stage.Fill({&stage.root()});
  q = PageQwords(f->GetDLBuffer());
  ASSERT_EQ(q.size(), 7u + 15 + 1);
  EXPECT_EQ(sprite2d::AdWrites(q, 9).back().value, 0x154u);
  // Index of -1 rad: a turn later, 1024 x 5.28319 / 6.28319 = 860.
  const std::vector<uint64_t> s = sprite2d::ReglistWords(q, 15);
  const double a = 860 * 2 * std::numbers::pi / 1024;
  const double x = 1728 + 110 + 0.5 * 16 * std::cos(a), y = 1824 + 60 + 0.5 * 16 * std::sin(a);
  EXPECT_NEAR(static_cast<double>(s[5] & 0xFFFF), Coord(x), 1) << "top-right corner";
  EXPECT_NEAR(static_cast<double>((s[5] >> 16) & 0xFFFF), Coord(y), 1);
  MSF::Destroy(f);
}

// 40 unrotated sprites: 12 quadwords each. The staging page is copied out
// after sprite 38 (456 quadwords, the first count of 448 or more), and the
// page still reads as one chain.
TEST(MultiSurfaceFrame, FortySpritesMakeOneChainAcrossTheStagingRuns) {
  Stage2D stage(SM_640x448_RGB32_Z24);
  SpriteTexture tex(sprite2d::GradientImage("grad", 64, 32));
  MSF* f = MSF::Create(40, &stage.root(), nullptr, SurfaceFrame::PRI_NORMAL, SurfaceFrame::PP_TAIL);
  f->SetSurface(tex.surface());
  f->CreateObjectAll();
  for (int i = 0; i < 40; ++i) {
    POINT3D pos(static_cast<float>(i * 2), 0.0f, 0.0f);
    f->SetPosition(i, &pos);
    f->SetUV(i, 0, 0, 1, 1);
  }
  stage.Fill({&stage.root()});
  const std::vector<Qword> q = PageQwords(f->GetDLBuffer());
  ASSERT_EQ(q.size(), 7u + 40 * 12 + 1);
  for (int i = 0; i < 40; ++i) {
    const std::size_t at = 7 + 12 * static_cast<std::size_t>(i);
    ASSERT_EQ(gfxtest::DmaId(q[at]), 1u) << i;
    const std::vector<uint64_t> v = sprite2d::ReglistWords(q, at + 8);
    EXPECT_EQ(v[2] & 0xFFFF, Coord(1728 + 2 * i)) << i;
  }
  EXPECT_EQ(gfxtest::DmaId(q.back()), 6u);

  // Disabled sprites are left out of the chain.
  f->EnableAll(false);
  f->Enable(39, true);
  stage.lists().dl().Open();
  stage.Fill({&stage.root()});
  EXPECT_EQ(PageQwords(f->GetDLBuffer()).size(), 7u + 12 + 1);
  MSF::Destroy(f);
}

TEST(MultiSurfaceFrame, FramePositionMovesEverySpriteOnTheChip) {
  Stage2D stage(SM_640x448_RGB32_Z24);
  SpriteTexture tex(sprite2d::GradientImage("grad", 64, 32));
  MSF* f = MSF::Create(2, &stage.root(), nullptr, SurfaceFrame::PRI_NORMAL, SurfaceFrame::PP_TAIL);
  f->SetSurface(tex.surface());
  f->CreateObjectAll();
  // Sprite 0: texels (16..23, 8..15) at +(0, 0); sprite 1: the whole image
  // at +(40, 10), half alpha over black.
  f->SetUV(0, 16, 8, 23, 15);
  POINT3D second(40.0f, 10.0f, 0.0f);
  f->SetPosition(1, &second);
  f->SetAlpha(1, 64);
  f->t = POINT3D(200.0f, 100.0f, 0.0f);
  platform::gs::Picture pic = stage.Draw({&stage.root()});
  EXPECT_EQ(Pixel(pic, 200, 100), (Rgba{64, 64, 0x40, 0}));   // texel (16, 8)
  EXPECT_EQ(Pixel(pic, 207, 107), (Rgba{92, 120, 0x40, 0}));  // texel (23, 15)
  EXPECT_EQ(Pixel(pic, 208, 100), (Rgba{0, 0, 0, 0}));
  // (Cs - 0) x 64 / 128: texel (1, 1) = (4, 8, 64) halves to (2, 4, 32).
  EXPECT_EQ(Pixel(pic, 241, 111), (Rgba{2, 4, 32, 0}));
  f->t = POINT3D(300.0f, 200.0f, 0.0f);
  f->s = POINT3D(4.0f, 4.0f, 1.0f);
  pic = stage.Draw({&stage.root()});
  EXPECT_EQ(Pixel(pic, 300, 200), (Rgba{64, 64, 0x40, 0}));
  EXPECT_EQ(Pixel(pic, 308, 200).b, 0) << "still 8 pixels wide: the frame's scale does not apply";
  MSF::Destroy(f);
}

}  // namespace
