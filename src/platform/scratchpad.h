#pragma once
// The processor's 16 KB scratchpad RAM and the DMA view of memory.
//
// The scratchpad is a region of the engine arena reserved once, on first
// use. The engine assembles packets on it and moves them to main memory with
// the from-scratchpad DMA channel (channel 8); a DMA tag may also point into
// it directly with the scratchpad bit (0x80000000) set in its address.
//
// Every address a DMA transfer uses is resolved here: bit 31 selects the
// scratchpad (14 address bits, as the hardware decodes them), otherwise the
// uncached mirror bit 0x20000000 is masked and the rest is an arena offset
// that must lie in the part of the arena handed out so far.
#include <cstddef>
#include <cstdint>

#include "platform/gs/dmastatus.h"

namespace platform {

class Scratchpad {
 public:
  static constexpr std::size_t kSize = 16 * 1024;
  static constexpr uint32_t kSprBit = 0x80000000;
  // DMA channel number of the from-scratchpad transfer.
  static constexpr int kFromSprChannel = 8;

  // The region (64-byte aligned), reserved on first call.
  static std::byte* Base();
  static bool Contains(const void* p, std::size_t n = 1);
  // The DMA address of p with the scratchpad bit set. Fatal outside the
  // scratchpad.
  static uint32_t SprAddr(const void* p);

  // Channel 8 in normal mode: copies qwc quadwords from scratchpad offset
  // sadr (bits above 13 ignored, as the SADR register ignores them) to the
  // main-memory address madr. Runs to completion before returning; a range
  // leaving either memory copies nothing and fails.
  static gs::DmaResult FromScratchpad(uint32_t sadr, uint32_t madr, uint32_t qwc);
  // The same with pointers: src inside the scratchpad, dst inside the arena.
  static gs::DmaResult FromScratchpad(const void* src, void* dst, std::size_t qwc);
  // The channel never stays busy: every transfer ends inside the call.
  static bool IsBusy() { return false; }
};

// Resolves the DMA address addr for bytes bytes. Null when the range is
// misaligned (DMA moves whole quadwords), leaves memory, is address 0, or
// (in sanitizer builds) touches arena memory the engine has freed; *why then
// names the reason.
std::byte* ResolveDmaAddress(uint32_t addr, std::size_t bytes, const char** why);

}  // namespace platform
