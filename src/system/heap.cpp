#include "heap.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/arena.h"
#include "platform/asan.h"
#include "platform/fatal.h"

uint32_t HeapSingleton::m_nSig = 0;

std::byte* Heap::s_lpNetHeapBlock = nullptr;
std::byte* Heap::s_lpHeapBlock = nullptr;

namespace {

// The free list's sentinel. It lives outside the block, so no block ever
// merges with it; it is marked occupied so no walk hands it out.
Heap::HeapHeadInfo s_root = {nullptr, nullptr, true, 20, Heap::kMarker};

std::size_t s_inUse = 0;
std::size_t s_highWater = 0;
uint32_t s_epoch = 0;
// Bytes from the block start that may have been written since the last
// Clear. Everything above stays zero, so Clear zeroes only this much.
std::size_t s_dirtyEnd = 0;
// Whether the whole block has been poisoned since the arena handed it out.
// After that only the dirty part can have been unpoisoned (every block
// handed out, and every free header, lies below s_dirtyEnd), so Clear
// poisons that part again instead of the whole block: poisoning the whole
// 25 MB writes 3 MB of shadow, which was most of a small stage's Clear.
bool s_wholePoisoned = false;
// Clear writes zeros instead of giving pages back (SetKeepPages).
bool s_keepPages = false;
// The free block that runs to the end of the heap, if there is one: the
// untouched rest of a stage's heap, always the last of the free list. It is
// kept out of the max-tree (its bit is set like any free header's): taking
// from it changes its size on nearly every allocation early in a stage, and
// as the largest block it would carry each change to the top of the tree.
// Only when no other block fits does the first fit fall to it.
Heap::HeapHeadInfo* s_tail = nullptr;

std::byte* Bytes(Heap::HeapHeadInfo* h) { return reinterpret_cast<std::byte*>(h); }

Heap::HeapHeadInfo* HeaderAt(std::byte* p) { return reinterpret_cast<Heap::HeapHeadInfo*>(p); }

constexpr std::size_t AlignUp(std::size_t n, std::size_t a) { return (n + a - 1) & ~(a - 1); }

// --- The free-block index --------------------------------------------------
// Walking the free list from the root for every allocation and every free
// costs time in proportion to the number of holes, and a stage makes
// thousands. The index finds the same blocks without the walk:
// - one bit per 16-byte position, set where a free block's header starts;
//   one 64-bit word of them covers a 1 KB chunk of the heap;
// - a max-tree over the largest free block starting in each chunk, sixteen
//   children to a node so that a node is one cache line and the whole tree
//   is four levels deep for the heap's 25,652 chunks.
// The first fit is then the first free block big enough in the leftmost
// chunk whose largest free block is big enough: the same block the walk in
// address order finds. Small chunks keep the price of a chunk's largest
// block going away low: looking again reads the one or two free headers
// that start in it.
constexpr std::size_t kChunkShift = 10;
constexpr std::size_t kChunks = Heap::kBlockSize >> kChunkShift;
constexpr std::size_t kPositions = Heap::kBlockSize / Heap::kAlign;
constexpr std::size_t kPositionsPerChunk = (std::size_t{1} << kChunkShift) / Heap::kAlign;
static_assert(kPositionsPerChunk == 64, "a chunk's free headers are one bitmap word");
static_assert(Heap::kBlockSize % (std::size_t{1} << kChunkShift) == 0, "whole chunks");

constexpr std::size_t kFan = 16;
constexpr std::size_t kLevels = 4;
// Entries of each level (leaves first), padded to whole nodes with zeroes.
constexpr std::size_t Padded(std::size_t n) { return (n + kFan - 1) / kFan * kFan; }
constexpr std::size_t kLevel0 = Padded(kChunks);
constexpr std::size_t kLevel1 = Padded(kLevel0 / kFan);
constexpr std::size_t kLevel2 = Padded(kLevel1 / kFan);
constexpr std::size_t kLevel3 = Padded(kLevel2 / kFan);
static_assert(kLevel3 == kFan, "the top level is the root node");
// Sizes are compared as signed 32-bit values.
static_assert(Heap::kBlockSize < 0x80000000u, "block sizes fit in 31 bits");

uint64_t s_freeBits[kChunks];
alignas(64) uint32_t s_max0[kLevel0];
alignas(64) uint32_t s_max1[kLevel1];
alignas(64) uint32_t s_max2[kLevel2];
alignas(64) uint32_t s_max3[kLevel3];
uint32_t* const s_level[kLevels] = {s_max0, s_max1, s_max2, s_max3};

// One bit per entry of a node: set where the entry is at least `need`
// (need > 0).
inline uint32_t AtLeast(const uint32_t* node, uint32_t need) {
#if defined(__SSE2__)
  const __m128i limit = _mm_set1_epi32(static_cast<int>(need - 1));
  const auto* v = reinterpret_cast<const __m128i*>(node);
  const __m128i a = _mm_cmpgt_epi32(_mm_load_si128(v + 0), limit);
  const __m128i b = _mm_cmpgt_epi32(_mm_load_si128(v + 1), limit);
  const __m128i c = _mm_cmpgt_epi32(_mm_load_si128(v + 2), limit);
  const __m128i d = _mm_cmpgt_epi32(_mm_load_si128(v + 3), limit);
  const __m128i bytes = _mm_packs_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
  return static_cast<uint32_t>(_mm_movemask_epi8(bytes));
#else
  uint32_t mask = 0;
  for (std::size_t i = 0; i < kFan; ++i) {
    mask |= static_cast<uint32_t>(node[i] >= need) << i;
  }
  return mask;
#endif
}

// The largest entry of a node.
inline uint32_t NodeMax(const uint32_t* node) {
#if defined(__SSE2__)
  const auto* v = reinterpret_cast<const __m128i*>(node);
  auto max = [](__m128i x, __m128i y) {
    const __m128i gt = _mm_cmpgt_epi32(x, y);
    return _mm_or_si128(_mm_and_si128(gt, x), _mm_andnot_si128(gt, y));
  };
  __m128i m = max(max(_mm_load_si128(v + 0), _mm_load_si128(v + 1)),
                  max(_mm_load_si128(v + 2), _mm_load_si128(v + 3)));
  m = max(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(1, 0, 3, 2)));
  m = max(m, _mm_shuffle_epi32(m, _MM_SHUFFLE(2, 3, 0, 1)));
  return static_cast<uint32_t>(_mm_cvtsi128_si32(m));
#else
  uint32_t m = 0;
  for (std::size_t i = 0; i < kFan; ++i) {
    m = std::max(m, node[i]);
  }
  return m;
#endif
}

