#pragma once
// Writer of chunk files ("CHK "): a 16-byte file tag, named blocks each with
// a 16-byte tag followed by its data and padding to the block alignment, and
// the closing block "CHUNKEND".
//
//   file tag:  "CHK ", align, file tag size 16, block tag size 16,
//              end tag size 16, reserved 0, total size (the whole file,
//              end tag included)
//   block tag: name[8] (zero-padded), total (tag + data + padding, a
//              multiple of the alignment), data size
#include <string>
#include <vector>

#include "lib/bytes.h"

namespace tools {

constexpr std::size_t kChunkFileTagSize = 16;
constexpr std::size_t kChunkBlockTagSize = 16;

class ChunkWriter {
 public:
  // `align` is the block alignment (a power of two from 16 to 2048, the
  // only ones a chunk file may have).
  explicit ChunkWriter(uint32_t align = 16);
  // Throws std::invalid_argument for an empty name, one longer than 8
  // characters, or the reserved "CHUNKEND".
  ChunkWriter& Add(const std::string& name, Bytes data);
  Bytes Build() const;

  // Offset of block i's tag in the built file.
  std::size_t TagOffset(std::size_t i) const;

 private:
  uint32_t m_align;
  std::vector<std::pair<std::string, Bytes>> m_blocks;
};

}  // namespace tools
