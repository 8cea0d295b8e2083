// The per-frame walk of the process tree and the cost of making and
// deleting processes, over 10,000 processes.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "system/process.h"

namespace {

class BenchProcess : public Process {
 public:
  bool OnIdle() override {
    ++s_idles;
    return true;
  }
  static inline uint64_t s_idles = 0;
};

constexpr int kGroups = 100;
constexpr int kPerGroup = 99;  // 100 groups + 9,900 members = 10,000
constexpr PRIORITY kPriorities[] = {PRI_LOW, PRI_NORMAL, PRI_HIGH, PRI_BELOWNORMAL, PRI_ABOVENORMAL};

// A scene-like tree: groups under the root, members of mixed priorities
// under each group.
Process* BuildGroups(Process* groups[kGroups]) {
  Process::Init();
  for (int g = 0; g < kGroups; ++g) {
    groups[g] = new BenchProcess;
    groups[g]->Create(nullptr, PRI_NORMAL, PP_TAIL);
    for (int m = 0; m < kPerGroup; ++m) {
      Process* p = new BenchProcess;
      p->Create(groups[g], kPriorities[m % 5], (m & 1) != 0 ? PP_HEAD : PP_TAIL);
    }
  }
  return Process::GetRootProcess();
}

void BM_ProcessWalk10k(benchmark::State& state) {
  Process* groups[kGroups];
  BuildGroups(groups);
  Process::TranslateMessage();  // every OnCreate
  for (auto _ : state) {
    Process::TranslateMessage();
  }
  benchmark::DoNotOptimize(BenchProcess::s_idles);
  state.SetItemsProcessed(state.iterations() * (kGroups + kGroups * kPerGroup));
  Process::Clear();
}
BENCHMARK(BM_ProcessWalk10k);

// Create 10,000 processes, destroy the 100 groups in one walk (the dead list
// deletes each group with its members), then drop the root.
void BM_ProcessCreateDestroy10k(benchmark::State& state) {
  for (auto _ : state) {
    Process* groups[kGroups];
    BuildGroups(groups);
    for (Process* g : groups) {
      g->DestroyProcess();
    }
    Process::TranslateMessage();
    Process::Clear();
  }
  state.SetItemsProcessed(state.iterations() * (kGroups + kGroups * kPerGroup));
}
BENCHMARK(BM_ProcessCreateDestroy10k);

// 10,000 siblings of one priority appended at the tail: insertion scans the
// chain, so this is quadratic in the number of siblings.
void BM_ProcessCreateFlat10k(benchmark::State& state) {
  for (auto _ : state) {
    Process::Init();
    for (int i = 0; i < 10000; ++i) {
      Process* p = new BenchProcess;
      p->Create(nullptr, PRI_NORMAL, PP_TAIL);
    }
    Process::Clear();
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ProcessCreateFlat10k)->Unit(benchmark::kMillisecond);

}  // namespace
