// The accumulation buffer's reservation, and the off-screen renderer: the
// frame-buffer switch before and after a camera, its clear, and a picture
// drawn off screen and then shown through a texture.
#include <gtest/gtest.h>

#include "accumlationbuffer.h"
#include "fades_testutil.h"
#include "offscreenrenderer.h"

namespace {

using namespace fadetest;

TEST(AccumlationBuffer, ReservesOneScreenPerStage) {
  Screen screen(SM_640x224_RGB32_Z24);
  AccumlationBuffer* a = AccumlationBuffer::Instance();
  EXPECT_EQ(a, AccumlationBuffer::Instance());
  AccumlationBuffer::Init();
  const unsigned int before = GSHeap::GetTotalHeapSize();
  ASSERT_TRUE(a->Reserve(640, 224, 2));
  ASSERT_NE(a->GetGSHeap(), nullptr);
  EXPECT_EQ(a->GetGSHeap()->GetSize(), 71680) << "640 x 224 x 2 / 4 = 0x11800, whole pages";
  EXPECT_EQ(a->GetWidth(), 640);
  EXPECT_EQ(a->GetPsm(), 2);
  ASSERT_TRUE(a->Reserve(640, 224, 0));  // again: the first block goes back
  EXPECT_EQ(a->GetGSHeap()->GetSize(), 143360);
  EXPECT_TRUE(a->Release());
  EXPECT_EQ(a->GetGSHeap(), nullptr);
  EXPECT_EQ(GSHeap::GetTotalHeapSize(), before);
  EXPECT_TRUE(a->Release());
  AccumlationBuffer::Exit();
}

// The FRAME_1 values of the direct packets in the list, in order.
std::vector<uint64_t> Frames(const std::vector<gfxtest::Qword>& q) {
  std::vector<uint64_t> out;
  for (const gfxtest::Qword& w : q) {
    if (w.hi == gs::FRAME_1) out.push_back(w.lo);
  }
  return out;
}

TEST(OffScreenRenderer, SwitchesTheFrameBufferAroundACamera) {
  Screen screen(SM_640x224_RGB32_Z24);
  OffScreenRenderer r;
  // No flags: a FRAME_1 for the page being drawn (page 0 draws with
  // drawing environment 0, shown by display environment 1), nothing after.
  const uint64_t dispfb = GraphSetting::GetDB()->disp[1].dispfb;
  const uint64_t drawn = reg::Frame(platform::gs::field::dispfb::FBP.Get(dispfb), platform::gs::field::dispfb::FBW.Get(dispfb),
                                    platform::gs::field::dispfb::PSM.Get(dispfb), 0);
  EXPECT_EQ(drawn, GraphSetting::GetDB()->draw0.frame1 & 0xFFFFFFFFu);
  r.FillPreDisplayList();
  r.FillPostDisplayList();
  std::vector<gfxtest::Qword> q = gfxtest::ReadQwords(GetDL()->GetStartPtr(), GetDL()->GetCurrentPtr());
  EXPECT_EQ(Frames(q), (std::vector<uint64_t>{drawn}));

  // Into a buffer of its own, cleared; back to the page afterwards, with a
  // texture flush.
  GetDL()->Open();
  r.SetFrameBuffer(true, 0xA0000, 100, reg::PSMCT32);
  r.SetClear(true, false, 1, 2, 3);
  r.FillPreDisplayList();
  r.FillPostDisplayList();
  q = gfxtest::ReadQwords(GetDL()->GetStartPtr(), GetDL()->GetCurrentPtr());
  EXPECT_EQ(Frames(q), (std::vector<uint64_t>{reg::Frame(0xA0000 / 2048, 2, 0, 0), drawn}));
  ASSERT_GE(q.size(), 4u);
  EXPECT_EQ(q[q.size() - 1].hi, gs::TEXFLUSH) << "the last register is TEXFLUSH";
  bool cleared = false;
  for (const gfxtest::Qword& w : q) cleared |= (w.hi == gs::TEST_1 && w.lo == 0x30000);
  EXPECT_TRUE(cleared);
}

TEST(OffScreenRenderer, DrawsOffScreenAndTheBufferIsShownAsATexture) {
  Screen screen(SM_640x224_RGB32_Z24);
  // 128 x 224 pixels of 32 bits: the clear covers the buffer's width and
  // the screen's height. A pattern in the block after it must survive.
  GSHeap* block = GSHeap::Alloc(0x800 * 14);
  GSHeap* after = GSHeap::Alloc(0x800);
  uint8_t* afterMem = gs::TheGs().LocalMemory() + std::size_t{after->GetAddr()} * 4;
  for (int i = 0; i < 0x2000; ++i) afterMem[i] = static_cast<uint8_t>(i * 13 + 5);
  const std::vector<uint8_t> afterBefore(afterMem, afterMem + 0x2000);
  OffScreenRenderer r;
  r.SetFrameBuffer(true, block->GetAddr(), 128, reg::PSMCT32);
  r.SetClear(true, true, 10, 20, 30);
  screen.Frame([&] {
    r.FillPreDisplayList();
    DrawBoxes({{16, 8, 48, 40, {200, 100, 50}}});
    r.FillPostDisplayList();
    DrawSceneB();  // the camera after it draws on the page
    // The off-screen buffer as a 128 x 64 texture at (400, 20).
    AppendPacket([&](DLPtr& p) {
      p.OpenGifTag(1, reg::kPacked, 0, 0, reg::kGifAd);
      p.AddAD(gs::TEX1_1, 0);
      p.AddAD(gs::TEX0_1, reg::Tex0(block->GetAddr() / 64, 2, 0, 7, 6, 0, 1, 0, 0, 0, 0, 0));
      p.AddAD(gs::PRIM, 0x116);
      p.AddAD(gs::UV, reg::Uv(0, 0));
      p.AddAD(gs::XYZ2, reg::Xyz(Sx(400), Sy(20), 0));
      p.AddAD(gs::UV, reg::Uv(128 * 16, 64 * 16));
      p.AddAD(gs::XYZ2, reg::Xyz(Sx(528), Sy(84), 0));
      p.CloseGifTag(true);
    });
  });
  gs::Picture pic = screen.Drawn();
  EXPECT_EQ(At(pic, 400 + 16, 20 + 8), (Rgb{200, 100, 50}));
  EXPECT_EQ(At(pic, 400 + 47, 20 + 39), (Rgb{200, 100, 50}));
  EXPECT_EQ(At(pic, 400 + 48, 20 + 39), (Rgb{10, 20, 30})) << "the clear colour";
  EXPECT_EQ(At(pic, 400 + 5, 20 + 60), (Rgb{10, 20, 30}));
  EXPECT_EQ(At(pic, 16, 8), SceneB(16, 8)) << "the box was not drawn on the page";
  EXPECT_EQ(At(pic, 600, 200), SceneB(600, 200));
  EXPECT_TRUE(std::vector<uint8_t>(afterMem, afterMem + 0x2000) == afterBefore)
      << "the clear reached past the off-screen buffer";
  GSHeap::Free(after);
  GSHeap::Free(block);
}

}  // namespace
