// Numeral frames: the glyph row of every format (with the magnitudes and
// positions the row cannot hold), the float form of ChangeNum, the row's
// layout against the frame position, and the font record.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

#include "stage/union/classes/numeralsurfaceframe.h"
#include "system/surfaceframe_testutil.h"

namespace {

using sprite2d::SpriteTexture;
using sprite2d::Stage2D;
using NSF = NumeralSurfaceFrame;

std::vector<int> Row(int n, SJPOIINT_KIND kind, int p) {
  int row[NSF::kNumObject];
  for (int& c : row) c = -99;  // what is left of it shows
  NSF::AnalyzeNumericalValue(row, n, kind, p);
  std::vector<int> out;
  for (int i = 0; i < NSF::kNumObject; ++i) {
    out.push_back(row[i]);
    if (row[i] == NSF::kEndCode) break;
  }
  return out;
}

// Glyph codes: 10 is the point, 11 the bar (and minus), 14 ends the row.
TEST(NumeralSurfaceFrame, GlyphRowsOfEveryFormat) {
  struct Case {
    int n;
    SJPOIINT_KIND kind;
    int p;
    std::vector<int> row;
  };
  const Case cases[] = {
      {-1234, SJP_OFF, 0, {11, 1, 2, 3, 4, 14}},
      {0, SJP_OFF, 5, {0, 14}},
      {7000000, SJP_OFF, 0, {7, 0, 0, 0, 0, 0, 0, 14}},
      {1234, static_cast<SJPOIINT_KIND>(9), 2, {1, 2, 3, 4, 14}},  // unknown kinds act as OFF
      {5, SJP_COMMA1, 2, {0, 10, 0, 5, 14}},
      {1234, SJP_COMMA1, 2, {1, 2, 10, 3, 4, 14}},
      {0, SJP_COMMA1, 2, {0, 10, 0, 0, 14}},
      {50, SJP_COMMA1, 2, {0, 10, 5, 0, 14}},
      {-123, SJP_COMMA1, 2, {11, 1, 10, 2, 3, 14}},
      {5, SJP_COMMA1, 0, {5, 14}},
      {0, SJP_COMMA1, 0, {0, 10, 14}},
      {0, SJP_COMMA1, 12, {0, 10, 0, 0, 0, 0, 0, 0, 0, 14}},  // at most 7 zeros
      {5, SJP_COMMA1, 7, {0, 10, 0, 0, 0, 0, 0, 0, 5, 14}},
      {5, SJP_COMMA1, 8, {0, 0, 0, 0, 0, 0, 5, 14}},  // no slot for the point
      {5, SJP_COMMA2, 2, {10, 0, 5, 14}},
      {0, SJP_COMMA2, 2, {10, 0, 0, 14}},
      {1234, SJP_COMMA2, 2, {1, 2, 10, 3, 4, 14}},
      {5, SJP_ZEROPADDING, 3, {0, 0, 5, 14}},
      {1234, SJP_ZEROPADDING, 3, {1, 2, 3, 4, 14}},
      {-5, SJP_ZEROPADDING, 3, {11, 0, 0, 5, 14}},
      {0, SJP_ZEROPADDING, 0, {14}},
      {0, SJP_ZEROPADDING, 3, {0, 0, 0, 14}},
      {5, SJP_BAR, 0, {11, 11, 11, 11, 11, 14}},
      {0, SJP_BAR, 0, {11, 14}},
      {40, SJP_BAR, 0, {11, 11, 11, 11, 11, 11, 11, 14}},
      {-3, SJP_BAR, 0, {11, 14}},
      // What the row of ten cannot hold: magnitudes beyond seven digits show
      // as 9,999,999 (|INT_MIN| included), and no row passes nine glyphs.
      {INT_MIN, SJP_OFF, 0, {11, 9, 9, 9, 9, 9, 9, 9, 14}},
      {12345678, SJP_OFF, 0, {9, 9, 9, 9, 9, 9, 9, 14}},
      {-10000000, SJP_COMMA1, 2, {11, 9, 9, 9, 9, 9, 10, 9, 9, 14}},
      {-5, SJP_COMMA1, 7, {11, 10, 0, 0, 0, 0, 0, 0, 5, 14}},  // the leading 0 gives way
      {-5, SJP_COMMA1, 6, {11, 0, 10, 0, 0, 0, 0, 0, 5, 14}},
      {0, SJP_COMMA2, 9, {10, 0, 0, 0, 0, 0, 0, 0, 0, 14}},
      {0, SJP_COMMA2, 100000, {10, 0, 0, 0, 0, 0, 0, 0, 0, 14}},
      {5, SJP_ZEROPADDING, 9, {0, 0, 0, 0, 0, 0, 0, 0, 5, 14}},
      {5, SJP_ZEROPADDING, 12, {0, 0, 0, 0, 0, 0, 0, 0, 5, 14}},  // the digit stays
      {-42, SJP_ZEROPADDING, INT_MAX, {11, 0, 0, 0, 0, 0, 0, 4, 2, 14}},
      {42, SJP_ZEROPADDING, INT_MIN, {4, 2, 14}},
      {42, SJP_COMMA1, INT_MIN, {4, 2, 14}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Row(c.n, c.kind, c.p), c.row) << c.n << " kind " << int{c.kind} << " p " << c.p;
  }
}

class NumeralTest : public ::testing::Test {
 protected:
  NumeralTest() : m_stage(SM_640x448_RGB32_Z24), m_font(sprite2d::FontImage()) {
    m_fontDT.m_fCommaWidth = 4.0f;
    m_fontDT.m_fFontWidth = 8.0f;
    for (int k = 0; k < NSF::kNumGlyphCode; ++k) {
      m_fontDT.m_UV[k] = {8.0f * k, 0.0f, 8.0f * k + (k == NSF::kPoint ? 4.0f : 8.0f), 12.0f};
    }
  }
  NSF* Make(bool keep = true) {
    return NSF::Create(&m_stage.root(), m_font.surface(), 0x20, ALPHA_MUL, &m_fontDT, keep,
                       nullptr, SurfaceFrame::PRI_NORMAL, SurfaceFrame::PP_TAIL);
  }
  // The sprites a draw lays out: (object, glyph code from its u, x).
  struct Glyph {
    int object;
    int code;
    float x;
    bool operator==(const Glyph& o) const {
      return object == o.object && code == o.code && x == o.x;
    }
  };
  std::vector<Glyph> Layout(NSF* f) {
    m_stage.lists().dl().Open();
    m_stage.Fill({&m_stage.root()});
    std::vector<Glyph> out;
    for (int i = 0; i < NSF::kNumObject; ++i) {
      const MultiSurfaceFrame::OBJECTINFO* o = f->GetObjectInfo(i);
      if (o == nullptr || o->m_bEnable == 0) continue;
      out.push_back({i, static_cast<int>(o->m_u0) / 8, o->m_pos.x});
      EXPECT_EQ(o->m_u1, o->m_u0 + (out.back().code == NSF::kPoint ? 3.0f : 7.0f))
          << "exclusive u1 less one";
      EXPECT_EQ(o->m_v1, 11.0f);
    }
    return out;
  }

