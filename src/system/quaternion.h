#pragma once
// Rotations of skeletal motion: interpolation (Slerp), conversion to and from
// joint matrices, and the products, arcs and axis rotations of inverse
// kinematics.
//
// Convention, shared with Matrix: ToMatrix(q) is the row-vector matrix of q
// and Transform(v) = v · ToMatrix(q). FromAxisRadian(axis, θ) therefore turns
// vectors by θ clockwise about the axis seen from its tip (−θ in the
// right-hand sense).
//
// The product is the plain Hamilton product, and with the matrix above it
// composes as ToMatrix(a * b) = ToMatrix(a) · ToMatrix(b): in row-vector use
// a is applied FIRST, then b (likewise Transform(a * b) of v is b's
// Transform of a's). Write compositions with that order in mind.
#include "system/type.h"

class Matrix;

class Quaternion {
 public:
  // The identity (0, 0, 0, 1).
  Quaternion() : x(0.0f), y(0.0f), z(0.0f), w(1.0f) {}
  Quaternion(float fx, float fy, float fz, float fw) : x(fx), y(fy), z(fz), w(fw) {}
  // Member by member: the same four floats as the default's block copy, but
  // the sanitizing build checks them inline (or not at all in a function it
  // leaves unchecked) instead of calling its memcpy interceptor, for every
  // joint of every pose copied.
  Quaternion(const Quaternion& o) : x(o.x), y(o.y), z(o.z), w(o.w) {}
  Quaternion& operator=(const Quaternion& o) {
    x = o.x;
    y = o.y;
    z = o.z;
    w = o.w;
    return *this;
  }
  virtual ~Quaternion() = default;

  Quaternion Conjugate() const;
  // The Hamilton product this ⊗ rhs.
  Quaternion operator*(const Quaternion& rhs) const;

  // this = the interpolation from q1 (t = 0) to q2 (t = 1) along the shorter
  // arc. Nearly equal rotations (dot ≥ 0.95) are blended linearly without
  // renormalising.
  void Slerp(const Quaternion* q1, const Quaternion* q2, float t);
  // Overwrites all sixteen elements: the rotation in the upper 3×3, row 3
  // and column 3 of the identity.
  void ToMatrix(Matrix* lpMtx) const;
  // The rotation in lpMtx's upper 3×3 (the inverse of ToMatrix).
  bool FromMatrix(const Matrix* lpMtx);
  // Rotation by fRadian about axis (any length). A zero axis names no
  // rotation and gives the identity.
  void FromAxisRadian(POINT3D axis, float fRadian);
  // The shortest rotation taking direction from onto direction to. Opposite
  // directions give (1, 0, 0, 0), a half turn about X: for directions along
  // X that half turn leaves them where they are. Directions within about
  // 0.08° of opposite count as opposite: their normalised dot product is
  // within float rounding of −1, where the arc formula has no precision
  // left and would give a quaternion of nearly zero length.
  void RotationArc(POINT3D from, POINT3D to);
  // v rotated (w of the result is 1).
  POINT3D Transform(const POINT3D& v) const;

  float x;
  float y;
  float z;
  float w;
};
