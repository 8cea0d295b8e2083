// Arbitrary bytes as the image unit's intra decode reads them: the first
// byte is a picture's flags byte (DC precision, DCT type bits, scan, table,
// scale), the first quantiser scale code comes from the second, and the
// rest is the macroblock bitstream. Nothing may be read past the input or
// written past the output's bound.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/movie/mpegintra.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2 || size > (1u << 16)) return 0;
  platform::mpeg::IntraParams p;
  p.dcPrecision = data[0] & 3;
  p.dtd = (data[0] & 0x04) != 0;
  p.alternateScan = (data[0] & 0x10) != 0;
  p.tableOne = (data[0] & 0x20) != 0;
  p.nonLinear = (data[0] & 0x40) != 0;
  p.quantCode = data[1] & 31;
  uint64_t bit = 0;
  std::vector<uint8_t> out;
  std::string why;
  const uint64_t bits = static_cast<uint64_t>(size - 2) * 8;
  const bool ok = platform::mpeg::DecodeIntraMacroblocks(data + 2, bits, &bit, p, 64, &out, &why);
  if (bit > bits || out.size() > 64u * 1024u || (!ok && why.empty())) __builtin_trap();
  return 0;
}
