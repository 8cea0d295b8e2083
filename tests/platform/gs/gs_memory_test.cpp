// Local memory arrangement and image transfers. The expected addresses are
// worked out by hand from the chip's published page, block and column
// diagrams, not from the code's tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gs/gs.h"
#include "platform/gs/gsmem.h"
#include "platform/gs/gs_test_util.h"

namespace {

using namespace platform::gs;
using namespace gstest;

struct AddrCase {
  uint32_t psm, bp, bw, x, y, unit;
};

TEST(GsMemory, PixelAddressesFollowTheChipsArrangement) {
  const AddrCase cases[] = {
      // PSMCT32, in words: columns 0 1 4 5 8 9 12 13 / 2 3 6 7 ..., blocks
      // 0 1 4 5 16 17 20 21 across the top of a page.
      {PSMCT32, 0, 1, 0, 0, 0}, {PSMCT32, 0, 1, 1, 0, 1}, {PSMCT32, 0, 1, 2, 0, 4},
      {PSMCT32, 0, 1, 0, 1, 2}, {PSMCT32, 0, 1, 7, 1, 15}, {PSMCT32, 0, 1, 0, 2, 16},
      {PSMCT32, 0, 1, 8, 0, 64}, {PSMCT32, 0, 1, 0, 8, 128}, {PSMCT32, 0, 1, 16, 0, 256},
      {PSMCT32, 0, 1, 63, 31, 2047}, {PSMCT32, 0, 2, 64, 0, 2048}, {PSMCT32, 0, 2, 0, 32, 4096},
      {PSMCT32, 1, 1, 0, 0, 64},
      // Depth pages take the blocks in reverse order (block XOR 24).
      {PSMZ32, 0, 1, 0, 0, 1536}, {PSMZ32, 0, 1, 8, 0, 1600}, {PSMZ32, 0, 1, 32, 16, 0},
      {PSMZ24, 0, 1, 0, 0, 1536},
      // PSMCT16, in halves: pixels 8-15 of a column row take the high halves.
      {PSMCT16, 0, 1, 0, 0, 0}, {PSMCT16, 0, 1, 8, 0, 1}, {PSMCT16, 0, 1, 1, 0, 2},
      {PSMCT16, 0, 1, 0, 1, 4}, {PSMCT16, 0, 1, 0, 2, 32}, {PSMCT16, 0, 1, 0, 8, 128},
      {PSMCT16, 0, 1, 16, 0, 256}, {PSMCT16, 0, 1, 32, 0, 1024}, {PSMCT16, 0, 1, 63, 63, 4095},
      {PSMCT16S, 0, 1, 32, 0, 2048}, {PSMCT16S, 0, 1, 0, 16, 1024},
      {PSMZ16, 0, 1, 0, 0, 3072}, {PSMZ16S, 0, 1, 0, 0, 3072}, {PSMZ16S, 0, 1, 32, 0, 1024},
      // PSMT8, in bytes (pages 128 x 64, pages per row = BW / 2).
      {PSMT8, 0, 2, 0, 0, 0}, {PSMT8, 0, 2, 1, 0, 4}, {PSMT8, 0, 2, 8, 0, 2},
      {PSMT8, 0, 2, 0, 1, 8}, {PSMT8, 0, 2, 0, 2, 33}, {PSMT8, 0, 2, 4, 2, 1},
      {PSMT8, 0, 2, 8, 3, 43}, {PSMT8, 0, 2, 0, 4, 96}, {PSMT8, 0, 2, 0, 6, 65},
      {PSMT8, 0, 2, 15, 15, 255}, {PSMT8, 0, 2, 16, 0, 256}, {PSMT8, 0, 2, 0, 16, 512},
      {PSMT8, 0, 2, 127, 63, 8191}, {PSMT8, 0, 4, 128, 0, 8192},
      // PSMT4, in nibbles (pages 128 x 128).
      {PSMT4, 0, 2, 0, 0, 0}, {PSMT4, 0, 2, 8, 0, 2}, {PSMT4, 0, 2, 1, 0, 8},
      {PSMT4, 0, 2, 0, 2, 65}, {PSMT4, 0, 2, 0, 4, 192}, {PSMT4, 0, 2, 31, 15, 511},
      {PSMT4, 0, 2, 32, 0, 1024}, {PSMT4, 0, 2, 0, 16, 512}, {PSMT4, 0, 2, 127, 127, 16383},
  };
  for (const AddrCase& c : cases) {
    const PsmInfo* f = FindPsm(c.psm);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(UnitAddress(*f, c.bp, c.bw, c.x, c.y), c.unit)
        << "psm " << c.psm << " (" << c.x << "," << c.y << ") bw " << c.bw;
  }
  EXPECT_EQ(FindPsm(0x05), nullptr);
}

// One page of 64 x 32 32-bit pixels with every byte telling where it came from.
std::vector<uint32_t> PagePattern() {
  std::vector<uint32_t> v(64 * 32);
  for (uint32_t y = 0; y < 32; ++y)
    for (uint32_t x = 0; x < 64; ++x)
      v[y * 64 + x] = (x | (y << 6)) * 0x9E3779B1u ^ 0x5A5A5A5Au;
  return v;
}

std::vector<uint64_t> ReadBack(Gs& gs, u64 sbp, u64 sbw, u64 spsm, u64 w, u64 h, std::size_t words) {
  gs.WriteRegister(BITBLTBUF, BitBltBuf(sbp, sbw, spsm, 0, 0, 0));
  gs.WriteRegister(TRXPOS, TrxPos(0, 0, 0, 0));
  gs.WriteRegister(TRXREG, TrxReg(w, h));
  gs.WriteRegister(TRXDIR, 1);
  std::vector<uint64_t> out(words + 4, 0);
  std::size_t got = 0;
  // In uneven pieces, as a DMA channel may ask.
  while (got < out.size()) {
    std::size_t n = gs.ReadImageData(out.data() + got, std::min<std::size_t>(7, out.size() - got));
    if (n == 0) break;
    got += n;
  }
  EXPECT_EQ(got, words);
  out.resize(words);
  return out;
}

struct CrossCase {
  uint32_t ix, iy;  // indexed pixel
  uint32_t cx, cy;  // 32-bit pixel holding it
  uint32_t part;    // byte (8-bit) or nibble (4-bit) of that pixel
};

TEST(GsMemory, ThirtyTwoBitUploadsReadAsEightAndFourBit) {
  Gs gs;
  std::vector<uint32_t> page = PagePattern();
  Upload(gs, 0x100, 1, PSMCT32, 0, 0, 64, 32, page.data(), page.size() * 4);
  EXPECT_EQ(gs.FaultCount(), 0u);

  const CrossCase t8[] = {
      {0, 0, 0, 0, 0},  {8, 0, 0, 0, 2},  {1, 0, 1, 0, 0},   {0, 1, 0, 1, 0},
      {0, 2, 4, 0, 1},  {4, 2, 0, 0, 1},  {8, 3, 4, 1, 3},   {0, 4, 4, 2, 0},
      {16, 0, 8, 0, 0}, {0, 16, 0, 8, 0}, {127, 63, 63, 31, 3},
  };
  std::vector<uint64_t> bytes = ReadBack(gs, 0x100, 2, PSMT8, 128, 64, 128 * 64 / 8);
  for (const CrossCase& c : t8) {
    uint32_t word = page[c.cy * 64 + c.cx];
    uint32_t expect = (word >> (c.part * 8)) & 0xFF;
    std::size_t i = c.iy * 128 + c.ix;
    uint32_t got = static_cast<uint32_t>(bytes[i / 8] >> ((i % 8) * 8)) & 0xFF;
    EXPECT_EQ(got, expect) << "T8 (" << c.ix << "," << c.iy << ")";
    EXPECT_EQ(Pixel(gs, PSMT8, 0x100, 2, c.ix, c.iy), expect);
  }

  const CrossCase t4[] = {
      {0, 0, 0, 0, 0},  {8, 0, 0, 0, 2},  {1, 0, 1, 0, 0},  {0, 2, 4, 0, 1},
      {0, 4, 4, 2, 0},  {32, 0, 0, 8, 0}, {0, 16, 8, 0, 0}, {127, 127, 63, 31, 7},
  };
  std::vector<uint64_t> nibbles = ReadBack(gs, 0x100, 2, PSMT4, 128, 128, 128 * 128 / 16);
  for (const CrossCase& c : t4) {
    uint32_t word = page[c.cy * 64 + c.cx];
    uint32_t expect = (word >> (c.part * 4)) & 0xF;
    std::size_t i = c.iy * 128 + c.ix;
    uint32_t got = static_cast<uint32_t>(nibbles[i / 16] >> ((i % 16) * 4)) & 0xF;
    EXPECT_EQ(got, expect) << "T4 (" << c.ix << "," << c.iy << ")";
  }

  // The other way round: an 8-bit image uploaded as PSMT8 reads back as the
  // same 32-bit page (what a texture stored pre-arranged relies on).
  Gs gs2;
  std::vector<uint8_t> t8img(128 * 64);
  for (std::size_t i = 0; i < t8img.size(); ++i) t8img[i] = static_cast<uint8_t>(i * 7 + (i >> 7));
  Upload(gs2, 0x40, 2, PSMT8, 0, 0, 128, 64, t8img.data(), t8img.size());
  std::vector<uint64_t> words = ReadBack(gs2, 0x40, 1, PSMCT32, 64, 32, 64 * 32 / 2);
  for (const CrossCase& c : t8) {
    std::size_t i = c.cy * 64 + c.cx;
    uint32_t word = static_cast<uint32_t>(words[i / 2] >> ((i % 2) * 32));
    EXPECT_EQ((word >> (c.part * 8)) & 0xFF, t8img[c.iy * 128 + c.ix]);
  }
}

TEST(GsMemory, FormatsSharingWordsAndPagesAgree) {
  Gs gs;
  // 24-bit writes keep the top byte; the high-byte indexed modes fill it.
  uint32_t full[4] = {0xAABBCCDD, 0xAABBCCDD, 0xAABBCCDD, 0xAABBCCDD};
  Upload(gs, 0, 1, PSMCT32, 0, 0, 4, 1, full, sizeof full);
  uint8_t rgb[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  Upload(gs, 0, 1, PSMCT24, 0, 0, 4, 1, rgb, sizeof rgb);
  EXPECT_EQ(Pixel(gs, PSMCT32, 0, 1, 0, 0), 0xAA030201u);
  EXPECT_EQ(Pixel(gs, PSMCT32, 0, 1, 3, 0), 0xAA0C0B0Au);
  uint8_t idx8[4] = {0x11, 0x22, 0x33, 0x44};
  Upload(gs, 0, 1, PSMT8H, 0, 0, 4, 1, idx8, sizeof idx8);
  EXPECT_EQ(Pixel(gs, PSMCT32, 0, 1, 1, 0), 0x22060504u);
  uint8_t idx4[2] = {0x5F, 0x00};  // pixel 0 = 0xF, pixel 1 = 0x5
  Upload(gs, 0, 1, PSMT4HL, 0, 0, 2, 1, idx4, 1);
  EXPECT_EQ(Pixel(gs, PSMCT32, 0, 1, 0, 0), 0x1F030201u);
  EXPECT_EQ(Pixel(gs, PSMCT32, 0, 1, 1, 0), 0x25060504u);
  Upload(gs, 0, 1, PSMT4HH, 0, 0, 2, 1, idx4, 1);
  EXPECT_EQ(Pixel(gs, PSMCT32, 0, 1, 0, 0), 0xFF030201u);
  EXPECT_EQ(Pixel(gs, PSMT4HH, 0, 1, 1, 0), 0x5u);
  EXPECT_EQ(Pixel(gs, PSMT4HL, 0, 1, 1, 0), 0x5u);

  // CT16 block 8 is at (32, 0); CT16S keeps it at (0, 16). Depth pages
  // start with block 24: Z32 (0, 0) is CT32 (32, 16), Z16 (0, 0) is CT16 (32, 32).
  uint16_t h = 0x1234;
  Upload(gs, 0x200, 1, PSMCT16, 32, 0, 1, 1, &h, 2);
  EXPECT_EQ(Pixel(gs, PSMCT16S, 0x200, 1, 0, 16), 0x1234u);
  uint32_t w = 0xCAFEF00D;
  Upload(gs, 0x300, 1, PSMCT32, 32, 16, 1, 1, &w, 4);
  EXPECT_EQ(Pixel(gs, PSMZ32, 0x300, 1, 0, 0), 0xCAFEF00Du);
  EXPECT_EQ(Pixel(gs, PSMZ24, 0x300, 1, 0, 0), 0xFEF00Du);
  Upload(gs, 0x400, 1, PSMCT16, 32, 32, 1, 1, &h, 2);
  EXPECT_EQ(Pixel(gs, PSMZ16, 0x400, 1, 0, 0), 0x1234u);
  EXPECT_EQ(gs.FaultCount(), 0u);
}

TEST(GsMemory, TransfersPackPixelsAcrossWords) {
  Gs gs;
  // Eight 24-bit pixels are three 64-bit words, pixels straddling words.
  uint8_t rgb[24];
  for (int i = 0; i < 24; ++i) rgb[i] = static_cast<uint8_t>(0x10 + i);
  Upload(gs, 0, 1, PSMZ24, 0, 0, 8, 1, rgb, sizeof rgb);
  EXPECT_EQ(Pixel(gs, PSMZ24, 0, 1, 2, 0), 0x181716u);  // bytes 6..8, across words 0 and 1
  std::vector<uint64_t> back = ReadBack(gs, 0, 1, PSMZ24, 8, 1, 3);
  std::vector<uint64_t> sent(3);
  std::memcpy(sent.data(), rgb, 24);
  EXPECT_EQ(back, sent);

  // Data given one word at a time through HWREG ends up the same.
  uint32_t px[4] = {1, 2, 3, 4};
  gs.WriteRegister(BITBLTBUF, BitBltBuf(0, 0, 0, 0x500, 1, PSMCT32));
  gs.WriteRegister(TRXPOS, TrxPos(0, 0, 10, 20));
  gs.WriteRegister(TRXREG, TrxReg(2, 2));
  gs.WriteRegister(TRXDIR, 0);
  uint64_t w0, w1;
  std::memcpy(&w0, px, 8);
  std::memcpy(&w1, px + 2, 8);
  gs.WriteRegister(HWREG, w0);
  gs.WriteRegister(HWREG, w1);
  EXPECT_EQ(Pixel(gs, PSMCT32, 0x500, 1, 11, 20), 2u);
  EXPECT_EQ(Pixel(gs, PSMCT32, 0x500, 1, 10, 21), 3u);
  EXPECT_EQ(gs.FaultCount(), 0u);
  gs.WriteRegister(HWREG, w0);  // past the end of the rectangle
  EXPECT_EQ(gs.FaultCount(), 1u);
  EXPECT_EQ(Pixel(gs, PSMCT32, 0x500, 1, 12, 20), 0u);
}

// Host-to-local transfers in every format, over memory full of noise, in
// rectangles that start inside a block or on its edge, or inside a column of
// rows, wrap at x 2048 or run off the end of memory, the data handed over in
// pieces of one to three words, in pieces that end inside a row, or all at
// once (whole block rows are stored together when the data holds them, and
// the 8- and 4-bit modes' rows that share words together when it holds a
// column's four rows): memory ends exactly as writing each pixel of the
// stream at its own address makes it, neighbouring bits and other formats'
// bits kept.
TEST(GsMemory, TransfersWriteEveryPixelWhereItsAddressSays) {
  const uint32_t formats[] = {PSMCT32, PSMCT24, PSMCT16, PSMCT16S, PSMT8,  PSMT4,  PSMT8H,
                              PSMT4HL, PSMT4HH, PSMZ32,  PSMZ24,  PSMZ16,  PSMZ16S};
  struct Shape {
    const char* name;
    uint32_t bp, bw, x, y, w, h;
    std::size_t piece;  // words a call: 0 all at once, 1 pieces of one to three words
  };
  const Shape shapes[] = {
      {"odd rectangle in pieces", 0x1234, 3, 61, 29, 77, 9, 1},
      {"odd rectangle at once", 0x1234, 3, 61, 29, 77, 9, 0},
      {"on block edges", 0x1203, 4, 64, 32, 128, 20, 0},
      {"from inside a block to its edges", 0x0805, 5, 40, 3, 200, 7, 0},
      {"on block edges in pieces", 0x0805, 5, 32, 16, 96, 5, 1},
      {"on block edges from inside a column, rows left over", 0x0407, 2, 96, 6, 64, 27, 0},
      {"on block edges in pieces ending inside rows", 0x0407, 2, 32, 16, 96, 40, 53},
      {"wrapping at x 2048", 0x0100, 2, 2016, 5, 64, 4, 0},
      {"wrapping at x 2048 by columns", 0x0100, 2, 2016, 4, 64, 12, 0},
      {"running off the end of memory", 0x3FC1, 1, 0, 0, 64, 40, 0},
  };
  std::vector<uint32_t> noise(Gs::kLocalMemoryBytes / 4);
  uint64_t seed = 0x9E3779B97F4A7C15ull;
  for (uint32_t& w : noise) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    w = static_cast<uint32_t>(seed >> 32);
  }
  for (const Shape& sh : shapes) {
    for (uint32_t psm : formats) {
      SCOPED_TRACE(testing::Message() << sh.name << ", format " << psm);
      const PsmInfo& f = *FindPsm(psm);
      const uint32_t pixels = sh.w * sh.h;
      std::vector<uint64_t> data((uint64_t{pixels} * f.hostBits + 63) / 64);
      for (uint64_t& d : data) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        d = seed ^ (seed >> 29);
      }
      std::vector<uint32_t> expect = noise;
      bool cut = false;
      for (uint32_t i = 0; i < pixels; ++i) {
        const uint64_t bit = uint64_t{i} * f.hostBits;
        uint64_t v = data[bit / 64] >> (bit % 64);
        if (bit % 64 + f.hostBits > 64) v |= data[bit / 64 + 1] << (64 - bit % 64);
        if (!WritePixel(expect.data(), f, sh.bp, sh.bw, sh.x + i % sh.w, sh.y + i / sh.w,
                        static_cast<uint32_t>(v & ((uint64_t{1} << f.hostBits) - 1))))
          cut = true;
      }
      auto gs = std::make_unique<Gs>();
      std::memcpy(gs->LocalMemory(), noise.data(), Gs::kLocalMemoryBytes);
      gs->WriteRegister(BITBLTBUF, BitBltBuf(0, 0, 0, sh.bp, sh.bw, psm));
      gs->WriteRegister(TRXPOS, TrxPos(0, 0, sh.x, sh.y));
      gs->WriteRegister(TRXREG, TrxReg(sh.w, sh.h));
      gs->WriteRegister(TRXDIR, 0);
      if (sh.piece == 0) {
        gs->WriteImageData(data.data(), data.size());
      } else if (sh.piece == 1) {
        for (std::size_t at = 0, piece = 1; at < data.size(); at += piece, piece = piece % 3 + 1)
          gs->WriteImageData(data.data() + at, std::min(piece, data.size() - at));
      } else {
        for (std::size_t at = 0; at < data.size(); at += sh.piece)
          gs->WriteImageData(data.data() + at, std::min(sh.piece, data.size() - at));
      }
      EXPECT_EQ(gs->FaultCount(), cut ? 1u : 0u) << gs->LastFault();
      EXPECT_EQ(std::memcmp(gs->LocalMemory(), expect.data(), Gs::kLocalMemoryBytes), 0);
    }
  }
}

