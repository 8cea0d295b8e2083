// Display output, PNG files, the window, and whole pictures against golden
// PNGs (regenerate with GS_UPDATE_GOLDEN=1; compared by pixels).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "golden.h"
#include "platform/gs/gs.h"
#include "platform/gs/gs_test_util.h"
#include "platform/gs/moviedisplay.h"
#include "platform/gs/picturesink.h"

namespace {

using namespace platform::gs;
using namespace gstest;

uint32_t At(const Picture& p, int x, int y) {
  const uint8_t* q = &p.rgba[(static_cast<std::size_t>(y) * p.width + x) * 4];
  return q[0] | q[1] << 8 | q[2] << 16 | uint32_t{q[3]} << 24;
}

// The size read without the readout is the readout's.
void ExpectSizeOf(const Gs& gs, const Picture& p) {
  int w = -1, h = -1;
  gs.DisplaySize(&w, &h);
  EXPECT_EQ(w, p.width);
  EXPECT_EQ(h, p.height);
}

void FieldMode448(Gs& gs, u64 psm) {
  gs.WritePrivileged(SMODE2, 1);  // interlaced, FIELD: fields take alternate lines
  gs.WritePrivileged(PMODE, 0x02);
  gs.WritePrivileged(DISPFB2, DispFb(0, 10, psm));
  gs.WritePrivileged(DISPLAY2, Display(636, 50, 3, 0, 2559, 447));
}

TEST(GsDisplay, ReadCircuitsShowTheBufferAsTheModeSays) {
  struct Case {
    const char* name;
    u64 smode2, psm;
    int width, height;
  };
  const Case cases[] = {
      {"640x448 field mode", 1, PSMCT32, 640, 448},
      {"640x224 frame mode: each line in both fields", 3, PSMCT32, 640, 224},
      {"non-interlaced", 0, PSMCT32, 640, 448},
      {"16-bit buffer", 1, PSMCT16, 640, 448},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Gs gs;
    FieldMode448(gs, c.psm);
    gs.WritePrivileged(SMODE2, c.smode2);
    if (c.psm == PSMCT32) {
      Poke(gs, PSMCT32, 0, 10, 0, 0, 0x00112233);
      Poke(gs, PSMCT32, 0, 10, 639, 223, 0x00445566);
      Poke(gs, PSMCT32, 0, 10, 5, 1, 0x80ABCDEF);
    } else {
      Poke(gs, PSMCT16, 0, 10, 0, 0, 0x801F);  // red 31 -> 248
      Poke(gs, PSMCT16, 0, 10, 639, 223, 0x7C00);
      Poke(gs, PSMCT16, 0, 10, 5, 1, 0x03E0);
    }
    Picture p = gs.Display();
    ASSERT_EQ(p.width, c.width);
    ASSERT_EQ(p.height, c.height);
    ExpectSizeOf(gs, p);
    if (c.psm == PSMCT32) {
      EXPECT_EQ(At(p, 0, 0), 0xFF112233u);
      EXPECT_EQ(At(p, 639, 223), 0xFF445566u);
      EXPECT_EQ(At(p, 5, 1), 0xFFABCDEFu);
    } else {
      EXPECT_EQ(At(p, 0, 0), 0xFF0000F8u);
      EXPECT_EQ(At(p, 639, 223), 0xFFF80000u);
      EXPECT_EQ(At(p, 5, 1), 0xFF00F800u);
    }
    EXPECT_EQ(At(p, 1, 0), 0xFF000000u);
  }
}

TEST(GsDisplay, MergeCircuitBlendsAndPlaces) {
  Gs gs;
  FieldMode448(gs, PSMCT32);
  Poke(gs, PSMCT32, 0, 10, 7, 10, 200);
  Poke(gs, PSMCT32, 0, 10, 7, 11, 100);
  // The 448-line flicker filter: both circuits on one buffer, circuit 1 one
  // raster lower, blended by ALP 0x7F: line L = (L * 127 + (L + 1) * 128) / 255.
  gs.WritePrivileged(PMODE, 0x7F23);
  gs.WritePrivileged(DISPFB1, DispFb(0, 10, PSMCT32));
  gs.WritePrivileged(DISPLAY1, Display(636, 51, 3, 0, 2559, 447));
  gs.WritePrivileged(DISPLAY2, Display(636, 50, 3, 0, 2559, 447));
  Picture p = gs.Display();
  ASSERT_EQ(p.height, 448);
  EXPECT_EQ(At(p, 7, 9) & 0xFF, 100u);   // (0 * 127 + 200 * 128 + 127) / 255
  EXPECT_EQ(At(p, 7, 10) & 0xFF, 150u);  // (200 * 127 + 100 * 128 + 127) / 255
  EXPECT_EQ(At(p, 7, 11) & 0xFF, 50u);   // (100 * 127 + 0 + 127) / 255

  // Circuit 1 alone over the background colour; its buffer offset.
  gs.WritePrivileged(PMODE, 0x80A1);  // EN1, MMOD, SLBG, ALP 0x80
  gs.WritePrivileged(BGCOLOR, 0x0000FF);
  gs.WritePrivileged(DISPFB1, DispFb(0, 10, PSMCT32, 7, 10));
  gs.WritePrivileged(DISPLAY1, Display(636, 50, 3, 0, 2559, 447));
  p = gs.Display();
  ExpectSizeOf(gs, p);
  EXPECT_EQ(At(p, 0, 0), 0xFF0000E3u);  // (200 * 128 + 255 * 127 + 127) / 255 = 227.9
  EXPECT_EQ(At(p, 0, 1), 0xFF0000B1u);  // (100 * 128 + 255 * 127 + 127) / 255 = 177.7
  // No circuit on: the background colour over circuit 2's area.
  gs.WritePrivileged(PMODE, 0);
  p = gs.Display();
  ExpectSizeOf(gs, p);
  EXPECT_EQ(p.width, 640);
  EXPECT_EQ(At(p, 7, 10), 0xFF0000FFu);
}

// The readout's fast paths (block columns read in lanes, a covering
// circuit's line taken as the lower layer and merged without a mask) give
// the pixel-by-pixel readout's picture, byte for byte, over memory of
// random bytes: every display format, buffer offsets on and off a block
// column, widths with a tail, magnified and shifted circuits, circuits
// covering part of the picture, and buffers wrapping past the end of
// memory or of the 2048-pixel line. The rows handed on in pieces as they
// are read out join to the same rows.
TEST(GsDisplay, FastReadoutMatchesPixelByPixel) {
  struct Case {
    const char* name;
    u64 smode2, pmode;
    u64 dispfb1, display1;  // circuit 1 (read only when PMODE enables it)
    u64 dispfb2, display2;
  };
  const u64 full = Display(636, 50, 3, 0, 2559, 447);
  const Case cases[] = {
      {"32-bit, circuit 2 alone", 1, 0x02, 0, 0, DispFb(0, 10, PSMCT32), full},
      {"32-bit flicker filter: one buffer, one raster apart", 1, 0x7F23, DispFb(0, 10, PSMCT32),
       Display(636, 51, 3, 0, 2559, 447), DispFb(0, 10, PSMCT32), full},
      {"24-bit, offset on a block column, frame mode, by its own alpha", 3, 0x01, DispFb(64, 10, PSMCT24, 8, 3), full,
       0, 0},
      {"24-bit, offset off a block column", 1, 0x02, 0, 0, DispFb(32, 10, PSMCT24, 5, 1), full},
      {"16-bit, 637 columns: a tail of 13", 1, 0x02, 0, 0, DispFb(0, 10, PSMCT16, 16, 0),
       Display(636, 50, 3, 0, 2547, 447)},
      {"16-bit, offset of eight: half a group", 1, 0x02, 0, 0, DispFb(0, 10, PSMCT16, 8, 2), full},
      {"16S over 32-bit, merged by circuit 1's alpha", 1, 0x03, DispFb(0, 10, PSMCT16S, 16, 0), full,
       DispFb(200, 10, PSMCT32), full},
      {"16-bit off a group over 32-bit, by circuit 1's alpha", 1, 0x03, DispFb(0, 10, PSMCT16, 3, 0), full,
       DispFb(200, 10, PSMCT32), full},
      {"circuit 2 shifted 24 columns right", 1, 0x4023, DispFb(0, 10, PSMCT32), full, DispFb(100, 10, PSMCT32),
       Display(732, 50, 3, 0, 2559, 447)},
      {"circuit 1 magnified twice over circuit 2", 1, 0x4023, DispFb(0, 10, PSMCT32),
       Display(636, 50, 7, 0, 2559, 447), DispFb(100, 10, PSMCT32), full},
      {"circuit 1 narrower than circuit 2", 1, 0xA023, DispFb(0, 10, PSMCT16), Display(636, 50, 3, 0, 1279, 447),
       DispFb(0, 10, PSMCT32), full},
      {"circuit 1 narrower, over the background colour", 1, 0xA0A3, DispFb(0, 10, PSMCT16),
       Display(636, 50, 3, 0, 1279, 447), DispFb(0, 10, PSMCT32), full},
      {"buffer wrapping past the end of memory", 1, 0x02, 0, 0, DispFb(500, 10, PSMCT32, 0, 0), full},
      {"16-bit buffer wrapping past the end of memory", 1, 0x02, 0, 0, DispFb(505, 10, PSMCT16, 0, 0), full},
      {"line wrapping past column 2047", 1, 0x02, 0, 0, DispFb(0, 32, PSMCT32, 1720, 0), full},
      {"16-bit line wrapping past column 2047", 1, 0x02, 0, 0, DispFb(0, 32, PSMCT16, 1712, 0), full},
      {"narrow: fewer columns than a group", 0, 0x02, 0, 0, DispFb(0, 1, PSMCT16, 0, 0), Display(636, 50, 3, 0, 19, 31)},
      // Circuit 2's line read in the merge's own loop: 24-bit lanes, groups
      // read pixel by pixel, and a tail of five.
      {"24-bit circuit 2 under circuit 1 by ALP", 1, 0x7F23, DispFb(0, 10, PSMCT32), full,
       DispFb(64, 10, PSMCT24, 8, 3), full},
      {"32-bit circuit 2 off a block column under circuit 1", 1, 0x7F23, DispFb(0, 10, PSMCT32), full,
       DispFb(100, 10, PSMCT32, 5, 1), full},
      {"flicker filter, 637 columns: a tail of five", 1, 0x7F23, DispFb(0, 10, PSMCT32),
       Display(636, 51, 3, 0, 2547, 447), DispFb(0, 10, PSMCT32), Display(636, 50, 3, 0, 2547, 447)},
  };
  std::mt19937 rng(48);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Gs gs;
    uint8_t* mem = gs.LocalMemory();
    for (std::size_t i = 0; i < Gs::kLocalMemoryBytes; i += 4) {
      const uint32_t v = rng();
      std::memcpy(mem + i, &v, 4);
    }
    gs.WritePrivileged(SMODE2, c.smode2);
    gs.WritePrivileged(BGCOLOR, 0x336699);
    gs.WritePrivileged(DISPFB1, c.dispfb1);
    gs.WritePrivileged(DISPLAY1, c.display1);
    gs.WritePrivileged(DISPFB2, c.dispfb2);
    gs.WritePrivileged(DISPLAY2, c.display2);
    gs.WritePrivileged(PMODE, c.pmode);
    gs.SetReferencePath(true);
    const Picture want = gs.Display();
    gs.SetReferencePath(false);
    const Picture got = gs.Display();
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    ASSERT_GT(want.width, 0);
    std::size_t first = 0;
    while (first < want.rgba.size() && got.rgba[first] == want.rgba[first]) ++first;
    EXPECT_EQ(first, want.rgba.size()) << "first differing pixel " << first / 4 % want.width << ", "
                                       << first / 4 / want.width;
    // Every row's pieces, in order and before its row, are that row.
    std::vector<uint8_t> pieces, rows;
    std::size_t rowsSeen = 0, badRows = 0, pieceCount = 0;
    gs.DisplayRows([](int, int) {},
                   [&](int y, const uint8_t* rgba) {
                     const std::size_t bytes = static_cast<std::size_t>(got.width) * 4;
                     if (y != static_cast<int>(rowsSeen) || pieces.size() != (rowsSeen + 1) * bytes) ++badRows;
                     rows.insert(rows.end(), rgba, rgba + bytes);
                     ++rowsSeen;
                   },
                   [&](const uint8_t* rgba, std::size_t bytes) {
                     pieces.insert(pieces.end(), rgba, rgba + bytes);
                     ++pieceCount;
                   });
    EXPECT_EQ(badRows, 0u);
    EXPECT_GE(pieceCount, rowsSeen);
    EXPECT_TRUE(pieces == want.rgba);
    EXPECT_TRUE(rows == want.rgba);
  }
}

