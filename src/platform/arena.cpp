#include "platform/arena.h"

#include <sys/mman.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <iterator>

#include "platform/fatal.h"

#if defined(ENGINE_ASAN)
#include <sanitizer/lsan_interface.h>
#endif

namespace platform {
namespace {

struct Mapping {
  std::byte* base = nullptr;
  std::size_t used = Arena::kFixedRegionEnd;

  Mapping() {
    void* p = mmap(nullptr, Arena::kSize, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
      Fatal("cannot map the engine arena of %zu bytes", Arena::kSize);
    }
    base = static_cast<std::byte*>(p);
  }

  // Engine objects live in the arena and own host memory (vectors, the
  // water's meshes): the leak checker must see their pointers, or a fatal
  // stop, which ends the program with those objects still alive, reports
  // them all as leaks and loses its exit status. Only the regions handed
  // out are its roots: every leak check reads all of its roots, and the
  // whole 128 MB mapping (most of it never touched) made each check cost
  // tens of milliseconds, which the fuzz targets pay at every input that
  // keeps memory.
  void AddRoot([[maybe_unused]] std::size_t offset, [[maybe_unused]] std::size_t size) {
#if defined(ENGINE_ASAN)
    // A fixed region is handed out again each time its overlay loads.
    for (std::size_t i = 0; i < numFixedRoots; ++i) {
      if (fixedRoots[i][0] == offset && fixedRoots[i][1] == size) return;
    }
    if (offset < Arena::kFixedRegionEnd) {
      if (numFixedRoots == std::size(fixedRoots)) {
        // More distinct fixed regions than expected: cover the whole fixed
        // area once rather than lose a root.
        if (fixedAreaRooted) return;
        fixedAreaRooted = true;
        offset = 0;
        size = Arena::kFixedRegionEnd;
      } else {
        fixedRoots[numFixedRoots][0] = offset;
        fixedRoots[numFixedRoots][1] = size;
        ++numFixedRoots;
      }
    }
    if (size != 0) __lsan_register_root_region(base + offset, size);
#endif
  }

#if defined(ENGINE_ASAN)
  std::size_t fixedRoots[32][2] = {};
  std::size_t numFixedRoots = 0;
  bool fixedAreaRooted = false;
#endif
};

Mapping& TheMapping() {
  static Mapping m;
  return m;
}

}  // namespace

std::byte* Arena::Base() { return TheMapping().base; }

bool Arena::Contains(const void* p, std::size_t n) {
  auto a = reinterpret_cast<std::uintptr_t>(p);
  auto b = reinterpret_cast<std::uintptr_t>(Base());
  return a >= b && n <= kSize && a - b <= kSize - n;
}

uint32_t Arena::Addr32(const void* p) {
  if (!Contains(p, 0) || p == Base() + kSize) {
    Fatal("address %p is outside the engine arena", p);
  }
  return static_cast<uint32_t>(static_cast<const std::byte*>(p) - Base());
}

void* Arena::FromAddr32(uint32_t addr, std::size_t n) {
  if (addr >= kSize || n > kSize - addr) {
    return nullptr;
  }
  return Base() + addr;
}

void* Arena::Reserve(const char* name, std::size_t size, std::size_t align) {
  Mapping& m = TheMapping();
  if (align == 0 || (align & (align - 1)) != 0) {
    align = 64;
  }
  std::size_t start = (m.used + align - 1) & ~(align - 1);
  if (start > kSize || size > kSize - start) {
    Fatal("engine arena exhausted reserving %zu bytes for %s", size, name);
  }
  m.used = start + size;
  m.AddRoot(start, size);
  return m.base + start;
}

void* Arena::Fixed(uint32_t offset, std::size_t size) {
  // Offset 0 stays unused: address 0 means "none".
  if (offset == 0 || offset > kFixedRegionEnd || size > kFixedRegionEnd - offset) {
    Fatal("fixed arena region 0x%x+0x%zx is outside the fixed area", offset, size);
  }
  TheMapping().AddRoot(offset, size);
  return Base() + offset;
}

std::size_t Arena::Reserved() { return TheMapping().used; }

std::size_t Arena::Zero(void* p, std::size_t n) {
  if (n == 0) return 0;
  if (!Contains(p, n)) Fatal("cannot zero %zu bytes at %p: outside the engine arena", n, p);
  static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t end = begin + n;
  const std::uintptr_t first = (begin + page - 1) & ~(page - 1);
  const std::uintptr_t last = end & ~(page - 1);
  if (first >= last) {  // no whole page inside
    std::memset(p, 0, n);
    return 0;
  }
  std::memset(p, 0, first - begin);
  std::memset(reinterpret_cast<void*>(last), 0, end - last);
  // A private anonymous mapping: the pages come back as zeros on next touch.
  if (madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED) != 0) {
    std::memset(reinterpret_cast<void*>(first), 0, last - first);
    return 0;
  }
  return last - first;
}

}  // namespace platform
