// The drawing step: the enabled cameras after the root are updated, their
// frame lists refilled from the mesh-frame tree, and each fills its part of
// the display list (scissor, clip region, screen, canonical and viewport
// matrices for the mesh programs); a disabled camera keeps its lists and
// draws nothing; the list always ends with the whole-screen scissor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/gs/dma.h"
#include "platform/gs/gs.h"
#include "system/camera.h"
#include "system/core.h"
#include "system/displaylist.h"
#include "system/fadeinterface.h"
#include "system/graphsetting.h"
#include "system/gsheap.h"
#include "system/heap.h"
#include "system/meshframe.h"
#include "system/scratchpad.h"
#include "system/stagemanager.h"
#include "system/surfaceframe.h"
#include "system/viewport.h"

namespace {

constexpr uint8_t kScissor1 = 0x40;

uint64_t Scissor(uint64_t x0, uint64_t x1, uint64_t y0, uint64_t y1) {
  return x0 | x1 << 16 | y0 << 32 | y1 << 48;
}

float Vu1F(uint32_t qaddr, int lane) { return platform::gs::TheDma().vu1().ReadF(qaddr, lane); }

class CoreDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    lpDL = &m_list;
    SetSPR(&m_spr);
    GraphSetting::SetScreenMode(SM_640x448_RGB32_Z16);
    InitGame(false, SM_640x448_RGB32_Z16);
  }
  void TearDown() override {
    ExitGame();
    GSHeap::Clear();
    Heap::Clear();
    lpDL = nullptr;
    SetSPR(nullptr);
  }
  void DrawFrame() {
    lpDL->Open();
    Draw();
    lpDL->Close();
    lpDL->SendToVU();  // the stand-in runs the chain to its end
  }

  DisplayList m_list;
  ScratchPad m_spr;
};

