#pragma once
// A fade from a stored picture: StoreImage copies a rectangle of the
// picture on the screen into main memory, in bands; each draw then sends
// the bands one after another into a texture area of video memory and
// blends them, optionally rotated and scaled, over the new picture.
//
// Bands are sized in whole rows of video-memory pages, so a band never
// spills out of the texture area it was given (that area is the texture
// cache; the palette cache lies right behind it). Drawing overwrites the
// texture cache, so the cache's record is invalidated afterwards and every
// cached image uploads again at its next draw.
#include <cstdint>

#include "fade.h"
#include "platform/gs/engine_gs.h"

// The 32 bytes before each stored band: the VIF codes and the GIF tag that
// send the band's pixels to the chip in place.
struct FADESTOREIMAGEHEADER {
  uint32_t VifCode[4];
  uint64_t GifTag[2];
};
static_assert(sizeof(FADESTOREIMAGEHEADER) == 32);

class CrossFade : public Fade {
 public:
  // Largest texture area a band may take: the GIF IMAGE tag of one band
  // counts at most 0x7FFF quadwords.
  static constexpr uint32_t kMaxTexWords = 0x1FFFC;

  CrossFade(int x, int y, unsigned short nWidth, unsigned short nHeight, unsigned char nPsm,
            unsigned int TexAddress, unsigned int nTexSize);
  ~CrossFade() override;

  unsigned int* FillDisplayList(unsigned int* lpDl, unsigned char alpha) override;
  // Copies the rectangle of the frame buffer shown by display environment
  // (nId & 1) of lpDb into the image buffer.
  void StoreImage(platform::gs::DoubleBuffer* lpDb, int nId);

  bool IsStored() const { return m_bStoreFlag != 0; }
  void SetAngle(float fAngle) { m_fAngle = fAngle; }
  void SetScale(float fScaleX, float fScaleY) {
    m_fScaleX = fScaleX;
    m_fScaleY = fScaleY;
  }
  unsigned short GetTexWidth() const { return m_nTexWidth; }
  unsigned short GetTexHeight() const { return m_nTexHeight; }
  uint32_t GetImageBufSize() const { return m_nImageBufSize; }
  unsigned int GetNumBand() const;
  const unsigned char* GetImageBuf() const { return m_lpImageBuf; }

 private:
  // Rows of band i, and the offset of its header in the image buffer.
  unsigned int BandRows(unsigned int band) const;
  uint32_t BandOffset(unsigned int band) const;
  static uint32_t BandBytes(unsigned int width, unsigned int rows, unsigned int depth);

  unsigned char m_nPsm;
  unsigned char m_nDepth;
  uint32_t m_nImageBufSize;
  unsigned char* m_lpImageBuf;
  unsigned short m_nTexWidth;
  unsigned short m_nTexHeight;
  uint32_t m_nTexSize;
  uint32_t m_TexAddress;
  unsigned char m_bStoreFlag;
  int m_nCenterX;
  int m_nCenterY;
  float m_fAngle;
  float m_fScaleX;
  float m_fScaleY;
};
