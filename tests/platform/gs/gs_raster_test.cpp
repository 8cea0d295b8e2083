// Drawing: small register sequences checked at chosen pixels against values
// worked out by hand from the chip's formulas (colours with 128 = 1.0 and
// >> 7, fog (F C + (255 - F) FOGCOL) >> 8, 12.4 coordinates, sample points
// at whole pixels, top-left edges in).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/gs/gs.h"
#include "platform/gs/gs_test_util.h"
#include "platform/gs/raster.h"

namespace {

using namespace platform::gs;
using namespace gstest;

constexpr uint32_t kZbp = 0x100;         // depth buffer page
constexpr uint32_t kZBlock = kZbp * 32;  // ... in blocks
constexpr u64 kTex = 0x3000;             // textures from this block on
constexpr u64 kClut = 0x3800;

struct Expect {
  uint32_t x, y, value;
  uint32_t psm = PSMCT32;
  uint32_t bp = 0, bw = 10;
};
Expect Z24(uint32_t x, uint32_t y, uint32_t z) { return {x, y, z, PSMZ24, kZBlock, 10}; }

struct Case {
  const char* name;
  std::function<void(Gs&)> draw;
  std::vector<Expect> expect;
};

void Common(Gs& gs) {
  gs.WriteRegister(FRAME_1, Frame(0, 10, PSMCT32));
  gs.WriteRegister(ZBUF_1, Zbuf(kZbp, PSMZ24, 1));
  gs.WriteRegister(XYOFFSET_1, XyOffset(kOfx * 16, kOfy * 16));
  gs.WriteRegister(SCISSOR_1, Scissor(0, 639, 0, 223));
  gs.WriteRegister(TEST_1, Test(0, 0, 0, 0, 0, 0, 1, 1));
  gs.WriteRegister(COLCLAMP, 1);
  gs.WriteRegister(TEX1_1, Tex1(1, 0, 0, 0, 0, 0));
}

void Sprite(Gs& gs, double x0, double y0, double x1, double y1, u64 rgba, u64 z = 0) {
  gs.WriteRegister(RGBAQ, rgba);
  gs.WriteRegister(XYZ2, Xyz(Sx(x0), Sy(y0), z));
  gs.WriteRegister(XYZ2, Xyz(Sx(x1), Sy(y1), z));
}

void UvSprite(Gs& gs, double x0, double y0, u64 u0, u64 v0, double x1, double y1, u64 u1, u64 v1,
              u64 rgba = Rgbaq(128, 128, 128, 128)) {
  gs.WriteRegister(RGBAQ, rgba);
  gs.WriteRegister(UV, Uv(u0, v0));
  gs.WriteRegister(XYZ2, Xyz(Sx(x0), Sy(y0)));
  gs.WriteRegister(UV, Uv(u1, v1));
  gs.WriteRegister(XYZ2, Xyz(Sx(x1), Sy(y1)));
}

void Vert(Gs& gs, double x, double y, u64 rgba, u64 z = 0) {
  gs.WriteRegister(RGBAQ, rgba);
  gs.WriteRegister(XYZ2, Xyz(Sx(x), Sy(y), z));
}

void Tex32(Gs& gs, u64 tbp, u64 w, u64 h, const std::vector<uint32_t>& px) {
  Upload(gs, tbp, 1, PSMCT32, 0, 0, w, h, px.data(), px.size() * 4);
}

constexpr uint32_t C(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  return r | g << 8 | b << 16 | a << 24;
}

// Destination for the blending and test cases: (100, 100, 100, 0x80), z 5.
void Backdrop(Gs& gs, double x0, double y0, double x1, double y1) {
  gs.WriteRegister(PRIM, Prim(6));
  gs.WriteRegister(ZBUF_1, Zbuf(kZbp, PSMZ24, 0));
  Sprite(gs, x0, y0, x1, y1, Rgbaq(100, 100, 100, 0x80), 5);
  gs.WriteRegister(ZBUF_1, Zbuf(kZbp, PSMZ24, 1));
}

std::vector<Case> Cases() {
  std::vector<Case> c;
  c.push_back({"flat sprites, whole and half-pixel corners",
               [](Gs& gs) {
                 gs.WriteRegister(PRIM, Prim(6));
                 Sprite(gs, 2, 3, 6, 5, Rgbaq(10, 20, 30, 40));
                 Sprite(gs, 1.5, 9.5, 5.5, 11.5, Rgbaq(10, 20, 30, 40));
               },
               {{2, 3, 0x281E140A}, {5, 4, 0x281E140A}, {6, 4, 0}, {5, 5, 0}, {1, 3, 0},
                {2, 10, 0x281E140A}, {5, 11, 0x281E140A}, {6, 11, 0}, {2, 12, 0}, {2, 9, 0}}});
  c.push_back({"16-bit frames keep 5 bits and the alpha MSB",
               [](Gs& gs) {
                 gs.WriteRegister(FRAME_1, Frame(0, 10, PSMCT16));
                 gs.WriteRegister(PRIM, Prim(6));
                 Sprite(gs, 2, 3, 3, 4, Rgbaq(255, 128, 8, 0x80));
                 gs.WriteRegister(FRAME_1, Frame(40, 10, PSMCT16S));
                 Sprite(gs, 2, 3, 3, 4, Rgbaq(255, 128, 8, 0x7F));
               },
               {{2, 3, 0x861F, PSMCT16, 0, 10}, {2, 3, 0x061F, PSMCT16S, 40 * 32, 10}}});
  c.push_back({"24-bit frames keep the top byte",
               [](Gs& gs) {
                 Poke(gs, PSMCT32, 0, 10, 2, 3, 0xFF000000);
                 gs.WriteRegister(FRAME_1, Frame(0, 10, PSMCT24));
                 gs.WriteRegister(PRIM, Prim(6));
                 Sprite(gs, 2, 3, 3, 4, Rgbaq(1, 2, 3, 4));
               },
               {{2, 3, 0xFF030201}}});
  auto gouraud = [](bool iip, bool swapWinding) {
    return [=](Gs& gs) {
      gs.WriteRegister(PRIM, Prim(3, iip));
      Vert(gs, 0, 0, Rgbaq(0, 0, 50, 128));
      if (swapWinding) {
        Vert(gs, 0, 16, Rgbaq(0, 160, 50, 128));
        Vert(gs, 16, 0, Rgbaq(160, 0, 50, 128));
      } else {
        Vert(gs, 16, 0, Rgbaq(160, 0, 50, 128));
        Vert(gs, 0, 16, Rgbaq(0, 160, 50, 128));
      }
    };
  };
  // R = 10 x, G = 10 y; the hypotenuse x + y = 16 is a right edge: out.
  c.push_back({"Gouraud triangle with its top-left rule", gouraud(true, false),
               {{4, 2, C(40, 20, 50, 128)}, {7, 8, C(70, 80, 50, 128)}, {15, 0, C(150, 0, 50, 128)},
                {0, 15, C(0, 150, 50, 128)}, {8, 8, 0}, {16, 0, 0}, {0, 16, 0}}});
  c.push_back({"flat triangle takes its last vertex", gouraud(false, false),
               {{4, 2, C(0, 160, 50, 128)}, {15, 0, C(0, 160, 50, 128)}}});
  c.push_back({"flat triangle, other winding, still its last vertex", gouraud(false, true),
               {{4, 2, C(160, 0, 50, 128)}, {0, 15, C(160, 0, 50, 128)}}});
  c.push_back({"strip and fan cover their quads once; XYZ3 does not draw",
               [](Gs& gs) {
                 gs.WriteRegister(PRIM, Prim(4));
                 u64 col = Rgbaq(9, 9, 9, 9);
                 Vert(gs, 0, 0, col);
                 Vert(gs, 8, 0, col);
                 Vert(gs, 0, 8, col);
                 Vert(gs, 8, 8, col);
                 gs.WriteRegister(PRIM, Prim(5));
                 Vert(gs, 0, 20, col);
                 Vert(gs, 8, 20, col);
                 Vert(gs, 8, 28, col);
                 Vert(gs, 0, 28, col);
                 gs.WriteRegister(PRIM, Prim(3));
                 Vert(gs, 20, 0, col);
                 Vert(gs, 28, 0, col);
                 gs.WriteRegister(XYZ3, Xyz(Sx(20), Sy(8)));
               },
               {{0, 0, 0x09090909}, {7, 7, 0x09090909}, {7, 0, 0x09090909}, {0, 7, 0x09090909},
                {8, 8, 0}, {8, 0, 0}, {0, 20, 0x09090909}, {7, 27, 0x09090909}, {8, 27, 0},
                {20, 0, 0}, {21, 1, 0}}});
  c.push_back({"points and lines (last pixel of a line left out)",
               [](Gs& gs) {
                 u64 col = Rgbaq(1, 1, 1, 1);
                 gs.WriteRegister(PRIM, Prim(0));
                 Vert(gs, 3, 30, col);
                 gs.WriteRegister(PRIM, Prim(1));
                 Vert(gs, 0, 32, col);
                 Vert(gs, 4, 32, col);
                 gs.WriteRegister(PRIM, Prim(2));
                 Vert(gs, 0, 34, col);
                 Vert(gs, 3, 34, col);
                 Vert(gs, 3, 37, col);
               },
               {{3, 30, 0x01010101}, {2, 30, 0}, {0, 32, 0x01010101}, {3, 32, 0x01010101},
                {4, 32, 0}, {2, 34, 0x01010101}, {3, 34, 0x01010101}, {3, 36, 0x01010101},
                {3, 37, 0}}});
  c.push_back({"scissor and scan mask",
               [](Gs& gs) {
                 gs.WriteRegister(SCISSOR_1, Scissor(5, 7, 40, 41));
                 gs.WriteRegister(PRIM, Prim(6));
                 Sprite(gs, 0, 38, 20, 50, Rgbaq(7, 7, 7, 7));
                 gs.WriteRegister(SCISSOR_1, Scissor(0, 639, 0, 223));
                 gs.WriteRegister(SCANMSK, 2);  // even rows not drawn
                 Sprite(gs, 0, 44, 1, 48, Rgbaq(7, 7, 7, 7));
                 gs.WriteRegister(SCANMSK, 0);
               },
               {{5, 40, 0x07070707}, {7, 41, 0x07070707}, {4, 40, 0}, {8, 40, 0}, {5, 39, 0},
                {5, 42, 0}, {0, 44, 0}, {0, 45, 0x07070707}, {0, 46, 0}, {0, 47, 0x07070707}}});
  c.push_back({"PRMODE gives the attributes when PRMODECONT is 0",
               [](Gs& gs) {
                 gs.WriteRegister(PRIM, Prim(6));
                 Sprite(gs, 0, 190, 1, 191, Rgbaq(100, 100, 100, 0x80));
                 gs.WriteRegister(ALPHA_1, Alpha(0, 1, 2, 1, 0x40));
                 gs.WriteRegister(PRMODECONT, 0);
                 gs.WriteRegister(PRMODE, Prim(0, 0, 0, 0, 1));  // blending on
                 gs.WriteRegister(PRIM, Prim(6));               // type only
                 Sprite(gs, 0, 190, 1, 191, Rgbaq(200, 100, 0, 64));
                 gs.WriteRegister(PRMODECONT, 1);
               },
               {{0, 190, 0x40326496}}});
  c.push_back({"second context has its own frame, offset and scissor",
               [](Gs& gs) {
                 gs.WriteRegister(FRAME_2, Frame(100, 1, PSMCT32));
                 gs.WriteRegister(XYOFFSET_2, 0);
                 gs.WriteRegister(SCISSOR_2, Scissor(0, 63, 0, 31));
                 gs.WriteRegister(TEST_2, Test(0, 0, 0, 0, 0, 0, 1, 1));
                 gs.WriteRegister(PRIM, Prim(6, 0, 0, 0, 0, 0, 1));
                 gs.WriteRegister(RGBAQ, Rgbaq(5, 6, 7, 8));
                 gs.WriteRegister(XYZ2, Xyz(16, 16));
                 gs.WriteRegister(XYZ2, Xyz(48, 48));
               },
               {{1, 1, 0x08070605, PSMCT32, 3200, 1}, {2, 2, 0x08070605, PSMCT32, 3200, 1},
                {3, 3, 0, PSMCT32, 3200, 1}, {1, 1, 0}}});

  // Textures.
  c.push_back({"nearest texels on a UV sprite, decal",
               [](Gs& gs) {
                 std::vector<uint32_t> t(16);
                 for (uint32_t j = 0; j < 4; ++j)
                   for (uint32_t i = 0; i < 4; ++i) t[j * 4 + i] = C(i * 10, j * 10, 0, 0x80);
                 Tex32(gs, kTex, 4, 4, t);
                 gs.WriteRegister(TEX0_1, Tex0(kTex, 1, PSMCT32, 2, 2, 1, 1));
                 gs.WriteRegister(PRIM, Prim(6, 0, 1, 0, 0, 1));
                 UvSprite(gs, 10, 50, 0, 0, 14, 54, 64, 64);
               },
               {{10, 50, C(0, 0, 0, 0x80)}, {13, 52, C(30, 20, 0, 0x80)}, {11, 53, C(10, 30, 0, 0x80)},
                {14, 50, 0}}});
  c.push_back({"texture functions and TCC",
               [](Gs& gs) {
                 Tex32(gs, kTex, 1, 1, {0x403264C8});  // (200, 100, 50, 0x40)
                 gs.WriteRegister(PRIM, Prim(6, 0, 1, 0, 0, 1));
                 const u64 fn[5][2] = {{1, 0}, {0, 0}, {1, 2}, {1, 3}, {0, 2}};
                 for (int i = 0; i < 5; ++i) {
                   gs.WriteRegister(TEX0_1, Tex0(kTex, 1, PSMCT32, 0, 0, fn[i][0], fn[i][1]));
                   UvSprite(gs, i, 60, 8, 8, i + 1, 61, 8, 8, Rgbaq(64, 128, 255, 128));
                 }
               },
               {{0, 60, 0x40636464}, {1, 60, 0x80636464}, {2, 60, 0xC0E3E4E4},
                {3, 60, 0x40E3E4E4}, {4, 60, 0x80E3E4E4}}});
  c.push_back({"TEXA expands 24- and 16-bit texels",
               [](Gs& gs) {
                 uint8_t t24[6] = {0, 0, 0, 0x56, 0x34, 0x12};
                 Upload(gs, kTex, 1, PSMCT24, 0, 0, 2, 1, t24, 6);
                 uint16_t t16[4] = {0x801F, 0x0000, 0x001F, 0x8000};
                 Upload(gs, kTex + 0x40, 1, PSMCT16, 0, 0, 4, 1, t16, 8);
                 gs.WriteRegister(PRIM, Prim(6, 0, 1, 0, 0, 1));
                 gs.WriteRegister(TEXA, Texa(0x30, 1, 0x70));
                 gs.WriteRegister(TEX0_1, Tex0(kTex, 1, PSMCT24, 1, 0, 1, 1));
                 UvSprite(gs, 0, 70, 0, 0, 2, 71, 32, 16);
                 gs.WriteRegister(TEX0_1, Tex0(kTex + 0x40, 1, PSMCT16, 2, 0, 1, 1));
                 UvSprite(gs, 0, 72, 0, 0, 4, 73, 64, 16);
                 gs.WriteRegister(TEXA, Texa(0x30, 0, 0x70));
                 gs.WriteRegister(TEX0_1, Tex0(kTex, 1, PSMCT24, 1, 0, 1, 1));
                 UvSprite(gs, 0, 74, 0, 0, 2, 75, 32, 16);
               },
               {{0, 70, 0}, {1, 70, 0x30123456}, {0, 72, 0x700000F8}, {1, 72, 0},
                {2, 72, 0x300000F8}, {3, 72, 0x70000000}, {0, 74, 0x30000000}}});
  c.push_back({"8-bit texels through a 256-entry CSM1 palette",
               [](Gs& gs) {
                 // CSM1 keeps entry bits 3 and 4 swapped: entry 20 at (12, 0), 8 at (0, 1).
                 Poke(gs, PSMCT32, kClut, 1, 12, 0, 0x80112233);
                 Poke(gs, PSMCT32, kClut, 1, 0, 1, 0x80445566);
                 Poke(gs, PSMCT32, kClut, 1, 0, 0, 0x80010203);
                 uint8_t idx[4] = {20, 8, 0, 20};
                 Upload(gs, kTex, 2, PSMT8, 0, 0, 4, 1, idx, 4);
                 gs.WriteRegister(TEX0_1, Tex0(kTex, 2, PSMT8, 2, 0, 1, 1, kClut, PSMCT32, 0, 0, 1));
                 gs.WriteRegister(PRIM, Prim(6, 0, 1, 0, 0, 1));
                 UvSprite(gs, 0, 80, 0, 0, 4, 81, 64, 16);
               },
               {{0, 80, 0x80112233}, {1, 80, 0x80445566}, {2, 80, 0x80010203}, {3, 80, 0x80112233}}});
  c.push_back({"4-bit texels through a 16-bit palette at an entry offset",
               [](Gs& gs) {
                 Poke(gs, PSMCT16, kClut, 1, 3, 0, 0x801F);
                 Poke(gs, PSMCT16, kClut, 1, 1, 1, 0x03E0);
                 uint8_t idx = 0x93;  // texel 0 = 3, texel 1 = 9
                 Upload(gs, kTex, 2, PSMT4, 0, 0, 2, 1, &idx, 1);
                 gs.WriteRegister(TEXA, Texa(0x20, 0, 0x80));
                 gs.WriteRegister(TEX0_1, Tex0(kTex, 2, PSMT4, 1, 0, 1, 1, kClut, PSMCT16, 0, 2, 1));
                 gs.WriteRegister(PRIM, Prim(6, 0, 1, 0, 0, 1));
                 UvSprite(gs, 0, 82, 0, 0, 2, 83, 32, 16);
               },
               {{0, 82, 0x800000F8}, {1, 82, 0x2000F800}}});
  auto ramp = [](Gs& gs) { Tex32(gs, kTex, 4, 1, {C(0, 0, 0, 128), C(64, 0, 0, 128), C(128, 0, 0, 128), C(192, 0, 0, 128)}); };
  c.push_back({"bilinear between texel centres, nearest for comparison",
               [ramp](Gs& gs) {
                 ramp(gs);
                 gs.WriteRegister(TEX0_1, Tex0(kTex, 1, PSMCT32, 2, 0, 1, 1));
                 gs.WriteRegister(CLAMP_1, Clamp(1, 1));
                 gs.WriteRegister(PRIM, Prim(6, 0, 1, 0, 0, 1));
                 gs.WriteRegister(TEX1_1, Tex1(1, 0, 1, 0, 0, 0));
                 UvSprite(gs, 20, 90, 16, 8, 24, 91, 80, 8);
                 UvSprite(gs, 20, 91, 20, 8, 21, 92, 36, 8);  // u 1.25: 3/4 texel 0, 1/4 texel 1
                 gs.WriteRegister(TEX1_1, Tex1(1, 0, 0, 0, 0, 0));
                 UvSprite(gs, 20, 92, 16, 8, 24, 93, 80, 8);
               },
               {{20, 90, C(32, 0, 0, 128)}, {21, 90, C(96, 0, 0, 128)}, {22, 90, C(160, 0, 0, 128)},
                {23, 90, C(192, 0, 0, 128)}, {20, 91, C(48, 0, 0, 128)}, {20, 92, C(64, 0, 0, 128)},
                {23, 92, C(192, 0, 0, 128)}}});
  c.push_back({"wrap modes: repeat, clamp, region clamp, region repeat",
               [](Gs& gs) {
                 std::vector<uint32_t> t(8);
                 for (uint32_t i = 0; i < 8; ++i) t[i] = C(i * 10, 0, 0, 128);
                 Tex32(gs, kTex, 8, 1, t);
                 gs.WriteRegister(TEX0_1, Tex0(kTex, 1, PSMCT32, 3, 0, 1, 1));
                 gs.WriteRegister(PRIM, Prim(6, 0, 1, 0, 0, 1));
                 const u64 clamps[4] = {Clamp(0, 0), Clamp(1, 0), Clamp(2, 0, 2, 3), Clamp(3, 0, 1, 4)};
                 for (int m = 0; m < 4; ++m) {
                   gs.WriteRegister(CLAMP_1, clamps[m]);
                   u64 u0 = m < 2 ? 128 : 0;  // the first two start 8 texels right
                   UvSprite(gs, 0, 100 + m, u0 + 8, 8, 8, 101 + m, u0 + 136, 8);
                 }
               },
               {{1, 100, C(10, 0, 0, 128)}, {7, 100, C(70, 0, 0, 128)}, {1, 101, C(70, 0, 0, 128)},
                {0, 102, C(20, 0, 0, 128)}, {2, 102, C(20, 0, 0, 128)}, {3, 102, C(30, 0, 0, 128)},
                {6, 102, C(30, 0, 0, 128)}, {0, 103, C(40, 0, 0, 128)}, {1, 103, C(50, 0, 0, 128)},
                {6, 103, C(40, 0, 0, 128)}}});
  c.push_back({"perspective-correct STQ on a triangle",
               [](Gs& gs) {
                 std::vector<uint32_t> t(16);
                 for (uint32_t i = 0; i < 16; ++i) t[i] = C(i * 10, 0, 0, 0x33);
                 Tex32(gs, kTex, 16, 1, t);
                 gs.WriteRegister(TEX0_1, Tex0(kTex, 1, PSMCT32, 4, 0, 0, 1));
                 gs.WriteRegister(PRIM, Prim(3, 0, 1));
                 // S/Q runs 0 -> 1 from x = 0 to 16 with Q 1 -> 2.
                 gs.WriteRegister(ST, St(0, 0));
                 Vert(gs, 0, 110, Rgbaq(0, 0, 0, 128, 1.0f));
                 gs.WriteRegister(ST, St(2, 0));
                 Vert(gs, 16, 110, Rgbaq(0, 0, 0, 128, 2.0f));
                 gs.WriteRegister(ST, St(0, 0));
                 Vert(gs, 0, 126, Rgbaq(0, 0, 0, 128, 1.0f));
               },
               // (8, 110): S 1, Q 1.5: u = 16 / 1.5 = 10.67 -> texel 10 (8 if affine).
               // (4, 110): S 0.5, Q 1.25: u = 6.4 -> texel 6.
               {{8, 110, C(100, 0, 0, 128)}, {4, 110, C(60, 0, 0, 128)}, {0, 110, C(0, 0, 0, 128)}}});
  c.push_back({"mip levels from K, and from Q",
               [](Gs& gs) {
                 Tex32(gs, kTex, 2, 2, {C(0x11, 0, 0, 128), C(0x11, 0, 0, 128), C(0x11, 0, 0, 128), C(0x11, 0, 0, 128)});
                 Tex32(gs, kTex + 0x40, 1, 1, {C(0x22, 0, 0, 128)});
                 gs.WriteRegister(TEX0_1, Tex0(kTex, 1, PSMCT32, 1, 1, 1, 1));
                 gs.WriteRegister(MIPTBP1_1, (kTex + 0x40) | u64{1} << 14);
                 gs.WriteRegister(PRIM, Prim(6, 0, 1, 0, 0, 1));
                 const u64 tex1[4] = {Tex1(1, 1, 0, 2, 0, 16), Tex1(1, 1, 0, 2, 0, 0xFF0),
                                      Tex1(1, 1, 0, 2, 0, 6), Tex1(1, 1, 0, 3, 0, 8)};
                 for (int i = 0; i < 4; ++i) {
                   gs.WriteRegister(TEX1_1, tex1[i]);
                   UvSprite(gs, i, 120, 8, 8, i + 1, 121, 8, 8);
                 }
                 // LOD = log2(1 / Q) with Q 0.5: level 1.
                 gs.WriteRegister(TEX1_1, Tex1(0, 1, 0, 2, 0, 0));
                 gs.WriteRegister(PRIM, Prim(6, 0, 1));
                 gs.WriteRegister(RGBAQ, Rgbaq(128, 128, 128, 128, 0.5f));
                 gs.WriteRegister(ST, St(0.125f, 0.125f));
                 gs.WriteRegister(XYZ2, Xyz(Sx(5), Sy(120)));
                 gs.WriteRegister(XYZ2, Xyz(Sx(6), Sy(121)));
               },
               {{0, 120, C(0x22, 0, 0, 128)}, {1, 120, C(0x11, 0, 0, 128)}, {2, 120, C(0x11, 0, 0, 128)},
                {3, 120, C(0x19, 0, 0, 128)}, {5, 120, C(0x22, 0, 0, 128)}}});
  // An XYZF's fog stays for the XYZ vertices after it (through an XYZ3
  // that draws nothing) until FOG or the next XYZF changes it.
  c.push_back({"fog towards FOGCOL, carried to the XYZ vertices after",
               [](Gs& gs) {
                 gs.WriteRegister(FOGCOL, 0x0000FF);
                 gs.WriteRegister(PRIM, Prim(6, 0, 0, 1));
                 gs.WriteRegister(RGBAQ, Rgbaq(100, 100, 100, 128));
                 gs.WriteRegister(XYZF2, Xyzf(Sx(0), Sy(130), 0, 0x40));
                 gs.WriteRegister(XYZF2, Xyzf(Sx(1), Sy(131), 0, 0x40));
                 gs.WriteRegister(XYZF2, Xyzf(Sx(1), Sy(130), 0, 0xFF));
                 gs.WriteRegister(XYZF2, Xyzf(Sx(2), Sy(131), 0, 0xFF));
                 gs.WriteRegister(XYZF2, Xyzf(Sx(0), Sy(132), 0, 0x40));
                 gs.WriteRegister(XYZ2, Xyz(Sx(1), Sy(133)));
                 gs.WriteRegister(FOG, uint64_t{0xFF} << 56);
                 gs.WriteRegister(XYZ2, Xyz(Sx(1), Sy(132)));
                 gs.WriteRegister(XYZ2, Xyz(Sx(2), Sy(133)));
                 gs.WriteRegister(XYZF2, Xyzf(Sx(2), Sy(132), 0, 0x40));
                 gs.WriteRegister(XYZ3, Xyz(Sx(3), Sy(133)));
                 gs.WriteRegister(XYZ2, Xyz(Sx(3), Sy(132)));
                 gs.WriteRegister(XYZ2, Xyz(Sx(4), Sy(133)));
               },
               {{0, 130, 0x801919D7}, {1, 130, 0x80636363}, {0, 132, 0x801919D7}, {1, 132, 0x80636363},
                {3, 132, 0x801919D7}}});

  // Blending: source (200, 100, 0, 64) over (100, 100, 100, 0x80).
  c.push_back({"alpha blending equations, FIX, clamp and wrap, PABE, FBA",
               [](Gs& gs) {
                 Backdrop(gs, 0, 140, 12, 141);
                 struct B { u64 alpha; u64 rgba; u64 colclamp, pabe, fba; };
                 const B blends[] = {
                     {Alpha(0, 1, 0, 1, 0), Rgbaq(200, 100, 0, 64), 1, 0, 0},     // (Cs-Cd)As+Cd
                     {Alpha(0, 1, 2, 1, 0x40), Rgbaq(200, 100, 0, 64), 1, 0, 0},  // FIX
                     {Alpha(0, 1, 1, 1, 0), Rgbaq(200, 100, 0, 64), 1, 0, 0},     // Ad = 128
                     {Alpha(0, 2, 2, 1, 0x80), Rgbaq(200, 100, 0, 64), 1, 0, 0},  // add, clamp
                     {Alpha(0, 2, 2, 1, 0x80), Rgbaq(200, 100, 0, 64), 0, 0, 0},  // add, wrap
                     {Alpha(2, 0, 2, 1, 0x80), Rgbaq(200, 100, 0, 64), 1, 0, 0},  // subtract
                     {Alpha(2, 0, 2, 1, 0x80), Rgbaq(200, 100, 0, 64), 0, 0, 0},  // ... wrap
                     {Alpha(0, 1, 2, 1, 65), Rgbaq(0, 100, 0, 64), 1, 0, 0},      // floor of -50.8
                     {Alpha(0, 1, 2, 1, 0x40), Rgbaq(200, 100, 0, 64), 1, 1, 0},  // PABE, MSB 0
                     {Alpha(0, 1, 2, 1, 0x40), Rgbaq(200, 100, 0, 0x80), 1, 1, 0},  // PABE, MSB 1
                     {Alpha(0, 1, 2, 1, 0x40), Rgbaq(200, 100, 0, 64), 1, 0, 1},  // FBA
                 };
                 gs.WriteRegister(PRIM, Prim(6, 0, 0, 0, 1));
                 for (int i = 0; i < 11; ++i) {
                   gs.WriteRegister(ALPHA_1, blends[i].alpha);
                   gs.WriteRegister(COLCLAMP, blends[i].colclamp);
                   gs.WriteRegister(PABE, blends[i].pabe);
                   gs.WriteRegister(FBA_1, blends[i].fba);
                   Sprite(gs, i, 140, i + 1, 141, blends[i].rgba);
                 }
               },
               {{0, 140, 0x40326496}, {1, 140, 0x40326496}, {2, 140, 0x400064C8},
                {3, 140, 0x4064C8FF}, {4, 140, 0x4064C82C}, {5, 140, 0x40640000},
                {6, 140, 0x4064009C}, {7, 140, 0x40316431}, {8, 140, 0x400064C8},
                {9, 140, 0x80326496}, {10, 140, 0xC0326496}, {11, 140, 0x80646464}}});
  c.push_back({"blending into a 16-bit frame",
               [](Gs& gs) {
                 gs.WriteRegister(FRAME_1, Frame(0, 10, PSMCT16));
                 gs.WriteRegister(PRIM, Prim(6));
                 Sprite(gs, 0, 142, 1, 143, Rgbaq(96, 96, 96, 0x80));
                 gs.WriteRegister(PRIM, Prim(6, 0, 0, 0, 1));
                 gs.WriteRegister(ALPHA_1, Alpha(0, 1, 2, 1, 0x40));
                 Sprite(gs, 0, 142, 1, 143, Rgbaq(200, 104, 0, 64));
               },
               {{0, 142, 0x1992, PSMCT16, 0, 10}}});
  c.push_back({"alpha test and its fail modes",
               [](Gs& gs) {
                 Backdrop(gs, 0, 150, 5, 151);
                 gs.WriteRegister(ZBUF_1, Zbuf(kZbp, PSMZ24, 0));
                 gs.WriteRegister(PRIM, Prim(6));
                 for (u64 afail = 0; afail < 4; ++afail) {
                   gs.WriteRegister(TEST_1, Test(1, 5, 0x50, afail, 0, 0, 1, 1));  // GEQUAL 0x50: fails
                   Sprite(gs, afail, 150, afail + 1, 151, Rgbaq(200, 100, 0, 64), 9);
                 }
                 gs.WriteRegister(TEST_1, Test(1, 2, 0x50, 0, 0, 0, 1, 1));  // LESS: passes
                 Sprite(gs, 4, 150, 5, 151, Rgbaq(200, 100, 0, 64), 9);
               },
               {{0, 150, 0x80646464}, Z24(0, 150, 5), {1, 150, 0x400064C8}, Z24(1, 150, 5),
                {2, 150, 0x80646464}, Z24(2, 150, 9), {3, 150, 0x800064C8}, Z24(3, 150, 5),
                {4, 150, 0x400064C8}, Z24(4, 150, 9)}});
  c.push_back({"depth test, depth mask and depth range",
               [](Gs& gs) {
                 gs.WriteRegister(PRIM, Prim(6));
                 gs.WriteRegister(ZBUF_1, Zbuf(kZbp, PSMZ24, 0));
                 Sprite(gs, 0, 160, 6, 161, Rgbaq(1, 1, 1, 1), 1000);
                 gs.WriteRegister(TEST_1, Test(0, 0, 0, 0, 0, 0, 1, 2));  // GEQUAL
                 Sprite(gs, 0, 160, 1, 161, Rgbaq(2, 2, 2, 2), 999);
                 Sprite(gs, 1, 160, 2, 161, Rgbaq(2, 2, 2, 2), 1000);
                 gs.WriteRegister(TEST_1, Test(0, 0, 0, 0, 0, 0, 1, 3));  // GREATER
                 Sprite(gs, 2, 160, 3, 161, Rgbaq(2, 2, 2, 2), 1000);
                 gs.WriteRegister(ZBUF_1, Zbuf(kZbp, PSMZ24, 1));
                 Sprite(gs, 3, 160, 4, 161, Rgbaq(2, 2, 2, 2), 1001);
                 gs.WriteRegister(ZBUF_1, Zbuf(kZbp, PSMZ24, 0));
                 gs.WriteRegister(TEST_1, Test(0, 0, 0, 0, 0, 0, 1, 1));
                 Sprite(gs, 4, 160, 5, 161, Rgbaq(2, 2, 2, 2), 0x12345678);
                 gs.WriteRegister(TEST_1, Test(0, 0, 0, 0, 0, 0, 1, 0));  // NEVER
                 Sprite(gs, 5, 160, 6, 161, Rgbaq(2, 2, 2, 2), 5000);
                 gs.WriteRegister(TEST_1, Test(0, 0, 0, 0, 0, 0, 1, 1));
                 gs.WriteRegister(ZBUF_1, Zbuf(0x180, PSMZ16, 0));  // 16 bits: clamped
                 Sprite(gs, 6, 160, 7, 161, Rgbaq(2, 2, 2, 2), 0x12345);
                 Sprite(gs, 7, 160, 8, 161, Rgbaq(2, 2, 2, 2), 0x1234);
                 gs.WriteRegister(ZBUF_1, Zbuf(kZbp, PSMZ24, 0));
                 // Depth interpolated over a triangle: z = 100 x.
                 gs.WriteRegister(PRIM, Prim(3));
                 gs.WriteRegister(TEST_1, Test(0, 0, 0, 0, 0, 0, 1, 1));
                 Vert(gs, 0, 170, Rgbaq(3, 3, 3, 3), 0);
                 Vert(gs, 16, 170, Rgbaq(3, 3, 3, 3), 1600);
                 Vert(gs, 0, 186, Rgbaq(3, 3, 3, 3), 0);
               },
               {{0, 160, 0x01010101}, Z24(0, 160, 1000), {1, 160, 0x02020202}, {2, 160, 0x01010101},
                {3, 160, 0x02020202}, Z24(3, 160, 1000), Z24(4, 160, 0xFFFFFF),
                {5, 160, 0x01010101}, Z24(5, 160, 1000), Z24(4, 172, 400), Z24(15, 170, 1500),
                {6, 160, 0xFFFF, PSMZ16, 0x180 * 32, 10}, {7, 160, 0x1234, PSMZ16, 0x180 * 32, 10}}});
  c.push_back({"destination alpha test and frame mask",
               [](Gs& gs) {
                 gs.WriteRegister(PRIM, Prim(6));
                 Sprite(gs, 0, 180, 2, 181, Rgbaq(1, 1, 1, 0x80));
                 Sprite(gs, 2, 180, 4, 181, Rgbaq(1, 1, 1, 0x00));
                 gs.WriteRegister(TEST_1, Test(0, 0, 0, 0, 1, 0, 1, 1));  // draw where bit 31 = 0
                 Sprite(gs, 0, 180, 1, 181, Rgbaq(9, 9, 9, 9));
                 Sprite(gs, 2, 180, 3, 181, Rgbaq(9, 9, 9, 9));
                 gs.WriteRegister(TEST_1, Test(0, 0, 0, 0, 1, 1, 1, 1));  // where it is 1
                 Sprite(gs, 1, 180, 2, 181, Rgbaq(9, 9, 9, 9));
                 Sprite(gs, 3, 180, 4, 181, Rgbaq(9, 9, 9, 9));
                 gs.WriteRegister(TEST_1, Test(0, 0, 0, 0, 0, 0, 1, 1));
                 Poke(gs, PSMCT32, 0, 10, 5, 180, 0x11223344);
                 gs.WriteRegister(FRAME_1, Frame(0, 10, PSMCT32, 0xFF00FF00));
                 Sprite(gs, 5, 180, 6, 181, Rgbaq(0xC8, 0x64, 0, 0x40));
               },
               {{0, 180, 0x80010101}, {2, 180, 0x09090909}, {1, 180, 0x09090909},
                {3, 180, 0x00010101}, {5, 180, 0x110033C8}}});
  return c;
}

TEST(GsRaster, RegisterSequencesGiveHandWorkedPixels) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    Gs gs;
    Common(gs);
    c.draw(gs);
    for (const Expect& e : c.expect)
      EXPECT_EQ(Pixel(gs, e.psm, e.bp, e.bw, e.x, e.y), e.value)
          << std::hex << "at (" << std::dec << e.x << "," << e.y << ")";
    EXPECT_EQ(gs.FaultCount(), 0u) << gs.LastFault();
  }
}

