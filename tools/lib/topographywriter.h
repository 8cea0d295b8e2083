#pragma once
// Writers of lake topography (docs/topography.md): the lone piece record
// (with its two unread words after the vertices), the octree set block (a
// header, the nodes, and piece records without those two words), the
// sample disc's generated lake in a chunk file, broken variants of it for
// tests, and the fuzz seeds.
//
// The generated lake, "LAKETOPO.CHK" block "LAKETOPO": a 1024 × 1024 bowl
// (x and z from 0, y from −256 to 256 in the set's box) whose banks rise
// steeply to +40 at the shore, with a vertical wall (a pier at x = 640) and
// the down-facing underside of a dock at y = 10. Its floors are wound so
// that (v1 − v0) × (v2 − v0) points up; every normal is of unit length.
// The octree: the root splits into eight cells of 512; the two cells over
// the low-x, low-z quarter are leaves naming one piece (a piece over
// several cells), the other six split again into cells of 256 whose leaves
// name the piece of their 256 × 256 column (both heights name the same
// piece). Children come after their parents. 13 pieces, 57 nodes.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/bytes.h"
#include "system/collision/topographycheck.h"

namespace tools {

struct TopoVertex {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;
  uint32_t reserved = 0;
};

struct TopoTriangle {
  uint16_t v0 = 0;
  uint16_t v1 = 0;
  uint16_t v2 = 0;
  uint16_t id = 0;
  float nx = 0.0f;
  float ny = 0.0f;
  float nz = 0.0f;
  float nw = 0.0f;
  uint32_t reserved = 0;
};

// Triangle identifiers of the generated lake.
inline constexpr uint16_t kTopoIdFloor = 0x100;  // normal y >= 0.5
inline constexpr uint16_t kTopoIdBank = 0x200;   // steeper floor
inline constexpr uint16_t kTopoIdWall = 0x300;
inline constexpr uint16_t kTopoIdDock = 0x400;   // faces down

struct TopoPiece {
  std::array<float, 3> a{};  // corner A (written first)
  std::array<float, 3> b{};  // corner B
  std::vector<TopoVertex> vertices;
  std::vector<TopoTriangle> ground;
  std::vector<TopoTriangle> obstacle;

  uint16_t AddVertex(float x, float y, float z);
  // A triangle over three vertices with the unit normal of
  // (v1 − v0) × (v2 − v0) (zero for a degenerate triangle).
  TopoTriangle Triangle(uint16_t i0, uint16_t i1, uint16_t i2, uint16_t id) const;
  void AddObstacle(uint16_t i0, uint16_t i1, uint16_t i2, uint16_t id) {
    obstacle.push_back(Triangle(i0, i1, i2, id));
  }
};

// The two words after the vertices of a lone piece record (not read by the
// engine): "VEND" and 0xFFFFFFFF, so that a reader that forgot them reads
// absurd counts. The set header's first word is "TOPO".
inline constexpr uint32_t kTopoVertexEndWords[2] = {0x444E4556u, 0xFFFFFFFFu};
inline constexpr uint32_t kTopoSetTag = 0x4F504F54u;

// Byte sizes of a piece's records.
std::size_t PieceRecordBytes(const TopoPiece& piece);
std::size_t OctreePieceRecordBytes(const TopoPiece& piece);
// The lone piece record (two unread words after the vertices).
Bytes WritePieceRecord(const TopoPiece& piece);
// The octree set's piece record (no words after the vertices).
Bytes WriteOctreePieceRecord(const TopoPiece& piece);

struct TopoNode {
  std::array<uint32_t, 8> w{};
  static TopoNode Leaf(uint32_t piece);
  static TopoNode Inner(const std::array<uint32_t, 8>& children);
};

struct TopoOctree {
  std::array<float, 3> min{};
  std::array<float, 3> max{};
  std::vector<TopoNode> nodes;
  std::vector<TopoPiece> pieces;
  // Offsets in the written block: node i, piece record k.
  std::size_t NodeOffset(std::size_t i) const { return 36 + 32 * i; }
  std::size_t PieceOffset(std::size_t k) const;
};

Bytes WriteOctreeBlock(const TopoOctree& set);

// The generated lake of the sample disc.
inline constexpr const char* kLakeTopographyChunkName = "LAKETOPO.CHK";
inline constexpr const char* kLakeTopographyLabel = "LAKETOPO";
TopoOctree SampleLake();
// The generated lake bed's height at (x, z), the one its floors are built
// from (the drawn lake bed follows it too).
float SampleLakeBedHeight(float x, float z);
// Its octree block and the chunk file holding it.
Bytes SampleLakeBlock();
Bytes LakeTopographyChunk();

// Appends the lake's chunk file to a disc or archive file list whose
// entries are built from {name, bytes}.
template <class FileList>
void AddLakeTopographyFiles(FileList& files) {
  files.push_back({kLakeTopographyChunkName, LakeTopographyChunk()});
}

// Broken variants of the lake block, each with the fault the check must
// name.
struct BrokenTopography {
  std::string name;
  Bytes block;
  TopographyFault fault;
};
std::vector<BrokenTopography> BrokenLakeBlocks();

// Fuzz seeds: dir/topoblock/ (the lake block, a set without pieces and the
// broken variants) and dir/topopiece/ (lone piece records). False on an
// I/O failure.
bool WriteTopographySeeds(const std::string& dir);

}  // namespace tools
