#include "system/quaternion.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "math_reference.h"
#include "system/matrix.h"

namespace {

using mathref::M4;
using Q = std::array<double, 4>;  // x, y, z, w

Q Of(const Quaternion& q) { return {q.x, q.y, q.z, q.w}; }

Quaternion FromAxis(double ax, double ay, double az, double angle) {
  const double len = std::sqrt(ax * ax + ay * ay + az * az);
  const double s = std::sin(angle / 2.0) / len;
  return Quaternion(static_cast<float>(ax * s), static_cast<float>(ay * s), static_cast<float>(az * s),
                    static_cast<float>(std::cos(angle / 2.0)));
}

// The rotation by angle about a unit axis, in column-vector form
// (Rodrigues). The row-vector matrix of the quaternion turning by −angle is
// its transpose's transpose: this very matrix.
M4 Rodrigues(double ax, double ay, double az, double angle) {
  const double len = std::sqrt(ax * ax + ay * ay + az * az);
  const double x = ax / len, y = ay / len, z = az / len;
  const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
  M4 r = mathref::Identity();
  r[0][0] = c + x * x * t;
  r[0][1] = x * y * t - z * s;
  r[0][2] = x * z * t + y * s;
  r[1][0] = y * x * t + z * s;
  r[1][1] = c + y * y * t;
  r[1][2] = y * z * t - x * s;
  r[2][0] = z * x * t - y * s;
  r[2][1] = z * y * t + x * s;
  r[2][2] = c + z * z * t;
  return r;
}

// Spherical interpolation in double, with the same shorter-arc choice and
// the same linear blend for nearly equal rotations.
Q ReferenceSlerp(const Q& a, const Q& b, double t) {
  double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
  Q c = b;
  if (dot < 0.0) {
    dot = -dot;
    for (double& v : c) v = -v;
  }
  Q r{};
  if (dot < 0.95) {
    const double omega = std::acos(dot);
    for (int i = 0; i < 4; ++i)
      r[i] = (a[i] * std::sin((1.0 - t) * omega) + c[i] * std::sin(t * omega)) / std::sin(omega);
  } else {
    for (int i = 0; i < 4; ++i) r[i] = a[i] + t * (c[i] - a[i]);
  }
  return r;
}

void ExpectQuat(const Quaternion& q, const Q& e, double tolerance) {
  EXPECT_NEAR(q.x, e[0], tolerance);
  EXPECT_NEAR(q.y, e[1], tolerance);
  EXPECT_NEAR(q.z, e[2], tolerance);
  EXPECT_NEAR(q.w, e[3], tolerance);
}

void ExpectSameRotation(const Quaternion& q, const Quaternion& e, double tolerance) {
  const double sign = (q.x * e.x + q.y * e.y + q.z * e.z + q.w * e.w) < 0 ? -1.0 : 1.0;
  ExpectQuat(q, {sign * e.x, sign * e.y, sign * e.z, sign * e.w}, tolerance);
}

void ExpectPoint(const POINT3D& p, double x, double y, double z, double tolerance) {
  EXPECT_NEAR(p.x, x, tolerance);
  EXPECT_NEAR(p.y, y, tolerance);
  EXPECT_NEAR(p.z, z, tolerance);
  EXPECT_EQ(p.w, 1.0f);
}

struct AxisAngle {
  double x, y, z, angle;
};
const AxisAngle kRotations[] = {
    {0, 0, 1, M_PI / 2}, {1, 2, 3, 1.0}, {1, 2, 3, 2.5}, {-3, 0.2, 0.1, 3.0}, {0.1, -4, 0.3, 2.9},
    {0.2, 0.1, 5, 3.1},  {1, 0, 0, M_PI}, {0, 1, 0, -0.7},
};

TEST(Quaternion, IdentityConjugateAndProduct) {
  const Quaternion identity;
  ExpectQuat(identity, {0, 0, 0, 1}, 0.0);
  Matrix m;
  m.m.m30 = 5.0f;
  identity.ToMatrix(&m);
  mathref::ExpectNear(m, mathref::Identity(), 0.0);

  const Quaternion q = FromAxis(1, 2, 3, 1.0);
  ExpectQuat(q.Conjugate(), {-q.x, -q.y, -q.z, q.w}, 0.0);
  ExpectQuat(q.Conjugate() * q, {0, 0, 0, 1}, 1e-7);
  ExpectQuat(q * q.Conjugate(), {0, 0, 0, 1}, 1e-7);

  // Hamilton's rules: i·j = k, j·i = −k, i·i = −1.
  const Quaternion i(1, 0, 0, 0), j(0, 1, 0, 0);
  ExpectQuat(i * j, {0, 0, 1, 0}, 0.0);
  ExpectQuat(j * i, {0, 0, -1, 0}, 0.0);
  ExpectQuat(i * i, {0, 0, 0, -1}, 0.0);

  // With row vectors, a * b applies a first, then b.
  const Quaternion a = FromAxis(0.3, 1, -0.5, 0.8);
  const Quaternion b = FromAxis(-2, 0.1, 1, 2.2);
  Matrix ma, mb, mab;
  a.ToMatrix(&ma);
  b.ToMatrix(&mb);
  (a * b).ToMatrix(&mab);
  mathref::ExpectNear(mab, mathref::Mul(mathref::Of(ma), mathref::Of(mb)), 1e-6);
  const POINT3D v(1.0f, -2.0f, 0.5f);
  const POINT3D composed = (a * b).Transform(v);
  const POINT3D stepwise = b.Transform(a.Transform(v));
  EXPECT_NEAR(composed.x, stepwise.x, 2e-6);
  EXPECT_NEAR(composed.y, stepwise.y, 2e-6);
  EXPECT_NEAR(composed.z, stepwise.z, 2e-6);
}

TEST(Quaternion, AxisRotationsTurnClockwiseForRowVectors) {
  for (const AxisAngle& r : kRotations) {
    Quaternion q;
    q.FromAxisRadian(POINT3D(static_cast<float>(r.x), static_cast<float>(r.y), static_cast<float>(r.z)),
                     static_cast<float>(r.angle));
    Matrix m;
    q.ToMatrix(&m);
    const M4 expected = Rodrigues(r.x, r.y, r.z, r.angle);
    mathref::ExpectNear(m, expected, 1e-6);

    // Transform is v · ToMatrix for unit quaternions.
    const POINT3D v(0.5f, -2.0f, 3.0f, 7.0f);
    const POINT3D t = q.Transform(v);
    ExpectPoint(t, 0.5 * expected[0][0] - 2.0 * expected[1][0] + 3.0 * expected[2][0],
                0.5 * expected[0][1] - 2.0 * expected[1][1] + 3.0 * expected[2][1],
                0.5 * expected[0][2] - 2.0 * expected[1][2] + 3.0 * expected[2][2], 4e-6);
  }

  Quaternion quarter;
  quarter.FromAxisRadian(POINT3D(0, 0, 1), static_cast<float>(M_PI / 2));
  ExpectPoint(quarter.Transform(POINT3D(1, 0, 0)), 0, -1, 0, 1e-6);

  // A zero axis names no rotation: the identity, not NaN.
  Quaternion none(0.1f, 0.2f, 0.3f, 0.4f);
  none.FromAxisRadian(POINT3D(0, 0, 0), 1.0f);
  ExpectQuat(none, {0, 0, 0, 1}, 0.0);
}

TEST(Quaternion, SlerpFollowsTheShorterArc) {
  const Quaternion q = FromAxis(1, 2, 3, 1.0);
  for (float t : {0.0f, 0.3f, 1.0f, 1.7f}) {
    Quaternion r;
    r.Slerp(&q, &q, t);
    ExpectQuat(r, Of(q), 0.0);
  }

  // dot(q1, q2) = −0.5: interpolates towards −q2 and stays unit.
  const Quaternion q1(0, 0, 0, 1);
  const Quaternion q2(0.8660254f, 0, 0, -0.5f);
  Quaternion mid;
  mid.Slerp(&q1, &q2, 0.5f);
  ExpectQuat(mid, ReferenceSlerp(Of(q1), Of(q2), 0.5), 1e-6);
  EXPECT_NEAR(mid.x * mid.x + mid.y * mid.y + mid.z * mid.z + mid.w * mid.w, 1.0, 1e-6);
  EXPECT_LT(mid.x, 0.0f);

  struct Case {
    Quaternion a, b;
    float t;
  };
  const Case cases[] = {
      {FromAxis(1, 0, 0, 0.3), FromAxis(0, 1, 0, 2.0), 0.25f},
      {FromAxis(1, 2, 3, 1.0), FromAxis(-1, 0.5, 2, -2.5), 0.8f},
      {FromAxis(0, 0, 1, 0.1), FromAxis(0, 0, 1, 0.25), 0.5f},   // linear branch
      {FromAxis(0, 1, 0, 0.5), FromAxis(0, 1, 0, -5.9), 0.4f},   // opposite signs
      {FromAxis(2, 1, 0, 1.3), FromAxis(0, -1, 1, 2.1), 0.0f},
      {FromAxis(2, 1, 0, 1.3), FromAxis(0, -1, 1, 2.1), 1.0f},
  };
  for (const Case& c : cases) {
    Quaternion r;
    r.Slerp(&c.a, &c.b, c.t);
    ExpectQuat(r, ReferenceSlerp(Of(c.a), Of(c.b), c.t), 2e-6);
  }

  // The result may be one of the operands.
  Quaternion a = FromAxis(1, 0, 0, 0.3);
  const Quaternion b = FromAxis(0, 1, 0, 2.0);
  const Q expected = ReferenceSlerp(Of(a), Of(b), 0.6);
  a.Slerp(&a, &b, 0.6f);
  ExpectQuat(a, expected, 2e-6);
}

TEST(Quaternion, FromMatrixInvertsToMatrixInBothBranches) {
  // w ≥ 0.5 takes the trace branch; the others pick the largest diagonal
  // (x, y or z), including the exact half turn with w = 0.
  for (const AxisAngle& r : kRotations) {
    const Quaternion q = FromAxis(r.x, r.y, r.z, r.angle);
    Matrix m;
    q.ToMatrix(&m);
    Quaternion back(9, 9, 9, 9);
    EXPECT_TRUE(back.FromMatrix(&m));
    ExpectSameRotation(back, q, 2e-6);
  }
  const Matrix identity;
  Quaternion q;
  q.FromMatrix(&identity);
  ExpectQuat(q, {0, 0, 0, 1}, 0.0);
}

TEST(Quaternion, RotationArcTakesFromOntoTo) {
  struct Case {
    POINT3D from, to;
  };
  const Case cases[] = {
      {POINT3D(1, 0, 0), POINT3D(0, 1, 0)},
      {POINT3D(3, 0, 0), POINT3D(0, 0, -0.5f)},
      {POINT3D(1, 2, 3), POINT3D(-2, 0.5f, 1)},
      {POINT3D(0, 1, 0), POINT3D(0.001f, 1, 0)},
      {POINT3D(0.3f, -0.2f, 0.9f), POINT3D(-0.3f, 0.25f, -0.8f)},
  };
  for (const Case& c : cases) {
    Quaternion q;
    q.RotationArc(c.from, c.to);
    const double fl = std::sqrt(c.from.x * c.from.x + c.from.y * c.from.y + c.from.z * c.from.z);
    const double tl = std::sqrt(c.to.x * c.to.x + c.to.y * c.to.y + c.to.z * c.to.z);
    const POINT3D unitFrom(static_cast<float>(c.from.x / fl), static_cast<float>(c.from.y / fl),
                           static_cast<float>(c.from.z / fl));
    ExpectPoint(q.Transform(unitFrom), c.to.x / tl, c.to.y / tl, c.to.z / tl, 2e-6);
    EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0, 2e-6);
  }
}

