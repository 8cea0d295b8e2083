// The fishing line's curve and fragment: sizes, straight and slack layouts,
// sag until the curve reaches the line's length, the water crossing, the
// packets of the fragment (seams repeat a vertex, no packet past 90
// quadwords, never past the page), the fog block, and refused input.
#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <cstring>
#include <vector>

#include "platform/gs/vuprograms/meshdata.h"
#include "stage/union/classes/bezier.h"
#include "stage/union/classes/linemesh.h"
#include "system/dlbuffer.h"
#include "system/material.h"
#include "system/mesh_testutil.h"

namespace {

namespace md = platform::gs::meshdata;

float F(const unsigned int* w) {
  float f;
  std::memcpy(&f, w, 4);
  return f;
}

TEST(Bezier, CoefficientsPointsAndLength) {
  Bezier* b = Bezier::Create();
  EXPECT_EQ(b->GetAllLength(), 0.0f);
  // Evenly spaced on a segment of length 5: a = b = 0, length 5.
  const POINT3D p[4] = {{0, 0, 0}, {1, 4.0f / 3, 0}, {2, 8.0f / 3, 0}, {3, 4, 0}};
  for (int i = 0; i < 4; ++i) b->SetPoint(static_cast<Bezier::CONTROL_POINT>(i), p[i]);
  EXPECT_EQ(b->GetAllLength(), 0.0f);  // nothing until UpdateParamater
  b->UpdateParamater();
  EXPECT_NEAR(b->GetAllLength(), 5.0f, 1e-4f);
  float out[4];
  b->GetPoint(out, 0.0f);
  EXPECT_FLOAT_EQ(out[0], 0.0f);
  b->GetPoint(out, 1.0f);
  EXPECT_NEAR(out[0], 3.0f, 1e-5f);
  EXPECT_NEAR(out[1], 4.0f, 1e-5f);
  b->GetPoint(out, 0.5f);
  EXPECT_NEAR(out[1], 2.0f, 1e-5f);
  // A quarter circle-ish arc is longer than its chord, shorter than the polygon.
  const POINT3D q[4] = {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}};
  for (int i = 0; i < 4; ++i) b->SetPoint(static_cast<Bezier::CONTROL_POINT>(i), q[i]);
  b->UpdateParamater();
  EXPECT_GT(b->GetAllLength(), 10.0f);
  EXPECT_LT(b->GetAllLength(), 30.0f);
  Bezier::Destroy(b);
  Bezier::Destroy(nullptr);
}

TEST(Bezier, HandWorkedArchAndCoincidentPoints) {
  Bezier* b = Bezier::Create();
  // An arch symmetric about x = 2: a = (-2, 0), b = (3, -6), c = (3, 6).
  const POINT3D p[4] = {{0, 0, 0}, {1, 2, 0}, {3, 2, 0}, {4, 0, 0}};
  for (int i = 0; i < 4; ++i) b->SetPoint(static_cast<Bezier::CONTROL_POINT>(i), p[i]);
  b->UpdateParamater();
  float out[4];
  b->GetPoint(out, 0.5f);  // p0/8 + 3 p1/8 + 3 p2/8 + p3/8
  EXPECT_NEAR(out[0], 2.0f, 1e-6f);
  EXPECT_NEAR(out[1], 1.5f, 1e-6f);
  EXPECT_NEAR(b->GetLengthIntegral(0.0f), std::sqrt(45.0f), 1e-5f);
  EXPECT_NEAR(b->GetLengthIntegral(0.5f), 4.5f, 1e-5f);
  EXPECT_NEAR(b->GetLengthIntegral(1.0f), std::sqrt(45.0f), 1e-5f);
  // The arch's halves are mirror images; ten Simpson intervals stay within
  // 1e-3 of a fine sum of chords.
  EXPECT_NEAR(2.0f * b->GetLength(0.5f), b->GetAllLength(), 1e-4f);
  double fine = 0.0;
  float prev[4], cur[4];
  b->GetPoint(prev, 0.0f);
  for (int i = 1; i <= 20000; ++i) {
    b->GetPoint(cur, static_cast<float>(i) / 20000.0f);
    fine += std::hypot(cur[0] - prev[0], cur[1] - prev[1]);
    std::memcpy(prev, cur, sizeof prev);
  }
  EXPECT_NEAR(b->GetAllLength(), fine, 1e-3 * fine);

  // All four at one point: length 0 and that point everywhere.
  const float q[4] = {7.0f, -2.0f, 3.0f, 0.0f};
  for (int i = 0; i < 4; ++i) b->SetPoint(static_cast<Bezier::CONTROL_POINT>(i), q);
  b->UpdateParamater();
  EXPECT_EQ(b->GetAllLength(), 0.0f);
  for (float t : {0.0f, 0.3f, 1.0f}) {
    b->GetPoint(out, t);
    EXPECT_EQ(out[0], 7.0f);
    EXPECT_EQ(out[1], -2.0f);
    EXPECT_EQ(out[2], 3.0f);
  }
  Bezier::Destroy(b);
}

