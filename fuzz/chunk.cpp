// The chunk walker on arbitrary bytes: the allocation-free walk, the parsed
// block list with enumeration and lookups, and the messages, on an image in
// a 16-aligned buffer of exactly the input's size.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "system/chunk.h"
#include "system/chunkcracker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  auto* image = static_cast<uint8_t*>(::operator new(size == 0 ? 1 : size, std::align_val_t{16}));
  if (size != 0) std::memcpy(image, data, size);
  const auto n = static_cast<uint32_t>(size);

  char message[256];
  Chunk::WalkResult r = Chunk::Walk(image, n, nullptr, nullptr);
  Chunk::DescribeError(r, image, n, message, sizeof message);
  {
    Chunk chunk(image, n);
    if (chunk.IsValid() != (r.error == CE_NONE) || chunk.GetNumBlocks() != (chunk.IsValid() ? r.blocks : 0)) {
      __builtin_trap();
    }
    Chunk::ChunkBlock b;
    bool done = chunk.EnumChunkBlock(true, &b);
    while (!done) {
      // Every block lies inside the image.
      if (b.m_lpbyData < image + 32 || b.m_lpbyData + b.m_nSize > image + n) __builtin_trap();
      Chunk::ChunkBlock found;
      if (!chunk.Query(b.m_sz8Cc, &found)) __builtin_trap();
      done = chunk.EnumChunkBlock(false, &b);
    }
    ChunkCracker cracker(chunk);
    cracker.Query("CHUNKEND");
    cracker.Query("NLDTEX");
    chunk.DescribeError(message, sizeof message);
  }
  ::operator delete(image, std::align_val_t{16});
  return 0;
}
