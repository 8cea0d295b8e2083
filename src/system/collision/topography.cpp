/*
 * Finds where segments cross, or points stand over, the obstacle triangles of a chain of pieces.
 * Each query empties one static hit list, sends its segments or points to RegistCollisionObstacle
 * or CheckOnGround, which append hits for the whole chain, and sorts the list once at the end. The
 * read position is static too, and no query resets it, so a reader calls a Begin method after the
 * query and then takes hits through LetInfo until it returns false.
 */
#include "system/collision/topography.h"

#include <cmath>
#include <cstring>

#include "system/calc.h"
#include "system/collision/jalgorithm.h"
#include "system/collision/outline.h"

Colobstacle::Colobstacle()
    : m_fDistance(0.0f), m_Poly(nullptr), m_bIsOnGround(0), m_lpTopography(nullptr), m_GroundRotate() {}

void Topography::CheckCollision(const POINT3D*, const POINT3D*) {}

ObstacleVector TopographyNormal::m_ObstacleSet;
// The position is an index paired with the list's address, which is why LetInfo can compare it
// with the current size after the list has been refilled.
ObstacleVector::iterator TopographyNormal::m_ObstaclesetIteratr(0, &TopographyNormal::m_ObstacleSet);

TopographyNormal::TopographyNormal()
    : m_Home(0.0f, 0.0f, 0.0f, 1.0f),
      m_Length(0.0f, 0.0f, 0.0f, 1.0f),
      m_paVertex(nullptr),
      m_nVertexMany(0),
      m_paGround(nullptr),
      m_nGroundMany(0),
      m_paObstacle(nullptr),
      m_nObstacleMany(0) {
  for (POINT3D& v : m_aGroundVertex) v = POINT3D(0.0f, 0.0f, 0.0f, 0.0f);
}

namespace {

// Copies the bits rather than converting the number: the word 0x3F800000 becomes 1.0, not
// 1065353216.0.
float TopoWordFloat(const unsigned int* p) {
  float f;
  static_assert(sizeof f == sizeof *p);
  std::memcpy(&f, p, sizeof f);
  return f;
}

// The triangle's three vertices as points, for the tests and the hit.
struct TriPoints {
  // tri points into this object's own p, so a copied TriPoints would still refer to the points of
  // the original. Use it where it was built.
  TriPoints(const TVERTEX* v, const TPOLY& poly)
      : p{v[poly.v0].Point(), v[poly.v1].Point(), v[poly.v2].Point()}, tri{&p[0], &p[1], &p[2]} {}
  POINT3D p[3];
  const POINT3D* tri[3];
};

// Sets every field of the hit, so nothing left in the record survives.
void FillHit(Colobstacle* hit, float distance, const TPOLY* poly, const POINT3D& pre, const POINT3D& post,
             const POINT3D& cross, const POINT3D& offset, const TriPoints& t, Topography* piece,
             bool onGround) {
  hit->m_fDistance = distance;
  hit->m_Poly = poly;
  hit->m_PrePos = pre;
  hit->m_PostPos = post;
  hit->m_CrossPos = cross;
  hit->m_Offset = offset;
  hit->m_aVertexes[0] = t.p[0];
  hit->m_aVertexes[1] = t.p[1];
  hit->m_aVertexes[2] = t.p[2];
  hit->m_bIsOnGround = onGround ? 1 : 0;
  hit->m_lpTopography = piece;
  hit->m_GroundRotate = FANGLE();
}

}  // namespace

void TopographyNormal::ReadRecord(const unsigned int** lpCursor, int unreadWords) {
  const unsigned int* p = *lpCursor;
  const float ax = TopoWordFloat(p + 0), ay = TopoWordFloat(p + 1), az = TopoWordFloat(p + 2);
  const float bx = TopoWordFloat(p + 3), by = TopoWordFloat(p + 4), bz = TopoWordFloat(p + 5);
  // The corners may come in either order on each axis: x values 5 and 2 give a home of 2 and a
  // length of 3.
  m_Home = POINT3D(ax < bx ? ax : bx, ay < by ? ay : by, az < bz ? az : bz, 1.0f);
  m_Length = POINT3D(std::fabs(bx - ax), std::fabs(by - ay), std::fabs(bz - az), 1.0f);
  p += 6;
  m_nVertexMany = static_cast<int>(*p++);
  m_paVertex = reinterpret_cast<const TVERTEX*>(p);
  // p counts 4-byte words, hence the division: a vertex takes 5 words and a triangle 7, so three
  // vertices move p on by 15.
  p += static_cast<std::size_t>(m_nVertexMany) * (sizeof(TVERTEX) / 4);
  p += unreadWords;
  m_nGroundMany = static_cast<int>(*p++);
  m_paGround = reinterpret_cast<const TPOLY*>(p);
  p += static_cast<std::size_t>(m_nGroundMany) * (sizeof(TPOLY) / 4);
  m_nObstacleMany = static_cast<int>(*p++);
  m_paObstacle = reinterpret_cast<const TPOLY*>(p);
  p += static_cast<std::size_t>(m_nObstacleMany) * (sizeof(TPOLY) / 4);
  *lpCursor = p;
}

