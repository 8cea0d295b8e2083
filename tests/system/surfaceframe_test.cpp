// Surfaces and the sprite tree: sharing by texture, priority order, entry on
// cameras, the sprite packet with its worked vertex arithmetic in several
// screen modes, rotation (negative angles included), the status bits, and
// sprites drawn on the chip.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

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

std::vector<SurfaceFrame*> Entered(Camera& camera) {
  std::vector<SurfaceFrame*> out;
  for (uint32_t i = 0; i < camera.m_sfVector.m_nNumElement; ++i) out.push_back(camera.m_sfVector[i]);
  return out;
}

std::vector<uint32_t> Calls(const std::vector<Qword>& list) {
  std::vector<uint32_t> out;
  for (const Qword& q : list) {
    if (gfxtest::DmaId(q) == 5) out.push_back(gfxtest::DmaAddr(q));
  }
  return out;
}

uint32_t Addr(const void* p) { return platform::Arena::Addr32(p); }

// The 12.4 packet coordinate of a screen position given in pixels around
// the GS centre, worked by hand: x 16, truncated, minus 8.
uint32_t Coord(double pixels) { return static_cast<uint32_t>(std::trunc(pixels * 16.0)) - 8; }

TEST(Surface, IsSharedByTextureWithACount) {
  Stage2D stage;
  Texture* t1 = Texture::Create(nullptr, nullptr);
  Texture* t2 = Texture::Create(nullptr, nullptr);
  Surface* a = Surface::Create(t1);
  EXPECT_EQ(a->m_nRefCount, 1);
  EXPECT_EQ(a->m_key, t1);
  EXPECT_EQ(a->m_lpTexture, t1);
  EXPECT_EQ(Surface::Create(t1), a);
  EXPECT_EQ(a->m_nRefCount, 2);
  Surface* b = Surface::Create(t2);
  EXPECT_NE(b, a);
  // Two references of a: the first release keeps it listed.
  EXPECT_TRUE(Surface::Destroy(a));
  EXPECT_EQ(a->m_nRefCount, 1);
  EXPECT_EQ(Surface::Create(t1), a);
  EXPECT_TRUE(Surface::Destroy(a));
  EXPECT_TRUE(Surface::Destroy(a));
  // Gone: a new surface for t1 starts over at 1, b is untouched.
  Surface* c = Surface::Create(t1);
  EXPECT_EQ(c->m_nRefCount, 1);
  EXPECT_EQ(b->m_nRefCount, 1);
  EXPECT_FALSE(Surface::Destroy(nullptr));
  // An emptied list (a new stage) knows none of them: nothing is released
  // or read.
  Surface::Init();
  EXPECT_FALSE(Surface::Destroy(b));
  EXPECT_EQ(b->m_nRefCount, 1);
  Surface* d = Surface::Create(t2);
  EXPECT_NE(d, b) << "a fresh surface after Init";
  EXPECT_EQ(d->m_nRefCount, 1);
  Surface::Init();
  delete d;
  delete b;
  delete c;
  Texture::Destroy(t1);
  Texture::Destroy(t2);
}

