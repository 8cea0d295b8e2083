// Texture images and textures: the prebuilt upload and selection fragments
// the list calls, rebuilt only when modified; the texture-cache table.
#include <gtest/gtest.h>

#include <vector>

#include "dlbuffer.h"
#include "graphics_testutil.h"
#include "gsheap.h"
#include "platform/gs/engine_gsreg.h"
#include "system_davi/startupwindow.h"
#include "texture.h"
#include "textureimage.h"

namespace {

using gfxtest::Qword;

// Drives TextureImage and Texture against a fresh GS heap and a four-page texture cache, then
// looks at the CALL tags they put into the display list. Drawing an image compares its cache ID
// with the table entry for the page and calls its upload fragment only on a mismatch; drawing a
// texture does that for palette and image, then calls its own selection fragment. The table, the
// heap and the cache are static, so the fixture sets them up before each test and gives them back
// after it.
class TextureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The heap has to exist before ReserveTMem, which takes its areas from the start of it: 4 x
    // 0x8000 words for images from 0x69000, then palettes from 0x89000.
    GSHeap::Init(0x69000);
    Texture::Init();
    TextureImage::Init();
    TextureImage::ReserveTMem(4, 0x8000);
  }
  void TearDown() override {
    // The reserved areas are handed back while the heap they came from still stands.
    TextureImage::ReleaseTMem();
    GSHeap::Clear();
  }
  // Being a member, it is built before SetUp and destroyed after TearDown, so the list and the
  // reset chip are in place for both.
  gfxtest::Lists m_lists;
};

// Collects the targets of DMA tags with id 5, CALL, in list order and with repeats. It reads every
// quadword as a tag, so it suits frames made of tags; packet data with 5 in those bits would be
// counted too.
std::vector<uint32_t> CallTargets(const std::vector<Qword>& q) {
  std::vector<uint32_t> out;
  for (const Qword& t : q) {
    if (gfxtest::DmaId(t) == 5) out.push_back(gfxtest::DmaAddr(t));
  }
  return out;
}

uint32_t Addr(const void* p) { return platform::Arena::Addr32(p); }

// Two counts are kept apart: the image counts its users, while the header goes to 1 however often
// Create is called with it. Destroy returns true only for the last user, and from then on Find no
// longer knows the header.
TEST_F(TextureTest, ImagesAreSharedByHeaderWithACount) {
  TEXTUREIMAGEHEADER* h = tex_nowloading();
  TextureImage* a = TextureImage::Create(h, true, -1);
  TextureImage* b = TextureImage::Create(h, true, -1);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->GetRefCount(), 2);
  EXPECT_EQ(h->m_nRefCount, 1);
  EXPECT_FALSE(TextureImage::Destroy(a));
  EXPECT_TRUE(TextureImage::Destroy(a));
  EXPECT_EQ(h->m_nRefCount, 0);
  EXPECT_EQ(TextureImage::Find(h), nullptr);
  EXPECT_FALSE(TextureImage::Destroy(nullptr));
}

// Sizes are in 32-bit words: 64 x 64 pixels at 8 bits make 1024. Aligned sizes round up to the
// format's page, which is 128 x 128 pixels at 4 bits, so 256 x 16 becomes 256 x 128.
TEST_F(TextureTest, GeometryOfLevels) {
  EXPECT_EQ(TextureImage::CalcGSSize(64, 64, 0x13, 0), 1024u);
  EXPECT_EQ(TextureImage::CalcGSSize(8, 8, 0x00, 0), 64u);
  EXPECT_EQ(TextureImage::CalcGSSize(256, 16, 0x14, 0), 512u);
  uint16_t h = 0;
  EXPECT_EQ(TextureImage::GetGSAlignedWidth(256, 16, 0x14, 0, &h), 256);
  EXPECT_EQ(h, 128);
  EXPECT_EQ(TextureImage::GetGSAlignedWidth(8, 2, 0x00, 0, &h), 64);
  EXPECT_EQ(h, 32);
  // With 1 as the level the width still rounds up to the 128 of an 8-bit page, but the height
  // comes back unrounded.
  EXPECT_EQ(TextureImage::GetGSAlignedWidth(40, 20, 0x13, 1, &h), 128);
  EXPECT_EQ(h, 20);
  // A format that can't be a texture gives width 0.
  EXPECT_EQ(TextureImage::GetGSAlignedWidth(40, 20, 0x03, 0, &h), 0);
}

