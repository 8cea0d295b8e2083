// The display list's halves and room, the scratchpad pages and their exact
// copies, fragment pages, and the packet writer's counts.
#include <gtest/gtest.h>

#include "dlbuffer.h"
#include "dlptr.h"
#include "graphics_testutil.h"
#include "graphsetting.h"
#include "platform/gs/engine_gsreg.h"
#include "platform/scratchpad.h"
#include "uprogrampacket.h"

namespace {

namespace reg = platform::gs::reg;
using gfxtest::Qword;

// Builds one direct GS packet setting a register on the scratchpad and
// copies it to the list.
void AppendRegister(uint8_t r, uint64_t value) {
  ScratchPad* spr = GetSPR();
  spr->Open();
  DLPtr p(spr->GetCurrentPtr(), spr->GetPageBytes());
  p.OpenDmaTag(reg::kCnt);
  p.AddVif4(reg::Vif(reg::kVifFlush, 0, 0), 0, 0, 0);
  p.OpenDirect();
  p.OpenGifTag(1, reg::kPacked, 0, 0, reg::kGifAd);
  p.AddAD(r, value);
  p.CloseGifTag(true);
  p.CloseDirect();
  p.CloseDmaTag();
  spr->SetCurrentPtr(p.Get());
  spr->CopyToDL(GetDL());
}

TEST(DisplayList, HalvesAlternateAndAnEmptyHalfSendsNothing) {
  gfxtest::Lists lists;
  DisplayList& dl = lists.dl();
  unsigned int* first = DisplayList::GetBuffer();
  // The fixture opened once: the second half.
  EXPECT_EQ(dl.GetStartPtr(), first + DisplayList::kHalfWords);
  dl.Open();
  EXPECT_EQ(dl.GetStartPtr(), first);
  EXPECT_EQ(dl.GetCurrentPtr(), first);
  dl.Open();
  EXPECT_EQ(dl.GetStartPtr(), first + DisplayList::kHalfWords);
  EXPECT_EQ(platform::Arena::Addr32(dl.GetStartPtr()) - platform::Arena::Addr32(first), 0x40000u);

  AppendRegister(platform::gs::TEXA, 0x1234);
  dl.Close();
  dl.SendToVU();
  EXPECT_EQ(platform::gs::TheGs().ReadRegister(platform::gs::TEXA), 0x1234u);

  dl.Open();
  AppendRegister(platform::gs::TEXA, 0x5678);
  dl.SetCurrentPtr(dl.GetStartPtr());  // nothing kept: the half is empty
  dl.SendToVU();
  EXPECT_EQ(platform::gs::TheGs().ReadRegister(platform::gs::TEXA), 0x1234u);
}

TEST(ScratchPad, PagesAlternateAndCopiesMoveExactlyThePacket) {
  gfxtest::Lists lists;
  ScratchPad& spr = lists.spr();
  auto* base = reinterpret_cast<unsigned int*>(platform::Scratchpad::Base());
  spr.Open();
  EXPECT_EQ(spr.GetStartPtr(), base);
  spr.Open();
  EXPECT_EQ(spr.GetStartPtr(), base + 0x2000 / 4);
  spr.Open();
  EXPECT_EQ(spr.GetStartPtr(), base);

  // The qwords behind the write position hold a CALL appended directly; a
  // 16-byte packet copied after it must not reach them.
  DisplayList& dl = lists.dl();
  unsigned int* at = dl.GetCurrentPtr();
  for (int i = 0; i < 16; ++i) at[4 + i] = 0xC0DE0000u + static_cast<unsigned>(i);
  unsigned int* packet = spr.GetStartPtr();
  for (int i = 0; i < 4; ++i) packet[i] = 0xAB000000u + static_cast<unsigned>(i);
  for (int i = 4; i < 16; ++i) packet[i] = 0xEEEEEEEEu;  // stale bytes of the page
  spr.SetCurrentPtr(packet + 4);
  ASSERT_TRUE(spr.CopyToDL(&dl));
  EXPECT_EQ(dl.GetCurrentPtr(), at + 4) << "the list advances by 16 bytes";
  EXPECT_EQ(at[0], 0xAB000000u);
  EXPECT_EQ(at[3], 0xAB000003u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(at[4 + i], 0xC0DE0000u + static_cast<unsigned>(i));

  // A packet that is not whole quadwords is refused.
  spr.Open();
  spr.SetCurrentPtr(spr.GetStartPtr() + 3);
  EXPECT_FALSE(spr.CopyToDL(&dl));
  EXPECT_EQ(dl.GetCurrentPtr(), at + 4);
}

TEST(DisplayList, AFullHalfDropsAppendsAndStillEndsItsChain) {
  gfxtest::Lists lists;
  DisplayList& dl = lists.dl();
  // Blocks of VIF NOPs behind a CNT tag: valid chain content.
  auto block = [](uint32_t bytes) {
    std::vector<unsigned char> b(bytes, 0);
    const uint64_t tag = reg::DmaTag(bytes / 16 - 1, reg::kCnt, 0);
    std::memcpy(b.data(), &tag, 8);
    return b;
  }(0x2000);
  int appended = 0;
  while (dl.Append(block.data(), static_cast<uint32_t>(block.size()))) ++appended;
  // 0x40000 bytes less the END tag's quadword: 31 blocks of 0x2000, and
  // the 32nd does not fit.
  EXPECT_EQ(appended, 31);
  EXPECT_TRUE(dl.IsOverflowed());
  const uint32_t room = dl.GetRoom();
  EXPECT_EQ(room, 0x2000u - 16);
  // Fill to the last quadword: a scratchpad packet, a direct call and a
  // program upload are refused, and nothing is written past the half.
  std::vector<unsigned char> last(room, 0);
  const uint64_t lastTag = reg::DmaTag(room / 16 - 1, reg::kCnt, 0);
  std::memcpy(last.data(), &lastTag, 8);
  ASSERT_TRUE(dl.Append(last.data(), room));
  EXPECT_EQ(dl.GetRoom(), 0u);
  AppendRegister(platform::gs::TEXA, 1);
  EXPECT_FALSE(dl.AppendCall(UProgramPacket::PacketFromMeshFormat(0)));
  UProgramPacket program(0);
  EXPECT_FALSE(program.Load());
  EXPECT_EQ(UProgramPacket::GetLastLoadedPacket(), nullptr) << "a refused upload is not recorded";
  unsigned int* end = dl.GetStartPtr() + DisplayList::kHalfWords;
  EXPECT_EQ(dl.GetCurrentPtr(), end - 4);
  dl.Close();
  EXPECT_EQ(dl.GetCurrentPtr(), end);
  dl.SendToVU();
  EXPECT_TRUE(platform::gs::TheDma().LastResult().ok()) << platform::gs::TheDma().LastResult().message;
  // The next frame starts empty and unmarked.
  dl.Open();
  EXPECT_FALSE(dl.IsOverflowed());
  EXPECT_EQ(dl.GetUsedBytes(), 0u);
  EXPECT_DEATH(dl.SetCurrentPtr(dl.GetStartPtr() + DisplayList::kHalfWords), "outside");
}

TEST(DLBuffer, PagesAreAlignedAndAFreshPageReturnsAtOnce) {
  gfxtest::Lists lists;
  DLBuffer* b = DLBuffer::Create(100, 2);
  EXPECT_EQ(b->GetPageStride(), 144u);
  EXPECT_EQ(b->GetNumBuffer(), 2);
  for (unsigned short i = 0; i < 2; ++i) {
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b->GetBuffer(i)) % 64, 0u);
    Qword q = gfxtest::ReadQword(b->GetBuffer(i));
    EXPECT_EQ(gfxtest::DmaId(q), 6u) << "RET";
    EXPECT_EQ(gfxtest::DmaQwc(q), 0u);
  }
  EXPECT_EQ(b->GetBuffer(1) - b->GetBuffer(0), 144);
  EXPECT_EQ(b->GetBuffer(2), nullptr);
  EXPECT_EQ(b->NextPage(), 1);
  EXPECT_EQ(b->NextPage(), 0);

