/*
 * Serializes lake topography and generates the sample lake used as a test and fuzz subject. A
 * TopoPiece collects vertices and two triangle lists; an octree block holds a header, a node table
 * and then the piece records, with leaves naming pieces by index. SampleLake builds such a set
 * from a height formula, and BrokenLakeBlocks writes it once and patches one fault into each copy.
 * Those patches locate their targets through NodeOffset, PieceOffset and the record sizes, so a
 * change to the layout must be made in the writers and the offset arithmetic together.
 */
#include "lib/topographywriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "lib/chunkwriter.h"

namespace tools {

namespace {

// Writes a count word and then 28 bytes per triangle. An empty list still writes its zero count,
// which the size formula includes.
void AppendTriangles(Bytes& out, const std::vector<TopoTriangle>& list) {
  PutU32(out, out.size(), static_cast<uint32_t>(list.size()));
  for (const TopoTriangle& t : list) {
    // Taken once per triangle, before the writes below lengthen the buffer; the field offsets are
    // relative to this start.
    const std::size_t at = out.size();
    PutU16(out, at + 0, t.v0);
    PutU16(out, at + 2, t.v1);
    PutU16(out, at + 4, t.v2);
    PutU16(out, at + 6, t.id);
    PutU32(out, at + 8, t.reserved);
    PutF32(out, at + 12, t.nx);
    PutF32(out, at + 16, t.ny);
    PutF32(out, at + 20, t.nz);
    PutF32(out, at + 24, t.nw);
  }
}

// Shared body of both record forms. Corners a and b take bytes 0 to 23, the vertex count is at 24
// and the vertices start at 28, 20 bytes each; BrokenLakeBlocks relies on these offsets.
Bytes WriteRecord(const TopoPiece& piece, bool unreadWords) {
  Bytes out;
  for (int i = 0; i < 3; ++i) PutF32(out, 4 * static_cast<std::size_t>(i), piece.a[static_cast<std::size_t>(i)]);
  for (int i = 0; i < 3; ++i) PutF32(out, 12 + 4 * static_cast<std::size_t>(i), piece.b[static_cast<std::size_t>(i)]);
  PutU32(out, 24, static_cast<uint32_t>(piece.vertices.size()));
  for (const TopoVertex& v : piece.vertices) {
    const std::size_t at = out.size();
    PutU32(out, at, v.reserved);
    PutF32(out, at + 4, v.x);
    PutF32(out, at + 8, v.y);
    PutF32(out, at + 12, v.z);
    PutF32(out, at + 16, v.w);
  }
  // These two words make the stand-alone record 8 bytes longer than the octree form and shift both
  // triangle lists by that much.
  if (unreadWords) {
    PutU32(out, out.size(), kTopoVertexEndWords[0]);
    PutU32(out, out.size(), kTopoVertexEndWords[1]);
  }
  AppendTriangles(out, piece.ground);
  AppendTriangles(out, piece.obstacle);
  return out;
}

}  // namespace

// Returns the new vertex's index, which is also stored in its reserved word. Indices are 16 bits
// wide, so a piece must stay within 65536 vertices or the returned index wraps.
uint16_t TopoPiece::AddVertex(float x, float y, float z) {
  TopoVertex v;
  v.x = x;
  v.y = y;
  v.z = z;
  v.reserved = static_cast<uint32_t>(vertices.size());
  vertices.push_back(v);
  return static_cast<uint16_t>(vertices.size() - 1);
}

// Computes the unit normal as (p1 - p0) × (p2 - p0), so the vertex order decides which way the
// triangle faces. With p0 at the origin, p1 = (0, 0, 64) and p2 = (64, 0, 0), ny is 4096 before
// scaling and the face points up. The triangle is returned, not added to a list, and an index past
// the vertices throws std::out_of_range.
TopoTriangle TopoPiece::Triangle(uint16_t i0, uint16_t i1, uint16_t i2, uint16_t id) const {
  const TopoVertex& p0 = vertices.at(i0);
  const TopoVertex& p1 = vertices.at(i1);
  const TopoVertex& p2 = vertices.at(i2);
  const double ax = double{p1.x} - p0.x, ay = double{p1.y} - p0.y, az = double{p1.z} - p0.z;
  const double bx = double{p2.x} - p0.x, by = double{p2.y} - p0.y, bz = double{p2.z} - p0.z;
  double nx = ay * bz - az * by;
  double ny = az * bx - ax * bz;
  double nz = ax * by - ay * bx;
  const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
  // A triangle without area keeps a zero normal; dividing by its length would write NaN into the
  // record.
  if (length > 0.0) {
    nx /= length;
    ny /= length;
    nz /= length;
  }
  TopoTriangle t;
  t.v0 = i0;
  t.v1 = i1;
  t.v2 = i2;
  t.id = id;
  t.nx = static_cast<float>(nx);
  t.ny = static_cast<float>(ny);
  t.nz = static_cast<float>(nz);
  return t;
}

std::size_t PieceRecordBytes(const TopoPiece& p) { return OctreePieceRecordBytes(p) + 8; }

// The 28 is two corners and the vertex count, and each 4 is a triangle count. A sample piece of 25
// vertices, 2 ground and 32 obstacle triangles takes 28 + 500 + 4 + 56 + 4 + 896 = 1488 bytes.
std::size_t OctreePieceRecordBytes(const TopoPiece& p) {
  return 28 + 20 * p.vertices.size() + 4 + 28 * p.ground.size() + 4 + 28 * p.obstacle.size();
}

Bytes WritePieceRecord(const TopoPiece& piece) { return WriteRecord(piece, true); }

Bytes WriteOctreePieceRecord(const TopoPiece& piece) { return WriteRecord(piece, false); }

// A leaf carries its piece index in the first word; several leaves may name the same piece, as the
// sample lake's do.
TopoNode TopoNode::Leaf(uint32_t piece) {
  TopoNode n;
  n.w[0] = piece;
  return n;
}

TopoNode TopoNode::Inner(const std::array<uint32_t, 8>& children) {
  TopoNode n;
  n.w = children;
  return n;
}

// The 36 is the tag, six box floats and two counts, and each node takes 32 bytes. Records vary in
// length, so the earlier ones are summed. In the sample lake, with 57 nodes, piece 0 starts at
// 1860 and piece 1 at 7156. A k past the last piece gives the end of the block.
std::size_t TopoOctree::PieceOffset(std::size_t k) const {
  std::size_t at = 36 + 32 * nodes.size();
  for (std::size_t i = 0; i < k && i < pieces.size(); ++i) at += OctreePieceRecordBytes(pieces[i]);
  return at;
}

// Writes the set as given, without checking child or piece indices, so the caller must supply a
// consistent tree.
Bytes WriteOctreeBlock(const TopoOctree& set) {
  Bytes out;
  PutU32(out, 0, kTopoSetTag);
  for (int i = 0; i < 3; ++i) PutF32(out, 4 + 4 * static_cast<std::size_t>(i), set.min[static_cast<std::size_t>(i)]);
  for (int i = 0; i < 3; ++i) PutF32(out, 16 + 4 * static_cast<std::size_t>(i), set.max[static_cast<std::size_t>(i)]);
  PutU32(out, 28, static_cast<uint32_t>(set.nodes.size()));
  PutU32(out, 32, static_cast<uint32_t>(set.pieces.size()));
  for (const TopoNode& n : set.nodes) {
    for (uint32_t w : n.w) PutU32(out, out.size(), w);
  }
  for (const TopoPiece& p : set.pieces) {
    const Bytes record = WriteOctreePieceRecord(p);
    out.insert(out.end(), record.begin(), record.end());
  }
  return out;
}

namespace {

constexpr float kLakeSize = 1024.0f;
constexpr float kLakeLow = -256.0f;
constexpr float kLakeHigh = 256.0f;
// Has to divide the 256 and 512 piece sizes evenly; otherwise the floor grid would stop short of
// the piece's far edges.
constexpr float kGrid = 64.0f;

// The bed's height: banks from +40 at the shore falling 2 per unit for the
// first 64, then down to about −150 at 128 from the shore, then a gently
// deepening, rippled bowl.
float BedHeight(float x, float z) {
  // Distance to the nearest of the four shores, which makes the banks the same on every side.
  const double d = std::min(std::min(double{x}, kLakeSize - double{x}), std::min(double{z}, kLakeSize - double{z}));
  double h;
  if (d <= 64.0) {
    // Gives 40 at the shore, 0 at d = 20 and -88 at d = 64, where the next slope takes over at the
    // same height.
    h = 40.0 - 2.0 * d;
  } else if (d <= 128.0) {
    h = -88.0 - (d - 64.0) * (62.0 / 64.0);
  } else {
    // At the centre, d = 512, the base is -226.8, and the ripple can take it no lower than -238.8,
    // which stays above the box's low side of -256.
    h = -150.0 - 0.2 * (d - 128.0) + 12.0 * std::sin(x / 97.0) * std::cos(z / 131.0);
  }
  return static_cast<float>(h);
}

// A floor grid over [x0, x1] × [z0, z1] with the lake's spacing.
void AddFloor(TopoPiece& piece, float x0, float z0, float x1, float z1) {
  // One more vertex than cells per side: a 512 side has 9 and a 256 side has 5.
  const int nx = static_cast<int>((x1 - x0) / kGrid) + 1;
  const int nz = static_cast<int>((z1 - z0) / kGrid) + 1;
  const auto first = static_cast<uint16_t>(piece.vertices.size());
  for (int j = 0; j < nz; ++j) {
    for (int i = 0; i < nx; ++i) {
      const float x = x0 + kGrid * static_cast<float>(i);
      const float z = z0 + kGrid * static_cast<float>(j);
      piece.AddVertex(x, BedHeight(x, z), z);
    }
  }
  // Vertices were added row by row in z, so in a 5-wide grid at(1, 2) is first + 11. Starting from
  // first keeps the indices right if the piece already had vertices.
  auto at = [&](int i, int j) { return static_cast<uint16_t>(first + j * nx + i); };
  for (int j = 0; j + 1 < nz; ++j) {
    for (int i = 0; i + 1 < nx; ++i) {
      // (v00, v01, v10) and (v10, v01, v11): both face up.
      const uint16_t tri[2][3] = {{at(i, j), at(i, j + 1), at(i + 1, j)},
                                  {at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)}};
      for (const auto& t : tri) {
        TopoTriangle tr = piece.Triangle(t[0], t[1], t[2], kTopoIdFloor);
        // ny is the cosine of the slope, so this picks faces steeper than 60 degrees. The shore
        // strip falls 2 per unit, giving ny of about 0.447 and the bank id; the next strip, at
        // about 0.72, remains floor.
        if (tr.ny < 0.5f) tr.id = kTopoIdBank;
        piece.obstacle.push_back(tr);
      }
    }
  }
  // The ground list: the column's corners as two coarse triangles.
  const uint16_t c00 = at(0, 0), c10 = at(nx - 1, 0), c01 = at(0, nz - 1), c11 = at(nx - 1, nz - 1);
  // Same winding as the fine grid, so these face up too. They join only the four corner heights,
  // so the ground surface ignores the ripples and slopes in between.
  piece.ground.push_back(piece.Triangle(c00, c01, c10, kTopoIdFloor));
  piece.ground.push_back(piece.Triangle(c10, c01, c11, kTopoIdFloor));
}

TopoPiece LakePiece(float x0, float z0, float x1, float z1, bool swapCorners) {
  TopoPiece p;
  p.a = {x0, kLakeLow, z0};
  p.b = {x1, kLakeHigh, z1};
  // Exchanges only the stored corners; the floor is still built from the unswapped bounds. With
  // some pieces swapped, a reader of the sample cannot count on a being the low corner.
  if (swapCorners) std::swap(p.a, p.b);
  AddFloor(p, x0, z0, x1, z1);
  return p;
}

}  // namespace

