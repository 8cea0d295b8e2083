// The "PS2TEX" writer: images of every pixel storage mode parse back with
// their header, level tags, transfer codes and sizes inside the block; the
// broken variants break what a reader must check.
#include "lib/texwriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using tools::TexFault;
using tools::TexImage;

// Little-endian. at() throws past the end, so a wrong offset fails the test instead of reading
// stray memory.
uint32_t U16(const std::vector<uint8_t>& b, std::size_t o) { return b.at(o) | uint32_t{b.at(o + 1)} << 8; }
uint32_t TexU32(const std::vector<uint8_t>& b, std::size_t o) { return U16(b, o) | U16(b, o + 2) << 16; }

// GS transfer bits per pixel of each mode, from the GS's own definitions.
uint32_t TransferBits(uint8_t psm) {
  // The 0 for an unlisted mode is what ReadImage takes as "unknown mode" and rejects.
  switch (psm) {
    case 0x00: case 0x30: return 32;
    case 0x01: case 0x31: return 24;
    case 0x02: case 0x0A: case 0x32: case 0x3A: return 16;
    case 0x13: case 0x1B: return 8;
    case 0x14: case 0x24: case 0x2C: return 4;
    default: return 0;
  }
}

// A strict reader: every level tag and its data inside the block, sizes
// consistent, transfer codes matching. Returns the number of levels, or -1.
int ReadImage(const std::vector<uint8_t>& b) {
  // The 112-byte minimum comes first because the header bytes below are read with unchecked
  // indexing.
  if (b.size() < 112 || std::memcmp(b.data(), "PS2TEX\0\0", 8) != 0 || U16(b, 8) != 1) return -1;
  const uint32_t fileTag = b[10], imageTag = b[11];
  if (fileTag != 112 || imageTag != 16) return -1;
  // The low four bits give the highest level's index, not a count: 0 is one level and 6, the
  // limit, is seven. Bit 0x10 beside them marks a palette.
  const uint32_t maxMip = b[16] & 0xF;
  if (maxMip > 6) return -1;
  std::size_t at = fileTag;
  for (uint32_t lv = 0; lv <= maxMip; ++lv) {
    if (at + imageTag > b.size()) return -1;
    const uint32_t w = U16(b, at), h = U16(b, at + 2);
    const uint8_t psm = b[at + 4];
    const uint32_t total = TexU32(b, at + 8), qw = U16(b, at + 12);
    if (TransferBits(psm) == 0 || w == 0 || h == 0) return -1;
    // total counts the two transfer quadwords as well as the pixels, so anything under 32 would
    // wrap the subtraction below.
    if (total % 16 != 0 || qw != total / 16 || total < 32) return -1;
    // Bytes 5 and 6 are powers of two that must cover the size: a width of 5 needs at least 3,
    // since 1 << 3 is 8.
    if ((1u << b[at + 5]) < w || (1u << b[at + 6]) < h) return -1;
    const std::size_t data = at + imageTag;
    if (data + total > b.size()) return -1;
    const uint32_t pixels = total - 32;
    // Bits round up to bytes, in 64 bits so that large sizes cannot overflow. 5x3 at 4 bits is 60
    // bits, so 8 bytes; more is accepted because the data is padded to whole quadwords.
    if (pixels < (uint64_t{TransferBits(psm)} * w * h + 7) / 8) return -1;
    // DIRECT counts the quadwords after its own: the IMAGE tag and the pixels.
    if (TexU32(b, data + 12) != (0x50000000u | (qw - 1))) return -1;                 // DIRECT
    if (TexU32(b, data + 16) != ((pixels / 16) | 0x8000u)) return -1;                 // NLOOP, EOP
    if (TexU32(b, data + 20) != (2u << 26)) return -1;                                // IMAGE
    at = data + total;
  }
  // Bytes left over after the last level are an error too.
  return at == b.size() ? static_cast<int>(maxMip) + 1 : -1;
}

TEST(TexWriter, EveryPixelModeAndMipChainParsesBack) {
  struct Case {
    uint8_t psm;
    uint16_t w, h;
    uint32_t levels;
  } cases[] = {
      {tools::kPsmCt32, 64, 64, 7}, {tools::kPsmCt24, 32, 16, 2}, {tools::kPsmCt16, 32, 32, 3},
      {tools::kPsmCt16s, 16, 16, 1}, {tools::kPsmT8, 64, 64, 4},   {tools::kPsmT4, 32, 32, 2},
      {tools::kPsmT8h, 32, 32, 1},  {tools::kPsmT4hl, 32, 32, 1}, {tools::kPsmT4hh, 32, 32, 1},
      {tools::kPsmZ32, 16, 16, 1},  {tools::kPsmZ24, 16, 16, 1},  {tools::kPsmZ16, 16, 16, 1},
      {tools::kPsmZ16s, 16, 16, 1}, {tools::kPsmT4, 5, 3, 1},
  };
  for (const Case& c : cases) {
    const TexImage img = tools::MakePatternTexture("tex_case.dsm", c.psm, c.w, c.h, c.levels);
    const std::vector<uint8_t> b = tools::WriteTexImage(img);
    // Fatal, because the checks below index the block at offsets that hold only if it parsed.
    ASSERT_EQ(ReadImage(b), static_cast<int>(c.levels)) << "psm 0x" << std::hex << int{c.psm};
    EXPECT_EQ(b[16] & 0x10, 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(b.data() + 32), "tex_case.dsm");
    // Level n is half of level n - 1, found where the tag walk says.
    for (uint32_t lv = 0; lv < c.levels; ++lv) {
      // 48 bytes on from here are the pixels: the 16-byte level tag, then 32 bytes of transfer
      // codes.
      const std::size_t tag = tools::TexLevelTagOffset(img, lv);
      EXPECT_EQ(U16(b, tag), std::max(1u, uint32_t{c.w} >> lv));
      EXPECT_EQ(U16(b, tag + 2), std::max(1u, uint32_t{c.h} >> lv));
      // Pixels start after the two transfer quadwords.
      EXPECT_EQ(0, std::memcmp(b.data() + tag + 48, img.levels[lv].pixels.data(), img.levels[lv].pixels.size()));
    }
  }
}