// A movie picture lands in the shown buffer stretched to the shown size
// (nearest pixel), full alpha 0x80, in every band of rows the transfer
// takes; a picture wider than the buffer is cut to it.
TEST(GsDisplay, MoviePictureFillsTheShownBuffer) {
  struct Case {
    const char* name;
    u64 smode2;
    int shownHeight;
  };
  const Case cases[] = {
      {"640x448 field mode", 1, 448},
      {"640x224 frame mode", 3, 224},
  };
  // 4 x 3 pixels, each its own colour.
  std::vector<uint8_t> rgba(4 * 3 * 4);
  for (int i = 0; i < 12; ++i) {
    rgba[i * 4] = static_cast<uint8_t>(10 + i);
    rgba[i * 4 + 1] = static_cast<uint8_t>(100 + i);
    rgba[i * 4 + 2] = static_cast<uint8_t>(200 + i);
    rgba[i * 4 + 3] = 7;  // the picture's own alpha is not used
  }
  auto colour = [&](int px, int py) {
    const uint8_t* q = &rgba[static_cast<std::size_t>(py * 4 + px) * 4];
    return uint32_t{q[0]} | uint32_t{q[1]} << 8 | uint32_t{q[2]} << 16;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Gs& gs = TheGs();
    gs.Reset();
    FieldMode448(gs, PSMCT32);
    gs.WritePrivileged(SMODE2, c.smode2);
    ASSERT_TRUE(PutPictureOnDisplay(rgba.data(), 4, 3));
    const Picture p = gs.Display();
    ASSERT_EQ(p.height, c.shownHeight);
    const int h = c.shownHeight;
    for (int y : {0, h / 3 - 1, h / 3, h / 2, h - 1})
      for (int x : {0, 159, 160, 321, 639}) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        EXPECT_EQ(At(p, x, y), 0xFF000000u | colour(x * 4 / 640, y * 3 / h));
        EXPECT_EQ(Pixel(gs, PSMCT32, 0, 10, static_cast<uint32_t>(x), static_cast<uint32_t>(y)) >> 24, 0x80u);
      }
    // Below the shown rows the buffer is untouched.
    EXPECT_EQ(Pixel(gs, PSMCT32, 0, 10, 0, static_cast<uint32_t>(h)), 0u);
  }
  // Rows made on demand give the same memory, each source row asked for
  // once, top first.
  {
    Gs& gs = TheGs();
    gs.Reset();
    FieldMode448(gs, PSMCT32);
    ASSERT_TRUE(PutPictureOnDisplay(rgba.data(), 4, 3));
    const Picture want = gs.Display();
    gs.Reset();
    FieldMode448(gs, PSMCT32);
    std::vector<int> asked;
    ASSERT_TRUE(PutPictureOnDisplay(4, 3, [&](int y, uint8_t* out) {
      asked.push_back(y);
      std::copy_n(&rgba[static_cast<std::size_t>(y) * 16], 16, out);
    }));
    EXPECT_EQ(asked, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(gs.Display().rgba, want.rgba);
  }
  // No read circuit on: nothing written.
  Gs& gs = TheGs();
  gs.Reset();
  FieldMode448(gs, PSMCT32);
  gs.WritePrivileged(PMODE, 0);
  EXPECT_FALSE(PutPictureOnDisplay(rgba.data(), 4, 3));
  EXPECT_EQ(Pixel(gs, PSMCT32, 0, 10, 0, 0), 0u);
}

