// The water programs on the water surface's own packets, through the real
// packet front end: a vertex worked by hand (position, sphere-mapped
// texture coordinates from the view normal, lights toward their source
// capped at 255, alpha, fog), the distance transparency as drawn, the guard
// band, the refraction program's screen-space coordinates and its stage
// pass, the loading screen's fake refraction bent by the view normal, the
// vertex lanes against the one-vertex path on edge values, and broken
// batches.
#include "platform/gs/vuprograms/waterprogram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "lib/meshrun.h"
#include "lib/meshwriter.h"
#include "platform/gs/dmastatus.h"
#include "platform/gs/gsfront_testutil.h"
#include "platform/gs/vuprograms/gsout_testutil.h"
#include "platform/gs/vu1.h"
#include "platform/gs/vuprograms/meshdata.h"
#include "stage/union/classes/watermesh.h"
#include "system/camera.h"
#include "system/graphsetting.h"
#include "system/material.h"
#include "system/mesh_testutil.h"

namespace {

namespace gs = platform::gs;
namespace md = platform::gs::meshdata;
using gsfront_test::RecordingPort;
using gsfront_test::RegWrite;

std::vector<std::string> g_waterLog;
void CaptureWaterLog(const char* line) { g_waterLog.emplace_back(line); }

using vuprogram_test::Out;
using vuprogram_test::Vertices;

void StoreWaterQ(gs::Vu1& vu, uint32_t addr, float x, float y, float z, float w) {
  vu.WriteF(addr, 0, x);
  vu.WriteF(addr, 1, y);
  vu.WriteF(addr, 2, z);
  vu.WriteF(addr, 3, w);
}

class WaterProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_waterLog.clear();
    gs::vuprograms::ResetWaterProgramLog();
    m_oldSink = gs::SetFrontEndLogSink(CaptureWaterLog);
    GraphSetting::SetScreenMode(SM_640x448_RGB32_Z24);
    meshtest::StageStart();
    Camera::Init();
    m_material = Material::Create();
    gs::Vu1& vu = m_run.vu();
    // Model-view: a translation by (-1, -5, tz). Screen: sx = 100 x / z +
    // 2048, sy = -100 y / z + 2048, depth -10000 / z, w = z.
    SetModelView(-10.0f);
    StoreWaterQ(vu, md::kScreenMatrix + 0, 100, 0, 0, 0);
    StoreWaterQ(vu, md::kScreenMatrix + 1, 0, -100, 0, 0);
    StoreWaterQ(vu, md::kScreenMatrix + 2, 2048, 2048, 0, 1);
    StoreWaterQ(vu, md::kScreenMatrix + 3, 0, 0, -10000, 0);
    for (uint32_t i = 0; i < 4; ++i) StoreWaterQ(vu, md::kJoints + i, i == 0, i == 1, i == 2, i == 3);
    // Ambient (20, 30, 40); light 0 (100) from straight above, light 1 (50)
    // from below, light 2 red 200 toward (0.6, 0.8, 0).
    StoreWaterQ(vu, md::kLights + 0, 20, 30, 40, 0);
    StoreWaterQ(vu, md::kLights + 1, 100, 100, 100, 0);
    StoreWaterQ(vu, md::kLights + 2, 50, 50, 50, 0);
    StoreWaterQ(vu, md::kLights + 3, 200, 0, 0, 0);
    StoreWaterQ(vu, md::kLights + 4, 0, 0, 0, 0);
    StoreWaterQ(vu, md::kLights + 5, 0, 0, 0.6f, 0);
    StoreWaterQ(vu, md::kLights + 6, 1, -1, 0.8f, 0);
    StoreWaterQ(vu, md::kLights + 7, 0, 0, 0, 0);
  }
  void TearDown() override {
    Material::Destroy(m_material);
    Camera::Exit();
    meshtest::StageEnd();
    gs::SetFrontEndLogSink(m_oldSink);
    GraphSetting::SetScreenMode(SM_640x224_RGB32_Z24);  // the process's first mode, for the next test
  }
  void SetModelView(float tz) {
    gs::Vu1& vu = m_run.vu();
    StoreWaterQ(vu, md::kModelView + 0, 1, 0, 0, 0);
    StoreWaterQ(vu, md::kModelView + 1, 0, 1, 0, 0);
    StoreWaterQ(vu, md::kModelView + 2, 0, 0, 1, 0);
    StoreWaterQ(vu, md::kModelView + 3, -1, -5, tz, 1);
  }
  // The mesh's page as model data of a mesh block, drawn with its format.
  std::vector<Out> Draw(WaterMesh* m) {
    std::vector<unsigned int> page(m->m_wDLSize);
    const unsigned int words = m->MakeDisplayList(page.data(), nullptr);
    return DrawPage(m->GetFormat(), page, words);
  }
  // A page made by MakeDisplayList (and perhaps changed after) as the
  // model data of a mesh block, drawn with `format`'s program.
  std::vector<Out> DrawPage(unsigned int format, const std::vector<unsigned int>& page, unsigned int words) {
    tools::MeshModel model;
    model.fileName = "water";
    model.format = 0x2;
    model.runs.push_back({});
    for (int i = 0; i < 3; ++i) model.runs.back().push_back(tools::MeshVertex{});
    std::vector<uint8_t> block = tools::WriteMeshImage(model);
    block.resize(tools::kMeshHeaderSize);
    block.resize(tools::kMeshHeaderSize + words * 4);
    std::memcpy(block.data() + tools::kMeshHeaderSize, page.data(), words * 4);
    m_port.regs.clear();
    EXPECT_TRUE(m_run.Draw(format, block).ok());
    return Vertices(m_port.regs);
  }

  RecordingPort m_port;
  tools::MeshRun m_run{m_port};
  Material* m_material = nullptr;
  gs::FrontEndLogSink m_oldSink = nullptr;
};

