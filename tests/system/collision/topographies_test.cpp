// The topography octree and its creator: which pieces a point, a segment or
// an outline gets, the block check, and the sample disc's generated lake.
#include "system/collision/topographieshierarchicaldivide.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "lib/testoutline.h"
#include "lib/topographywriter.h"
#include "system/chunk.h"
#include "topography_fixture.h"

namespace {

using Set = TopographiesHierarchicalDivide;
using topo_test::Block;
using topo_test::Box;

// Box (0, 0, 0)-(100, 100, 100), the root with eight leaves.
tools::TopoOctree EightLeaves(const std::array<uint32_t, 8>& pieceOf, std::vector<tools::TopoPiece> pieces) {
  tools::TopoOctree t;
  t.min = {0, 0, 0};
  t.max = {100, 100, 100};
  t.nodes.push_back(tools::TopoNode::Inner({1, 2, 3, 4, 5, 6, 7, 8}));
  for (uint32_t k = 0; k < 8; ++k) t.nodes.push_back(tools::TopoNode::Leaf(pieceOf[k]));
  t.pieces = std::move(pieces);
  return t;
}

// Two pieces over the low and high x halves whose boxes overlap by 10 on
// each side of the mid plane.
tools::TopoOctree TwoHalves() {
  return EightLeaves({0, 1, 0, 1, 0, 1, 0, 1}, {Box(0, 0, 0, 60, 100, 100), Box(40, 0, 0, 100, 100, 100)});
}

// One piece per octant, each box its cell.
tools::TopoOctree EightCells() {
  std::vector<tools::TopoPiece> pieces;
  for (uint32_t k = 0; k < 8; ++k) {
    const float x = (k & 1) ? 50.0f : 0.0f, y = (k & 2) ? 50.0f : 0.0f, z = (k & 4) ? 50.0f : 0.0f;
    pieces.push_back(Box(x, y, z, x + 50, y + 50, z + 50));
  }
  return EightLeaves({0, 1, 2, 3, 4, 5, 6, 7}, std::move(pieces));
}

class OctreeTest : public topo_test::HeapTest {
 protected:
  Set* Make(const tools::TopoOctree& t) {
    blocks.emplace_back(std::make_unique<Block>(tools::WriteOctreeBlock(t)));
    const Block& b = *blocks.back();
    Topographies* made = TopographiesHierarchicalDivideCreator().CreateTopographies(b.words(), b.size);
    EXPECT_NE(made, nullptr);
    return static_cast<Set*>(made);
  }
  // The chain from head, every piece as its index in the set.
  static std::vector<int> Chain(const Set* set, const Topography* head) {
    std::vector<int> out;
    for (const Topography* t = head; t != nullptr && out.size() < 20; t = t->m_lpNext) {
      int index = -1;
      for (unsigned int k = 0; k < set->m_TopographyVector.size(); ++k) {
        if (set->m_TopographyVector[k] == t) index = static_cast<int>(k);
      }
      out.push_back(index);
    }
    return out;
  }
  // Leaves every piece's link pointing somewhere, so a query must rewrite it.
  static void Scramble(Set* set) {
    const unsigned int n = set->m_TopographyVector.size();
    for (unsigned int k = 0; k < n; ++k) set->m_TopographyVector[k]->m_lpNext = set->m_TopographyVector[(k + 1) % n];
  }
  void TearDown() override {
    for (Set* s : sets) Topographies::Destroy(s);
    sets.clear();
    HeapTest::TearDown();
  }
  std::vector<std::unique_ptr<Block>> blocks;
  std::vector<Set*> sets;
};

TEST_F(OctreeTest, OnePieceComesWithANullLink) {
  tools::TopoOctree t;
  t.min = {0, 0, 0};
  t.max = {10, 10, 10};
  t.nodes.push_back(tools::TopoNode::Leaf(0));
  t.pieces.push_back(Box(0, 0, 0, 10, 10, 10));
  Set* set = sets.emplace_back(Make(t));
  Topography* piece = set->m_TopographyVector[0];
  const POINT3D a(1, 1, 1), b(9, 9, 9);
  piece->m_lpNext = piece;
  EXPECT_EQ(set->GetCurrentTopographySub(a), piece);
  EXPECT_EQ(piece->m_lpNext, piece);  // left as it was
  EXPECT_EQ(set->GetCurrentTopography(&a), piece);
  EXPECT_EQ(piece->m_lpNext, nullptr);
  piece->m_lpNext = piece;
  EXPECT_EQ(Chain(set, set->GetCurrentTopography(&a, &b)), std::vector<int>{0});
  tools::TwoPointOutline o;
  piece->m_lpNext = piece;
  EXPECT_EQ(Chain(set, set->GetCurrentTopography(&o)), std::vector<int>{0});
}

TEST_F(OctreeTest, SegmentsGetTheirPieceOrAChain) {
  Set* set = sets.emplace_back(Make(TwoHalves()));
  struct Case {
    const char* what;
    POINT3D p0, p1;
    std::vector<int> chain;
  } cases[] = {
      {"inside one cell", POINT3D(10, 10, 10), POINT3D(20, 20, 20), {0}},
      {"end absorbed by the start piece's box", POINT3D(10, 10, 10), POINT3D(55, 10, 10), {0}},
      {"end beyond the start piece's box", POINT3D(10, 10, 10), POINT3D(80, 10, 10), {0, 1}},
      {"the other way", POINT3D(80, 10, 10), POINT3D(10, 10, 10), {1, 0}},
      {"equal counts: the first piece absorbs", POINT3D(45, 10, 10), POINT3D(58, 90, 90), {0}},
      {"mid plane falls low", POINT3D(50, 10, 10), POINT3D(50, 90, 90), {0}},
      {"just past the mid plane", POINT3D(50.01f, 10, 10), POINT3D(50.01f, 90, 90), {1}},
      {"outside the box, each side", POINT3D(-30, 10, 10), POINT3D(130, -10, 200), {0, 1}},
  };
  for (const Case& k : cases) {
    Scramble(set);
    EXPECT_EQ(Chain(set, set->GetCurrentTopography(&k.p0, &k.p1)), k.chain) << k.what;
  }
}

TEST_F(OctreeTest, OutlineSweepsCountFourPointsAndTheMajorityWins) {
  Set* set = sets.emplace_back(Make(TwoHalves()));
  tools::TwoPointOutline o(POINT3D(0, 0, 0), POINT3D(0, 0, 0), POINT3D(0, 0, 0));
  auto sweep = [&](float pre0, float post0, float pre1, float post1) {
    o.m_OutlinePoint[0].m_GlobalPrePos = POINT3D(pre0, 10, 10);
    o.m_OutlinePoint[0].m_GlobalPos = POINT3D(post0, 10, 10);
    o.m_OutlinePoint[1].m_GlobalPrePos = POINT3D(pre1, 10, 10);
    o.m_OutlinePoint[1].m_GlobalPos = POINT3D(post1, 10, 10);
    // The foot point is never consulted.
    o.m_FootPoint.m_GlobalPos = POINT3D(5, 5, 5);
    Scramble(set);
    return Chain(set, set->GetCurrentTopography(&o));
  };
  // Three points in piece 1; the fourth (45, in piece 0's cell) lies in
  // piece 1's box: piece 1 alone.
  EXPECT_EQ(sweep(45, 70, 60, 80), std::vector<int>{1});
  // The fourth at 30 is outside piece 1's box: a chain, the first point's
  // piece at the head.
  EXPECT_EQ(sweep(30, 70, 60, 80), (std::vector<int>{0, 1}));
  EXPECT_EQ(sweep(70, 30, 60, 80), (std::vector<int>{1, 0}));
  EXPECT_EQ(sweep(10, 20, 30, 5), std::vector<int>{0});
}

TEST_F(OctreeTest, ExtraAreaFlagChainsCrossedLeavesOnce) {
  Set* set = sets.emplace_back(Make(EightCells()));
  const POINT3D a(10, 10, 10), out(150, 10, 110), in(80, 10, 80), low(-50, 10, 10);
  EXPECT_FALSE(set->m_bEnableCheckAnothorArea);
  Scramble(set);
  EXPECT_EQ(Chain(set, set->GetCurrentTopography(&a, &out)), (std::vector<int>{0, 5}));
  set->m_bEnableCheckAnothorArea = 1;
  // Leaving the box through cells 0, 1 and 5: piece 1 goes behind the
  // chain, the end pieces are not added twice.
  Scramble(set);
  EXPECT_EQ(Chain(set, set->GetCurrentTopography(&a, &out)), (std::vector<int>{0, 5, 1}));
  // Inside the box the root cell is not crossed: nothing extra.
  Scramble(set);
  EXPECT_EQ(Chain(set, set->GetCurrentTopography(&a, &in)), (std::vector<int>{0, 5}));
  // Both ends in one piece: no crossed leaves are looked for.
  Scramble(set);
  EXPECT_EQ(Chain(set, set->GetCurrentTopography(&a, &low)), std::vector<int>{0});
  // An outline: the same through its sweeps.
  tools::TwoPointOutline o;
  o.m_OutlinePoint[0].m_GlobalPrePos = a;
  o.m_OutlinePoint[0].m_GlobalPos = out;
  o.m_OutlinePoint[1].m_GlobalPrePos = a;
  o.m_OutlinePoint[1].m_GlobalPos = a;
  Scramble(set);
  EXPECT_EQ(Chain(set, set->GetCurrentTopography(&o)), (std::vector<int>{0, 5, 1}));

  // The crossed leaves themselves: a piece comes once per cell it names.
  Set* halves = sets.emplace_back(Make(TwoHalves()));
  Set::PieceVector extras;
  halves->CheckAddTopography(POINT3D(10, 10, 10), POINT3D(10, 150, 10), extras);
  ASSERT_EQ(extras.size(), 2u);
  EXPECT_EQ(extras[0], halves->m_TopographyVector[0]);
  EXPECT_EQ(extras[1], halves->m_TopographyVector[0]);
}

// An outline of n sweeping points, all swept from pre to post.
class ManyPointOutline : public Outline {
 public:
  ManyPointOutline(unsigned int n, const POINT3D& pre, const POINT3D& post) : m_Points(n) {
    for (OutlinePoint& p : m_Points) {
      p.m_GlobalPrePos = pre;
      p.m_GlobalPos = post;
    }
  }
  void BeginIterator() override { m_nCounter = 0; }
  OutlinePoint* GetNextOutlinePoint() override {
    return m_nCounter < m_Points.size() ? &m_Points[m_nCounter++] : nullptr;
  }
  OutlinePoint* GetNextFootOutlinePoint() override { return nullptr; }
  void SetGlobalPos(const POINT3D&) override {}
  void Pass() override {}

