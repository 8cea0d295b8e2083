// The generator's skinned figure (tools/lib/skinnedfigure.h) on the sample
// skeleton, played by its looping motion as a mesh frame and drawn through
// the real front end, vertex-weight program and rasteriser: the matrices
// its packets leave in VU1 memory, pictures through two cameras at several
// motion frames against golden PNGs, the same pictures on a second run, and
// its stencil shadow on the ground.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "golden.h"
#include "graphics_testutil.h"
#include "graphsetting.h"
#include "lib/gfxsamples.h"
#include "lib/meshwriter.h"
#include "lib/motionsamples.h"
#include "lib/skinnedfigure.h"
#include "material.h"
#include "mesh_testutil.h"
#include "motion_testutil.h"
#include "platform/arena.h"
#include "platform/gs/dma.h"
#include "platform/gs/engine_gs.h"
#include "platform/gs/gs.h"
#include "platform/gs/vuprograms/meshdata.h"
#include "system/camera.h"
#include "system/heap.h"
#include "system/meshframe.h"
#include "system/motionex.h"
#include "system/screenposition.h"
#include "system/stencilshadowmeshframe.h"
#include "system/viewport.h"

namespace {

namespace gs = platform::gs;
namespace md = platform::gs::meshdata;
using meshtest::ArenaBlock;

float SkinVu1F(uint32_t qaddr, int lane) { return gs::TheDma().vu1().ReadF(qaddr, lane); }

const uint8_t* Pixel(const gs::Picture& pic, int x, int y) {
  return &pic.rgba[(static_cast<std::size_t>(y) * pic.width + x) * 4];
}

// The figure, its shadow volume and the ground they stand on, with the
// looping motion on the figure and two cameras: one from the front and
// above, one low from behind and to the side.
class SkinnedFigureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GraphSetting::SetScreenMode(SM_640x448_RGB32_Z24);
    ASSERT_TRUE(meshtest::StartScene640x448());
    Camera::Init();
    Motion::ClearFrameDataCache();
    ASSERT_TRUE(MeshFrame::Reserve(4096));
    m_lists = std::make_unique<gfxtest::Lists>();
    m_chunk = std::make_unique<motiontest::SampleChunk>();

    m_blocks.push_back(std::make_unique<ArenaBlock>(meshtest::SampleTexture("TXT8")));
    m_blocks.push_back(std::make_unique<ArenaBlock>(meshtest::SampleTexture("PLT8")));
    m_image = TextureImage::Create(m_blocks[0]->tex(), m_blocks[0]->size(), true, -1);
    m_palette = TextureImage::Create(m_blocks[1]->tex(), m_blocks[1]->size(), true, -1);
    m_texture = Texture::Create(m_image, m_palette);
    m_figureMaterial = Material::Create();
    m_figureMaterial->SetTexture(m_texture);
    m_figureMaterial->m_nStatus = Material::kStatusZTest | Material::kStatusBilinear;
    m_groundMaterial = Material::Create();
    m_groundMaterial->m_nStatus = Material::kStatusZTest;
    m_groundMaterial->m_color = COLOR(140, 150, 120, 128);
    // Front faces add 224 and back faces take it away again, modulo 256 as
    // the shadow material turns colour clamping off: where only the front
    // passes (the ground inside a box's volume) the colour drops by 32.
    m_volumeMaterial = IndirectMaterial::Create();
    m_volumeMaterial->m_bEnableShadow = 1;
    m_volumeMaterial->m_nShadowMode = SHADOWMODE_VOLUME;
    m_volumeMaterial->m_color = COLOR(224, 224, 224, 0x80);

    m_figure = MakeMesh(tools::SkinnedFigureModel(), m_figureMaterial);
    m_volume = MakeMesh(tools::SkinnedVolumeModel(), m_volumeMaterial);
    tools::MeshModel ground;
    ground.fileName = "ground";
    ground.format = 0x8;
    ground.runs = tools::GridStrips(6, 60.0f);
    ground.textured = false;  // one even colour, lit from above
    m_ground = MakeMesh(ground, m_groundMaterial);

    m_view = ViewPort::Create(320, 224, 0, 0, 639, 447);
    m_front = Camera::CreateHandle(POINT3D(12, 20, 36, 1), POINT3D(0, 9, 0, 1), POINT3D(0, 1, 0, 1), m_view, nullptr);
    m_back = Camera::CreateHandle(POINT3D(-26, 7, -20, 1), POINT3D(0, 10, 0, 1), POINT3D(0, 1, 0, 1), m_view, nullptr);
    for (Camera* cam : {m_front, m_back}) {
      // A light's direction points toward its source: a low sun on the
      // front left.
      cam->m_light.m_ambColor = COLOR(60, 60, 64, 0);
      cam->m_light.m_diffuse[0].m_color = COLOR(150, 140, 120, 0);
      cam->m_light.m_diffuse[0].m_lookAt = POINT3D(-1.0f, 0.8f, 0.5f);
      cam->m_light.m_diffuse[1].m_color = COLOR(30, 40, 70, 0);
      cam->m_light.m_diffuse[1].m_lookAt = POINT3D(0.6f, -0.3f, -1.0f);
    }