class LineMeshTest : public ::testing::Test {
 protected:
  void SetUp() override {
    meshtest::StageStart();
    m_material = Material::Create();
  }
  void TearDown() override {
    Material::Destroy(m_material);
    meshtest::StageEnd();
  }
  LineMesh* Make(unsigned int split) { return LineMesh::Create(m_material, nullptr, split, 0x4000000); }

  // The packets of a fragment: vertex counts, and the positions in order.
  struct Packets {
    std::vector<unsigned int> counts;
    std::vector<std::array<float, 3>> points;
    bool fogBlock = false;
    unsigned int words = 0;
  };
  static Packets Walk(const unsigned int* dl) {
    Packets out;
    unsigned int w = 0;
    while ((dl[w] & 0x70000000) == 0x10000000) {
      const unsigned int qwc = dl[w] & 0xFFFF;
      if ((dl[w + 3] & 0x7F000000) == 0x50000000) {
        out.fogBlock = true;
      } else if ((dl[w + 7] & 0x6C000000) == 0x6C000000 && (dl[w + 7] & 0x3FF) == 0) {
        const md::GifTag tag = md::LoadGifTag(&dl[w + 8]);
        EXPECT_EQ(tag.nreg(), 3u);
        EXPECT_LE(tag.nloop() * 3, 90u);
        out.counts.push_back(tag.nloop());
        for (unsigned int v = 0; v < tag.nloop(); ++v) {
          const unsigned int* q = &dl[w + 12 + v * 12];
          out.points.push_back({F(q), F(q + 1), F(q + 2)});
        }
      }
      w += 4 + qwc * 4;
    }
    EXPECT_EQ(dl[w], 0x60000000u) << "the fragment ends with RET";
    out.words = w + 4;
    return out;
  }

  Material* m_material = nullptr;
};

TEST_F(LineMeshTest, PageSizesAndRefusedSplit) {
  EXPECT_EQ(LineMesh::CalculateDisplayListSize(11), 264u);
  EXPECT_EQ(LineMesh::CalculateDisplayListSize(33), 584u);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Make(0), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("split count 0 refused"), std::string::npos);
  LineMesh* m = Make(10);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->m_wDLSize, 264u);
  EXPECT_EQ(m->m_wLineSplit, 11u);
  EXPECT_EQ(m->GetLineMesh(), m);
  EXPECT_EQ(m->GetMesh(), nullptr);
  EXPECT_TRUE(LineMesh::Destroy(m));
  EXPECT_TRUE(LineMesh::Destroy(nullptr));
}

TEST_F(LineMeshTest, ATautLineIsStraightWithControlPointsAtTheThirds) {
  LineMesh* m = Make(10);
  m->SetStartEndPoint({0, 30, 0}, {90, 0, 0});
  for (float length : {50.0f, 94.868f}) {  // below and at the end distance
    m->m_fLineLength = length;
    m->Update();
    EXPECT_TRUE(m->IsStraight());
    EXPECT_NEAR(m->GetBezierPoint(1)[0], 30.0f, 1e-4f);
    EXPECT_NEAR(m->GetBezierPoint(1)[1], 20.0f, 1e-4f);
    EXPECT_NEAR(m->GetBezierPoint(2)[0], 60.0f, 1e-4f);
    EXPECT_NEAR(m->GetBezierPoint(2)[1], 10.0f, 1e-4f);
    EXPECT_NEAR(m->GetBezier()->GetAllLength(), 94.868f, 0.01f);
  }
  m->CalculateStraight();
  EXPECT_NEAR(m->m_fLineLength, 94.868f, 0.01f);
  LineMesh::Destroy(m);
}