TEST_F(WaterProgramTest, AVertexWorkedByHand) {
  WaterMesh* m = WaterMesh::Create(m_material, nullptr, 2, 2, 0, 0.0f, 0x400000);
  ASSERT_TRUE(m->SetModelSize(2.0f, 2.0f));
  m->SetTransparentAlpha(128, 128);
  m->Update();
  std::vector<Out> out = Draw(m);
  ASSERT_EQ(out.size(), 12u) << "two strips of three columns";
  // Vertex (0, 0): view (-1, -5, -10), GS (2058, 1998), depth 1000, q 0.1;
  // the view normal (0, 1, 0) maps to S 0.5, T 0; colour 20 + 100 + 0.8 x
  // 200 = 280 -> 255, 30 + 100, 40 + 100.
  const Out& v = out[0];
  EXPECT_EQ(v.x, 2058u * 16u);
  EXPECT_EQ(v.y, 1998u * 16u);
  EXPECT_EQ(v.z, 1000u);
  EXPECT_FLOAT_EQ(v.q, 0.1f);
  EXPECT_FLOAT_EQ(v.s, 0.05f);
  EXPECT_FLOAT_EQ(v.t, 0.0f);
  EXPECT_EQ((std::vector<uint32_t>{v.r, v.g, v.b, v.a}), (std::vector<uint32_t>{255, 130, 140, 128}));
  EXPECT_EQ(v.f, 255u) << "no fog block";
  EXPECT_FALSE(v.adc);
  EXPECT_EQ(v.prim, md::kPrimTriStrip | md::kPrimIip | md::kPrimAbe);
  // Vertex (1, 1) of the second column: view (0, -5, -9).
  EXPECT_EQ(out[3].x, 2048u * 16u);
  EXPECT_EQ(out[3].y, static_cast<uint32_t>((2048.0 - 500.0 / 9.0) * 16.0));
  // Flat water, fog off, alpha (128, 128): every vertex one colour.
  for (const Out& o : out) EXPECT_EQ((std::vector<uint32_t>{o.r, o.g, o.b, o.a}), (std::vector<uint32_t>{255, 130, 140, 128}));

  // A slope turns the normal from light 0: a tilt about z by atan(0.75).
  m->SetFog(true, 0.0f, 255.0f, 20.0f, -1000.0f);
  for (int z = 0; z < 3; ++z)
    for (int x = 0; x < 3; ++x) {
      float* n = m->m_lpNormal[z * 3 + x];
      n[0] = -0.6f;
      n[1] = 0.8f;
      n[2] = 0.0f;
    }
  // Update would recompute the normals: build the page from them as set.
  out = Draw(m);
  // n . light0 = 0.8 (80), light1 -0.8 (0), light2 -0.36 + 0.64 = 0.28 (56 red).
  EXPECT_EQ((std::vector<uint32_t>{out[0].r, out[0].g, out[0].b}), (std::vector<uint32_t>{156, 110, 120}));
  EXPECT_FLOAT_EQ(out[0].s, 0.2f * 0.1f) << "(1 - 0.6) / 2, times q";
  EXPECT_FLOAT_EQ(out[0].t, 0.1f * 0.1f) << "(1 - 0.8) / 2, times q";
  EXPECT_EQ(out[0].f, 247u) << "0.25 x -10 + 250";
  EXPECT_NE(out[0].prim & md::kPrimFge, 0u);
  WaterMesh::Destroy(m);
  EXPECT_TRUE(g_waterLog.empty());
}

