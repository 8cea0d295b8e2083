/*
 * Feeds hand-built VIF1 command words to the decoder owned by a Dma and checks what ends up in VU1
 * data memory, micro memory, the VIF registers or the recording GS port. Each test builds a fresh
 * fixture, but within a test the decoder keeps its registers and any half-finished command from
 * one Feed to the next, so the order of codes matters. Several streams end in a MARK code: its
 * value shows up in the registers only if the preceding command consumed exactly its own data
 * words.
 */
#include "platform/gs/vif.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/gs/dma.h"
#include "platform/gs/gsfront_testutil.h"

namespace {

using namespace gsfront_test;
using platform::gs::Dma;
using platform::gs::DmaResult;
using platform::gs::DmaStatus;
using platform::gs::Vif1;
using Q = std::array<uint32_t, 4>;

class VifTest : public ::testing::Test {
 protected:
  // Passes the length in 32-bit words, not bytes. Many callers pass a temporary list, so the
  // buffer is gone once the enclosing statement ends.
  DmaResult Feed(const std::vector<uint32_t>& words) {
    return dma.vif1().Feed(reinterpret_cast<const std::byte*>(words.data()), words.size(), 0);
  }
  // The address counts quadwords, not bytes. The four words are copied out in x, y, z, w order, so
  // the result can be compared directly with a Q literal.
  Q At(uint32_t qaddr) {
    const uint32_t* q = dma.vu1().Qword(qaddr);
    return {q[0], q[1], q[2], q[3]};
  }

