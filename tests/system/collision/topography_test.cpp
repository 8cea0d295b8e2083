// Lake-bed pieces used in place from their records: segment and outline
// collision through a chain of pieces, the height probe, the shared hit list
// and its iterator.
#include "system/collision/topography.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "lib/testoutline.h"
#include "system/collision/collision.h"
#include "system/collision/jalgorithm.h"
#include "system/templatelib/vector.h"
#include "topography_fixture.h"

namespace {

using topo_test::AddQuad;
using topo_test::Box;
using topo_test::LonePiece;
using topo_test::ReadHits;

// Piece A (x 0..100): a floor at y = 0. Piece B (x 100..200): floors at
// y = 0 and y = −20. Queries run on B with A chained behind it, so B's hits
// are listed first and the sort has to bring A's nearer ones forward.
class ChainTest : public topo_test::HeapTest {
 protected:
  static tools::TopoPiece PieceA() {
    tools::TopoPiece p = Box(0, -100, 0, 100, 100, 100);
    AddQuad(p, 0, 0, 100, 100, 0, true, 1);
    return p;
  }
  static tools::TopoPiece PieceB() {
    tools::TopoPiece p = Box(200, 100, 100, 100, -100, 0);  // corners given high first
    AddQuad(p, 100, 0, 200, 100, 0, true, 11);
    AddQuad(p, 100, 0, 200, 100, -20, true, 13);
    return p;
  }
  void SetUp() override {
    HeapTest::SetUp();
    b.piece.m_lpNext = &a.piece;
  }
  LonePiece a{PieceA()};
  LonePiece b{PieceB()};
};

TEST_F(ChainTest, RecordIsReadInPlaceAndTheCursorEndsAtTheNextRecord) {
  EXPECT_EQ(b.end, b.words() + b.bytes.size() / 4);
  EXPECT_EQ(b.piece.m_nVertexMany, 8);
  EXPECT_EQ(b.piece.m_nGroundMany, 0);
  EXPECT_EQ(b.piece.m_nObstacleMany, 4);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(b.piece.m_paVertex), b.bytes.data() + 28);
  // The two unread words lie between the vertices and the ground count.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(b.piece.m_paGround), b.bytes.data() + 28 + 8 * 20 + 12);
  EXPECT_EQ(b.piece.m_paObstacle[2].id, 13);
  EXPECT_FLOAT_EQ(b.piece.m_paObstacle[2].normal.y, 1.0f);
  // The box from corners given high first: minimum and absolute extent.
  EXPECT_FLOAT_EQ(b.piece.m_Home.x, 100.0f);
  EXPECT_FLOAT_EQ(b.piece.m_Home.y, -100.0f);
  EXPECT_FLOAT_EQ(b.piece.m_Length.x, 100.0f);
  EXPECT_FLOAT_EQ(b.piece.m_Length.y, 200.0f);
}

TEST_F(ChainTest, SegmentGivesExactCrossingsSortedByDistanceEachNamingItsPiece) {
  const POINT3D p0(50, 10, 50), p1(150, -30, 50);
  b.piece.CheckCollision(&p0, &p1);
  const std::vector<Colobstacle> hits = ReadHits(&b.piece);
  ASSERT_EQ(hits.size(), 2u);
  // A's floor at t = 0.25, B's lower floor at t = 0.75; B's upper floor lies
  // past x = 100 only, where the segment is already below it.
  EXPECT_EQ(hits[0].m_lpTopography, &a.piece);
  EXPECT_EQ(hits[0].m_Poly, &a.piece.m_paObstacle[1]);  // x + z > 100: the second triangle
  EXPECT_FLOAT_EQ(hits[0].m_CrossPos.x, 75.0f);
  EXPECT_FLOAT_EQ(hits[0].m_CrossPos.y, 0.0f);
  EXPECT_FLOAT_EQ(hits[0].m_CrossPos.z, 50.0f);
  EXPECT_FLOAT_EQ(hits[0].m_fDistance, std::sqrt(725.0f));
  EXPECT_EQ(hits[1].m_lpTopography, &b.piece);
  EXPECT_EQ(hits[1].m_Poly->id, 13);
  EXPECT_FLOAT_EQ(hits[1].m_CrossPos.x, 125.0f);
  EXPECT_FLOAT_EQ(hits[1].m_CrossPos.y, -20.0f);
  EXPECT_FLOAT_EQ(hits[1].m_fDistance, 3.0f * std::sqrt(725.0f));
  for (const Colobstacle& h : hits) {
    EXPECT_FLOAT_EQ(h.m_PrePos.x, 50.0f);
    EXPECT_FLOAT_EQ(h.m_PostPos.x, 150.0f);
    EXPECT_FLOAT_EQ(h.m_Offset.x + h.m_Offset.y + h.m_Offset.z, 0.0f);
    EXPECT_FALSE(h.m_bIsOnGround);
    EXPECT_FLOAT_EQ(h.m_GroundRotate.x + h.m_GroundRotate.y + h.m_GroundRotate.z, 0.0f);
  }
  // The vertex copies are the hit triangle's.
  const TPOLY& poly = *hits[1].m_Poly;
  const TVERTEX& v1 = hits[1].m_lpTopography == &b.piece ? b.piece.m_paVertex[poly.v1] : a.piece.m_paVertex[poly.v1];
  EXPECT_FLOAT_EQ(hits[1].m_aVertexes[1].x, v1.x);
  EXPECT_FLOAT_EQ(hits[1].m_aVertexes[1].z, v1.z);
}

