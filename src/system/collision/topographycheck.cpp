/*
 * Validates a topography block front to back: CheckTopographyOctreeBlock tests alignment, header
 * and bounding box, hands the node table to CheckTopographyNodes, then runs CheckTopographyPiece
 * over the records laid end to end. Each step leans on the one before it: an array in the block is
 * read once its count is shown to fit, and the tree walk indexes by child words already checked
 * for range. The first fault ends the check and comes back with its byte offset, which
 * DescribeTopographyCheck turns into text. Nothing is kept between calls; the walk's scratch
 * memory is freed before it returns.
 */
#include "system/collision/topographycheck.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "system/collision/topography.h"
#include "system/heap.h"

namespace {

// Copying with memcpy avoids reading a byte buffer through another pointer type, and the bytes are
// taken in the machine's own order. There is no bounds check here: the caller must already know
// that off + 4 lies inside the data.
uint32_t Word(const uint8_t* p, std::size_t off) {
  uint32_t w;
  std::memcpy(&w, p + off, sizeof w);
  return w;
}

bool FiniteFloat(const uint8_t* p, std::size_t off) {
  float f;
  std::memcpy(&f, p + off, sizeof f);
  return std::isfinite(f);
}

bool FiniteXYZ(const uint8_t* p, std::size_t off) {
  return FiniteFloat(p, off) && FiniteFloat(p, off + 4) && FiniteFloat(p, off + 8);
}

TopographyCheck Fault(TopographyFault fault, uint32_t index, std::size_t offset) {
  TopographyCheck c;
  c.fault = fault;
  c.index = index;
  c.offset = offset;
  return c;
}

// The node table is read in place through a uint32_t pointer, so its address has to be a multiple
// of 4.
bool Aligned(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & 3u) == 0; }

// Counts are stored as int by the pieces.
constexpr uint64_t kMaxCount = 0x7FFFFFFF;

}  // namespace

const char* TopographyFaultName(TopographyFault fault) {
  switch (fault) {
    case TopographyFault::kOk: return "no fault";
    case TopographyFault::kMisaligned: return "the data does not start on a 4-byte boundary";
    case TopographyFault::kHeaderPastBlock: return "the set header does not fit in the block";
    case TopographyFault::kBoxNotFinite: return "a bounding-box corner is not finite";
    case TopographyFault::kNodesPastBlock: return "the node table does not fit in the block";
    case TopographyFault::kChildOutOfRange: return "an inner node's child is not in the node table";
    case TopographyFault::kLeafPieceOutOfRange: return "a leaf names a piece past the piece count";
    case TopographyFault::kNodeReachedTwice: return "a node is reached twice from the root (a cycle or a shared child)";
    case TopographyFault::kPiecePastBlock: return "a piece record does not fit in the block";
    case TopographyFault::kCornerNotFinite: return "a piece corner is not finite";
    case TopographyFault::kVertexNotFinite: return "a vertex is not finite";
    case TopographyFault::kVertexIndexOutOfRange: return "a triangle names a vertex past the vertex count";
    case TopographyFault::kNormalNotFinite: return "a triangle normal is not finite";
    case TopographyFault::kNoRoom: return "no heap room for the topography set";
  }
  return "unknown fault";
}

// The text is cut to outSize and always terminated, except that an outSize of 0 leaves `out`
// untouched.
void DescribeTopographyCheck(const TopographyCheck& check, char* out, std::size_t outSize) {
  if (outSize == 0) return;
  const char* what = TopographyFaultName(check.fault);
  switch (check.fault) {
    case TopographyFault::kChildOutOfRange:
    case TopographyFault::kLeafPieceOutOfRange:
    case TopographyFault::kNodeReachedTwice:
      std::snprintf(out, outSize, "node %u at byte 0x%zx: %s", check.index, check.offset, what);
      break;
    case TopographyFault::kPiecePastBlock:
    case TopographyFault::kCornerNotFinite:
    case TopographyFault::kVertexNotFinite:
    case TopographyFault::kVertexIndexOutOfRange:
    case TopographyFault::kNormalNotFinite:
      std::snprintf(out, outSize, "piece %u at byte 0x%zx: %s", check.index, check.offset, what);
      break;
    // The remaining faults print no index, even where one was stored, as for a misaligned piece
    // record.
    default:
      std::snprintf(out, outSize, "at byte 0x%zx: %s", check.offset, what);
      break;
  }
}