TEST(Quaternion, RotationArcOfOppositeDirectionsIsAHalfTurnAboutX) {
  // Normalised, the (0.37, 16.9, 0.5) pair has a dot product just below −1
  // in float, so 1 + d is negative and the root must not turn into NaN; the
  // (1, 2, 3) pair has one just above −1, which the arc formula would turn
  // into a quaternion of nearly zero length.
  const POINT3D cases[] = {POINT3D(0, 1, 0), POINT3D(1, 2, 3), POINT3D(0.37f, 16.9f, 0.5f),
                           POINT3D(0.37f, 29.9f, 0.5f), POINT3D(-5, 0.25f, 7)};
  for (const POINT3D& v : cases) {
    Quaternion q;
    q.RotationArc(v, POINT3D(-v.x, -v.y, -v.z));
    ExpectQuat(q, {1, 0, 0, 0}, 0.0);
  }
  // The half turn about X maps a direction along X onto itself, not onto
  // its opposite: a limitation callers live with.
  Quaternion alongX;
  alongX.RotationArc(POINT3D(2, 0, 0), POINT3D(-1, 0, 0));
  ExpectQuat(alongX, {1, 0, 0, 0}, 0.0);
  ExpectPoint(alongX.Transform(POINT3D(1, 0, 0)), 1, 0, 0, 0.0);
  // Off the X axis it does reverse the direction.
  ExpectPoint(alongX.Transform(POINT3D(0, 0.6f, 0.8f)), 0, -0.6, -0.8, 1e-6);

  // A degree off opposite is no longer treated as opposite.
  const double off = 1.0 * M_PI / 180.0;
  const POINT3D from(0, 1, 0);
  const POINT3D to(static_cast<float>(std::sin(off)), static_cast<float>(-std::cos(off)), 0);
  Quaternion q;
  q.RotationArc(from, to);
  EXPECT_GT(std::fabs(q.z), 0.99f);
  ExpectPoint(q.Transform(from), to.x, to.y, 0.0, 1e-3);
}

// Copies keep every bit of the four components (a pose copied from the
// decoded-pose cache must draw the same frame): negative zero, a NaN's
// payload, a subnormal, through the copy constructor, assignment and
// assignment to itself.
TEST(Quaternion, CopiesKeepEveryBit) {
  const uint32_t bits[4] = {0x80000000u, 0x7FC12345u, 0x00000001u, 0xBF800000u};
  Quaternion q;
  std::memcpy(&q.x, &bits[0], 4);
  std::memcpy(&q.y, &bits[1], 4);
  std::memcpy(&q.z, &bits[2], 4);
  std::memcpy(&q.w, &bits[3], 4);
  auto expectBits = [&](const Quaternion& c) {
    const float* got[4] = {&c.x, &c.y, &c.z, &c.w};
    for (int i = 0; i < 4; ++i) {
      uint32_t b = 0;
      std::memcpy(&b, got[i], 4);
      EXPECT_EQ(b, bits[i]) << "component " << i;
    }
  };
  const Quaternion copied(q);
  expectBits(copied);
  Quaternion assigned(1, 2, 3, 4);
  assigned = q;
  expectBits(assigned);
  Quaternion& self = assigned;
  assigned = self;
  expectBits(assigned);
}

}  // namespace
