// The camera list (ids, lookup, enumeration), the view matrix
// of both camera types against a double-precision reference, the lights
// following the view, SetType, the visibility planes and the mended
// degenerate views.
#include <gtest/gtest.h>

#include <cmath>

#include "system/camera.h"
#include "system/graphsetting.h"
#include "system/heap.h"
#include "system/viewport.h"

namespace {

// Checks cameras through a fixture that sets the screen mode and starts the camera list before a
// test and undoes both afterwards. CreateHandle appends a camera to the list behind the root and
// builds its view at once; later changes to position, angles or light directions reach the derived
// values only through Update. Ordinary views are compared with a separate double-precision
// calculation, vertical and zero-length ones with axes worked out by hand. Enumeration keeps its
// position between calls, so the order of EnumCamera calls inside a test matters.
class CameraListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The mode comes before Init because the root's viewport is later expected to end at 639 and
    // 447, the last pixel of a 640x448 screen.
    GraphSetting::SetScreenMode(SM_640x448_RGB32_Z24);
    Camera::Init();
  }
  // The screen mode back to the process's first: its metrics (the
  // screen's height) are read by every later picture in this process.
  void TearDown() override {
    Camera::Exit();
    Heap::Clear();
    GraphSetting::SetScreenMode(SM_640x224_RGB32_Z24);
  }
  // Gives a rotation camera at the origin with zero angles and no viewport. That is enough for
  // list tests, but IsVisible is false for such a camera whatever the point.
  static Camera* NewCamera() {
    return Camera::CreateHandle(POINT3D(0, 0, 0, 1), FANGLE(0, 0, 0), nullptr, nullptr);
  }
};

TEST_F(CameraListTest, TheFirstThreeGetIdsZeroToTwoAndAFreedIdIsReused) {
  Camera* c0 = NewCamera();
  Camera* c1 = NewCamera();
  Camera* c2 = NewCamera();
  EXPECT_EQ(c0->m_nID, 0);
  EXPECT_EQ(c1->m_nID, 1);
  EXPECT_EQ(c2->m_nID, 2);
  // Ids 0 and 2 stay taken, so the next camera must get the gap at 1. An id counter that only went
  // up would hand out 3 here.
  Camera::Destroy(c1);
  Camera* again = NewCamera();
  EXPECT_EQ(again->m_nID, 1);
  EXPECT_EQ(Camera::FromID(1), again);
  EXPECT_EQ(Camera::FromID(2), c2);
  // The list order is creation order: the reused id goes to the tail.
  EXPECT_EQ(Camera::EnumCamera(true), c0);
  // Passing true restarts the walk at the first camera after the root and false steps on from
  // there, so these calls give ids 0, 2, 1 and cannot be reordered.
  EXPECT_EQ(Camera::EnumCamera(false), c2);
  EXPECT_EQ(Camera::EnumCamera(false), again);
}

TEST_F(CameraListTest, TheSixtyFifthLiveCameraGetsMinusOne) {
  Camera* cams[Camera::kNumIDs];
  for (int i = 0; i < Camera::kNumIDs; ++i) {
    cams[i] = NewCamera();
    // Stops at the first wrong id, because the checks below rely on every id from 0 to kNumIDs - 1
    // being in use.
    ASSERT_EQ(cams[i]->m_nID, i);
  }
  Camera* extra = NewCamera();
  EXPECT_EQ(extra->m_nID, -1);
  // Minus one is not rejected by the lookup: it is matched like any other id, so with several
  // cameras lacking an id the earliest in the list wins.
  EXPECT_EQ(Camera::FromID(-1), extra);
  Camera* extra2 = NewCamera();
  EXPECT_EQ(Camera::FromID(-1), extra) << "the first listed camera with id -1";
  // Destroying a camera without an id frees no slot.
  Camera::Destroy(extra);
  EXPECT_EQ(Camera::FromID(-1), extra2);
  Camera* none = NewCamera();
  EXPECT_EQ(none->m_nID, -1);
  // With the ids used up, freeing 10 is the only way for a new camera to get one, and it gets
  // exactly that number.
  Camera::Destroy(cams[10]);
  EXPECT_EQ(NewCamera()->m_nID, 10);
}