// The frame isn't reopened, so the number of calls grows through the test: one for the first two
// draws, then one for the page that was taken over and one for page 1.
TEST_F(TextureTest, CachedImageUploadsOnlyWhenItsPageHoldsAnother) {
  TextureImage* tex = TextureImage::Create(tex_nowloading(), true, -1);
  TextureImage* pal = TextureImage::Create(pal_nowloading(), true, -1);
  EXPECT_EQ(tex->GetTexAddress(), 0x69000u) << "cache page 0";
  EXPECT_EQ(pal->GetTexAddress(), 0x89000u) << "palette cache after the 4 x 0x8000 words";
  EXPECT_EQ(tex->GetNumTexPage(), 1);
  EXPECT_EQ(tex->FillDisplayList(nullptr, 0), nullptr);
  EXPECT_EQ(tex->FillDisplayList(nullptr, 0), nullptr);
  std::vector<uint32_t> calls = CallTargets(m_lists.Frame());
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], Addr(tex->GetDLBuffer()->GetBuffer(0)));
  EXPECT_EQ(TextureImage::GetTMemCacheReservedID(0), tex->GetCacheID());
  // Another image over page 0, then this one again: uploaded again.
  TextureImage::SetTMemCacheReservedID(0, 1, 0x1234);
  tex->FillDisplayList(nullptr, 0);
  tex->FillDisplayList(nullptr, 1);
  calls = CallTargets(m_lists.Frame());
  ASSERT_EQ(calls.size(), 3u);
  // An image has a separate upload fragment for each cache page, because the destination address
  // is built into it.
  EXPECT_EQ(calls[2], Addr(tex->GetDLBuffer()->GetBuffer(1)));
  // The page-1 fragment uploads to the next cache page.
  auto upload = gfxtest::ReadQwords(tex->GetDLBuffer()->GetBuffer(1),
                                    tex->GetDLBuffer()->GetBuffer(1) + 4 * 13);
  EXPECT_EQ(upload[4].hi, uint64_t{platform::gs::BITBLTBUF});
  // The destination is given in units of 64 words: 0x71000 / 64 = 0x1C40.
  EXPECT_EQ((upload[4].lo >> 32) & 0x3FFF, (0x69000u + 0x8000) / 64);
  EXPECT_EQ((upload[4].lo >> 48) & 0x3F, 4u) << "DBW of a 256-wide 4-bit level";
  EXPECT_EQ((upload[4].lo >> 56) & 0x3F, 0x14u);
  EXPECT_EQ(upload[6].lo, 256u | (uint64_t{16} << 32)) << "TRXREG";
  EXPECT_EQ(gfxtest::DmaId(upload[8]), 3u) << "REF of the level data";
  // The level itself is 256 x 16 / 2 = 2048 bytes, or 128 quadwords; the transfer carries two more
  // than that.
  EXPECT_EQ(gfxtest::DmaQwc(upload[8]), 130u);
  EXPECT_EQ(gfxtest::DmaAddr(upload[8]), Addr(tex_nowloading()) + 112 + 16);
  // A page outside the cache is never drawn.
  EXPECT_EQ(tex->FillDisplayList(nullptr, 4), nullptr);
  EXPECT_EQ(CallTargets(m_lists.Frame()).size(), 3u);
  TextureImage::Destroy(pal);
  TextureImage::Destroy(tex);
}

