// The angler per frame: one frame of the man reeling (the command and step
// rules, four body channels and the face through their scripts, the rod),
// and the drawing of his frames (matrix and entry walks, then every
// entered part's packets into the display list).
#include <benchmark/benchmark.h>

#include "lib/anglerscene.h"
#include "stage/union/human/humanproc.h"

namespace {

void BM_AnglerFrame(benchmark::State& state) {
  tools::AnglerScene scene;
  if (!scene.LoadRows(0)) {
    state.SkipWithError("rows did not load");
    return;
  }
  HumanProc* h = scene.Make(0, 3);
  h->m_nHumanStep = HUMAN_ACTION_LOOP;
  float x = 0.0f;
  for (auto _ : state) {
    x = x > 1.0f ? -1.0f : x + 0.05f;
    h->Reeling(x, 0.5f * x, true);
    scene.Frame();
  }
}
BENCHMARK(BM_AnglerFrame);

void BM_AnglerDraw(benchmark::State& state) {
  tools::AnglerScene scene;
  if (!scene.LoadRows(4)) {
    state.SkipWithError("rows did not load");
    return;
  }
  scene.Make(4, 3);
  scene.Frame();
  for (auto _ : state) {
    scene.Frame();
    benchmark::DoNotOptimize(scene.Draw());
  }
}
BENCHMARK(BM_AnglerDraw);

}  // namespace
