#pragma once
// Little-endian field helpers for the format writers and for tests that
// build broken variants of a valid file by patching single fields. Writing
// past the end grows the buffer with zeros.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tools {

using Bytes = std::vector<uint8_t>;

void PutU16(Bytes& b, std::size_t off, uint16_t v);
void PutU32(Bytes& b, std::size_t off, uint32_t v);
void PutF32(Bytes& b, std::size_t off, float v);  // its IEEE bits, as PutU32
uint32_t GetU32(const Bytes& b, std::size_t off);
// Writes `text` at `off` in a field of `width` bytes, zero-padded; the text
// is cut at `width`.
void PutText(Bytes& b, std::size_t off, std::string_view text, std::size_t width);

inline Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

inline uint32_t SectorsFor(uint64_t bytes) { return static_cast<uint32_t>((bytes + 2047) / 2048); }

}  // namespace tools
