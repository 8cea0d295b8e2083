/*
 * Tests a segment, or a point seen in plan view, against one triangle. For a segment,
 * IsCrossTriVect picks a projection plane and evens out the winding, then IsCrossTriVectSub finds
 * the plane crossing and tests it against the three edges. The plan-view test needs no crossing
 * and works on x and z alone. Both paths leave their choice in pWhereIsFunc, which IsOnTriangle
 * reads, so the choice has to come before that call.
 */
#include "system/collision/collision.h"

#include <cmath>

float Collision::WhereIsFuncXY::where(const POINT3D& a, const POINT3D& b, const POINT3D& c) const {
  return (c.x - b.x) * (a.y - b.y) - (c.y - b.y) * (a.x - b.x);
}

float Collision::WhereIsFuncYZ::where(const POINT3D& a, const POINT3D& b, const POINT3D& c) const {
  return (c.z - b.z) * (a.y - b.y) - (c.y - b.y) * (a.z - b.z);
}

float Collision::WhereIsFuncXZ::where(const POINT3D& a, const POINT3D& b, const POINT3D& c) const {
  return (c.z - b.z) * (a.x - b.x) - (c.x - b.x) * (a.z - b.z);
}

Collision::Collision() : pWhereIsFunc(&inWhereIsFuncXY), m_fT(0.0f) {}

bool Collision::IsOnTriangle(const POINT3D& p, const POINT3D* const* tri) const {
  if (pWhereIsFunc->where(p, *tri[0], *tri[1]) < 0.0f) return false;
  if (pWhereIsFunc->where(p, *tri[1], *tri[2]) < 0.0f) return false;
  if (pWhereIsFunc->where(p, *tri[2], *tri[0]) < 0.0f) return false;
  return true;
}

bool Collision::IsOnTriangleXZ(const POINT3D& p, const POINT3D* const* tri) const {
  const POINT3D& t0 = *tri[0];
  const POINT3D& t1 = *tri[1];
  const POINT3D& t2 = *tri[2];
  float lo = t0.x, hi = t0.x;
  if (t1.x < lo) lo = t1.x;
  if (t1.x > hi) hi = t1.x;
  if (t2.x < lo) lo = t2.x;
  if (t2.x > hi) hi = t2.x;
  // The ranges matter when three distinct vertices lie on one line in plan view: a point further
  // along that line gives 0 on all three edges and would otherwise count as inside.
  if (p.x < lo || p.x > hi) return false;
  lo = t0.z;
  hi = t0.z;
  if (t1.z < lo) lo = t1.z;
  if (t1.z > hi) hi = t1.z;
  if (t2.z < lo) lo = t2.z;
  if (t2.z > hi) hi = t2.z;
  if (p.z < lo || p.z > hi) return false;
  // Two vertices one above the other: the triangle is a line from above.
  if (t0.x == t1.x && t0.z == t1.z) return false;
  if (t0.x == t2.x && t0.z == t2.z) return false;
  if (t1.x == t2.x && t1.z == t2.z) return false;
  pWhereIsFunc = &inWhereIsFuncXZ;
  return IsOnTriangle(p, tri);
}

bool Collision::IsThroughTriangle(const POINT3D* const* tri, const POINT3D& n, const POINT3D& p0,
                                  const POINT3D& p1) const {
  const POINT3D& t0 = *tri[0];
  const float s0 = n.x * (p0.x - t0.x) + n.y * (p0.y - t0.y) + n.z * (p0.z - t0.z);
  const float s1 = n.x * (p1.x - t0.x) + n.y * (p1.y - t0.y) + n.z * (p1.z - t0.z);
  // With n = (0, 1, 0) and t0.y = 0, ends at heights 2 and -1 give 2 * -1 = -2 and pass; an end on
  // the plane gives 0 and passes too.
  return s0 * s1 <= 0.0f;
}

bool Collision::GetCrossPoint(POINT3D* out, const POINT3D* const* tri, const POINT3D& n, const POINT3D& p0,
                              const POINT3D& p1) const {
  const POINT3D& t0 = *tri[0];
  const float dx = p1.x - p0.x;
  const float dy = p1.y - p0.y;
  const float dz = p1.z - p0.z;
  const float denominator = n.x * dx + n.y * dy + n.z * dz;
  if (denominator == 0.0f) {
    return false;  // parallel to the plane (or no normal): no crossing
  }
  const float t = (n.x * (t0.x - p0.x) + n.y * (t0.y - p0.y) + n.z * (t0.z - p0.z)) / denominator;
  const float x = p0.x + t * dx;
  const float y = p0.y + t * dy;
  const float z = p0.z + t * dz;
  // IsOnTriangle rejects only values below 0, so a NaN let through here would count as inside.
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
    return false;
  }
  m_fT = t;
  out->x = x;
  out->y = y;
  out->z = z;
  return true;
}

bool Collision::IsCrossTriVectSub(const POINT3D* const* tri, const POINT3D& n, const POINT3D& p0,
                                  const POINT3D& p1, POINT3D* out) const {
  if (!IsThroughTriangle(tri, n, p0, p1)) return false;
  if (!GetCrossPoint(out, tri, n, p0, p1)) return false;
  // By now out and m_fT are written even if the crossing lies outside the triangle, so they
  // describe a hit only when this returns true.
  return IsOnTriangle(*out, tri);
}

bool Collision::IsCrossTriVect(const POINT3D& p0, const POINT3D& p1, const POINT3D* const* tri, const POINT3D& n,
                               POINT3D* out) const {
  if (!IsThroughTriangle(tri, n, p0, p1)) return false;
  const POINT3D* copy[3] = {tri[0], tri[1], tri[2]};
  // For a unit normal, x and y both below 0.5 leave |n.z| above 0.7, so the chosen projection
  // never sees the triangle edge-on.
  if (std::fabs(n.x) >= 0.5f) {
    pWhereIsFunc = &inWhereIsFuncYZ;
  } else if (std::fabs(n.y) < 0.5f) {
    pWhereIsFunc = &inWhereIsFuncXY;
  } else {
    pWhereIsFunc = &inWhereIsFuncXZ;
  }
  // In XY, t0 = (0, 0), t1 = (0, 1), t2 = (1, 0) gives 0 * 0 - 1 * 1 = -1, so the first two swap
  // and inside points become positive. The caller's array keeps its order.
  if (pWhereIsFunc->where(*copy[2], *copy[0], *copy[1]) < 0.0f) {
    const POINT3D* t = copy[0];
    copy[0] = copy[1];
    copy[1] = t;
  }
  return IsCrossTriVectSub(copy, n, p0, p1, out);
}

namespace jlib {
float GetDistance(const POINT3D& a, const POINT3D& b) {
  const float dx = b.x - a.x;
  const float dy = b.y - a.y;
  const float dz = b.z - a.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}
}  // namespace jlib
