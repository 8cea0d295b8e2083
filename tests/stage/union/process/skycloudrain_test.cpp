// The weather's sky, clouds, haze and rain made from the generated weather
// chunk (loaded from a disc through the scene loader), run by the weather
// process and drawn by the engine's drawing step through the real front
// end: the sky box in the blended sky colour, the drift and fade of the
// clouds, the rain 70 ahead of its camera and its under-water switch, what
// Enable hides, the objects a broken chunk leaves out, and golden pictures
// of a cloudy noon and of rain.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "golden.h"
#include "weather_scene_fixture.h"

namespace {

namespace gs = platform::gs;

using SkyCloudRainTest = WeatherSceneTest;

TEST_F(SkyCloudRainTest, ACloudyNoonFillsTheSkyWithItsColourUnderDriftingClouds) {
  Start(tools::WeatherChunkFile());
  AddLake();
  WeatherProc* w = MakeWeather(WEATHER_CLOUDY, 12);
  CloudProc* clouds = Child<CloudProc>(w);
  ASSERT_NE(clouds, nullptr);
  ASSERT_NE(Child<SkyProc>(w), nullptr);
  EXPECT_EQ(Child<RainProc>(w), nullptr) << "no rain in cloudy weather";
  // Bring two clouds over the camera's view.
  clouds->m_smpCloudMeshFrame[4]->t.z = -400.0f;
  clouds->m_smpCloudMeshFrame[3]->t.z = -1600.0f;
  gs::Picture pic = Frame();
  COLOR sky;
  w->GetSoraColor(&sky);
  const uint8_t* corner = &pic.rgba[(4 * static_cast<std::size_t>(pic.width) + 4) * 4];
  EXPECT_EQ(corner[0], sky.r);
  EXPECT_EQ(corner[1], sky.g);
  EXPECT_EQ(corner[2], sky.b);
  EXPECT_TRUE(golden::MatchesPicture(pic, "weather/cloudy_noon.png"));
  for (int i = 0; i < 2; ++i) Frame();
  EXPECT_FLOAT_EQ(clouds->m_smpCloudMeshFrame[4]->t.z, -397.0f) << "one a frame";
}

// A clear morning at 07:30, half-way between the 06:00 and 09:00 keys: the
// sky in its blended colour (90, 90, 125) and the lake under it lit from
// above by the blended sun.
TEST_F(SkyCloudRainTest, AClearMorningAtHalfPastSevenShowsTheBlendedSky) {
  Start(tools::WeatherChunkFile());
  AddLake();
  WeatherProc* w = MakeWeather(WEATHER_CLEAR, 7);
  GameWork::Instance()->m_gametime.SetTime(7, 30, 0);
  gs::Picture pic;
  for (int i = 0; i < 2; ++i) pic = Frame();
  COLOR sky;
  w->GetSoraColor(&sky);
  EXPECT_EQ((std::vector<int>{sky.r, sky.g, sky.b}), (std::vector<int>{90, 90, 125}));
  const uint8_t* corner = &pic.rgba[(4 * static_cast<std::size_t>(pic.width) + 4) * 4];
  EXPECT_EQ((std::vector<int>{corner[0], corner[1], corner[2]}), (std::vector<int>{sky.r, sky.g, sky.b}));
  // The flat lake (colour 60, 90, 100) takes more than its ambient share:
  // the low sun's light falls on it from above.
  COLOR ambient;
  w->GetAmbientColor(&ambient);
  const uint8_t* lake = &pic.rgba[(400 * static_cast<std::size_t>(pic.width) + 320) * 4];
  EXPECT_GT(lake[0], 60 * ambient.r / 128 + 5);
  EXPECT_GT(lake[2], 100 * ambient.b / 128 + 5);
  EXPECT_TRUE(golden::MatchesPicture(pic, "weather/clear_0730.png"));
}

// The fuzz seeds' chunk (images shrunk) fits the fuzz run's 65,536-byte
// inputs, broken variants too, and still makes every object the disc's
// chunk makes.
TEST_F(SkyCloudRainTest, TheFuzzSeedChunkFitsAFuzzInputAndMakesEverything) {
  const tools::Bytes seed = tools::WeatherChunkFile(tools::kSeedImageShrink);
  EXPECT_LE(seed.size(), 65536u);
  EXPECT_GT(tools::WeatherChunkFile().size(), 65536u) << "the disc's chunk is the one that needs shrinking";
  for (const tools::BrokenWeatherChunk& b : tools::BrokenWeatherChunks(tools::kSeedImageShrink)) {
    EXPECT_LE(b.file.size(), 65536u) << b.name;
  }
  Start(seed);
  AddLake();
  WeatherProc* w = MakeWeather(WEATHER_RAIN, 10);
  CloudProc* clouds = Child<CloudProc>(w);
  RainProc* rain = Child<RainProc>(w);
  ASSERT_NE(clouds, nullptr);
  ASSERT_NE(rain, nullptr);
  int made = 0, streaks = 0;
  for (auto& f : clouds->m_smpCloudMeshFrame) made += f.get() != nullptr ? 1 : 0;
  for (auto& m : rain->m_smpRainMesh) streaks += m.get() != nullptr ? 1 : 0;
  EXPECT_EQ(made, 8);
  EXPECT_EQ(streaks, 10);
  EXPECT_NE(clouds->m_smpMoyaMeshFrame.get(), nullptr);
  EXPECT_NE(w->m_lpSunProc, nullptr);
  for (int i = 0; i < 3; ++i) Frame();
}

// The drift and fade, the colour setters, the height and what a disabled
// process leaves alone.
TEST_F(SkyCloudRainTest, CloudsDriftOneAFrameAndFadeTowardsBothEndsOfTheirTrack) {
  Start(tools::WeatherChunkFile());
  CloudProc* c = CloudProc::CreateCloudProc(nullptr, m_load, m_weatherCam, nullptr);
  Process::TranslateMessage();
  for (int i = 0; i < CloudProc::kNumClouds; ++i) {
    ASSERT_NE(c->m_smpCloudMeshFrame[i].get(), nullptr);
    EXPECT_FLOAT_EQ(c->m_smpCloudMeshFrame[i]->t.z, -7900.0f + 1975.0f * static_cast<float>(i));
    EXPECT_FALSE(c->m_smpCloudMeshFrame[i]->IsEnabled()) << "made hidden";
  }
  ASSERT_NE(c->m_smpMoyaMeshFrame.get(), nullptr);
  c->Entry();
  EXPECT_FLOAT_EQ(c->m_smpCloudMeshFrame[0]->t.z, -7900.0f) << "disabled: no drift";
  c->Enable(true);
  const struct {
    int cloud;
    float before, after;
    int alpha;
  } cases[] = {
      {0, -7900.0f, -7899.0f, 0},  // 128 × 1/7900, truncated
      {1, 3949.0f, 3950.0f, 64},
      {2, -1.0f, 0.0f, 128},
      {3, 7898.5f, 7899.5f, 0},
      {4, 7899.0f, -7900.0f, 0},  // reaches the end: jumps back the same frame
      {5, 8000.0f, -7900.0f, 0},
  };
  for (const auto& k : cases) c->m_smpCloudMeshFrame[k.cloud]->t.z = k.before;
  c->Entry();
  for (const auto& k : cases) {
    EXPECT_FLOAT_EQ(c->m_smpCloudMeshFrame[k.cloud]->t.z, k.after) << "cloud " << k.cloud;
    EXPECT_EQ(c->m_smpCloudMaterial[k.cloud]->m_color.a, k.alpha) << "cloud " << k.cloud;
  }
  // One cloud's colour; the alpha is every cloud's full alpha.
  c->SetCloudColor(10, 20, 30, 64, 2);
  EXPECT_EQ(c->m_smpCloudMaterial[2]->m_color.r, 10);
  EXPECT_EQ(c->m_smpCloudMaterial[3]->m_color.r, 64);
  c->SetCloudColor(1, 2, 3, 64, 8);  // no such cloud: nothing
  c->SetCloudColor(40, 50, 60, 64, -1);
  for (int i = 0; i < CloudProc::kNumClouds; ++i) EXPECT_EQ(c->m_smpCloudMaterial[i]->m_color.b, 60);
  c->m_smpCloudMeshFrame[1]->t.z = 3949.0f;
  c->Entry();
  EXPECT_EQ(c->m_smpCloudMaterial[1]->m_color.a, 32);
  c->SetCloudHeight(320.0f);
  for (int i = 0; i < CloudProc::kNumClouds; ++i) EXPECT_FLOAT_EQ(c->m_smpCloudMeshFrame[i]->t.y, 320.0f);
  c->Enable(false);
  for (int i = 0; i < CloudProc::kNumClouds; ++i) EXPECT_FALSE(c->m_smpCloudMeshFrame[i]->IsEnabled());
}

// Enable shows and hides the sky box of the sky camera, the clouds and
// haze and the rain together; the water camera's sky box keeps its state.
TEST_F(SkyCloudRainTest, EnableHidesTheSkyBoxCloudsAndRainButNotTheReflectionsSky) {
  Start(tools::WeatherChunkFile());
  Camera* water = Camera::CreateHandle(POINT3D(0, 0, 0, 1), POINT3D(0, 0, -1, 1), POINT3D(0, 1, 0, 1), m_view, nullptr);
  WeatherProc* w = MakeWeather(WEATHER_RAIN, 9, water);
  SkyProc* sky = Child<SkyProc>(w);
  CloudProc* clouds = Child<CloudProc>(w);
  RainProc* rain = Child<RainProc>(w);
  ASSERT_NE(sky, nullptr);
  ASSERT_NE(clouds, nullptr);
  ASSERT_NE(rain, nullptr);
  EXPECT_TRUE(sky->IsBoxShown(true)) << "a box for the water camera";
  for (bool on : {false, true}) {
    w->Enable(on);
    EXPECT_EQ(sky->IsBoxShown(false), on);
    EXPECT_TRUE(sky->IsBoxShown(true));
    EXPECT_EQ(clouds->m_smpMoyaMeshFrame->IsEnabled(), on);
    EXPECT_EQ(clouds->m_smpCloudMeshFrame[7]->IsEnabled(), on);
    EXPECT_EQ(rain->m_smpRainMatrixMeshFrame->IsEnabled(), on);
    EXPECT_EQ(rain->m_smpGrainMultiMeshFrame[1]->IsEnabled(), true) << "the slots, not the frame";
    EXPECT_EQ(rain->m_smpGrainMultiMeshFrame[1]->IsEnableMesh(9), on);
  }
  // Two players: no rain even in rain.
  GameWork::Instance()->SetPlayerInfoTableNum(2);
  WeatherProc* two = MakeWeather(WEATHER_RAIN, 9);
  EXPECT_EQ(Child<RainProc>(two), nullptr);
}

// The rain's boxes sit 70 ahead of the camera on the water whichever way
// it looks, and the streaks stand inside the near box.
TEST_F(SkyCloudRainTest, RainFallsSeventyAheadOfItsCameraWhereverItLooks) {
  Start(tools::WeatherChunkFile());
  RainProc* rain = RainProc::CreateRainProc(nullptr, m_load, m_rainCam);
  Process::TranslateMessage();
  rain->Enable(true);
  const struct {
    POINT3D look;
    float x, z;
  } cases[] = {
      {POINT3D(10, 5, -80, 1), 10, -50},   // looking along -z
      {POINT3D(110, 5, 20, 1), 80, 20},    // +x
      {POINT3D(10, 5, 120, 1), 10, 90},    // +z
      {POINT3D(-90, 5, 20, 1), -60, 20},   // -x
  };
  for (const auto& k : cases) {
    m_rainCam->t = POINT3D(10, 5, 20, 1);
    m_rainCam->m_look = k.look;
    rain->Entry();
    const float(*m)[4] = rain->m_smpRainMatrixMeshFrame->m_mtx.m_element;
    EXPECT_NEAR(m[3][0], k.x, 1e-3f);
    EXPECT_NEAR(m[3][1], 0.0f, 1e-6f);
    EXPECT_NEAR(m[3][2], k.z, 1e-3f);
    const float(*g)[4] = rain->m_smpGrainMatrixMeshFrame->m_mtx.m_element;
    EXPECT_NEAR(g[3][0], k.x, 1e-3f);
    EXPECT_NEAR(g[3][2], k.z, 1e-3f);
    for (unsigned int i = 0; i < RainProc::kNumDrops; ++i) {
      const POINT3D* p = rain->m_smpRainMultiMeshFrame->GetMeshPosition(i);
      EXPECT_TRUE(p->x >= -25 && p->x < 25 && p->z >= -50 && p->z < 50);
      const POINT3D* q = rain->m_smpGrainMultiMeshFrame[1]->GetMeshPosition(i);
      EXPECT_FLOAT_EQ(q->x, 5 * p->x);
      EXPECT_FLOAT_EQ(q->z, 5 * p->z - 200);
    }
  }
  // Under the water the streaks and the far splashes go, the near ones dim;
  // at the surface itself nothing switches.
  const struct {
    float y;
    bool shown;
    int alpha;
  } heights[] = {{-5, false, 8}, {0, false, 8}, {5, true, 16}, {0, true, 16}, {-0.5f, false, 8}};
  for (const auto& h : heights) {
    m_rainCam->t = POINT3D(10, h.y, 20, 1);
    m_rainCam->m_look = POINT3D(10, h.y, -80, 1);
    rain->Entry();
    EXPECT_EQ(rain->m_smpRainMultiMeshFrame->IsEnableMesh(0), h.shown) << h.y;
    EXPECT_EQ(rain->m_smpGrainMultiMeshFrame[1]->IsEnableMesh(9), h.shown) << h.y;
    EXPECT_TRUE(rain->m_smpGrainMultiMeshFrame[0]->IsEnableMesh(9)) << h.y;
    EXPECT_EQ(rain->m_smpGrainMaterial->m_color.a, h.alpha) << h.y;
  }
}

TEST_F(SkyCloudRainTest, RainOverTheLakeMatchesItsGolden) {
  Start(tools::WeatherChunkFile());
  AddLake();
  platform::SetHardwareTimer(1234);  // the same draws every run
  InitRand();
  MakeWeather(WEATHER_RAIN, 15);
  const gs::Picture first = Frame();
  EXPECT_TRUE(golden::MatchesPicture(first, "weather/rain.png"));
  EXPECT_FALSE(Frame().rgba == first.rgba) << "the rain falls somewhere else each frame";
}

// A block missing or of the wrong kind leaves its objects out; the rest of
// the sky is made and runs.
TEST_F(SkyCloudRainTest, ABrokenChunkLeavesOutOnlyWhatItLacks) {
  const struct {
    const char* name;
    int clouds, streaks;
  } cases[] = {{"no_cloud_image", 0, 10}, {"mesh_as_sun_image", 8, 10}, {"cut_rain_mesh", 8, 0}};
  const std::vector<tools::BrokenWeatherChunk> broken = tools::BrokenWeatherChunks();
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    const tools::BrokenWeatherChunk* b = nullptr;
    for (const auto& v : broken) {
      if (v.name == k.name) b = &v;
    }
    ASSERT_NE(b, nullptr);
    if (m_started) TearDown(), SetUp();
    Start(b->file);
    AddLake();
    WeatherProc* w = MakeWeather(WEATHER_RAIN, 10);
    CloudProc* clouds = Child<CloudProc>(w);
    RainProc* rain = Child<RainProc>(w);
    int made = 0, streaks = 0;
    for (auto& f : clouds->m_smpCloudMeshFrame) made += f.get() != nullptr ? 1 : 0;
    for (auto& m : rain->m_smpRainMesh) streaks += m.get() != nullptr ? 1 : 0;
    EXPECT_EQ(made, k.clouds);
    EXPECT_EQ(streaks, k.streaks);
    EXPECT_NE(clouds->m_smpMoyaMeshFrame.get(), nullptr) << "the haze is whole";
    EXPECT_EQ(rain->m_smpGrainMesh[1].get() != nullptr, true);
    for (int i = 0; i < 3; ++i) Frame();
  }
}