// A whole scene through registers only: Gouraud triangles, a bilinear
// checker sprite with alpha blending, fog and a depth-tested overlap.
void DrawScene(Gs& gs, u64 fpsm) {
  gs.WriteRegister(FRAME_1, Frame(0, 10, fpsm));
  gs.WriteRegister(ZBUF_1, Zbuf(0x100, PSMZ24, 0));
  gs.WriteRegister(XYOFFSET_1, XyOffset(kOfx * 16, kOfy * 16));
  gs.WriteRegister(SCISSOR_1, Scissor(0, 639, 0, 223));
  gs.WriteRegister(TEST_1, Test(0, 0, 0, 0, 0, 0, 1, 1));
  gs.WriteRegister(COLCLAMP, 1);
  gs.WriteRegister(PRIM, Prim(6));
  gs.WriteRegister(RGBAQ, Rgbaq(20, 30, 60, 0x80));
  gs.WriteRegister(XYZ2, Xyz(Sx(0), Sy(0), 0));
  gs.WriteRegister(XYZ2, Xyz(Sx(640), Sy(224), 0));
  gs.WriteRegister(TEST_1, Test(0, 0, 0, 0, 0, 0, 1, 2));
  gs.WriteRegister(PRIM, Prim(4, 1));
  auto v = [&](double x, double y, u64 r, u64 g, u64 b, u64 z) {
    gs.WriteRegister(RGBAQ, Rgbaq(r, g, b, 0x80));
    gs.WriteRegister(XYZ2, Xyz(Sx(x), Sy(y), z));
  };
  v(40, 20, 255, 0, 0, 100);
  v(300, 10, 0, 255, 0, 100);
  v(60, 200, 0, 0, 255, 100);
  v(280, 210, 255, 255, 0, 300);
  gs.WriteRegister(PRIM, Prim(3, 1));
  v(200, 40, 255, 255, 255, 200);
  v(400, 120, 40, 40, 40, 200);
  v(150, 180, 128, 0, 128, 200);
  std::vector<uint32_t> check(16 * 16);
  for (uint32_t y = 0; y < 16; ++y)
    for (uint32_t x = 0; x < 16; ++x)
      check[y * 16 + x] = ((x / 4 + y / 4) % 2) ? 0x80F0F0F0u : 0x80202080u;
  Upload(gs, 0x3000, 1, PSMCT32, 0, 0, 16, 16, check.data(), check.size() * 4);
  gs.WriteRegister(TEX0_1, Tex0(0x3000, 1, PSMCT32, 4, 4, 1, 0));
  gs.WriteRegister(TEX1_1, Tex1(1, 0, 1, 0, 0, 0));
  gs.WriteRegister(CLAMP_1, Clamp(0, 0));
  gs.WriteRegister(ALPHA_1, Alpha(0, 1, 2, 1, 0x60));
  gs.WriteRegister(TEST_1, Test(0, 0, 0, 0, 0, 0, 1, 1));
  gs.WriteRegister(PRIM, Prim(6, 0, 1, 0, 1, 1));
  gs.WriteRegister(RGBAQ, Rgbaq(128, 128, 128, 128));
  gs.WriteRegister(UV, Uv(0, 0));
  gs.WriteRegister(XYZ2, Xyz(Sx(330) - 8, Sy(30) - 8, 0));
  gs.WriteRegister(UV, Uv(16 * 32, 16 * 24));
  gs.WriteRegister(XYZ2, Xyz(Sx(610) - 8, Sy(200) - 8, 0));
  gs.WriteRegister(FOGCOL, 0x808080);
  gs.WriteRegister(PRIM, Prim(3, 1, 0, 1));
  gs.WriteRegister(RGBAQ, Rgbaq(255, 128, 0, 0x80));
  gs.WriteRegister(XYZF2, Xyzf(Sx(450), Sy(150), 0, 255));
  gs.WriteRegister(XYZF2, Xyzf(Sx(630), Sy(150), 0, 0));
  gs.WriteRegister(XYZF2, Xyzf(Sx(540), Sy(220), 0, 128));
}

