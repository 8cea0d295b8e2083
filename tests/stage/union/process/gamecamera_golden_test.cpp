// The game camera driving a real camera operator over the sample disc's
// generated lake, drawn through the engine's drawing step: the first key of
// a tournament start and the end key of a landing path seen from a boat
// stand-in, the retrieve camera following a point that moves under the
// water past a bank, its eye held above the bed by the under-water probe,
// and the fighting camera following a hooked fish toward a bank.
// The lake's obstacle triangles are drawn by kind (floor, bank, pier wall,
// dock) as lit untextured meshes, under a translucent water plane at y = 0.
// Pictures are compared with golden PNGs (ENGINE_UPDATE_GOLDEN=1 rewrites
// them after a deliberate change).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "gamecamera_fakes.h"
#include "golden.h"
#include "system/graphics_testutil.h"
#include "lib/meshwriter.h"
#include "lib/topographywriter.h"
#include "material.h"
#include "system/mesh_testutil.h"
#include "platform/gs/vuprograms/meshdata.h"
#include "system/camera.h"
#include "system/cameraex.h"
#include "system/cameraoperatorproc.h"
#include "system/collision/topography_fixture.h"
#include "system/collision/topographieshierarchicaldivide.h"
#include "system/core.h"
#include "system/meshframe.h"
#include "system/process.h"
#include "system/screenposition.h"
#include "system/viewport.h"

namespace {

namespace gs = platform::gs;
namespace md = platform::gs::meshdata;
using meshtest::ArenaBlock;

constexpr int kWidth = 640, kHeight = 448;
// The boat stand-in: the base point of the demo paths.
const POINT3D kBoat(512.0f, 0.0f, 512.0f, 1.0f);

tools::MeshVertex Vertex(float x, float y, float z, float nx, float ny, float nz) {
  tools::MeshVertex v;
  v.pos[0] = x;
  v.pos[1] = y;
  v.pos[2] = z;
  v.normal[0] = nx;
  v.normal[1] = ny;
  v.normal[2] = nz;
  return v;
}

class GameCameraGoldenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GraphSetting::SetScreenMode(SM_640x448_RGB32_Z24);
    ASSERT_TRUE(meshtest::StartScene640x448());
    Camera::Init();
    Process::Init();
    ASSERT_TRUE(MeshFrame::Reserve(4096));
    m_block = std::make_unique<topo_test::Block>(tools::SampleLakeBlock());
    m_set = TopographiesHierarchicalDivideCreator().CreateTopographies(m_block->words(), m_block->size);
    ASSERT_NE(m_set, nullptr);

    m_view = ViewPort::Create(320, 224, 0, 0, 639, 447);
    m_camera = static_cast<CameraEx*>(
        Camera::FromID(CameraEx::Create(POINT3D(0, 50, 0, 1), kBoat, POINT3D(0, 1, 0, 1), m_view, nullptr)));
    ASSERT_NE(m_camera, nullptr);
    m_camera->m_light.m_ambColor = COLOR(56, 56, 64, 0);
    m_camera->m_light.m_diffuse[0].m_color = COLOR(190, 180, 160, 0);
    m_camera->m_light.m_diffuse[0].m_lookAt = POINT3D(-0.4f, 1.0f, 0.3f);
    m_camera->m_light.m_diffuse[1].m_color = COLOR(30, 40, 70, 0);
    m_camera->m_light.m_diffuse[1].m_lookAt = POINT3D(0.5f, 0.2f, -1.0f);
    BuildScene();

