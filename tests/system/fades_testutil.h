#pragma once
// Helpers of the fade, frame-buffer image, off-screen and read-back tests:
// a screen mode with its video-memory heap, texture cache and fade table; a
// frame that is built, flipped and sent as the vblank side would; small
// scenes drawn with flat sprites; a "PS2TEX" image made in the engine heap;
// pixel access to presented pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "core.h"
#include "dlptr.h"
#include "fadeinterface.h"
#include "graphics_testutil.h"
#include "graphsetting.h"
#include "gsheap.h"
#include "heap.h"
#include "platform/gs/dma.h"
#include "platform/gs/engine_gs.h"
#include "platform/gs/engine_gsreg.h"
#include "platform/gs/gs.h"
#include "scratchpad.h"
#include "textureimage.h"

namespace fadetest {

namespace gs = platform::gs;
namespace reg = platform::gs::reg;

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

inline std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}

inline Rgb At(const gs::Picture& pic, int x, int y) {
  const uint8_t* p = &pic.rgba[(static_cast<std::size_t>(y) * pic.width + x) * 4];
  return {p[0], p[1], p[2]};
}

// The chip's blend of one channel: ((a - b) x c >> 7) + b, the shift
// arithmetic (floor).
inline int Blend(int a, int b, int c) {
  const int t = (a - b) * c;
  const int q = t >= 0 ? t / 128 : -((-t + 127) / 128);
  return q + b;
}
inline Rgb Blend(Rgb a, Rgb b, int c) { return {Blend(a.r, b.r, c), Blend(a.g, b.g, c), Blend(a.b, b.b, c)}; }

// Appends a direct GS packet built by fill to the display list.
inline void AppendPacket(const std::function<void(DLPtr&)>& fill) {
  ScratchPad* spr = GetSPR();
  spr->Open();
  DLPtr p(spr->GetCurrentPtr(), spr->GetPageBytes());
  p.OpenDmaTag(reg::kCnt);
  p.AddVif4(reg::Vif(reg::kVifFlush, 0, 0), 0, 0, 0);
  p.OpenDirect();
  fill(p);
  p.CloseDirect();
  p.CloseDmaTag();
  ASSERT_FALSE(p.Overflowed());
  spr->SetCurrentPtr(p.Get());
  ASSERT_TRUE(spr->CopyToDL(GetDL()));
}

// Screen pixel to the chip's 12.4 coordinates of the current mode.
inline uint64_t Sx(int x) {
  return static_cast<uint64_t>((2048 - systemMetrics.m_nMetrics[0] / 2 + x) * 16) & 0xFFFF;
}
inline uint64_t Sy(int y) {
  return static_cast<uint64_t>((2048 - systemMetrics.m_nMetrics[1] / 2 + y) * 16) & 0xFFFF;
}

// Flat opaque rectangles [x0, x1) x [y0, y1) in context 1.
struct Box {
  int x0, y0, x1, y1;
  Rgb c;
};
inline void DrawBoxes(std::initializer_list<Box> boxes) {
  AppendPacket([&](DLPtr& p) {
    p.OpenGifTag(1, reg::kPacked, 0, 0, reg::kGifAd);
    p.AddAD(gs::TEST_1, 0x30000);
    p.AddAD(gs::PABE, 0);
    for (const Box& b : boxes) {
      p.AddAD(gs::PRIM, 6);
      p.AddAD(gs::RGBAQ, reg::Rgbaq(b.c.r, b.c.g, b.c.b, 0x80, 0x3F800000));
      p.AddAD(gs::XYZ2, reg::Xyz(Sx(b.x0), Sy(b.y0), 0));
      p.AddAD(gs::XYZ2, reg::Xyz(Sx(b.x1), Sy(b.y1), 0));
    }
    p.CloseGifTag(true);
  });
}

// Scene A: eight vertical bars across the screen. Scene B: two halves and
// a white box.
constexpr Rgb kBars[8] = {{250, 250, 250}, {240, 220, 20}, {20, 200, 220}, {30, 210, 40},
                          {200, 40, 190},  {220, 30, 30},  {30, 40, 200},  {10, 10, 10}};
inline Rgb SceneA(int x, int /*y*/) { return kBars[x * 8 / systemMetrics.m_nMetrics[0]]; }
inline void DrawSceneA() {
  const int w = systemMetrics.m_nMetrics[0], h = systemMetrics.m_nMetrics[1];
  for (int i = 0; i < 8; ++i) DrawBoxes({{w * i / 8, 0, w * (i + 1) / 8, h, kBars[i]}});
}
constexpr Rgb kTopB{40, 200, 90};
constexpr Rgb kBottomB{200, 60, 160};
constexpr Rgb kBoxB{255, 255, 255};
inline Rgb SceneB(int x, int y) {
  const int h = systemMetrics.m_nMetrics[1];
  if (x >= 300 && x < 340 && y >= h / 2 - 12 && y < h / 2 + 12) return kBoxB;
  return y < h / 2 ? kTopB : kBottomB;
}
inline void DrawSceneB() {
  const int w = systemMetrics.m_nMetrics[0], h = systemMetrics.m_nMetrics[1];
  DrawBoxes({{0, 0, w, h / 2, kTopB}, {0, h / 2, w, h, kBottomB},
             {300, h / 2 - 12, 340, h / 2 + 12, kBoxB}});
}

