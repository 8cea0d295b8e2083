#pragma once
// Shared fixture of the 2D sprite tests: a stage's worth of renderer state
// (screen mode, video-memory heap, texture cache, surface list, the sprite
// tree's root on a root camera), textures made from "PS2TEX" images kept in
// the engine heap, a picture drawn the way the frame's drawing pass does it,
// and readers of sprite packets.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "camera.h"
#include "dlbuffer.h"
#include "graphics_testutil.h"
#include "graphsetting.h"
#include "gsheap.h"
#include "heap.h"
#include "lib/texwriter.h"
#include "platform/gs/dma.h"
#include "platform/gs/engine_gs.h"
#include "platform/gs/gs.h"
#include "surface.h"
#include "surfaceframe.h"
#include "texture.h"
#include "textureimage.h"

namespace sprite2d {

using gfxtest::Qword;

// A "PS2TEX" image copied into the engine heap (16-byte aligned, inside the
// arena, so the upload's DMA reference reaches it).
class HeapImage {
 public:
  explicit HeapImage(const tools::TexImage& image) {
    const std::vector<uint8_t> bytes = tools::WriteTexImage(image);
    m_data = static_cast<unsigned char*>(HeapObject::operator new[](bytes.size()));
    std::memcpy(m_data, bytes.data(), bytes.size());
  }
  ~HeapImage() { HeapObject::operator delete[](m_data); }
  HeapImage(const HeapImage&) = delete;
  HeapImage& operator=(const HeapImage&) = delete;
  TEXTUREIMAGEHEADER* header() const { return reinterpret_cast<TEXTUREIMAGEHEADER*>(m_data); }

