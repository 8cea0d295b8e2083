// The water as the drawing step draws it, through the real front end,
// water programs and rasteriser, against golden PNGs (tests/data/water;
// ENGINE_UPDATE_GOLDEN=1 rewrites them after a deliberate change): rings
// after a drop, every effect kind mid-play, drops, bubbles meeting the
// surface, dust, a wide grid whose batch seams leave no gap, and a lure's
// landing and first pictures of retrieve on a lake's water. The rings are
// drawn twice from scratch to the same pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "golden.h"
#include "lib/watersamples.h"
#include "platform/arena.h"
#include "platform/timer.h"
#include "platform/gs/dma.h"
#include "platform/gs/engine_gs.h"
#include "platform/gs/gs.h"
#include "stage/union/classes/water2.h"
#include "stage/union/process/effect/effect_fixture.h"
#include "stage/union/process/effect/effectbubbleproc.h"
#include "stage/union/process/effect/effectdustproc.h"
#include "stage/union/process/effect/effectmanagerproc.h"
#include "stage/union/process/effect/effectsplashproc.h"
#include "stage/union/process/effect/lakewatereffects.h"
#include "system/core.h"
#include "system/material.h"
#include "system/random.h"
#include "system/texture.h"
#include "system/textureimage.h"

namespace {

namespace gs = platform::gs;

class WaterGoldenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GraphSetting::SetScreenMode(SM_640x448_RGB32_Z24);
    ASSERT_TRUE(meshtest::StartScene640x448());
    InitGame(false, SM_640x448_RGB32_Z24);
    nFlipPage = 0;
    // The same random draws whatever ran before in this process.
    platform::SetHardwareTimer(1234);
    InitRand();
    UnionChunkLoad::Instance()->Reset();
    UnionResource::Instance()->Reset();
    m_view = ViewPort::Create(320, 224, 0, 0, 639, 447);
    m_camera = Camera::CreateHandle(POINT3D(50, 40, 130, 1), POINT3D(50, 0, 45, 1), POINT3D(0, 1, 0, 1), m_view,
                                    nullptr);
    m_camera->m_light.m_ambColor = COLOR(50, 55, 60, 0);
    m_camera->m_light.m_diffuse[0].m_color = COLOR(120, 120, 110, 0);
    m_camera->m_light.m_diffuse[0].m_lookAt = POINT3D(0.3f, 1.0f, 0.4f, 1);
    m_water = std::make_unique<meshtest::ArenaBlock>(tools::WriteTexImage(tools::WaterSurfaceTexture()));
  }
  void TearDown() override {
    for (Water2* w : m_surfaces) Water2::Destroy(w);
    m_surfaces.clear();
    if (m_material != nullptr) {
      Texture* t = m_material->GetTexture();
      TextureImage* i = t->GetTextureImage(0);
      Texture::Destroy(t);
      TextureImage::Destroy(i);
      Material::Destroy(m_material);
      m_material = nullptr;
    }
    m_water.reset();
    ExitGame();
    ViewPort::Destroy(m_view);
    UnionChunkLoad::Instance()->Reset();
    UnionResource::Instance()->Reset();
    m_names.clear();
    m_labels.clear();
    meshtest::StageEnd();
    GraphSetting::SetScreenMode(SM_640x224_RGB32_Z24);
    Heap::Clear();
  }
  void LoadCommon() { ASSERT_TRUE(LoadSharedCommonChunk(m_names, m_labels)); }
  Material* WaterMaterial() {
    if (m_material == nullptr) {
      TextureImage* image = TextureImage::Create(m_water->tex(), m_water->size(), true, -1);
      m_material = Material::Create();
      m_material->SetTexture(Texture::Create(image, nullptr));
      m_material->m_nStatus = Material::kStatusZTest | Material::kStatusBilinear | Material::kStatusSourceAlpha;
      m_material->m_bModifiedDL = 1;
    }
    return m_material;
  }
  Water2* Surface(int cells_x, int cells_z, float w, float h) {
    Water2* s = Water2::Create(m_camera, WaterMaterial(), cells_x, cells_z, 2, 0.03f, WaterMesh::kFormatWater);
    s->SetModelSize(w, h);
    m_surfaces.push_back(s);
    return s;
  }
  // One picture: the process walk, the drawing step, the flip.
  void Frame() {
    for (Water2* w : m_surfaces) w->Update();
    Process::TranslateMessage();
    GetDL()->Open();
    Draw();
    GetDL()->Close();
    ASSERT_FALSE(GetDL()->IsOverflowed());
    // As the scene pictures of the mesh tests: every picture drawn into
    // the buffer display environment 0 shows, cleared first.
    GraphSetting::DBuff& db = *GraphSetting::GetDB();
    gs::SetHalfOffset(&db.draw0, 2048, 2048, 0);
    gs::SetHalfOffset(&db.draw1, 2048, 2048, 0);
    gs::SwapDoubleBuffer(&db, 1);
    const gs::DmaResult r = gs::TheDma().SendChain(1, platform::Arena::Addr32(GetDL()->GetStartPtr()));
    ASSERT_TRUE(r.ok()) << r.message;
  }
  gs::Picture Drawn() const {
    gs::PutDisplayEnv(GraphSetting::GetDB()->disp[0]);
    return gs::TheGs().Display();
  }
  gs::Picture Rings() {
    for (Water2* old : m_surfaces) Water2::Destroy(old);
    m_surfaces.clear();
    Water2* w = Surface(64, 64, 100.0f, 100.0f);
    w->SetPointWave(32, 32, 127);
    w->SetPointWave(16, 44, -100);
    for (int i = 0; i < 14; ++i) Frame();
    return Drawn();
  }
  static int Background(const gs::Picture& p, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const uint8_t* c = &p.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) + static_cast<std::size_t>(x)) * 4];
        n += (c[0] == 20 && c[1] == 30 && c[2] == 50) ? 1 : 0;
      }
    return n;
  }

  gfxtest::Lists m_lists;
  ViewPort* m_view = nullptr;
  Camera* m_camera = nullptr;
  Material* m_material = nullptr;
  std::unique_ptr<meshtest::ArenaBlock> m_water;
  std::vector<Water2*> m_surfaces;
  std::vector<std::string> m_names;
  std::vector<CHUNKLABEL> m_labels;
};