// A screen mode with its heaps and tables, as a stage start sets them up,
// and one display list per test.
class Screen {
 public:
  explicit Screen(SCREENMODE mode) {
    m_heapBefore = Heap::InUse();
    GraphSetting::SetScreenMode(mode);
    GSHeap::Init(GraphSetting::GetGSHeapStartAddr(mode));
    TextureImage::Init();
    TextureImage::ReserveTMem(4, 0x8000);
    GSHeap* cache = TextureImage::GetTMemGSHeap();
    InitFade(16, static_cast<unsigned char>(systemMetrics.m_nMetrics[SystemMetrics::kFramePsm]),
             cache->GetAddr(), static_cast<unsigned int>(cache->GetSize()));
    m_savedPage = nFlipPage;
    nFlipPage = 0;
  }
  ~Screen() {
    ExitFade();
    TextureImage::ReleaseTMem();
    GSHeap::Clear();
    nFlipPage = m_savedPage;
    EXPECT_EQ(Heap::InUse(), m_heapBefore) << "everything made for the test is released";
  }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // One frame: the list is built by draw, then the vblank side flips (the
  // drawing environment of the page is put, with its clear) and sends it.
  void Frame(const std::function<void()>& draw) {
    GetDL()->Open();
    draw();
    GetDL()->Close();
    ASSERT_FALSE(GetDL()->IsOverflowed());
    GraphSetting::SwapDBuff(GraphSetting::GetDB(), static_cast<unsigned short>(nFlipPage));
    nFlipPage ^= 1;
    GetDL()->SendToVU();
    ASSERT_TRUE(gs::TheDma().LastResult().ok()) << gs::TheDma().LastResult().message;
  }
  // The picture the last frame drew (the display environment that shows
  // the buffer it drew into).
  gs::Picture Drawn() const {
    gs::PutDisplayEnv(GraphSetting::GetDB()->disp[nFlipPage & 1]);
    return gs::TheGs().Display();
  }

 private:
  gfxtest::Lists m_lists;
  std::size_t m_heapBefore = 0;
  int m_savedPage = 0;
};

// A one-level 32-bit "PS2TEX" image in the engine heap whose texel (x, y)
// is Texel(x, y). Freed with FreeImage.
inline Rgb Texel(int x, int y) { return {x * 4, y * 8, 200 - x}; }
inline TEXTUREIMAGEHEADER* MakeImage(int w, int h) {
  const uint32_t pixels = static_cast<uint32_t>(w * h * 4);
  const uint32_t total = 32 + pixels;
  auto* raw = static_cast<std::byte*>(HeapObject::operator new[](112 + 16 + total));
  std::memset(raw, 0, 112 + 16 + total);
  auto* header = reinterpret_cast<TEXTUREIMAGEHEADER*>(raw);
  std::memcpy(header->m_sz8Cc, "PS2TEX\0", 8);
  header->m_nVersion = 1;
  header->m_byFileTagSize = 112;
  header->m_byImageTagSize = 16;
  auto* tag = reinterpret_cast<ImageTag*>(raw + 112);
  tag->m_nWidth = static_cast<uint16_t>(w);
  tag->m_nHeight = static_cast<uint16_t>(h);
  tag->m_psm = reg::PSMCT32;
  tag->m_tw = GraphSetting::GetTWTH(static_cast<unsigned short>(w));
  tag->m_th = GraphSetting::GetTWTH(static_cast<unsigned short>(h));
  tag->m_nTotalSize = total;
  tag->m_nQwordTransSize = static_cast<uint16_t>(total / 16);
  auto* data = reinterpret_cast<uint32_t*>(raw + 128);
  data[3] = reg::Vif(reg::kVifDirect, 0, total / 16 - 1);
  const uint64_t gif = reg::GifTagLo(pixels / 16, 1, 0, 0, reg::kImage, 0);
  std::memcpy(data + 4, &gif, 8);
  uint32_t* px = data + 8;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Rgb t = Texel(x, y);
      px[y * w + x] = static_cast<uint32_t>(t.r) | (static_cast<uint32_t>(t.g) << 8) |
                      (static_cast<uint32_t>(t.b) << 16) | (0x80u << 24);
    }
  }
  return header;
}
inline void FreeImage(TEXTUREIMAGEHEADER* header) { HeapObject::operator delete[](header); }

// A textured sprite of an image at (x, y), one texel a pixel, the texel's
// colour as it is (decal).
inline void DrawImage(const TextureImage* image, int x, int y) {
  const GSMIPINFO& m = image->GetGSHeapInfo().m_gsMipInfo[0];
  AppendPacket([&](DLPtr& p) {
    p.OpenGifTag(1, reg::kPacked, 0, 0, reg::kGifAd);
    p.AddAD(gs::TEST_1, 0x30000);
    p.AddAD(gs::TEX1_1, 0);
    p.AddAD(gs::CLAMP_1, 0);
    p.AddAD(gs::TEX0_1, reg::Tex0(image->GetTexAddress() / 64, m.m_nGSWidth / 64, m.m_psm, m.m_tw,
                                  m.m_th, 1, 1, 0, 0, 0, 0, 0));
    p.AddAD(gs::PRIM, 0x116);
    p.AddAD(gs::UV, reg::Uv(0, 0));
    p.AddAD(gs::XYZ2, reg::Xyz(Sx(x), Sy(y), 0));
    p.AddAD(gs::UV, reg::Uv(uint64_t{m.m_nWidth} * 16, uint64_t{m.m_nHeight} * 16));
    p.AddAD(gs::XYZ2, reg::Xyz(Sx(x + m.m_nWidth), Sy(y + m.m_nHeight), 0));
    p.CloseGifTag(true);
  });
}

}  // namespace fadetest
