// One test layout of every 2D kind, authored for 640 x 448 and drawn on the
// chip in a 640 x 448 and a 512 x 224 mode: sprites (plain, scaled,
// rotated both ways, mirrored, bilinear), a multi-sprite frame, boxes,
// lines, triangles, circles, fans and a ring, numerals in each format, and
// shaded sprites, over a shaded background. Key pixels are checked against
// values worked out by hand, the rest against golden pictures in
// tests/data/2d (ENGINE_UPDATE_GOLDEN=1 rewrites them after a deliberate
// change).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "golden.h"
#include "multisurfaceframe.h"
#include "primsurfaceframe.h"
#include "stage/union/classes/numeralsurfaceframe.h"
#include "stage/union/classes/vertexcolorsurfaceframe.h"
#include "surfaceframe_testutil.h"

namespace {

using sprite2d::Pixel;
using sprite2d::Rgba;
using sprite2d::SpriteTexture;
using sprite2d::Stage2D;
using SF = SurfaceFrame;

class Layout {
 public:
  explicit Layout(Stage2D& stage)
      : m_stage(stage),
        m_grad(sprite2d::GradientImage("grad", 64, 32)),
        m_font(sprite2d::FontImage()) {
    Camera* cam = &stage.root();
    // The glyphs are drawn twice their size, so they advance twice as far.
    m_font_dt.m_fCommaWidth = 8.0f;
    m_font_dt.m_fFontWidth = 16.0f;
    for (int k = 0; k < NumeralSurfaceFrame::kNumGlyphCode; ++k) {
      m_font_dt.m_UV[k] = {8.0f * k, 0.0f, 8.0f * k + (k == 10 ? 4.0f : 8.0f), 12.0f};
    }

    // The background, drawn first (highest priority): a shaded four-corner
    // box over the whole layout.
    PrimSurfaceFrame* bg = PrimSurfaceFrame::Create(1, cam, nullptr, SF::PRI_HIGH, SF::PP_TAIL);
    bg->DrawFillTransformBox(0, 0, 0, 10, 20, 60, 128, 639, 0, 40, 10, 70, 128, 0, 447, 0, 50, 40,
                             128, 639, 447, 30, 30, 30, 128);

    // Sprites along the top.
    Sprite(20, 20, [](SF*) {});
    Sprite(100, 20, [](SF* f) { f->s = POINT3D(2.0f, 1.5f, 1.0f); });
    Sprite(300, 45, [](SF* f) {
      f->m_center = POINT2D(32.0f, 16.0f);
      f->r.z = 0.5f;
    });
    Sprite(400, 45, [](SF* f) {
      f->m_center = POINT2D(32.0f, 16.0f);
      f->r.z = -0.5f;
    });
    Sprite(460, 20, [](SF* f) { f->m_nStatus = SF::kMirrorU | SF::kMirrorV; });
    Sprite(540, 10, [](SF* f) {
      f->u0 = 8;
      f->v0 = 8;
      f->u1 = 23;
      f->v1 = 23;
      f->s = POINT3D(5.0f, 4.0f, 1.0f);
      f->m_nStatus = SF::kBilinear;
    });
    Sprite(20, 60, [](SF* f) {
      f->m_color = COLOR(128, 64, 128, 64);  // half the green, half transparent
      f->m_nAlphaMode = ALPHA_MUL;
    });

    // A multi-sprite frame: eight tiles of the texture in a row, each with
    // its own colour, alpha, scale and turn.
    MultiSurfaceFrame* m =
        MultiSurfaceFrame::Create(8, cam, nullptr, SF::PRI_NORMAL, SF::PP_TAIL);
    m->SetSurface(m_grad.surface());
    m->CreateObjectAll();
    m->t = POINT3D(20.0f, 110.0f, 0.0f);
    for (int i = 0; i < 8; ++i) {
      const POINT3D pos(static_cast<float>(i * 40), 0.0f, 0.0f);
      m->SetPosition(i, &pos);
      m->SetUV(i, static_cast<float>(i * 8), 0, static_cast<float>(i * 8 + 15), 15);
      POINT2D centre(8.0f, 8.0f);
      m->SetCenter(i, &centre);
      POINT2D scale(1.0f + 0.25f * static_cast<float>(i % 3), 1.0f + 0.25f * static_cast<float>(i % 2));
      m->SetScale(i, &scale);
      m->SetRotZ(i, 0.3f * static_cast<float>(i % 4));
      m->SetColor(i, static_cast<unsigned char>(128 - i * 10), 128, static_cast<unsigned char>(64 + i * 8));
      m->SetAlpha(i, static_cast<unsigned char>(128 - i * 8));
    }

    // Primitives.
    PrimSurfaceFrame* p = PrimSurfaceFrame::Create(20, cam, nullptr, SF::PRI_NORMAL, SF::PP_TAIL);
    p->DrawFillBox(0, 20, 150, 79, 189, 230, 60, 40, 128);
    p->DrawBox(1, 90, 150, 149, 189, 250, 250, 250, 128);
    p->DrawFillBox(2, 60, 170, 119, 209, 40, 200, 60, 64);  // half transparent over both
    SetLine(p, 3, 160, 150, 229, 209);
    SetTriangle(p, 4, PT_TRIANGLE, 240, 209, 270, 150, 300, 209);
    SetTriangle(p, 5, PT_FILLTRIANGLE, 310, 209, 340, 150, 370, 209);
    SetCircle(p, 6, PT_CIRCLE, 410, 180, 28, 28, 24);
    SetCircle(p, 7, PT_FILLCIRCLE, 480, 180, 28, 22, 20);
    SetFan(p, 8, PT_FILLFAN, 550, 190, 35, 35, 12, -1.5707964f, 1.0f);
    SetFan(p, 9, PT_FILLFAN2, 610, 190, 15, 15, 10, -3.1415927f, 0.0f);
    for (int i = 0; i < 8; ++i) SetPoint(p, 12 + i, 20 + i * 4, 220);
    PrimSurfaceFrame::OBJECTTABLE* tb = p->GetOT(11);
    tb->m_nType = PT_TRANSFORMBOX;
    const int16_t tx[4] = {60, 120, 50, 130}, ty[4] = {215, 222, 245, 238};
    for (int e = 0; e < 4; ++e) tb->m_VtxElm[e].xyrgba = {tx[e], ty[e], 255, 255, 0, 128};

    // Numerals in every format, doubled in size: right justified at x 300,
    // left justified at x 340.
    struct Num {
      int n;
      SJPOIINT_KIND kind;
      int p;
    };
    const Num nums[] = {{-1234, SJP_OFF, 0}, {1234, SJP_COMMA1, 2}, {5, SJP_COMMA2, 2},
                        {5, SJP_ZEROPADDING, 3}, {5, SJP_BAR, 0}, {INT32_MIN, SJP_OFF, 0}};
    for (int i = 0; i < 6; ++i) {
      for (int lr = 0; lr < 2; ++lr) {
        NumeralSurfaceFrame* f = NumeralSurfaceFrame::Create(
            cam, m_font.surface(), SF::kAlphaTest, ALPHA_MUL, &m_font_dt, true, nullptr,
            SF::PRI_LOW, SF::PP_TAIL);
        POINT2D twice(2.0f, 2.0f);
        f->SetScaleAll(&twice);
        f->ChangeNum(nums[i].n, nums[i].kind, nums[i].p, lr == 0 ? SJLR_RIGHT : SJLR_LEFT);
        f->SetNumeralPosition(lr == 0 ? 300.0f : 340.0f, 262.0f + 30.0f * static_cast<float>(i), 0.0f);
      }
    }
    // ChangeNum with a float: 3.14159 at two places shows 3.14.
    NumeralSurfaceFrame* pi = NumeralSurfaceFrame::Create(
        cam, m_font.surface(), SF::kAlphaTest, ALPHA_MUL, &m_font_dt, true, nullptr, SF::PRI_LOW,
        SF::PP_TAIL);
    POINT2D twice(2.0f, 2.0f);
    pi->SetScaleAll(&twice);
    pi->ChangeNum(3.14159f, 2, SJLR_LEFT);
    pi->SetNumeralPosition(20.0f, 262.0f, 0.0f);

    // Shaded sprites: a colour per corner, and an alpha ramp turned a little.
    VertexColorSurfaceFrame* v1 = VertexColorSurfaceFrame::Create(cam, nullptr, SF::PRI_LOW, SF::PP_TAIL);
    v1->SetSurface(m_grad.surface());
    v1->t = POINT3D(460.0f, 270.0f, 0.0f);
    v1->s = POINT3D(2.0f, 2.0f, 1.0f);
    v1->m_acolor[0] = COLOR(255, 40, 40, 128);
    v1->m_acolor[1] = COLOR(40, 255, 40, 128);
    v1->m_acolor[2] = COLOR(40, 40, 255, 128);
    v1->m_acolor[3] = COLOR(255, 255, 255, 128);
    VertexColorSurfaceFrame* v2 = VertexColorSurfaceFrame::Create(cam, nullptr, SF::PRI_LOW, SF::PP_TAIL);
    v2->SetSurface(m_grad.surface());
    v2->t = POINT3D(520.0f, 400.0f, 0.0f);
    v2->s = POINT3D(1.5f, 1.5f, 1.0f);
    v2->m_center = POINT2D(32.0f, 16.0f);
    v2->r.z = -0.3f;
    v2->m_nStatus = SF::kSourceAlpha;
    v2->m_acolor[0] = v2->m_acolor[2] = COLOR(255, 255, 255, 0);
    v2->m_acolor[1] = v2->m_acolor[3] = COLOR(255, 255, 255, 128);
  }

