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

// The vector-unit library operations the cameras use, on the CPU. Vectors
// are float[4] (x, y, z, w); matrices float[4][4] in the row-vector
// convention of Matrix (p' = p · M, row 3 the translation).

// sceVu0OuterProduct: out = a × b over x, y, z; out.w = 0. out may be a or b.
void OuterProduct(float* out, const float* a, const float* b);
// sceVu0RotMatrixZ: out = Rz · in, Rz the turn by rz radians about Z
// (rows (c, s, 0, 0), (−s, c, 0, 0), (0, 0, 1, 0), (0, 0, 0, 1); with row
// vectors Rz is applied first). Rows 0 and 1 of in become c·row0 + s·row1
// and −s·row0 + c·row1; rows 2 and 3 are copied. out may be in. The sine
// and cosine are std::sin and std::cos of the float angle.
void RotMatrixZ(float (*out)[4], const float (*in)[4], float rz);
// sceVu0RotTransPers: c = v · m over four components; with q = 1 / c.w,
// out[0] and out[1] = c.x·q and c.y·q in sixteenths (×16, truncated toward
// 0: for a screen matrix, sixteenths of a pixel with the 2048 offset of the
// rasteriser), out[2] = c.z·q truncated to an integer when bIntZ (else in
// sixteenths like x and y), out[3] = c.w in sixteenths. Every float-to-
// integer conversion is clamped first, as the vector unit saturates: NaN
// gives 0, values beyond the int range its ends. c.w = 0 gives q = the
// largest float with the sign of c.w, as the unit's division does.
void RotTransPers(int* out, const float (*m)[4], const float* v, bool bIntZ);
// The clamped float-to-integer conversion of RotTransPers (truncation).
int ClampedFloatToInt(float f);