TEST_F(WaterProgramTest, AlphaAsDrawnFromUnderTheCameraToTheRadius) {
  Camera* cam = Camera::CreateHandle(POINT3D(2, 2, 2, 1), FANGLE(0, 0, 0), nullptr, nullptr);
  WaterMesh* m = WaterMesh::Create(m_material, cam, 4, 4, 0, 0.0f, 0x400000);
  ASSERT_TRUE(m->SetModelSize(4.0f, 4.0f));
  m->SetTransparentLutofs(128);  // radius = height = 2
  m->Update();
  const std::vector<Out> out = Draw(m);
  ASSERT_EQ(out.size(), 40u);
  // Vertex (x, 2) as the upper row of strip 2: index 20 + 2x.
  EXPECT_EQ(out[24].a, 32u) << "under the camera";
  EXPECT_EQ(out[26].a, 54u) << "half the radius: 32 + 88 / 4";
  EXPECT_EQ(out[28].a, 120u) << "at the radius";
  EXPECT_EQ(out[0].a, 120u) << "beyond";
  WaterMesh::Destroy(m);
}

TEST_F(WaterProgramTest, VerticesOutsideTheGuardBandDropTheirTriangles) {
  WaterMesh* m = WaterMesh::Create(m_material, nullptr, 2, 2, 0, 0.0f, 0x400000);
  ASSERT_TRUE(m->SetModelSize(2.0f, 2.0f));
  m->Update();
  SetModelView(-1.0f);  // row 1 at the camera (w = 0), row 2 behind it
  const std::vector<Out> out = Draw(m);
  ASSERT_EQ(out.size(), 12u);
  for (std::size_t i = 2; i < out.size(); ++i) EXPECT_TRUE(out[i].adc) << i;
  // Far to the side: a huge height sends the vertex past 4096.
  SetModelView(-10.0f);
  m->m_lpfDisplaceY[4] = 1e30f;
  const std::vector<Out> side = Draw(m);
  ASSERT_EQ(side.size(), 12u);
  EXPECT_FALSE(side[2].adc);
  EXPECT_TRUE(side[3].adc) << "vertex (1, 1)";
  EXPECT_TRUE(side[4].adc);
  EXPECT_TRUE(side[5].adc);
  EXPECT_FALSE(side[7].adc) << "a triangle of the second strip without it";
  WaterMesh::Destroy(m);
}

