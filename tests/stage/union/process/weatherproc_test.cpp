// The weather's hour keys: the span search and blend by the game clock,
// worked by hand from the authored tables; the fixed and under-water fogs;
// which table creation picks; refusals of keys, numbers and months outside
// the tables; the light colours handed on each enabled frame.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "stage/union/process/lightsetproc.h"
#include "stage/union/process/sunproc.h"
#include "stage/union/process/weatherproc.h"
#include "weather_fixture.h"

namespace {

// Wanted colour in ints, so the tables below can be written as plain brace lists.
struct Rgba {
  int r, g, b, a;
};

// Compares channel by channel, so a failure shows which one is off, and `what` tells which row or
// getter it came from.
void ExpectColor(const COLOR& c, Rgba want, const char* what) {
  EXPECT_EQ(c.r, want.r) << what;
  EXPECT_EQ(c.g, want.g) << what;
  EXPECT_EQ(c.b, want.b) << what;
  EXPECT_EQ(c.a, want.a) << what;
}

// Builds on the shared camera fixture and adds two helpers: one makes a running weather process,
// the other puts it at a given time of day.
class WeatherProcTest : public WeatherFixture {
 protected:
  // Created and walked once (OnCreate), enabled.
  WeatherProc* Make(WEATHER_KIND weather, bool light = false) {
    // The weather has to be in the game state before the process is made, because creation picks
    // the colour table from it.
    GameWork::Instance()->m_nWeather = weather;
    // There is no chunk loader and no rain camera here: these tests read colours, fogs and camera
    // settings and draw nothing.
    WeatherProc* w = WeatherProc::CreateWeatherProc(nullptr, nullptr, m_op, m_weatherCam, m_skyCam, nullptr,
                                                    m_waterCam, light);
    Process::SendMessage(w);
    w->Enable(true);
    return w;
  }
  // Calls Entry directly instead of walking the tree, so just the weather process steps and the
  // getters then answer for exactly this time.
  static void At(WeatherProc* w, int h, int m, int s) {
    SetClock(h, m, s);
    w->Entry();
  }
};

// Span k runs from key k to key k + 1, with keys at 0, 6, 9, 12, 16, 18 and 24 hours, and par is
// the share of the span that has passed. 12:30 is 30 of the 240 minutes of span 3, so 0.125.
// Colour channels are cut to whole numbers, not rounded: one second after 06:00 the sky's red is a
// hair under 100 and reads 99.
TEST_F(WeatherProcTest, ClearDayBlendsTheKeysByHand) {
  WeatherProc* w = Make(WEATHER_CLEAR);
  struct Case {
    int h, m, s;
    int span;
    double par;
    Rgba ambient, sky, haze, sun;
  } cases[] = {
      // Midnight is exactly key 0; 06:00:00 closes span 0.
      {0, 0, 0, 0, 0.0, {0, 0, 0, 128}, {0, 0, 0, 128}, {0, 0, 0, 128}, {0, 0, 0, 128}},
      {6, 0, 0, 0, 1.0, {15, 15, 15, 128}, {100, 100, 140, 128}, {120, 120, 120, 110}, {110, 128, 128, 90}},
      {6, 0, 1, 1, 1.0 / 10800.0, {15, 15, 15, 128}, {99, 99, 139, 128}, {120, 120, 120, 109}, {110, 128, 128, 90}},
      // 07:30: half-way from 06:00 to 09:00.
      {7, 30, 0, 1, 0.5, {20, 20, 20, 128}, {90, 90, 125, 128}, {120, 120, 120, 95}, {119, 128, 128, 109}},
      // 12:30: 38 + 0.125·(30 − 38) = 37; 35 + 0.125·(30 − 35) = 34.375 → 34.
      {12, 30, 0, 3, 0.125, {37, 37, 34, 128}, {88, 106, 218, 128}, {112, 112, 112, 106}, {128, 128, 128, 128}},
      // 23:59:59: 25 − 0.99995·25 = 0.0012 → 0; haze alpha 127.9996 → 127.
      {23, 59, 59, 5, 1.0 - 1.0 / 21600.0, {0, 0, 0, 128}, {0, 0, 0, 128}, {0, 0, 0, 127}, {0, 0, 0, 128}},
  };
  for (const Case& c : cases) {
    At(w, c.h, c.m, c.s);
    char what[32];
    std::snprintf(what, sizeof what, "%02d:%02d:%02d", c.h, c.m, c.s);
    EXPECT_EQ(w->m_nDay, c.span) << what;
    EXPECT_NEAR(w->m_fPar, c.par, 1e-6) << what;
    COLOR got;
    w->GetAmbientColor(&got);
    ExpectColor(got, c.ambient, what);
    w->GetSoraColor(&got);
    ExpectColor(got, c.sky, what);
    w->GetMoyaColor(&got);
    ExpectColor(got, c.haze, what);
    w->GetSunColor(&got);
    ExpectColor(got, c.sun, what);
  }
  // The fog floats are not truncated: near −1 + 0.99995·... at 23:59:59.
  float mn, mx, nr, fr;
  COLOR col;
  w->GetGroundFog(&mn, &mx, &nr, &fr, &col);
  // The loop ended at 23:59:59, where 1/21600 of span 5 is still to go, so near lies about 0.0046
  // beyond the last key's −1. A value cut to a whole number would miss the tolerance.
  EXPECT_NEAR(nr, -1.0046f, 1e-3f);
  EXPECT_NEAR(fr, -10000.46f, 1e-2f);
  EXPECT_FLOAT_EQ(mx, 255.0f);
  ExpectColor(col, {0, 0, 0, 128}, "ground fog at 23:59:59");
  // Midnight reads key 0 without blending, so these floats can be compared exactly.
  At(w, 0, 0, 0);
  w->GetGroundFog(&mn, &mx, &nr, &fr, &col);
  EXPECT_EQ(mn, 30.0f);
  EXPECT_EQ(mx, 255.0f);
  EXPECT_EQ(nr, -1.0f);
  EXPECT_EQ(fr, -10000.0f);
  // Diffuse 1 at 12:00 is its own key: (43, 45, 47).
  At(w, 12, 0, 0);
  // Noon closes span 2 with a share of 1, so the blend lands on key 3 unmixed.
  w->GetDiffuseColor(1, &col);
  ExpectColor(col, {43, 45, 47, 128}, "diffuse 1 at noon");
  w->GetWaterSurface1Fog(&mn, &mx, &nr, &fr, &col);
  EXPECT_EQ(nr, -60.0f);
  EXPECT_EQ(fr, -12000.0f);
  ExpectColor(col, {60, 60, 70, 128}, "surface fog at noon");
}

// A new process starts at span 1 with share 0, and the getters blend from that whatever the clock
// says. The clock stands at noon here, so key 1's colours show that no span search has run yet;
// after Enable one walk moves to span 2 with share 1, which is key 3.
TEST_F(WeatherProcTest, BeforeAnyEnabledFrameTheGettersAnswerKeyOne) {
  GameWork::Instance()->m_nWeather = WEATHER_CLEAR;
  SetClock(12, 0, 0);
  WeatherProc* w = WeatherProc::CreateWeatherProc(nullptr, nullptr, m_op, m_weatherCam, m_skyCam, nullptr,
                                                  m_waterCam, true);
  for (int i = 0; i < 3; ++i) Process::TranslateMessage();
  EXPECT_EQ(w->m_nDay, 1);
  EXPECT_EQ(w->m_fPar, 0.0f);
  COLOR c;
  w->GetAmbientColor(&c);
  ExpectColor(c, {15, 15, 15, 128}, "key 1 before any enabled frame");
  // Disabled: nothing turns and no light colour reaches the cameras.
  EXPECT_EQ(m_skyCam->m_look.z, -1.0f);
  // The light process runs anyway, with the zero colours it was made with.
  ExpectColor(m_bank[1]->m_light.m_ambColor, {0, 0, 0, 128}, "no weather push while disabled");
  // The sun process exists from creation but follows the weather's own enable state.
  ASSERT_NE(w->m_lpSunProc, nullptr);
  EXPECT_FALSE(w->m_lpSunProc->IsEnable());
  w->Enable(true);
  EXPECT_TRUE(w->m_lpSunProc->IsEnable());
  Process::TranslateMessage();
  EXPECT_EQ(w->m_nDay, 2);
  EXPECT_EQ(w->m_fPar, 1.0f);
  // The light process, walked after the weather, hands key 3's ambient on.
  ExpectColor(m_bank[1]->m_light.m_ambColor, {38, 38, 35, 128}, "ambient pushed to the main camera");
  // Camera 0 is not the main one, so this shows that the light reaches the operator's other camera
  // too.
  ExpectColor(m_bank[0]->m_light.m_diffuse[1].m_color, {43, 45, 47, 128}, "diffuse pushed to every camera");
  // The sky cameras look along the game camera; the water camera mirrored.
  EXPECT_FLOAT_EQ(m_skyCam->m_look.y, -10.0f);
  // The game camera looks from (0, 10, 100) to the origin, a direction of (0, −10, −100). The sky
  // and weather cameras stand at the origin and take that as their look point; the water camera
  // gets it with y turned to +10.
  EXPECT_FLOAT_EQ(m_weatherCam->m_look.z, -100.0f);
  EXPECT_FLOAT_EQ(m_waterCam->m_look.y, 10.0f);
}

// The operator's height decides: y = −0.1 counts as under water and y = 0 does not. The hours
// include ones on a key and ones between keys, so a fog that still blended would show.
TEST_F(WeatherProcTest, UnderWaterTheGroundFogIsFixedInEveryWeather) {
  for (WEATHER_KIND weather : {WEATHER_CLEAR, WEATHER_CLOUDY, WEATHER_RAIN}) {
    WeatherProc* w = Make(weather);
    for (int h : {0, 7, 12, 23}) {
      At(w, h, 0, 0);
      float mn, mx, nr, fr;
      COLOR col;
      // The position changes after Entry has run, so the getter has to test the height when it is
      // asked, not keep an answer from the last step.
      m_op->SetPosition(0.0f, -0.1f, 0.0f);
      w->GetGroundFog(&mn, &mx, &nr, &fr, &col);
      EXPECT_EQ(mn, 70.0f);
      EXPECT_EQ(mx, 255.0f);
      EXPECT_EQ(nr, -5.0f);
      EXPECT_EQ(fr, -266.0f);
      ExpectColor(col, {10, 40, 40, 128}, "under water");
      w->GetWaterSurface2Fog(&mn, &mx, &nr, &fr, &col);
      EXPECT_EQ(mn, 50.0f);
      EXPECT_EQ(fr, -200.0f);
      ExpectColor(col, {10, 40, 40, 128}, "second surface fog");
      m_op->SetPosition(0.0f, 0.0f, 0.0f);
      w->GetGroundFog(&mn, &mx, &nr, &fr, &col);
      EXPECT_NE(nr, -5.0f) << "at y = 0 the blended ground fog";
    }
    // The old process is destroyed and the tree walked once before the next weather makes its own.
    w->DestroyProcess();
    Process::TranslateMessage();
  }
}

// The rows at 12 and 16 o'clock close a span, so they expect plain table entries. The night rows
// use 3 and 13 o'clock, which fall between keys, and two different weathers, so equal colours
// there mean that neither the hour nor the weather matters.
TEST_F(WeatherProcTest, CreationPicksTheTableAndTheNightOnlyInFreeFishing) {
  struct Case {
    WEATHER_KIND weather;
    GAMEMODE mode;
    bool special;
    int hour;
    Rgba ambient, sky, sun, cloud;
  } cases[] = {
      {WEATHER_CLOUDY, TOURNAMENT_MODE, false, 12, {35, 35, 35, 128}, {100, 100, 100, 128}, {0, 0, 0, 0},
       {100, 100, 100, 128}},
      {WEATHER_RAIN, TOURNAMENT_MODE, false, 12, {35, 35, 35, 128}, {90, 90, 90, 128}, {0, 0, 0, 0},
       {60, 60, 60, 60}},
      {WEATHER_RAIN, TOURNAMENT_MODE, false, 16, {25, 25, 25, 128}, {90, 90, 90, 128}, {0, 0, 0, 0},
       {50, 50, 50, 80}},
      // The night, the same at every hour.
      {WEATHER_CLEAR, FREEFISHING_MODE, true, 3, {30, 30, 40, 128}, {0, 0, 10, 128}, {0, 0, 0, 0},
       {20, 20, 27, 30}},
      {WEATHER_RAIN, FREEFISHING_MODE, true, 13, {30, 30, 40, 128}, {0, 0, 10, 128}, {0, 0, 0, 0},
       {20, 20, 27, 30}},
      // The flag means nothing outside free fishing.
      {WEATHER_CLEAR, TOURNAMENT_MODE, true, 12, {38, 38, 35, 128}, {90, 110, 230, 128}, {128, 128, 128, 128},
       {128, 90, 65, 128}},
  };
  for (const Case& c : cases) {
    // Mode and flag are set before Make because the night is chosen at creation.
    GameWork::Instance()->SetGameMode(c.mode);
    GameWork::Instance()->m_bSpecialLight = c.special ? 1 : 0;
    WeatherProc* w = Make(c.weather);
    // The process keeps its own flag, set only when the special light and free fishing come
    // together.
    EXPECT_EQ(w->m_bSpecialLightFlg, c.special && c.mode == FREEFISHING_MODE);
    At(w, c.hour, 0, 0);
    COLOR col;
    w->GetAmbientColor(&col);
    ExpectColor(col, c.ambient, "ambient");
    w->GetSoraColor(&col);
    ExpectColor(col, c.sky, "sky");
    w->GetSunColor(&col);
    ExpectColor(col, c.sun, "sun");
    w->GetKumoColor(&col);
    ExpectColor(col, c.cloud, "cloud");
    for (int k = 0; k < WeatherProc::kNumKeys; ++k) {
      static const int hours[] = {0, 6, 9, 12, 16, 18, 24};
      EXPECT_EQ(w->m_WeatherColor[k].m_uchHour, hours[k]) << "the night keeps the key hours";
    }
    w->DestroyProcess();
    Process::TranslateMessage();
  }
}

// Keys run from 0 to 6 and diffuse numbers from 0 to 3, so the calls below use the first index
// past each end, and −1 before the first key.
TEST_F(WeatherProcTest, OutOfRangeKeysNumbersMonthsAndHoursAreRefused) {
  // Set before Make, so the sun process is created with the month already out of range.
  GameWork::Instance()->m_nMonth = static_cast<MONTH_KIND>(9);
  WeatherProc* w = Make(WEATHER_CLEAR);
  // Key 6 is the last one, next to where a write to key 7 or to its own fifth diffuse colour would
  // land, so a copy of it is compared afterwards.
  const WeatherColor before = w->m_WeatherColor[6];
  w->SetSoraColor(7, COLOR(1, 2, 3, 4));
  w->SetSoraColor(-1, COLOR(1, 2, 3, 4));
  w->SetDayDiffuseColor(6, 4, COLOR(1, 2, 3, 4));
  w->SetGroundFog(7, 1, 2, 3, 4, COLOR(1, 2, 3, 4));
  EXPECT_EQ(std::memcmp(&before.m_diffuse, &w->m_WeatherColor[6].m_diffuse, sizeof before.m_diffuse), 0);
  EXPECT_EQ(w->m_WeatherColor[6].m_SoraColor.r, before.m_SoraColor.r);
  COLOR col(9, 9, 9, 9);
  // The colour is filled with 9s first, which shows that the getter writes black with alpha 128
  // for a missing number instead of leaving the output as it was.
  w->GetDiffuseColor(4, &col);
  ExpectColor(col, {0, 0, 0, 128}, "diffuse 4 does not exist");
  // A month past the table: September's path, no read beyond it.
  EXPECT_EQ(w->m_lpSunProc->m_SunPos.z, 0.0f);
  // SetTime(24, 0, 1) is midnight and a second: span 0.
  At(w, 24, 0, 1);
  EXPECT_EQ(w->m_nDay, 0);
  EXPECT_NEAR(w->m_fPar, 1.0 / 21600.0, 1e-9);
  // Key hours that do not rise: no division by zero, no key past 6.
  for (int k = 0; k < WeatherProc::kNumKeys; ++k) w->SetDayTime(k, 0);
  for (int h : {0, 1, 12, 23}) {
    At(w, h, 0, 0);
    // Span 5 is the last allowed, because a blend also reads the key after it, which is key 6.
    EXPECT_LE(w->m_nDay, 5);
    // With every key at hour 0 a span is zero long. A 0 / 0 share would be NaN, which fails both
    // comparisons.
    EXPECT_TRUE(w->m_fPar >= 0.0f && w->m_fPar <= 1.0f) << h;
  }
  w->SetDayTime(6, 3);  // key 6 before the clock
  // Keys 0 to 5 are at hour 0 and key 6 at 3, so no key lies at or after noon. The search must
  // stop at span 5, and the share, 12 / 3 = 4 if left alone, must be held within 0 to 1.
  At(w, 12, 0, 0);
  EXPECT_EQ(w->m_nDay, 5);
  EXPECT_TRUE(w->m_fPar >= 0.0f && w->m_fPar <= 1.0f);
}

// Light is asked for, but the operator has had no camera pushed, so no light process is made. The
// sun process still is, and the walks must run without the lights.
TEST_F(WeatherProcTest, AnOperatorWithoutCamerasGetsNoLights) {
  BankCameraOperatorProc* empty = BankCameraOperatorProc::CreateBankCameraOperatorProc(nullptr, PRI_NORMAL, PP_TAIL);
  WeatherProc* w = WeatherProc::CreateWeatherProc(nullptr, nullptr, empty, m_weatherCam, m_skyCam, nullptr,
                                                  nullptr, true);
  Process::SendMessage(w);
  w->Enable(true);
  EXPECT_EQ(w->m_lpLightSetProc, nullptr);
  ASSERT_NE(w->m_lpSunProc, nullptr);
  for (int i = 0; i < 3; ++i) Process::TranslateMessage();
  // The span starts at 1 on creation, so 0 also shows that the enabled walks did search the keys.
  EXPECT_EQ(w->m_nDay, 0);  // the reset clock's midnight
}

}  // namespace