TEST_F(ChainTest, EdgesVerticesAndEndsOnThePlaneCount) {
  struct Case {
    const char* what;
    POINT3D p0, p1;
    unsigned hits;
    float distance;
  } cases[] = {
      {"diagonal edge of both triangles", POINT3D(50, 10, 50), POINT3D(50, -10, 50), 2, 10.0f},
      {"corner of one triangle", POINT3D(0, 10, 0), POINT3D(0, -10, 0), 1, 10.0f},
      {"outer edge", POINT3D(100, 10, 30), POINT3D(100, -10, 30), 2, 10.0f},  // A's edge and B's upper floor
      {"end on the plane", POINT3D(25, 10, 25), POINT3D(25, 0, 25), 1, 10.0f},
      {"start on the plane", POINT3D(25, 0, 25), POINT3D(25, -10, 25), 1, 0.0f},
      {"above everything", POINT3D(25, 10, 25), POINT3D(180, 1, 25), 0, 0.0f},
  };
  for (const Case& k : cases) {
    b.piece.CheckCollision(&k.p0, &k.p1);
    const std::vector<Colobstacle> hits = ReadHits(&b.piece);
    ASSERT_EQ(hits.size(), k.hits) << k.what;
    for (const Colobstacle& h : hits) EXPECT_FLOAT_EQ(h.m_fDistance, k.distance) << k.what;
  }
}

TEST_F(ChainTest, OutlineSweepsFillOneListSortedTogether) {
  // Front point 3 above the centre, back point 3 below, 10 to either side.
  tools::TwoPointOutline o(POINT3D(10, 3, 0), POINT3D(-10, -3, 0), POINT3D(0, -5, 0));
  o.SetAngle(FANGLE(0, 0, 0));
  o.SetGlobalPos(POINT3D(150, 10, 50));
  o.Pass();
  o.SetGlobalPos(POINT3D(150, -30, 50));
  b.piece.CheckCollision(&o);
  const std::vector<Colobstacle> hits = ReadHits(&b.piece);
  ASSERT_EQ(hits.size(), 4u);
  // The back point starts at y 7, the front at 13: floors at 0 and −20.
  const float expect[] = {7.0f, 13.0f, 27.0f, 33.0f};
  const float x[] = {140.0f, 160.0f, 140.0f, 160.0f};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(hits[i].m_fDistance, expect[i]) << i;
    EXPECT_FLOAT_EQ(hits[i].m_CrossPos.x, x[i]) << i;
    // Centre − the point's current position: centre = crossing + offset.
    EXPECT_FLOAT_EQ(hits[i].m_Offset.x, x[i] == 160.0f ? -10.0f : 10.0f);
    EXPECT_FLOAT_EQ(hits[i].m_Offset.y, x[i] == 160.0f ? -3.0f : 3.0f);
  }
}

