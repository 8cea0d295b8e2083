// The sun's depth read-back: a 16 × 16 block of video memory read in the
// screen mode's depth format (not one guessed from the colour format), each
// pixel found again at its place, nothing read while not asked, and VIF1 tag
// transfer on again afterwards.
#include "stage/union/process/getzbufproc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include "graphsetting.h"
#include "platform/gs/dma.h"
#include "platform/gs/gs.h"
#include "platform/gs/gsmem.h"

namespace {

namespace gs = platform::gs;

constexpr uint32_t kBlockBase = 0x2000;  // in 64-word blocks, clear of the screen buffers

uint32_t Depth(uint32_t x, uint32_t y) { return 0x00ABC000u + x * 37u + y * 1031u; }

// Writes the block into local memory as the chip stores that format, pixel
// (x, y) holding value(x, y) (cut to the format's bits).
template <class F>
void WriteBlock(uint32_t psm, F value) {
  const gs::PsmInfo* f = gs::FindPsm(psm);
  ASSERT_NE(f, nullptr);
  auto* mem = reinterpret_cast<uint32_t*>(gs::TheGs().LocalMemory());
  for (uint32_t y = 0; y < 16; ++y) {
    for (uint32_t x = 0; x < 16; ++x) {
      const uint32_t a = gs::UnitAddress(*f, kBlockBase, 1, x, y);
      const uint32_t v = value(x, y) & f->mask;
      if (f->unitBits == 32) {
        mem[a] = v;
      } else {
        uint32_t& w = mem[a >> 1];
        const uint32_t shift = (a & 1) * 16;
        w = (w & ~(0xFFFFu << shift)) | (v << shift);
      }
    }
  }
}

void FillBlock(uint32_t psm) { WriteBlock(psm, Depth); }

class ZbufCaptureTest : public ::testing::Test {
 protected:
  void TearDown() override {
    GetZbufProc::m_ZBufReadFlag = 0;
    GetZbufProc::m_nGSAddress = 0;
    // The process's first mode, for the next test: its metrics are read
    // by every later picture in this process.
    GraphSetting::SetScreenMode(SM_640x224_RGB32_Z24);
  }
};

TEST_F(ZbufCaptureTest, ReadsTheBlockInTheScreensDepthFormat) {
  struct Case {
    SCREENMODE mode;
    uint32_t mask;
  } cases[] = {
      {SM_640x448_RGB32_Z24, 0xFFFFFFu},
      {SM_640x448_RGB16_Z24, 0xFFFFFFu},  // 16-bit colour, yet 24-bit depth
      {SM_640x448_RGB32_Z16, 0xFFFFu},    // 32-bit colour, yet 16-bit depth
      {SM_512x448_RGB16_Z16, 0xFFFFu},
  };
  for (const Case& c : cases) {
    GraphSetting::SetScreenMode(c.mode);
    const auto psm = static_cast<uint32_t>(systemMetrics.m_nMetrics[SystemMetrics::kZPsm]);
    FillBlock(psm);
    GetZbufProc::m_ZBufReadFlag = 1;
    GetZbufProc::m_nGSAddress = static_cast<int>(kBlockBase);
    gs::TheDma().SetTagTransfer(gs::Dma::kVif1, false);
    ZCapture();
    EXPECT_TRUE(gs::TheDma().TagTransfer(gs::Dma::kVif1)) << "tag transfer on again for the next list";
    int wrong = 0;
    for (unsigned y = 0; y < 16; ++y) {
      for (unsigned x = 0; x < 16; ++x) {
        if (GetZbufProc::ZbufDepth(x, y) != (Depth(x, y) & c.mask)) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0) << "mode " << int(c.mode) << " psm 0x" << std::hex << psm;
    EXPECT_EQ(GetZbufProc::ZbufDepth(16, 0), 0u);
    EXPECT_EQ(GetZbufProc::ZbufDepth(0, 16), 0u);
  }
}

TEST_F(ZbufCaptureTest, NothingIsReadUntilAsked) {
  GraphSetting::SetScreenMode(SM_640x448_RGB32_Z24);
  std::memset(GetZbufProc::ZbufData(), 0x5A, 1024);
  FillBlock(gs::PSMZ24);
  GetZbufProc::m_ZBufReadFlag = 0;
  GetZbufProc::m_nGSAddress = static_cast<int>(kBlockBase);
  ZCapture();
  const auto* bytes = reinterpret_cast<const uint8_t*>(GetZbufProc::ZbufData());
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(bytes[i], 0x5A) << i;
}

TEST_F(ZbufCaptureTest, ZCheckAnswersForThePreviousPointFromItsRow) {
  struct Case {
    SCREENMODE mode;
  } cases[] = {{SM_640x448_RGB32_Z24}, {SM_512x448_RGB32_Z24}, {SM_640x448_RGB32_Z16}};
  for (const Case& c : cases) {
    GraphSetting::SetScreenMode(c.mode);
    const auto psm = static_cast<uint32_t>(systemMetrics.m_nMetrics[SystemMetrics::kZPsm]);
    // One covered pixel, (5, 9) of its block; the rest of the block clear.
    WriteBlock(psm, [](uint32_t x, uint32_t y) { return x == 5 && y == 9 ? 0x1234u : 0u; });
    GetZbufProc::m_ZBufReadFlag = 1;
    GetZbufProc::m_nGSAddress = static_cast<int>(kBlockBase);
    ZCapture();
    GetZbufProc z;
    const float sx = 640.0f / static_cast<float>(z.m_nScreenW);
    // Layout point of screen pixel (x, y), a little inside it.
    auto at = [&](unsigned x, unsigned y) { return POINT3D((static_cast<float>(x) + 0.25f) * sx, y + 0.25f, 0, 1); };
    POINT3D p = at(21, 41);  // block pixel (5, 9)
    EXPECT_TRUE(z.ZCheck(&p)) << "the first call answers for (0, 0)";
    EXPECT_EQ(z.m_zx, 21u);
    EXPECT_EQ(z.m_zy, 41u);
    POINT3D beside = at(22, 41);
    EXPECT_FALSE(z.ZCheck(&beside)) << "covered at (21, 41)";
    EXPECT_TRUE(z.ZCheck(&p)) << "a pixel beside is clear";
    // Off the right or bottom edge (x = W included): true, nothing stored.
    for (POINT3D off : {POINT3D(640, 10, 0, 1), POINT3D(10, 448, 0, 1), POINT3D(1e9f, 0, 0, 1),
                        POINT3D(std::numeric_limits<float>::quiet_NaN(), 0, 0, 1)}) {
      EXPECT_TRUE(z.ZCheck(&off)) << off.x << "," << off.y;
      EXPECT_EQ(z.m_zx, 21u);
      EXPECT_EQ(z.m_zy, 41u);
    }
    EXPECT_FALSE(z.ZCheck(&beside)) << "the stored point is still (21, 41)";
    POINT3D neg(-5, -5, 0, 1);
    z.ZCheck(&neg);
    EXPECT_EQ(z.m_zx, 0u);
    EXPECT_EQ(z.m_zy, 0u);
  }
}

}  // namespace
