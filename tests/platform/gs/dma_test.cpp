#include "platform/gs/dma.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gs/gsfront_testutil.h"
#include "platform/scratchpad.h"

namespace {

using namespace gsfront_test;
using platform::gs::Dma;
using platform::gs::DmaResult;
using platform::gs::DmaStatus;

std::vector<std::string> g_dmaLog;
void CaptureLog(const char* line) { g_dmaLog.emplace_back(line); }

class DmaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_dmaLog.clear();
    m_oldSink = platform::gs::SetFrontEndLogSink(CaptureLog);
  }
  void TearDown() override { platform::gs::SetFrontEndLogSink(m_oldSink); }

  // The values written to register 0x62 (LABEL), in order.
  std::vector<uint64_t> Labels() const {
    std::vector<uint64_t> out;
    for (const RegWrite& w : port.regs) {
      if (w.reg == platform::gs::LABEL) {
        out.push_back(w.value);
      }
    }
    return out;
  }

  RecordingPort port;
  Dma dma{port};
  Mem mem;
  platform::gs::FrontEndLogSink m_oldSink = nullptr;
};

// Every tag kind on the GIF channel: each carries a two-quadword packet that
// writes its own LABEL value, so the order of the values is the order in
// which the walker moved the data.
TEST_F(DmaTest, EachTagKindMovesItsDataInChainOrder) {
  using platform::gs::LABEL;
  // Data that REF, REFS and REFE point at.
  uint32_t ref3 = mem.At(0x1000);
  mem.AdPacket(LABEL, 3);
  uint32_t refs4 = mem.AdPacket(LABEL, 4);
  uint32_t refe9 = mem.AdPacket(LABEL, 9);
  // The called fragment: CNT, then RET with data of its own.
  uint32_t frag = mem.At(0x2000);
  mem.Tag(CNT, 2);
  mem.AdPacket(LABEL, 6);
  mem.Tag(RET, 2);
  mem.AdPacket(LABEL, 7);
  // The main chain.
  uint32_t nextTarget = mem.At(0x3000);
  mem.Tag(REF, 2, ref3);
  mem.Tag(REFS, 2, refs4);
  mem.Tag(CALL, 2, frag);
  mem.AdPacket(LABEL, 5);
  mem.Tag(CNT, 2);
  mem.AdPacket(LABEL, 8);
  mem.Tag(REFE, 2, refe9);
  mem.Tag(CNT, 2);  // never reached
  mem.AdPacket(LABEL, 99);

  uint32_t start = mem.At(0);
  mem.Tag(CNT, 2);
  mem.AdPacket(LABEL, 1);
  mem.Tag(NEXT, 2, nextTarget);
  mem.AdPacket(LABEL, 2);

  DmaResult r = dma.SendChain(Dma::kGif, start);
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(Labels(), (std::vector<uint64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));

  // END carries data too and stops the chain.
  port.regs.clear();
  uint32_t e = mem.At(0x4000);
  mem.Tag(END, 2);
  mem.AdPacket(LABEL, 10);
  mem.Tag(CNT, 2);
  mem.AdPacket(LABEL, 11);
  ASSERT_TRUE(dma.SendChain(Dma::kGif, e).ok());
  EXPECT_EQ(Labels(), (std::vector<uint64_t>{10}));
}

TEST_F(DmaTest, CallStackNestsTwoLevelsAndRetOnEmptyStackEnds) {
  using platform::gs::LABEL;
  uint32_t inner = mem.At(0x1000);
  mem.Tag(CNT, 2);
  mem.AdPacket(LABEL, 3);
  mem.Tag(RET, 0);
  uint32_t outer = mem.At(0x2000);
  mem.Tag(CNT, 2);
  mem.AdPacket(LABEL, 2);
  mem.Tag(CALL, 0, inner);
  mem.Tag(CNT, 2);
  mem.AdPacket(LABEL, 4);
  mem.Tag(RET, 0);
  uint32_t start = mem.At(0);
  mem.Tag(CNT, 2);
  mem.AdPacket(LABEL, 1);
  mem.Tag(CALL, 0, outer);
  mem.Tag(CNT, 2);
  mem.AdPacket(LABEL, 5);
  mem.Tag(RET, 0);  // empty stack: the chain ends here
  mem.Tag(CNT, 2);
  mem.AdPacket(LABEL, 99);

  DmaResult r = dma.SendChain(Dma::kGif, start);
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(Labels(), (std::vector<uint64_t>{1, 2, 3, 4, 5}));

  // A third level is refused; what ran before it stays sent.
  port.regs.clear();
  uint32_t third = mem.At(0x5000);
  mem.Tag(RET, 0);
  uint32_t second = mem.At(0x5100);
  mem.Tag(CALL, 0, third);
  mem.Tag(RET, 0);
  uint32_t first = mem.At(0x5200);
  mem.Tag(CNT, 2);
  mem.AdPacket(LABEL, 1);
  mem.Tag(CALL, 0, second);
  mem.Tag(RET, 0);
  uint32_t top = mem.At(0x5300);
  mem.Tag(CALL, 0, first);
  mem.Tag(END, 0);
  r = dma.SendChain(Dma::kGif, top);
  EXPECT_EQ(r.status, DmaStatus::kCallDepth);
  EXPECT_EQ(r.where, second);
  EXPECT_EQ(Labels(), (std::vector<uint64_t>{1}));
}

