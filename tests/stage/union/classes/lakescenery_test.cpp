// The lake shore's scenery: the generator's file builds one frame per
// placement and one billboard field per field; every broken variant of the
// file is refused with its reason and leaves nothing behind; and the shore
// seen from the water is compared with a golden picture.
#include "stage/union/classes/lakescenery.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "golden.h"
#include "lib/chunkinmemory.h"
#include "lib/lakemodel.h"
#include "lib/lakescenery.h"
#include "lib/meshwriter.h"
#include "stage/union/classes/fogvalue.h"
#include "stage/union/classes/multigroundbuilder.h"
#include "system/fogmesh.h"
#include "system/multimeshframe.h"
#include "system/effect/billboardfield.h"
#include "system/graphics_testutil.h"
#include "system/material.h"
#include "system/screenposition.h"
#include "system/mesh_testutil.h"
#include "system/viewport.h"

namespace {

namespace gs = platform::gs;
using meshtest::ArenaBlock;

class LakeSceneryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GraphSetting::SetScreenMode(SM_640x448_RGB32_Z24);
    ASSERT_TRUE(meshtest::StartScene640x448());
    Camera::Init();
    ASSERT_TRUE(MeshFrame::Reserve(4096));
    m_view = ViewPort::Create(320, 224, 0, 0, 639, 447);
    // From a boat on the lake toward its low corner.
    m_cam = Camera::CreateHandle(POINT3D(330, 16, 290, 1), POINT3D(60, 22, 40, 1), POINT3D(0, 1, 0, 1), m_view,
                                 nullptr);
  }
  void TearDown() override {
    // Both live in the engine heap, which the stage end clears.
    m_load.reset();
    m_block.reset();
    MeshFrame::Release();
    ViewPort::Destroy(m_view);
    Camera::Exit();
    meshtest::StageEnd();
    GraphSetting::SetScreenMode(SM_640x224_RGB32_Z24);
    Heap::Clear();
  }

  // The scenery from a chunk image, as a scene links it: one frame per
  // placement, or (bCopies) the models' copies in multi-mesh frames.
  LakeScenery* Make(const tools::Bytes& file, std::string* why, bool bCopies = false) {
    m_load.reset();
    m_block = std::make_unique<ArenaBlock>(file);
    m_load = std::make_unique<tools::ChunkLoadInMemory>(m_block->data(), static_cast<uint32_t>(m_block->size()),
                                                        lakescenery::kLabels, lakescenery::kNumLabels);
    char text[200] = "";
    LakeScenery* s = bCopies ? LakeScenery::CreateCopies(m_load.get(), m_cam, text, sizeof text)
                             : LakeScenery::Create(m_load.get(), m_cam, nullptr, text, sizeof text);
    if (why != nullptr) *why = text;
    return s;
  }

  gfxtest::Lists m_lists;
  ViewPort* m_view = nullptr;
  Camera* m_cam = nullptr;
  std::unique_ptr<ArenaBlock> m_block;
  std::unique_ptr<tools::ChunkLoadInMemory> m_load;
};

