// World points to the 640 x 448 layout screen and back onto a horizontal
// plane, in two screen modes; the singular and degenerate systems; the far
// variant past the horizon; the clamped conversions of RotTransPers.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "system/bankcamera.h"
#include "system/calc.h"
#include "system/camera.h"
#include "system/graphsetting.h"
#include "system/heap.h"
#include "system/screenposition.h"
#include "system/viewport.h"

namespace {

class ScreenPositionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GraphSetting::SetScreenMode(SM_640x448_RGB32_Z24);
    Camera::Init();
    m_view = ViewPort::Create(320, 224, 0, 0, 639, 447);
  }
  void TearDown() override {
    Camera::Exit();
    ViewPort::Destroy(m_view);
    GraphSetting::SetScreenMode(SM_640x224_RGB32_Z24);
    Heap::Clear();
  }
  // The world-to-screen matrix the drawing step would use: view, then the
  // viewport's screen matrix for the current mode.
  void WorldToScreen(Camera* cam, float m[4][4]) {
    m_view->CalculateScreenMatrix(nullptr);
    Matrix w = cam->m_mtx;
    w.MulMatrixFromRight(&m_view->m_scrMtx);
    w.ExportElement(m);
  }

  ViewPort* m_view = nullptr;
};

TEST_F(ScreenPositionTest, APointMustBeFiveUnitsAheadToCount) {
  Camera* cam = Camera::CreateHandle(POINT3D(0, 0, 0, 1), FANGLE(0, 0, 0), m_view, nullptr);
  m_view->CalculateScreenMatrix(nullptr);
  POINT3D out;
  POINT3D four(0, 0, -4), five(0, 0, -5), behind(0, 0, 7);
  EXPECT_FALSE(GetTransPersPosition(&out, &four, cam));
  EXPECT_EQ(out.x, 320.0f) << "projected all the same";
  EXPECT_EQ(out.y, 224.0f);
  EXPECT_TRUE(GetTransPersPosition(&out, &five, cam));
  EXPECT_EQ(out.x, 320.0f);
  EXPECT_FALSE(GetTransPersPosition(&out, &behind, cam));
  // On the camera plane the division overflows: clamped, no undefined
  // conversion.
  POINT3D on(1, 1, 0);
  EXPECT_FALSE(GetTransPersPosition(&out, &on, cam));
  EXPECT_TRUE(std::isfinite(out.x));
  // Without a viewport: nothing.
  Camera* bare = Camera::CreateHandle(POINT3D(0, 0, 0, 1), FANGLE(0, 0, 0), nullptr, nullptr);
  EXPECT_FALSE(GetTransPersPosition(&out, &five, bare));
  EXPECT_EQ(out.x, 0.0f);
}

TEST_F(ScreenPositionTest, LayoutUnitsAreTheSameInBothScreenWidths) {
  Camera* cam = Camera::CreateHandle(POINT3D(0, 0, 0, 1), FANGLE(0, 0, 0), m_view, nullptr);
  POINT3D p(1.0f, -0.5f, -10.0f);
  // By hand: d = 553.18 x 448 / 447, x = 320 + d / 10 in sixteenths,
  // y = 224 + d x 0.5 / 10.
  const double d = 0.5 * 447.0 / std::tan(0.5 * 0.7679449) * 448.0 / 447.0;
  const double x = 320.0 + d / 10.0, y = 224.0 + d * 0.5 / 10.0;
  POINT3D out640, out512;
  m_view->CalculateScreenMatrix(nullptr);
  ASSERT_TRUE(GetTransPersPosition(&out640, &p, cam));
  EXPECT_NEAR(out640.x, x, 1.0 / 16);
  EXPECT_NEAR(out640.y, y, 1.0 / 16);
  // The same point in rasteriser pixels: layout x scaled by 0.8 at 512.
  GraphSetting::SetScreenMode(SM_512x448_RGB32_Z24);
  m_view->CalculateScreenMatrix(nullptr);
  float v[4] = {p.x, p.y, p.z, 1.0f};
  cam->m_mtx.MulMatrixVect(v);
  int r[4];
  RotTransPers(r, m_view->m_scrMtx.m_element, v, true);
  EXPECT_NEAR(r[0] / 16.0 - (2048 - 256), 0.8 * x, 1.0 / 16);
  EXPECT_NEAR(r[1] / 16.0 - (2048 - 224), y, 1.0 / 16);
  ASSERT_TRUE(GetTransPersPosition(&out512, &p, cam));
  EXPECT_NEAR(out512.x, out640.x, 0.1);
  EXPECT_NEAR(out512.y, out640.y, 0.1);
  EXPECT_NEAR(out512.z, out640.z, 2.0) << "the integer depth";
}

TEST_F(ScreenPositionTest, PlanePointsRoundTrip) {
  Camera* cam = Camera::CreateHandle(POINT3D(3, 10, 20, 1), POINT3D(0, 0, 0, 1), POINT3D(0, 1, 0, 1),
                                     m_view, nullptr);
  float m[4][4];
  WorldToScreen(cam, m);
  const struct {
    int sx, sy;
    float h;
  } cases[] = {{320, 224, 0.0f}, {0, 447, 0.0f}, {639, 300, 0.0f}, {100, 250, -2.0f},
               {500, 440, 1.5f}, {320, 180, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.sx << "," << c.sy);
    POINT3D world;
    ASSERT_TRUE(Get3DPositionFromTransPers2DCore(&world, c.sx, c.sy, c.h, m));
    EXPECT_EQ(world.y, c.h);
    POINT3D back;
    EXPECT_TRUE(GetTransPersPosition(&back, &world, cam));
    EXPECT_NEAR(back.x, c.sx, 0.1);
    EXPECT_NEAR(back.y, c.sy, 0.1);
    // In front of the camera, so the far variant gives the same point.
    POINT3D farOut;
    ASSERT_TRUE(Get3DPositionFromTransPers2DFarCore(&farOut, c.sx, c.sy, c.h, 1000.0f, cam, m));
    EXPECT_EQ(farOut.x, world.x);
    EXPECT_EQ(farOut.z, world.z);
  }
}

