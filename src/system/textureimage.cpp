/*
 * Turns texture image blocks into shared TextureImage objects, places them in GS memory and chains
 * their uploads. Create looks the header up in a hashed list, checks a new block with WalkImage,
 * and the constructor then computes the level layout, calls Place and prebuilds an upload fragment
 * per cache page. FillDisplayList later calls one of these fragments, once for a resident image,
 * or for a cached one whenever the owner table shows that the page holds something else. Init has
 * to run before any lookup, and ReserveTMem before the creation of images meant for the cache,
 * since each image fixes its address and page count when built.
 */
#include "textureimage.h"

#include <cstdio>
#include <cstring>

#include "displaylist.h"
#include "dlbuffer.h"
#include "dlptr.h"
#include "graphsetting.h"
#include "gsheap.h"
#include "platform/arena.h"
#include "platform/fatal.h"
#include "platform/gs/engine_gsreg.h"
#include "platform/gs/gsregs.h"
#include "scratchpad.h"

namespace reg = platform::gs::reg;

// Images hashed by header address, one ring per bucket. The root is a sentinel without an image,
// so an empty ring is a root linked to itself.
TextureImageList TextureImage::s_rootTextureImageList[TextureImage::kNumBucket];
uint16_t TextureImage::s_nNumTMemPage = 4;
uint32_t TextureImage::s_nwTMemPageSize = 0x8000;
GSHeap* TextureImage::s_lpTMemGSHeap = nullptr;
GSHeap* TextureImage::s_lpPalTMemGSHeap = nullptr;
// Owner of each cache page: 0 for none, an image's ID on its first page, kCacheContinued on its
// further pages. A two-page image at page 1 of 4 reads 0, ID, continued, 0.
uint32_t TextureImage::s_nTMemCacheReservedID[TextureImage::kMaxTMemPage] = {};
// The palette table holds IDs at start pages only, with no continuation marks.
uint32_t TextureImage::s_nPalTMemCacheReservedID[TextureImage::kMaxTMemPage] = {};

namespace {

// Rounds up, so 130 over 128 gives 2; a zero divisor gives 0 instead of a division fault.
uint32_t CeilDiv(uint32_t a, uint32_t b) { return b == 0 ? 0 : (a + b - 1) / b; }

}  // namespace

// ---- static state ----

void TextureImage::Init() {
  // The images of the previous stage went with the heap: only forget them.
  for (TextureImageList& root : s_rootTextureImageList) {
    // Find and InsertList follow these links without null tests, so every root must be closed on
    // itself before the first lookup.
    root.m_lpNext = &root;
    root.m_lpPrev = &root;
    root.m_lpTextureImage = nullptr;
  }
  for (uint16_t i = 0; i < kMaxTMemPage; ++i) {
    s_nTMemCacheReservedID[i] = 0;
    s_nPalTMemCacheReservedID[i] = 0;
  }
  s_nNumTMemPage = 4;
  s_nwTMemPageSize = 0x8000;
  s_lpTMemGSHeap = nullptr;
  s_lpPalTMemGSHeap = nullptr;
}

// An area reserved earlier is not freed here, so ReleaseTMem comes first when the cache is
// resized. Sizes are in GS words: 4 pages of 0x8000 take 0x20000 words.
void TextureImage::ReserveTMem(uint16_t numPage, uint32_t pageSize) {
  if (numPage == 0 || numPage > kMaxTMemPage || pageSize == 0 || pageSize > GSHeap::kMemoryWords) {
    platform::Fatal("texture cache of %u pages of 0x%x words: 1 to %u pages of video memory",
                    numPage, pageSize, kMaxTMemPage);
  }
  s_lpTMemGSHeap = GSHeap::Alloc(static_cast<int>(numPage * pageSize));
  // The palette area follows the page count asked for now.
  s_lpPalTMemGSHeap = GSHeap::Alloc(static_cast<int>(numPage * kPalettePageWords));
  s_nNumTMemPage = numPage;
  s_nwTMemPageSize = pageSize;
  // The new area holds none of the images the tables may still name.
  InvalidateTMem();
}

void TextureImage::ReleaseTMem() {
  GSHeap::Free(s_lpTMemGSHeap);
  GSHeap::Free(s_lpPalTMemGSHeap);
  // Place tests these pointers: while they are null, new images without a fixed address become
  // resident instead of cached.
  s_lpTMemGSHeap = nullptr;
  s_lpPalTMemGSHeap = nullptr;
  InvalidateTMem();
}

