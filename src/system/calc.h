#pragma once
// Free functions over the point types, and the wrapping of angles in
// radians. Unless stated, only x, y and z take part; w is left alone by the
// in-place forms and is 1 in the results of the returning forms.
#include "system/type.h"

// Single-precision 2π and π: every wrap in the program uses these values.
inline constexpr float kTwoPi = 6.2831855f;
inline constexpr float kPi = 3.1415927f;

void MulPoint3D(POINT3D* p, float s);
void AddPoint3D(POINT3D* out, const POINT3D& a, const POINT3D& b);
void SubPoint3D(POINT3D* out, const POINT3D& a, const POINT3D& b);
POINT3D MulPoint3D(const POINT3D& a, float s);
POINT3D AddPoint3D(const POINT3D& a, const POINT3D& b);
POINT3D SubPoint3D(const POINT3D& a, const POINT3D& b);

// out = a × b; out.w kept.
void CalcCrossProduct(POINT3D* out, const POINT3D& a, const POINT3D& b);
float CalcDotProduct(const POINT3D& a, const POINT3D& b);
// Dot product of the two points stored one after the other at p.
float CalcDotProduct(const POINT3D* p);
float Distance(const POINT3D& a, const POINT3D& b);

// Scale to unit length. A vector whose length is 0 keeps its values, so a
// zero vector stays zero instead of turning into NaN.
void Normalize(POINT3D* p);
void Normalize(POINT2D* p);
void Normalize(float* x, float* y, float* z);

// One step each way: [−2π, 4π) lands in [0, 2π).
void RoundAngleElement(float* a);
// One step each way: [−3π, 3π) lands in [−π, π).
void RoundAngleElement2(float* a);
void RoundAngle(FANGLE* f);
// a − b × trunc(a / b).
float FloatModulo(float a, float b);
// Any angle into [0, 2π]; exact negative multiples of 2π give 2π.
float AbsRot(float a);