// Which pixels a triangle covers, against the rule itself, pixel by pixel:
// a pixel's sample point (its whole coordinates) inside all three edges,
// one on an edge only for a top edge (horizontal, the triangle below it)
// or a left edge. The triangles: horizontal and vertical edges on a
// sample line and off it, both windings, slivers, triangles reaching past
// the window and the screen's edge, then random ones, some with vertices
// sharing a row or a column.
bool CoversSample(const int64_t (&vx)[3], const int64_t (&vy)[3], int64_t x, int64_t y) {
  const int64_t d = (vx[1] - vx[0]) * (vy[2] - vy[0]) - (vx[2] - vx[0]) * (vy[1] - vy[0]);
  if (d == 0) return false;
  const int order[3] = {0, d > 0 ? 1 : 2, d > 0 ? 2 : 1};
  for (int i = 0; i < 3; ++i) {
    const int a = order[i], b = order[(i + 1) % 3];
    const int64_t ea = vy[a] - vy[b], eb = vx[b] - vx[a];
    const int64_t e = ea * (16 * x - vx[a]) + eb * (16 * y - vy[a]);
    if (e < 0 || (e == 0 && !(ea > 0 || (ea == 0 && eb > 0)))) return false;
  }
  return true;
}

TEST(GsRaster, TrianglesCoverThePixelsTheirEdgesEnclose) {
  // Vertices in sixteenths of a pixel from the window's corner (0, 0).
  struct Tri {
    int64_t x[3], y[3];
  };
  std::vector<Tri> tris = {
      {{160, 480, 320}, {160, 160, 480}},       // horizontal top edge on a sample line
      {{160, 320, 480}, {160, 480, 160}},       // ... the other winding
      {{160, 480, 320}, {488, 488, 160}},       // horizontal bottom edge off the lines
      {{160, 480, 320}, {480, 480, 160}},       // ... on a sample line
      {{160, 160, 480}, {160, 640, 400}},       // vertical left edge on a sample line
      {{488, 488, 160}, {160, 640, 400}},       // vertical right edge off the lines
      {{480, 480, 160}, {160, 640, 400}},       // ... on a sample line
      {{0, 960, 0}, {0, 0, 960}},               // right angle on both window edges
      {{80, 1120, 1121}, {80, 960, 963}},       // sliver
      {{5, 1270, 640}, {3, 1268, 636}},         // sliver through the window
      {{-400, 700, 300}, {-200, 300, 1500}},    // past the window's and screen's edges
      {{300, 300, 300}, {100, 400, 800}},       // degenerate: one column
      // Boxes of a few pixels, which the set-up looks at point by point:
      {{16, 16, 40}, {8, 40, 24}},              // its samples all on its left edge: drawn
      {{32, 32, 8}, {8, 40, 24}},               // all on its right edge: none drawn
      {{8, 40, 24}, {16, 16, 28}},              // on its top edge: drawn
      {{8, 40, 24}, {32, 32, 20}},              // on its bottom edge: none drawn
      {{17, 47, 18}, {17, 18, 47}},             // one sample, inside by a sixteenth
      {{17, 45, 18}, {17, 18, 45}},             // ... just outside its long edge
  };
  uint64_t rng = 0x7E1A;
  auto next = [&rng](int64_t n) {
    rng = rng * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int64_t>((rng >> 33) % static_cast<uint64_t>(n));
  };
  for (int i = 0; i < 300; ++i) {
    Tri t;
    for (int v = 0; v < 3; ++v) {
      t.x[v] = next(1536) - 128;
      t.y[v] = next(1536) - 128;
    }
    // A shared row or column, sometimes on a sample line.
    const int64_t k = next(4);
    const int64_t snap = next(2) == 0 ? ~int64_t{15} : ~int64_t{0};
    if (k == 1) t.y[1] = t.y[0] = t.y[0] & snap;
    if (k == 2) t.x[2] = t.x[1] = t.x[1] & snap;
    tris.push_back(t);
  }
  // Triangles inside boxes of one to nine pixels, half of them with their
  // vertices on the half-pixel grid (edges through sample points): many
  // cover none of their box's points.
  for (int i = 0; i < 300; ++i) {
    Tri t;
    const int64_t cx = next(1200), cy = next(1200), grid = i % 2 == 0 ? 8 : 1;
    for (int v = 0; v < 3; ++v) {
      t.x[v] = cx + next(48 / grid) * grid;
      t.y[v] = cy + next(48 / grid) * grid;
    }
    tris.push_back(t);
  }
  constexpr uint32_t kWindow = 80;
  constexpr uint32_t kInk = C(255, 255, 255, 128);
  Gs gs;
  gs.WriteRegister(FRAME_1, Frame(0, 10, PSMCT32));
  gs.WriteRegister(ZBUF_1, Zbuf(kZbp, PSMZ24, 1));
  gs.WriteRegister(XYOFFSET_1, XyOffset(kOfx * 16, kOfy * 16));
  gs.WriteRegister(SCISSOR_1, Scissor(0, 639, 0, 447));
  gs.WriteRegister(TEST_1, gstest::Test(0, 0, 0, 0, 0, 0, 1, 1));
  // Under each scan mask (2 drops the even rows, 3 the odd ones), every
  // pixel, and the pixels counted for the triangle (Gs::SpanPixels: the
  // covered sample points inside the scissor on the rows kept).
  for (const uint64_t scanmsk : {0, 2, 3}) {
    gs.WriteRegister(SCANMSK, scanmsk);
    const auto kept = [scanmsk](int64_t y) { return scanmsk < 2 || (y & 1) != (scanmsk == 2 ? 0 : 1); };
    for (std::size_t n = 0; n < tris.size(); ++n) {
      const Tri& t = tris[n];
      for (uint32_t y = 0; y < kWindow; ++y)
        for (uint32_t x = 0; x < kWindow; ++x) Poke(gs, PSMCT32, 0, 10, x, y, 0);
      const uint64_t countedBefore = gs.SpanPixels();
      gs.WriteRegister(PRIM, Prim(3));
      gs.WriteRegister(RGBAQ, Rgbaq(255, 255, 255, 128));
      for (int v = 0; v < 3; ++v)
        gs.WriteRegister(XYZ2, Xyz((kOfx * 16 + t.x[v]) & 0xFFFF, (kOfy * 16 + t.y[v]) & 0xFFFF));
      const std::string what = "scan mask " + std::to_string(scanmsk) + ", triangle " + std::to_string(n) + " (" +
                               std::to_string(t.x[0]) + "," + std::to_string(t.y[0]) + ") (" + std::to_string(t.x[1]) +
                               "," + std::to_string(t.y[1]) + ") (" + std::to_string(t.x[2]) + "," +
                               std::to_string(t.y[2]) + ")";
      int wrong = 0;
      for (uint32_t y = 0; y < kWindow && wrong < 3; ++y) {
        for (uint32_t x = 0; x < kWindow && wrong < 3; ++x) {
          const uint32_t want = CoversSample(t.x, t.y, x, y) && kept(y) ? kInk : 0;
          if (Pixel(gs, PSMCT32, 0, 10, x, y) == want) continue;
          ++wrong;
          ADD_FAILURE() << what << ": pixel (" << x << "," << y << ") " << (want != 0 ? "left out" : "drawn");
        }
      }
      // Over the scissor, as far as the vertices reach.
      uint64_t covered = 0;
      const int64_t x1 = std::min<int64_t>(639, std::max({t.x[0], t.x[1], t.x[2]}) / 16 + 1);
      const int64_t y1 = std::min<int64_t>(447, std::max({t.y[0], t.y[1], t.y[2]}) / 16 + 1);
      for (int64_t y = 0; y <= y1; ++y)
        if (kept(y))
          for (int64_t x = 0; x <= x1; ++x) covered += CoversSample(t.x, t.y, x, y) ? 1 : 0;
      EXPECT_EQ(gs.SpanPixels() - countedBefore, covered) << what;
    }
  }
  EXPECT_EQ(gs.FaultCount(), 0u) << gs.LastFault();
}

