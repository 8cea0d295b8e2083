// The viewport's projection values, the resizable viewport,
// the clip region, and the four upload packets word by word on a 640- and
// a 512-pixel-wide screen; the refused field-of-view settings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "graphics_testutil.h"
#include "system/graphsetting.h"
#include "system/heap.h"
#include "system/matrix.h"
#include "system/viewport.h"

namespace {

// Copies the float's bytes into an integer so packets can be compared by exact bit pattern. This
// is stricter than comparing floats: 0.0 and -0.0 compare equal as floats but differ here.
uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// The screen mode is global, and the expected numbers below depend on it. Each test therefore
// starts at 640x448, and the teardown puts 640x224 back for whatever runs next.
class ViewPortTest : public ::testing::Test {
 protected:
  void SetUp() override { GraphSetting::SetScreenMode(SM_640x448_RGB32_Z24); }
  void TearDown() override {
    GraphSetting::SetScreenMode(SM_640x224_RGB32_Z24);
    Heap::Clear();
  }
};

TEST_F(ViewPortTest, TheDefaultRectangleGivesTheDefaultScreenDistance) {
  ViewPort v(320, 224, 0, 0, 639, 447);
  // The distance is half the scissor height over the tangent of half the angle: 0.5 x 447 /
  // 0.40403 = 553.18.
  EXPECT_NEAR(v.m_fScrDst, 553.18f, 0.005f);
  EXPECT_NEAR(v.m_fTanFovy, 0.40403f, 0.00001f);
  EXPECT_FLOAT_EQ(v.m_fRadFovy, 0.7679449f);
  EXPECT_EQ(v.m_projScale.x, 1.0f);
  EXPECT_EQ(v.m_projScale.w, 1.0f);
  // The scissor values are truncated.
  ViewPort t(320, 224, 10.9f, 20.5f, 300.99f, 200.2f);
  EXPECT_EQ(t.m_nScaX0, 10);
  EXPECT_EQ(t.m_nScaY0, 20);
  EXPECT_EQ(t.m_nScaX1, 300);
  EXPECT_EQ(t.m_nScaY1, 200);
  // The height comes from the truncated edges, 200 - 20 = 180. The untruncated 179.7 would move
  // the distance by about 0.37, far outside the tolerance.
  EXPECT_NEAR(t.m_fScrDst, 0.5f * 180.0f / 0.40403f, 0.01f);
}

TEST_F(ViewPortTest, AResizedViewportTakesItsRequest) {
  ClipRegion* clip = ClipRegion::Create(-1.0f);
  ViewPortEx* v = ViewPortEx::Create(clip, 100, 50, 10, 20, 210, 120);
  // The base is the full rectangle's projection; the rectangle is the
  // argument's, without a new screen distance.
  EXPECT_NEAR(v->m_fScrDst, 553.18f, 0.005f);
  EXPECT_EQ(v->m_fProjCenterX, 100.0f);
  EXPECT_EQ(v->m_fProjCenterY, 50.0f);
  EXPECT_EQ(v->m_nScaX0, 10);
  EXPECT_EQ(v->m_nScaY1, 120);
  EXPECT_EQ(v->m_nX1, 639);
  EXPECT_EQ(v->m_nY1, 447);
  EXPECT_EQ(v->m_fNearZ, -1.0f);

  // Width and height are added to the origin, so the far edges become 640 and 448, one more than
  // the inclusive 639 and 447 of the default rectangle.
  v->SetViewSizeWH(0, 0, 640, 448);
  v->SetNearZ(-3.5f);
  EXPECT_EQ(clip->m_fNearZ, -1.0f) << "only recorded until ResizeViewPort";
  v->ResizeViewPort();
  EXPECT_EQ(v->m_nScaX0, 0);
  EXPECT_EQ(v->m_nScaY0, 0);
  EXPECT_EQ(v->m_nScaX1, 640);
  EXPECT_EQ(v->m_nScaY1, 448);
  // The centre is worked out from 320 and 224, not from the 100 and 50 given to Create: 320 + (0 +
  // 320 - 319.5) = 320.5.
  EXPECT_EQ(v->m_fProjCenterX, 320.5f);
  EXPECT_EQ(v->m_fProjCenterY, 224.5f);
  EXPECT_EQ(clip->m_fNearZ, -3.5f);
  EXPECT_NEAR(v->m_fScrDst, 553.18f, 0.005f) << "the screen distance stays";

  // This form takes the corners themselves. The half extent is then 319.5, which cancels exactly
  // and leaves the centre at 320.
  v->SetViewSizeXY(0, 0, 639, 447);
  v->ResizeViewPort();
  EXPECT_EQ(v->m_fProjCenterX, 320.0f);
  EXPECT_EQ(v->m_fProjCenterY, 224.0f);
  EXPECT_EQ(v->m_nScaX1, 639);

  // A window in the lower right: its centre is the window's.
  v->SetViewSizeXY(320, 224, 639, 447);
  v->ResizeViewPort();
  // Worked out, x is 320 + 160 = 480 and y is 224 + 112 = 336.
  EXPECT_EQ(v->m_fProjCenterX, 320.0f + (320.0f + 159.5f - 319.5f));
  EXPECT_EQ(v->m_fProjCenterY, 224.0f + (224.0f + 111.5f - 223.5f));
  // The next field-of-view setting takes the new height.
  ASSERT_TRUE(v->SetFovy(v->m_fRadFovy));
  // The angle is unchanged, but the height is now 447 - 224 = 223, so the distance drops to about
  // 275.97. Resizing alone would have kept 553.18.
  EXPECT_NEAR(v->m_fScrDst, 0.5f * 223.0f / 0.40403f, 0.01f);

  EXPECT_TRUE(ViewPortEx::Destroy(v));
  EXPECT_TRUE(ClipRegion::Destroy(clip));
  // Destroying null counts as success.
  EXPECT_TRUE(ClipRegion::Destroy(nullptr));
  EXPECT_TRUE(ViewPort::Destroy(nullptr));
}

TEST_F(ViewPortTest, ResizingWithoutAClipRegionSkipsTheNearDistance) {
  // With no clip region there is nowhere to write the recorded near distance. The rectangle and
  // the centre must still be updated.
  ViewPortEx* v = ViewPortEx::Create(nullptr, 320, 224, 0, 0, 639, 447);
  v->SetNearZ(-8.0f);
  v->SetViewSizeWH(100, 100, 200, 100);
  v->ResizeViewPort();
  EXPECT_EQ(v->m_nScaX0, 100);
  EXPECT_EQ(v->m_nScaX1, 300);
  EXPECT_EQ(v->m_nScaY1, 200);
  EXPECT_EQ(v->m_fProjCenterX, 320.0f + (100.0f + 100.0f - 319.5f));
  ViewPortEx::Destroy(v);
}

TEST_F(ViewPortTest, TheFieldOfViewSettingRefusesWhatWouldBreakTheProjection) {
  ViewPort v(320, 224, 0, 0, 639, 447);
  ASSERT_TRUE(v.SetFovy(1.0f));
  EXPECT_FLOAT_EQ(v.m_fTanFovy, std::tan(0.5f));
  EXPECT_FLOAT_EQ(v.m_fScrDst, 0.5f * 447.0f / std::tan(0.5f));
  // A refused setting must leave the angle, tangent and distance as they were, so the last
  // accepted values are kept for exact comparison.
  const float tan = v.m_fTanFovy, dst = v.m_fScrDst;
  // Most of these fall outside the open range from 0 to pi or are not finite. 1e-38 is inside the
  // range, but its tangent is so small that 223.5 divided by it overflows a float.
  for (float bad : {0.0f, -0.5f, 3.1415927f, 4.0f, NAN, INFINITY, 1e-38f}) {
    EXPECT_FALSE(v.SetFovy(bad)) << bad;
    EXPECT_EQ(v.m_fRadFovy, 1.0f);
    EXPECT_EQ(v.m_fTanFovy, tan);
    EXPECT_EQ(v.m_fScrDst, dst);
  }
  ViewPort flat(320, 224, 0, 100, 639, 100);
  const float oldDst = flat.m_fScrDst;
  EXPECT_FALSE(flat.SetFovy(1.0f)) << "zero scissor height";
  EXPECT_EQ(flat.m_fRadFovy, 0.7679449f);
  EXPECT_EQ(flat.m_fScrDst, oldDst);
  // Its matrices stay finite: d falls back to 224 / tan.
  gfxtest::Lists lists;
  // The finite check rejects both infinity and NaN, the two results that dividing by the zero
  // height could leave in a matrix.
  flat.FillCanonicalMatrix(nullptr);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_TRUE(std::isfinite(flat.m_canonicalMtx.m_element[i][j]));
}

TEST_F(ViewPortTest, TheScreenMatrixWithoutAClipRegionUsesNearMinusOne) {
  gfxtest::Lists lists;
  ViewPort v(320, 224, 0, 0, 639, 447);
  // The expected distance is scaled by 448 / 447, from the difference of the edges to the number
  // of rows they include: 223.5 / tan becomes 224 / tan, about 554.42.
  v.FillScreenMatrix(nullptr);
  Matrix expect;
  POINT3D one(1, 1, 1, 1);
  expect.CreateScreenMatrix(v.m_fScrDst * 448.0f / 447.0f, 320, 224, -1.0f, 0, 0, 639, 447, &one,
                            640, 448, 24);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(v.m_scrMtx.m_element[i][j], expect.m_element[i][j]);
  // Canonical depth: near -1 maps to 0.
  Matrix canonical;
  canonical.CreateCanonicalMatrix(v.m_fScrDst * 448.0f / 447.0f, -1.0f, 0, 0, 639, 447, &one);
  EXPECT_FLOAT_EQ(canonical.m_element[3][2], 1.0f * (65536.0f / 65535.0f));
  // With a clip region its near distance is used.
  ClipRegion clip(-4.0f);
  // The same viewport is recalculated, so the comparison below fails if any part that depends on
  // the earlier near distance of -1 is left over.
  v.CalculateScreenMatrix(&clip);
  expect.CreateScreenMatrix(v.m_fScrDst * 448.0f / 447.0f, 320, 224, -4.0f, 0, 0, 639, 447, &one,
                            640, 448, 24);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(v.m_scrMtx.m_element[i][j], expect.m_element[i][j]);
}

// The packets, word by word, on a 640- and a 512-pixel-wide screen.
void CheckPackets(SCREENMODE mode, float wr) {
  // The mode must be set first, because the width rate enters the matrices and the clip packet.
  GraphSetting::SetScreenMode(mode);
  SCOPED_TRACE(::testing::Message() << "width rate " << wr);
  gfxtest::Lists lists;
  // The centre is off the middle of the screen on purpose. At 320, 224 the offsets would be plain
  // 2048 and a missing rate would not show.
  ViewPort v(300, 200, 0, 0, 639, 447);
  ClipRegion clip(-2.0f);
  // The order of these four calls is the order of the packets in the list. The screen matrix is
  // also checked below as the product of the two matrices filled before it.
  v.FillViewPortMatrix();
  v.FillCanonicalMatrix(&clip);
  v.FillScreenMatrix(&clip);
  clip.FillClipRegionDL(&v);
  std::vector<uint32_t> w;
  for (const gfxtest::Qword& q : lists.Frame()) {
    for (int i = 0; i < 4; ++i) w.push_back(q.Word(i));
  }
  // The sizes in qwords: tag and 4 rows, twice; tag, 4 rows, a header and the tangent; two header
  // qwords, one of data and the flush. That is 21 qwords or 84 words. The assertion keeps the
  // indexed reads below within the vector.
  ASSERT_EQ(w.size(), 4u * (5 + 5 + 7 + 4));

  // The viewport matrix from the formulas: scales (1 + X1 - X0) / 2 and
  // -(1 + Y1 - Y0) / 2 times the rates, offsets 2048 + (centre - 320 or
  // 224) times the rates, depth from 0.95 x 2^24 down to 1.
  const float vp[16] = {0.5f * 640.0f * wr, 0, 0, 0,  0, -0.5f * 448.0f, 0, 0,
                        0, 0, 1.0f - 15938355.0f, 0,  2048.0f + (300.0f - 320.0f) * wr,
                        2048.0f + (200.0f - 224.0f), 15938355.0f, 1.0f};
  // The low half of the first word counts the qwords after the tag: 4 here, 6 for the screen
  // matrix and 3 for the clip region.
  const uint32_t head[4] = {0x10000004u, 0, 0, 0x6C0403E4u};
  size_t k = 0;
  for (uint32_t h : head) EXPECT_EQ(w[k++], h);
  // At rate 0.8 the x scale is 256 and the x offset 2048 - 16 = 2032; at rate 1 they are 320 and
  // 2028. Depth 0 lands on 15938355 and depth 1 on 1.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(w[k++], Bits(vp[i])) << "viewport word " << i;
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(Bits(v.m_viewPortMtx.m_element[i / 4][i % 4]), Bits(vp[i]));
  }

