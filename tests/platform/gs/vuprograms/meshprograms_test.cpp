// The mesh micro programs run through the real packet front end (DMA walker,
// VIF1, VU1, GIF) on hand-built VU1 memory; what reaches the GS is checked
// against values worked out here.
#include "platform/gs/vuprograms/meshprograms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "lib/gfxsamples.h"
#include "lib/meshrun.h"
#include "lib/meshwriter.h"
#include "platform/gs/dmastatus.h"
#include "platform/gs/microprogram_ids.h"
#include "platform/gs/gsfront_testutil.h"
#include "platform/gs/vuprograms/gsout_testutil.h"
#include "platform/gs/vu1.h"
#include "platform/gs/vuprograms/meshdata.h"
#include "platform/gs/vuprograms/waterprogram.h"
#include "stage/union/classes/linemesh.h"
#include "system/material.h"
#include "system/mesh_testutil.h"

namespace {

namespace gs = platform::gs;
namespace md = platform::gs::meshdata;
using gsfront_test::RecordingPort;
using gsfront_test::RegWrite;
using tools::MeshVertex;

std::vector<std::string> g_meshLog;
void CaptureMeshLog(const char* line) { g_meshLog.emplace_back(line); }

using vuprogram_test::Out;
using vuprogram_test::Vertices;

// Register writes other than vertex data, in order.
std::vector<RegWrite> StateWrites(const std::vector<RegWrite>& regs) {
  std::vector<RegWrite> out;
  for (const RegWrite& w : regs) {
    if (w.reg != gs::PRIM && w.reg != gs::RGBAQ && w.reg != gs::ST && w.reg != gs::XYZF2 &&
        w.reg != gs::XYZF3 && w.reg != gs::TEXFLUSH) {
      out.push_back(w);
    }
  }
  return out;
}

using M4 = double[4][4];

void Identity(M4 m) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m[i][j] = i == j ? 1.0 : 0.0;
}

void Mul(const M4 a, const M4 b, M4 r) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      r[i][j] = 0;
      for (int k = 0; k < 4; ++k) r[i][j] += a[i][k] * b[k][j];
    }
}

void Store(gs::Vu1& vu, uint32_t addr, const M4 m) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) vu.WriteF(addr + i, j, static_cast<float>(m[i][j]));
}

void StoreQ(gs::Vu1& vu, uint32_t addr, float x, float y, float z, float w) {
  vu.WriteF(addr, 0, x);
  vu.WriteF(addr, 1, y);
  vu.WriteF(addr, 2, z);
  vu.WriteF(addr, 3, w);
}

void StoreAd(gs::Vu1& vu, uint32_t addr, uint64_t value, uint32_t reg) {
  uint32_t* q = vu.Qword(addr);
  q[0] = static_cast<uint32_t>(value);
  q[1] = static_cast<uint32_t>(value >> 32);
  q[2] = reg;
  q[3] = 0;
}

constexpr double kNear = -1.0;
constexpr double kMinZ = 15938355.0;
constexpr double kDist = 553.18;

class MeshProgramsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_meshLog.clear();
    m_oldSink = gs::SetFrontEndLogSink(CaptureMeshLog);
    gs::vuprograms::ResetMeshProgramLog();
    // Camera: the identity view; a 640x448 projection at screen distance
    // kDist with a 24-bit depth buffer (canonical then viewport matrix).
    Identity(m_mv);
    M4 canon, view;
    Identity(canon);
    canon[0][0] = -2.0 * kDist / 640.0;
    canon[1][1] = -2.0 * kDist / 448.0;
    canon[2][2] = 65536.0 / (65536.0 + kNear);
    canon[2][3] = 1.0;
    canon[3][2] = -kNear * canon[2][2];
    canon[3][3] = 0.0;
    Identity(view);
    view[0][0] = 320.0;
    view[1][1] = -224.0;
    view[2][2] = 1.0 - kMinZ;
    view[3][0] = 2048.0;
    view[3][1] = 2048.0;
    view[3][2] = kMinZ;
    std::memcpy(m_canon, canon, sizeof canon);
    Mul(canon, view, m_screen);
    gs::Vu1& vu = m_run.vu();
    Store(vu, md::kModelView, m_mv);
    Store(vu, md::kScreenMatrix, m_screen);
    Store(vu, md::kCanonicalMatrix, m_canon);
    for (int i = 0; i < 3; ++i) StoreQ(vu, md::kInverseScale + i, i == 0, i == 1, i == 2, 0);
    StoreQ(vu, md::kMaterialColour, 1, 1, 1, 1);
  }
  void TearDown() override { gs::SetFrontEndLogSink(m_oldSink); }

  // The GS position of a model-space point, worked out in double.
  void Expect(const Out& o, const double p[3], const char* what) const {
    double v[4], c[4];
    for (int j = 0; j < 4; ++j) v[j] = p[0] * m_mv[0][j] + p[1] * m_mv[1][j] + p[2] * m_mv[2][j] + m_mv[3][j];
    for (int j = 0; j < 4; ++j) c[j] = v[0] * m_screen[0][j] + v[1] * m_screen[1][j] + v[2] * m_screen[2][j] + v[3] * m_screen[3][j];
    EXPECT_NEAR(o.x, std::trunc(c[0] / c[3] * 16.0), 1.0) << what;
    EXPECT_NEAR(o.y, std::trunc(c[1] / c[3] * 16.0), 1.0) << what;
    EXPECT_NEAR(o.z, std::trunc(c[2] / c[3]), 4.0) << what;
  }

  gs::DmaResult Draw(const tools::MeshModel& m, const tools::FogBlock* fog = nullptr) {
    m_port.regs.clear();
    return m_run.Draw(m.format, tools::WriteMeshImage(m), fog);
  }

  RecordingPort m_port;
  tools::MeshRun m_run{m_port};
  M4 m_mv, m_canon, m_screen;
  gs::FrontEndLogSink m_oldSink = nullptr;
};

MeshVertex V(double x, double y, double z, float s = 0, float t = 0) {
  MeshVertex v;
  v.pos[0] = static_cast<float>(x);
  v.pos[1] = static_cast<float>(y);
  v.pos[2] = static_cast<float>(z);
  v.uv[0] = s;
  v.uv[1] = t;
  return v;
}

tools::MeshModel Model(uint32_t format, std::vector<MeshVertex> run, uint32_t prim = md::kPrimTriangle,
                       bool textured = true) {
  tools::MeshModel m;
  m.fileName = "test";
  m.format = format;
  m.prim = prim;
  m.textured = textured;
  m.runs.push_back(std::move(run));
  return m;
}

TEST_F(MeshProgramsTest, LitTexturedVerticesAreProjectedLitAndCapped) {
  gs::Vu1& vu = m_run.vu();
  // Ambient 32; light 0 (128, 64, 0) with its source straight in front of
  // the faces (directions point toward the source); light 1 white from
  // behind the faces (no effect); light 2 (0, 0, 100) at 0.8 of full
  // strength; light 3 off.
  StoreQ(vu, md::kLights + 0, 32, 32, 32, 0);
  StoreQ(vu, md::kLights + 1, 128, 64, 0, 0);
  StoreQ(vu, md::kLights + 2, 255, 255, 255, 0);
  StoreQ(vu, md::kLights + 3, 0, 0, 100, 0);
  StoreQ(vu, md::kLights + 4, 0, 0, 0, 0);
  StoreQ(vu, md::kLights + 5, 0, 0, -0.6f, 0);     // x of the four directions
  StoreQ(vu, md::kLights + 6, 0, 0, 0, 0);         // y
  StoreQ(vu, md::kLights + 7, 1, -1, 0.8f, 0);     // z
  StoreQ(vu, md::kTextureOffset, 0.5f, 0, 0, 0);
  m_mv[3][0] = 1.0;  // the model sits 1 right of and 10 in front of the camera
  m_mv[3][2] = -10.0;
  Store(vu, md::kModelView, m_mv);

  const double pts[3][3] = {{0, 0, 0}, {2, 0, 0}, {0, 1.5, 0}};
  std::vector<MeshVertex> tri;
  for (const auto& p : pts) tri.push_back(V(p[0], p[1], p[2], 0.25f, 0.75f));
  ASSERT_TRUE(Draw(Model(0x0, tri)).ok());
  std::vector<Out> out = Vertices(m_port.regs);
  ASSERT_EQ(out.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    Expect(out[i], pts[i], "vertex");
    EXPECT_EQ(out[i].r, 160u);
    EXPECT_EQ(out[i].g, 96u);
    EXPECT_EQ(out[i].b, 112u);
    EXPECT_EQ(out[i].a, 128u);
    EXPECT_NEAR(out[i].q, 0.1f, 1e-6);
    EXPECT_NEAR(out[i].s / out[i].q, 0.75f, 1e-5);
    EXPECT_NEAR(out[i].t / out[i].q, 0.75f, 1e-5);
    EXPECT_FALSE(out[i].adc);
    EXPECT_EQ(out[i].prim & 0x7, md::kPrimTriangle);
    EXPECT_EQ(out[i].prim & md::kPrimFge, 0u);  // no fog block: no fog
  }
  // A material twice as bright: red caps at 255.
  StoreQ(vu, md::kMaterialColour, 2, 2, 2, 1);
  ASSERT_TRUE(Draw(Model(0x0, tri)).ok());
  out = Vertices(m_port.regs);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].r, 255u);
  EXPECT_EQ(out[0].g, 192u);
  EXPECT_EQ(out[0].b, 224u);

  // Unlit (0x2): the material colour alone; vertex colour (0x6): times it.
  StoreQ(vu, md::kMaterialColour, 1.0f, 0.5f, 2.0f, 1.0f);
  ASSERT_TRUE(Draw(Model(0x2, tri)).ok());
  out = Vertices(m_port.regs);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].r, 128u);
  EXPECT_EQ(out[0].g, 64u);
  EXPECT_EQ(out[0].b, 255u);
  EXPECT_EQ(out[0].a, 128u);
  for (MeshVertex& v : tri) {
    v.rgba[0] = 200;
    v.rgba[1] = 100;
    v.rgba[2] = 50;
    v.rgba[3] = 64;
  }
  ASSERT_TRUE(Draw(Model(0x6, tri)).ok());
  out = Vertices(m_port.regs);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[2].r, 200u);
  EXPECT_EQ(out[2].g, 50u);
  EXPECT_EQ(out[2].b, 100u);
  EXPECT_EQ(out[2].a, 64u);
}