 private:
  std::vector<OutlinePoint> m_Points;
  std::size_t m_nCounter = 0;
};

TEST_F(OctreeTest, QueriesGiveBackTheirRoomAndForgetEachOther) {
  Set* set = sets.emplace_back(Make(TwoHalves()));
  const std::size_t inUse = Heap::InUse();
  // 40 sweeps are 80 tested points, more than a vector holds without a block
  // from the heap; half in each piece's cell and box, so a chain.
  ManyPointOutline across(40, POINT3D(30, 10, 10), POINT3D(70, 10, 10));
  ManyPointOutline back(40, POINT3D(70, 10, 10), POINT3D(30, 10, 10));
  const POINT3D a(10, 10, 10), b(20, 20, 20), c(80, 10, 10);
  for (int round = 0; round < 2; ++round) {
    Scramble(set);
    EXPECT_EQ(Chain(set, set->GetCurrentTopography(&across)), (std::vector<int>{0, 1})) << round;
    EXPECT_EQ(Heap::InUse(), inUse) << "a query keeps no block of the heap, round " << round;
    // A small query after a large one sees its own points alone.
    Scramble(set);
    EXPECT_EQ(Chain(set, set->GetCurrentTopography(&a, &b)), std::vector<int>{0}) << round;
    Scramble(set);
    EXPECT_EQ(Chain(set, set->GetCurrentTopography(&back)), (std::vector<int>{1, 0})) << round;
    Scramble(set);
    EXPECT_EQ(Chain(set, set->GetCurrentTopography(&c, &c)), std::vector<int>{1}) << round;
    EXPECT_EQ(Heap::InUse(), inUse) << round;
  }
}

TEST_F(OctreeTest, PointsOutsideTheBoxGoToTheOctantOnTheirSide) {
  Set* set = sets.emplace_back(Make(EightCells()));
  const POINT3D below(-10, -10, -10), above(200, 200, 200), xOnly(200, -5, 20);
  EXPECT_EQ(set->GetCurrentTopography(&below), set->m_TopographyVector[0]);
  EXPECT_EQ(set->GetCurrentTopography(&above), set->m_TopographyVector[7]);
  EXPECT_EQ(set->GetCurrentTopography(&xOnly), set->m_TopographyVector[1]);
}

TEST(OctreeCellTest, SegmentAgainstACell) {
  const POINT3D lo(0, 0, 0), hi(10, 10, 10);
  struct Case {
    POINT3D p0, p1;
    bool crosses;
  } cases[] = {
      {POINT3D(2, 2, 2), POINT3D(8, 8, 8), false},      // wholly inside
      {POINT3D(20, 2, 2), POINT3D(30, 8, 8), false},    // wholly outside
      {POINT3D(5, 5, 5), POINT3D(5, 5, 15), true},      // out through z max
      {POINT3D(-5, 5, 5), POINT3D(15, 5, 5), true},     // through both x faces
      {POINT3D(-5, 10, 5), POINT3D(5, 10, 5), true},    // along the top face, edge included
      {POINT3D(-5, 11, 5), POINT3D(5, 11, 5), false},   // just above it
      {POINT3D(5, 5, 0), POINT3D(5, 5, -3), true},      // starting on a face, leaving
      {POINT3D(5, 5, 0), POINT3D(5, 5, 3), false},      // starting on a face, going in
  };
  for (const Case& k : cases) {
    EXPECT_EQ(Set::JudgeCrossLineBlock(lo, hi, k.p0, k.p1), k.crosses) << k.p0.x << "," << k.p0.y << "," << k.p0.z;
  }
}

TEST_F(OctreeTest, ChainAppendAndCounting) {
  Set* set = sets.emplace_back(Make(EightCells()));
  Topography* p[3] = {set->m_TopographyVector[0], set->m_TopographyVector[1], set->m_TopographyVector[2]};
  p[0]->m_lpNext = nullptr;
  p[1]->m_lpNext = nullptr;
  EXPECT_FALSE(set->SetCheckNextTopography(p[0], p[0]));
  EXPECT_TRUE(set->SetCheckNextTopography(p[0], p[1]));
  EXPECT_FALSE(set->SetCheckNextTopography(p[0], p[1]));
  EXPECT_EQ(p[0]->m_lpNext, p[1]);
  EXPECT_EQ(p[1]->m_lpNext, nullptr);

  Set::PointVector points;
  for (Topography* t : {p[2], p[0], p[2], p[1], p[0], p[2]}) {
    Set::TOPOGRAPHY_POINT tp;
    tp.topography = t;
    points.push_back(tp);
  }
  Set::CountVector counts;
  Set::CalcTopographyCountVector(points, counts);
  ASSERT_EQ(counts.size(), 3u);
  EXPECT_EQ(counts[0].topography, p[2]);
  EXPECT_EQ(counts[0].counter, 3);
  EXPECT_EQ(counts[1].topography, p[0]);
  EXPECT_EQ(counts[1].counter, 2);
  EXPECT_EQ(counts[2].counter, 1);
}

// The creator checks the whole block first.
class CreatorTest : public OctreeTest {};

TEST_F(CreatorTest, ReadsExactlyTheHeaderAndTheAnnouncedPieces) {
  const tools::TopoOctree lake = tools::SampleLake();
  tools::Bytes bytes = tools::WriteOctreeBlock(lake);
  const std::size_t used = bytes.size();
  // Data behind the pieces that would fail any check.
  bytes.insert(bytes.end(), 64, 0xFF);
  Block b(bytes);
  TopographiesHierarchicalDivideCreator creator;
  Topographies* made = creator.CreateTopographies(b.words(), b.size);
  ASSERT_NE(made, nullptr);
  Set* set = sets.emplace_back(static_cast<Set*>(made));
  EXPECT_TRUE(creator.GetLastCheck().ok());
  EXPECT_EQ(set->GetTopographyMany(), 13u);
  EXPECT_EQ(set->GetDivideNum(), 57u);
  ASSERT_EQ(set->m_TopographyVector.size(), 13u);
  EXPECT_FLOAT_EQ(set->m_BoundingBox[0].y, -256.0f);
  EXPECT_FLOAT_EQ(set->m_BoundingBox[1].x, 1024.0f);
  // Every piece points into its own record; the last ends where the
  // announced data ends.
  for (unsigned int k = 0; k < 13; ++k) {
    const auto* piece = static_cast<const TopographyNormal*>(set->m_TopographyVector[k]);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(piece->m_paVertex), b.data.get() + lake.PieceOffset(k) + 28) << k;
    EXPECT_EQ(piece->m_nObstacleMany, static_cast<int>(lake.pieces[k].obstacle.size())) << k;
    EXPECT_EQ(piece->m_nGroundMany, 2) << k;
  }
  const auto* last = static_cast<const TopographyNormal*>(set->m_TopographyVector[12]);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(last->m_paObstacle + last->m_nObstacleMany), b.data.get() + used);
  std::size_t checked = 0;
  EXPECT_TRUE(CheckTopographyOctreeBlock(b.data.get(), b.size, &checked).ok());
  EXPECT_EQ(checked, used);
}