// Takes the leftmost entry with room in node `index` of `level` and goes
// down to a chunk; the node must hold such an entry.
inline std::size_t Descend(std::size_t level, std::size_t index, uint32_t need) {
  while (level > 0) {
    --level;
    index = index * kFan +
            static_cast<std::size_t>(__builtin_ctz(AtLeast(s_level[level] + index * kFan, need)));
  }
  return index;
}

// The leftmost chunk whose largest free block has at least `need` bytes
// (need > 0); kChunks when there is none. The search starts where the tree
// says: down from the root, one node (one cache line) per level.
std::size_t FirstChunkWith(uint32_t need) {
  const uint32_t top = AtLeast(s_max3, need);
  if (top == 0) {
    return kChunks;
  }
  return Descend(kLevels - 1, static_cast<std::size_t>(__builtin_ctz(top)), need);
}

// The leftmost chunk at or after `from` whose largest free block has at
// least `need` bytes (need > 0); kChunks when there is none. Climbs only as
// far as the first node with room to the right, then goes down.
std::size_t FindChunk(std::size_t from, uint32_t need) {
  std::size_t index = from;
  for (std::size_t level = 0; level < kLevels; ++level) {
    const std::size_t base = index & ~(kFan - 1);
    const uint32_t mask = AtLeast(s_level[level] + base, need) & (0xFFFFu << (index & (kFan - 1)));
    if (mask != 0) {
      return Descend(level, base + static_cast<std::size_t>(__builtin_ctz(mask)), need);
    }
    index = index / kFan + 1;
  }
  return kChunks;
}

