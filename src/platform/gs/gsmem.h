#pragma once
// GS local memory: 4 MB addressed through the chip's page, block and column
// arrangement of each pixel storage mode.
//
// A buffer is given by its base in 64-word blocks (BP) and its width in
// units of 64 pixels (BW). A pixel (x, y) lies in page
//   (y / page height) * pages per row + x / page width
// (pages per row = BW, or BW / 2 for the 8- and 4-bit modes whose pages are
// 128 pixels wide), at a fixed offset inside the page that depends on the
// mode only. Block numbers are added to BP, so a buffer may start on any
// block. Offsets are counted in the mode's storage unit: 32-bit words,
// 16-bit halves, bytes or nibbles.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace platform::gs {

enum Psm : uint8_t {
  PSMCT32 = 0x00, PSMCT24 = 0x01, PSMCT16 = 0x02, PSMCT16S = 0x0A,
  PSMT8 = 0x13, PSMT4 = 0x14, PSMT8H = 0x1B, PSMT4HL = 0x24, PSMT4HH = 0x2C,
  PSMZ32 = 0x30, PSMZ24 = 0x31, PSMZ16 = 0x32, PSMZ16S = 0x3A,
};

struct PsmInfo {
  uint8_t psm;
  uint8_t unitBits;      // storage unit used for addressing: 32, 16, 8 or 4
  uint8_t hostBits;      // bits per pixel in transfer data: 32, 24, 16, 8 or 4
  uint8_t shift;         // the value's position inside a 32-bit unit
  uint32_t mask;         // the value's bits (after the shift)
  uint16_t pageWidth;    // pixels
  uint16_t pageHeight;   // pixels
  const uint16_t* pageOffset;  // [y % pageHeight][x % pageWidth], in units
  uint8_t pageWidthShift;   // log2 of pageWidth
  uint8_t pageHeightShift;  // log2 of pageHeight
  uint8_t unitsPerWordShift;  // log2 of 32 / unitBits
};

// Null for a value that is not a pixel storage mode.
const PsmInfo* FindPsm(uint32_t psm);

inline constexpr uint32_t kMemoryWords = 1u << 20;
inline constexpr uint32_t kPageWords = 2048;
inline constexpr uint32_t kBlockWords = 64;
inline constexpr uint32_t kMemoryBlocks = kMemoryWords / kBlockWords;
inline constexpr uint32_t kBlocksPerPage = kPageWords / kBlockWords;

// The address of pixel (x, y) in storage units of the mode, before wrapping
// at the end of memory (it may lie past the end: callers cut or wrap).
inline uint32_t UnitAddress(const PsmInfo& f, uint32_t bp, uint32_t bw,
                            uint32_t x, uint32_t y) {
  x &= 2047;
  y &= 2047;
  bp &= 0x3FFF;
  bw &= 63;
  uint32_t perRow = (f.pageWidth == 128) ? (bw >> 1) : bw;
  uint32_t page = (y >> f.pageHeightShift) * perRow + (x >> f.pageWidthShift);
  uint32_t base = (bp * kBlockWords + page * kPageWords) << f.unitsPerWordShift;
  return base + f.pageOffset[((y & (f.pageHeight - 1u)) << f.pageWidthShift) + (x & (f.pageWidth - 1u))];
}

inline uint32_t UnitsInMemory(const PsmInfo& f) { return kMemoryWords << f.unitsPerWordShift; }

// The block (below kMemoryBlocks) that holds pixel (x, y) of a buffer. Every
// mode's blocks are aligned to 8 pixels each way and at least 8 wide and
// tall, so this is the block of the whole 8 x 8 cell the pixel lies in.
inline uint32_t BlockOf(const PsmInfo& f, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y) {
  return (UnitAddress(f, bp, bw, x, y) >> f.unitsPerWordShift) / kBlockWords % kMemoryBlocks;
}

