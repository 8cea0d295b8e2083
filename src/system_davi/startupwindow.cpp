/*
 * Paints the now-loading strip pixel by pixel into a 4-bit image, lays it and its 16-colour
 * palette out as texture images in the engine arena, and puts the strip on the screen. The two
 * image functions build their data on the first call and hand back the same pointer afterwards.
 * DrawStartUpWindow resets the graphics hardware, makes a temporary texture from both images,
 * sends one packet that draws it, and waits for the drawing to end before it frees the packet and
 * the texture.
 */
#include "system_davi/startupwindow.h"

#include <cstring>

#include "dlptr.h"
#include "gsheap.h"
#include "heap.h"
#include "platform/arena.h"
#include "platform/gs/engine_gs.h"
#include "platform/gs/engine_gsreg.h"
#include "platform/gs/gsregs.h"
#include "scratchpad.h"
#include "texture.h"
#include "textureimage.h"
#include "uprogrampacket.h"

namespace gs = platform::gs;
namespace reg = platform::gs::reg;

namespace {

// tex_nowloading passes this size on again as powers of two, 8 and 4 (2^8 = 256, 2^4 = 16), so a
// new size needs new exponents there.
constexpr int kStripWidth = 256;
constexpr int kStripHeight = 16;

// 5 x 7 glyphs, top row first, bit 4 the leftmost pixel.
struct Glyph {
  char c;
  uint8_t rows[7];
};
constexpr Glyph kGlyphs[] = {
    {'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
};

// Palette indices of the strip.
enum : uint8_t {
  kBackground = 0,  // 0-7: the background, darker at the top
  kBorderLight = 8,
  kBorderDark = 9,
  kText = 10,
  kShadow = 11,
  kBlock = 12,  // 12-15: the progress blocks, dark to bright
};
constexpr uint8_t kPalette[16][3] = {
    {12, 20, 52},   {14, 24, 60},   {17, 29, 69},   {20, 34, 78},    {23, 39, 88},
    {26, 44, 97},   {29, 49, 106},  {32, 54, 116},  {150, 176, 226}, {8, 12, 30},
    {250, 250, 250}, {2, 4, 14},    {200, 110, 20}, {230, 150, 30},  {250, 190, 60},
    {255, 228, 140},
};

// Pixels outside the strip are dropped, so callers need not clip. The index must stay below 16, or
// at even x it would spill into the neighbouring pixel. For x = 5, y = 1 the byte is (256 + 5) / 2
// = 130, and the odd x selects its high nibble.
void Put(uint8_t* pix, int x, int y, uint8_t index) {
  if (x < 0 || x >= kStripWidth || y < 0 || y >= kStripHeight) return;
  uint8_t& b = pix[(y * kStripWidth + x) / 2];
  // Two pixels a byte, the first in the low nibble.
  if ((x & 1) == 0) {
    b = static_cast<uint8_t>((b & 0xF0) | index);
  } else {
    b = static_cast<uint8_t>((b & 0x0F) | (index << 4));
  }
}

// A character without a glyph, such as the space, draws nothing but still moves x on by 6: five
// pixel columns and one of gap.
void DrawText(uint8_t* pix, const char* text, int x, int y, uint8_t index) {
  for (; *text != '\0'; ++text, x += 6) {
    for (const Glyph& g : kGlyphs) {
      if (g.c != *text) continue;
      for (int row = 0; row < 7; ++row) {
        for (int col = 0; col < 5; ++col) {
          if (g.rows[row] & (0x10 >> col)) Put(pix, x + col, y + row, index);
        }
      }
    }
  }
}

void DrawStrip(uint8_t* pix) {
  for (int y = 0; y < kStripHeight; ++y) {
    for (int x = 0; x < kStripWidth; ++x) {
      // Rows 1 to 14 spread over the eight background shades: row 1 gives 0 and row 14 gives 13 *
      // 8 / 14 = 7. Row 15 would give 8, which is a border colour, hence the limit below.
      uint8_t i = static_cast<uint8_t>(kBackground + (y > 0 ? (y - 1) * 8 / (kStripHeight - 2) : 0));
      if (i > 7) i = 7;
      if (y == 0 || x == 0) i = kBorderLight;
      // Tested after the light edge, so the top right and bottom left corners, which lie on both,
      // come out dark.
      if (y == kStripHeight - 1 || x == kStripWidth - 1) i = kBorderDark;
      Put(pix, x, y, i);
    }
  }
  DrawText(pix, "NOW LOADING...", 13, 5, kShadow);
  DrawText(pix, "NOW LOADING...", 12, 4, kText);
  for (int block = 0; block < 8; ++block) {
    const int x0 = 150 + block * 12;
    // Two blocks share a colour: blocks 0 and 1 take index 12, blocks 6 and 7 take 15. Blocks are
    // 9 wide at a step of 12, so the last one spans columns 234 to 242, with its shadow in 243.
    const uint8_t colour = static_cast<uint8_t>(kBlock + block / 2);
    for (int y = 5; y <= 10; ++y) {
      for (int x = x0; x < x0 + 9; ++x) Put(pix, x, y, colour);
    }
    for (int x = x0 + 1; x < x0 + 10; ++x) Put(pix, x, 11, kShadow);
    for (int y = 6; y <= 11; ++y) Put(pix, x0 + 9, y, kShadow);
  }
}

// Lays out one single-level "PS2TEX" image at p: header, tag, the level's
// VIF DIRECT and GIF IMAGE quadwords, then the pixels.
void BuildImage(std::byte* p, const char* name, bool palette, uint16_t width, uint16_t height,
                uint8_t psm, uint8_t tw, uint8_t th, const void* pixels, uint32_t pixelBytes) {
  auto* h = reinterpret_cast<TEXTUREIMAGEHEADER*>(p);
  std::memset(h, 0, sizeof(*h));
  std::memcpy(h->m_sz8Cc, "PS2TEX\0", 8);
  h->m_nVersion = 1;
  h->m_byFileTagSize = sizeof(TEXTUREIMAGEHEADER);
  h->m_byImageTagSize = sizeof(ImageTag);
  h->m_nMaxMipLevel = 0;
  h->m_bPalette = palette ? 1 : 0;
  std::strncpy(h->m_szFileName, name, sizeof(h->m_szFileName) - 1);

  auto* tag = reinterpret_cast<ImageTag*>(p + sizeof(TEXTUREIMAGEHEADER));
  std::memset(tag, 0, sizeof(*tag));
  tag->m_nWidth = width;
  tag->m_nHeight = height;
  tag->m_psm = psm;
  tag->m_tw = tw;
  tag->m_th = th;
  // The 32 bytes are the quadwords of the VIF code and the GIF tag. For the strip this gives 32 +
  // 2048 = 2080 bytes, or 130 quadwords; pixelBytes must be a multiple of 16 for the division to
  // be exact.
  tag->m_nTotalSize = 32 + pixelBytes;
  tag->m_nQwordTransSize = static_cast<uint16_t>(tag->m_nTotalSize / 16);

  DLPtr d(tag + 1);
  // DIRECT counts the quadwords after its own, hence one less: 129 for the strip, made up of the
  // GIF tag and 128 of pixels.
  d.AddVif4(0, 0, 0, reg::Vif(reg::kVifDirect, 0, tag->m_nQwordTransSize - 1u));
  d.AddQword(reg::GifTagLo(pixelBytes / 16, 1, 0, 0, reg::kImage, 0), 0);
  std::memcpy(d.Get(), pixels, pixelBytes);
}

constexpr uint32_t kTexPixelBytes = kStripWidth * kStripHeight / 2;
constexpr uint32_t kTexBytes = sizeof(TEXTUREIMAGEHEADER) + sizeof(ImageTag) + 32 + kTexPixelBytes;
constexpr uint32_t kPalPixelBytes = 16 * 4;
constexpr uint32_t kPalBytes = sizeof(TEXTUREIMAGEHEADER) + sizeof(ImageTag) + 32 + kPalPixelBytes;

}  // namespace

TEXTUREIMAGEHEADER* tex_nowloading() {
  static TEXTUREIMAGEHEADER* image = [] {
    auto* p = static_cast<std::byte*>(platform::Arena::Reserve("tex_nowloading", kTexBytes, 64));
    uint8_t pixels[kTexPixelBytes] = {};
    DrawStrip(pixels);
    BuildImage(p, "tex_nowloading.dsm", false, kStripWidth, kStripHeight, reg::PSMT4, 8, 4,
               pixels, kTexPixelBytes);
    return reinterpret_cast<TEXTUREIMAGEHEADER*>(p);
  }();
  return image;
}

TEXTUREIMAGEHEADER* pal_nowloading() {
  static TEXTUREIMAGEHEADER* image = [] {
    auto* p = static_cast<std::byte*>(platform::Arena::Reserve("pal_nowloading", kPalBytes, 64));
    uint8_t colours[kPalPixelBytes] = {};
    for (int i = 0; i < 16; ++i) {
      colours[i * 4 + 0] = kPalette[i][0];
      colours[i * 4 + 1] = kPalette[i][1];
      colours[i * 4 + 2] = kPalette[i][2];
      colours[i * 4 + 3] = 0x80;
    }
    // Sixteen 32-bit colours form an 8 x 2 image, with the exponents 3 and 1.
    BuildImage(p, "pal_nowloading.dsm", true, 8, 2, reg::PSMCT32, 3, 1, colours, kPalPixelBytes);
    return reinterpret_cast<TEXTUREIMAGEHEADER*>(p);
  }();
  return image;
}

void DrawStartUpWindow() {
  gs::DoubleBuffer db;

  // Device reset: the DMA channels and the packet paths. The reset empties
  // VU1's micro memory, so no program loaded before it is there any more.
  gs::ResetPath();
  UProgramPacket::InvalidateLastLoaded();
  gs::ResetGraph(0, 1, 2, 0);
  gs::SetDefaultDoubleBuffer(&db, reg::PSMCT16, 640, 448, 2, reg::PSMZ16, 1);
  for (int page = 0; page < 2; ++page) {
    gs::ClearRecord& c = db.Clear(page);
    c.rgbaq &= ~uint64_t{0xFFFFFF};
  }
  for (int i = 0; i < 10; ++i) gs::SyncV();

  GSHeap::Init(0x69000);
  Texture::Init();
  TextureImage::Init();
  TextureImage::ReserveTMem(4, 0x8000);

  static ScratchPad spr;
  SetSPR(&spr);

  TextureImage* image = TextureImage::Create(tex_nowloading(), true, -1);
  TextureImage* palette = TextureImage::Create(pal_nowloading(), true, -1);
  Texture* texture = Texture::Create(image, palette);

  // 1024 usable bytes plus the up to 63 that rounding to a 64-byte boundary can skip.
  constexpr uint32_t kPacketBytes = 1087;
  auto* raw = static_cast<unsigned char*>(HeapObject::operator new[](kPacketBytes));
  auto* packet = reinterpret_cast<uint32_t*>((reinterpret_cast<std::uintptr_t>(raw) + 63) &
                                             ~std::uintptr_t{63});
  DLPtr p(packet, kPacketBytes - static_cast<uint32_t>(reinterpret_cast<unsigned char*>(packet) - raw));
  p.Set(texture->FillDisplayList(p.Get()));
  p.OpenDirectGsPacket();
  const uint64_t zbp = gs::field::zbuf::ZBP.Get(db.draw0.zbuf1);
  p.AddAD(gs::ZBUF_1, reg::Zbuf(zbp, reg::PSMZ16, 1));
  p.AddAD(gs::TEST_1, 0x30000);
  p.AddAD(gs::ALPHA_1, reg::Alpha(0, 1, 2, 1, 0x80));
  p.AddAD(gs::TEX1_1, 1);
  p.AddAD(gs::PABE, 0);
  p.AddAD(gs::COLCLAMP, 1);
  p.AddAD(gs::PRIM, 0x156);
  p.CloseGifTag(false);
  // Each vertex is a colour, a texture position and a screen position. Two of them make six 64-bit
  // values, which fill three quadwords exactly.
  p.OpenGifTag(3, reg::kReglist, 0, 0,
               reg::kGifRgbaq | (reg::kGifUv << 4) | (reg::kGifXyzf2 << 8));
  const GSMIPINFO& level0 = image->GetGSHeapInfo().m_gsMipInfo[0];
  const uint64_t w = level0.m_nWidth;
  const uint64_t h = level0.m_nHeight;
  p.Add64(0x80808080u);
  p.Add64(reg::Uv(0, 0));
  // Positions are in sixteenths of a pixel, less half a pixel: 0x81F8 is 2080 * 16 - 8 and 0x8A78
  // is 2216 * 16 - 8. The opposite corner below adds the image size to the same 2080 and 2216, so
  // the strip is drawn at its own scale.
  p.Add64(reg::Xyzf(0x81F8, 0x8A78, 0, 0));
  p.Add64(0x80808080u);
  p.Add64(reg::Uv(w * 16, h * 16));
  p.Add64(reg::Xyzf(((w + 2080) * 16 - 8) & 0xFFFF, ((h + 2216) * 16 - 8) & 0xFFFF, 0, 0));
  p.CloseDirectGsPacket();
  p.OpenDmaTag(reg::kEnd);

  // Read circuit 1 stays off.
  db.disp[0].pmode &= ~uint64_t{1};
  db.disp[1].pmode &= ~uint64_t{1};

  while (gs::SyncPath(0, 0) != 0) {
  }
  gs::SyncV();
  gs::SetHalfOffset(&db.draw0, 2048, 2048, 0);
  gs::SwapDoubleBuffer(&db, 1);
  while (gs::SyncPath(0, 0) != 0) {
  }
  gs::SendDmaChain(1, platform::Arena::Addr32(packet));
  // The DMA reads the packet from memory, so the transfer must end before the packet is deleted
  // below.
  while (gs::SyncPath(0, 0) != 0) {
  }
  // The swap put the drawing environment of the buffer that is not shown:
  // show the one just drawn, so the strip is on the screen.
  gs::PutDisplayEnv(db.disp[0]);
  gs::SyncV();

  HeapObject::operator delete[](raw);
  // The texture was created from the image and the palette, so it goes before them.
  Texture::Destroy(texture);
  TextureImage::Destroy(palette);
  TextureImage::Destroy(image);
  SetSPR(nullptr);
  TextureImage::ReleaseTMem();
}
