#include "platform/movie/testsource.h"

#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

constexpr uint8_t kMagic[4] = {'T', 'P', 'I', 'C'};

void Put16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}
void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void Put32Be(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 3; i >= 0; --i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

}  // namespace

Rgba8 TestPicturePixel(uint32_t picture, int width, int height, int x, int y) {
  (void)height;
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

bool TestPictureSource::Decode(const uint8_t* coded, std::size_t size, DecodedPicture* out) {
  if (coded == nullptr || out == nullptr || size != 12 || std::memcmp(coded, kMagic, 4) != 0) {
    return false;
  }
  const int w = coded[4] | (coded[5] << 8);
  const int h = coded[6] | (coded[7] << 8);
  const uint32_t n = static_cast<uint32_t>(coded[8]) | (static_cast<uint32_t>(coded[9]) << 8) |
                     (static_cast<uint32_t>(coded[10]) << 16) |
                     (static_cast<uint32_t>(coded[11]) << 24);
  if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return false;
  out->width = w;
  out->height = h;
  out->rgba.resize(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Rgba8 p = TestPicturePixel(n, w, h, x, y);
      uint8_t* d = &out->rgba[(static_cast<std::size_t>(y) * w + x) * 4];
      d[0] = p.r;
      d[1] = p.g;
      d[2] = p.b;
      d[3] = p.a;
    }
  }
  return true;
}

std::vector<uint8_t> EncodeTestPicture(uint16_t width, uint16_t height, uint32_t picture) {
  std::vector<uint8_t> v(kMagic, kMagic + 4);
  Put16(v, width);
  Put16(v, height);
  Put32(v, picture);
  return v;
}

std::vector<uint8_t> WriteTestMovie(uint16_t width, uint16_t height, uint32_t count,
                                    uint8_t flags) {
  std::vector<uint8_t> v = {'I', 'M', 'O', 'V', 0, 0, 0, 0};
  Put16(v, width);
  Put16(v, height);
  Put32(v, count);
  for (uint32_t i = 0; i < count; ++i) {
    v.push_back(flags);
    const std::vector<uint8_t> pic = EncodeTestPicture(width, height, i);
    Put32Be(v, static_cast<uint32_t>(pic.size()));
    v.insert(v.end(), pic.begin(), pic.end());
    Put32Be(v, 0x000001B7u);
  }
  while (v.size() % 16 != 0) v.push_back(0);
  return v;
}

double TestPictureDistance(const DecodedPicture& p, uint32_t picture) {
  if (p.width <= 0 || p.height <= 0 ||
      p.rgba.size() < static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4) {
    return 255.0;
  }
  long sum = 0;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const Rgba8 want = TestPicturePixel(picture, p.width, p.height, x, y);
      const uint8_t* got = &p.rgba[static_cast<std::size_t>((y * p.width + x) * 4)];
      sum += std::abs(got[0] - want.r) + std::abs(got[1] - want.g) + std::abs(got[2] - want.b);
    }
  }
  return static_cast<double>(sum) / (3.0 * p.width * p.height);
}

}  // namespace platform