    MeshFrame* groundFrame = MeshFrame::Create(m_front, nullptr, MeshFrame::PRI_HIGH, MeshFrame::PP_TAIL);
    groundFrame->m_lpMesh = m_ground;
    groundFrame->m_bWorldCull = 0;
    m_figureFrame = MeshFrame::Create(m_front, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
    m_figureFrame->m_lpMesh = m_figure;
    m_figureFrame->m_bWorldCull = 0;
    m_figureFrame->r = FANGLE(0, 0.5f, 0);
    // The volume after the figure and the ground: it blends over both.
    m_shadow = StencilShadowMeshFrame::Create(m_front, m_figureFrame, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
    m_shadow->m_lpSvMesh = m_volume;
    m_shadow->m_lpReferMotionMF = m_figureFrame;
    m_shadow->m_bWorldCull = 0;
    m_shadow->Enable(false);
    groundFrame->SetCamera(m_back);
    m_figureFrame->SetCamera(m_back);
  }
  void TearDown() override {
    MeshFrame::Release();
    ViewPort::Destroy(m_view);
    for (Mesh* m : m_meshes) Mesh::Destroy(m);
    Material::Destroy(m_figureMaterial);
    Material::Destroy(m_groundMaterial);
    IndirectMaterial::Destroy(m_volumeMaterial);
    Texture::Destroy(m_texture);
    TextureImage::Destroy(m_palette);
    TextureImage::Destroy(m_image);
    m_blocks.clear();
    m_lists.reset();
    m_chunk.reset();
    Camera::Exit();
    meshtest::StageEnd();
    Motion::ClearFrameDataCache();
    GraphSetting::SetScreenMode(SM_640x224_RGB32_Z24);
    Heap::Clear();
  }

  Mesh* MakeMesh(const tools::MeshModel& model, Material* material) {
    m_blocks.push_back(std::make_unique<ArenaBlock>(tools::WriteMeshImage(model)));
    Mesh* mesh = Mesh::Create(m_blocks.back()->mesh(), m_blocks.back()->size(), material, model.format);
    EXPECT_TRUE(mesh->IsDrawable()) << model.fileName;
    m_meshes.push_back(mesh);
    return mesh;
  }

  // The looping motion on the figure (the frame owns it).
  MotionEx* AttachLoop() {
    std::size_t jiSize = 0, mdSize = 0;
    auto* ji = reinterpret_cast<JOINTINFO*>(m_chunk->Block(tools::kMotionSampleSkeleton, &jiSize));
    MOTION_DATA* mdata = m_chunk->Motion(tools::kMotionSampleLoop, &mdSize);
    return m_figureFrame->AttachMotionEx(ji, jiSize, mdata, mdSize);
  }

  // One picture through the camera in the drawing step's order: the
  // viewport's and camera's blocks, the walks, then every entered frame.
  gs::Picture Draw(Camera* cam) {
    cam->Update();
    m_lists->dl().Open();
    ViewPort* v = cam->m_lpViewPort;
    v->FillScissorDL();
    v->FillScreenMatrix(nullptr);
    cam->FillCameraMatrix();
    cam->m_light.FillDisplayList();
    v->FillCanonicalMatrix(nullptr);
    v->FillViewPortMatrix();
    meshtest::DrawMeshFrames(cam);
    m_lists->dl().Close();
    return meshtest::ShowList(m_lists->dl());
  }

  // The screen pixel of a point given in joint j's space.
  static void ScreenOf(Camera* cam, MeshFrame* f, int j, POINT3D local, int* x, int* y) {
    float p[4] = {local.x, local.y, local.z, 1};
    f->GetMotion()->GetJointMatrix(static_cast<unsigned int>(j))->MulMatrixVect(p);
    f->m_mtx.MulMatrixVect(p);
    POINT3D world(p[0], p[1], p[2], 1), s;
    ASSERT_TRUE(GetTransPersPosition(&s, &world, cam));
    *x = static_cast<int>(s.x);
    *y = static_cast<int>(s.y);
  }

  std::unique_ptr<gfxtest::Lists> m_lists;
  std::unique_ptr<motiontest::SampleChunk> m_chunk;
  std::vector<std::unique_ptr<ArenaBlock>> m_blocks;
  std::vector<Mesh*> m_meshes;
  TextureImage* m_image = nullptr;
  TextureImage* m_palette = nullptr;
  Texture* m_texture = nullptr;
  Material* m_figureMaterial = nullptr;
  Material* m_groundMaterial = nullptr;
  IndirectMaterial* m_volumeMaterial = nullptr;
  Mesh* m_figure = nullptr;
  Mesh* m_volume = nullptr;
  Mesh* m_ground = nullptr;
  ViewPort* m_view = nullptr;
  Camera* m_front = nullptr;
  Camera* m_back = nullptr;
  MeshFrame* m_figureFrame = nullptr;
  StencilShadowMeshFrame* m_shadow = nullptr;
};

// What the figure's packets leave in VU1 memory once the list has run:
// model-view at 755, inverse scale at 793, and at 809 two identities
// without a motion, the motion's joint matrices with one.
TEST_F(SkinnedFigureTest, ThePacketsLeaveModelViewInverseScaleAndJointsInVu1) {
  m_figureFrame->s = POINT3D(2.0f, 1.0f, 0.5f);
  for (bool withMotion : {false, true}) {
    MotionEx* motion = withMotion ? AttachLoop() : nullptr;
    if (withMotion) {
      ASSERT_NE(motion, nullptr);
      motion->SetFrameCtr(13.0f);
      motion->Repeat(true, false);
    }
    gs::Vu1& vu = gs::TheDma().vu1();
    for (uint32_t q = MeshFrame::kJointAddr; q < MeshFrame::kJointAddr + 4 * 8; ++q)
      for (int lane = 0; lane < 4; ++lane) vu.WriteF(q, lane, -7.0f);
    m_front->Update();
    MeshFrame::GetRoot()->Update();
    m_lists->dl().Open();
    m_figureFrame->m_lpViewingCamera = m_front;
    m_figureFrame->FillDisplayList();
    m_lists->dl().Close();
    const gs::DmaResult r = gs::TheDma().SendChain(1, platform::Arena::Addr32(m_lists->dl().GetStartPtr()));
    ASSERT_TRUE(r.ok()) << r.message;

    Matrix mv = m_figureFrame->m_mtx;
    mv.MulMatrixFromRight(&m_front->m_mtx);
    for (int i = 0; i < 16; ++i) {
      EXPECT_FLOAT_EQ(SkinVu1F(MeshFrame::kModelViewAddr + i / 4, i % 4), mv.m_element[i / 4][i % 4]) << i;
    }
    const float inverse[3] = {0.5f, 1.0f, 2.0f};
    for (int i = 0; i < 12; ++i) {
      EXPECT_NEAR(SkinVu1F(MeshFrame::kInverseScaleAddr + i / 4, i % 4), i % 5 == 0 ? inverse[i / 4] : 0.0f, 1e-6f);
    }
    if (!withMotion) {
      for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(SkinVu1F(MeshFrame::kJointAddr + i / 4, i % 4), (i % 16) % 5 == 0 ? 1.0f : 0.0f) << i;
      }
      EXPECT_EQ(SkinVu1F(MeshFrame::kJointAddr + 8, 0), -7.0f) << "two identities, no more";
      continue;
    }
    const unsigned int n = motion->GetNumJoint();
    ASSERT_EQ(n, 7u);
    for (unsigned int j = 0; j < n; ++j) {
      const Matrix* jm = motion->GetJointMatrix(j);
      for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(SkinVu1F(MeshFrame::kJointAddr + 4 * j + i / 4, i % 4), jm->m_element[i / 4][i % 4]) << j << " " << i;
      }
    }
    // The hips' height at frame 13: 0.3 of the way from key 10's 10.5 to
    // key 20's 10.
    EXPECT_NEAR(SkinVu1F(MeshFrame::kJointAddr + 3, 1), 10.35f, 1e-4f);
  }
}

