// The lure change read from a disc: the machine's frame count, a colour
// change in place, dropped requests, the rig a hard bait is given, the
// models in the frames after the change and gone after DestroyLure, and
// the lure files that stop the program with their name.
#include <gtest/gtest.h>

#include <vector>

#include "lib/lurechunks.h"
#include "stage/union/classes/chunkload2.h"
#include "stage/union/classes/luremodelcreator.h"
#include "stage/union/classes/luremotion.h"
#include "stage/union/process/lineupdateproc.h"
#include "stage/union/process/lureoperatorproc.h"
#include "system/camera.h"
#include "system/cameraex.h"
#include "system/cdvdfile.h"
#include "system/disc_fixture.h"
#include "system/fogmesh.h"
#include "system/graphics_testutil.h"
#include "system/heap.h"
#include "system/mesh_testutil.h"
#include "system/meshframe.h"
#include "system/motion.h"
#include "system/viewport.h"

namespace {

using SLS = LureOperatorProc;

class LureLifecycleTest : public testing_support::DiscFixture {
 protected:
  void SetUp() override {
    DiscFixture::SetUp();
    Heap::Clear();
    Motion::ClearFrameDataCache();
    meshtest::StageStart();
    Camera::Init();
    ASSERT_TRUE(MeshFrame::Reserve(4096));
    m_view = ViewPort::Create(320.0f, 224.0f, 0.0f, 0.0f, 639.0f, 447.0f);
    m_game = CameraEx::CreateHandle(POINT3D(0, 0, 0, 1), FANGLE(0, 0, 0), m_view, nullptr);
    m_select = CameraEx::CreateHandle(POINT3D(0, 0, 0, 1), FANGLE(0, 0, 0), m_view, nullptr);
  }
  void TearDown() override {
    delete m_lure;
    MeshFrame::Release();
    ViewPort::Destroy(m_view);
    Camera::Exit();
    meshtest::StageEnd();
    Motion::ClearFrameDataCache();
    Heap::Clear();
    DiscFixture::TearDown();
  }
  void Disc(const std::vector<tools::BinderFile>& files) {
    InsertDiscWithArchive(files);
    m_lure = new LureOperatorProc(m_game, m_select, nullptr);
    m_lure->OnCreate();
  }
  // Runs the machine a frame at a time (the file layer one step between
  // frames) until it idles; the busy calls, and in *polls those spent
  // waiting for the read.
  int RunChange(int* polls = nullptr) {
    int busy = 0, waiting = 0;
    for (; busy < 10000; ++busy) {
      const bool reading = m_lure->m_SetLureState == SLS::SET_LURE_CHUNK_WAIT;
      if (!m_lure->SettingLure()) break;
      if (reading) ++waiting;
      CdvdFile::Drive();
    }
    if (polls != nullptr) *polls = waiting;
    return busy;
  }
  gfxtest::Lists m_lists;
  ViewPort* m_view = nullptr;
  CameraEx* m_game = nullptr;
  CameraEx* m_select = nullptr;
  LureOperatorProc* m_lure = nullptr;
};

TEST_F(LureLifecycleTest, AChangeTakesFifteenFramesPlusTheReadAndFillsTheFrames) {
  Disc({{"LURJFMIN.CHK", tools::LureChunkFile(5)}, {"LURJSWTX.CHK", tools::LureChunkFile(29)}});
  LineUpdateProc line;
  line.m_vLine2PosEnd = Vector(POINT3D(4, 5, 6), 1.0f);
  m_lure->SetLineUpdateProc(&line);
  // The first request starts a full change even for kind 0 on rig 0's
  // recorded values; this one names a minnow.
  EXPECT_TRUE(m_lure->SettingLure());  // waiting for a lure
  ASSERT_TRUE(m_lure->SetLure(LK_FLOATING_MINNOW_N, RK_UNWEIGHTED_RIG));
  EXPECT_EQ(line.m_vLine2PosEnd.x, 0.0f);
  int polls = 0;
  const int busy = RunChange(&polls);
  EXPECT_GE(polls, 1);
  EXPECT_EQ(busy, 15 + polls);
  EXPECT_EQ(m_lure->m_SetLureState, SLS::SET_LURE_IDLE);
  LureModelCreator* c = m_lure->m_smpLureModelCreator;
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(m_lure->m_smpMeshFrame->m_lpMesh, c->GetLureMesh());
  EXPECT_NE(m_lure->m_smpMeshFrame->m_lpMesh, nullptr);
  EXPECT_EQ(m_lure->m_smpSelectLureMeshFrame->m_lpMesh, c->GetSelectLureMesh());
  EXPECT_EQ(m_lure->s.x, c->GetLureModelScale());
  EXPECT_EQ(m_lure->m_smpSelectLureMeshFrame->s.x, 10.0f * c->GetLureModelScale());
  EXPECT_NE(m_lure->GetLureMotion(), nullptr);
  EXPECT_NE(m_lure->m_smpSelectLureMotion, nullptr);
  EXPECT_EQ(m_lure->m_nLureHookNum, 2u);
  EXPECT_EQ(m_lure->m_fWaterSurface_Offset_Y, c->GetLureArriveWaterSurfaceOffsetY());
  EXPECT_GT(m_lure->m_fHitFishbyLureRadius, 0.0f);

  // A worm on the Texas rig: another file; its leader length.
  ASSERT_TRUE(m_lure->SetLure(LK_STRAIGHT_TAIL_WORM_N, RK_TEXAS_RIG));
  EXPECT_FALSE(m_lure->IsEnable());
  RunChange();
  EXPECT_EQ(m_lure->GetRigKind(), RK_TEXAS_RIG);
  EXPECT_FLOAT_EQ(m_lure->m_fLureToSinkerLineLength, 0.1f);
  EXPECT_NE(m_lure->m_smpLureModelCreator, nullptr);
}

TEST_F(LureLifecycleTest, ColourChangesInPlaceAndRequestsDuringAChangeAreDropped) {
  Disc({{"LURJPOP.CHK", tools::LureChunkFile(0)}, {"LURJFMIN.CHK", tools::LureChunkFile(5)}});
  ASSERT_TRUE(m_lure->SetLure(LK_POPPER_N, RK_UNWEIGHTED_RIG));
  RunChange();
  LureModelCreator* c = m_lure->m_smpLureModelCreator;
  ASSERT_NE(c, nullptr);
  Mesh* mesh = m_lure->m_smpMeshFrame->m_lpMesh;
  LureMotion* motion = m_lure->GetLureMotion();
  const bool natural = c->IsNaturalColor();
  // The same lure: nothing. The other colour of the pair: in place.
  EXPECT_TRUE(m_lure->SetLure(LK_POPPER_N, RK_UNWEIGHTED_RIG));
  EXPECT_EQ(m_lure->m_SetLureState, SLS::SET_LURE_IDLE);
  EXPECT_TRUE(m_lure->SetLure(LK_POPPER_A, RK_UNWEIGHTED_RIG));
  EXPECT_EQ(m_lure->m_SetLureState, SLS::SET_LURE_IDLE);
  EXPECT_EQ(m_lure->GetLureKind(), LK_POPPER_A);
  EXPECT_EQ(m_lure->m_smpLureModelCreator, c);
  EXPECT_EQ(m_lure->m_smpMeshFrame->m_lpMesh, mesh);
  EXPECT_EQ(m_lure->GetLureMotion(), motion);
  EXPECT_NE(c->IsNaturalColor(), natural);
  // A hard bait named with a rig is taken on the unweighted rig; a request
  // made during the change is dropped.
  ASSERT_TRUE(m_lure->SetLure(LK_FLOATING_MINNOW_N, RK_CAROLINA_RIG));
  EXPECT_EQ(m_lure->GetRigKind(), RK_UNWEIGHTED_RIG);
  m_lure->SettingLure();
  EXPECT_FALSE(m_lure->SetLure(LK_POPPER_N, RK_UNWEIGHTED_RIG));
  RunChange();
  EXPECT_EQ(m_lure->GetLureKind(), LK_FLOATING_MINNOW_N);
  EXPECT_EQ(m_lure->m_smpLureModelCreator->GetModelIndex(), 5u);
}

TEST_F(LureLifecycleTest, DestroyLureLeavesNoFrameDrawingAFreedMesh) {
  Disc({{"LURJFMIN.CHK", tools::LureChunkFile(5)}});
  ASSERT_TRUE(m_lure->SetLure(LK_FLOATING_MINNOW_N, RK_UNWEIGHTED_RIG));
  RunChange();
  ASSERT_NE(m_lure->m_smpMeshFrame->m_lpMesh, nullptr);
  m_lure->DestroyLure();
  EXPECT_EQ(m_lure->m_smpMeshFrame->m_lpMesh, nullptr);
  EXPECT_EQ(m_lure->m_smpSelectLureMeshFrame->m_lpMesh, nullptr);
  EXPECT_EQ(m_lure->m_smpLureModelCreator, nullptr);
  EXPECT_EQ(m_lure->m_smpChunkLoad, nullptr);
  EXPECT_EQ(m_lure->GetLureMotion(), nullptr);
  EXPECT_EQ(m_lure->m_nLureHookNum, 0u);
}

// The lure's meshes and motions are read in place from the chunk buffer:
// ending the operator frees them before the buffer (the sanitizer build
// reports any read of the freed buffer).
TEST_F(LureLifecycleTest, EndingFreesTheLureBeforeItsBuffer) {
  Disc({{"LURJFMIN.CHK", tools::LureChunkFile(5)}});
  const std::size_t before = Heap::InUse();
  ASSERT_TRUE(m_lure->SetLure(LK_FLOATING_MINNOW_N, RK_UNWEIGHTED_RIG));
  RunChange();
  ASSERT_NE(m_lure->m_smpLureModelCreator, nullptr);
  EXPECT_TRUE(m_lure->OnDestroy());
  EXPECT_EQ(m_lure->m_smpLureModelCreator, nullptr);
  EXPECT_EQ(m_lure->m_lpLureChunkDataAddress, nullptr);
  EXPECT_LT(Heap::InUse(), before);
}

using LureLifecycleDeathTest = LureLifecycleTest;

// A missing lure file, a truncated one and one too large for the buffer
// stop the program naming the file, within a bounded number of frames; nothing is written
// past the buffer.
TEST_F(LureLifecycleDeathTest, MissingOrOversizedLureFilesStopNamingThem) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  tools::Bytes big = tools::LureChunkFile(5);
  big.resize(LureOperatorProc::kLureChunkBufferSize + 4096, 0);
  tools::Bytes cut = tools::LureChunkFile(29);
  cut.resize(cut.size() / 2);
  Disc({{"LURJFMIN.CHK", big}, {"LURJSWTX.CHK", cut}});
  EXPECT_DEATH(
      {
        m_lure->SetLure(LK_FLOATING_MINNOW_N, RK_UNWEIGHTED_RIG);
        RunChange();
      },
      "LURJFMIN.CHK");
  EXPECT_DEATH(
      {
        m_lure->SetLure(LK_POPPER_N, RK_UNWEIGHTED_RIG);
        RunChange();
      },
      "LURJPOP.CHK");
  EXPECT_DEATH(
      {
        m_lure->SetLure(LK_STRAIGHT_TAIL_WORM_N, RK_TEXAS_RIG);
        RunChange();
      },
      "LURJSWTX.CHK");
}

}  // namespace
