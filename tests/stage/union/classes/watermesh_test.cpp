// The rippling water surface: the ripple step (spread, damping, byte wrap,
// the window's own wrap), point waves and height queries, the derived
// settings and refused values, and the packet: its size bound, the head
// blocks word by word, batch splits that repeat the seam column, strides
// and the distance transparency.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/gs/vuprograms/meshdata.h"
#include "stage/union/classes/watermesh.h"
#include "system/camera.h"
#include "system/graphsetting.h"
#include "system/material.h"
#include "system/mesh_testutil.h"

namespace {

namespace md = platform::gs::meshdata;

// Drives WaterMesh directly, without a frame or a scene, and checks its two results: the signed
// height bytes in a pair of pages, and the display list words it writes into a plain buffer. A
// ripple step builds a new page from the newest and the older one and m_nPage then names it, while
// m_fFrame blends the two pages into the heights shown. Packet tests walk the words as a DMA chain
// and turn them back into floats by copying their bits, which keeps clear of aliasing rules.
float F(unsigned int w) {
  float f;
  std::memcpy(&f, &w, 4);
  return f;
}

class WaterMeshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GraphSetting::SetScreenMode(SM_640x448_RGB32_Z24);
    meshtest::StageStart();
    Camera::Init();
    m_material = Material::Create();
  }
  void TearDown() override {
    // The meshes go before the material they were created with.
    for (WaterMesh* m : m_meshes) WaterMesh::Destroy(m);
    Material::Destroy(m_material);
    Camera::Exit();
    meshtest::StageEnd();
  }
  // w and h are cells, so the vertex grid is one larger each way. A mesh is registered as soon as
  // it exists and TearDown frees it even when an ASSERT ends the test early; a refused creation
  // returns nullptr and is not registered.
  WaterMesh* Make(int w, int h, int blank = 0, float density = 0.0f, unsigned int format = 0x400000) {
    WaterMesh* m = WaterMesh::Create(m_material, nullptr, w, h, blank, density, format);
    if (m != nullptr) m_meshes.push_back(m);
    return m;
  }
  // One step with the window the mesh has.
  static void Step(WaterMesh* m) {
    // Starting from 0 and adding 1 makes this update complete exactly one step, whatever fraction
    // earlier updates had left. The increment stays at 1 afterwards.
    m->m_fFrame = 0.0f;
    m->m_fAddFrame = 1.0f;
    m->Update();
  }

  Material* m_material = nullptr;
  std::vector<WaterMesh*> m_meshes;
};

TEST_F(WaterMeshTest, ADropSpreadsToItsNeighboursThenSwingsBack) {
  WaterMesh* m = Make(8, 8, 1);
  m->SetPointWave(4, 4, 127);
  EXPECT_EQ(m->PageByte(m->m_nPage, 4, 4), 127);
  // A vertex becomes a quarter of the sum of its eight neighbours, less its own height in the
  // older page. Beside the drop that is (127 >> 2) - 0 = 31; at the drop the neighbours and the
  // older page are all 0, so it falls to 0.
  Step(m);
  const int dx[8] = {-1, 0, 1, -1, 1, -1, 0, 1}, dz[8] = {-1, -1, -1, 0, 0, 1, 1, 1};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(m->PageByte(m->m_nPage, 4 + dx[k], 4 + dz[k]), 31) << k;
  EXPECT_EQ(m->PageByte(m->m_nPage, 4, 4), 0);
  EXPECT_EQ(m->PageByte(m->m_nPage, 6, 4), 0) << "two cells away: nothing yet";
  Step(m);
  EXPECT_EQ(m->PageByte(m->m_nPage, 4, 4), -65) << "(8 x 31 >> 2) - 127";
  // Damping: density 0.5 halves the first spread (31 x 0.5 = 15.5 -> 15).
  WaterMesh* d = Make(8, 8, 1, 0.5f);
  d->SetPointWave(4, 4, 127);
  Step(d);
  EXPECT_EQ(d->PageByte(d->m_nPage, 3, 4), 15);
}

