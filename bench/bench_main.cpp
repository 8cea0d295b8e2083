// The benchmarks' own main: Google Benchmark's console output, then a table
// that puts each headline figure beside its reference and its goal, taken
// from the same run (so the ratio says something about this machine, not
// about the one the goals were set on). With --benchmark_repetitions=N the
// medians are used; otherwise the single run.
//
// A goal is a recorded aim, never a test gate: the table says "below goal"
// and the run still succeeds. The goals and the figures in
// docs/performance.md are for the `fastest` preset (link-time optimisation
// and profile feedback); the table's first lines name the build this binary
// is and the vector unit its spans draw with.
//
// ENGINE_BENCH_SPANS=sse2|avx2|avx512 makes the engine's chip (the one every
// scene, stage-loop and whole-tour benchmark draws with) take that unit's
// spans instead of the widest the processor has, so that one machine
// measures its lesser units side by side; every unit gives the same
// pictures. The pixel-pipeline benchmarks build chips of their own (their
// SSE2, AVX2 and AVX-512 variants force theirs), and BM_MainJob runs the
// executable, which always takes the widest.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/gs/gs.h"
#include "platform/gs/raster.h"
#include "platform/mallocsettings.h"

#ifndef ENGINE_BENCH_BUILD
#define ENGINE_BENCH_BUILD "unknown"
#endif

namespace {

// What one benchmark reported: CPU seconds per iteration (the rate counters
// are per CPU second too, so a busy machine moves them less) and counters.
struct Figure {
  double seconds = 0;
  std::map<std::string, double> counters;
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::string spans) : m_spans(std::move(spans)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      // By function and arguments: fixed iteration counts and repetitions
      // are not part of what is measured.
      std::string name = run.run_name.function_name;
      if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
      // A median replaces a single repetition, never the other way round.
      if (!median && m_median.count(name) != 0) continue;
      if (median) m_median[name] = true;
      Figure f;
      f.seconds = run.GetAdjustedCPUTime() * Multiplier(run.time_unit);
      for (const auto& [key, counter] : run.counters) f.counters[key] = counter.value;
      m_figures[name] = f;
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\nbuild: %s; spans: %s\n", ENGINE_BENCH_BUILD, m_spans.c_str());
    std::printf("%-58s %12s %12s %10s\n", "figure", "value", "goal", "");
    Rate("BM_StageLoop", "x30fps", "stage loop, times 30 pictures/s", 100, true);
    Rate("BM_StageLoopReadingPictures", "x30fps", "stage loop reading pictures, times 30/s", 0, true);
    // The rendered scenes against the 30 pictures a second the game needs:
    // drawn on the game's thread alone (CPU time), and over the machine's
    // cores (the executable's default; wall time).
    Rate("BM_FishingSceneRendered", "x30fps", "fishing scene with 8 fish rendered, one thread, x 30/s", 8, true);
    Rate("BM_FishingSceneRenderedThreaded", "x30fps", "fishing scene with 8 fish rendered, all cores, x 30/s",
         20, true);
    // A tournament frame's CPU time over the pixels it draws (the whole
    // frame's time, one thread): the cost a pixel of such a frame.
    PerItem("BM_FishingSceneRendered", "tournament frame, ns a pixel drawn, one thread", 3, "pixels_per_s");
    Rate("BM_RainyLakeFrameWithTheWeathersChildren/1", "x30fps", "rainy lake frame rendered, one thread, x 30/s", 0,
         true);
    Rate("BM_RainyLakeFrameWithTheWeathersChildren/0", "x30fps",
         "rainy lake frame rendered, all cores, x 30/s", 10, true);
    Rate("BM_WholeTour", "x_real_time", "whole tour with its pad script, times real time", 10, true);
    // The executable's own run, as a separate process: its CPU time and its
    // peak (the goal is in MB, 10^6 bytes). BM_WholeTour's process peak is
    // given beside it without a goal: it also holds the sample disc built
    // in memory and the other benchmarks' code.
    // The tour lasts 73 s of the console's time, so ten times real time is
    // 7.3 s of CPU.
    Rate("BM_MainJob", "cpu-s", "main job, CPU seconds, one thread", 7.3, false);
    Rate("BM_MainJob", "peak-rss-MB", "main job's peak resident memory, MB", 32, false);
    Rate("BM_MainJob", "peak-rss-MiB", "the same peak, MiB", 0, false);
    Rate("BM_WholeTour", "peak-rss-MB", "BM_WholeTour's process peak (disc in memory), MB", 0, false);
    // The 2D screens against the 30 pictures a second the game needs.
    Rate("BM_NameEntryPicture", "pictures_per_s", "name entry, pictures/s", 30, true);
    Rate("BM_LoadingScreenPicture", "fps", "loading screen, pictures/s", 30, true);
    // The pixel pipeline: ns a pixel (items are pixels). The reference for
    // the blended sprite is a published software rasteriser of this class
    // doing a full-screen draw at 7.6 ns a pixel.
    PerItem("BM_GsFlatSpriteFullScreen", "flat sprite 640x448, ns/pixel", 0);
    PerItem("BM_GsGouraudTriangles", "Gouraud depth-tested triangles, ns/pixel", 0);
    PerItem("BM_GsPointSampledSprite", "textured point-sampled sprite, ns/pixel", 0);
    PerItem("BM_GsFoggedTriangles", "fogged triangles, ns/pixel", 0);
    PerItem("BM_GsDepthTestedSprite", "depth-tested flat sprite, ns/pixel", 0);
    PerItem("BM_GsBilinearBlendedSprite", "textured bilinear blended sprite, ns/pixel", 4);
    PerItem("BM_GsBilinearBlendedSpriteSse2", "the same sprite, SSE2 spans forced, ns/pixel", 0);
    PerItem("BM_GsSmallTexturedTriangles", "small textured triangles, ns/pixel", 0);
    PerItem("BM_DisplayOneCircuit", "picture readout 640x448 one circuit, ns/pixel", 0);
    PerItem("BM_DisplayTwoCircuits", "picture readout 640x448 two circuits, ns/pixel", 0);
    Ratio("BM_Stage_Malloc_FreeAll", "BM_Stage_EngineHeap_FreeAll", "heap vs malloc (speed, free all)", 1.0);
    Ratio("BM_Stage_Malloc_FreeAll", "BM_Stage_EngineHeap_Clear", "heap vs malloc (speed, Clear)", 1.0);
    Ratio("BM_PlainReadOfTheSameBytes", "BM_ReadThroughArchiveAndFileLayer", "archive read vs plain read (speed)",
          0.8);
    std::fflush(stdout);
  }

