// Texture images checked against their block, the mip base pointers, the
// size-built images, and multi-textures packing their images into the
// texture cache.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dlbuffer.h"
#include "graphics_testutil.h"
#include "lib/gfxsamples.h"
#include "lib/texwriter.h"
#include "mesh_testutil.h"
#include "platform/gs/engine_gsreg.h"
#include "platform/gs/gs.h"

namespace {

using gfxtest::Qword;
using meshtest::ArenaBlock;

// Looks a sample up by its exact label. A label that is not found records a non-fatal failure and
// yields an empty vector, so the calling test carries on with an empty block.
std::vector<uint8_t> TextureSample(const std::string& label) {
  for (const tools::GfxBlock& b : tools::SampleTextureBlocks()) {
    if (b.label == label) return b.data;
  }
  ADD_FAILURE() << "no sample " << label;
  return {};
}

// Each test gets a fresh heap and texture cache. The display lists are a member, so they are built
// before SetUp and outlive TearDown.
class MeshTextureTest : public ::testing::Test {
 protected:
  // The default heap start of 0x69000 is what the address expectations below count from: four
  // image pages of 0x8000 words, then from 0x89000 four palette pages of 0x800.
  void SetUp() override { meshtest::StageStart(); }
  void TearDown() override { meshtest::StageEnd(); }
  gfxtest::Lists m_lists;
};

TEST_F(MeshTextureTest, EverySampleImagePassesAndSpansItsBlock) {
  for (const tools::GfxBlock& b : tools::SampleTextureBlocks()) {
    ArenaBlock block(b.data);
    EXPECT_EQ(TextureImage::CheckHeader(block.tex(), block.size()), TexCheck::kOk) << b.label;
    // Equality, not just a bound: the size worked out from the header must leave no spare bytes at
    // the end of the block.
    EXPECT_EQ(TextureImage::ImageBytes(block.tex(), block.size()), block.size()) << b.label;
  }
}

TEST_F(MeshTextureTest, BrokenImagesAreRefusedWithTheirFault) {
  struct Case {
    tools::TexFault fault;
    TexCheck sized;    // with the block's size
    TexCheck unsized;  // with its own consistency only
  };
  // Truncation and a lone header show only against the block's real size, hence kOk in their
  // unsized column. The other faults contradict the header itself and give the same result both
  // ways.
  const Case cases[] = {
      {tools::TexFault::kTruncated, TexCheck::kLevelPastBlock, TexCheck::kOk},
      {tools::TexFault::kLevelPastBlock, TexCheck::kBadLevelSize, TexCheck::kBadLevelSize},
      {tools::TexFault::kTooManyMipLevels, TexCheck::kTooManyLevels, TexCheck::kTooManyLevels},
      {tools::TexFault::kUnknownPsm, TexCheck::kUnknownPsm, TexCheck::kUnknownPsm},
      {tools::TexFault::kQwordSizeMismatch, TexCheck::kBadLevelSize, TexCheck::kBadLevelSize},
      {tools::TexFault::kZeroTagSize, TexCheck::kBadTagSizes, TexCheck::kBadTagSizes},
      {tools::TexFault::kHeaderOnly, TexCheck::kTagPastBlock, TexCheck::kOk},
  };
  const std::vector<uint8_t> valid = TextureSample("TXCT32");
  for (const Case& c : cases) {
    // The intact sample is const and the block is a copy, so faults do not add up from case to
    // case.
    ArenaBlock block(tools::BreakTexImage(valid, c.fault));
    EXPECT_EQ(TextureImage::CheckHeader(block.tex(), block.size()), c.sized)
        << static_cast<int>(c.fault);
    // Rows with kOk in this column skip the unsized call.
    if (c.unsized != TexCheck::kOk) {
      EXPECT_EQ(TextureImage::CheckHeader(block.tex()), c.unsized) << static_cast<int>(c.fault);
    }
    EXPECT_EQ(TextureImage::Create(block.tex(), block.size(), true, -1), nullptr);
    // The count lives in the block's own header, so it can be read although no image object was
    // made.
    EXPECT_EQ(block.tex()->m_nRefCount, 0) << "a refused header is not counted";
  }
  // A block smaller than the header, and a level of 2048 pixels.
  ArenaBlock tiny(std::vector<uint8_t>(valid.begin(), valid.begin() + 100));
  EXPECT_EQ(TextureImage::CheckHeader(tiny.tex(), tiny.size()), TexCheck::kShortBlock);
  ArenaBlock wide(valid);
  // Only the width in the arena copy changes; the result must be the dimension fault, not a level
  // size mismatch.
  TextureImage::GetImageTag(wide.tex(), 0)->m_nWidth = 2048;
  EXPECT_EQ(TextureImage::CheckHeader(wide.tex(), wide.size()), TexCheck::kBadDimensions);
}

TEST_F(MeshTextureTest, MipBasePointersFollowTheLevels) {
  // 64x64 PSMCT32 with three levels: 4096, 1024 and 256 words one after
  // the other; every level is 64 pixels wide in GS pages (TBW 1).
  ArenaBlock block(TextureSample("TXCT32"));
  TextureImage* resident = TextureImage::Create(block.tex(), block.size(), false, -1);
  ASSERT_NE(resident, nullptr);
  const uint32_t a = resident->GetTexAddress();
  // 0x69000 + 0x20000 + 0x2000 = 0x8B000, counted in 32-bit words.
  EXPECT_EQ(a, 0x69000u + 4 * 0x8000 + 4 * 0x800) << "after the two cache areas";
  EXPECT_EQ(resident->GetTexSize(), 4096u + 1024u + 256u);
  // The GS takes base pointers in units of 64 words: 0x8C000 / 64 = 0x2300 for level 1 and 0x8C400
  // / 64 = 0x2310 for level 2.
  const uint64_t tbp1 = (a + 4096) / 64, tbp2 = (a + 5120) / 64;
  // Each level takes 20 bits, a 14-bit base followed by a 6-bit buffer width, so level 2 starts at
  // bit 20 and its width at bit 34.
  EXPECT_EQ(resident->GetMipTbp1(0), tbp1 | 1ull << 14 | tbp2 << 20 | 1ull << 34);
  EXPECT_EQ(resident->GetMipTbp2(0), 0u) << "levels above the image's highest are 0";

  uint32_t buf[64] = {};
  uint32_t* end = resident->FillMipTbpDL(buf, 0);
  std::vector<Qword> q = gfxtest::ReadQwords(buf, end);
  // A DMA tag, the quadword ending in the VIF DIRECT code for three quadwords, the GIF tag, and
  // the two register writes.
  ASSERT_EQ(q.size(), 5u);
  EXPECT_EQ(gfxtest::DmaId(q[0]), 1u);
  EXPECT_EQ(gfxtest::DmaQwc(q[0]), 4u);
  EXPECT_EQ(q[1].Word(3), 0x50000003u);
  EXPECT_EQ(q[2].lo & 0xFFFF, 0x8002u) << "NLOOP 2, EOP";
  EXPECT_EQ(q[3].hi, uint64_t{platform::gs::MIPTBP1_1});
  EXPECT_EQ(q[4].hi, uint64_t{platform::gs::MIPTBP2_1});

  // Cached at page 1: the base moves by one cache page.
  TextureImage::Destroy(resident);
  TextureImage* cached = TextureImage::Create(block.tex(), block.size(), true, -1);
  const uint64_t base = (0x69000u + 0x8000) / 64;
  // The mask keeps level 1's base alone: 0x71000 / 64 + 64 = 0x1C80.
  EXPECT_EQ(cached->GetMipTbp1(1) & 0x3FFF, base + 4096 / 64);
  TextureImage::Destroy(cached);

  // No mip level: no packet.
  ArenaBlock flat(TextureSample("TXCT24"));
  TextureImage* one = TextureImage::Create(flat.tex(), flat.size(), true, -1);
  // The returned end equals the start, so the caller's write position does not move.
  EXPECT_EQ(one->FillMipTbpDL(buf, 0), buf);
  TextureImage::Destroy(one);
}

TEST_F(MeshTextureTest, SizeBuiltImageHasOneLevelAndItsOwnBuffer) {
  // A 640x224 PSMCT32 image: 640 x 224 x 4 / 4 = 143360 words; 64 x 32
  // pages, so 640 x 224 already page-aligned; TW 10 (1024), TH 8 (256).
  TextureImage image(640, 224, platform::gs::reg::PSMCT32, false, 0x2000, 2, 64);
  // The image is a local, so it is destroyed before TearDown releases the stage state.
  const GSMIPINFO& m = image.GetGSHeapInfo().m_gsMipInfo[0];
  EXPECT_EQ(m.m_nGSSize, 143360u);
  EXPECT_EQ(m.m_tw, 10);
  EXPECT_EQ(m.m_th, 8);
  EXPECT_EQ(m.m_nGSWidth, 640);
  EXPECT_EQ(m.m_nGSHeight, 224);
  EXPECT_EQ(image.GetTexAddress(), 0x2000u) << "a fixed address stays";
  EXPECT_EQ(image.GetHeader(), nullptr);
  ASSERT_NE(image.GetDLBuffer(), nullptr);
  EXPECT_EQ(image.GetDLBuffer()->GetNumBuffer(), 2);
  EXPECT_EQ(image.GetNumTexPage(), 5) << "ceil(143360 / 0x8000)";
}

TEST_F(MeshTextureTest, MultiTexturePacksCachedImagesIntoConsecutivePages) {
  ArenaBlock a(TextureSample("TXCT32")), b(TextureSample("TXT8")), c(TextureSample("TXCT16")), pal(TextureSample("PLT8"));
  TextureImage* ia = TextureImage::Create(a.tex(), a.size(), true, -1);
  TextureImage* ib = TextureImage::Create(b.tex(), b.size(), true, -1);
  TextureImage* ic = TextureImage::Create(c.tex(), c.size(), true, -1);
  TextureImage* ip = TextureImage::Create(pal.tex(), pal.size(), true, -1);
  EXPECT_EQ(MultiTexture::Create(5), nullptr) << "four pairs at most";
  MultiTexture* mt = MultiTexture::Create(3);
  ASSERT_NE(mt, nullptr);
  EXPECT_EQ(mt->SetTextureImage(4, ia), nullptr);
  EXPECT_EQ(mt->GetTextureImage(4), nullptr) << "an index past the tables is ignored";
  mt->SetTextureImage(0, ia);
  mt->SetTextureImage(1, ib);
  mt->SetPaletteImage(1, ip);
  mt->SetTextureImage(2, ic);
  EXPECT_EQ(mt->GetMultiTexture(), mt);
  EXPECT_EQ(mt->GetTexture(), nullptr);

  mt->FillDisplayList(nullptr);
  std::vector<Qword> frame = m_lists.Frame();
  std::vector<uint32_t> calls;
  for (const Qword& t : frame) {
    // DMA tag id 5 is CALL; the targets are kept in list order, which the checks below depend on.
    if (gfxtest::DmaId(t) == 5) calls.push_back(gfxtest::DmaAddr(t));
  }
  ASSERT_EQ(calls.size(), 5u) << "the palette, three images, the packet";
  const auto addr = [](const void* p) { return platform::Arena::Addr32(p); };
  EXPECT_EQ(calls[0], addr(ip->GetDLBuffer()->GetBuffer(0)));
  // An image's buffer index is the cache page it is loaded to: pair 0 uses buffer 0, pair 1 buffer
  // 1, pair 2 buffer 2.
  EXPECT_EQ(calls[1], addr(ia->GetDLBuffer()->GetBuffer(0)));
  EXPECT_EQ(calls[2], addr(ib->GetDLBuffer()->GetBuffer(1)));
  EXPECT_EQ(calls[3], addr(ic->GetDLBuffer()->GetBuffer(2)));
  // The packet comes last, after the uploads of the images its TEX0 values point to.
  EXPECT_EQ(calls[4], addr(mt->GetDLBuffer()->GetCurrentBuffer()));

  // The packet: RET with its data, TEXA and pair 0's TEX0_1, then the three
  // pairs' TEX0_1 quadwords for VU1 0x324 with bases 0, 1 and 2 pages in.
  const uint32_t* page = mt->GetDLBuffer()->GetCurrentBuffer();
  std::vector<Qword> q = gfxtest::ReadQwords(page, page + 4 * 12);
  EXPECT_EQ(gfxtest::DmaId(q[0]), 6u);
  EXPECT_EQ(gfxtest::DmaQwc(q[0]), 10u);
  EXPECT_EQ(q[4].hi, uint64_t{platform::gs::TEXA});
  EXPECT_EQ(q[5].hi, uint64_t{platform::gs::TEX0_1});
  // A VIF UNPACK of three four-word quadwords, one per pair, to VU1 address 0x324.
  EXPECT_EQ(q[6].Word(3), 0x6C030324u);
  for (int i = 0; i < 3; ++i) {
    // Bases 0x1A40, 0x1C40 and 0x1E40, since a page of 0x8000 words is 0x200 units of 64 words.
    EXPECT_EQ(q[7 + i].lo & 0x3FFF, (0x69000u + 0x8000u * i) / 64) << "pair " << i;
    // 6 is the GS address of TEX0_1, so each quadword is a complete register write.
    EXPECT_EQ(q[7 + i].hi, 6u);
  }
  // Bits 37 to 50 of TEX0 hold the palette base, here 0x2240.
  EXPECT_EQ((q[8].lo >> 37) & 0x3FFF, 0x89000u / 64) << "pair 1's palette at palette page 0";
  // The top three bits are the palette load control; 1 makes the GS load the palette when the
  // register is written.
  EXPECT_EQ((q[8].lo >> 61) & 7, 1u);
  // Shifting by 37 leaves all the palette fields, so base, format and load control must all be
  // zero.
  EXPECT_EQ(q[7].lo >> 37, 0u) << "no palette, no look-up table";
  EXPECT_EQ(q[10].Word(0), 0x11000000u) << "closing FLUSH";

  // Drawn again unchanged: images in place, the same packet.
  m_lists.dl().Open();
  mt->FillDisplayList(nullptr);
  // One quadword in all, so none of the five calls of the first draw is repeated.
  EXPECT_EQ(m_lists.Frame().size(), 1u);
  // The multi-texture goes first, while the images set in it still exist.
  MultiTexture::Destroy(mt);
  for (TextureImage* i : {ia, ib, ic, ip}) TextureImage::Destroy(i);
}

}  // namespace
