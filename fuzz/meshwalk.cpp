// Walks arbitrary bytes as mesh model data the way the lake fog meshes
// rewrite their GIF tags: a validating walk, then the rewriting one when the
// first ends well. Nothing may be read or written outside the block.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gs/vuprograms/meshdata.h"

namespace md = platform::gs::meshdata;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // An exact-size heap copy: the sanitiser sees any step past its end.
  std::vector<uint8_t> block(data, data + size);
  std::size_t tags = 0;
  const md::WalkStatus first = md::WalkModelGifTags(block.data(), block.size(), [&](uint8_t*) { ++tags; });
  if (first == md::WalkStatus::kOk) {
    md::WalkModelGifTags(block.data(), block.size(), [](uint8_t* tag) {
      md::GifTag t = md::LoadGifTag(tag);
      if (t.regsLow() != 0x41F2) {
        t.hi = 0x41F2 | uint64_t{0x64} << 32;
        t.lo = (t.lo & ~(uint64_t{0xF} << 60)) | uint64_t{md::CountRegisterDigits(0x41F2)} << 60;
        md::StoreGifTag(tag, t);
      }
    });
  }
  return tags > (1u << 30) ? 1 : 0;
}