// Forgets what the pages hold without freeing anything, so each cached image uploads again at its
// next draw. Resident images do not consult these tables and are unaffected.
void TextureImage::InvalidateTMem() {
  for (uint16_t i = 0; i < kMaxTMemPage; ++i) {
    s_nTMemCacheReservedID[i] = 0;
    s_nPalTMemCacheReservedID[i] = 0;
  }
}

int TextureImage::GetTILIndex(const TEXTUREIMAGEHEADER* header) {
  // Drops the low 8 address bits and keeps the next 8: 0x123480 gives bucket 0x34. Headers within
  // the same 256 bytes share a bucket.
  return static_cast<int>((reinterpret_cast<std::uintptr_t>(header) >> 8) & 0xFF);
}

// Returns the list node rather than the image, because Destroy needs the node to unlink it.
TextureImageList* TextureImage::Find(TEXTUREIMAGEHEADER* header) {
  TextureImageList& root = s_rootTextureImageList[GetTILIndex(header)];
  for (TextureImageList* n = root.m_lpNext; n != &root; n = n->m_lpNext) {
    if (n->m_lpTextureImage != nullptr && n->m_lpTextureImage->IsEqual(header)) return n;
  }
  return nullptr;
}

// Appends at the tail and does not look for duplicates; Create has already called Find.
bool TextureImage::InsertList(TextureImage* image) {
  TextureImageList& root = s_rootTextureImageList[GetTILIndex(image->m_lpTIH)];
  auto* node = new TextureImageList;
  node->m_lpTextureImage = image;
  node->m_lpNext = &root;
  node->m_lpPrev = root.m_lpPrev;
  root.m_lpPrev->m_lpNext = node;
  root.m_lpPrev = node;
  return true;
}

const char* TexCheckName(TexCheck check) {
  switch (check) {
    case TexCheck::kOk: return "ok";
    case TexCheck::kShortBlock: return "block smaller than the header";
    case TexCheck::kBadTagSizes: return "header or image tag size is not 112 and 16";
    case TexCheck::kTooManyLevels: return "more than 7 mip levels";
    case TexCheck::kTagPastBlock: return "a level's tag lies outside the block";
    case TexCheck::kUnknownPsm: return "unknown pixel storage mode";
    case TexCheck::kBadPsm32Mode: return "32-bit upload mode on a mode other than PSMT8/PSMT4";
    case TexCheck::kBadDimensions: return "a level's width or height is 0 or above 1024";
    case TexCheck::kBadLevelSize: return "a level's sizes disagree with its dimensions";
    case TexCheck::kLevelPastBlock: return "a level's data runs past the end of the block";
    case TexCheck::kBadLevelData: return "a level's DIRECT or GIF IMAGE tag disagrees with its size";
    case TexCheck::kTooLarge: return "more video memory than the chip has";
  }
  return "?";
}

