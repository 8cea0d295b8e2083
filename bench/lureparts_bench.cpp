// One lure step with every appended part and the preview: a spinner bait
// (two blades, a propeller-like spin, the preview's blade motions and
// lines), a popper (treble and dressed tail) and a Carolina-rigged grub
// (sinker, beads, swivel, hook and four preview lines), retrieved along a
// seeded path, its effects building their models from the shared common
// chunk as they do in a scene.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "lib/lurechunks.h"
#include "lib/lurepartscene.h"
#include "seededwalk_bench.h"
#include "system/heap.h"

namespace {

void BM_LurePartStep(benchmark::State& state) {
  const auto model = static_cast<unsigned int>(state.range(0));
  Heap::Clear();
  {
    tools::LurePartScene scene(model, tools::LureChunkFile(static_cast<int>(model)), true);
    if (!scene.ok()) {
      state.SkipWithError("no lure");
      return;
    }
    benchsupport::SeededWalk walk(0x13579BDu);
    unsigned int frame = 0;
    for (auto _ : state) {
      const float x = walk.Next() * 0.6f, y = walk.Next() * 0.05f, z = walk.Next() * 0.6f;
      scene.Step(POINT3D(x, y, z), (frame / 40) % 2, frame % 50 == 0);
      ++frame;
    }
    state.counters["steps/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  }
  Heap::Clear();
}
// Spinner bait, popper, Carolina-rigged grub.
BENCHMARK(BM_LurePartStep)->Arg(16)->Arg(0)->Arg(35);

}  // namespace
