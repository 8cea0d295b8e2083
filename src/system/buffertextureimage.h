#pragma once
// A texture image that carries its own copy of a header (scene code builds
// it); this program supplies its layout and its release.
#include <cstdint>

#include "textureimage.h"

class BufferTextureImage : public TextureImage {
 public:
  // The release of any shared image: found by header, its count
  // decreased, unlinked and deleted at 0.
  static bool Destroy(TextureImage* image);

  // An image of the given size whose header is a copy of *lpTIH (or zero).
  BufferTextureImage(const TEXTUREIMAGEHEADER* lpTIH, uint16_t nWidth, uint16_t nHeight,
                     uint8_t nPsm, bool bTMem, int nTexAddress);
  ~BufferTextureImage() override;

  TextureImage* GetTextureImage() override { return nullptr; }
  TextureImage* GetBufferTextureImage() override { return this; }
  uint32_t* FillDisplayList(uint32_t* dl, uint16_t page) override {
    (void)page;
    return dl;
  }

 private:
  TEXTUREIMAGEHEADER m_bufferTIH;
};