float SampleLakeBedHeight(float x, float z) { return BedHeight(x, z); }

TopoOctree SampleLake() {
  TopoOctree set;
  set.min = {0.0f, kLakeLow, 0.0f};
  set.max = {kLakeSize, kLakeHigh, kLakeSize};

  // Piece 0: the low-x, low-z quarter; then one piece per 256 column, row
  // by row in z, skipping that quarter.
  set.pieces.push_back(LakePiece(0.0f, 0.0f, 512.0f, 512.0f, false));
  // Maps a 256 column to its piece index. The four columns skipped below keep 0, which is the
  // index of the quarter piece covering them.
  uint32_t columnPiece[4][4] = {};
  for (int cz = 0; cz < 4; ++cz) {
    for (int cx = 0; cx < 4; ++cx) {
      if (cx < 2 && cz < 2) continue;
      // Read before the push, so it is the index the new piece will get: (2, 0) becomes 1 and (3,
      // 3) becomes 12. The parity test below swaps the corners of the even ones.
      columnPiece[cx][cz] = static_cast<uint32_t>(set.pieces.size());
      const float x0 = 256.0f * static_cast<float>(cx), z0 = 256.0f * static_cast<float>(cz);
      set.pieces.push_back(LakePiece(x0, z0, x0 + 256.0f, z0 + 256.0f, set.pieces.size() % 2 == 0));
    }
  }

  // The pier: a wall across x = 640 from the bed up above the water.
  {
    // The column spans 512 to 768 in both x and z, so the wall lies wholly inside this piece. The
    // reference stays valid because no piece is added after this point.
    TopoPiece& p = set.pieces[columnPiece[2][2]];
    const uint16_t a = p.AddVertex(640.0f, -250.0f, 560.0f);
    const uint16_t b = p.AddVertex(640.0f, -250.0f, 720.0f);
    const uint16_t c = p.AddVertex(640.0f, 20.0f, 720.0f);
    const uint16_t d = p.AddVertex(640.0f, 20.0f, 560.0f);
    p.AddObstacle(a, b, c, kTopoIdWall);
    p.AddObstacle(a, c, d, kTopoIdWall);
  }
  // The dock's underside at y = 10, wound to face down.
  {
    // Column (3, 0) spans x 768 to 1024 and z 0 to 256, which contains the whole dock.
    TopoPiece& p = set.pieces[columnPiece[3][0]];
    const uint16_t a = p.AddVertex(800.0f, 10.0f, 100.0f);
    const uint16_t b = p.AddVertex(900.0f, 10.0f, 100.0f);
    const uint16_t c = p.AddVertex(900.0f, 10.0f, 160.0f);
    const uint16_t d = p.AddVertex(800.0f, 10.0f, 160.0f);
    p.AddObstacle(a, b, c, kTopoIdDock);
    p.AddObstacle(a, c, d, kTopoIdDock);
  }

  // Root, its eight 512 cells, then the 256 cells of the six inner ones.
  set.nodes.resize(9);
  // Index of the next node to be appended. It must advance in step with the push_back below, as
  // children are numbered just before they are stored; the table ends at 9 + 6 × 8 = 57 nodes.
  uint32_t next = 9;
  std::array<uint32_t, 8> rootChildren{};
  for (uint32_t k = 0; k < 8; ++k) {
    rootChildren[k] = 1 + k;
    // Bit 0 of an octant number is the x half and bit 2 the z half. Bit 1, the y half, is ignored
    // because a piece spans the full height, so octants 0 and 2 both become leaves of piece 0.
    const uint32_t hx = k & 1u, hz = (k >> 2) & 1u;
    if (hx == 0 && hz == 0) {
      set.nodes[1 + k] = TopoNode::Leaf(0);
      continue;
    }
    std::array<uint32_t, 8> children{};
    for (uint32_t c = 0; c < 8; ++c) {
      children[c] = next++;
      // Combines the two levels' halves into a column: k = 5 with c = 4 gives cx = 2, cz = 3 and
      // so piece 11. Children that differ only in bit 1 name the same piece.
      const uint32_t cx = 2 * hx + (c & 1u), cz = 2 * hz + ((c >> 2) & 1u);
      set.nodes.push_back(TopoNode::Leaf(columnPiece[cx][cz]));
    }
    // Goes through the index, since the pushes above may have moved the node table.
    set.nodes[1 + k] = TopoNode::Inner(children);
  }
  set.nodes[0] = TopoNode::Inner(rootChildren);
  return set;
}