TEST_F(LakeSceneryTest, TheSampleFilePlacesEveryModelAndField) {
  const tools::SceneryLayout layout = tools::LakeSceneryLayout();
  LakeScenery* s = Make(tools::LakeSceneryChunk(), nullptr);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->GetNumFrames(), layout.placements.size());
  ASSERT_EQ(s->GetNumFields(), layout.fields.size());
  // Three formats of the program table, each mesh drawable.
  const uint32_t formats[] = {0x8, 0x10, 0xE};
  for (unsigned int m = 0; m < 3; ++m) {
    ASSERT_NE(s->GetMesh(m), nullptr);
    EXPECT_TRUE(s->GetMesh(m)->IsDrawable()) << m;
    EXPECT_EQ(layout.models[m].format, formats[m]);
  }
  // A placement: its model, position, turn (degrees in the table) and scale.
  for (unsigned int i : {0u, 50u, 107u}) {
    const lakescenery::Placement& p = layout.placements[i];
    const MeshFrame* f = s->GetFrame(i);
    EXPECT_EQ(f->m_lpMesh, s->GetMesh(p.model)) << i;
    EXPECT_FLOAT_EQ(f->t.y, p.pos[1]);
    EXPECT_NEAR(f->r.y, p.turnY * 3.14159265f / 180.0f, 1e-6f);
    EXPECT_FLOAT_EQ(f->s.x, p.scale);
    EXPECT_EQ(f->GetParent(), s->GetGroup());
  }
  // Every quad stands on its anchor: the middle of its bottom edge.
  BillBoardField* field = s->GetField(1);
  const lakescenery::Quad& q = layout.fields[1].quads[3];
  const BillBoardField::OBJECT_t* ot = field->GetOt(3);
  EXPECT_FLOAT_EQ(ot->m_pos.x, q.pos[0]);
  EXPECT_FLOAT_EQ(ot->m_center.x, q.size[0] * 0.5f);
  EXPECT_EQ(ot->m_center.y, 0.0f);
  EXPECT_EQ(field->CreateObject(), -1) << "exactly as many slots as quads";
  EXPECT_EQ(field->m_bEnableClip, 1) << "the clipping flag";

  // Hidden: no placement and no field is entered.
  s->Enable(false);
  MeshFrame::CameraArray cams;
  cams.push_back(m_cam);
  m_cam->Update();
  MeshFrame::EntryAllOnCamera(&cams);
  EXPECT_EQ(m_cam->m_mfVector.m_nNumElement, 0u);
  s->Enable(true);
  m_cam->m_mfVector.m_nNumElement = 0;
  MeshFrame::EntryAllOnCamera(&cams);
  EXPECT_GT(m_cam->m_mfVector.m_nNumElement, 2u);
  LakeScenery::Destroy(s);
  EXPECT_EQ(MeshFrame::GetRoot()->m_lpChild, nullptr) << "the group and the fields' frames are gone";
}

TEST_F(LakeSceneryTest, EveryBrokenFileIsRefusedWithItsReasonAndLeavesNothing) {
  for (const bool copies : {false, true}) {
    for (const tools::BrokenScenery& b : tools::BrokenSceneryChunks()) {
      std::string why;
      LakeScenery* s = Make(b.file, &why, copies);
      if (copies && b.name == "no_shrub_texture") {
        // The copies draw no shrubs: their image is not needed.
        EXPECT_NE(s, nullptr) << why;
        LakeScenery::Destroy(s);
        continue;
      }
      EXPECT_EQ(s, nullptr) << b.name << (copies ? " (copies)" : "");
      if (s != nullptr) LakeScenery::Destroy(s);
      EXPECT_NE(why.find(b.why), std::string::npos) << b.name << ": " << why;
      EXPECT_EQ(MeshFrame::GetRoot()->m_lpChild, nullptr) << b.name;
    }
  }
  EXPECT_EQ(LakeScenery::CreateCopies(nullptr, m_cam, nullptr, 0), nullptr);
  std::string why;
  EXPECT_EQ(LakeScenery::Create(nullptr, m_cam, nullptr, nullptr, 0), nullptr) << "no chunk, no reason asked";
  tools::Bytes notChunk(64, 0xAB);
  EXPECT_EQ(Make(notChunk, &why), nullptr);
  EXPECT_EQ(why, "no placement table");
}