// Calls block(b) for each block (b < kMemoryBlocks, a block may come more than
// once) that holds a pixel of a rectangle of a buffer, or returns false,
// calling nothing, when the rectangle wraps round at 2048 (any block may be
// touched). A page the rectangle covers whole is its 32 blocks; in a page
// it covers in part, every mode's blocks are aligned to 8 pixels each way
// and at least 8 wide and tall, so a pixel every 8 columns and rows (and
// at the part's first column and row) lands in each block it reaches.
template <typename BlockFn>
bool ForEachBlockOf(const PsmInfo& f, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                    BlockFn&& blockFn) {
  // A copy of its own: the callers' functions hold pointers to the sets
  // they mark, which, read through a reference, were loaded again after
  // every bit set (the sets' stores may alias anything).
  std::decay_t<BlockFn> block(blockFn);
  if (x + w > 2048 || y + h > 2048) return false;
  if (w == 0 || h == 0) return true;
  bp &= 0x3FFF;
  const uint32_t perRow = (f.pageWidth == 128) ? ((bw & 63) >> 1) : (bw & 63);
  const uint32_t x1 = x + w - 1, y1 = y + h - 1;
  for (uint32_t py = y >> f.pageHeightShift; py <= y1 >> f.pageHeightShift; ++py) {
    const uint32_t top = py << f.pageHeightShift, bottom = top + f.pageHeight - 1;
    const uint32_t r0 = std::max(y, top), r1 = std::min(y1, bottom);
    for (uint32_t px = x >> f.pageWidthShift; px <= x1 >> f.pageWidthShift; ++px) {
      const uint32_t left = px << f.pageWidthShift, right = left + f.pageWidth - 1;
      const uint32_t c0 = std::max(x, left), c1 = std::min(x1, right);
      if (r0 == top && r1 == bottom && c0 == left && c1 == right) {
        const uint32_t first = bp + (py * perRow + px) * (kPageWords / kBlockWords);
        for (uint32_t i = 0; i < kPageWords / kBlockWords; ++i) block((first + i) % kMemoryBlocks);
        continue;
      }
      for (uint32_t r = r0; r <= r1; r = (r | 7) + 1)
        for (uint32_t c = c0; c <= c1; c = (c | 7) + 1) block(BlockOf(f, bp, bw, c, r));
    }
  }
  return true;
}

// Raw value of a unit (word, half, byte or nibble) at a unit address; the
// address wraps at the end of memory.
inline uint32_t ReadUnit(const uint32_t* mem, uint32_t unitBits, uint32_t a) {
  switch (unitBits) {
    case 32: return mem[a & (kMemoryWords - 1)];
    case 16: {
      a &= (kMemoryWords * 2) - 1;
      return (mem[a >> 1] >> ((a & 1) * 16)) & 0xFFFF;
    }
    case 8: {
      a &= (kMemoryWords * 4) - 1;
      return (mem[a >> 2] >> ((a & 3) * 8)) & 0xFF;
    }
    default: {
      a &= (kMemoryWords * 8) - 1;
      return (mem[a >> 3] >> ((a & 7) * 4)) & 0xF;
    }
  }
}

// Writes the bits of `mask` at a unit address (mask is within the unit).
// Returns false, writing nothing, for an address past the end of memory.
inline bool WriteUnit(uint32_t* mem, uint32_t unitBits, uint32_t a, uint32_t value, uint32_t mask) {
  switch (unitBits) {
    case 32: {
      if (a >= kMemoryWords) return false;
      mem[a] = (mem[a] & ~mask) | (value & mask);
      return true;
    }
    case 16: {
      if (a >= kMemoryWords * 2) return false;
      uint32_t s = (a & 1) * 16;
      uint32_t m = (mask & 0xFFFF) << s;
      mem[a >> 1] = (mem[a >> 1] & ~m) | ((value << s) & m);
      return true;
    }
    case 8: {
      if (a >= kMemoryWords * 4) return false;
      uint32_t s = (a & 3) * 8;
      uint32_t m = (mask & 0xFF) << s;
      mem[a >> 2] = (mem[a >> 2] & ~m) | ((value << s) & m);
      return true;
    }
    default: {
      if (a >= kMemoryWords * 8) return false;
      uint32_t s = (a & 7) * 4;
      uint32_t m = (mask & 0xF) << s;
      mem[a >> 3] = (mem[a >> 3] & ~m) | ((value << s) & m);
      return true;
    }
  }
}

// The pixel value of a mode at (x, y): the whole word for 32-bit modes, the
// low 24 bits for 24-bit modes, the index for the indexed modes.
inline uint32_t ReadPixel(const uint32_t* mem, const PsmInfo& f, uint32_t bp, uint32_t bw,
                          uint32_t x, uint32_t y) {
  uint32_t u = ReadUnit(mem, f.unitBits, UnitAddress(f, bp, bw, x, y));
  return (u >> f.shift) & f.mask;
}

// Writes the pixel value; false (nothing written) past the end of memory.
inline bool WritePixel(uint32_t* mem, const PsmInfo& f, uint32_t bp, uint32_t bw, uint32_t x,
                       uint32_t y, uint32_t value) {
  return WriteUnit(mem, f.unitBits, UnitAddress(f, bp, bw, x, y), (value & f.mask) << f.shift,
                   f.mask << f.shift);
}

}  // namespace platform::gs
