#pragma once
// Our own intra encoder of image-unit movies (docs/movies.md): pictures
// become intra-coded macroblocks the image unit's intra decode command
// reads (platform/movie/mpegintra.h), with DC differences, AC run/level
// codes from table zero or one, escapes for pairs no code has, the zigzag
// or the alternate scan, and a new quantiser scale every third macroblock.
//
// Movie data: "ipum", the data's size in bytes (u32), width (u16), height
// (u16), picture count (u32), little-endian; then per picture a flags
// byte (bits 0-1 DC precision, 2 a DCT type bit per macroblock, 4
// alternate scan, 5 table one, 6 non-linear scale), the macroblocks, zero
// bits to the byte and the start code 0x000001B0.
#include <cstdint>
#include <vector>

namespace tools {

constexpr uint8_t kIpuFlagDtd = 0x04;
constexpr uint8_t kIpuFlagAlternateScan = 0x10;
constexpr uint8_t kIpuFlagTableOne = 0x20;
constexpr uint8_t kIpuFlagNonLinear = 0x40;

// One picture (RGBA rows, width and height multiples of 16): the flags
// byte, macroblocks, padding and start code. `quantCode` is the first
// macroblock's scale code (1..31).
std::vector<uint8_t> EncodeIpuPicture(const uint8_t* rgba, int width, int height, uint8_t flags, int quantCode);

// A movie of `count` generated pictures (platform::TestPicturePixel), every
// picture with `flags`.
std::vector<uint8_t> WriteIpuMovie(uint16_t width, uint16_t height, uint32_t count, uint8_t flags,
                                   int quantCode = 2);

}  // namespace tools
