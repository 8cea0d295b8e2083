#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "lib/motionwriter.h"
#include "system/motion.h"
#include "system/motionex.h"

// Skeletal motion per frame on the largest skeleton (41 joints): the pose
// between two cached keys and the joint matrices (the cache hit every frame
// of a playing motion sees), the same with the cache emptied before every
// frame (two key decodes: a new motion's first frame), and one key decode.
namespace {

constexpr int kJoints = 41;

struct Blocks {
  Blocks() {
    std::vector<tools::BoneSpec> bones;
    for (int i = 0; i < kJoints; ++i) {
      // A spine of five bones with limbs of up to nine bones hanging off it.
      const int parent = i == 0 ? -1 : (i < 5 ? i - 1 : (i % 9 == 5 ? (i / 9) % 5 : i - 1));
      bones.push_back({"b", parent, -1, {0.5f * float(i % 3), 1.0f, 0.25f}});
    }
    tools::MotionSpec spec;
    spec.label = "bench";
    spec.frameNum = 121;
    spec.traRate = 64.0f;
    spec.traBones = {0, 5, 14, 23};
    for (int k = 0; k <= 8; ++k) {
      spec.keys.push_back(static_cast<uint16_t>(k * 15));
      std::vector<tools::AxisAngle> row;
      for (int i = 0; i < kJoints; ++i) row.push_back({1.0f, 0.5f * float(i % 4), 0.25f, 0.05f * float((i + k) % 11)});
      spec.rotations.push_back(row);
      spec.translations.push_back({{0, 1, 0.1f * float(k)}, {1, 0, 0}, {0, 2, 0}, {0.5f, 0.5f, 0}});
    }
    skel = Own(tools::WriteJointInfo("bench", bones));
    motion = Own(tools::WriteMotionData(spec));
  }
  static std::vector<uint8_t> Own(const std::vector<uint8_t>& b) { return b; }
  MotionEx* Make() {
    return MotionEx::Create(reinterpret_cast<JOINTINFO*>(skel.data()), skel.size(),
                            reinterpret_cast<MOTION_DATA*>(motion.data()), motion.size());
  }
  std::vector<uint8_t> skel;
  std::vector<uint8_t> motion;
};

void BM_MotionPose41CacheHit(benchmark::State& state) {
  Motion::ClearFrameDataCache();
  Blocks blocks;
  std::unique_ptr<MotionEx> m(blocks.Make());
  m->SetFrameRate(0.25f);
  for (int i = 0; i < 240; ++i) m->Repeat(true, true);  // every key decoded once
  for (auto _ : state) {
    m->Repeat(true, true);
    benchmark::DoNotOptimize(m->GetJointMatrix(kJoints - 1)->m_element[3][0]);
  }
  state.SetItemsProcessed(state.iterations());
  Motion::ClearFrameDataCache();
}
BENCHMARK(BM_MotionPose41CacheHit);

void BM_MotionPose41CacheMiss(benchmark::State& state) {
  Blocks blocks;
  std::unique_ptr<MotionEx> m(blocks.Make());
  m->SetFrameRate(0.25f);
  for (auto _ : state) {
    Motion::ClearFrameDataCache();
    m->Repeat(true, true);
    benchmark::DoNotOptimize(m->GetJointMatrix(kJoints - 1)->m_element[3][0]);
  }
  state.SetItemsProcessed(state.iterations());
  Motion::ClearFrameDataCache();
}
BENCHMARK(BM_MotionPose41CacheMiss);

void BM_MotionDecodeKey41(benchmark::State& state) {
  Blocks blocks;
  Motion::FRAME_DATA fd;
  uint32_t key = 0;
  for (auto _ : state) {
    Motion::CalcFrameDataFromKey(fd.m_quatArray, fd.m_fTransArray, reinterpret_cast<MOTION_DATA*>(blocks.motion.data()),
                                 reinterpret_cast<JOINTINFO*>(blocks.skel.data()), key, false, true);
    key = (key + 1) % 9;
    benchmark::DoNotOptimize(fd.m_quatArray[kJoints - 1].w);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MotionDecodeKey41);

}  // namespace