    m_op = CameraOperatorProc::CreateCameraOperatorProc(Process::GetRootProcess(), PRI_NORMAL, PP_TAIL);
    m_op->PushCamera(m_camera);
    m_cam = GameCameraProc::CreateGameCamera(m_op, m_op);
    m_cam->OnCreate();
    m_cam->SetBasePos(Vector(kBoat, 1.0f));
    m_cam->m_pTopographiesUp = m_set;
    m_cam->m_pTopographiesDown = m_set;
  }
  void TearDown() override {
    Process::ShutDown();
    Process::Clear();
    MeshFrame::Release();
    for (Mesh* m : m_meshes) Mesh::Destroy(m);
    for (Material* m : m_materials) Material::Destroy(m);
    m_blocks.clear();
    Topographies::Destroy(m_set);
    TopographyNormal::m_ObstacleSet.clear();
    Camera::Exit();
    ViewPort::Destroy(m_view);
    meshtest::StageEnd();
    GraphSetting::SetScreenMode(SM_640x224_RGB32_Z24);
    Heap::Clear();
  }

  MeshFrame* AddModel(std::vector<std::vector<tools::MeshVertex>> runs, COLOR color, bool blend) {
    tools::MeshModel model;
    model.fileName = "lake";
    model.format = 0x8;  // lit, clipped at the near plane
    model.prim = md::kPrimTriangle;
    model.textured = false;
    model.blend = blend;
    model.runs = std::move(runs);
    m_blocks.push_back(std::make_unique<ArenaBlock>(tools::WriteMeshImage(model)));
    Material* material = Material::Create();
    material->m_nStatus = Material::kStatusZTest;
    material->m_color = color;
    Mesh* mesh = Mesh::Create(m_blocks.back()->mesh(), m_blocks.back()->size(), material, 0x8);
    EXPECT_TRUE(mesh->IsDrawable());
    m_materials.push_back(material);
    m_meshes.push_back(mesh);
    MeshFrame* f = MeshFrame::Create(m_camera, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
    f->m_lpMesh = mesh;
    f->m_bWorldCull = 0;
    return f;
  }

  // The lake bed by kind, the boat, the followed point, then the water.
  void BuildScene() {
    std::map<uint16_t, std::vector<tools::MeshVertex>> byKind;
    for (const tools::TopoPiece& p : tools::SampleLake().pieces) {
      for (const tools::TopoTriangle& t : p.obstacle) {
        for (uint16_t i : {t.v0, t.v1, t.v2}) {
          const tools::TopoVertex& v = p.vertices[i];
          byKind[t.id].push_back(Vertex(v.x, v.y, v.z, t.nx, t.ny, t.nz));
        }
      }
    }
    const std::map<uint16_t, COLOR> colours = {{tools::kTopoIdFloor, COLOR(120, 104, 72, 128)},
                                               {tools::kTopoIdBank, COLOR(72, 112, 56, 128)},
                                               {tools::kTopoIdWall, COLOR(128, 96, 64, 128)},
                                               {tools::kTopoIdDock, COLOR(96, 96, 104, 128)}};
    for (auto& [id, vertices] : byKind) AddModel({vertices}, colours.at(id), false);
    m_boat = AddModel(tools::CubeTriangles(), COLOR(200, 200, 190, 128), false);
    m_boat->t = POINT3D(kBoat.x, 0.8f, kBoat.z);
    m_boat->s = POINT3D(3.0f, 1.6f, 8.0f);
    m_marker = AddModel(tools::CubeTriangles(), COLOR(230, 30, 30, 128), false);
    m_marker->s = POINT3D(1.5f, 1.5f, 1.5f);
    m_marker->Enable(false);
    const std::vector<tools::MeshVertex> water = {
        Vertex(-512, 0, -512, 0, 1, 0), Vertex(-512, 0, 1536, 0, 1, 0), Vertex(1536, 0, -512, 0, 1, 0),
        Vertex(1536, 0, -512, 0, 1, 0), Vertex(-512, 0, 1536, 0, 1, 0), Vertex(1536, 0, 1536, 0, 1, 0)};
    AddModel({water}, COLOR(40, 80, 120, 72), true);
  }

  gs::Picture Picture() {
    m_lists.dl().Open();
    Draw();
    return meshtest::ShowScene(m_lists.dl());
  }

  // The picture's pixel at a world point.
  const uint8_t* PixelAt(const gs::Picture& pic, const POINT3D& world) {
    POINT3D s, w = world;
    m_view->CalculateScreenMatrix(nullptr);
    EXPECT_TRUE(GetTransPersPosition(&s, &w, m_camera));

    const int x = static_cast<int>(s.x * static_cast<float>(pic.width) / kWidth);
    const int y = static_cast<int>(s.y * static_cast<float>(pic.height) / kHeight);
    static const uint8_t kOutside[4] = {0, 0, 0, 0};
    if (!(x >= 0 && x < pic.width && y >= 0 && y < pic.height)) {
      ADD_FAILURE() << "off the picture at " << x << "," << y;
      return kOutside;
    }
    return &pic.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(pic.width) + static_cast<std::size_t>(x)) * 4];
  }

  // The key record k of a path placed exactly (t = 1 for an end key).
  void ShowKey(GameCameraProc::GM_DEMO_CAMERA n, int pairStart, bool end) {
    const GameCameraProc::DemoCameraPath& p = GameCameraProc::s_DemoCameraTable[n];
    m_cam->m_pDemoCmaraPos = p.lpKeys;
    m_cam->m_nDemoCameraRecords = p.nRecords;
    m_cam->m_nIndex = pairStart;
    ASSERT_TRUE(m_cam->SetCameraPos(end ? p.lpKeys[pairStart].fPlayFrame : 0.0f));
  }

  gfxtest::Lists m_lists;
  std::unique_ptr<topo_test::Block> m_block;
  Topographies* m_set = nullptr;
  ViewPort* m_view = nullptr;
  CameraEx* m_camera = nullptr;
  CameraOperatorProc* m_op = nullptr;
  GameCameraProc* m_cam = nullptr;
  std::vector<std::unique_ptr<ArenaBlock>> m_blocks;
  std::vector<Material*> m_materials;
  std::vector<Mesh*> m_meshes;
  MeshFrame* m_boat = nullptr;
  MeshFrame* m_marker = nullptr;
};