TEST_F(CoreDrawTest, EnabledCamerasFillTheirPartAndTheListEndsWithTheWholeScreen) {
  ViewPort* viewA = ViewPort::Create(320.0f, 224.0f, 100.0f, 50.0f, 300.0f, 200.0f);
  ClipRegion* clip = ClipRegion::Create(-2.0f);
  ViewPort* viewB = ViewPort::Create(320.0f, 224.0f, 0.0f, 0.0f, 639.0f, 447.0f);
  Camera* a = Camera::CreateHandle(POINT3D(0, 0, 0, 1), FANGLE(0, 0, 0), viewA, clip);
  Camera* b = Camera::CreateHandle(POINT3D(0, 0, 0, 1), FANGLE(0, 0, 0), viewB, nullptr);
  EXPECT_EQ(a->m_nID, 0);
  EXPECT_EQ(b->m_nID, 1);
  b->m_bEnabled = 0;

  // root -> f1 (on a) -> f2 (on b); root -> f3 (on a, disabled) -> f4 (on a)
  // The frames sit on the cameras' own position, so they are entered
  // without the view test.
  MeshFrame* f1 = MeshFrame::Create(a, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  MeshFrame* f2 = MeshFrame::Create(b, f1, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  MeshFrame* f3 = MeshFrame::Create(a, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  MeshFrame* f4 = MeshFrame::Create(a, f3, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  for (MeshFrame* f : {f1, f2, f3, f4}) f->m_bWorldCull = 0;
  f3->Enable(false);
  // Surface frames: one on a, one on the disabled b.
  SurfaceFrame* s1 =
      SurfaceFrame::Create(a, nullptr, SurfaceFrame::PRI_NORMAL, SurfaceFrame::PP_TAIL);
  SurfaceFrame* s2 =
      SurfaceFrame::Create(b, nullptr, SurfaceFrame::PRI_NORMAL, SurfaceFrame::PP_TAIL);
  // What the disabled camera held from an earlier frame stays.
  b->m_mfVector.push_back(f2);
  a->m_mfVector.push_back(f3);

  DrawFrame();

  ASSERT_EQ(a->m_mfVector.m_nNumElement, 2u);
  EXPECT_EQ(a->m_mfVector[0], f1);
  EXPECT_EQ(a->m_mfVector[1], f4);  // a disabled parent's children are still entered
  EXPECT_EQ(f1->m_lpViewingCamera, a);
  EXPECT_EQ(f4->m_lpViewingCamera, a);
  EXPECT_EQ(f2->m_lpViewingCamera, nullptr);
  ASSERT_EQ(b->m_mfVector.m_nNumElement, 1u);
  EXPECT_EQ(b->m_mfVector[0], f2);
  ASSERT_EQ(a->m_sfVector.m_nNumElement, 1u);
  EXPECT_EQ(a->m_sfVector[0], s1);
  EXPECT_EQ(b->m_sfVector.m_nNumElement, 0u);
  (void)s2;

  // The mesh programs' blocks, where the list put them: the tangent of half
  // the 44-degree field of view, and the clip block for a centred viewport
  // with near -2 (1728 + 2).
  EXPECT_NEAR(Vu1F(0x3F7, 3), std::tan(0.5 * 0.7679449), 1e-6);
  EXPECT_FLOAT_EQ(Vu1F(0x3EF, 0), 2048.0f);
  EXPECT_FLOAT_EQ(Vu1F(0x3EF, 1), 2048.0f);
  EXPECT_FLOAT_EQ(Vu1F(0x3EF, 2), 1730.0f);
  EXPECT_FLOAT_EQ(Vu1F(0x3EF, 3), 1728.0f);
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      EXPECT_FLOAT_EQ(Vu1F(0x3E4 + row, col), viewA->m_viewPortMtx.m_element[row][col]);
      EXPECT_FLOAT_EQ(Vu1F(0x3FB + row, col), viewA->m_canonicalMtx.m_element[row][col]);
      EXPECT_FLOAT_EQ(Vu1F(0x2F7 + row, col), viewA->m_scrMtx.m_element[row][col]);
    }
  }
  EXPECT_EQ(platform::gs::TheGs().ReadRegister(kScissor1), Scissor(0, 639, 0, 447));

  // With no enabled camera the list still resets the scissor.
  a->m_bEnabled = 0;
  platform::gs::TheGs().WriteRegister(kScissor1, Scissor(1, 2, 3, 4));
  DrawFrame();
  EXPECT_EQ(platform::gs::TheGs().ReadRegister(kScissor1), Scissor(0, 639, 0, 447));
  EXPECT_EQ(a->m_mfVector.m_nNumElement, 2u);

  ViewPort::Destroy(viewA);
  ViewPort::Destroy(viewB);
  ClipRegion::Destroy(clip);
}

TEST_F(CoreDrawTest, EachEnabledCameraRunsItsFadesOncePerPicture) {
  ViewPort* view = ViewPort::Create(320.0f, 224.0f, 0.0f, 0.0f, 639.0f, 447.0f);
  Camera* a = Camera::CreateHandle(POINT3D(0, 0, 0, 1), FANGLE(0, 0, 0), view, nullptr);
  Camera* b = Camera::CreateHandle(POINT3D(0, 0, 0, 1), FANGLE(0, 0, 0), view, nullptr);
  b->m_bEnabled = 0;
  const int fa = CreateMonoFade(a, 0, 0, 640, 448);
  const int fb = CreateMonoFade(b, 0, 0, 640, 448);
  ASSERT_TRUE(SetFade(fa, 0, 128, 4));
  ASSERT_TRUE(SetFade(fb, 0, 128, 4));
  // A fade of four frames shows its end alpha at its fifth run.
  for (int i = 0; i < 5; ++i) DrawFrame();
  EXPECT_EQ(GetFadeAlpha(fa), 128);
  EXPECT_TRUE(IsExecFade(fb));
  EXPECT_EQ(GetFadeAlpha(fb), 0);  // a disabled camera's fade does not run
  DestroyFadeAll();
  ViewPort::Destroy(view);
}

TEST_F(CoreDrawTest, TheCameraListHandsOutIdsAndEnumeratesAfterTheRoot) {
  Camera* c[3];
  for (Camera*& cam : c) {
    cam = Camera::CreateHandle(POINT3D(0, 0, 0, 1), FANGLE(0, 0, 0), nullptr, nullptr);
  }
  EXPECT_EQ(c[0]->m_nID, 0);
  EXPECT_EQ(c[2]->m_nID, 2);
  Camera::Destroy(c[1]);
  Camera* again = Camera::CreateHandle(POINT3D(0, 0, 0, 1), FANGLE(0, 0, 0), nullptr, nullptr);
  EXPECT_EQ(again->m_nID, 1);  // the lowest free id comes first
  EXPECT_EQ(Camera::FromID(1), again);
  EXPECT_EQ(Camera::FromID(Camera::kRootID), nullptr);  // the root is never found

  EXPECT_EQ(Camera::EnumCamera(true), c[0]);
  EXPECT_EQ(Camera::EnumCamera(false), c[2]);
  EXPECT_EQ(Camera::EnumCamera(false), again);
  EXPECT_EQ(Camera::EnumCamera(false), nullptr);
  EXPECT_EQ(Camera::EnumCamera(false), nullptr);

  StageManager::Instance()->DisableAllCamera();
  for (Camera* cam : {c[0], c[2], again}) EXPECT_EQ(cam->m_bEnabled, 0);
}

}  // namespace
