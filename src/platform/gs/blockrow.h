#pragma once
// One pixel row of one block of local memory, placed with one address.
//
// Inside a block every storage mode lays a pixel row out the same way (the
// page tables in gsmem.cpp are built from it): the row's pixels
// come in groups of eight, group g in lane g * laneStep + pair of the eight
// words firstWord + (kColumnRowWords[j] ^ swap) from the block's first
// word (pixel j of the group; lanes in storage units, counted from the
// word's low bits). Pixels pair up two words apart, a column's second row
// starts two words on, and the 8- and 4-bit layouts give a column's two
// row pairs alternate lanes, swapping the halves of the row's words on
// alternate row pairs. So a block row needs one address, its block's:
// texture decodes and host-to-local transfers walk whole block rows so.
#include <cstdint>

#include "platform/gs/gsmem.h"

namespace platform::gs {

inline constexpr uint32_t kColumnRowWords[8] = {0, 1, 4, 5, 8, 9, 12, 13};

template <uint32_t kUnitBits>
struct BlockRow {
  static constexpr uint32_t kPixels = kUnitBits == 32 ? 8 : kUnitBits == 4 ? 32 : 16;
  static constexpr uint32_t kGroups = kPixels / 8;
  static constexpr uint32_t kLaneStep = kUnitBits <= 8 ? 2 : 1;
  uint32_t firstWord = 0, pair = 0, swap = 0;

  // Row y of the buffer (any y: only its place inside its block counts).
  explicit BlockRow(uint32_t y) {
    constexpr uint32_t kBlockHeight = kUnitBits >= 16 ? 8 : 16;
    constexpr uint32_t kColumnHeight = kUnitBits >= 16 ? 2 : 4;
    const uint32_t inBlock = y & (kBlockHeight - 1);
    const uint32_t column = inBlock / kColumnHeight, inColumn = inBlock % kColumnHeight;
    firstWord = column * 16 + (inColumn & 1) * 2;
    if constexpr (kUnitBits <= 8) {
      pair = inColumn >> 1;
      swap = (pair ^ (column & 1)) != 0 ? 8 : 0;
    }
  }
  // The word of pixel j (0..7) of every group, from the block's first word.
  uint32_t Word(uint32_t j) const { return firstWord + (kColumnRowWords[j] ^ swap); }
  // The bit position of group g's pixels in their words.
  uint32_t Shift(uint32_t g) const { return (g * kLaneStep + pair) * kUnitBits % 32; }
  // The first word of the block holding unit address a (already wrapped).
  static uint32_t BlockWord(uint32_t a, uint32_t unitsPerWordShift) {
    return (a >> unitsPerWordShift) & ~(kBlockWords - 1);
  }
};

}  // namespace platform::gs
