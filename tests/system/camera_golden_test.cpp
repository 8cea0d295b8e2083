// The mesh test scene (three lit, textured cubes) seen through the cameras
// as the drawing step sets them up: the viewport's scissor, clip block,
// screen, canonical and viewport matrices, the camera's lights, then each
// model with its world matrix times the camera's view matrix. Pictures of a
// look-at view, the same view banked a quarter turn, and a resized window
// go through the real front end, mesh programs and rasteriser and are
// compared with golden PNGs (ENGINE_UPDATE_GOLDEN=1 rewrites them after a
// deliberate change); key pixels are found with the screen conversions.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "dlptr.h"
#include "golden.h"
#include "graphics_testutil.h"
#include "graphsetting.h"
#include "lib/gfxsamples.h"
#include "lib/meshwriter.h"
#include "material.h"
#include "mesh_testutil.h"
#include "platform/gs/dma.h"
#include "platform/gs/engine_gs.h"
#include "platform/gs/engine_gsreg.h"
#include "platform/gs/gs.h"
#include "platform/gs/vuprograms/meshdata.h"
#include "system/bankcamera.h"
#include "system/camera.h"
#include "system/drawsortproc.h"
#include "system/effect/billboardfield.h"
#include "system/heap.h"
#include "system/meshframe.h"
#include "system/screenposition.h"
#include "system/viewport.h"
#include "uprogrampacket.h"

namespace {

namespace gs = platform::gs;
namespace reg = platform::gs::reg;
namespace md = platform::gs::meshdata;
using meshtest::ArenaBlock;

constexpr int kWidth = 640, kHeight = 448;

uint32_t Bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

std::vector<uint8_t> SampleTex(const std::string& label) {
  for (const tools::GfxBlock& b : tools::SampleTextureBlocks()) {
    if (b.label == label) return b.data;
  }
  ADD_FAILURE() << "no sample " << label;
  return {};
}

// A cube's world matrix: turned about X by ax, then about Y by ay, then
// moved to (tx, ty, tz).
struct Placement {
  float ax, ay, tx, ty, tz;
};
constexpr Placement kCubes[] = {
    {0.45f, 0.6f, 0.0f, 0.0f, 0.0f}, {0.3f, -0.4f, 2.5f, 0.0f, -3.0f}, {0.2f, 0.9f, -2.0f, 1.5f, -9.0f}};

Matrix WorldMatrix(const Placement& p) {
  const float scale[3] = {1, 1, 1}, rot[3] = {p.ax, p.ay, 0}, trans[3] = {p.tx, p.ty, p.tz};
  Matrix m;
  m.CreateTransposedSXYZTMatrix(scale, rot, trans);
  return m;
}

class CameraGoldenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GraphSetting::SetScreenMode(SM_640x448_RGB32_Z24);
    ASSERT_TRUE(meshtest::StartScene640x448());
    Camera::Init();