TEST_F(DmaTest, BadChainsStopWithAStatus) {
  platform::Scratchpad::Base();  // reserved before measuring the arena's end
  const uint32_t beyond = static_cast<uint32_t>((platform::Arena::Reserved() + 0x100000) & ~0xFu);
  struct Case {
    const char* name;
    uint32_t tagWord0;
    uint32_t tagWord1;
    DmaStatus expected;
  };
  const Case cases[] = {
      {"NEXT out of the arena", NEXT << 28, beyond, DmaStatus::kBadAddress},
      {"REF data out of the arena", REF << 28 | 4, beyond, DmaStatus::kBadAddress},
      {"REF data past the arena's end", REF << 28 | 0xFFFF, platform::Arena::kSize - 0x100,
       DmaStatus::kBadAddress},
      {"NEXT to address 0", NEXT << 28, 0, DmaStatus::kBadAddress},
      {"NEXT misaligned", NEXT << 28, 0, DmaStatus::kBadAddress},  // address filled in below
      {"scratchpad range overrun", REF << 28 | 2, 0x80003FF0, DmaStatus::kBadAddress},
      {"reserved tag bits", CNT << 28 | 0x00010000, 0, DmaStatus::kBadTag},
      {"PCE bits", CNT << 28 | 0x04000000, 0, DmaStatus::kBadTag},
      {"all-zero tag (a page never written)", 0, 0, DmaStatus::kBadTag},
      {"NEXT to itself", NEXT << 28, 0, DmaStatus::kLoopBudget},  // address filled in below
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Mem m;
    uint32_t start = m.Here();
    uint32_t w1 = c.tagWord1;
    if (std::string(c.name) == "NEXT misaligned") w1 = start + 0x108;
    if (std::string(c.name) == "NEXT to itself") w1 = start;
    m.Qw(c.tagWord0, w1, 0, 0);
    for (int ch : {Dma::kVif1, Dma::kGif}) {
      DmaResult r = dma.SendChain(ch, start);
      EXPECT_EQ(r.status, c.expected) << r.message;
      EXPECT_NE(r.message[0], '\0');
      EXPECT_EQ(dma.LastResult().status, c.expected);
    }
  }
}

TEST_F(DmaTest, DataBudgetStopsALoopThatMovesData) {
  Dma::Limits limits;
  limits.maxQwords = 1000;
  dma.SetLimits(limits);
  uint32_t start = mem.Here();
  mem.Tag(NEXT, 2, start);  // NEXT to itself, moving a packet every time
  mem.AdPacket(platform::gs::LABEL, 1);
  DmaResult r = dma.SendChain(Dma::kGif, start);
  EXPECT_EQ(r.status, DmaStatus::kLoopBudget);
  EXPECT_EQ(Labels().size(), 500u);
}

TEST_F(DmaTest, FaultsAreLoggedOncePerFrame) {
  uint32_t bad = mem.Here();
  mem.Tag(NEXT, 0, 0);
  EXPECT_FALSE(dma.SendChain(Dma::kVif1, bad).ok());
  EXPECT_FALSE(dma.SendChain(Dma::kGif, bad).ok());
  EXPECT_FALSE(dma.Send(Dma::kGif, 0, 1).ok());
  EXPECT_EQ(g_dmaLog.size(), 1u);
  EXPECT_NE(g_dmaLog[0].find("null address"), std::string::npos) << g_dmaLog[0];
  EXPECT_FALSE(dma.SendChain(Dma::kVif1, bad).ok());  // the next frame
  EXPECT_EQ(g_dmaLog.size(), 2u);
}

TEST_F(DmaTest, MirrorAndScratchpadAddressesResolve) {
  using platform::gs::LABEL;
  uint32_t pkt = mem.At(0x100);
  mem.AdPacket(LABEL, 2);
  uint32_t start = mem.At(0);
  mem.Tag(REF, 2, pkt | platform::Arena::kUncachedBit);
  mem.Tag(END, 0);
  ASSERT_TRUE(dma.SendChain(Dma::kGif, start | platform::Arena::kUncachedBit).ok());

  // A chain on the scratchpad, addressed with the scratchpad bit.
  std::byte* spr = platform::Scratchpad::Base();
  uint64_t q[8] = {
      uint64_t{CNT} << 28 | 2, 0, GifTag(1, true, 0, 1, 0xE).lo, 0xE, 3, LABEL,
      uint64_t{END} << 28, 0};
  std::memcpy(spr + 0x100, q, sizeof q);
  ASSERT_TRUE(dma.SendChain(Dma::kGif, 0x80000100).ok());
  EXPECT_EQ(Labels(), (std::vector<uint64_t>{2, 3}));
}