TEST_F(CameraListTest, TheRootIsNeverFoundAndEnumerationStaysAtTheEnd) {
  ASSERT_NE(Camera::m_lpRootCamera, nullptr);
  EXPECT_EQ(Camera::m_lpRootCamera->m_nID, Camera::kRootID);
  EXPECT_EQ(Camera::FromID(-573), nullptr);
  EXPECT_EQ(Camera::EnumCamera(true), nullptr) << "no camera after the root";
  EXPECT_EQ(Camera::EnumCamera(false), nullptr);
  Camera* a = NewCamera();
  Camera* b = NewCamera();
  EXPECT_EQ(Camera::EnumCamera(true), a);  // the camera after the root
  EXPECT_EQ(Camera::EnumCamera(false), b);
  // Past the tail the walk keeps giving null and does not wrap round to a; only a call with true
  // starts it again.
  EXPECT_EQ(Camera::EnumCamera(false), nullptr);
  EXPECT_EQ(Camera::EnumCamera(false), nullptr);
  EXPECT_EQ(Camera::EnumCamera(false), nullptr);
  EXPECT_EQ(Camera::FromID(-573), nullptr);
  EXPECT_EQ(Camera::FromID(7), nullptr);
}

TEST_F(CameraListTest, TheRootHasTheDefaultViewportAndTheIdentityView) {
  Camera* root = Camera::m_lpRootCamera;
  ASSERT_NE(root->m_lpViewPort, nullptr);
  EXPECT_NEAR(root->m_lpViewPort->m_fScrDst, 553.18f, 0.01f);
  EXPECT_EQ(root->m_lpViewPort->m_nScaX1, 639);
  EXPECT_EQ(root->m_lpViewPort->m_nScaY1, 447);
  EXPECT_EQ(root->m_ct, Camera::CT_ROTATE);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(root->m_mtx.m_element[i][j], i == j ? 1.0f : 0.0f);
}

// ---- the view ----------------------------------------------------------

using D4 = double[4][4];

// The view matrix from position and look-at point in double precision:
// rows side, up, back of the camera-to-world matrix, inverted as a rigid
// transform.
void ReferenceView(const double t[3], const double look[3], D4 view) {
  // For a camera at (0, 0, 10) looking at the origin, back is (0, 0, 10), side (10, 0, 0) and up
  // (0, 100, 0), which scale to the three world axes. A vertical view would make side zero and the
  // division below give NaN, so callers must not pass one.
  double back[3] = {t[0] - look[0], t[1] - look[1], t[2] - look[2]};
  double side[3] = {back[2], 0.0, -back[0]};  // (0, 1, 0) x back
  double up[3] = {back[1] * side[2] - back[2] * side[1], back[2] * side[0] - back[0] * side[2],
                  back[0] * side[1] - back[1] * side[0]};
  // Scaling can wait until all three vectors exist, since a cross product's direction does not
  // depend on the lengths of its inputs.
  auto unit = [](double* v) {
    const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int i = 0; i < 3; ++i) v[i] /= l;
  };
  unit(side);
  unit(up);
  unit(back);
  const double* rows[3] = {side, up, back};
  for (int i = 0; i < 3; ++i) {
    // The inverse of a rotation is its transpose, so the axes become the columns of the view
    // matrix.
    for (int j = 0; j < 3; ++j) view[i][j] = rows[j][i];
    view[i][3] = 0.0;
  }
  for (int j = 0; j < 3; ++j) {
    // Points are row vectors here, so the translation sits in row 3: minus the position measured
    // along each axis. The camera at (0, 0, 10) gets (0, 0, -10).
    view[3][j] = -(t[0] * rows[j][0] + t[1] * rows[j][1] + t[2] * rows[j][2]);
  }
  view[3][3] = 1.0;
}

// The allowance grows with the element: with tol 2e-6 it is 2e-6 near zero but about 0.006 for a
// translation of 3000, where a float cannot hold more digits after the point.
void ExpectView(const Camera& c, const D4 ref, double tol) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      EXPECT_NEAR(c.m_mtx.m_element[i][j], ref[i][j], tol * (1.0 + std::fabs(ref[i][j])))
          << "element " << i << "," << j;
    }
  }
}