std::size_t PositionOf(Heap::HeapHeadInfo* h, std::byte* base) {
  return static_cast<std::size_t>(Bytes(h) - base) / Heap::kAlign;
}
std::size_t ChunkOf(std::size_t position) { return position / kPositionsPerChunk; }

// Sets a chunk's largest free block and brings the nodes above up to date,
// stopping at the first that does not change.
void SetChunkMax(std::size_t chunk, uint32_t value) {
  const uint32_t old = s_max0[chunk];
  s_max0[chunk] = value;
  std::size_t index = chunk;
  if (value >= old) {
    // Growing: a node above changes only while it is smaller.
    for (std::size_t level = 1; level < kLevels; ++level) {
      index /= kFan;
      if (s_level[level][index] >= value) {
        return;
      }
      s_level[level][index] = value;
    }
    return;
  }
  // Shrinking: a node above changes only while the entry was its largest.
  uint32_t was = old;
  for (std::size_t level = 1; level < kLevels; ++level) {
    index /= kFan;
    const uint32_t above = s_level[level][index];
    if (above != was) {
      return;  // a sibling is larger: nothing above changes
    }
    const uint32_t m = NodeMax(s_level[level - 1] + index * kFan);
    if (above == m) {
      return;  // a sibling was as large
    }
    s_level[level][index] = m;
    was = above;
  }
}

// The first free header at a position >= from (from < kPositions) in the
// same chunk, or kPositions.
std::size_t FirstFreeInChunk(std::size_t from) {
  const uint64_t bits = s_freeBits[from / 64] & (~uint64_t{0} << (from % 64));
  return bits != 0 ? (from & ~std::size_t{63}) + static_cast<std::size_t>(__builtin_ctzll(bits))
                   : kPositions;
}

// The largest free block starting in a chunk, from its free headers (the
// tail block left out).
uint32_t ScanChunk(std::size_t chunk, std::byte* base) {
  uint32_t best = 0;
  for (uint64_t bits = s_freeBits[chunk]; bits != 0; bits &= bits - 1) {
    const std::size_t pos = chunk * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
    Heap::HeapHeadInfo* h = HeaderAt(base + pos * Heap::kAlign);
    if (h != s_tail) {
      best = std::max(best, h->m_nSize);
    }
  }
  return best;
}

void RefreshChunk(std::size_t chunk, std::byte* base) {
  SetChunkMax(chunk, ScanChunk(chunk, base));
}

bool IsFreeAt(std::size_t pos) { return (s_freeBits[pos / 64] >> (pos % 64) & 1) != 0; }

void MarkFree(Heap::HeapHeadInfo* h, std::byte* base, bool free) {
  const std::size_t pos = PositionOf(h, base);
  if (free) {
    s_freeBits[pos / 64] |= uint64_t{1} << (pos % 64);
  } else {
    s_freeBits[pos / 64] &= ~(uint64_t{1} << (pos % 64));
  }
}

// A free block appeared or grew: its chunk's largest can only rise.
void GrowChunk(Heap::HeapHeadInfo* h, std::byte* base) {
  const std::size_t chunk = ChunkOf(PositionOf(h, base));
  if (h->m_nSize > s_max0[chunk]) {
    SetChunkMax(chunk, h->m_nSize);
  }
}

// A free block of `size` bytes left the chunk: look again only when it was
// the largest there.
void ShrinkChunk(std::size_t chunk, uint32_t size, std::byte* base) {
  if (size >= s_max0[chunk]) {
    RefreshChunk(chunk, base);
  }
}

}  // namespace