  // Must stay declared ahead of dma, which is constructed from it; members initialise in
  // declaration order.
  RecordingPort port;
  Dma dma{port};
};

// One UNPACK command: num vectors taken from the packed words in data, and the quadwords they must
// become, stored contiguously. In this table expected holds num entries.
struct UnpackCase {
  const char* name;
  uint32_t fmt;  // command bits 0-3
  uint32_t num;
  uint32_t flags;  // kUsn
  std::vector<uint32_t> data;
  std::vector<Q> expected;
};

// Elements are taken from the low end of each word and a vector need not start on a word boundary.
// In the V3-16 case the halfwords run 1, 2, 3, 0x8000, 5, 6, so the second vector begins in the
// upper half of the second word. V4-5 takes 16 bits per vector: 0x801F has its low five bits set,
// giving 0x1F << 3 = 0xF8, and its top bit gives 0x80.
TEST_F(VifTest, UnpackFormatsExtendAndSpreadAsTheHardware) {
  const UnpackCase cases[] = {
      {"S-32", Vif1::kS32, 1, 0, {0x11223344}, {{0x11223344, 0x11223344, 0x11223344, 0x11223344}}},
      {"S-16 signed", Vif1::kS16, 1, 0, {0x00008001}, {{0xFFFF8001, 0xFFFF8001, 0xFFFF8001, 0xFFFF8001}}},
      {"S-16 usn", Vif1::kS16, 1, Vif1::kUsn, {0x00008001}, {{0x8001, 0x8001, 0x8001, 0x8001}}},
      {"S-8 signed", Vif1::kS8, 1, 0, {0x00000080}, {{0xFFFFFF80, 0xFFFFFF80, 0xFFFFFF80, 0xFFFFFF80}}},
      {"S-8 usn", Vif1::kS8, 1, Vif1::kUsn, {0x00000080}, {{0x80, 0x80, 0x80, 0x80}}},
      {"S-16 two values share a word", Vif1::kS16, 2, 0, {0x00050004}, {{4, 4, 4, 4}, {5, 5, 5, 5}}},
      {"V2-32", Vif1::kV2_32, 1, 0, {1, 0xFFFFFFFE}, {{1, 0xFFFFFFFE, 1, 0xFFFFFFFE}}},
      {"V2-16", Vif1::kV2_16, 1, 0, {0x0002FFFF}, {{0xFFFFFFFF, 2, 0xFFFFFFFF, 2}}},
      {"V2-8", Vif1::kV2_8, 1, 0, {0x00007F81}, {{0xFFFFFF81, 0x7F, 0xFFFFFF81, 0x7F}}},
      {"V3-32", Vif1::kV3_32, 1, 0, {1, 2, 3}, {{1, 2, 3, 0}}},
      {"V3-16 straddles words", Vif1::kV3_16, 2, 0, {0x00020001, 0x80000003, 0x00060005},
       {{1, 2, 3, 0}, {0xFFFF8000, 5, 6, 0}}},
      {"V3-8 signed", Vif1::kV3_8, 2, 0, {0xFF030201, 0x00000605}, {{1, 2, 3, 0}, {0xFFFFFFFF, 5, 6, 0}}},
      {"V3-8 usn", Vif1::kV3_8, 2, Vif1::kUsn, {0xFF030201, 0x00000605}, {{1, 2, 3, 0}, {0xFF, 5, 6, 0}}},
      {"V4-32", Vif1::kV4_32, 1, 0, {1, 2, 3, 4}, {{1, 2, 3, 4}}},
      {"V4-16", Vif1::kV4_16, 1, 0, {0x7FFF8000, 0x00020001}, {{0xFFFF8000, 0x7FFF, 1, 2}}},
      {"V4-16 usn", Vif1::kV4_16, 1, Vif1::kUsn, {0x7FFF8000, 0x00020001}, {{0x8000, 0x7FFF, 1, 2}}},
      {"V4-8", Vif1::kV4_8, 1, 0, {0x80FF0102}, {{2, 1, 0xFFFFFFFF, 0xFFFFFF80}}},
      {"V4-8 usn", Vif1::kV4_8, 1, Vif1::kUsn, {0x80FF0102}, {{2, 1, 0xFF, 0x80}}},
      {"V4-5", Vif1::kV4_5, 2, 0, {0x0600801F}, {{0xF8, 0, 0, 0x80}, {0, 0x80, 0x08, 0}}},
  };
  for (const UnpackCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears what the previous case wrote. The two-vector S-16 case leaves 5s at 0x11, where the
    // one-vector V2-32 case after it expects zeros.
    dma.Reset();
    // The low byte of the STCYCL immediate is CL and the high byte WL; with both at 1, vectors
    // land in consecutive quadwords.
    std::vector<uint32_t> words = {Vif(Vif1::kStcycl, 0, 0x0101),
                                   Vif(Vif1::kUnpack | c.fmt, c.num & 0xFF, 0x10 | c.flags)};
    words.insert(words.end(), c.data.begin(), c.data.end());
    words.push_back(Vif(Vif1::kMark, 0, 0x77));  // the next code after the data
    DmaResult r = Feed(words);
    ASSERT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(dma.vif1().regs().mark, 0x77);
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(At(0x10 + static_cast<uint32_t>(i)), c.expected[i]) << "vector " << i;
    }
    // The quadword after the last vector must be untouched, which catches a write that runs too
    // far.
    EXPECT_EQ(At(0x10 + static_cast<uint32_t>(c.expected.size())), (Q{0, 0, 0, 0}));
  }
}