    m_texBlock = new ArenaBlock(SampleTex("TXT8"));
    m_palBlock = new ArenaBlock(SampleTex("PLT8"));
    m_image = TextureImage::Create(m_texBlock->tex(), m_texBlock->size(), true, -1);
    m_palette = TextureImage::Create(m_palBlock->tex(), m_palBlock->size(), true, -1);
    m_texture = Texture::Create(m_image, m_palette);
    m_material = Material::Create();
    m_material->SetTexture(m_texture);
    m_material->m_nStatus = Material::kStatusZTest | Material::kStatusBilinear;
    tools::MeshModel model;
    model.fileName = "cube";
    model.format = 0x8;
    model.prim = md::kPrimTriangle;
    model.runs = tools::CubeTriangles();
    m_cube = new ArenaBlock(tools::WriteMeshImage(model));
    m_mesh = Mesh::Create(m_cube->mesh(), m_cube->size(), m_material, 0x8);
    ASSERT_TRUE(m_mesh->IsDrawable());
  }
  void TearDown() override {
    Mesh::Destroy(m_mesh);
    Material::Destroy(m_material);
    Texture::Destroy(m_texture);
    TextureImage::Destroy(m_palette);
    TextureImage::Destroy(m_image);
    delete m_cube;
    delete m_palBlock;
    delete m_texBlock;
    Camera::Exit();
    meshtest::StageEnd();
    GraphSetting::SetScreenMode(SM_640x224_RGB32_Z24);
    Heap::Clear();
  }

  // The mesh test scene's lights; a light's direction points toward its source.
  static void Light(Camera* cam) {
    cam->m_light.m_ambColor = COLOR(48, 48, 56, 0);
    cam->m_light.m_diffuse[0].m_color = COLOR(200, 190, 170, 0);
    cam->m_light.m_diffuse[0].m_lookAt = POINT3D(-1.0f, 1.5f, 1.0f);
    cam->m_light.m_diffuse[1].m_color = COLOR(30, 40, 90, 0);
    cam->m_light.m_diffuse[1].m_lookAt = POINT3D(1.0f, -1.0f, -0.5f);
  }

  // One picture of the three cubes through the camera, in the drawing
  // step's order.
  gs::Picture Draw(Camera* cam, bool viaMeshFrames = false) {
    cam->Update();
    m_lists.dl().Open();
    ViewPort* v = cam->m_lpViewPort;
    v->FillScissorDL();
    if (cam->m_lpClipRegion != nullptr) cam->m_lpClipRegion->FillClipRegionDL(v);
    v->FillScreenMatrix(cam->m_lpClipRegion);
    cam->FillCameraMatrix();
    cam->m_light.FillDisplayList();
    v->FillCanonicalMatrix(cam->m_lpClipRegion);
    v->FillViewPortMatrix();
    if (viaMeshFrames) {
      meshtest::DrawMeshFrames(cam);
    }
    for (const Placement& p : viaMeshFrames ? std::span<const Placement>() : std::span(kCubes)) {
      Matrix mv = WorldMatrix(p);
      mv.MulMatrixFromRight(&cam->m_mtx);
      ScratchPad* spr = GetSPR();
      spr->Open();
      DLPtr d(spr->GetCurrentPtr(), spr->GetPageBytes());
      d.OpenDmaTag(reg::kCnt, 0, reg::Vif(reg::kVifFlush, 0, 0));
      d.AddVif4(0, 0, 0, reg::Vif(reg::kVifUnpackV4_32, 4, md::kModelView));
      for (int i = 0; i < 16; ++i) d.Add32(Bits(mv.m_element[i / 4][i % 4]));
      d.AddVif4(0, 0, 0, reg::Vif(reg::kVifUnpackV4_32, 3, md::kInverseScale));
      for (int i = 0; i < 12; ++i) d.Add32(Bits(i % 5 == 0 ? 1.0f : 0.0f));
      d.CloseDmaTag();
      spr->SetCurrentPtr(d.Get());
      spr->CopyToDL(GetDL());
      m_material->FillDisplayList();
      m_mesh->FillDisplayList(GetSPR());
    }
    return meshtest::ShowScene(m_lists.dl());
  }

  // The picture's pixel at a world point's layout position (through the
  // screen conversion, which must agree with the rasteriser).
  static const uint8_t* PixelAt(const gs::Picture& pic, Camera* cam, POINT3D world) {
    POINT3D s;
    EXPECT_TRUE(GetTransPersPosition(&s, &world, cam));
    const int x = static_cast<int>(s.x * pic.width / kWidth);
    const int y = static_cast<int>(s.y * pic.height / kHeight);
    EXPECT_TRUE(x >= 0 && x < pic.width && y >= 0 && y < pic.height) << x << "," << y;
    return &pic.rgba[(static_cast<std::size_t>(y) * pic.width + x) * 4];
  }
  static bool IsClear(const uint8_t* p) { return p[0] == 20 && p[1] == 30 && p[2] == 50; }

  gfxtest::Lists m_lists;
  ArenaBlock* m_texBlock = nullptr;
  ArenaBlock* m_palBlock = nullptr;
  ArenaBlock* m_cube = nullptr;
  TextureImage* m_image = nullptr;
  TextureImage* m_palette = nullptr;
  Texture* m_texture = nullptr;
  Material* m_material = nullptr;
  Mesh* m_mesh = nullptr;
};