constinit Heap theHeap;

void Heap::EnsureReady() {
  if (s_lpHeapBlock != nullptr) {
    return;
  }
  s_lpNetHeapBlock = static_cast<std::byte*>(platform::Arena::Reserve("heap", kBlockSize, 64));
  s_lpHeapBlock = s_lpNetHeapBlock;  // Reserve already aligns the start
  // A fresh region of the arena reads as zero, and none of it is poisoned.
  s_dirtyEnd = 0;
  s_wholePoisoned = false;
  m_nSig = kMarker;
  InitBlock();
}

void Heap::InitBlock() {
  if (s_lpHeapBlock == nullptr) {
    EnsureReady();  // makes the block, then comes back here
    return;
  }
  // Free headers, and so bits of the index, only exist in the used part.
  const std::size_t usedWords = std::min(kChunks, (s_dirtyEnd / kAlign + 63) / 64 + 1);
  ENGINE_UNPOISON(s_lpHeapBlock, s_dirtyEnd);
  // The used part's whole pages go back to the system as zeros: the heap
  // a stage used does not stay resident while the next one (a movie, whose
  // codec library comes in) uses less. A process that keeps them writes
  // the zeros instead.
  if (s_keepPages) {
    std::memset(s_lpHeapBlock, 0, s_dirtyEnd);
  } else {
    platform::Arena::Zero(s_lpHeapBlock, s_dirtyEnd);
  }
  const std::size_t poisonEnd = s_wholePoisoned ? std::max<std::size_t>(s_dirtyEnd, kHeaderSize) : kBlockSize;
  ENGINE_POISON(s_lpHeapBlock + kHeaderSize, poisonEnd - kHeaderSize);
  s_wholePoisoned = true;
  ENGINE_UNPOISON(s_lpHeapBlock, kHeaderSize);
  s_dirtyEnd = kHeaderSize;

  HeapHeadInfo* root = &s_root;
  HeapHeadInfo* first = HeaderAt(s_lpHeapBlock);
  first->m_lpNext = root;
  first->m_lpPrev = root;
  first->m_bOccupied = false;
  first->m_nSize = kBlockSize;
  first->m_nSig = kMarker;
  root->m_lpNext = first;
  root->m_lpPrev = first;

  std::memset(s_freeBits, 0, usedWords * sizeof(uint64_t));
  std::memset(s_max0, 0, usedWords * sizeof(uint32_t));
  std::memset(s_max1, 0, sizeof s_max1);
  std::memset(s_max2, 0, sizeof s_max2);
  std::memset(s_max3, 0, sizeof s_max3);
  MarkFree(first, s_lpHeapBlock, true);
  s_tail = first;  // the whole heap, outside the tree

  s_inUse = 0;
  ++s_epoch;
}

void Heap::Clear() {
  InitBlock();
  // The root is already reset by InitBlock: the free list holds the one
  // whole block.
}

Heap::HeapHeadInfo* Heap::GetRootHeap() {
  EnsureReady();
  return &s_root;
}

void Heap::SetKeepPages(bool keep) { s_keepPages = keep; }

std::size_t Heap::InUse() { return s_inUse; }
std::size_t Heap::HighWater() { return s_highWater; }
void Heap::ResetHighWater() { s_highWater = s_inUse; }
uint32_t Heap::Epoch() { return s_epoch; }

bool Heap::Contains(const void* p) {
  if (s_lpHeapBlock == nullptr) {
    return false;
  }
  auto a = reinterpret_cast<std::uintptr_t>(p);
  auto b = reinterpret_cast<std::uintptr_t>(s_lpHeapBlock);
  return a >= b && a - b < kBlockSize;
}

std::byte* Heap::Block() {
  EnsureReady();
  return s_lpHeapBlock;
}

