#pragma once
// A texture: a texture image with its palette image (both TextureImage) and
// the small GS packet that selects them for drawing (TEXA and TEX0_1, with
// the colour look-up table load when there is a palette). The packet lives
// in two pages written alternately, so the page of the frame being sent is
// never overwritten; a change of image rebuilds it at the next draw.
#include <cstdint>

#include "heap.h"

class DLBuffer;
class MultiTexture;
class TextureImage;

class Texture : public HeapObject {
 public:
  static Texture* Create(TextureImage* texture, TextureImage* palette);
  static bool Destroy(Texture* texture);
  static void Init();

  Texture(TextureImage* texture, TextureImage* palette);
  virtual Texture* GetTexture() { return this; }
  virtual MultiTexture* GetMultiTexture() { return nullptr; }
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
  // TEX0_1 of an image pair at the given GS word addresses, with this
  // texture's TW/TH override, TCC and TFX (no palette: CLUT fields 0).
  uint64_t MakeTex0(const TextureImage* texture, uint32_t texAddress, const TextureImage* palette,
                    uint32_t palAddress) const;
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
  // For the subclass: no images, a packet buffer of two pages of dlWords.
  explicit Texture(uint32_t dlWords);
  // Appends a CALL of the current packet page to dl or the display list.
  uint32_t* CallPacket(uint32_t* dl);

  TextureImage* m_lpTextureImage;
  TextureImage* m_lpPaletteImage;
  uint32_t m_nDLSize;
  uint8_t m_bUpdateRequest;
  DLBuffer* m_lpDLBuffer;

  static uint16_t m_nTransTMemPage;
  static uint16_t m_nTransPalTMemPage;
};

// Up to four image/palette pairs for the multi-texture micro programs. Its
// packet selects pair 0 with TEX0_1 like a texture and puts one TEX0_1 A+D
// quadword per pair into VU1 memory (0x324 on); its cached images take
// consecutive texture-cache pages, textures and palettes counted apart.
class MultiTexture : public Texture {
 public:
  static constexpr uint32_t kMaxEntry = 4;

  // A multi-texture of n pairs; null (with a message) for n above 4, since
  // every table of the class and of the programs has four entries.
  static MultiTexture* Create(uint32_t n);
  static bool Destroy(MultiTexture* texture);
  static void Init();

  Texture* GetTexture() override { return nullptr; }
  MultiTexture* GetMultiTexture() override { return this; }
  TextureImage* GetTexTextureImage(uint32_t i) override { return GetTextureImage(i); }
  TextureImage* GetPalTextureImage(uint32_t i) override { return GetPaletteImage(i); }
  TextureImage* GetTextureImage(uint32_t i) override {
    return i < kMaxEntry ? m_lpArrayTextureImage[i] : nullptr;
  }
  TextureImage* GetPaletteImage(uint32_t i) override {
    return i < kMaxEntry ? m_lpArrayPaletteImage[i] : nullptr;
  }
  uint32_t* FillDisplayList(uint32_t* dl) override;
  ~MultiTexture() override = default;
  void UpdateDL() override;

  // Replace entry i (i < 4; others are ignored and give null).
  TextureImage* SetTextureImage(uint32_t i, TextureImage* image);
  TextureImage* SetPaletteImage(uint32_t i, TextureImage* image);

  uint32_t GetNumEntriedTI() const { return m_nNumEntriedTI; }
  // The cache pages pair i's texture and palette images are drawn at.
  uint16_t GetTexturePage(uint32_t i) const;
  uint16_t GetPalettePage(uint32_t i) const;
  // TEX0_1 of pair i at its pages (0 without a texture image).
  uint64_t GetPairTex0(uint32_t i) const;

  static uint16_t GetTex0_1UnpackAddress() { return m_nTex0_1UnpackAddress; }

 private:
  explicit MultiTexture(uint32_t n);
  // Pages of the pairs' images: cached images take consecutive pages from
  // 0 (textures and palettes apart); resident ones page 0. An image that
  // would run past the cache is drawn at page 0 instead.
  void AssignPages(uint16_t texPage[kMaxEntry], uint16_t palPage[kMaxEntry]) const;

  TextureImage* m_lpArrayTextureImage[kMaxEntry];
  TextureImage* m_lpArrayPaletteImage[kMaxEntry];
  uint32_t m_nNumEntriedTI;

  static uint16_t m_nTex0_1UnpackAddress;
};
