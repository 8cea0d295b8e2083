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

float FloatModulo(float a, float b) {
  // Truncation stays in float: converting the quotient to an integer type
  // would be undefined for large or non-finite quotients.
  return a - b * std::trunc(a / b);
}

float AbsRot(float a) {
  if (a < 0.0f) {
    return kTwoPi - FloatModulo(-a, kTwoPi);
  }
  return FloatModulo(a, kTwoPi);
}