void* Heap::operator new(std::size_t size) noexcept {
  EnsureReady();
  // Refused before any narrowing: a huge request must never wrap into a
  // small block.
  if (size > kBlockSize - kHeaderSize) {
    return nullptr;
  }
  const auto need = static_cast<uint32_t>(AlignUp(size, kAlign) + kHeaderSize);
  // The leftmost chunk holding a free block that fits; in it, the first
  // such block in address order: the first fit of the whole free list.
  // Only when no block before it fits does the tail serve.
  const std::size_t chunk = FirstChunkWith(need);
  HeapHeadInfo* h = s_tail;
  if (chunk != kChunks) {
    const std::size_t first = FirstFreeInChunk(chunk * kPositionsPerChunk);
    if (first == kPositions) {
      return nullptr;  // cannot happen while the index is right
    }
    h = HeaderAt(s_lpHeapBlock + first * kAlign);
    while (h->m_bOccupied || h->m_nSize < need) {
      h = h->m_lpNext;
      if (h == &s_root) {
        return nullptr;  // the index promised a block that is not there
      }
    }
  } else if (h == nullptr || h->m_nSize < need) {
    return nullptr;
  }
  const std::size_t offset = static_cast<std::size_t>(Bytes(h) - s_lpHeapBlock);
  const uint32_t taken = h->m_nSize;
  const uint32_t rest = taken - need;
  HeapHeadInfo* r = nullptr;
  MarkFree(h, s_lpHeapBlock, false);
  if (rest > kHeaderSize) {
    // Split: the remainder keeps the block's place in the free list.
    r = HeaderAt(Bytes(h) + need);
    ENGINE_UNPOISON(r, kHeaderSize);
    r->m_lpNext = h->m_lpNext;
    r->m_lpPrev = h;
    r->m_bOccupied = false;
    r->m_nSize = rest;
    r->m_nSig = kMarker;
    h->m_lpNext->m_lpPrev = r;
    h->m_lpNext = r;
    h->m_nSize = need;
    MarkFree(r, s_lpHeapBlock, true);
    s_dirtyEnd = std::max(s_dirtyEnd, offset + need + kHeaderSize);
  } else {
    // A remainder of a header or less cannot hold a block: hand out the
    // whole block, its size unchanged.
    s_dirtyEnd = std::max(s_dirtyEnd, offset + h->m_nSize);
  }
  if (h == s_tail) {
    s_tail = r;  // the remainder runs to the end in its turn
  } else {
    ShrinkChunk(chunk, taken, s_lpHeapBlock);
    if (r != nullptr) {
      GrowChunk(r, s_lpHeapBlock);
    }
  }
  EraseHeapHeadInfo(h);
  h->m_bOccupied = true;
  s_inUse += h->m_nSize;
  s_highWater = std::max(s_highWater, s_inUse);
  ToRawMemory(h);
  void* p = Bytes(h) + kHeaderSize;
  // The header and the slack after the request stay poisoned.
  ENGINE_POISON(h, kHeaderSize);
  ENGINE_UNPOISON(p, size);
  return p;
}

void* Heap::operator new[](std::size_t size) noexcept { return Heap::operator new(size); }

Heap::HeapHeadInfo* Heap::LiveHeader(void* p) {
  auto a = reinterpret_cast<std::uintptr_t>(p);
  auto b = reinterpret_cast<std::uintptr_t>(s_lpHeapBlock);
  if (s_lpHeapBlock == nullptr || a < b + kHeaderSize || a - b >= kBlockSize ||
      (a - b) % kAlign != 0) {
    platform::Fatal("heap: free of %p, which the engine heap never handed out", p);
  }
  HeapHeadInfo* h = HeaderAt(static_cast<std::byte*>(p) - kHeaderSize);
  ENGINE_UNPOISON(h, kHeaderSize);
  if (h->m_nSig != kMarker) {
    platform::Fatal("heap: free of %p finds no block header (double or stale free, or an overrun)",
                    p);
  }
  if (!h->m_bOccupied) {
    platform::Fatal("heap: double free of %p", p);
  }
  const std::size_t offset = static_cast<std::size_t>(Bytes(h) - s_lpHeapBlock);
  if (h->m_lpNext != h || h->m_lpPrev != h || h->m_nSize < kHeaderSize ||
      h->m_nSize % kAlign != 0 || h->m_nSize > kBlockSize - offset) {
    platform::Fatal("heap: free of %p finds a corrupted block header", p);
  }
  return h;
}

