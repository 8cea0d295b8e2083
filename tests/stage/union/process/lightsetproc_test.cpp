// The sun's path by the clock, and the four lights the light-setting
// process hands the camera operator, each pointing toward its source: the
// flattened sun, its opposite, the sky above and the camera's side (exact
// for every camera, rolled or turned onto an axis).
#include <gtest/gtest.h>

#include <cmath>

#include "stage/union/process/lightsetproc.h"
#include "stage/union/process/sunproc.h"
#include "weather_fixture.h"

namespace {

void ExpectDir(const POINT3D& d, float x, float y, float z, const char* what, float tol = 1e-5f) {
  EXPECT_NEAR(d.x, x, tol) << what;
  EXPECT_NEAR(d.y, y, tol) << what;
  EXPECT_NEAR(d.z, z, tol) << what;
}

class LightSetTest : public WeatherFixture {
 protected:
  SunProc* MakeSun(POINT2D tilt, POINT3D radius) {
    SunProc* sun = SunProc::CreateSunProc(nullptr, nullptr, m_weatherCam, m_bank[1]);
    Process::SendMessage(sun);
    sun->SetSunMtx(tilt);
    sun->SetSunRotPos(radius);
    return sun;
  }
};

TEST_F(LightSetTest, TheSunCirclesOnceADayLowestAtMidnight) {
  SunProc* sun = MakeSun(POINT2D(0, 0), POINT3D(0, 300, 0, 1));
  SetClock(12, 0, 0);
  sun->Entry();
  ExpectDir(sun->GetSunPos(), 0, 0, 0, "disabled: the sun stays where it was");
  sun->Enable(true);
  struct Case {
    int h;
    float x, y;
  } cases[] = {{12, 0, 300}, {0, 0, -300}, {6, 300, 0}, {18, -300, 0}};
  for (const Case& c : cases) {
    SetClock(c.h, 0, 0);
    sun->Entry();
    const POINT3D p = sun->GetSunPos();
    EXPECT_NEAR(std::fabs(p.x), std::fabs(c.x), 1e-2f) << c.h;
    EXPECT_NEAR(p.y, c.y, 1e-2f) << c.h;
    EXPECT_NEAR(p.z, 0.0f, 1e-3f) << c.h;
    EXPECT_EQ(p.w, 1.0f);
  }
  // The weather's path: tilted 23°, noon stands 300·cos 23° high.
  sun->SetSunMtx(POINT2D(-23, 0));
  SetClock(12, 0, 0);
  sun->Entry();
  EXPECT_NEAR(sun->GetSunPos().y, 300.0f * std::cos(23.0f * 3.14159265f / 180.0f), 1e-2f);
  EXPECT_NEAR(std::fabs(sun->GetSunPos().z), 300.0f * std::sin(23.0f * 3.14159265f / 180.0f), 1e-2f);
}

TEST_F(LightSetTest, LightsPointTowardTheirSourcesAndOnlyColoursRGBReachTheOperator) {
  SunProc* sun = MakeSun(POINT2D(0, 0), POINT3D(0, 300, 0, 1));
  sun->Enable(true);
  LightSetProc* l = LightSetProc::CreateLightSetProc(nullptr, m_op, PRI_LOW, PP_TAIL);
  Process::SendMessage(l);
  l->m_lpSunProc = sun;
  EXPECT_EQ(l->m_lpLastCamera, m_bank[1]);
  l->SetAmbientColor(COLOR(10, 20, 30, 7));
  l->SetDiffuseColor(2, COLOR(40, 50, 60, 9));
  l->SetDiffuseColor(4, COLOR(1, 1, 1, 1));  // no light 4: ignored

  // Overhead sun: lights 0, 2 and 3 all from above.
  SetClock(12, 0, 0);
  sun->Entry();
  l->Entry();
  const Light& got = m_bank[1]->m_light;
  ExpectDir(got.m_diffuse[0].m_lookAt, 0, 1, 0, "sun overhead");
  ExpectDir(got.m_diffuse[2].m_lookAt, 0, 1, 0, "sky");
  ExpectDir(got.m_diffuse[3].m_lookAt, 0, 1, 0, "opposite of an overhead sun");
  // The camera at (0, 10, 100) looking at the origin: light 1 from the eye's side.
  const float n = std::sqrt(10.0f * 10.0f + 100.0f * 100.0f);
  ExpectDir(got.m_diffuse[1].m_lookAt, 0, 10 / n, 100 / n, "camera side");
  EXPECT_EQ(got.m_ambColor.r, 10);
  EXPECT_EQ(got.m_ambColor.b, 30);
  EXPECT_EQ(got.m_ambColor.a, 128) << "the stored alpha 7 never reaches the operator";
  EXPECT_EQ(got.m_diffuse[2].m_color.g, 50);
  EXPECT_EQ(got.m_diffuse[2].m_color.a, 128);
  EXPECT_EQ(m_bank[0]->m_light.m_diffuse[2].m_color.g, 50) << "every operator camera";

  // 06:00: the sun on the horizon at +x or −x, flattened by 0.2 in height.
  SetClock(6, 0, 0);
  sun->Entry();
  l->Entry();
  const float sx = sun->GetSunPos().x > 0 ? 1.0f : -1.0f;
  ExpectDir(got.m_diffuse[0].m_lookAt, sx, 0, 0, "sun on the horizon", 1e-4f);
  ExpectDir(got.m_diffuse[3].m_lookAt, -sx, 0, 0, "the opposite side", 1e-4f);

  // A sun at the origin leaves light 0 as it was.
  sun->SetSunRotPos(POINT3D(0, 0, 0, 1));
  sun->Entry();
  l->Entry();
  ExpectDir(got.m_diffuse[0].m_lookAt, sx, 0, 0, "zero sun vector: light 0 kept", 1e-4f);
  for (int i = 0; i < 4; ++i) {
    const POINT3D& d = got.m_diffuse[i].m_lookAt;
    EXPECT_TRUE(std::isfinite(d.x) && std::isfinite(d.y) && std::isfinite(d.z)) << i;
  }
}

TEST_F(LightSetTest, TheCameraLightIsExactForEveryCameraOfASweep) {
  LightSetProc* l = LightSetProc::CreateLightSetProc(nullptr, m_op, PRI_LOW, PP_TAIL);
  Process::SendMessage(l);
  // Eyes around the origin, on the axes (zero diagonals in the view matrix)
  // and between them, above and below, rolled or not; each looks at a point
  // off the origin. The roll turns the camera about the very axis measured.
  int tested = 0;
  for (float bank : {0.0f, 0.7f, 1.5707964f, 3.1415927f}) {
    for (int yaw = 0; yaw < 360; yaw += 15) {
      for (float h : {-80.0f, 0.0f, 35.0f, 120.0f}) {
        const float a = static_cast<float>(yaw) * 3.14159265f / 180.0f;
        const POINT3D look(3.0f, -2.0f, 5.0f, 1.0f);
        const POINT3D eye(look.x + 100.0f * std::sin(a), look.y + h, look.z + 100.0f * std::cos(a), 1.0f);
        m_bank[1]->m_fBank = bank;
        m_op->SetPosition(&eye);
        m_op->SetLookPos(&look);
        l->Entry();
        const float dx = eye.x - look.x, dy = eye.y - look.y, dz = eye.z - look.z;
        const float n = std::sqrt(dx * dx + dy * dy + dz * dz);
        ExpectDir(m_bank[1]->m_light.m_diffuse[1].m_lookAt, dx / n, dy / n, dz / n, "camera side");
        ++tested;
      }
    }
  }
  EXPECT_EQ(tested, 384);
}

TEST_F(LightSetTest, TheCameraLightIsTheInvertedViewsThirdRow) {
  // A camera whose view matrix no update rebuilds, so the test sets it.
  Camera fixed;
  fixed.m_ct = static_cast<Camera::CameraType>(2);
  LightSetProc* l = LightSetProc::CreateLightSetProc(nullptr, m_op, PRI_LOW, PP_TAIL);
  Process::SendMessage(l);
  l->m_lpLastCamera = &fixed;
  struct Case {
    const char* what;
    float m[4][4];
    float want[3];  // the inverse's third row
  };
  const Case cases[] = {
      // y scaled by 2 and sheared into z: the third column would say (0, 0, 1).
      {"sheared", {{1, 0, 0, 0}, {0, 2, 0, 0}, {0, 1, 1, 0}, {5, 6, 7, 1}}, {0, -0.5f, 1}},
      // Uniformly scaled by 2: the row is half as long as the column.
      {"scaled", {{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 2, 0}, {0, 0, 0, 1}}, {0, 0, 0.5f}},
      // A quarter turn about y: zeros on the diagonal.
      {"quarter turn", {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {3, 0, 4, 1}}, {-1, 0, 0}},
  };
  for (const Case& c : cases) {
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) fixed.m_mtx.m_element[i][j] = c.m[i][j];
    }
    l->Entry();
    ExpectDir(l->m_LightVec[1], c.want[0], c.want[1], c.want[2], c.what, 1e-5f);
  }
}

TEST_F(LightSetTest, WithoutAnOperatorCameraNothingIsTouched) {
  BankCameraOperatorProc* empty = BankCameraOperatorProc::CreateBankCameraOperatorProc(nullptr, PRI_NORMAL, PP_TAIL);
  LightSetProc* l = LightSetProc::CreateLightSetProc(nullptr, empty, PRI_LOW, PP_TAIL);
  LightSetProc* none = LightSetProc::CreateLightSetProc(nullptr, nullptr, PRI_LOW, PP_TAIL);
  for (int i = 0; i < 2; ++i) Process::TranslateMessage();
  EXPECT_EQ(l->m_lpLight, nullptr);
  EXPECT_EQ(none->m_lpLastCamera, nullptr);
  EXPECT_TRUE(l->Entry());
  EXPECT_TRUE(none->Entry());
}

}  // namespace
