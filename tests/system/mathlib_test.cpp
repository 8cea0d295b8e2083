#include "system/mathlib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kStep = 2.0 * M_PI / 1024.0;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(LookUpTables, FollowTheRoundingRules) {
  for (int i = 0; i < 256; ++i) {
    const double s = std::sin(i * kStep);
    // Six decimal places: within half a unit of the sixth decimal, plus the
    // float's own rounding.
    EXPECT_NEAR(fSinLookUpTable[i], s, 5.0e-7 + 6.0e-8) << "sin entry " << i;
    const double t = std::tan(i * kStep);
    // Six significant digits.
    EXPECT_NEAR(fTanLookUpTable[i], t, t * 5.0e-6 + 1.0e-9) << "tan entry " << i;
  }
  EXPECT_EQ(fSinLookUpTable[1], 0.006136f);
  EXPECT_EQ(fSinLookUpTable[255], 0.999981f);
  EXPECT_EQ(fTanLookUpTable[0], 0.0f);
  // Exactly 1, or a 45° slope would come out as angle 129.
  EXPECT_EQ(fTanLookUpTable[128], 1.0f);
  EXPECT_LT(fTanLookUpTable[127], 1.0f);
  EXPECT_EQ(fTanLookUpTable[255], 162.973f);
}

TEST(LutSin, MatchesTheSineOverEveryAngleAndWraps) {
  for (unsigned int a = 0; a < 1024; ++a) {
    EXPECT_NEAR(LutSin(a), std::sin(a * kStep), 6.0e-7) << a;
    EXPECT_NEAR(LutCos(a), std::cos(a * kStep), 6.0e-7) << a;
    EXPECT_EQ(LutSin(a + 1024), LutSin(a));
    EXPECT_EQ(LutSin(a + 0xFFFFFC00u), LutSin(a));
  }
  struct Case {
    unsigned int angle;
    float sine;
  };
  const Case cases[] = {{0, 0.0f}, {256, 1.0f}, {768, -1.0f}, {5, 0.030675f}, {1024 + 5, 0.030675f}};
  for (const Case& c : cases) {
    EXPECT_EQ(LutSin(c.angle), c.sine) << c.angle;
  }
  EXPECT_EQ(LutSin(512), 0.0f);
  EXPECT_TRUE(std::signbit(LutSin(512))) << "the negated entry 0";
  EXPECT_EQ(LutCos(0), 1.0f);
  EXPECT_EQ(LutCos(512), -1.0f);
}

TEST(LutTan, IsTheRatioAwayFromTheRightAngles) {
  for (unsigned int a = 0; a < 1024; ++a) {
    if (a % 512 > 240 && a % 512 < 272) {
      continue;  // near ±90°, where the ratio of rounded entries drifts
    }
    const double t = std::tan(a * kStep);
    EXPECT_NEAR(LutTan(a), t, 2.0e-5 * (1.0 + t * t)) << a;
  }
  // At the right angles the cosine is ±0: an infinity, never a trap.
  EXPECT_TRUE(std::isinf(LutTan(256)));
  EXPECT_TRUE(std::isinf(LutTan(768)));
}

TEST(LutArcSin, GivesTheNextTableEntryUp) {
  struct Case {
    float v;
    int angle;
  };
  const Case cases[] = {
      {1.0f, 256},     {-1.0f, 768},   {0.0f, 0},       {-0.0f, 0},   {0.5f, 86},
      {-0.5f, 938},    {0.99995f, 256}, {-0.99995f, 768}, {2.0f, 256}, {-3.0f, 768},
      {kInf, 256},     {-kInf, 768},
      // NaN matches no entry; it must neither search past the table nor
      // produce a meaningless angle.
      {kNaN, 0},       {-kNaN, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LutArcSin(c.v), c.angle) << c.v;
  }
  for (int k = -999; k <= 999; ++k) {
    const float v = static_cast<float>(k) / 1000.0f;
    const int angle = LutArcSin(v);
    ASSERT_GE(angle, 0);
    ASSERT_LE(angle, 1023);
    // Signed table angle against the true arcsine, in table steps: never
    // below it, at most one step above in magnitude.
    const double units = (angle >= 512 ? angle - 1024 : angle);
    const double exact = std::asin(static_cast<double>(v)) / kStep;
    // The slack covers the six-decimal rounding of the entries, which near
    // v = 1 is worth a few thousandths of a step.
    EXPECT_LE(std::fabs(units - exact), 1.01) << v;
    EXPECT_GE(std::fabs(units), std::fabs(exact) - 0.01) << v;
  }
}