TEST_F(LineMeshTest, ALongLineSagsUntilItsLengthThenIsPulledBack) {
  LineMesh* m = Make(32);
  m->SetStartEndPoint({0, 50, 0}, {100, 0, 0});
  m->m_fLineLength = 1.0f;
  m->Update();  // taut: control points on the chord
  m->m_fLineLength = 160.0f;
  m->m_fGravity = 2.0f;
  int sagged = 0;
  for (int frame = 0; frame < 300; ++frame) {
    const float before = m->GetBezier()->GetAllLength();
    const float y1 = m->GetBezierPoint(1)[1];
    m->Update();
    if (before <= 160.0f && m->GetBezierPoint(1)[1] < y1) ++sagged;
  }
  EXPECT_GT(sagged, 5);
  EXPECT_LT(m->GetBezierPoint(1)[1], 50.0f - 50.0f / 3.0f);  // below the chord
  // Grown past the end distance, never past the line (the points keep a
  // third of the line apart, so the arc stays below it).
  EXPECT_GT(m->GetBezier()->GetAllLength(), 115.0f);
  EXPECT_LE(m->GetBezier()->GetAllLength(), 160.0f);
  // Each point lies within a third of the line from the one before.
  for (int i = 1; i < 4; ++i) {
    float d = 0.0f;
    for (int a = 0; a < 3; ++a) d += std::pow(m->GetBezierPoint(i)[a] - m->GetBezierPoint(i - 1)[a], 2.0f);
    EXPECT_LE(std::sqrt(d), 160.0f / 3.0f + 1e-3f);
  }
  // Reeled in: the curve is pulled back toward the chord.
  const float sagY = m->GetBezierPoint(1)[1];
  m->m_fLineLength = 125.0f;
  m->m_fGravity = 0.0f;
  for (int frame = 0; frame < 30; ++frame) m->Update();
  EXPECT_GT(m->GetBezierPoint(1)[1], sagY);
  EXPECT_LT(m->GetBezier()->GetAllLength(), 140.0f);
  // Fake hitting keeps inner point i no lower than end + i (start - end) / 3.
  m->SetStartEndPoint({0, 50, 0}, {100, 0, 0});
  m->m_bFakeHitting = 1;
  m->m_fGravity = 50.0f;
  m->m_fLineLength = 1000.0f;
  m->Update();
  EXPECT_NEAR(m->GetBezierPoint(1)[1], 50.0f / 3.0f, 1e-3f);
  EXPECT_NEAR(m->GetBezierPoint(2)[1], 100.0f / 3.0f, 1e-3f);
  LineMesh::Destroy(m);
}

TEST_F(LineMeshTest, WaterCrossingIsInterpolatedOrBelowWhenThereIsNone) {
  LineMesh* m = Make(10);
  m->SetStartEndPoint({0, 30, 0}, {90, -60, 30});
  m->m_fLineLength = 1.0f;
  m->Update();
  const POINT3D* p = m->GetWaterCrossPoint(0.0f);
  // On the straight line y = 30 - t*90: t = 1/3.
  EXPECT_NEAR(p->x, 30.0f, 1e-3f);
  EXPECT_NEAR(p->y, 0.0f, 1e-5f);
  EXPECT_NEAR(p->z, 10.0f, 1e-3f);
  p = m->GetWaterCrossPoint(100.0f);  // all below the level
  EXPECT_EQ(p->x, 0.0f);
  EXPECT_EQ(p->y, -900.0f);
  EXPECT_EQ(p->z, 0.0f);
  m->SetStartEndPoint({0, 30, 0}, {90, 20, 0});
  m->Update();
  EXPECT_EQ(m->GetWaterCrossPoint(0.0f)->y, -1000.0f);  // all above
  LineMesh::Destroy(m);
}