namespace {

// Bits per pixel of the data a level carries to the chip (the host-to-local
// transfer packs PSMT8H as 8 bits, the PSMT4H modes as 4, 24-bit modes as 3
// bytes).
uint32_t TransferBits(uint32_t psm) {
  switch (psm) {
    case reg::PSMT4: case reg::PSMT4HL: case reg::PSMT4HH: return 4;
    case reg::PSMT8: case reg::PSMT8H: return 8;
    case reg::PSMCT24: case reg::PSMZ24: return 24;
    case reg::PSMCT16: case reg::PSMCT16S: case reg::PSMZ16: case reg::PSMZ16S: return 16;
    case reg::PSMCT32: case reg::PSMZ32: return 32;
    default: return 0;
  }
}

// Walks the levels of an image with every read checked against the block.
// On success *end is the byte offset just past the last level's data.
TexCheck WalkImage(const TEXTUREIMAGEHEADER* header, std::size_t blockSize, std::size_t* end) {
  // The size test comes before any field is read, as the header itself may not be complete.
  if (header == nullptr || blockSize < sizeof(TEXTUREIMAGEHEADER)) return TexCheck::kShortBlock;
  if (header->m_byFileTagSize != sizeof(TEXTUREIMAGEHEADER) ||
      header->m_byImageTagSize != sizeof(ImageTag)) {
    return TexCheck::kBadTagSizes;
  }
  // m_nMaxMipLevel is the index of the last level, not a count: 0 means one level.
  if (header->m_nMaxMipLevel >= GSHEAPINFO::kMaxLevels) return TexCheck::kTooManyLevels;
  const auto* base = reinterpret_cast<const std::byte*>(header);
  std::size_t at = header->m_byFileTagSize;
  uint64_t gsWords = 0;
  for (int level = 0; level <= header->m_nMaxMipLevel; ++level) {
    // Testing at > blockSize first keeps the unsigned subtraction from wrapping to a huge
    // remainder.
    if (at > blockSize || blockSize - at < sizeof(ImageTag)) return TexCheck::kTagPastBlock;
    ImageTag tag;
    // Copied out, so the tag can be read at whatever alignment the offset has.
    std::memcpy(&tag, base + at, sizeof tag);
    const uint32_t bits = TransferBits(tag.m_psm);
    if (bits == 0 || TextureImage::GetBitDepth(tag.m_psm) == 0) return TexCheck::kUnknownPsm;
    // FillLoadImageDL converts the transfer rectangle for these two modes only.
    if (tag.m_bPsm32Mode && tag.m_psm != reg::PSMT8 && tag.m_psm != reg::PSMT4) {
      return TexCheck::kBadPsm32Mode;
    }
    if (tag.m_nWidth == 0 || tag.m_nHeight == 0 || tag.m_nWidth > 1024 || tag.m_nHeight > 1024) {
      return TexCheck::kBadDimensions;
    }
    // The level carries exactly its pixels (rounded to whole quadwords)
    // behind the 32 bytes of its VIF and GIF tags.
    const uint64_t pixelBytes = (uint64_t{bits} * tag.m_nWidth * tag.m_nHeight + 7) / 8;
    // A 64x64 PSMT8 level has 4096 pixel bytes, so it must state 4128 bytes, or 258 quadwords.
    const uint64_t want = 32 + (pixelBytes + 15) / 16 * 16;
    // Both stored sizes matter later: GetImageTag steps by the byte size, and the REF tag sends
    // the quadword count.
    if (tag.m_nTotalSize != want || uint64_t{tag.m_nQwordTransSize} * 16 != want) {
      return TexCheck::kBadLevelSize;
    }
    const std::size_t data = at + sizeof(ImageTag);
    if (data > blockSize || blockSize - data < tag.m_nTotalSize) return TexCheck::kLevelPastBlock;
    // The stored VIF DIRECT and GIF IMAGE tag must carry what the REF sends.
    uint32_t direct;
    uint64_t gif;
    std::memcpy(&direct, base + data + 12, 4);
    std::memcpy(&gif, base + data + 16, 8);
    const uint32_t qwords = tag.m_nQwordTransSize;
    // The first quadword ends with the DIRECT code and the second is the GIF tag. DIRECT therefore
    // counts all but one quadword and NLOOP (the low 15 bits) all but two: 257 and 256 for a level
    // of 258. Bits 58 and 59 hold the GIF format.
    if (direct != reg::Vif(reg::kVifDirect, 0, qwords - 1) || (gif & 0x7FFF) != qwords - 2 ||
        ((gif >> 58) & 3) != reg::kImage) {
      return TexCheck::kBadLevelData;
    }
    // Summed with the same function SetGSHeapInfo uses, so the limit is tested on the size Place
    // will ask for.
    gsWords += TextureImage::CalcGSSize(tag.m_nWidth, tag.m_nHeight, tag.m_psm, level);
    at = data + tag.m_nTotalSize;
  }
  if (gsWords > GSHeap::kMemoryWords) return TexCheck::kTooLarge;
  *end = at;
  return TexCheck::kOk;
}

}  // namespace

TexCheck TextureImage::CheckHeader(const TEXTUREIMAGEHEADER* header, std::size_t blockSize) {
  std::size_t end = 0;
  return WalkImage(header, blockSize, &end);
}

// Zero is unambiguous as a failure, because a valid image is always longer than its header.
std::size_t TextureImage::ImageBytes(const TEXTUREIMAGEHEADER* header, std::size_t blockSize) {
  std::size_t end = 0;
  return WalkImage(header, blockSize, &end) == TexCheck::kOk ? end : 0;
}

// For callers that do not know the block's size: the bounds tests work against kUnknownBlockSize,
// while the tag, mode and size checks run as usual.
TextureImage* TextureImage::Create(TEXTUREIMAGEHEADER* header, bool bTMem, int nTexAddress) {
  return Create(header, kUnknownBlockSize, bTMem, nTexAddress);
}