TEST_F(DmaTest, TagTransferPassesTheUpperHalfToVif1) {
  using platform::gs::LABEL;
  uint32_t start = mem.Here();
  // The usual direct GS packet: CNT whose VIF words are NOP and DIRECT.
  mem.Tag(CNT, 2, 0, Vif(0), Vif(0x50, 0, 2));
  mem.AdPacket(LABEL, 7);
  mem.Tag(END, 0, 0, Vif(0x07, 0, 0x1234), Vif(0));  // MARK
  ASSERT_TRUE(dma.SendChain(Dma::kVif1, start).ok()) << dma.LastResult().message;
  EXPECT_EQ(Labels(), (std::vector<uint64_t>{7}));
  EXPECT_EQ(dma.vif1().regs().mark, 0x1234);

  // With tag transfer off the tag's upper half is not a VIF code.
  dma.SetTagTransfer(Dma::kVif1, false);
  uint32_t s2 = mem.Here();
  mem.Tag(END, 0, 0, Vif(0x07, 0, 0x5678), Vif(0));
  ASSERT_TRUE(dma.SendChain(Dma::kVif1, s2).ok());
  EXPECT_EQ(dma.vif1().regs().mark, 0x1234);
}

TEST_F(DmaTest, TruncatedPacketsFailAndTheNextSendStartsClean) {
  using platform::gs::LABEL;
  uint32_t half = mem.Here();
  mem.Gif(GifTag(2, true, 0, 1, 0xE));  // promises two A+D quadwords
  mem.Ad(LABEL, 1);                     // delivers one
  EXPECT_EQ(dma.Send(Dma::kGif, half, 2).status, DmaStatus::kTruncated);
  uint32_t whole = mem.AdPacket(LABEL, 2);
  ASSERT_TRUE(dma.Send(Dma::kGif, whole, 2).ok());
  EXPECT_EQ(Labels(), (std::vector<uint64_t>{1, 2}));

  // VIF1: an UNPACK whose data never comes, then a DIRECT cut short.
  uint32_t s = mem.Here();
  mem.Qw(Vif(0x6C, 4, 0), 0, 0, 0);
  EXPECT_EQ(dma.Send(Dma::kVif1, s, 1).status, DmaStatus::kTruncated);
  EXPECT_FALSE(dma.vif1().InCommand());
  uint32_t d = mem.Here();
  mem.Qw(0, 0, 0, Vif(0x50, 0, 1));
  mem.Gif(GifTag(1, false, 0, 1, 0xE));  // no EOP: the packet goes on
  EXPECT_EQ(dma.Send(Dma::kVif1, d, 2).status, DmaStatus::kTruncated);
  EXPECT_FALSE(dma.gif().InPacket(platform::gs::Gif::kPath2));
}

TEST_F(DmaTest, NormalSendsChannelsAndStatus) {
  using platform::gs::LABEL;
  uint32_t a = mem.AdPacket(LABEL, 1);
  EXPECT_TRUE(dma.Send(Dma::kGif, a, 2).ok());
  uint32_t b = mem.Here();
  mem.Qw(0, 0, 0, Vif(0x51, 0, 2));  // DIRECTHL
  mem.AdPacket(LABEL, 2);
  EXPECT_TRUE(dma.Send(Dma::kVif1, b, 3).ok());
  EXPECT_EQ(Labels(), (std::vector<uint64_t>{1, 2}));
  EXPECT_TRUE(dma.Send(Dma::kGif, a, 0).ok());
  for (int ch : {int{Dma::kVif0}, int{Dma::kFromSpr}, 5}) {
    EXPECT_EQ(dma.Send(ch, a, 1).status, DmaStatus::kBadChannel);
    EXPECT_EQ(dma.SendChain(ch, a).status, DmaStatus::kBadChannel);
  }
  EXPECT_FALSE(dma.IsBusy(Dma::kVif1));
  EXPECT_EQ(dma.SyncPath(), 0);
}

TEST_F(DmaTest, ReceiveImageFillsMemoryFromTheGs) {
  port.readBack = {1, 2, 3};
  uint32_t dst = mem.Here();
  uint32_t got = 99;
  ASSERT_TRUE(dma.ReceiveImage(dst, 2, &got).ok());
  EXPECT_EQ(got, 1u);  // three 64-bit words: one whole quadword and a half
  uint64_t words[4];
  std::memcpy(words, mem.Ptr(dst), sizeof words);
  EXPECT_EQ(words[0], 1u);
  EXPECT_EQ(words[1], 2u);
  EXPECT_EQ(words[2], 3u);
  EXPECT_EQ(words[3], 0u);
  EXPECT_EQ(dma.ReceiveImage(0, 1).status, DmaStatus::kBadAddress);
}

}  // namespace