TEST(SurfaceFrameTree, ChildrenAreSortedByUnsignedPriorityAndPosition) {
  Stage2D stage;
  Camera& cam = stage.root();
  using SF = SurfaceFrame;
  SF* root = SF::GetRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetCamera(0), &cam);
  EXPECT_FALSE(SF::EntryAllOnCamera(nullptr));
  std::vector<Camera*> cams{&cam};
  stage.Fill(cams);
  EXPECT_TRUE(Entered(cam).empty()) << "a root without children enters nothing";

  SF* normal1 = SF::Create(&cam, nullptr, SF::PRI_NORMAL, SF::PP_TAIL);
  SF* normal2 = SF::Create(&cam, nullptr, SF::PRI_NORMAL, SF::PP_TAIL);  // after normal1
  SF* normal0 = SF::Create(&cam, nullptr, SF::PRI_NORMAL, SF::PP_HEAD);  // before normal1
  SF* low = SF::Create(&cam, nullptr, SF::PRI_LOW, SF::PP_HEAD);
  SF* high = SF::Create(&cam, nullptr, SF::PRI_HIGH, SF::PP_TAIL);
  SF* yet = SF::Create(&cam, nullptr, SF::PRI_YET, SF::PP_TAIL);  // -1 is 0xFFFF: first
  SF* child = SF::Create(&cam, normal1, SF::PRI_NORMAL, SF::PP_TAIL);
  stage.Fill(cams);
  EXPECT_EQ(Entered(cam), (std::vector<SF*>{yet, high, normal0, normal1, child, normal2, low}));

  // Only the first child holds the parent; the others find it by walking back.
  EXPECT_EQ(root->m_lpChild, yet);
  EXPECT_EQ(yet->m_lpParent, root);
  EXPECT_EQ(high->m_lpParent, nullptr);
  EXPECT_EQ(low->GetParent(), root);
  EXPECT_EQ(child->GetParent(), normal1);

  // A disabled frame hides only itself; its children are still entered.
  normal1->Enable(false);
  stage.Fill(cams);
  EXPECT_EQ(Entered(cam), (std::vector<SF*>{yet, high, normal0, child, normal2, low}));
  normal1->Enable(true);

  // Moving the first child passes the parent link on.
  EXPECT_FALSE(yet->ChangePriority(SF::PRI_YET, SF::PP_HEAD)) << "same priority: nothing moves";
  EXPECT_TRUE(yet->ChangePriority(SF::PRI_LOW, SF::PP_TAIL));
  EXPECT_EQ(root->m_lpChild, high);
  EXPECT_EQ(high->m_lpParent, root);
  EXPECT_EQ(yet->m_lpParent, nullptr);
  // Moving a frame keeps its subtree.
  EXPECT_TRUE(normal1->ChangePriority(SF::PRI_ABOVENORMAL, SF::PP_TAIL));
  stage.Fill(cams);
  EXPECT_EQ(Entered(cam), (std::vector<SF*>{high, normal1, child, normal0, normal2, low, yet}));

  // Destroy takes the subtree and leaves the siblings in place.
  const std::size_t before = Heap::InUse();
  EXPECT_TRUE(SF::Destroy(normal1));
  EXPECT_LT(Heap::InUse(), before);
  stage.Fill(cams);
  EXPECT_EQ(Entered(cam), (std::vector<SF*>{high, normal0, normal2, low, yet}));
  EXPECT_EQ(normal0->m_lpPrevSibling, high);
  EXPECT_EQ(high->m_lpNextSibling, normal0);
  EXPECT_FALSE(SF::Destroy(nullptr));
  for (SF* f : {high, normal0, normal2, low, yet}) SF::Destroy(f);
  EXPECT_EQ(root->m_lpChild, nullptr);
}

TEST(SurfaceFrameTree, OnlyChildChangingPriorityKeepsItsSubtree) {
  Stage2D stage;
  using SF = SurfaceFrame;
  SF* parent = SF::Create(&stage.root(), nullptr, SF::PRI_NORMAL, SF::PP_TAIL);
  SF* only = SF::Create(&stage.root(), parent, SF::PRI_NORMAL, SF::PP_TAIL);
  SF* grandchild = SF::Create(&stage.root(), only, SF::PRI_NORMAL, SF::PP_TAIL);
  EXPECT_TRUE(only->ChangePriority(SF::PRI_HIGH, SF::PP_HEAD));
  EXPECT_EQ(parent->m_lpChild, only);
  EXPECT_EQ(only->m_lpParent, parent);
  EXPECT_EQ(only->m_lpChild, grandchild);
  EXPECT_EQ(grandchild->GetParent(), only);
  SF::Destroy(parent);
}

