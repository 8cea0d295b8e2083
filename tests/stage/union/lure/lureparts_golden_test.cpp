// Pictures of tackle drawn through the real mesh programs and rasteriser
// from the generated lure files: a spinner bait's blades turning on their
// wire arms, frame by frame; a popper with its front treble and its
// dressed tail hanging under it; and a Carolina-rigged grub in the select
// preview with its sinker, beads, swivel and hook joined by the rig's four
// short lines; compared with golden PNGs (ENGINE_UPDATE_GOLDEN=1 rewrites
// them).
#include <gtest/gtest.h>

#include "golden.h"
#include "lureparts_fixture.h"
#include "platform/gs/dma.h"
#include "platform/gs/gs.h"
#include "stage/union/classes/line.h"
#include "system/displaylist.h"
#include "stage/union/classes/lurechunklabel.h"
#include "system/fogmesh.h"
#include "system/motionex.h"

namespace {

namespace gs = platform::gs;
using namespace lureparts_test;

class LurePartsGoldenTest : public LurePartsFixture {
 protected:
  void SetUp() override {
    LurePartsFixture::SetUp();
    ASSERT_TRUE(meshtest::StartScene640x448());
    for (CameraEx* c : {m_camera, m_select}) {
      c->m_light.m_ambColor = COLOR(70, 70, 76, 0);
      c->m_light.m_diffuse[0].m_color = COLOR(200, 190, 170, 0);
      c->m_light.m_diffuse[0].m_lookAt = POINT3D(0.6f, 1.5f, 0.8f);
    }
    InsertLureFiles();
  }
  // The body model from the loaded file on the lure's frames.
  void Body(unsigned int m) {
    m_lure->m_smpLureModelCreator =
        LureModelCreator::Create(LureOf(m), RigOf(m), m_load, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u);
    ASSERT_NE(m_lure->m_smpLureModelCreator, nullptr);
    m_lure->m_smpMeshFrame->m_lpMesh = m_lure->m_smpLureModelCreator->GetLureMesh();
    if (m_lure->m_smpSelectLureMeshFrame != nullptr) {
      m_lure->m_smpSelectLureMeshFrame->m_lpMesh = m_lure->m_smpLureModelCreator->GetSelectLureMesh();
    }
  }
  // One picture of the camera's entered frames.
  gs::Picture Draw(Camera* cam, const POINT3D& eye, const POINT3D& target) {
    cam->t = eye;
    cam->m_look = target;
    cam->Update();
    DisplayList& dl = m_lists.dl();
    dl.Open();
    ViewPort* v = cam->m_lpViewPort;
    v->FillScissorDL();
    v->FillScreenMatrix(cam->m_lpClipRegion);
    cam->FillCameraMatrix();
    cam->m_light.FillDisplayList();
    v->FillCanonicalMatrix(cam->m_lpClipRegion);
    v->FillViewPortMatrix();
    MeshFrame::CameraArray cams;
    cams.push_back(cam);
    cam->m_mfVector.m_nNumElement = 0;
    MeshFrame::EntryAllOnCamera(&cams);
    for (uint32_t k = 0; k < cam->m_mfVector.m_nNumElement; ++k) {
      MeshFrame* f = cam->m_mfVector[k];
      f->m_lpViewingCamera = cam;
      f->FillDisplayList();
    }
    dl.Close();
    EXPECT_FALSE(dl.IsOverflowed());
    GraphSetting::DBuff& db = *GraphSetting::GetDB();
    gs::SetHalfOffset(&db.draw0, 2048, 2048, 0);
    gs::SetHalfOffset(&db.draw1, 2048, 2048, 0);
    gs::SwapDoubleBuffer(&db, 1);
    const gs::DmaResult r = gs::TheDma().SendChain(1, platform::Arena::Addr32(dl.GetStartPtr()));
    EXPECT_TRUE(r.ok()) << r.message;
    gs::PutDisplayEnv(db.disp[0]);
    return gs::TheGs().Display();
  }
};

TEST_F(LurePartsGoldenTest, ASpinnerBaitsBladesTurnFrameByFrame) {
  ChunkLoad* load = Load(16);
  // The body's swimming motion turns the wire arms the blades hang on.
  const uint32_t joint = lurechunk::s_nLureJointInfo_LABEL[16];
  const auto swim = static_cast<uint32_t>(lurechunk::s_LureMotionTbl[16][LureMotion::LMK_NORMAL].m_nLabel);
  MotionEx* body = m_lure->m_smpMeshFrame->AttachMotionEx(load->GetJointInfo(joint), load->GetChunkDataSize(joint),
                                                          load->GetMotionData(swim), load->GetChunkDataSize(swim));
  ASSERT_NE(body, nullptr);
  body->m_fFrameRate = 1.0f;
  MakeLure(LK_SPINNER_BAIT_N, RK_UNWEIGHTED_RIG, load, false);
  Body(16);
  m_lure->m_smpMeshFrame->s = POINT3D(1.0f, 1.0f, 1.0f, 1.0f);
  Matrix level;
  m_lure->m_smpMeshFrame->SetMatrix(&level);
  m_lure->m_smpMeshFrame->Enable(true);
  ASSERT_TRUE(m_lure->m_bExistSpinnerBaitBlade1 && m_lure->m_bExistSpinnerBaitBlade2);
  m_lure->m_smpSpinnerBaitBladeMeshFrame1->Enable(true);
  m_lure->m_smpSpinnerBaitBladeMeshFrame2->Enable(true);
  body->Repeat(false, true);
  const char* names[3] = {"lure/spinner_blades_0.png", "lure/spinner_blades_1.png", "lure/spinner_blades_2.png"};
  for (int picture = 0; picture < 3; ++picture) {
    SCOPED_TRACE(picture);
    EXPECT_TRUE(golden::MatchesPicture(Draw(m_camera, POINT3D(8.0f, 3.5f, 4.0f), POINT3D(0.0f, 1.0f, -2.5f)),
                                       names[picture]));
    // Three frames of the swim loop apart.
    for (int i = 0; i < 3; ++i) {
      body->Repeat(false, true);
      m_lure->ControlLureAppendMotion(LHMK_NORMAL, 1.0f);
    }
  }
}

TEST_F(LurePartsGoldenTest, APopperWithItsTrebleAndDressedTail) {
  MakeLure(LK_POPPER_N, RK_UNWEIGHTED_RIG, Load(0), false);
  Body(0);
  m_lure->m_smpMeshFrame->s = POINT3D(1.0f, 1.0f, 1.0f, 1.0f);
  Matrix level;
  m_lure->m_smpMeshFrame->SetMatrix(&level);
  m_lure->m_smpMeshFrame->Enable(true);
  // At rest the hooks settle towards their falling roll.
  m_lure->m_smpLureMotion->ChangeMotion(LureMotion::LMK_NORMAL_STAY, false, false, 0.0f, false, false);
  for (int i = 0; i < 30; ++i) {
    m_lure->CalcHookPosition();
    m_lure->CalcHookRotation();
  }
  for (unsigned int i = 0; i < 2; ++i) {
    ASSERT_NE(m_lure->m_asmpHookMeshFrame[i]->m_lpMesh, nullptr);
    m_lure->m_asmpHookMeshFrame[i]->Enable(true);
  }
  EXPECT_TRUE(golden::MatchesPicture(Draw(m_camera, POINT3D(9.0f, 0.8f, -2.9f), POINT3D(0.0f, -1.0f, -2.9f)),
                                     "lure/popper_treble_tail.png"));
}

TEST_F(LurePartsGoldenTest, ACarolinaRigInThePreviewWithItsFourLines) {
  MakeLure(LK_GRUB_N, RK_CAROLINA_RIG, Load(35));
  Body(35);
  LureOperatorProc& l = *m_lure;
  // The rig ahead of the bait, in the preview lure's space: swivel, beads,
  // sinker, standing along the line.
  l.m_smpSelectLureSwivelMeshFrame->t = POINT3D(0.0f, 0.0f, 2.0f, 1.0f);
  l.m_smpSelectLureBeadsMeshFrame->t = POINT3D(0.0f, 0.0f, 3.2f, 1.0f);
  l.m_smpSelectLureRigMeshFrame->t = POINT3D(0.0f, 0.0f, 3.5f, 1.0f);
  for (MeshFrame* f : {l.m_smpSelectLureSwivelMeshFrame.get(), l.m_smpSelectLureBeadsMeshFrame.get(),
                       l.m_smpSelectLureRigMeshFrame.get()}) {
    f->r = FANGLE(1.5707963f, 0.0f, 0.0f);
    f->s = POINT3D(2.0f, 2.0f, 2.0f, 1.0f);
    f->Enable(true);
  }
  l.m_smpSelectLureMeshFrame->t = POINT3D(0.0f, 0.0f, 0.0f, 1.0f);
  l.m_smpSelectLureMeshFrame->Enable(true);
  l.m_smpSelectLureSoftLureHookMeshFrame->s = POINT3D(2.0f, 2.0f, 2.0f, 1.0f);
  l.m_smpSelectLureSoftLureHookMeshFrame->Enable(true);
  orvane::auto_shared_ptr<Line>* lines[4] = {&l.m_smpSelectLureLine1, &l.m_smpSelectLureLine2, &l.m_smpSelectLureLine3,
                                             &l.m_smpSelectLureLine4};
  for (auto* line : lines) {
    *line = Line::Create(m_select, 16, 0x4000000);
    (*line)->SetLineColor(235, 235, 210, 128);
    (*line)->Enable(true);
  }
  l.m_bEnableSelectLureLine = 1;
  l.ControlLureSelect();
  int shown = 0;
  for (auto* line : lines) {
    (*line)->Update();
    shown += (*line)->IsEnabled() ? 1 : 0;
  }
  EXPECT_EQ(shown, 4);
  EXPECT_TRUE(golden::MatchesPicture(Draw(m_select, POINT3D(9.0f, 4.0f, 6.0f), POINT3D(0.0f, 0.0f, 1.0f)),
                                     "lure/carolina_preview.png"));
}

}  // namespace
