// Pictures of the angler on a boat over the water, drawn through the real
// mesh programs and rasteriser: the man and the woman standing with the
// rod and the line sagging into the water, a reeling pose and a crouched
// fighting pose, each with its shadow volume; compared with golden PNGs
// (ENGINE_UPDATE_GOLDEN=1 rewrites them), and one picture drawn twice from
// scratch gives the same pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "golden.h"
#include "system/displaylist.h"
#include "system/mesh_testutil.h"
#include "human_fixture.h"
#include "lib/anglerchunks.h"
#include "lib/meshwriter.h"
#include "platform/gs/dma.h"
#include "platform/gs/gs.h"
#include "stage/union/classes/linemesh.h"
#include "system/graphsetting.h"
#include "system/material.h"
#include "system/mesh.h"
#include "system/meshframe.h"
#include "system/viewport.h"

namespace {

namespace gs = platform::gs;
using meshtest::ArenaBlock;

// The scene is laid out in centimetres around a man of 172 and drawn in the
// angler's units, the lake's.
constexpr float kU = tools::kAnglerUnitsPerCm;

uint64_t Hash(const gs::Picture& p) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : p.rgba) h = (h ^ b) * 1099511628211ull;
  return h;
}

class AnglerGoldenTest : public human_testing::HumanFixture {
 protected:
  AnglerGoldenTest() {
    m_eye = POINT3D(430 * kU, 200 * kU, 470 * kU);
    m_target = POINT3D(0, 100 * kU, 170 * kU);
  }
  void SetUp() override {
    GraphSetting::SetScreenMode(SM_640x448_RGB32_Z24);
    HumanFixture::SetUp();
    ASSERT_TRUE(meshtest::StartScene640x448());
    Camera* c = m_cam;
    c->m_light.m_ambColor = COLOR(56, 56, 64, 0);
    c->m_light.m_diffuse[0].m_color = COLOR(200, 190, 170, 0);
    c->m_light.m_diffuse[0].m_lookAt = POINT3D(0.6f, 1.5f, 0.8f);
    m_material = Material::Create();
    m_material->m_nStatus = Material::kStatusZTest;
    m_lineMaterial = Material::Create();
    m_lineMaterial->m_nStatus = Material::kStatusZTest;
    // The water: a flat grid at y 0; the boat: a box the angler stands on,
    // its deck 60 cm over the water.
    tools::MeshModel water;
    water.fileName = "water";
    water.format = 0xE;
    water.textured = false;
    water.runs = tools::GridStrips(8, 2400.0f * kU);
    for (auto& run : water.runs) {
      for (auto& v : run) {
        v.rgba[0] = 30;
        v.rgba[1] = static_cast<uint8_t>(70 + (v.pos[2] > 0 ? 10 : 0));
        v.rgba[2] = 110;
      }
    }
    m_waterBlock = new ArenaBlock(tools::WriteMeshImage(water));
    tools::MeshModel boat;
    boat.fileName = "boat";
    boat.format = 0xE;
    boat.textured = false;
    boat.prim = platform::gs::meshdata::kPrimTriangle;
    boat.runs = tools::CubeTriangles();
    for (auto& v : boat.runs[0]) {
      const float s[3] = {170 * kU, 40 * kU, 300 * kU}, c0[3] = {0, kDeckY - 40 * kU, 0};
      for (int a = 0; a < 3; ++a) v.pos[a] = c0[a] + v.pos[a] * s[a];
      const uint8_t shade = static_cast<uint8_t>(v.normal[1] > 0.5f ? 150 : (v.normal[0] != 0 ? 110 : 90));
      v.rgba[0] = shade;
      v.rgba[1] = static_cast<uint8_t>(shade * 3 / 4);
      v.rgba[2] = static_cast<uint8_t>(shade / 2);
    }
    m_boatBlock = new ArenaBlock(tools::WriteMeshImage(boat));
    m_water = Mesh::Create(m_waterBlock->mesh(), m_waterBlock->size(), m_material, 0xE);
    m_boat = Mesh::Create(m_boatBlock->mesh(), m_boatBlock->size(), m_material, 0xE);
    for (Mesh* m : {m_water, m_boat}) {
      MeshFrame* f = MeshFrame::Create(m_cam, nullptr, MeshFrame::PRI_HIGH, MeshFrame::PP_TAIL);
      f->m_lpMesh = m;
      f->m_bWorldCull = 0;
      f->Enable(true);
    }
    m_line = LineMesh::Create(m_lineMaterial, m_cam, 32, 0x4000000);
    m_line->m_colorLine = COLOR(235, 235, 210, 128);
    m_lineFrame = MeshFrame::Create(m_cam, nullptr, MeshFrame::PRI_LOW, MeshFrame::PP_TAIL);
    m_lineFrame->m_lpMesh = m_line;
    m_lineFrame->m_bWorldCull = 0;
    m_lineFrame->Enable(true);
  }
  void TearDown() override {
    LineMesh::Destroy(m_line);
    Mesh::Destroy(m_water);
    Mesh::Destroy(m_boat);
    Material::Destroy(m_material);
    Material::Destroy(m_lineMaterial);
    delete m_waterBlock;
    delete m_boatBlock;
    HumanFixture::TearDown();
    GraphSetting::SetScreenMode(SM_640x224_RGB32_Z24);
  }