Bytes SampleLakeBlock() { return WriteOctreeBlock(SampleLake()); }

Bytes LakeTopographyChunk() { return ChunkWriter(16).Add(kLakeTopographyLabel, SampleLakeBlock()).Build(); }

std::vector<BrokenTopography> BrokenLakeBlocks() {
  const TopoOctree lake = SampleLake();
  const Bytes good = WriteOctreeBlock(lake);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<BrokenTopography> out;
  // Every variant starts from a fresh copy of the good block, so faults do not add up and each
  // name stands for one expected fault.
  auto variant = [&](const std::string& name, TopographyFault fault, auto&& change) {
    Bytes b = good;
    change(b);
    out.push_back({name, std::move(b), fault});
  };
  // Where things are: the root's first inner child (octant 1) and its
  // first leaf; piece 1's record and its first obstacle triangle.
  const std::size_t inner = lake.NodeOffset(2);
  // Node 9, a leaf of piece 1. The patches below use it both as a leaf to damage and as a child to
  // refer to twice.
  const uint32_t firstLeaf = lake.nodes[2].w[0];
  const std::size_t piece1 = lake.PieceOffset(1);
  const TopoPiece& p1 = lake.pieces[1];
  // Skips the record's head and its vertices to reach the ground count; the obstacle count follows
  // the ground triangles. Piece 1 has 25 vertices and 2 ground triangles, so these are at 7684 and
  // 7744.
  const std::size_t p1Ground = piece1 + 28 + 20 * p1.vertices.size();
  const std::size_t p1Obstacle = p1Ground + 4 + 28 * p1.ground.size();
  const uint32_t nodes = static_cast<uint32_t>(lake.nodes.size());
  const uint32_t pieces = static_cast<uint32_t>(lake.pieces.size());

  variant("header_cut", TopographyFault::kHeaderPastBlock, [](Bytes& b) { b.resize(20); });
  // Byte 20 is the y of the box's max corner.
  variant("box_nan", TopographyFault::kBoxNotFinite, [&](Bytes& b) { PutF32(b, 20, nan); });
  // This count times 32 bytes is exactly 2^32, which a 32-bit size calculation would see as 0. The
  // next variant's count wraps as well, to a total of 4 once the 36 header bytes are added.
  variant("nodes_past_block", TopographyFault::kNodesPastBlock, [](Bytes& b) { PutU32(b, 28, 0x08000000u); });
  variant("node_count_wraps", TopographyFault::kNodesPastBlock, [](Bytes& b) { PutU32(b, 28, 0xFFFFFFFFu); });
  variant("child_past_table", TopographyFault::kChildOutOfRange,
          [&](Bytes& b) { PutU32(b, inner + 4 * 3, nodes); });
  variant("leaf_past_pieces", TopographyFault::kLeafPieceOutOfRange,
          [&](Bytes& b) { PutU32(b, lake.NodeOffset(firstLeaf), pieces); });
  // Child 5 of node 2 is pointed at the root here and at node 2 itself in the next variant; the
  // third repeats a sibling, which is sharing without a cycle.
  variant("cycle_to_root", TopographyFault::kNodeReachedTwice, [&](Bytes& b) { PutU32(b, inner + 4 * 5, 0); });
  variant("cycle_to_self", TopographyFault::kNodeReachedTwice, [&](Bytes& b) { PutU32(b, inner + 4 * 5, 2); });
  variant("shared_child", TopographyFault::kNodeReachedTwice,
          [&](Bytes& b) { PutU32(b, inner + 4 * 6, firstLeaf); });
  // Removes the tail of the last piece's obstacle list while every count stays as it was.
  variant("pieces_cut", TopographyFault::kPiecePastBlock, [&](Bytes& b) { b.resize(b.size() - 10); });
  variant("one_piece_too_many", TopographyFault::kPiecePastBlock, [&](Bytes& b) { PutU32(b, 32, pieces + 1); });
  variant("vertex_count_huge", TopographyFault::kPiecePastBlock,
          [&](Bytes& b) { PutU32(b, piece1 + 24, 0xFFFFFFFFu); });
  variant("obstacle_count_huge", TopographyFault::kPiecePastBlock,
          [&](Bytes& b) { PutU32(b, p1Obstacle, 0x0FFFFFFFu); });
  variant("corner_nan", TopographyFault::kCornerNotFinite, [&](Bytes& b) { PutF32(b, piece1 + 16, nan); });
  // Hits the y of vertex 3: 20 bytes per vertex, then 8 bytes past the reserved word and x.
  variant("vertex_inf", TopographyFault::kVertexNotFinite, [&](Bytes& b) { PutF32(b, piece1 + 28 + 20 * 3 + 8, inf); });
  variant("vertex_index_past", TopographyFault::kVertexIndexOutOfRange,
          [&](Bytes& b) { PutU16(b, p1Obstacle + 4 + 4, static_cast<uint16_t>(p1.vertices.size())); });
  variant("ground_index_past", TopographyFault::kVertexIndexOutOfRange,
          [&](Bytes& b) { PutU16(b, p1Ground + 4, 0xFFFF); });
  // Skips the count word, then 16 bytes into the first triangle to its ny.
  variant("normal_nan", TopographyFault::kNormalNotFinite, [&](Bytes& b) { PutF32(b, p1Obstacle + 4 + 16, nan); });
  return out;
}