void Heap::operator delete(void* p) noexcept {
  if (p == nullptr) {
    return;
  }
  HeapHeadInfo* h = LiveHeader(p);
  h->m_bOccupied = false;
  s_inUse -= h->m_nSize;
  ENGINE_POISON(Bytes(h) + kHeaderSize, h->m_nSize - kHeaderSize);
  InsertHeapHeadInfo(h);
  MarkFree(h, s_lpHeapBlock, true);
  Deflagmentation(&h);
  ToRawMemory(h);
}

void Heap::operator delete[](void* p) noexcept { Heap::operator delete(p); }

void Heap::InsertHeapHeadInfo(HeapHeadInfo* h) {
  // Before the first free block above h (found through the index rather
  // than by walking the list), at the tail when there is none. Most often
  // that is the block right after h, which the merge will take in.
  HeapHeadInfo* root = &s_root;
  HeapHeadInfo* next = root;
  const std::size_t at = PositionOf(h, s_lpHeapBlock);
  const std::size_t after = at + h->m_nSize / kAlign;
  std::size_t found = kPositions;
  if (after < kPositions && IsFreeAt(after)) {
    found = after;
  } else if (at + 1 < kPositions) {
    found = FirstFreeInChunk(at + 1);
    if (found == kPositions) {
      const std::size_t chunk = FindChunk(ChunkOf(at + 1) + 1, 1);
      if (chunk != kChunks) {
        found = FirstFreeInChunk(chunk * kPositionsPerChunk);
      }
    }
  }
  if (found != kPositions) {
    next = HeaderAt(s_lpHeapBlock + found * kAlign);
  } else if (s_tail != nullptr) {
    next = s_tail;  // outside the tree, and above every handed-out block
  }
  HeapHeadInfo* prev = next->m_lpPrev;
  h->m_lpNext = next;
  h->m_lpPrev = prev;
  prev->m_lpNext = h;
  next->m_lpPrev = h;
}

void Heap::EraseHeapHeadInfo(HeapHeadInfo* h) {
  h->m_lpPrev->m_lpNext = h->m_lpNext;
  h->m_lpNext->m_lpPrev = h->m_lpPrev;
  h->m_lpNext = h;
  h->m_lpPrev = h;
}

void Heap::Deflagmentation(HeapHeadInfo** block) {
  HeapHeadInfo* root = &s_root;
  HeapHeadInfo* h = *block;
  HeapHeadInfo* prev = h->m_lpPrev;
  bool indexed = false;  // whether h's size is recorded in the max-tree
  if (prev != root && Bytes(prev) + prev->m_nSize == Bytes(h)) {
    EraseHeapHeadInfo(h);
    MarkFree(h, s_lpHeapBlock, false);
    prev->m_nSize += h->m_nSize;
    h->m_nSig = 0;
    ENGINE_POISON(h, kHeaderSize);
    h = prev;
    indexed = true;  // the tail is last, so prev is never the tail
  }
  HeapHeadInfo* next = h->m_lpNext;
  if (next != root && Bytes(h) + h->m_nSize == Bytes(next)) {
    EraseHeapHeadInfo(next);
    MarkFree(next, s_lpHeapBlock, false);
    const uint32_t absorbed = next->m_nSize;
    h->m_nSize += absorbed;
    next->m_nSig = 0;
    ENGINE_POISON(next, kHeaderSize);
    if (next == s_tail) {
      s_tail = h;  // h now runs to the end
    } else {
      ShrinkChunk(ChunkOf(PositionOf(next, s_lpHeapBlock)), absorbed, s_lpHeapBlock);
    }
  } else if (Bytes(h) + h->m_nSize == s_lpHeapBlock + kBlockSize) {
    s_tail = h;  // the last block of the heap was freed
  }
  if (h != s_tail) {
    GrowChunk(h, s_lpHeapBlock);
  } else if (indexed) {
    // A block in the tree became the tail: take it out.
    const std::size_t chunk = ChunkOf(PositionOf(h, s_lpHeapBlock));
    SetChunkMax(chunk, ScanChunk(chunk, s_lpHeapBlock));
  }
  *block = h;
}