const POINT3D kEye(1.5f, 2.5f, 6.0f, 1.0f);
const POINT3D kTarget(0.0f, 0.5f, -2.0f, 1.0f);

TEST_F(CameraGoldenTest, ALookAtView) {
  ViewPort* view = ViewPort::Create(320, 224, 0, 0, 639, 447);
  Camera* cam = Camera::CreateHandle(kEye, kTarget, POINT3D(0, 1, 0, 1), view, nullptr);
  Light(cam);
  const gs::Picture pic = Draw(cam);
  for (const Placement& p : kCubes) {
    EXPECT_FALSE(IsClear(PixelAt(pic, cam, POINT3D(p.tx, p.ty, p.tz)))) << "a cube at its centre";
  }
  EXPECT_TRUE(IsClear(&pic.rgba[(2 * static_cast<std::size_t>(pic.width) + 2) * 4]));
  EXPECT_TRUE(golden::MatchesPicture(pic, "mesh/camera_lookat.png"));
  ViewPort::Destroy(view);
}

// The same scene as mesh frames (a tree of two levels, boxes from the mesh
// header): the packets they send give the very same picture.
TEST_F(CameraGoldenTest, ALookAtViewThroughMeshFrames) {
  ViewPort* view = ViewPort::Create(320, 224, 0, 0, 639, 447);
  Camera* cam = Camera::CreateHandle(kEye, kTarget, POINT3D(0, 1, 0, 1), view, nullptr);
  Light(cam);
  ASSERT_TRUE(MeshFrame::Reserve(4096));
  MeshFrame* group = MeshFrame::Create(cam, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  group->t = POINT3D(0.5f, 0.0f, 0.0f);  // undone by every cube's own offset
  for (const Placement& p : kCubes) {
    MeshFrame* f = MeshFrame::Create(cam, group, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
    f->m_lpMesh = m_mesh;
    f->SetBoundingBox(nullptr);
    EXPECT_EQ(f->GetBoundingBox(), m_mesh->GetMeshHeader()->m_fBoundingBox);
    f->r = FANGLE(p.ax, p.ay, 0.0f);
    f->t = POINT3D(p.tx - 0.5f, p.ty, p.tz);
  }
  const gs::Picture pic = Draw(cam, true);
  EXPECT_EQ(cam->m_mfVector.m_nNumElement, std::size(kCubes) + 1) << "the group (no mesh) too";
  EXPECT_TRUE(golden::MatchesPicture(pic, "mesh/camera_lookat.png"));
  MeshFrame::Release();
  ViewPort::Destroy(view);
}

// A billboard field among the cubes: quads of several sizes, colours,
// turns and texture rectangles, all parallel to the screen.
TEST_F(CameraGoldenTest, ABillboardFieldFacesTheView) {
  ViewPort* view = ViewPort::Create(320, 224, 0, 0, 639, 447);
  Camera* cam = Camera::CreateHandle(kEye, kTarget, POINT3D(0, 1, 0, 1), view, nullptr);
  Light(cam);
  ASSERT_TRUE(MeshFrame::Reserve(4096));
  MeshFrame* cube = MeshFrame::Create(cam, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  cube->m_lpMesh = m_mesh;
  cube->r = FANGLE(kCubes[0].ax, kCubes[0].ay, 0.0f);
  Material* quads = Material::Create();
  quads->SetTexture(m_texture);
  quads->m_nStatus = Material::kStatusZTest | Material::kStatusBilinear;
  BillBoardField* field = BillBoardField::Create(4, cam, quads, nullptr, 2, 2, false);
  ASSERT_NE(field, nullptr);
  const struct {
    POINT3D pos;
    float size, rot;
    uint8_t r, g, b;
  } kQuads[] = {{POINT3D(-1.8f, 1.6f, 0.5f), 1.2f, 0.0f, 128, 128, 128},
                {POINT3D(1.8f, 1.2f, -1.0f), 1.6f, 0.6f, 128, 60, 60},
                {POINT3D(1.0f, -0.8f, 0.0f), 0.8f, 0.0f, 60, 128, 60},
                {POINT3D(-2.5f, -0.8f, -3.0f), 2.0f, -0.3f, 60, 60, 128}};
  for (const auto& q : kQuads) {
    const int i = field->CreateObject();
    POINT3D pos = q.pos;
    POINT2D size(q.size, q.size);
    field->SetPosition(i, &pos);
    field->SetSize(i, &size);
    field->SetColor(i, q.r, q.g, q.b);
    field->GetOt(i)->m_fRotZ = q.rot;
  }
  BillBoardField::OBJECT_t* part = field->GetOt(2);
  part->m_u0 = part->m_u1 = 1.0f;  // a texture rectangle: the left half, mirrored
  part->m_s0 = 0.0f;
  part->m_s1 = 0.5f;
  part->m_t1 = 1.0f;
  part->m_nStatus = 1;
  field->Update(false);
  const gs::Picture pic = Draw(cam, true);
  EXPECT_EQ(cam->m_mfVector.m_nNumElement, 2u);
  for (const auto& q : kQuads) {
    EXPECT_FALSE(IsClear(PixelAt(pic, cam, q.pos))) << "a quad at its anchor";
  }
  EXPECT_TRUE(golden::MatchesPicture(pic, "mesh/meshframe_billboards.png"));
  BillBoardField::Destroy(field);
  Material::Destroy(quads);
  MeshFrame::Release();
  ViewPort::Destroy(view);
}

// Translucent cubes in a row going away from the camera, given to the
// depth sort in near-to-far order: far first, each is blended over the ones
// behind it. Near first, the nearer cubes fill the depth buffer and hide
// the farther ones where they overlap.
TEST_F(CameraGoldenTest, TheDepthSortBlendsTranslucentModelsFarToNear) {
  tools::MeshModel model;
  model.fileName = "glass";
  model.format = 0x8;
  model.prim = md::kPrimTriangle;
  model.runs = tools::CubeTriangles();
  model.blend = true;
  ArenaBlock block(tools::WriteMeshImage(model));
  Material* glass = Material::Create();
  glass->SetTexture(m_texture);
  glass->m_nStatus = Material::kStatusZTest | Material::kStatusBilinear;
  glass->m_color.a = 80;
  Mesh* mesh = Mesh::Create(block.mesh(), block.size(), glass, 0x8);
  ViewPort* view = ViewPort::Create(320, 224, 0, 0, 639, 447);
  Camera* cam = Camera::CreateHandle(POINT3D(-0.4f, 1.0f, 4.5f, 1), POINT3D(1.8f, 0, -6.0f, 1), POINT3D(0, 1, 0, 1),
                                     view, nullptr);
  Light(cam);
  ASSERT_TRUE(MeshFrame::Reserve(4096));
  DrawSortProc sort(cam);
  for (int i = 0; i < 3; ++i) {
    MeshFrame* f = MeshFrame::Create(cam, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
    f->m_lpMesh = mesh;
    f->t = POINT3D(0.9f * static_cast<float>(i), 0.0f, -3.0f * static_cast<float>(i));
    f->r = FANGLE(0.3f, 0.5f * static_cast<float>(i), 0.0f);
    sort.PushBackMeshFrame(f, false);
  }
  sort.Entry();
  sort.Entry();
  EXPECT_EQ(MeshFrame::GetRoot()->m_lpChild, sort.m_pSortMeshFrame[2]) << "the farthest first";
  const gs::Picture farFirst = Draw(cam, true);
  EXPECT_TRUE(golden::MatchesPicture(farFirst, "mesh/meshframe_depthsort.png"));
  sort.m_bFarFirst = 0;
  sort.Entry();
  EXPECT_EQ(MeshFrame::GetRoot()->m_lpChild, sort.m_pSortMeshFrame[0]);
  const gs::Picture nearFirst = Draw(cam, true);
  EXPECT_FALSE(nearFirst.rgba == farFirst.rgba) << "the order shows";
  MeshFrame::Release();
  ViewPort::Destroy(view);
  Mesh::Destroy(mesh);
  Material::Destroy(glass);
}

TEST_F(CameraGoldenTest, AQuarterTurnBank) {
  ViewPort* view = ViewPort::Create(320, 224, 0, 0, 639, 447);
  BankCamera* cam = BankCamera::CreateHandle(kEye, kTarget, POINT3D(0, 1, 0, 1), view, nullptr);
  cam->SetBank(1.5707964f);
  Light(cam);
  const gs::Picture pic = Draw(cam);
  for (const Placement& p : kCubes) {
    EXPECT_FALSE(IsClear(PixelAt(pic, cam, POINT3D(p.tx, p.ty, p.tz))));
  }
  // The far cube stands up and to the left of the near one in the level
  // view; banked, its screen offset has turned a quarter.
  POINT3D nearS, farS;
  POINT3D nearW(kCubes[0].tx, kCubes[0].ty, kCubes[0].tz), farW(kCubes[2].tx, kCubes[2].ty, kCubes[2].tz);
  GetTransPersPosition(&nearS, &nearW, cam);
  GetTransPersPosition(&farS, &farW, cam);
  Camera* level = Camera::CreateHandle(kEye, kTarget, POINT3D(0, 1, 0, 1), view, nullptr);
  POINT3D nearL, farL;
  GetTransPersPosition(&nearL, &nearW, level);
  GetTransPersPosition(&farL, &farW, level);
  EXPECT_NEAR(farS.x - nearS.x, -(farL.y - nearL.y), 0.5);
  EXPECT_NEAR(farS.y - nearS.y, farL.x - nearL.x, 0.5);
  EXPECT_TRUE(golden::MatchesPicture(pic, "mesh/camera_bank.png"));
  ViewPort::Destroy(view);
}

TEST_F(CameraGoldenTest, AResizedWindow) {
  ClipRegion* clip = ClipRegion::Create(-1.0f);
  ViewPortEx* view = ViewPortEx::Create(clip, 320, 224, 0, 0, 639, 447);
  view->SetViewSizeXY(240, 120, 559, 359);
  view->SetNearZ(-0.5f);
  view->ResizeViewPort();
  ASSERT_TRUE(view->SetFovy(view->m_fRadFovy));  // the window keeps the pixel scale
  Camera* cam = Camera::CreateHandle(kEye, kTarget, POINT3D(0, 1, 0, 1), view, clip);
  Light(cam);
  const gs::Picture pic = Draw(cam);
  // Outside the scissor only the clear colour.
  const int sy = pic.height / kHeight;
  const std::array<int, 2> outside[] = {{10, 10}, {230, 200}, {600, 200}, {400, 100}, {400, 380}};
  for (const std::array<int, 2>& xy : outside) {
    EXPECT_TRUE(IsClear(&pic.rgba[(static_cast<std::size_t>(xy[1] * sy) * pic.width + xy[0]) * 4]))
        << xy[0] << "," << xy[1];
  }
  // The window is centred on the view: the target is at its centre.
  POINT3D s;
  POINT3D target = kTarget;
  ASSERT_TRUE(GetTransPersPosition(&s, &target, cam));
  EXPECT_NEAR(s.x, 400.0f, 0.1f);
  EXPECT_NEAR(s.y, 240.0f, 0.1f);
  EXPECT_FALSE(IsClear(PixelAt(pic, cam, POINT3D(kCubes[0].tx, kCubes[0].ty, kCubes[0].tz))));
  EXPECT_TRUE(golden::MatchesPicture(pic, "mesh/camera_window.png"));
  ViewPortEx::Destroy(view);
  ClipRegion::Destroy(clip);
}

}  // namespace