TEST(SurfaceFrameTree, CamerasListFramesOnlyWhereEnteredAndUpTo256) {
  Stage2D stage;
  using SF = SurfaceFrame;
  Camera a, b;
  SF* parent = SF::Create(&a, nullptr, SF::PRI_NORMAL, SF::PP_TAIL);
  SF* child = SF::Create(&a, parent, SF::PRI_NORMAL, SF::PP_TAIL);
  SF* grandchild = SF::Create(nullptr, child, SF::PRI_NORMAL, SF::PP_TAIL);
  EXPECT_EQ(grandchild->GetNumCameraEntry(), 0u);
  stage.Fill({&a, &b});
  EXPECT_EQ(Entered(a), (std::vector<SF*>{parent, child}));
  EXPECT_TRUE(Entered(b).empty());
  // SetCamera spreads over the whole subtree, once per frame.
  parent->SetCamera(&b);
  child->SetCamera(&b);
  EXPECT_EQ(child->GetNumCameraEntry(), 2u);
  stage.Fill({&a, &b});
  EXPECT_EQ(Entered(a), (std::vector<SF*>{parent, child}));
  EXPECT_EQ(Entered(b), (std::vector<SF*>{parent, child, grandchild}));
  // Only cameras of the drawn list are filled.
  stage.Fill({&b});
  EXPECT_EQ(Entered(b).size(), 3u);

  std::vector<SF*> many;
  for (int i = 0; i < 300; ++i) many.push_back(SF::Create(&b, nullptr, SF::PRI_LOW, SF::PP_TAIL));
  stage.Fill({&b});
  ASSERT_EQ(b.m_sfVector.m_nNumElement, 256u) << "frames past the 256th are left out";
  EXPECT_EQ(b.m_sfVector[255], many[252]);
  for (SF* f : many) SF::Destroy(f);
  SF::Destroy(parent);
}

// The packet of an unrotated 64 x 32 sprite, word by word.
TEST(SurfaceFramePacket, SpriteOfAWholeImageInThe640x448Mode) {
  Stage2D stage(SM_640x448_RGB32_Z24);
  SpriteTexture tex(sprite2d::GradientImage("grad", 64, 32));
  SurfaceFrame* f = SurfaceFrame::Create(&stage.root(), nullptr, SurfaceFrame::PRI_NORMAL,
                                         SurfaceFrame::PP_TAIL);
  EXPECT_EQ(f->SetSurface(tex.surface()), nullptr);
  EXPECT_EQ(f->GetSurface(), tex.surface());
  EXPECT_EQ(f->s.x, 1.0f);
  EXPECT_EQ(f->m_color.a, 128);
  f->t = POINT3D(100.0f, 50.0f, 7.9f);
  f->m_color = COLOR(10, 20, 30, 128);
  stage.Fill({&stage.root()});

  const std::vector<uint32_t> calls = Calls(stage.lists().Frame());
  ASSERT_EQ(calls.size(), 3u) << "image upload, texture state, sprite";
  EXPECT_EQ(calls[2], Addr(f->GetDLBuffer()));
  EXPECT_EQ(f->m_lpDLBuffer->GetPage(), 1) << "flipped before the build";

  const std::vector<Qword> q = PageQwords(f->GetDLBuffer());
  ASSERT_EQ(q.size(), 17u);
  EXPECT_EQ(gfxtest::DmaId(q[0]), 1u);
  EXPECT_EQ(gfxtest::DmaQwc(q[0]), 15u);
  EXPECT_EQ(q[0].hi, 0u) << "two VIF NOPs";
  EXPECT_EQ(q[1].Word(0), 0x11000000u) << "FLUSH";
  EXPECT_EQ(q[2].Word(3), 0x50000000u | 13) << "DIRECT of the rest";
  EXPECT_EQ(q[3].lo, 0x1000000000000008ull) << "PACKED, NREG 1, NLOOP 8, no EOP";
  EXPECT_EQ(q[3].hi, 0xEu);
  const std::vector<AdWrite> ad = sprite2d::AdWrites(q, 3);
  const std::vector<AdWrite> want = {
      {gs::ZBUF_1, 280u | (1ull << 24) | (1ull << 32)},  // depth at page 280, Z24, ZMSK
      {gs::TEST_1, 0x3000E},
      {gs::ALPHA_1, 0x64u | (128ull << 32)},  // (Cs - Cd) x FIX + Cd
      {gs::TEX1_1, 0xC1},
      {gs::CLAMP_1, 0},
      {gs::PABE, 0},
      {gs::COLCLAMP, 1},
      {gs::PRIM, 0x156},
  };
  ASSERT_EQ(ad.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(ad[i].reg, want[i].reg) << i;
    EXPECT_EQ(ad[i].value, want[i].value) << i;
  }
  // REGLIST of RGBAQ, UV and XYZ2 (descriptor 5, so Z reaches the register
  // whole), two vertices, EOP.
  EXPECT_EQ(q[12].lo, 0x3400000000008002ull);
  EXPECT_EQ(q[12].hi, 0x531u);
  const std::vector<uint64_t> v = sprite2d::ReglistWords(q, 12);
  ASSERT_EQ(v.size(), 6u);
  EXPECT_EQ(v[0], 10u | (20u << 8) | (30u << 16) | (128u << 24));
  EXPECT_EQ(v[1], 0u) << "u 0, v 0";
  EXPECT_EQ(v[2], Coord(1728 + 100) | (Coord(1824 + 50) << 16) | (7ull << 32));
  EXPECT_EQ(v[4], 1024u | (512u << 16)) << "texel 63 and 31, + 16 on the far edge";
  EXPECT_EQ(v[5], Coord(1728 + 164) | (Coord(1824 + 82) << 16) | (7ull << 32));
  EXPECT_EQ(gfxtest::DmaId(q[16]), 6u);
  EXPECT_EQ(gfxtest::DmaQwc(q[16]), 0u);
  SurfaceFrame::Destroy(f);
}

