// A picture's clear: a full-screen flat sprite over a 32-bit frame and a
// 24-bit depth buffer it writes (depth ALWAYS), as the game clears both
// before each picture. Its whole pages go as runs of words; the 24-bit
// depth's keep each word's top byte, so they are read as well. Items are
// pixels of the screen (each written in both buffers).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/gs/gs.h"
#include "platform/gs/gsmem.h"

namespace {

using platform::gs::Gs;

constexpr uint64_t kOfx = 1728, kOfy = 1936;

uint64_t Xyz(uint64_t px, uint64_t py, uint64_t z) {
  return ((kOfx + px) * 16) | ((kOfy + py) * 16) << 16 | z << 32;
}

void BM_GsClearWithDepth24(benchmark::State& state) {
  Gs gs;
  gs.SetThreads(1);
  gs.WriteRegister(platform::gs::FRAME_1, 0 | 10ull << 16);
  gs.WriteRegister(platform::gs::ZBUF_1, 0x100 | 1ull << 24);  // PSMZ24 from page 0x100, written
  gs.WriteRegister(platform::gs::XYOFFSET_1, (kOfx * 16) | (kOfy * 16) << 32);
  gs.WriteRegister(platform::gs::SCISSOR_1, 639ull << 16 | 447ull << 48);
  gs.WriteRegister(platform::gs::TEST_1, 0x30000);  // depth ALWAYS
  gs.WriteRegister(platform::gs::PRIM, 6);
  uint64_t c = 0;
  for (auto _ : state) {
    ++c;
    gs.WriteRegister(platform::gs::RGBAQ, 0x80000000 | (c & 0xFF));
    gs.WriteRegister(platform::gs::XYZ2, Xyz(0, 0, c & 0xFFFFFF));
    gs.WriteRegister(platform::gs::XYZ2, Xyz(640, 448, c & 0xFFFFFF));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * 640 * 448));
}
BENCHMARK(BM_GsClearWithDepth24);

}  // namespace