 private:
  unsigned char* m_data;
};

// A 32-bit texture whose texel (x, y) is (f(x), g(y), b, a), easy to check
// pixel by pixel: r = x * 4 & 0xFF, g = y * 8 & 0xFF, b = 0x40, a = 0x80.
inline tools::TexImage GradientImage(const std::string& name, uint16_t w, uint16_t h,
                                     uint32_t levels = 1) {
  tools::TexImage img;
  img.fileName = name;
  img.psm = tools::kPsmCt32;
  for (uint32_t lv = 0; lv < levels; ++lv) {
    tools::TexLevel level;
    level.width = static_cast<uint16_t>(w >> lv);
    level.height = static_cast<uint16_t>(h >> lv);
    for (int y = 0; y < level.height; ++y) {
      for (int x = 0; x < level.width; ++x) {
        level.pixels.push_back(static_cast<uint8_t>(x * 4));
        level.pixels.push_back(static_cast<uint8_t>(y * 8));
        level.pixels.push_back(0x40);
        level.pixels.push_back(0x80);
      }
    }
    img.levels.push_back(std::move(level));
  }
  return img;
}

// A 128 x 16 font of fourteen 8 x 12 glyph cells in a row: the digits, the
// point, the bar, a plus and a colon, 5 x 7 pixels each at (1, 2) in its
// cell, in (r, g, b) with full alpha; everything else is transparent black.
inline tools::TexImage FontImage(uint8_t r = 255, uint8_t g = 230, uint8_t b = 120) {
  static const char* const kGlyphs[14][7] = {
      {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "},
      {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "},
      {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"},
      {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "},
      {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "},
      {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "},
      {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "},
      {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "},
      {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "},
      {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "},
      {"     ", "     ", "     ", "     ", "     ", "##   ", "##   "},
      {"     ", "     ", "     ", "#####", "     ", "     ", "     "},
      {"     ", "  #  ", "  #  ", "#####", "  #  ", "  #  ", "     "},
      {"     ", "##   ", "##   ", "     ", "##   ", "##   ", "     "},
  };
  tools::TexImage img;
  img.fileName = "font";
  img.psm = tools::kPsmCt32;
  tools::TexLevel level;
  level.width = 128;
  level.height = 16;
  level.pixels.assign(128 * 16 * 4, 0);
  for (int code = 0; code < 14; ++code) {
    for (int y = 0; y < 7; ++y) {
      for (int x = 0; x < 5; ++x) {
        if (kGlyphs[code][y][x] != '#') continue;
        uint8_t* p = &level.pixels[((2 + y) * 128 + code * 8 + 1 + x) * 4];
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = 0x80;
      }
    }
  }
  img.levels.push_back(std::move(level));
  return img;
}

// Whether pixel (x, y) of glyph code's 5 x 7 bitmap is set.
inline bool GlyphPixel(int code, int x, int y) {
  tools::TexImage img = FontImage();
  return img.levels[0].pixels[((2 + y) * 128 + code * 8 + 1 + x) * 4 + 3] != 0;
}

// A texture image, its texture and its surface, released in reverse.
class SpriteTexture {
 public:
  explicit SpriteTexture(const tools::TexImage& image) : m_image(image) {
    m_ti = TextureImage::Create(m_image.header(), true, -1);
    m_texture = Texture::Create(m_ti, nullptr);
    m_surface = Surface::Create(m_texture);
  }
  ~SpriteTexture() {
    Surface::Destroy(m_surface);
    Texture::Destroy(m_texture);
    TextureImage::Destroy(m_ti);
  }
  SpriteTexture(const SpriteTexture&) = delete;
  SpriteTexture& operator=(const SpriteTexture&) = delete;
  Surface* surface() const { return m_surface; }
  Texture* texture() const { return m_texture; }
  TextureImage* image() const { return m_ti; }

 private:
  HeapImage m_image;
  TextureImage* m_ti;
  Texture* m_texture;
  Surface* m_surface;
};

// The renderer state of a stage for the sprite tree.
class Stage2D {
 public:
  explicit Stage2D(SCREENMODE mode = SM_640x448_RGB32_Z24) {
    GraphSetting::SetScreenMode(mode);
    GraphSetting::SwapDBuff(GraphSetting::GetDB(), 0);
    GSHeap::Init(GraphSetting::GetGSHeapStartAddr(mode));
    Texture::Init();
    TextureImage::Init();
    TextureImage::ReserveTMem(4, 0x8000);
    Surface::Init();
    Camera::m_lpRootCamera = &m_root;
    SurfaceFrame::Reserve(1024);
  }
  ~Stage2D() {
    SurfaceFrame::Release();
    Camera::m_lpRootCamera = nullptr;
    Surface::Exit();
    TextureImage::ReleaseTMem();
    GSHeap::Clear();
    GraphSetting::SetScreenMode(SM_640x224_RGB32_Z24);
  }
  Stage2D(const Stage2D&) = delete;
  Stage2D& operator=(const Stage2D&) = delete;

  Camera& root() { return m_root; }
  gfxtest::Lists& lists() { return m_lists; }

  // The drawing pass of one picture for the given cameras: their lists are
  // emptied, the tree is entered, and each camera draws its list in order.
  void Fill(std::vector<Camera*> cameras) {
    orvane::array<Camera*, 256> drawn;
    for (Camera* c : cameras) {
      c->m_sfVector.m_nNumElement = 0;
      drawn.push_back(c);
    }
    SurfaceFrame::EntryAllOnCamera(&drawn);
    for (Camera* c : cameras) {
      for (uint32_t i = 0; i < c->m_sfVector.m_nNumElement; ++i) c->m_sfVector[i]->FillDisplayList();
    }
  }

  // Draws one picture with the cameras on the chip and returns what the
  // display shows (the buffer drawing environment 0 drew).
  platform::gs::Picture Draw(std::vector<Camera*> cameras) {
    // Lists filled for packet checks were never sent: the texture cache
    // must not believe their uploads happened.
    TextureImage::InvalidateTMem();
    m_lists.dl().Open();
    Fill(std::move(cameras));
    m_lists.dl().Close();
    m_lists.dl().SendToVU();
    EXPECT_TRUE(platform::gs::TheDma().LastResult().ok())
        << platform::gs::TheDma().LastResult().message;
    platform::gs::PutDisplayEnv(GraphSetting::GetDB()->disp[1]);
    return platform::gs::TheGs().Display();
  }

 private:
  gfxtest::Lists m_lists;
  Camera m_root;
};

struct Rgba {
  int r, g, b, a;
  bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b; }
};
inline std::ostream& operator<<(std::ostream& os, const Rgba& c) {
  return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

inline Rgba Pixel(const platform::gs::Picture& pic, int x, int y) {
  const uint8_t* p = &pic.rgba[(static_cast<std::size_t>(y) * pic.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

// The qwords of a packet page, walked tag by tag (CNT tags and their data)
// up to and including the closing RET.
inline std::vector<Qword> PageQwords(const unsigned int* page) {
  std::vector<Qword> out;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(page);
  for (int tags = 0; tags < 4096; ++tags) {
    const Qword tag = gfxtest::ReadQword(p);
    out.push_back(tag);
    p += 16;
    if (gfxtest::DmaId(tag) != 1) break;
    for (uint32_t i = 0; i < gfxtest::DmaQwc(tag); ++i, p += 16) out.push_back(gfxtest::ReadQword(p));
  }
  return out;
}

// One A+D write of a packet.
struct AdWrite {
  uint32_t reg;
  uint64_t value;
};

// The A+D writes of the PACKED A+D GIF tag at qword index at.
inline std::vector<AdWrite> AdWrites(const std::vector<Qword>& q, std::size_t at) {
  std::vector<AdWrite> out;
  const uint32_t nloop = static_cast<uint32_t>(q.at(at).lo & 0x7FFF);
  for (uint32_t i = 0; i < nloop; ++i) {
    out.push_back({static_cast<uint32_t>(q.at(at + 1 + i).hi & 0xFF), q.at(at + 1 + i).lo});
  }
  return out;
}

// The 64-bit words that follow a REGLIST tag at qword index at.
inline std::vector<uint64_t> ReglistWords(const std::vector<Qword>& q, std::size_t at) {
  const uint64_t lo = q.at(at).lo;
  const uint32_t nloop = static_cast<uint32_t>(lo & 0x7FFF);
  uint32_t nreg = static_cast<uint32_t>(lo >> 60);
  if (nreg == 0) nreg = 16;
  std::vector<uint64_t> out;
  for (uint32_t i = 0; i < nloop * nreg; ++i) {
    const Qword& w = q.at(at + 1 + i / 2);
    out.push_back(i % 2 == 0 ? w.lo : w.hi);
  }
  return out;
}

}  // namespace sprite2d
