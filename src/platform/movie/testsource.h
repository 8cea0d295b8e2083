#pragma once
// Generated movie pictures that tests and the generator's movies share: a
// background whose hue follows the picture number, a white 16 x 16 square
// that moves 8 pixels right per picture (wrapping), and a grey stripe
// every 32 lines. TestPicturePixel gives any pixel, so tests can check a
// decoded picture without decoding.
#include <cstdint>
#include <vector>

#include "platform/movie/moviesource.h"

namespace platform {

struct Rgba8 {
  uint8_t r, g, b, a;
};

Rgba8 TestPicturePixel(uint32_t picture, int width, int height, int x, int y);

// Mean absolute difference per colour channel between a decoded picture
// and generated picture `picture` of its size: how tests tell that a lossy
// movie shows the right picture.
double TestPictureDistance(const DecodedPicture& p, uint32_t picture);

}  // namespace platform
