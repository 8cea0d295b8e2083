#include "system/quaternion.h"

#include <cmath>

#include "system/calc.h"
#include "system/matrix.h"

namespace {
constexpr float kLinearBlendDot = 0.95f;
// 1 + d below this is opposite: rounding alone puts exactly opposite
// directions within 3 float steps (3.6e-7) of 0; this is about 8 steps, an
// angle within 0.08° of a half turn.
constexpr float kOppositeLimit = 1.0e-6f;
}  // namespace

Quaternion Quaternion::Conjugate() const { return Quaternion(-x, -y, -z, w); }

Quaternion Quaternion::operator*(const Quaternion& rhs) const {
  const Quaternion& a = *this;
  const Quaternion& b = rhs;
  return Quaternion(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                    a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                    a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
                    a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

void Quaternion::Slerp(const Quaternion* q1, const Quaternion* q2, float t) {
  float dot = q1->x * q2->x + q1->y * q2->y + q1->z * q2->z + q1->w * q2->w;
  Quaternion q3 = *q2;
  if (dot < 0.0f) {
    dot = -dot;
    q3 = Quaternion(-q2->x, -q2->y, -q2->z, -q2->w);
  }
  // Read q1 before writing: this may be q1 or q2.
  const Quaternion p = *q1;
  if (dot < kLinearBlendDot) {
    const float angle = std::acos(dot);
    const float sina = std::sin(angle);
    const float sinat = std::sin(angle * t);
    const float sinaomt = std::sin(angle * (1.0f - t));
    x = (p.x * sinaomt + q3.x * sinat) / sina;
    y = (p.y * sinaomt + q3.y * sinat) / sina;
    z = (p.z * sinaomt + q3.z * sinat) / sina;
    w = (p.w * sinaomt + q3.w * sinat) / sina;
  } else {
    x = p.x + t * (q3.x - p.x);
    y = p.y + t * (q3.y - p.y);
    z = p.z + t * (q3.z - p.z);
    w = p.w + t * (q3.w - p.w);
  }
}

void Quaternion::ToMatrix(Matrix* lpMtx) const {
  float (*e)[4] = lpMtx->GetElement();
  e[0][0] = 1.0f - 2.0f * (y * y + z * z);
  e[0][1] = 2.0f * (x * y - w * z);
  e[0][2] = 2.0f * (x * z + w * y);
  e[0][3] = 0.0f;
  e[1][0] = 2.0f * (x * y + w * z);
  e[1][1] = 1.0f - 2.0f * (x * x + z * z);
  e[1][2] = 2.0f * (y * z - w * x);
  e[1][3] = 0.0f;
  e[2][0] = 2.0f * (x * z - w * y);
  e[2][1] = 2.0f * (y * z + w * x);
  e[2][2] = 1.0f - 2.0f * (x * x + y * y);
  e[2][3] = 0.0f;
  e[3][0] = 0.0f;
  e[3][1] = 0.0f;
  e[3][2] = 0.0f;
  e[3][3] = 1.0f;
}

bool Quaternion::FromMatrix(const Matrix* lpMtx) {
  const float (*m)[4] = lpMtx->GetElement();
  const float trace = m[0][0] + m[1][1] + m[2][2] + m[3][3];
  if (trace >= 1.0f) {
    const float fourD = 2.0f * std::sqrt(trace);
    w = fourD / 4.0f;
    x = (m[2][1] - m[1][2]) / fourD;
    y = (m[0][2] - m[2][0]) / fourD;
    z = (m[1][0] - m[0][1]) / fourD;
    return true;
  }
  int i = m[1][1] >= m[0][0] ? 1 : 0;
  if (m[2][2] > m[i][i]) {
    i = 2;
  }
  const int j = (i + 1) % 3;
  const int k = (j + 1) % 3;
  float q[3];
  const float fourD = 2.0f * std::sqrt(m[i][i] - m[j][j] - m[k][k] + 1.0f);
  q[i] = fourD / 4.0f;
  q[j] = (m[j][i] + m[i][j]) / fourD;
  q[k] = (m[k][i] + m[i][k]) / fourD;
  w = (m[k][j] - m[j][k]) / fourD;
  x = q[0];
  y = q[1];
  z = q[2];
  return true;
}

void Quaternion::FromAxisRadian(POINT3D axis, float fRadian) {
  const float fMagnitude = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
  if (fMagnitude == 0.0f) {
    // Dividing by the zero length would fill the rotation with NaN.
    *this = Quaternion();
    return;
  }
  const float fSinVal = std::sin(fRadian / 2.0f);
  x = axis.x * fSinVal / fMagnitude;
  y = axis.y * fSinVal / fMagnitude;
  z = axis.z * fSinVal / fMagnitude;
  w = std::cos(fRadian / 2.0f);
}

void Quaternion::RotationArc(POINT3D from, POINT3D to) {
  Normalize(&from);
  Normalize(&to);
  POINT3D c;
  CalcCrossProduct(&c, to, from);
  const float d = CalcDotProduct(to, from);
  // For exactly opposite directions rounding leaves 1 + d anywhere within
  // a few float steps of 0, below it too (which would make the root NaN).
  // A bound on the root of 1e-6 would catch only an exact 0, and the
  // formula below would turn the others into a near-zero quaternion.
  const float onePlusD = 1.0f + d;
  if (!(onePlusD >= kOppositeLimit)) {
    *this = Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
    return;
  }
  const float s = std::sqrt(2.0f * onePlusD);
  x = c.x / s;
  y = c.y / s;
  z = c.z / s;
  w = s / 2.0f;
}

POINT3D Quaternion::Transform(const POINT3D& v) const {
  const float ax = v.x * (x * x + w * w - z * z - y * y) + 2.0f * v.y * (x * y + z * w) + 2.0f * v.z * (x * z - y * w);
  const float ay = 2.0f * v.x * (x * y - z * w) + v.y * (y * y + w * w - x * x - z * z) + 2.0f * v.z * (y * z + x * w);
  const float az = 2.0f * v.x * (x * z + y * w) + 2.0f * v.y * (y * z - x * w) + v.z * (z * z + w * w - y * y - x * x);
  return POINT3D(ax, ay, az, 1.0f);
}
