#pragma once
// A decoded movie picture, as the movie player's MPEG decoder gives it.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform {

// One decoded picture, kept as the decoder gives it: 4:2:0 planes (Y at
// width x height, then U and V at half width and height, rounded up), rows
// top first. It becomes 8-bit RGBA a row at a time as it is shown: the
// player keeps two waiting, and as RGBA each would be 2.7 times the size.
struct DecodedPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> yuv;

  // True when the planes hold exactly width x height (and its two half
  // planes): the rows below may then be read.
  bool HoldsPlanes() const;
  // Row y (0 <= y < height) as 8-bit R, G, B, A (width * 4 bytes) into out;
  // the picture must hold its planes.
  void RgbaRow(int y, uint8_t* out) const;
  // The whole picture as RGBA, rows top first; empty when the planes do
  // not hold width x height.
  std::vector<uint8_t> Rgba() const;
};

}  // namespace platform