TextureImage* TextureImage::Create(TEXTUREIMAGEHEADER* header, std::size_t blockSize, bool bTMem,
                                   int nTexAddress) {
  if (header == nullptr) return nullptr;
  // A header already in use yields the existing image with one more reference, and bTMem and
  // nTexAddress of this call are ignored. Every successful Create needs its own Destroy.
  if (TextureImageList* found = Find(header)) {
    ++found->m_lpTextureImage->m_nRefCount;
    return found->m_lpTextureImage;
  }
  const TexCheck check = CheckHeader(header, blockSize);
  if (check != TexCheck::kOk) {
    // The name is limited to 79 characters in case it has no terminator, and is not read at all
    // when the block is shorter than the header.
    std::fprintf(stderr, "texture image \"%.*s\": %s\n",
                 blockSize >= sizeof(TEXTUREIMAGEHEADER) ? 79 : 0,
                 blockSize >= sizeof(TEXTUREIMAGEHEADER) ? header->m_szFileName : "",
                 TexCheckName(check));
    return nullptr;
  }
  // Zero buffers asks the constructor to build the upload fragments itself.
  auto* image = new TextureImage(header, bTMem, nTexAddress, 0, 0);
  image->m_nRefCount = 1;
  InsertList(image);
  return image;
}

// True only when the last reference went and the image was deleted. The header must still be in
// memory, since the lookup goes by its address and the destructor lowers its count.
bool TextureImage::Destroy(TextureImage* image) {
  if (image == nullptr) return false;
  TextureImageList* node = Find(image->m_lpTIH);
  // An image that was built directly and not listed by Create is refused and left alone.
  if (node == nullptr || node->m_lpTextureImage != image) return false;
  if (--image->m_nRefCount > 0) return false;
  node->m_lpPrev->m_lpNext = node->m_lpNext;
  node->m_lpNext->m_lpPrev = node->m_lpPrev;
  delete node;
  delete image;
  return true;
}

// ---- geometry ----

ImageTag* TextureImage::GetImageTag(TEXTUREIMAGEHEADER* header, int level) {
  // Levels lie one after another, each a tag followed by its data, so reaching one means walking
  // those before it. With a 112-byte header, 16-byte tags and 4128 bytes of level 0 data, level 1
  // starts at 4256. Nothing is checked here: the header must have passed CheckHeader and have that
  // level.
  auto* p = reinterpret_cast<std::byte*>(header) + header->m_byFileTagSize;
  for (int i = 0; i < level; ++i) {
    const auto* tag = reinterpret_cast<const ImageTag*>(p);
    p += header->m_byImageTagSize + tag->m_nTotalSize;
  }
  return reinterpret_cast<ImageTag*>(p);
}

// Bits a pixel occupies in GS memory, unlike TransferBits: 24-bit modes and the modes kept in the
// high byte sit in 32-bit pixels. Unknown modes give 0.
int TextureImage::GetBitDepth(int psm) {
  switch (psm) {
    case reg::PSMT4: return 4;
    case reg::PSMT8: return 8;
    case reg::PSMCT16: case reg::PSMCT16S: case reg::PSMZ16: case reg::PSMZ16S: return 16;
    case reg::PSMCT32: case reg::PSMCT24: case reg::PSMT8H: case reg::PSMT4HL:
    case reg::PSMT4HH: case reg::PSMZ32: case reg::PSMZ24: return 32;
    default: return 0;
  }
}

// Level 0 is rounded up to whole GS pages, whose shape depends on the depth; further levels are
// rounded in width only. A 100x40 PSMT8 image becomes 128x64 at level 0 and 128x40 at any other.
// An unknown mode gives 0 for both sizes.
uint16_t TextureImage::GetGSAlignedWidth(uint16_t width, uint16_t height, int psm, int level,
                                         uint16_t* alignedHeight) {
  uint32_t wa = 0, ha = 0;
  if (level == 0) {
    switch (GetBitDepth(psm)) {
      case 4: wa = 128; ha = 128; break;
      case 8: wa = 128; ha = 64; break;
      case 16: wa = 64; ha = 64; break;
      case 32: wa = 64; ha = 32; break;
      default: break;
    }
  } else {
    // PSMT8 and PSMT4 need an even buffer width in units of 64 pixels, hence 128.
    wa = (psm == reg::PSMT8 || psm == reg::PSMT4) ? 128 : 64;
    ha = 1;
  }
  uint16_t h = 0, w = 0;
  if (wa != 0) {
    w = static_cast<uint16_t>(CeilDiv(width, wa) * wa);
    h = static_cast<uint16_t>(CeilDiv(height, ha) * ha);
  }
  if (alignedHeight != nullptr) *alignedHeight = h;
  return w;
}