TEST_F(WaterProgramTest, RefractionTakesScreenCoordinatesAndDrawsItsStages) {
  gs::Vu1& vu = m_run.vu();
  // Stage 0: one TEX0_1 setting; stages 1 and 2 empty.
  const md::GifTag one = md::MakeGifTag(1, true, 0, 1, md::kRegAdDesc);
  md::StoreGifTag(vu.Qword(md::kStageCommands[0]), md::GifTag{one.lo & ~(uint64_t{1} << 46), one.hi});
  StoreWaterQ(vu, md::kStageCommands[0] + 1, 0, 0, 0, 0);
  vu.WriteU32(md::kStageCommands[0] + 1, 2, 6);
  const md::GifTag empty{uint64_t{1} << 15 | uint64_t{1} << 60, 0xE};
  md::StoreGifTag(vu.Qword(md::kStageCommands[1]), empty);
  md::StoreGifTag(vu.Qword(md::kStageCommands[2]), empty);
  WaterMesh* m = WaterMesh::Create(m_material, nullptr, 2, 2, 0, 0.0f, 0x88000);
  ASSERT_TRUE(m->SetModelSize(2.0f, 2.0f));
  m->Update();
  const std::vector<Out> out = Draw(m);
  ASSERT_EQ(out.size(), 24u) << "the refracted pass and stage 0";
  // (2058 - 1728) / 1024 and (1998 - 1824) / 512 on flat water, Q 1.
  EXPECT_FLOAT_EQ(out[0].s, 330.0f / 1024.0f);
  EXPECT_FLOAT_EQ(out[0].t, 174.0f / 512.0f);
  EXPECT_FLOAT_EQ(out[0].q, 1.0f);
  EXPECT_EQ(out[0].prim & md::kPrimAbe, md::kPrimAbe);
  // Each strip's stage pass follows its refracted pass: the sent S, T of
  // the surface's texture range, times q.
  EXPECT_FLOAT_EQ(out[6].s, 0.0f);
  EXPECT_FLOAT_EQ(out[7].t, 0.5f / 9.0f) << "row 1: T 0.5 at depth 9";
  EXPECT_EQ(out[6].a, 128u);
  EXPECT_EQ(out[0].a, 120u) << "the refracted pass takes the surface's alpha";
  bool tex0 = false;
  for (const RegWrite& w : m_port.regs) tex0 = tex0 || w.reg == 6;
  EXPECT_TRUE(tex0) << "the stage's commands were kicked";
  // A slope moves the refracted coordinate, clamped to the image.
  m->m_lpNormal[0][0] = 0.5f;
  const std::vector<Out> bent = Draw(m);
  EXPECT_FLOAT_EQ(bent[0].s, 639.0f / 1024.0f) << "330/1024 + 0.5 x 4 x 639/1024, clamped";
  WaterMesh::Destroy(m);
  EXPECT_TRUE(g_waterLog.empty()) << g_waterLog.front();
}

