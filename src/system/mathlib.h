#pragma once
// Vector arithmetic and table trigonometry.
//
// Table angles are integers with 1024 units per turn (256 to a right
// angle). The sine table holds a quarter wave; the other quadrants are
// mirrored out of it, so LutSin and LutCos cost a mask and a comparison chain
// instead of a call into the maths library.
#include "system/type.h"

// A POINT3D with arithmetic operators. It has a w of its own that hides
// POINT3D::w; the operators keep the base's w at 1 and give results whose
// own w is 1 too.
class Vector : public POINT3D {
 public:
  Vector() : POINT3D(), w(1.0f) {}
  Vector(float fx, float fy, float fz, float fw) : POINT3D(fx, fy, fz, 1.0f), w(fw) {}
  Vector(POINT3D p, float fw) : POINT3D(p.x, p.y, p.z, 1.0f), w(fw) {}
  Vector(const Vector&) = default;
  Vector& operator=(const Vector&) = default;
  ~Vector() override = default;

  Vector operator+(const Vector& rhs) const;
  Vector operator-(const Vector& rhs) const;
  Vector operator*(float s) const;
  // In place on x, y and z; neither w changes.
  Vector& operator+=(const Vector& rhs);
  Vector& operator*=(float s);

  float w;
};

// sin(i × 2π / 1024) to six decimal places, i = 0..255.
extern const float fSinLookUpTable[256];
// tan(i × 2π / 1024) to six significant digits, i = 0..255; entry 128 is
// exactly 1.0 so that a 45° slope maps to angle 128.
extern const float fTanLookUpTable[256];

// Angle a & 0x3FF; exactly ±1.0 at 256 and 768.
float LutSin(unsigned int a);
float LutCos(unsigned int a);
// LutSin(a) / LutCos(a). At 256 and 768 the cosine is ±0, so the result is
// an infinity there.
float LutTan(unsigned int a);

// The table angle 0..1023 whose sine is v, rounded up to the next table
// entry. |v| within 0.0001 of 1 gives 256 or 768; NaN gives 0.
int LutArcSin(float v);
// LutArcSin(−v) + 256, NOT reduced to one turn: the result lies in
// 256..1279 (1 gives 1024, 0.5 gives 1194). Callers mask it with 0x3FF.
int LutArcCos(float v);
// The table form of atan2(y, x): an angle 0..1023. Both components within
// 0.0001 of 0, or either one NaN, give 0.
int LutArcTan2F(float y, float x);