TEST_F(ChainTest, LetInfoIsFalseAfterTheLastHitUntilTheNextBegin) {
  const POINT3D p0(150, 10, 30), p1(150, -30, 30);  // off the floors' diagonals
  b.piece.CheckCollision(&p0, &p1);
  b.piece.BeginCollisionInfoIterator();
  Colobstacle hit;
  ASSERT_TRUE(b.piece.LetCollisionInfo(&hit));
  ASSERT_TRUE(a.piece.LetCollisionInfo(&hit));  // one list, one position for all pieces
  EXPECT_FLOAT_EQ(hit.m_fDistance, 30.0f);
  hit.m_fDistance = -1.0f;
  EXPECT_FALSE(b.piece.LetCollisionInfo(&hit));
  EXPECT_FALSE(b.piece.LetHeightInfo(&hit));
  EXPECT_FLOAT_EQ(hit.m_fDistance, -1.0f);  // untouched
  b.piece.BeginHeightInfoIterator();
  EXPECT_TRUE(b.piece.LetCollisionInfo(&hit));
  EXPECT_FLOAT_EQ(hit.m_fDistance, 10.0f);

  // A shorter list made without a new begin is not read past its end.
  const POINT3D q0(25, 10, 25), q1(25, 9, 25);
  b.piece.LetCollisionInfo(&hit);
  b.piece.CheckCollision(&q0, &q1);
  EXPECT_EQ(TopographyNormal::m_ObstacleSet.size(), 0u);
  EXPECT_FALSE(b.piece.LetCollisionInfo(&hit));
}

// A chain may hold pieces of any kind: the octree set's own pieces (derived
// from the lone kind) give their triangles, a kind without triangles gives
// none and does not stop the walk behind it. Segment and height queries
// alike, with the pieces' hits in the same order as a chain of lone pieces.
class MixedChainTest : public topo_test::HeapTest {
 protected:
  // Answers nothing; stands for any kind of piece that is not a lone piece.
  class NoTriangles : public Topography {
   public:
    void CheckCollision(Outline*) override {}
    void CheckHeight(Outline*) override {}
    void CheckHeight(const POINT3D*) override {}
    void SetData(const unsigned int**) override {}
    bool IsContain(const POINT3D&) const override { return true; }
    bool LetCollisionInfo(Colobstacle*) override { return false; }
    void BeginCollisionInfoIterator() override {}
    bool LetHeightInfo(Colobstacle*) override { return false; }
    void BeginHeightInfoIterator() override {}
  };
  // The octree set's piece over its own record form.
  struct OctreePiece {
    explicit OctreePiece(const tools::TopoPiece& p) : bytes(tools::WriteOctreePieceRecord(p)) {
      const unsigned int* cursor = reinterpret_cast<const unsigned int*>(bytes.data());
      piece.SetData(&cursor);
    }
    tools::Bytes bytes;
    TopographyHierarchicalDivide piece;
  };
  static tools::TopoPiece Floors(float x0, float x1, uint16_t id) {
    tools::TopoPiece p = Box(x0, -100, 0, x1, 100, 100);
    AddQuad(p, x0, 0, x1, 100, 0, true, id);
    AddQuad(p, x0, 0, x1, 100, -20, true, static_cast<uint16_t>(id + 2));
    return p;
  }
  LonePiece lone{Floors(0, 100, 1)};
  OctreePiece octree{Floors(100, 200, 11)};
  NoTriangles foreign[2];
};

TEST_F(MixedChainTest, EveryKindInAChainIsWalkedAndOnlyTrianglePiecesAnswer) {
  EXPECT_EQ(lone.piece.TrianglePiece(), &lone.piece);
  EXPECT_EQ(octree.piece.TrianglePiece(), &octree.piece);
  EXPECT_EQ(foreign[0].TrianglePiece(), nullptr);
  struct Query {
    const char* what;
    POINT3D p0, p1;           // a segment; p0 alone for the height probe
    bool height;
    std::vector<uint16_t> ids;  // hit triangles, nearest first
    std::vector<int> pieces;    // 0: the lone piece, 1: the octree's
  } queries[] = {
      // Down through both floors of each piece, the lone piece's nearer.
      {"segment", POINT3D(50, 10, 10), POINT3D(150, -30, 10), false, {1, 13}, {0, 1}},
      {"segment back", POINT3D(150, 10, 10), POINT3D(50, -30, 10), false, {11, 3}, {1, 0}},
      {"height over the octree piece", POINT3D(150, 5, 10), POINT3D(), true, {11, 13}, {1, 1}},
      {"height over the lone piece", POINT3D(50, 5, 10), POINT3D(), true, {1, 3}, {0, 0}},
  };
  Topography* const answering[2] = {&lone.piece, &octree.piece};
  // Foreign pieces between the others and at the end (a query runs on the
  // head, which answers for the chain).
  const std::vector<std::vector<Topography*>> chains = {
      {&lone.piece, &foreign[0], &octree.piece},
      {&octree.piece, &foreign[0], &foreign[1], &lone.piece},
      {&lone.piece, &octree.piece, &foreign[0]},
  };
  for (const auto& chain : chains) {
    for (std::size_t i = 0; i < chain.size(); ++i) chain[i]->m_lpNext = i + 1 < chain.size() ? chain[i + 1] : nullptr;
    for (const Query& q : queries) {
      if (q.height) {
        chain[0]->CheckHeight(&q.p0);
      } else {
        chain[0]->CheckCollision(&q.p0, &q.p1);
      }
      const std::vector<Colobstacle> hits = ReadHits(&lone.piece);
      ASSERT_EQ(hits.size(), q.ids.size()) << q.what << ", chain of " << chain.size();
      for (std::size_t k = 0; k < hits.size(); ++k) {
        EXPECT_EQ(hits[k].m_Poly->id, q.ids[k]) << q.what << " " << k;
        EXPECT_EQ(hits[k].m_lpTopography, answering[q.pieces[k]]) << q.what << " " << k;
      }
    }
  }
}

