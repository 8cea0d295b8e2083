// The kinds' drawing, run through the DMA, VIF and VU1 stand-ins: the
// stencil matrix and light at 1008, the after-image colour at 1014 with
// ALPHA_1 (or not), one material state per change of material in a
// background set, and per-piece culling in a multi-mesh frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "graphics_testutil.h"
#include "lib/gfxsamples.h"
#include "lib/meshwriter.h"
#include "mesh_testutil.h"
#include "platform/gs/dma.h"
#include "platform/gs/gs.h"
#include "platform/gs/vuprograms/meshdata.h"
#include "system/afterimagemeshframe.h"
#include "system/bgmultimeshframe.h"
#include "system/camera.h"
#include "system/dynamicmeshframe.h"
#include "system/effect/billboardfield.h"
#include "system/heap.h"
#include "system/material.h"
#include "system/mesh.h"
#include "system/meshframe.h"
#include "system/multimeshframe.h"
#include "platform/arena.h"
#include "system/stencilshadowmeshframe.h"
#include "system/viewport.h"

namespace {

namespace gs = platform::gs;
using meshtest::ArenaBlock;

// A material that counts the states it appends.
class CountingMaterial : public Material {
 public:
  CountingMaterial() : Material(120) {}
  void FillDisplayList() override {
    ++m_nFills;
    Material::FillDisplayList();
  }
  int m_nFills = 0;
};

float Vu1F(uint32_t qaddr, int lane) { return gs::TheDma().vu1().ReadF(qaddr, lane); }

class MeshFrameDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    meshtest::StageStart();
    Camera::Init();
    MeshFrame::Reserve(4096);
    m_view = ViewPort::Create(320, 224, 0, 0, 639, 447);
    m_cam = Camera::CreateHandle(POINT3D(0, 0, 0, 1), FANGLE(0, 0, 0), m_view, nullptr);
    m_cam->Update();
    m_view->CalculateCanonicalMatrix(nullptr);
    tools::MeshModel model;
    model.fileName = "cube";
    model.format = 0x8;
    model.prim = gs::meshdata::kPrimTriangle;
    model.runs = tools::CubeTriangles();
    m_cube = std::make_unique<ArenaBlock>(tools::WriteMeshImage(model));
    for (auto& m : m_mat) m = new CountingMaterial();
    for (int i = 0; i < 2; ++i) m_mesh[i] = Mesh::Create(m_cube->mesh(), m_cube->size(), m_mat[i], 0x8);
  }
  void TearDown() override {
    for (Mesh* m : m_mesh) Mesh::Destroy(m);
    for (Material* m : m_mat) Material::Destroy(m);
    MeshFrame::Release();
    ViewPort::Destroy(m_view);
    Camera::Exit();
    meshtest::StageEnd();
    m_cube.reset();
    Heap::Clear();
  }
  // One frame drawn for the camera and the list run.
  void DrawAndRun(MeshFrame* f) {
    f->m_lpViewingCamera = m_cam;
    f->FillDisplayList();
    m_lists.dl().Close();
    ASSERT_FALSE(m_lists.dl().IsOverflowed());
    const gs::DmaResult r = gs::TheDma().SendChain(1, platform::Arena::Addr32(m_lists.dl().GetStartPtr()));
    ASSERT_TRUE(r.ok()) << r.message;
    m_lists.dl().Open();
  }

  gfxtest::Lists m_lists;
  ViewPort* m_view = nullptr;
  Camera* m_cam = nullptr;
  std::unique_ptr<ArenaBlock> m_cube;
  CountingMaterial* m_mat[2] = {};
  Mesh* m_mesh[2] = {};
};