// The same layout position and size in other modes: x scaled by width / 640
// and y by height / 448, about the mode's own centre.
TEST(SurfaceFramePacket, LayoutScalesToEveryScreenMode) {
  for (int mode = 0; mode < MAX_NUM_SCREENMODE; ++mode) {
    Stage2D stage(static_cast<SCREENMODE>(mode));
    SpriteTexture tex(sprite2d::GradientImage("grad", 64, 32));
    SurfaceFrame* f = SurfaceFrame::Create(&stage.root(), nullptr, SurfaceFrame::PRI_NORMAL,
                                           SurfaceFrame::PP_TAIL);
    f->SetSurface(tex.surface());
    f->t = POINT3D(100.0f, 50.0f, 0.0f);
    f->s = POINT3D(2.0f, 0.5f, 1.0f);
    f->m_center = POINT2D(32.0f, 16.0f);
    stage.Fill({&stage.root()});
    const std::vector<Qword> q = PageQwords(f->GetDLBuffer());
    const std::vector<uint64_t> v = sprite2d::ReglistWords(q, 12);
    const double w = (mode & 4) ? 512 : 640, h = (mode & 8) ? 448 : 224;
    const double xs = w / 640, ys = h / 448;
    // Corners at offsets (-32, -16) and (32, 16) from the pivot, scaled 2 x 0.5.
    const double x0 = 2048 - w / 2 + xs * (100 - 64), x1 = 2048 - w / 2 + xs * (100 + 64);
    const double y0 = 2048 - h / 2 + ys * (50 - 8), y1 = 2048 - h / 2 + ys * (50 + 8);
    EXPECT_NEAR(static_cast<double>(v[2] & 0xFFFF), Coord(x0), 1) << mode;
    EXPECT_NEAR(static_cast<double>((v[2] >> 16) & 0xFFFF), Coord(y0), 1) << mode;
    EXPECT_NEAR(static_cast<double>(v[5] & 0xFFFF), Coord(x1), 1) << mode;
    EXPECT_NEAR(static_cast<double>((v[5] >> 16) & 0xFFFF), Coord(y1), 1) << mode;
    const uint64_t zbuf = GraphSetting::GetDB()->draw0.zbuf1;
    EXPECT_EQ(sprite2d::AdWrites(q, 3)[0].value, (zbuf & 0x1FF) | (zbuf & (0xFull << 24)) | (1ull << 32));
    SurfaceFrame::Destroy(f);
  }
}