TEST_F(CameraListTest, ARotationCameraAtTheOriginLooksDownMinusZWithTheIdentityView) {
  Camera* c = Camera::CreateHandle(POINT3D(0, 0, 0, 1), FANGLE(0, 0, 0),
                                   Camera::m_lpRootCamera->m_lpViewPort, nullptr);
  // With zero angles the derived look-at point is one unit along -Z, which makes back equal to +Z
  // and the whole matrix the identity.
  EXPECT_EQ(c->m_look.x, 0.0f);
  EXPECT_EQ(c->m_look.y, 0.0f);
  EXPECT_EQ(c->m_look.z, -1.0f);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(c->m_mtx.m_element[i][j], i == j ? 1.0f : 0.0f);
}

TEST_F(CameraListTest, LookAtViewsMatchTheDoubleReference) {
  // None of the pairs is vertical, as the reference needs a side vector with length. The steepest,
  // from (0.5, 10, 0.5) to (0.5, 0, 1.5), still has a horizontal offset of 1.
  struct Case {
    double t[3], look[3];
  } cases[] = {
      {{0, 0, 0}, {0, 0, -1}},         {{0, 0, 10}, {0, 0, 0}},
      {{5, 3, 8}, {-2, 1, -4}},        {{-120, 45, 300}, {10, -5, 20}},
      {{0.5, 10, 0.5}, {0.5, 0, 1.5}}, {{1000, 2, -3000}, {-50, 0, 40}},
      {{3, -8, 2}, {3.5, 4, -6}},      {{0, 1.5, 0}, {7, 0, 0}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "camera " << k.t[0] << "," << k.t[1] << "," << k.t[2]);
    Camera* c = Camera::CreateHandle(
        POINT3D(static_cast<float>(k.t[0]), static_cast<float>(k.t[1]), static_cast<float>(k.t[2]), 1),
        POINT3D(static_cast<float>(k.look[0]), static_cast<float>(k.look[1]),
                static_cast<float>(k.look[2]), 1),
        POINT3D(0, 1, 0, 1), Camera::m_lpRootCamera->m_lpViewPort, nullptr);
    EXPECT_EQ(c->m_ct, Camera::CT_LOOKAT);
    D4 ref;
    ReferenceView(k.t, k.look, ref);
    ExpectView(*c, ref, 2e-6);
    // The look-at point lies on the view's -z axis.
    float p[4] = {c->m_look.x, c->m_look.y, c->m_look.z, 1.0f};
    // The point is transformed in place, so p holds view-space coordinates from here on. A point
    // straight ahead has x and y of zero and a negative z.
    c->m_mtx.MulMatrixVect(p);
    EXPECT_NEAR(p[0], 0.0, 1e-3);
    EXPECT_NEAR(p[1], 0.0, 1e-3);
    EXPECT_LT(p[2], 0.0f);
    Camera::Destroy(c);
  }
}

TEST_F(CameraListTest, TheUpVectorPlaysNoPart) {
  Camera* a = Camera::CreateHandle(POINT3D(4, 5, 6, 1), POINT3D(0, 0, 0, 1), POINT3D(0, 1, 0, 1),
                                   nullptr, nullptr);
  Camera* b = Camera::CreateHandle(POINT3D(4, 5, 6, 1), POINT3D(0, 0, 0, 1), POINT3D(1, 0, 0, 1),
                                   nullptr, nullptr);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(a->m_mtx.m_element[i][j], b->m_mtx.m_element[i][j]);
  // The vector is still stored in the camera; it just has no effect on the matrix, which is why
  // the comparison above can ask for exact equality.
  EXPECT_EQ(b->m_up.x, 1.0f);
}

