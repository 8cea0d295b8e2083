#include "heap.h"

#include <algorithm>
#include <cstring>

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

std::byte* Bytes(Heap::HeapHeadInfo* h) { return reinterpret_cast<std::byte*>(h); }

Heap::HeapHeadInfo* HeaderAt(std::byte* p) { return reinterpret_cast<Heap::HeapHeadInfo*>(p); }

constexpr std::size_t AlignUp(std::size_t n, std::size_t a) { return (n + a - 1) & ~(a - 1); }

// --- The free-block index --------------------------------------------------
// Walking the free list from the root for every allocation and every free
// costs time in proportion to the number of holes, and a stage makes
// thousands. The index finds the same blocks without the walk:
// - one bit per 16-byte position, set where a free block's header starts;
// - the heap cut into 4 KB chunks, and a max-tree over the largest free
//   block starting in each chunk.
// The first fit is then the first free block big enough in the leftmost
// chunk whose largest free block is big enough: the same block the walk in
// address order finds.
constexpr std::size_t kChunkShift = 12;
constexpr std::size_t kChunks = (Heap::kBlockSize + (1u << kChunkShift) - 1) >> kChunkShift;
constexpr std::size_t kLeaves = [] {
  std::size_t n = 1;
  while (n < kChunks) {
    n <<= 1;
  }
  return n;
}();
constexpr std::size_t kPositions = Heap::kBlockSize / Heap::kAlign;
constexpr std::size_t kWordsPerChunk = (std::size_t{1} << kChunkShift) / Heap::kAlign / 64;
constexpr std::size_t kWords = (kPositions + 63) / 64;
static_assert(Heap::kBlockSize % (std::size_t{1} << kChunkShift) == 0, "whole chunks");

uint64_t s_freeBits[kWords];
uint32_t s_chunkMax[2 * kLeaves];  // the max-tree; leaves from kLeaves on

std::size_t PositionOf(Heap::HeapHeadInfo* h, std::byte* base) {
  return static_cast<std::size_t>(Bytes(h) - base) / Heap::kAlign;
}
std::size_t ChunkOf(std::size_t position) { return position / (kWordsPerChunk * 64); }

void SetChunkMax(std::size_t chunk, uint32_t value) {
  std::size_t node = kLeaves + chunk;
  s_chunkMax[node] = value;
  for (node >>= 1; node > 0; node >>= 1) {
    const uint32_t m = std::max(s_chunkMax[2 * node], s_chunkMax[2 * node + 1]);
    if (s_chunkMax[node] == m) {
      break;  // nothing above changes either
    }
    s_chunkMax[node] = m;
  }
}

// The leftmost chunk whose largest free block has at least `need` bytes
// (need > 0); kChunks when there is none. The search starts where the tree
// says: down from the root, taking the left subtree whenever it has room,
// one step per level and no climb.
std::size_t FirstChunkWith(uint32_t need) {
  if (s_chunkMax[1] < need) {
    return kChunks;
  }
  std::size_t node = 1;
  while (node < kLeaves) {
    node = s_chunkMax[2 * node] >= need ? 2 * node : 2 * node + 1;
  }
  return node - kLeaves;
}

// The leftmost chunk at or after `from` whose largest free block has at
// least `need` bytes (need > 0); kChunks when there is none.
std::size_t FindChunk(std::size_t from, uint32_t need) {
  if (from >= kChunks) {
    return kChunks;
  }
  std::size_t node = kLeaves + from;
  if (s_chunkMax[node] < need) {
    // Climb until a subtree to the right has room, then take its leftmost.
    for (;;) {
      if (node == 1) {
        return kChunks;
      }
      if ((node & 1) == 0 && s_chunkMax[node + 1] >= need) {
        ++node;
        break;
      }
      node >>= 1;
    }
    while (node < kLeaves) {
      node = s_chunkMax[2 * node] >= need ? 2 * node : 2 * node + 1;
    }
  }
  return node - kLeaves;
}

// The first free header at a position >= from within from's chunk, or
// kPositions.
std::size_t FirstFreeInChunk(std::size_t from) {
  const std::size_t end = (ChunkOf(from) + 1) * kWordsPerChunk;
  for (std::size_t w = from / 64; w < end; ++w) {
    uint64_t bits = s_freeBits[w];
    if (w == from / 64) {
      bits &= ~uint64_t{0} << (from % 64);
    }
    if (bits != 0) {
      return w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
    }
  }
  return kPositions;
}