TEST(SurfaceFramePacket, RotationDrawsAStripAndNegativeAnglesTurnTheOtherWay) {
  Stage2D stage(SM_640x448_RGB32_Z24);
  SpriteTexture tex(sprite2d::GradientImage("grad", 64, 32));
  SurfaceFrame* f = SurfaceFrame::Create(&stage.root(), nullptr, SurfaceFrame::PRI_NORMAL,
                                         SurfaceFrame::PP_TAIL);
  f->SetSurface(tex.surface());
  f->t = POINT3D(320.0f, 224.0f, 0.0f);
  f->m_center = POINT2D(32.0f, 16.0f);

  f->r.z = 0.00005f;
  stage.Fill({&stage.root()});
  std::vector<Qword> q = PageQwords(f->GetDLBuffer());
  EXPECT_EQ(sprite2d::AdWrites(q, 3).back().value, 0x156u) << "within 0.0001: a sprite";
  EXPECT_EQ(sprite2d::ReglistWords(q, 12).size(), 6u);

  struct Case {
    float theta;
    int index;  // 1024 x theta / 6.28319, a negative angle a turn later
  };
  for (const Case c : {Case{0.5f, 81}, Case{-0.5f, 942}, Case{3.0f, 488}, Case{-3.0f, 535}}) {
    f->r.z = c.theta;
    stage.lists().dl().Open();
    stage.Fill({&stage.root()});
    q = PageQwords(f->GetDLBuffer());
    ASSERT_EQ(q.size(), 20u);
    EXPECT_EQ(sprite2d::AdWrites(q, 3).back().value, 0x154u) << "a triangle strip";
    const std::vector<uint64_t> v = sprite2d::ReglistWords(q, 12);
    ASSERT_EQ(v.size(), 12u);
    const double a = c.index * 2 * std::numbers::pi / 1024, cs = std::cos(a), sn = std::sin(a);
    const double ox[4] = {-32, 32, -32, 32}, oy[4] = {-16, -16, 16, 16};
    const uint64_t uv[4] = {0, 1024, 512u << 16, 1024 | (512u << 16)};
    for (int k = 0; k < 4; ++k) {
      const double x = 1728 + 320 + ox[k] * cs - oy[k] * sn;
      const double y = 1824 + 224 + ox[k] * sn + oy[k] * cs;
      EXPECT_NEAR(static_cast<double>(v[3 * k + 2] & 0xFFFF), Coord(x), 1) << c.theta << " " << k;
      EXPECT_NEAR(static_cast<double>((v[3 * k + 2] >> 16) & 0xFFFF), Coord(y), 1)
          << c.theta << " " << k;
      EXPECT_EQ(v[3 * k + 1], uv[k]) << k;
    }
  }
  SurfaceFrame::Destroy(f);
}