  const uint32_t canonHead[4] = {0x10000004u, 0, 0, 0x6C0403FBu};
  for (uint32_t h : canonHead) EXPECT_EQ(w[k++], h);
  const float d = v.m_fScrDst * 448.0f / 447.0f;
  // The divisors stay 640 and 448 at both screen widths: this matrix works in viewport units, and
  // the width rate enters only through the viewport matrix.
  EXPECT_NEAR(v.m_canonicalMtx.m_element[0][0], -2.0f * d / 640.0f, 1e-5);
  EXPECT_NEAR(v.m_canonicalMtx.m_element[1][1], -2.0f * d / 448.0f, 1e-5);
  EXPECT_FLOAT_EQ(v.m_canonicalMtx.m_element[2][2], 65536.0f / 65534.0f);
  EXPECT_EQ(v.m_canonicalMtx.m_element[2][3], 1.0f);
  EXPECT_EQ(v.m_canonicalMtx.m_element[3][3], 0.0f);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(w[k++], Bits(v.m_canonicalMtx.m_element[i / 4][i % 4]));

  const uint32_t scrHead[4] = {0x10000006u, 0, 0, 0x6C0402F7u};
  for (uint32_t h : scrHead) EXPECT_EQ(w[k++], h);
  Matrix product = v.m_canonicalMtx;
  product.MulMatrixFromRight(&v.m_viewPortMtx);
  for (int i = 0; i < 16; ++i) {
    // The cursor advances only on the second check, so both compare the same word: first with the
    // stored matrix, then with canonical times viewport.
    EXPECT_EQ(w[k], Bits(v.m_scrMtx.m_element[i / 4][i % 4]));
    EXPECT_EQ(w[k++], Bits(product.m_element[i / 4][i % 4]));
  }
  const uint32_t tanHead[4] = {0, 0, 0, 0x6C0103F7u};
  for (uint32_t h : tanHead) EXPECT_EQ(w[k++], h);
  EXPECT_EQ(w[k++], 0u);
  EXPECT_EQ(w[k++], 0u);
  EXPECT_EQ(w[k++], 0u);
  EXPECT_EQ(w[k++], Bits(v.m_fTanFovy));

