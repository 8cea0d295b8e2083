// Frames per second of the headless stage loop: the whole engine booted from
// the sample disc (in memory) running the default tour of stand-in scenes
// for 240 pictures (eight stages), stage changes with their overlay loads
// included. The game needs 30 pictures per second; the "x30fps" counter
// says how many times that the loop manages. One run takes the pictures
// alone (what a frame costs the engine and the chip), the other also reads
// each presented picture out of the chip and hashes it, as the executable
// does.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "lib/sampledisc.h"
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
#include "system/cdvd.h"
#include "system/core.h"
#include "system/filebindermanager.h"
#include "system/heap.h"
#include "system/interrupt.h"
#include "system/stagemanager.h"

namespace {

constexpr int kFrames = 240;

struct BenchRun {
  benchmark::State* state = nullptr;
  bool readPictures = false;
  uint64_t sink = 0;
};
BenchRun g_bench;

void OnFrame(uint32_t, void*) {
  if (g_bench.readPictures) {
    const platform::gs::Picture picture = platform::gs::TheGs().Display();
    uint64_t h = g_bench.sink;
    for (std::size_t i = 0; i + 8 <= picture.rgba.size(); i += 8) {
      uint64_t w;
      std::memcpy(&w, &picture.rgba[i], 8);
      h = (h ^ w) * 0x9E3779B97F4A7C15ull;
    }
    g_bench.sink = h;
  }
  // The first call starts the clock; the last ends the run after its stage.
  if (!g_bench.state->KeepRunning()) {
    StageManager::Instance()->RequestExit();
  }
}

void PowerOnWithSampleDisc() {
  platform::Kernel::Reset();
  platform::Clock::Reset();
  platform::Disc::Instance().Reset();
  platform::SoundDriver::Instance().Reset();
  platform::Pads::Instance().Reset();
  platform::Iop::Reset();
  SdInterfaceExit();
  Cdvd::ResetCDVDSemaphore();
  FileBinderManager::Instance()->Finalize();
  Heap::Clear();
  OverlayRegistry::Clear();
  StageManager::Instance()->Reset();
  Stage::SetStageNo(UNIONCHUNKLOAD_STAGE);
  StandInSceneProc::SetPictures(StandInSceneProc::kDefaultPictures);
  Tour::Select(TOUR_DEFAULT);  // each run from the tour's start
  g_nMainThreadID = -255;
  nSemaID = -255;
  nControllerTh = -255;
  s_VblankCounter = 2;
  s_bFlipEnable = false;
  nFlipPage = 0;
  auto img = std::make_unique<platform::MemoryDiscImage>();
  uint32_t lsn = 24;
  for (const tools::DiscFile& f : tools::SampleDiscFiles()) {
    img->AddFile(f.path, lsn, f.data);
    lsn += static_cast<uint32_t>((f.data.size() + 2047) / 2048);
  }
  platform::Disc::Instance().Insert(std::move(img));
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

// A fixed number of frames: the engine runs once per benchmark, from boot.
BENCHMARK(BM_StageLoop)->Iterations(kFrames)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageLoopReadingPictures)->Iterations(kFrames)->Unit(benchmark::kMillisecond);

}  // namespace
