// Frame-buffer images: a camera's picture captured into an image and drawn
// again, the whole screen or an inclusive rectangle; which cameras and
// images capture; the list of images; the shared areas of composed images
// and the release of buffer images.
#include <gtest/gtest.h>

#include "buffertextureimage.h"
#include "camera.h"
#include "fades_testutil.h"
#include "fbtextureimage.h"
#include "multipletextureimage.h"

namespace {

using namespace fadetest;

TEST(FBTextureImage, CapturesTheCamerasPictureForLaterDraws) {
  Screen screen(SM_640x224_RGB32_Z24);
  FBTextureImage::Init();
  Camera cam, other;
  // The whole screen into 128 x 64, and an inclusive rectangle 1:1 into
  // 101 x 51 (the far edges take one more texel).
  FBTextureImage* whole = FBTextureImage::Create(&cam, 128, 64, reg::PSMCT32, false, -1);
  FBTextureImage* rect = FBTextureImage::Create(&cam, 101, 51, reg::PSMCT32, false, -1);
  rect->SetRect(280, 90, 380, 140);
  ASSERT_EQ(whole->GetFBTextureImage(), whole);
  EXPECT_EQ(whole->GetTextureImage(), nullptr);
  EXPECT_EQ(TextureImage::Find(whole->GetHeader())->m_lpTextureImage, whole)
      << "found in the buckets like any image";
  // A 101 x 51 image is drawn into as 2 x 2 pages of 64 x 32.
  EXPECT_EQ(rect->GetTexSize(), 4u * 2048u);

  screen.Frame([&] {
    DrawSceneA();
    FBTextureImage::StoreFB(&other);  // nothing of other's
    const uint32_t before = GetDL()->GetUsedBytes();
    FBTextureImage::StoreFB(&other);
    EXPECT_EQ(GetDL()->GetUsedBytes(), before);
    FBTextureImage::StoreFB(&cam);
  });
  screen.Frame([&] {
    DrawSceneB();
    DrawImage(whole, 0, 0);
    DrawImage(rect, 400, 100);
  });
  gs::Picture pic = screen.Drawn();
  // 640 pixels into 128: bar i covers texels 16i to 16i + 15; the bar's
  // middle is flat, so bilinear filtering keeps its colour.
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(At(pic, 16 * i + 8, 30), kBars[i]) << "bar " << i;
  }
  // The rectangle 1:1: pixel (x, y) is screen pixel (280 + x, 90 + y) of
  // scene A's picture; the bar edge at 320 stays sharp on both sides.
  for (int x : {0, 38, 39, 40, 41, 100}) {
    for (int y : {0, 25, 50}) {
      EXPECT_EQ(At(pic, 400 + x, 100 + y), SceneA(280 + x, 90 + y)) << x << "," << y;
    }
  }
  EXPECT_EQ(At(pic, 400 + 101, 100), SceneB(400 + 101, 100)) << "nothing drawn past the image";

  // A disabled image, or one of another camera, adds nothing.
  whole->SetEnable(false);
  rect->SetCamera(&other);
  const uint32_t before = GetDL()->GetUsedBytes();
  FBTextureImage::StoreFB(&cam);
  EXPECT_EQ(GetDL()->GetUsedBytes(), before);

  EXPECT_TRUE(FBTextureImage::Destroy(whole));
  EXPECT_EQ(FBTextureImage::GetRoot()->m_lpNext->m_lpFBTextureImage, rect);
  EXPECT_TRUE(FBTextureImage::Destroy(rect));
  EXPECT_EQ(FBTextureImage::GetRoot()->m_lpNext, FBTextureImage::GetRoot());
  EXPECT_FALSE(FBTextureImage::Destroy(nullptr));
}