uint32_t TextureImage::CalcGSSize(uint32_t width, uint32_t height, int psm, int level) {
  (void)level;
  const uint64_t bytes = uint64_t{static_cast<uint32_t>(GetBitDepth(psm))} * width * height / 8;
  // Rounds up to whole blocks of 64 words, at least one: a 16x16 PSMT4 image needs 32 words and
  // gets 64. The result therefore stays divisible by 64, as block addresses require.
  uint64_t words = (bytes / 4 + 63) & ~uint64_t{63};
  if (words < 64) words = 64;
  // Saturates instead of wrapping, so an absurd size cannot come back looking small.
  return words > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(words);
}

void TextureImage::SetGSHeapInfo(GSHEAPINFO* info, uint16_t width, uint16_t height, uint8_t psm) {
  *info = GSHEAPINFO();
  GSMIPINFO& m = info->m_gsMipInfo[0];
  m.m_nWidth = width;
  m.m_nHeight = height;
  m.m_psm = psm;
  m.m_tw = GraphSetting::GetTWTH(width);
  m.m_th = GraphSetting::GetTWTH(height);
  m.m_bPsm32Mode = 0;
  const uint64_t pixelBytes = uint64_t{static_cast<uint32_t>(GetBitDepth(psm))} * width * height / 8;
  m.m_nTotalSize = static_cast<uint32_t>(32 + (pixelBytes + 15) / 16 * 16);
  m.m_nQwordTransSize = static_cast<uint16_t>(m.m_nTotalSize / 16);
  m.m_nOffsetAddress = 0;
  // Must precede the size calculation, which uses both rounded sides: 100x40 in PSMCT32 becomes
  // 128x64 and takes 8192 words.
  m.m_nGSWidth = GetGSAlignedWidth(width, height, psm, 0, &m.m_nGSHeight);
  // These images are drawn into as frame buffers (frame-buffer captures),
  // which fill whole pages: the size covers the page-rounded rectangle, so
  // a capture never writes past the block.
  m.m_nGSSize = CalcGSSize(m.m_nGSWidth, m.m_nGSHeight, psm, 0);
  info->m_nGSTotalSize = m.m_nGSSize;
}

// Packs the levels back to back. A 64x64 PSMT8 level takes 1024 words, so a 32x32 second level
// starts at offset 1024 and, with its 256 words, brings the total to 1280.
void TextureImage::SetGSHeapInfo(GSHEAPINFO* info, TEXTUREIMAGEHEADER* header, int maxMipLevel) {
  uint32_t offset = 0;
  for (int level = 0; level <= maxMipLevel && level < GSHEAPINFO::kMaxLevels; ++level) {
    const ImageTag* tag = GetImageTag(header, level);
    GSMIPINFO& m = info->m_gsMipInfo[level];
    m.m_nWidth = tag->m_nWidth;
    m.m_nHeight = tag->m_nHeight;
    m.m_psm = tag->m_psm;
    m.m_tw = tag->m_tw;
    m.m_th = tag->m_th;
    m.m_bPsm32Mode = tag->m_bPsm32Mode;
    m.m_nTotalSize = tag->m_nTotalSize;
    m.m_nQwordTransSize = tag->m_nQwordTransSize;
    m.m_nGSSize = CalcGSSize(tag->m_nWidth, tag->m_nHeight, tag->m_psm, level);
    m.m_nOffsetAddress = offset;
    m.m_nGSWidth = GetGSAlignedWidth(tag->m_nWidth, tag->m_nHeight, tag->m_psm, level,
                                     &m.m_nGSHeight);
    offset += m.m_nGSSize;
  }
  info->m_nGSTotalSize = offset;
}

