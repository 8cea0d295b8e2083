#pragma once
// The generated fish chunk loaded from a disc, a fish creator over all
// seven species, a camera at (0, 0, 0) looking down −z over the 640 × 448
// scene, the renderer's stage state, and helpers to make fish bodies, step
// them and draw them.
#include <gtest/gtest.h>

#include <memory>

#include "system/graphics_testutil.h"
#include "lib/fishchunks.h"
#include "lib/topographywriter.h"
#include "system/mesh_testutil.h"
#include "stage/union/classes/chunkload.h"
#include "stage/union/classes/fishcreator.h"
#include "stage/union/classes/fishmodelcreator.h"
#include "stage/union/classes/fishmotiontables.h"
#include "stage/union/classes/fishoutline.h"
#include "stage/union/process/fishoperatorproc.h"
#include "system/cameraex.h"
#include "system/collision/topographies.h"
#include "system/collision/topographieshierarchicaldivide.h"
#include "system/fogmesh.h"
#include "system/disc_fixture.h"
#include "system/meshframe.h"
#include "system/motion.h"
#include "system/orientationmeshframe.h"
#include "system/process.h"
#include "system/templatelib/vector.h"
#include "system/viewport.h"
#include "system_davi/gamework.h"

class FishFixture : public testing_support::DiscFixture {
 protected:
  void SetUp() override {
    DiscFixture::SetUp();
    GraphSetting::SetScreenMode(SM_640x448_RGB32_Z24);
    ASSERT_TRUE(meshtest::StartScene640x448());
    Camera::Init();
    Process::Init();
    MeshFrame::Reserve(64);
    Motion::ClearFrameDataCache();
    GameWork::Instance()->Reset();
    FishOperatorProc::ResetMoveCounts();
    InsertDiscWithArchive({{fishdata::kFishChunkFileName, tools::FishChunkFile()}});
    m_load = new ChunkLoad();
    m_load->SetChunkLoadInfo(fishdata::kFishChunkFileName, fishdata::kFishChunkLabelNum, fishdata::ChunkLabels());
    ASSERT_GE(DriveUntil([&] { return m_load->LoadChunkData(); }), 0);
    m_creator = FishCreator::Create(m_load, static_cast<CREATE_FISH_FLAG>(0x7F), static_cast<CREATE_FISH_FLAG>(0x12),
                                    static_cast<CREATE_FISH_FLAG>(0));
    ASSERT_NE(m_creator, nullptr);
    m_view = ViewPort::Create(320, 224, 0, 0, 639, 447);
    m_camera = CameraEx::CreateHandle(POINT3D(0, 0, 0, 1), POINT3D(0, 0, -1, 1), POINT3D(0, 1, 0, 1), m_view, nullptr);
    m_camera->m_light.m_ambColor = COLOR(60, 60, 64, 0);
    m_camera->m_light.m_diffuse[0].m_color = COLOR(200, 190, 170, 0);
    m_camera->m_light.m_diffuse[0].m_lookAt = POINT3D(-0.5f, 1.5f, 1.0f);
    m_camera->Update();
    m_view->CalculateCanonicalMatrix(nullptr);  // what the drawing step keeps
  }
  void TearDown() override {
    Process::ShutDown();
    Process::Clear();
    FishCreator::Destroy(m_creator);
    for (Topographies* t : m_sets) Topographies::Destroy(t);
    m_sets.clear();
    m_lakeBlock.reset();
    ChunkLoad::Destroy(m_load);
    MeshFrame::Release();
    Camera::Exit();
    ViewPort::Destroy(m_view);
    Motion::ClearFrameDataCache();
    orvane::ReleaseVectorBlocks();
    meshtest::StageEnd();
    GraphSetting::SetScreenMode(SM_640x224_RGB32_Z24);
    Heap::Clear();
    GameWork::Instance()->Reset();
    DiscFixture::TearDown();
  }

  // A body of a kind and length at a place, set and sized (not yet active).
  FishOperatorProc* MakeFish(FISH_KIND kind, POINT3D pos, float length = 600.0f, unsigned int tex = 0) {
    FishOperatorProc* f = FishOperatorProc::CreateFishOperatorProc(nullptr, m_camera, kind, m_load);
    f->SetWaterSurfaceY(0.0f);
    EXPECT_TRUE(f->DevelopFish(pos, kind, FishOperatorProc::FISHSIZE(length, 2000.0f, 0.0f, 0.0f), tex));
    return f;
  }
  // The generated lake's collision set (it lives until the test ends).
  Topographies* Lake() {
    m_lakeBlock = std::make_unique<meshtest::ArenaBlock>(tools::SampleLakeBlock());
    Topographies* t = TopographiesHierarchicalDivideCreator().CreateTopographies(
        reinterpret_cast<const unsigned int*>(m_lakeBlock->data()), m_lakeBlock->size());
    if (t != nullptr) m_sets.push_back(t);
    return t;
  }
  // Frames of the process tree; the camera is brought up to date first,
  // as the drawing step of the frame before would have.
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      m_camera->Update();
      Process::TranslateMessage();
    }
  }

  ChunkLoad* m_load = nullptr;
  FishCreator* m_creator = nullptr;
  ViewPort* m_view = nullptr;
  CameraEx* m_camera = nullptr;
  std::vector<Topographies*> m_sets;
  std::unique_ptr<meshtest::ArenaBlock> m_lakeBlock;
  gfxtest::Lists m_lists;
};
