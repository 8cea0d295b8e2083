/*
 * Turns DMA addresses into host pointers and carries out the copy from the scratchpad to main
 * memory. The pointer form of the copy converts its pointers to offsets and calls the address
 * form, which gets its destination from ResolveDmaAddress and copies only once the whole range has
 * passed. Refused copies come back as a DmaResult that has also gone to the fault log, while
 * SprAddr stops with Fatal.
 */
#include "platform/scratchpad.h"

#include <cstring>

#include "platform/arena.h"
#include "platform/fatal.h"

#if defined(ENGINE_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace platform {

std::byte* Scratchpad::Base() {
  static std::byte* base = static_cast<std::byte*>(Arena::Reserve("scratchpad", kSize, 64));
  return base;
}

bool Scratchpad::Contains(const void* p, std::size_t n) {
  auto a = reinterpret_cast<std::uintptr_t>(p);
  auto b = reinterpret_cast<std::uintptr_t>(Base());
  // Testing n against kSize first keeps kSize - n from wrapping. With n = 16 the last offset
  // accepted is 16368; with n = 0 the end itself, offset 16384, is accepted too.
  return a >= b && n <= kSize && a - b <= kSize - n;
}

uint32_t Scratchpad::SprAddr(const void* p) {
  // The end pointer needs its own test: its offset 0x4000 would be masked to 0 on resolving and so
  // name the start.
  if (!Contains(p, 0) || p == Base() + kSize) {
    Fatal("address %p is outside the scratchpad", p);
  }
  return kSprBit | static_cast<uint32_t>(static_cast<const std::byte*>(p) - Base());
}

std::byte* ResolveDmaAddress(uint32_t addr, std::size_t bytes, const char** why) {
  const char* dummy = nullptr;
  if (why == nullptr) {
    why = &dummy;
  }
  if ((addr & 0xF) != 0) {
    *why = "misaligned address";
    return nullptr;
  }
  std::byte* p = nullptr;
  if ((addr & Scratchpad::kSprBit) != 0) {
    uint32_t off = addr & (Scratchpad::kSize - 1);
    if (bytes > Scratchpad::kSize - off) {
      *why = "range leaves the scratchpad";
      return nullptr;
    }
    p = Scratchpad::Base() + off;
  } else {
    uint32_t a = addr & ~Arena::kUncachedBit;
    if (a == 0) {
      *why = "null address";
      return nullptr;
    }
    std::size_t used = Arena::Reserved();
    // Testing a first keeps used - a from wrapping.
    if (a >= used || bytes > used - a) {
      *why = "range leaves the engine arena";
      return nullptr;
    }
    p = Arena::Base() + a;
  }
#if defined(ENGINE_ASAN)
  if (bytes != 0 && __asan_region_is_poisoned(p, bytes) != nullptr) {
    *why = "range touches freed arena memory";
    return nullptr;
  }
#endif
  return p;
}

gs::DmaResult Scratchpad::FromScratchpad(uint32_t sadr, uint32_t madr, uint32_t qwc) {
  using gs::DmaStatus;
  uint32_t off = sadr & (kSize - 1);
  std::size_t bytes = static_cast<std::size_t>(qwc) * 16;
  gs::DmaResult r;
  // An empty copy succeeds before either address is looked at.
  if (qwc == 0) {
    return r;
  }
  if ((off & 0xF) != 0 || bytes > kSize - off) {
    r = gs::MakeDmaError(DmaStatus::kBadAddress, sadr,
                         "from-scratchpad copy of %u quadwords at offset 0x%x leaves the scratchpad",
                         qwc, off);
  } else if ((madr & kSprBit) != 0) {
    r = gs::MakeDmaError(DmaStatus::kBadAddress, madr,
                         "from-scratchpad copy to a scratchpad address");
  } else {
    const char* why = nullptr;
    std::byte* dst = ResolveDmaAddress(madr, bytes, &why);
    if (dst == nullptr) {
      // The scratchpad is itself part of the arena, so a plain arena offset can reach it without
      // the scratchpad bit.
      r = gs::MakeDmaError(DmaStatus::kBadAddress, madr,
                           "from-scratchpad copy of %u quadwords: %s", qwc, why);
    } else if (bytes != 0 && dst < Base() + kSize && Base() < dst + bytes) {
      r = gs::MakeDmaError(DmaStatus::kBadAddress, madr,
                           "from-scratchpad copy into the scratchpad itself");
    } else if (bytes != 0) {
      std::memcpy(dst, Base() + off, bytes);
    }
  }
  gs::LogFaultOncePerFrame(r);
  return r;
}

gs::DmaResult Scratchpad::FromScratchpad(const void* src, void* dst, std::size_t qwc) {
  if (qwc == 0) {
    return {};
  }
  // Bounding qwc first, to 1024, keeps qwc * 16 from overflowing. Alignment is left to the address
  // form.
  if (qwc > kSize / 16 || !Contains(src, qwc * 16) || !Arena::Contains(dst, qwc * 16)) {
    gs::DmaResult r = gs::MakeDmaError(gs::DmaStatus::kBadAddress, 0,
                                       "from-scratchpad copy of %zu quadwords with pointers "
                                       "outside their memories",
                                       qwc);
    gs::LogFaultOncePerFrame(r);
    return r;
  }
  auto sadr = static_cast<uint32_t>(static_cast<const std::byte*>(src) - Base());
  auto madr = static_cast<uint32_t>(static_cast<const std::byte*>(dst) - Arena::Base());
  return FromScratchpad(sadr, madr, static_cast<uint32_t>(qwc));
}

}  // namespace platform
