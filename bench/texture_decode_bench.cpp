// Texture decodes as the game makes them: a large texture whose memory was
// last touched long before (its lines out of the first two cache levels),
// decoded again in the part one primitive samples. The gs_bench decodes
// find their 256 x 256 texture in the cache every time; these find what a
// frame read back as a texture, or a large indexed texture sent again,
// finds: memory behind the caches, walked in the blocks' order. Each
// iteration takes the local memory (every picture then stale), evicts the
// caches nearest the core from a scratch buffer outside the timing, and
// draws an 8 x 8 sprite whose UV spans the area, so the decode is most of
// the time. Items are texels of the area.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/gs/gs.h"
#include "platform/gs/gsmem.h"

namespace {

using platform::gs::Gs;

constexpr uint64_t kOfx = 1728, kOfy = 1936;

uint64_t Xy(uint64_t px, uint64_t py) { return ((kOfx + px) * 16) | ((kOfy + py) * 16) << 16; }

// psm at block 0x1000, 1024 x 1024 (log2 10), buffer width bw (in 64
// texels), 8-bit ones through a 32-bit CLUT at 0x3F00; an area of w x h
// texels sampled nearest from (0, 0).
void RunLargeDecode(benchmark::State& state, uint64_t psm, uint64_t bw, uint64_t w, uint64_t h) {
  Gs gs;
  gs.SetThreads(1);
  gs.WriteRegister(platform::gs::FRAME_1, 0 | 10ull << 16);
  gs.WriteRegister(platform::gs::XYOFFSET_1, (kOfx * 16) | (kOfy * 16) << 32);
  gs.WriteRegister(platform::gs::SCISSOR_1, 639ull << 16 | 447ull << 48);
  gs.WriteRegister(platform::gs::TEST_1, 0x30000);
  auto* mem = reinterpret_cast<uint32_t*>(gs.LocalMemory());
  for (uint32_t i = 0; i < Gs::kLocalMemoryBytes / 4; ++i) mem[i] = i * 2654435761u;
  gs.WriteRegister(platform::gs::TEX0_1, 0x1000 | bw << 14 | psm << 20 | 10ull << 26 | 10ull << 30 | 1ull << 34 | 0x3F00ull << 37 |
                               1ull << 61);
  gs.WriteRegister(platform::gs::PRIM, 6 | 1 << 4 | 1 << 8);
  std::vector<uint64_t> scratch(4u << 20 >> 3);  // 4 MiB: more than the two caches nearest a core
  uint64_t sink = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (uint64_t& s : scratch) s += sink;
    sink += scratch[sink % scratch.size()] & 1;
    gs.LocalMemory();  // every block counts as written
    state.ResumeTiming();
    gs.WriteRegister(platform::gs::RGBAQ, 0x80808080);
    gs.WriteRegister(platform::gs::UV, 0);
    gs.WriteRegister(platform::gs::XYZ2, Xy(0, 0));
    gs.WriteRegister(platform::gs::UV, (w * 16) | (h * 16) << 16);
    gs.WriteRegister(platform::gs::XYZ2, Xy(8, 8));
  }
  benchmark::DoNotOptimize(sink);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * w * h));
}

// The frame read back as a texture: 32-bit, 512 wide, 512 x 448 of it.
void BM_GsFrameTextureDecode(benchmark::State& state) { RunLargeDecode(state, platform::gs::PSMCT32, 8, 512, 448); }
// An 8-bit texture 512 x 256 through its CLUT.
void BM_GsLargeIndexedDecode8(benchmark::State& state) { RunLargeDecode(state, platform::gs::PSMT8, 8, 512, 256); }
BENCHMARK(BM_GsFrameTextureDecode);
BENCHMARK(BM_GsLargeIndexedDecode8);

}  // namespace