TEST_F(MeshProgramsTest, ScaledFramesLightThroughTheInverseScale) {
  gs::Vu1& vu = m_run.vu();
  StoreQ(vu, md::kLights + 1, 100, 100, 100, 0);
  StoreQ(vu, md::kLights + 7, 1, 0, 0, 0);
  // The frame is scaled by 3: the model-view rows are 3 long, the inverse
  // scale 1/3. A normal of length 1 must light as length 1.
  for (int i = 0; i < 3; ++i) m_mv[i][i] = 3.0;
  m_mv[3][2] = -20.0;
  Store(vu, md::kModelView, m_mv);
  for (int i = 0; i < 3; ++i) StoreQ(vu, md::kInverseScale + i, i == 0 ? 1 / 3.f : 0, i == 1 ? 1 / 3.f : 0, i == 2 ? 1 / 3.f : 0, 0);
  std::vector<MeshVertex> tri = {V(0, 0, 0), V(1, 0, 0), V(0, 1, 0)};
  for (uint32_t format : {0x0u, 0x100000u}) {
    ASSERT_TRUE(Draw(Model(format, tri)).ok());
    const std::vector<Out> out = Vertices(m_port.regs);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_NEAR(out[0].r, 100.0, 1.0) << std::hex << format;
  }
}

TEST_F(MeshProgramsTest, CullingAndClippingSetAdcOnTheKicksThatMustNotDraw) {
  // Four triangles 10 in front of the camera: A wound counter-clockwise as
  // the viewer sees it (front), B clockwise (back), C front but reaching
  // past the guard band, D front with a corner nearer than the near plane.
  const std::vector<MeshVertex> tris = {
      V(0, 0, -10), V(1, 0, -10), V(0, 1, -10),       // A
      V(0, 0, -10), V(0, 1, -10), V(1, 0, -10),       // B
      V(0, 0, -10), V(100, 0, -10), V(0, 1, -10),     // C
      V(0, 0, -10), V(1, 0, -10), V(0, 0.05, -0.5),   // D
  };
  struct Case {
    uint32_t format;
    bool adc[4];  // per triangle A..D
  } cases[] = {
      {0x6, {false, false, false, false}},   // no culling, no clipping
      {0x16, {false, true, false, false}},   // back faces
      {0x26, {true, false, true, true}},     // front faces
      {0xE, {false, false, true, true}},     // clipping
      {0x1E, {false, true, true, true}},     // both
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(Draw(Model(c.format, tris, md::kPrimTriangle, false)).ok());
    const std::vector<Out> out = Vertices(m_port.regs);
    // The packet in place first; the clipping formats send the visible parts
    // of C and D after it.
    ASSERT_GE(out.size(), 12u);
    for (int t = 0; t < 4; ++t) {
      EXPECT_FALSE(out[3 * t].adc || out[3 * t + 1].adc) << "only kicks carry ADC";
      EXPECT_EQ(out[3 * t + 2].adc, c.adc[t]) << "format 0x" << std::hex << c.format << " triangle " << t;
    }
  }
  // In a strip, a vertex out of range takes the three triangles it is part of.
  std::vector<MeshVertex> strip;
  for (int i = 0; i < 7; ++i) strip.push_back(V(i / 2, i % 2, i == 3 ? 5.0 : -10.0));  // 3 is behind the camera
  ASSERT_TRUE(Draw(Model(0x8, strip, md::kPrimTriStrip, false)).ok());
  const std::vector<Out> out = Vertices(m_port.regs);
  ASSERT_GE(out.size(), 7u);
  const bool want[7] = {false, false, false, true, true, true, false};
  for (int k = 0; k < 7; ++k) EXPECT_EQ(out[k].adc, want[k]) << "strip vertex " << k;
}

TEST_F(MeshProgramsTest, FogFollowsTheFogBlockAndOnlyWhenOneIsSet) {
  // The fog mesh defaults: 255 at depth -20, 0 at -200.
  tools::FogBlock fog{0.0f, 255.0f, static_cast<float>(255.0 / 180.0), static_cast<float>(255.0 * 200.0 / 180.0)};
  const std::vector<MeshVertex> tri = {V(0, 0, -20), V(40, 0, -200), V(0, 5, -110)};
  ASSERT_TRUE(Draw(Model(0x2, tri), &fog).ok());
  std::vector<Out> out = Vertices(m_port.regs);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_NEAR(out[0].f, 255.0, 1.0);
  EXPECT_NEAR(out[1].f, 0.0, 1.0);
  EXPECT_NEAR(out[2].f, 127.0, 1.0);
  for (const Out& o : out) EXPECT_NE(o.prim & md::kPrimFge, 0u);
  // Clamped to the block's low/high pair.
  fog.low = 100.0f;
  fog.high = 200.0f;
  ASSERT_TRUE(Draw(Model(0x2, tri), &fog).ok());
  out = Vertices(m_port.regs);
  EXPECT_EQ(out[0].f, 200u);
  EXPECT_EQ(out[1].f, 100u);
  // The no-fog format ignores a fog block.
  ASSERT_TRUE(Draw(Model(0x5E, tri, md::kPrimTriangle, false), &fog).ok());
  for (const Out& o : Vertices(m_port.regs)) EXPECT_EQ(o.prim & md::kPrimFge, 0u);
}

TEST_F(MeshProgramsTest, MultiTextureDrawsOnePassPerLayerWithItsRegisters) {
  gs::Vu1& vu = m_run.vu();
  StoreAd(vu, md::kTex0Pairs + 0, 0x1111, gs::TEX0_1);
  StoreAd(vu, md::kTex0Pairs + 1, 0x2222, gs::TEX0_1);
  vu.WriteU32(md::kScroll, 0, 5);  // what LakeMultiTexFogMesh unpacks: (W, 0, 8, 0)
  vu.WriteU32(md::kScroll, 1, 0);
  vu.WriteU32(md::kScroll, 2, gs::CLAMP_1);
  vu.WriteU32(md::kScroll, 3, 0);
  std::vector<MeshVertex> tri = {V(0, 0, -10, 0.1f, 0.2f), V(1, 0, -10, 0.3f, 0.4f), V(0, 1, -10, 0.5f, 0.6f)};
  for (int i = 0; i < 3; ++i) {
    tri[i].uv2[0] = 2.0f + static_cast<float>(i);
    tri[i].uv2[1] = 3.0f;
  }
  tools::MeshModel m = Model(0x1000009, tri);
  m.layers = 2;
  ASSERT_TRUE(Draw(m).ok());
  const std::vector<RegWrite> state = StateWrites(m_port.regs);
  const std::vector<RegWrite> want = {
      {gs::TEX0_1, 0x1111}, {gs::CLAMP_1, 5}, {gs::TEX0_1, 0x2222}, {gs::CLAMP_1, 5}};
  EXPECT_EQ(state, want);
  const std::vector<Out> out = Vertices(m_port.regs);
  ASSERT_EQ(out.size(), 6u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(out[i].prim & md::kPrimAbe, 0u);
    EXPECT_NEAR(out[i].s / out[i].q, tri[i].uv[0], 1e-5);
    EXPECT_NE(out[3 + i].prim & md::kPrimAbe, 0u) << "later layers blend over the first";
    EXPECT_NEAR(out[3 + i].s / out[3 + i].q, 2.0f + static_cast<float>(i), 1e-5);
    EXPECT_NEAR(out[3 + i].t / out[3 + i].q, 3.0f, 1e-5);
    EXPECT_EQ(out[3 + i].x, out[i].x);
  }
  // One layer: no pass registers beyond the clamp, one pass.
  m.layers = 1;
  ASSERT_TRUE(Draw(m).ok());
  EXPECT_EQ(Vertices(m_port.regs).size(), 3u);
  EXPECT_EQ(StateWrites(m_port.regs), (std::vector<RegWrite>{{gs::CLAMP_1, 5}}));
}

TEST_F(MeshProgramsTest, LakeBedDrawsTheScrolledSecondPassWithTheMaterialBlend) {
  gs::Vu1& vu = m_run.vu();
  StoreAd(vu, md::kTex0Pairs + 0, 0xAAAA, gs::TEX0_1);
  StoreAd(vu, md::kTex0Pairs + 1, 0xBBBB, gs::TEX0_1);
  StoreQ(vu, md::kScroll, 10.0f, 0.0f, -20.0f, 0.0f);
  StoreQ(vu, md::kMaterialColour, 1, 1, 1, 0.5f);
  m_mv[3][1] = -5.0;
  m_mv[3][2] = -30.0;
  Store(vu, md::kModelView, m_mv);
  std::vector<MeshVertex> strip = {V(0, 0, 0), V(0, 0, -4), V(6, 0, 0), V(6, 0, -4)};
  for (MeshVertex& v : strip) v.rgba[0] = 64;
  tools::MeshModel m = Model(0x80000E, strip, md::kPrimTriStrip);
  std::vector<uint8_t> block = tools::WriteMeshImage(m);
  // The lake-bed mesh hands the material's blend to the program in the
  // tags' upper register word, as its construction does.
  ASSERT_EQ(md::WalkModelGifTags(block.data() + 96, block.size() - 96, [](uint8_t* tag) {
              const uint32_t alpha = 0x44;
              std::memcpy(tag + 12, &alpha, 4);
            }),
            md::WalkStatus::kOk);
  m_port.regs.clear();
  ASSERT_TRUE(m_run.Draw(m.format, block).ok());
  const uint64_t alpha = 0x44 | uint64_t{64} << 32;
  const std::vector<RegWrite> want = {
      {gs::TEX0_1, 0xAAAA}, {gs::ALPHA_1, alpha}, {gs::TEX0_1, 0xBBBB}, {gs::ALPHA_1, alpha}};
  EXPECT_EQ(StateWrites(m_port.regs), want);
  const std::vector<Out> out = Vertices(m_port.regs);
  ASSERT_EQ(out.size(), 8u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(out[i].r, 64u);  // vertex colour, unlit
    EXPECT_NE(out[4 + i].prim & md::kPrimAbe, 0u);
    EXPECT_NEAR(out[4 + i].s / out[4 + i].q, (strip[i].pos[0] + 10.0) / 128.0, 1e-5);
    EXPECT_NEAR(out[4 + i].t / out[4 + i].q, (strip[i].pos[2] - 20.0) / 128.0, 1e-5);
    const double p[3] = {strip[i].pos[0], strip[i].pos[1], strip[i].pos[2]};
    Expect(out[4 + i], p, "scroll pass");
  }
}

