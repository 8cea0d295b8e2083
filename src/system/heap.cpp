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

}  // namespace

Heap::Heap() { EnsureReady(); }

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
  HeapHeadInfo* root = &s_root;
  for (HeapHeadInfo* h = root->m_lpNext; h != root; h = h->m_lpNext) {
    if (h->m_bOccupied || h->m_nSize < need) {
      continue;
    }
    const std::size_t offset = static_cast<std::size_t>(Bytes(h) - s_lpHeapBlock);
    const uint32_t rest = h->m_nSize - need;
    if (rest > kHeaderSize) {
      // Split: the remainder keeps the block's place in the free list.
      HeapHeadInfo* r = HeaderAt(Bytes(h) + need);
      ENGINE_UNPOISON(r, kHeaderSize);
      r->m_lpNext = h->m_lpNext;
      r->m_lpPrev = h;
      r->m_bOccupied = false;
      r->m_nSize = rest;
      r->m_nSig = kMarker;
      h->m_lpNext->m_lpPrev = r;
      h->m_lpNext = r;
      h->m_nSize = need;
      s_dirtyEnd = std::max(s_dirtyEnd, offset + need + kHeaderSize);
    } else {
      // A remainder of a header or less cannot hold a block: hand out the
      // whole block, its size unchanged.
      s_dirtyEnd = std::max(s_dirtyEnd, offset + h->m_nSize);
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
  return nullptr;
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
  Deflagmentation(&h);
  ToRawMemory(h);
}

void Heap::operator delete[](void* p) noexcept { Heap::operator delete(p); }

void Heap::InsertHeapHeadInfo(HeapHeadInfo* h) {
  HeapHeadInfo* root = &s_root;
  HeapHeadInfo* next = root->m_lpNext;
  while (next != root && next < h) {
    next = next->m_lpNext;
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
    prev->m_nSize += h->m_nSize;
    h->m_nSig = 0;
    ENGINE_POISON(h, kHeaderSize);
    h = prev;
  }
  HeapHeadInfo* next = h->m_lpNext;
  if (next != root && Bytes(h) + h->m_nSize == Bytes(next)) {
    EraseHeapHeadInfo(next);
    h->m_nSize += next->m_nSize;
    next->m_nSig = 0;
    ENGINE_POISON(next, kHeaderSize);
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
      if (prevFree) {
        return false;  // two free neighbours were not merged
      }
      ++freeBlocks;
      prevFree = true;
    }
    offset += copy.m_nSize;
  }
  if (inUse != s_inUse) {
    return false;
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
