// The sun as the weather process runs it over the generated weather chunk
// and the engine draws it: the glare, flare and billboard strengths for a
// sun at the screen centre, the depth reader's copy and read-back over a
// model, the sun hidden behind that model, and golden pictures of a clear
// afternoon into the sun with its flare, of the sun behind a model, and of
// the sun's disc, its flare and its glare each where it shows most.
#include <gtest/gtest.h>

#include <cmath>

#include "golden.h"
#include "lib/meshwriter.h"
#include "stage/union/process/sunproc.h"
#include "stage/union/process/sunproc_lens.h"
#include "system/fadeinterface.h"
#include "weather_scene_fixture.h"

namespace {

namespace gs = platform::gs;

class SunTest : public WeatherSceneTest {
 protected:
  // The game camera looking from its eye toward the sun of `hour`
  // (`offset` turns the view that far to the side, in world units at 100).
  void LookAtTheSun(SunProc* sun, int hour, float offset = 0.0f) {
    const POINT3D s = sun->SunPosAt(static_cast<unsigned>(hour) * 3600u);
    const float len = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
    const POINT3D look(kEye.x + 100.0f * s.x / len + offset, kEye.y + 100.0f * s.y / len,
                       kEye.z + 100.0f * s.z / len, 1.0f);
    for (BankCamera* b : m_bank) b->m_look = look;
    m_rainCam->m_look = look;
  }