TEST_F(MeshProgramsTest, CascadeStagesKickTheirCommandsAndEnvironmentMap) {
  gs::Vu1& vu = m_run.vu();
  StoreQ(vu, md::kLights, 128, 128, 128, 0);
  // Stage 0: ALPHA_1 and TEX0_1; stage 1 empty; stage 2 unset (no pass).
  const md::GifTag st0 = {uint64_t{2} | uint64_t{1} << 15 | uint64_t{1} << 60, 0xE};
  md::StoreGifTag(vu.Qword(md::kStageCommands[0]), st0);
  StoreAd(vu, md::kStageCommands[0] + 1, 0x48, gs::ALPHA_1);
  StoreAd(vu, md::kStageCommands[0] + 2, 0x3333, gs::TEX0_1);
  const md::GifTag empty = {uint64_t{1} << 15 | uint64_t{1} << 60, 0xF};
  md::StoreGifTag(vu.Qword(md::kStageCommands[1]), empty);
  // A face turned 60 degrees about y: its view normal is (sin, 0, cos).
  const double a = std::numbers::pi / 3;
  std::vector<MeshVertex> tri = {V(0, 0, -10), V(1, 0, -10), V(0, 1, -10)};
  for (MeshVertex& v : tri) {
    v.normal[0] = static_cast<float>(std::sin(a));
    v.normal[1] = 0;
    v.normal[2] = static_cast<float>(std::cos(a));
  }
  tools::MeshModel m = Model(0x10000, tri);
  m.cascadePasses = 3;
  ASSERT_TRUE(Draw(m).ok());
  const std::vector<RegWrite> want = {{gs::ALPHA_1, 0x48}, {gs::TEX0_1, 0x3333}};
  EXPECT_EQ(StateWrites(m_port.regs), want);
  const std::vector<Out> out = Vertices(m_port.regs);
  ASSERT_EQ(out.size(), 6u) << "base pass and stage 0; the empty stage draws nothing";
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(out[i].s / out[i].q, 0.0, 1e-5);
    EXPECT_NE(out[3 + i].prim & md::kPrimAbe, 0u);
    EXPECT_NEAR(out[3 + i].s / out[3 + i].q, 0.5 + 0.5 * std::sin(a), 1e-5);
    EXPECT_NEAR(out[3 + i].t / out[3 + i].q, 0.5, 1e-5);
  }
}

TEST_F(MeshProgramsTest, ShadowVolumeBlendsFromItsOwnQuadwordsAndLeavesTheCanonicalMatrix) {
  gs::Vu1& vu = m_run.vu();
  const uint64_t add = 0x68 | uint64_t{0x80} << 32, sub = 0x62 | uint64_t{0x80} << 32;
  StoreAd(vu, md::kShadowAlphaFront, add, gs::ALPHA_1);
  StoreAd(vu, md::kShadowAlphaBack, sub, gs::ALPHA_1);
  StoreQ(vu, md::kMaterialColour, 10, 20, 30, 40);  // unscaled for shadows
  StoreQ(vu, md::kStencilLight, 0, 0, 1, 0);  // the source behind the viewer
  // The extruded vertices go through a stencil matrix that also moves them
  // 100 pixels right (x + 100 w before the divide by w).
  M4 st;
  std::memcpy(st, m_screen, sizeof st);
  for (int i = 0; i < 4; ++i) st[i][0] += 100.0 * m_screen[i][3];
  Store(vu, md::kStencilMatrix, m_screen);
  uint32_t canon[16];
  std::memcpy(canon, vu.Qword(md::kCanonicalMatrix), sizeof canon);

  // A front face whose normal looks at the viewer (lit side) and a front
  // face whose normal looks away (extruded).
  std::vector<MeshVertex> tris = {V(0, 0, -10), V(1, 0, -10), V(0, 1, -10),
                                  V(0, 0, -10), V(0, 1, -10), V(1, 0, -10)};
  for (int i = 0; i < 6; ++i) {
    tris[i].normal[2] = i < 3 ? 1.0f : -1.0f;
  }
  for (uint32_t format : {0x400u, 0x80u, 0x100u}) {
    ASSERT_TRUE(Draw(Model(format, tris, md::kPrimTriangle, false)).ok());
    std::vector<RegWrite> want;
    if (format != 0x100) want.push_back({gs::ALPHA_1, add});
    if (format != 0x80) want.push_back({gs::ALPHA_1, sub});
    EXPECT_EQ(StateWrites(m_port.regs), want) << std::hex << format;
    const std::vector<Out> out = Vertices(m_port.regs);
    ASSERT_EQ(out.size(), 6u * want.size());
    EXPECT_EQ(out[0].r, 10u);
    EXPECT_EQ(out[0].a, 40u);
    // Triangle 0 faces the viewer, triangle 1 (wound the other way) away.
    if (format == 0x400) {
      EXPECT_FALSE(out[2].adc);
      EXPECT_TRUE(out[5].adc);
      EXPECT_TRUE(out[8].adc);
      EXPECT_FALSE(out[11].adc);
    }
  }
  EXPECT_EQ(std::memcmp(canon, vu.Qword(md::kCanonicalMatrix), sizeof canon), 0);

  // Extrusion: the stencil matrix moves the vertices whose normals turn
  // away from the light's source.
  Store(vu, md::kStencilMatrix, st);
  ASSERT_TRUE(Draw(Model(0x80, tris, md::kPrimTriangle, false)).ok());
  const std::vector<Out> out = Vertices(m_port.regs);
  ASSERT_EQ(out.size(), 6u);
  EXPECT_NEAR(out[3].x, out[0].x + 16.0 * 100, 1.0) << "extruded";
  const double p[3] = {0, 0, -10};
  Expect(out[0], p, "lit side unmoved");
}

TEST_F(MeshProgramsTest, BatchesSplitAndDoubleBufferWithoutLosingTriangles) {
  tools::MeshModel m = Model(0x80000E, {}, md::kPrimTriStrip);
  m.runs = tools::GridStrips(3, 12.0f);  // 3 strips of 8 vertices
  m.runs.push_back({});
  for (int i = 0; i < 50; ++i) m.runs.back().push_back(V(i / 2, 0, -(i % 2) - 10.0));
  m.maxBatchVertices = 16;
  m_mv[3][2] = -40;
  Store(m_run.vu(), md::kModelView, m_mv);
  ASSERT_TRUE(Draw(m).ok());
  const std::vector<Out> out = Vertices(m_port.regs);
  // Strips of 8 fit one batch; the strip of 50 goes as 16 + 16 + 16 + 8
  // vertices (each batch repeats the last two of the one before). Two passes.
  EXPECT_EQ(out.size(), 2u * (3 * 8 + 56));
  EXPECT_TRUE(g_meshLog.empty());
}

TEST_F(MeshProgramsTest, MissingProgramsAndBrokenBatchesLogOnceAndDrawNothing) {
  const std::vector<MeshVertex> tri = {V(0, 0, -10), V(1, 0, -10), V(0, 1, -10)};
  // Every format has its program now; the loading screen's fake refraction
  // runs the water program, which refuses a writer batch of two registers
  // a vertex as no water packet, once.
  gs::vuprograms::ResetWaterProgramLog();
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(Draw(Model(0x80002, tri, md::kPrimTriangle, false)).ok());
    EXPECT_TRUE(Vertices(m_port.regs).empty());
  }
  ASSERT_EQ(g_meshLog.size(), 1u);
  EXPECT_NE(g_meshLog[0].find("water program"), std::string::npos) << g_meshLog[0];

  // A GIF tag without EOP whose loop count runs past the batch buffer.
  g_meshLog.clear();
  std::vector<uint8_t> broken = tools::BreakMeshImage(tools::WriteMeshImage(Model(0x2, tri)), tools::MeshFault::kGifPastBlock);
  for (int round = 0; round < 2; ++round) {
    m_port.regs.clear();
    ASSERT_TRUE(m_run.Draw(0x2, broken).ok());
    EXPECT_TRUE(Vertices(m_port.regs).empty());
  }
  ASSERT_EQ(g_meshLog.size(), 1u);
  EXPECT_NE(g_meshLog[0].find("opt2_packet"), std::string::npos) << g_meshLog[0];
}

TEST_F(MeshProgramsTest, EverySampleMeshDrawsThroughTheFrontEnd) {
  gs::Vu1& vu = m_run.vu();
  m_mv[3][2] = -60.0;
  Store(vu, md::kModelView, m_mv);
  StoreQ(vu, md::kLights, 64, 64, 64, 0);
  StoreQ(vu, md::kLights + 6, 1, 0, 0, 0);  // light 0 from above: the flat shadow falls
  for (uint32_t j = 0; j < 2 * 4; ++j) StoreQ(vu, md::kJoints + j, j % 4 == 0, j % 4 == 1, j % 4 == 2, j % 4 == 3);
  const md::GifTag empty = {uint64_t{1} << 15 | uint64_t{1} << 60, 0xF};
  for (uint32_t a : md::kStageCommands) md::StoreGifTag(vu.Qword(a), empty);
  StoreAd(vu, md::kShadowAlphaFront, 0x68, gs::ALPHA_1);
  StoreAd(vu, md::kShadowAlphaBack, 0x62, gs::ALPHA_1);
  const std::vector<tools::GfxBlock> blocks = tools::SampleMeshBlocks();
  const std::vector<tools::GfxSampleMesh> formats = tools::SampleMeshFormats();
  ASSERT_EQ(blocks.size(), formats.size());
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    m_port.regs.clear();
    const gs::DmaResult r = m_run.Draw(formats[i].format, blocks[i].data);
    EXPECT_TRUE(r.ok()) << blocks[i].label << ": " << r.message;
    EXPECT_FALSE(Vertices(m_port.regs).empty()) << blocks[i].label;
  }
  EXPECT_TRUE(g_meshLog.empty()) << g_meshLog.front();
}