TEST(SurfaceFramePacket, StatusBitsAndBlendModes) {
  Stage2D stage(SM_640x448_RGB32_Z24);
  SpriteTexture tex(sprite2d::GradientImage("grad", 64, 32));
  SurfaceFrame* f = SurfaceFrame::Create(&stage.root(), nullptr, SurfaceFrame::PRI_NORMAL,
                                         SurfaceFrame::PP_TAIL);
  f->SetSurface(tex.surface());
  f->u0 = 8;
  f->v0 = 4;
  f->u1 = 23;
  f->v1 = 19;
  f->m_color.a = 0x40;
  struct Case {
    uint32_t status;
    ALPHA mode;
    uint64_t zmsk, test, alpha, tex1;
    uint64_t u0, v0, u1, v1;
  };
  const Case cases[] = {
      {0x000, ALPHA_MUL, 1, 0x3000E, 0x64, 0xC1, 128, 64, 384, 320},
      {0x001, ALPHA_MUL, 1, 0x3000E, 0x64, 0xC1, 384, 64, 128, 320},   // u swapped
      {0x002, ALPHA_MUL, 1, 0x3000E, 0x64, 0xC1, 128, 312, 384, 56},   // v swapped, - 8
      {0x004, ALPHA_ADD, 1, 0x3000E, 0x68, 0x161, 128, 64, 384, 320},  // bilinear
      {0x008, ALPHA_SUB, 0, 0x5000E, 0x62, 0xC1, 128, 64, 384, 320},   // depth GEQUAL
      {0x010, ALPHA_MUL, 1, 0x3000E, 0x44, 0xC1, 128, 64, 384, 320},   // source alpha
      {0x210, ALPHA_MUL, 1, 0x3000E, 0x54, 0xC1, 128, 64, 384, 320},   // destination alpha
      {0x020, ALPHA_MUL, 1, 0x3000F, 0x64, 0xC1, 128, 64, 384, 320},   // alpha test
  };
  for (const Case& c : cases) {
    f->m_nStatus = c.status;
    f->m_nAlphaMode = c.mode;
    f->m_nLOD_K = 3;
    stage.lists().dl().Open();
    stage.Fill({&stage.root()});
    const std::vector<Qword> q = PageQwords(f->GetDLBuffer());
    const std::vector<AdWrite> ad = sprite2d::AdWrites(q, 3);
    ASSERT_EQ(ad.size(), 8u);
    EXPECT_EQ(ad[0].value >> 32, c.zmsk) << c.status;
    EXPECT_EQ(ad[1].value, c.test) << c.status;
    EXPECT_EQ(ad[2].value, c.alpha | (0x40ull << 32)) << c.status;
    EXPECT_EQ(ad[3].value, c.tex1 | (3ull << 32)) << c.status;
    const std::vector<uint64_t> v = sprite2d::ReglistWords(q, 12);
    EXPECT_EQ(v[1], c.u0 | (c.v0 << 16)) << c.status;
    EXPECT_EQ(v[4], c.u1 | (c.v1 << 16)) << c.status;
    // The size comes from the rectangle, 16 x 16 texels.
    EXPECT_EQ((v[5] & 0xFFFF) - (v[2] & 0xFFFF), 16u * 16) << c.status;
  }

  // 0x40: PRIM and the vertices only.
  f->m_nStatus = 0x40;
  stage.lists().dl().Open();
  stage.Fill({&stage.root()});
  std::vector<Qword> q = PageQwords(f->GetDLBuffer());
  std::vector<AdWrite> ad = sprite2d::AdWrites(q, 3);
  ASSERT_EQ(ad.size(), 1u);
  EXPECT_EQ(ad[0].reg, uint32_t{gs::PRIM});
  // 0x80: the texture is not emitted, only the sprite is called.
  f->m_nStatus = 0x80;
  stage.lists().dl().Open();
  stage.Fill({&stage.root()});
  EXPECT_EQ(Calls(stage.lists().Frame()), std::vector<uint32_t>{Addr(f->GetDLBuffer())});
  SurfaceFrame::Destroy(f);
}

TEST(SurfaceFramePacket, MipmappedTextureSetsItsLevelBasesFirst) {
  Stage2D stage(SM_640x448_RGB32_Z24);
  SpriteTexture tex(sprite2d::GradientImage("mip", 64, 32, 3));
  SurfaceFrame* f = SurfaceFrame::Create(&stage.root(), nullptr, SurfaceFrame::PRI_NORMAL,
                                         SurfaceFrame::PP_TAIL);
  f->SetSurface(tex.surface());
  f->m_nStatus = 0x100;
  stage.Fill({&stage.root()});
  const std::vector<Qword> q = PageQwords(f->GetDLBuffer());
  ASSERT_EQ(gfxtest::DmaQwc(q[0]), 4u) << "DIRECT, GIF tag, MIPTBP1, MIPTBP2";
  const std::vector<AdWrite> mip = sprite2d::AdWrites(q, 2);
  ASSERT_EQ(mip.size(), 2u);
  EXPECT_EQ(mip[0].reg, uint32_t{gs::MIPTBP1_1});
  // Cache page 0 at the heap start 0xD2000: level 1 after level 0's 2048
  // words, level 2 after level 1's 512; both one 64-texel column wide.
  const uint64_t base = 0xD2000;
  EXPECT_EQ(mip[0].value, ((base + 2048) / 64) | (1ull << 14) | (((base + 2560) / 64) << 20) |
                              (1ull << 34));
  EXPECT_EQ(mip[1].reg, uint32_t{gs::MIPTBP2_1});
  EXPECT_EQ(mip[1].value, 0u);
  const std::vector<AdWrite> ad = sprite2d::AdWrites(q, 5 + 3);
  EXPECT_EQ(ad[3].value, 0xC1u | (2u << 2)) << "highest level 2 in TEX1";
  // Without the bit the same texture draws from level 0 only.
  f->m_nStatus = 0;
  stage.lists().dl().Open();
  stage.Fill({&stage.root()});
  const std::vector<Qword> q0 = PageQwords(f->GetDLBuffer());
  EXPECT_EQ(sprite2d::AdWrites(q0, 3)[3].value, 0xC1u);
  SurfaceFrame::Destroy(f);
}

