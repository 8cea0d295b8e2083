// Game camera frames per second over the sample disc's generated lake, to
// set against the 30 pictures per second the game needs: the fighting
// logic with its eye under the water (the under-water probe, every hit
// counted) and above it (the above-water probe), the target walking round a
// circle so that the probes cross the bed and the octree's pieces; and a
// frame of a demo path, which places the camera without probing.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "../tests/stage/union/process/gamecamera_fakes.h"
#include "lib/topographywriter.h"
#include "system/collision/topographieshierarchicaldivide.h"
#include "system/heap.h"
#include "system/process.h"

namespace {

using gamecam_test::FakeOperator;

// A camera on a fake operator with the lake as both lake-bed sets.
struct Scene {
  Scene() : block(tools::SampleLakeBlock()) {
    Heap::Clear();
    Process::Init();
    set = TopographiesHierarchicalDivideCreator().CreateTopographies(
        reinterpret_cast<const unsigned int*>(block.data()), block.size());
    op = new FakeOperator();
    op->Create(Process::GetRootProcess(), PRI_NORMAL, PP_TAIL);
    cam = GameCameraProc::CreateGameCamera(op, op);
    cam->m_pTopographiesUp = set;
    cam->m_pTopographiesDown = set;
    cam->m_bEnableCameraHit = 1;
    cam->m_fCameraEyeMoveRate = cam->m_fCameraLookAtMoveRate = 0.2f;
  }
  ~Scene() {
    Topographies::Destroy(set);
    TopographyNormal::m_ObstacleSet.clear();
    Process::ShutDown();
    Process::Clear();
    Heap::Clear();
  }
  // The fish on a circle near the bank, the eye target 40 further out and
  // at height y, so that the probe runs into the bank on part of the round.
  void Place(int frame, float y) {
    const float a = static_cast<float>(frame % 360) * (3.14159265f / 180.0f);
    const POINT3D fish(512.0f + 380.0f * std::cos(a), -90.0f, 512.0f + 380.0f * std::sin(a), 1.0f);
    const POINT3D eye(512.0f + 420.0f * std::cos(a), y, 512.0f + 420.0f * std::sin(a), 1.0f);
    cam->SetFishPos(Vector(fish, 1.0f));
    cam->SetBasePos(Vector(POINT3D(512.0f, 2.0f, 512.0f, 1.0f), 1.0f));
    cam->SetLookAtPos(&fish);
    cam->SetEyePos(&eye);
  }
  tools::Bytes block;
  Topographies* set = nullptr;
  FakeOperator* op = nullptr;
  GameCameraProc* cam = nullptr;
};

void FightingFrames(benchmark::State& state, float eyeY) {
  Scene s;
  s.cam->ChangeLogic(4, 0);
  int frame = 0, hits = 0;
  for (auto _ : state) {
    s.Place(frame++, eyeY);
    s.op->calls.clear();
    s.cam->Entry();
    hits += s.cam->m_bCameraHitFlag;
  }
  benchmark::DoNotOptimize(hits);
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_GameCameraUnderWaterProbe(benchmark::State& state) { FightingFrames(state, -130.0f); }
void BM_GameCameraAboveWaterProbe(benchmark::State& state) { FightingFrames(state, 30.0f); }

void BM_GameCameraDemoPath(benchmark::State& state) {
  Scene s;
  s.cam->SetPlayDemoCamera(GameCameraProc::DEMO_CAMERA_VS_WON);
  s.cam->ChangeLogic(6, 0);
  for (auto _ : state) {
    s.op->calls.clear();
    s.cam->Entry();
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_GameCameraUnderWaterProbe);
BENCHMARK(BM_GameCameraAboveWaterProbe);
BENCHMARK(BM_GameCameraDemoPath);