// Every obstacle hit is one the crossing test gives for that triangle on its
// own, and no crossing is left out: over segments through, along and past a
// piece of tilted, vertical, degenerate triangles and one whose stored
// normal does not fit its vertices, ends on the planes and ends not finite.
class CrossingTest : public topo_test::HeapTest {};

TEST_F(CrossingTest, SegmentHitsAreExactlyThePerTriangleCrossings) {
  tools::TopoPiece p = Box(-50, -50, -50, 50, 50, 50);
  AddQuad(p, -40, -40, 40, 40, 0, true, 1);
  AddQuad(p, -40, -40, 40, 40, 10, false, 3);
  const uint16_t t0 = p.AddVertex(-30, -20, -10), t1 = p.AddVertex(20, 30, 5), t2 = p.AddVertex(10, -25, 40);
  p.AddObstacle(t0, t1, t2, 5);
  p.AddObstacle(t0, t2, t1, 6);
  const uint16_t w0 = p.AddVertex(5, -40, -40), w1 = p.AddVertex(5, 40, -40), w2 = p.AddVertex(5, -40, 40);
  p.AddObstacle(w0, w1, w2, 7);
  p.AddObstacle(t0, t0, t1, 8);  // degenerate: a zero normal
  p.AddObstacle(t0, t1, t2, 9);
  p.obstacle.back().nx = 0.6f;  // a stored normal off the triangle's plane
  p.obstacle.back().ny = 0.0f;
  p.obstacle.back().nz = 0.8f;
  // Three points on one upright line with an up normal: seen from above
  // they coincide, so the inside test passes at any point, and every
  // segment through the plane y = -30 hits it, however far off.
  const uint16_t l0 = p.AddVertex(45, -30, 45), l1 = p.AddVertex(45, 0, 45), l2 = p.AddVertex(45, 30, 45);
  p.AddObstacle(l0, l1, l2, 10);
  p.obstacle.back().nx = 0.0f;
  p.obstacle.back().ny = 1.0f;
  p.obstacle.back().nz = 0.0f;
  LonePiece piece{p};
  std::vector<std::pair<POINT3D, POINT3D>> segments;
  uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24) * 120.0f - 60.0f;
  };
  for (int i = 0; i < 400; ++i) {
    const POINT3D a(next(), next(), next()), b(next(), next(), next());
    segments.push_back({a, b});
    segments.push_back({a, POINT3D(a.x + 0.01f * b.x, 0.0f, a.z)});  // short ones ending on the floor
    segments.push_back({POINT3D(a.x, 10.0f, a.z), POINT3D(b.x, 10.0f, b.z)});  // along the roof
  }
  segments.push_back({POINT3D(0, 20, 0), POINT3D(std::nanf(""), -20, 0)});
  segments.push_back({POINT3D(0, 20, 0), POINT3D(0, -INFINITY, 0)});
  const auto SameBits = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  Collision one;
  int crossings = 0;
  int lineHits = 0;
  for (const auto& [a, b] : segments) {
    std::vector<std::pair<const TPOLY*, POINT3D>> want;
    for (int i = 0; i < piece.piece.m_nObstacleMany; ++i) {
      const TPOLY& poly = piece.piece.m_paObstacle[i];
      const POINT3D v[3] = {piece.piece.m_paVertex[poly.v0].Point(), piece.piece.m_paVertex[poly.v1].Point(),
                            piece.piece.m_paVertex[poly.v2].Point()};
      const POINT3D* tri[3] = {&v[0], &v[1], &v[2]};
      POINT3D cross;
      if (one.IsCrossTriVect(a, b, tri, poly.normal.Point(), &cross)) want.push_back({&poly, cross});
    }
    piece.piece.CheckCollision(&a, &b);
    std::vector<Colobstacle> hits = ReadHits(&piece.piece);
    std::sort(hits.begin(), hits.end(), [](const Colobstacle& x, const Colobstacle& y) { return x.m_Poly < y.m_Poly; });
    ASSERT_EQ(hits.size(), want.size());
    for (std::size_t k = 0; k < hits.size(); ++k) {
      EXPECT_EQ(hits[k].m_Poly, want[k].first);
      const POINT3D &got = hits[k].m_CrossPos, &w = want[k].second;
      EXPECT_TRUE(SameBits(got.x, w.x) && SameBits(got.y, w.y) && SameBits(got.z, w.z));
    }
    crossings += static_cast<int>(want.size());
    for (const auto& w : want) lineHits += w.first->id == 10 ? 1 : 0;
  }
  EXPECT_GT(crossings, 400);  // the segments do cross
  EXPECT_GT(lineHits, 100);   // the line is hit far from itself
}

