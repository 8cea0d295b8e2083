// Frames per second of the headless stage loop: the whole engine booted from
// the sample disc (in memory) running the default tour of stand-in scenes
// for 240 pictures (eight stages), stage changes with their overlay loads
// included. The game needs 30 pictures per second; the "x30fps" counter
// says how many times that the loop manages. One run takes the pictures
// alone (what a frame costs the engine and the chip), the other also reads
// each presented picture out of the chip and hashes it, as the executable
// does.
//
// Stage changes per second: the whole default tour from power-on with every
// stand-in scene cut to one picture, so that the time goes to what a stage
// change costs (the stage's engine state built and torn down, its overlays
// loaded, the heaps emptied; the boot and the shared data once a tour). The
// debug select at the tour's end is chosen away by its pad (L1 and down,
// then circle). One iteration is one whole tour; "stages/s" counts visits.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstring>
#include <memory>
#include <string>

#include "poweron_bench.h"
#include "platform/clock.h"
#include "platform/disc/disc.h"
#include "platform/disc/discimage.h"
#include "platform/gs/gs.h"
#include "platform/iop.h"
#include "platform/kernel.h"
#include "platform/pads/pads.h"
#include "platform/sound/sounddriver.h"
#include "sound/src/sdinterface.h"
#include "stage/overlayregistry.h"
#include "stage/stage/standinsceneproc.h"
#include "stage/stage/tour.h"
#include "stage/union/classes/unionchunkload.h"
#include "system/cdvd.h"
#include "system/core.h"
#include "system/filebindermanager.h"
#include "system/heap.h"
#include "system/interrupt.h"
#include "system/stagemanager.h"
#include "system/unionresource.h"

