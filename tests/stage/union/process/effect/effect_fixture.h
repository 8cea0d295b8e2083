#pragma once
// A process tree, a camera looking down -z from (0, 0, 10), the mesh-frame
// tree and the renderer's lists, and optionally the shared common chunk of
// the sample disc loaded as the shared-data stage loads it, for the water
// effects' tests.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lib/commonchunk.h"
#include "lib/sampledisc.h"
#include "stage/union/classes/chunkload.h"
#include "stage/union/classes/unionchunkload.h"
#include "system/camera.h"
#include "system/graphics_testutil.h"
#include "system/graphsetting.h"
#include "system/heap.h"
#include "system/mesh_testutil.h"
#include "system/meshframe.h"
#include "system/process.h"
#include "system/unionresource.h"
#include "system/viewport.h"

// The sample disc's "UNICOMMON.CHK" as the common blocks 0..100, loaded
// as the shared-data stage loads it (the label names live in `names`).
inline bool LoadSharedCommonChunk(std::vector<std::string>& names, std::vector<CHUNKLABEL>& labels) {
  return tools::LoadSharedCommonChunk(names, labels);
}

class EffectFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    GraphSetting::SetScreenMode(SM_640x448_RGB32_Z24);
    meshtest::StageStart();
    Process::Init();
    Camera::Init();
    ASSERT_TRUE(MeshFrame::Reserve(4096));
    m_view = ViewPort::Create(320, 224, 0, 0, 639, 447);
    m_camera = Camera::CreateHandle(POINT3D(0, 0, 10, 1), POINT3D(0, 0, 0, 1), POINT3D(0, 1, 0, 1), m_view, nullptr);
    UnionChunkLoad::Instance()->Reset();
    UnionResource::Instance()->Reset();
  }
  void TearDown() override {
    Process::ShutDown();
    Process::Clear();
    MeshFrame::Release();
    Camera::Exit();
    ViewPort::Destroy(m_view);
    meshtest::StageEnd();
    UnionChunkLoad::Instance()->Reset();
    UnionResource::Instance()->Reset();
    GraphSetting::SetScreenMode(SM_640x224_RGB32_Z24);  // the process's first mode, for the next test
    Heap::Clear();
  }
  void LoadCommonChunk() { ASSERT_TRUE(LoadSharedCommonChunk(m_names, m_labels)); }
  static void Walk(int n = 1) {
    for (int i = 0; i < n; ++i) Process::TranslateMessage();
  }

  gfxtest::Lists m_lists;  // the display list and scratchpad textures upload through
  ViewPort* m_view = nullptr;
  Camera* m_camera = nullptr;
  std::vector<std::string> m_names;
  std::vector<CHUNKLABEL> m_labels;
};