TEST_F(WaterMeshTest, StepsWrapTheirByteAndTheirWindow) {
  // Eight neighbours at 65: (520 >> 2) = 130 leaves a byte and is kept as -126.
  WaterMesh* m = Make(8, 8, 0);
  for (int z = 0; z <= 8; ++z)
    for (int x = 0; x <= 8; ++x) m->SetPointWave(x, z, 65);
  // The vertex's own newest height takes no part in its step, only its neighbours and the older
  // page do, so the result is 130 - 0, and 130 - 256 = -126 as a signed byte.
  m->SetPointWave(4, 4, 0);  // the older page stays all 0
  Step(m);
  EXPECT_EQ(m->PageByte(m->m_nPage, 4, 4), -126);

  // Window 2..5: row 2's upper neighbour is row 5, and nothing outside moves.
  WaterMesh* w = Make(8, 8, 2);
  w->SetPointWave(3, 5, 100);
  w->SetPointWave(7, 7, 50);  // outside the window
  // Both ends of the window are inclusive. With rows 2 to 5 active, the 100 at (3, 5) counts as
  // lying just above row 2, and 100 >> 2 = 25 reaches (3, 2) and, diagonally, (4, 2).
  w->m_nPolygoniseStartX = w->m_nPolygoniseStartZ = 2;
  w->m_nPolygoniseEndX = w->m_nPolygoniseEndZ = 5;
  Step(w);
  EXPECT_EQ(w->PageByte(w->m_nPage, 3, 2), 25) << "row 5 wraps to above row 2";
  EXPECT_EQ(w->PageByte(w->m_nPage, 4, 2), 25);
  EXPECT_EQ(w->PageByte(w->m_nPage, 3, 6), 0) << "row 6 is outside the window";
  // The ranges cover vertices 0 to 8 and the blank border of 2 around them.
  for (int z = -2; z <= 10; ++z) {
    for (int x = -2; x <= 10; ++x) {
      const bool inside = x >= 2 && x <= 5 && z >= 2 && z <= 5;
      if (!inside) {
        EXPECT_EQ(w->PageByte(w->m_nPage, x, z), 0) << x << "," << z;
      }
    }
  }
  EXPECT_EQ(w->PageByte(w->m_nPage ^ 1, 7, 7), 50) << "the older page outside keeps its wave";
}

TEST_F(WaterMeshTest, WindowsAndSkipsOutsideTheGridAreClamped) {
  WaterMesh* m = Make(6, 6, 1);
  m->SetPointWave(3, 3, 100);
  // The limits are written straight into the members, past any setter, so stepping and drawing
  // have to bound them themselves. The Z windows even end before the grid begins.
  m->m_nPolygoniseStartX = -40;
  m->m_nPolygoniseEndX = 500;
  m->m_nPolygoniseEndZ = -3;
  m->m_nNormalEndX = 900;
  m->m_nNormalEndZ = -7;
  // A stride of 0 or less would never carry a loop forward.
  m->m_nSkipWidth = 0;
  m->m_nSkipHeight = -2;
  for (int i = 0; i < 4; ++i) m->Update();
  m->m_nSkipWidth = 0x7FFFFFFF;  // a stride past the grid: the last vertex is still reached
  for (int i = 0; i < 4; ++i) m->Update();  // ends, and stays in the arrays
  // The buffer is longer than the promised size and filled with a marker, so a write just past
  // m_wDLSize shows up as a changed word.
  std::vector<unsigned int> page(m->m_wDLSize + 64, 0xDEADBEEF);
  const unsigned int words = m->MakeDisplayList(page.data(), nullptr);
  EXPECT_LE(words, m->m_wDLSize);
  EXPECT_EQ(page[m->m_wDLSize], 0xDEADBEEFu);
}

