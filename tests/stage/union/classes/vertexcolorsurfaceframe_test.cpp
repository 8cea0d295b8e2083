// Vertex-colour frames: always a Gouraud strip, corner colours scaled by the
// frame colour (and held within a byte), the corner transform against
// independently worked positions, and a shaded sprite on the chip.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "stage/union/classes/vertexcolorsurfaceframe.h"
#include "system/surfaceframe_testutil.h"

namespace {

using gfxtest::Qword;
using sprite2d::PageQwords;
using sprite2d::Pixel;
using sprite2d::SpriteTexture;
using sprite2d::Stage2D;
using VCSF = VertexColorSurfaceFrame;
namespace gs = platform::gs;

uint32_t Coord(double pixels) { return static_cast<uint32_t>(std::trunc(pixels * 16.0)) - 8; }

class VertexColorTest : public ::testing::Test {
 protected:
  VertexColorTest() : m_stage(SM_640x448_RGB32_Z24), m_tex(sprite2d::GradientImage("grad", 64, 32)) {}
  VCSF* Make() {
    VCSF* f = VCSF::Create(&m_stage.root(), nullptr, SurfaceFrame::PRI_NORMAL, SurfaceFrame::PP_TAIL);
    f->SetSurface(m_tex.surface());
    return f;
  }
  std::vector<Qword> Build(VCSF* f) {
    m_stage.lists().dl().Open();
    m_stage.Fill({&m_stage.root()});
    return PageQwords(f->GetDLBuffer());
  }
  Stage2D m_stage;
  SpriteTexture m_tex;
};

TEST_F(VertexColorTest, AlwaysAShadedStripWithCornerColoursScaledByTheFrame) {
  VCSF* f = Make();
  for (const COLOR& c : f->m_acolor) {
    EXPECT_EQ(c.r, 128);
    EXPECT_EQ(c.a, 128);
  }
  f->t = POINT3D(100.0f, 50.0f, 3.0f);
  std::vector<Qword> q = Build(f);
  ASSERT_EQ(q.size(), 20u);
  EXPECT_EQ(sprite2d::AdWrites(q, 3).size(), 8u);
  EXPECT_EQ(sprite2d::AdWrites(q, 3).back().value, 0x15Cu) << "strip even at rotation 0";
  std::vector<uint64_t> v = sprite2d::ReglistWords(q, 12);
  ASSERT_EQ(v.size(), 12u);
  // Top-left, top-right, bottom-left, bottom-right of the 64 x 32 image.
  const uint64_t uv[4] = {0, 1024, 512u << 16, 1024 | (512u << 16)};
  const double xs[4] = {100, 164, 100, 164}, ys[4] = {50, 50, 82, 82};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(v[3 * k], 0x80808080u) << k;
    EXPECT_EQ(v[3 * k + 1], uv[k]) << k;
    EXPECT_EQ(v[3 * k + 2], Coord(1728 + xs[k]) | (Coord(1824 + ys[k]) << 16) | (3ull << 32)) << k;
  }

  // Corner k times frame / 128, truncated: 200 x 0.5 = 100, 99 x 1.5 = 148.5
  // -> 148; products past 255 stay at 255 instead of spilling over.
  f->m_acolor[0] = COLOR(200, 99, 1, 128);
  f->m_acolor[3] = COLOR(255, 255, 255, 255);
  f->m_color = COLOR(64, 192, 255, 255);
  v = sprite2d::ReglistWords(Build(f), 12);
  EXPECT_EQ(v[0], 100u | (148u << 8) | (1u << 16) | (255u << 24));
  EXPECT_EQ(v[9], 127u | (255u << 8) | (255u << 16) | (255u << 24));
  EXPECT_EQ(v[3], 64u | (192u << 8) | (255u << 16) | (255u << 24));

  f->SetColorAll(COLOR(1, 2, 3, 4));
  f->m_color = COLOR(128, 128, 128, 128);
  // 0x40: no render state, still PRIM and the four shaded vertices.
  f->m_nStatus = 0x40;
  q = Build(f);
  const std::vector<sprite2d::AdWrite> ad = sprite2d::AdWrites(q, 3);
  ASSERT_EQ(ad.size(), 1u);
  EXPECT_EQ(ad[0].value, 0x15Cu);
  v = sprite2d::ReglistWords(q, 5);
  ASSERT_EQ(v.size(), 12u);
  EXPECT_EQ(v[6], 1u | (2u << 8) | (3u << 16) | (4u << 24));
  VCSF::Destroy(f);
}

TEST_F(VertexColorTest, CornersAreTransformedAsTheRotatedSprite) {
  VCSF* f = Make();
  f->t = POINT3D(320.0f, 224.0f, 0.0f);
  f->s = POINT3D(1.5f, 0.5f, 1.0f);
  f->m_center = POINT2D(32.0f, 16.0f);
  struct Case {
    float theta;
    int index;
  };
  for (const Case c : {Case{0.0f, 0}, Case{0.5f, 81}, Case{-0.5f, 942}}) {
    f->r.z = c.theta;
    const std::vector<uint64_t> v = sprite2d::ReglistWords(Build(f), 12);
    const double a = c.index * 2 * std::numbers::pi / 1024, cs = std::cos(a), sn = std::sin(a);
    const double ox[4] = {-32, 32, -32, 32}, oy[4] = {-16, -16, 16, 16};
    for (int k = 0; k < 4; ++k) {
      const double x = 1728 + 320 + 1.5 * ox[k] * cs - 0.5 * oy[k] * sn;
      const double y = 1824 + 224 + 1.5 * ox[k] * sn + 0.5 * oy[k] * cs;
      EXPECT_NEAR(static_cast<double>(v[3 * k + 2] & 0xFFFF), Coord(x), 1) << c.theta << " " << k;
      EXPECT_NEAR(static_cast<double>((v[3 * k + 2] >> 16) & 0xFFFF), Coord(y), 1)
          << c.theta << " " << k;
    }
  }
  VCSF::Destroy(f);
}

TEST_F(VertexColorTest, AlphaRampFromLeftToRightOnTheChip) {
  VCSF* f = Make();
  f->t = POINT3D(200.0f, 100.0f, 0.0f);
  f->m_nStatus = SurfaceFrame::kSourceAlpha;
  f->m_acolor[0] = f->m_acolor[2] = COLOR(255, 255, 255, 0);
  f->m_acolor[1] = f->m_acolor[3] = COLOR(255, 255, 255, 128);
  std::vector<uint64_t> v = sprite2d::ReglistWords(Build(f), 12);
  EXPECT_EQ(v[0], 0x00FFFFFFu);
  EXPECT_EQ(v[3], 0x80FFFFFFu);
  const platform::gs::Picture pic = m_stage.Draw({&m_stage.root()});
  // Vertex colour 255 doubles the texel's blue 64 to 127 (64 x 255 >> 7);
  // over black the interpolated alpha takes from about none of it at the
  // left edge to about all of it at the right.
  int last = -1;
  for (int x = 0; x < 64; x += 9) {
    const int b = Pixel(pic, 200 + x, 110).b;
    EXPECT_GE(b, last) << x;
    last = b;
  }
  EXPECT_LE(Pixel(pic, 200, 110).b, 2);
  EXPECT_GE(Pixel(pic, 263, 110).b, 120);
  EXPECT_NEAR(Pixel(pic, 232, 110).b, 64, 4);
  EXPECT_EQ(Pixel(pic, 264, 110).b, 0);
  VCSF::Destroy(f);
}

}  // namespace
