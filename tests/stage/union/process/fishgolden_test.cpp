// Pictures of the generated fish through the real front end, mesh
// programs and rasteriser: every species swimming (seen from the side),
// one above the water with its environment map on, and a head-shake jump
// out of the water. Compared with golden PNGs (ENGINE_UPDATE_GOLDEN=1
// rewrites them after a deliberate change), so every run must draw the
// same pixels.
#include <gtest/gtest.h>

#include "fish_fixture.h"
#include "golden.h"
#include "platform/arena.h"
#include "platform/gs/dma.h"
#include "platform/gs/engine_gs.h"
#include "platform/gs/gs.h"
#include "system/graphsetting.h"

namespace {

namespace gs = platform::gs;
using FOP = FishOperatorProc;

class FishGoldenTest : public FishFixture {
 protected:
  // One picture of the fish tree through the camera, in the drawing step's
  // order.
  gs::Picture Draw() {
    Camera* cam = m_camera;
    cam->Update();
    m_lists.dl().Open();
    ViewPort* v = cam->m_lpViewPort;
    v->FillScissorDL();
    v->FillScreenMatrix(cam->m_lpClipRegion);
    cam->FillCameraMatrix();
    cam->m_light.FillDisplayList();
    v->FillCanonicalMatrix(cam->m_lpClipRegion);
    v->FillViewPortMatrix();
    MeshFrame::CameraArray cameras;
    cameras.push_back(cam);
    cam->m_mfVector.m_nNumElement = 0;
    MeshFrame::EntryAllOnCamera(&cameras);
    for (uint32_t k = 0; k < cam->m_mfVector.m_nNumElement; ++k) {
      MeshFrame* f = cam->m_mfVector[k];
      f->m_lpViewingCamera = cam;
      f->FillDisplayList();
    }
    m_lists.dl().Close();
    EXPECT_FALSE(m_lists.dl().IsOverflowed());
    GraphSetting::DBuff& db = *GraphSetting::GetDB();
    gs::SetHalfOffset(&db.draw0, 2048, 2048, 0);
    gs::SetHalfOffset(&db.draw1, 2048, 2048, 0);
    gs::SwapDoubleBuffer(&db, 1);
    const gs::DmaResult r = gs::TheDma().SendChain(1, platform::Arena::Addr32(m_lists.dl().GetStartPtr()));
    EXPECT_TRUE(r.ok()) << r.message;
    gs::PutDisplayEnv(db.disp[0]);
    return gs::TheGs().Display();
  }
  void Aim(POINT3D pos, POINT3D look) {
    m_camera->t = pos;
    m_camera->m_look = look;
  }
  // A fish held in place, seen from the side, its motion playing.
  FOP* Still(FISH_KIND kind, POINT3D pos, float length = 600.0f) {
    FOP* f = MakeFish(kind, pos, length);
    f->ActiveFish();
    f->SetFishTransState(FOP::FTRANS_REMAIN);
    f->m_FishDirection = POINT3D(1, 0, 0);
    f->GetFishMotion()->SetFishMotionKindState(FMK_SWIM_NORMAL);
    return f;
  }
  void ExpectStable(const std::string& golden) { EXPECT_TRUE(golden::MatchesPicture(Draw(), golden)); }
};

TEST_F(FishGoldenTest, EverySpeciesSwimming) {
  Aim(POINT3D(2, -10, 0), POINT3D(2, -10, -1));
  for (unsigned int k = 0; k < 7; ++k) {
    const float x = k % 2 == 0 ? -1.0f : 8.5f;
    const float y = -10.0f + 7.5f - 5.0f * static_cast<float>(k / 2);
    Still(static_cast<FISH_KIND>(k), POINT3D(x, y, -30));
  }
  Step(12);
  ExpectStable("fish/species.png");
}

TEST_F(FishGoldenTest, AboveTheWaterWithItsEnvironmentMap) {
  Aim(POINT3D(0, 2, 0), POINT3D(0, 2, -1));
  FOP* f = Still(FK_RAINBOW_TROUT, POINT3D(2.5f, 2, -12));
  // Held above the water as at the landing (free swimming stays below).
  f->SetFishState(FOP::FISH_STATE_LANDING);
  Step(4);
  EXPECT_TRUE(f->m_bFishEnvMapping);
  EXPECT_EQ(static_cast<Mesh*>(f->GetFishMeshFrame()->m_lpMesh),
            static_cast<Mesh*>(f->GetFishModelCreator()->GetAboveGroundMesh()));
  ExpectStable("fish/above_water.png");
}

TEST_F(FishGoldenTest, AGillsWashJump) {
  Aim(POINT3D(0, 0, 0), POINT3D(0, 0, -1));
  FOP* f = MakeFish(FK_NORTHAN_LARGEMOUTH_DAVI, POINT3D(2, -5, -25));
  f->ActiveFish();
  f->SetFishState(FOP::FISH_STATE_FIGHTING);
  f->m_FishDirection = POINT3D(1, 0, 0);
  f->RotateMatrixLookState();
  FishMotion* fm = f->GetFishMotion();
  fm->SetFishGillsWashType(FMK_GILLS_WASH_1);
  fm->SetFishMotionKindState(FMK_GILLS_WASH_1);
  // Up to the top of the jump: the fish leaves the water.
  float top = -5.0f;
  for (int i = 0; i < 60 && fm->GetFishMotionKind() != FMK_GILLS_WASH_1; ++i) Step();
  for (int i = 0; i < 20; ++i) {
    Step();
    top = std::max(top, f->GetFishPosition().y);
  }
  EXPECT_GT(top, 0.0f) << "the jump breaks the surface";
  ExpectStable("fish/gills_wash.png");
}

}  // namespace
