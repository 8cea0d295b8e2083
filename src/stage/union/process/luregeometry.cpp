// The line-sphere geometry the translation states hold the lure and the
// sinker with: the line out is a sphere about the rod tip that the body on
// it cannot leave.
#include <cmath>

#include "stage/union/process/lureoperatorproc.h"

namespace {

float Coord(const POINT3D& p, int i) { return i == 0 ? p.x : (i == 1 ? p.y : p.z); }
void SetCoord(POINT3D* p, int i, float v) {
  if (i == 0) {
    p->x = v;
  } else if (i == 1) {
    p->y = v;
  } else {
    p->z = v;
  }
}

}  // namespace

POINT3D LureOperatorProc::GetNearPoint(POINT3D Target, POINT3D Point1, POINT3D Point2) {
  const auto dist2 = [&Target](const POINT3D& p) {
    const float dx = p.x - Target.x, dy = p.y - Target.y, dz = p.z - Target.z;
    return dx * dx + dy * dy + dz * dz;
  };
  return dist2(Point1) < dist2(Point2) ? Point1 : Point2;
}

bool LureOperatorProc::CalcCrossPointSpheretoLine(POINT3D SphereCenter, float fSphereRadius, POINT3D LineVector,
                                                  POINT3D LurePos, POINT3D* Answer1, POINT3D* Answer2) {
  const float len = std::sqrt(LineVector.x * LineVector.x + LineVector.y * LineVector.y + LineVector.z * LineVector.z);
  if (!(len > 0.0f) || !std::isfinite(len)) return false;
  const POINT3D v(LineVector.x / len, LineVector.y / len, LineVector.z / len, 1.0f);
  // Scaled down so that the squares of lake-sized distances stay well
  // inside float precision.
  const POINT3D p((LurePos.x - SphereCenter.x) * 0.01f, (LurePos.y - SphereCenter.y) * 0.01f,
                  (LurePos.z - SphereCenter.z) * 0.01f, 1.0f);
  const float r = fSphereRadius * 0.01f;
  const float kZero = LureOperatorProc::kZeroVector;
  const bool zero[3] = {std::fabs(v.x) < kZero, std::fabs(v.y) < kZero, std::fabs(v.z) < kZero};
  const int zeros = int(zero[0]) + int(zero[1]) + int(zero[2]);
  if (zeros == 3) return false;

  POINT3D a1 = p, a2 = p;
  if (zeros == 2) {
    // Along an axis: that coordinate is ±sqrt(r² − the other two squared).
    const int axis = !zero[0] ? 0 : (!zero[1] ? 1 : 2);
    float rest = r * r;
    for (int i = 0; i < 3; ++i) {
      if (i != axis) rest -= Coord(p, i) * Coord(p, i);
    }
    if (rest < 0.0f) return false;
    const float root = std::sqrt(rest);
    SetCoord(&a1, axis, root);
    SetCoord(&a2, axis, -root);
  } else {
    // The parameter coordinate: x when no component is zero, z when x or
    // y is, y when z is; a zero component stays at p's value, the others
    // follow the parameter in proportion.
    const int param = zeros == 0 ? 0 : (zero[2] ? 1 : 2);
    float qa = 1.0f, qb = 0.0f, qc = -r * r;
    float k[3] = {0.0f, 0.0f, 0.0f}, b[3] = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 3; ++i) {
      if (i == param) continue;
      if (zero[i]) {
        qc += Coord(p, i) * Coord(p, i);
        continue;
      }
      // coordinate i = b + k × parameter
      k[i] = Coord(v, i) / Coord(v, param);
      b[i] = Coord(p, i) - Coord(p, param) * k[i];
      qa += k[i] * k[i];
      qb += 2.0f * b[i] * k[i];
      qc += b[i] * b[i];
    }
    const float disc = qb * qb - 4.0f * qa * qc;
    if (!(disc >= 0.0f)) return false;
    const float root = std::sqrt(disc);
    const float t1 = (-qb + root) / (2.0f * qa);
    const float t2 = (-qb - root) / (2.0f * qa);
    for (int i = 0; i < 3; ++i) {
      if (i == param) {
        SetCoord(&a1, i, t1);
        SetCoord(&a2, i, t2);
      } else if (!zero[i]) {
        SetCoord(&a1, i, b[i] + k[i] * t1);
        SetCoord(&a2, i, b[i] + k[i] * t2);
      }
    }
  }
  *Answer1 = POINT3D(a1.x * 100.0f + SphereCenter.x, a1.y * 100.0f + SphereCenter.y, a1.z * 100.0f + SphereCenter.z,
                     1.0f);
  *Answer2 = POINT3D(a2.x * 100.0f + SphereCenter.x, a2.y * 100.0f + SphereCenter.y, a2.z * 100.0f + SphereCenter.z,
                     1.0f);
  return true;
}
