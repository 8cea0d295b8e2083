// Fades: the fade table's timing and slots, the mono fade and the cross
// fade drawn on the chip (goldens of the half-way frames), the cross fade's
// bands against the palette cache behind its texture area, and cached
// textures drawn after a cross fade.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "camera.h"
#include "crossfade.h"
#include "fades_testutil.h"
#include "filterinterface.h"
#include "golden.h"
#include "monofade.h"

namespace {

using namespace fadetest;

TEST(FadeTable, SlotsAreTakenFirstFreeAndIdsAreChecked) {
  Screen screen(SM_640x224_RGB32_Z24);
  Camera cam;
  for (int i = 0; i < 16; ++i) EXPECT_EQ(CreateMonoFade(&cam, 0, 0, 640, 448), i);
  EXPECT_EQ(CreateMonoFade(&cam, 0, 0, 640, 448), -1) << "a full table";
  EXPECT_EQ(CreateCrossFade(&cam, 0, 0, 640, 448), -1);
  EXPECT_EQ(GetNumFade(), 16u);
  EXPECT_TRUE(DestroyFade(3));
  EXPECT_FALSE(DestroyFade(3));
  EXPECT_EQ(GetFadeAlpha(3), 255) << "a destroyed fade";
  EXPECT_FALSE(IsExistFade(3));
  EXPECT_EQ(CreateMonoFade(&cam, 0, 0, 640, 448), 3);
  EXPECT_EQ(GetFadeInfo(3)->m_nFadeType, FADETYPE_MONO);
  EXPECT_EQ(GetFadeInfo(3)->m_nAlpha, 0);

  // Ids that no create function returned are refused, never followed.
  for (int id : {-1, 16, 1000, std::numeric_limits<int>::min()}) {
    EXPECT_FALSE(IsExistFade(id));
    EXPECT_FALSE(IsExecFade(id));
    EXPECT_FALSE(SetFade(id, 0, 128, 10));
    EXPECT_FALSE(SetFadeSec(id, 0, 128, 1.0f));
    EXPECT_FALSE(StopFade(id));
    EXPECT_FALSE(SetFadeColor(id, 1, 2, 3));
    EXPECT_FALSE(SetFadeAlpha(id, 9));
    EXPECT_FALSE(StoreFadeImage(id));
    EXPECT_FALSE(DestroyFade(id));
    EXPECT_EQ(GetFadeAlpha(id), 255);
  }
  EXPECT_FALSE(StoreFadeImage(0)) << "a mono fade stores no picture";
  DestroyFadeAll();
  EXPECT_EQ(GetNumFade(), 0u);
  EXPECT_EQ(CreateCrossFade(&cam, 0, 0, 640, 448), 0);
  EXPECT_EQ(GetFadeInfo(0)->m_nFadeType, FADETYPE_CROSS);
}

TEST(FadeTable, AlphaFollowsTheFrameCount) {
  Screen screen(SM_640x224_RGB32_Z24);
  Camera cam;
  const int id = CreateMonoFade(&cam, 0, 0, 640, 448);
  unsigned int* dl = GetDL()->GetCurrentPtr();
  // A fade created but never set is not drawn.
  EXPECT_EQ(ExecFade(dl, &cam), dl);
  EXPECT_EQ(GetFadeAlpha(id), 0);

  // One second is 30 frames: start alpha on the first call, end alpha on
  // the 31st, and it stays there. Alpha k = 255 + trunc(-8.5 x (31 - k)).
  ASSERT_TRUE(SetFadeSec(id, 0, 255, 1.0f));
  EXPECT_EQ(GetFadeInfo(id)->m_nCount, 30u);
  EXPECT_TRUE(IsExecFade(id));
  std::vector<int> got, want;
  for (int k = 1; k <= 33; ++k) {
    ExecFade(dl, &cam);
    got.push_back(GetFadeAlpha(id));
    want.push_back(k >= 31 ? 255 : 255 + static_cast<int>(std::trunc(-8.5 * (31 - k))));
    if (k == 30) {
      EXPECT_TRUE(IsExecFade(id));
    }
  }
  EXPECT_EQ(got, want);
  EXPECT_EQ((std::vector<int>{got[0], got[1], got[2], got[3]}), (std::vector<int>{0, 9, 17, 26}));
  EXPECT_FALSE(IsExecFade(id)) << "stopped at the end";

  // Zero frames: the end alpha on the next frame, then stopped.
  ASSERT_TRUE(SetFade(id, 200, 40, 0));
  EXPECT_EQ(GetFadeAlpha(id), 255) << "the alpha changes only at the next ExecFade";
  ExecFade(dl, &cam);
  EXPECT_EQ(GetFadeAlpha(id), 40);
  EXPECT_FALSE(IsExecFade(id));

  // A fade of another camera is not advanced.
  Camera other;
  ASSERT_TRUE(SetFade(id, 0, 100, 4));
  ExecFade(dl, &other);
  EXPECT_EQ(GetFadeAlpha(id), 40);
  ExecFade(dl, &cam);
  EXPECT_EQ(GetFadeAlpha(id), 0);
  ExecFade(dl, &cam);
  EXPECT_EQ(GetFadeAlpha(id), 25);

  // Stop keeps the current alpha; SetFadeAlpha stops at the given one.
  ASSERT_TRUE(StopFade(id));
  ExecFade(dl, &cam);
  EXPECT_EQ(GetFadeAlpha(id), 25);
  ASSERT_TRUE(SetFade(id, 0, 100, 4));
  ASSERT_TRUE(SetFadeAlpha(id, 77));
  EXPECT_FALSE(IsExecFade(id));
  ExecFade(dl, &cam);
  EXPECT_EQ(GetFadeAlpha(id), 77);
}

TEST(FadeTable, DurationsThatAreNoFrameCountAreClamped) {
  Screen screen(SM_640x224_RGB32_Z24);
  Camera cam;
  const int id = CreateMonoFade(&cam, 0, 0, 640, 448);
  struct Case {
    float sec;
    uint32_t frames;
  };
  const Case cases[] = {{0.5f, 15},
                        {0.04f, 1},
                        {0.0f, 0},
                        {-2.0f, 0},
                        {std::numeric_limits<float>::quiet_NaN(), 0},
                        {std::numeric_limits<float>::infinity(), 0xFFFFFFFFu},
                        {1e30f, 0xFFFFFFFFu}};
  for (const Case& c : cases) {
    ASSERT_TRUE(SetFadeSec(id, 0, 128, c.sec));
    EXPECT_EQ(GetFadeInfo(id)->m_nCount, c.frames) << c.sec;
  }
  // The longest fade still starts at its start alpha.
  ExecFade(GetDL()->GetCurrentPtr(), &cam);
  EXPECT_EQ(GetFadeAlpha(id), 0);
}

TEST(FadeTable, FilterTableIsPolledButNeverDraws) {
  gfxtest::Lists lists;
  InitFilter(8, 640, 224, 2);
  EXPECT_EQ(GetMaxFilterNum(), 8u);
  EXPECT_FALSE(IsEnableFilter());
  EnableFilter(true);
  Camera cam;
  unsigned int* before = GetDL()->GetCurrentPtr();
  ExecFilter(&cam);
  EXPECT_EQ(GetDL()->GetCurrentPtr(), before);
  for (int id : {-1, 0, 7, 8}) {
    EXPECT_FALSE(IsExistFilter(id));
    EXPECT_FALSE(DestroyFilter(id));
  }
  ExitFilter();
  EXPECT_EQ(GetMaxFilterNum(), 0u);
  EXPECT_FALSE(IsEnableFilter());
  ExecFilter(&cam);
}

// Band geometry: bands are whole rows of video-memory pages inside the
// texture area, so the area behind it (the palette cache) is never
// reached; the image buffer holds every band with its header.
TEST(CrossFadeBands, FitWholePageRowsOfTheTextureArea) {
  struct Case {
    SCREENMODE mode;
    unsigned short w, h;      // layout rectangle
    unsigned int area;        // texture area words
    unsigned int texWidth, rows, bands, bufSize;
  };
  // 640 x 224 x 32 bits: 0x1FFFC words are 63 pages, 10 pages a row: 6
  // rows of 32 lines = 192 (the bytes alone would allow 204 lines, 7 rows
  // = 70 pages, past the 64-page cache). 16-bit pages are 64 lines high:
  // 384. A 100-pixel band is 128 wide (2 pages): 31 rows = 992 lines.
  const Case cases[] = {
      {SM_640x224_RGB32_Z24, 640, 448, 0x20000, 640, 192, 2, 2 * 32 + 640 * 224 * 4},
      {SM_640x224_RGB16_Z16, 640, 448, 0x20000, 640, 384, 1, 32 + 640 * 224 * 2},
      {SM_640x448_RGB32_Z24, 640, 448, 0x20000, 640, 192, 3, 3 * 32 + 640 * 448 * 4},
      {SM_640x448_RGB32_Z24, 100, 300, 0x20000, 128, 992, 1, 32 + 100 * 300 * 4},
      {SM_640x224_RGB32_Z24, 640, 448, 0x8000, 640, 32, 7, 7 * 32 + 640 * 224 * 4},
      // 5 x 3 pixels of 16 bits: 30 bytes a band, padded to 32.
      {SM_640x448_RGB16_Z16, 5, 3, 0x20000, 64, 1024, 1, 32 + 32},
  };
  for (const Case& c : cases) {
    Screen screen(c.mode);
    CrossFade f(0, 0, c.w, c.h, static_cast<unsigned char>(systemMetrics.m_nMetrics[2]), 0x69000,
                c.area);
    SCOPED_TRACE(testing::Message() << "mode " << int{c.mode} << " " << c.w << "x" << c.h);
    EXPECT_EQ(f.GetTexWidth(), c.texWidth);
    EXPECT_EQ(f.GetTexHeight(), c.rows);
    EXPECT_EQ(f.GetNumBand(), c.bands);
    EXPECT_EQ(f.GetImageBufSize(), c.bufSize);
    const unsigned int pageHeight = systemMetrics.m_nMetrics[2] == 0 ? 32 : 64;
    const unsigned int bandPages = (c.rows + pageHeight - 1) / pageHeight * (c.texWidth / 64);
    EXPECT_LE(bandPages * 0x800, c.area) << "a band stays inside the texture area";
  }
}

// The cross fade's strip corners with a rotation: a quarter turn about the
// rectangle's centre in a 640 x 448 mode (aspect 1). The band (0, 0) to
// (64, 32) with centre (32, 16): the corner (x, y) goes to (cx - (y - cy),
// cy + (x - cx)), all in 12.4 units, then lowered by 8.
TEST(CrossFadeBands, CornersTurnAboutTheCentre) {
  Screen screen(SM_640x448_RGB32_Z24);
  CrossFade f(0, 0, 64, 32, 0, 0x69000, 0x20000);
  f.SetAngle(1.5707964f);
  f.StoreImage(GraphSetting::GetDB(), 0);
  ASSERT_TRUE(f.IsStored());
  unsigned int* end = f.FillDisplayList(GetDL()->GetCurrentPtr(), 64);
  std::vector<gfxtest::Qword> q = gfxtest::ReadQwords(GetDL()->GetCurrentPtr(), end);
  // Find the strip's GIF tag (PRIM 0x154) and read its four XYZ2.
  std::vector<std::pair<int, int>> xy;
  for (std::size_t i = 0; i + 12 < q.size(); ++i) {
    if (((q[i].lo >> 47) & 0x7FF) == 0x154 && ((q[i].lo >> 46) & 1)) {
      for (int v = 0; v < 4; ++v) {
        const gfxtest::Qword& p = q[i + 1 + v * 3 + 2];
        xy.emplace_back(static_cast<int>(p.lo & 0xFFFF), static_cast<int>((p.lo >> 32) & 0xFFFF));
      }
      break;
    }
  }
  ASSERT_EQ(xy.size(), 4u);
  const int ox = 2048 - 320, oy = 2048 - 224;
  const int cx = (32 + ox) * 16, cy = (16 + oy) * 16;
  const int xs[2] = {ox * 16, (ox + 64) * 16};
  const int ys[2] = {oy * 16, (oy + 32) * 16 + 8};
  for (int v = 0; v < 4; ++v) {
    const int x = xs[v & 1], y = ys[v >> 1];
    EXPECT_NEAR(xy[v].first, cx - (y - cy) - 8, 1) << "corner " << v;
    EXPECT_NEAR(xy[v].second, cy + (x - cx) - 8, 1) << "corner " << v;
  }
}

// A fade to a colour at its half-way frame: alpha 64 of 128 over scene A.
TEST(FadePicture, MonoFadeHalfWay) {
  Screen screen(SM_640x224_RGB32_Z24);
  Camera cam, other;
  const int id = CreateMonoFade(&cam, 0, 0, 640, 448);
  const int unused = CreateMonoFade(&other, 0, 0, 640, 448);
  ASSERT_TRUE(SetFadeColor(id, 32, 0, 64));
  ASSERT_TRUE(SetFadeAlpha(unused, 128));
  ASSERT_TRUE(SetFadeSec(id, 0, 128, 1.0f));
  for (int frame = 1; frame <= 16; ++frame) {
    screen.Frame([&] {
      DrawSceneA();
      GetDL()->SetCurrentPtr(ExecFade(GetDL()->GetCurrentPtr(), &cam));
    });
  }
  // Frame 16 has 15 frames left: 128 - 4.2666 x 15 = 64.
  ASSERT_EQ(GetFadeAlpha(id), 64);
  gs::Picture pic = screen.Drawn();
  ASSERT_EQ(pic.width, 640);
  ASSERT_EQ(pic.height, 224);
  const Rgb colour{32, 0, 64};
  for (int x : {0, 79, 80, 200, 330, 420, 479, 560, 639}) {
    for (int y : {0, 100, 223}) {
      EXPECT_EQ(At(pic, x, y), Blend(colour, SceneA(x, y), 64)) << x << "," << y;
    }
  }
  // Worked by hand: white 250 and the colour, (32 - 250) x 64 >> 7 = -109,
  // + 250 = 141; (0 - 250) x 64 >> 7 = -125 -> 125; (64 - 250) / 2 = -93 -> 157.
  EXPECT_EQ(At(pic, 10, 10), (Rgb{141, 125, 157}));
  EXPECT_TRUE(golden::MatchesPicture(pic, "fades/monofade_half.png"));
}

// A cross fade from scene A to scene B at its half-way frame, on a 640 x
// 224 screen in 32-bit colour (two bands); the palette cache behind the
// texture area is left alone, and a cached texture drawn after the fade,
// in the same frame and the next, shows its own texels.
TEST(FadePicture, CrossFadeHalfWayKeepsTheCachesRight) {
  Screen screen(SM_640x224_RGB32_Z24);
  Camera cam;
  TEXTUREIMAGEHEADER* header = MakeImage(64, 32);
  TextureImage* image = TextureImage::Create(header, true, -1);
  ASSERT_NE(image, nullptr);
  ASSERT_EQ(image->GetTexAddress(), TextureImage::GetTMemGSHeap()->GetAddr()) << "cache page 0";

  // A pattern in the palette cache, which the bands must not reach.
  GSHeap* pal = TextureImage::GetPalTMemGSHeap();
  uint8_t* mem = gs::TheGs().LocalMemory();
  const std::size_t palBytes = static_cast<std::size_t>(pal->GetSize()) * 4;
  uint8_t* palMem = mem + static_cast<std::size_t>(pal->GetAddr()) * 4;
  for (std::size_t i = 0; i < palBytes; ++i) palMem[i] = static_cast<uint8_t>(i * 7 + 1);
  const std::vector<uint8_t> palBefore(palMem, palMem + palBytes);

  screen.Frame([&] {
    DrawSceneA();
    image->FillDisplayList(nullptr, 0);
    DrawImage(image, 600, 0);
  });
  const int id = CreateCrossFade(&cam, 0, 0, 640, 448);
  ASSERT_TRUE(StoreFadeImage(id));
  ASSERT_TRUE(SetFadeSec(id, 128, 0, 1.0f));
  for (int frame = 1; frame <= 16; ++frame) {
    screen.Frame([&] {
      DrawSceneB();
      image->FillDisplayList(nullptr, 0);  // still in the cache: no upload
      GetDL()->SetCurrentPtr(ExecFade(GetDL()->GetCurrentPtr(), &cam));
      image->FillDisplayList(nullptr, 0);  // the fade went through the cache
      DrawImage(image, 0, 192);
    });
  }
  ASSERT_EQ(GetFadeAlpha(id), 64);
  gs::Picture pic = screen.Drawn();
  for (int x : {0, 100, 299, 300, 339, 500, 639}) {
    for (int y : {0, 99, 100, 111, 112, 191}) {
      if (x < 64 && y >= 192) continue;
      Rgb a = SceneA(x, y);
      if (x >= 600 && y < 32) a = Texel(x - 600, y);
      EXPECT_EQ(At(pic, x, y), Blend(a, SceneB(x, y), 64)) << x << "," << y;
    }
  }
  // Across the band seam at line 192 (the second band starts there).
  for (int x : {100, 400}) {
    for (int y : {191, 192, 223}) {
      EXPECT_EQ(At(pic, x, y), Blend(SceneA(x, y), SceneB(x, y), 64)) << x << "," << y;
    }
  }
  // The texture drawn after the fade is its own, not the stored picture.
  for (int x : {0, 17, 63}) {
    for (int y : {0, 13, 31}) EXPECT_EQ(At(pic, x, 192 + y), Texel(x, y)) << x << "," << y;
  }
  EXPECT_TRUE(std::vector<uint8_t>(palMem, palMem + palBytes) == palBefore)
      << "the palette cache was overwritten";
  EXPECT_TRUE(golden::MatchesPicture(pic, "fades/crossfade_half.png"));

  // The next frame draws the texture before any fade: still right.
  ASSERT_TRUE(SetFadeAlpha(id, 0));
  screen.Frame([&] {
    DrawSceneB();
    image->FillDisplayList(nullptr, 0);
    DrawImage(image, 0, 0);
    GetDL()->SetCurrentPtr(ExecFade(GetDL()->GetCurrentPtr(), &cam));
  });
  pic = screen.Drawn();
  EXPECT_EQ(At(pic, 5, 5), Texel(5, 5));
  EXPECT_EQ(At(pic, 63, 31), Texel(63, 31));
  EXPECT_EQ(At(pic, 64, 5), SceneB(64, 5));

  EXPECT_TRUE(DestroyFade(id));
  EXPECT_TRUE(TextureImage::Destroy(image));
  FreeImage(header);
}

}  // namespace
