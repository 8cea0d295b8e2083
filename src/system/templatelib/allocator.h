#pragma once
// The template library's allocator: raw storage from the engine heap, taken
// and returned with the heap's array forms. It has no state.
#include <cstddef>

#include "system/heap.h"

namespace orvane {

template <class T>
class allocator {
 public:
  // Storage for `bytes` bytes, 16-byte aligned; null when the heap is full.
  static void* allocate(std::size_t bytes) noexcept { return Heap::operator new[](bytes); }
  // Returns p to the heap (checked there); n is not used.
  static void deallocate(void* p, unsigned int n) noexcept {
    (void)n;
    Heap::operator delete[](p);
  }
};

}  // namespace orvane