TEST_F(WaterMeshTest, PointWavesConvertClampAndIgnore) {
  WaterMesh* m = Make(20, 20);
  m->SetPointWave(10, 10, 1.0f);
  EXPECT_EQ(m->PageByte(m->m_nPage, 10, 10), 6) << "(int)(0.5 + 6.35)";
  // Each call rounds by itself before the bytes are added, so a wave and its exact opposite do not
  // cancel: 6 - 5 = 1.
  m->AddPointWave(10, 10, -1.0f);
  EXPECT_EQ(m->PageByte(m->m_nPage, 10, 10), 1) << "adds (int)(0.5 - 6.35) = -5";
  struct Case {
    const char* what;
    float x, z, h;
    int expectAt00;
  };
  const float iv = m->m_fIntervalX;
  // The first row gives column (int)(-0.5) = 0 and height (int)(0.5 + 12.7) = 13. Rows that must
  // be ignored expect 0 because the loop clears vertex (0, 0) before each case.
  const Case cases[] = {
      {"half a cell before column 0 truncates to column 0", -0.5f * iv, 0.0f, 2.0f, 13},
      {"huge height saturates", 0.0f, 0.0f, 1e30f, 127},
      {"huge negative height saturates", 0.0f, 0.0f, -1e30f, -128},
      {"NaN height ignored", 0.0f, 0.0f, std::nanf(""), 0},
      {"NaN position ignored", std::nanf(""), 0.0f, 5.0f, 0},
      {"huge position ignored", -1e30f, 0.0f, 5.0f, 0},
  };
  for (const Case& c : cases) {
    m->SetPointWave(0, 0, 0);
    m->SetPointWave(c.x, c.z, c.h);
    EXPECT_EQ(m->PageByte(m->m_nPage, 0, 0), c.expectAt00) << c.what;
  }
  // Integer forms: out of grid ignored, sums saturate.
  m->SetPointWave(21, 0, 50);
  m->SetPointWave(-1, 0, 50);
  EXPECT_EQ(m->PageByte(m->m_nPage, 20, 0), 0);
  m->SetPointWave(5, 5, 120);
  // 120 + 100 = 220 is held at 127, unlike the ripple step, which lets a byte wrap.
  m->AddPointWave(5, 5, 100);
  EXPECT_EQ(m->PageByte(m->m_nPage, 5, 5), 127);
  m->AddPointWave(5, 5, std::numeric_limits<int>::min());
  EXPECT_EQ(m->PageByte(m->m_nPage, 5, 5), -128);
  // A ratio of 0 written straight into the member makes float waves no-ops.
  m->m_fYRatio = 0.0f;
  m->SetPointWave(6, 6, 1.0f);
  EXPECT_EQ(m->PageByte(m->m_nPage, 6, 6), 127) << "1 / 0 is +inf, clamped";
  m->SetPointWave(6, 6, 0.0f);  // 0 / 0: ignored
  EXPECT_EQ(m->PageByte(m->m_nPage, 6, 6), 127);
}