TEST_F(MeshProgramsTest, EveryFormatHasItsProgram) {
  const std::vector<MeshVertex> tri = {V(0, 0, -10), V(1, 0, -10), V(0, 1, -10)};
  for (const gs::MeshProgramEntry& e : gs::kMeshPrograms) {
    ASSERT_TRUE(Draw(Model(e.format, tri)).ok()) << e.packet;
  }
  std::vector<std::string> missing;
  for (const std::string& line : g_meshLog) {
    if (line.find("no program yet") != std::string::npos) missing.push_back(line);
  }
  EXPECT_TRUE(missing.empty()) << missing.front();
}

// ---- the new programs: hand-worked cases ------------------------------

// The lights of the cases: ambient, then per light (colour, direction toward
// its source); the block stores the directions transposed.
struct LightCase {
  float ambient[3];
  float colour[4][3];
  float dir[4][3];
};

void StoreLights(gs::Vu1& vu, const LightCase& l) {
  StoreQ(vu, md::kLights, l.ambient[0], l.ambient[1], l.ambient[2], 0);
  for (int i = 0; i < 4; ++i) StoreQ(vu, md::kLights + 1 + static_cast<uint32_t>(i), l.colour[i][0], l.colour[i][1], l.colour[i][2], 0);
  for (int a = 0; a < 3; ++a) {
    StoreQ(vu, md::kLights + 5 + static_cast<uint32_t>(a), l.dir[0][a], l.dir[1][a], l.dir[2][a], l.dir[3][a]);
  }
}

double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
void Unit(double v[3]) {
  const double n = std::sqrt(Dot(v, v));
  if (n > 0) for (int i = 0; i < 3; ++i) v[i] /= n;
}

// The colour formula of docs/meshdata.md, in double, for a view-space
// position and unit normal with the material colour 1.0.
void ExpectedColour(const LightCase& l, bool lit, bool specular, bool rim, const double view[3],
                    const double normal[3], double out[3]) {
  double e[3] = {-view[0], -view[1], -view[2]};
  Unit(e);
  for (int c = 0; c < 3; ++c) {
    double light = lit ? l.ambient[c] : 128.0;
    double extra = 0;
    for (int i = 0; i < 4; ++i) {
      const double L[3] = {l.dir[i][0], l.dir[i][1], l.dir[i][2]};
      const double d = Dot(normal, L);
      if (lit && d > 0) light += d * l.colour[i][c];
      if (specular && d > 0) {
        double h[3] = {L[0] + e[0], L[1] + e[1], L[2] + e[2]};
        Unit(h);
        const double nh = Dot(normal, h);
        if (nh > 0) extra += std::pow(nh, 16.0) * l.colour[i][c];
      }
      if (rim) {
        const double ne = Dot(normal, e);
        const double r = 1.0 - (ne > 0 ? ne : 0.0);
        extra += r * r * l.colour[i][c];
      }
    }
    out[c] = std::min(255.0, std::trunc(light + extra));
  }
}

TEST_F(MeshProgramsTest, AlternativeLightingTakesItsHighlightsAndRimLight) {
  gs::Vu1& vu = m_run.vu();
  // One light: white 100 with its source in front; four lights: red,
  // green, blue and grey from front, right, above and behind.
  // The single light sits where vertex 0's highlight is full: its half
  // vector with the eye (0, 0, 1) is the normal.
  const LightCase one = {{20, 20, 20}, {{100, 100, 100}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
                         {{0.96f, 0, 0.28f}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}}};
  const LightCase four = {{10, 10, 10}, {{40, 0, 0}, {0, 40, 0}, {0, 0, 40}, {20, 20, 20}},
                          {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}}};
  m_mv[3][2] = -10.0;
  Store(vu, md::kModelView, m_mv);
  const double pts[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  // A face tilted toward the right light: normal (0.6, 0, 0.8).
  const double normal[3] = {0.6, 0, 0.8};
  std::vector<MeshVertex> tri;
  for (const auto& p : pts) {
    MeshVertex v = V(p[0], p[1], p[2], 0.25f, 0.5f);
    for (int a = 0; a < 3; ++a) v.normal[a] = static_cast<float>(normal[a]);
    tri.push_back(v);
  }
  struct Case {
    uint32_t format;
    const LightCase* lights;
    bool lit, specular, rim;
    uint32_t worked[3];  // vertex 0 worked by hand (docs/meshdata.md)
  } cases[] = {
      {0x1000, &one, true, true, false, {200, 200, 200}},   // 20 + 100 x 0.8 + 100 x 1^16
      {0x1000, &four, true, true, false, {43, 68, 10}},     // (42, 34, 10) + (40 x 0.8^16, 40 x 0.98995^16, 0)
      {0x1002, &one, false, true, false, {228, 228, 228}},  // 128 + 100
      {0x4000, &one, true, false, true, {104, 104, 104}},   // 20 + 80 + 0.04 x 100
      {0x4000, &four, true, false, true, {44, 36, 12}},     // (42, 34, 10) + 0.04 x 60
      {0x4002, &four, false, false, true, {130, 130, 130}}, // 128 + 0.04 x 60
  };
  for (const Case& c : cases) {
    StoreLights(vu, *c.lights);
    ASSERT_TRUE(Draw(Model(c.format, tri)).ok());
    const std::vector<Out> out = Vertices(m_port.regs);
    ASSERT_EQ(out.size(), 3u) << std::hex << c.format;
    for (int i = 0; i < 3; ++i) {
      const double view[3] = {pts[i][0], pts[i][1], pts[i][2] - 10.0};
      double want[3];
      ExpectedColour(*c.lights, c.lit, c.specular, c.rim, view, normal, want);
      EXPECT_NEAR(out[i].r, want[0], 1.0) << std::hex << c.format << " vertex " << i;
      EXPECT_NEAR(out[i].g, want[1], 1.0) << std::hex << c.format << " vertex " << i;
      EXPECT_NEAR(out[i].b, want[2], 1.0) << std::hex << c.format << " vertex " << i;
      EXPECT_EQ(out[i].a, 128u);
      Expect(out[i], pts[i], "alternative lighting");
      EXPECT_NEAR(out[i].s / out[i].q, 0.25, 1e-5);
      EXPECT_NEAR(out[i].t / out[i].q, 0.5, 1e-5);
    }
    EXPECT_NEAR(out[0].r, c.worked[0], 1.0) << std::hex << c.format;
    EXPECT_NEAR(out[0].g, c.worked[1], 1.0) << std::hex << c.format;
    EXPECT_NEAR(out[0].b, c.worked[2], 1.0) << std::hex << c.format;
  }
  // Vertex colour with the rim (0x4006): the normal comes in the NOP slot.
  StoreLights(vu, four);
  for (MeshVertex& v : tri) {
    v.rgba[0] = 64;
    v.rgba[1] = 128;
    v.rgba[2] = 255;
  }
  ASSERT_TRUE(Draw(Model(0x4006, tri, md::kPrimTriangle, true)).ok());
  const std::vector<Out> out = Vertices(m_port.regs);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].r, 66u);   // 128 x 64 / 128 + 2.4
  EXPECT_EQ(out[0].g, 130u);  // 128 + 2.4
  EXPECT_EQ(out[0].b, 255u);  // capped
}

