#pragma once
// A decoded movie picture, as the movie player's MPEG decoder gives it.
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

}  // namespace platform