void TopographyNormal::SetData(const unsigned int** lpCursor) { ReadRecord(lpCursor, 2); }

// The upper faces are outside: with home 2 and length 3, 2 is contained and 5 is not. A box of
// zero length on an axis therefore contains no point.
bool TopographyNormal::IsContain(const POINT3D& p) const {
  return m_Home.x <= p.x && p.x < m_Home.x + m_Length.x &&  //
         m_Home.y <= p.y && p.y < m_Home.y + m_Length.y &&  //
         m_Home.z <= p.z && p.z < m_Home.z + m_Length.z;
}

void TopographyNormal::ClearObstacles() { m_ObstacleSet.clear(); }

void TopographyNormal::SortObstacles() { orvane::j_bubble_sort(m_ObstacleSet.begin(), m_ObstacleSet.end()); }

void TopographyNormal::RegistCollisionObstacle(const POINT3D& prePos, const POINT3D& postPos,
                                               ObstacleVector* lpObstacleSet, const POINT3D& offset) const {
  // The piece the query was called on lends its Collision to the whole chain; the others supply
  // only triangles. The walk ends only at a null link, so a chain must not loop.
  const Collision& collision = m_Collision;
  for (const Topography* t = this; t != nullptr; t = t->m_lpNext) {
    // Every piece of a set is a TopographyNormal (the octree's pieces
    // derive from it); a foreign kind in a chain has no triangles to give.
    const TopographyNormal* piece = t->TrianglePiece();
    if (piece == nullptr) continue;
    // The piece's arrays read once: a member read through the piece is a
    // dynamic-type check in the sanitized builds, and this loop runs over
    // every triangle of every piece of a chain.
    const TPOLY* const polys = piece->m_paObstacle;
    const TVERTEX* const vertices = piece->m_paVertex;
    const int count = piece->m_nObstacleMany;
    for (int i = 0; i < count; ++i) {
      const TPOLY& poly = polys[i];
      const POINT3D normal = poly.normal.Point();
      // The segment test's first step, on the same first vertex: a segment
      // on one side of the plane is turned away here before the triangle's
      // points are gathered (most triangles of a piece are).
      const POINT3D first = vertices[poly.v0].Point();
      // One vertex and the normal fix the plane, so the same point fills all three slots. Passing
      // this test does not yet mean the crossing lies inside the triangle; IsCrossTriVect decides
      // that.
      const POINT3D* const plane[3] = {&first, &first, &first};
      if (!collision.IsThroughTriangle(plane, normal, prePos, postPos)) continue;
      const TriPoints tri(vertices, poly);
      POINT3D cross;
      if (!collision.IsCrossTriVect(prePos, postPos, tri.tri, normal, &cross)) continue;
      Colobstacle hit;
      FillHit(&hit, jlib::GetDistance(prePos, cross), &poly, prePos, postPos, cross, offset, tri,
              const_cast<Topography*>(t), false);
      lpObstacleSet->push_back(hit);
    }
  }
}