TEST_F(VifTest, SkippingAndFillingWriteFollowClAndWl) {
  // Skipping: CL 4, WL 2 writes two quadwords and skips two.
  std::vector<uint32_t> w = {Vif(Vif1::kStcycl, 0, 0x0204), Vif(0x6C, 4, 0x20)};
  // NUM counts vectors written, so four V4-32 vectors need 16 words; the skipped quadwords consume
  // none.
  for (uint32_t i = 1; i <= 16; ++i) w.push_back(i);
  ASSERT_TRUE(Feed(w).ok());
  EXPECT_EQ(At(0x20), (Q{1, 2, 3, 4}));
  EXPECT_EQ(At(0x21), (Q{5, 6, 7, 8}));
  EXPECT_EQ(At(0x22), (Q{0, 0, 0, 0}));
  EXPECT_EQ(At(0x23), (Q{0, 0, 0, 0}));
  EXPECT_EQ(At(0x24), (Q{9, 10, 11, 12}));
  EXPECT_EQ(At(0x25), (Q{13, 14, 15, 16}));

  // Filling: CL 2, WL 4; six vectors take four from the stream, the rest
  // are the row.
  w = {Vif(Vif1::kStrow), 0xA, 0xB, 0xC, 0xD, Vif(Vif1::kStcycl, 0, 0x0402), Vif(0x6C, 6, 0x30)};
  // Each cycle of four writes reads two vectors and fills two. Six writes therefore go data, data,
  // fill, fill, data, data, which needs four vectors or 16 words.
  for (uint32_t i = 1; i <= 16; ++i) w.push_back(i);
  w.push_back(Vif(Vif1::kMark, 0, 1));
  ASSERT_TRUE(Feed(w).ok());
  EXPECT_EQ(dma.vif1().regs().mark, 1);  // exactly 16 words were data
  EXPECT_EQ(At(0x30), (Q{1, 2, 3, 4}));
  EXPECT_EQ(At(0x31), (Q{5, 6, 7, 8}));
  EXPECT_EQ(At(0x32), (Q{0xA, 0xB, 0xC, 0xD}));
  EXPECT_EQ(At(0x33), (Q{0xA, 0xB, 0xC, 0xD}));
  EXPECT_EQ(At(0x34), (Q{9, 10, 11, 12}));
  EXPECT_EQ(At(0x35), (Q{13, 14, 15, 16}));
  EXPECT_EQ(At(0x36), (Q{0, 0, 0, 0}));
}