// A span whose scissor lets any triangle's box through, for PrepareTriangle
// alone.
struct WideOpenSpan {
  raster::Setup st;
  raster::Span sp{};
  WideOpenSpan() {
    st.scx0 = st.scy0 = -(1 << 20);
    st.scx1 = st.scy1 = 1 << 20;
    sp.st = &st;
  }
  WideOpenSpan(const WideOpenSpan&) = delete;
  WideOpenSpan& operator=(const WideOpenSpan&) = delete;
};

// A triangle's depth plane (16.16) as the set-up defines it, in 128-bit
// arithmetic: with the winding turned so that d > 0, the steps
// floor(nx 2^20 / d) and floor(ny 2^20 / d) clamped to 2^49, and the value
// at vertex 0's pixel floor((z0 d + nx ox + ny oy) 65536 / d) clamped to
// 2^58 (ox, oy: that pixel's offset from vertex 0, in sixteenths).
raster::Plane DepthPlaneOf(int64_t (&x)[3], int64_t (&y)[3], int64_t (&z)[3]) {
  using i128 = __int128;
  int64_t d = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
  if (d < 0) {
    std::swap(x[1], x[2]);
    std::swap(y[1], y[2]);
    std::swap(z[1], z[2]);
    d = -d;
  }
  const auto floorDiv = [](i128 n, i128 m) { return n / m - (n % m != 0 && n < 0 ? 1 : 0); };
  const auto clamp = [](i128 v, int64_t bound) { return static_cast<int64_t>(std::clamp<i128>(v, -bound, bound)); };
  const i128 nx = i128{z[1] - z[0]} * (y[2] - y[0]) - i128{z[2] - z[0]} * (y[1] - y[0]);
  const i128 ny = i128{z[2] - z[0]} * (x[1] - x[0]) - i128{z[1] - z[0]} * (x[2] - x[0]);
  const int64_t ox = floorDiv(x[0], 16) * 16 - x[0], oy = floorDiv(y[0], 16) * 16 - y[0];
  raster::Plane pl;
  pl.dx = clamp(floorDiv(nx << 20, d), int64_t{1} << 49);
  pl.dy = clamp(floorDiv(ny << 20, d), int64_t{1} << 49);
  pl.ref = clamp(floorDiv((i128{z[0]} * d + nx * ox + ny * oy) * 65536, d), int64_t{1} << 58);
  return pl;
}