// A clear special-light night in free fishing: fifty stars (the same ones
// for the same seed) and a moon on the weather camera; the same flag in a
// tournament, or a cloudy night, makes none.
TEST_F(SkyCloudRainTest, AClearFreeFishingNightHasStarsAndAMoon) {
  Start(tools::WeatherChunkFile());
  AddLake();
  auto stars = [](WeatherProc* w) {
    int n = 0;
    for (auto& f : w->m_smpStarMeshFrame) n += f.get() != nullptr ? 1 : 0;
    return n;
  };
  const struct {
    GAMEMODE mode;
    WEATHER_KIND weather;
    bool night;
  } cases[] = {{TOURNAMENT_MODE, WEATHER_CLEAR, false}, {FREEFISHING_MODE, WEATHER_CLOUDY, false},
               {FREEFISHING_MODE, WEATHER_CLEAR, true}};
  WeatherProc* first = nullptr;
  for (const auto& k : cases) {
    GameWork::Instance()->m_nGameMode = k.mode;
    GameWork::Instance()->m_bSpecialLight = 1;
    platform::SetHardwareTimer(99);
    InitRand();
    WeatherProc* w = MakeWeather(k.weather, 23);
    EXPECT_EQ(w->m_bSpecialLightFlg, k.mode == FREEFISHING_MODE) << k.mode;
    EXPECT_EQ(stars(w), k.night ? 50 : 0) << k.mode << " " << k.weather;
    EXPECT_EQ(w->m_smpMoonBBF.get() != nullptr, k.night);
    if (k.night) first = w;
  }
  ASSERT_NE(first, nullptr);
  // The same seed again: the same sky.
  platform::SetHardwareTimer(99);
  InitRand();
  WeatherProc* again = MakeWeather(WEATHER_CLEAR, 23);
  for (int j = 0; j < WeatherProc::kNumStars; ++j) {
    EXPECT_EQ(std::memcmp(first->m_smpStarMeshFrame[j]->m_mtx.m_element, again->m_smpStarMeshFrame[j]->m_mtx.m_element,
                          sizeof(float[4][4])),
              0)
        << j;
  }
  again->Enable(false);
  // Toward the moon.
  for (BankCamera* b : m_bank) b->m_look = POINT3D(kEye.x, kEye.y + 29.0f, kEye.z + 96.0f, 1.0f);
  const gs::Picture pic = Frame();
  EXPECT_TRUE(golden::MatchesPicture(pic, "weather/clear_night.png"));
}

// A star faces the origin from its direction scaled to its distance; a
// zero direction (the draws 10, 0, 10) gives no star rather than NaN.
TEST(StarMatrix, FacesTheOriginAndRefusesAZeroDirection) {
  Matrix m;
  m.InitMatrix();
  EXPECT_FALSE(WeatherProc::StarMatrix(30.0f, 0.0f, 0.0f, 0.0f, &m));
  EXPECT_EQ(m.m_element[3][0], 0.0f) << "untouched";
  ASSERT_TRUE(WeatherProc::StarMatrix(30.0f, 3.0f, 4.0f, 0.0f, &m));
  const float want[4][3] = {{0, 0, 0.024f}, {-0.0192f, 0.0144f, 0}, {-0.024f, -0.032f, 0}, {18, 24, 0}};
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(m.m_element[r][c], want[r][c], 1e-6f) << r << "," << c;
}

}  // namespace