namespace {

constexpr int kFrames = 240;

struct BenchRun {
  benchmark::State* state = nullptr;
  bool readPictures = false;
  uint64_t sink = 0;
};
BenchRun g_bench;

// Reads the displayed picture out of the chip and folds it into the sink,
// as the executable hashes every presented picture.
// Read a row at a time, as the executable reads what it presents.
void HashDisplayedPicture() {
  uint64_t h = g_bench.sink;
  std::size_t rowBytes = 0;
  platform::gs::TheGs().DisplayRows([&](int width, int) { rowBytes = static_cast<std::size_t>(width) * 4; },
                                    [&](int, const uint8_t* rgba) {
                                      for (std::size_t i = 0; i + 8 <= rowBytes; i += 8) {
                                        uint64_t w;
                                        std::memcpy(&w, rgba + i, 8);
                                        h = (h ^ w) * 0x9E3779B97F4A7C15ull;
                                      }
                                    });
  g_bench.sink = h;
}

void OnFrame(uint32_t, void*) {
  if (g_bench.readPictures) {
    HashDisplayedPicture();
  }
  // The first call starts the clock; the last ends the run after its stage.
  if (!g_bench.state->KeepRunning()) {
    StageManager::Instance()->RequestExit();
  }
}

void PowerOnWithSampleDisc(int pictures = StandInSceneProc::kDefaultPictures) {
  benchsupport::PowerOnWithSampleDisc(UNIONCHUNKLOAD_STAGE);
  StandInSceneProc::SetPictures(pictures);
  Tour::Select(TOUR_DEFAULT);  // each run from the tour's start
}

void RunStageLoop(benchmark::State& state, bool readPictures) {
  PowerOnWithSampleDisc();
  g_bench = BenchRun{&state, readPictures, 0};
  SetFrameHook(OnFrame, nullptr);
  RunEngine();
  SetFrameHook(nullptr, nullptr);
  benchmark::DoNotOptimize(g_bench.sink);
  const double frames = static_cast<double>(state.iterations());
  state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
  state.counters["x30fps"] = benchmark::Counter(frames / 30.0, benchmark::Counter::kIsRate);
}

void BM_StageLoop(benchmark::State& state) { RunStageLoop(state, false); }
void BM_StageLoopReadingPictures(benchmark::State& state) { RunStageLoop(state, true); }

int g_nStages = 0;
int g_nSelectFrames = -1;

void OnStageEnter(STAGE_NO no, void*) {
  ++g_nStages;
  g_nSelectFrames = no == DEBUGSELECT_STAGE ? 0 : -1;
}

void OnSelectFrame(uint32_t, void*) {
  if (g_nSelectFrames < 0) return;
  platform::PadInputs in;
  in.buttons = platform::kPadL1 | platform::kPadDown;
  if (++g_nSelectFrames >= 3) in.buttons |= platform::kPadCircle;
  platform::Pads::Instance().SetInputs(0, 0, in);
}

void BM_StageChanges(benchmark::State& state) {
  int64_t stages = 0;
  for (auto _ : state) {
    PowerOnWithSampleDisc(1);
    g_nStages = 0;
    StageManager::Instance()->SetEnterHook(OnStageEnter, nullptr);
    SetFrameHook(OnSelectFrame, nullptr);
    RunEngine();
    stages += g_nStages;
  }
  SetFrameHook(nullptr, nullptr);
  StageManager::Instance()->SetEnterHook(nullptr, nullptr);
  state.counters["stages/s"] = benchmark::Counter(static_cast<double>(stages), benchmark::Counter::kIsRate);
  state.counters["stages"] =
      benchmark::Counter(static_cast<double>(stages) / static_cast<double>(state.iterations()));
}

// The whole tour as the main job plays it: the default tour's pad script
// (the opening demo, the menus, the tournament with its catch, the tour's
// other stages, EXITAPP in the debug select), with every presented picture
// read out and hashed as the executable does, from power-on to the end.
// "x_real_time" says how many times faster than the console (59.94 blanks a
// second) the tour ran in CPU time; one thread. A run with no card: the
// tour's card screens find none. "peak-rss-MB" and "peak-rss-MiB" are the
// process's peak resident memory: the main job's when the benchmark runs
// alone (--benchmark_filter=BM_WholeTour), plus the sample disc it builds in
// memory.
constexpr uint32_t kTourFrameCap = 6000;  // a tour that lost its way ends here
uint32_t g_tourFrames = 0;

void OnTourFrame(uint32_t, void*) {
  HashDisplayedPicture();
  if (++g_tourFrames >= kTourFrameCap) StageManager::Instance()->RequestExit();
}

void BM_WholeTour(benchmark::State& state) {
  uint64_t blanks = 0, frames = 0;
  for (auto _ : state) {
    PowerOnWithSampleDisc();
    std::string error;
    if (!platform::Pads::Instance().LoadScript(ENGINE_SOURCE_DIR "/tests/data/replays/default_tour.pads", &error)) {
      state.SkipWithError(error.c_str());
      break;
    }
    g_tourFrames = 0;
    const uint64_t before = platform::Clock::Blanks();
    SetFrameHook(OnTourFrame, nullptr);
    RunEngine();
    SetFrameHook(nullptr, nullptr);
    blanks += platform::Clock::Blanks() - before;
    frames += g_tourFrames;
  }
  benchmark::DoNotOptimize(g_bench.sink);
  const double seconds = static_cast<double>(blanks) / 59.94;
  state.counters["x_real_time"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames) / static_cast<double>(state.iterations()));
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // ru_maxrss is in KiB; the goal is in MB (10^6 bytes), so both are given.
  const double peakBytes = static_cast<double>(usage.ru_maxrss) * 1024.0;
  state.counters["peak-rss-MiB"] = benchmark::Counter(peakBytes / (1024.0 * 1024.0));
  state.counters["peak-rss-MB"] = benchmark::Counter(peakBytes / 1e6);
}

// A fixed number of frames: the engine runs once per benchmark, from boot.
BENCHMARK(BM_StageLoop)->Iterations(kFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageLoopReadingPictures)->Iterations(kFrames)->Unit(benchmark::kMillisecond);
// Whole tours from boot.
BENCHMARK(BM_StageChanges)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeTour)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
