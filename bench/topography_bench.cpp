// Lake-bed queries per second over the sample disc's generated lake, the
// octree's piece selection included: a segment (the sinker's step), an
// outline's sweeps (the lure's or a fish's step) and a height probe (the
// depth under the lure), each at a spread of places; and building the set
// from its block (the check included).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "lib/testoutline.h"
#include "lib/topographywriter.h"
#include "system/collision/topographieshierarchicaldivide.h"
#include "system/heap.h"

namespace {

// The lake's block and a set built from it; the set lives in the engine
// heap for one benchmark run.
struct Lake {
  Lake() : block(tools::SampleLakeBlock()) {
    Heap::Clear();
    set = TopographiesHierarchicalDivideCreator().CreateTopographies(
        reinterpret_cast<const unsigned int*>(block.data()), block.size());
  }
  ~Lake() {
    Topographies::Destroy(set);
    TopographyNormal::m_ObstacleSet.clear();
  }
  tools::Bytes block;
  Topographies* set;
};

// Places spread over the lake, the same in every run.
std::vector<POINT3D> Places(std::size_t n) {
  std::vector<POINT3D> out;
  uint32_t seed = 0x1234567u;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  for (std::size_t i = 0; i < n; ++i) out.emplace_back(next() * 1024.0f, -60.0f - next() * 120.0f, next() * 1024.0f);
  return out;
}

void BM_TopographySegment(benchmark::State& state) {
  Lake lake;
  const std::vector<POINT3D> places = Places(256);
  std::size_t i = 0;
  int hits = 0;
  for (auto _ : state) {
    const POINT3D& a = places[i++ % places.size()];
    // A step of a sinking lure: 12 down and a little sideways.
    const POINT3D b(a.x + 3.0f, a.y - 12.0f, a.z - 2.0f);
    Topography* t = lake.set->GetCurrentTopography(&a, &b);
    t->CheckCollision(&a, &b);
    t->BeginCollisionInfoIterator();
    Colobstacle hit;
    hits += t->LetCollisionInfo(&hit) ? 1 : 0;
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_TopographySegment);

void BM_TopographyOutline(benchmark::State& state) {
  Lake lake;
  const std::vector<POINT3D> places = Places(256);
  tools::TwoPointOutline o(POINT3D(0, 0, 3), POINT3D(0, 0, -3), POINT3D(0, -1, 0));
  o.SetAngle(FANGLE(0.1f, 0.7f, 0.0f));
  std::size_t i = 0;
  int hits = 0;
  for (auto _ : state) {
    const POINT3D& c = places[i++ % places.size()];
    o.SetGlobalPos(c);
    o.Pass();
    o.SetGlobalPos(POINT3D(c.x + 4.0f, c.y - 10.0f, c.z + 1.0f));
    Topography* t = lake.set->GetCurrentTopography(&o);
    t->CheckCollision(&o);
    t->BeginCollisionInfoIterator();
    Colobstacle hit;
    hits += t->LetCollisionInfo(&hit) ? 1 : 0;
  }
  benchmark::DoNotOptimize(hits);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_TopographyOutline);

void BM_TopographyHeight(benchmark::State& state) {
  Lake lake;
  const std::vector<POINT3D> places = Places(256);
  std::size_t i = 0;
  float depth = 0.0f;
  for (auto _ : state) {
    const POINT3D& p = places[i++ % places.size()];
    Topography* t = lake.set->GetCurrentTopography(&p);
    t->CheckHeight(&p);
    t->BeginHeightInfoIterator();
    Colobstacle hit;
    if (t->LetHeightInfo(&hit)) depth += hit.m_fDistance;
  }
  benchmark::DoNotOptimize(depth);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_TopographyHeight);

void BM_TopographySetFromBlock(benchmark::State& state) {
  const tools::Bytes block = tools::SampleLakeBlock();
  Heap::Clear();
  for (auto _ : state) {
    Topographies* set = TopographiesHierarchicalDivideCreator().CreateTopographies(
        reinterpret_cast<const unsigned int*>(block.data()), block.size());
    benchmark::DoNotOptimize(set);
    Topographies::Destroy(set);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(block.size()));
}
BENCHMARK(BM_TopographySetFromBlock);

}  // namespace