// The set-up's planes come from 64-bit arithmetic where a plane's
// numerators are narrow (under 2^41) and its vertices within 2^17 of each
// other, else from 128-bit arithmetic; both must give the floored
// quotients exactly. Cases at the edges of each: numerators either side
// of 2^41, the value's share of the offsets near 2^62, vertices either
// side of 2^17 apart, depths near 2^32, negative numerators with and
// without a remainder, steps past their clamp, both windings; the first
// three worked out by hand.
TEST(GsRaster, TrianglePlanesAreTheFlooredQuotientsOfTheirNumerators) {
  struct PlaneCase {
    const char* what;
    int64_t x[3], y[3], z[3];
    bool handWorked;
    raster::Plane want;
  };
  constexpr int64_t k16 = int64_t{1} << 16, k25 = int64_t{1} << 25;
  const PlaneCase kCases[] = {
      // 1000 less over 10 pixels, vertex 0 half a pixel right of its
      // pixel: 100 less a pixel, 1050 at the pixel.
      {"falling by whole steps", {8, 168, 8}, {8, 8, 168}, {1000, 0, 1000}, true, {68812800, -6553600, 0}},
      // 1 more over 10 pixels: 6553.6 a pixel (floored), 1000 - 0.05 at
      // the pixel: 65536000 - 3276.8, floored.
      {"a remainder below zero", {8, 168, 8}, {8, 8, 168}, {1000, 1001, 1000}, true, {65532723, 6553, 0}},
      // 1 less over 10 pixels: -6553.6 floored, 1000 + 0.05 at the pixel.
      {"a negative step with a remainder", {8, 168, 8}, {8, 8, 168}, {1000, 999, 1000}, true, {65539276, -6554, 0}},
      {"the other winding", {8, 8, 168}, {8, 168, 8}, {1000, 999, 1001}, false, {}},
      {"numerator just under 2^41", {0, k16, 0}, {0, 0, k16}, {0, k25 - 1, k25 - 1}, false, {}},
      {"numerator at 2^41", {0, k16, 0}, {0, 0, k16}, {0, k25, 0}, false, {}},
      {"negative numerator at -2^41", {0, k16, 0}, {0, 0, k16}, {k25, 0, k25}, false, {}},
      {"offsets' share near 2^62", {15, 15 + k16, 15}, {15, 15, 15 + k16}, {0, k25 - 1, k25 - 1}, false, {}},
      {"offsets' share past 2^64 (wide)", {15, 15 + k16, 15}, {15, 15, 15 + k16}, {0, k25 * 8, k25 * 8}, false, {}},
      {"vertices 2^17 apart", {-k16, k16, -k16}, {-k16, -k16, k16}, {5, 70000, 123456}, false, {}},
      {"vertices past 2^17 apart", {-k16, k16 + 1, -k16}, {-k16, -k16, k16 + 16}, {5, 70000, 123456}, false, {}},
      // (2^32 - 1)^2 is -(2^33 - 1) modulo 2^64: narrow if taken in 64 bits.
      {"vertices 2^32 apart, products past 64 bits", {0, 16, 0}, {INT32_MIN, INT32_MIN, INT32_MAX}, {0, 0xFFFFFFFF, 0},
       false, {}},
      {"far off, one pixel", {-40000, -39984, -40000}, {30000, 30000, 30016}, {7, 9, 4}, false, {}},
      {"depths near 2^32, a small triangle", {0, 16, 0}, {0, 0, 16}, {0xFFFFFFFF, 0, 0x80000000}, false, {}},
      {"depths near 2^32, steps clamped", {16, 17, 16}, {16, 16, 17}, {0xFFFFFFFF, 0, 1}, false, {}},
      {"depths near 2^32, a large triangle", {0, k16 - 1, 7}, {0, 9, k16 - 3}, {0xFFFFFFFF, 1, 0xFFFF0000}, false, {}},
      {"exact multiples, negative", {-32, 288, -32}, {-48, -48, 272}, {6000, 2000, 0}, false, {}},
  };
  WideOpenSpan open;
  const raster::Span& sp = open.sp;
  for (const PlaneCase& c : kCases) {
    Vertex v[3];
    for (int i = 0; i < 3; ++i) {
      v[i].x = static_cast<int32_t>(c.x[i]);
      v[i].y = static_cast<int32_t>(c.y[i]);
      v[i].z = static_cast<uint32_t>(c.z[i]);
    }
    raster::Triangle tr;
    ASSERT_TRUE(raster::PrepareTriangle(sp, v, &tr)) << c.what;
    int64_t x[3] = {c.x[0], c.x[1], c.x[2]}, y[3] = {c.y[0], c.y[1], c.y[2]}, z[3] = {c.z[0], c.z[1], c.z[2]};
    const raster::Plane want = c.handWorked ? c.want : DepthPlaneOf(x, y, z);
    if (c.handWorked) {  // the definition agrees with the hand
      const raster::Plane def = DepthPlaneOf(x, y, z);
      EXPECT_EQ(def.ref, want.ref) << c.what;
      EXPECT_EQ(def.dx, want.dx) << c.what;
      EXPECT_EQ(def.dy, want.dy) << c.what;
    }
    EXPECT_EQ(tr.pz.ref, want.ref) << c.what;
    EXPECT_EQ(tr.pz.dx, want.dx) << c.what;
    EXPECT_EQ(tr.pz.dy, want.dy) << c.what;
  }
}

// Every integer plane (colour, alpha, depth, fog, U and V) the set-up makes
// is the definition's (DepthPlaneOf's arithmetic, whatever the attribute),
// and a plane the primitive does not interpolate is a zero plane (the
// walker's lanes sum them all). Rows at the limits of a quotient's size (a
// step between 2^49 and 2^50, clamped; one past 2^50; a numerator at 2^41
// in one plane alone; a one-pixel triangle), then triangles from a fixed
// sequence, under each shading.
TEST(GsRaster, EveryIntegerPlaneIsTheFlooredQuotientOrAZeroPlane) {
  struct Tri {
    int64_t x[3], y[3];
    uint32_t a[3][8];  // r, g, b, a, z, f, u, v of each vertex
  };
  constexpr uint32_t kTop = 0xFFFFFFFF;
  std::vector<Tri> tris = {
      {{16, 22, 16}, {16, 16, 32}, {{1, 2, 3, 4, 0, 5, 0, 0}, {9, 8, 7, 6, kTop, 5, kTop, 1}, {1, 2, 3, 4, 0, 5, 0, 2}}},
      {{16, 19, 16}, {16, 16, 32}, {{1, 2, 3, 4, 0, 5, 0, 0}, {9, 8, 7, 6, kTop, 5, kTop, 1}, {1, 2, 3, 4, 0, 5, 0, 2}}},
      {{0, 1 << 16, 0},
       {0, 0, 1 << 16},
       {{0, 255, 0, 0, 0, 0, 0, 0}, {255, 0, 9, 0, 0, 0, 1 << 25, 0}, {0, 255, 0, 9, 0, 0, 0, 0}}},
      {{32, 48, 32},
       {32, 32, 48},
       {{10, 20, 30, 40, 50, 60, 70, 80}, {90, 0, 3, 7, 123456, 61, 1, 2}, {0, 1, 2, 3, 4, 5, 6, 7}}},
      // Vertices 2^17 apart (the lanes' limit): a box of 8192 pixels, past
      // the bound's 2^13, so no plane counts as inside its clamp.
      {{0, 1 << 17, 0},
       {0, 0, 1 << 17},
       {{0, 255, 7, 0, 0, 9, 0, 0}, {255, 0, 9, 3, 100000, 200, 5, 0}, {0, 255, 0, 9, kTop, 0, 0, 1 << 20}}},
      // Slivers a few pixels across whose quotients (red's value, the
      // depth's) are exact integers that the lanes' first rounded quotient
      // misses by one: the remainder's last check must put them right.
      {{-9, 31, -31},
       {17, -27, 2},
       {{135, 117, 93, 6, 1749720, 27, 52280, 12},
        {228, 27, 37, 154, 10666921, 127, 6935, 25871569},
        {52, 151, 42, 244, 51, 14, 52135, 23}}},
      {{9, 5, 25},
       {-3, 13, 31},
       {{164, 193, 116, 75, kTop - 1, 104, 33337, 86},
        {129, 103, 22, 238, 0, 155, 15041, 1042208},
        {193, 220, 204, 184, 26133993, 0, 50068, 7015882}}},
  };
  uint64_t seed = 0x9E3779B97F4A7C15ull;
  const auto next = [&seed](uint64_t range) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return (seed >> 16) % range;
  };
  for (int i = 0; i < 400; ++i) {
    Tri t{};
    for (int k = 0; k < 3; ++k) {
      t.x[k] = static_cast<int64_t>(next(8192)) - 4096;
      t.y[k] = static_cast<int64_t>(next(8192)) - 4096;
      for (int j = 0; j < 8; ++j)
        t.a[k][j] = static_cast<uint32_t>(j == 4 || j >= 6 ? next(uint64_t{1} << 32) : next(256));
    }
    tris.push_back(t);
  }
  WideOpenSpan open;
  open.st.tme = true;
  const raster::Span& sp = open.sp;
  for (const bool iip : {false, true})
    for (const bool uv : {false, true}) {
      open.st.iip = iip;
      open.st.fst = uv;
      for (std::size_t n = 0; n < tris.size(); ++n) {
        const Tri& t = tris[n];
        Vertex v[3];
        for (int k = 0; k < 3; ++k) {
          v[k].x = static_cast<int32_t>(t.x[k]);
          v[k].y = static_cast<int32_t>(t.y[k]);
          v[k].r = static_cast<uint8_t>(t.a[k][0]);
          v[k].g = static_cast<uint8_t>(t.a[k][1]);
          v[k].b = static_cast<uint8_t>(t.a[k][2]);
          v[k].a = static_cast<uint8_t>(t.a[k][3]);
          v[k].z = t.a[k][4];
          v[k].f = static_cast<uint8_t>(t.a[k][5]);
          v[k].u = t.a[k][6];
          v[k].v = t.a[k][7];
        }
        raster::Triangle tr;
        const bool drawn = raster::PrepareTriangle(sp, v, &tr);
        ASSERT_TRUE(drawn || n >= 7) << "row " << n;
        if (!drawn) continue;  // the sequence's slivers between sample points
        const raster::Plane* got[8] = {&tr.pr, &tr.pg, &tr.pb, &tr.pa, &tr.pz, &tr.pf, &tr.pu, &tr.pv};
        for (int j = 0; j < 8; ++j) {
          const bool same = t.a[0][j] == t.a[1][j] && t.a[1][j] == t.a[2][j];
          const bool interpolated = j < 4 ? iip : j == 4 || j == 5 ? !same : uv;
          int64_t x[3] = {t.x[0], t.x[1], t.x[2]}, y[3] = {t.y[0], t.y[1], t.y[2]};
          int64_t a[3] = {t.a[0][j], t.a[1][j], t.a[2][j]};
          const raster::Plane want = interpolated ? DepthPlaneOf(x, y, a) : raster::Plane{};
          EXPECT_EQ(got[j]->ref, want.ref) << "row " << n << " plane " << j;
          EXPECT_EQ(got[j]->dx, want.dx) << "row " << n << " plane " << j;
          EXPECT_EQ(got[j]->dy, want.dy) << "row " << n << " plane " << j;
        }
        // The planes made one by one (the reference pipeline's way) give
        // the same triangle as the lanes where the processor has them: the
        // planes, their steps and the bounds the spans go by.
        raster::Triangle one;
        ASSERT_TRUE(raster::PrepareTriangle(sp, v, &one, raster::PlaneWay::kOneByOne)) << "row " << n;
        EXPECT_EQ(std::memcmp(&one.pr, &tr.pr, 8 * sizeof(raster::Plane)), 0) << "row " << n;
        const int64_t steps[8] = {one.dxs.r, one.dxs.g, one.dxs.b, one.dxs.a,
                                  one.dxs.z, one.dxs.f, one.dxs.u, one.dxs.v};
        const int64_t lanes[8] = {tr.dxs.r, tr.dxs.g, tr.dxs.b, tr.dxs.a, tr.dxs.z, tr.dxs.f, tr.dxs.u, tr.dxs.v};
        for (int j = 0; j < 8; ++j) EXPECT_EQ(lanes[j], steps[j]) << "row " << n << " step " << j;
        EXPECT_EQ(tr.planesInside, one.planesInside) << "row " << n;
        EXPECT_EQ(tr.colourFit, one.colourFit) << "row " << n;
        EXPECT_EQ(tr.fogFit, one.fogFit) << "row " << n;
      }
    }
}

