#pragma once
// The engine heap: one fixed block of the engine arena, handed out first fit
// over a free list kept in address order, with 32-byte block headers marked
// "HEAP", 16-byte alignment and merging with both neighbours on every free.
// The stage manager empties it wholesale between stages (Heap::Clear), so
// nothing allocated here may outlive the stage that made it.
//
// Only engine objects live here. Global operator new stays the C++ runtime's
// (the platform layer, tools, tests and libraries use it, and Clear must never
// touch their memory); an engine class opts in by deriving from HeapObject.
//
// Frees are checked: a pointer the heap never handed out, a double or stale
// free and a corrupted header stop the program with a message instead of
// silently breaking the free list. In sanitizer builds the free bytes of the
// block are poisoned, so a use after free or an overrun inside the heap is
// reported like one on the C++ runtime's heap.
#include <cstddef>
#include <cstdint>
#include <new>

class HeapSingleton {
 public:
  virtual ~HeapSingleton() = default;
  // The block marker, set when the heap is first made ready.
  static uint32_t m_nSig;
};

class Heap : public HeapSingleton {
 public:
  static constexpr uint32_t kMarker = 0x50414548;  // "HEAP" in memory order
  static constexpr uint32_t kHeaderSize = 32;
  static constexpr uint32_t kAlign = 16;
  static constexpr uint32_t kBlockSize = 0x190D000;  // 26,267,648 bytes

  // The header at the start of every block. A free block is linked into the
  // address-ordered free list; a handed-out block links to itself.
  struct HeapHeadInfo {
    HeapHeadInfo* m_lpNext;
    HeapHeadInfo* m_lpPrev;
    bool m_bOccupied;
    uint32_t m_nSize;  // the whole block, header included
    uint32_t m_nSig;   // kMarker on a live header, 0 once merged away
  };
  static_assert(sizeof(HeapHeadInfo) <= kHeaderSize, "a header must fit its area");

  // Reserves nothing: the heap makes itself ready on first use, so static
  // initialisers may allocate in any order, and theHeap (below) is there
  // before any of them runs.
  constexpr Heap() = default;
  ~Heap() override = default;

  // First fit. Null when nothing fits or the size is larger than the block.
  static void* operator new(std::size_t size) noexcept;
  static void* operator new[](std::size_t size) noexcept;
  // Frees a block this heap handed out; null is ignored. Anything else
  // (foreign pointer, double or stale free, corrupted header) is fatal.
  static void operator delete(void* p) noexcept;
  static void operator delete[](void* p) noexcept;

  // Forgets every block: the used part of the heap is zeroed and the whole
  // block becomes one free block again. Every pointer handed out before is
  // dead. Called by the stage manager after each stage.
  static void Clear();
  static void InitBlock();
  // Whether Clear zeroes the used part by writing zeros (its pages stay
  // resident) instead of handing its whole pages back to the system (the
  // default: a stage's heap does not stay resident while the next, smaller
  // one runs). Either way the heap reads as zeros after. A process that
  // builds and clears a small scene thousands of times a second (a fuzz
  // target) keeps them: faulting the same pages in again every time cost
  // it more than writing them.
  static void SetKeepPages(bool keep);
  static HeapHeadInfo* GetRootHeap();

  // Bytes taken by handed-out blocks (headers and rounding included).
  static std::size_t InUse();
  // The most bytes in use at once since start-up or the last ResetHighWater.
  static std::size_t HighWater();
  static void ResetHighWater();
  // Counts Clear calls, so an owner can tell that blocks it kept are gone.
  static uint32_t Epoch();
  // Whether p lies inside the heap's block (whether or not it is handed out).
  static bool Contains(const void* p);
  // The start of the heap's block (the first header).
  static std::byte* Block();
  // Walks every block and the free list and checks that they agree: markers,
  // sizes, address order, no two adjacent free blocks, the in-use count.
  static bool Check();

 private:
  static void EnsureReady();
  static HeapHeadInfo* LiveHeader(void* p);
  static void InsertHeapHeadInfo(HeapHeadInfo* h);
  static void EraseHeapHeadInfo(HeapHeadInfo* h);
  static void Deflagmentation(HeapHeadInfo** h);
  static void ToRawMemory(HeapHeadInfo* h);

  static std::byte* s_lpNetHeapBlock;
  static std::byte* s_lpHeapBlock;
};

// The one heap object. Its operators are the class's static ones; it holds
// no data and is constant-initialised, so it exists before any static
// initialiser runs.
extern Heap theHeap;

// The base every engine class derives from so that its objects live in the
// engine heap. It is empty and adds nothing to a class's layout. Running out
// of heap is fatal here (a constructor must never run on null); the nothrow
// forms return null instead for callers that can cope.
struct HeapObject {
  static void* operator new(std::size_t size);
  static void* operator new[](std::size_t size);
  static void* operator new(std::size_t size, std::align_val_t align);
  static void* operator new[](std::size_t size, std::align_val_t align);
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
  static void* operator new[](std::size_t size, const std::nothrow_t&) noexcept;
  static void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept;
  static void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept;
  static void* operator new(std::size_t, void* where) noexcept { return where; }
  static void* operator new[](std::size_t, void* where) noexcept { return where; }

  static void operator delete(void* p) noexcept;
  static void operator delete[](void* p) noexcept;
  static void operator delete(void* p, std::align_val_t align) noexcept;
  static void operator delete[](void* p, std::align_val_t align) noexcept;
  static void operator delete(void* p, const std::nothrow_t&) noexcept;
  static void operator delete[](void* p, const std::nothrow_t&) noexcept;
  static void operator delete(void* p, std::align_val_t align, const std::nothrow_t&) noexcept;
  static void operator delete[](void* p, std::align_val_t align, const std::nothrow_t&) noexcept;
  static void operator delete(void*, void*) noexcept {}
  static void operator delete[](void*, void*) noexcept {}
};