TEST_F(CreatorTest, BrokenBlocksGiveNoSetAndOneMessageNamingTheFault) {
  const std::vector<tools::BrokenTopography> broken = tools::BrokenLakeBlocks();
  ASSERT_GE(broken.size(), 15u);
  for (const tools::BrokenTopography& v : broken) {
    Block b(v.block);
    TopographiesHierarchicalDivideCreator creator;
    testing::internal::CaptureStderr();
    Topographies* made = creator.CreateTopographies(b.words(), b.size);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(made, nullptr) << v.name;
    Topographies::Destroy(made);
    EXPECT_EQ(creator.GetLastCheck().fault, v.fault) << v.name << ": " << err;
    EXPECT_NE(err.find(TopographyFaultName(v.fault)), std::string::npos) << v.name << ": " << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << v.name;
    EXPECT_EQ(Heap::InUse(), 0u) << v.name;
  }
  // A misaligned block and no block at all.
  tools::Bytes lake = tools::SampleLakeBlock();
  lake.insert(lake.begin(), 2, 0);
  Block shifted(lake);
  TopographiesHierarchicalDivideCreator creator;
  testing::internal::CaptureStderr();
  EXPECT_EQ(creator.CreateTopographies(reinterpret_cast<const unsigned int*>(shifted.data.get() + 2), shifted.size - 2),
            nullptr);
  EXPECT_EQ(creator.CreateTopographies(nullptr, 100), nullptr);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(creator.GetLastCheck().fault, TopographyFault::kHeaderPastBlock);
  EXPECT_EQ(CheckTopographyOctreeBlock(shifted.data.get() + 2, shifted.size - 2).fault, TopographyFault::kMisaligned);
}

