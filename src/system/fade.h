#pragma once
// A screen fade: a rectangle drawn over one camera's picture at the end of
// its drawing, blended with the alpha the fade table gives it (alpha / 128
// of the fade's colour or stored picture over the picture underneath).
// The rectangle is given in the 640 x 448 layout space and kept in screen
// pixels.
#include <cstdint>

#include "heap.h"
#include "system/type.h"

class Fade : public HeapObject {
 public:
  Fade(int x, int y, unsigned short nWidth, unsigned short nHeight);
  virtual ~Fade() = default;
  Fade(const Fade&) = delete;
  Fade& operator=(const Fade&) = delete;

  // Writes the fade's packet at lpDl (a position in the display list) and
  // returns the end of what it wrote; lpDl when nothing was written.
  virtual unsigned int* FillDisplayList(unsigned int* lpDl, unsigned char alpha) = 0;

  void SetColor(unsigned char r, unsigned char g, unsigned char b) {
    m_color.r = r;
    m_color.g = g;
    m_color.b = b;
  }
  const COLOR& GetColor() const { return m_color; }
  int GetX() const { return m_x; }
  int GetY() const { return m_y; }
  unsigned short GetWidth() const { return m_nWidth; }
  unsigned short GetHeight() const { return m_nHeight; }

 protected:
  // Bytes a packet may take at lpDl: what is left of the display list's
  // half when lpDl lies in it, else no limit (a caller's own buffer).
  static uint32_t RoomAt(const unsigned int* lpDl);

  int m_x;
  int m_y;
  unsigned short m_nWidth;
  unsigned short m_nHeight;
  COLOR m_color;
  int m_OffsetX;
  int m_OffsetY;
  int m_nPosX;
  int m_nPosY;
  float m_fAspectRatio;
  float m_fWidthRate;
  float m_fHeightRate;
};