TEST(GsDisplay, GoldenScenes) {
  {
    Gs gs;
    DrawScene(gs, PSMCT32);
    gs.WritePrivileged(SMODE2, 3);
    gs.WritePrivileged(PMODE, 0x02);
    gs.WritePrivileged(DISPFB2, DispFb(0, 10, PSMCT32));
    gs.WritePrivileged(DISPLAY2, Display(636, 50, 3, 0, 2559, 447));
    Picture p = gs.Display();
    ASSERT_EQ(p.height, 224);
    // Key pixels by hand: the background and the top-left of the checker.
    EXPECT_EQ(At(p, 5, 5), 0xFF3C1E14u);
    // The checker's first pixel samples at u 0, v 1 (12.4): bilinear taps
    // texels -1 and 0 (REPEAT: 15 and 0) at 8/16 each across and 7/16, 9/16
    // down; two are dark (128, 32, 32) and two light (240, 240, 240), so
    // (184, 136, 136). Blended by FIX 0x60 over (20, 30, 60):
    // ((184 - 20) * 96 >> 7) + 20 = 143, ((136 - 30) * 96 >> 7) + 30 = 109,
    // ((136 - 60) * 96 >> 7) + 60 = 117.
    EXPECT_EQ(At(p, 330, 30), 0xFF756D8Fu);
    EXPECT_TRUE(golden::MatchesPicture(p, "gs/scene_640x224_ct32.png"));
  }
  {
    Gs gs;
    DrawScene(gs, PSMCT16S);
    FieldMode448(gs, PSMCT16S);
    gs.WritePrivileged(DISPLAY2, Display(636, 50, 3, 0, 2559, 223));
    Picture p = gs.Display();
    ASSERT_EQ(p.height, 224);
    EXPECT_TRUE(golden::MatchesPicture(p, "gs/scene_640x224_ct16s.png"));
  }
}

