#pragma once
// A game camera on a recording fake operator in a fresh process tree, for
// the camera's unit tests.
#include <gtest/gtest.h>

#include "gamecamera_fakes.h"
#include "system/heap.h"
#include "system/process.h"

namespace gamecam_test {

// Base is the test base to start from (its SetUp runs first, its TearDown
// last).
template <class Base = ::testing::Test>
class CameraFixtureOn : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    Process::Init();
    m_op = new FakeOperator();
    m_op->Create(Process::GetRootProcess(), PRI_NORMAL, PP_TAIL);
    m_cam = GameCameraProc::CreateGameCamera(m_op, m_op);
    m_cam->OnCreate();
  }
  void TearDown() override {
    GameCameraProc::s_pfnLakeBedLookup = nullptr;
    Process::ShutDown();
    Process::Clear();
    Heap::Clear();
    Base::TearDown();
  }
  // One frame of the camera with a clean record.
  void Frame() {
    m_op->calls.clear();
    m_cam->Entry();
  }

  FakeOperator* m_op = nullptr;
  GameCameraProc* m_cam = nullptr;
};

inline void ExpectNear(const POINT3D& a, const POINT3D& b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

using CameraFixture = CameraFixtureOn<>;

}  // namespace gamecam_test