// The figure walking: frames 0, 10 and 25 of the loop through each camera.
// Each picture shows the head where its joint carries it and matches its
// golden; the whole run gives the same pictures a second time.
TEST_F(SkinnedFigureTest, TheFigureWalksThroughTwoCamerasAndRunsTheSameTwice) {
  MotionEx* motion = AttachLoop();
  ASSERT_NE(motion, nullptr);
  const struct {
    Camera* cam;
    const char* name;
  } views[] = {{m_front, "front"}, {m_back, "back"}};
  const float frames[] = {0.0f, 10.0f, 25.0f};
  std::vector<std::vector<uint8_t>> firstRun;
  for (int run = 0; run < 2; ++run) {
    std::size_t picture = 0;
    for (const auto& view : views) {
      m_figureFrame->Enable(false);
      const gs::Picture bare = Draw(view.cam);
      m_figureFrame->Enable(true);
      for (float frame : frames) {
        motion->SetFrameCtr(frame);
        motion->Repeat(true, false);
        const gs::Picture pic = Draw(view.cam);
        const std::string name = std::string(view.name) + "_" + std::to_string(static_cast<int>(frame));
        if (run == 1) {
          EXPECT_TRUE(pic.rgba == firstRun[picture++]) << name << ": the second run differs";
          continue;
        }
        firstRun.push_back(pic.rgba);
        // The head's middle: drawn over what was there without the figure.
        int x = 0, y = 0;
        ScreenOf(view.cam, m_figureFrame, 2, POINT3D(0, 1.5f, 0), &x, &y);
        ASSERT_TRUE(x >= 0 && x < pic.width && y >= 0 && y < pic.height) << x << "," << y;
        EXPECT_NE(std::memcmp(Pixel(pic, x, y), Pixel(bare, x, y), 3), 0) << name;
        EXPECT_TRUE(golden::MatchesPicture(pic, "mesh/meshframe_skinned_" + name + ".png"));
      }
    }
    if (run == 0) {
      // The second run starts afresh: a new motion, the caches emptied.
      Motion::ClearFrameDataCache();
      motion = AttachLoop();
      ASSERT_NE(motion, nullptr);
    }
  }
  // Different frames are different pictures.
  EXPECT_FALSE(firstRun[0] == firstRun[1]);
  EXPECT_FALSE(firstRun[1] == firstRun[2]);
}

