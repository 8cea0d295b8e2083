#pragma once
// A texture: a texture image with its palette image (both TextureImage) and
// the small GS packet that selects them for drawing (TEXA and TEX0_1, with
// the colour look-up table load when there is a palette). The packet lives
// in two pages written alternately, so the page of the frame being sent is
// never overwritten; a change of image rebuilds it at the next draw.
#include <cstdint>

#include "heap.h"

class DLBuffer;
class TextureImage;

class Texture : public HeapObject {
 public:
  static Texture* Create(TextureImage* texture, TextureImage* palette);
  static bool Destroy(Texture* texture);
  static void Init();

  Texture(TextureImage* texture, TextureImage* palette);
  virtual Texture* GetTexture() { return this; }
  virtual Texture* GetMultiTexture() { return nullptr; }
  virtual TextureImage* GetTexTextureImage(uint32_t i) { return GetTextureImage(i); }
  virtual TextureImage* GetPalTextureImage(uint32_t i) { return GetPaletteImage(i); }
  virtual TextureImage* GetTextureImage(uint32_t i) {
    (void)i;
    return m_lpTextureImage;
  }
  virtual TextureImage* GetPaletteImage(uint32_t i) {
    (void)i;
    return m_lpPaletteImage;
  }
  // Lets both images upload themselves when needed, then calls the packet.
  // Appends to dl, or to the display list when dl is null; returns the new
  // end (null when the display list was used). A texture without its image
  // draws nothing.
  virtual uint32_t* FillDisplayList(uint32_t* dl);
  virtual ~Texture();
  virtual void UpdateDL();

  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  TextureImage* SetTextureImage(TextureImage* image);
  TextureImage* SetPaletteImage(TextureImage* image);

  // The TEX0_1 and TEXA values of the current images.
  uint64_t GetTex0() const;
  uint64_t GetTexa() const;
  DLBuffer* GetDLBuffer() const { return m_lpDLBuffer; }

  uint8_t m_bMultiTexture;
  uint8_t m_tw;
  uint8_t m_th;
  uint8_t m_tcc;
  uint8_t m_tfx;
  uint8_t m_ta0;
  uint8_t m_ta1;

 protected:
  TextureImage* m_lpTextureImage;
  TextureImage* m_lpPaletteImage;
  uint32_t m_nDLSize;
  uint8_t m_bUpdateRequest;
  DLBuffer* m_lpDLBuffer;

  static uint16_t m_nTransTMemPage;
  static uint16_t m_nTransPalTMemPage;
};