// The demo scenes' shore: each model's placements become the copies of one
// multi-mesh frame, in table order, placed, turned and scaled as the frames
// of the placement form are; the copies are fogged meshes that the weather's
// fog reaches, and all of it goes with the scenery.
TEST_F(LakeSceneryTest, TheCopiesPlaceEveryPlacementAndTakeTheFog) {
  const tools::SceneryLayout layout = tools::LakeSceneryLayout();
  LakeScenery* s = Make(tools::LakeSceneryChunk(), nullptr, true);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->GetNumFrames(), 0u);
  EXPECT_EQ(s->GetNumFields(), 0u);
  EXPECT_EQ(s->GetLeftOut(), 0u);
  unsigned int seen[lakescenery::kMaxModels] = {};
  for (const lakescenery::Placement& p : layout.placements) {
    MultiGroundBuilder* copies = s->GetCopies(p.model);
    ASSERT_NE(copies, nullptr) << p.model;
    auto* frame = static_cast<MultiMeshFrame*>(copies->GetMeshFrame());
    const unsigned int k = seen[p.model]++;
    ASSERT_EQ(frame->GetMesh(k), s->GetMesh(p.model)) << p.model << " copy " << k;
    EXPECT_FLOAT_EQ(frame->GetMeshPosition(k)->x, p.pos[0]);
    EXPECT_FLOAT_EQ(frame->GetMeshPosition(k)->z, p.pos[2]);
    EXPECT_NEAR(frame->GetMeshRotation(k)->y, p.turnY * 3.14159265f / 180.0f, 1e-6f);
  }
  for (unsigned int m = 0; m < layout.models.size(); ++m) {
    EXPECT_EQ(s->GetCopies(m)->m_nModelNum, seen[m]) << "exactly one copy per placement, model " << m;
    EXPECT_EQ(static_cast<MultiMeshFrame*>(s->GetCopies(m)->GetMeshFrame())->GetMesh(seen[m]), nullptr);
  }
  const FOGVALUE fog{20.0f, 255.0f, -10.0f, -400.0f, 90, 100, 120};
  s->SetFog(fog);
  for (unsigned int m = 0; m < layout.models.size(); ++m) {
    FogMesh* f = s->GetMesh(m)->GetFogMesh();
    ASSERT_NE(f, nullptr) << m;
    EXPECT_EQ(f->m_fFogFar, -400.0f);
    EXPECT_EQ(f->m_color.g, 100);
  }
  // Hidden, nothing of it is entered on the camera.
  s->Enable(false);
  MeshFrame::CameraArray cams;
  cams.push_back(m_cam);
  m_cam->Update();
  m_cam->m_mfVector.m_nNumElement = 0;
  MeshFrame::EntryAllOnCamera(&cams);
  for (unsigned int m = 0; m < layout.models.size(); ++m) {
    EXPECT_FALSE(static_cast<MultiMeshFrame*>(s->GetCopies(m)->GetMeshFrame())->IsEnableMesh(0)) << m;
  }
  LakeScenery::Destroy(s);
  EXPECT_EQ(MeshFrame::GetRoot()->m_lpChild, nullptr) << "the copies' frames are gone";
}

