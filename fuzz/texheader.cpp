// Checks arbitrary bytes as a "PS2TEX" block the way TextureImage::Create
// does before it builds an image: every level's tag, size and data must lie
// inside the block, and nothing outside it may be read.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "system/textureimage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // An exact-size heap copy: the sanitiser sees any read past its end.
  std::unique_ptr<uint8_t[]> block(new uint8_t[size == 0 ? 1 : size]);
  if (size != 0) std::memcpy(block.get(), data, size);
  const auto* header = reinterpret_cast<const TEXTUREIMAGEHEADER*>(block.get());
  const TexCheck check = TextureImage::CheckHeader(header, size);
  const std::size_t bytes = TextureImage::ImageBytes(header, size);
  // A passing image spans at most its block, and a failing one spans none.
  if ((check == TexCheck::kOk) != (bytes != 0) || bytes > size) __builtin_trap();
  return 0;
}
