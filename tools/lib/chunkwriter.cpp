/*
 * Collects named blocks and lays them out in the order they were added, then closes the file with
 * the end block. TagOffset and Build round block sizes the same way and must stay in step for the
 * offsets to be true.
 */
#include "lib/chunkwriter.h"

#include <stdexcept>

namespace tools {

namespace {
// For example, a 16-byte tag with 5 bytes of data at alignment 16 gives 36 / 16 * 16 = 32.
std::size_t RoundUp(std::size_t n, std::size_t a) { return (n + a - 1) / a * a; }
}  // namespace

ChunkWriter::ChunkWriter(uint32_t align) : m_align(align) {
  // A power of two shares no bit with the number below it; 48 & 47 is 32, so 48 is refused.
  if (align < 16 || align > 2048 || (align & (align - 1)) != 0) {
    throw std::invalid_argument("chunk alignment must be a power of two from 16 to 2048");
  }
}

ChunkWriter& ChunkWriter::Add(const std::string& name, Bytes data) {
  if (name.empty() || name.size() > 8 || name == "CHUNKEND") {
    throw std::invalid_argument("chunk block name \"" + name + "\" must have 1 to 8 characters");
  }
  // A repeated name is not refused and gives a second block.
  m_blocks.emplace_back(name, std::move(data));
  return *this;
}

// An i at or past the block count gives the offset of the end block.
std::size_t ChunkWriter::TagOffset(std::size_t i) const {
  std::size_t at = kChunkFileTagSize;
  for (std::size_t k = 0; k < i && k < m_blocks.size(); ++k) {
    at += RoundUp(kChunkBlockTagSize + m_blocks[k].second.size(), m_align);
  }
  return at;
}

Bytes ChunkWriter::Build() const {
  // Room for the whole file first: growing it block by block moved every
  // byte written so far on each growth.
  std::size_t room = kChunkFileTagSize + kChunkBlockTagSize;
  for (const auto& [name, data] : m_blocks) room += RoundUp(kChunkBlockTagSize + data.size(), m_align);
  Bytes out;
  out.reserve(room);
  out.resize(kChunkFileTagSize, 0);
  PutText(out, 0, "CHK ", 4);
  PutU32(out, 4, m_align);
  out[8] = kChunkFileTagSize;
  out[9] = kChunkBlockTagSize;
  out[10] = kChunkBlockTagSize;
  for (const auto& [name, data] : m_blocks) {
    std::size_t tag = out.size();
    std::size_t total = RoundUp(kChunkBlockTagSize + data.size(), m_align);
    out.resize(tag + total, 0);
    PutText(out, tag, name, 8);
    PutU32(out, tag + 8, static_cast<uint32_t>(total));
    PutU32(out, tag + 12, static_cast<uint32_t>(data.size()));
    std::copy(data.begin(), data.end(), out.begin() + static_cast<std::ptrdiff_t>(tag + kChunkBlockTagSize));
  }
  std::size_t end = out.size();
  out.resize(end + kChunkBlockTagSize, 0);
  PutText(out, end, "CHUNKEND", 8);
  PutU32(out, end + 8, kChunkBlockTagSize);
  // The total is known only once the end block is in place.
  PutU32(out, 12, static_cast<uint32_t>(out.size()));
  return out;
}

}  // namespace tools