// Sinks fed a row at a time see the picture the whole readout gives: one
// that keeps the default gathers it, the PNG directory writes it (only the
// pictures it is asked for) without holding it.
TEST(GsDisplay, RowSinksSeeTheWholePicture) {
  struct Gathering : PictureSink {
    void Present(uint32_t index, const Picture& p) override {
      indices.push_back(index);
      pictures.push_back(p);
    }
    std::vector<uint32_t> indices;
    std::vector<Picture> pictures;
  };
  Gs gs;
  FieldMode448(gs, PSMCT32);
  for (uint32_t y = 0; y < 448; y += 37)
    for (uint32_t x = 0; x < 640; x += 29) Poke(gs, PSMCT32, 0, 10, x, y, (x * 7 + y * 13) | 0x40000000u);
  // Both circuits with the merge, so each row is a blend of two reads.
  gs.WritePrivileged(PMODE, 0x7F23);
  gs.WritePrivileged(DISPFB1, DispFb(0, 10, PSMCT32));
  gs.WritePrivileged(DISPLAY1, Display(636, 51, 3, 0, 2559, 447));
  const Picture want = gs.Display();
  ASSERT_EQ(want.width, 640);

  const std::string dir = std::string(ENGINE_BINARY_DIR) + "/gs_row_sinks";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  Gathering gathering;
  PngDirectorySink png(dir, 2);
  const std::vector<PictureSink*> sinks{&gathering, &png};
  for (uint32_t index = 0; index < 3; ++index) PresentDisplay(gs, index, sinks);
  ASSERT_EQ(gathering.indices, (std::vector<uint32_t>{0, 1, 2}));
  for (const Picture& p : gathering.pictures) {
    EXPECT_EQ(p.width, want.width);
    EXPECT_EQ(p.height, want.height);
    EXPECT_EQ(p.rgba, want.rgba);
  }
  EXPECT_EQ(png.Written(), 2u);
  EXPECT_FALSE(png.Failed());
  for (const char* name : {"picture000000.png", "picture000002.png"}) {
    Picture back;
    ASSERT_TRUE(ReadPng(dir + "/" + name, &back)) << name;
    EXPECT_EQ(back.rgba, want.rgba) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(dir + "/picture000001.png"));

  // A directory that cannot be written: the first file fails and is named,
  // and no later one is tried.
  PngDirectorySink bad("/nonexistent-dir", 1);
  PresentDisplay(gs, 0, {&bad});
  PresentDisplay(gs, 1, {&bad});
  EXPECT_TRUE(bad.Failed());
  EXPECT_EQ(bad.FailedPath(), "/nonexistent-dir/picture000000.png");
  EXPECT_EQ(bad.Written(), 0u);
}