bool IsClear(const uint8_t* p) { return p[0] == 20 && p[1] == 30 && p[2] == 50; }

TEST_F(GameCameraGoldenTest, TheFirstKeyOfATournamentStartOverTheLake) {
  ShowKey(GameCameraProc::DEMO_CAMERA_TOURNAMENT_START_B, 0, false);
  // Look-at point 240.5 to the side, 104.5 back and 29 up from the boat;
  // the eye 254 out at yaw 40.8 and elevation 0.8.
  EXPECT_NEAR(m_op->GetLookPos().x, 271.5f, 1e-3f);
  EXPECT_NEAR(m_op->GetLookPos().z, 407.5f, 1e-3f);
  EXPECT_NEAR(m_op->GetPosition().y, 29.0f + 254.0f * std::sin(0.8f * 3.14159265f / 180.0f), 1e-3f);
  const gs::Picture pic = Picture();
  // The far corner of the lake, where two banks rise out of the water.
  EXPECT_FALSE(IsClear(PixelAt(pic, POINT3D(30, 20, 30))));
  EXPECT_TRUE(golden::MatchesPicture(pic, "gfx/gamecamera_tournament_start_b.png"));
}

TEST_F(GameCameraGoldenTest, TheEndKeyOfTheSmallLandingBesideTheBoat) {
  ShowKey(GameCameraProc::DEMO_CAMERA_L_SMALL, 4, true);
  // The landed fish, held up beside the boat where the path looks.
  const POINT3D fish = m_op->GetLookPos();
  EXPECT_NEAR(fish.x, 517.5f, 1e-3f);
  EXPECT_NEAR(fish.y, 12.0f, 1e-3f);
  EXPECT_NEAR(fish.z, 516.5f, 1e-3f);
  m_marker->t = fish;
  m_marker->Enable(true);
  const gs::Picture pic = Picture();
  const uint8_t* p = PixelAt(pic, fish);
  EXPECT_GT(p[0], 2 * p[1]) << "the fish in the middle";
  EXPECT_TRUE(golden::MatchesPicture(pic, "gfx/gamecamera_landing_small_end.png"));
}