TopographyCheck CheckTopographyPiece(const void* record, std::size_t size, int unreadWords,
                                     std::size_t* recordBytes, uint32_t index, std::size_t base) {
  const auto* p = static_cast<const uint8_t*>(record);
  if (!Aligned(p)) return Fault(TopographyFault::kMisaligned, index, base);
  const uint64_t end = size;
  auto past = [&](uint64_t off) { return Fault(TopographyFault::kPiecePastBlock, index, base + off); };

  // Corners and the vertex count.
  if (end < 28) return past(end < 24 ? 0 : 24);
  if (!FiniteXYZ(p, 0) || !FiniteXYZ(p, 12)) {
    // The first corner is tested again to tell which one failed: offset 12 if it is finite,
    // otherwise 0.
    return Fault(TopographyFault::kCornerNotFinite, index, base + (FiniteXYZ(p, 0) ? 12 : 0));
  }
  const uint64_t n = Word(p, 24);
  uint64_t off = 28;
  // Both limits are tested before any vertex is read, and the fault points at the count word at
  // 24, not at the array that runs past the end.
  if (n > kMaxCount || off + n * sizeof(TVERTEX) > end) return past(24);
  for (uint64_t v = 0; v < n; ++v) {
    const uint64_t at = off + v * sizeof(TVERTEX);
    // The coordinates start 4 bytes into the vertex. The reported offset is the start of the
    // vertex, whichever coordinate is bad.
    if (!FiniteXYZ(p, static_cast<std::size_t>(at + 4))) {
      return Fault(TopographyFault::kVertexNotFinite, index, base + at);
    }
  }
  // The skipped words are 4 bytes each, so an unreadWords of 2 adds 8. They may already lie past
  // the end; the test at the top of the list loop catches that before the count is read.
  off += n * sizeof(TVERTEX) + 4u * static_cast<uint64_t>(unreadWords);

  // Ground, then obstacle triangles.
  for (int list = 0; list < 2; ++list) {
    if (off + 4 > end) return past(off);
    const uint64_t count = Word(p, static_cast<std::size_t>(off));
    const uint64_t first = off + 4;
    if (count > kMaxCount || first + count * sizeof(TPOLY) > end) return past(off);
    for (uint64_t t = 0; t < count; ++t) {
      const uint64_t at = first + t * sizeof(TPOLY);
      TPOLY poly;
      std::memcpy(&poly, p + at, sizeof poly);
      // With no vertices n is 0 and every index fails, so such a piece passes only if both
      // triangle lists are empty.
      if (poly.v0 >= n || poly.v1 >= n || poly.v2 >= n) {
        return Fault(TopographyFault::kVertexIndexOutOfRange, index, base + at);
      }
      if (!FiniteXYZ(p, static_cast<std::size_t>(at + offsetof(TPOLY, normal)))) {
        return Fault(TopographyFault::kNormalNotFinite, index, base + at);
      }
    }
    off = first + count * sizeof(TPOLY);
  }
  // Written on success only. The smallest record is 36 bytes when unreadWords is 0: 28 up to the
  // vertices, then two zero list counts of 4 bytes each.
  if (recordBytes != nullptr) *recordBytes = static_cast<std::size_t>(off);
  return TopographyCheck();
}

