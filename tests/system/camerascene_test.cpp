// Camera scene playback (both forms and the arrays), the block check, the
// roll of the bank camera and its banked view.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lib/camerascenes.h"
#include "system/bankcamera.h"
#include "system/cameraex.h"
#include "system/graphsetting.h"
#include "system/heap.h"
#include "system/viewport.h"

namespace {

using tools::CameraSceneKey;

CameraSceneKey Key(float x, float y, float z, float lx, float ly, float lz, float fovy,
                   float roll = 0.0f) {
  return CameraSceneKey{{x, y, z}, {lx, ly, lz}, fovy, roll};
}

class CameraSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GraphSetting::SetScreenMode(SM_640x448_RGB32_Z24);
    Camera::Init();
    m_view = ViewPort::Create(320, 224, 0, 0, 639, 447);
    m_cam = CameraEx::CreateHandle(POINT3D(7, 7, 7, 1), POINT3D(0, 0, 0, 1), POINT3D(0, 1, 0, 1),
                                   m_view, nullptr);
  }
  void TearDown() override {
    Camera::Exit();
    ViewPort::Destroy(m_view);
    Heap::Clear();
  }
  bool Play(tools::Bytes& scene, float rate, POINT3D* corr = nullptr, bool lookOnly = false,
            POINT3D scale = POINT3D(1, 1, 1, 1)) {
    return m_cam->PlaySceneBin(scene.data(), rate, corr, lookOnly, scale);
  }

  ViewPort* m_view = nullptr;
  CameraEx* m_cam = nullptr;
};

TEST_F(CameraSceneTest, CreateReturnsTheIdOfAListedCamera) {
  const int id = CameraEx::Create(POINT3D(1, 2, 3, 1), POINT3D(0, 0, 0, 1), POINT3D(0, 1, 0, 1),
                                  m_view, nullptr);
  EXPECT_EQ(id, 1);
  Camera* c = Camera::FromID(id);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->t.z, 3.0f);
  EXPECT_EQ(c->m_ct, Camera::CT_LOOKAT);
  EXPECT_EQ(static_cast<CameraEx*>(c)->m_fFrameCtr, 0.0f);
  CameraEx* r = CameraEx::CreateHandle(POINT3D(0, 0, 0, 1), FANGLE(0, 0, 0), m_view, nullptr);
  EXPECT_EQ(r->m_nID, 2);
  EXPECT_EQ(r->m_ct, Camera::CT_ROTATE);
  CameraEx::Destroy(r);
  EXPECT_EQ(Camera::FromID(2), nullptr);
}

TEST_F(CameraSceneTest, ScenesOfNoneOrOneKeyEndEveryCallUnmoved) {
  for (int n : {0, 1}) {
    std::vector<CameraSceneKey> keys(n, Key(1, 2, 3, 4, 5, 6, 30));
    tools::Bytes scene = tools::WriteCameraScene(keys, false);
    for (int call = 0; call < 3; ++call) {
      EXPECT_TRUE(Play(scene, 1.0f));
      EXPECT_EQ(m_cam->t.x, 7.0f);
      EXPECT_EQ(m_cam->m_look.x, 0.0f);
      EXPECT_EQ(m_cam->m_fFrameCtr, 0.0f);
      EXPECT_FLOAT_EQ(m_view->m_fRadFovy, 0.7679449f);
    }
  }
}

TEST_F(CameraSceneTest, TwoKeysAtHalfRateShowKeyZeroThenEnd) {
  tools::Bytes scene = tools::WriteCameraScene(
      {Key(0, 1, 2, 10, 11, 12, 30), Key(8, 9, 10, 20, 21, 22, 60)}, false);
  ASSERT_TRUE(CameraEx::CheckSceneBin(scene.data(), scene.size()));
  EXPECT_FALSE(Play(scene, 0.5f));
  EXPECT_EQ(m_cam->t.x, 0.0f);
  EXPECT_EQ(m_cam->t.y, 1.0f);
  EXPECT_EQ(m_cam->t.z, 2.0f);
  EXPECT_EQ(m_cam->t.w, 1.0f);
  EXPECT_EQ(m_cam->m_look.x, 10.0f);
  EXPECT_EQ(m_cam->m_look.w, 1.0f);
  EXPECT_FLOAT_EQ(m_view->m_fRadFovy, 30.0f * 3.1415927f / 180.0f);
  EXPECT_FLOAT_EQ(m_view->m_fTanFovy, std::tan(15.0f * 3.1415927f / 180.0f));
  EXPECT_FLOAT_EQ(m_view->m_fScrDst, 0.5f * 447.0f / m_view->m_fTanFovy);
  EXPECT_EQ(m_cam->m_fFrameCtr, 1.0f);
  // The last key is approached but never shown.
  EXPECT_TRUE(Play(scene, 0.5f));
  EXPECT_EQ(m_cam->m_fFrameCtr, 0.0f);
  EXPECT_EQ(m_cam->t.x, 0.0f);
}

