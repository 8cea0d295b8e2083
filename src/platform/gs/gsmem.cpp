#include "platform/gs/gsmem.h"

#include <array>

namespace platform::gs {
namespace {

// Block order inside a page. 32-bit modes (and 8-bit, whose page is 8 x 4
// blocks too): 8 blocks across, 4 down.
constexpr uint8_t kBlocks32[4][8] = {
    {0, 1, 4, 5, 16, 17, 20, 21},
    {2, 3, 6, 7, 18, 19, 22, 23},
    {8, 9, 12, 13, 24, 25, 28, 29},
    {10, 11, 14, 15, 26, 27, 30, 31},
};
// 16-bit modes (and 4-bit): 4 blocks across, 8 down.
constexpr uint8_t kBlocks16[8][4] = {
    {0, 2, 8, 10},   {1, 3, 9, 11},   {4, 6, 12, 14},  {5, 7, 13, 15},
    {16, 18, 24, 26}, {17, 19, 25, 27}, {20, 22, 28, 30}, {21, 23, 29, 31},
};
constexpr uint8_t kBlocks16S[8][4] = {
    {0, 2, 16, 18},  {1, 3, 17, 19},  {8, 10, 24, 26}, {9, 11, 25, 27},
    {4, 6, 20, 22},  {5, 7, 21, 23},  {12, 14, 28, 30}, {13, 15, 29, 31},
};
// Word order of the two pixel rows of a column (8 pixels each).
constexpr uint8_t kColumnWords[2][8] = {
    {0, 1, 4, 5, 8, 9, 12, 13},
    {2, 3, 6, 7, 10, 11, 14, 15},
};
// The depth modes run through a page's blocks in the reverse order of their
// colour twins: block number XOR 24.
constexpr uint32_t kZBlockXor = 24;

// 32-bit: page 64 x 32, block 8 x 8, four columns of 8 x 2 per block.
uint16_t Offset32(uint32_t x, uint32_t y, uint32_t blockXor) {
  uint32_t block = kBlocks32[y / 8][x / 8] ^ blockXor;
  uint32_t column = (y % 8) / 2;
  return static_cast<uint16_t>(block * 64 + column * 16 + kColumnWords[y % 2][x % 8]);
}

// 16-bit: page 64 x 64, block 16 x 8, columns of 16 x 2; pixels 8..15 of a
// column row take the high halves of the words that pixels 0..7 take.
uint16_t Offset16(uint32_t x, uint32_t y, const uint8_t (&blocks)[8][4], uint32_t blockXor) {
  uint32_t block = blocks[y / 8][x / 16] ^ blockXor;
  uint32_t column = (y % 8) / 2;
  uint32_t word = kColumnWords[y % 2][x % 8];
  return static_cast<uint16_t>(block * 128 + column * 32 + word * 2 + (x % 16) / 8);
}

// 8-bit: page 128 x 64, block 16 x 16, columns of 16 x 4. Rows 0-1 and 2-3
// of a column share words (bytes 0/2 and 1/3); one pair of rows has its
// groups of four pixels swapped, the upper pair in even columns and the
// lower pair in odd ones.
uint16_t Offset8(uint32_t x, uint32_t y) {
  uint32_t block = kBlocks32[y / 16][x / 16];
  uint32_t bx = x % 16, by = y % 16;
  uint32_t column = by / 4, row = by % 4;
  uint32_t swap = ((row >> 1) ^ (column & 1)) ? 4u : 0u;
  uint32_t word = kColumnWords[row & 1][(bx ^ swap) % 8];
  uint32_t byte = (bx / 8) * 2 + (row >> 1);
  return static_cast<uint16_t>(block * 256 + column * 64 + word * 4 + byte);
}

// 4-bit: page 128 x 128, block 32 x 16, columns of 32 x 4; the same word
// pattern as 8-bit with four nibble lanes per row pair.
uint16_t Offset4(uint32_t x, uint32_t y) {
  uint32_t block = kBlocks16[y / 16][x / 32];
  uint32_t bx = x % 32, by = y % 16;
  uint32_t column = by / 4, row = by % 4;
  uint32_t swap = ((row >> 1) ^ (column & 1)) ? 4u : 0u;
  uint32_t word = kColumnWords[row & 1][(bx ^ swap) % 8];
  uint32_t nibble = (bx / 8) * 2 + (row >> 1);
  return static_cast<uint16_t>(block * 512 + column * 128 + word * 8 + nibble);
}

struct Tables {
  std::array<uint16_t, 64 * 32> ct32{}, z32{};
  std::array<uint16_t, 64 * 64> ct16{}, ct16s{}, z16{}, z16s{};
  std::array<uint16_t, 128 * 64> t8{};
  std::array<uint16_t, 128 * 128> t4{};
  Tables() {
    for (uint32_t y = 0; y < 32; ++y)
      for (uint32_t x = 0; x < 64; ++x) {
        ct32[y * 64 + x] = Offset32(x, y, 0);
        z32[y * 64 + x] = Offset32(x, y, kZBlockXor);
      }
    for (uint32_t y = 0; y < 64; ++y)
      for (uint32_t x = 0; x < 64; ++x) {
        ct16[y * 64 + x] = Offset16(x, y, kBlocks16, 0);
        ct16s[y * 64 + x] = Offset16(x, y, kBlocks16S, 0);
        z16[y * 64 + x] = Offset16(x, y, kBlocks16, kZBlockXor);
        z16s[y * 64 + x] = Offset16(x, y, kBlocks16S, kZBlockXor);
      }
    for (uint32_t y = 0; y < 64; ++y)
      for (uint32_t x = 0; x < 128; ++x) t8[y * 128 + x] = Offset8(x, y);
    for (uint32_t y = 0; y < 128; ++y)
      for (uint32_t x = 0; x < 128; ++x) t4[y * 128 + x] = Offset4(x, y);
  }
};

const Tables& TheTables() {
  static const Tables t;
  return t;
}

struct InfoTable {
  std::array<PsmInfo, 13> entries;
  InfoTable() {
    const Tables& t = TheTables();
    entries = {{
        {PSMCT32, 32, 32, 0, 0xFFFFFFFFu, 64, 32, t.ct32.data(), 6, 5, 0},
        {PSMCT24, 32, 24, 0, 0x00FFFFFFu, 64, 32, t.ct32.data(), 6, 5, 0},
        {PSMCT16, 16, 16, 0, 0xFFFFu, 64, 64, t.ct16.data(), 6, 6, 1},
        {PSMCT16S, 16, 16, 0, 0xFFFFu, 64, 64, t.ct16s.data(), 6, 6, 1},
        {PSMT8, 8, 8, 0, 0xFFu, 128, 64, t.t8.data(), 7, 6, 2},
        {PSMT4, 4, 4, 0, 0xFu, 128, 128, t.t4.data(), 7, 7, 3},
        {PSMT8H, 32, 8, 24, 0xFFu, 64, 32, t.ct32.data(), 6, 5, 0},
        {PSMT4HL, 32, 4, 24, 0xFu, 64, 32, t.ct32.data(), 6, 5, 0},
        {PSMT4HH, 32, 4, 28, 0xFu, 64, 32, t.ct32.data(), 6, 5, 0},
        {PSMZ32, 32, 32, 0, 0xFFFFFFFFu, 64, 32, t.z32.data(), 6, 5, 0},
        {PSMZ24, 32, 24, 0, 0x00FFFFFFu, 64, 32, t.z32.data(), 6, 5, 0},
        {PSMZ16, 16, 16, 0, 0xFFFFu, 64, 64, t.z16.data(), 6, 6, 1},
        {PSMZ16S, 16, 16, 0, 0xFFFFu, 64, 64, t.z16s.data(), 6, 6, 1},
    }};
  }
};

}  // namespace

const PsmInfo* FindPsm(uint32_t psm) {
  static const InfoTable table;
  for (const PsmInfo& e : table.entries)
    if (e.psm == psm) return &e;
  return nullptr;
}

}  // namespace platform::gs