// With false as the second argument the image gets a heap block of its own behind the reserved
// areas, at 0x8B000, so no other image can displace it and one upload is enough.
TEST_F(TextureTest, ResidentImageUploadsOnceInItsOwnBlock) {
  TextureImage* tex = TextureImage::Create(tex_nowloading(), false, -1);
  EXPECT_FALSE(tex->IsTMem());
  EXPECT_EQ(tex->GetTexAddress(), 0x69000u + 0x20000 + 0x2000) << "after the cache areas";
  tex->FillDisplayList(nullptr, 0);
  tex->FillDisplayList(nullptr, 0);
  EXPECT_EQ(CallTargets(m_lists.Frame()).size(), 1u);
  const unsigned int before = GSHeap::GetTotalHeapSize();
  TextureImage::Destroy(tex);
  // The 512 words of the level take a full page of 0x800 from the heap, and Destroy has to return
  // all of it.
  EXPECT_EQ(GSHeap::GetTotalHeapSize(), before - 0x800) << "its block went back";
}

// A span stores its ID in the first page and 0xFFFFFFFF in the pages that follow. Writing into the
// middle of one must reset its first page to 0; otherwise the image would still count as present
// although part of it is gone.
TEST_F(TextureTest, CacheTableRecordsSpansAndBreaksThem) {
  TextureImage::SetTMemCacheReservedID(1, 2, 0xAAAA);
  EXPECT_EQ(TextureImage::GetTMemCacheReservedID(1), 0xAAAAu);
  EXPECT_EQ(TextureImage::GetTMemCacheReservedID(2), 0xFFFFFFFFu);
  TextureImage::SetTMemCacheReservedID(2, 1, 0xBBBB);
  EXPECT_EQ(TextureImage::GetTMemCacheReservedID(1), 0u) << "the broken image is cleared back";
  EXPECT_EQ(TextureImage::GetTMemCacheReservedID(2), 0xBBBBu);
  // A span past the last page stops at the table's end.
  TextureImage::SetTMemCacheReservedID(3, 3, 0xCCCC);
  EXPECT_EQ(TextureImage::GetTMemCacheReservedID(3), 0xCCCCu);
  TextureImage::SetTMemCacheReservedID(0, 4, 0xDDDD);
  for (uint16_t p = 1; p < 4; ++p) EXPECT_EQ(TextureImage::GetTMemCacheReservedID(p), 0xFFFFFFFFu);
  TextureImage::InvalidateTMem();
  for (uint16_t p = 0; p < 4; ++p) EXPECT_EQ(TextureImage::GetTMemCacheReservedID(p), 0u);
  // Runs in a child process, so the stop doesn't reach the cache this test holds.
  EXPECT_DEATH(TextureImage::ReserveTMem(5, 0x8000), "1 to 4 pages");
}