TEST_F(CameraListTest, RotationViewsFollowTheirAnglesThroughTheLookAtPoint) {
  const float rx = 0.3f, ry = -1.1f;
  Camera* c = Camera::CreateHandle(POINT3D(2, 3, 4, 1), FANGLE(rx, ry, 0.0f), nullptr, nullptr);
  // One unit along the rotated -Z from the position: rows of the XYZ
  // rotation; row 2 is (cX sY cZ + sX sZ, cX sY sZ - sX cZ, cX cY) at z = 0.
  const double sx = std::sin(rx), cx = std::cos(rx), sy = std::sin(ry), cy = std::cos(ry);
  // For these angles the expected point is about (2.851, 3.296, 3.567). It then serves as the
  // look-at point for the reference, so a rotation view and a look-at view share one calculation.
  const double look[3] = {2.0 - cx * sy, 3.0 + sx, 4.0 - cx * cy};
  EXPECT_NEAR(c->m_look.x, look[0], 1e-6);
  EXPECT_NEAR(c->m_look.y, look[1], 1e-6);
  EXPECT_NEAR(c->m_look.z, look[2], 1e-6);
  const double t[3] = {2, 3, 4};
  D4 ref;
  ReferenceView(t, look, ref);
  ExpectView(*c, ref, 2e-6);
  // Moving the angles and updating moves the view.
  c->r = FANGLE(0, 0, 0);
  // Writing r alone changes nothing derived. Update recomputes the look-at point from t and r,
  // here z = 4 - 1 = 3.
  c->Update();
  EXPECT_NEAR(c->m_look.z, 3.0f, 1e-6);
}

TEST_F(CameraListTest, TheLightsFollowTheView) {
  Camera* c = Camera::CreateHandle(POINT3D(10, 4, -3, 1), POINT3D(0, 1, 2, 1), POINT3D(0, 1, 0, 1),
                                   nullptr, nullptr);
  // Both directions are given with lengths other than 1, so that the normalising done by Update
  // shows in the result.
  c->m_light.m_diffuse[0].m_lookAt = POINT3D(0, -2, 0, 1);
  c->m_light.m_diffuse[1].m_lookAt = POINT3D(1, 1, 1, 1);
  c->Update();
  const double t[3] = {10, 4, -3}, look[3] = {0, 1, 2};
  D4 ref;
  ReferenceView(t, look, ref);
  const double dirs[2][3] = {{0, -1, 0}, {1 / std::sqrt(3.0), 1 / std::sqrt(3.0), 1 / std::sqrt(3.0)}};
  for (int l = 0; l < 2; ++l) {
    // Update normalises the source direction in place: (1, 1, 1) becomes about 0.577 in each part.
    // The view-space copy goes to m_updatedDiffuse, leaving this one in world space.
    EXPECT_NEAR(c->m_light.m_diffuse[l].m_lookAt.x, dirs[l][0], 1e-6);
    double v[3];
    for (int j = 0; j < 3; ++j) {
      // Only the three rotation rows take part. A direction has no position, so adding row 3 would
      // make the light depend on where the camera stands.
      v[j] = dirs[l][0] * ref[0][j] + dirs[l][1] * ref[1][j] + dirs[l][2] * ref[2][j];
    }
    EXPECT_NEAR(c->m_light.m_updatedDiffuse[l].m_lookAt.x, v[0], 1e-5);
    EXPECT_NEAR(c->m_light.m_updatedDiffuse[l].m_lookAt.y, v[1], 1e-5);
    EXPECT_NEAR(c->m_light.m_updatedDiffuse[l].m_lookAt.z, v[2], 1e-5);
  }
}

// ---- mended faults: degenerate views -----------------------------------

bool AllFinite(const Matrix& m) {
  // Dividing a zero-length side by its length gives NaN, which would spread through the matrix, so
  // every element is looked at and not just the rotation.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      if (!std::isfinite(m.m_element[i][j])) return false;
  return true;
}

