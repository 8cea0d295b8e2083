// The boot screen: its picture, drawn by its own list through the front end
// and the chip, against a golden image; and what it leaves behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "golden.h"
#include "gsheap.h"
#include "heap.h"
#include "platform/gs/dma.h"
#include "platform/gs/gs.h"
#include "scratchpad.h"
#include "system_davi/startupwindow.h"
#include "system/graphics_testutil.h"
#include "textureimage.h"
#include "uprogrampacket.h"

namespace {


struct Rgb {
  int r, g, b;
};

Rgb At(const platform::gs::Picture& pic, int x, int y) {
  const uint8_t* p = &pic.rgba[(static_cast<std::size_t>(y) * pic.width + x) * 4];
  return {p[0], p[1], p[2]};
}

// A 16-bit frame buffer keeps 5 bits a channel: the display shows c & 0xF8.
Rgb Stored(int r, int g, int b) { return {r & 0xF8, g & 0xF8, b & 0xF8}; }

void ExpectColour(const platform::gs::Picture& pic, int x, int y, Rgb want) {
  Rgb got = At(pic, x, y);
  EXPECT_EQ(got.r, want.r) << "at " << x << "," << y;
  EXPECT_EQ(got.g, want.g) << "at " << x << "," << y;
  EXPECT_EQ(got.b, want.b) << "at " << x << "," << y;
}

TEST(StartUpWindow, ShowsTheLoadingStripInTheLowerRight) {
  const std::size_t heapBefore = Heap::InUse();
  DrawStartUpWindow();
  EXPECT_TRUE(platform::gs::TheDma().LastResult().ok()) << platform::gs::TheDma().LastResult().message;
  platform::gs::Picture pic = platform::gs::TheGs().Display();
  ASSERT_EQ(pic.width, 640);
  ASSERT_EQ(pic.height, 448);

  // Worked from the strip's design: its top-left texel (border, light) at
  // screen pixel (352, 392), one texel per pixel, 256 x 16; black around.
  ExpectColour(pic, 352, 392, Stored(150, 176, 226));
  ExpectColour(pic, 607, 407, Stored(8, 12, 30));   // bottom-right border, dark
  ExpectColour(pic, 353, 393, Stored(12, 20, 52));  // background, top shade
  ExpectColour(pic, 351, 392, {0, 0, 0});
  ExpectColour(pic, 608, 400, {0, 0, 0});
  ExpectColour(pic, 400, 391, {0, 0, 0});
  ExpectColour(pic, 400, 408, {0, 0, 0});
  // The N of "NOW" starts at texel (12, 4): the top of its left stem in
  // white, the gap beside it in the background's second shade (row 4), and
  // the stem's shadow one texel down and right below the glyph.
  ExpectColour(pic, 352 + 12, 392 + 4, Stored(250, 250, 250));
  ExpectColour(pic, 352 + 13, 392 + 4, Stored(14, 24, 60));
  ExpectColour(pic, 352 + 13, 392 + 11, Stored(2, 4, 14));
  // The first progress block.
  ExpectColour(pic, 352 + 150, 392 + 5, Stored(200, 110, 20));

  EXPECT_TRUE(golden::MatchesPicture(pic, "gfx/bootscreen.png"));

  // Everything it used is released: the packet buffer, the texture and both
  // images, the texture cache and the scratchpad builder.
  EXPECT_EQ(Heap::InUse(), heapBefore);
  EXPECT_EQ(tex_nowloading()->m_nRefCount, 0);
  EXPECT_EQ(pal_nowloading()->m_nRefCount, 0);
  EXPECT_EQ(TextureImage::GetTMemGSHeap(), nullptr);
  EXPECT_EQ(GSHeap::GetTotalHeapSize(), 0u);
  EXPECT_EQ(GetSPR(), nullptr);
}

// The sprite's far corner follows the image: the built-in strip's tag made
// to say 128 x 32 (the same bytes) draws a sprite of that size from the
// same top-left corner.
TEST(StartUpWindow, TheSpriteFollowsTheImagesSize) {
  auto* tag = reinterpret_cast<ImageTag*>(reinterpret_cast<std::byte*>(tex_nowloading()) +
                                          sizeof(TEXTUREIMAGEHEADER));
  const ImageTag saved = *tag;
  tag->m_nWidth = 128;
  tag->m_nHeight = 32;
  tag->m_tw = 7;
  tag->m_th = 5;
  DrawStartUpWindow();
  *tag = saved;
  EXPECT_TRUE(platform::gs::TheDma().LastResult().ok()) << platform::gs::TheDma().LastResult().message;
  const platform::gs::Picture pic = platform::gs::TheGs().Display();
  ASSERT_EQ(pic.width, 640);
  auto lit = [&](int x0, int x1, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        const Rgb c = At(pic, x, y);
        n += (c.r | c.g | c.b) != 0;
      }
    }
    return n;
  };
  ExpectColour(pic, 352, 392, Stored(150, 176, 226));  // the first vertex stays
  EXPECT_GT(lit(352 + 120, 352 + 128, 392, 392 + 32), 0) << "the sprite reaches x 479";
  EXPECT_GT(lit(352, 352 + 128, 392 + 24, 392 + 32), 0) << "and y 423";
  EXPECT_EQ(lit(352 + 128, 640, 380, 448), 0) << "nothing right of the 128-wide sprite";
  EXPECT_EQ(lit(340, 640, 392 + 32, 448), 0) << "nothing below the 32-high sprite";
}

// The boot screen resets the chip's path, which empties VU1's micro memory:
// a program loaded before it must not be taken as still loaded, or the
// next mesh of that format runs no program (as in a second power-on in one
// process, where the benchmarks' tours drew the opening demo without it).
TEST(StartUpWindow, TheDeviceResetForgetsTheProgramLoadedBeforeIt) {
  {
    gfxtest::Lists lists;
    UProgramPacket plain(0x0);
    ASSERT_TRUE(plain.Load());
    lists.dl().Close();
    lists.dl().SendToVU();
    ASSERT_NE(platform::gs::TheDma().vu1().MicroWord(0), 0u);
    ASSERT_EQ(UProgramPacket::GetLastLoadedPacket(), plain.GetPacket());
  }
  DrawStartUpWindow();
  EXPECT_EQ(platform::gs::TheDma().vu1().MicroWord(0), 0u);
  EXPECT_EQ(UProgramPacket::GetLastLoadedPacket(), nullptr);
}

}  // namespace
