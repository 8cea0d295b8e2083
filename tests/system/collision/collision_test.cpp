// The triangle and segment tests under the lake-bed collision, and the
// small algorithms the topography code sorts and counts with.
#include "system/collision/collision.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "system/calc.h"
#include "system/collision/jalgorithm.h"
#include "system/collision/topography.h"
#include "system/templatelib/vector.h"
#include "topography_fixture.h"

namespace {

// Three points and the pointers to them that the tests take (not copyable:
// the pointers lead into the object).
struct Tri {
  Tri(POINT3D a, POINT3D b, POINT3D c) : p{a, b, c}, t{&p[0], &p[1], &p[2]} {}
  Tri(const Tri&) = delete;
  POINT3D p[3];
  const POINT3D* t[3];
};

// A floor at y = 0 over (0,0)-(10,0)-(0,10) in x, z; wound so that
// (v1 − v0) × (v2 − v0) points up, and the same triangle wound clockwise.
Tri Up() { return Tri(POINT3D(0, 0, 0), POINT3D(0, 0, 10), POINT3D(10, 0, 0)); }
Tri Down() { return Tri(POINT3D(0, 0, 0), POINT3D(10, 0, 0), POINT3D(0, 0, 10)); }
const POINT3D kUpN(0, 1, 0);
const POINT3D kDownN(0, -1, 0);

TEST(CollisionTest, SideOfEdgeFunctionsByHand) {
  Collision c;
  const POINT3D a(1, 2, 3), b(0, 0, 0), e(4, 5, 6);
  // XY: (4)(2) − (5)(1) = 3; YZ: (6)(2) − (5)(3) = −3; XZ: (6)(1) − (4)(3) = −6.
  EXPECT_FLOAT_EQ(c.inWhereIsFuncXY.where(a, b, e), 3.0f);
  EXPECT_FLOAT_EQ(c.inWhereIsFuncYZ.where(a, b, e), -3.0f);
  EXPECT_FLOAT_EQ(c.inWhereIsFuncXZ.where(a, b, e), -6.0f);
  EXPECT_EQ(c.GetWhereIsFunc(), &c.inWhereIsFuncXY);
}

TEST(CollisionTest, ThroughThePlaneCountsEndsOnIt) {
  Collision c;
  const Tri t = Up();
  struct Case {
    POINT3D p0, p1;
    bool through;
  } cases[] = {
      {POINT3D(1, 5, 1), POINT3D(1, -5, 1), true},   // opposite sides
      {POINT3D(1, 5, 1), POINT3D(1, 0, 1), true},    // end on the plane
      {POINT3D(1, 0, 1), POINT3D(5, 0, 5), true},    // both ends on it
      {POINT3D(1, 5, 1), POINT3D(1, 1, 1), false},   // same side
      {POINT3D(1, -5, 1), POINT3D(1, -1, 1), false},
  };
  for (const Case& k : cases) EXPECT_EQ(c.IsThroughTriangle(t.t, kUpN, k.p0, k.p1), k.through) << k.p0.y << " " << k.p1.y;
}

TEST(CollisionTest, CrossingsOnEdgesAndVerticesAreOnTheTriangleEitherWinding) {
  Collision c;
  const Tri up = Up();
  const Tri down = Down();
  const std::pair<const Tri*, POINT3D> tris[] = {{&up, kUpN}, {&down, kDownN}};
  for (const auto& [tri, n] : tris) {
    const Tri& t = *tri;
    struct Case {
      float x, z;
      bool hit;
    } cases[] = {{2, 2, true}, {5, 0, true}, {5, 5, true}, {0, 0, true}, {10, 0, true}, {6, 6, false}, {-0.5f, 1, false}};
    for (const Case& k : cases) {
      POINT3D out(7, 7, 7, 3);
      const bool hit = c.IsCrossTriVect(POINT3D(k.x, 4, k.z), POINT3D(k.x, -4, k.z), t.t, n, &out);
      EXPECT_EQ(hit, k.hit) << k.x << "," << k.z;
      if (hit) {
        EXPECT_FLOAT_EQ(out.x, k.x);
        EXPECT_FLOAT_EQ(out.y, 0.0f);
        EXPECT_FLOAT_EQ(out.z, k.z);
        EXPECT_FLOAT_EQ(out.w, 3.0f);  // w is left as it was
        EXPECT_FLOAT_EQ(c.GetT(), 0.5f);
      }
    }
  }
}

TEST(CollisionTest, PlanViewTestTakesOnlyUpFacingNonWallTriangles) {
  Collision c;
  const POINT3D over(2, 3, 2);
  const Tri up = Up();
  EXPECT_TRUE(c.IsOnTriangleXZ(over, up.t));
  EXPECT_EQ(c.GetWhereIsFunc(), &c.inWhereIsFuncXZ);
  EXPECT_TRUE(c.IsOnTriangleXZ(POINT3D(10, 3, 0), up.t));  // a vertex
  EXPECT_FALSE(c.IsOnTriangleXZ(POINT3D(10.01f, 3, 0), up.t));
  // Clockwise in plan view (facing down): not found from above ...
  const Tri down = Down();
  EXPECT_FALSE(c.IsOnTriangleXZ(over, down.t));
  // ... but a vertical segment through it is.
  POINT3D out;
  EXPECT_TRUE(c.IsCrossTriVect(POINT3D(2, 3, 2), POINT3D(2, -3, 2), down.t, kDownN, &out));
  EXPECT_FLOAT_EQ(out.y, 0.0f);
  // A wall: two vertices one above the other.
  const Tri wall(POINT3D(2, -5, 0), POINT3D(2, 5, 0), POINT3D(2, -5, 10));
  EXPECT_FALSE(c.IsOnTriangleXZ(POINT3D(2, 0, 2), wall.t));
}

TEST(CollisionTest, ProjectionPlaneFollowsTheNormalWithXFirstOnTies) {
  Collision c;
  // A triangle in the plane 0.6x + 0.6y + 0.529z = 0 through the origin.
  const POINT3D n(0.6f, 0.6f, 0.52915f);
  struct Case {
    POINT3D n;
    const Collision::WhereIsFunc* expect;
  } cases[] = {
      {n, &c.inWhereIsFuncYZ},                          // |n.x| = |n.y| = 0.6: YZ
      {POINT3D(0.3f, 0.4f, 0.866f), &c.inWhereIsFuncXY},
      {POINT3D(0.3f, 0.9f, 0.316f), &c.inWhereIsFuncXZ},
      {POINT3D(-0.5f, 0.7f, 0.5f), &c.inWhereIsFuncYZ},
      {POINT3D(0.1f, -0.5f, 0.86f), &c.inWhereIsFuncXZ},
  };
  const Tri t(POINT3D(-1, -1, -1), POINT3D(1, 1, -1), POINT3D(0, 0, 1));
  for (const Case& k : cases) {
    POINT3D out;
    c.pWhereIsFunc = nullptr;
    // Both ends on opposite sides of any of these planes.
    c.IsCrossTriVect(MulPoint3D(k.n, 3.0f), MulPoint3D(k.n, -3.0f), t.t, k.n, &out);
    EXPECT_EQ(c.GetWhereIsFunc(), k.expect) << k.n.x << " " << k.n.y;
  }
}

TEST(CollisionTest, ParallelSegmentsAndZeroNormalsGiveNoCrossingAndNoNaN) {
  Collision c;
  const Tri t = Up();
  POINT3D out(9, 9, 9);
  // In the plane: through (0 × 0 <= 0) but no crossing.
  EXPECT_FALSE(c.IsCrossTriVect(POINT3D(1, 0, 1), POINT3D(3, 0, 2), t.t, kUpN, &out));
  // A zero normal.
  EXPECT_FALSE(c.IsCrossTriVect(POINT3D(1, 1, 1), POINT3D(1, -1, 1), t.t, POINT3D(0, 0, 0), &out));
  // A vertical line against a wall's plane.
  const Tri wall(POINT3D(2, -5, 0), POINT3D(2, 5, 0), POINT3D(2, -5, 10));
  EXPECT_FALSE(c.GetCrossPoint(&out, wall.t, POINT3D(1, 0, 0), POINT3D(2, 1, 1), POINT3D(2, -1, 1)));
  EXPECT_FLOAT_EQ(out.x, 9.0f);
  EXPECT_FALSE(std::isnan(out.y));
}

TEST(CollisionTest, DistanceMinAndMaxElement) {
  EXPECT_FLOAT_EQ(jlib::GetDistance(POINT3D(1, 2, 3), POINT3D(4, 6, 3)), 5.0f);
  const float a = 1.0f, b = 1.0f, c = 0.5f;
  EXPECT_EQ(&orvane::j_min(a, b), &b);  // equal: the second
  EXPECT_EQ(&orvane::j_min(c, a), &c);

  struct Count {
    int counter;
  };
  std::vector<Count> counts = {{1}, {3}, {2}, {3}};
  auto best = orvane::j_max_element(counts.begin(), counts.end(),
                                    [](const Count& x, const Count& y) { return x.counter < y.counter; });
  EXPECT_EQ(best - counts.begin(), 1);  // the first of the largest
}

class HitSortTest : public topo_test::HeapTest {};

TEST_F(HitSortTest, BubbleSortMovesOnlyStrictlySmallerElements) {
  orvane::vector<Colobstacle> hits;
  const float distances[] = {2.0f, 1.0f, 1.0f};
  for (int i = 0; i < 3; ++i) {
    Colobstacle h;
    h.m_fDistance = distances[i];
    h.m_Offset.x = static_cast<float>(i);  // which one it was
    hits.push_back(h);
  }
  orvane::j_bubble_sort(hits.begin(), hits.end());
  EXPECT_FLOAT_EQ(hits[0].m_fDistance, 1.0f);
  EXPECT_FLOAT_EQ(hits[1].m_fDistance, 1.0f);
  EXPECT_FLOAT_EQ(hits[2].m_fDistance, 2.0f);
  EXPECT_FLOAT_EQ(hits[0].m_Offset.x, 1.0f);  // the former second element first
  EXPECT_FLOAT_EQ(hits[1].m_Offset.x, 2.0f);
}

}  // namespace