  // A cube on the main camera, `distance` along the view from the eye.
  MeshFrame* AddBlocker(float distance) {
    tools::MeshModel cube;
    cube.fileName = "blocker";
    cube.format = 0x8;
    cube.prim = platform::gs::meshdata::kPrimTriangle;
    cube.runs = tools::CubeTriangles();
    cube.textured = false;
    m_blockerBlock = std::make_unique<meshtest::ArenaBlock>(tools::WriteMeshImage(cube));
    m_blocker = Mesh::Create(m_blockerBlock->mesh(), m_blockerBlock->size(), m_lakeMaterial, 0x8);
    MeshFrame* f = MeshFrame::Create(m_bank[1], nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
    f->m_lpMesh = m_blocker;
    f->m_bWorldCull = 0;
    const POINT3D& look = m_bank[1]->m_look;
    const float dx = look.x - kEye.x, dy = look.y - kEye.y, dz = look.z - kEye.z;
    const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
    f->t = POINT3D(kEye.x + distance * dx / len, kEye.y + distance * dy / len, kEye.z + distance * dz / len, 1);
    f->s = POINT3D(4, 4, 4, 1);
    return f;
  }

  void TearDown() override {
    if (m_blocker != nullptr) Mesh::Destroy(m_blocker);
    m_blocker = nullptr;
    m_blockerBlock.reset();
    WeatherSceneTest::TearDown();
  }

  std::unique_ptr<meshtest::ArenaBlock> m_blockerBlock;
  Mesh* m_blocker = nullptr;
};

// A sun at the screen centre: the glare settles at 1.5 × 32 − 1 = 47, the
// flare at 16 + 32 − 1.5 = 46.5 (elements 0 and 1 a third of it), the
// billboard at 128 − 0.5 = 127.5 after jumping to 50 on its first frame.
TEST_F(SunTest, ASunAtTheScreenCentreSettlesItsGlareFlareAndBillboard) {
  Start(tools::WeatherChunkFile());
  WeatherProc* w = MakeWeather(WEATHER_CLEAR, 16);
  SunProc* sun = w->m_lpSunProc;
  ASSERT_NE(sun, nullptr);
  ASSERT_NE(sun->m_smpSunBBF.get(), nullptr);
  ASSERT_NE(sun->m_smpLens.get(), nullptr);
  LookAtTheSun(sun, 16);
  int frames = 0;
  while (sun->m_fSunAlpha == 0.0f && frames < 3) {
    Frame();
    ++frames;
  }
  EXPECT_FLOAT_EQ(sun->m_fSunAlpha, 50.0f) << "the first visible frame";
  EXPECT_EQ(sun->m_smpSunBBF->GetOt(0)->m_nAlpha, 50);
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_FLOAT_EQ(sun->m_fScrAlpha, 47.0f);
  EXPECT_FLOAT_EQ(sun->m_fLightAlpha, 46.5f);
  EXPECT_FLOAT_EQ(sun->m_fSunAlpha, 127.5f);
  EXPECT_EQ(GetFadeAlpha(sun->m_nFadeID), 47);
  EXPECT_EQ(sun->m_smpLens->Alpha(0), 15);
  EXPECT_EQ(sun->m_smpLens->Alpha(5), 46);
  EXPECT_TRUE(sun->m_smpLens->IsEnabled(13));
  // The flare runs from the sun through the centre: at the centre every
  // element sits on it.
  const POINT3D p = sun->m_smpLens->Position(13);
  EXPECT_NEAR(p.x, 320.0f, 1.0f);
  EXPECT_NEAR(p.y, 224.0f, 1.0f);

  // Disabled: nothing moves, the glare keeps its alpha.
  w->Enable(false);
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(GetFadeAlpha(sun->m_nFadeID), 47);
  EXPECT_FALSE(sun->m_smpLens->IsEnabled(13)) << "the flare goes with Enable";
}

// The reader copies the depth block of the stored point and the capture
// reads it back: a cube drawn over the sun covers it (a picture late), the
// glare and flare fade, the billboard keeps its last alpha; beside the cube
// the sun shows again.
TEST_F(SunTest, AModelOverTheSunCoversItThroughTheDepthReadBack) {
  Start(tools::WeatherChunkFile());
  AddLake();
  WeatherProc* w = MakeWeather(WEATHER_CLEAR, 16);
  SunProc* sun = w->m_lpSunProc;
  LookAtTheSun(sun, 16);
  for (int i = 0; i < 60; ++i) Frame();
  ASSERT_FLOAT_EQ(sun->m_fScrAlpha, 47.0f) << "seen";
  MeshFrame* cube = AddBlocker(20.0f);
  for (int i = 0; i < 3; ++i) Frame();
  const float glare = sun->m_fScrAlpha;
  const float billboard = sun->m_fSunAlpha;
  EXPECT_LT(glare, 46.0f) << "falling";
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_FLOAT_EQ(sun->m_fScrAlpha, 0.0f);
  EXPECT_FLOAT_EQ(sun->m_fLightAlpha, 0.0f);
  EXPECT_FALSE(sun->m_smpLens->IsEnabled(0));
  EXPECT_FLOAT_EQ(sun->m_fSunAlpha, billboard) << "hidden: the billboard keeps its alpha";
  const gs::Picture covered = Frame();
  EXPECT_TRUE(golden::MatchesPicture(covered, "weather/sun_behind_model.png"));
  // Beside the cube (moved away) the reader finds the sky clear again.
  cube->t.x += 40.0f;
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_GT(sun->m_fScrAlpha, 0.0f);
}

TEST_F(SunTest, AClearAfternoonIntoTheSunShowsItsFlare) {
  Start(tools::WeatherChunkFile());
  AddLake();
  WeatherProc* w = MakeWeather(WEATHER_CLEAR, 16);
  LookAtTheSun(w->m_lpSunProc, 16, 30.0f);
  gs::Picture pic;
  for (int i = 0; i < 30; ++i) pic = Frame();
  EXPECT_TRUE(w->m_lpSunProc->m_smpLens->IsEnabled(13));
  EXPECT_TRUE(golden::MatchesPicture(pic, "weather/clear_1600_sun.png"));
}

// The three things the sun shows, each in a picture of a clear afternoon
// over the lake: with the sun near the screen's edge only its disc (no
// glare, the flare faint); nearer the centre its flare strung
// through the centre; at the centre its glare whitening the whole screen
// over the flare. Each view settles for 60 pictures first.
TEST_F(SunTest, TheSunItsFlareAndItsGlareEachInAPicture) {
  Start(tools::WeatherChunkFile());
  AddLake();
  WeatherProc* w = MakeWeather(WEATHER_CLEAR, 16);
  SunProc* sun = w->m_lpSunProc;
  struct Case {
    float offset;
    const char* golden;
    float minGlare, maxGlare, minFlare, maxFlare;
  } cases[] = {
      {55.0f, "weather/sun_disc.png", 0.0f, 0.0f, 0.0f, 16.0f},
      {40.0f, "weather/sun_flare.png", 0.0f, 24.0f, 20.0f, 40.0f},
      {0.0f, "weather/sun_glare.png", 46.0f, 47.0f, 46.0f, 46.5f},
  };
  float lastGlare = -1.0f;
  for (const Case& c : cases) {
    LookAtTheSun(sun, 16, c.offset);
    gs::Picture pic;
    for (int i = 0; i < 60; ++i) pic = Frame();
    EXPECT_GE(sun->m_fScrAlpha, c.minGlare) << c.golden;
    EXPECT_LE(sun->m_fScrAlpha, c.maxGlare) << c.golden;
    EXPECT_GE(sun->m_fLightAlpha, c.minFlare) << c.golden;
    EXPECT_LE(sun->m_fLightAlpha, c.maxFlare) << c.golden;
    EXPECT_GT(sun->m_fScrAlpha, lastGlare) << "the glare grows toward the centre: " << c.golden;
    lastGlare = sun->m_fScrAlpha;
    EXPECT_TRUE(golden::MatchesPicture(pic, c.golden));
  }
}

}  // namespace
