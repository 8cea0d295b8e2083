// Lure frames per second on the sample lake: one frame is a move and the
// lure's collision check (the outline's sweep, the rebound, the slide and its
// second sweep when it touches the bed). A seeded walk that keeps sinking
// onto the bed, so most frames touch it.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "lib/lureworld.h"
#include "system/heap.h"

namespace {

void BM_LureFrameOnTheLake(benchmark::State& state) {
  Heap::Clear();
  {
    tools::LureWorld world(LK_SINKING_MINNOW_N, RK_UNWEIGHTED_RIG, POINT3D(300.0f, 10.0f, 300.0f));
    if (!world.ok()) {
      state.SkipWithError("no lure world");
      return;
    }
    uint32_t seed = 0x2468ACEu;
    auto next = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
    };
    int hits = 0;
    for (auto _ : state) {
      world.Step(POINT3D(next(), next() - 0.3f, next()));
      hits += world.lure()->m_bHitAtari;
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["touching"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
  }
  Heap::Clear();
}
BENCHMARK(BM_LureFrameOnTheLake);

}  // namespace
