// The placed water surface: world-position waves and heights, the frame it
// draws through, fog on with the mesh's own line, clones, and refusals.
#include <gtest/gtest.h>

#include <cmath>

#include "stage/union/classes/water2.h"
#include "system/camera.h"
#include "system/graphsetting.h"
#include "system/material.h"
#include "system/mesh_testutil.h"
#include "system/meshframe.h"

namespace {

// Places Water2 surfaces in the world and checks what reaches the two objects behind each one: the
// WaterMesh, which holds the heights and its own matrix, and the MeshFrame, which carries position
// and angle for drawing. World points go in through the WP calls and come back as bytes in the
// mesh's newest page. SetUp builds stage, camera system, frame tree and material in that order and
// TearDown undoes them in reverse, so a test destroys its surfaces before it ends.
class Water2Test : public ::testing::Test {
 protected:
  void SetUp() override {
    GraphSetting::SetScreenMode(SM_640x448_RGB32_Z24);
    meshtest::StageStart();
    Camera::Init();
    ASSERT_TRUE(MeshFrame::Reserve(64));
    m_camera = Camera::CreateHandle(POINT3D(0, 50, 0, 1), FANGLE(0, 0, 0), nullptr, nullptr);
    m_material = Material::Create();
  }
  void TearDown() override {
    Material::Destroy(m_material);
    MeshFrame::Release();
    Camera::Exit();
    meshtest::StageEnd();
  }
  Camera* m_camera = nullptr;
  Material* m_material = nullptr;
};

TEST_F(Water2Test, WorldPositionsActOnModelPoints) {
  Water2* w = Water2::Create(m_camera, m_material, 10, 10, 0, 0.0f, WaterMesh::kFormatWater);
  ASSERT_NE(w, nullptr);
  POINT3D pos(100, 0, 50, 1);
  w->SetPosition(&pos);
  // World (110, 60) less the position (100, 50) is model (10, 10), one interval of 10 along each
  // axis. Height 1.0 over the ratio 20 / 127 is 6.35, stored as 6.
  w->AddPointWaveWP(110.0f, 60.0f, 1.0f);
  WaterMesh* m = w->GetWaterMesh();
  EXPECT_EQ(m->PageByte(m->m_nPage, 1, 1), 6) << "model point (10, 10) is vertex (1, 1)";
  m->m_fFrame = 1.0f;  // shown heights: all the way to the newest page
  EXPECT_FLOAT_EQ(w->GetModelHeightWP(110.0f, 60.0f), 6 * m->m_fYRatio) << "position y is not added";
  EXPECT_FLOAT_EQ(w->GetModelHeightWP(99.0f, 60.0f), 0.0f) << "outside the rectangle";
  // The 0.5 is added to negative heights as well and the cast truncates toward zero, so -1.0
  // becomes (int)(0.5 - 6.35) = -5, not -6.
  w->SetPointWaveWP(100.0f, 50.0f, -1.0f);
  EXPECT_EQ(m->PageByte(m->m_nPage, 0, 0), -5);
  // The frame follows position and angle at the next update; the mesh's
  // matrix at once.
  const FANGLE a(0, 0.5f, 0);
  w->SetAngle(&a);
  EXPECT_FLOAT_EQ(m->m_mtx.GetElement()[3][0], 100.0f);
  EXPECT_FLOAT_EQ(w->GetMeshFrame()->t.x, 0.0f);
  w->Update();
  EXPECT_FLOAT_EQ(w->GetMeshFrame()->t.x, 100.0f);
  EXPECT_FLOAT_EQ(w->GetMeshFrame()->r.y, 0.5f);
  EXPECT_EQ(w->GetMeshFrame()->m_lpMesh, m);
  EXPECT_EQ(w->GetMeshFrame()->m_bWorldCull, 0);
  w->Enable(false);
  EXPECT_FALSE(w->GetMeshFrame()->IsEnabled());
  EXPECT_EQ(w->GetWidth(), 11);
  Water2::Destroy(w);
  Water2::Destroy(nullptr);
}

TEST_F(Water2Test, FogUsesTheMeshLineAndSettersRefuseBadValues) {
  Water2* w = Water2::Create(m_camera, m_material, 4, 4, 0, 0.1f, WaterMesh::kFormatWater);
  w->EnableFog(true);
  const WaterMesh* m = w->GetWaterMesh();
  EXPECT_EQ(m->m_bFog, 1);
  // These four put the fog line at 255 for 20 and at 0 for -1000, a slope of 255 / 1020 = 0.25.
  EXPECT_EQ((std::vector<float>{m->m_fFogMin, m->m_fFogMax, m->m_fFogNear, m->m_fFogFar}),
            (std::vector<float>{0, 255, 20, -1000}));
  EXPECT_EQ(m->m_colorFog.r, 255);
  EXPECT_FALSE(w->SetYRatio(0.0f));
  EXPECT_FALSE(w->SetYRatio(std::nanf("")));
  EXPECT_FLOAT_EQ(m->m_fYRatio, 20.0f / 127.0f);
  EXPECT_TRUE(w->SetYRatio(0.5f));
  EXPECT_FALSE(w->SetDensity(std::nanf("")));
  EXPECT_FLOAT_EQ(w->GetDensity(), 0.1f);
  EXPECT_FALSE(w->SetWaveCycle(0.0f));
  EXPECT_FALSE(w->SetModelSize(-3.0f, 1.0f));
  EXPECT_EQ(Water2::Create(m_camera, m_material, 0, 4, 0, 0.0f, WaterMesh::kFormatWater), nullptr);
  Water2::Destroy(w);
  MeshFrame::Release();
  EXPECT_EQ(Water2::Create(m_camera, m_material, 4, 4, 0, 0.0f, WaterMesh::kFormatWater), nullptr) << "no tree";
  // Reserved again so that the Release in TearDown finds a tree, as it does after the other tests.
  ASSERT_TRUE(MeshFrame::Reserve(64));
}

TEST_F(Water2Test, AClonePlainWaterOfBlankOneAtTheSamePlace) {
  // Blank 3 and format 0x88000 differ from what a clone gets, so the checks below can tell a reset
  // setting from a copied one.
  Water2* w = Water2::Create(m_camera, m_material, 6, 8, 3, 0.25f, 0x88000);
  POINT3D pos(5, 1, 7, 1);
  w->SetPosition(&pos);
  const FANGLE a(0, 1.0f, 0);
  w->SetAngle(&a);
  w->GetWaterMesh()->SetPointWave(2, 2, 50);
  auto* c = static_cast<Water2*>(w->Clone());
  ASSERT_NE(c, nullptr);
  const WaterMesh* m = c->GetWaterMesh();
  EXPECT_EQ(m->m_nBlank, 1);
  EXPECT_EQ(m->GetFormat(), 0x400000u);
  EXPECT_EQ(m->m_bRefraction, 0);
  // Width and height count vertices, one more than the cells given to Create: 6 x 8 cells read 7 x
  // 9. A clone made from the vertex counts unchanged would read 8 x 10.
  EXPECT_EQ(c->GetWidth(), 7);
  EXPECT_EQ(c->GetHeight(), 9);
  EXPECT_FLOAT_EQ(c->GetDensity(), 0.25f);
  EXPECT_FLOAT_EQ(c->GetPosition().z, 7.0f);
  EXPECT_FLOAT_EQ(c->GetAngle().y, 1.0f);
  EXPECT_EQ(m->PageByte(m->m_nPage, 2, 2), 0) << "heights are not copied";
  Water2::Destroy(c);
  Water2::Destroy(w);
}

}  // namespace
