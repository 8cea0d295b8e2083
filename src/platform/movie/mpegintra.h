#pragma once
// Intra-coded MPEG-2 macroblocks as the image unit's intra decode command
// reads them (docs/movies.md), and the code tables our encoder writes with:
//
// per macroblock: the address increment (none before the first; code "1"
// after it), the macroblock type ("1" intra, "01" intra with a new
// quantiser scale), a frame/field DCT bit when the command's DTD bit is
// set, the 5-bit quantiser scale code after "01", then four luminance and
// two chrominance blocks: the DC size (luminance or chrominance table), the
// DC difference, then run/level codes from table zero or one (IVF),
// escapes (6-bit run, 12-bit level) and the end of block. Coefficients are
// placed by the zigzag or the alternate scan (AS), dequantised with the
// default intra matrix and the linear or non-linear scale (QST), with the
// mismatch control of MPEG-2, and turned back by an 8 x 8 inverse DCT.
//
// Decoding stops where the next 23 bits are zero (a start code follows,
// after zero bits up to the byte boundary) and leaves the reader at that
// byte boundary; input that ends there without a start code is bad. Every read is bounded by the input; bad input is a
// failure with a reason.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::mpeg {

// One run/level code: `len` bits of `code`, without the sign bit.
struct RunLevelCode {
  uint16_t code;
  uint8_t len;
  uint8_t run;   // kEob, kEscape or a run
  uint8_t level;
};
constexpr uint8_t kEob = 0xFE;
constexpr uint8_t kEscape = 0xFF;

// Table zero (B.14, intra AC: "11s" is run 0 level 1) and table one (B.15).
const std::vector<RunLevelCode>& CoefTable(bool one);

// DC sizes 0..11: luminance and chrominance codes.
struct DcSizeCode {
  uint16_t code;
  uint8_t len;
};
const DcSizeCode* DcSizeTable(bool chroma);

extern const uint8_t kZigzag[64];     // scan position -> raster index
extern const uint8_t kAlternate[64];
extern const uint8_t kDefaultIntraMatrix[64];  // raster order
extern const uint8_t kNonLinearScale[32];

// The quantiser scale of a 5-bit code.
inline int QuantScale(int code, bool nonLinear) { return nonLinear ? kNonLinearScale[code & 31] : (code & 31) * 2; }

// Forward and inverse 8 x 8 DCT on raster blocks (the inverse rounds and
// clamps to 0..255, as an intra block is put).
void ForwardDct(const int16_t in[64], double out[64]);
void InverseDct(const int32_t in[64], uint8_t out[64]);

struct IntraParams {
  int dcPrecision = 0;  // 0..3
  bool dtd = false;     // a DCT type bit per macroblock
  bool alternateScan = false;
  bool tableOne = false;  // IVF
  bool nonLinear = false; // QST
  int quantCode = 1;      // the scale code before the first "01" macroblock
};

// Decodes macroblocks from `bit` of `data` (`bits` long) until a start
// code follows; each is 16 x 16 RGBA (1024 bytes, rows top first) appended
// to `out`, alpha 0x80. At most `maxMacroblocks`. False with *why on bad
// input; *bit is where decoding stopped.
bool DecodeIntraMacroblocks(const uint8_t* data, uint64_t bits, uint64_t* bit, const IntraParams& p,
                            std::size_t maxMacroblocks, std::vector<uint8_t>* out, std::string* why);

}  // namespace platform::mpeg