// The shore from a boat: the lake bed and a translucent water plane for
// context, then the scenery: pines and shrubs on the banks, boulders at the
// water's edge, reeds in the shallows and the tall shrubs closing the view.
TEST_F(LakeSceneryTest, TheShoreSeenFromTheWater) {
  GraphSetting::DBuff& db = *GraphSetting::GetDB();
  for (int page = 0; page < 2; ++page) {
    gs::ClearRecord& c = db.Clear(page);
    c.rgbaq = (c.rgbaq & ~uint64_t{0xFFFFFF}) | 150u | 186u << 8 | 220u << 16;
  }
  m_cam->m_light.m_ambColor = COLOR(64, 64, 70, 0);
  m_cam->m_light.m_diffuse[0].m_color = COLOR(170, 160, 140, 0);
  m_cam->m_light.m_diffuse[0].m_lookAt = POINT3D(0.6f, 1.0f, 0.5f);

  // The bed's shape, lit here (the scenes draw it unlit, its shading baked).
  tools::MeshModel bedModel;
  bedModel.fileName = "lakebed";
  bedModel.format = 0x8;
  bedModel.textured = false;
  bedModel.runs = tools::LakeBedRuns();
  ArenaBlock bedBlock(tools::WriteMeshImage(bedModel));
  Material* bedMat = Material::Create();
  bedMat->m_color = COLOR(110, 96, 64, 128);
  bedMat->m_nStatus = Material::kStatusZTest;
  Mesh* bed = Mesh::Create(bedBlock.mesh(), bedBlock.size(), bedMat, 0x8);
  MeshFrame* bedFrame = MeshFrame::Create(m_cam, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  bedFrame->m_lpMesh = bed;
  bedFrame->m_bWorldCull = 0;

  LakeScenery* s = Make(tools::LakeSceneryChunk(), nullptr);
  ASSERT_NE(s, nullptr);

  // The water last, blended over what lies under it.
  tools::MeshModel water;
  water.fileName = "water";
  water.format = 0xE;
  water.textured = false;
  water.blend = true;
  water.runs = tools::GridStrips(8, 1.0f);
  for (auto& run : water.runs) {
    for (tools::MeshVertex& v : run) {
      v.rgba[0] = 40, v.rgba[1] = 84, v.rgba[2] = 110, v.rgba[3] = 128;
    }
  }
  ArenaBlock waterBlock(tools::WriteMeshImage(water));
  Material* waterMat = Material::Create();
  waterMat->m_color = COLOR(128, 128, 128, 90);
  waterMat->m_nStatus = Material::kStatusZTest | Material::kStatusSourceAlpha;
  Mesh* waterMesh = Mesh::Create(waterBlock.mesh(), waterBlock.size(), waterMat, 0xE);
  MeshFrame* waterFrame = MeshFrame::Create(m_cam, nullptr, MeshFrame::PRI_LOW, MeshFrame::PP_TAIL);
  waterFrame->m_lpMesh = waterMesh;
  waterFrame->m_bWorldCull = 0;
  waterFrame->s = POINT3D(lakemodel::kLakeSize, 1, lakemodel::kLakeSize);
  waterFrame->t = POINT3D(lakemodel::kLakeSize * 0.5f, 0, lakemodel::kLakeSize * 0.5f);

  s->Update();
  m_lists.dl().Open();
  m_cam->Update();
  ViewPort* v = m_cam->m_lpViewPort;
  v->FillScissorDL();
  v->FillScreenMatrix(nullptr);
  m_cam->FillCameraMatrix();
  m_cam->m_light.FillDisplayList();
  v->FillCanonicalMatrix(nullptr);
  v->FillViewPortMatrix();
  meshtest::DrawMeshFrames(m_cam);
  const gs::Picture pic = meshtest::ShowScene(m_lists.dl());
  EXPECT_LE(m_cam->m_mfVector.m_nNumElement, 256u);
  auto pixel = [&](int x, int y) { return &pic.rgba[(static_cast<std::size_t>(y) * pic.width + x) * 4]; };
  const uint8_t* sky = pixel(2, 2);
  EXPECT_EQ(sky[0], 150);
  EXPECT_EQ(sky[2], 220);
  const uint8_t* lake = pixel(pic.width / 2, pic.height - 4);
  EXPECT_GT(lake[2], lake[0]) << "water in front of the boat";
  // The middle of every tall shrub in view shows leaves (its own, or a
  // nearer pine's or shrub's): green above red and blue.
  int inView = 0, leafy = 0;
  const tools::SceneryLayout layout = tools::LakeSceneryLayout();
  for (const lakescenery::Quad& q : layout.fields[1].quads) {
    POINT3D world(q.pos[0], q.pos[1] + 0.5f * q.size[1], q.pos[2], 1.0f), screen;
    // In front of the camera (eye (330, 16, 290), looking toward (60, 22, 40)).
    if ((world.x - 330.0f) * -270.0f + (world.z - 290.0f) * -250.0f <= 0.0f) continue;
    if (!GetTransPersPosition(&screen, &world, m_cam)) continue;
    const int x = static_cast<int>(screen.x * pic.width / 640), y = static_cast<int>(screen.y * pic.height / 448);
    if (x < 0 || x >= pic.width || y < 0 || y >= pic.height) continue;
    ++inView;
    const uint8_t* p = pixel(x, y);
    if (p[1] > p[0] && p[1] > p[2]) ++leafy;
  }
  EXPECT_GE(inView, 8);
  EXPECT_EQ(leafy, inView);
  EXPECT_TRUE(golden::MatchesPicture(pic, "mesh/lakescenery.png"));

  LakeScenery::Destroy(s);
  MeshFrame::Destroy(waterFrame);
  MeshFrame::Destroy(bedFrame);
  Mesh::Destroy(waterMesh);
  Mesh::Destroy(bed);
  Material::Destroy(waterMat);
  Material::Destroy(bedMat);
}

}  // namespace