TEST_F(CreatorTest, SetsWithoutPiecesOrNodesAnswerNull) {
  tools::TopoOctree empty;
  empty.max = {10, 10, 10};
  Set* none = sets.emplace_back(Make(empty));
  ASSERT_NE(none, nullptr);
  EXPECT_EQ(none->GetTopographyMany(), 0u);
  const POINT3D a(1, 1, 1), b(5, 5, 5);
  tools::TwoPointOutline o;
  EXPECT_EQ(none->GetCurrentTopography(&a), nullptr);
  EXPECT_EQ(none->GetCurrentTopography(&a, &b), nullptr);
  EXPECT_EQ(none->GetCurrentTopography(&o), nullptr);

  // A set whose leaves name pieces it was never given.
  tools::Bytes halves = tools::WriteOctreeBlock(TwoHalves());
  Block hb(halves);
  const unsigned int* cursor = hb.words();
  TopographiesHierarchicalDivideCreator creator;
  Set* bare = sets.emplace_back(static_cast<Set*>(creator.MakeTopographies(&cursor)));
  EXPECT_EQ(bare->GetDivideNum(), 9u);
  EXPECT_EQ(bare->GetCurrentTopography(&a), nullptr);
  EXPECT_EQ(bare->GetCurrentTopography(&a, &b), nullptr);
  EXPECT_EQ(bare->GetCurrentTopography(&o), nullptr);

  // A cyclic node table read without the creator's check is dropped:
  // queries answer null instead of walking in circles.
  for (const tools::BrokenTopography& v : tools::BrokenLakeBlocks()) {
    if (v.fault != TopographyFault::kNodeReachedTwice) continue;
    Block cb(v.block);
    const unsigned int* c = cb.words();
    Set* cyclic = sets.emplace_back(static_cast<Set*>(creator.MakeTopographies(&c)));
    EXPECT_EQ(cyclic->GetDivideNum(), 0u) << v.name;
    EXPECT_EQ(cyclic->GetCurrentTopography(&a), nullptr) << v.name;
    cyclic->m_bEnableCheckAnothorArea = 1;
    EXPECT_EQ(cyclic->GetCurrentTopography(&a, &b), nullptr) << v.name;
  }
}

