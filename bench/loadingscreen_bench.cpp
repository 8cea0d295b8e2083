// Pictures per second while a loading screen shows: the whole engine booted
// from the sample disc (in memory), the shared data loaded, then the water
// tank, whose loading screen stays up for as long as the benchmark runs. The
// clock starts once the screen is in its main step (its picture file in, the
// picture laid on the rippling water under the fake-refraction program, the
// sprites and the caption moving). One picture is the engine's whole frame:
// the process walk, the display list, the chip drawing it, the flip. The
// game needs 30 pictures a second; "x30fps" says how many times that it
// manages.
#include <benchmark/benchmark.h>

#include <cstring>

#include "poweron_bench.h"
#include "stage/stage/standinsceneproc.h"
#include "stage/stage/tour.h"
#include "stage/union/process/loaddispproc.h"
#include "system/core.h"
#include "system/process.h"
#include "system/stagemanager.h"

namespace {

constexpr int kPictures = 120;

benchmark::State* g_state = nullptr;
bool g_done = false;

LoadDispProc* Screen() {
  Process* root = Process::GetRootProcess();
  for (Process* p = root != nullptr ? root->GetChild() : nullptr; p != nullptr; p = p->GetNextSibling()) {
    if (p->GetProcessName() != nullptr && std::strcmp(p->GetProcessName(), "LoadDispProc") == 0) {
      return static_cast<LoadDispProc*>(p);
    }
  }
  return nullptr;
}

void OnFrame(uint32_t, void*) {
  if (g_done || Stage::GetStageNo() != WATERTANK_STAGE) return;
  LoadDispProc* screen = Screen();
  if (screen == nullptr || screen->GetStep() != LoadDispProc::MAIN) return;
  if (!g_state->KeepRunning()) {
    g_done = true;
    StageManager::Instance()->RequestExit();
  }
}

void BM_LoadingScreenPicture(benchmark::State& state) {
  benchsupport::PowerOnWithSampleDisc(UNIONCHUNKLOAD_STAGE);
  static const STAGE_NO tour[] = {UNIONCHUNKLOAD_STAGE, WATERTANK_STAGE, EXITAPP_STAGE};
  Tour::SelectList(tour, 3);
  // Long enough that the run ends by the benchmark, not by the scene.
  StandInSceneProc::SetPictures(100000);
  g_state = &state;
  g_done = false;
  SetFrameHook(OnFrame, nullptr);
  RunEngine();
  SetFrameHook(nullptr, nullptr);
  StandInSceneProc::SetPictures(StandInSceneProc::kDefaultPictures);
  if (!g_done) {
    state.SkipWithError("the loading screen never reached its main step");
    return;
  }
  const double pictures = static_cast<double>(state.iterations());
  state.counters["fps"] = benchmark::Counter(pictures, benchmark::Counter::kIsRate);
  state.counters["x30fps"] = benchmark::Counter(pictures / 30.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LoadingScreenPicture)->Iterations(kPictures)->Unit(benchmark::kMillisecond);

}  // namespace
