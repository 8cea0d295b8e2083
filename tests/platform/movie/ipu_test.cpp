// The image unit stand-in: its bit reader, the coded pictures it hands to
// the source, its output channel in parts, and bad input.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/arena.h"
#include "platform/gs/engine_gsreg.h"
#include "platform/movie/ipu.h"
#include "platform/movie/testsource.h"

namespace {

namespace reg = platform::gs::reg;

// Arena memory for the tests: a feed chain, its data and an output buffer.
struct Region {
  static uint8_t* Get() {
    static auto* p = static_cast<uint8_t*>(platform::Arena::Reserve("ipu test", 1 << 16, 64));
    return p;
  }
};

// Puts bytes at offset 4096 of the region and a one-REF chain to them at 0.
uint32_t Feed(const std::vector<uint8_t>& bytes) {
  uint8_t* r = Region::Get();
  std::memset(r, 0, 1 << 16);
  if (!bytes.empty()) std::memcpy(r + 4096, bytes.data(), bytes.size());
  const uint64_t ref = reg::DmaTag((bytes.size() + 15) / 16, reg::kRef,
                                   platform::Arena::Addr32(r + 4096));
  const uint64_t end = reg::DmaTag(0, reg::kEnd, 0);
  std::memcpy(r, &ref, 8);
  std::memcpy(r + 16, &end, 8);
  return platform::Arena::Addr32(r);
}

TEST(Ipu, BitReaderPeeksAndAdvances) {
  platform::Ipu ipu;
  ASSERT_TRUE(ipu.StartInput(Feed({0xA5, 0x12, 0x34, 0x56, 0x78, 0x9A})));
  ipu.Command(0x40000000);
  EXPECT_EQ(ipu.ReadCmd(), 0xA5123456u);
  ipu.Command(0x40000004);
  EXPECT_EQ(ipu.ReadCmd(), 0x51234567u);
  ipu.Command(0x40000008);
  EXPECT_EQ(ipu.ReadCmd(), 0x23456789u);
  EXPECT_EQ(ipu.BitPosition(), 12u);
  EXPECT_EQ(ipu.FaultCount(), 0u);
  ipu.Command(0x4000003F);  // runs towards the padded end of the quadword
  ipu.Command(0x4000003F);
  ipu.Command(0x4000003F);
  EXPECT_EQ(ipu.BitPosition(), 128u) << "stops at the end of the input";
  EXPECT_NE(ipu.ReadCtrl() & platform::Ipu::kCtrlError, 0u);
  ipu.WriteCtrl(platform::Ipu::kCtrlReset);
  EXPECT_EQ(ipu.ReadCtrl(), 0u);
}

TEST(Ipu, IdecHandsThePictureToTheSourceAndOutputsMacroblocks) {
  platform::TestPictureSource source;
  platform::Ipu ipu;
  ipu.SetSource(&source);
  std::vector<uint8_t> coded = platform::EncodeTestPicture(32, 16, 5);
  std::vector<uint8_t> stream = {0, 0, 0, static_cast<uint8_t>(coded.size())};
  stream.insert(stream.end(), coded.begin(), coded.end());
  ASSERT_TRUE(ipu.StartInput(Feed(stream)));
  uint8_t* out = Region::Get() + 8192;
  // An output window of one macroblock: the second waits for the next arm.
  ipu.StartOutput(platform::Arena::Addr32(out), 64);
  ipu.WriteCtrl(platform::Ipu::kCtrlAs);
  ipu.Command(0x11010000);
  EXPECT_EQ(ipu.LastIdec(), 0x11010000u);
  EXPECT_EQ(ipu.PendingMacroblocks(), 1u);
  EXPECT_EQ(ipu.StartOutput(platform::Arena::Addr32(out + 1024), 64), 64u);
  EXPECT_EQ(ipu.PendingMacroblocks(), 0u);
  EXPECT_EQ(ipu.BitPosition(), (4u + 12u) * 8u);
  for (int x : {0, 15, 16, 31}) {
    for (int y : {0, 7, 15}) {
      const platform::Rgba8 want = platform::TestPicturePixel(5, 32, 16, x, y);
      const uint8_t* p = out + (x / 16) * 1024 + (y * 16 + x % 16) * 4;
      EXPECT_EQ(p[0], want.r);
      EXPECT_EQ(p[1], want.g);
      EXPECT_EQ(p[2], want.b);
      EXPECT_EQ(p[3], 0x80);
    }
  }
  EXPECT_EQ(ipu.FaultCount(), 0u) << ipu.LastFault();
}

TEST(Ipu, BadInputIsAFaultNeverAnOverrun) {
  platform::TestPictureSource source;
  struct Case {
    const char* what;
    std::vector<uint8_t> stream;
  };
  std::vector<uint8_t> coded = platform::EncodeTestPicture(16, 16, 0);
  std::vector<uint8_t> wrongMagic = coded;
  wrongMagic[0] = 'X';
  std::vector<uint8_t> huge = platform::EncodeTestPicture(1040, 16, 0);
  auto withSize = [](uint32_t n, const std::vector<uint8_t>& b) {
    std::vector<uint8_t> s = {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
                              static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
    s.insert(s.end(), b.begin(), b.end());
    return s;
  };
  const Case cases[] = {{"count past the input", withSize(0x7FFFFFFF, coded)},
                        {"picture refused", withSize(12, wrongMagic)},
                        {"picture too large", withSize(12, huge)},
                        {"nothing", {}}};
  for (const Case& c : cases) {
    platform::Ipu ipu;
    ipu.SetSource(&source);
    ipu.StartInput(Feed(c.stream));
    ipu.StartOutput(platform::Arena::Addr32(Region::Get() + 8192), 64);
    ipu.Command(0x10010000);
    EXPECT_GT(ipu.FaultCount(), 0u) << c.what;
    EXPECT_EQ(ipu.PendingMacroblocks(), 0u) << c.what;
    EXPECT_LE(ipu.BitPosition(), ipu.InputBits()) << c.what;
  }
  // A chain that is not REF ... END, or leaves memory, feeds nothing.
  platform::Ipu ipu;
  uint8_t* r = Region::Get();
  const uint64_t cnt = reg::DmaTag(1, reg::kCnt, 0);
  std::memcpy(r, &cnt, 8);
  EXPECT_FALSE(ipu.StartInput(platform::Arena::Addr32(r)));
  const uint64_t wild = reg::DmaTag(4, reg::kRef, 0x7FFFFFF0);
  std::memcpy(r, &wild, 8);
  EXPECT_FALSE(ipu.StartInput(platform::Arena::Addr32(r)));
  EXPECT_EQ(ipu.InputBits(), 0u);
  // No source: a fault, no output.
  platform::Ipu bare;
  bare.StartInput(Feed(withSize(12, coded)));
  bare.Command(0x10010000);
  EXPECT_EQ(bare.LastFault(), "no movie source");
}

}  // namespace