  ~Layout() {
    // The whole tree under the root goes; the textures after it.
    while (SF::GetRoot()->m_lpChild != nullptr) SF::Destroy(SF::GetRoot()->m_lpChild);
  }
  Layout(const Layout&) = delete;
  Layout& operator=(const Layout&) = delete;

 private:
  template <class F>
  void Sprite(float x, float y, F setup) {
    SF* f = SF::Create(&m_stage.root(), nullptr, SF::PRI_NORMAL, SF::PP_TAIL);
    f->SetSurface(m_grad.surface());
    f->t = POINT3D(x, y, 0.0f);
    setup(f);
  }
  static void SetLine(PrimSurfaceFrame* p, int id, int x0, int y0, int x1, int y1) {
    PrimSurfaceFrame::OBJECTTABLE* ot = p->GetOT(id);
    ot->m_nType = PT_LINE;
    ot->m_VtxElm[0].xyrgba = {static_cast<int16_t>(x0), static_cast<int16_t>(y0), 255, 255, 255, 128};
    ot->m_VtxElm[1].xyrgba = {static_cast<int16_t>(x1), static_cast<int16_t>(y1), 255, 60, 60, 128};
  }
  static void SetTriangle(PrimSurfaceFrame* p, int id, PRIMTYPE type, int x0, int y0, int x1,
                          int y1, int x2, int y2) {
    PrimSurfaceFrame::OBJECTTABLE* ot = p->GetOT(id);
    ot->m_nType = type;
    ot->m_VtxElm[0].xyrgba = {static_cast<int16_t>(x0), static_cast<int16_t>(y0), 255, 0, 0, 128};
    ot->m_VtxElm[1].xyrgba = {static_cast<int16_t>(x1), static_cast<int16_t>(y1), 0, 255, 0, 128};
    ot->m_VtxElm[2].xyrgba = {static_cast<int16_t>(x2), static_cast<int16_t>(y2), 0, 0, 255, 128};
  }
  static void SetCircle(PrimSurfaceFrame* p, int id, PRIMTYPE type, int x, int y, int rx, int ry,
                        int n) {
    PrimSurfaceFrame::OBJECTTABLE* ot = p->GetOT(id);
    ot->m_nType = type;
    ot->m_VtxElm[0].xyrgba = {static_cast<int16_t>(x), static_cast<int16_t>(y), 120, 220, 255, 128};
    ot->m_VtxElm[1].circle = {static_cast<int16_t>(rx), static_cast<int16_t>(ry), static_cast<uint16_t>(n)};
  }
  static void SetFan(PrimSurfaceFrame* p, int id, PRIMTYPE type, int x, int y, int r1, int r2,
                     int n, float a0, float a1) {
    PrimSurfaceFrame::OBJECTTABLE* ot = p->GetOT(id);
    ot->m_nType = type;
    ot->m_VtxElm[0].xyrgba = {static_cast<int16_t>(x), static_cast<int16_t>(y), 255, 200, 0, 128};
    ot->m_VtxElm[1].circle = {static_cast<int16_t>(r1), static_cast<int16_t>(r1), static_cast<uint16_t>(n)};
    ot->m_VtxElm[2].xyrgba = {static_cast<int16_t>(r2 * 2), static_cast<int16_t>(r2 * 2), 255, 0, 120, 32};
    ot->m_VtxElm[3].angle = {a0, a1};
  }
  static void SetPoint(PrimSurfaceFrame* p, int id, int x, int y) {
    PrimSurfaceFrame::OBJECTTABLE* ot = p->GetOT(id);
    ot->m_nType = PT_POINT;
    ot->m_VtxElm[0].xyrgba = {static_cast<int16_t>(x), static_cast<int16_t>(y), 255, 255, 255, 128};
  }

