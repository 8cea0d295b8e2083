#include "platform/gs/gif.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/gs/gsfront_testutil.h"

namespace {

using namespace gsfront_test;
using platform::gs::Gif;
namespace gs = platform::gs;

class GifTest : public ::testing::Test {
 protected:
  void Send(const std::vector<uint64_t>& words, Gif::Path path = Gif::kPath3) {
    ASSERT_EQ(words.size() % 2, 0u);
    gif.Feed(path, reinterpret_cast<const std::byte*>(words.data()), words.size() / 2);
  }
  RecordingPort port;
  Gif gif{port};
};

struct PackedCase {
  const char* name;
  unsigned desc;
  uint64_t lo, hi;
  uint8_t reg;
  uint64_t value;
};

constexpr uint64_t kOneQ = 0x3F800000;  // 1.0f, Q at the start of a tag

TEST_F(GifTest, PackedConvertsEachDescriptor) {
  const PackedCase cases[] = {
      {"PRIM keeps 11 bits", 0x0, 0xFFFF, 0xFFFF, gs::PRIM, 0x7FF},
      {"RGBAQ gathers bytes, Q is 1.0", 0x1, 0xFFFFFF22FFFFFF11ull, 0xFFFFFF44FFFFFF33ull,
       gs::RGBAQ, kOneQ << 32 | 0x44332211},
      {"ST is the low half", 0x2, 0x4000000040800000ull, 0x3F000000, gs::ST, 0x4000000040800000ull},
      {"UV keeps 14 bits each", 0x3, 0xFFFFC123FFFF4567ull, 0, gs::UV, uint64_t{0x0123} << 16 | 0x0567},
      {"XYZF2", 0x4, 0x0000BBBB0000AAAAull, 0x00000AB004567890ull, gs::XYZF2,
       uint64_t{0xAB} << 56 | uint64_t{0x456789} << 32 | 0xBBBBAAAA},
      {"XYZF2 with ADC is XYZF3", 0x4, 0x0000000200000001ull, 0x0000800000000010ull, gs::XYZF3,
       uint64_t{1} << 32 | 0x00020001},
      {"XYZ2", 0x5, 0x0000BBBB0000AAAAull, 0x00000000CCCCCCCCull, gs::XYZ2,
       uint64_t{0xCCCCCCCC} << 32 | 0xBBBBAAAA},
      {"XYZ2 with ADC is XYZ3", 0x5, 0x0000000200000001ull, 0x0000800000000003ull, gs::XYZ3,
       uint64_t{3} << 32 | 0x00020001},
      {"TEX0_1", 0x6, 0x123456789ABCDEF0ull, 0xFFFF, gs::TEX0_1, 0x123456789ABCDEF0ull},
      {"TEX0_2", 0x7, 0x1ull, 0, gs::TEX0_2, 1},
      {"CLAMP_1", 0x8, 0x2ull, 0, gs::CLAMP_1, 2},
      {"CLAMP_2", 0x9, 0x3ull, 0, gs::CLAMP_2, 3},
      {"FOG takes bits 100-107", 0xA, 0xFFFFFFFF, 0x00000AB000000000ull, gs::FOG, uint64_t{0xAB} << 56},
      {"XYZF3", 0xC, 0x0000000200000001ull, 0x0000000000000050ull, gs::XYZF3,
       uint64_t{5} << 32 | 0x00020001},
      {"XYZ3", 0xD, 0x0000000200000001ull, 0x0000000000000007ull, gs::XYZ3,
       uint64_t{7} << 32 | 0x00020001},
      {"A+D", 0xE, 0x1122334455667788ull, 0x4C, gs::FRAME_1, 0x1122334455667788ull},
  };
  for (const PackedCase& c : cases) {
    SCOPED_TRACE(c.name);
    port.regs.clear();
    GifTagWords t = GifTag(1, true, Gif::kPacked, 1, c.desc);
    Send({t.lo, t.hi, c.lo, c.hi});
    ASSERT_EQ(port.regs.size(), 1u);
    EXPECT_EQ(port.regs[0].reg, c.reg);
    EXPECT_EQ(port.regs[0].value, c.value);
    EXPECT_FALSE(gif.InPacket(Gif::kPath3));
  }
  // NOP and the reserved 0xB consume their quadword and write nothing.
  port.regs.clear();
  GifTagWords t = GifTag(1, true, Gif::kPacked, 3, 0xEBF);
  Send({t.lo, t.hi, 1, 2, 3, 4, 5, gs::LABEL});
  ASSERT_EQ(port.regs.size(), 1u);
  EXPECT_EQ(port.regs[0], (RegWrite{gs::LABEL, 5}));
}

TEST_F(GifTest, RgbaqTakesQFromTheLastStOfTheSameTag) {
  GifTagWords t = GifTag(2, true, Gif::kPacked, 2, 0x12);  // ST, RGBAQ
  Send({t.lo, t.hi, 0x3F80000040000000ull, 0x40400000, 1, 0, 0, 0x3F000000, 2, 0});
  GifTagWords t2 = GifTag(1, true, Gif::kPacked, 1, 0x1);
  Send({t2.lo, t2.hi, 3, 0});
  ASSERT_EQ(port.regs.size(), 5u);
  EXPECT_EQ(port.regs[1], (RegWrite{gs::RGBAQ, uint64_t{0x40400000} << 32 | 1}));
  EXPECT_EQ(port.regs[3], (RegWrite{gs::RGBAQ, uint64_t{0x3F000000} << 32 | 2}));
  EXPECT_EQ(port.regs[4], (RegWrite{gs::RGBAQ, kOneQ << 32 | 3}));  // a new tag resets Q
}

// A tag's whole loops go through a loop unrolled by its register count,
// and what a feed splits off a loop one quadword at a time: every way of
// cutting the data gives the writes of the quadwords fed one by one, in
// their order, with Q carried from ST to the next RGBAQ across the cuts.
TEST_F(GifTest, PackedWritesDoNotDependOnHowTheDataIsCut) {
  struct Case {
    const char* name;
    uint32_t nreg;
    uint64_t regs;
  };
  const Case cases[] = {
      {"A+D alone", 1, 0xE},
      {"RGBAQ, XYZF2", 2, 0x41},
      {"ST, RGBAQ, XYZF2", 3, 0x412},
      {"ST, RGBAQ, XYZF2, NOP", 4, 0xF412},
      {"XYZ2, RGBAQ, ST, RGBAQ", 4, 0x1215},
      {"five: ST, RGBAQ, FOG, XYZF2, A+D", 5, 0xE4A12},
  };
  constexpr uint32_t kLoops = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GifTagWords t = GifTag(kLoops, true, Gif::kPacked, c.nreg, c.regs);
    std::vector<uint64_t> data;
    for (uint32_t i = 0; i < kLoops * c.nreg; ++i) {
      // Distinct values in every field a conversion reads; every third
      // quadword sets ADC, the upper word's low byte is an A+D register.
      const uint64_t v = 0x0123456789ABCDEFull * (i + 1);
      data.push_back(v);
      data.push_back((v >> 8) ^ (i % 3 == 0 ? uint64_t{1} << 47 : 0) ^ (0x3F800000 + i));
    }
    std::vector<RegWrite> oneByOne;
    for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5},
                              std::size_t{kLoops * c.nreg}}) {
      SCOPED_TRACE(piece);
      port.regs.clear();
      Send({t.lo, t.hi});
      for (std::size_t q = 0; q < data.size() / 2; q += piece) {
        const std::size_t n = std::min(piece, data.size() / 2 - q);
        gif.Feed(Gif::kPath3, reinterpret_cast<const std::byte*>(data.data() + 2 * q), n);
      }
      EXPECT_FALSE(gif.InPacket(Gif::kPath3));
      if (piece == 1) {
        oneByOne = port.regs;
        const std::size_t written = c.regs == 0xF412 ? 3 : c.nreg;  // NOP writes nothing
        EXPECT_EQ(oneByOne.size(), kLoops * written);
      } else {
        EXPECT_EQ(port.regs, oneByOne);
      }
    }
  }
}