TEST_F(ScreenPositionTest, SingularAndDegenerateSystems) {
  float zero[4][4] = {};
  POINT3D out(5, 5, 5);
  EXPECT_FALSE(Get3DPositionFromTransPers2DCore(&out, 100, 100, 3.0f, zero));
  EXPECT_EQ(out.x, 0.0f);
  EXPECT_EQ(out.y, 3.0f - 1000.0f);
  EXPECT_EQ(out.z, 0.0f);
  // A determinant below 0.0001 that one unknown at a time still solves:
  // screen x = 0.001 z + m30, y = 0.001 x + m31, w = 1; at (0, 0) the
  // rasteriser point is (1728, 1824), the plane point (-300, 500).
  float m[4][4] = {{0, 0.001f, 0, 0}, {0, 0, 0, 0}, {0.001f, 0, 0, 0}, {1727.5f, 1824.3f, 0, 1}};
  ASSERT_TRUE(Get3DPositionFromTransPers2DCore(&out, 0, 0, 2.0f, m));
  EXPECT_NEAR(out.x, -300.0f, 0.1f);
  EXPECT_EQ(out.y, 2.0f);
  EXPECT_NEAR(out.z, 500.0f, 0.1f);
}

TEST_F(ScreenPositionTest, TheFarVariantAnswersAPointPastTheHorizonInFront) {
  // Level with the horizon, 10 above the plane: the horizon is the middle
  // line; a screen point above it meets the plane behind the camera.
  Camera* level = Camera::CreateHandle(POINT3D(0, 10, 0, 1), POINT3D(0, 10, -100, 1),
                                       POINT3D(0, 1, 0, 1), m_view, nullptr);
  BankCamera* rolled = BankCamera::CreateHandle(POINT3D(0, 10, 0, 1), POINT3D(0, 10, -100, 1),
                                                POINT3D(0, 1, 0, 1), m_view, nullptr);
  rolled->SetBank(1.5707964f);  // the horizon stands upright: the steep case
  rolled->Update();
  const struct {
    Camera* cam;
    int sx, sy;
  } cases[] = {{level, 320, 100}, {level, 50, 10}, {rolled, 540, 224}, {rolled, 630, 300}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.sx << "," << c.sy);
    float m[4][4];
    WorldToScreen(c.cam, m);
    POINT3D plain;
    ASSERT_TRUE(Get3DPositionFromTransPers2DCore(&plain, c.sx, c.sy, 0.0f, m));
    float v[4] = {plain.x, plain.y, plain.z, 1.0f};
    c.cam->m_mtx.MulMatrixVect(v);
    ASSERT_GT(v[2], 0.0f) << "behind the camera";
    POINT3D out;
    ASSERT_TRUE(Get3DPositionFromTransPers2DFarCore(&out, c.sx, c.sy, 0.0f, 1000.0f, c.cam, m));
    EXPECT_EQ(out.y, 0.0f);
    float w[4] = {out.x, out.y, out.z, 1.0f};
    c.cam->m_mtx.MulMatrixVect(w);
    EXPECT_LT(w[2], 0.0f) << "in front of the camera";
    EXPECT_GT(-w[2], 100.0f) << "near the horizon";
  }
  // Looking straight down the horizon has no direction: refused.
  Camera* down = Camera::CreateHandle(POINT3D(0, 10, 0, 1), POINT3D(0, 0, 0, 1), POINT3D(0, 1, 0, 1),
                                      m_view, nullptr);
  float m[4][4];
  WorldToScreen(down, m);
  POINT3D out;
  EXPECT_TRUE(Get3DPositionFromTransPers2DFarCore(&out, 320, 224, 0.0f, 1000.0f, down, m));
  EXPECT_FALSE(Get3DPositionFromTransPers2DFarCore(&out, 320, 224, 20.0f, 1000.0f, down, m));
}

TEST_F(ScreenPositionTest, RotTransPersClampsItsConversions) {
  const float id[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  int r[4];
  const float a[4] = {2.5f, -3.75f, 9.9f, 2.0f};
  RotTransPers(r, id, a, true);
  EXPECT_EQ(r[0], 20);  // 1.25 x 16
  EXPECT_EQ(r[1], -30);
  EXPECT_EQ(r[2], 4);   // 4.95 truncated
  EXPECT_EQ(r[3], 32);
  RotTransPers(r, id, a, false);
  EXPECT_EQ(r[2], 79);  // 4.95 x 16 = 79.2
  const float huge[4] = {1e30f, -1e30f, 0.0f, 1.0f};
  RotTransPers(r, id, huge, true);
  EXPECT_EQ(r[0], INT_MAX);
  EXPECT_EQ(r[1], INT_MIN);
  const float nan[4] = {NAN, 0.0f, 0.0f, 1.0f};  // the product spreads it to all four
  RotTransPers(r, id, nan, false);
  for (int v : r) EXPECT_EQ(v, 0);
  const float atCamera[4] = {1.0f, -1.0f, 0.0f, 0.0f};
  RotTransPers(r, id, atCamera, true);
  EXPECT_EQ(r[0], INT_MAX);
  EXPECT_EQ(r[1], INT_MIN);
  EXPECT_EQ(r[2], 0);
  EXPECT_EQ(r[3], 0);
}

}  // namespace