TEST(TexWriter, WorkedSizesOfThe32BitModeImageAndThePalettes) {
  // 256x128 PSMT4 in 32-bit mode: 16384 pixel bytes.
  const std::vector<uint8_t> wide = tools::WriteTexImage(tools::MakePatternTexture("w", tools::kPsmT4, 256, 128, 1, true));
  // 256 * 128 / 2 is 16384 bytes; with 32 for the transfer codes, 16416, or 1026 quadwords. DIRECT
  // then counts 1025 and NLOOP 1024. The mask on NLOOP drops EOP.
  ASSERT_EQ(ReadImage(wide), 1);
  EXPECT_EQ(wide[112 + 5], 8);
  EXPECT_EQ(wide[112 + 6], 7);
  EXPECT_EQ(wide[112 + 7], 1);
  EXPECT_EQ(TexU32(wide, 112 + 8), 16416u);
  EXPECT_EQ(U16(wide, 112 + 12), 1026u);
  EXPECT_EQ(TexU32(wide, 128 + 12) & 0xFFFF, 1025u);
  EXPECT_EQ(TexU32(wide, 128 + 16) & 0x7FFF, 1024u);

  std::vector<uint32_t> colours(16);
  for (uint32_t i = 0; i < 16; ++i) colours[i] = 0x80000000u | i;
  const std::vector<uint8_t> pal16 = tools::WriteTexImage(tools::MakePalette("p", colours));
  // Sixteen colours are stored as an 8x2 image of 32-bit pixels: 64 + 32 = 96 bytes, 6 quadwords.
  // Pixels start at 160, and entry 5 stays in place.
  ASSERT_EQ(ReadImage(pal16), 1);
  EXPECT_EQ(pal16[16], 0x10);
  EXPECT_EQ(U16(pal16, 112), 8u);
  EXPECT_EQ(U16(pal16, 114), 2u);
  EXPECT_EQ(pal16[112 + 5], 3);
  EXPECT_EQ(pal16[112 + 6], 1);
  EXPECT_EQ(TexU32(pal16, 112 + 8), 96u);
  EXPECT_EQ(U16(pal16, 112 + 12), 6u);
  EXPECT_EQ(TexU32(pal16, 160 + 4 * 5), 0x80000005u);

  // 256 colours: the GS reads entries 8-15 and 16-23 of each 32 swapped.
  colours.resize(256);
  // Each colour is its own index, so a stored pixel tells which entry it came from.
  for (uint32_t i = 0; i < 256; ++i) colours[i] = i;
  const std::vector<uint8_t> pal256 = tools::WriteTexImage(tools::MakePalette("p", colours));
  ASSERT_EQ(ReadImage(pal256), 1);
  const std::size_t px = 112 + 16 + 32;
  EXPECT_EQ(TexU32(pal256, px + 4 * 7), 7u);
  EXPECT_EQ(TexU32(pal256, px + 4 * 8), 16u);
  EXPECT_EQ(TexU32(pal256, px + 4 * 16), 8u);
  EXPECT_EQ(TexU32(pal256, px + 4 * 24), 24u);
  // The swap repeats in the next 32: place 40 is 32 + 8, so it holds entry 32 + 16 = 48.
  EXPECT_EQ(TexU32(pal256, px + 4 * 40), 48u);
}

TEST(TexWriter, RefusesImagesNoFileCanHold) {
  TexImage img = tools::MakePatternTexture("x", tools::kPsmCt32, 8, 8, 1);
  img.psm = 0x3F;
  EXPECT_THROW(tools::WriteTexImage(img), std::invalid_argument);
  // Eight levels would need a highest index of 7, one past the limit.
  img = tools::MakePatternTexture("x", tools::kPsmCt32, 256, 256, 8);
  EXPECT_THROW(tools::WriteTexImage(img), std::invalid_argument);
  img = tools::MakePatternTexture("x", tools::kPsmCt16, 8, 8, 1, true);
  EXPECT_THROW(tools::WriteTexImage(img), std::invalid_argument);
  // The name starts at byte 32 of the 112-byte header, so 80 characters leave no room for the
  // ending zero.
  img = tools::MakePatternTexture(std::string(80, 'n'), tools::kPsmCt32, 8, 8, 1);
  EXPECT_THROW(tools::WriteTexImage(img), std::invalid_argument);
}

TEST(TexWriter, BrokenVariantsFailTheReader) {
  const std::vector<uint8_t> valid = tools::WriteTexImage(tools::MakePatternTexture("v", tools::kPsmT8, 32, 32, 3));
  // Shows that the unbroken image reads, so a -1 below comes from the fault. Every fault starts
  // from these same bytes and none build up.
  ASSERT_EQ(ReadImage(valid), 3);
  for (TexFault f : {TexFault::kTruncated, TexFault::kLevelPastBlock, TexFault::kTooManyMipLevels,
                     TexFault::kUnknownPsm, TexFault::kQwordSizeMismatch, TexFault::kZeroTagSize,
                     TexFault::kHeaderOnly}) {
    EXPECT_EQ(ReadImage(tools::BreakTexImage(valid, f)), -1) << static_cast<int>(f);
  }
}

}  // namespace
