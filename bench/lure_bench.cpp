// Lure frames per second on the sample lake: one frame is a move and the
// lure's collision check (the outline's sweep, the rebound, the slide and its
// second sweep when it touches the bed). A seeded walk that keeps sinking
// onto the bed, so most frames touch it.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "lib/lureworld.h"
#include "seededwalk_bench.h"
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
    benchsupport::SeededWalk walk(0x2468ACEu);
    int hits = 0;
    for (auto _ : state) {
      world.Step(POINT3D(walk.Next(), walk.Next() - 0.3f, walk.Next()));
      hits += world.lure()->m_bHitAtari;
    }
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["touching"] = static_cast<double>(hits) / static_cast<double>(state.iterations());
  }
  Heap::Clear();
}
BENCHMARK(BM_LureFrameOnTheLake);

}  // namespace
