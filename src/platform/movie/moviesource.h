#pragma once
// Where decoded movie pictures come from. The image unit stand-in (ipu.h)
// finds one coded picture in its input bitstream and hands its bytes to the
// source attached to it, which turns them into RGBA pixels. The movie
// player's MPEG decoder implements this interface over its library; until
// it exists, TestPictureSource (testsource.h) makes generated pictures.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// One decoded picture: 8-bit R, G, B, A per pixel, rows top first.
struct DecodedPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

class MovieSource {
 public:
  virtual ~MovieSource() = default;
  // Decodes the coded bytes of one picture. False (out untouched or
  // partial) when the bytes are not a picture this source can decode.
  virtual bool Decode(const uint8_t* coded, std::size_t size, DecodedPicture* out) = 0;
};

}  // namespace platform
