#pragma once
// An angler on the sample chunks: the shared angler scene (the disc with the
// angler's 69 files, the renderer's stage state, one camera, the trees and
// the chunk loader), with the game state reset around each test.
#include <gtest/gtest.h>

#include <memory>

#include "lib/anglerscene.h"
#include "stage/union/human/humanchunkloader.h"
#include "stage/union/human/humanproc.h"
#include "stage/union/human/process/rodreelproc.h"
#include "system/camera.h"
#include "system/heap.h"
#include "system/meshframe.h"
#include "system/process.h"
#include "system_davi/gamework.h"

namespace human_testing {

class HumanFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    m_scene = std::make_unique<tools::AnglerScene>(std::vector<tools::BinderFile>{}, m_eye, m_target);
    m_cam = m_scene->camera();
  }
  void TearDown() override {
    m_scene.reset();
    GameWork::Instance()->Reset();
  }

  void LoadRows(unsigned int kind) { ASSERT_TRUE(m_scene->LoadRows(kind)) << kind; }
  // Every row a model and a rod read, then the angler (and his rod on the
  // right-hand part).
  HumanProc* Make(unsigned int kind, unsigned int parts = 0, bool shadow = true, bool rod = true) {
    LoadRows(kind);
    HumanProc* h = m_scene->Make(kind, parts, shadow, rod);
    m_rod = m_scene->rod();
    return h;
  }
  // One frame: the process walk, then the matrix walk.
  void Frame() { m_scene->Frame(); }

  POINT3D m_eye{0, 120, 400};
  POINT3D m_target{0, 100, 0};
  std::unique_ptr<tools::AnglerScene> m_scene;
  Camera* m_cam = nullptr;
  RodReelProc* m_rod = nullptr;
};

}  // namespace human_testing