// Height: under (25, 0, 25) lie floors 50 and 150 below, a down-facing
// roof 10 below, a floor 0.5 above, a wall with a vertical edge and a
// triangle that is a line in plan view through the point.
class HeightTest : public topo_test::HeapTest {
 protected:
  static tools::TopoPiece Piece() {
    tools::TopoPiece p = Box(0, -200, 0, 100, 100, 100);
    AddQuad(p, 0, 0, 100, 100, -50, true, 1);
    AddQuad(p, 0, 0, 100, 100, -150, true, 3);
    AddQuad(p, 0, 0, 100, 100, -10, false, 5);
    AddQuad(p, 0, 0, 100, 100, 0.5f, true, 7);
    const uint16_t w0 = p.AddVertex(25, -100, 0), w1 = p.AddVertex(25, 100, 0), w2 = p.AddVertex(25, -100, 100);
    p.AddObstacle(w0, w1, w2, 9);
    const uint16_t s0 = p.AddVertex(0, -100, 0), s1 = p.AddVertex(100, 0, 100), s2 = p.AddVertex(50, 60, 50);
    p.AddObstacle(s0, s1, s2, 10);
    return p;
  }
  LonePiece h{Piece()};
};

TEST_F(HeightTest, ProbeFindsUpFacingPlanesBelowOrAtThePoint) {
  const POINT3D p(25, 0, 25);
  h.piece.CheckHeight(&p);
  h.piece.BeginHeightInfoIterator();
  Colobstacle hit;
  ASSERT_TRUE(h.piece.LetHeightInfo(&hit));
  EXPECT_EQ(hit.m_Poly->id, 1);  // the floor 50 below
  EXPECT_FLOAT_EQ(hit.m_CrossPos.y, -50.0f);
  EXPECT_FLOAT_EQ(hit.m_fDistance, 50.0f);
  EXPECT_TRUE(hit.m_bIsOnGround);
  EXPECT_FLOAT_EQ(hit.m_PrePos.y, 0.0f);
  EXPECT_FLOAT_EQ(hit.m_PostPos.y, -100.0f);
  EXPECT_EQ(hit.m_lpTopography, &h.piece);
  ASSERT_TRUE(h.piece.LetHeightInfo(&hit));
  EXPECT_FLOAT_EQ(hit.m_CrossPos.y, -150.0f);
  EXPECT_FLOAT_EQ(hit.m_fDistance, 150.0f);
  EXPECT_FALSE(hit.m_bIsOnGround);
  EXPECT_FALSE(h.piece.LetHeightInfo(&hit));
  for (const Colobstacle& c : ReadHits(&h.piece)) EXPECT_FALSE(std::isnan(c.m_CrossPos.y));
}

TEST_F(HeightTest, PlaneAtThePointCountsWithDistanceZeroAndTheToleranceAbove) {
  struct Case {
    float y;
    float nearest;
    unsigned hits;
  } cases[] = {
      {-50.0f, -50.0f, 2},         // exactly on the floor: distance 0
      {0.49995f, 0.5f, 3},         // the floor above within 0.0001
      {0.4998f, -50.0f, 2},        // 0.0002 below it: ignored
  };
  for (const Case& k : cases) {
    const POINT3D p(75, k.y, 75);
    h.piece.CheckHeight(&p);
    const std::vector<Colobstacle> hits = ReadHits(&h.piece);
    ASSERT_EQ(hits.size(), k.hits) << k.y;
    EXPECT_FLOAT_EQ(hits[0].m_CrossPos.y, k.nearest) << k.y;
    EXPECT_NEAR(hits[0].m_fDistance, std::fabs(k.y - k.nearest), 1e-4) << k.y;
  }
}