// The S, T and Q planes in double, as the set-up defines them: with the
// winding turned so that d > 0, the steps nx 16 / d and ny 16 / d and the
// value at vertex 0's pixel a0 + (nx ox + ny oy) / d, each quotient the
// IEEE one. The set-up takes its nine quotients several at a time (in
// lanes where the processor has AVX-512); each plane must still be made of
// its own values, whichever way the triangle winds, and the steps the
// spans take (dxs) must be the planes'. The planes made one by one (the
// reference pipeline's way) must be the same doubles. Hand-made cases,
// then triangles and values from a fixed sequence (negative, tiny, huge,
// equal).
TEST(GsRaster, PerspectivePlanesAreTheQuotientsOfTheirOwnValues) {
  struct StqCase {
    std::string what;
    int64_t x[3], y[3];
    float s[3], t[3], q[3];
  };
  std::vector<StqCase> cases = {
      {"clockwise", {8, 168, 40}, {8, 24, 200}, {0.1f, 0.9f, 0.4f}, {0.2f, 0.3f, 0.95f}, {1.0f, 1.5f, 2.25f}},
      {"counter-clockwise", {8, 40, 168}, {8, 200, 24}, {0.1f, 0.4f, 0.9f}, {0.2f, 0.95f, 0.3f}, {1.0f, 2.25f, 1.5f}},
      {"off the pixel grid, values far apart", {-37, 1201, 310}, {93, 77, 1419}, {-3.5f, 250.25f, 0.001f},
       {1e6f, -7.0f, 0.5f}, {0.01f, 8.0f, 0.125f}},
      {"one shared value a plane", {0, 320, 0}, {0, 0, 160}, {0.5f, 0.5f, 0.75f}, {0.25f, 0.6f, 0.6f}, {2, 3, 2}},
      {"one pixel, values far apart", {15, 31, 15}, {15, 15, 31}, {-1e30f, 1e30f, 3e-38f}, {1e-30f, -2.5f, 1e20f},
       {0.5f, 1e-6f, 7e9f}},
  };
  uint64_t seed = 0x2545F4914F6CDD1Dull;
  const auto next = [&seed](uint64_t range) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return (seed >> 16) % range;
  };
  const auto value = [&next]() {
    const float kinds[] = {0.0f, 1.0f, -0.375f, 1e-20f, 3e25f};
    const float mantissa = static_cast<float>(next(1 << 24)) / static_cast<float>(1 << 23) - 1.0f;
    const int kind = static_cast<int>(next(8));
    return kind < 5 ? kinds[kind] : mantissa * static_cast<float>(1 << next(20)) / static_cast<float>(1 << 10);
  };
  for (int i = 0; i < 300; ++i) {
    StqCase c{"sequence " + std::to_string(i), {}, {}, {}, {}, {}};
    for (int k = 0; k < 3; ++k) {
      c.x[k] = static_cast<int64_t>(next(4096)) - 2048;
      c.y[k] = static_cast<int64_t>(next(4096)) - 2048;
      c.s[k] = value();
      c.t[k] = value();
      c.q[k] = value();
    }
    if ((c.x[1] - c.x[0]) * (c.y[2] - c.y[0]) == (c.x[2] - c.x[0]) * (c.y[1] - c.y[0])) continue;  // no area
    cases.push_back(c);
  }
  WideOpenSpan open;
  open.st.tme = true;
  const raster::Span& sp = open.sp;
  int prepared = 0;
  for (const StqCase& c : cases) {
    Vertex v[3];
    for (int i = 0; i < 3; ++i) {
      v[i].x = static_cast<int32_t>(c.x[i]);
      v[i].y = static_cast<int32_t>(c.y[i]);
      v[i].s = c.s[i];
      v[i].t = c.t[i];
      v[i].q = c.q[i];
    }
    raster::Triangle tr;
    if (!raster::PrepareTriangle(sp, v, &tr)) {
      // A sliver between the sample points: only the sequence's.
      EXPECT_GE(&c - cases.data(), 5) << c.what;
      continue;
    }
    ++prepared;
    int o[3] = {0, 1, 2};
    const int64_t d = (c.x[1] - c.x[0]) * (c.y[2] - c.y[0]) - (c.x[2] - c.x[0]) * (c.y[1] - c.y[0]);
    if (d < 0) std::swap(o[1], o[2]);
    const double x10 = static_cast<double>(c.x[o[1]] - c.x[0]), y10 = static_cast<double>(c.y[o[1]] - c.y[0]);
    const double x20 = static_cast<double>(c.x[o[2]] - c.x[0]), y20 = static_cast<double>(c.y[o[2]] - c.y[0]);
    const auto floor16 = [](int64_t p) { return (p >= 0 ? p / 16 : -((-p + 15) / 16)) * 16 - p; };
    const double ox = static_cast<double>(floor16(c.x[0])), oy = static_cast<double>(floor16(c.y[0]));
    const double dd = static_cast<double>(d < 0 ? -d : d);
    const auto expect = [&](const raster::FPlane& got, const float (&a)[3], const char* name) {
      const double a0 = a[0], a1 = a[o[1]], a2 = a[o[2]];
      const double nx = (a1 - a0) * y20 - (a2 - a0) * y10, ny = (a2 - a0) * x10 - (a1 - a0) * x20;
      EXPECT_EQ(got.dx, nx * 16.0 / dd) << c.what << ": " << name;
      EXPECT_EQ(got.dy, ny * 16.0 / dd) << c.what << ": " << name;
      EXPECT_EQ(got.ref, a0 + (nx * ox + ny * oy) / dd) << c.what << ": " << name;
    };
    expect(tr.ps, c.s, "S");
    expect(tr.pt, c.t, "T");
    expect(tr.pq, c.q, "Q");
    EXPECT_EQ(tr.dxs.s, tr.ps.dx) << c.what;
    EXPECT_EQ(tr.dxs.t, tr.pt.dx) << c.what;
    EXPECT_EQ(tr.dxs.q, tr.pq.dx) << c.what;
    raster::Triangle one;
    ASSERT_TRUE(raster::PrepareTriangle(sp, v, &one, raster::PlaneWay::kOneByOne)) << c.what;
    EXPECT_EQ(std::memcmp(&one.ps, &tr.ps, 3 * sizeof(raster::FPlane)), 0) << c.what;
    EXPECT_EQ(std::memcmp(&one.dxs.s, &tr.dxs.s, 3 * sizeof(double)), 0) << c.what;
  }
  EXPECT_GT(prepared, 200);
}

TEST(GsRaster, ClutLoadModesDecideWhenThePaletteIsRead) {
  Gs gs;
  Common(gs);
  Poke(gs, PSMCT32, kClut, 1, 1, 0, 0x80000011);
  uint8_t idx = 0x11;  // texels 0 and 1 both entry 1
  Upload(gs, kTex, 2, PSMT4, 0, 0, 2, 1, &idx, 1);
  gs.WriteRegister(PRIM, Prim(6, 0, 1, 0, 0, 1));
  auto draw = [&](u64 cld, double x) {
    gs.WriteRegister(TEX0_1, Tex0(kTex, 2, PSMT4, 1, 0, 1, 1, kClut, PSMCT32, 0, 0, cld));
    UvSprite(gs, x, 0, 8, 8, x + 1, 1, 8, 8);
    return Pixel(gs, PSMCT32, 0, 10, static_cast<uint32_t>(x), 0);
  };
  EXPECT_EQ(draw(2, 0), 0x80000011u);  // load, CBP0 = CBP
  Poke(gs, PSMCT32, kClut, 1, 1, 0, 0x80000022);
  EXPECT_EQ(draw(0, 1), 0x80000011u);  // no load: the buffer keeps the old colour
  EXPECT_EQ(draw(4, 2), 0x80000011u);  // CBP equals CBP0: no load
  EXPECT_EQ(draw(1, 3), 0x80000022u);  // load
  Poke(gs, PSMCT32, kClut, 1, 1, 0, 0x80000033);
  EXPECT_EQ(draw(5, 4), 0x80000033u);  // CBP differs from CBP1 (0): load
  // TEX2 changes only the CLUT fields and loads as TEX0 does.
  Poke(gs, PSMCT32, kClut, 1, 1, 0, 0x80000044);
  gs.WriteRegister(TEX2_1, Tex0(0, 0, PSMT4, 0, 0, 0, 0, kClut, PSMCT32, 0, 0, 1));
  UvSprite(gs, 5, 0, 8, 8, 6, 1, 8, 8);
  EXPECT_EQ(Pixel(gs, PSMCT32, 0, 10, 5, 0), 0x80000044u);
  // CSM2: a 16-bit palette in one row at (COU * 16, COV) of a CBW-wide buffer.
  Poke(gs, PSMCT16, kClut, 2, 17, 2, 0x83E0);
  gs.WriteRegister(TEXCLUT, 2 | 1 << 6 | 2 << 12);
  gs.WriteRegister(TEXA, Texa(0, 0, 0x80));
  gs.WriteRegister(TEX0_1, Tex0(kTex, 2, PSMT4, 1, 0, 1, 1, kClut, PSMCT16, 1, 0, 1));
  UvSprite(gs, 6, 0, 8, 8, 7, 1, 8, 8);
  EXPECT_EQ(Pixel(gs, PSMCT32, 0, 10, 6, 0), 0x8000F800u);  // entry 1: green 31, alpha TA1
}

// A texture is decoded once and the picture kept while what it was decoded
// from stays the same. Each case draws an indexed texture, changes
// something (or nothing that matters), draws it again and checks the
// second picture against the colours the chip would show now.
TEST(GsRaster, KeptTexturePicturesFollowTheirTexelsAndPalette) {
  constexpr u64 kClut2 = 0x3840;
  constexpr uint32_t kRed = 0x800000FF, kGreen = 0x8000FF00, kBlue = 0x80FF0000, kWhite = 0x80FFFFFF;
  auto load = [](Gs& gs, u64 cbp, u64 csa) {
    gs.WriteRegister(TEX0_1, Tex0(kTex, 2, PSMT4, 1, 0, 1, 1, cbp, PSMCT32, 0, csa, 1));
  };
  struct CacheCase {
    const char* name;
    std::function<void(Gs&)> between;
    u64 csa;  // the palette of the second draw
    uint32_t expect;
  };
  const CacheCase cases[] = {
      {"nothing changed", [](Gs&) {}, 0, kRed},
      {"another palette of the same load (CSA)", [](Gs&) {}, 1, kGreen},
      {"the CLUT loaded again with the same colours", [&](Gs& gs) { load(gs, kClut, 0); }, 0, kRed},
      {"the CLUT loaded again with other colours",
       [&](Gs& gs) {
         Poke(gs, PSMCT32, kClut, 1, 1, 0, kBlue);
         load(gs, kClut, 0);
       },
       0, kBlue},
      {"texels written by a transfer",
       [](Gs& gs) {
         uint8_t idx = 0x22;
         Upload(gs, kTex, 2, PSMT4, 0, 0, 2, 1, &idx, 1);
       },
       0, kWhite},
      {"texels written by a transfer that starts in the page before",
       [](Gs& gs) {
         std::vector<uint32_t> words(64 * 32, 0x22222222u);
         Upload(gs, kTex - 16, 1, PSMCT32, 0, 0, 64, 32, words.data(), words.size() * 4);
       },
       0, kWhite},
  };
  for (const CacheCase& c : cases) {
    SCOPED_TRACE(c.name);
    Gs gs;
    Common(gs);
    Poke(gs, PSMCT32, kClut, 1, 1, 0, kRed);
    Poke(gs, PSMCT32, kClut, 1, 2, 0, kWhite);
    Poke(gs, PSMCT32, kClut2, 1, 1, 0, kGreen);
    uint8_t idx = 0x11;
    Upload(gs, kTex, 2, PSMT4, 0, 0, 2, 1, &idx, 1);
    load(gs, kClut2, 1);
    load(gs, kClut, 0);
    gs.WriteRegister(PRIM, Prim(6, 0, 1, 0, 0, 1));
    auto draw = [&](u64 csa, double x) {
      gs.WriteRegister(TEX0_1, Tex0(kTex, 2, PSMT4, 1, 0, 1, 1, kClut, PSMCT32, 0, csa, 0));
      UvSprite(gs, x, 0, 8, 8, x + 1, 1, 8, 8);
      return Pixel(gs, PSMCT32, 0, 10, static_cast<uint32_t>(x), 0);
    };
    EXPECT_EQ(draw(0, 0), kRed);
    c.between(gs);
    EXPECT_EQ(draw(c.csa, 1), c.expect);
    EXPECT_EQ(gs.FaultCount(), 0u) << gs.LastFault();
  }
}