TEST(GsDisplay, PngRoundTripAndBadFiles) {
  Picture p;
  p.width = 3;
  p.height = 2;
  for (int i = 0; i < 24; ++i) p.rgba.push_back(static_cast<uint8_t>(i * 11));
  std::string path = std::string(ENGINE_BINARY_DIR) + "/gs_png_roundtrip.png";
  ASSERT_TRUE(WritePng(p, path));
  Picture back;
  ASSERT_TRUE(ReadPng(path, &back));
  EXPECT_EQ(back.width, 3);
  EXPECT_EQ(back.height, 2);
  EXPECT_EQ(back.rgba, p.rgba);
  EXPECT_FALSE(ReadPng(path + ".missing", &back));
  Picture bad = p;
  bad.rgba.pop_back();
  EXPECT_FALSE(WritePng(bad, path));
  EXPECT_FALSE(WritePng(p, "/nonexistent-dir/x.png"));
  // Written a row at a time: a row short, or a row too many, is a failure.
  PngRowWriter rows;
  ASSERT_TRUE(rows.Begin(path, 3, 2));
  ASSERT_TRUE(rows.Row(p.rgba.data()));
  EXPECT_FALSE(rows.End());
  EXPECT_FALSE(rows.Row(p.rgba.data()));  // ended
  ASSERT_TRUE(rows.Begin(path, 3, 2));
  ASSERT_TRUE(rows.Row(p.rgba.data()));
  ASSERT_TRUE(rows.Row(p.rgba.data() + 12));
  EXPECT_FALSE(rows.Row(p.rgba.data()));
  ASSERT_TRUE(rows.End());
  ASSERT_TRUE(ReadPng(path, &back));
  EXPECT_EQ(back.rgba, p.rgba);
  EXPECT_FALSE(rows.Begin("/nonexistent-dir/x.png", 3, 2));
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("\x89PNG\r\n\x1a\n garbage", f);
  std::fclose(f);
  EXPECT_FALSE(ReadPng(path, &back));
}

}  // namespace