TEST_F(MeshProgramsTest, LightMapDrawsTheBaseThenScalesItByTheLightMap) {
  gs::Vu1& vu = m_run.vu();
  StoreLights(vu, {{32, 32, 32}, {{96, 96, 96}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
                   {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}}});
  StoreAd(vu, md::kTex0Pairs + 0, 0x1234, gs::TEX0_1);
  StoreAd(vu, md::kTex0Pairs + 1, 0x5678, gs::TEX0_1);
  StoreQ(vu, md::kTextureOffset, 0.5f, 0.25f, 0, 0);
  m_mv[3][2] = -10.0;
  Store(vu, md::kModelView, m_mv);
  const double pts[3][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  std::vector<MeshVertex> tri;
  for (int i = 0; i < 3; ++i) {
    MeshVertex v = V(pts[i][0], pts[i][1], pts[i][2], 0.1f * static_cast<float>(i), 0.2f);
    v.uv2[0] = 2.0f + static_cast<float>(i);
    v.uv2[1] = 3.0f;
    tri.push_back(v);
  }
  ASSERT_TRUE(Draw(Model(0x2000, tri)).ok());
  // Base pass: nothing kicked; light-map pass: its TEX0_1 and Cd x As.
  EXPECT_EQ(StateWrites(m_port.regs),
            (std::vector<RegWrite>{{gs::TEX0_1, 0x5678}, {gs::ALPHA_1, md::kLightMapAlpha}}));
  const std::vector<Out> out = Vertices(m_port.regs);
  ASSERT_EQ(out.size(), 6u);
  for (int i = 0; i < 3; ++i) {
    // Base: lit 32 + 96, texture coordinates with the material offset.
    EXPECT_EQ(out[i].r, 128u);
    EXPECT_EQ(out[i].prim & md::kPrimAbe, 0u);
    EXPECT_NEAR(out[i].s / out[i].q, 0.5 + 0.1 * i, 1e-5);
    EXPECT_NEAR(out[i].t / out[i].q, 0.45, 1e-5);
    // Light map: colour 128 (As = the map's alpha), its own coordinates
    // without the offset, the same position.
    EXPECT_EQ(out[3 + i].r, 128u);
    EXPECT_EQ(out[3 + i].a, 128u);
    EXPECT_NE(out[3 + i].prim & md::kPrimAbe, 0u);
    EXPECT_NEAR(out[3 + i].s / out[3 + i].q, 2.0 + i, 1e-5);
    EXPECT_NEAR(out[3 + i].t / out[3 + i].q, 3.0, 1e-5);
    EXPECT_EQ(out[3 + i].x, out[i].x);
    EXPECT_EQ(out[3 + i].z, out[i].z);
    Expect(out[i], pts[i], "light map");
  }
}

TEST_F(MeshProgramsTest, FlatShadowFallsAlongLightZeroOntoTheModelGround) {
  gs::Vu1& vu = m_run.vu();
  StoreQ(vu, md::kMaterialColour, 20, 30, 40, 64);  // unscaled for shadows
  m_mv[3][1] = -2.0;
  m_mv[3][2] = -10.0;
  Store(vu, md::kModelView, m_mv);
  const double pts[3][3] = {{0, 1, 0}, {1, 0.5, 0}, {0, 2, -1}};
  std::vector<MeshVertex> tri;
  for (const auto& p : pts) tri.push_back(V(p[0], p[1], p[2]));
  // Light 0 from above and to the right (toward (1, 1, 0)): each point
  // moves to (x - y, 0, z); from straight above to (x, 0, z).
  struct Case {
    float dir[3];
    double shift;  // x moves by -shift x y
  } cases[] = {{{0.70710678f, 0.70710678f, 0}, 1.0}, {{0, 1, 0}, 0.0}};
  for (const Case& c : cases) {
    StoreQ(vu, md::kLights + 5, c.dir[0], 0, 0, 0);
    StoreQ(vu, md::kLights + 6, c.dir[1], 0, 0, 0);
    StoreQ(vu, md::kLights + 7, c.dir[2], 0, 0, 0);
    ASSERT_TRUE(Draw(Model(0x200, tri, md::kPrimTriangle, false)).ok());
    const std::vector<Out> out = Vertices(m_port.regs);
    ASSERT_EQ(out.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(out[i].r, 20u);
      EXPECT_EQ(out[i].g, 30u);
      EXPECT_EQ(out[i].b, 40u);
      EXPECT_EQ(out[i].a, 64u);
      EXPECT_NE(out[i].prim & md::kPrimAbe, 0u) << "blended by the material's fixed alpha";
      EXPECT_FALSE(out[i].adc);
      // On the ground, pulled 1/1024 of the way toward the camera: the
      // same pixel, a greater depth.
      const double g[3] = {pts[i][0] - c.shift * pts[i][1], 0, pts[i][2]};
      const double k = 1.0 - 1.0 / 1024.0;
      const double view[4] = {g[0] * k, (g[1] - 2.0) * k, (g[2] - 10.0) * k, 1.0};
      double h[4];
      for (int j = 0; j < 4; ++j) {
        h[j] = view[0] * m_screen[0][j] + view[1] * m_screen[1][j] + view[2] * m_screen[2][j] + m_screen[3][j];
      }
      EXPECT_NEAR(out[i].x, std::trunc(h[0] / h[3] * 16.0), 1.0);
      EXPECT_NEAR(out[i].y, std::trunc(h[1] / h[3] * 16.0), 1.0);
      EXPECT_NEAR(out[i].z, std::trunc(h[2] / h[3]), 4.0);
      double u[4];
      const double unpulled[3] = {g[0], g[1] - 2.0, g[2] - 10.0};
      for (int j = 0; j < 4; ++j) {
        u[j] = unpulled[0] * m_screen[0][j] + unpulled[1] * m_screen[1][j] + unpulled[2] * m_screen[2][j] + m_screen[3][j];
      }
      EXPECT_NEAR(out[i].x, std::trunc(u[0] / u[3] * 16.0), 1.0) << "the same pixel as the ground point";
      EXPECT_NEAR(out[i].y, std::trunc(u[1] / u[3] * 16.0), 1.0);
      EXPECT_GT(out[i].z, std::trunc(u[2] / u[3])) << "nearer than the ground point";
    }
  }
  // The faces turned away from the light (wound the other way round) are
  // not drawn: the faces toward it cover the shadow once.
  std::vector<MeshVertex> away = {tri[0], tri[2], tri[1]};
  ASSERT_TRUE(Draw(Model(0x200, away, md::kPrimTriangle, false)).ok());
  const std::vector<Out> hidden = Vertices(m_port.regs);
  ASSERT_EQ(hidden.size(), 3u);
  EXPECT_TRUE(hidden[2].adc);
  // A light from below the ground, or level with it, casts nothing.
  for (float y : {-1.0f, 0.0f}) {
    StoreQ(vu, md::kLights + 5, 0.3f, 0, 0, 0);
    StoreQ(vu, md::kLights + 6, y, 0, 0, 0);
    StoreQ(vu, md::kLights + 7, 0, 0, 0, 0);
    ASSERT_TRUE(Draw(Model(0x200, tri, md::kPrimTriangle, false)).ok());
    EXPECT_TRUE(Vertices(m_port.regs).empty());
  }
}

TEST_F(MeshProgramsTest, VertexWeightsBlendTwoJoints) {
  gs::Vu1& vu = m_run.vu();
  StoreLights(vu, {{0, 0, 0}, {{100, 100, 100}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
                   {{1, 0, 0}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}}});
  // Joint 0: identity. Joint 1: a quarter turn about z (x goes to y), then
  // 2 along x. Joint 2: a translation by (0, 0, 1).
  M4 j0, j1, j2;
  Identity(j0);
  Identity(j1);
  Identity(j2);
  j1[0][0] = 0; j1[0][1] = 1; j1[1][0] = -1; j1[1][1] = 0; j1[3][0] = 2;
  j2[3][2] = 1;
  Store(vu, md::kJoints + 0, j0);
  Store(vu, md::kJoints + 4, j1);
  Store(vu, md::kJoints + 8, j2);
  m_mv[3][2] = -10.0;
  Store(vu, md::kModelView, m_mv);
  auto weighted = [](double x, double y, double x1, double y1, uint8_t a, uint8_t b, float w) {
    MeshVertex v = V(x, y, 0);
    v.pos1[0] = static_cast<float>(x1);
    v.pos1[1] = static_cast<float>(y1);
    v.joints[0] = a;
    v.joints[1] = b;
    v.weight1 = w;
    v.normal[0] = 1;
    v.normal[2] = 0;
    return v;
  };
  // Vertex 0: joint 0 alone at (1, 0, 0). Vertex 1: half and half: (1, 0, 0)
  // by joint 0 and (1, 0, 0) by joint 1 = (2, 1, 0): (1.5, 0.5, 0). Vertex 2:
  // joint 1 alone: (0, 1, 0) -> (1, 0, 0); its normal x -> y is lit 0.
  std::vector<MeshVertex> tri = {weighted(1, 0, 9, 9, 0, 1, 0.0f), weighted(1, 0, 1, 0, 0, 1, 0.5f),
                                 weighted(5, 5, 0, 1, 0, 1, 1.0f)};
  ASSERT_TRUE(Draw(Model(0x800, tri)).ok());
  std::vector<Out> out = Vertices(m_port.regs);
  ASSERT_EQ(out.size(), 3u);
  const double want[3][3] = {{1, 0, 0}, {1.5, 0.5, 0}, {1, 0, 0}};
  for (int i = 0; i < 3; ++i) Expect(out[i], want[i], "skinned");
  EXPECT_EQ(out[0].r, 100u);  // normal (1, 0, 0) toward the light
  EXPECT_EQ(out[1].r, 50u);   // (0.5, 0.5, 0): n . L = 0.5
  EXPECT_EQ(out[2].r, 0u);    // (0, 1, 0)
  // A joint past the block reads joint 0; joint 2 moves along z.
  tri = {weighted(0, 0, 0, 0, 2, 0, 0.0f), weighted(1, 0, 0, 0, 0, 0, 0.0f), weighted(0, 1, 0, 0, 0, 0, 0.0f)};
  tools::MeshModel m = Model(0x800, tri);
  std::vector<uint8_t> block = tools::WriteMeshImage(m);
  m_port.regs.clear();
  ASSERT_TRUE(m_run.Draw(0x800, block).ok());
  out = Vertices(m_port.regs);
  ASSERT_EQ(out.size(), 3u);
  const double moved[3] = {0, 0, 1};
  Expect(out[0], moved, "joint 2");
  m.runs[0][0].joints[0] = md::kMaxJoints;
  EXPECT_THROW(tools::WriteMeshImage(m), std::invalid_argument);

  // A shadow volume written with the weighted layout bends with the joints
  // of its model: joint 2 moves it along z as well.
  tri = {weighted(0, 0, 0, 0, 2, 0, 0.0f), weighted(1, 0, 0, 0, 2, 0, 0.0f), weighted(0, 1, 0, 0, 2, 0, 0.0f)};
  tools::MeshModel volume = Model(0x80, tri, md::kPrimTriangle, false);
  volume.skinned = true;
  StoreQ(vu, md::kStencilLight, 0, 0, 1, 0);  // the source behind the viewer
  Store(vu, md::kStencilMatrix, m_screen);
  ASSERT_TRUE(Draw(volume).ok());
  out = Vertices(m_port.regs);
  ASSERT_EQ(out.size(), 3u);
  const double shifted[3][3] = {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}};
  for (int i = 0; i < 3; ++i) Expect(out[i], shifted[i], "skinned volume");
}

// ---- clipping ------------------------------------------------------------------