TEST_F(LineMeshTest, FragmentPacketsSeamsAndPageBound) {
  for (unsigned int split = 1; split <= 200; ++split) {
    LineMesh* m = Make(split);
    m->SetStartEndPoint({0, 0, 0}, {static_cast<float>(split), 0, 0});
    m->m_fLineLength = 1.0f;
    m->m_bFog = split % 2;
    m->Update();
    std::vector<unsigned int> page(m->m_wDLSize + 64, 0xDEADBEEF);
    const unsigned int words = m->MakeDisplayListLine(page.data(), nullptr);
    ASSERT_LE(words, m->m_wDLSize) << split;
    EXPECT_EQ(page[m->m_wDLSize], 0xDEADBEEFu);
    const Packets p = Walk(page.data());
    EXPECT_EQ(p.words, words);
    EXPECT_EQ(p.fogBlock, split % 2 == 1);
    // Seams: every packet after the first starts on the previous one's last
    // vertex, so the samples in order are the points less the repeats.
    std::vector<std::array<float, 3>> samples;
    std::size_t at = 0;
    for (std::size_t k = 0; k < p.counts.size(); ++k) {
      for (unsigned int v = 0; v < p.counts[k]; ++v, ++at) {
        if (k > 0 && v == 0) {
          EXPECT_EQ(p.points[at], samples.back()) << split;
          continue;
        }
        samples.push_back(p.points[at]);
      }
    }
    ASSERT_EQ(samples.size(), split + 1u);
    EXPECT_FLOAT_EQ(samples.front()[0], 0.0f);
    EXPECT_NEAR(samples.back()[0], static_cast<float>(split), 1e-3f * static_cast<float>(split));
    LineMesh::Destroy(m);
  }
  // The vertex layout and the colour.
  LineMesh* m = Make(3);
  m->m_colorLine = COLOR(10, 20, 30, 40);
  m->SetStartEndPoint({1, 2, 3}, {4, 2, 3});
  m->m_fLineLength = 1.0f;
  m->Update();
  std::vector<unsigned int> page(m->m_wDLSize);
  m->MakeDisplayListLine(page.data(), nullptr);
  const md::GifTag tag = md::LoadGifTag(&page[8]);
  EXPECT_EQ(tag.prim(), 0x4Au);
  EXPECT_EQ(tag.regsLow(), 0x412u);
  const unsigned int* v = &page[12];
  EXPECT_EQ((std::vector<float>{F(v), F(v + 1), F(v + 2), F(v + 7), F(v + 8), F(v + 9), F(v + 10)}),
            (std::vector<float>{1, 2, 3, 40, 10, 20, 30}));
  LineMesh::Destroy(m);
}

TEST_F(LineMeshTest, FogLineAndItsBlock) {
  LineMesh* m = Make(4);
  m->m_fFogMin = 55.0f;  // complement 200
  m->m_fFogMax = 205.0f; // complement 50
  m->m_fFogNear = 20.0f;
  m->m_fFogFar = -1000.0f;
  m->UpdateFog();
  EXPECT_NEAR(m->m_fFogValueA * 20.0f + m->m_fFogValueB, 200.0f, 1e-3f);
  EXPECT_NEAR(m->m_fFogValueA * -1000.0f + m->m_fFogValueB, 50.0f, 1e-3f);
  m->m_bFog = 1;
  m->m_colorFog = COLOR(1, 2, 3, 0);
  std::vector<unsigned int> page(m->m_wDLSize);
  m->Update();
  m->MakeDisplayListLine(page.data(), nullptr);
  EXPECT_EQ(page[8], 0x030201u);  // FOGCOL
  EXPECT_EQ(page[10], 0x3Du);
  EXPECT_EQ(page[19] & 0x3FF, static_cast<unsigned int>(md::kFog));
  EXPECT_EQ((std::vector<float>{F(&page[20]), F(&page[21]), F(&page[23]), F(&page[27])}),
            (std::vector<float>{50.0f, 200.0f, m->m_fFogValueA, m->m_fFogValueB}));
  EXPECT_EQ(md::LoadGifTag(&page[36]).prim(), 0x6Au);
  // Near = far: a flat fog, nothing divided by zero.
  m->m_fFogFar = m->m_fFogNear;
  m->UpdateFog();
  EXPECT_EQ(m->m_fFogValueA, 0.0f);
  EXPECT_EQ(m->m_fFogValueB, 200.0f);
  LineMesh::Destroy(m);
}

TEST_F(LineMeshTest, ALengthOfZeroDrawsNothing) {
  LineMesh* m = Make(4);
  m->m_fLineLength = 0.0f;
  const unsigned short page = m->GetDLBuffer()->GetPage();
  m->FillDisplayList(nullptr);
  EXPECT_EQ(m->GetDLBuffer()->GetPage(), page);  // nothing written, no flip
  LineMesh::Destroy(m);
}

}  // namespace
