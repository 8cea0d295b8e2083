// Drawable frames: the cameras a frame holds, the immediate-frame tree and
// pool, and an immediate frame drawing its packet on the chip.
#include <gtest/gtest.h>

#include "camera.h"
#include "dlptr.h"
#include "graphics_testutil.h"
#include "graphsetting.h"
#include "immediateframe.h"
#include "platform/gs/engine_gsreg.h"

namespace {

namespace reg = platform::gs::reg;

TEST(Frame, HoldsEachCameraOnceAndReusesFreedEntries) {
  Camera a, b, c;
  ImmediateFrame f(&a, ImmediateFrame::PRI_NORMAL);
  EXPECT_TRUE(f.IsEnabled());
  EXPECT_EQ(f.t.x, 0.0f);
  EXPECT_EQ(f.t.w, 1.0f);
  EXPECT_EQ(f.r.y, 0.0f);
  EXPECT_EQ(f.s.x, 1.0f);
  EXPECT_EQ(f.s.z, 1.0f);
  EXPECT_EQ(f.GetNumCameraEntry(), 1u);
  EXPECT_EQ(f.GetCamera(0), &a);
  EXPECT_TRUE(f.QueryCamera(&a));
  EXPECT_FALSE(f.QueryCamera(&b));

  f.AppendCamera(&a);
  EXPECT_EQ(f.GetNumCameraEntry(), 1u) << "the same camera twice keeps one entry";
  f.AppendCamera(&b);
  EXPECT_EQ(f.GetCamera(1), &b);
  EXPECT_FALSE(f.RemoveCamera(&c));
  EXPECT_EQ(f.GetNumCameraEntry(), 2u);
  EXPECT_TRUE(f.RemoveCamera(&a));
  EXPECT_EQ(f.GetCamera(0), nullptr);
  // Freed entries stay counted, so GetCamera can return null for an index below the count, and b
  // keeps index 1.
  EXPECT_EQ(f.GetNumCameraEntry(), 2u) << "the vector does not shrink";
  // b is held behind the freed entry: appending it again changes nothing.
  f.AppendCamera(&b);
  // The search for b has to run through all entries before a free one is taken; stopping at the
  // empty entry 0 would list b twice.
  EXPECT_EQ(f.GetCamera(0), nullptr);
  f.AppendCamera(&c);
  EXPECT_EQ(f.GetCamera(0), &c) << "a freed entry is reused";
  EXPECT_EQ(f.GetNumCameraEntry(), 2u);
  f.Enable(false);
  EXPECT_FALSE(f.IsEnabled());
}

TEST(ImmediateFrame, CameraSpreadsOverTheSubtreeUnlessAlreadyHeld) {
  Camera a, b;
  ImmediateFrame root(&a, ImmediateFrame::PRI_NORMAL), child(nullptr, ImmediateFrame::PRI_LOW),
      sibling(nullptr, ImmediateFrame::PRI_HIGH), grandchild(nullptr, ImmediateFrame::PRI_NORMAL);
  EXPECT_EQ(root.m_sig, 0x4561973u);
  EXPECT_EQ(child.GetNumCameraEntry(), 0u);
  // The grandchild can be reached only through the sibling, so SetCamera must follow both child
  // and sibling links to get there.
  root.m_lpChild = &child;
  child.m_lpNextSibling = &sibling;
  sibling.m_lpChild = &grandchild;
  root.SetCamera(&b);
  for (ImmediateFrame* f : {&root, &child, &sibling, &grandchild}) EXPECT_TRUE(f->QueryCamera(&b));
  // The root already holds a: its subtree is not touched.
  root.SetCamera(&a);
  // Holding the camera already ends the walk at the root. A child linked in later therefore does
  // not get that camera from another SetCamera on the root.
  EXPECT_FALSE(child.QueryCamera(&a));
  EXPECT_FALSE(grandchild.QueryCamera(&a));
}

TEST(ImmediateFrame, PoolKeepsTheRootOnTheRootCamera) {
  Camera root;
  // Set before Reserve, which builds the root frame on this camera.
  Camera::m_lpRootCamera = &root;
  ImmediateFrame::Reserve(128);
  ASSERT_NE(ImmediateFrame::GetRoot(), nullptr);
  EXPECT_EQ(ImmediateFrame::GetRoot()->GetCamera(0), &root);
  EXPECT_EQ(ImmediateFrame::GetRoot()->m_priority, ImmediateFrame::PRI_NORMAL);
  EXPECT_EQ(ImmediateFrame::GetNumTotalResource(), 128);
  // Nothing but the root has been made, so the root itself counts as one resource.
  EXPECT_EQ(ImmediateFrame::GetResourceCounter(), 1);
  EXPECT_TRUE(ImmediateFrame::Release());
  EXPECT_EQ(ImmediateFrame::GetRoot(), nullptr);
  // The camera is a local, so the static pointer must not outlive this test.
  Camera::m_lpRootCamera = nullptr;
}

TEST(ImmediateFrame, DrawsItsPacketByACallFromTheList) {
  gfxtest::Lists lists;
  GraphSetting::SetScreenMode(SM_640x224_RGB32_Z24);
  // Drawing goes to page 0, which is why disp[1] is the one put up for the picture below.
  GraphSetting::SwapDBuff(GraphSetting::GetDB(), 0);

  // A sprite from pixel (100, 50) to (139, 69) in (255, 128, 0), as a
  // fragment in the heap: CNT, FLUSH, DIRECT, GIF A+D, RET.
  auto* content = static_cast<unsigned char*>(HeapObject::operator new[](16 * 16));
  DLPtr p(content, 16 * 16);
  p.OpenDmaTag(reg::kCnt);
  p.AddVif4(reg::Vif(reg::kVifFlush, 0, 0), 0, 0, 0);
  p.OpenDirect();
  p.OpenGifTag(1, reg::kPacked, 0, 0, reg::kGifAd);
  p.AddAD(platform::gs::PRIM, 6);
  p.AddAD(platform::gs::RGBAQ, reg::Rgbaq(255, 128, 0, 0x80, 0x3F800000u));
  // Positions are in sixteenths of a pixel, with the 640 x 224 screen centred on 2048: x = 100
  // gives (2048 - 320 + 100) * 16 = 29248. The second corner is (140, 70) because a sprite leaves
  // out its right and bottom edges, making (139, 69) the last pixel.
  p.AddAD(platform::gs::XYZ2, reg::Xyz((2048 - 320 + 100) * 16, (2048 - 112 + 50) * 16, 0));
  p.AddAD(platform::gs::XYZ2, reg::Xyz((2048 - 320 + 140) * 16, (2048 - 112 + 70) * 16, 0));
  p.CloseGifTag(true);
  p.CloseDirect();
  p.CloseDmaTag();
  // RET carries no data, so there is no count to fill in by closing it. The packet comes to 9
  // quadwords, 144 of the 256 bytes.
  p.OpenDmaTag(reg::kRet);
  Immediate imm{p.Size(), content};

  Camera cam;
  ImmediateFrame frame(&cam, ImmediateFrame::PRI_NORMAL);
  frame.FillDisplayList();
  EXPECT_TRUE(lists.Frame().empty()) << "no packet, nothing appended";
  EXPECT_EQ(frame.SetImmediate(&imm), nullptr);
  frame.FillDisplayList();
  auto q = lists.Frame();
  ASSERT_EQ(q.size(), 1u);
  // The list receives a single CALL tag, id 5 in bits 28 to 30 with the packet's address in the
  // upper word. The packet is not copied, so content must stay alive and unchanged until SendToVU
  // has run.
  EXPECT_EQ(q[0].lo, 0x50000000u | (uint64_t{platform::Arena::Addr32(content)} << 32));

  lists.dl().Close();
  lists.dl().SendToVU();
  ASSERT_TRUE(platform::gs::TheDma().LastResult().ok()) << platform::gs::TheDma().LastResult().message;
  platform::gs::PutDisplayEnv(GraphSetting::GetDB()->disp[1]);  // shows page 0's buffer
  platform::gs::Picture pic = platform::gs::TheGs().Display();
  auto px = [&](int x, int y) { return &pic.rgba[(static_cast<std::size_t>(y) * 640 + x) * 4]; };
  EXPECT_EQ(px(100, 50)[0], 255);
  EXPECT_EQ(px(100, 50)[1], 128);
  EXPECT_EQ(px(139, 69)[2], 0);
  EXPECT_EQ(px(139, 69)[0], 255);
  EXPECT_EQ(px(140, 60)[0], 0) << "the right edge is not drawn";
  EXPECT_EQ(px(120, 70)[0], 0) << "nor the bottom edge";
  EXPECT_EQ(px(99, 60)[0], 0);

  // The frame hands back the packet it held and does not free it; the test releases the memory
  // itself, with the delete that matches its operator new[].
  EXPECT_EQ(frame.ResetImmediate(), &imm);
  EXPECT_EQ(frame.GetImmediate(), nullptr);
  HeapObject::operator delete[](content);
}

}  // namespace
