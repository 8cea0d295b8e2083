// Pictures per second of the tournament's fishing scene with eight fish,
// the whole engine booted from the sample disc (in memory) straight into
// the tournament stage. The clock starts once the scene plays (its files
// loaded, the lake, fish and angler built) and the lure is in the water.
// "Rendered" is the engine's whole frame (the process walk, the display
// list, the chip drawing it, the flip); "logic" is the process walk alone
// (the lure's road, the fish bodies and minds, the angler, the cameras,
// the weather and the water), repeated on the built scene. The game needs
// 30 pictures per second; "x30fps" says how many times that each manages,
// "heap-peak-KiB" the engine heap's peak over the stage, and (one thread)
// "pixels" the pixels drawn a picture, "pixels_per_s" their rate in CPU
// time (bench_main prints it as ns a pixel); (threaded) "queue-draws" the
// times a picture a drawing queue was handed over or waited for, "qd-*"
// those by cause (Gs::QueueDraws; "qd-behind" a queue handed over early for
// a texture decoded behind it on every thread, "qd-in-bands" for one decoded
// band by band, "qd-in-band" for a small one its band's thread does at the
// band's end; "qd-marker" small decodes recorded in their band's stream
// instead, no hand-over, and left out of "queue-draws"), "queue-waits"
// those that waited. "Rendered" draws
// on the game's thread alone and is timed in CPU time; "RenderedThreaded"
// draws over as many threads as the machine has cores (the executable's
// default) and is timed in wall time, since the drawing threads' CPU time is
// not the game's. "RenderedThreaded" runs the program's DMA as the program
// does; "ThreadedPortPipeOn" and "...Off" turn the port pipe (the chip's
// side of each large chain on a thread of its own, Dma::SetPortPipe) on
// and off, and "ThreadedPortPipeAlternating" switches between the two every
// picture and gives each its own game's-thread CPU and wall time a picture
// ("on-" and "off-"): the pipe's gain measured inside one run. With the
// pipe on, "pipe-*" count what a picture put through it: its sends, records,
// KiB, the producer's sleeps for room ("full-waits"), the drains that
// waited for the chip's side, the consumer's sleeps and the wakes the
// game's thread gave it.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <string>
#include <thread>

#include "platform/gs/dma.h"
#include "platform/gs/gs.h"
#include "platform/gs/portpipe.h"
#include "poweron_bench.h"
#include "platform/pads/pads.h"
#include "stage/stage/tour.h"
#include "stage/tournament/process/fishingsceneproc.h"
#include "system/core.h"
#include "system/heap.h"
#include "system/process.h"
#include "system/stagemanager.h"

