#pragma once
// Writer of "PS2TEX" texture images: a 112-byte header, then per mip level
// a 16-byte image tag followed by the level data (a VIF DIRECT quadword, a
// GIF IMAGE tag and the pixels, padded to whole quadwords).
//
// Pixels are given in upload order: for the ordinary modes that is row
// after row of the level in its own pixel format (4-bit pixels low nibble
// first); for the 32-bit upload mode of PSMT8/PSMT4 images the caller gives
// the bytes already arranged as the 32-bit transfer carries them (the
// writer does not rearrange). A level whose pixels are shorter than its
// size is zero-filled.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace tools {

enum TexPsm : uint8_t {
  kPsmCt32 = 0x00, kPsmCt24 = 0x01, kPsmCt16 = 0x02, kPsmCt16s = 0x0A, kPsmT8 = 0x13,
  kPsmT4 = 0x14, kPsmT8h = 0x1B, kPsmT4hl = 0x24, kPsmT4hh = 0x2C, kPsmZ32 = 0x30,
  kPsmZ24 = 0x31, kPsmZ16 = 0x32, kPsmZ16s = 0x3A,
};

inline constexpr std::size_t kTexHeaderSize = 112;
inline constexpr std::size_t kTexImageTagSize = 16;
inline constexpr uint32_t kTexMaxMipLevel = 6;

// Bits per pixel of the data as stored (PSMT8H and the PSMT4H modes are
// 8- and 4-bit images kept in the high bits of 32-bit GS words): 0 for an
// unknown mode.
uint32_t TexStoredBits(uint8_t psm);
// Pixel bytes of a level as stored, before padding.
std::size_t TexPixelBytes(uint8_t psm, uint32_t width, uint32_t height);

struct TexLevel {
  uint16_t width = 0;
  uint16_t height = 0;
  std::vector<uint8_t> pixels;
};

struct TexImage {
  std::string fileName;  // at most 79 characters
  uint8_t psm = kPsmCt32;
  bool palette = false;
  bool psm32Mode = false;  // PSMT8 and PSMT4 only
  uint32_t id = 0;
  std::vector<TexLevel> levels;  // 1 to 7
};

// Throws std::invalid_argument for an image that no valid file can hold
// (unknown mode, no level or more than 7, an empty or oversized level,
// 32-bit mode on another mode, a name that does not fit).
std::vector<uint8_t> WriteTexImage(const TexImage& image);

// Byte offset of level n's tag in a written image.
std::size_t TexLevelTagOffset(const TexImage& image, uint32_t level);

// A palette image of 16 (8x2) or 256 (16x16) PSMCT32 colours, given as
// 0xAABBGGRR. The 256-colour table is stored in the GS's CSM1 order (each
// run of 8 entries 8..15 swapped with 16..23 of every 32), as the GS reads
// it; 16-colour tables need no swap.
TexImage MakePalette(const std::string& fileName, const std::vector<uint32_t>& rgba);

// A patterned texture of a mode with `levels` mip levels (each half the
// size of the one before), for samples and tests.
TexImage MakePatternTexture(const std::string& fileName, uint8_t psm, uint16_t width,
                            uint16_t height, uint32_t levels, bool psm32Mode = false);

// Broken variants of a valid image, for the parsers' tests.
enum class TexFault {
  kTruncated,          // cut in the middle of the last level's pixels
  kLevelPastBlock,     // the last level's size runs past the end of the block
  kTooManyMipLevels,   // highest mip level 7
  kUnknownPsm,         // level 0 of mode 0x3F
  kQwordSizeMismatch,  // m_nQwordTransSize does not match m_nTotalSize
  kZeroTagSize,        // image tag size 0
  kHeaderOnly,         // nothing after the header
};
std::vector<uint8_t> BreakTexImage(std::vector<uint8_t> valid, TexFault fault);

}  // namespace tools