TEST(SurfaceFramePacket, DepthAndFarCoordinatesAreClampedNotWrapped) {
  Stage2D stage(SM_640x448_RGB32_Z24);
  SpriteTexture tex(sprite2d::GradientImage("grad", 64, 32));
  SurfaceFrame* f = SurfaceFrame::Create(&stage.root(), nullptr, SurfaceFrame::PRI_NORMAL,
                                         SurfaceFrame::PP_TAIL);
  f->SetSurface(tex.surface());
  struct Case {
    float x, z;
    uint64_t x0, z0;
  };
  // Past the left edge of the coordinate space: 0, then minus 8 modulo 2^16.
  // Past the right edge: 0xFFFF - 8. Depth: truncated, 0 below 0,
  // 0xFFFFFFFF above it, the whole 32 bits in the register.
  const Case cases[] = {
      {0.0f, 123456789.0f, Coord(1728), 123456792},
      {-5000.0f, -3.5f, 0xFFF8, 0},
      {9000.0f, 1e12f, 0xFFF7, 0xFFFFFFFF},
      {std::nanf(""), std::nanf(""), 0xFFF8, 0},
  };
  for (const Case& c : cases) {
    f->t = POINT3D(c.x, 0.0f, c.z);
    stage.lists().dl().Open();
    stage.Fill({&stage.root()});
    const std::vector<uint64_t> v = sprite2d::ReglistWords(PageQwords(f->GetDLBuffer()), 12);
    EXPECT_EQ(v[2] & 0xFFFF, c.x0) << c.x;
    EXPECT_EQ(v[2] >> 32, c.z0) << c.z;
  }
  SurfaceFrame::Destroy(f);
}

TEST(SurfaceFramePacket, FixedFramesRebuildOnlyOnRequestAndEachCameraGetsItsPage) {
  Stage2D stage(SM_640x448_RGB32_Z24);
  SpriteTexture tex(sprite2d::GradientImage("grad", 64, 32));
  Camera other;
  SurfaceFrame* f = SurfaceFrame::Create(&stage.root(), nullptr, SurfaceFrame::PRI_NORMAL,
                                         SurfaceFrame::PP_TAIL);
  f->SetSurface(tex.surface());
  f->m_bEnableUpdateDL = 0;
  f->m_bUpdateDLRequest = 1;
  f->t.x = 10.0f;
  stage.Fill({&stage.root()});
  EXPECT_EQ(f->m_bUpdateDLRequest, 0);
  unsigned int* built = f->GetDLBuffer();
  const std::vector<Qword> before = PageQwords(built);
  // Written fields show nowhere until the next request.
  f->t.x = 200.0f;
  stage.lists().dl().Open();
  stage.Fill({&stage.root()});
  EXPECT_EQ(f->GetDLBuffer(), built);
  EXPECT_EQ(PageQwords(built).at(14).lo, before.at(14).lo);
  EXPECT_EQ(Calls(stage.lists().Frame()).back(), Addr(built));
  f->m_bUpdateDLRequest = 1;
  stage.lists().dl().Open();
  stage.Fill({&stage.root()});
  EXPECT_NE(f->GetDLBuffer(), built);
  EXPECT_NE(PageQwords(f->GetDLBuffer()).at(14).lo, before.at(14).lo);

  // Rebuilt every draw: two cameras call the two pages.
  f->m_bEnableUpdateDL = 1;
  f->SetCamera(&other);
  stage.lists().dl().Open();
  stage.Fill({&stage.root(), &other});
  const std::vector<uint32_t> calls = Calls(stage.lists().Frame());
  const uint32_t page0 = Addr(f->m_lpDLBuffer->GetBuffer(0));
  const uint32_t page1 = Addr(f->m_lpDLBuffer->GetBuffer(1));
  std::vector<uint32_t> spriteCalls;
  for (uint32_t c : calls) {
    if (c == page0 || c == page1) spriteCalls.push_back(c);
  }
  ASSERT_EQ(spriteCalls.size(), 2u);
  EXPECT_NE(spriteCalls[0], spriteCalls[1]);

  // No surface: nothing at all.
  f->ResetSurface();
  stage.lists().dl().Open();
  stage.Fill({&stage.root()});
  EXPECT_TRUE(stage.lists().Frame().empty());
  SurfaceFrame::Destroy(f);
}

