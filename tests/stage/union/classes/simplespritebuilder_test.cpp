// The simple sprite builder: what it makes per frame (shared images, own
// texture and surface), the order of release back to the counts before it,
// refused headers, and a built sprite on the chip.
#include <gtest/gtest.h>

#include <vector>

#include "stage/union/classes/simplespritebuilder.h"
#include "system/surfaceframe_testutil.h"

namespace {

using sprite2d::HeapImage;
using sprite2d::Pixel;
using sprite2d::Rgba;
using sprite2d::Stage2D;

TEST(SimpleSpriteBuilder, FramesShareImagesButNotTexturesAndReleaseEverything) {
  Stage2D stage(SM_640x448_RGB32_Z24);
  HeapImage tex(tools::MakePatternTexture("t8", tools::kPsmT8, 16, 16, 1));
  std::vector<uint32_t> colours(256);
  for (uint32_t i = 0; i < 256; ++i) colours[i] = 0x80000000u | (i << 16) | (i << 8) | i;
  HeapImage pal(tools::MakePalette("pal", colours));
  const std::size_t before = Heap::InUse();

  SimpleSpriteBuilder* b = SimpleSpriteBuilder::Create();
  SurfaceFrame* f1 = b->CreateSurfaceFrame(&stage.root(), tex.header(), pal.header());
  SurfaceFrame* f2 = b->CreateSurfaceFrame(&stage.root(), tex.header(), pal.header());
  ASSERT_NE(f1, nullptr);
  ASSERT_NE(f2, nullptr);
  EXPECT_EQ(b->m_pSurfaceFrameVect.size(), 2u);
  EXPECT_EQ(b->m_pSurfaceFrameVect[1], f2);
  Texture* t1 = f1->GetSurface()->m_lpTexture;
  Texture* t2 = f2->GetSurface()->m_lpTexture;
  EXPECT_NE(f1->GetSurface(), f2->GetSurface());
  EXPECT_NE(t1, t2);
  EXPECT_EQ(t1->GetTexTextureImage(0), t2->GetTexTextureImage(0));
  EXPECT_EQ(t1->GetPalTextureImage(0), t2->GetPalTextureImage(0));
  EXPECT_EQ(t1->GetTexTextureImage(0)->GetRefCount(), 2);
  EXPECT_EQ(t1->GetPalTextureImage(0)->GetRefCount(), 2);
  EXPECT_TRUE(t1->GetTexTextureImage(0)->IsTMem());
  // Both under the root at normal priority, in creation order.
  EXPECT_EQ(SurfaceFrame::GetRoot()->m_lpChild, f1);
  EXPECT_EQ(f1->m_lpNextSibling, f2);
  EXPECT_EQ(f2->m_priority, SurfaceFrame::PRI_NORMAL);
  EXPECT_TRUE(f1->QueryCamera(&stage.root()));

  // Without a palette: a texture of the image alone.
  SurfaceFrame* f3 = b->CreateSurfaceFrame(false, &stage.root(), tex.header(), nullptr);
  ASSERT_NE(f3, nullptr);
  EXPECT_EQ(f3->GetSurface()->m_lpTexture->GetPalTextureImage(0), nullptr);
  EXPECT_EQ(f3->GetSurface()->m_lpTexture->GetTexTextureImage(0)->GetRefCount(), 3);

  b->DestroyAllObject();
  EXPECT_EQ(b->m_pSurfaceFrameVect.size(), 0u);
  EXPECT_EQ(tex.header()->m_nRefCount, 0);
  EXPECT_EQ(pal.header()->m_nRefCount, 0);
  EXPECT_EQ(TextureImage::Find(tex.header()), nullptr);
  EXPECT_EQ(TextureImage::Find(pal.header()), nullptr);
  EXPECT_EQ(SurfaceFrame::GetRoot()->m_lpChild, nullptr);
  EXPECT_EQ(Surface::s_rootSurfaceList.m_lpNext, &Surface::s_rootSurfaceList);

  // A builder destroyed with frames releases them; one without frames only
  // itself. Either way the heap is back where it was.
  b->CreateSurfaceFrame(&stage.root(), tex.header(), pal.header());
  SimpleSpriteBuilder::Destroy(b);
  SimpleSpriteBuilder::Destroy(SimpleSpriteBuilder::Create());
  SimpleSpriteBuilder::Destroy(nullptr);
  EXPECT_EQ(Heap::InUse(), before);
  EXPECT_EQ(tex.header()->m_nRefCount, 0);
}

TEST(SimpleSpriteBuilder, AHeaderThatMakesNoImageMakesNothing) {
  Stage2D stage;
  HeapImage tex(sprite2d::GradientImage("grad", 8, 8));
  // Eight mip levels: more than an image can have.
  HeapImage bad(sprite2d::GradientImage("bad", 8, 8));
  bad.header()->m_nMaxMipLevel = 7;
  const std::size_t before = Heap::InUse();
  SimpleSpriteBuilder* b = SimpleSpriteBuilder::Create();
  EXPECT_EQ(b->CreateSurfaceFrame(&stage.root(), bad.header(), nullptr), nullptr);
  EXPECT_EQ(b->CreateSurfaceFrame(&stage.root(), nullptr, nullptr), nullptr);
  EXPECT_EQ(b->CreateSurfaceFrame(&stage.root(), tex.header(), bad.header()), nullptr);
  EXPECT_EQ(tex.header()->m_nRefCount, 0) << "the image made before the palette failed is released";
  EXPECT_EQ(b->m_pSurfaceFrameVect.size(), 0u);
  EXPECT_EQ(SurfaceFrame::GetRoot()->m_lpChild, nullptr);
  SimpleSpriteBuilder::Destroy(b);
  EXPECT_EQ(Heap::InUse(), before);
}

TEST(SimpleSpriteBuilder, BuiltSpriteDrawsWithItsPalette) {
  Stage2D stage(SM_640x448_RGB32_Z24);
  // A 16 x 16 8-bit image whose index is x + 16 y, grey ramp palette.
  tools::TexImage img;
  img.fileName = "ramp";
  img.psm = tools::kPsmT8;
  tools::TexLevel level;
  level.width = 16;
  level.height = 16;
  for (int i = 0; i < 256; ++i) level.pixels.push_back(static_cast<uint8_t>(i));
  img.levels.push_back(level);
  HeapImage tex(img);
  std::vector<uint32_t> colours(256);
  for (uint32_t i = 0; i < 256; ++i) colours[i] = 0x80000000u | (i << 8) | (255 - i);
  HeapImage pal(tools::MakePalette("pal", colours));
  SimpleSpriteBuilder* b = SimpleSpriteBuilder::Create();
  SurfaceFrame* f = b->CreateSurfaceFrame(&stage.root(), tex.header(), pal.header());
  f->t = POINT3D(300.0f, 200.0f, 0.0f);
  const platform::gs::Picture pic = stage.Draw({&stage.root()});
  // Texel (x, y) is entry x + 16 y: red 255 - i, green i.
  EXPECT_EQ(Pixel(pic, 300, 200), (Rgba{255, 0, 0, 0}));
  EXPECT_EQ(Pixel(pic, 303, 201), (Rgba{255 - 19, 19, 0, 0}));
  EXPECT_EQ(Pixel(pic, 315, 215), (Rgba{0, 255, 0, 0}));
  EXPECT_EQ(Pixel(pic, 316, 215), (Rgba{0, 0, 0, 0}));
  SimpleSpriteBuilder::Destroy(b);
}

}  // namespace