// A CLUT load that repeats the last one from words none of which has been
// written since changes nothing and is skipped; any write into the
// entries' words (a transfer, a primitive drawn there, queued or not, a
// copy, the memory taken), or another load in between, makes it load
// again. Each case draws all 256 entries of an 8-bit texture, writes
// something, draws it again (each draw's TEX0 asks for a load) and checks
// the second picture against a chip that loads the palette for the first
// time from the same memory, with one thread and four; each case says
// whether the write changes the picture, so one meant for the entries
// cannot miss them unnoticed.
TEST(GsRaster, ARepeatedClutLoadIsSkippedOnlyWhileItsWordsStay) {
  constexpr u64 kClut2 = 0x3840;
  const auto draw = [](Gs& gs, double x, u64 cbp = kClut) {
    gs.WriteRegister(TEX0_1, Tex0(kTex, 1, PSMT8, 4, 4, 1, 1, cbp, PSMCT32, 0, 0, 1));
    gs.WriteRegister(PRIM, Prim(6, 0, 1, 0, 0, 1));
    UvSprite(gs, x, 0, 0, 0, x + 16, 16, 256, 256);
  };
  const auto picture = [](const Gs& gs, uint32_t x0) {
    std::vector<uint32_t> p;
    for (uint32_t y = 0; y < 16; ++y)
      for (uint32_t x = 0; x < 16; ++x) p.push_back(Pixel(gs, PSMCT32, 0, 10, x0 + x, y));
    return p;
  };
  const auto upload = [](u64 bp, u64 x, u64 y, u64 w, u64 h) {
    return [=](Gs& gs) {
      const std::vector<uint32_t> words(w * h, 0x80123456u);
      Upload(gs, bp, 1, PSMCT32, x, y, w, h, words.data(), words.size() * 4);
    };
  };
  const auto drawInto = [](uint32_t x, uint32_t y) {
    return [=](Gs& gs) {
      gs.WriteRegister(FRAME_1, Frame(kClut / 32, 1, PSMCT32));
      gs.WriteRegister(SCISSOR_1, Scissor(0, 63, 0, 31));
      gs.WriteRegister(PRIM, Prim(6));
      Sprite(gs, x, y, x + 1, y + 1, Rgbaq(11, 22, 33, 44));
      gs.WriteRegister(FRAME_1, Frame(0, 10, PSMCT32));
      gs.WriteRegister(SCISSOR_1, Scissor(0, 639, 0, 223));
    };
  };
  struct ClutCase {
    const char* name;
    std::function<void(Gs&)> between;
    bool changes;
    u64 cbp = kClut;  // the palette of the second draw
  };
  const ClutCase cases[] = {
      {"another buffer's palette loaded", [](Gs&) {}, true, kClut2},
      {"nothing", [](Gs&) {}, false},
      {"a transfer into an entry", upload(kClut, 5, 7, 1, 1), true},
      {"a transfer beside the entries in their page", upload(kClut, 16, 0, 8, 8), false},
      {"a sprite drawn over an entry", drawInto(9, 12), true},
      {"a sprite drawn beside the entries in their page", drawInto(40, 20), false},
      {"a copy into an entry",
       [](Gs& gs) {
         gs.WriteRegister(BITBLTBUF, BitBltBuf(kClut2, 1, PSMCT32, kClut, 1, PSMCT32));
         gs.WriteRegister(TRXPOS, TrxPos(0, 0, 2, 3));
         gs.WriteRegister(TRXREG, TrxReg(1, 1));
         gs.WriteRegister(TRXDIR, 2);
       },
       true},
      {"another palette loaded in their place, then theirs again",
       [](Gs& gs) { gs.WriteRegister(TEX0_1, Tex0(kTex, 1, PSMT8, 4, 4, 1, 1, kClut2, PSMCT32, 0, 0, 1)); }, false},
      {"an entry written through the memory taken", [](Gs& gs) { Poke(gs, PSMCT32, kClut, 1, 15, 15, 0x80ABCDEF); },
       true},
  };
  std::vector<uint8_t> indices(256);
  for (uint32_t i = 0; i < 256; ++i) indices[i] = static_cast<uint8_t>(i);
  std::vector<uint32_t> noise(2 * 256);
  uint32_t seed = 99;
  for (uint32_t& w : noise) w = seed = seed * 1664525u + 1013904223u;
  for (const ClutCase& c : cases) {
    for (int threads : {1, 4}) {
      SCOPED_TRACE(testing::Message() << c.name << ", threads " << threads);
      Gs gs;
      gs.SetThreads(threads);
      Common(gs);
      Upload(gs, kTex, 1, PSMT8, 0, 0, 16, 16, indices.data(), indices.size());
      Upload(gs, kClut, 1, PSMCT32, 0, 0, 16, 16, noise.data(), 256 * 4);
      Upload(gs, kClut2, 1, PSMCT32, 0, 0, 16, 16, noise.data() + 256, 256 * 4);
      draw(gs, 0);
      draw(gs, 32);  // the load repeated with nothing written
      c.between(gs);
      draw(gs, 64, c.cbp);
      const std::vector<uint32_t> after = picture(gs, 64);
      EXPECT_TRUE(picture(gs, 32) == picture(gs, 0));
      EXPECT_EQ(after != picture(gs, 0), c.changes);
      EXPECT_EQ(gs.FaultCount(), 0u) << gs.LastFault();
      Gs first;
      std::memcpy(first.LocalMemory(), static_cast<const Gs&>(gs).LocalMemory(), Gs::kLocalMemoryBytes);
      Common(first);
      draw(first, 0, c.cbp);
      EXPECT_TRUE(picture(first, 0) == after);
    }
  }
}

// A kept texture picture is used again only while none of the words it was
// decoded from has changed: writes to other words of the same page, even
// under another format whose blocks interleave with the texture's, and its
// own texels sent again as they were (even after another texture took its
// place) leave it; any change to its own words, down to one texel, makes
// it decoded again.
// Each case draws a texture, writes something, draws it again and checks
// the second picture against a chip that never saw the texture before (its
// memory a copy, so its decode is the first), with one thread and four.
// Each case also says whether the write changes the picture at all, so a
// write meant for the texture's words cannot miss them unnoticed.
TEST(GsRaster, KeptTexturePicturesShowEveryWriteToTheirWords) {
  struct Texture {
    u64 tbp, tbw, psm, tw, th;  // th and tw log2
    uint32_t drawW, drawH;      // the part drawn, texel for pixel, from (0, 0)
  };
  const Texture k32{kTex, 1, PSMCT32, 4, 4, 16, 16};      // blocks 0-3 of its page
  const Texture k4Odd{kTex + 3, 1, PSMT4, 5, 4, 32, 16};  // one 4-bit block: the 32-bit (8..15, 8..15)
  const Texture k8{kTex + 0x40, 2, PSMT8, 5, 4, 32, 16};  // two 8-bit blocks, indexed by the CLUT
  const Texture k16s{kTex + 0x60, 1, PSMCT16S, 5, 5, 32, 32};  // 16-bit blocks 0-3 and 8-11
  // A frame read back as a texture, of which only the top left is sampled.
  const Texture kFrameTex{0x800, 10, PSMCT32, 10, 9, 64, 32};
  std::vector<uint32_t> fresh(64 * 64);
  uint32_t seed = 7;
  for (uint32_t& w : fresh) w = seed = seed * 1664525u + 1013904223u;
  const auto upload = [&fresh](u64 bp, u64 bw, u64 psm, u64 x, u64 y, u64 w, u64 h) {
    return [=, &fresh](Gs& gs) {
      const std::size_t bytes = (w * h * FindPsm(static_cast<uint32_t>(psm))->hostBits + 7) / 8;
      Upload(gs, bp, bw, psm, x, y, w, h, fresh.data(), bytes);
    };
  };
  // A sprite drawn into a buffer (its scissor held inside it, so that
  // with threads it is queued), or its depth alone into a depth buffer.
  const auto drawInto = [](u64 fbp, u64 fbw, u64 psm, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    return [=](Gs& gs) {
      gs.WriteRegister(FRAME_1, Frame(fbp, fbw, psm));
      gs.WriteRegister(SCISSOR_1, Scissor(0, fbw * 64 - 1, 0, 223));
      gs.WriteRegister(PRIM, Prim(6));
      Sprite(gs, x, y, x + w, y + h, Rgbaq(11, 22, 33, 44));
      gs.WriteRegister(FRAME_1, Frame(0, 10, PSMCT32));
      gs.WriteRegister(SCISSOR_1, Scissor(0, 639, 0, 223));
    };
  };
  const auto depthInto = [](u64 zbp, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    return [=](Gs& gs) {
      gs.WriteRegister(ZBUF_1, Zbuf(zbp, PSMZ32, 0));
      gs.WriteRegister(FRAME_1, Frame(0, 10, PSMCT32, 0xFFFFFFFF));  // the frame's pixels kept
      gs.WriteRegister(PRIM, Prim(6));
      Sprite(gs, x, y, x + w, y + h, Rgbaq(1, 2, 3, 4), 0x12345678);
      gs.WriteRegister(FRAME_1, Frame(0, 10, PSMCT32));
      gs.WriteRegister(ZBUF_1, Zbuf(kZbp, PSMZ24, 1));
    };
  };
  // The 16 x 16 texels at kTex sent again as they are, but for one (or
  // none), in two parts, the second from inside a row.
  const auto resend = [](int changed) {
    return [=](Gs& gs) {
      std::vector<uint32_t> words;
      for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x) words.push_back(Pixel(gs, PSMCT32, kTex, 1, x, y));
      if (changed >= 0) words[static_cast<std::size_t>(changed)] ^= 0x10;
      gs.WriteRegister(BITBLTBUF, BitBltBuf(0, 0, 0, kTex, 1, PSMCT32));
      gs.WriteRegister(TRXPOS, TrxPos(0, 0, 0, 0));
      gs.WriteRegister(TRXREG, TrxReg(16, 16));
      gs.WriteRegister(TRXDIR, 0);
      std::vector<uint64_t> data(words.size() / 2);
      std::memcpy(data.data(), words.data(), words.size() * 4);
      gs.WriteImageData(data.data(), 50);
      gs.WriteImageData(data.data() + 50, data.size() - 50);
    };
  };
  // The pixels under a rectangle sent again as they are in a format,
  // packed as the host sends them, but for the lowest bit of one (or none):
  // every way image data is stored (whole block rows of each unit size,
  // pixel by pixel into part of a word, pixels across the data's words)
  // compares the words it writes.
  const auto resendAs = [](u64 bp, u64 bw, u64 psm, u64 x, u64 y, u64 w, u64 h, int changed) {
    return [=](Gs& gs) {
      const unsigned bits = FindPsm(static_cast<uint32_t>(psm))->hostBits;
      std::vector<uint8_t> bytes((w * h * bits + 7) / 8);
      for (u64 i = 0; i < w * h; ++i) {
        uint32_t v = Pixel(gs, static_cast<uint32_t>(psm), static_cast<uint32_t>(bp), static_cast<uint32_t>(bw),
                           static_cast<uint32_t>(x + i % w), static_cast<uint32_t>(y + i / w));
        if (static_cast<int>(i) == changed) v ^= 1;
        for (unsigned b = 0; b < bits; ++b)
          if ((v >> b & 1) != 0) bytes[(i * bits + b) / 8] |= static_cast<uint8_t>(1u << ((i * bits + b) % 8));
      }
      Upload(gs, bp, bw, psm, x, y, w, h, bytes.data(), bytes.size());
    };
  };
  // Another 16 x 16 texture sent to kTex and drawn (as 8 x 16), then the
  // texels that were there sent back, but for one (or none).
  const auto takingTurns = [&fresh](int changed) {
    return [=, &fresh](Gs& gs) {
      std::vector<uint32_t> own;
      for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x) own.push_back(Pixel(gs, PSMCT32, kTex, 1, x, y));
      Upload(gs, kTex, 1, PSMCT32, 0, 0, 16, 16, fresh.data(), 16 * 16 * 4);
      gs.WriteRegister(TEX0_1, Tex0(kTex, 1, PSMCT32, 3, 4, 1, 1));
      gs.WriteRegister(PRIM, Prim(6, 0, 1, 0, 0, 1));
      UvSprite(gs, 300, 0, 0, 0, 308, 16, 128, 256);
      if (changed >= 0) own[static_cast<std::size_t>(changed)] ^= 0x10;
      Upload(gs, kTex, 1, PSMCT32, 0, 0, 16, 16, own.data(), own.size() * 4);
    };
  };
  // Image data a 64-bit register write at a time.
  const auto byRegister = [&fresh](u64 bp, u64 bw, u64 x, u64 y, u64 w, u64 h) {
    return [=, &fresh](Gs& gs) {
      gs.WriteRegister(BITBLTBUF, BitBltBuf(0, 0, 0, bp, bw, PSMCT32));
      gs.WriteRegister(TRXPOS, TrxPos(0, 0, x, y));
      gs.WriteRegister(TRXREG, TrxReg(w, h));
      gs.WriteRegister(TRXDIR, 0);
      for (u64 i = 0; i < w * h / 2; ++i) gs.WriteRegister(HWREG, fresh[2 * i] | u64{fresh[2 * i + 1]} << 32);
    };
  };
  // A sprite drawn beside the 16 x 16 texture at kTex in its page, the
  // texture then sampled by a sprite the scissor leaves out (decoded
  // again, nothing drawn), and a sprite drawn on its texels: the last
  // stamps the same page as the first, with a decode since.
  const auto drawnSampledDrawn = [](Gs& gs) {
    const auto sprite = [&gs](double x, double y) {
      gs.WriteRegister(FRAME_1, Frame(kTex / 32, 1, PSMCT32));
      gs.WriteRegister(SCISSOR_1, Scissor(0, 63, 0, 31));
      gs.WriteRegister(PRIM, Prim(6));
      Sprite(gs, x, y, x + 3, y + 3, Rgbaq(11, 22, 33, 44));
      gs.WriteRegister(FRAME_1, Frame(0, 10, PSMCT32));
    };
    sprite(20, 20);
    gs.WriteRegister(SCISSOR_1, Scissor(0, 7, 0, 7));
    gs.WriteRegister(TEX0_1, Tex0(kTex, 1, PSMCT32, 4, 4, 1, 1));
    gs.WriteRegister(PRIM, Prim(6, 0, 1, 0, 0, 1));
    UvSprite(gs, 300, 100, 0, 0, 316, 116, 256, 256);
    sprite(3, 3);
    gs.WriteRegister(SCISSOR_1, Scissor(0, 639, 0, 223));
  };
  const auto copyInto = [](u64 dbp, u64 dbw, u64 psm, u64 x, u64 y, u64 w, u64 h) {
    return [=](Gs& gs) {
      gs.WriteRegister(BITBLTBUF, BitBltBuf(0x2000, 1, psm, dbp, dbw, psm));
      gs.WriteRegister(TRXPOS, TrxPos(0, 0, x, y));
      gs.WriteRegister(TRXREG, TrxReg(w, h));
      gs.WriteRegister(TRXDIR, 2);
    };
  };
  struct WriteCase {
    const char* name;
    Texture tex;
    std::function<void(Gs&)> write;
    bool changes;
    u64 secondCld = 1;  // the second draw loads the CLUT
  };
  const WriteCase cases[] = {
      {"a transfer into its words", k32, upload(kTex, 1, PSMCT32, 4, 4, 8, 8), true},
      {"a transfer of its last texel alone", k32, upload(kTex, 1, PSMCT32, 15, 15, 1, 1), true},
      {"its own texels sent again", k32, resend(-1), false},
      {"its own texels sent again but one, in the first part", k32, resend(99), true},
      {"its own texels sent again but one, in the second part", k32, resend(200), true},
      {"another texture sent into its place and drawn, then it again", k32, takingTurns(-1), false},
      {"another texture sent into its place and drawn, then it again but one texel", k32, takingTurns(37), true},
      {"8-bit texels sent again in block rows", k8, resendAs(kTex + 0x40, 2, PSMT8, 0, 0, 32, 16, -1), false},
      {"8-bit texels sent again in block rows but one", k8, resendAs(kTex + 0x40, 2, PSMT8, 0, 0, 32, 16, 37),
       true},
      {"8-bit texels sent again pixel by pixel", k8, resendAs(kTex + 0x40, 2, PSMT8, 3, 1, 9, 5, -1), false},
      {"8-bit texels sent again pixel by pixel but one", k8, resendAs(kTex + 0x40, 2, PSMT8, 3, 1, 9, 5, 4), true},
      {"4-bit texels sent again in block rows", k4Odd, resendAs(kTex + 3, 1, PSMT4, 0, 0, 32, 16, -1), false},
      {"4-bit texels sent again in block rows but one", k4Odd, resendAs(kTex + 3, 1, PSMT4, 0, 0, 32, 16, 300),
       true},
      {"16-bit texels sent again in block rows", k16s, resendAs(kTex + 0x60, 1, PSMCT16S, 0, 0, 32, 32, -1), false},
      {"16-bit texels sent again in block rows but one", k16s,
       resendAs(kTex + 0x60, 1, PSMCT16S, 0, 0, 32, 32, 500), true},
      {"8-bit pixels sent again into the high bytes of its words", k32,
       resendAs(kTex, 1, PSMT8H, 0, 0, 16, 16, -1), false},
      {"8-bit pixels sent again into the high bytes of its words but one", k32,
       resendAs(kTex, 1, PSMT8H, 0, 0, 16, 16, 201), true},
      {"4-bit pixels sent again into one nibble of its words but one", k32,
       resendAs(kTex, 1, PSMT4HH, 2, 3, 7, 9, 40), true},
      {"a transfer wrapping round past x 2047 into its words", k32, upload(kTex, 1, PSMCT32, 2044, 0, 8, 8), true},
      {"24-bit pixels sent again across the data's words", k32, resendAs(kTex, 1, PSMCT24, 0, 0, 16, 16, -1),
       false},
      {"24-bit pixels sent again across the data's words but one", k32,
       resendAs(kTex, 1, PSMCT24, 0, 0, 16, 16, 77), true},
      {"image data by register into its words", k32, byRegister(kTex, 1, 0, 8, 64, 2), true},
      {"image data by register across rows wider than its page", k32, byRegister(kTex, 4, 0, 0, 256, 1), true},
      {"image data by register beside it", k32, byRegister(kTex, 1, 16, 0, 48, 4), false},
      {"a transfer beside it in its page", k32, upload(kTex, 1, PSMCT32, 16, 0, 48, 32), false},
      {"a transfer into its first block from the block before", k32, upload(kTex - 1, 1, PSMCT32, 8, 0, 8, 8), true},
      {"a transfer ending one block before it", k32, upload(kTex - 32, 1, PSMCT32, 56, 24, 8, 8), false},
      {"a 32-bit transfer into the one block of a 4-bit texture", k4Odd, upload(kTex, 1, PSMCT32, 12, 9, 1, 1),
       true},
      {"a 32-bit transfer into the next block of a 4-bit texture", k4Odd, upload(kTex, 1, PSMCT32, 0, 16, 8, 8),
       false},
      {"a 4-bit transfer into a 32-bit texture's words", k32, upload(kTex, 1, PSMT4, 0, 0, 32, 16), true},
      {"a 16-bit transfer into a 16S texture's block 3", k16s, upload(kTex + 0x60, 1, PSMCT16, 16, 8, 16, 8), true},
      {"a 16-bit transfer inside a 16S texture's rectangle, in its block 4", k16s,
       upload(kTex + 0x60, 1, PSMCT16, 0, 16, 16, 8), false},
      {"a sprite drawn on it", k32, drawInto(kTex / 32, 1, PSMCT32, 10, 2, 3, 3), true},
      {"drawn beside it in its page, sampled, then drawn on in that page", k32, drawnSampledDrawn, true},
      {"a sprite drawn beside it in its page", k32, drawInto(kTex / 32, 1, PSMCT32, 20, 20, 30, 8), false},
      {"a depth buffer written over its first block", k32, depthInto(kTex / 32, 32, 16, 8, 8), true},
      {"a depth buffer written in its page, elsewhere", k32, depthInto(kTex / 32, 8, 0, 8, 8), false},
      {"a copy into its words", k32, copyInto(kTex, 1, PSMCT32, 8, 0, 8, 8), true},
      {"a copy beside it", k32, copyInto(kTex, 1, PSMCT32, 32, 0, 8, 8), false},
      {"its palette's words written and loaded", k8, upload(kClut, 1, PSMCT32, 0, 0, 16, 16), true},
      {"its palette's words written, not loaded", k8, upload(kClut, 1, PSMCT32, 0, 0, 16, 16), false, 0},
      {"a frame sampled as a texture drawn on where it is sampled", kFrameTex,
       drawInto(kFrameTex.tbp / 32, 10, PSMCT32, 40, 20, 100, 4), true},
      {"a frame sampled as a texture drawn on elsewhere", kFrameTex,
       drawInto(kFrameTex.tbp / 32, 10, PSMCT32, 200, 100, 300, 50), false},
      {"a frame sampled as a texture written by a transfer where it is sampled", kFrameTex,
       upload(kFrameTex.tbp, 10, PSMCT32, 60, 30, 8, 1), true},
  };
  // The texture drawn texel for pixel from (x, 0); the first draw on the
  // chip at 0, the second at 128, both read once everything is drawn (so
  // that with threads the write and the second draw may wait in a queue).
  const auto draw = [](Gs& gs, const Texture& t, u64 cld, double x) {
    gs.WriteRegister(TEX0_1, Tex0(t.tbp, t.tbw, t.psm, t.tw, t.th, 1, 1, kClut, PSMCT32, 0, 0, cld));
    gs.WriteRegister(PRIM, Prim(6, 0, 1, 0, 0, 1));
    UvSprite(gs, x, 0, 0, 0, x + t.drawW, t.drawH, t.drawW * 16, t.drawH * 16);
  };
  const auto picture = [](const Gs& gs, const Texture& t, uint32_t x0) {
    std::vector<uint32_t> p;
    for (uint32_t y = 0; y < t.drawH; ++y)
      for (uint32_t x = 0; x < t.drawW; ++x) p.push_back(Pixel(gs, PSMCT32, 0, 10, x0 + x, y));
    return p;
  };
  // Noise from block 0x800 (the textures, the palette and the copy's
  // source) to the end of memory, made once.
  constexpr uint32_t kNoiseFrom = 0x800 * 64;
  std::vector<uint32_t> noise(Gs::kLocalMemoryBytes / 4 - kNoiseFrom);
  for (uint32_t& w : noise) w = seed = seed * 1664525u + 1013904223u;
  for (const WriteCase& c : cases) {
    for (int threads : {1, 4}) {
      SCOPED_TRACE(testing::Message() << c.name << ", threads " << threads);
      Gs gs;
      gs.SetThreads(threads);
      Common(gs);
      std::memcpy(gs.LocalMemory() + kNoiseFrom * 4, noise.data(), noise.size() * 4);
      draw(gs, c.tex, 1, 0);
      c.write(gs);
      draw(gs, c.tex, c.secondCld, 128);
      const std::vector<uint32_t> after = picture(gs, c.tex, 128);
      EXPECT_EQ(after != picture(gs, c.tex, 0), c.changes);
      EXPECT_EQ(gs.FaultCount(), 0u) << gs.LastFault();
      if (c.secondCld == 0) continue;  // the palette kept is no longer in memory
      Gs first;
      std::memcpy(first.LocalMemory(), static_cast<const Gs&>(gs).LocalMemory(), Gs::kLocalMemoryBytes);
      Common(first);
      draw(first, c.tex, 1, 0);
      EXPECT_TRUE(picture(first, c.tex, 0) == after);
    }
  }
}