// Sprites on the chip: a 64 x 32 gradient drawn texel for pixel in the
// 640 x 448 mode and scaled in the 512 x 224 mode.
TEST(SurfaceFrameDraw, SpritesCoverTheirPixelsInBothResolutions) {
  {
    Stage2D stage(SM_640x448_RGB32_Z24);
    SpriteTexture tex(sprite2d::GradientImage("grad", 64, 32));
    SurfaceFrame* f = SurfaceFrame::Create(&stage.root(), nullptr, SurfaceFrame::PRI_NORMAL,
                                           SurfaceFrame::PP_TAIL);
    f->SetSurface(tex.surface());
    f->t = POINT3D(100.0f, 50.0f, 0.0f);
    const platform::gs::Picture pic = stage.Draw({&stage.root()});
    ASSERT_EQ(pic.width, 640);
    ASSERT_EQ(pic.height, 448);
    // Texel (x, y) is (4x, 8y, 0x40), modulated by 128: unchanged.
    EXPECT_EQ(Pixel(pic, 100, 50), (Rgba{0, 0, 0x40, 0}));
    EXPECT_EQ(Pixel(pic, 100 + 63, 50 + 31), (Rgba{252, 248, 0x40, 0}));
    EXPECT_EQ(Pixel(pic, 100 + 10, 50 + 3), (Rgba{40, 24, 0x40, 0}));
    EXPECT_EQ(Pixel(pic, 99, 60), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(Pixel(pic, 164, 60), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(Pixel(pic, 120, 82), (Rgba{0, 0, 0, 0}));
    SurfaceFrame::Destroy(f);
  }
  {
    Stage2D stage(SM_512x224_RGB32_Z24);
    SpriteTexture tex(sprite2d::GradientImage("grad", 64, 32));
    SurfaceFrame* f = SurfaceFrame::Create(&stage.root(), nullptr, SurfaceFrame::PRI_NORMAL,
                                           SurfaceFrame::PP_TAIL);
    f->SetSurface(tex.surface());
    f->t = POINT3D(100.0f, 50.0f, 0.0f);
    const platform::gs::Picture pic = stage.Draw({&stage.root()});
    ASSERT_EQ(pic.width, 512);
    ASSERT_EQ(pic.height, 224);
    // x from 0.8 x 100 - 0.5 = 79.5 to 0.8 x 164 - 0.5 = 130.7: pixels 80 to
    // 130; y from 24.5 to 40.5: rows 25 to 40.
    EXPECT_NE(Pixel(pic, 80, 25).b, 0);
    EXPECT_NE(Pixel(pic, 130, 40).b, 0);
    EXPECT_EQ(Pixel(pic, 79, 30).b, 0);
    EXPECT_EQ(Pixel(pic, 131, 30).b, 0);
    EXPECT_EQ(Pixel(pic, 100, 24).b, 0);
    EXPECT_EQ(Pixel(pic, 100, 41).b, 0);
    SurfaceFrame::Destroy(f);
  }
}

}  // namespace
