// Frame steps of the lure operator per second, one benchmark per rig, on
// the sample lake: a seeded walk of pulls, pauses and twitches so that the
// translation, the rotation, the motion choice, the lake bed and the line
// hand-over all run. And the fishing line's curve: coefficients and arc
// length per update, as every line does every frame.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "lib/lurestepworld.h"
#include "stage/union/classes/bezier.h"
#include "seededwalk_bench.h"
#include "system/heap.h"

namespace {

struct RigCase {
  LURE_KIND lure;
  RIG_KIND rig;
};
const RigCase kRigCases[] = {
    {LK_SUSPEND_MINNOW_N, RK_UNWEIGHTED_RIG}, {LK_GRUB_N, RK_JIGHEAD_RIG},   {LK_GRUB_N, RK_TEXAS_RIG},
    {LK_GRUB_N, RK_CAROLINA_RIG},            {LK_GRUB_N, RK_SPRIT_SHOT_RIG}, {LK_GRUB_N, RK_DROP_SHOT_RIG},
};

void BM_LureFrameStep(benchmark::State& state) {
  const RigCase& c = kRigCases[state.range(0)];
  Heap::Clear();
  {
    tools::LureStepWorld world(c.lure, c.rig, POINT3D(300.0f, 10.0f, 300.0f));
    if (!world.ok()) {
      state.SkipWithError("no lure world");
      return;
    }
    benchsupport::SeededWalk walk(0x13579BDu);
    for (auto _ : state) {
      const uint32_t r = walk.NextBits();
      const bool pulling = (r & 0xF) < 10;
      const POINT3D pull = pulling ? POINT3D(0.0f, 0.0f, 0.25f, 1.0f) : POINT3D();
      float length = world.lineLength() - (pulling ? 0.2f : 0.0f);
      if (length < 5.0f) length = 40.0f;  // cast again, farther out
      world.Frame(pull, (r & 0x3F0) == 0, length);
      benchmark::DoNotOptimize(world.lure()->m_fLureAppealValue);
    }
    state.counters["steps/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  }
  Heap::Clear();
}
BENCHMARK(BM_LureFrameStep)->DenseRange(0, 5)->ArgName("rig");

void BM_BezierUpdateAndLength(benchmark::State& state) {
  Heap::Clear();
  Bezier* b = Bezier::Create();
  float sag = 0.0f;
  for (auto _ : state) {
    sag = sag > 10.0f ? 0.0f : sag + 0.01f;
    b->SetPoint(Bezier::START_POINT, POINT3D(0.0f, 20.0f, 0.0f, 1.0f));
    b->SetPoint(Bezier::CONTROL_POINT1, POINT3D(0.0f, 10.0f - sag, 10.0f, 1.0f));
    b->SetPoint(Bezier::CONTROL_POINT2, POINT3D(0.0f, 5.0f - sag, 20.0f, 1.0f));
    b->SetPoint(Bezier::END_POINT, POINT3D(0.0f, -2.0f, 30.0f, 1.0f));
    b->UpdateParamater();
    benchmark::DoNotOptimize(b->GetAllLength());
  }
  Bezier::Destroy(b);
  Heap::Clear();
}
BENCHMARK(BM_BezierUpdateAndLength);

}  // namespace
