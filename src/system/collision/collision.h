#pragma once
// The geometric kernel under the lake-bed collision: a segment or a vertical
// line against one triangle, in single precision.
//
// A triangle is three POINT3D pointers (t0, t1, t2) and its plane normal n,
// which is handed in (the normal stored with the triangle) and never
// recomputed. "Inside" is tested in one coordinate plane with the signed
// area of a point against the three directed edges t0 → t1, t1 → t2,
// t2 → t0; a value of 0 (on an edge or a vertex) is inside.
//
// Which plane: IsCrossTriVect projects onto the plane the triangle is most
// nearly parallel to, tested in a fixed order: |n.x| >= 0.5 gives YZ, else
// |n.y| < 0.5 gives XY, else XZ (so a tie such as |n.x| = |n.y| = 0.6 gives
// YZ), and swaps t0 and t1 of its copy when the triangle is wound the other
// way, so either winding is found. IsOnTriangleXZ, the plan-view test of
// the height probe, does not reorder: only triangles whose
// (t1 − t0) × (t2 − t0) points up (y > 0) can hold a point.
//
// No crossing without a denominator: the crossing of a line with a plane
// divides by n · (p1 − p0). A segment parallel to the plane (a vertical
// probe over a wall, a segment lying in the plane) and a zero normal make
// that 0 (0 / 0 for a segment in the plane); GetCrossPoint reports false
// for a zero denominator or a crossing that is not finite, so the callers
// never see a NaN crossing.
//
// The side-of-edge function in use and the last line parameter are working
// state: they change inside the const tests (mutable), as the one tester of
// a topography piece is shared by every query on it.
#include "system/type.h"

class Collision {
 public:
  class WhereIsFunc {
   public:
    virtual ~WhereIsFunc() = default;
    // Signed area of a against the directed edge b → c in one plane.
    virtual float where(const POINT3D& a, const POINT3D& b, const POINT3D& c) const = 0;
  };
  // (c.x − b.x)(a.y − b.y) − (c.y − b.y)(a.x − b.x)
  class WhereIsFuncXY : public WhereIsFunc {
   public:
    float where(const POINT3D& a, const POINT3D& b, const POINT3D& c) const override;
  };
  // (c.z − b.z)(a.y − b.y) − (c.y − b.y)(a.z − b.z)
  class WhereIsFuncYZ : public WhereIsFunc {
   public:
    float where(const POINT3D& a, const POINT3D& b, const POINT3D& c) const override;
  };
  // (c.z − b.z)(a.x − b.x) − (c.x − b.x)(a.z − b.z)
  class WhereIsFuncXZ : public WhereIsFunc {
   public:
    float where(const POINT3D& a, const POINT3D& b, const POINT3D& c) const override;
  };

  // The XY function is in use until a test chooses another.
  Collision();
  // pWhereIsFunc points at a member: a copy would point into the original.
  Collision(const Collision&) = delete;
  Collision& operator=(const Collision&) = delete;

  // With the function in use: false at the first edge with a negative value.
  bool IsOnTriangle(const POINT3D& p, const POINT3D* const* tri) const;
  // p over the triangle in plan view, edges included: p inside the x and z
  // ranges of the vertices, no two vertices sharing x and z (a wall seen
  // from above), then the XZ test without reordering.
  bool IsOnTriangleXZ(const POINT3D& p, const POINT3D* const* tri) const;
  // n · (p0 − t0) and n · (p1 − t0) not of the same strict sign.
  bool IsThroughTriangle(const POINT3D* const* tri, const POINT3D& n, const POINT3D& p0,
                         const POINT3D& p1) const;
  // The crossing of the line p0 → p1 with the plane: m_fT = n · (t0 − p0) /
  // n · (p1 − p0) and out x, y, z = p0 + m_fT (p1 − p0) (out's w kept).
  // False, with out untouched, when the denominator is 0 or the result is
  // not finite.
  bool GetCrossPoint(POINT3D* out, const POINT3D* const* tri, const POINT3D& n, const POINT3D& p0,
                     const POINT3D& p1) const;
  // Through the plane, a crossing, and the crossing inside the triangle with
  // the function in use.
  bool IsCrossTriVectSub(const POINT3D* const* tri, const POINT3D& n, const POINT3D& p0, const POINT3D& p1,
                         POINT3D* out) const;
  // The segment p0 → p1 meets the triangle (either winding); the crossing
  // in out.
  bool IsCrossTriVect(const POINT3D& p0, const POINT3D& p1, const POINT3D* const* tri, const POINT3D& n,
                      POINT3D* out) const;

  float GetT() const { return m_fT; }
  const WhereIsFunc* GetWhereIsFunc() const { return pWhereIsFunc; }

  mutable const WhereIsFunc* pWhereIsFunc;
  WhereIsFuncXY inWhereIsFuncXY;
  WhereIsFuncYZ inWhereIsFuncYZ;
  WhereIsFuncXZ inWhereIsFuncXZ;
  mutable float m_fT;
};

namespace jlib {
// The Euclidean distance of a and b (x, y and z).
float GetDistance(const POINT3D& a, const POINT3D& b);
}  // namespace jlib