TEST(LutArcCos, IsOneQuarterOnFromTheArcSineAndIsMaskedByItsUsers) {
  EXPECT_EQ(LutArcCos(1.0f), 1024);
  EXPECT_EQ(LutArcCos(0.5f), 1194);
  EXPECT_EQ(LutArcCos(0.0f), 256);
  EXPECT_EQ(LutArcCos(-1.0f), 512);
  for (int k = -1000; k <= 1000; k += 7) {
    const float v = static_cast<float>(k) / 1000.0f;
    const int angle = LutArcCos(v);
    EXPECT_GE(angle, 256);
    EXPECT_LE(angle, 1279);
    const double exact = std::acos(static_cast<double>(v)) / kStep;
    EXPECT_NEAR(angle & 0x3FF, exact, 1.01) << v;
  }
}

TEST(LutArcTan2F, FollowsTheQuadrantsAndTheSmallComponentRules) {
  struct Case {
    float y;
    float x;
    int angle;
  };
  const Case cases[] = {
      {1, 1, 128},          {1, -1, 384},        {-1, -1, 640},      {-1, 1, 896},
      {0.00005f, -3, 512},  {0, 0, 0},           {0.00009f, -0.00009f, 0},
      {2, 0, 256},          {-2, 0.00005f, 768}, {0, 3, 0},          {0, -3, 512},
      {1000, 1, 255},       {-1000, -1, 767},
      // Infinite and NaN components: no quadrant test fails silently.
      {kInf, 1, 255},       {1, kInf, 0},        {-1, kInf, 0},      {kInf, kInf, 255},
      {kNaN, 1, 0},         {1, kNaN, 0},        {kNaN, kNaN, 0},    {-kNaN, -1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LutArcTan2F(c.y, c.x), c.angle) << c.y << ", " << c.x;
  }
  for (int k = 0; k < 4096; ++k) {
    const double theta = k * (2.0 * M_PI / 4096.0);
    const float y = static_cast<float>(3.0 * std::sin(theta));
    const float x = static_cast<float>(3.0 * std::cos(theta));
    const int angle = LutArcTan2F(y, x);
    ASSERT_GE(angle, 0);
    ASSERT_LE(angle, 1023);
    double diff = angle - std::atan2(static_cast<double>(y), static_cast<double>(x)) / kStep;
    diff -= 1024.0 * std::round(diff / 1024.0);
    EXPECT_LE(std::fabs(diff), 1.0 + 1e-3) << theta;
  }
}

TEST(Vector, OperatorsKeepBothWAtOne) {
  const Vector a(1.0f, 2.0f, 3.0f, 9.0f);
  EXPECT_EQ(a.POINT3D::w, 1.0f);
  EXPECT_EQ(a.w, 9.0f);
  const Vector b(POINT3D(0.5f, -1.0f, 4.0f, 7.0f), 5.0f);
  EXPECT_EQ(b.POINT3D::w, 1.0f);
  EXPECT_EQ(b.w, 5.0f);

  struct Case {
    Vector result;
    float x, y, z;
  };
  const Case cases[] = {
      {a + b, 1.5f, 1.0f, 7.0f},
      {a - b, 0.5f, 3.0f, -1.0f},
      {a * 2.0f, 2.0f, 4.0f, 6.0f},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.result.x, c.x);
    EXPECT_EQ(c.result.y, c.y);
    EXPECT_EQ(c.result.z, c.z);
    EXPECT_EQ(c.result.POINT3D::w, 1.0f);
    EXPECT_EQ(c.result.w, 1.0f);
  }

  Vector c(1.0f, 1.0f, 1.0f, 3.0f);
  c.POINT3D::w = 6.0f;
  c += a;
  c *= 0.5f;
  EXPECT_EQ(c.x, 1.0f);
  EXPECT_EQ(c.y, 1.5f);
  EXPECT_EQ(c.z, 2.0f);
  EXPECT_EQ(c.w, 3.0f);
  EXPECT_EQ(c.POINT3D::w, 6.0f);

  const Vector d;
  EXPECT_EQ(d.x, 0.0f);
  EXPECT_EQ(d.POINT3D::w, 1.0f);
  EXPECT_EQ(d.w, 1.0f);
}

}  // namespace