// The generated lake, read from its chunk file as a scene would.
class LakeTest : public OctreeTest {
 protected:
  void SetUp() override {
    OctreeTest::SetUp();
    file = tools::LakeTopographyChunk();
    Chunk chunk(file.data(), static_cast<uint32_t>(file.size()));
    ASSERT_TRUE(chunk.Analize());
    Chunk::ChunkBlock block;
    ASSERT_TRUE(chunk.Query(tools::kLakeTopographyLabel, &block));
    lake = static_cast<Set*>(TopographiesHierarchicalDivideCreator().CreateTopographies(
        reinterpret_cast<const unsigned int*>(block.m_lpbyData), block.m_nSize));
    ASSERT_NE(lake, nullptr);
    sets.push_back(lake);
  }
  // The nearest hit of a segment, through the piece chain of the set.
  bool First(const POINT3D& p0, const POINT3D& p1, Colobstacle* hit) {
    Topography* head = lake->GetCurrentTopography(&p0, &p1);
    if (head == nullptr) return false;
    head->CheckCollision(&p0, &p1);
    head->BeginCollisionInfoIterator();
    return head->LetCollisionInfo(hit);
  }
  bool Height(const POINT3D& p, Colobstacle* hit) {
    Topography* head = lake->GetCurrentTopography(&p);
    if (head == nullptr) return false;
    head->CheckHeight(&p);
    head->BeginHeightInfoIterator();
    return head->LetHeightInfo(hit);
  }
  tools::Bytes file;
  Set* lake = nullptr;
};