TEST(FBTextureImage, CaptureIsOnePacketInContextTwo) {
  Screen screen(SM_640x224_RGB32_Z24);
  FBTextureImage::Init();
  Camera cam;
  FBTextureImage* image = FBTextureImage::Create(&cam, 64, 32, reg::PSMCT32, false, -1);
  const uint32_t start = GetDL()->GetUsedBytes();
  FBTextureImage::StoreFB(&cam);
  std::vector<gfxtest::Qword> q = gfxtest::ReadQwords(
      reinterpret_cast<const char*>(GetDL()->GetStartPtr()) + start, GetDL()->GetCurrentPtr());
  ASSERT_FALSE(q.empty());
  EXPECT_EQ(gfxtest::DmaId(q[0]), 1u);
  EXPECT_EQ(gfxtest::DmaQwc(q[0]), q.size() - 1);
  // nFlipPage 0: this frame draws with drawing environment 0, whose buffer
  // display environment 1 shows; the image's own frame is its block.
  const uint64_t dispfb = GraphSetting::GetDB()->disp[1].dispfb;
  bool sawTex0 = false, sawFrame = false, sawPrim = false;
  for (const gfxtest::Qword& w : q) {
    if (w.hi == gs::TEX0_2) {
      sawTex0 = true;
      EXPECT_EQ(platform::gs::field::tex0::TBP0.Get(w.lo), platform::gs::field::dispfb::FBP.Get(dispfb) * 32);
      EXPECT_EQ(platform::gs::field::tex0::TBW.Get(w.lo), platform::gs::field::dispfb::FBW.Get(dispfb));
      EXPECT_EQ(platform::gs::field::tex0::CLD.Get(w.lo), 1u);
    }
    if (w.hi == gs::FRAME_2) {
      sawFrame = true;
      EXPECT_EQ(w.lo, reg::Frame(image->GetTexAddress() / 2048, 1, 0, 0));
    }
    if (w.hi == gs::PRIM && w.lo == 0x356u) sawPrim = true;
    EXPECT_NE(w.hi, gs::FRAME_1) << "context 1 is the camera's";
  }
  EXPECT_TRUE(sawTex0 && sawFrame && sawPrim);
  EXPECT_EQ(image->FillDisplayList(GetDL()->GetCurrentPtr(), 0), GetDL()->GetCurrentPtr())
      << "it never uploads";
  EXPECT_TRUE(FBTextureImage::Destroy(image));
}

TEST(MultipleTextureImage, SharedAreasAreReservedPerStage) {
  Screen screen(SM_640x224_RGB32_Z24);
  const unsigned int before = GSHeap::GetTotalHeapSize();
  MultipleTextureImage::Reserve(0x8000);
  ASSERT_NE(MultipleTextureImage::GetTexMultipleGSHeap(), nullptr);
  EXPECT_EQ(MultipleTextureImage::GetTexMultipleGSHeap()->GetSize(), 0x8000);
  EXPECT_EQ(MultipleTextureImage::GetPalMultipleGSHeap()->GetSize(), 0x800);
  auto* m = new MultipleTextureImage(128, 128, reg::PSMCT32, 3);
  EXPECT_EQ(m->GetTexAddress(), MultipleTextureImage::GetTexMultipleGSHeap()->GetAddr());
  EXPECT_EQ(m->GetMultipleTextureImage(), m);
  EXPECT_EQ(m->GetMTInfoTable()[2].m_bEnable, 0);
  delete m;
  MultipleTextureImage::Release();
  EXPECT_EQ(MultipleTextureImage::GetTexMultipleGSHeap(), nullptr);
  EXPECT_EQ(GSHeap::GetTotalHeapSize(), before);
  MultipleTextureImage::Release();  // twice is harmless
}

TEST(BufferTextureImage, IsReleasedThroughTheBuckets) {
  Screen screen(SM_640x224_RGB32_Z24);
  TEXTUREIMAGEHEADER* source = MakeImage(8, 8);
  auto* b = new BufferTextureImage(source, 8, 8, reg::PSMCT32, false, -1);
  EXPECT_EQ(b->GetBufferTextureImage(), b);
  EXPECT_NE(b->GetHeader(), source) << "its own copy";
  EXPECT_EQ(std::memcmp(b->GetHeader()->m_sz8Cc, "PS2TEX", 6), 0);
  EXPECT_FALSE(BufferTextureImage::Destroy(b)) << "not listed yet";
  TextureImage::InsertList(b);
  EXPECT_TRUE(BufferTextureImage::Destroy(b));
  EXPECT_EQ(TextureImage::Find(source), nullptr);
  FreeImage(source);
}

}  // namespace