TEST_F(WaterGoldenTest, RingsSpreadFromADropAndTheSameRunDrawsTheSamePixels) {
  const gs::Picture first = Rings();
  EXPECT_TRUE(golden::MatchesPicture(first, "water/rings.png"));
  const gs::Picture second = Rings();  // a new surface, the same steps
  EXPECT_EQ(golden::FirstDifference(first, second), "");
}

TEST_F(WaterGoldenTest, AWideGridLeavesNoGapAtItsBatchSeams) {
  m_camera->t = POINT3D(100, 60, 60, 1);
  m_camera->m_look = POINT3D(100, 0, 10, 1);
  Water2* w = Surface(160, 24, 200.0f, 24.0f);
  POINT3D at(0, 0, -10, 1);
  w->SetPosition(&at);
  for (int x = 8; x < 160; x += 23) w->SetPointWave(x, 12, 110);
  for (int i = 0; i < 6; ++i) Frame();
  const gs::Picture pic = Drawn();
  EXPECT_TRUE(golden::MatchesPicture(pic, "water/widegrid.png"));
  EXPECT_EQ(Background(pic, 0, 140, 640, 240), 0) << "every pixel of the band is water";
}

TEST_F(WaterGoldenTest, EveryEffectKindMidPlay) {
  LoadCommon();
  m_camera->t = POINT3D(0, 14, 26, 1);
  m_camera->m_look = POINT3D(0, 0, 0, 1);
  std::vector<EffectManagerProc*> pools;
  for (int k = 0; k < EffectManagerProc::EF_MAX; ++k) {
    auto* m = EffectManagerProc::CreateEffectManagerProc(nullptr, m_camera, static_cast<EffectManagerProc::EFFECT_KIND>(k),
                                                         1, nullptr);
    const float x = static_cast<float>(k % 5) * 6.0f - 12.0f, z = static_cast<float>(k / 5) * 7.0f - 7.0f;
    ASSERT_EQ(m->PlayEffect(1.0f, POINT3D(x, 0, z, 1), FANGLE(0, 0, 0), POINT3D(2, 2, 2, 1), COLOR(128, 128, 128, 128)), 0);
    pools.push_back(m);
  }
  for (int i = 0; i < 6; ++i) Frame();
  EXPECT_TRUE(golden::MatchesPicture(Drawn(), "water/effects.png"));
}