// Per level, a packet sets up the transfer and a REF tag then sends the pixels straight from the
// header's block. The block must therefore stay in place for as long as the fragment may be
// called. The result has no closing tag; the caller adds one.
uint32_t* TextureImage::FillLoadImageDL(uint32_t* dl, uint32_t nTexAddress,
                                        const GSHEAPINFO* info, TEXTUREIMAGEHEADER* header) {
  namespace gs = platform::gs;
  DLPtr p(dl);
  for (int level = 0; level <= header->m_nMaxMipLevel && level < GSHEAPINFO::kMaxLevels;
       ++level) {
    const GSMIPINFO& m = info->m_gsMipInfo[level];
    uint32_t dbw = m.m_nGSWidth / 64;
    uint32_t dpsm = m.m_psm;
    uint32_t rrw = m.m_nWidth;
    uint32_t rrh = m.m_nHeight;
    // The level's data is sent as PSMCT32 pixels, so the rectangle shrinks to keep the byte count.
    // A 256x256 PSMT4 level of 32768 bytes goes as 128x64 pixels of 4 bytes; the same size in
    // PSMT8 goes as 128x128.
    if (m.m_bPsm32Mode) {
      dpsm = reg::PSMCT32;
      // The width unit halves too, 4 becoming 2 for 256 pixels, but a width of 1 is kept because
      // halving would give 0.
      dbw = (m.m_nGSWidth / 64 == 1) ? 1 : m.m_nGSWidth / 128;
      if (m.m_psm == reg::PSMT8) {
        rrw /= 2;
        rrh /= 2;
      } else if (m.m_psm == reg::PSMT4) {
        rrw /= 2;
        rrh /= 4;
      }
    }
    p.OpenDirectGsPacket();
    p.AddAD(gs::BITBLTBUF,
            reg::BitBltBuf(0, 0, 0, (m.m_nOffsetAddress + nTexAddress) / 64, dbw, dpsm));
    p.AddAD(gs::TRXPOS, 0);
    p.AddAD(gs::TRXREG, reg::TrxReg(rrw, rrh));
    // Writing TRXDIR starts the host-to-local transfer, so it follows the other three registers.
    p.AddAD(gs::TRXDIR, 0);
    p.CloseDirectGsPacket();
    // The level data carries its own VIF DIRECT and GIF IMAGE tag.
    const ImageTag* tag = GetImageTag(header, level);
    p.AddQword(reg::DmaTag(m.m_nQwordTransSize, reg::kRef, platform::Arena::Addr32(tag + 1)), 0);
  }
  p.OpenDmaTag(reg::kCnt);
  p.OpenDirect();
  p.OpenGifTag(1, reg::kPacked, 0, 0, reg::kGifAd);
  // After the last level, discards texels the GS still buffers from the memory just overwritten.
  p.AddAD(gs::TEXFLUSH, 0);
  p.CloseDirectGsPacket();
  return p.Get();
}

// Marks the pages of a newly uploaded texture and forgets every image it damages. If A covers
// pages 0 to 2 and a one-page B goes to page 1, the table changes from A, continued, continued, 0
// to 0, B, 0, 0, so A is uploaded again at its next draw.
void TextureImage::SetTMemCacheReservedID(uint16_t page, uint16_t numPage, uint32_t id) {
  const uint16_t n = s_nNumTMemPage < kMaxTMemPage ? s_nNumTMemPage : kMaxTMemPage;
  if (page >= n) return;
  uint32_t* t = s_nTMemCacheReservedID;
  if (page > 0 && t[page] == kCacheContinued) {
    // The image that covered this page is broken: clear it back to its start.
    for (int i = page - 1; i >= 0; --i) {
      const bool start = t[i] != kCacheContinued;
      t[i] = 0;
      if (start) break;
    }
  }
  // Pages left over from an image whose beginning is being overwritten no longer belong to a
  // complete image.
  for (uint32_t i = uint32_t{page} + numPage; i < n && t[i] == kCacheContinued; ++i) t[i] = 0;
  t[page] = id;
  for (uint32_t i = uint32_t{page} + 1; i < uint32_t{page} + numPage && i < n; ++i) {
    t[i] = kCacheContinued;
  }
}

// ---- the image ----

TextureImage::TextureImage(TEXTUREIMAGEHEADER* lpTIH, bool bTMem, int nTexAddress,
                           uint16_t nNumDLBuffer, uint32_t nDLSize)
    : m_lpTIH(lpTIH),
      m_nTexAddress(static_cast<uint32_t>(nTexAddress)),
      m_bTMem(bTMem ? 1 : 0),
      m_bFixTexAddress(nTexAddress != -1 ? 1 : 0) {
  ++lpTIH->m_nRefCount;
  m_byFileTagSize = lpTIH->m_byFileTagSize;
  m_byImageTagSize = lpTIH->m_byImageTagSize;
  m_nID = lpTIH->m_nID;
  // Clamped to the size of m_gsMipInfo, which the level loops index.
  m_nMaxMipLevel = lpTIH->m_nMaxMipLevel < GSHEAPINFO::kMaxLevels ? lpTIH->m_nMaxMipLevel
                                                                  : GSHEAPINFO::kMaxLevels - 1;
  m_bPalette = lpTIH->m_bPalette;
  SetGSHeapInfo(&m_gsHeapInfo, lpTIH, m_nMaxMipLevel);
  // Needs the total size and m_bPalette, so both are set above; the fragments below need the
  // address it chooses.
  Place();

  if (nNumDLBuffer == 0) {
    // One page of commands per cache page, as the destination address is baked into each fragment.
    // The size grows with the levels: 88 words for one, 200 for three.
    CreateDLBuffer((m_nMaxMipLevel + 1u) * 56 + 32, s_nNumTMemPage);
    for (uint16_t page = 0; page < s_nNumTMemPage; ++page) {
      ScratchPad* spr = GetSPR();
      spr->Open();
      DLPtr p(FillLoadImageDL(spr->GetCurrentPtr(), GetPageAddress(page), &m_gsHeapInfo, m_lpTIH));
      // RET leads the DMA back to the list that called the fragment.
      p.OpenDmaTag(reg::kRet);
      spr->SetCurrentPtr(p.Get());
      spr->CopyTo(m_pDLBuffer->GetBuffer(page), m_pDLBuffer->GetPageBytes());
    }
  } else {
    CreateDLBuffer(nDLSize, nNumDLBuffer);
  }
  UpdateNumPage(m_bPalette != 0);
}

