// The pose cache is emptied at every stage end: the engine runs its first
// stage with poses decoded on entry, and at the stage end none is left.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "lib/motionsamples.h"
#include "system/core_engine_test.h"
#include "system/motion.h"
#include "system/motion_testutil.h"

namespace {

unsigned g_posesOnEntry = 0;

void OnEnter(STAGE_NO, void*) {
  static motiontest::OwnedBlock skel(tools::SampleSkeletonBlock());
  static motiontest::OwnedBlock md(tools::WriteMotionData(tools::SampleLoopSpec()));
  std::unique_ptr<Motion> m(Motion::Create(skel.ji(), skel.size(), md.md(), md.size()));
  m->SetFrameCtr(5.0f);  // between two keys: two poses
  m->CalcCurrentMotion(true);
  g_posesOnEntry = Motion::GetCachedPoseCount();
}

void OnEnd(STAGE_NO, void*) {
  std::fprintf(stderr, "poses on entry %u, at the stage end %u\n", g_posesOnEntry, Motion::GetCachedPoseCount());
  std::fflush(stderr);
  std::_Exit(0);
}

TEST(MotionStageEndDeathTest, TheStageEndEmptiesThePoseCache) {
  EXPECT_EXIT(
      {
        testing_support::PowerOn(tools::SampleDiscFiles(), 2);
        Motion::ClearFrameDataCache();
        StageManager::Instance()->SetEnterHook(OnEnter, nullptr);
        StageManager::Instance()->SetEndHook(OnEnd, nullptr);
        RunEngine();
        std::_Exit(1);
      },
      ::testing::ExitedWithCode(0), "poses on entry 2, at the stage end 0");
}

}  // namespace