  // The angler on the deck, run six frames standing ready, then the line
  // from the rod tip into the water, slack and sagging. His soles are his
  // model's y = 0, so he stands at the deck's height: his shadow slab must
  // straddle the deck to darken it.
  HumanProc* Stand(unsigned int kind, unsigned int parts, bool shadow = true) {
    HumanProc* h = Make(kind, parts, shadow);
    EXPECT_NE(h, nullptr);
    h->SetPos(POINT3D(0, kDeckY, 0));
    h->StandReady();
    for (int i = 0; i < 6; ++i) Frame();
    return h;
  }
  void CastLine(HumanProc* h) {
    Frame();
    const POINT3D tip = h->GetRodPointPos();
    const POINT3D end(tip.x + 40.0f * kU, -20.0f * kU, tip.z + 380.0f * kU);
    m_line->SetStartEndPoint(tip, end);
    const float d = std::hypot(end.x - tip.x, end.y - tip.y, end.z - tip.z);
    m_line->m_fLineLength = d;  // taut first: the curve starts from the chord
    m_line->Update();
    m_line->m_fLineLength = d * 1.12f;
    m_line->m_fGravity = 6.0f * kU;
    for (int i = 0; i < 60; ++i) m_line->Update();
  }

  // One picture as the drawing step makes it: the camera's set-up blocks,
  // then every entered mesh frame, run through the chip.
  gs::Picture Draw() {
    m_scene->Draw();
    EXPECT_FALSE(m_scene->displayList()->IsOverflowed());
    GraphSetting::DBuff& db = *GraphSetting::GetDB();
    gs::SetHalfOffset(&db.draw0, 2048, 2048, 0);
    gs::SetHalfOffset(&db.draw1, 2048, 2048, 0);
    gs::SwapDoubleBuffer(&db, 1);
    const gs::DmaResult r =
        gs::TheDma().SendChain(1, platform::Arena::Addr32(m_scene->displayList()->GetStartPtr()));
    EXPECT_TRUE(r.ok()) << r.message;
    gs::PutDisplayEnv(db.disp[0]);
    return gs::TheGs().Display();
  }

  static constexpr float kDeckY = 60.0f * kU;
  Material* m_material = nullptr;
  Material* m_lineMaterial = nullptr;
  ArenaBlock* m_waterBlock = nullptr;
  ArenaBlock* m_boatBlock = nullptr;
  Mesh* m_water = nullptr;
  Mesh* m_boat = nullptr;
  LineMesh* m_line = nullptr;
  MeshFrame* m_lineFrame = nullptr;
};

TEST_F(AnglerGoldenTest, TheManStandsWithRodAndLineInTheWater) {
  HumanProc* h = Stand(0, 3);
  CastLine(h);
  EXPECT_FALSE(m_line->IsStraight());
  EXPECT_LT(m_line->GetWaterCrossPoint(0.0f)->y, 1.0f);
  const gs::Picture pic = Draw();
  EXPECT_TRUE(golden::MatchesPicture(pic, "angler/man_standing.png"));
}

TEST_F(AnglerGoldenTest, TheWomanStandsWithRodAndLineInTheWater) {
  HumanProc* h = Stand(4, 3);
  CastLine(h);
  EXPECT_TRUE(golden::MatchesPicture(Draw(), "angler/woman_standing.png"));
}