// A primitive of the set-up of the one before (a strip's next triangle)
// takes the texture picture that one took without looking at memory again
// only while nothing was written since but that set-up's own frame and
// depth buffers, in pages apart from the texture's. Each case draws the
// texture twice under one set-up (the second time nothing written
// between), writes something under that set-up (or with registers that
// leave it as it was: a transfer), draws the texture a third time, and
// checks the last picture against a chip that never saw the texture
// before, with one thread and four; each case says whether the write
// changes the picture, so one meant for the texels cannot miss them.
TEST(GsRaster, ASetUpsNextPrimitiveSeesEveryWriteToItsTexture) {
  // A texture in a page of its own; one inside the frame buffer (its texel
  // (u, v) the frame's pixel (320 + u, 64 + v)); one inside the depth
  // buffer's first page.
  constexpr u64 kInFrame = 25 * 32, kInDepth = kZBlock;
  struct SameSetUpCase {
    const char* name;
    u64 tbp, tbw;
    bool depthWritten;  // the set-up writes the depth buffer
    std::function<void(Gs&)> write;
    bool changes;
  };
  std::vector<uint32_t> fresh(16 * 16);
  uint32_t seed = 41;
  for (uint32_t& w : fresh) w = seed = seed * 1664525u + 1013904223u;
  // The set-up's own sprite, w x h, its texels shifted by half the
  // texture. Depth lies in blocks of its own order: a sprite writing depth
  // covers the page's first 64 x 32 pixels to reach every texel.
  const auto drawnAt = [](double x, double y, double w = 16, double h = 16) {
    return [=](Gs& gs) { UvSprite(gs, x, y, 8 * 16, 0, x + w, y + h, 8 * 16 + w * 16, h * 16); };
  };
  const SameSetUpCase cases[] = {
      {"nothing", kTex, 1, false, [](Gs&) {}, false},
      {"a transfer into its texels", kTex, 1, false,
       [&fresh](Gs& gs) { Upload(gs, kTex, 1, PSMCT32, 4, 4, 8, 8, fresh.data(), 8 * 8 * 4); }, true},
      {"a transfer beside it", kTex, 1, false,
       [&fresh](Gs& gs) { Upload(gs, kTex, 1, PSMCT32, 16, 0, 16, 16, fresh.data(), 16 * 16 * 4); }, false},
      {"a texel written through the memory taken", kTex, 1, false,
       [](Gs& gs) { Poke(gs, PSMCT32, kTex, 1, 15, 15, 0x80ABCDEF); }, true},
      {"the set-up drawing far from it", kTex, 1, true, drawnAt(500, 180), false},
      {"the set-up drawing on it in the frame", kInFrame, 10, false, drawnAt(320, 64), true},
      {"the set-up drawing beside it in the frame", kInFrame, 10, false, drawnAt(352, 64), false},
      {"the set-up writing depth over it", kInDepth, 10, true, drawnAt(0, 0, 64, 32), true},
      {"the set-up writing depth beside it", kInDepth, 10, true, drawnAt(64, 0, 64, 32), false},
  };
  const auto setUp = [](Gs& gs, const SameSetUpCase& c) {
    Common(gs);
    if (c.depthWritten) gs.WriteRegister(ZBUF_1, Zbuf(kZbp, PSMZ24, 0));
    gs.WriteRegister(TEX0_1, Tex0(c.tbp, c.tbw, PSMCT32, 4, 4, 1, 1));
    gs.WriteRegister(PRIM, Prim(6, 0, 1, 0, 0, 1));
  };
  const auto draw = [](Gs& gs, double x) { UvSprite(gs, x, 100, 0, 0, x + 16, 116, 256, 256); };
  const auto picture = [](const Gs& gs, uint32_t x0) {
    std::vector<uint32_t> p;
    for (uint32_t y = 100; y < 116; ++y)
      for (uint32_t x = 0; x < 16; ++x) p.push_back(Pixel(gs, PSMCT32, 0, 10, x0 + x, y));
    return p;
  };
  std::vector<uint32_t> noise(64 * 64);
  for (uint32_t& w : noise) w = seed = seed * 1664525u + 1013904223u;
  for (const SameSetUpCase& c : cases) {
    for (int threads : {1, 4}) {
      SCOPED_TRACE(testing::Message() << c.name << ", threads " << threads);
      Gs gs;
      gs.SetThreads(threads);
      Upload(gs, c.tbp, c.tbw, PSMCT32, 0, 0, 64, 32, noise.data(), 64 * 32 * 4);
      setUp(gs, c);
      draw(gs, 0);
      draw(gs, 32);
      c.write(gs);
      draw(gs, 64);
      const std::vector<uint32_t> after = picture(gs, 64);
      EXPECT_TRUE(picture(gs, 32) == picture(gs, 0));
      EXPECT_EQ(after != picture(gs, 0), c.changes);
      EXPECT_EQ(gs.FaultCount(), 0u) << gs.LastFault();
      Gs first;
      std::memcpy(first.LocalMemory(), static_cast<const Gs&>(gs).LocalMemory(), Gs::kLocalMemoryBytes);
      setUp(first, c);
      draw(first, 64);
      EXPECT_TRUE(picture(first, 64) == after);
    }
  }
}