// Follows the two pages of the selection fragment. A rebuild goes to the page not in use, so a
// list that already calls the old page keeps valid contents.
TEST_F(TextureTest, SelectionFragmentIsCalledAndRebuiltOnlyWhenModified) {
  TextureImage* tex = TextureImage::Create(tex_nowloading(), true, -1);
  TextureImage* pal = TextureImage::Create(pal_nowloading(), true, -1);
  Texture* t = Texture::Create(tex, pal);
  DLBuffer* frag = t->GetDLBuffer();
  t->FillDisplayList(nullptr);
  EXPECT_EQ(frag->GetPage(), 1) << "the first draw builds the other page";
  std::vector<uint32_t> calls = CallTargets(m_lists.Frame());
  ASSERT_EQ(calls.size(), 3u) << "palette upload, image upload, selection";
  EXPECT_EQ(calls[2], Addr(frag->GetBuffer(1)));
  auto sel = gfxtest::ReadQwords(frag->GetBuffer(1), frag->GetBuffer(1) + 4 * 7);
  EXPECT_EQ(gfxtest::DmaQwc(sel[0]), 5u);
  // Three quadwords go to the GS: the GIF tag and the writes to TEXA and TEX0.
  EXPECT_EQ(sel[2].Word(3), 0x50000003u);
  EXPECT_EQ(sel[3].lo & 0xFFFF, 0x8002u);
  EXPECT_EQ(sel[4].hi, uint64_t{platform::gs::TEXA});
  EXPECT_EQ(sel[4].lo, 0x8000u | (uint64_t{0x80} << 32));
  EXPECT_EQ(sel[5].hi, uint64_t{platform::gs::TEX0_1});
  const uint64_t tex0 = sel[5].lo;
  EXPECT_EQ(tex0 & 0x3FFF, 0x69000u / 64);
  EXPECT_EQ((tex0 >> 14) & 0x3F, 4u);
  EXPECT_EQ((tex0 >> 20) & 0x3F, 0x14u);
  // Sizes are stored as exponents: 8 for a width of 256, 4 for a height of 16.
  EXPECT_EQ((tex0 >> 26) & 0xF, 8u);
  EXPECT_EQ((tex0 >> 30) & 0xF, 4u);
  EXPECT_EQ((tex0 >> 34) & 1, 1u) << "TCC";
  EXPECT_EQ((tex0 >> 37) & 0x3FFF, 0x89000u / 64);
  EXPECT_EQ((tex0 >> 61) & 7, 1u) << "CLD: load the look-up table";
  // Ends in a RET, id 6, which takes the DMA back to the list after the CALL.
  EXPECT_EQ(gfxtest::DmaId(sel[6]), 6u);

  // Unchanged: the same page is called again and nothing is rebuilt.
  m_lists.dl().Open();
  t->FillDisplayList(nullptr);
  t->FillDisplayList(nullptr);
  EXPECT_EQ(frag->GetPage(), 1);
  calls = CallTargets(m_lists.Frame());
  ASSERT_EQ(calls.size(), 2u) << "the images are in place: only the selection";
  EXPECT_EQ(calls[0], Addr(frag->GetBuffer(1)));

  // Modified: rebuilt once into the other page, even when drawn twice.
  t->m_tw = 7;
  // The new width and the missing palette go into a single rebuild: the first draw fills page 0,
  // and the second finds nothing left to do.
  t->SetPaletteImage(nullptr);
  t->FillDisplayList(nullptr);
  t->FillDisplayList(nullptr);
  EXPECT_EQ(frag->GetPage(), 0);
  sel = gfxtest::ReadQwords(frag->GetBuffer(0), frag->GetBuffer(0) + 4 * 7);
  EXPECT_EQ((sel[5].lo >> 26) & 0xF, 7u);
  EXPECT_EQ(sel[5].lo >> 37, 0u) << "no palette: no look-up table fields";
  // A texture without image draws nothing at all.
  t->SetTextureImage(nullptr);
  m_lists.dl().Open();
  EXPECT_EQ(t->FillDisplayList(nullptr), nullptr);
  EXPECT_TRUE(m_lists.Frame().empty());
  Texture::Destroy(t);
  TextureImage::Destroy(pal);
  TextureImage::Destroy(tex);
}

// Edits a copy, so the shared header stays intact for other tests. Its 2208 bytes are the 112 + 16
// bytes in front of the level data and 130 quadwords of data.
TEST_F(TextureTest, HeadersTheChipCannotTakeAreRefused) {
  alignas(16) static std::byte copy[2300];
  std::memcpy(copy, tex_nowloading(), 2208);
  auto* h = reinterpret_cast<TEXTUREIMAGEHEADER*>(copy);
  h->m_nMaxMipLevel = 7;
  EXPECT_EQ(TextureImage::Create(h, true, -1), nullptr);
  // Set back to a valid value, so that the second refusal can come from the pixel format alone.
  h->m_nMaxMipLevel = 0;
  TextureImage::GetImageTag(h, 0)->m_psm = 0x03;
  EXPECT_EQ(TextureImage::Create(h, true, -1), nullptr);
  EXPECT_EQ(h->m_nRefCount, 0);
}

}  // namespace
