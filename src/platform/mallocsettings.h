#pragma once
// How the C library's allocator is set for a whole run (the executable and
// the benchmarks that stand for it call this first thing).
//
// Large blocks (a movie's planes, the decoder's frames, textures) are
// mapped on their own and given back when freed. Left to itself the C
// library raises this bound as such blocks are freed and takes later ones
// from the heap, where freed space stays resident behind any live block
// above it: a run's peak memory then depended on the order of unrelated
// small allocations (two builds with the same output were 3 MB apart).
#include <malloc.h>

namespace platform {

inline void KeepLargeBlocksMapped() {
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  mallopt(M_TRIM_THRESHOLD, 256 * 1024);
}

}  // namespace platform
