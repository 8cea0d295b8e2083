#pragma once
// A movie source of generated pictures, and the writer of movie data for
// it, so the movie texture can be played before the MPEG decoder exists.
//
// Coded picture (12 bytes): "TPIC", width (u16), height (u16), picture
// number (u32), little-endian. The picture: a background whose hue follows
// the picture number, a white 16 x 16 square that moves 8 pixels right per
// picture (wrapping), and a grey stripe every 32 lines. TestPicturePixel
// gives any pixel, so tests can check a decoded picture without decoding.
//
// Movie data (see docs/fades.md): 16-byte header ("IMOV", 4 zero bytes,
// width u16, height u16, picture count u32), then per picture a flags byte,
// the coded picture as a 32-bit big-endian byte count and the bytes, and a
// 32-bit end code 0x000001B7.
#include <cstdint>
#include <vector>

#include "platform/movie/moviesource.h"

namespace platform {

struct Rgba8 {
  uint8_t r, g, b, a;
};

class TestPictureSource final : public MovieSource {
 public:
  static constexpr int kMaxSide = 1024;  // the largest texture side
  bool Decode(const uint8_t* coded, std::size_t size, DecodedPicture* out) override;
};

Rgba8 TestPicturePixel(uint32_t picture, int width, int height, int x, int y);

// Mean absolute difference per colour channel between a decoded picture
// and generated picture `picture` of its size: how tests tell that a lossy
// movie shows the right picture.
double TestPictureDistance(const DecodedPicture& p, uint32_t picture);

// The coded form of one generated picture.
std::vector<uint8_t> EncodeTestPicture(uint16_t width, uint16_t height, uint32_t picture);

// Movie data of count generated pictures; every picture gets the flags byte.
std::vector<uint8_t> WriteTestMovie(uint16_t width, uint16_t height, uint32_t count,
                                    uint8_t flags);

}  // namespace platform