// The mask holds two bits per field, x lowest, and one byte per write in the cycle. In 0x20E4 the
// byte 0xE4 reads 0, 1, 2, 3 from x to w: data, row, column, protect. The byte 0x20 picks the
// column for z alone. Row values are chosen by field, so y gets 101, but column values by write,
// so z gets 200 and then 201. The 0x55 prefill makes the protected w visible, and 0x7C is 0x6C
// with the mask enable bit set.
TEST_F(VifTest, WriteMaskAndModes) {
  // Row 0: x data, y row, z column, w protected; row 1: z column.
  std::vector<uint32_t> w = {
      Vif(Vif1::kStcycl, 0, 0x0404), Vif(0x6C, 2, 0x40), 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55,
      0x55, Vif(Vif1::kStmask), 0x20E4, Vif(Vif1::kStrow), 100, 101, 102, 103, Vif(Vif1::kStcol),
      200, 201, 202, 203, Vif(0x7C, 2, 0x40), 1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_TRUE(Feed(w).ok());
  EXPECT_EQ(At(0x40), (Q{1, 101, 200, 0x55}));
  EXPECT_EQ(At(0x41), (Q{5, 6, 201, 8}));
  EXPECT_EQ(dma.vif1().regs().mask, 0x20E4u);
  EXPECT_EQ(dma.vif1().regs().col, (Q{200, 201, 202, 203}));

  // Offset mode adds the row; difference mode adds it and keeps the sum.
  w = {Vif(Vif1::kStrow), 10, 20, 30, 40, Vif(Vif1::kStmod, 0, 1), Vif(0x6C, 2, 0x50),
       1, 2, 3, 4, 1, 1, 1, 1};
  ASSERT_TRUE(Feed(w).ok());
  EXPECT_EQ(At(0x50), (Q{11, 22, 33, 44}));
  EXPECT_EQ(At(0x51), (Q{11, 21, 31, 41}));
  EXPECT_EQ(dma.vif1().regs().row, (Q{10, 20, 30, 40}));
  // The row still holds 10, 20, 30, 40 from the previous step. The first vector raises it to 11,
  // 22, 33, 44, and the second adds 1 to that sum rather than to the original row.
  w = {Vif(Vif1::kStmod, 0, 2), Vif(0x6C, 2, 0x60), 1, 2, 3, 4, 1, 1, 1, 1};
  ASSERT_TRUE(Feed(w).ok());
  EXPECT_EQ(At(0x60), (Q{11, 22, 33, 44}));
  EXPECT_EQ(At(0x61), (Q{12, 23, 34, 45}));
  EXPECT_EQ(dma.vif1().regs().row, (Q{12, 23, 34, 45}));
  // Modes apply to narrow formats too, after extension.
  w = {Vif(Vif1::kStrow), 10, 10, 10, 10, Vif(Vif1::kStmod, 0, 1), Vif(0x61, 1, 0x70), 0xFFFF};
  // 0xFFFF extends to -1 before the row is added, so 10 becomes 9; adding without sign extension
  // would give 0x10009.
  ASSERT_TRUE(Feed(w).ok());
  EXPECT_EQ(At(0x70), (Q{9, 9, 9, 9}));
}

// Three V4-16 vectors need six words, so the first three-word piece stops halfway through the
// second vector and the decoder has to hold the partial state. The target 0x3FF is the last
// quadword, so the next vector goes to 0.
TEST_F(VifTest, UnpackDataMayArriveInPiecesAndWrapsVuMemory) {
  std::vector<uint32_t> code = {Vif(Vif1::kStcycl, 0, 0x0101), Vif(0x6D, 3, 0x3FF)};
  ASSERT_TRUE(Feed(code).ok());
  ASSERT_TRUE(Feed({0x00020001, 0x00040003, 0x00060005}).ok());
  EXPECT_TRUE(dma.vif1().InCommand());
  ASSERT_TRUE(Feed({0x00080007, 0x000A0009, 0x000C000B}).ok());
  EXPECT_FALSE(dma.vif1().InCommand());
  EXPECT_EQ(At(0x3FF), (Q{1, 2, 3, 4}));
  EXPECT_EQ(At(0x000), (Q{5, 6, 7, 8}));
  EXPECT_EQ(At(0x001), (Q{9, 10, 11, 12}));
}

// Several immediates are deliberately too wide: OFFSET 0x4AB keeps ten bits as 0x0AB, ITOP 0x7FF
// becomes 0x3FF and STMOD 7 becomes 3. BASE comes before OFFSET because OFFSET copies the base
// into TOPS and clears DBF.
TEST_F(VifTest, RegisterCodes) {
  std::vector<uint32_t> w = {
      Vif(Vif1::kStcycl, 0, 0x0102), Vif(Vif1::kBase, 0, 0x1FF), Vif(Vif1::kOffset, 0, 0x4AB),
      Vif(Vif1::kItop, 0, 0x7FF), Vif(Vif1::kStmod, 0, 7), Vif(Vif1::kMskpath3, 0, 0x8000),
      0x80000000u | Vif(Vif1::kMark, 0, 0xBEEF),  // the interrupt bit is ignored
      Vif(Vif1::kNop), Vif(Vif1::kFlushe), Vif(Vif1::kFlush), Vif(Vif1::kFlusha),
      Vif(Vif1::kStmask), 0xDEADBEEF, Vif(Vif1::kStrow), 1, 2, 3, 4, Vif(Vif1::kStcol), 5, 6, 7, 8};
  ASSERT_TRUE(Feed(w).ok());
  const Vif1::Registers& r = dma.vif1().regs();
  EXPECT_EQ(r.cl, 2);
  EXPECT_EQ(r.wl, 1);
  EXPECT_EQ(r.base, 0x1FFu);
  EXPECT_EQ(r.ofst, 0x0ABu);
  EXPECT_EQ(r.tops, 0x1FFu);
  EXPECT_FALSE(r.dbf);
  EXPECT_EQ(r.itops, 0x3FFu);
  EXPECT_EQ(r.mode, 3);
  EXPECT_TRUE(r.maskPath3);
  EXPECT_EQ(r.mark, 0xBEEF);
  EXPECT_EQ(r.mask, 0xDEADBEEFu);
  EXPECT_EQ(r.row, (Q{1, 2, 3, 4}));
  EXPECT_EQ(r.col, (Q{5, 6, 7, 8}));
  ASSERT_TRUE(Feed({Vif(Vif1::kMskpath3, 0, 0)}).ok());
  EXPECT_FALSE(dma.vif1().regs().maskPath3);
}

// NUM counts 64-bit instructions, each sent low word first. Zero stands for 256, hence 512 data
// words. Loading from 0x7FF puts the first instruction there and the second at 0, so the last,
// made of words 510 and 511, lands at 0x0FE.
TEST_F(VifTest, MpgLoadsMicroMemoryAndNumZeroMeans256) {
  ASSERT_TRUE(Feed({Vif(Vif1::kMpg, 2, 0x10), 0x11111111, 0x22222222, 0x33333333, 0x44444444}).ok());
  EXPECT_EQ(dma.vu1().MicroWord(0x10), 0x2222222211111111ull);
  EXPECT_EQ(dma.vu1().MicroWord(0x11), 0x4444444433333333ull);
  std::vector<uint32_t> w = {Vif(Vif1::kMpg, 0, 0x7FF)};
  for (uint32_t i = 0; i < 512; ++i) w.push_back(i);
  w.push_back(Vif(Vif1::kMark, 0, 9));
  ASSERT_TRUE(Feed(w).ok());
  EXPECT_EQ(dma.vif1().regs().mark, 9);
  EXPECT_EQ(dma.vu1().MicroWord(0x7FF), 0x0000000100000000ull);
  EXPECT_EQ(dma.vu1().MicroWord(0x0FE), uint64_t{511} << 32 | 510);  // wrapped
}

// The immediate counts quadwords: one GIF tag and one register write. Descriptor 0xE is address
// plus data, so the second quadword carries the 64-bit value 0x912345678 in its low half and the
// LABEL register number above it.
TEST_F(VifTest, DirectPassesItsQuadwordsToTheGif) {
  GifTagWords t = GifTag(1, true, 0, 1, 0xE);
  for (uint32_t cmd : {Vif1::kDirect, Vif1::kDirectHl}) {
    // Both commands share one port, so the earlier write must be dropped for the size check to
    // hold.
    port.regs.clear();
    std::vector<uint32_t> w = {Vif(cmd, 0, 2),
                               static_cast<uint32_t>(t.lo), static_cast<uint32_t>(t.lo >> 32),
                               static_cast<uint32_t>(t.hi), static_cast<uint32_t>(t.hi >> 32),
                               0x12345678, 0x9, platform::gs::LABEL, 0};
    // Split mid-quadword, as two DMA transfers would.
    ASSERT_TRUE(Feed({w.begin(), w.begin() + 3}).ok());
    // The first piece ended after the command and half of the tag, so the decoder must join the
    // halves before the GIF sees a whole quadword.
    ASSERT_TRUE(Feed({w.begin() + 3, w.end()}).ok());
    ASSERT_EQ(port.regs.size(), 1u);
    EXPECT_EQ(port.regs[0], (RegWrite{platform::gs::LABEL, 0x912345678ull}));
  }
}

// The last four codes are UNPACKs with undefined formats: 3, 7 and 11, then 3 again with the mask
// bit set. The others are codes the decoder does not know.
TEST_F(VifTest, UnknownCodesAndFormatsAreRefused) {
  for (uint32_t code : {Vif(0x08), Vif(0x12), Vif(0x16), Vif(0x21), Vif(0x40), Vif(0x52),
                        Vif(0x63, 1, 0), Vif(0x67, 1, 0), Vif(0x6B, 1, 0), Vif(0x73, 1, 0)}) {
    SCOPED_TRACE(code);
    DmaResult r = Feed({code, Vif(Vif1::kMark, 0, 5)});
    EXPECT_EQ(r.status, DmaStatus::kBadVifCode);
    EXPECT_NE(dma.vif1().regs().mark, 5);  // nothing after the bad code ran
  }
}

}  // namespace
