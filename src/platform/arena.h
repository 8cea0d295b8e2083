#pragma once
// The engine's memory: one mapping reserved at start-up that holds the heap,
// the scratchpad, the display-list buffers and every packet page a DMA chain
// may reference. A 32-bit "address" inside a DMA tag, a VIF/GIF packet or a
// sound-protocol word is an offset into this arena, so it always fits in 32
// bits (the arena is far below 0x10000000 bytes) and the console's address
// tricks keep their meaning: the uncached mirror bit (0x20000000) and the
// scratchpad bit (0x80000000) sit above every valid offset and are masked
// by whoever resolves an address.
//
// Real pointers are never truncated: convert with Addr32 (checked, fatal for
// a pointer outside the arena) and back with FromAddr32 (checked, null when
// the range leaves the arena).
#include <cstddef>
#include <cstdint>

namespace platform {

class Arena {
 public:
  // Total size of the mapping. Offset 0 is never handed out, so a zero
  // address always means "none".
  static constexpr std::size_t kSize = 0x08000000;  // 128 MB
  static constexpr uint32_t kUncachedBit = 0x20000000;
  static constexpr uint32_t kScratchpadBit = 0x80000000;

  static std::byte* Base();
  static bool Contains(const void* p, std::size_t n = 1);

  // The 32-bit address of p. p must lie inside the arena.
  static uint32_t Addr32(const void* p);
  // The memory at addr for n bytes, or null when it leaves the arena.
  static void* FromAddr32(uint32_t addr, std::size_t n);

  // The low part of the arena is kept for regions whose address is fixed by
  // a file format: the scene overlays are linked for their region start, so
  // their two regions sit at the very offsets their headers name. Reserve
  // hands out memory only above this line.
  static constexpr uint32_t kFixedRegionEnd = 0x02000000;
  // The memory of a fixed region [offset, offset + size) below
  // kFixedRegionEnd; fatal for a range that is not.
  static void* Fixed(uint32_t offset, std::size_t size);

  // Carves a static region out of the arena (the heap block, the scratchpad,
  // the display-list halves...). Regions are handed out once, in call order,
  // and live for the whole run. Fatal when the arena is full.
  static void* Reserve(const char* name, std::size_t size, std::size_t align = 64);
  // Bytes handed out by Reserve so far.
  static std::size_t Reserved();

  // Sets [p, p + n) to zero, p and n anywhere inside the arena (fatal for a
  // range that leaves it). The whole pages inside the range are given back
  // to the system rather than written: they read as zeros again and take
  // no memory until next written, so a region emptied for later use (the
  // heap after a stage) does not stay resident. The partial pages at the
  // ends are written. Returns the bytes given back.
  static std::size_t Zero(void* p, std::size_t n);
};

}  // namespace platform