  Stage2D m_stage;
  SpriteTexture m_font;
  NSF::FontDT m_fontDT;
};

TEST_F(NumeralTest, RowIsLaidOutRightOrLeftOfThePositionAndNoStaleGlyphsStay) {
  NSF* f = Make();
  EXPECT_EQ(f->GetNumObject(), 10u);
  EXPECT_EQ(f->GetSurface(), m_font.surface());
  EXPECT_EQ(f->GetObjectInfo(9)->m_nStatus, 0x20u) << "every glyph shares the status";
  // A new frame shows 0, right justified, from its first draw.
  std::vector<Glyph> g = Layout(f);
  ASSERT_EQ(g.size(), 1u);
  EXPECT_TRUE((g[0] == Glyph{0, 0, -8.0f}));

  EXPECT_EQ(f->ChangeNum(1234, SJP_COMMA1, 2, SJLR_RIGHT), 1);
  g = Layout(f);
  const std::vector<Glyph> right = {{0, 4, -8}, {1, 3, -16}, {2, 10, -20}, {3, 2, -28}, {4, 1, -36}};
  EXPECT_TRUE(g == right);
  f->ChangeNum(1234, SJP_MAX, -1, SJLR_LEFT);  // keeps the point at 2
  g = Layout(f);
  const std::vector<Glyph> left = {{0, 1, 0}, {1, 2, 8}, {2, 10, 16}, {3, 3, 20}, {4, 4, 28}};
  EXPECT_TRUE(g == left);
  // A shorter number disables the objects past its row.
  f->ChangeNum(7, SJP_OFF, -1, SJLR_MAX);
  g = Layout(f);
  ASSERT_EQ(g.size(), 1u);
  EXPECT_TRUE((g[0] == Glyph{0, 7, 0})) << "still left justified";
  // The row is rebuilt only when asked: a moved slot stays where it was put.
  POINT3D moved(50.0f, 0.0f, 0.0f);
  f->SetPosition(0, &moved);
  g = Layout(f);
  EXPECT_EQ(g[0].x, 50.0f);
  EXPECT_EQ(f->m_bFontParameterUpdate, 0);
  NSF::Destroy(f);
}

TEST_F(NumeralTest, ChangeNumKeepsSettingsForTheSentinelsAndConvertsFloatsSafely) {
  NSF* f = Make();
  f->ChangeNum(5, SJP_ZEROPADDING, 4, SJLR_LEFT);
  f->ChangeNum(42, SJP_MAX, -1, SJLR_MAX);
  EXPECT_EQ(f->m_nNumber, 42);
  EXPECT_EQ(f->m_nPointFlg, SJP_ZEROPADDING);
  EXPECT_EQ(f->m_nPointPos, 4);
  EXPECT_EQ(f->m_nLR, SJLR_LEFT);

  struct Case {
    float value;
    int p;
    int n;
  };
  const Case cases[] = {
      {1.26f, 1, 12},           // 12.6 + 0.05, truncated: shows 1.2
      {2.5f, 0, 2},             // no point
      {2.5f, -3, 2},            // a negative position counts as 0
      {-1.26f, 1, -12},         // (-126 + 0.5) / 10 truncates toward zero
      {3.14159f, 3, 3141},      // 31415.9 + 0.05
      {1e30f, 2, INT_MAX},      // beyond int: the largest int (shown as 9,999,999)
      {-1e30f, 2, INT_MIN},
      {std::nanf(""), 2, 0},
      {1.0f, 1000000, INT_MAX},  // an endless factor stops at infinity
      {0.0f, 1000000, 0},        // 0 x infinity is NaN: 0
  };
  for (const Case& c : cases) {
    EXPECT_EQ(f->ChangeNum(c.value, c.p, SJLR_MAX), 1);
    EXPECT_EQ(f->m_nNumber, c.n) << c.value << " p " << c.p;
    EXPECT_EQ(f->m_nPointFlg, SJP_COMMA1);
    EXPECT_EQ(f->m_nLR, SJLR_LEFT);
  }
  f->ChangeNum(1.26f, 1, SJLR_LEFT);
  std::vector<Glyph> g = Layout(f);
  const std::vector<Glyph> shown = {{0, 1, 0}, {1, 10, 8}, {2, 2, 12}};
  EXPECT_TRUE(g == shown) << "1.2";
  f->ChangeNum(2.5f, 0, SJLR_LEFT);
  g = Layout(f);
  ASSERT_EQ(g.size(), 1u);
  EXPECT_EQ(g[0].code, 2);
  NSF::Destroy(f);
}

TEST_F(NumeralTest, FontRecordIsCopiedOrSharedAndTheCopyIsFreedWithTheFrame) {
  const std::size_t before = Heap::InUse();
  NSF* own = Make(true);
  EXPECT_NE(own->m_pFontDT, &m_fontDT);
  EXPECT_EQ(own->m_bKeepMemoryFontDT, 1);
  EXPECT_EQ(own->m_pFontDT->m_UV[3].m_u0, 24.0f);
  m_fontDT.m_fFontWidth = 100.0f;  // the copy does not follow
  own->ChangeNum(11, SJP_OFF, 0, SJLR_LEFT);
  EXPECT_EQ(Layout(own).back().x, 8.0f);
  NSF* shared = Make(false);
  EXPECT_EQ(shared->m_pFontDT, &m_fontDT);
  EXPECT_EQ(shared->m_bKeepMemoryFontDT, 0);
  // Destroyed with its parent's subtree, the copying frame still frees its
  // font: everything goes back.
  SurfaceFrame* parent = SurfaceFrame::Create(&m_stage.root(), nullptr, SurfaceFrame::PRI_LOW,
                                              SurfaceFrame::PP_TAIL);
  NSF::Create(&m_stage.root(), m_font.surface(), 0, ALPHA_MUL, &m_fontDT, true, parent,
              SurfaceFrame::PRI_NORMAL, SurfaceFrame::PP_TAIL);
  SurfaceFrame::Destroy(parent);
  NSF::Destroy(shared);
  NSF::Destroy(own);
  EXPECT_EQ(Heap::InUse(), before);
  // A missing font lays out nothing, and draws nothing wrong.
  NSF* none = NSF::Create(&m_stage.root(), m_font.surface(), 0, ALPHA_MUL, nullptr, true, nullptr,
                          SurfaceFrame::PRI_NORMAL, SurfaceFrame::PP_TAIL);
  EXPECT_TRUE(Layout(none).empty());
  NSF::Destroy(none);
}

TEST_F(NumeralTest, DigitsDrawFromTheirGlyphCells) {
  NSF* f = Make();
  f->ChangeNum(-3, SJP_OFF, 0, SJLR_LEFT);
  f->SetNumeralPosition(100.0f, 60.0f, 0.0f);
  const platform::gs::Picture pic = m_stage.Draw({&m_stage.root()});
  // "-" then "3", each 8 x 12 from (100, 60): the glyph bitmaps sit at
  // (1, 2) in their cells; alpha 0 around them is not drawn (status 0x20).
  for (int y = 0; y < 7; ++y) {
    for (int x = 0; x < 5; ++x) {
      const bool minus = sprite2d::GlyphPixel(11, x, y), three = sprite2d::GlyphPixel(3, x, y);
      EXPECT_EQ(sprite2d::Pixel(pic, 101 + x, 62 + y).r, minus ? 255 : 0) << x << "," << y;
      EXPECT_EQ(sprite2d::Pixel(pic, 109 + x, 62 + y).r, three ? 255 : 0) << x << "," << y;
    }
  }
  NSF::Destroy(f);
}

}  // namespace
