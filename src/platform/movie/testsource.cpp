/*
 * Computes synthetic movie pictures pixel by pixel and scores decoded ones against them.
 * TestPictureDistance converts the planes to RGBA once, then asks TestPicturePixel for each
 * expected colour.
 */
#include "platform/movie/testsource.h"

#include <cstdlib>
#include <cstring>

namespace platform {

Rgba8 TestPicturePixel(uint32_t picture, int width, int height, int x, int y) {
  (void)height;
  // At width 640, picture 81 gives 648 % 640 = 8. The square is cut off at the right edge, not
  // split, and a width of zero or less divides by 1.
  const int square = static_cast<int>((picture * 8u) % static_cast<uint32_t>(width > 0 ? width : 1));
  if (x >= square && x < square + 16 && y >= 8 && y < 24) return {255, 255, 255, 255};
  if (y % 32 == 31) return {128, 128, 128, 255};
  // Six hues around the wheel, one per picture, shaded across the picture.
  static constexpr uint8_t kHues[6][3] = {{220, 40, 40},  {220, 200, 40}, {40, 200, 60},
                                          {40, 200, 220}, {50, 60, 220},  {210, 50, 200}};
  const uint8_t* h = kHues[picture % 6];
  const int shade = width > 0 ? x * 64 / width : 0;
  auto ch = [&](uint8_t c) { return static_cast<uint8_t>(c > shade ? c - shade : 0); };
  return {ch(h[0]), ch(h[1]), ch(h[2]), 255};
}

double TestPictureDistance(const DecodedPicture& p, uint32_t picture) {
  const std::vector<uint8_t> rgba = p.Rgba();
  // Planes that do not fit the picture size score the largest possible distance.
  if (rgba.empty()) return 255.0;
  long sum = 0;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const Rgba8 want = TestPicturePixel(picture, p.width, p.height, x, y);
      const uint8_t* got = &rgba[static_cast<std::size_t>((y * p.width + x) * 4)];
      sum += std::abs(got[0] - want.r) + std::abs(got[1] - want.g) + std::abs(got[2] - want.b);
    }
  }
  return static_cast<double>(sum) / (3.0 * p.width * p.height);
}

}  // namespace platform