TEST_F(GifTest, NregZeroMeansSixteenAndPreWritesPrim) {
  GifTagWords t = GifTag(1, true, Gif::kPacked, 0, 0xEEEEEEEEEEEEEEEEull, true, 0x7FF);
  std::vector<uint64_t> w = {t.lo, t.hi};
  for (uint64_t i = 0; i < 16; ++i) {
    w.push_back(i);
    w.push_back(gs::LABEL);
  }
  Send(w);
  ASSERT_EQ(port.regs.size(), 17u);
  EXPECT_EQ(port.regs[0], (RegWrite{gs::PRIM, 0x7FF}));
  EXPECT_EQ(port.regs[16], (RegWrite{gs::LABEL, 15}));
  // PRE is a PACKED feature only.
  port.regs.clear();
  GifTagWords r = GifTag(0, true, Gif::kReglist, 1, 0, true, 5);
  GifTagWords im = GifTag(0, true, Gif::kImage, 1, 0, true, 5);
  Send({r.lo, r.hi, im.lo, im.hi});
  EXPECT_TRUE(port.regs.empty());
}

TEST_F(GifTest, ReglistWritesWordsAndSkipsThePaddingHalf) {
  // The sprite packet: RGBAQ, UV, XYZF2 per vertex, three vertices: nine
  // words in five quadwords, the last upper half padding.
  GifTagWords t = GifTag(3, false, Gif::kReglist, 3, 0x431);
  Send({t.lo, t.hi, 10, 11, 12, 20, 21, 22, 30, 31, 32, 0xDEAD});
  ASSERT_EQ(port.regs.size(), 9u);
  EXPECT_EQ(port.regs[0], (RegWrite{gs::RGBAQ, 10}));
  EXPECT_EQ(port.regs[1], (RegWrite{gs::UV, 11}));
  EXPECT_EQ(port.regs[2], (RegWrite{gs::XYZF2, 12}));
  EXPECT_EQ(port.regs[8], (RegWrite{gs::XYZF2, 32}));
  EXPECT_TRUE(gif.InPacket(Gif::kPath3));  // no EOP yet: the next quadword is a tag
  // A+D, NOP and 0xB have no register in REGLIST mode; their words drop.
  port.regs.clear();
  GifTagWords t2 = GifTag(1, true, Gif::kReglist, 4, 0xBFE0);
  Send({t2.lo, t2.hi, 1, 2, 3, 4});
  ASSERT_EQ(port.regs.size(), 1u);
  EXPECT_EQ(port.regs[0], (RegWrite{gs::PRIM, 1}));
  EXPECT_FALSE(gif.InPacket(Gif::kPath3));
}