 private:
  static double Multiplier(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kNanosecond: return 1e-9;
      case benchmark::kMicrosecond: return 1e-6;
      case benchmark::kMillisecond: return 1e-3;
      default: return 1.0;
    }
  }

  const Figure* Find(const char* name) const {
    auto it = m_figures.find(name);
    return it == m_figures.end() ? nullptr : &it->second;
  }

  static void Line(const char* label, double value, double goal, bool higherIsBetter) {
    if (goal <= 0) {
      std::printf("%-58s %12.3f %12s\n", label, value, "-");
      return;
    }
    bool met = higherIsBetter ? value >= goal : value <= goal;
    std::printf("%-58s %12.3f %12.3f %10s\n", label, value, goal, met ? "met" : "below goal");
  }

  void Rate(const char* name, const char* counter, const char* label, double goal, bool higher) const {
    const Figure* f = Find(name);
    if (f == nullptr) return;
    auto it = f->counters.find(counter);
    if (it == f->counters.end()) return;
    Line(label, it->second, goal, higher);
  }

  void PerItem(const char* name, const char* label, double goal, const char* rate = "items_per_second") const {
    const Figure* f = Find(name);
    if (f == nullptr) return;
    auto it = f->counters.find(rate);
    if (it == f->counters.end() || it->second <= 0) return;
    Line(label, 1e9 / it->second, goal, false);
  }

  // Speed of `subject` as a multiple of `reference`'s: reference time over
  // subject time per iteration.
  void Ratio(const char* reference, const char* subject, const char* label, double goal) const {
    const Figure* r = Find(reference);
    const Figure* s = Find(subject);
    if (r == nullptr || s == nullptr || s->seconds <= 0) return;
    Line(label, r->seconds / s->seconds, goal, true);
  }

  std::string m_spans;
  std::map<std::string, Figure> m_figures;
  std::map<std::string, bool> m_median;
};

// Applies ENGINE_BENCH_SPANS to the engine's chip and says which unit it
// draws with; empty when the variable names no unit or one the processor
// lacks.
std::string ChooseSpans() {
  using V = platform::gs::Gs::SpanVectors;
  namespace raster = platform::gs::raster;
  const char* asked = std::getenv("ENGINE_BENCH_SPANS");
  if (asked == nullptr || *asked == '\0' || std::strcmp(asked, "best") == 0) {
    return raster::CpuHasAvx512() ? "AVX-512 (the widest here)"
           : raster::CpuHasAvx2() ? "AVX2 (the widest here)"
                                  : "SSE2 (the widest here)";
  }
  struct Unit {
    const char* name;
    V v;
    const char* label;
  };
  for (const Unit& u : {Unit{"sse2", V::kSse2, "SSE2"}, Unit{"avx2", V::kAvx2, "AVX2"},
                        Unit{"avx512", V::kAvx512, "AVX-512"}}) {
    if (std::strcmp(asked, u.name) != 0) continue;
    if (!platform::gs::TheGs().SetSpanVectors(u.v)) return {};
    return std::string(u.label) + " (ENGINE_BENCH_SPANS)";
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  // The allocator as the executable sets it, so the whole tour's peak is
  // the main job's.
  platform::KeepLargeBlocksMapped();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const std::string spans = ChooseSpans();
  if (spans.empty()) {
    std::fprintf(stderr, "engine_bench: ENGINE_BENCH_SPANS=%s: not sse2, avx2, avx512 or best, or a unit this "
                 "processor lacks\n", std::getenv("ENGINE_BENCH_SPANS"));
    return 2;
  }
  RatioReporter reporter(spans);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
