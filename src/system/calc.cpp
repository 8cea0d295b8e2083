/*
 * Implements the point, angle and small matrix arithmetic that the cameras build on. The functions
 * keep no state: results go to the return value or through the pointer passed in. Angle wrapping
 * comes in two kinds, a single correction step for angles that are nearly in range and a division
 * for arbitrary ones. RotTransPers sends its results through ClampedFloatToInt, so extreme
 * projections still give defined integers.
 */
#include "system/calc.h"

#include <cmath>

void MulPoint3D(POINT3D* p, float s) {
  p->x *= s;
  p->y *= s;
  p->z *= s;
}

void AddPoint3D(POINT3D* out, const POINT3D& a, const POINT3D& b) {
  out->x = a.x + b.x;
  out->y = a.y + b.y;
  out->z = a.z + b.z;
}

void SubPoint3D(POINT3D* out, const POINT3D& a, const POINT3D& b) {
  out->x = a.x - b.x;
  out->y = a.y - b.y;
  out->z = a.z - b.z;
}

POINT3D MulPoint3D(const POINT3D& a, float s) { return POINT3D(a.x * s, a.y * s, a.z * s, 1.0f); }

POINT3D AddPoint3D(const POINT3D& a, const POINT3D& b) {
  return POINT3D(a.x + b.x, a.y + b.y, a.z + b.z, 1.0f);
}

POINT3D SubPoint3D(const POINT3D& a, const POINT3D& b) {
  return POINT3D(a.x - b.x, a.y - b.y, a.z - b.z, 1.0f);
}

void CalcCrossProduct(POINT3D* out, const POINT3D& a, const POINT3D& b) {
  // Computed into locals first: out may be a or b.
  const float x = a.y * b.z - a.z * b.y;
  const float y = a.z * b.x - a.x * b.z;
  const float z = a.x * b.y - a.y * b.x;
  out->x = x;
  out->y = y;
  out->z = z;
}

float CalcDotProduct(const POINT3D& a, const POINT3D& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

float CalcDotProduct(const POINT3D* p) { return CalcDotProduct(p[0], p[1]); }

float Distance(const POINT3D& a, const POINT3D& b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  const float dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The length is taken before the first write, since the three divisions overwrite its inputs.
void Normalize(float* x, float* y, float* z) {
  const float length = std::sqrt(*x * *x + *y * *y + *z * *z);
  if (length == 0.0f) {
    return;
  }
  *x = *x / length;
  *y = *y / length;
  *z = *z / length;
}

void Normalize(POINT3D* p) { Normalize(&p->x, &p->y, &p->z); }

void Normalize(POINT2D* p) {
  float z = 0.0f;
  Normalize(&p->x, &p->y, &z);
}

// The negated test also takes exactly 2π, which becomes 0. An angle of 7.0 becomes about 0.717,
// but 20.0 only drops to about 13.717, so callers must stay within one turn of the range.
void RoundAngleElement(float* a) {
  if (!(*a < kTwoPi)) {
    *a -= kTwoPi;
  }
  if (*a < 0.0f) {
    *a += kTwoPi;
  }
}

void RoundAngleElement2(float* a) {
  if (!(*a < kPi)) {
    *a -= kTwoPi;
  }
  if (*a < -kPi) {
    *a += kTwoPi;
  }
}

void RoundAngle(FANGLE* f) {
  RoundAngleElement(&f->x);
  RoundAngleElement(&f->y);
  RoundAngleElement(&f->z);
}

// The result takes the sign of a: (7, 3) gives 7 - 3 * 2 = 1, and (-7, 3) gives -1.
float FloatModulo(float a, float b) {
  // Truncation stays in float: converting the quotient to an integer type
  // would be undefined for large or non-finite quotients.
  return a - b * std::trunc(a / b);
}

// Negative angles are measured back from a full turn: -1 gives 2π - 1, about 5.283.
float AbsRot(float a) {
  if (a < 0.0f) {
    return kTwoPi - FloatModulo(-a, kTwoPi);
  }
  return FloatModulo(a, kTwoPi);
}

void OuterProduct(float* out, const float* a, const float* b) {
  const float x = a[1] * b[2] - a[2] * b[1];
  const float y = a[2] * b[0] - a[0] * b[2];
  const float z = a[0] * b[1] - a[1] * b[0];
  out[0] = x;
  out[1] = y;
  out[2] = z;
  out[3] = 0.0f;
}

void RotMatrixZ(float (*out)[4], const float (*in)[4], float rz) {
  const float c = std::cos(rz);
  const float s = std::sin(rz);
  // Rows 0 and 1 each need both old rows, so the new ones are held here until both are complete.
  float r0[4], r1[4];
  for (int j = 0; j < 4; ++j) {
    r0[j] = c * in[0][j] + s * in[1][j];
    r1[j] = -s * in[0][j] + c * in[1][j];
  }
  for (int j = 0; j < 4; ++j) {
    out[0][j] = r0[j];
    out[1][j] = r1[j];
    out[2][j] = in[2][j];
    out[3][j] = in[3][j];
  }
}

int ClampedFloatToInt(float f) {
  if (std::isnan(f)) return 0;
  // 2147483648 is the first float above the int range; -2147483648 is in it.
  if (f >= 2147483648.0f) return 2147483647;
  // The range checks come before the cast because converting an out-of-range float to int is
  // undefined in C++.
  if (f <= -2147483648.0f) return -2147483647 - 1;
  return static_cast<int>(f);
}

void RotTransPers(int* out, const float (*m)[4], const float* v, bool bIntZ) {
  float c[4];
  for (int j = 0; j < 4; ++j) {
    c[j] = v[0] * m[0][j] + v[1] * m[1][j] + v[2] * m[2][j] + v[3] * m[3][j];
  }
  float q;
  if (c[3] == 0.0f) {
    // A comparison cannot tell -0 from 0, so the sign bit is read to choose the sign of q.
    q = std::signbit(c[3]) ? -3.4028235e38f : 3.4028235e38f;
  } else {
    q = 1.0f / c[3];
  }
  const float x = c[0] * q;
  const float y = c[1] * q;
  const float z = c[2] * q;
  // A projected x of 100.5 is stored as 1608.
  out[0] = ClampedFloatToInt(x * 16.0f);
  out[1] = ClampedFloatToInt(y * 16.0f);
  out[2] = bIntZ ? ClampedFloatToInt(z) : ClampedFloatToInt(z * 16.0f);
  out[3] = ClampedFloatToInt(c[3] * 16.0f);
}