namespace {
bool Put(const std::string& dir, const char* target, const std::string& name, const Bytes& data) {
  namespace fs = std::filesystem;
  std::error_code ec;
  // The error_code form does not throw for a file system error; a directory that could not be made
  // shows up as a failed open and a false result.
  fs::create_directories(fs::path(dir) / target, ec);
  std::ofstream f(fs::path(dir) / target / name, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(f);
}
}  // namespace

// Stops at the first file that cannot be written, leaving the earlier ones in place. Whole blocks
// go to topoblock and single records to topopiece.
bool WriteTopographySeeds(const std::string& dir) {
  const TopoOctree lake = SampleLake();
  if (!Put(dir, "topoblock", "lake", WriteOctreeBlock(lake))) return false;
  // With no nodes and no pieces, the block is just its 36-byte header.
  TopoOctree empty;
  empty.min = lake.min;
  empty.max = lake.max;
  if (!Put(dir, "topoblock", "no_pieces", WriteOctreeBlock(empty))) return false;
  for (const BrokenTopography& b : BrokenLakeBlocks()) {
    if (!Put(dir, "topoblock", b.name, b.block)) return false;
  }
  // Covers the large quarter piece, an ordinary column and, with 10, one whose corners are
  // swapped. These use the stand-alone form with the two extra words.
  for (std::size_t k : {std::size_t{0}, std::size_t{5}, std::size_t{10}}) {
    if (!Put(dir, "topopiece", "lake_piece_" + std::to_string(k), WritePieceRecord(lake.pieces[k]))) return false;
  }
  return true;
}

}  // namespace tools