// The shadow volume follows the figure's joints: the ground inside it,
// away from the light, drops by 32 in every channel for each box whose
// volume holds it; the lit side of the figure and the ground beside the
// shadow are left as they were.
TEST_F(SkinnedFigureTest, TheStencilShadowDarkensTheGroundAwayFromTheLight) {
  MotionEx* motion = AttachLoop();
  ASSERT_NE(motion, nullptr);
  motion->SetFrameCtr(10.0f);
  motion->Repeat(true, false);
  const gs::Picture lit = Draw(m_front);
  m_shadow->Enable(true);
  const gs::Picture shaded = Draw(m_front);
  EXPECT_EQ(m_shadow->m_lpMesh, m_volume) << "a stretch was found";
  EXPECT_TRUE(golden::MatchesPicture(shaded, "mesh/meshframe_stencilshadow.png"));

  // The ground under the hips seen from the light: the hips' position moved
  // away from the light's source (−1, 0.8, 0.5) down to y = 0.
  float hips[4] = {0, 0, 0, 1};
  motion->GetJointMatrix(0)->MulMatrixVect(hips);
  m_figureFrame->m_mtx.MulMatrixVect(hips);
  const float k = hips[1] / 0.8f;
  POINT3D shadowAt(hips[0] + k, 0.0f, hips[2] - 0.5f * k, 1), s;
  ASSERT_TRUE(GetTransPersPosition(&s, &shadowAt, m_front));
  const int sx = static_cast<int>(s.x), sy = static_cast<int>(s.y);
  const uint8_t* before = Pixel(lit, sx, sy);
  const uint8_t* after = Pixel(shaded, sx, sy);
  const int drop = (before[0] - after[0] + 256) % 256;
  EXPECT_TRUE(drop == 32 || drop == 64 || drop == 96) << drop << " at " << sx << "," << sy;
  for (int c = 0; c < 3; ++c) {
    ASSERT_GE(before[c], 96) << "the ground is bright enough not to wrap";
    EXPECT_EQ(after[c], before[c] - drop) << "channel " << c << " at " << sx << "," << sy;
  }
  // The ground far beside the figure, and the top of the head (lit from
  // above), are as they were.
  POINT3D beside(-20, 0, 15, 1);
  ASSERT_TRUE(GetTransPersPosition(&s, &beside, m_front));
  EXPECT_EQ(std::memcmp(Pixel(lit, static_cast<int>(s.x), static_cast<int>(s.y)),
                        Pixel(shaded, static_cast<int>(s.x), static_cast<int>(s.y)), 4),
            0);
  int hx = 0, hy = 0;
  ScreenOf(m_front, m_figureFrame, 2, POINT3D(0, 2.9f, 0), &hx, &hy);
  EXPECT_EQ(std::memcmp(Pixel(lit, hx, hy), Pixel(shaded, hx, hy), 4), 0);
  // A light index past the four draws nothing.
  m_shadow->m_nAffectLightNo = 4;
  const gs::Picture none = Draw(m_front);
  EXPECT_TRUE(none.rgba == lit.rgba);
}

}  // namespace
