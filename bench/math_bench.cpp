#include <benchmark/benchmark.h>

#include <cmath>

#include "system/calc.h"
#include "system/mathlib.h"
#include "system/matrix.h"
#include "system/quaternion.h"

// Table trigonometry against the maths library: one full turn of table
// angles per iteration, in a scrambled but fixed order (the same angles in
// radians for std::), each result stored so that the calls are independent.
namespace {
constexpr int kAngles = 1024;

struct Angles {
  Angles() {
    for (int i = 0; i < kAngles; ++i) {
      table[i] = static_cast<unsigned int>(i * 389) & 0x3FFu;
      radians[i] = static_cast<float>(table[i]) * kTwoPi / 1024.0f;
    }
  }
  unsigned int table[kAngles];
  float radians[kAngles];
};

template <typename F>
void RunTable(benchmark::State& state, F f) {
  const Angles angles;
  float out[kAngles];
  for (auto _ : state) {
    for (int i = 0; i < kAngles; ++i) out[i] = f(angles.table[i]);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kAngles);
}

template <typename F>
void RunRadians(benchmark::State& state, F f) {
  const Angles angles;
  float out[kAngles];
  for (auto _ : state) {
    for (int i = 0; i < kAngles; ++i) out[i] = f(angles.radians[i]);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kAngles);
}
}  // namespace

static void BM_LutSin(benchmark::State& state) { RunTable(state, [](unsigned int a) { return LutSin(a); }); }
BENCHMARK(BM_LutSin);
static void BM_StdSin(benchmark::State& state) { RunRadians(state, [](float r) { return std::sin(r); }); }
BENCHMARK(BM_StdSin);
static void BM_LutCos(benchmark::State& state) { RunTable(state, [](unsigned int a) { return LutCos(a); }); }
BENCHMARK(BM_LutCos);
static void BM_StdCos(benchmark::State& state) { RunRadians(state, [](float r) { return std::cos(r); }); }
BENCHMARK(BM_StdCos);

// One joint-chain step: a local matrix applied before its parent's.
static void BM_MatrixMultiply(benchmark::State& state) {
  const float scale[3] = {1.0f, 1.0f, 1.0f};
  const float rot[3] = {0.3f, -0.7f, 1.1f};
  const float trans[3] = {1.0f, 2.0f, 3.0f};
  Matrix parent;
  parent.CreateTransposedSXYZTMatrix(scale, rot, trans);
  Matrix local;
  local.CreateTransposedXYZMatrix(rot);
  for (auto _ : state) {
    Matrix m = parent;
    m.MulMatrixMatrix(&local);
    benchmark::DoNotOptimize(m.m_element);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MatrixMultiply);

// Slerp between key rotations: the spherical branch (dot < 0.95) and the
// linear branch of nearly equal keys.
static void BM_QuaternionSlerp(benchmark::State& state) {
  Quaternion a, b;
  a.FromAxisRadian(POINT3D(1.0f, 2.0f, 3.0f), 0.4f);
  b.FromAxisRadian(POINT3D(-1.0f, 0.5f, 2.0f), state.range(0) != 0 ? 2.1f : 0.45f);
  float t = 0.0f;
  for (auto _ : state) {
    Quaternion r;
    r.Slerp(&a, &b, t);
    benchmark::DoNotOptimize(r.x);
    t += 0.001f;
    if (t > 1.0f) t = 0.0f;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QuaternionSlerp)->Arg(1)->Arg(0);