TEST(GsMemory, LocalCopiesHonourTheirDirection) {
  struct Case {
    u64 dir;
    uint32_t expect[5];
  };
  // Row A B C D E copied one pixel to the right over itself: left to right
  // smears A, right to left shifts.
  const Case cases[] = {{0, {1, 1, 1, 1, 1}}, {2, {1, 1, 2, 3, 4}}};
  for (const Case& c : cases) {
    Gs gs;
    uint32_t row[5] = {1, 2, 3, 4, 5};
    Upload(gs, 0, 1, PSMCT32, 0, 0, 5, 1, row, sizeof row);
    gs.WriteRegister(BITBLTBUF, BitBltBuf(0, 1, PSMCT32, 0, 1, PSMCT32));
    gs.WriteRegister(TRXPOS, TrxPos(0, 0, 1, 0, c.dir));
    gs.WriteRegister(TRXREG, TrxReg(4, 1));
    gs.WriteRegister(TRXDIR, 2);
    for (uint32_t x = 0; x < 5; ++x) EXPECT_EQ(Pixel(gs, PSMCT32, 0, 1, x, 0), c.expect[x]) << "dir " << c.dir;
  }
  // A depth block copied to a small buffer, as the sun's occlusion test does.
  Gs gs;
  uint32_t z = 0x00ABCDEF;
  Upload(gs, 0x1000, 10, PSMZ24, 37, 21, 1, 1, &z, 3);
  gs.WriteRegister(BITBLTBUF, BitBltBuf(0x1000, 10, PSMZ24, 0x3000, 1, PSMZ24));
  gs.WriteRegister(TRXPOS, TrxPos(32, 16, 0, 0));
  gs.WriteRegister(TRXREG, TrxReg(16, 16));
  gs.WriteRegister(TRXDIR, 2);
  EXPECT_EQ(Pixel(gs, PSMZ32, 0x3000, 1, 5, 5), 0x00ABCDEFu);
}

