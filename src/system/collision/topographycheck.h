#pragma once
// Checks of lake topography data before it is used in place: one piece
// record, and the octree set block (a header, the node table and the
// announced piece records; docs/topography.md).
//
// The pieces and the octree read their data without bounds: counts lead to
// arrays, vertex indices into the vertex array, leaf words into the piece
// list and child words into the node table, and the node walks follow the
// child words. So before anything is built the whole block is checked
// against its size: every count and array inside the block (sizes computed
// in 64 bits), vertex indices below the vertex count, leaf piece indices
// below the piece count, child indices inside the node table, no node
// reached twice from the root (a cycle or a shared child), and finite
// corners, vertices (x, y, z) and normals (x, y, z). The words the engine
// never reads (the set header's first word, the piece record's two words
// after the vertices, each vertex's and triangle's reserved word, the w of
// vertices and normals) are not checked.
//
// A check reads nothing outside [block, block + size) and nothing after the
// last announced piece: data behind the pieces is left alone.
#include <cstddef>
#include <cstdint>

enum class TopographyFault : uint8_t {
  kOk = 0,
  kMisaligned,              // the data does not start on a 4-byte boundary
  kHeaderPastBlock,         // the set header does not fit in the block
  kBoxNotFinite,            // a bounding-box corner is not finite
  kNodesPastBlock,          // the node table does not fit in the block
  kChildOutOfRange,         // an inner node's child is not in the node table
  kLeafPieceOutOfRange,     // a leaf's piece index is not below the piece count
  kNodeReachedTwice,        // a node reached twice from the root (cycle, shared child)
  kPiecePastBlock,          // a piece record or one of its arrays does not fit
  kCornerNotFinite,         // a piece corner is not finite
  kVertexNotFinite,         // a vertex coordinate is not finite
  kVertexIndexOutOfRange,   // a triangle names a vertex past the vertex count
  kNormalNotFinite,         // a triangle normal is not finite
  kNoRoom,                  // no heap room to check or to build the set
};

struct TopographyCheck {
  TopographyFault fault = TopographyFault::kOk;
  uint32_t index = 0;       // the piece (or node) at fault
  std::size_t offset = 0;   // byte offset of the faulty field in the data
  bool ok() const { return fault == TopographyFault::kOk; }
};

// Fixed text of a fault, e.g. "a triangle names a vertex past the vertex
// count".
const char* TopographyFaultName(TopographyFault fault);
// One line naming the fault with its piece or node and offset, e.g.
// "piece 3 at byte 0x1a4: a triangle names a vertex past the vertex count".
void DescribeTopographyCheck(const TopographyCheck& check, char* out, std::size_t outSize);

// Header of the octree set block: one word not read, the bounding box, the
// node count D and the piece count B; D nodes of eight words follow.
inline constexpr std::size_t kTopographySetHeaderBytes = 36;
inline constexpr std::size_t kTopographyNodeBytes = 32;

// One piece record of at most `size` bytes at `record`. `unreadWords` is 2
// for the lone piece record and 0 for the octree set's records. On success
// *recordBytes (may be null) is the record's length. `index` and `base` go
// into the result (the piece number and the record's offset in its block).
TopographyCheck CheckTopographyPiece(const void* record, std::size_t size, int unreadWords,
                                     std::size_t* recordBytes, uint32_t index = 0, std::size_t base = 0);

// The node table of an octree set: nodeCount nodes of eight words, with
// pieceCount pieces. Leaf words below pieceCount, child words below
// nodeCount, and the walk from node 0 reaches no node twice. Needs
// nodeCount bytes and nodeCount words of engine heap for the walk (kNoRoom
// without). `base` is the table's offset in its block.
TopographyCheck CheckTopographyNodes(const uint32_t* nodes, uint32_t nodeCount, uint32_t pieceCount,
                                     std::size_t base = kTopographySetHeaderBytes);

// A whole octree set block of `size` bytes. On success *usedBytes (may be
// null) is the length of the header, nodes and announced pieces.
TopographyCheck CheckTopographyOctreeBlock(const void* block, std::size_t size, std::size_t* usedBytes = nullptr);