TEST_F(MeshProgramsTest, NearPlaneCutKeepsTheVisiblePartWithInterpolatedAttributes) {
  gs::Vu1& vu = m_run.vu();
  StoreQ(vu, md::kMaterialColour, 1, 1, 1, 1);
  // A and B 5 in front of the camera, C 5 behind it: the near plane (z = -1)
  // cuts C-A and B-C at 0.4 of the way from the front vertex.
  std::vector<MeshVertex> tri = {V(-1, -1, -5, 0, 0), V(1, -1, -5, 1, 0), V(0, 1, 5, 1, 1)};
  const uint8_t rgb[3][3] = {{200, 0, 0}, {0, 0, 200}, {0, 200, 0}};
  for (int i = 0; i < 3; ++i) {
    for (int c = 0; c < 3; ++c) tri[i].rgba[c] = rgb[i][c];
  }
  ASSERT_TRUE(Draw(Model(0xE, tri)).ok());
  const std::vector<Out> out = Vertices(m_port.regs);
  ASSERT_EQ(out.size(), 3u + 4u);
  EXPECT_TRUE(out[2].adc) << "the whole triangle is not drawn in place";
  // The fan: A, B, the cut of B-C, the cut of C-A.
  for (int i = 3; i < 7; ++i) {
    EXPECT_FALSE(out[i].adc);
    EXPECT_EQ(out[i].prim & 7u, md::kPrimTriFan);
    EXPECT_NE(out[i].prim & md::kPrimTme, 0u);
  }
  const double a[3] = {-1, -1, -5}, b[3] = {1, -1, -5};
  Expect(out[3], a, "A");
  Expect(out[4], b, "B");
  EXPECT_EQ(out[3].r, 200u);
  const double bc[3] = {0.6, -0.2, -1}, ca[3] = {-0.6, -0.2, -1};
  Expect(out[5], bc, "B-C at the near plane");
  Expect(out[6], ca, "C-A at the near plane");
  // Canonical depth 0: the greatest depth of the buffer.
  EXPECT_NEAR(out[5].z, kMinZ, 4.0);
  // Colour 0.6 of the front vertex's and 0.4 of C's, truncated.
  EXPECT_NEAR(out[5].r, 0, 1);
  EXPECT_NEAR(out[5].g, 80, 1);
  EXPECT_NEAR(out[5].b, 120, 1);
  EXPECT_NEAR(out[6].r, 120, 1);
  EXPECT_NEAR(out[6].g, 80, 1);
  EXPECT_NEAR(out[6].b, 0, 1);
  // Texture coordinates at 0.4 of the way, Q = 1/|w| = 1 at z = -1.
  EXPECT_NEAR(out[5].q, 1.0, 1e-5);
  EXPECT_NEAR(out[5].s / out[5].q, 1.0, 1e-5);
  EXPECT_NEAR(out[5].t / out[5].q, 0.4, 1e-5);
  EXPECT_NEAR(out[6].s / out[6].q, 0.4, 1e-5);
  EXPECT_NEAR(out[6].t / out[6].q, 0.4, 1e-5);
  EXPECT_EQ(gs::vuprograms::ClipViolations(), 0u);

  // Wholly behind the camera: nothing beyond the packet in place.
  for (MeshVertex& v : tri) v.pos[2] = 3.0f;
  ASSERT_TRUE(Draw(Model(0xE, tri)).ok());
  const std::vector<Out> behind = Vertices(m_port.regs);
  ASSERT_EQ(behind.size(), 3u);
  EXPECT_TRUE(behind[2].adc);
}

TEST_F(MeshProgramsTest, GuardBandCutDrawsWhatTheGsWouldDrawOfTheWholeTriangle) {
  // A triangle 10 in front whose corner lies 100 right: far past the guard
  // band. The cut keeps Q, S and T linear on the screen, as the GS would.
  std::vector<MeshVertex> tri = {V(0, 0, -10, 0, 0), V(100, 0, -10, 1, 0), V(0, 1, -10, 0, 1)};
  ASSERT_TRUE(Draw(Model(0x8, tri)).ok());
  const std::vector<Out> out = Vertices(m_port.regs);
  ASSERT_GT(out.size(), 3u);
  EXPECT_TRUE(out[2].adc);
  for (std::size_t i = 3; i < out.size(); ++i) {
    EXPECT_FALSE(out[i].adc);
    EXPECT_LE(out[i].x, 65535u);
    // Every point of the cut triangle lies on the plane of the whole one:
    // s / q grows with x linearly in view space (x = 100 s at depth 10).
    const double sx = out[i].x / 16.0 - 2048.0;
    const double viewX = sx * 10.0 / (2.0 * kDist / 640.0 * 320.0);
    EXPECT_NEAR(out[i].s / out[i].q, std::fabs(viewX) / 100.0, 2e-3) << i;
  }
  // The cut lies on the right edge of the GS space.
  bool edge = false;
  for (std::size_t i = 3; i < out.size(); ++i) edge = edge || out[i].x == 65535u;
  EXPECT_TRUE(edge);
  EXPECT_EQ(gs::vuprograms::ClipViolations(), 0u);

  // Both ends of an edge very far away on either side of the band (the
  // cut of such an edge is put on the band's edge exactly: interpolating
  // between such numbers is only as exact as they are large).
  const double far[][2] = {{1e20, -1e27}, {1e24, -1e31}, {3e22, -7e29}, {-1e27, 1e20}, {-1e31, 1e24}};
  for (const auto& f : far) {
    tri = {V(0, f[0], -10), V(0.5, 0, -10), V(0, f[1], -10)};
    ASSERT_TRUE(Draw(Model(0x8, tri)).ok());
    const std::vector<Out> tall = Vertices(m_port.regs);
    ASSERT_GT(tall.size(), 3u);
    bool top = false, bottom = false;
    for (std::size_t i = 3; i < tall.size(); ++i) {
      top = top || tall[i].y == 0u;
      bottom = bottom || tall[i].y == 65535u;
    }
    EXPECT_TRUE(top && bottom) << f[0];
    EXPECT_EQ(gs::vuprograms::ClipViolations(), 0u) << f[0];
  }
}

TEST_F(MeshProgramsTest, StripCrossingTheNearPlaneKeepsItsWindingAndCulling) {
  // A ground strip 1 below the camera from 8 in front to 4 behind it. Seen
  // from the camera, the first orientation winds clockwise (back faces),
  // the mirrored one counter-clockwise (front faces).
  auto strip = [](bool mirrored) {
    std::vector<MeshVertex> s;
    for (int r = 0; r <= 6; ++r) {
      const double z = -8.0 + 2.0 * r;
      for (int k = 0; k < 2; ++k) {
        const double x = (k == 0) != mirrored ? -1.0 : 1.0;
        s.push_back(V(x, -1, z));
      }
    }
    return s;
  };
  struct Count {
    int inPlace = 0, fans = 0;
  };
  auto draw = [&](uint32_t format, bool mirrored) {
    EXPECT_TRUE(Draw(Model(format, strip(mirrored), md::kPrimTriStrip, false)).ok());
    const std::vector<Out> out = Vertices(m_port.regs);
    Count c;
    for (std::size_t i = 2; i < out.size() && i < 14; ++i) c.inPlace += out[i].adc ? 0 : 1;
    // Every cut part is a fan of its own: count the PRIM writes after the
    // packet's 14 vertices.
    int vertices = 0;
    for (const RegWrite& w : m_port.regs) {
      if (w.reg == gs::XYZF2 || w.reg == gs::XYZF3) ++vertices;
      if (vertices >= 14 && w.reg == gs::PRIM) ++c.fans;
    }
    return c;
  };
  // 12 triangles: rows 0-2 lie wholly in front (6), the row crossing
  // z = -1 (2) is cut, the rest lie behind (4).
  const Count front = draw(0x1E, true);
  EXPECT_EQ(front.inPlace, 6);
  EXPECT_EQ(front.fans, 2);
  const Count back = draw(0x1E, false);
  EXPECT_EQ(back.inPlace, 0) << "back faces culled in place";
  EXPECT_EQ(back.fans, 0) << "and in the cut part";
  const Count both = draw(0xE, false);
  EXPECT_EQ(both.inPlace, 6);
  EXPECT_EQ(both.fans, 2);
  EXPECT_EQ(gs::vuprograms::ClipViolations(), 0u);
}

TEST_F(MeshProgramsTest, RandomTrianglesThroughTheClippingProgramsStayInTheGuardBand) {
  uint32_t seed = 12345;
  auto rnd = [&seed](double lo, double hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<double>(seed >> 8) / 16777216.0;
  };
  gs::vuprograms::ResetClipViolations();
  for (int round = 0; round < 200; ++round) {
    std::vector<MeshVertex> tris;
    for (int i = 0; i < 30; ++i) tris.push_back(V(rnd(-300, 300), rnd(-300, 300), rnd(-400, 100), 0.5f, 0.5f));
    ASSERT_TRUE(Draw(Model(round % 2 == 0 ? 0x8u : 0x1Eu, tris, md::kPrimTriangle, round % 2 == 0)).ok());
    for (const Out& o : Vertices(m_port.regs)) {
      EXPECT_TRUE(std::isfinite(o.s) && std::isfinite(o.t) && std::isfinite(o.q));
    }
  }
  EXPECT_EQ(gs::vuprograms::ClipViolations(), 0u);
  // Vertices very far away on all sides, in fans: edges whose ends lie far
  // on either side of the band, where an interpolated coordinate is only
  // as exact as the ends are large.
  auto huge = [&rnd]() { return (rnd(0, 1) < 0.5 ? -1.0 : 1.0) * std::pow(10.0, rnd(0, 30)); };
  for (int round = 0; round < 300; ++round) {
    std::vector<MeshVertex> fan;
    for (int i = 0; i < 6; ++i) fan.push_back(V(huge(), huge(), rnd(-50, 5)));
    ASSERT_TRUE(Draw(Model(0x8, fan, md::kPrimTriFan)).ok());
  }
  EXPECT_EQ(gs::vuprograms::ClipViolations(), 0u);
}

}  // namespace

