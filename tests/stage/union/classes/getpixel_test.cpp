// Pixel read-back: registered captures read rectangles of frame buffer A
// in columns of 64 pixels, only when enabled and only into buffers that
// hold them.
#include <gtest/gtest.h>

#include <cstring>

#include "stage/union/classes/getpixel.h"
#include "system/fades_testutil.h"

namespace {

using namespace fadetest;

// The captured pixel (x, y) of a w x h capture: columns of 64 pixels, each
// h rows of 256 bytes.
Rgb Captured(const uint8_t* buf, uint32_t h, uint32_t x, uint32_t y) {
  const uint8_t* p = buf + (x / 64) * h * 256 + y * 256 + (x % 64) * 4;
  return {p[0], p[1], p[2]};
}

TEST(GetPixel, ReadsRectanglesOfBufferAInColumns) {
  Screen screen(SM_640x224_RGB32_Z24);
  // Page 0 draws with drawing environment 0: buffer A at page 0.
  screen.Frame([] { DrawSceneA(); });
  auto* buf = static_cast<uint8_t*>(HeapObject::operator new[](128 * 40 * 4));
  std::memset(buf, 0xEE, 128 * 40 * 4);
  GetPixel capture(40, 10, 150, 40, 0);  // 150 wide reads 128
  EXPECT_EQ(capture.GetSize().w, 128u);
  ASSERT_TRUE(GetPixel::SetPixelBuf(0, buf, 128 * 40 * 4));
  ASSERT_TRUE(GetPixel::Register(1, &capture));
  EXPECT_FALSE(GetPixel::Register(2, &capture));

  PixelCapture();
  EXPECT_EQ(buf[0], 0xEE) << "capture is off until enabled";
  GetPixel::EnablePixelRead(true);
  PixelCapture();
  for (uint32_t x : {0u, 39u, 40u, 63u, 64u, 127u}) {
    for (uint32_t y : {0u, 39u}) {
      EXPECT_EQ(Captured(buf, 40, x, y), SceneA(40 + static_cast<int>(x), 10 + static_cast<int>(y)))
          << x << "," << y;
    }
  }
  EXPECT_TRUE(gs::TheDma().TagTransfer(gs::Dma::kVif1)) << "tag transfer back on";

  // Narrower than 64 pixels: nothing. A buffer too small: nothing.
  std::memset(buf, 0xEE, 128 * 40 * 4);
  GetPixel narrow(0, 0, 63, 10, 0);
  GetPixel::Register(1, &narrow);
  PixelCapture();
  EXPECT_EQ(buf[0], 0xEE);
  GetPixel big(0, 0, 256, 40, 0);
  GetPixel::Register(0, &big);
  PixelCapture();
  EXPECT_EQ(buf[0], 0xEE);

  GetPixel::Register(0, nullptr);
  GetPixel::Register(1, nullptr);
  GetPixel::SetPixelBuf(0, nullptr, 0);
  GetPixel::EnablePixelRead(false);
  HeapObject::operator delete[](buf);
}

}  // namespace
