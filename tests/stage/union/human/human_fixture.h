#pragma once
// An angler on the sample chunks: the disc with the angler's 69 files, the
// renderer's stage state, one camera, the mesh-frame tree, the process tree
// and the chunk loader with the rows an angler and his rod read.
#include <gtest/gtest.h>

#include <vector>

#include "lib/anglerchunks.h"
#include "stage/union/human/humanchunkloader.h"
#include "stage/union/human/humanproc.h"
#include "stage/union/human/process/rodreelproc.h"
#include "system/camera.h"
#include "system/disc_fixture.h"
#include "system/heap.h"
#include "system/graphics_testutil.h"
#include "system/mesh_testutil.h"
#include "system/meshframe.h"
#include "system/motion.h"
#include "system/process.h"
#include "system/viewport.h"
#include "system_davi/gamework.h"

namespace human_testing {

inline std::vector<tools::BinderFile> AnglerFiles() {
  std::vector<tools::BinderFile> files;
  tools::AddAnglerChunkFiles(files);
  return files;
}

class HumanFixture : public testing_support::DiscFixture {
 protected:
  void SetUp() override {
    DiscFixture::SetUp();
    Heap::Clear();
    Motion::ClearFrameDataCache();
    GameWork::Instance()->Reset();
    InsertDiscWithArchive(AnglerFiles());
    meshtest::StageStart();
    Camera::Init();
    m_view = ViewPort::Create(320, 224, 0, 0, 639, 447);
    m_cam = Camera::CreateHandle(POINT3D(0, 120, 400), POINT3D(0, 100, 0), POINT3D(0, 1, 0), m_view, nullptr);
    ASSERT_TRUE(MeshFrame::Reserve(4096));
    Process::Init();
    HumanChunkLoader::Create();
  }
  void TearDown() override {
    Process::ShutDown();
    Process::Clear();
    HumanChunkLoader::Destroy();
    MeshFrame::Release();
    ViewPort::Destroy(m_view);
    Camera::Exit();
    meshtest::StageEnd();
    Motion::ClearFrameDataCache();
    GameWork::Instance()->Reset();
    Heap::Clear();
    DiscFixture::TearDown();
  }

  void LoadRow(int row) {
    HumanChunkLoader* l = GetHumanChunkLoader();
    l->LoadChunkData(row);
    ASSERT_GE(DriveUntil([&] { return l->CheckLoadChunkData(row); }), 0) << row;
  }
  // Every row a model and a rod read, then the angler (and his rod on the
  // right-hand part).
  void LoadRows(unsigned int kind) {
    const bool woman = kind >= 4;
    for (int row : {HumanProc::ChooseHumanChunkKind(kind), woman ? 7 : 6, woman ? 13 : 12, woman ? 9 : 8,
                    woman ? 11 : 10, woman ? 68 : 67, 37, 14}) {
      LoadRow(row);
    }
  }
  HumanProc* Make(unsigned int kind, unsigned int parts = 0, bool shadow = true, bool rod = true) {
    LoadRows(kind);
    HumanProc* h = HumanProc::Create(nullptr, kind, parts, m_cam, m_cam, m_cam, nullptr, shadow);
    if (h != nullptr && rod) {
      m_rod = RodReelProc::CreateRodReelProc(nullptr, m_cam, h->GetHumanPartsMeshFrame(2), 0);
      h->SetRod(m_rod);
    }
    return h;
  }
  // One frame: the process walk, then the matrix walk.
  void Frame() {
    Process::TranslateMessage();
    MeshFrame::CameraArray cams;
    cams.push_back(m_cam);
    m_cam->m_mfVector.m_nNumElement = 0;
    MeshFrame::EntryAllOnCamera(&cams);
  }

  gfxtest::Lists m_lists;
  ViewPort* m_view = nullptr;
  Camera* m_cam = nullptr;
  RodReelProc* m_rod = nullptr;
};

}  // namespace human_testing