TEST_F(AnglerGoldenTest, AReelingPoseAndACrouchedFightingPose) {
  HumanProc* h = Stand(0, 1);
  h->m_nHumanStep = HUMAN_ACTION_LOOP;
  for (int i = 0; i < 12; ++i) {
    h->Reeling(0.7f, 0.6f, true);
    Frame();
  }
  CastLine(h);
  EXPECT_TRUE(golden::MatchesPicture(Draw(), "angler/man_reeling.png"));
  h->m_nPosture = HUMAN_CROUCHFIGHTING;
  h->m_nHumanStep = HUMAN_ACTION_LOOP;
  for (int i = 0; i < 12; ++i) {
    h->Reeling(-0.6f, -0.5f, true);
    Frame();
  }
  CastLine(h);
  EXPECT_TRUE(golden::MatchesPicture(Draw(), "angler/man_crouch_fighting.png"));
}

// Mid-cast: a few pictures after the cast command the rod is raised back
// over his shoulder, his casting arm up; the rod follows the body's frame.
TEST_F(AnglerGoldenTest, TheManMidCast) {
  HumanProc* h = Stand(0, 3);
  h->Cast(0);
  for (int i = 0; i < 8; ++i) Frame();
  EXPECT_EQ(h->m_nHumanStep, HUMAN_CASTING);
  EXPECT_TRUE(golden::MatchesPicture(Draw(), "angler/man_casting.png"));
}

// The rod on the reeling hand, straight (the stick centred: both bend
// poses at their straight frame 25) and bent by the stick at (0.8, 0.6):
// the blank curves and its tip moves; the grip, the reel and the angler
// stay where they were.
TEST_F(AnglerGoldenTest, TheRodStraightAndBentByTheStick) {
  HumanProc* h = Stand(0, 3);
  ASSERT_NE(m_rod, nullptr);
  h->m_q.Clear();
  m_rod->m_q.Clear();
  m_rod->SetMotion(HUMAN_BLEND_BLOCK1, 26, 0);
  m_rod->RodAction(0.0f, 0.0f);
  Frame();
  const POINT3D straightTip = m_rod->GetRodPointPos();
  const gs::Picture straight = Draw();
  EXPECT_TRUE(golden::MatchesPicture(straight, "angler/rod_straight.png"));
  m_rod->RodAction(0.8f, 0.6f);
  Frame();
  const POINT3D bentTip = m_rod->GetRodPointPos();
  const gs::Picture bent = Draw();
  EXPECT_TRUE(golden::MatchesPicture(bent, "angler/rod_bent.png"));
  EXPECT_GT(std::hypot(bentTip.x - straightTip.x, bentTip.y - straightTip.y, bentTip.z - straightTip.z), 20.0f * kU);
  EXPECT_NE(Hash(straight), Hash(bent));
}

// The shadow only darkens: the same pose drawn without and with the shadow
// volume differs in a patch at the feet (deck and shoes), each channel there
// lower by 256 - 248, what the volume's colour takes with clamping off. A
// volume that is open or drawn unblended shows as bright pixels instead.
TEST_F(AnglerGoldenTest, TheShadowDarkensTheDeckAtTheFeetByItsColour) {
  gs::Picture pics[2];
  for (bool shadow : {false, true}) {
    HumanProc* h = Stand(0, 3, shadow);
    CastLine(h);
    pics[shadow ? 1 : 0] = Draw();
    h->DestroyProcess();
    delete h;
    m_rod->DestroyProcess();
    delete m_rod;
  }
  ASSERT_EQ(pics[0].rgba.size(), pics[1].rgba.size());
  int darkened = 0, other = 0;
  for (std::size_t i = 0; i < pics[0].rgba.size(); i += 4) {
    bool same = true, byEight = true;
    for (int c = 0; c < 3; ++c) {
      const uint8_t without = pics[0].rgba[i + c], with = pics[1].rgba[i + c];
      same = same && without == with;
      byEight = byEight && static_cast<uint8_t>(without - with) == 8;
    }
    if (same) continue;
    (byEight ? darkened : other) += 1;
  }
  EXPECT_GT(darkened, 100);
  EXPECT_EQ(other, 0);
}

// The same scene built and drawn twice from scratch gives the same pixels.
TEST_F(AnglerGoldenTest, OneHashOnTwoRuns) {
  uint64_t hashes[2];
  for (uint64_t& hash : hashes) {
    HumanProc* h = Stand(5, 1);
    CastLine(h);
    hash = Hash(Draw());
    h->DestroyProcess();
    delete h;
    m_rod->DestroyProcess();
    delete m_rod;
  }
  EXPECT_EQ(hashes[0], hashes[1]);
}

}  // namespace