TEST_F(HeightTest, OutlineFootProbesWithTheCentreOffset) {
  tools::TwoPointOutline o(POINT3D(10, 0, 0), POINT3D(-10, 0, 0), POINT3D(0, -5, 0));
  o.SetGlobalPos(POINT3D(25, 5, 25));
  h.piece.CheckHeight(&o);
  const std::vector<Colobstacle> hits = ReadHits(&h.piece);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_FLOAT_EQ(hits[0].m_PrePos.y, 0.0f);  // from the foot point
  EXPECT_FLOAT_EQ(hits[0].m_Offset.y, 5.0f);
  EXPECT_FLOAT_EQ(hits[0].m_Offset.x, 0.0f);
}

TEST_F(HeightTest, ZeroNormalsGiveNoHitAndNoNaN) {
  tools::TopoPiece p = Box(0, -10, 0, 10, 10, 10);
  AddQuad(p, 0, 0, 10, 10, 0, true, 1);
  for (tools::TopoTriangle& t : p.obstacle) t.nx = t.ny = t.nz = 0.0f;
  LonePiece z(p);
  const POINT3D a(3, 5, 2), b(3, -5, 2);
  z.piece.CheckCollision(&a, &b);
  EXPECT_EQ(TopographyNormal::m_ObstacleSet.size(), 0u);
  z.piece.CheckHeight(&a);
  EXPECT_EQ(TopographyNormal::m_ObstacleSet.size(), 0u);
}

// More than 64 hits: the shared list takes a heap block, and the template
// library's release of heap-held static blocks gives it back.
TEST_F(HeightTest, SharedHitListIsEmptiedByReleaseVectorBlocks) {
  tools::TopoPiece stack = Box(0, 0, 0, 10, 100, 10);
  for (int i = 0; i < 70; ++i) AddQuad(stack, 0, 0, 10, 10, static_cast<float>(i), true, static_cast<uint16_t>(2 * i));
  LonePiece s(stack);
  const std::size_t before = Heap::InUse();
  const POINT3D p0(3, 100, 2), p1(3, -1, 2);
  s.piece.CheckCollision(&p0, &p1);
  ASSERT_EQ(TopographyNormal::m_ObstacleSet.size(), 70u);
  EXPECT_EQ(TopographyNormal::m_ObstacleSet.block_count(), 2u);
  EXPECT_GT(Heap::InUse(), before);
  // Sorted: nearest (the top floor) first.
  EXPECT_FLOAT_EQ(TopographyNormal::m_ObstacleSet[0].m_CrossPos.y, 69.0f);
  EXPECT_FLOAT_EQ(TopographyNormal::m_ObstacleSet[69].m_CrossPos.y, 0.0f);

  orvane::ReleaseVectorBlocks();
  EXPECT_EQ(TopographyNormal::m_ObstacleSet.size(), 0u);
  EXPECT_EQ(TopographyNormal::m_ObstacleSet.block_count(), 1u);
  EXPECT_EQ(Heap::InUse(), before);
  Colobstacle hit;
  s.piece.BeginCollisionInfoIterator();
  EXPECT_FALSE(s.piece.LetCollisionInfo(&hit));
}

TEST_F(HeightTest, IsContainIsClosedLowAndOpenHigh) {
  TopographyNormal& t = h.piece;  // box x 0..100, y −200..100, z 0..100
  struct Case {
    POINT3D p;
    bool in;
  } cases[] = {
      {POINT3D(0, -200, 0), true},     {POINT3D(99.99f, 99.99f, 99.99f), true}, {POINT3D(100, 0, 50), false},
      {POINT3D(50, 100, 50), false},   {POINT3D(50, 0, 100), false},            {POINT3D(-0.01f, 0, 50), false},
      {POINT3D(50, -200.01f, 50), false},
  };
  for (const Case& k : cases) EXPECT_EQ(t.IsContain(k.p), k.in) << k.p.x << " " << k.p.y << " " << k.p.z;
}

}  // namespace