namespace {

// The fishing line's own fragment through the line program: one strip per
// packet, the seam vertex drawn twice, the line's colour, and with fog the
// fog colour written and the fog line of its block applied.
TEST_F(MeshProgramsTest, TheLineProgramDrawsTheLineMeshFragment) {
  meshtest::StageStart();
  Material* material = Material::Create();
  LineMesh* line = LineMesh::Create(material, nullptr, 40, 0x4000000);
  line->SetStartEndPoint({-60, 10, -300}, {60, -10, -300});
  line->m_fLineLength = 1.0f;
  line->m_colorLine = COLOR(40, 80, 120, 100);
  line->Update();
  for (int fog = 0; fog < 2; ++fog) {
    line->m_bFog = static_cast<unsigned char>(fog);
    line->m_colorFog = COLOR(9, 8, 7, 0);
    line->UpdateFog();
    std::vector<unsigned int> page(line->m_wDLSize);
    const unsigned int words = line->MakeDisplayListLine(page.data(), nullptr);
    // A mesh block: any writer's header, then the fragment as model data.
    std::vector<uint8_t> block = tools::WriteMeshImage(Model(0x2, {V(0, 0, -1), V(1, 0, -1), V(0, 1, -1)}));
    block.resize(tools::kMeshHeaderSize);
    block.resize(tools::kMeshHeaderSize + words * 4);
    std::memcpy(block.data() + tools::kMeshHeaderSize, page.data(), words * 4);
    m_port.regs.clear();
    ASSERT_TRUE(m_run.Draw(0x4000000, block).ok()) << fog;
    const std::vector<Out> out = Vertices(m_port.regs);
    ASSERT_EQ(out.size(), 41u + 1u) << "41 samples, one seam repeated";
    for (const Out& o : out) {
      EXPECT_EQ(o.prim & 7u, md::kPrimLineStrip);
      EXPECT_EQ((o.prim & md::kPrimFge) != 0, fog == 1);
      EXPECT_EQ((std::vector<uint32_t>{o.r, o.g, o.b, o.a}), (std::vector<uint32_t>{40, 80, 120, 100}));
    }
    const double first[3] = {-60, 10, -300}, last[3] = {60, -10, -300};
    Expect(out.front(), first, "start");
    Expect(out.back(), last, "end");
    EXPECT_EQ(out[30].x, out[29].x) << "the seam";
    bool fogcol = false;
    for (const RegWrite& w : m_port.regs) fogcol = fogcol || (w.reg == 0x3D && w.value == 0x070809);
    EXPECT_EQ(fogcol, fog == 1);
    if (fog == 1) {
      // 255 at the near depth 20, 0 at -1000: at -300, 255 x 700 / 1020.
      EXPECT_NEAR(out.front().f, 255.0 * 700.0 / 1020.0, 2.0);
    }
  }
  LineMesh::Destroy(line);
  Material::Destroy(material);
  meshtest::StageEnd();
}

}  // namespace

namespace {

// Switches the vertex lanes for the rest of a scope, and back on after it.
struct VertexLanes {
  explicit VertexLanes(bool on) { gs::vuprograms::SetVertexLanes(on); }
  ~VertexLanes() { gs::vuprograms::SetVertexLanes(true); }
};

// Every format's vertex work in lanes of four vertices and one vertex at a
// time, over the same batches: runs whose batches end in a group of one to
// three vertices, vertices behind the camera and off the guard band
// (clipped), vertices that are not finite, zero normals, every pass kind,
// with and without fog. Every register write that reaches the GS and every
// word left in VU1 memory must be the same.
TEST_F(MeshProgramsTest, VertexLanesGiveEveryWordOfTheOneVertexPath) {
  gs::Vu1& vu = m_run.vu();
  m_mv[0][1] = 0.25;  // a turned, scaled frame 40 in front of the camera
  m_mv[1][0] = -0.5;
  m_mv[2][2] = 1.5;
  m_mv[3][2] = -40.0;
  Store(vu, md::kModelView, m_mv);
  StoreQ(vu, md::kInverseScale + 0, 0.5f, 0, 0, 0);
  StoreQ(vu, md::kInverseScale + 1, 0, 2.0f, 0, 0);
  StoreQ(vu, md::kInverseScale + 2, 0, 0, 0.75f, 0);
  StoreQ(vu, md::kLights, 24, 30, 36, 0);
  StoreQ(vu, md::kLights + 1, 120, 60, 10, 0);
  StoreQ(vu, md::kLights + 2, 40, 200, 90, 0);
  StoreQ(vu, md::kLights + 3, 7, 13, 255, 0);
  StoreQ(vu, md::kLights + 4, 90, 90, 90, 0);
  StoreQ(vu, md::kLights + 5, 0.3f, -0.7f, 0.0f, 1.5f);  // x of the four directions
  StoreQ(vu, md::kLights + 6, 0.9f, 0.1f, -1.0f, 0.0f);  // y
  StoreQ(vu, md::kLights + 7, 0.2f, 0.7f, 0.5f, -0.4f);  // z
  StoreQ(vu, md::kMaterialColour, 0.9f, 0.6f, 1.2f, 0.75f);
  StoreQ(vu, md::kTextureOffset, 0.125f, -0.25f, 0, 0);
  StoreQ(vu, md::kScroll, 10.5f, 0, -20.25f, 0);
  for (uint32_t k = 0; k < md::kMaxTexturePasses; ++k) StoreAd(vu, md::kTex0Pairs + k, 0x1000 + k, gs::TEX0_1);
  StoreAd(vu, md::kLakeClamp, 0x5, gs::CLAMP_1);
  for (uint32_t s = 0; s < 3; ++s) {
    const md::GifTag st = {uint64_t{1} | uint64_t{1} << 15 | uint64_t{1} << 60, 0xE};
    md::StoreGifTag(vu.Qword(md::kStageCommands[s]), st);
    StoreAd(vu, md::kStageCommands[s] + 1, 0x44 + s, gs::ALPHA_1);
  }
  StoreAd(vu, md::kShadowAlphaFront, 0x68, gs::ALPHA_1);
  StoreAd(vu, md::kShadowAlphaBack, 0x62, gs::ALPHA_1);
  for (uint32_t j = 0; j < 2 * 4; ++j) {
    StoreQ(vu, md::kJoints + j, j % 4 == 0, j % 4 == 1, j % 4 == 2, j % 4 == 3 ? 1.0f : 0.0f);
  }
  StoreQ(vu, md::kJoints + 7, 0.5f, -1.0f, 2.0f, 1.0f);

  uint32_t seed = 777;
  auto rnd = [&seed](double lo, double hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<double>(seed >> 8) / 16777216.0;
  };
  struct Shape {
    uint32_t prim;
    int count;
    double reach;  // half the spread of x and y; beyond ~25 a vertex leaves the guard band
    bool textured;
  };
  const Shape shapes[] = {
      {md::kPrimTriStrip, 37, 8.0, true},     // inside: a last group of one lane
      {md::kPrimTriStrip, 3, 8.0, false},     // one group of three
      {md::kPrimTriangle, 9, 60.0, true},     // clipped at the guard band and the near plane
      {md::kPrimTriFan, 7, 60.0, false},
      {md::kPrimTriStrip, 301, 40.0, true},   // split into batches of their own lengths
  };
  const tools::FogBlock fog{20.0f, 230.0f, -6.5f, -90.0f};
  std::vector<tools::MeshModel> models;
  for (const Shape& shape : shapes) {
    std::vector<MeshVertex> run;
    for (int i = 0; i < shape.count; ++i) {
      MeshVertex mv = V(rnd(-shape.reach, shape.reach), rnd(-shape.reach, shape.reach), rnd(-30, 50),
                        static_cast<float>(rnd(-2, 2)), static_cast<float>(rnd(-2, 2)));
      for (float& n : mv.normal) n = static_cast<float>(rnd(-1.5, 1.5));
      for (float& u : mv.uv2) u = static_cast<float>(rnd(-3, 3));
      for (uint8_t& c : mv.rgba) c = static_cast<uint8_t>(rnd(0, 256));
      mv.weight1 = static_cast<float>(rnd(-0.25, 1.25));
      mv.joints[0] = i % 7 == 3 ? md::kMaxJoints - 1 : 0;  // the last joint
      mv.joints[1] = 1;
      for (float& p : mv.pos1) p = static_cast<float>(rnd(-5, 5));
      if (i % 11 == 5) mv.normal[0] = mv.normal[1] = mv.normal[2] = 0.0f;
      if (i % 13 == 6) mv.pos[i % 3] = std::numeric_limits<float>::quiet_NaN();
      if (i % 17 == 8) mv.pos[0] = -std::numeric_limits<float>::infinity();
      if (i % 19 == 9) mv.pos[1] = 3e30f;
      run.push_back(mv);
    }
    tools::MeshModel m = Model(0, run, shape.prim, shape.textured);
    m.layers = 3;
    models.push_back(m);
  }

  int laneFormats = 0;
  int drawn = 0, draws = 0;  // draws that sent vertices: the comparison is not over empty lists
  for (const gs::MeshProgramEntry& e : gs::kMeshPrograms) {
    const gs::vuprograms::Variant variant = gs::vuprograms::VariantOf(e.format);
    if (variant.water) continue;  // the water programs have their own vertex work
    laneFormats += gs::vuprograms::VertexLanesRun(variant) ? 1 : 0;
    for (const tools::FogBlock* f : {static_cast<const tools::FogBlock*>(nullptr), &fog}) {
      for (std::size_t s = 0; s < models.size(); ++s) {
        tools::MeshModel m = models[s];
        m.format = e.format;
        std::vector<RegWrite> want, got;
        std::vector<std::byte> wantMemory, gotMemory;
        for (bool lanes : {false, true}) {
          VertexLanes use(lanes);
          ASSERT_TRUE(Draw(m, f).ok()) << e.packet;
          (lanes ? got : want) = m_port.regs;
          (lanes ? gotMemory : wantMemory).assign(vu.DataBytes(), vu.DataBytes() + gs::Vu1::kDataQwords * 16);
        }
        ++draws;
        drawn += Vertices(want).empty() ? 0 : 1;
        std::size_t same = 0;
        while (same < want.size() && same < got.size() && want[same] == got[same]) ++same;
        EXPECT_TRUE(same == want.size() && same == got.size())
            << e.packet << " shape " << s << (f ? " fog" : "") << ": writes differ from write " << same << " of "
            << want.size();
        EXPECT_TRUE(wantMemory == gotMemory) << e.packet << " shape " << s << (f ? " fog" : "");
      }
    }
  }
  // The formats the scenes draw most take the lanes.
  for (uint32_t format : {0x0u, 0x6u, 0x8u, 0xEu, 0x10u, 0x800u, 0x8000u, 0x20000u, 0x100000u, 0x80000Eu, 0x4000000u}) {
    EXPECT_TRUE(gs::vuprograms::VertexLanesRun(gs::vuprograms::VariantOf(format))) << std::hex << format;
  }
  EXPECT_GT(laneFormats, 20);
  EXPECT_GT(drawn, draws * 9 / 10);
}

}  // namespace