// An image without a header has no pixel data to send, so no upload fragment is built; a command
// buffer exists only if the caller asks for pages.
TextureImage::TextureImage(uint16_t nWidth, uint16_t nHeight, uint8_t nPsm, bool bTMem,
                           int nTexAddress, uint16_t nNumDLBuffer, uint32_t nDLSize)
    : m_nTexAddress(static_cast<uint32_t>(nTexAddress)),
      m_bTMem(bTMem ? 1 : 0),
      m_bFixTexAddress(nTexAddress != -1 ? 1 : 0) {
  SetGSHeapInfo(&m_gsHeapInfo, nWidth, nHeight, nPsm);
  Place();
  if (nNumDLBuffer != 0) CreateDLBuffer(nDLSize, nNumDLBuffer);
  UpdateNumPage(false);
}

// Chooses one of three homes: the address given by the caller, the shared cache area, or a block
// of its own.
void TextureImage::Place() {
  const uint32_t total = m_gsHeapInfo.m_nGSTotalSize;
  if (m_bTMem && !m_bFixTexAddress) {
    // An image larger than the whole cache cannot be cached.
    const uint32_t pageWords = m_bPalette ? kPalettePageWords : s_nwTMemPageSize;
    GSHeap* area = m_bPalette ? s_lpPalTMemGSHeap : s_lpTMemGSHeap;
    // Falls back to a resident block when there is no cache area or the image needs more pages
    // than the cache has.
    if (area == nullptr || CeilDiv(total, pageWords) > s_nNumTMemPage) m_bTMem = 0;
  }
  if (m_bFixTexAddress) {
    // Nothing is allocated here: the caller answers for the memory at a fixed address.
    m_nReservedGSSize = total;
  } else if (m_bTMem) {
    GSHeap* area = m_bPalette ? s_lpPalTMemGSHeap : s_lpTMemGSHeap;
    // A cached image records the start of the whole area; GetPageAddress adds the page at draw
    // time.
    m_nTexAddress = area->GetAddr();
    m_nReservedGSSize = static_cast<uint32_t>(area->GetSize());
  } else {
    m_lpGSHeap = GSHeap::Alloc(static_cast<int>(total));
    m_nTexAddress = m_lpGSHeap->GetAddr();
    m_nReservedGSSize = static_cast<uint32_t>(m_lpGSHeap->GetSize());
  }
  m_nTexSize = total;
}

// Resident and fixed images have a single address, so the page is ignored. For a cached texture
// with pages of 0x8000 words, page 2 lies 0x10000 words past the area's start.
uint32_t TextureImage::GetPageAddress(uint16_t page) const {
  if (!m_bTMem) return m_nTexAddress;
  return m_nTexAddress + uint32_t{page} * (m_bPalette ? kPalettePageWords : s_nwTMemPageSize);
}

namespace {

// Three levels' TBP (14 bits) and TBW (6 bits) in the MIPTBP layout.
uint64_t PackMipTbp(const GSHEAPINFO& info, int maxLevel, uint32_t base, int first) {
  uint64_t v = 0;
  for (int i = 0; i < 3; ++i) {
    const int level = first + i;
    // Levels the image does not have leave their fields 0.
    if (level > maxLevel || level >= GSHEAPINFO::kMaxLevels) break;
    const GSMIPINFO& m = info.m_gsMipInfo[level];
    namespace field = platform::gs::field;
    const unsigned sh = static_cast<unsigned>(i) * field::miptbp::kLevelStride;
    // Addresses become block numbers: base 0x8000 plus a level offset of 1024 words gives block
    // 528.
    v |= field::miptbp::TBP.Shifted(sh).Put((base + m.m_nOffsetAddress) / 64) |
         field::miptbp::TBW.Shifted(sh).Put(m.m_nGSWidth / 64);
  }
  return v;
}

}  // namespace