void Heap::ToRawMemory(HeapHeadInfo*) {}

bool Heap::Check() {
  EnsureReady();
  HeapHeadInfo* root = &s_root;
  // Every block in address order: the headers tile the block exactly.
  std::size_t offset = 0;
  std::size_t inUse = 0;
  std::size_t freeBlocks = 0;
  bool prevFree = false;
  while (offset < kBlockSize) {
    HeapHeadInfo* h = HeaderAt(s_lpHeapBlock + offset);
    ENGINE_UNPOISON(h, kHeaderSize);
    const HeapHeadInfo copy = *h;
    if (copy.m_bOccupied) {
      ENGINE_POISON(h, kHeaderSize);
    }
    if (copy.m_nSig != kMarker || copy.m_nSize < kHeaderSize || copy.m_nSize % kAlign != 0 ||
        copy.m_nSize > kBlockSize - offset) {
      return false;
    }
    if (copy.m_bOccupied) {
      if (copy.m_lpNext != h || copy.m_lpPrev != h) {
        return false;
      }
      inUse += copy.m_nSize;
      prevFree = false;
    } else {
      const std::size_t pos = offset / kAlign;
      if (prevFree || (s_freeBits[pos / 64] >> (pos % 64) & 1) == 0) {
        return false;  // two free neighbours were not merged, or not indexed
      }
      ++freeBlocks;
      prevFree = true;
    }
    offset += copy.m_nSize;
  }
  if (inUse != s_inUse) {
    return false;
  }
  // The tail: the last block when it is free, and nothing else.
  if (s_tail != (prevFree ? root->m_lpPrev : nullptr) ||
      (s_tail != nullptr && Bytes(s_tail) + s_tail->m_nSize != s_lpHeapBlock + kBlockSize)) {
    return false;
  }
  // The index: a bit exactly at each free header, each chunk's largest,
  // and each node the largest of its children.
  std::size_t bits = 0;
  for (std::size_t w = 0; w < kChunks; ++w) {
    bits += static_cast<std::size_t>(__builtin_popcountll(s_freeBits[w]));
  }
  if (bits != freeBlocks) {
    return false;
  }
  for (std::size_t c = 0; c < kLevel0; ++c) {
    if (s_max0[c] != (c < kChunks ? ScanChunk(c, s_lpHeapBlock) : 0)) {
      return false;
    }
  }
  const std::size_t entries[kLevels] = {kLevel0, kLevel1, kLevel2, kLevel3};
  for (std::size_t level = 1; level < kLevels; ++level) {
    for (std::size_t i = 0; i < entries[level]; ++i) {
      const uint32_t expect =
          i * kFan < entries[level - 1] ? NodeMax(s_level[level - 1] + i * kFan) : 0;
      if (s_level[level][i] != expect) {
        return false;
      }
    }
  }
  // The free list: exactly the free blocks, in rising address order.
  std::size_t listed = 0;
  HeapHeadInfo* prev = root;
  for (HeapHeadInfo* h = root->m_lpNext; h != root; h = h->m_lpNext) {
    if (!Contains(h) || h->m_bOccupied || h->m_lpPrev != prev || h->m_nSig != kMarker ||
        (prev != root && prev >= h) || ++listed > freeBlocks) {
      return false;
    }
    prev = h;
  }
  return root->m_lpPrev == prev && listed == freeBlocks;
}

