// The image unit stand-in: its bit reader, the intra macroblocks it decodes, its output channel in parts, and bad input.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/arena.h"
#include "platform/gs/engine_gsreg.h"
#include "platform/movie/ipu.h"
#include "platform/movie/testsource.h"
#include "lib/ipumovie.h"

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

// A generated picture, RGBA.
std::vector<uint8_t> Picture(int w, int h, uint32_t n) {
  std::vector<uint8_t> rgba(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const platform::Rgba8 c = platform::TestPicturePixel(n, w, h, x, y);
      std::memcpy(&rgba[(static_cast<std::size_t>(y) * w + x) * 4], &c, 4);
    }
  }
  return rgba;
}

// Reads the flags byte as the movie texture does, sets the control bits
// and decodes; the output window takes every macroblock.
void DecodeOne(platform::Ipu* ipu, uint8_t* out, uint32_t mbs) {
  ipu->StartOutput(platform::Arena::Addr32(out), mbs * 64);
  ipu->Command(0x40000000);
  const uint32_t flags = ipu->ReadCmd() >> 24;
  ipu->Command(0x40000008);
  ipu->WriteCtrl((flags & ~4u) << 16);
  ipu->Command(0x10010000 | ((flags & 4u) << 22));
}

TEST(Ipu, IdecDecodesIntraMacroblocksUpToTheStartCode) {
  struct Case {
    const char* name;
    uint8_t flags;
    int quant;
  } cases[] = {
      {"zigzag, table zero", 0, 2},
      {"alternate scan", tools::kIpuFlagAlternateScan, 2},
      {"table one", tools::kIpuFlagTableOne, 2},
      {"non-linear scale", tools::kIpuFlagNonLinear, 3},
      {"DCT type bits", tools::kIpuFlagDtd, 2},
      {"DC precision 2, all", static_cast<uint8_t>(0x76), 1},
      {"DC precision 3, coarse", 3, 12},
  };
  const int w = 48, h = 32;
  const std::vector<uint8_t> src = Picture(w, h, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> coded = tools::EncodeIpuPicture(src.data(), w, h, c.flags, c.quant);
    platform::Ipu ipu;
    ASSERT_TRUE(ipu.StartInput(Feed(coded)));
    uint8_t* out = Region::Get() + 16384;
    DecodeOne(&ipu, out, 6);
    EXPECT_EQ(ipu.FaultCount(), 0u) << ipu.LastFault();
    EXPECT_EQ(ipu.PendingMacroblocks(), 0u);
    // Stopped at the start code's byte: the 32 bits skipped after it.
    EXPECT_EQ(ipu.BitPosition(), (coded.size() - 4) * 8);
    ipu.Command(0x40000000);
    EXPECT_EQ(ipu.ReadCmd(), 0x000001B0u);
    long sum = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const uint8_t* p = out + ((y / 16) * (w / 16) + x / 16) * 1024 + ((y % 16) * 16 + x % 16) * 4;
        const uint8_t* s = &src[(static_cast<std::size_t>(y) * w + x) * 4];
        for (int k = 0; k < 3; ++k) sum += std::abs(p[k] - s[k]);
        EXPECT_EQ(p[3], 0x80);
      }
    }
    EXPECT_LT(static_cast<double>(sum) / (w * h * 3), c.quant > 8 ? 12.0 : 5.0);
  }
  // An output window of one macroblock: the rest waits for the next arm.
  std::vector<uint8_t> coded = tools::EncodeIpuPicture(src.data(), w, h, 0, 2);
  platform::Ipu ipu;
  ASSERT_TRUE(ipu.StartInput(Feed(coded)));
  DecodeOne(&ipu, Region::Get() + 16384, 1);
  EXPECT_EQ(ipu.PendingMacroblocks(), 5u);
  EXPECT_EQ(ipu.StartOutput(platform::Arena::Addr32(Region::Get() + 16384), 5 * 64), 5u * 64u);
  EXPECT_EQ(ipu.PendingMacroblocks(), 0u);
}

TEST(Ipu, BadBitstreamsAreAFaultNeverAnOverrun) {
  const std::vector<uint8_t> src = Picture(32, 16, 0);
  const std::vector<uint8_t> good = tools::EncodeIpuPicture(src.data(), 32, 16, 0, 2);
  std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
  std::vector<uint8_t> noStart(good.begin(), good.end() - 4);
  // Macroblock type "00" (not intra) right after the flags.
  std::vector<uint8_t> notIntra = {0x00, 0x00, 0x0F, 0xFF, 0xFF};
  // "01", scale code 0.
  std::vector<uint8_t> zeroScale = {0x00, 0x40, 0x00, 0xFF};
  // Intra "1", luminance DC size 0 "100", then an escape of level 0.
  std::vector<uint8_t> escapeZero = {0x00, 0xC0, 0x40, 0x00, 0x00, 0xFF};
  // Intra, DC size 0, an escape of run 63 runs past the block.
  std::vector<uint8_t> longRun = {0x00, 0xC0, 0x7F, 0x00, 0x10, 0xFF};
  std::vector<uint8_t> mpeg1 = good;
  mpeg1[0] = 0x80;
  struct Case {
    const char* what;
    std::vector<uint8_t> stream;
  } cases[] = {{"cut in half", cut},          {"no start code", noStart}, {"not intra", notIntra},
               {"scale code 0", zeroScale},    {"escape level 0", escapeZero}, {"run past the block", longRun},
               {"MPEG-1 macroblocks", mpeg1}, {"nothing", {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::Ipu ipu;
    ipu.StartInput(Feed(c.stream));
    DecodeOne(&ipu, Region::Get() + 16384, 2);
    EXPECT_GT(ipu.FaultCount(), 0u);
    EXPECT_EQ(ipu.PendingMacroblocks(), 0u);
    EXPECT_LE(ipu.BitPosition(), ipu.InputBits());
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
}

}  // namespace