namespace {

// Switches the frame kept from batch to batch for the rest of a scope.
struct FrameReuse {
  explicit FrameReuse(bool on) { gs::vuprograms::SetFrameReuse(on); }
  ~FrameReuse() { gs::vuprograms::SetFrameReuse(true); }
};

// A batch draws with the frame words as they stand when it runs, kept or
// not: one draw leaves its frame behind, a word of the frame (a matrix, a
// light, the material, the texture offset, the scroll, the stencil's, the
// fog block, a joint) or the format is changed, and the next draw must give
// every register write and VU1 word of a draw with the frame made afresh.
// A change to a word the first draw read must show in what is drawn, so the
// comparison is not between two draws that ignore it.
TEST_F(MeshProgramsTest, AFrameWordWrittenBetweenDrawsTakesEffect) {
  gs::Vu1& vu = m_run.vu();
  m_mv[0][1] = 0.25;
  m_mv[2][2] = 1.5;
  m_mv[3][2] = -40.0;
  Store(vu, md::kModelView, m_mv);
  StoreQ(vu, md::kInverseScale + 1, 0, 2.0f, 0, 0);
  StoreQ(vu, md::kLights, 24, 30, 36, 0);
  for (uint32_t l = 1; l <= 4; ++l) StoreQ(vu, md::kLights + l, 40.0f * l, 60, 200 - 30.0f * l, 0);
  StoreQ(vu, md::kLights + 5, 0.3f, -0.7f, 0.0f, 1.5f);
  StoreQ(vu, md::kLights + 6, 0.9f, 0.1f, -1.0f, 0.0f);
  StoreQ(vu, md::kLights + 7, 0.2f, 0.7f, 0.5f, -0.4f);
  StoreQ(vu, md::kMaterialColour, 0.9f, 0.6f, 1.2f, 0.75f);
  StoreQ(vu, md::kTextureOffset, 0.125f, -0.25f, 0, 0);
  StoreQ(vu, md::kScroll, 10.5f, 0, -20.25f, 0);
  for (uint32_t k = 0; k < md::kMaxTexturePasses; ++k) StoreAd(vu, md::kTex0Pairs + k, 0x1000 + k, gs::TEX0_1);
  StoreAd(vu, md::kShadowAlphaFront, 0x68, gs::ALPHA_1);
  StoreAd(vu, md::kShadowAlphaBack, 0x62, gs::ALPHA_1);
  // The stencil matrix: the model-view times the screen matrix, pushed back.
  M4 stencil;
  Mul(m_mv, m_screen, stencil);
  stencil[3][2] -= 5.0;
  Store(vu, md::kStencilMatrix, stencil);
  StoreQ(vu, md::kStencilLight, 0.0f, 0.6f, 0.8f, 0);
  for (uint32_t j = 0; j < 2 * 4; ++j) {
    StoreQ(vu, md::kJoints + j, j % 4 == 0, j % 4 == 1, j % 4 == 2, j % 4 == 3 ? 1.0f : 0.0f);
  }
  StoreQ(vu, md::kJoints + 7, 0.5f, -1.0f, 2.0f, 1.0f);
  const std::vector<std::byte> start(vu.DataBytes(), vu.DataBytes() + gs::Vu1::kDataQwords * 16);

  // A strip of several batches, partly off the guard band.
  uint32_t seed = 4242;
  auto rnd = [&seed](double lo, double hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<double>(seed >> 8) / 16777216.0;
  };
  std::vector<MeshVertex> run;
  for (int i = 0; i < 150; ++i) {
    MeshVertex mv = V(rnd(-40, 40), rnd(-40, 40), rnd(-30, 20), static_cast<float>(rnd(-2, 2)),
                      static_cast<float>(rnd(-2, 2)));
    for (float& n : mv.normal) n = static_cast<float>(rnd(-1.5, 1.5));
    for (uint8_t& c : mv.rgba) c = static_cast<uint8_t>(rnd(0, 256));
    mv.weight1 = static_cast<float>(rnd(0.1, 0.9));
    mv.joints[1] = 1;
    for (float& p : mv.pos1) p = static_cast<float>(rnd(-5, 5));
    run.push_back(mv);
  }
  const tools::FogBlock fogA{20.0f, 230.0f, -6.5f, -90.0f}, fogB{10.0f, 250.0f, -3.0f, -40.0f};

  struct Case {
    const char* what;
    uint32_t firstFormat, format;  // the formats of the first and the second draw
    uint32_t addr;                 // the word changed between them (0: none)
    int lane;
    float value;
    const tools::FogBlock* secondFog;
  };
  const Case cases[] = {
      {"nothing changed", 0x8, 0x8, 0, 0, 0, &fogA},
      {"model-view", 0x8, 0x8, md::kModelView + 3, 2, -35.0f, &fogA},
      {"screen matrix", 0x0, 0x0, md::kScreenMatrix + 3, 0, 2000.0f, &fogA},
      {"canonical matrix", 0x8, 0x8, md::kCanonicalMatrix + 3, 3, 50.0f, &fogA},
      {"inverse scale", 0x0, 0x0, md::kInverseScale + 1, 1, -1.0f, &fogA},
      {"ambient", 0x0, 0x0, md::kLights, 1, 90.0f, &fogA},
      {"light colour", 0x0, 0x0, md::kLights + 4, 0, 5.0f, &fogA},
      {"light direction", 0x0, 0x0, md::kLights + 7, 3, 0.9f, &fogA},
      {"material", 0x2, 0x2, md::kMaterialColour, 1, 0.3f, &fogA},
      {"texture offset", 0x0, 0x0, md::kTextureOffset, 0, 0.75f, &fogA},
      {"scroll", 0x80000E, 0x80000E, md::kScroll, 2, 3.5f, &fogA},
      {"stencil matrix", 0x400, 0x400, md::kStencilMatrix + 3, 1, 300.0f, &fogA},
      {"stencil light", 0x400, 0x400, md::kStencilLight, 2, -0.8f, &fogA},
      {"joint", 0x800, 0x800, md::kJoints + 4, 0, 0.5f, &fogA},
      {"fog block", 0x8, 0x8, 0, 0, 0, &fogB},
      {"fog block cleared", 0x8, 0x8, 0, 0, 0, nullptr},
      {"no-fog format after a fog one", 0x1E, 0x5E, 0, 0, 0, &fogA},
      {"normalised normals after the inverse scale", 0x0, 0x100000, 0, 0, 0, &fogA},
      {"flat shadow after a lit format", 0x0, 0x200, 0, 0, 0, &fogA},
      {"shadow volume after a lit format", 0x0, 0x400, 0, 0, 0, &fogA},
  };
  for (const Case& c : cases) {
    std::memcpy(vu.DataBytes(), start.data(), start.size());
    tools::MeshModel m = Model(c.firstFormat, run, md::kPrimTriStrip, true);
    std::vector<RegWrite> before, got, want;
    std::vector<std::byte> gotMemory, wantMemory;
    {
      FrameReuse reuse(true);
      ASSERT_TRUE(Draw(m, &fogA).ok()) << c.what;
      before = m_port.regs;
      if (c.addr != 0) vu.WriteF(c.addr, c.lane, c.value);
      m.format = c.format;
      ASSERT_TRUE(Draw(m, c.secondFog).ok()) << c.what;
      got = m_port.regs;
      gotMemory.assign(vu.DataBytes(), vu.DataBytes() + start.size());
    }
    {
      FrameReuse reuse(false);
      ASSERT_TRUE(Draw(m, c.secondFog).ok()) << c.what;
      want = m_port.regs;
      wantMemory.assign(vu.DataBytes(), vu.DataBytes() + start.size());
    }
    ASSERT_FALSE(Vertices(want).empty()) << c.what;
    std::size_t same = 0;
    while (same < want.size() && same < got.size() && want[same] == got[same]) ++same;
    EXPECT_TRUE(same == want.size() && same == got.size())
        << c.what << ": writes differ from write " << same << " of " << want.size();
    EXPECT_TRUE(gotMemory == wantMemory) << c.what;
    const bool changed = c.addr != 0 || c.secondFog != &fogA;
    if (changed && c.firstFormat == c.format) {
      EXPECT_NE(before, want) << c.what << " does not show";
    }
  }

  // Frames drawn in turn: models placed apart, and a model's shadows that
  // share its words but not its variant bits. A frame kept from one must not
  // serve another: every draw must be the one made afresh.
  struct Turn {
    float place;  // the model-view's translation z
    uint32_t format;
  };
  const Turn turns[] = {
      {-40.0f, 0x8},   {-40.0f, 0x200}, {-40.0f, 0x8},   {-35.0f, 0x8},   {-40.0f, 0x200},
      {-40.0f, 0x400}, {-30.0f, 0x0},   {-40.0f, 0x8},   {-35.0f, 0x8},   {-30.0f, 0x0},
      {-40.0f, 0x200}, {-35.0f, 0x400}, {-40.0f, 0x400}, {-40.0f, 0x8},   {-35.0f, 0x8},
  };
  auto drawTurn = [&](const Turn& t, std::vector<RegWrite>& regs, std::vector<std::byte>& memory) {
    std::memcpy(vu.DataBytes(), start.data(), start.size());
    vu.WriteF(md::kModelView + 3, 2, t.place);
    ASSERT_TRUE(Draw(Model(t.format, run, md::kPrimTriStrip, true), &fogA).ok());
    regs = m_port.regs;
    memory.assign(vu.DataBytes(), vu.DataBytes() + start.size());
  };
  const std::size_t numTurns = std::size(turns);
  std::vector<std::vector<RegWrite>> got(numTurns), want(numTurns);
  std::vector<std::vector<std::byte>> gotMemory(numTurns), wantMemory(numTurns);
  {
    FrameReuse reuse(true);
    for (std::size_t i = 0; i < numTurns; ++i) drawTurn(turns[i], got[i], gotMemory[i]);
  }
  {
    FrameReuse reuse(false);
    for (std::size_t i = 0; i < numTurns; ++i) drawTurn(turns[i], want[i], wantMemory[i]);
  }
  for (std::size_t i = 0; i < numTurns; ++i) {
    ASSERT_FALSE(Vertices(want[i]).empty()) << "turn " << i;
    EXPECT_TRUE(got[i] == want[i]) << "turn " << i;
    EXPECT_TRUE(gotMemory[i] == wantMemory[i]) << "turn " << i;
    if (i > 0 && (turns[i].place != turns[i - 1].place || turns[i].format != turns[i - 1].format)) {
      EXPECT_NE(want[i], want[i - 1]) << "turn " << i << " draws as the turn before";
    }
  }
}

}  // namespace