TEST_F(CameraSceneTest, ACounterBetweenKeysMixesThem) {
  tools::Bytes scene =
      tools::WriteCameraScene({Key(0, 0, 0, 0, 0, -4, 40), Key(8, 0, 0, 4, 0, -4, 60)}, false);
  m_cam->m_fFrameCtr = 0.25f;
  EXPECT_FALSE(Play(scene, 1.0f));
  EXPECT_EQ(m_cam->t.x, 2.0f);
  EXPECT_EQ(m_cam->m_look.x, 1.0f);
  EXPECT_FLOAT_EQ(m_view->m_fRadFovy, 45.0f * 3.1415927f / 180.0f);
  EXPECT_EQ(m_cam->m_fFrameCtr, 2.25f) << "rate x 60 / 30 a call";
  // The view follows at the next update.
  m_cam->Update();
  float p[4] = {1.0f, 0.0f, -4.0f, 1.0f};
  m_cam->m_mtx.MulMatrixVect(p);
  EXPECT_NEAR(p[0], 0.0f, 1e-6);
}

TEST_F(CameraSceneTest, CorrectionAndScale) {
  tools::Bytes scene =
      tools::WriteCameraScene({Key(1, 2, 3, 4, 5, 6, 44), Key(1, 2, 3, 4, 5, 6, 44)}, false);
  POINT3D corr(1, 0, 0, 1);
  EXPECT_FALSE(Play(scene, 0.0f, &corr, true));
  EXPECT_EQ(m_cam->t.x, 1.0f) << "the look-at point alone moves";
  EXPECT_EQ(m_cam->m_look.x, 5.0f);
  EXPECT_FALSE(Play(scene, 0.0f, &corr, false));
  EXPECT_EQ(m_cam->t.x, 2.0f);
  EXPECT_EQ(m_cam->m_look.x, 5.0f);
  // The correction is added before the scale, so it is mirrored too.
  EXPECT_FALSE(Play(scene, 0.0f, &corr, false, POINT3D(-1, 1, 1, 1)));
  EXPECT_EQ(m_cam->t.x, -2.0f);
  EXPECT_EQ(m_cam->t.y, 2.0f);
  EXPECT_EQ(m_cam->m_look.x, -5.0f);
  EXPECT_EQ(m_cam->m_look.z, 6.0f);
  EXPECT_FALSE(Play(scene, 0.0f, nullptr, false, POINT3D(-1, 1, 1, 1)));
  EXPECT_EQ(m_cam->t.x, -1.0f);
  EXPECT_EQ(m_cam->m_look.x, -4.0f);
}

TEST_F(CameraSceneTest, TheArrayFormPlaysLikeTheBlock) {
  float trans[3][3] = {{0, 0, 0}, {8, 0, 0}, {8, 8, 0}};
  float look[3][3] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
  float fovy[3][3] = {{40, 99, 99}, {50, 99, 99}, {60, 99, 99}};
  CameraEx* other =
      CameraEx::CreateHandle(POINT3D(0, 0, 0, 1), FANGLE(0, 0, 0), m_view, nullptr);
  other->m_fFrameCtr = 1.5f;
  EXPECT_FALSE(other->PlayScene(trans, look, fovy, 3, 0.25f, nullptr, false, POINT3D(1, 1, 1, 1)));
  EXPECT_EQ(other->t.x, 8.0f);
  EXPECT_EQ(other->t.y, 4.0f);
  EXPECT_FLOAT_EQ(m_view->m_fRadFovy, 55.0f * 3.1415927f / 180.0f) << "element 0 only";
  EXPECT_EQ(other->m_fFrameCtr, 2.0f);
  EXPECT_TRUE(other->PlayScene(trans, look, fovy, 3, 0.25f, nullptr, false, POINT3D(1, 1, 1, 1)));
  EXPECT_TRUE(other->PlayScene(nullptr, look, fovy, 3, 0.25f, nullptr, false, POINT3D(1, 1, 1, 1)));
}

