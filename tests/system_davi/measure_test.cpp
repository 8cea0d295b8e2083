/*
 * Checks the unit conversions of Weights, Lengthes and Temperature, and the running of GameTime. A
 * value is set in one unit, then read as the stored integer through GetBase and, for many cases,
 * in other units, so a wrong factor shows on whichever side it sits. The bases count 0.1 g, 0.1 mm
 * and 0.01 degree Celsius. Input outside what a base can hold clamps to its nearer end.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "system_davi/gametime.h"
#include "system_davi/measure.h"

TEST(Measure, WeightConversions) {
  struct Case {
    const char* what;
    std::uint32_t base;
    std::uint32_t grams, ounces;
    std::uint16_t pounds;
    std::uint8_t restOunces;
  };
  // Ounces worked by hand with 28.3495 g: 1000 g = 35.27 oz; 9,922 = 992.2 g.
  const Case cases[] = {
      {"SetGram(1000)", 10000, 1000, 35, 2, 3},
      {"SetPound(2, 3)", 9922, 992, 35, 2, 3},
      {"SetOunce(3)", 850, 85, 3, 0, 3},
      {"zero", 0, 0, 0, 0, 0},
  };
  Weights w[4];
  w[0].SetGram(1000);
  w[1].SetPound(2, 3);
  w[2].SetOunce(3);
  w[3].SetGram(0);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(w[i].GetBase(), cases[i].base);
    EXPECT_EQ(w[i].GetGram(), cases[i].grams);
    // Ounces round to the nearest: 9922 / 283.495 = 34.9988 has to give 35, where truncation would
    // give 34 and 2 lb 3 oz would read back as 2 lb 2 oz.
    EXPECT_EQ(w[i].GetOunce(), cases[i].ounces);
    std::uint16_t lb = 0;
    std::uint8_t oz = 0;
    w[i].GetPound(&lb, &oz);
    EXPECT_EQ(lb, cases[i].pounds);
    EXPECT_EQ(oz, cases[i].restOunces);
  }
  // A weight near the top of the range converts as an unsigned value.
  Weights big;
  // Read as signed, this base would be -16. The tolerance of 64 leaves room for float arithmetic,
  // whose steps are 32 g at this size.
  big.SetBase(0xFFFFFFF0u);
  EXPECT_NEAR(static_cast<double>(big.GetGram()), 429496728.0, 64.0);
  Weights huge;
  huge.SetGram(0xFFFFFFFFu);
  EXPECT_EQ(huge.GetBase(), 0xFFFFFFFFu) << "saturates instead of wrapping";
}

TEST(Measure, LengthConversions) {
  Lengthes l;
  l.SetCentiMeter(45.7f);
  EXPECT_EQ(l.GetBase(), 4570u);
  EXPECT_EQ(l.GetInch(), 18u);  // 45.7 / 2.54 = 17.99
  std::uint32_t ft = 0;
  std::uint8_t in = 0;
  l.GetFeet(&ft, &in);
  EXPECT_EQ(ft, 1u);
  EXPECT_EQ(in, 6u);

  l.SetMiliMeter(5);
  EXPECT_EQ(l.GetBase(), 50u);
  EXPECT_EQ(l.GetMiliMeter(), 5u);
  EXPECT_FLOAT_EQ(l.GetCentiMeter(), 0.5f);

  l.SetMeter(1.25f);
  EXPECT_EQ(l.GetBase(), 12500u);
  l.SetCentiMeter(-3.0f);
  EXPECT_EQ(l.GetBase(), 0u) << "a negative length clamps instead of converting out of range";
  // NaN compares false with every bound, so a clamp that tests only for v < 0 would let it
  // through.
  l.SetCentiMeter(std::nanf(""));
  EXPECT_EQ(l.GetBase(), 0u);
}

TEST(Measure, TemperatureClampsToWhatItCanHold) {
  Temperature t;
  t.SetCelsius(17.0f);
  EXPECT_EQ(t.GetBase(), 1700u);
  EXPECT_NEAR(t.GetFahrenheit(), 62.6f, 1e-4f);
  t.SetCelsius(-4.0f);
  EXPECT_EQ(t.GetBase(), 0u);
  t.SetCelsius(1000.0f);
  EXPECT_EQ(t.GetBase(), 65535u);
}

TEST(GameClock, RunsAtItsSpeedAndWraps) {
  GameTime t(15.0f);
  t.SetTime(6, 0, 0);
  for (int i = 0; i < 1800; ++i) t.Update();
  std::uint8_t h = 0, m = 0, s = 0;
  t.GetTime(&h, &m, &s);
  EXPECT_EQ(h, 6);
  EXPECT_EQ(m, 15);  // half a game second per frame: 900 s in 1,800 frames

  t.SetTime(6, 0, 0);
  for (int i = 0; i < 27600; ++i) t.Update();
  t.GetTime(&h, &m, &s);
  EXPECT_EQ(h * 60 + m, 9 * 60 + 50) << int(h) << ":" << int(m) << ":" << int(s);

  GameTime w(75.0f);  // two and a half game seconds per frame
  // 23:59:59 plus 2.5 s is 1.5 s past midnight, read as second 1.
  w.SetTime(23, 59, 59);
  w.Update();
  w.GetTime(&h, &m, &s);
  EXPECT_EQ(h, 0);
  EXPECT_EQ(m, 0);
  EXPECT_EQ(s, 1);
}