TEST_F(LakeTest, EveryPlaceHasOneBedUnderItThatSegmentAndProbeAgreeOn) {
  int banks = 0;
  for (float x = 7.0f; x < 1024.0f; x += 37.0f) {
    for (float z = 3.0f; z < 1024.0f; z += 41.0f) {
      if (x > 780 && x < 920 && z > 90 && z < 170) continue;  // under the dock
      Colobstacle down, probe;
      ASSERT_TRUE(First(POINT3D(x, 100, z), POINT3D(x, -300, z), &down)) << x << "," << z;
      ASSERT_TRUE(Height(POINT3D(x, 100, z), &probe)) << x << "," << z;
      EXPECT_NEAR(down.m_CrossPos.y, probe.m_CrossPos.y, 1e-3f) << x << "," << z;
      EXPECT_TRUE(down.m_Poly->id == tools::kTopoIdFloor || down.m_Poly->id == tools::kTopoIdBank);
      banks += down.m_Poly->id == tools::kTopoIdBank;
      // The crossing lies on the triangle's plane.
      const TPOLY& t = *probe.m_Poly;
      const POINT3D& v0 = probe.m_aVertexes[0];
      const float d = t.normal.x * (probe.m_CrossPos.x - v0.x) + t.normal.y * (probe.m_CrossPos.y - v0.y) +
                      t.normal.z * (probe.m_CrossPos.z - v0.z);
      EXPECT_NEAR(d, 0.0f, 1e-3f);
      EXPECT_NEAR(std::sqrt(t.normal.x * t.normal.x + t.normal.y * t.normal.y + t.normal.z * t.normal.z), 1.0f, 1e-5f);
      EXPECT_GT(t.normal.y, 0.0f);
    }
  }
  EXPECT_GT(banks, 20);
}

