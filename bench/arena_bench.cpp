#include <benchmark/benchmark.h>

#include "platform/arena.h"

// Every DMA tag and packet address goes through this conversion.
static void BM_ArenaAddressRoundTrip(benchmark::State& state) {
  void* p = platform::Arena::Reserve("bench", 4096, 64);
  for (auto _ : state) {
    uint32_t a = platform::Arena::Addr32(p);
    benchmark::DoNotOptimize(platform::Arena::FromAddr32(a, 4096));
  }
}
BENCHMARK(BM_ArenaAddressRoundTrip);