TEST_F(WaterMeshTest, HeightQueriesBlendPagesAndInterpolate) {
  WaterMesh* m = Make(10, 10);  // interval 10
  const float r = m->m_fYRatio;
  m->SetPointWave(3, 4, 100);
  m->m_fFrame = 0.5f;  // halfway from the older page (0)
  struct Case {
    float x, z, expect;
  };
  // Half of 100 is shown at the vertex itself, 50. Midway to a flat neighbour along one axis it is
  // 25, and midway along both 12.5. The far corner (100, 100) still belongs to the surface, while
  // points beyond an edge and NaN give 0.
  const Case cases[] = {
      {30, 40, r * 50}, {35, 40, r * 25}, {30, 45, r * 25}, {35, 45, r * 12.5f},
      {100, 100, 0}, {-0.01f, 40, 0}, {100.01f, 0, 0}, {std::nanf(""), 0, 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(m->GetModelHeight(c.x, c.z), c.expect, 1e-5f) << c.x << "," << c.z;
  // At x = model width: the last column's own height.
  m->SetPointWave(10, 2, 80);
  // Column 10 is the last and has no column 11 to blend with; 80 at half way between the pages is
  // 40.
  EXPECT_NEAR(m->GetModelHeight(100.0f, 20.0f), r * 40, 1e-5f);
}

TEST_F(WaterMeshTest, WaveCycleStepsEveryOtherUpdateAndHeightsBlendBetween) {
  WaterMesh* m = Make(8, 8, 1);
  ASSERT_TRUE(m->SetWaveCycle(4.0f));
  EXPECT_FLOAT_EQ(m->m_fAddFrame, 0.5f);
  m->SetPointWave(4, 4, 127);
  const int page0 = m->m_nPage;
  m->Update();
  EXPECT_EQ(m->m_nPage, page0) << "no step on the first update";
  // The index is row 4 of nine vertices, column 3: the drop's left neighbour, which is still 0 in
  // both pages.
  EXPECT_NEAR(m->m_lpfDisplaceY[4 * 9 + 3], 0.0f, 1e-6f);
  m->Update();
  EXPECT_NE(m->m_nPage, page0);
  m->Update();
  EXPECT_NEAR(m->m_lpfDisplaceY[4 * 9 + 3], m->m_fYRatio * 15.5f, 1e-5f) << "halfway 0 -> 31";
  // Refused values keep what was there.
  EXPECT_FALSE(m->SetWaveCycle(0.0f));
  EXPECT_FALSE(m->SetWaveCycle(std::nanf("")));
  EXPECT_FLOAT_EQ(m->m_fAddFrame, 0.5f);
  EXPECT_FALSE(m->SetModelSize(0.0f, 10.0f));
  EXPECT_FALSE(m->SetModelSize(10.0f, -1.0f));
  EXPECT_FALSE(m->SetModelSize(1e-40f, 10.0f)) << "a spacing that underflows to 0";
  // 100 over 8 cells is 12.5; a refused size leaves both the size and the spacing derived from it
  // as they were.
  EXPECT_FLOAT_EQ(m->m_fModelWidth, 100.0f);
  EXPECT_FLOAT_EQ(m->m_fIntervalX, 12.5f);
}

TEST_F(WaterMeshTest, DefaultsAndTheFogLine) {
  WaterMesh* m = Make(32, 25);
  EXPECT_EQ(m->m_nWidth, 33);
  EXPECT_EQ(m->m_wDLSize, 25036u);
  EXPECT_FLOAT_EQ(m->m_fFogValueA, 0.25f);
  EXPECT_FLOAT_EQ(m->m_fFogValueB, 250.0f);
  EXPECT_NEAR(m->m_fTransparentTanInv, 7.72f, 0.01f);
  EXPECT_EQ(m->m_bRefraction, 0);
  EXPECT_EQ(m->m_bTexture, 0) << "a material without a texture";
  // The fog value is 255 - min at near and 255 - max at far.
  m->SetFog(true, 40.0f, 200.0f, -10.0f, -300.0f);
  // The slope is (215 - 55) / 290, about 0.552, and the offset about 220.5.
  EXPECT_NEAR(m->m_fFogValueA * -10.0f + m->m_fFogValueB, 215.0f, 1e-3f);
  EXPECT_NEAR(m->m_fFogValueA * -300.0f + m->m_fFogValueB, 55.0f, 1e-3f);
  m->SetFog(false, 0.0f, 255.0f, 5.0f, 5.0f);  // near = far: refused
  // Equal distances would divide by zero in the slope. The whole call is refused, so even its
  // request to turn fog off has no effect.
  EXPECT_EQ(m->m_bFog, 1);
  EXPECT_FLOAT_EQ(m->m_fFogNear, -10.0f);
  // Refused creation.
  EXPECT_EQ(Make(0, 5), nullptr);
  EXPECT_EQ(Make(5, -1), nullptr);
  EXPECT_EQ(Make(5, 5, -1), nullptr);
  // A cascade refraction format.
  WaterMesh* c = Make(4, 4, 0, 0.0f, 0x88000);
  EXPECT_EQ(c->m_bCascadeMaterial, 1);
  EXPECT_EQ(c->m_bRefraction, 1);
  EXPECT_EQ(c->m_bTexture, 1);
  // The 640 x 448 picture is centred on 2048, so this offset turns a drawn x into a pixel counted
  // from the left edge. The pixels are then scaled for a 1024 x 512 texture, with T held at the
  // last line, 447.
  EXPECT_FLOAT_EQ(c->m_fVtxOffsetX, -(2048.0f - 320.0f));
  EXPECT_FLOAT_EQ(c->m_fRateS, 1.0f / 1024.0f);
  EXPECT_FLOAT_EQ(c->m_fMaxT, 447.0f / 512.0f);
  EXPECT_FLOAT_EQ(c->m_fNormalRateX, 4.0f * 639.0f / 1024.0f);
}

TEST_F(WaterMeshTest, PageSizesBoundEveryPacket) {
  EXPECT_EQ(WaterMesh::CalculateDisplayListSize(33, 26, false), 25036u);
  EXPECT_EQ(WaterMesh::CalculateDisplayListSize(33, 26, true), 41676u);
  for (int cascade = 0; cascade < 2; ++cascade) {
    // Widths 1 to 40 are all tried, then steps of 13 up to 196; from width 66 on the height is
    // only 3.
    for (int size = 1; size <= 200; size += (size < 40 ? 1 : 13)) {
      for (int skip = 1; skip <= 4; ++skip) {
        const unsigned int format = cascade ? 0x88000 : 0x400000;
        WaterMesh* m = WaterMesh::Create(m_material, nullptr, size, size < 60 ? size : 3, 1, 0.0f, format);
        ASSERT_NE(m, nullptr);
        // The stride and the fog flag are set after Create has fixed m_wDLSize, so that size has
        // to hold for every stride and with the fog block in the head.
        m->m_nSkipWidth = m->m_nSkipHeight = skip;
        m->m_bFog = 1;
        m->Update();
        std::vector<unsigned int> page(m->m_wDLSize + 4, 0xDEADBEEF);
        const unsigned int words = m->MakeDisplayList(page.data(), nullptr);
        // Four words are a lone closing tag, so more than that means something was drawn.
        EXPECT_GT(words, 4u) << size << " skip " << skip;
        EXPECT_LE(words, m->m_wDLSize) << size << " skip " << skip << " cascade " << cascade;
        EXPECT_EQ(page[m->m_wDLSize], 0xDEADBEEFu);
        WaterMesh::Destroy(m);
      }
    }
  }
}

// The page walked: head packets, then batches (vertex count, first and
// last column of each), then RET.
struct Batch {
  // Two for each column, one on either edge of the strip.
  unsigned int vertices;
  std::vector<float> xs;  // model x of each vertex
  uint64_t tagLo, tagHi;
};

// Steps from DMA tag to DMA tag: the low 16 bits count the quadwords that follow, so the next tag
// lies qwc + 1 quadwords on. The walk goes on while the tag is CNT and expects RET where it stops.
// headQw gathers the quadwords before the first batch.
std::vector<Batch> Batches(const unsigned int* dl, unsigned int words, unsigned int nreg, unsigned int* headQw) {
  std::vector<Batch> out;
  unsigned int w = 0;
  *headQw = 0;
  while (w + 4 <= words && (dl[w] & 0x70000000) == 0x10000000) {
    const unsigned int qwc = dl[w] & 0xFFFF;
    // A batch is known by its UNPACK V4-32 to address 0 with bit 15 set, which makes the address
    // relative to the current input buffer. Head blocks unpack to fixed addresses such as 0x3F0
    // without that bit and are passed over.
    if (dl[w + 7] >> 24 == 0x6C && (dl[w + 7] & 0x3FF) == 0 && (dl[w + 7] & 0x8000) != 0) {
      Batch b;
      const md::GifTag tag = md::LoadGifTag(&dl[w + 8]);
      b.vertices = tag.nloop();
      b.tagLo = tag.lo;
      b.tagHi = tag.hi;
      // The GIF tag sits at word 8 and the vertices start at word 12, nreg quadwords apiece, with
      // model x as the first float.
      for (unsigned int v = 0; v < b.vertices; ++v) b.xs.push_back(F(dl[w + 12 + v * nreg * 4]));
      out.push_back(b);
    } else if (out.empty()) {
      *headQw += qwc + 1;
    }
    w += 4 * (qwc + 1);
  }
  EXPECT_EQ(dl[w] & 0x70000000, 0x60000000u) << "ends with RET";
  return out;
}

TEST_F(WaterMeshTest, HeadBlocksWordByWord) {
  WaterMesh* m = Make(4, 4, 0, 0.0f, 0x88000);
  m->SetFog(true, 10.0f, 200.0f, 20.0f, -1000.0f);
  m->m_colorFog = COLOR(1, 2, 3, 0);
  std::vector<unsigned int> page(m->m_wDLSize);
  const unsigned int head = m->MakeDisplayListBase(page.data());
  const unsigned int expect[] = {
      // closing GIF tag, then the refraction block at 0x3F0
      0x10000005, 0, 0x11000000, 0x50000001,
      0x8000, 0x10000000, 0xE, 0,
      0x01000404, 0, 0, 0x6C0303F0,
  };
  // Refraction and fog take six quadwords each, DMA tag included, so the fog tag starts at word
  // 24.
  ASSERT_EQ(head, 4u * 12u);
  for (unsigned int i = 0; i < 12; ++i) EXPECT_EQ(page[i], expect[i]) << i;
  const float refraction[12] = {m->m_fVtxOffsetX, m->m_fVtxOffsetY, m->m_fMinS, m->m_fMinT,
                                m->m_fRateS, m->m_fRateT, m->m_fMaxS, m->m_fMaxT,
                                m->m_fNormalRateX, m->m_fNormalRateY, 0, 0};
  for (unsigned int i = 0; i < 12; ++i) EXPECT_EQ(F(page[12 + i]), refraction[i]) << i;
  const unsigned int fog[] = {
      0x10000005, 0, 0, 0x50000002,
      0x8001, 0x10000000, 0xE, 0,
      0x030201, 0, 0x3D, 0,
      0x01000404, 0, 0, 0x6C0202FB,
  };
  for (unsigned int i = 0; i < 16; ++i) EXPECT_EQ(page[24 + i], fog[i]) << i;
  // The limits are 255 - 200 = 55 and 255 - 10 = 245, lower one first. The line's slope and offset
  // travel in the fourth word of the two quadwords.
  const float block[8] = {55, 245, 0, m->m_fFogValueA, 0, 0, 0, m->m_fFogValueB};
  for (unsigned int i = 0; i < 8; ++i) EXPECT_EQ(F(page[40 + i]), block[i]) << i;
  // Without fog or refraction only the closing tag remains.
  WaterMesh* p = Make(4, 4);
  EXPECT_EQ(p->MakeDisplayListBase(page.data()), 8u);
  EXPECT_EQ(page[0], 0x10000001u);
}

TEST_F(WaterMeshTest, StripsSplitNearNinetyQuadwordsAndRepeatTheSeamColumn) {
  struct Case {
    unsigned int format;
    unsigned int nreg;
    unsigned int firstColumns;  // columns in a row's first batch, away from the head
    uint64_t regs;
  };
  // Both column counts fill the same 90 quadwords: 15 x 2 x 3 and 9 x 2 x 5. The register list
  // reads from its low digit: 2 is ST, 1 RGBAQ, 4 XYZF2, and the two F digits are NOPs, quadwords
  // the GIF drops.
  const Case cases[] = {{0x400000, 3, 15, 0x412}, {0x88000, 5, 9, 0x41FF2}};
  for (const Case& c : cases) {
    WaterMesh* m = Make(40, 3, 0, 0.0f, c.format);  // 41 columns, interval 2.5
    std::vector<unsigned int> page(m->m_wDLSize);
    const unsigned int words = m->MakeDisplayList(page.data(), nullptr);
    unsigned int headQw = 0;
    const std::vector<Batch> batches = Batches(page.data(), words, c.nreg, &headQw);
    ASSERT_GE(batches.size(), 6u);
    // Row 2 (away from the page head): the first batch, then seams.
    std::vector<Batch> row;
    unsigned int seen = 0;
    for (const Batch& b : batches) {
      // A batch starting at x = 0 opens a new row. This test must come before the next one:
      // swapped, the first batch would be counted twice and row 1 taken for row 2.
      if (seen >= 1 && b.xs.front() == 0.0f) ++seen;
      if (seen == 0 && b.xs.front() == 0.0f) seen = 1;
      if (seen == 2) row.push_back(b);
    }
    ASSERT_GE(row.size(), 2u) << c.format;
    EXPECT_EQ(row[0].vertices, 2 * c.firstColumns) << std::hex << c.format;
    for (std::size_t i = 1; i < row.size(); ++i) {
      // A new batch starts a new strip, so without the repeated column there would be a gap one
      // cell wide at the seam.
      EXPECT_EQ(row[i].xs.front(), row[i - 1].xs.back()) << "batch " << i << " repeats the seam column";
    }
    EXPECT_EQ(row.back().xs.back(), 100.0f) << "the row reaches the last column";
    const md::GifTag tag{row[0].tagLo, row[0].tagHi};
    EXPECT_EQ(tag.nreg(), c.nreg);
    EXPECT_EQ(tag.hi, c.regs);
    EXPECT_TRUE(tag.eop());
    EXPECT_EQ(tag.prim(), md::kPrimTriStrip | md::kPrimIip | md::kPrimAbe | (c.nreg == 5 ? md::kPrimTme : 0u));
    for (const Batch& b : batches) EXPECT_LE(1 + b.vertices * c.nreg, 100u);
  }
}

TEST_F(WaterMeshTest, StridesVisitTheLastColumnAndRow) {
  WaterMesh* m = Make(32, 2);
  m->m_nSkipWidth = 4;
  std::vector<unsigned int> page(m->m_wDLSize);
  const unsigned int words = m->MakeDisplayList(page.data(), nullptr);
  unsigned int headQw = 0;
  const std::vector<Batch> batches = Batches(page.data(), words, 3, &headQw);
  ASSERT_EQ(batches.size(), 2u) << "two strips of nine columns";
  std::vector<float> columns;
  // Every second vertex gives one entry per column. The spacing 100 / 32 = 3.125 is exact in
  // binary, so the quotients can be compared as whole numbers.
  for (std::size_t v = 0; v < batches[0].xs.size(); v += 2) columns.push_back(batches[0].xs[v] / m->m_fIntervalX);
  EXPECT_EQ(columns, (std::vector<float>{0, 4, 8, 12, 16, 20, 24, 28, 32}));
}

TEST_F(WaterMeshTest, AlphaGrowsWithTheSquareOfTheDistanceFromUnderTheCamera) {
  Camera* cam = Camera::CreateHandle(POINT3D(50, 20, 50, 1), FANGLE(0, 0, 0), nullptr, nullptr);
  WaterMesh* m = WaterMesh::Create(m_material, cam, 10, 10, 0, 0.0f, 0x400000);
  // Make passes no camera, so this mesh is created by hand and registered here for TearDown.
  m_meshes.push_back(m);
  m->SetTransparentLutofs(128);  // 45 degrees: the radius is the camera's height, 20
  struct Case {
    float x, z, alpha;
  };
  // Alpha is 32 + 88 x (distance / radius) squared, held at 120. At distance 10 of 20 that is 32 +
  // 88 / 4 = 54; at 20 it reaches 120 and stays there.
  const Case cases[] = {{50, 50, 32}, {60, 50, 54}, {50, 40, 54}, {70, 50, 120}, {80, 50, 120}, {0, 0, 120}};
  for (const Case& c : cases) EXPECT_NEAR(m->VertexAlpha(c.x, c.z), c.alpha, 1e-3f) << c.x << "," << c.z;
  // A camera level with the surface: every vertex at the maximum.
  cam->t.y = 0.0f;
  // With no height the radius is 0, and even the point right under the camera, at distance 0, must
  // come out as the maximum.
  EXPECT_FLOAT_EQ(m->VertexAlpha(50, 50), 120.0f);
  // The surface moved: the camera is taken into its model space.
  cam->t.y = 20.0f;
  m->m_p3dPos = POINT3D(10, 0, 0, 1);
  // The position was written straight into the member, so the matrix is rebuilt before use. World
  // x 50 is then model x 40, and the minimum moves there.
  m->CalculateModelMatrix();
  EXPECT_NEAR(m->VertexAlpha(40, 50), 32.0f, 1e-3f);
}

}  // namespace
