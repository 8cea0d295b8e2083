/*
 * Writes little-endian fields into a byte vector at given offsets and reads them back, lengthening
 * the vector first where a field would pass its end.
 */
#include "lib/bytes.h"

#include <cstring>

namespace tools {

namespace {
// A buffer that is already long enough keeps its length, so patching one field leaves the bytes
// behind it alone.
void Grow(Bytes& b, std::size_t size) {
  if (b.size() < size) b.insert(b.end(), size - b.size(), uint8_t{0});
}
}  // namespace

void PutU16(Bytes& b, std::size_t off, uint16_t v) {
  Grow(b, off + 2);
  b[off] = static_cast<uint8_t>(v);
  b[off + 1] = static_cast<uint8_t>(v >> 8);
}

void PutU32(Bytes& b, std::size_t off, uint32_t v) {
  Grow(b, off + 4);
  for (std::size_t i = 0; i < 4; ++i) b[off + i] = static_cast<uint8_t>(v >> (8 * i));
}

void PutF32(Bytes& b, std::size_t off, float v) {
  uint32_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  PutU32(b, off, bits);
}

// at() throws std::out_of_range for a field past the end.
uint32_t GetU32(const Bytes& b, std::size_t off) {
  uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v |= uint32_t{b.at(off + i)} << (8 * i);
  return v;
}

void PutText(Bytes& b, std::size_t off, std::string_view text, std::size_t width) {
  Grow(b, off + width);
  for (std::size_t i = 0; i < width; ++i) b[off + i] = i < text.size() ? static_cast<uint8_t>(text[i]) : 0;
}

}  // namespace tools