TEST_F(CameraListTest, AViewParallelToWorldYTakesWorldXAsItsSide) {
  // Straight above the look-at point: side = X, up = back x side = -Z.
  Camera* above = Camera::CreateHandle(POINT3D(1, 10, 2, 1), POINT3D(1, 0, 2, 1), POINT3D(0, 1, 0, 1),
                                       nullptr, nullptr);
  ASSERT_TRUE(AllFinite(above->m_mtx));
  float p[4] = {1.0f, 0.0f, 2.0f, 1.0f};
  above->m_mtx.MulMatrixVect(p);
  EXPECT_NEAR(p[0], 0.0f, 1e-6);
  EXPECT_NEAR(p[1], 0.0f, 1e-6);
  EXPECT_NEAR(p[2], -10.0f, 1e-5);
  // World +X is screen right; world -Z is screen up.
  float x[4] = {2.0f, 0.0f, 2.0f, 1.0f};
  above->m_mtx.MulMatrixVect(x);
  EXPECT_NEAR(x[0], 1.0f, 1e-6);
  float z[4] = {1.0f, 0.0f, 1.0f, 1.0f};
  above->m_mtx.MulMatrixVect(z);
  EXPECT_NEAR(z[1], 1.0f, 1e-6);
  // Below: the same side, up = +Z.
  Camera* below = Camera::CreateHandle(POINT3D(0, -5, 0, 1), POINT3D(0, 0, 0, 1), POINT3D(0, 1, 0, 1),
                                       nullptr, nullptr);
  ASSERT_TRUE(AllFinite(below->m_mtx));
  float o[4] = {0.0f, 0.0f, 1.0f, 1.0f};
  below->m_mtx.MulMatrixVect(o);
  EXPECT_NEAR(o[1], 1.0f, 1e-6);
  EXPECT_NEAR(o[2], -5.0f, 1e-5);
  // Lights stay finite too.
  below->m_light.m_diffuse[0].m_lookAt = POINT3D(0, 1, 0, 1);
  // The changed direction reaches m_updatedDiffuse only through this Update, which also rebuilds
  // the view along the vertical.
  below->Update();
  EXPECT_TRUE(std::isfinite(below->m_light.m_updatedDiffuse[0].m_lookAt.z));
}

TEST_F(CameraListTest, ACameraOnItsLookAtPointLooksDownMinusZ) {
  Camera* c = Camera::CreateHandle(POINT3D(3, 4, 5, 1), POINT3D(3, 4, 5, 1), POINT3D(0, 1, 0, 1),
                                   nullptr, nullptr);
  ASSERT_TRUE(AllFinite(c->m_mtx));
  // With no viewing direction at all the rotation falls back to the identity, leaving row 3 as
  // plainly minus the position.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) EXPECT_EQ(c->m_mtx.m_element[i][j], i == j ? 1.0f : 0.0f);
  EXPECT_EQ(c->m_mtx.m_element[3][0], -3.0f);
  EXPECT_EQ(c->m_mtx.m_element[3][1], -4.0f);
  EXPECT_EQ(c->m_mtx.m_element[3][2], -5.0f);
}

// ---- SetType -----------------------------------------------------------

TEST_F(CameraListTest, SetTypeRefusesTheCurrentAndUnknownTypes) {
  // The angle is not zero so that a refused call that cleared or recomputed the angles would be
  // noticed.
  Camera* c = Camera::CreateHandle(POINT3D(0, 0, 0, 1), FANGLE(0, 0.5f, 0), nullptr, nullptr);
  EXPECT_FALSE(c->SetType(Camera::CT_ROTATE));
  EXPECT_FALSE(c->SetType(static_cast<Camera::CameraType>(7)));
  EXPECT_EQ(c->m_ct, Camera::CT_ROTATE);
  EXPECT_EQ(c->r.y, 0.5f);
}