// --- HeapObject -----------------------------------------------------------

namespace {

void* TakeOrStop(std::size_t size) {
  void* p = Heap::operator new(size);
  if (p == nullptr) {
    platform::Fatal("engine heap exhausted: no block for %zu bytes (%zu of %u bytes in use)", size,
                    Heap::InUse(), Heap::kBlockSize);
  }
  return p;
}

// Alignments above the heap's 16 bytes: over-allocate, align inside the
// block and keep the block's own pointer just below the object.
void* TakeAligned(std::size_t size, std::size_t align, bool fatal) {
  if (align <= Heap::kAlign) {
    return fatal ? TakeOrStop(size) : Heap::operator new(size);
  }
  if (size > Heap::kBlockSize || align > Heap::kBlockSize) {
    if (fatal) {
      platform::Fatal("engine heap: cannot allocate %zu bytes aligned to %zu", size, align);
    }
    return nullptr;
  }
  void* raw = fatal ? TakeOrStop(size + align) : Heap::operator new(size + align);
  if (raw == nullptr) {
    return nullptr;
  }
  auto base = reinterpret_cast<std::uintptr_t>(raw);
  auto p = (base + sizeof(void*) + align - 1) & ~(static_cast<std::uintptr_t>(align) - 1);
  std::memcpy(reinterpret_cast<void*>(p - sizeof(void*)), &raw, sizeof raw);
  return reinterpret_cast<void*>(p);
}

void GiveAligned(void* p, std::size_t align) {
  if (p == nullptr) {
    return;
  }
  if (align <= Heap::kAlign) {
    Heap::operator delete(p);
    return;
  }
  void* raw = nullptr;
  std::memcpy(&raw, static_cast<std::byte*>(p) - sizeof(void*), sizeof raw);
  Heap::operator delete(raw);
}

}  // namespace

void* HeapObject::operator new(std::size_t size) { return TakeOrStop(size); }
void* HeapObject::operator new[](std::size_t size) { return TakeOrStop(size); }
void* HeapObject::operator new(std::size_t size, std::align_val_t align) {
  return TakeAligned(size, static_cast<std::size_t>(align), true);
}
void* HeapObject::operator new[](std::size_t size, std::align_val_t align) {
  return TakeAligned(size, static_cast<std::size_t>(align), true);
}
void* HeapObject::operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Heap::operator new(size);
}
void* HeapObject::operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Heap::operator new(size);
}
void* HeapObject::operator new(std::size_t size, std::align_val_t align,
                               const std::nothrow_t&) noexcept {
  return TakeAligned(size, static_cast<std::size_t>(align), false);
}
void* HeapObject::operator new[](std::size_t size, std::align_val_t align,
                                 const std::nothrow_t&) noexcept {
  return TakeAligned(size, static_cast<std::size_t>(align), false);
}

void HeapObject::operator delete(void* p) noexcept { Heap::operator delete(p); }
void HeapObject::operator delete[](void* p) noexcept { Heap::operator delete(p); }
void HeapObject::operator delete(void* p, std::align_val_t align) noexcept {
  GiveAligned(p, static_cast<std::size_t>(align));
}
void HeapObject::operator delete[](void* p, std::align_val_t align) noexcept {
  GiveAligned(p, static_cast<std::size_t>(align));
}
void HeapObject::operator delete(void* p, const std::nothrow_t&) noexcept {
  Heap::operator delete(p);
}
void HeapObject::operator delete[](void* p, const std::nothrow_t&) noexcept {
  Heap::operator delete(p);
}
void HeapObject::operator delete(void* p, std::align_val_t align, const std::nothrow_t&) noexcept {
  GiveAligned(p, static_cast<std::size_t>(align));
}
void HeapObject::operator delete[](void* p, std::align_val_t align,
                                   const std::nothrow_t&) noexcept {
  GiveAligned(p, static_cast<std::size_t>(align));
}
