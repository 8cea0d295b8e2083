/*
 * Checks the layouts, defaults and results of the value types, point functions and angle functions
 * against numbers worked out by hand. Tests share no state, only two helpers: one compares all
 * four parts of a point, the other measures a member's byte offset. Angle cases run from tables
 * whose expected values are in double, so the tolerances cover the float rounding of the
 * functions.
 */
#include "system/calc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "system/mathlib.h"

namespace {

constexpr double kTwoPiD = 2.0 * M_PI;

void ExpectPoint(const POINT3D& p, float x, float y, float z, float w) {
  EXPECT_FLOAT_EQ(p.x, x);
  EXPECT_FLOAT_EQ(p.y, y);
  EXPECT_FLOAT_EQ(p.z, z);
  EXPECT_FLOAT_EQ(p.w, w);
}

// Measured on a live object, since offsetof is only conditionally supported for types with a
// vtable.
std::ptrdiff_t OffsetOf(const void* object, const void* member) {
  return static_cast<const char*>(member) - static_cast<const char*>(object);
}

TEST(ValueTypes, KeepTheirLayoutsAndDefaults) {
  // The point types start with their vtable pointer; the overlays were
  // built against these offsets.
  const POINT3D p;
  EXPECT_EQ(OffsetOf(&p, &p.x), 8);
  EXPECT_EQ(OffsetOf(&p, &p.w), 20);
  ExpectPoint(p, 0.0f, 0.0f, 0.0f, 1.0f);
  const Vector v;
  // Vector holds two w members: the inherited one at 20 and its own at 24, which hides it, hence
  // the qualified name.
  EXPECT_EQ(OffsetOf(&v, &v.POINT3D::w), 20);
  EXPECT_EQ(OffsetOf(&v, &v.w), 24);
  const POINT2D q;
  EXPECT_EQ(OffsetOf(&q, &q.x), 8);
  EXPECT_EQ(q.x, 0.0f);
  EXPECT_EQ(q.y, 0.0f);
  const POINT2DI n;
  EXPECT_EQ(OffsetOf(&n, &n.y), 12);
  static_assert(sizeof(n.x) == 4);
  const FANGLE f;
  EXPECT_EQ(OffsetOf(&f, &f.z), 8);
  EXPECT_EQ(f.x + f.y + f.z, 0.0f);
  const COLOR c;
  EXPECT_EQ(OffsetOf(&c, &c.a), 3);
  EXPECT_EQ(c.r | c.g | c.b | c.a, 0);
}

// The forms that return a point set w to 1 whatever the inputs hold; those writing through a
// pointer leave the output's w, here the marker 42.
TEST(PointFunctions, ArithmeticKeepsOrSetsW) {
  const POINT3D a(2.0f, 3.0f, 4.0f, 9.0f);
  const POINT3D b(5.0f, 6.0f, 7.0f, 8.0f);

  ExpectPoint(AddPoint3D(a, b), 7.0f, 9.0f, 11.0f, 1.0f);
  ExpectPoint(SubPoint3D(a, b), -3.0f, -3.0f, -3.0f, 1.0f);
  ExpectPoint(MulPoint3D(a, 0.5f), 1.0f, 1.5f, 2.0f, 1.0f);

  POINT3D out(0.0f, 0.0f, 0.0f, 42.0f);
  AddPoint3D(&out, a, b);
  ExpectPoint(out, 7.0f, 9.0f, 11.0f, 42.0f);
  SubPoint3D(&out, a, b);
  ExpectPoint(out, -3.0f, -3.0f, -3.0f, 42.0f);
  MulPoint3D(&out, -2.0f);
  ExpectPoint(out, 6.0f, 6.0f, 6.0f, 42.0f);

  // (2,3,4) × (5,6,7) = (3·7 − 4·6, 4·5 − 2·7, 2·6 − 3·5).
  CalcCrossProduct(&out, a, b);
  ExpectPoint(out, -3.0f, 6.0f, -3.0f, 42.0f);
  // If x were overwritten before it was read for z, z would come out 0 instead of 1·1 − 0·0 = 1.
  POINT3D x(1.0f, 0.0f, 0.0f, 5.0f);
  CalcCrossProduct(&x, x, POINT3D(0.0f, 1.0f, 0.0f));  // output aliases an input
  ExpectPoint(x, 0.0f, 0.0f, 1.0f, 5.0f);

  // 2·5 + 3·6 + 4·7 = 56; the w parts do not count.
  EXPECT_FLOAT_EQ(CalcDotProduct(a, b), 56.0f);
  const POINT3D pair[2] = {a, b};
  EXPECT_FLOAT_EQ(CalcDotProduct(pair), 56.0f);
  EXPECT_FLOAT_EQ(Distance(POINT3D(1.0f, 2.0f, 3.0f), POINT3D(4.0f, 6.0f, 3.0f)), 5.0f);
}

TEST(PointFunctions, NormalizeLeavesZeroVectorsAlone) {
  POINT3D p(3.0f, 0.0f, -4.0f, 7.0f);
  Normalize(&p);
  ExpectPoint(p, 0.6f, 0.0f, -0.8f, 7.0f);

  POINT3D zero(0.0f, 0.0f, 0.0f, 3.0f);
  Normalize(&zero);
  ExpectPoint(zero, 0.0f, 0.0f, 0.0f, 3.0f);

  POINT2D q(-3.0f, 4.0f);
  Normalize(&q);
  EXPECT_FLOAT_EQ(q.x, -0.6f);
  EXPECT_FLOAT_EQ(q.y, 0.8f);
  POINT2D q0;
  Normalize(&q0);
  EXPECT_EQ(q0.x, 0.0f);
  EXPECT_EQ(q0.y, 0.0f);

  float fx = 1.0f, fy = 2.0f, fz = 2.0f;
  Normalize(&fx, &fy, &fz);
  EXPECT_FLOAT_EQ(fx, 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(fy, 2.0f / 3.0f);
  EXPECT_FLOAT_EQ(fz, 2.0f / 3.0f);
  float zx = 0.0f, zy = -0.0f, zz = 0.0f;
  Normalize(&zx, &zy, &zz);
  EXPECT_EQ(zx, 0.0f);
  // -0.0 compares equal to 0.0, so only the sign bit shows that the value was left untouched.
  EXPECT_TRUE(std::signbit(zy));
  EXPECT_EQ(zz, 0.0f);
}

// At most one turn is added or taken off: 12 becomes 5.72 in both functions, still above π in the
// second.
TEST(AngleWrapping, OneStepEachWay) {
  struct Case {
    float in;
    double wrapped;   // RoundAngleElement: into [0, 2π)
    double wrapped2;  // RoundAngleElement2: into [−π, π)
  };
  const Case cases[] = {
      {-0.5f, kTwoPiD - 0.5, -0.5},
      {1.0f, 1.0, 1.0},
      {4.0f, 4.0, 4.0 - kTwoPiD},
      {-4.0f, -4.0 + kTwoPiD, -4.0 + kTwoPiD},
      {7.0f, 7.0 - kTwoPiD, 7.0 - kTwoPiD},
      {-6.0f, -6.0 + kTwoPiD, -6.0 + kTwoPiD},
      {12.0f, 12.0 - kTwoPiD, 12.0 - kTwoPiD},
      {kTwoPi, 0.0, 0.0},
      {kPi, kPi, kPi - kTwoPi},
  };
  for (const Case& c : cases) {
    float a = c.in;
    RoundAngleElement(&a);
    EXPECT_NEAR(a, c.wrapped, 2e-6) << c.in;
    float b = c.in;
    RoundAngleElement2(&b);
    EXPECT_NEAR(b, c.wrapped2, 2e-6) << c.in;
  }
  FANGLE f(-0.5f, 7.0f, 1.0f);
  RoundAngle(&f);
  EXPECT_NEAR(f.x, kTwoPiD - 0.5, 2e-6);
  EXPECT_NEAR(f.y, 7.0 - kTwoPiD, 2e-6);
  EXPECT_EQ(f.z, 1.0f);
}

TEST(AngleWrapping, FloatModuloTruncatesTowardZeroForAnyMagnitude) {
  struct Case {
    float a, b;
    double result;
  };
  // The result takes the sign of a: -7.5 / 2 = -3.75 truncates to -3, leaving -7.5 + 6 = -1.5,
  // where flooring would give 0.5.
  const Case cases[] = {
      {7.5f, 2.0f, 1.5}, {-7.5f, 2.0f, -1.5}, {7.5f, -2.0f, 1.5}, {1.0f, 2.0f, 1.0}, {6.0f, 3.0f, 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(FloatModulo(c.a, c.b), c.result, 1e-6) << c.a << " mod " << c.b;
  }
  // Quotients far beyond any integer type, and non-finite ones, stay in
  // float: no out-of-range conversion.
  EXPECT_TRUE(std::isfinite(FloatModulo(1.0e30f, kTwoPi)));
  EXPECT_TRUE(std::isfinite(FloatModulo(-3.0e30f, 0.5f)));
  EXPECT_FALSE(std::isnan(FloatModulo(-3.0e38f, 0.001f)));  // quotient overflows to infinity
  EXPECT_TRUE(std::isnan(FloatModulo(std::numeric_limits<float>::infinity(), 1.0f)));

  struct AbsCase {
    float in;
    double result;
  };
  // -13 needs three turns added, giving 5.85; 13 needs two taken off, giving 0.43.
  const AbsCase absCases[] = {
      {-kTwoPi, kTwoPi}, {7.0f, 7.0 - kTwoPiD}, {-0.5f, kTwoPiD - 0.5}, {13.0f, 13.0 - 2.0 * kTwoPiD},
      {-13.0f, 3.0 * kTwoPiD - 13.0}, {0.0f, 0.0}, {1.0f, 1.0},
  };
  for (const AbsCase& c : absCases) {
    EXPECT_NEAR(AbsRot(c.in), c.result, 4e-6) << c.in;
  }
  // A whole negative turn gives exactly 2π, not 0, so the upper end is a possible result.
  EXPECT_EQ(AbsRot(-kTwoPi), kTwoPi);
  // Floats near 1e20 lie further apart than a turn, so only finiteness is checked.
  const float big = AbsRot(-1.0e20f);
  EXPECT_TRUE(std::isfinite(big));
}

}  // namespace