// ---- mended faults -----------------------------------------------------

TEST_F(CameraSceneTest, ANegativeOrNonFiniteCounterPlaysKeyZero) {
  tools::Bytes scene =
      tools::WriteCameraScene({Key(3, 0, 0, 0, 0, 0, 44), Key(5, 0, 0, 0, 0, 0, 44)}, false);
  for (float bad : {-0.5f, -7.0f, NAN, -INFINITY, INFINITY}) {
    m_cam->m_fFrameCtr = bad;
    m_cam->t.x = 100.0f;
    EXPECT_FALSE(Play(scene, 0.25f)) << bad;
    EXPECT_EQ(m_cam->t.x, 3.0f) << bad;
    EXPECT_EQ(m_cam->m_fFrameCtr, 0.5f);
  }
  // A counter far past the end ends the scene without overflowing.
  m_cam->m_fFrameCtr = 3e30f;
  EXPECT_TRUE(Play(scene, 1.0f));
  EXPECT_EQ(m_cam->m_fFrameCtr, 0.0f);
}

TEST_F(CameraSceneTest, BlocksWithANegativeCountOrTooFewBytesAreRefused) {
  const std::vector<CameraSceneKey> keys = tools::SampleCameraSceneKeys();
  const tools::Bytes fixed = tools::WriteCameraScene(keys, false);
  const tools::Bytes roll = tools::WriteCameraScene(keys, true);
  ASSERT_EQ(fixed.size(), 4u + 28u * keys.size());
  ASSERT_EQ(roll.size(), 4u + 32u * keys.size());
  EXPECT_TRUE(CameraEx::CheckSceneBin(fixed.data(), fixed.size()));
  EXPECT_FALSE(CameraEx::CheckSceneBin(fixed.data(), fixed.size() - 1));
  EXPECT_TRUE(BankCamera::CheckSceneZ(roll.data(), roll.size()));
  EXPECT_FALSE(BankCamera::CheckSceneZ(roll.data(), roll.size() - 1));
  EXPECT_FALSE(BankCamera::CheckSceneZ(fixed.data(), fixed.size())) << "28-byte keys are too short";
  EXPECT_TRUE(CameraEx::CheckSceneBin(roll.data(), roll.size())) << "longer blocks are fine";
  tools::Bytes empty = tools::WriteCameraScene({}, false);
  EXPECT_TRUE(CameraEx::CheckSceneBin(empty.data(), 4));
  EXPECT_FALSE(CameraEx::CheckSceneBin(empty.data(), 3));
  EXPECT_FALSE(CameraEx::CheckSceneBin(nullptr, 100));
  for (uint32_t count : {0xFFFFFFFFu, 0x80000000u, 0x7FFFFFFFu}) {
    tools::Bytes bad = fixed;
    tools::PutU32(bad, 0, count);
    EXPECT_FALSE(CameraEx::CheckSceneBin(bad.data(), bad.size())) << count;
    EXPECT_FALSE(BankCamera::CheckSceneZ(bad.data(), bad.size())) << count;
  }
  // A negative count played anyway ends at once.
  tools::Bytes negative = fixed;
  tools::PutU32(negative, 0, 0xFFFFFFFEu);
  m_cam->m_fFrameCtr = 0.0f;
  EXPECT_TRUE(Play(negative, 1.0f));
  EXPECT_EQ(m_cam->t.x, 7.0f);
}