TEST_F(WaterProgramTest, FakeRefractionBendsThePictureByTheViewNormal) {
  // A camera looking straight down at the surface, as the loading screen's
  // does: model y goes to view z, model z to view -y. Model (x, h, z) is
  // at view (x - 1, -z - 5, h - 10); vertex (0, 0) at GS (2058, 1998).
  gs::Vu1& vu = m_run.vu();
  StoreWaterQ(vu, md::kModelView + 1, 0, 0, 1, 0);
  StoreWaterQ(vu, md::kModelView + 2, 0, -1, 0, 0);
  WaterMesh* m = WaterMesh::Create(m_material, nullptr, 2, 2, 0, 0.0f, 0x80002);
  ASSERT_TRUE(m->SetModelSize(2.0f, 2.0f));
  m->SetTransparentAlpha(128, 128);
  m->Update();
  // The screen 640 x 448 in a 1024 x 512 image: offsets -1728, -1824,
  // rates 1/1024, 1/512, S in [1/1024, 639/1024], T in [1/512, 447/512],
  // normal rates 4 x 639/1024 and 1 x 447/512 (the surface's own rates).
  struct Case {
    const char* what;
    float nx, ny, nz;  // model normal of vertex (0, 0)
    float s, t;        // times 1024 and 512
  };
  const Case cases[] = {
      {"flat water faces the camera: not bent", 0.0f, 1.0f, 0.0f, 330.0f, 174.0f},
      {"a slope across x moves S by n'x", 0.1f, 0.99f, 0.0f, 330.0f + 0.1f * 4.0f * 639.0f, 174.0f},
      {"model z is view -y: T moves by n'y, not by the model's z", 0.0f, 0.99f, -0.1f, 330.0f,
       174.0f + 0.1f * 447.0f},
      {"clamped below", -0.6f, 0.8f, 0.0f, 1.0f, 174.0f},
      {"clamped above", 0.0f, 0.5f, -0.9f, 330.0f, 447.0f},
  };
  for (const Case& c : cases) {
    m->m_lpNormal[0][0] = c.nx;
    m->m_lpNormal[0][1] = c.ny;
    m->m_lpNormal[0][2] = c.nz;
    const std::vector<Out> out = Draw(m);
    ASSERT_EQ(out.size(), 12u) << c.what << ": one pass, no stages";
    EXPECT_EQ(out[0].x, 2058u * 16u) << c.what;
    EXPECT_EQ(out[0].y, 1998u * 16u) << c.what;
    EXPECT_NEAR(out[0].s, c.s / 1024.0f, 1e-6f) << c.what;
    EXPECT_NEAR(out[0].t, c.t / 512.0f, 1e-6f) << c.what;
    EXPECT_FLOAT_EQ(out[0].q, 1.0f) << c.what;
  }
  // The water's own colour and alpha: n' = (0, 0, 1) meets no light of the
  // fixture, so the ambient alone; alpha as the surface sends it.
  m->m_lpNormal[0][0] = 0.0f;
  m->m_lpNormal[0][1] = 1.0f;
  m->m_lpNormal[0][2] = 0.0f;
  const std::vector<Out> out = Draw(m);
  EXPECT_EQ((std::vector<uint32_t>{out[0].r, out[0].g, out[0].b, out[0].a}), (std::vector<uint32_t>{20, 30, 40, 128}));
  WaterMesh::Destroy(m);
  EXPECT_TRUE(g_waterLog.empty()) << g_waterLog.front();
}

