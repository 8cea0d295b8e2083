// The engine heap against the C library's malloc on the pattern a stage
// makes: many small objects (16..512 bytes), freed in bursts as processes
// and frames die, and everything dropped at the end of the stage. The heap
// ends a stage with Heap::Clear; malloc has to free what is left one by one.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "system/heap.h"

namespace {

// One stage's work, the same for every allocator: a value >= 0 allocates
// that many bytes; a value < 0 frees live block number (-value - 1), whose
// slot is then taken by the last live block.
const std::vector<int32_t>& StageScript() {
  static const std::vector<int32_t> script = [] {
    std::vector<int32_t> ops;
    uint32_t seed = 0x2545F491u;
    auto next = [&seed] {
      seed = seed * 1566083941u + 1;
      return seed >> 8;
    };
    std::size_t live = 0;
    for (int round = 0; round < 100; ++round) {
      for (int i = 0; i < 200; ++i) {
        ops.push_back(static_cast<int32_t>(16 + next() % 497));
        ++live;
      }
      for (int i = 0; i < 100; ++i) {  // a burst of deaths
        ops.push_back(-1 - static_cast<int32_t>(next() % live));
        --live;
      }
    }
    return ops;
  }();
  return script;
}

template <class Alloc, class Free>
void RunStage(std::vector<void*>& live, Alloc alloc, Free release) {
  live.clear();
  for (int32_t op : StageScript()) {
    if (op >= 0) {
      void* p = alloc(static_cast<std::size_t>(op));
      std::memset(p, 0, 16);  // a constructor touches the object
      live.push_back(p);
    } else {
      const auto k = static_cast<std::size_t>(-1 - op);
      release(live[k]);
      live[k] = live.back();
      live.pop_back();
    }
  }
}

void BM_Stage_EngineHeap_Clear(benchmark::State& state) {
  std::vector<void*> live;
  live.reserve(StageScript().size());
  Heap::Clear();
  for (auto _ : state) {
    RunStage(live, [](std::size_t n) { return Heap::operator new(n); },
             [](void* p) { Heap::operator delete(p); });
    Heap::Clear();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(StageScript().size()));
}
BENCHMARK(BM_Stage_EngineHeap_Clear);

void BM_Stage_EngineHeap_FreeAll(benchmark::State& state) {
  std::vector<void*> live;
  live.reserve(StageScript().size());
  Heap::Clear();
  for (auto _ : state) {
    RunStage(live, [](std::size_t n) { return Heap::operator new(n); },
             [](void* p) { Heap::operator delete(p); });
    for (void* p : live) {
      Heap::operator delete(p);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(StageScript().size()));
}
BENCHMARK(BM_Stage_EngineHeap_FreeAll);

void BM_Stage_Malloc_FreeAll(benchmark::State& state) {
  std::vector<void*> live;
  live.reserve(StageScript().size());
  for (auto _ : state) {
    RunStage(live, [](std::size_t n) { return std::malloc(n); }, [](void* p) { std::free(p); });
    for (void* p : live) {
      std::free(p);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(StageScript().size()));
}
BENCHMARK(BM_Stage_Malloc_FreeAll);

// The end of a stage alone: dropping 10,000 live objects.
void BM_StageEnd_HeapClear(benchmark::State& state) {
  std::vector<void*> live;
  for (auto _ : state) {
    state.PauseTiming();
    Heap::Clear();
    RunStage(live, [](std::size_t n) { return Heap::operator new(n); },
             [](void* p) { Heap::operator delete(p); });
    state.ResumeTiming();
    Heap::Clear();
  }
}
BENCHMARK(BM_StageEnd_HeapClear);

void BM_StageEnd_MallocFreeAll(benchmark::State& state) {
  std::vector<void*> live;
  for (auto _ : state) {
    state.PauseTiming();
    RunStage(live, [](std::size_t n) { return std::malloc(n); }, [](void* p) { std::free(p); });
    state.ResumeTiming();
    for (void* p : live) {
      std::free(p);
    }
  }
}
BENCHMARK(BM_StageEnd_MallocFreeAll);

}  // namespace