  // A call of an unfilled page comes straight back: what follows it runs.
  ASSERT_TRUE(lists.dl().AppendCall(b->GetBuffer(1)));
  AppendRegister(platform::gs::TEXA, 0x77);
  lists.dl().Close();
  lists.dl().SendToVU();
  EXPECT_TRUE(platform::gs::TheDma().LastResult().ok());
  EXPECT_EQ(platform::gs::TheGs().ReadRegister(platform::gs::TEXA), 0x77u);
  DLBuffer::Destroy(b);
  DLBuffer::Destroy(nullptr);
  EXPECT_DEATH(DLBuffer::Create(16, 9), "at most 8");
}

TEST(DLPtr, ClosingFillsEveryCount) {
  alignas(16) uint32_t buf[128] = {};
  DLPtr p(buf, sizeof buf);
  p.OpenDmaTag(reg::kCnt);
  p.AddVif4(0, 0, 0, 0);
  p.OpenDirect();
  p.OpenGifTag(2, reg::kPacked, 1, 0x146, 0x51);
  for (int i = 0; i < 4; ++i) p.AddQword(i, 0);
  p.CloseGifTag(false);
  p.OpenGifTag(3, reg::kReglist, 0, 0, 0x431);
  for (int i = 0; i < 6; ++i) p.Add64(i);
  p.CloseGifTag(true);
  p.OpenGifTag(0, reg::kImage, 0, 0, 0);
  p.AddQword(1, 2);
  p.AddQword(3, 4);
  p.AddQword(5, 6);
  p.CloseGifTag(true);
  p.CloseDirect();
  p.AddVif4(0, 0, 0, 0);
  p.OpenUnpack(reg::kVifUnpackV4_32, 0x324);
  p.AlignQword();
  p.AddQword(7, 8);
  p.AddQword(9, 10);
  p.CloseUnpack();
  p.CloseDmaTag();
  auto q = gfxtest::ReadQwords(buf, p.Get());
  ASSERT_EQ(q.size(), 20u);
  EXPECT_EQ(gfxtest::DmaQwc(q[0]), 19u);
  EXPECT_EQ(q[2].Word(3), 0x5000000Du) << "DIRECT of 13 quadwords";
  EXPECT_EQ(q[3].lo & 0xFFFF, 2u) << "PACKED: 4 quadwords over NREG 2";
  EXPECT_EQ((q[3].lo >> 46) & 1, 1u);
  EXPECT_EQ(q[8].lo & 0xFFFF, 0x8002u) << "REGLIST: 6 words over NREG 3, EOP";
  EXPECT_EQ(q[12].lo & 0xFFFF, 0x8003u) << "IMAGE: 3 quadwords";
  EXPECT_EQ(q[17].Word(0), 0x6C020324u) << "UNPACK of 2 quadwords at 0x324";

  // Past its limit a writer drops the write and says so.
  DLPtr small(buf, 32);
  small.AddQword(1, 1);
  small.AddQword(2, 2);
  EXPECT_FALSE(small.Overflowed());
  small.Add32(3);
  EXPECT_TRUE(small.Overflowed());
  EXPECT_EQ(small.Size(), 32u);
}

}  // namespace