// Brings a chunk's entry in the max-tree up to date from its free headers.
void RefreshChunk(std::size_t chunk, std::byte* base) {
  uint32_t best = 0;
  for (std::size_t w = chunk * kWordsPerChunk; w < (chunk + 1) * kWordsPerChunk; ++w) {
    for (uint64_t bits = s_freeBits[w]; bits != 0; bits &= bits - 1) {
      const std::size_t pos = w * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
      best = std::max(best, HeaderAt(base + pos * Heap::kAlign)->m_nSize);
    }
  }
  SetChunkMax(chunk, best);
}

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
  if (h->m_nSize > s_chunkMax[kLeaves + chunk]) {
    SetChunkMax(chunk, h->m_nSize);
  }
}

// A free block of `size` bytes left the chunk: look again only when it was
// the largest there.
void ShrinkChunk(std::size_t chunk, uint32_t size, std::byte* base) {
  if (size >= s_chunkMax[kLeaves + chunk]) {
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
  // A fresh region of the arena reads as zero.
  s_dirtyEnd = 0;
  m_nSig = kMarker;
  InitBlock();
}

void Heap::InitBlock() {
  if (s_lpHeapBlock == nullptr) {
    EnsureReady();  // makes the block, then comes back here
    return;
  }
  // Free headers, and so bits of the index, only exist in the used part.
  const std::size_t usedWords = std::min(kWords, (s_dirtyEnd / kAlign + 63) / 64 + 1);
  ENGINE_UNPOISON(s_lpHeapBlock, s_dirtyEnd);
  std::memset(s_lpHeapBlock, 0, s_dirtyEnd);
  ENGINE_POISON(s_lpHeapBlock + kHeaderSize, kBlockSize - kHeaderSize);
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
  std::memset(s_chunkMax, 0, sizeof s_chunkMax);
  MarkFree(first, s_lpHeapBlock, true);
  SetChunkMax(0, kBlockSize);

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
  const std::size_t chunk = FirstChunkWith(need);
  if (chunk == kChunks) {
    return nullptr;
  }
  const std::size_t first = FirstFreeInChunk(chunk * kWordsPerChunk * 64);
  if (first == kPositions) {
    return nullptr;  // cannot happen while the index is right
  }
  HeapHeadInfo* h = HeaderAt(s_lpHeapBlock + first * kAlign);
  while (h->m_bOccupied || h->m_nSize < need) {
    h = h->m_lpNext;
    if (h == &s_root) {
      return nullptr;  // the index promised a block that is not there
    }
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
  ShrinkChunk(chunk, taken, s_lpHeapBlock);
  if (r != nullptr) {
    GrowChunk(r, s_lpHeapBlock);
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
  // than by walking the list), at the tail when there is none.
  HeapHeadInfo* root = &s_root;
  HeapHeadInfo* next = root;
  const std::size_t pos = PositionOf(h, s_lpHeapBlock) + 1;
  std::size_t found = pos < kPositions ? FirstFreeInChunk(pos) : kPositions;
  if (found == kPositions && pos < kPositions) {
    const std::size_t chunk = FindChunk(ChunkOf(pos) + 1, 1);
    if (chunk != kChunks) {
      found = FirstFreeInChunk(chunk * kWordsPerChunk * 64);
    }
  }
  if (found != kPositions) {
    next = HeaderAt(s_lpHeapBlock + found * kAlign);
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
  if (prev != root && Bytes(prev) + prev->m_nSize == Bytes(h)) {
    EraseHeapHeadInfo(h);
    MarkFree(h, s_lpHeapBlock, false);
    prev->m_nSize += h->m_nSize;
    h->m_nSig = 0;
    ENGINE_POISON(h, kHeaderSize);
    h = prev;
  }
  HeapHeadInfo* next = h->m_lpNext;
  if (next != root && Bytes(h) + h->m_nSize == Bytes(next)) {
    EraseHeapHeadInfo(next);
    MarkFree(next, s_lpHeapBlock, false);
    const uint32_t absorbed = next->m_nSize;
    h->m_nSize += absorbed;
    next->m_nSig = 0;
    ENGINE_POISON(next, kHeaderSize);
    ShrinkChunk(ChunkOf(PositionOf(next, s_lpHeapBlock)), absorbed, s_lpHeapBlock);
  }
  GrowChunk(h, s_lpHeapBlock);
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
  // The index: a bit exactly at each free header, and each chunk's largest.
  std::size_t bits = 0;
  for (std::size_t w = 0; w < kWords; ++w) {
    bits += static_cast<std::size_t>(__builtin_popcountll(s_freeBits[w]));
  }
  if (bits != freeBlocks) {
    return false;
  }
  for (std::size_t c = 0; c < kChunks; ++c) {
    const uint32_t recorded = s_chunkMax[kLeaves + c];
    RefreshChunk(c, s_lpHeapBlock);
    if (s_chunkMax[kLeaves + c] != recorded) {
      return false;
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