TEST_F(LakeTest, TheWallStopsASidewaysSweepButNotAProbe) {
  Colobstacle hit;
  ASSERT_TRUE(First(POINT3D(600, -100, 600), POINT3D(700, -100, 600), &hit));
  EXPECT_EQ(hit.m_Poly->id, tools::kTopoIdWall);
  EXPECT_FLOAT_EQ(hit.m_CrossPos.x, 640.0f);
  EXPECT_FLOAT_EQ(hit.m_fDistance, 40.0f);
  ASSERT_TRUE(Height(POINT3D(640, 0, 600), &hit));
  EXPECT_NE(hit.m_Poly->id, tools::kTopoIdWall);
  EXPECT_FALSE(std::isnan(hit.m_CrossPos.y));
}

TEST_F(LakeTest, TheDockIsHitFromBelowAndNotFoundByTheProbe) {
  Colobstacle hit;
  ASSERT_TRUE(First(POINT3D(850, 0, 130), POINT3D(850, 20, 130), &hit));
  EXPECT_EQ(hit.m_Poly->id, tools::kTopoIdDock);
  EXPECT_FLOAT_EQ(hit.m_CrossPos.y, 10.0f);
  ASSERT_TRUE(Height(POINT3D(850, 30, 130), &hit));
  EXPECT_NE(hit.m_Poly->id, tools::kTopoIdDock);
  EXPECT_LT(hit.m_CrossPos.y, -100.0f);
}

TEST_F(LakeTest, PiecesSpanSeveralCellsAndSweepsAcrossColumnsChainThem) {
  const POINT3D low(100, -200, 100), high(100, 200, 100), far(400, 0, 400);
  Topography* quarter = lake->m_TopographyVector[0];
  EXPECT_EQ(lake->GetCurrentTopography(&low), quarter);
  EXPECT_EQ(lake->GetCurrentTopography(&high), quarter);
  EXPECT_EQ(lake->GetCurrentTopography(&far), quarter);
  // An outline crossing from column 0 into column 1 at z 600 and down
  // through the bed: both columns' pieces, the nearest hit first.
  tools::TwoPointOutline o(POINT3D(4, 0, 0), POINT3D(-4, 0, 0), POINT3D(0, -2, 0));
  o.SetGlobalPos(POINT3D(250, 50, 600));
  o.Pass();
  o.SetGlobalPos(POINT3D(262, -250, 600));
  Topography* head = lake->GetCurrentTopography(&o);
  ASSERT_NE(head, nullptr);
  ASSERT_NE(head->m_lpNext, nullptr);
  EXPECT_EQ(head->m_lpNext->m_lpNext, nullptr);
  head->CheckCollision(&o);
  const std::vector<Colobstacle> hits = topo_test::ReadHits(head);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_LE(hits[0].m_fDistance, hits[1].m_fDistance);
  EXPECT_NE(hits[0].m_lpTopography, hits[1].m_lpTopography);
}

}  // namespace