void TopographyNormal::CheckOnGround(const POINT3D& curPos, ObstacleVector* lpObstacleSet, const POINT3D& offset,
                                     float) const {
  const POINT3D top = curPos;
  POINT3D bottom = curPos;
  bottom.y = curPos.y - kProbeDepth;
  const Collision& collision = m_Collision;
  for (const Topography* t = this; t != nullptr; t = t->m_lpNext) {
    const TopographyNormal* piece = t->TrianglePiece();
    if (piece == nullptr) continue;
    const TPOLY* const polys = piece->m_paObstacle;
    const TVERTEX* const vertices = piece->m_paVertex;
    const int count = piece->m_nObstacleMany;
    for (int i = 0; i < count; ++i) {
      const TPOLY& poly = polys[i];
      const TriPoints tri(vertices, poly);
      if (!collision.IsOnTriangleXZ(top, tri.tri)) continue;
      POINT3D cross;
      if (!collision.GetCrossPoint(&cross, tri.tri, poly.normal.Point(), top, bottom)) continue;
      // The sum is made in double because a float near 5000 has steps of about 0.0005 and would
      // lose the tolerance. For a point at y 10, a plane at 10.00005 passes and one at 10.001 does
      // not.
      if (!(static_cast<double>(cross.y) < static_cast<double>(top.y) + kAboveTolerance)) continue;
      Colobstacle hit;
      // For a point at y 10 the probe ends at -90: a plane at -50 sets the ground flag, while one
      // at -150 is still listed, at distance 160, with the flag clear.
      FillHit(&hit, jlib::GetDistance(top, cross), &poly, top, bottom, cross, offset, tri,
              const_cast<Topography*>(t), bottom.y < cross.y);
      lpObstacleSet->push_back(hit);
    }
  }
}

void TopographyNormal::CheckCollision(const POINT3D* lpPrePos, const POINT3D* lpPostPos) {
  ClearObstacles();
  RegistCollisionObstacle(*lpPrePos, *lpPostPos, &m_ObstacleSet, POINT3D(0.0f, 0.0f, 0.0f, 1.0f));
  SortObstacles();
}

void TopographyNormal::CheckCollision(Outline* lpOutline) {
  ClearObstacles();
  lpOutline->BeginIterator();
  for (OutlinePoint* point = lpOutline->GetNextOutlinePoint(); point != nullptr;
       point = lpOutline->GetNextOutlinePoint()) {
    const POINT3D start = point->GetGlobalPrePos();
    const POINT3D end = point->GetGlobalPos();
    // The offset is taken from the end of the sweep, so adding it to a crossing gives the centre's
    // place when this point sits there.
    RegistCollisionObstacle(start, end, &m_ObstacleSet, SubPoint3D(lpOutline->m_CenterPos, end));
  }
  // Distances run from each point's own start, so hits of different points mix: one at 0.5 comes
  // before another point's at 2.0.
  SortObstacles();
}

void TopographyNormal::CheckHeight(const POINT3D* lpPos) {
  ClearObstacles();
  CheckOnGround(*lpPos, &m_ObstacleSet, POINT3D(0.0f, 0.0f, 0.0f, 1.0f), lpPos->y);
  SortObstacles();
}

void TopographyNormal::CheckHeight(Outline* lpOutline) {
  ClearObstacles();
  lpOutline->BeginIterator();
  for (OutlinePoint* point = lpOutline->GetNextFootOutlinePoint(); point != nullptr;
       point = lpOutline->GetNextFootOutlinePoint()) {
    // Only the present position is probed; unlike the collision query, the path from the previous
    // one plays no part.
    const POINT3D pos = point->GetGlobalPos();
    CheckOnGround(pos, &m_ObstacleSet, SubPoint3D(lpOutline->m_CenterPos, pos), lpOutline->m_CenterPrePos.y);
  }
  SortObstacles();
}

void TopographyNormal::BeginCollisionInfoIterator() { m_ObstaclesetIteratr = m_ObstacleSet.begin(); }

// Collision and height reads share this one position, so starting either restarts the other.
void TopographyNormal::BeginHeightInfoIterator() { m_ObstaclesetIteratr = m_ObstacleSet.begin(); }

bool TopographyNormal::LetInfo(Colobstacle* lpInfo) {
  // At or past the end: a read position left over from a longer list (a
  // query without a new begin) must not read past this one.
  if (m_ObstaclesetIteratr.m_nCurrent >= m_ObstacleSet.size()) {
    return false;
  }
  *lpInfo = *m_ObstaclesetIteratr;
  // Steps on only after the copy: a list of two hits gives true, true, then false until the
  // position is reset or the list grows.
  ++m_ObstaclesetIteratr;
  return true;
}

bool TopographyNormal::LetCollisionInfo(Colobstacle* lpInfo) { return LetInfo(lpInfo); }

bool TopographyNormal::LetHeightInfo(Colobstacle* lpInfo) { return LetInfo(lpInfo); }