TEST_F(CameraSceneTest, AFieldOfViewOutsideTheHalfTurnKeepsTheOldProjection) {
  tools::Bytes scene =
      tools::WriteCameraScene({Key(0, 0, 0, 0, 0, -1, 190), Key(0, 0, 0, 0, 0, -1, 190)}, false);
  const float dst = m_view->m_fScrDst;
  EXPECT_FALSE(Play(scene, 1.0f));
  EXPECT_EQ(m_view->m_fScrDst, dst);
  EXPECT_FLOAT_EQ(m_view->m_fRadFovy, 0.7679449f);
}

// ---- the bank camera ---------------------------------------------------

TEST_F(CameraSceneTest, RollsAreReducedToOneTurnAndFolded) {
  struct Case {
    float degrees, radians;
  } cases[] = {
      {370.5f, 0.18326f}, {-190.0f, 2.96706f}, {10.5f, 0.18326f}, {180.0f, -3.14159f},
      {-180.0f, -3.14159f}, {725.0f, 0.08727f}, {-725.0f, -0.08727f}, {0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(BankCamera::RollToBank(c.degrees), c.radians, 2e-5) << c.degrees;
  }
  EXPECT_EQ(BankCamera::RollToBank(NAN), 0.0f);
  EXPECT_EQ(BankCamera::RollToBank(INFINITY), 0.0f);
  EXPECT_EQ(BankCamera::RollToBank(6039797760.0f), 0.0f) << "360 x 2^24: whole turns";

  BankCamera* b = BankCamera::CreateHandle(POINT3D(0, 0, 5, 1), POINT3D(0, 0, 0, 1),
                                           POINT3D(0, 1, 0, 1), m_view, nullptr);
  tools::Bytes scene = tools::WriteCameraScene(
      {Key(0, 0, 5, 0, 0, 0, 44, 370.5f), Key(0, 0, 5, 0, 0, 0, 44, -190.0f)}, true);
  EXPECT_FALSE(b->PlaySceneZ(scene.data(), 0.0f, nullptr, false, POINT3D(1, 1, 1, 1)));
  EXPECT_NEAR(b->m_fBank, 0.18326f, 2e-5);
  b->m_fFrameCtr = 0.5f;  // (370.5 - 190) / 2 = 90.25 degrees
  EXPECT_FALSE(b->PlaySceneZ(scene.data(), 0.0f, nullptr, false, POINT3D(1, 1, 1, 1)));
  EXPECT_NEAR(b->m_fBank, 90.25f * 3.1415927f / 180.0f, 2e-5);
  b->m_fFrameCtr = 1.0f;
  EXPECT_TRUE(b->PlaySceneZ(scene.data(), 0.0f, nullptr, false, POINT3D(1, 1, 1, 1)));
  EXPECT_NEAR(b->m_fBank, 90.25f * 3.1415927f / 180.0f, 2e-5) << "an ended step sets no bank";
}

TEST_F(CameraSceneTest, ABankOfAQuarterTurnMakesTheSideAxisTheFormerUp) {
  BankCamera* b = BankCamera::CreateHandle(POINT3D(3, 4, 10, 1), POINT3D(-1, 0, 2, 1),
                                           POINT3D(0, 1, 0, 1), m_view, nullptr);
  EXPECT_EQ(b->m_fBank, 0.0f);
  const Matrix level = b->m_mtx;
  b->SetBank(1.5707964f);
  b->m_ct = Camera::CT_ROTATE;  // the bank camera ignores the type
  b->Update();
  // The view matrix's columns are the camera axes in world space.
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(b->m_mtx.m_element[i][0], level.m_element[i][1], 1e-6) << "side = former up";
    EXPECT_NEAR(b->m_mtx.m_element[i][1], -level.m_element[i][0], 1e-6) << "up = former -side";
    EXPECT_NEAR(b->m_mtx.m_element[i][2], level.m_element[i][2], 1e-6) << "back unchanged";
  }
  // The look-at point stays on the viewing axis.
  float p[4] = {-1.0f, 0.0f, 2.0f, 1.0f};
  b->m_mtx.MulMatrixVect(p);
  EXPECT_NEAR(p[0], 0.0f, 1e-5);
  EXPECT_NEAR(p[1], 0.0f, 1e-5);
  // No bank: the plain look-at view.
  b->SetBank(0.0f);
  b->Update();
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(b->m_mtx.m_element[i][j], level.m_element[i][j]);
}

}  // namespace