TEST_F(GifTest, ImageDataGoesToTheChipWhole) {
  GifTagWords t = GifTag(3, true, Gif::kImage, 0, 0);
  GifTagWords t3 = GifTag(1, true, 3, 0, 0);  // FLG 3 behaves as IMAGE
  Send({t.lo, t.hi, 1, 2, 3, 4});
  Send({5, 6, t3.lo, t3.hi, 7, 8});
  EXPECT_EQ(port.image, (std::vector<uint64_t>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_TRUE(port.regs.empty());
  // Misaligned data is copied, not read through a misaligned pointer.
  port.image.clear();
  alignas(16) std::byte buf[16 * 3 + 4];
  std::vector<uint64_t> w = {t3.lo, t3.hi, 0x1111, 0x2222};
  std::memcpy(buf + 4, w.data(), 32);
  gif.Feed(Gif::kPath2, buf + 4, 2);
  EXPECT_EQ(port.image, (std::vector<uint64_t>{0x1111, 0x2222}));
}

TEST_F(GifTest, EmptyTagsAndPacketsSpanningFeeds) {
  GifTagWords empty = GifTag(0, true, Gif::kPacked, 1, 0xE);
  Send({empty.lo, empty.hi});
  EXPECT_FALSE(gif.InPacket(Gif::kPath3));
  GifTagWords t = GifTag(2, true, Gif::kPacked, 1, 0xE);
  Send({t.lo, t.hi, 1, gs::LABEL}, Gif::kPath2);
  EXPECT_TRUE(gif.InPacket(Gif::kPath2));
  GifTagWords one = GifTag(1, true, Gif::kPacked, 1, 0xE);
  Send({one.lo, one.hi, 9, gs::LABEL}, Gif::kPath3);  // another path's packet in between
  Send({2, gs::LABEL}, Gif::kPath2);
  EXPECT_FALSE(gif.InPacket(Gif::kPath2));
  ASSERT_EQ(port.regs.size(), 3u);
  EXPECT_EQ(port.regs[2], (RegWrite{gs::LABEL, 2}));
}

TEST_F(GifTest, KickWrapsVuMemoryAndRefusesEndlessPackets) {
  alignas(16) std::byte mem[16 * 8] = {};
  auto put = [&](uint32_t q, uint64_t lo, uint64_t hi) {
    std::memcpy(mem + q * 16, &lo, 8);
    std::memcpy(mem + q * 16 + 8, &hi, 8);
  };
  GifTagWords t = GifTag(2, true, Gif::kPacked, 1, 0xE);
  put(7, t.lo, t.hi);
  put(0, 1, gs::LABEL);
  put(1, 2, gs::LABEL);
  EXPECT_TRUE(gif.Kick(mem, 8, 7));
  ASSERT_EQ(port.regs.size(), 2u);
  EXPECT_EQ(port.regs[1], (RegWrite{gs::LABEL, 2}));
  // Tags without EOP all round the memory: never ends.
  port.regs.clear();
  GifTagWords open = GifTag(0, false, Gif::kPacked, 1, 0xE);
  for (uint32_t q = 0; q < 8; ++q) put(q, open.lo, open.hi);
  EXPECT_FALSE(gif.Kick(mem, 8, 3));
  EXPECT_FALSE(gif.InPacket(Gif::kPath1));
}

}  // namespace
