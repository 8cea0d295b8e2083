#pragma once
// A fade to or from a flat colour (black by default).
#include "fade.h"

class MonoFade : public Fade {
 public:
  MonoFade(int x, int y, unsigned short nWidth, unsigned short nHeight);
  ~MonoFade() override = default;

  unsigned int* FillDisplayList(unsigned int* lpDl, unsigned char alpha) override;
};