TEST_F(WaterGoldenTest, DropsFlyAndFade) {
  LoadCommon();
  m_camera->t = POINT3D(0, 6, 20, 1);
  m_camera->m_look = POINT3D(0, 3, 0, 1);
  const UnionChunkLoad* ucl = UnionChunkLoad::Instance();
  EffectSplashProc* s = EffectSplashProc::CreateEffectSplashProc(
      nullptr, m_camera, 32, ucl->GetTextureImageHeader(UnionChunkLoad::UCK_COMMON, 27),
      ucl->GetPaletteImageHeader(UnionChunkLoad::UCK_COMMON, 28), nullptr, nullptr);
  s->Enable(true);
  for (int i = 0; i < 32; ++i) {
    const float a = static_cast<float>(i) * 0.19635f;
    POINT3D vel(0.25f * std::cos(a), 0.3f + 0.02f * static_cast<float>(i % 5), 0.25f * std::sin(a), 1);
    POINT3D pos(0, 0, 0, 1);
    ASSERT_TRUE(s->SetSplash(24.0f, 1.0f, vel, pos, 0.6f, 128, 200, 230, 255, 0.2f, 0, 120, 160, 255));
  }
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_TRUE(golden::MatchesPicture(Drawn(), "water/drops.png"));
}

TEST_F(WaterGoldenTest, BubblesRiseToTheSurfaceAndDustHangsInTheBox) {
  LoadCommon();
  m_camera->t = POINT3D(50, -5, 110, 1);
  m_camera->m_look = POINT3D(50, -10, 50, 1);
  Water2* w = Surface(40, 40, 100.0f, 100.0f);
  w->SetPointWave(20, 20, 80);
  EffectBubbleProc* b = EffectBubbleProc::CreateEffectBubbleProc(nullptr, m_camera, 200, 0.0f, nullptr, nullptr);
  EffectDustProc* d = EffectDustProc::CreateEffectDustProc(nullptr, m_camera, 256, POINT3D(50, -12, 60, 1),
                                                           POINT3D(60, 16, 40, 1), nullptr, nullptr);
  d->SetDustObj(5.0f, COLOR(150, 140, 100, 0), 110, 4.0f);  // motes large enough to see at this distance
  for (int i = 0; i < 40; ++i) {
    if (i % 4 == 0) {
      b->SetBobbleeffect(12, POINT3D(44, -24, 56, 1), POINT3D(12, 2, 8, 1), 0.25f, 0.15f, 0, 1024, 0, 60, 0.5f, 0.6f);
    }
    Frame();
  }
  EXPECT_TRUE(golden::MatchesPicture(Drawn(), "water/bubbles_dust.png"));
}

TEST_F(WaterGoldenTest, ALureLandsAndIsReeledAcrossTheWater) {
  // As a lake scene sees its lure land: from just behind and above it, the
  // water near the lure one unit a cell. The landing waves, splashes,
  // rings and throws drops; then the lure is drawn toward the camera at
  // the surface, waving the water and leaving small rings.
  LoadCommon();
  m_camera->t = POINT3D(3, 5, 15, 1);
  m_camera->m_look = POINT3D(0, -1, -2, 1);
  Water2* w = Surface(48, 48, 48.0f, 48.0f);
  POINT3D at(-24, 0, -24, 1);
  w->SetPosition(&at);
  LakeWaterEffects* e = LakeWaterEffects::Create(nullptr, m_camera, w, 0.0f, 1.5f);
  ASSERT_NE(e, nullptr);
  POINT3D lure(0.5f, 0.0f, -3.5f, 1);
  ASSERT_TRUE(e->Touchdown(lure, 1.0f));
  for (int i = 0; i < 14; ++i) {
    Frame();
    if (i >= 5) {
      const POINT3D next(lure.x, 0.0f, lure.z + 0.35f, 1);
      ASSERT_TRUE(e->LureMoved(lure, next));
      lure = next;
    }
  }
  EXPECT_TRUE(golden::MatchesPicture(Drawn(), "water/touchdown.png"));
}

}  // namespace