TEST_F(MeshFrameDrawTest, AStencilShadowSendsItsMatrixAndLightThenItsVolume) {
  MeshFrame* model = MeshFrame::Create(m_cam, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  model->t = POINT3D(10, 0, -50);
  auto* sh = StencilShadowMeshFrame::Create(m_cam, model, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  sh->m_lpSvMesh = m_mesh[0];
  sh->m_bWorldCull = 0;
  m_cam->m_light.m_updatedDiffuse[0].m_lookAt = POINT3D(0, 0, 1, 0);
  MeshFrame::GetRoot()->Update();
  m_view->FillScreenMatrix(nullptr);  // the screen matrix the stencil matrix ends with
  DrawAndRun(sh);
  EXPECT_EQ(sh->m_lpMesh, m_mesh[0]);
  for (int i = 0; i < 16; ++i) {
    EXPECT_FLOAT_EQ(Vu1F(StencilShadowMeshFrame::kStencilAddr + i / 4, i % 4), sh->m_stencilMtx.m_element[i / 4][i % 4]);
  }
  EXPECT_FLOAT_EQ(Vu1F(1012, 2), 1.0f) << "the light after the matrix";
  EXPECT_EQ(m_mat[0]->m_nFills, 1);
  // The stencil matrix is world × view × stretch × screen.
  Matrix expect = sh->m_mtx;
  expect.MulMatrixFromRight(&m_cam->m_mtx);
  ASSERT_TRUE(sh->CalcStencilMtx());
  expect.MulMatrixFromRight(&sh->m_stencilMtx);
  expect.MulMatrixFromRight(&m_view->m_scrMtx);
  EXPECT_FLOAT_EQ(Vu1F(1011, 2), expect.m_element[3][2]);
  // No stretch: nothing drawn, no mesh until the next successful draw.
  sh->m_nAffectLightNo = 7;
  DrawAndRun(sh);
  EXPECT_EQ(sh->m_lpMesh, nullptr);
  EXPECT_EQ(m_mat[0]->m_nFills, 1);
  MeshFrame::Destroy(model);
}

TEST_F(MeshFrameDrawTest, AnAfterImageSetsAlphaUnlessItsMaterialKeepsIt) {
  auto* ai = AfterImageMeshFrame::Create(m_cam, 2, 1, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  ai->m_lpMesh = m_mesh[0];
  ai->t = POINT3D(0, 0, -10);
  ai->SetMaterialColor(128, 64, 32, 128, 0, 0, 0, 0);
  m_mat[0]->m_color.a = 64;
  MeshFrame::GetRoot()->Update();
  MeshFrame::GetRoot()->Update();
  m_mat[0]->m_nStatus &= static_cast<uint16_t>(~1u);
  DrawAndRun(ai);
  // The last (older) copy: k = 1 of a ring of 2, colour (0, 0, 0, 0).
  EXPECT_EQ(gs::TheGs().ReadRegister(0x42), 0x64u);
  EXPECT_FLOAT_EQ(Vu1F(1014, 0), 0.0f);
  ai->SetMaterialColor(128, 64, 32, 128, 128, 64, 32, 128);
  DrawAndRun(ai);
  // FIX = 128 × material alpha 64 / 128.
  EXPECT_EQ(gs::TheGs().ReadRegister(0x42), 0x64u | uint64_t{64} << 32);
  EXPECT_FLOAT_EQ(Vu1F(1014, 0), 1.0f);
  EXPECT_FLOAT_EQ(Vu1F(1014, 1), 0.5f);
  EXPECT_FLOAT_EQ(Vu1F(1014, 3), 0.5f);
  // Status bit 0: ALPHA_1 is the material's own.
  m_mat[0]->m_nStatus |= 1;
  m_mat[0]->m_bModifiedDL = 1;
  DrawAndRun(ai);
  EXPECT_EQ(gs::TheGs().ReadRegister(0x42), m_mat[0]->GetAlpha());
  EXPECT_NE(m_mat[0]->GetAlpha(), 0x64u | uint64_t{64} << 32);
}

TEST_F(MeshFrameDrawTest, ABackgroundSetAppendsAMaterialOnlyWhenItChanges) {
  auto* bg = BGMultiMeshFrame::Create(5, m_cam, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  bg->t = POINT3D(0, 0, -10);
  bg->SetMesh(0, m_mesh[0]);
  bg->SetMesh(1, m_mesh[0]);
  bg->SetMesh(2, m_mesh[1]);
  bg->SetMesh(3, m_mesh[0]);
  MeshFrame::GetRoot()->Update();
  m_cam->t = POINT3D(3, 0, 4);
  m_cam->Update();
  DrawAndRun(bg);
  EXPECT_EQ(m_mat[0]->m_nFills + m_mat[1]->m_nFills, 3);
  EXPECT_EQ(m_mat[1]->m_nFills, 1);
  // Behind the camera: nothing but the frame's matrices.
  m_cam->r = FANGLE(0, 3.14159265f, 0);
  m_cam->t = POINT3D(0, 0, 0);
  m_cam->Update();
  DrawAndRun(bg);
  EXPECT_EQ(m_mat[0]->m_nFills + m_mat[1]->m_nFills, 3);
}

TEST_F(MeshFrameDrawTest, AMultiMeshFrameCullsEachPieceWhereItIsDrawn) {
  auto* multi = MultiMeshFrame::Create(m_cam, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL, true);
  multi->r = FANGLE(0, 1.5707964f, 0);  // a quarter turn: the pieces' x becomes -z
  const POINT3D inView(10, 0, 0), beside(10, 0, 40), behind(-10, 0, 0);
  multi->SetMesh(0, m_mesh[0]);
  multi->SetMeshPosition(0, &inView);
  multi->SetMesh(1, m_mesh[1]);
  multi->SetMeshPosition(1, &beside);
  multi->SetMesh(2, m_mesh[1]);
  multi->SetMeshPosition(2, &behind);
  multi->SetMesh(3, m_mesh[0]);
  multi->SetMeshPosition(3, &inView);
  multi->EnableMesh(3, false);
  MeshFrame::GetRoot()->Update();
  DrawAndRun(multi);
  EXPECT_EQ(m_mat[0]->m_nFills, 1);
  EXPECT_EQ(m_mat[1]->m_nFills, 0);
  // The piece's own model-view reached 755: at 10 in front.
  EXPECT_NEAR(Vu1F(755 + 3, 2), -10.0f, 1e-4f);
  // Without box culling every enabled piece is drawn.
  multi->m_bBoundingBox = 0;
  DrawAndRun(multi);
  EXPECT_EQ(m_mat[0]->m_nFills, 2);
  EXPECT_EQ(m_mat[1]->m_nFills, 2);
}

TEST_F(MeshFrameDrawTest, ADynamicFrameIsEnteredEvenOutOfView) {
  auto* dyn = DynamicMeshFrame::Create(m_cam, 256, 0x8, m_mat[0], nullptr, MeshFrame::PRI_NORMAL,
                                       MeshFrame::PP_TAIL);
  ASSERT_NE(dyn->GetDynamicMesh(), nullptr);
  EXPECT_EQ(dyn->m_lpMesh, dyn->GetDynamicMesh());
  dyn->t = POINT3D(0, 0, 50);
  MeshFrame::CameraArray cams;
  cams.push_back(m_cam);
  m_cam->m_mfVector.m_nNumElement = 0;
  MeshFrame::EntryAllOnCamera(&cams);
  EXPECT_EQ(m_cam->m_mfVector.m_nNumElement, 1u);
  dyn->Flip();
  EXPECT_TRUE(MeshFrame::Destroy(dyn));
}

// Slots are handed out lowest first, single ones and the rest at once alike,
// until none is left.
TEST_F(MeshFrameDrawTest, ABillboardFieldHandsOutEverySlotOnceLowestFirst) {
  BillBoardField* field = BillBoardField::Create(5, m_cam, m_mat[0], nullptr, 1, 1, false);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->CreateObject(), 0);
  EXPECT_EQ(field->CreateObject(), 1);
  EXPECT_FALSE(field->IsExist(2));
  field->CreateObjectAll();
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(field->IsExist(i)) << i;
  EXPECT_EQ(field->CreateObject(), -1);
  field->CreateObjectAll();
  EXPECT_EQ(field->CreateObject(), -1);
  BillBoardField::Destroy(field);
}

TEST_F(MeshFrameDrawTest, ABillboardFieldWritesOneStripPerColumnOfEachQuad) {
  EXPECT_EQ(BillBoardField::Create(4, m_cam, m_mat[0], nullptr, 0, 1, false), nullptr);
  EXPECT_EQ(BillBoardField::Create(4, m_cam, m_mat[0], nullptr, 1, 0, false), nullptr);
  EXPECT_EQ(BillBoardField::Create(0, m_cam, m_mat[0], nullptr, 1, 1, false), nullptr);
  BillBoardField* field = BillBoardField::Create(2, m_cam, m_mat[0], nullptr, 2, 1, false);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->GetMeshFrame()->m_bWorldCull, 0);
  EXPECT_FALSE(field->SetAlpha(0, 5)) << "a slot not in use";
  EXPECT_EQ(field->GetSize(0).x, 0.0f);
  EXPECT_EQ(field->CreateObject(), 0);
  EXPECT_EQ(field->CreateObject(), 1);
  EXPECT_EQ(field->CreateObject(), -1) << "a full field";
  POINT2D size(2, 2);
  ASSERT_TRUE(field->SetSize(0, &size));
  EXPECT_EQ(field->GetOt(0)->m_center.x, 1.0f);
  POINT3D at(0, 0, -5);
  field->SetPosition(0, &at);
  field->GetOt(0)->m_fRotZ = 0.00005f;  // too small to turn
  field->Enable(1, false);

  // A rotation camera at angle 0: rows x (-1, 0, 0), y (0, 1, 0), z (0, 0, -1).
  Matrix m;
  field->CreateBillBoardMatrix(&m);
  EXPECT_FLOAT_EQ(m.m_element[0][0], -1.0f);
  EXPECT_FLOAT_EQ(m.m_element[1][1], 1.0f);
  EXPECT_FLOAT_EQ(m.m_element[2][2], -1.0f);

  field->Update(false);
  // Two strips of 4 vertices (16 + 48 words each) and the RET.
  EXPECT_EQ(field->GetLastWords(), 2u * 64u + 4u);
  DynamicMesh* mesh = field->GetMeshFrame()->GetDynamicMesh();
  const auto* words = reinterpret_cast<const float*>(mesh->GetModelAddress());
  const auto* u = reinterpret_cast<const uint32_t*>(mesh->GetModelAddress());
  // The first vertex: top-left (-1, 1) faced, then moved to the anchor.
  EXPECT_FLOAT_EQ(words[12 + 8], 1.0f);
  EXPECT_FLOAT_EQ(words[12 + 9], 1.0f);
  EXPECT_FLOAT_EQ(words[12 + 10], -5.0f);
  EXPECT_EQ(u[12 + 4], 128u) << "colour 128 on a material of 128";
  EXPECT_EQ(u[12 + 7], 128u);
  EXPECT_FLOAT_EQ(words[12 + 0], 0.0f);
  EXPECT_FLOAT_EQ(words[12 + 12], 0.5f) << "the next column's s";
  // The list runs through the dynamic mesh's program without a fault.
  MeshFrame::GetRoot()->Update();
  DrawAndRun(field->GetMeshFrame());

  // Looking straight down: the identity.
  Camera* down = Camera::CreateHandle(POINT3D(0, 10, 0, 1), POINT3D(0, 0, 0, 1), POINT3D(0, 1, 0, 1), m_view, nullptr);
  BillBoardField* top = BillBoardField::Create(1, down, m_mat[0], nullptr, 1, 1, true);
  top->CreateBillBoardMatrix(&m);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.m_element[i / 4][i % 4], i % 5 == 0 ? 1.0f : 0.0f);
  BillBoardField::Destroy(top);
  BillBoardField::Destroy(field);
}

}  // namespace