  Stage2D& m_stage;
  SpriteTexture m_grad;
  SpriteTexture m_font;
  NumeralSurfaceFrame::FontDT m_font_dt{};
};

TEST(Sprite2DGolden, LayoutIn640x448) {
  Stage2D stage(SM_640x448_RGB32_Z24);
  platform::gs::Picture pic;
  {
    Layout layout(stage);
    pic = stage.Draw({&stage.root()});
  }
  ASSERT_EQ(pic.width, 640);
  ASSERT_EQ(pic.height, 448);
  // The plain sprite at (20, 20): texel (x, y) = (4x, 8y, 64) one for one.
  EXPECT_EQ(Pixel(pic, 20, 20), (Rgba{0, 0, 64, 0}));
  EXPECT_EQ(Pixel(pic, 20 + 63, 20 + 31), (Rgba{252, 248, 64, 0}));
  // Scaled 2 x 1.5 at (100, 20): pixel (100 + 2i, 20 + 1.5j) shows texel (i, j).
  EXPECT_EQ(Pixel(pic, 100 + 20, 20 + 15), (Rgba{40, 80, 64, 0}));
  // Mirrored both ways at (460, 20): the first pixel shows the last texel.
  EXPECT_EQ(Pixel(pic, 460, 20), (Rgba{252, 248, 64, 0}));
  // The filled box in (230, 60, 40); the half-transparent green box over
  // it: (Cs - Cd) x 64 / 128 + Cd, floored.
  EXPECT_EQ(Pixel(pic, 30, 160), (Rgba{230, 60, 40, 0}));
  EXPECT_EQ(Pixel(pic, 70, 180), (Rgba{135, 130, 50, 0}));
  // The outline box's corner, and its inside shows the background.
  EXPECT_EQ(Pixel(pic, 90, 150), (Rgba{250, 250, 250, 0}));
  // A row of points, one pixel each.
  EXPECT_EQ(Pixel(pic, 24, 220), (Rgba{255, 255, 255, 0}));
  // The filled circle's centre.
  EXPECT_EQ(Pixel(pic, 480, 180), (Rgba{120, 220, 255, 0}));
  // The "-" of -1234 right justified at 300, twice the size: its bar is
  // bitmap row 3 at (1, 2) in the cell, so rows 10 and 11 and columns 2 to
  // 11 of the doubled cell.
  const int minusLeft = 300 - 5 * 16;  // five glyphs of 16
  EXPECT_EQ(Pixel(pic, minusLeft + 2, 262 + 10), (Rgba{255, 230, 120, 0}));
  EXPECT_EQ(Pixel(pic, minusLeft + 11, 262 + 11), (Rgba{255, 230, 120, 0}));
  EXPECT_NE(Pixel(pic, minusLeft + 2, 262 + 9), (Rgba{255, 230, 120, 0}));
  EXPECT_TRUE(golden::MatchesPicture(pic, "2d/layout_640x448.png"));
}

TEST(Sprite2DGolden, LayoutIn512x224) {
  Stage2D stage(SM_512x224_RGB32_Z24);
  platform::gs::Picture pic;
  {
    Layout layout(stage);
    pic = stage.Draw({&stage.root()});
  }
  ASSERT_EQ(pic.width, 512);
  ASSERT_EQ(pic.height, 224);
  // The plain sprite at layout (20, 20) lands at (16, 10) and covers 0.8 x
  // 0.5 of its texels: pixel (16 + i, 10 + j) shows texel (trunc((i +
  // 0.5) / 0.8), trunc((j + 0.5) / 0.5)).
  EXPECT_EQ(Pixel(pic, 16, 10), (Rgba{0, 8, 64, 0}));
  EXPECT_EQ(Pixel(pic, 16 + 10, 10 + 5), (Rgba{52, 88, 64, 0}));
  // The filled box: layout x 20..80 -> 16..64, y 150..190 -> 75..95.
  EXPECT_EQ(Pixel(pic, 16, 75), (Rgba{230, 60, 40, 0}));
  EXPECT_EQ(Pixel(pic, 47, 94), (Rgba{230, 60, 40, 0}));
  EXPECT_EQ(Pixel(pic, 480 * 4 / 5, 90), (Rgba{120, 220, 255, 0}));
  EXPECT_TRUE(golden::MatchesPicture(pic, "2d/layout_512x224.png"));
}

}  // namespace