  const uint32_t clipHead[8] = {0x10000003u, 0, 0, 0, 0, 0, 0, 0x6C0103EFu};
  for (uint32_t h : clipHead) EXPECT_EQ(w[k++], h);
  // The same centre offsets as in the last row of the viewport matrix. The two values after them
  // are not scaled by the width rate.
  EXPECT_EQ(w[k++], Bits(2048.0f + (300.0f - 320.0f) * wr));
  EXPECT_EQ(w[k++], Bits(2048.0f + (200.0f - 224.0f)));
  EXPECT_EQ(w[k++], Bits(1730.0f));
  EXPECT_EQ(w[k++], Bits(1728.0f));
  const uint32_t flush[4] = {0x11000000u, 0, 0, 0};
  for (uint32_t h : flush) EXPECT_EQ(w[k++], h);
  EXPECT_EQ(k, w.size());
}

TEST_F(ViewPortTest, UploadPacketsWordByWordAt640PixelsWide) { CheckPackets(SM_640x448_RGB32_Z24, 1.0f); }

TEST_F(ViewPortTest, UploadPacketsWordByWordAt512PixelsWide) { CheckPackets(SM_512x448_RGB32_Z24, 0.8f); }

TEST_F(ViewPortTest, TheScissorIsScaledToTheScreenMode) {
  gfxtest::Lists lists;
  GraphSetting::SetScreenMode(SM_512x224_RGB32_Z24);
  ViewPort v(320, 224, 100, 50, 639, 447);
  v.FillScissorDL();
  // x: 100 x 0.8 = 80, 639 x 0.8 = 511.2; y: 50 x 0.5 = 25, 447 x 0.5 = 223.5.
  const std::vector<gfxtest::Qword> q = lists.Frame();
  bool found = false;
  // Four 16-bit fields in the order x0, x1, y0, y1. Fractions are dropped, so 223.5 gives 223. The
  // operands are 64 bits wide because shifting a 32-bit value by 32 or more is undefined.
  const uint64_t expect = 80u | uint64_t{511} << 16 | uint64_t{25} << 32 | uint64_t{223} << 48;
  for (const gfxtest::Qword& w : q) {
    if ((w.hi & 0xFF) == 0x40 && w.lo == expect) found = true;
  }
  EXPECT_TRUE(found) << "SCISSOR_1 (80, 25)-(511, 223)";
}

}  // namespace