TEST_F(CameraListTest, SetTypeLookAtTakesTheNegatedAnglesOfTheView) {
  Camera* c = Camera::CreateHandle(POINT3D(1, 2, 3, 1), FANGLE(0, 0.5f, 0), nullptr, nullptr);
  const Matrix before = c->m_mtx;
  ASSERT_TRUE(c->SetType(Camera::CT_LOOKAT));
  EXPECT_EQ(c->m_ct, Camera::CT_LOOKAT);
  // The view turns by -0.5 about Y; the table angles are in [0, 2pi) with
  // 1024 steps a turn, so r.y is -(2pi - 0.5) to within a table step.
  EXPECT_NEAR(std::cos(c->r.y), std::cos(0.5), 0.01);
  EXPECT_NEAR(std::sin(c->r.y), std::sin(0.5), 0.01);
  EXPECT_NEAR(std::sin(c->r.x), 0.0, 0.01);
  // The view itself is untouched until the next update, which keeps it.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(c->m_mtx.m_element[i][j], before.m_element[i][j]);
  // As a look-at camera the view is built from t and the look-at point, not from the rounded
  // angles, so it returns to within 1e-6 although r is only good to a table step.
  c->Update();
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(c->m_mtx.m_element[i][j], before.m_element[i][j], 1e-6);
  // Back to rotation: only the type changes.
  const FANGLE r = c->r;
  EXPECT_TRUE(c->SetType(Camera::CT_ROTATE));
  EXPECT_EQ(c->r.y, r.y);
  EXPECT_EQ(c->m_ct, Camera::CT_ROTATE);
}

TEST_F(CameraListTest, AnUnknownTypeValueUpdatesNothing) {
  Camera* c = Camera::CreateHandle(POINT3D(0, 0, 0, 1), FANGLE(0, 0, 0), nullptr, nullptr);
  // Written straight into the field, because SetType refuses values it does not know.
  c->m_ct = static_cast<Camera::CameraType>(9);
  c->t = POINT3D(5, 5, 5, 1);
  c->Update();
  // An update would have put -5 here for the new position; the 0 from creation shows that the
  // matrix was left alone.
  EXPECT_EQ(c->m_mtx.m_element[3][0], 0.0f);
}

// ---- visibility --------------------------------------------------------

TEST_F(CameraListTest, VisibilityTestsTheFourPlanesInViewSpace) {
  Camera* c = Camera::CreateHandle(POINT3D(0, 0, 0, 1), FANGLE(0, 0, 0),
                                   Camera::m_lpRootCamera->m_lpViewPort, nullptr);
  // The limits of 6.36 and 6.37 below depend on this screen distance, so the test stops here if it
  // differs.
  ASSERT_NEAR(c->m_lpViewPort->m_fScrDst, 553.18f, 0.005f);
  POINT3D ahead(0, 0, -10), behind(0, 0, 10), on(0, 0, 0);
  EXPECT_TRUE(c->IsVisible(&ahead));
  EXPECT_FALSE(c->IsVisible(&behind));
  // The camera's own position fails as well: at distance 0 the planes meet, and a point on them
  // does not count as inside.
  EXPECT_FALSE(c->IsVisible(&on));
  // The half-extent at distance 10 is 3520 / 553.18 = 6.3632.
  POINT3D in(6.36f, 0, -10), out(6.37f, 0, -10);
  EXPECT_TRUE(c->IsVisible(&in));
  EXPECT_FALSE(c->IsVisible(&out));
  // Each side test looks at one plane, so a point too far right fails the right one and still
  // passes the left.
  EXPECT_FALSE(c->IsRightSideVisible(&out));
  EXPECT_TRUE(c->IsLeftSideVisible(&out));
  POINT3D left(-6.37f, 0, -10), up(0, 6.37f, -10), down(0, -6.37f, -10), upIn(0, 6.36f, -10);
  EXPECT_FALSE(c->IsLeftSideVisible(&left));
  EXPECT_TRUE(c->IsRightSideVisible(&left));
  // The vertical limit at distance 10 is the same 6.3632 as the horizontal one, although the
  // viewport is wider than it is high.
  EXPECT_FALSE(c->IsUpSideVisible(&up));
  EXPECT_TRUE(c->IsDownSideVisible(&up));
  EXPECT_FALSE(c->IsDownSideVisible(&down));
  EXPECT_TRUE(c->IsVisible(&upIn));
  // Without a viewport nothing is visible.
  Camera* bare = Camera::CreateHandle(POINT3D(0, 0, 0, 1), FANGLE(0, 0, 0), nullptr, nullptr);
  // The same point passed for the camera with a viewport, so the missing viewport alone decides
  // the result.
  EXPECT_FALSE(bare->IsVisible(&ahead));
}

}  // namespace
