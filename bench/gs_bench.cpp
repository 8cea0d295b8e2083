// Rasteriser cost per pixel by draw kind. The items-per-second counter is
// pixels: its inverse is the time per pixel.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/gs/gs.h"

namespace {

using namespace platform::gs;

constexpr uint64_t kOfx = 1728, kOfy = 1936;

void Setup(Gs& gs) {
  gs.WriteRegister(FRAME_1, 0 | 10ull << 16);
  gs.WriteRegister(ZBUF_1, 0x100 | 1ull << 24 | 1ull << 32);
  gs.WriteRegister(XYOFFSET_1, (kOfx * 16) | (kOfy * 16) << 32);
  gs.WriteRegister(SCISSOR_1, 639ull << 16 | 223ull << 48);
  gs.WriteRegister(TEST_1, 0x30000);
  gs.WriteRegister(COLCLAMP, 1);
}

uint64_t Xy(uint64_t px, uint64_t py, uint64_t z = 0) {
  return ((kOfx + px) * 16) | ((kOfy + py) * 16) << 16 | z << 32;
}

void BM_GsFlatSpriteFullScreen(benchmark::State& state) {
  Gs gs;
  Setup(gs);
  gs.WriteRegister(PRIM, 6);
  uint64_t c = 0;
  for (auto _ : state) {
    gs.WriteRegister(RGBAQ, 0x80000000 | (++c & 0xFF));
    gs.WriteRegister(XYZ2, Xy(0, 0));
    gs.WriteRegister(XYZ2, Xy(640, 224));
  }
  state.SetItemsProcessed(state.iterations() * 640 * 224);
}
BENCHMARK(BM_GsFlatSpriteFullScreen);

void BM_GsBilinearBlendedSprite(benchmark::State& state) {
  Gs gs;
  Setup(gs);
  std::vector<uint32_t> tex(256 * 256);
  for (uint32_t i = 0; i < tex.size(); ++i) tex[i] = i * 2654435761u;
  gs.WriteRegister(BITBLTBUF, 0x3000ull << 32 | 4ull << 48);
  gs.WriteRegister(TRXPOS, 0);
  gs.WriteRegister(TRXREG, 256 | 256ull << 32);
  gs.WriteRegister(TRXDIR, 0);
  std::vector<uint64_t> words(tex.size() / 2);
  std::memcpy(words.data(), tex.data(), tex.size() * 4);
  gs.WriteImageData(words.data(), words.size());
  // TEX0: 256 x 256 CT32, TCC, modulate; TEX1: bilinear; blend by source alpha.
  gs.WriteRegister(TEX0_1, 0x3000 | 4ull << 14 | 8ull << 26 | 8ull << 30 | 1ull << 34);
  gs.WriteRegister(TEX1_1, 1 | 1 << 5);
  gs.WriteRegister(ALPHA_1, 0x44);
  gs.WriteRegister(PRIM, 6 | 1 << 4 | 1 << 6 | 1 << 8);
  for (auto _ : state) {
    gs.WriteRegister(RGBAQ, 0x80808080);
    gs.WriteRegister(UV, 0);
    gs.WriteRegister(XYZ2, Xy(0, 0));
    gs.WriteRegister(UV, (256 * 16) | (256ull * 16) << 16);
    gs.WriteRegister(XYZ2, Xy(640, 224));
  }
  state.SetItemsProcessed(state.iterations() * 640 * 224);
}
BENCHMARK(BM_GsBilinearBlendedSprite);

// Two Gouraud triangles over the whole screen with a depth test and writes.
void BM_GsGouraudTriangles(benchmark::State& state) {
  Gs gs;
  Setup(gs);
  gs.WriteRegister(ZBUF_1, 0x100 | 1ull << 24);
  gs.WriteRegister(TEST_1, 0x50000);  // GEQUAL
  gs.WriteRegister(PRIM, 4 | 1 << 3);
  uint64_t z = 0;
  for (auto _ : state) {
    ++z;
    gs.WriteRegister(RGBAQ, 0x800000FF);
    gs.WriteRegister(XYZ2, Xy(0, 0, z));
    gs.WriteRegister(RGBAQ, 0x8000FF00);
    gs.WriteRegister(XYZ2, Xy(640, 0, z + 100));
    gs.WriteRegister(RGBAQ, 0x80FF0000);
    gs.WriteRegister(XYZ2, Xy(0, 224, z + 50));
    gs.WriteRegister(RGBAQ, 0x80FFFFFF);
    gs.WriteRegister(XYZ2, Xy(640, 224, z + 150));
  }
  state.SetItemsProcessed(state.iterations() * 640 * 224);
}
BENCHMARK(BM_GsGouraudTriangles);

// Many small textured triangles, as a mesh gives them (8-pixel triangles).
void BM_GsSmallTexturedTriangles(benchmark::State& state) {
  Gs gs;
  Setup(gs);
  gs.WriteRegister(TEX0_1, 0x3000 | 4ull << 14 | 8ull << 26 | 8ull << 30 | 1ull << 34);
  gs.WriteRegister(PRIM, 3 | 1 << 3 | 1 << 4 | 1 << 8);
  int64_t pixels = 0;
  for (auto _ : state) {
    for (uint64_t y = 0; y < 224; y += 4)
      for (uint64_t x = 0; x < 640; x += 4) {
        gs.WriteRegister(RGBAQ, 0x80808080);
        gs.WriteRegister(UV, 0);
        gs.WriteRegister(XYZ2, Xy(x, y));
        gs.WriteRegister(UV, 64);
        gs.WriteRegister(XYZ2, Xy(x + 4, y));
        gs.WriteRegister(UV, 64ull << 16);
        gs.WriteRegister(XYZ2, Xy(x, y + 4));
      }
    pixels += 160 * 56 * 10;
  }
  state.SetItemsProcessed(pixels);
}
BENCHMARK(BM_GsSmallTexturedTriangles);

}  // namespace
