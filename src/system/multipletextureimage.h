#pragma once
// A texture image composed of several images (scene code builds and draws
// the composition). This program keeps the two shared video-memory areas
// such images are composed in, reserved at every stage start and released
// at its end, and the layout of the composition table.
#include <cstdint>

#include "heap.h"
#include "system/type.h"
#include "textureimage.h"

class GSHeap;

// One composed piece.
struct MULTIPLETEXTUREINFO {
  uint8_t m_bEnable = 0;
  TEXTUREIMAGEHEADER* m_lpTIH = nullptr;
  TEXTUREIMAGEHEADER* m_lpPIH = nullptr;
  POINT2D m_pos;
  POINT2D m_scale;
  COLOR m_color;
  uint8_t m_nAlphaMode = 0;  // the materials' ALPHA: multiply, add or subtract
  uint16_t m_nStatus = 0;
  uint16_t m_nScissorX0 = 0;
  uint16_t m_nScissorY0 = 0;
  uint16_t m_nScissorX1 = 0;
  uint16_t m_nScissorY1 = 0;
  float u0 = 0.0f;
  float v0 = 0.0f;
  float u1 = 0.0f;
  float v1 = 0.0f;
  uint8_t m_ta0 = 0;
  uint8_t m_ta1 = 0;
};

class MultipleTextureImage : public TextureImage {
 public:
  // Reserves the composition area of nSize words and a 0x800-word palette
  // area.
  static void Reserve(uint32_t nSize);
  static void Release();
  static GSHeap* GetTexMultipleGSHeap() { return s_lpTexMultipleGSHeap; }
  static GSHeap* GetPalMultipleGSHeap() { return s_lpPalMultipleGSHeap; }

  // An image of the given size placed in the composition area.
  MultipleTextureImage(uint16_t nWidth, uint16_t nHeight, uint8_t nPsm, uint16_t nNumMT);
  ~MultipleTextureImage() override;

  TextureImage* GetTextureImage() override { return nullptr; }
  TextureImage* GetMultipleTextureImage() override { return this; }
  uint32_t* FillDisplayList(uint32_t* dl, uint16_t page) override {
    (void)page;
    return dl;
  }

  uint16_t GetNumMT() const { return m_nNumMT; }
  MULTIPLETEXTUREINFO* GetMTInfoTable() const { return m_lpMTInfoTable; }

 private:
  TEXTUREIMAGEHEADER m_multipleTIH;
  uint16_t m_nNumMT;
  MULTIPLETEXTUREINFO* m_lpMTInfoTable;
  COLOR m_clearColor;

  static GSHeap* s_lpTexMultipleGSHeap;
  static GSHeap* s_lpPalMultipleGSHeap;
};