// The lanes against the one-vertex path (SetWaterVertexLanes) on every
// water program: every register write and every word of VU1 memory the
// same. Heights and normals take NaN, infinities, denormals, -0 and huge
// values; a flat screen matrix (GS x = -view x, y = -view y, w = -1) puts
// vertices on both sides of each guard-band edge and on it; the joint
// slots differ lane by lane (the last joint, slots past it and with high
// bits) or are all 0; one case has an infinite light colour, which a lane
// not lit must not multiply.
TEST_F(WaterProgramTest, VertexLanesGiveEveryWordOfTheOneVertexPath) {
  gs::Vu1& vu = m_run.vu();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float den = std::numeric_limits<float>::denorm_min();
  const float heights[] = {0.0f,  -4096.0f, std::nextafter(-4096.0f, 0.0f), 4096.0f, nan,  inf,   -inf,
                           den,   -den,     -0.0f,                          1e30f,   -3.0f, 2.5f, -4095.0f};
  const float normals[][3] = {{0.0f, 1.0f, 0.0f}, {nan, 0.5f, 0.0f},   {inf, 0.0f, -inf}, {den, -den, 0.0f},
                              {-0.6f, 0.8f, 0.0f}, {0.3f, -0.9f, 0.2f}, {-0.0f, 0.0f, 1e30f}};
  // The joints: slot j scaled by 1 + j / 8 and moved by (j, -j, j / 2).
  for (uint32_t j = 0; j < md::kMaxJoints; ++j) {
    const float k = 1.0f + static_cast<float>(j) / 8.0f;
    StoreWaterQ(vu, md::kJoints + 4 * j + 0, k, 0, 0, 0);
    StoreWaterQ(vu, md::kJoints + 4 * j + 1, 0, k, 0, 0);
    StoreWaterQ(vu, md::kJoints + 4 * j + 2, 0, 0, k, 0);
    StoreWaterQ(vu, md::kJoints + 4 * j + 3, static_cast<float>(j), -static_cast<float>(j), static_cast<float>(j) / 2, 1);
  }
  const uint32_t slots[] = {0, 1, md::kMaxJoints - 1, md::kMaxJoints, 0x10001, 0xFFFF, 2, 0};
  // Stage 0 of the cascade: one TEX0_1 setting, so its pass is drawn too.
  const md::GifTag one = md::MakeGifTag(1, true, 0, 1, md::kRegAdDesc);
  md::StoreGifTag(vu.Qword(md::kStageCommands[0]), md::GifTag{one.lo & ~(uint64_t{1} << 46), one.hi});
  StoreWaterQ(vu, md::kStageCommands[0] + 1, 0, 0, 0, 0);
  vu.WriteU32(md::kStageCommands[0] + 1, 2, 6);
  for (uint32_t s = 1; s < 3; ++s) md::StoreGifTag(vu.Qword(md::kStageCommands[s]), md::GifTag{uint64_t{1} << 15 | uint64_t{1} << 60, 0xE});

  struct Case {
    const char* what;
    unsigned int format;
    int width, height;  // cells: 2 (width + 1) vertices a strip
    bool flatScreen;    // the flat matrix with the guard-band edges, else the fixture's perspective
    bool slotsDiffer;
    bool fog;
    bool infiniteLight;
  };
  const Case cases[] = {
      {"plain, perspective, last group of two", 0x400000, 2, 2, false, false, false, false},
      {"plain, guard-band edges, fog, joints by lane", 0x400000, 4, 3, true, true, true, false},
      {"plain, an infinite light colour", 0x400000, 6, 2, false, true, true, true},
      {"plain, batches split", 0x400000, 40, 2, true, false, true, false},
      {"cascade, perspective, joints by lane", 0x88000, 3, 2, false, true, true, false},
      {"cascade, guard-band edges", 0x88000, 5, 3, true, false, false, true},
      {"fake refraction, perspective", 0x80002, 2, 3, false, true, true, false},
      {"fake refraction, guard-band edges, joints by lane", 0x80002, 7, 2, true, true, false, true},
  };
  int drawn = 0;
  for (const Case& c : cases) {
    if (c.flatScreen) {
      StoreWaterQ(vu, md::kModelView + 3, -4096.0f, 0.0f, -10.0f, 1.0f);
      StoreWaterQ(vu, md::kScreenMatrix + 0, 1, 0, 0, 0);
      StoreWaterQ(vu, md::kScreenMatrix + 1, 0, 1, 0, 0);
      StoreWaterQ(vu, md::kScreenMatrix + 2, 0, 0, 1, 0);
      StoreWaterQ(vu, md::kScreenMatrix + 3, 0, 0, 0, -1);
    } else {
      SetModelView(-10.0f);
      StoreWaterQ(vu, md::kScreenMatrix + 0, 100, 0, 0, 0);
      StoreWaterQ(vu, md::kScreenMatrix + 1, 0, -100, 0, 0);
      StoreWaterQ(vu, md::kScreenMatrix + 2, 2048, 2048, 0, 1);
      StoreWaterQ(vu, md::kScreenMatrix + 3, 0, 0, -10000, 0);
    }
    StoreWaterQ(vu, md::kLights + 4, c.infiniteLight ? inf : 0.0f, 0, 0, 0);
    WaterMesh* m = WaterMesh::Create(m_material, nullptr, c.width, c.height, 0, 0.0f, c.format);
    // Columns 4096 apart on the flat screen: view x -4096, 0, 4096, ...
    ASSERT_TRUE(m->SetModelSize(c.flatScreen ? 4096.0f * static_cast<float>(c.width) : 2.0f, 2.0f)) << c.what;
    m->SetTransparentAlpha(100, 128);
    if (c.fog) m->SetFog(true, 10.0f, 200.0f, 5.0f, 30.0f);
    m->Update();
    const int n = m->m_nWidth * m->m_nHeight;
    for (int i = 0; i < n; ++i) {
      m->m_lpfDisplaceY[i] = heights[i % std::size(heights)];
      for (int k = 0; k < 3; ++k) m->m_lpNormal[i][k] = normals[(i / 2) % std::size(normals)][k];
    }
    std::vector<unsigned int> page(m->m_wDLSize);
    const unsigned int words = m->MakeDisplayList(page.data(), nullptr);
    if (c.slotsDiffer) {
      // Each batch (a CNT tag whose body starts with its UNPACK) names a
      // joint slot in every vertex's position w.
      int v = 0;
      for (unsigned int w = 0; w + 12 <= words;) {
        const unsigned int qwc = page[w] & 0xFFFF;
        if (((page[w] >> 28) & 7) == 1 && qwc >= 2 && page[w + 7] == md::BatchUnpack(qwc - 2)) {
          const md::GifTag tag = md::LoadGifTag(&page[w + 8]);
          for (unsigned int i = 0; i < tag.nloop(); ++i) {
            page[w + 12 + i * tag.nreg() * 4 + 3] = slots[v++ % std::size(slots)];
          }
        }
        if (((page[w] >> 28) & 7) == 6) break;
        w += 4 + qwc * 4;
      }
      ASSERT_GT(v, 0) << c.what;
    }
    std::vector<RegWrite> want, got;
    std::vector<std::byte> wantMemory, gotMemory;
    for (bool lanes : {false, true}) {
      gs::vuprograms::SetWaterVertexLanes(lanes);
      const std::vector<Out> out = DrawPage(c.format, page, words);
      drawn += out.empty() ? 0 : 1;
      (lanes ? got : want) = m_port.regs;
      (lanes ? gotMemory : wantMemory).assign(vu.DataBytes(), vu.DataBytes() + gs::Vu1::kDataQwords * 16);
    }
    gs::vuprograms::SetWaterVertexLanes(true);
    std::size_t same = 0;
    while (same < want.size() && same < got.size() && want[same] == got[same]) ++same;
    EXPECT_TRUE(same == want.size() && same == got.size())
        << c.what << ": writes differ from write " << same << " of " << want.size();
    EXPECT_TRUE(wantMemory == gotMemory) << c.what;
    WaterMesh::Destroy(m);
  }
  EXPECT_EQ(drawn, 2 * static_cast<int>(std::size(cases)));
  StoreWaterQ(vu, md::kLights + 4, 0, 0, 0, 0);
  EXPECT_TRUE(g_waterLog.empty()) << g_waterLog.front();
}

TEST_F(WaterProgramTest, BatchesOfAnotherLayoutAreRefusedOnce) {
  tools::MeshModel model;
  model.fileName = "tri";
  model.format = 0x2;
  model.prim = md::kPrimTriangle;
  model.runs.push_back({});
  for (int i = 0; i < 3; ++i) model.runs.back().push_back(tools::MeshVertex{});
  // Two registers a vertex (an untextured writer layout) is no water packet.
  model.textured = false;
  for (int round = 0; round < 2; ++round) {
    m_port.regs.clear();
    ASSERT_TRUE(m_run.Draw(0x400000, tools::WriteMeshImage(model)).ok());
    EXPECT_TRUE(Vertices(m_port.regs).empty());
  }
  EXPECT_EQ(g_waterLog.size(), 1u);
}

}  // namespace
