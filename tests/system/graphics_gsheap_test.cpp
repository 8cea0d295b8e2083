// Video-memory heap: whole pages, first fit with splitting, merging and the
// end of the used area moving back, and refusal when the chip is full.
#include <gtest/gtest.h>

#include <vector>

#include "gsheap.h"

namespace {

class GSHeapTest : public ::testing::Test {
 protected:
  void SetUp() override { GSHeap::Init(0x69000); }
  void TearDown() override { GSHeap::Clear(); }
};

TEST_F(GSHeapTest, RequestsRoundToWholePages) {
  const struct { int words, size; } kCases[] = {
      {0, 0x800}, {1, 0x800}, {0x800, 0x800}, {0x801, 0x1000}, {0x20000, 0x20000}};
  unsigned int expectAddr = 0x69000;
  for (auto c : kCases) {
    GSHeap* b = GSHeap::Alloc(c.words);
    EXPECT_EQ(b->GetSize(), c.size) << c.words;
    EXPECT_EQ(b->GetAddr(), expectAddr);
    EXPECT_TRUE(b->IsOccupied());
    expectAddr += static_cast<unsigned>(c.size);
  }
  EXPECT_EQ(GSHeap::GetTotalHeapSize(), expectAddr - 0x69000);
  EXPECT_TRUE(GSHeap::Check());
}

TEST_F(GSHeapTest, FreedHolesAreReusedFirstFitAndSplit) {
  GSHeap* a = GSHeap::Alloc(0x800);
  GSHeap* b = GSHeap::Alloc(0x800);
  GSHeap* c = GSHeap::Alloc(0x800);
  EXPECT_EQ(a->GetAddr(), 0x69000u);
  EXPECT_EQ(b->GetAddr(), 0x69800u);
  EXPECT_EQ(c->GetAddr(), 0x6A000u);
  GSHeap::Free(b);
  GSHeap* again = GSHeap::Alloc(0x800);
  EXPECT_EQ(again->GetAddr(), 0x69800u);

  // A free block of 0x2000 serving 0x800: an occupied 0x800 block and a
  // free 0x1800 block right after it.
  GSHeap* big = GSHeap::Alloc(0x2000);
  GSHeap* tail = GSHeap::Alloc(0x800);
  GSHeap::Free(big);
  GSHeap* part = GSHeap::Alloc(0x800);
  EXPECT_EQ(part->GetAddr(), 0x6A800u);
  EXPECT_EQ(part->GetSize(), 0x800);
  ASSERT_FALSE(part->GetNext()->IsOccupied());
  EXPECT_EQ(part->GetNext()->GetSize(), 0x1800);
  EXPECT_EQ(part->GetNext()->GetAddr(), part->GetAddr() + 0x800);
  // A rest smaller than a page is handed out with the block.
  GSHeap* rest = GSHeap::Alloc(0x1800);
  EXPECT_EQ(rest->GetAddr(), part->GetAddr() + 0x800);
  EXPECT_EQ(tail->GetAddr(), rest->GetAddr() + 0x1800);
  EXPECT_TRUE(GSHeap::Check());
}

TEST_F(GSHeapTest, FreeingTheLastBlockMovesTheEndBackAfterMerging) {
  GSHeap* a = GSHeap::Alloc(0x800);
  GSHeap* b = GSHeap::Alloc(0x1000);
  GSHeap* c = GSHeap::Alloc(0x800);
  EXPECT_EQ(GSHeap::GetTotalHeapSize(), 0x2000u);
  GSHeap::Free(b);
  EXPECT_EQ(GSHeap::GetTotalHeapSize(), 0x2000u) << "a hole in the middle stays";
  GSHeap::Free(c);
  // b and c merged, and the whole merged size went back.
  EXPECT_EQ(GSHeap::GetTotalHeapSize(), 0x800u);
  EXPECT_EQ(GSHeap::GetHead()->GetPrev(), a);
  GSHeap::Free(a);
  EXPECT_EQ(GSHeap::GetTotalHeapSize(), 0u);
  EXPECT_EQ(GSHeap::GetHead()->GetNext(), GSHeap::GetHead());
  EXPECT_TRUE(GSHeap::Check());
}

TEST_F(GSHeapTest, BadFreesAreIgnored) {
  GSHeap* a = GSHeap::Alloc(0x800);
  GSHeap* b = GSHeap::Alloc(0x800);
  GSHeap::Free(nullptr);
  GSHeap::Free(GSHeap::GetHead());
  GSHeap stranger(0x800, true);
  GSHeap::Free(&stranger);
  GSHeap::Free(a);
  GSHeap::Free(a);  // twice: the block is already free
  EXPECT_TRUE(GSHeap::Check());
  EXPECT_EQ(GSHeap::GetTotalHeapSize(), 0x1000u);
  EXPECT_EQ(GSHeap::Alloc(0x800)->GetAddr(), 0x69000u);
  (void)b;
}

TEST_F(GSHeapTest, PagesAreHandedOutUntilTheChipIsFullThenRefused) {
  // 0x100000 - 0x69000 = 0x97000 words: 302 pages.
  std::vector<GSHeap*> pages;
  for (int i = 0; i < 302; ++i) pages.push_back(GSHeap::Alloc(0x800));
  EXPECT_EQ(pages.back()->GetAddr(), 0xFF800u);
  EXPECT_EQ(GSHeap::GetTotalHeapSize(), GSHeap::GetTotalSize());
  EXPECT_DEATH(GSHeap::Alloc(1), "video memory exhausted");
  // A freed page in the middle is found again although the end is full.
  GSHeap::Free(pages[10]);
  EXPECT_EQ(GSHeap::Alloc(0x800)->GetAddr(), 0x69000u + 10 * 0x800);
  EXPECT_DEATH(GSHeap::Alloc(0x100001), "larger than the chip");
  EXPECT_DEATH(GSHeap::Alloc(-1), "video-memory request");
}

TEST_F(GSHeapTest, ClearForgetsEveryBlockAndStartsAtTheDefault) {
  GSHeap::Init(0x4B000);
  GSHeap::Alloc(0x800);
  GSHeap::Alloc(0x800);
  GSHeap::Clear();
  EXPECT_EQ(GSHeap::GetStartAddr(), 0x69000u);
  EXPECT_EQ(GSHeap::GetTotalSize(), 0x97000u);
  EXPECT_EQ(GSHeap::GetTotalHeapSize(), 0u);
  EXPECT_EQ(GSHeap::GetHead()->GetNext(), GSHeap::GetHead());
  EXPECT_EQ(GSHeap::Alloc(0x800)->GetAddr(), 0x69000u);
}

}  // namespace