// Every texture format drawn one texel to one pixel (DECAL, nearest) over
// noise: each pixel must be its texel as read from memory, through the
// palette or TEXA (with AEM and without: 32- and 16-bit units are decoded
// in vector lanes, the alpha chosen there too). Textures are decoded a block row at a time where a row
// holds whole blocks and texel by texel where it is narrower, so the
// textures run from narrower than any block row to several pages wide and
// tall, start on a page or inside one, and run past the end of memory
// (their addresses wrap to its start).
TEST(GsRaster, EveryTextureFormatShowsItsTexelsAcrossPages) {
  constexpr uint32_t kTa0 = 0x30, kTa1 = 0x70;
  const uint32_t formats[] = {PSMCT32, PSMCT24, PSMCT16, PSMCT16S, PSMT8, PSMT4, PSMT8H,
                              PSMT4HL, PSMT4HH, PSMZ32,  PSMZ24,  PSMZ16, PSMZ16S};
  struct Shape {
    const char* name;
    uint32_t tbp, tbw, tw, th;  // base block, width in 64 texels, log2 size
  };
  const Shape shapes[] = {
      {"2 to 4 page columns, 1 to 4 page rows", kTex, 4, 8, 6},
      {"narrower than any block row, inside a page", kTex + 0x21, 1, 2, 3},
      {"one 32-bit block row wide", kTex + 0x40, 1, 3, 1},
      {"from an odd block", kTex + 5, 2, 5, 4},
      {"wider than the buffer width says", kTex, 1, 7, 2},
      {"past the end of memory", 0x3FF0, 2, 6, 5},
  };
  for (const Shape& sh : shapes) {
    for (uint32_t psm : formats) {
      for (const bool aem : {false, true}) {
        // AEM acts on 24- and 16-bit colours alone.
        const PsmInfo& f = *FindPsm(psm);
        const bool indexed = psm == PSMT8 || psm == PSMT4 || psm == PSMT8H || psm == PSMT4HL || psm == PSMT4HH;
        if (aem && (indexed || f.hostBits == 32)) continue;
        SCOPED_TRACE(testing::Message() << sh.name << ", format " << psm << ", AEM " << aem);
        const uint32_t kW = 1u << sh.tw, kH = 1u << sh.th;
        Gs gs;
        Common(gs);
        uint32_t seed = 12345u + psm + sh.tbp;
        auto next = [&] {
          seed = seed * 1664525u + 1013904223u;
          return seed;
        };
        // Noise everywhere a texture may reach, the wrapped start of memory
        // too; one word in four has a colour of zero in its low 24 bits, a
        // half or both halves (bit 15 set there, which is not a zero), for AEM.
        const auto noise = [&] {
          const uint32_t r = next();
          switch (r >> 29) {
            case 0: return r & 0xFF000000u;
            case 1: return r & 0xFFFF0000u;
            case 2: return r & 0x0000FFFFu;
            case 3: return r & 0x80008000u;
            default: return r;
          }
        };
        auto* mem = reinterpret_cast<uint32_t*>(gs.LocalMemory());
        for (uint32_t i = 0; i < 0x400 * 64; ++i) mem[i] = noise();
        for (uint32_t i = kTex * 64; i < Gs::kLocalMemoryBytes / 4; ++i) mem[i] = noise();
        // A 32-bit CSM1 palette: entry e at x = bits 0-2 and 4, y = bit 3 and bits 5-7.
        uint32_t palette[256];
        for (uint32_t e = 0; e < 256; ++e) {
          palette[e] = next();
          Poke(gs, PSMCT32, kClut, 1, (e & 7) | ((e >> 4) & 1) << 3, ((e >> 3) & 1) | (e >> 5) << 1, palette[e]);
        }
        // What each texel must show, taken before drawing (the frame may
        // overlay where a texture wraps past the end of memory).
        std::vector<uint32_t> expect(kW * kH);
        for (uint32_t y = 0; y < kH; ++y) {
          for (uint32_t x = 0; x < kW; ++x) {
            const uint32_t raw = Pixel(gs, psm, sh.tbp, sh.tbw, x, y);
            uint32_t& e = expect[y * kW + x];
            if (indexed) {
              e = palette[raw & 255];
            } else if (f.hostBits == 32) {
              e = raw;
            } else if (f.hostBits == 24) {
              e = (raw & 0xFFFFFF) | ((aem && (raw & 0xFFFFFF) == 0) ? 0 : kTa0) << 24;
            } else {
              const uint32_t a = (aem && raw == 0) ? 0 : (raw & 0x8000) ? kTa1 : kTa0;
              e = (raw & 0x1F) << 3 | ((raw >> 5) & 0x1F) << 11 | ((raw >> 10) & 0x1F) << 19 | a << 24;
            }
          }
        }
        gs.WriteRegister(TEXA, Texa(kTa0, aem ? 1 : 0, kTa1));
        gs.WriteRegister(TEX0_1, Tex0(sh.tbp, sh.tbw, psm, sh.tw, sh.th, 1, 1, kClut, PSMCT32, 0, 0, 1));
        gs.WriteRegister(PRIM, Prim(6, 0, 1, 0, 0, 1));
        UvSprite(gs, 0, 0, 0, 0, kW, kH, kW * 16, kH * 16);
        uint32_t wrong = 0;
        for (uint32_t y = 0; y < kH; ++y) {
          for (uint32_t x = 0; x < kW; ++x) {
            if (Pixel(gs, PSMCT32, 0, 10, x, y) != expect[y * kW + x] && ++wrong <= 5)
              ADD_FAILURE() << "pixel " << x << ", " << y;
          }
        }
        EXPECT_EQ(wrong, 0u);
        EXPECT_EQ(gs.FaultCount(), 0u) << gs.LastFault();
      }
    }
  }
}

// A texture is decoded only in the rows and columns a primitive's UV can
// reach (its vertices' U and V widened for the bilinear taps; rows under
// REPEAT wrapping past an end, columns that would wrap taken whole, both
// under CLAMP held at the end), and rows and columns later primitives need
// are added to the kept picture. Each case draws its primitives on two
// chips, one of which first drew the whole texture elsewhere (every row
// decoded), one thread and four: the pictures must be the same.
TEST(GsRaster, TexturesDecodedInPartShowWhatWholeOnesShow) {
  constexpr uint32_t kWidth = 256, kSize = 64;
  struct Shape {
    bool sprite;
    u64 v0, v1;  // 10.4 V at the first and last vertex
    u64 u0 = 0, u1 = 1024;  // and U
  };
  struct RowsCase {
    const char* name;
    bool bilinear;
    u64 wmt;
    std::vector<Shape> prims;
    u64 wms = 0;
    // Sprites drawn on the texture: texels 130-189 x 10-49 before the first
    // primitive (columns the second adds to the rows the first decoded, which
    // the third shows), 20-59 x 10-49 before the fourth (columns held).
    bool drawnOn = false;
  };
  const RowsCase cases[] = {
      {"nearest, rows added by a later primitive", false, 0, {{true, 160, 320}, {true, 640, 800}, {true, 300, 700}}},
      {"bilinear from the first row wraps to the last", true, 0, {{true, 0, 64}, {true, 8, 24}}},
      {"bilinear up to the last row wraps to the first", true, 0, {{true, 960, 1024}, {true, 1000, 1023}}},
      {"bilinear past both ends under REPEAT", true, 0, {{true, 16368, 40}, {true, 1000, 1100}}},
      {"CLAMP past the last row", true, 1, {{true, 800, 1280}, {true, 1200, 1600}}},
      {"CLAMP before the first row", false, 1, {{true, 0, 16}, {false, 0, 400}}},
      {"triangles across the middle", true, 0, {{false, 300, 500, 0, 1000}, {false, 500, 900, 0, 1000}}},
      {"columns added right, then left, of those held",
       true,
       0,
       {{true, 160, 320, 1600, 2200}, {true, 160, 400, 2000, 3400}, {true, 100, 700, 600, 1500}},
       0},
      {"bilinear from the first column wraps to the last", true, 0, {{true, 0, 600, 0, 300}, {true, 0, 600, 40, 900}}},
      {"bilinear up to the last column wraps to the first",
       true,
       0,
       {{true, 0, 600, 3800, 4080}, {true, 0, 600, 3000, 4095}}},
      {"CLAMP past the last column, then before the first",
       true,
       1,
       {{true, 0, 300, 3600, 5000}, {true, 200, 900, 16000, 400}, {false, 100, 800, 2000, 2600}},
       1},
      {"a triangle inside one column group, rows added later",
       false,
       1,
       {{false, 100, 200, 520, 1000}, {true, 150, 900, 520, 1000}},
       1},
      {"the texture drawn on, in columns held and columns added later",
       true,
       1,
       {{true, 0, 900, 0, 1000}, {true, 960, 1020, 1800, 3200}, {true, 0, 900, 1800, 3200}, {true, 0, 900, 0, 1000}},
       1,
       true},
  };
  for (const RowsCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> pictures[4];
    for (int run = 0; run < 4; ++run) {
      const bool whole = (run & 1) != 0;
      Gs gs;
      gs.SetThreads(run < 2 ? 1 : 4);
      Common(gs);
      uint32_t seed = 99;
      for (uint32_t y = 0; y < kSize; ++y)
        for (uint32_t x = 0; x < kWidth; ++x) {
          seed = seed * 1664525u + 1013904223u;
          Poke(gs, PSMCT32, kTex, kWidth / 64, x, y, seed);
        }
      gs.WriteRegister(TEX0_1, Tex0(kTex, kWidth / 64, PSMCT32, 8, 6, 1, 1));
      gs.WriteRegister(TEX1_1, Tex1(1, 0, c.bilinear, c.bilinear, 0, 0));
      gs.WriteRegister(CLAMP_1, Clamp(c.wms, c.wmt));
      if (run >= 2) {  // the drawing threads started and idle: a large decode is split over them
        gs.WriteRegister(PRIM, Prim(6));
        Sprite(gs, 600, 200, 608, 208, Rgbaq(1, 2, 3, 4));
        EXPECT_EQ(Pixel(gs, PSMCT32, 0, 10, 600, 200), 0x04030201u);
      }
      if (whole) {
        gs.WriteRegister(PRIM, Prim(6, 0, 1, 0, 0, 1));
        UvSprite(gs, 300, 100, 0, 0, 556, 164, kWidth * 16, kSize * 16);
      }
      for (std::size_t i = 0; i < c.prims.size(); ++i) {
        const Shape& p = c.prims[i];
        const double x = 70.0 * static_cast<double>(i);
        if (c.drawnOn && (i == 0 || i == 3)) {
          // Inside the texture's width, so that it is queued, not drawn at once.
          gs.WriteRegister(FRAME_1, Frame(kTex / 32, kWidth / 64, PSMCT32));
          gs.WriteRegister(SCISSOR_1, Scissor(0, kWidth - 1, 0, kSize - 1));
          gs.WriteRegister(PRIM, Prim(6));
          Sprite(gs, i == 0 ? 130 : 20, 10, i == 0 ? 190 : 60, 50, Rgbaq(200, 10, 60, 128));
          gs.WriteRegister(FRAME_1, Frame(0, 10, PSMCT32));
          gs.WriteRegister(SCISSOR_1, Scissor(0, 639, 0, 223));
        }
        if (p.sprite) {
          gs.WriteRegister(PRIM, Prim(6, 0, 1, 0, 0, 1));
          UvSprite(gs, x, 0, p.u0, p.v0, x + 64, 40, p.u1, p.v1);
        } else {
          gs.WriteRegister(PRIM, Prim(3, 0, 1, 0, 0, 1));
          gs.WriteRegister(RGBAQ, Rgbaq(128, 128, 128, 128));
          gs.WriteRegister(UV, Uv(p.u0, p.v0));
          gs.WriteRegister(XYZ2, Xyz(Sx(x), Sy(0)));
          gs.WriteRegister(UV, Uv(p.u1, p.v0));
          gs.WriteRegister(XYZ2, Xyz(Sx(x + 64), Sy(0)));
          gs.WriteRegister(UV, Uv((p.u0 + p.u1) / 2, p.v1));
          gs.WriteRegister(XYZ2, Xyz(Sx(x + 32), Sy(40)));
        }
      }
      for (uint32_t y = 0; y < 40; ++y)
        for (uint32_t x = 0; x < 70 * c.prims.size(); ++x) pictures[run].push_back(Pixel(gs, PSMCT32, 0, 10, x, y));
      EXPECT_EQ(gs.FaultCount(), 0u) << gs.LastFault();
    }
    for (int run = 1; run < 4; ++run) EXPECT_TRUE(pictures[0] == pictures[run]) << "run " << run;
  }
}

TEST(GsRegisters, EventsLabelsAndReadBack) {
  Gs gs;
  gs.WriteRegister(SIGNAL, 0x0000FFFF000000ABull);  // ID 0xAB under mask 0xFFFF
  gs.WriteRegister(FINISH, 0);
  gs.WriteRegister(LABEL, 0xFFFFFFFF12345678ull);
  uint64_t csr = gs.ReadPrivileged(CSR);
  EXPECT_EQ(csr & 3, 3u);  // SIGNAL and FINISH events
  EXPECT_EQ(gs.ReadPrivileged(SIGLBLID), 0x12345678000000ABull);
  gs.WritePrivileged(CSR, 1);  // writing 1 clears the SIGNAL event only
  EXPECT_EQ(gs.ReadPrivileged(CSR) & 3, 2u);
  uint64_t field = gs.ReadPrivileged(CSR) & (1u << 13);
  gs.VerticalBlank();
  EXPECT_NE(gs.ReadPrivileged(CSR) & (1u << 13), field);
  EXPECT_EQ(gs.ReadPrivileged(CSR) & 8, 8u);  // VSINT
  gs.WriteRegister(SCISSOR_1, 0x123);
  EXPECT_EQ(gs.ReadRegister(SCISSOR_1), 0x123u);
  gs.WritePrivileged(DISPFB2, 0x77);
  EXPECT_EQ(gs.ReadPrivileged(DISPFB2), 0x77u);
  gs.Reset();
  EXPECT_EQ(gs.ReadRegister(SCISSOR_1), 0u);
  EXPECT_EQ(gs.ReadPrivileged(SIGLBLID), 0u);
}

TEST(GsRaster, BadStateNeverCrashes) {
  Gs gs;
  Common(gs);
  // A frame in an indexed mode, reserved primitives and selectors, huge
  // and NaN texture coordinates, a frame at the very end of memory.
  gs.WriteRegister(FRAME_1, Frame(0, 10, PSMT8));
  gs.WriteRegister(PRIM, Prim(6));
  Sprite(gs, 0, 0, 4, 4, Rgbaq(1, 1, 1, 1));
  EXPECT_EQ(Pixel(gs, PSMCT32, 0, 10, 0, 0), 0u);
  EXPECT_GE(gs.FaultCount(), 1u);
  gs.WriteRegister(FRAME_1, Frame(511, 63, PSMCT32));
  gs.WriteRegister(PRIM, Prim(7));
  Vert(gs, 0, 0, Rgbaq(1, 1, 1, 1));
  gs.WriteRegister(PRIM, Prim(3, 1, 1));
  gs.WriteRegister(TEX0_1, Tex0(0x3FFF, 63, PSMT8, 15, 15, 1, 0, 0x3FFF, 0xF, 1, 31, 7));
  gs.WriteRegister(TEX1_1, Tex1(0, 7, 1, 7, 3, 0x7FF));
  gs.WriteRegister(CLAMP_1, Clamp(3, 2, 0x3FF, 0, 0x3FF, 0));
  gs.WriteRegister(ALPHA_1, Alpha(3, 3, 3, 3, 0xFF));
  gs.WriteRegister(ST, St(std::nanf(""), 1e30f));
  Vert(gs, -2000, -2000, Rgbaq(255, 255, 255, 255, 0.0f), 0xFFFFFFFF);
  gs.WriteRegister(ST, St(-1e30f, 3.0f));
  Vert(gs, 2000, 0, Rgbaq(0, 0, 0, 0, -1.0f), 0);
  gs.WriteRegister(ST, St(1.0f, std::nanf("")));
  Vert(gs, 0, 2000, Rgbaq(9, 9, 9, 9, 1e-30f), 7);
  // Slivers and degenerate primitives.
  gs.WriteRegister(PRIM, Prim(3, 1));
  gs.WriteRegister(XYZ2, Xyz(0, 0, 0));
  gs.WriteRegister(XYZ2, Xyz(0xFFFF, 1, 0xFFFFFFFF));
  gs.WriteRegister(XYZ2, Xyz(0xFFFF, 0, 0));
  gs.WriteRegister(PRIM, Prim(6));
  gs.WriteRegister(XYZ2, Xyz(5, 5));
  gs.WriteRegister(XYZ2, Xyz(5, 5));
  EXPECT_GT(gs.FaultCount(), 1u);
}

}  // namespace