namespace {

constexpr int kPictures = 120;
constexpr int kFish = 8;
constexpr int kQueueDrawCauses = static_cast<int>(platform::gs::Gs::QueueDraw::kCount);

// The chip's counts are read once the sends before have reached it: with
// the pipe on, a send returns before its chip's side ends.
void QueueDrawsNow(uint64_t* out) {
  const platform::gs::Gs& chip = platform::gs::SettledGs();
  for (int i = 0; i < kQueueDrawCauses; ++i) out[i] = chip.QueueDraws(static_cast<platform::gs::Gs::QueueDraw>(i));
}

struct Run {
  benchmark::State* state = nullptr;
  bool logicOnly = false;
  bool done = false;
  // The chip's span pixels when the timed pictures began (the first
  // KeepRunning) and when they ended, for the cost a pixel drawn.
  bool started = false;
  uint64_t pixelsFrom = 0, pixelsTo = 0;
  // The same for the queue's draws by cause (several threads only).
  uint64_t drawsFrom[kQueueDrawCauses] = {}, drawsTo[kQueueDrawCauses] = {};
  // The port pipe's counts likewise, and the sends it took.
  platform::gs::PortPipe::Counts pipeFrom, pipeTo;
  uint64_t pipedFrom = 0, pipedTo = 0;
  // Alternating: the pipe switched every picture, and each mode's time.
  bool alternate = false;
  double lastCpu = 0, lastWall = 0;
  double cpu[2] = {}, wall[2] = {};
  int pictures[2] = {};
};
Run g_run;

platform::gs::PortPipe::Counts PipeCounts() {
  platform::gs::TheDma().Settle();
  const platform::gs::PortPipe* pipe = platform::gs::TheDma().pipe();
  return pipe != nullptr ? pipe->counts() : platform::gs::PortPipe::Counts{};
}

double Seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// In the alternating run: charges the picture just ended to the mode it
// ran in, and switches. A piped picture's chip's side is waited for in its
// own time, so that the next picture runs without it.
void Alternate() {
  platform::gs::Dma& dma = platform::gs::TheDma();
  dma.Settle();
  const double cpu = Seconds(CLOCK_THREAD_CPUTIME_ID), wall = Seconds(CLOCK_MONOTONIC);
  if (g_run.started) {
    const int mode = dma.PortPipeOn() ? 1 : 0;
    g_run.cpu[mode] += cpu - g_run.lastCpu;
    g_run.wall[mode] += wall - g_run.lastWall;
    ++g_run.pictures[mode];
  }
  dma.SetPortPipe(!dma.PortPipeOn());
  g_run.lastCpu = cpu;
  g_run.lastWall = wall;
}

FishingSceneProc* Scene() {
  Process* root = Process::GetRootProcess();
  for (Process* p = root != nullptr ? root->GetChild() : nullptr; p != nullptr; p = p->GetNextSibling()) {
    if (auto* s = dynamic_cast<FishingSceneProc*>(p)) return s;
  }
  return nullptr;
}

void OnFrame(uint32_t, void*) {
  FishingSceneProc* s = Scene();
  platform::PadInputs in;
  // Cast as soon as the scene plays; then time the lure in the water.
  if (s != nullptr && s->GetStep() == FishingSceneProc::STEP_PLAY && s->GetRoad() == FishingSceneProc::ROAD_HOLD) {
    in.buttons = platform::kPadCircle;
  }
  platform::Pads::Instance().SetInputs(0, 0, in);
  if (g_run.done || s == nullptr || s->GetRoad() != FishingSceneProc::ROAD_WATER) return;
  if (g_run.logicOnly) {
    for (auto _ : *g_run.state) Process::TranslateMessage();
    g_run.done = true;
  } else {
    if (g_run.alternate) Alternate();
    if (!g_run.started) {
      g_run.pixelsFrom = platform::gs::SettledGs().SpanPixels();
      QueueDrawsNow(g_run.drawsFrom);
      g_run.pipeFrom = PipeCounts();
      g_run.pipedFrom = platform::gs::TheDma().PipedSends();
    }
    g_run.started = true;
    if (!g_run.state->KeepRunning()) {
      g_run.done = true;
      g_run.pixelsTo = platform::gs::SettledGs().SpanPixels();
      QueueDrawsNow(g_run.drawsTo);
      g_run.pipeTo = PipeCounts();
      g_run.pipedTo = platform::gs::TheDma().PipedSends();
    }
  }
  if (g_run.done) StageManager::Instance()->RequestExit();
}

void PowerOnIntoTheTournament() {
  benchsupport::PowerOnWithSampleDisc(TOURNAMENT_STAGE);
  static const STAGE_NO tour[] = {TOURNAMENT_STAGE, EXITAPP_STAGE};
  Tour::SelectList(tour, 2);
  // Long enough that the run ends by the benchmark, not by the scene.
  FishingSceneProc::SetPictures(100000);
  FishingSceneProc::SetFishCount(kFish);
}

void RunScene(benchmark::State& state, bool logicOnly, bool alternate = false) {
  PowerOnIntoTheTournament();
  g_run = Run{};
  g_run.state = &state;
  g_run.logicOnly = logicOnly;
  g_run.alternate = alternate;
  SetFrameHook(OnFrame, nullptr);
  RunEngine();
  SetFrameHook(nullptr, nullptr);
  FishingSceneProc::SetPictures(0);
  FishingSceneProc::SetFishCount(FishingSceneProc::kFishNum);
  const double pictures = static_cast<double>(state.iterations());
  state.counters["fps"] = benchmark::Counter(pictures, benchmark::Counter::kIsRate);
  state.counters["x30fps"] = benchmark::Counter(pictures / 30.0, benchmark::Counter::kIsRate);
  // The engine heap's peak over the tournament stage: the scene's share of
  // the main job's peak memory (its summary line's heap-high-water).
  state.counters["heap-peak-KiB"] = benchmark::Counter(static_cast<double>(Heap::HighWater()) / 1024.0);
  // Pixels drawn a picture, and CPU ns a pixel (drawing and everything else
  // the frame does: the "pixels of a tournament frame"). Counted
  // only when the chip draws on one thread.
  if (!logicOnly && g_run.pixelsTo > g_run.pixelsFrom) {
    const double drawn = static_cast<double>(g_run.pixelsTo - g_run.pixelsFrom);
    state.counters["pixels"] = benchmark::Counter(drawn / pictures);
    state.counters["pixels_per_s"] = benchmark::Counter(drawn, benchmark::Counter::kIsRate);
  }
}

void BM_FishingSceneRendered(benchmark::State& state) { RunScene(state, false); }
// The queue's draws a picture, in all ("queue-draws") and by cause.
void ReportQueueDraws(benchmark::State& state) {
  static const char* const kNames[kQueueDrawCauses] = {"overlap", "alone",   "full",    "clut",  "transfer",
                                                       "texture", "tex-slots", "display", "other", "behind", "in-band",
                                                       "in-bands", "marker"};
  const double pictures = static_cast<double>(state.iterations());
  double all = 0;
  for (int i = 0; i < kQueueDrawCauses; ++i) {
    const double n = static_cast<double>(g_run.drawsTo[i] - g_run.drawsFrom[i]);
    // A marker ends no queue and waits for nothing.
    if (i != static_cast<int>(platform::gs::Gs::QueueDraw::kDecodeMarker)) all += n;
    if (n != 0) state.counters[std::string("qd-") + kNames[i]] = benchmark::Counter(n / pictures);
  }
  state.counters["queue-draws"] = benchmark::Counter(all / pictures);
  // Those the game's thread waited for everything queued in: all but the
  // hand-overs of a long queue, of one a primitive overlaps and of one a
  // texture is decoded behind.
  const auto handOvers = [](platform::gs::Gs::QueueDraw c) {
    return static_cast<double>(g_run.drawsTo[static_cast<int>(c)] - g_run.drawsFrom[static_cast<int>(c)]);
  };
  state.counters["queue-waits"] = benchmark::Counter(
      (all - handOvers(platform::gs::Gs::QueueDraw::kFull) - handOvers(platform::gs::Gs::QueueDraw::kOverlap) -
       handOvers(platform::gs::Gs::QueueDraw::kDecodeBehind) - handOvers(platform::gs::Gs::QueueDraw::kDecodeInBand) -
       handOvers(platform::gs::Gs::QueueDraw::kDecodeInBands)) /
      pictures);
}
void ReportPipe(benchmark::State& state) {
  const double pictures = static_cast<double>(state.iterations());
  const platform::gs::PortPipe::Counts& a = g_run.pipeFrom;
  const platform::gs::PortPipe::Counts& b = g_run.pipeTo;
  if (b.records == a.records) return;
  const auto per = [pictures](uint64_t from, uint64_t to) {
    return benchmark::Counter(static_cast<double>(to - from) / pictures);
  };
  state.counters["pipe-sends"] = per(g_run.pipedFrom, g_run.pipedTo);
  state.counters["pipe-records"] = per(a.records, b.records);
  state.counters["pipe-KiB"] = benchmark::Counter(static_cast<double>(b.words - a.words) * 8 / 1024 / pictures);
  state.counters["pipe-full-waits"] = per(a.producerWaits, b.producerWaits);
  state.counters["pipe-drains"] = per(a.drains, b.drains);
  state.counters["pipe-drain-waits"] = per(a.drainWaits, b.drainWaits);
  state.counters["pipe-sleeps"] = per(a.consumerSleeps, b.consumerSleeps);
  state.counters["pipe-wakes"] = per(a.wakes, b.wakes);
}
// pipe: 0 off, 1 on, -1 as the program's DMA has it.
void RunThreaded(benchmark::State& state, int pipe, bool alternate) {
  platform::gs::SettledGs().SetThreads(static_cast<int>(std::max(1u, std::thread::hardware_concurrency())));
  platform::gs::Dma& dma = platform::gs::TheDma();
  const bool programs = dma.PortPipeOn();
  if (pipe >= 0) dma.SetPortPipe(pipe == 1);
  RunScene(state, false, alternate);
  dma.Settle();
  dma.SetPortPipe(programs);
  ReportQueueDraws(state);
  ReportPipe(state);
  state.counters["threads"] = platform::gs::SettledGs().Threads();
  if (alternate) {
    for (int mode = 0; mode < 2; ++mode) {
      const std::string name = mode == 1 ? "on-" : "off-";
      const double n = std::max(g_run.pictures[mode], 1);
      state.counters[name + "cpu-ms"] = benchmark::Counter(g_run.cpu[mode] * 1e3 / n);
      state.counters[name + "wall-ms"] = benchmark::Counter(g_run.wall[mode] * 1e3 / n);
    }
  }
  platform::gs::SettledGs().SetThreads(1);
}
void BM_FishingSceneRenderedThreaded(benchmark::State& state) { RunThreaded(state, -1, false); }
void BM_FishingSceneThreadedPortPipeOn(benchmark::State& state) { RunThreaded(state, 1, false); }
void BM_FishingSceneThreadedPortPipeOff(benchmark::State& state) { RunThreaded(state, 0, false); }
void BM_FishingSceneThreadedPortPipeAlternating(benchmark::State& state) { RunThreaded(state, 1, true); }
void BM_FishingSceneLogic(benchmark::State& state) { RunScene(state, true); }

BENCHMARK(BM_FishingSceneRendered)->Iterations(kPictures)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FishingSceneRenderedThreaded)->Iterations(kPictures)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FishingSceneThreadedPortPipeOn)->Iterations(kPictures)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FishingSceneThreadedPortPipeOff)->Iterations(kPictures)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FishingSceneThreadedPortPipeAlternating)
    ->Iterations(2 * kPictures)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FishingSceneLogic)->Iterations(kPictures)->Unit(benchmark::kMillisecond);

}  // namespace