// Works in two passes. The first checks the words of every node in the table, reachable or not;
// the second walks from the root with an explicit stack and can then use child words as indices
// without testing them again.
TopographyCheck CheckTopographyNodes(const uint32_t* nodes, uint32_t nodeCount, uint32_t pieceCount,
                                     std::size_t base) {
  const std::size_t words = 8;
  for (uint32_t i = 0; i < nodeCount; ++i) {
    const uint32_t* w = nodes + static_cast<std::size_t>(i) * words;
    const std::size_t at = base + static_cast<std::size_t>(i) * kTopographyNodeBytes;
    // A zero in word 1 marks a leaf, whose word 0 is a piece index. No inner node loses a valid
    // child this way, because 0 is the root and the root may not be a child.
    if (w[1] == 0) {
      if (w[0] >= pieceCount) return Fault(TopographyFault::kLeafPieceOutOfRange, i, at);
    } else {
      for (std::size_t k = 0; k < words; ++k) {
        // The offset names the exact child word: node 2, word 3 with the default base gives 36 +
        // 64 + 12 = 112.
        if (w[k] >= nodeCount) return Fault(TopographyFault::kChildOutOfRange, i, at + 4 * k);
      }
    }
  }
  if (nodeCount == 0) return TopographyCheck();

  // Walk from the root; every node may be reached once. A node is marked
  // when it is first pushed, so the stack never holds more than nodeCount.
  auto* seen = static_cast<uint8_t*>(Heap::operator new[](nodeCount));
  auto* stack = static_cast<uint32_t*>(Heap::operator new[](static_cast<std::size_t>(nodeCount) * 4));
  if (seen == nullptr || stack == nullptr) {
    Heap::operator delete[](seen);
    Heap::operator delete[](stack);
    return Fault(TopographyFault::kNoRoom, 0, base);
  }
  std::memset(seen, 0, nodeCount);
  TopographyCheck result;
  uint32_t depth = 0;
  stack[depth++] = 0;
  seen[0] = 1;
  // The break below leaves only the inner loop; testing the result here ends the walk, so a fault
  // still reaches the two deletes.
  while (depth > 0 && result.ok()) {
    const uint32_t i = stack[--depth];
    const uint32_t* w = nodes + static_cast<std::size_t>(i) * words;
    if (w[1] == 0) continue;
    for (std::size_t k = 0; k < words; ++k) {
      const uint32_t child = w[k];
      // The root is marked before the walk starts, so a child word of 0 is caught here. The
      // fault's index is the child, but its offset is the word in the parent that led to it a
      // second time.
      if (seen[child] != 0) {
        result = Fault(TopographyFault::kNodeReachedTwice, child,
                       base + static_cast<std::size_t>(i) * kTopographyNodeBytes + 4 * k);
        break;
      }
      seen[child] = 1;
      stack[depth++] = child;
    }
  }
  Heap::operator delete[](stack);
  Heap::operator delete[](seen);
  return result;
}

TopographyCheck CheckTopographyOctreeBlock(const void* block, std::size_t size, std::size_t* usedBytes) {
  const auto* p = static_cast<const uint8_t*>(block);
  if (!Aligned(p)) return Fault(TopographyFault::kMisaligned, 0, 0);
  if (size < kTopographySetHeaderBytes) return Fault(TopographyFault::kHeaderPastBlock, 0, 0);
  if (!FiniteXYZ(p, 4) || !FiniteXYZ(p, 16)) {
    return Fault(TopographyFault::kBoxNotFinite, 0, FiniteXYZ(p, 4) ? 16 : 4);
  }
  const uint32_t nodeCount = Word(p, 28);
  const uint32_t pieceCount = Word(p, 32);
  const uint64_t nodesEnd =
      kTopographySetHeaderBytes + static_cast<uint64_t>(nodeCount) * kTopographyNodeBytes;
  // The table size needs 64 bits: 0x08000000 nodes of 32 bytes make 2^32, which would wrap to 0 in
  // 32 bits and pass.
  if (nodesEnd > size) return Fault(TopographyFault::kNodesPastBlock, 0, 28);
  TopographyCheck nodes = CheckTopographyNodes(reinterpret_cast<const uint32_t*>(p + kTopographySetHeaderBytes),
                                               nodeCount, pieceCount);
  if (!nodes.ok()) return nodes;
  std::size_t off = static_cast<std::size_t>(nodesEnd);
  // pieceCount needs no limit of its own. Each accepted record moves `off` on by at least 36 bytes
  // and never beyond `size`, so size - off cannot wrap and too large a count soon ends in
  // kPiecePastBlock.
  for (uint32_t i = 0; i < pieceCount; ++i) {
    std::size_t bytes = 0;
    TopographyCheck piece = CheckTopographyPiece(p + off, size - off, 0, &bytes, i, off);
    if (!piece.ok()) return piece;
    off += bytes;
  }
  if (usedBytes != nullptr) *usedBytes = off;
  return TopographyCheck();
}