TEST(GsMemory, BadTransfersAreCutOrIgnored) {
  Gs gs;
  // 64 x 64 pixels from the last block: the first rows fit, the rest would
  // run past 4 MB and are dropped.
  std::vector<uint32_t> px(64 * 64, 0x77777777);
  Upload(gs, 0x3FFF, 1, PSMCT32, 0, 0, 64, 64, px.data(), px.size() * 4);
  EXPECT_GE(gs.FaultCount(), 1u);
  EXPECT_EQ(Pixel(gs, PSMCT32, 0x3FFF, 1, 0, 0), 0x77777777u);
  EXPECT_EQ(Pixel(gs, PSMCT32, 0, 1, 0, 0), 0u);  // nothing wrapped to the start

  uint64_t before = gs.FaultCount();
  gs.WriteRegister(BITBLTBUF, BitBltBuf(0, 0, 0, 0, 1, 0x05));  // no such mode
  gs.WriteRegister(TRXDIR, 0);
  uint64_t junk[2] = {1, 2};
  gs.WriteImageData(junk, 2);
  EXPECT_GT(gs.FaultCount(), before);
  uint64_t out[2] = {9, 9};
  EXPECT_EQ(gs.ReadImageData(out, 2), 0u);  // no local-to-host transfer open
  gs.WriteRegister(0x7F, 1);                // no such register
  gs.WritePrivileged(0x2000, 1);
  EXPECT_EQ(gs.LastFault(), "write to an unknown privileged register ignored");
}

}  // namespace
