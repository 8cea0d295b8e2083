#pragma once
// A lure operator with a game camera and a select camera over the mesh
// frame tree, the renderer's stage state and the process tree (for effect
// managers), the lure chunk files on a disc, and recorders of the lure's
// sound requests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/lurechunks.h"
#include "stage/union/classes/chunkload.h"
#include "stage/union/classes/lureappendmodelcreator.h"
#include "stage/union/classes/lureappendmotion.h"
#include "stage/union/classes/luremodelcreator.h"
#include "stage/union/classes/luremotion.h"
#include "stage/union/classes/unionchunkload.h"
#include "stage/union/process/effect/effectmanagerproc.h"
#include "stage/union/process/lureoperatorproc.h"
#include "system/cameraex.h"
#include "system/disc_fixture.h"
#include "system/graphics_testutil.h"
#include "system/graphsetting.h"
#include "system/heap.h"
#include "system/mesh_testutil.h"
#include "system/meshframe.h"
#include "system/motion.h"
#include "system/process.h"
#include "system/templatelib/vector.h"
#include "system/viewport.h"

namespace lureparts_test {

// A model's lure and rig kinds (the natural colour of the pair).
inline LURE_KIND LureOf(unsigned int m) { return static_cast<LURE_KIND>(m < 19 ? m * 2 : 38 + (m - 19) % 5 * 2); }
inline RIG_KIND RigOf(unsigned int m) { return static_cast<RIG_KIND>(m < 19 ? 0 : (m - 19) / 5); }

inline std::vector<int>& Sounds() {
  static std::vector<int> s;
  return s;
}
inline int RecordSdSet(int code) {
  Sounds().push_back(code);
  return 0;
}
inline int RecordSdSetPos(int code, uint8_t) {
  Sounds().push_back(code);
  return 0;
}

class LurePartsFixture : public testing_support::DiscFixture {
 protected:
  void SetUp() override {
    DiscFixture::SetUp();
    Heap::Clear();
    GraphSetting::SetScreenMode(SM_640x448_RGB32_Z24);
    meshtest::StageStart();
    Camera::Init();
    Process::Init();
    ASSERT_TRUE(MeshFrame::Reserve(4096));
    Motion::ClearFrameDataCache();
    UnionChunkLoad::Instance()->Reset();
    m_view = ViewPort::Create(320, 224, 0, 0, 639, 447);
    m_camera = CameraEx::CreateHandle(POINT3D(0, 0, 20, 1), POINT3D(0, 0, 0, 1), POINT3D(0, 1, 0, 1), m_view, nullptr);
    m_select = CameraEx::CreateHandle(POINT3D(0, 0, 20, 1), POINT3D(0, 0, 0, 1), POINT3D(0, 1, 0, 1), m_view, nullptr);
    m_savedSdSet = LureOperatorProc::s_pfnSdSet;
    m_savedSdSetPos = LureOperatorProc::s_pfnSdSetPos;
    LureOperatorProc::s_pfnSdSet = RecordSdSet;
    LureOperatorProc::s_pfnSdSetPos = RecordSdSetPos;
    Sounds().clear();
    m_lure = new LureOperatorProc();
    m_lure->m_smpMeshFrame = RotMatrixMeshFrame::Create(m_camera, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
    m_lure->m_smpMeshFrame->s = POINT3D(0.1f, 0.1f, 0.1f, 1.0f);
    m_lure->m_smpMeshFrame->Enable(true);
  }
  void TearDown() override {
    delete m_lure;
    LureOperatorProc::s_pfnSdSet = m_savedSdSet;
    LureOperatorProc::s_pfnSdSetPos = m_savedSdSetPos;
    Process::ShutDown();
    Process::Clear();
    MeshFrame::Release();
    // Motions on the frames use the loader's blocks in place: it goes last.
    if (m_load != nullptr) ChunkLoad::Destroy(m_load);
    Camera::Exit();
    ViewPort::Destroy(m_view);
    Motion::ClearFrameDataCache();
    UnionChunkLoad::Instance()->Reset();
    orvane::ReleaseVectorBlocks();
    meshtest::StageEnd();
    GraphSetting::SetScreenMode(SM_640x224_RGB32_Z24);  // the process's first mode, for the next test
    Heap::Clear();
    DiscFixture::TearDown();
  }

  // Every lure file on the disc (once a test).
  void InsertLureFiles() {
    std::vector<tools::BinderFile> files;
    tools::AddLureChunkFiles(files);
    InsertDiscWithArchive(files);
  }
  // Loads model m's file (or `name` with m's labels).
  ChunkLoad* Load(unsigned int m, const char* name = nullptr) {
    if (m_load != nullptr) ChunkLoad::Destroy(m_load);
    m_load = new ChunkLoad();
    m_load->SetChunkLoadInfo(name != nullptr ? name : LureModelCreator::GetLureChunkFileName(LureOf(m), RigOf(m)),
                             static_cast<int>(LureModelCreator::GetLureChunkLabelNum(LureOf(m), RigOf(m))),
                             LureModelCreator::GetLureChunkLabel(LureOf(m), RigOf(m)));
    EXPECT_GE(DriveUntil([&] { return m_load->LoadChunkData(); }), 0);
    return m_load;
  }
  MeshFrame* Frame() { return MeshFrame::Create(m_camera, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL); }
  // The lure of kind and rig with its tables (no model), both cameras, and
  // the parts' creator over `load` (null: no part meshes).
  void MakeLure(LURE_KIND kind, RIG_KIND rig, ChunkLoad* load = nullptr, bool select = true) {
    ASSERT_TRUE(m_lure->SetLureKind(kind, rig));
    m_lure->m_lpCameraEx = m_camera;
    m_lure->m_lpSelectLureCameraEx = select ? m_select : nullptr;
    if (select && m_lure->m_smpSelectLureMeshFrame == nullptr) {
      m_lure->m_smpSelectLureMeshFrame = MeshFrame::Create(m_select, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
    }
    m_lure->m_smpLureAppendModelCreator = LureAppendModelCreator::Create(load, kind, rig);
    for (uint8_t* f : {&m_lure->m_bExistHook[0], &m_lure->m_bExistHook[1], &m_lure->m_bExistHook[2], &m_lure->m_bExistLip,
                       &m_lure->m_bExistDoubleSwisherFrontPropeller, &m_lure->m_bExistDoubleSwisherBackPropeller,
                       &m_lure->m_bExistBuzzBaitPropeller, &m_lure->m_bExistSpinnerBaitBlade1,
                       &m_lure->m_bExistSpinnerBaitBlade2, &m_lure->m_bExistSplitRing, &m_lure->m_bExistRig,
                       &m_lure->m_bExistBeads, &m_lure->m_bExistSwivel, &m_lure->m_bExistSoftLureHook}) {
      *f = 0;
    }
    m_lure->SetSoftLureAppendSetting();
    m_lure->SetHardLureAppendSetting();
  }
  EffectManagerProc* Effects(unsigned int slot, int count = 4) {
    EffectManagerProc* m =
        EffectManagerProc::CreateEffectManagerProc(nullptr, m_camera, EffectManagerProc::EF_RIPPLE_SMALL, count, nullptr);
    m_lure->SetLureEffectManagerProc(m, slot);
    return m;
  }

  gfxtest::Lists m_lists;
  ViewPort* m_view = nullptr;
  CameraEx* m_camera = nullptr;
  CameraEx* m_select = nullptr;
  LureOperatorProc* m_lure = nullptr;
  ChunkLoad* m_load = nullptr;
  int (*m_savedSdSet)(int) = nullptr;
  int (*m_savedSdSetPos)(int, uint8_t) = nullptr;
};

}  // namespace lureparts_test