TEST_F(GameCameraGoldenTest, TheRetrieveCameraFollowsAPointUnderTheWaterAboveTheBed) {
  // The point stands in for the lure: it runs along the west bank's slope
  // a few units above the bed; the eye target trails it toward the shore
  // and into the bank, so the probe pulls it back to 0.1 above the bank.
  m_marker->Enable(true);
  m_cam->m_fCameraEyeMoveRate = m_cam->m_fCameraLookAtMoveRate = 0.25f;
  m_cam->ChangeLogic(3, 1);
  int pulled = 0;
  for (int frame = 0; frame < 60; ++frame) {
    const POINT3D lure(110.0f, -125.0f, 380.0f + 2.5f * static_cast<float>(frame), 1.0f);
    m_marker->t = lure;
    const POINT3D eye(lure.x - 12.0f, lure.y + 2.0f, lure.z - 30.0f, 1.0f);
    m_cam->SetLurePos(Vector(lure, 1.0f));
    m_cam->SetLookAtPos(&lure);
    m_cam->SetEyePos(&eye);
    m_cam->Entry();
    // Pulled back along the line to the lure, onto the bank.
    if (m_cam->GetEyePos().x > eye.x + 0.5f) ++pulled;
  }
  EXPECT_GT(pulled, 0) << "the eye target met the bank";
  EXPECT_LT(m_op->GetPosition().y, 0.0f);
  EXPECT_NEAR(m_op->GetFovy(), GameCameraProc::kFovy30, 1e-5f);
  const gs::Picture pic = Picture();
  const uint8_t* lure = PixelAt(pic, m_marker->t);
  EXPECT_GT(lure[0], 2 * lure[1]) << "the red point in view";
  EXPECT_TRUE(golden::MatchesPicture(pic, "gfx/gamecamera_follow_under_water.png"));
}

TEST_F(GameCameraGoldenTest, TheFightingCameraFollowsAHookedFishRunningAlongTheBed) {
  // The point stands in for a hooked fish: it runs from open water toward
  // the west bank a few units above the bed, and the scene puts the eye
  // target beyond it, into the bank; the under-water probe from the fish
  // holds the eye 0.1 above the bank, and the eye never stands in the
  // band just under the surface.
  m_marker->Enable(true);
  m_cam->m_fCameraEyeMoveRate = m_cam->m_fCameraLookAtMoveRate = 0.25f;
  m_cam->m_bEnableCameraHit = 1;
  m_cam->ChangeLogic(4, 0);
  int hits = 0;
  for (int frame = 0; frame < 60; ++frame) {
    const POINT3D fish(150.0f - 0.5f * static_cast<float>(frame), -120.0f, 420.0f + 1.5f * static_cast<float>(frame), 1.0f);
    m_marker->t = fish;
    const POINT3D eye(fish.x - 40.0f, fish.y + 3.0f, fish.z - 20.0f, 1.0f);
    m_cam->SetFishPos(Vector(fish, 1.0f));
    m_cam->SetLookAtPos(&fish);
    m_cam->SetEyePos(&eye);
    m_cam->Entry();
    hits += m_cam->m_bCameraHitFlag;
    const float y = m_op->GetPosition().y;
    EXPECT_FALSE(y < 0.5f && y > -2.0f) << "in the surface band at frame " << frame;
  }
  EXPECT_GT(hits, 0) << "the eye target met the bank";
  EXPECT_NEAR(m_op->GetFovy(), GameCameraProc::kFovy30, 1e-5f);
  const gs::Picture pic = Picture();
  const uint8_t* fish = PixelAt(pic, m_marker->t);
  EXPECT_GT(fish[0], 2 * fish[1]) << "the fish in view";
  EXPECT_TRUE(golden::MatchesPicture(pic, "gfx/gamecamera_fighting_hooked_fish.png"));
}

}  // namespace
