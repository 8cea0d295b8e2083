/*
 * Builds PS2TEX texture images in memory and, for parser tests, damages finished ones. The pattern
 * and palette makers fill a TexImage, and WriteTexImage validates it and lays it out as a header
 * followed by one tag and data block per level. TexStoredBits is the base of the size arithmetic:
 * the validation, the pattern maker, the writer and TexLevelTagOffset depend on it, so a new pixel
 * mode starts there. BreakTexImage takes written bytes rather than a TexImage and finds the last
 * level through the sizes stored in them.
 */
#include "lib/texwriter.h"

#include <cstring>

#include "lib/bytes.h"

namespace tools {
namespace {

// Smallest n with 2^n >= v: 1 gives 0, 512 gives 9 and 640 gives 10. The level size check keeps v
// at 1024 or less here, so n stays within 10.
uint8_t Log2Ceil(uint32_t v) {
  uint8_t n = 0;
  while ((uint32_t{1} << n) < v) ++n;
  return n;
}

std::size_t RoundUp16(std::size_t n) { return (n + 15) / 16 * 16; }

}  // namespace

uint32_t TexStoredBits(uint8_t psm) {
  switch (psm) {
    case kPsmT4:
    case kPsmT4hl:
    case kPsmT4hh:
      return 4;
    case kPsmT8:
    case kPsmT8h:
      return 8;
    case kPsmCt24:
    case kPsmZ24:
      return 24;
    case kPsmCt16:
    case kPsmCt16s:
    case kPsmZ16:
    case kPsmZ16s:
      return 16;
    case kPsmCt32:
    case kPsmZ32:
      return 32;
    default:
      return 0;
  }
}

// Rounds up to a whole byte, so a 5x3 level of 4-bit pixels (60 bits) takes 8 bytes. An unknown
// mode yields 0.
std::size_t TexPixelBytes(uint8_t psm, uint32_t width, uint32_t height) {
  return (std::size_t{TexStoredBits(psm)} * width * height + 7) / 8;
}

// Must follow the same layout as WriteTexImage, where the 32 is the VIF quadword plus the GIF tag.
// With a 64x64 PSMT8 level 0, level 1's tag is at 112 + 16 + 32 + 4096 = 4256. A level past the
// last gives the end of the file.
std::size_t TexLevelTagOffset(const TexImage& image, uint32_t level) {
  std::size_t at = kTexHeaderSize;
  for (uint32_t i = 0; i < level && i < image.levels.size(); ++i) {
    const TexLevel& l = image.levels[i];
    at += kTexImageTagSize + 32 + RoundUp16(TexPixelBytes(image.psm, l.width, l.height));
  }
  return at;
}

std::vector<uint8_t> WriteTexImage(const TexImage& image) {
  if (TexStoredBits(image.psm) == 0) throw std::invalid_argument("PS2TEX: unknown pixel storage mode");
  if (image.levels.empty() || image.levels.size() > kTexMaxMipLevel + 1) {
    throw std::invalid_argument("PS2TEX: an image has 1 to 7 levels");
  }
  if (image.psm32Mode && image.psm != kPsmT8 && image.psm != kPsmT4) {
    throw std::invalid_argument("PS2TEX: the 32-bit upload mode is for PSMT8 and PSMT4 only");
  }
  // The name starts at byte 32 of the 112-byte header, so 79 characters end at byte 110 and byte
  // 111 stays as the terminating zero.
  if (image.fileName.size() > 79) throw std::invalid_argument("PS2TEX: file name longer than 79");

  std::vector<uint8_t> out(kTexHeaderSize, 0);
  std::memcpy(out.data(), "PS2TEX\0\0", 8);
  PutU16(out, 8, 1);
  out[10] = static_cast<uint8_t>(kTexHeaderSize);
  out[11] = static_cast<uint8_t>(kTexImageTagSize);
  PutU32(out, 12, image.id);
  // The low four bits hold the highest mip level, not the count, and bit 4 marks a palette: a
  // palette with one level stores 0x10.
  out[16] = static_cast<uint8_t>((image.levels.size() - 1) | (image.palette ? 0x10 : 0));
  std::memcpy(out.data() + 32, image.fileName.data(), image.fileName.size());

  for (const TexLevel& l : image.levels) {
    if (l.width == 0 || l.height == 0 || l.width > 1024 || l.height > 1024) {
      throw std::invalid_argument("PS2TEX: level sizes are 1 to 1024 pixels");
    }
    // One 32-bit pixel covers 2x2 pixels of PSMT8 or 2x4 of PSMT4, hence the different height
    // rule. A 6x6 level passes for PSMT8 but not for PSMT4.
    if (image.psm32Mode && (l.width % 2 != 0 || l.height % (image.psm == kPsmT4 ? 4 : 2) != 0)) {
      throw std::invalid_argument("PS2TEX: a 32-bit mode level must split into whole 32-bit pixels");
    }
    const std::size_t pixels = RoundUp16(TexPixelBytes(image.psm, l.width, l.height));
    const std::size_t total = 32 + pixels;
    // Counts the VIF quadword and the GIF tag as well as the pixels, and has to fit the tag's
    // 16-bit field. A 1024x1024 PSMT8 level needs 65538 and is refused.
    const std::size_t qwords = total / 16;
    if (qwords > 0xFFFF) throw std::invalid_argument("PS2TEX: level too large for one transfer");
    // Kept as an offset because the resize may move the buffer. The zeros it adds serve as the
    // three VIF NOPs, the unused GIF tag bits and the pixel padding.
    const std::size_t tag = out.size();
    out.resize(tag + kTexImageTagSize + total, 0);
    PutU16(out, tag + 0, l.width);
    PutU16(out, tag + 2, l.height);
    out[tag + 4] = image.psm;
    out[tag + 5] = Log2Ceil(l.width);
    out[tag + 6] = Log2Ceil(l.height);
    out[tag + 7] = image.psm32Mode ? 1 : 0;
    PutU32(out, tag + 8, static_cast<uint32_t>(total));
    PutU16(out, tag + 12, static_cast<uint32_t>(qwords));
    // DIRECT counts what follows its own quadword, hence qwords - 1. For 64x64 PSMT8, total is
    // 4128, qwords 258, the DIRECT count 257 and NLOOP 256.
    const std::size_t data = tag + kTexImageTagSize;
    // VIF NOP, NOP, NOP, DIRECT of the GIF tag and the pixels.
    PutU32(out, data + 12, 0x50000000u | static_cast<uint32_t>(qwords - 1));
    // GIF tag: IMAGE, EOP, NLOOP = pixel quadwords.
    const uint64_t gif = uint64_t{pixels / 16} | uint64_t{1} << 15 | uint64_t{2} << 58;
    PutU32(out, data + 16, static_cast<uint32_t>(gif));
    PutU32(out, data + 20, static_cast<uint32_t>(gif >> 32));
    // Pixels beyond the padded level size are dropped, so a caller's oversized buffer cannot run
    // into the next level.
    const std::size_t n = l.pixels.size() < pixels ? l.pixels.size() : pixels;
    std::memcpy(out.data() + data + 32, l.pixels.data(), n);
  }
  return out;
}

TexImage MakePalette(const std::string& fileName, const std::vector<uint32_t>& rgba) {
  if (rgba.size() != 16 && rgba.size() != 256) {
    throw std::invalid_argument("PS2TEX: a palette has 16 or 256 colours");
  }
  TexImage img;
  img.fileName = fileName;
  img.psm = kPsmCt32;
  img.palette = true;
  TexLevel l;
  l.width = rgba.size() == 16 ? 8 : 16;
  l.height = rgba.size() == 16 ? 2 : 16;
  l.pixels.resize(rgba.size() * 4);
  for (std::size_t i = 0; i < rgba.size(); ++i) {
    std::size_t slot = i;
    if (rgba.size() == 256) {
      // Bits 3 and 4 of the index pick the run of eight within each 32: colour 9 goes to slot 17,
      // colour 17 to slot 9, and colours 0 to 7 and 24 to 31 stay put.
      const std::size_t inRun = i & 0x18;
      if (inRun == 0x08) slot = i + 8;
      if (inRun == 0x10) slot = i - 8;
    }
    for (int c = 0; c < 4; ++c) l.pixels[slot * 4 + static_cast<std::size_t>(c)] = static_cast<uint8_t>(rgba[i] >> (8 * c));
  }
  img.levels.push_back(std::move(l));
  return img;
}

TexImage MakePatternTexture(const std::string& fileName, uint8_t psm, uint16_t width, uint16_t height,
                            uint32_t levels, bool psm32Mode) {
  TexImage img;
  img.fileName = fileName;
  img.psm = psm;
  img.psm32Mode = psm32Mode;
  uint16_t w = width;
  uint16_t h = height;
  for (uint32_t lv = 0; lv < levels; ++lv) {
    TexLevel l;
    l.width = w;
    l.height = h;
    l.pixels.resize(TexPixelBytes(psm, w, h));
    // An 8x8 checker whose colour index or value also varies by level.
    for (std::size_t i = 0; i < l.pixels.size(); ++i) {
      // Maps a byte to the first pixel it holds: byte 3 is pixel 6 in a 4-bit mode, and byte 5 is
      // pixel 1 in a 32-bit one. The fallback to 8 avoids a division by zero for an unknown mode.
      const std::size_t pixel = i * 8 / (TexStoredBits(psm) == 0 ? 8 : TexStoredBits(psm));
      const std::size_t x = pixel % w;
      const std::size_t y = pixel / w;
      const bool on = ((x / 8) + (y / 8)) % 2 == 0;
      l.pixels[i] = static_cast<uint8_t>(on ? 0xF0 - 0x10 * lv : 0x11 * (lv + 1) + (i % 5));
    }
    img.levels.push_back(std::move(l));
    // Halving stops at 1, so 8x2 continues as 4x1, 2x1, 1x1 and no level becomes empty, which
    // WriteTexImage would refuse.
    w = static_cast<uint16_t>(w > 1 ? w / 2 : 1);
    h = static_cast<uint16_t>(h > 1 ? h / 2 : 1);
  }
  return img;
}

std::vector<uint8_t> BreakTexImage(std::vector<uint8_t> valid, TexFault fault) {
  // The last level's tag: walk the levels by their sizes.
  const uint32_t maxMip = valid.at(16) & 0xF;
  // Each stored total size leads to the next tag, so the input must be intact up to the last
  // level.
  std::size_t tag = kTexHeaderSize;
  for (uint32_t i = 0; i < maxMip; ++i) tag += kTexImageTagSize + GetU32(valid, tag + 8);
  switch (fault) {
    case TexFault::kTruncated:
      valid.resize(tag + kTexImageTagSize + GetU32(valid, tag + 8) / 2);
      break;
    case TexFault::kLevelPastBlock: {
      // Size and quadword count grow together, so they still agree and the overrun is the fault
      // left to detect.
      const uint32_t total = GetU32(valid, tag + 8) + 0x1000;
      PutU32(valid, tag + 8, total);
      PutU16(valid, tag + 12, total / 16);
      break;
    }
    case TexFault::kTooManyMipLevels:
      valid[16] = static_cast<uint8_t>((valid[16] & 0xF0) | 7);
      break;
    case TexFault::kUnknownPsm:
      valid.at(kTexHeaderSize + 4) = 0x3F;
      break;
    case TexFault::kQwordSizeMismatch:
      // Adding 7 modulo 65536 can never give back the matching count, so the mismatch holds for
      // any size.
      PutU16(valid, kTexHeaderSize + 12, (GetU32(valid, kTexHeaderSize + 8) / 16 + 7) & 0xFFFF);
      break;
    case TexFault::kZeroTagSize:
      valid[11] = 0;
      break;
    case TexFault::kHeaderOnly:
      valid.resize(kTexHeaderSize);
      break;
  }
  return valid;
}

}  // namespace tools
