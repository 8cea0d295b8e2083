// The rod's bend: one stick reading posed as the blend of the two bend
// motions (two poses and their quaternion blend over the rod's joints),
// then the rod-tip point through the hierarchy's matrices.
#include <benchmark/benchmark.h>

#include "lib/anglerscene.h"
#include "stage/union/human/humanproc.h"
#include "stage/union/human/process/rodreelproc.h"

namespace {

void BM_RodBendAndTip(benchmark::State& state) {
  tools::AnglerScene scene;
  if (!scene.LoadRows(0)) {
    state.SkipWithError("rows did not load");
    return;
  }
  scene.Make(0, 0, false);
  RodReelProc* r = scene.rod();
  r->SetMotion(HUMAN_BLEND_BLOCK1, 26, 0);
  float x = 0.0f;
  for (auto _ : state) {
    x = x > 1.0f ? -1.0f : x + 0.05f;
    r->RodAction(x, 0.6f - 0.5f * x);
    r->CalcRodPointPos(0);
    benchmark::DoNotOptimize(r->GetRodPointPos());
  }
}
BENCHMARK(BM_RodBendAndTip);

}  // namespace
