#pragma once
// Small vector helpers of the lure's collision, appeal and contacts: x, y, z
// only, results with w = 1. Normalising a vector shorter than 1e-12 gives
// the zero vector, never a NaN.
#include <cmath>

#include "system/type.h"

namespace lurevec {

inline POINT3D Add(const POINT3D& a, const POINT3D& b) { return POINT3D(a.x + b.x, a.y + b.y, a.z + b.z, 1.0f); }
inline POINT3D Sub(const POINT3D& a, const POINT3D& b) { return POINT3D(a.x - b.x, a.y - b.y, a.z - b.z, 1.0f); }
inline POINT3D Scale(const POINT3D& a, float s) { return POINT3D(a.x * s, a.y * s, a.z * s, 1.0f); }
inline float Dot(const POINT3D& a, const POINT3D& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float Length(const POINT3D& a) { return std::sqrt(Dot(a, a)); }
inline POINT3D Cross(const POINT3D& a, const POINT3D& b) {
  return POINT3D(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 1.0f);
}
inline POINT3D Normalized(const POINT3D& a) {
  const float len = Length(a);
  if (!(len > 1e-12f)) return POINT3D(0.0f, 0.0f, 0.0f, 1.0f);
  return Scale(a, 1.0f / len);
}

}  // namespace lurevec