// Levels 1 to 3; GetMipTbp2 covers 4 to 6. Level 0 is addressed by TEX0.
uint64_t TextureImage::GetMipTbp1(uint16_t page) const {
  return PackMipTbp(m_gsHeapInfo, m_nMaxMipLevel, GetPageAddress(page), 1);
}

uint64_t TextureImage::GetMipTbp2(uint16_t page) const {
  return PackMipTbp(m_gsHeapInfo, m_nMaxMipLevel, GetPageAddress(page), 4);
}

// Use the page given to FillDisplayList, or the levels are looked up where they were not uploaded.
// A null dl is returned as it is, not redirected to the display list.
uint32_t* TextureImage::FillMipTbpDL(uint32_t* dl, uint16_t page) {
  if (m_nMaxMipLevel == 0 || dl == nullptr) return dl;
  DLPtr p(dl);
  p.OpenDmaTag(reg::kCnt);
  p.OpenDirect();
  p.OpenGifTag(1, reg::kPacked, 0, 0, reg::kGifAd);
  p.AddAD(platform::gs::MIPTBP1_1, GetMipTbp1(page));
  p.AddAD(platform::gs::MIPTBP2_1, GetMipTbp2(page));
  p.CloseDirectGsPacket();
  return p.Get();
}

TextureImage::~TextureImage() {
  // Only a block of the image's own is freed: the cache area is shared and goes with ReleaseTMem,
  // and a fixed address was never allocated here.
  if (!m_bTMem && !m_bFixTexAddress && m_lpGSHeap != nullptr) {
    GSHeap::Free(m_lpGSHeap);
    m_lpGSHeap = nullptr;
  }
  DestroyDLBuffer();
  if (m_lpTIH != nullptr) --m_lpTIH->m_nRefCount;
}

void TextureImage::CreateDLBuffer(uint32_t words, uint16_t pages) {
  if (pages == 0) return;
  m_nNumDLBuffer = pages;
  m_pDLBuffer = DLBuffer::Create(words, pages);
}

void TextureImage::DestroyDLBuffer() {
  DLBuffer::Destroy(m_pDLBuffer);
  m_pDLBuffer = nullptr;
}

void TextureImage::UpdateNumPage(bool bPalette) {
  // A texture of 0x9000 words with pages of 0x8000 needs 2 pages. m_nTexSize comes from Place, so
  // this runs after it.
  m_nNumTexPage = static_cast<uint16_t>(
      CeilDiv(m_nTexSize, bPalette ? kPalettePageWords : s_nwTMemPageSize));
}

uint32_t TextureImage::GetCacheID() const {
  // The object's arena address serves as its ID; elsewhere the value is 1, since 0 marks an empty
  // page.
  return platform::Arena::Contains(this) ? platform::Arena::Addr32(this) : 1u;
}

// Appends the upload only when it is needed and otherwise returns dl unchanged. A null dl sends
// the call to the display list and gives null back.
uint32_t* TextureImage::FillDisplayList(uint32_t* dl, uint16_t page) {
  if (m_bFixTransEnd || m_pDLBuffer == nullptr) return dl;
  if (!m_bTMem) {
    // A resident image is uploaded once; this flag makes later calls return at once.
    m_bFixTransEnd = 1;
    page = 0;
  } else {
    const uint16_t n = s_nNumTMemPage;
    // Only a page at which the whole image fits in the cache.
    if (page >= n || page + m_nNumTexPage > n) return dl;
    const uint32_t id = GetCacheID();
    if (m_bPalette) {
      // Still in the page from an earlier draw. The ID is recorded as soon as the upload is
      // chained, so the list has to be sent for the table to be true.
      if (s_nPalTMemCacheReservedID[page] == id) return dl;
      s_nPalTMemCacheReservedID[page] = id;
    } else {
      if (s_nTMemCacheReservedID[page] == id) return dl;
      SetTMemCacheReservedID(page, m_nNumTexPage, id);
    }
  }
  unsigned int* fragment = m_pDLBuffer->GetBuffer(page);
  if (fragment == nullptr) return dl;
  if (dl == nullptr) {
    GetDL()->AppendCall(fragment);
    return nullptr;
  }
  DLPtr p(dl);
  // The CALL carries no data of its own, only the fragment's address, so an upload adds one
  // quadword to the list.
  p.AddQword(reg::DmaTag(0, reg::kCall, platform::Arena::Addr32(fragment)), 0);
  return p.Get();
}
