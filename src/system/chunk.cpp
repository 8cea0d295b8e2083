/*
 * Checks a chunk image held in memory and indexes its blocks without copying their data. Walk does
 * the bounds checking and hands each sound block to a visitor; Analize runs it with Append, which
 * fills the block list that EnumChunkBlock and Query read. The blocks point into the image, so the
 * image must outlive their use. NameIndex is a separate sorted copy of block records: add the
 * blocks, Seal once, then Find.
 */
#include "system/chunk.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/fatal.h"

namespace {

// Assembles the bytes lowest first, so neither the host's byte order nor the alignment of p
// matters: bytes 20 01 00 00 (hex) give 0x120.
uint32_t U32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

}  // namespace

// The order of the checks matters: each one makes the arithmetic of the next valid. A fault
// returns at once with the offending field in value.
Chunk::WalkResult Chunk::Walk(uint8_t* image, uint32_t size, BlockVisitor visit, void* context) {
  WalkResult r;
  if (image == nullptr) {
    r.error = CE_NO_IMAGE;
    return r;
  }
  if (size < kFileTagSize) {
    r.error = CE_SHORT;
    r.value = size;
    return r;
  }
  if (std::memcmp(image, "CHK ", 4) != 0) {
    r.error = CE_BAD_TAG;
    r.value = U32(image);
    return r;
  }
  // The parser steps with fixed 16-byte tags, so only an alignment that is
  // a power of two of at least 16 keeps every block's data aligned; beyond
  // the sector the image is read into, no alignment can be kept.
  const uint32_t align = U32(image + 4);
  // Also keeps zero out of the modulo below.
  if (!IsValidAlign(align)) {
    r.error = CE_BAD_ALIGN;
    r.value = align;
    return r;
  }
  // 64 bits wide, so that adding a 32-bit total near the maximum cannot wrap round and pass the
  // bounds checks.
  uint64_t tag = kFileTagSize;
  while (true) {
    r.offset = static_cast<uint32_t>(tag);
    if (tag + kBlockTagSize > size) {
      r.error = CE_NO_END;
      r.value = size;
      return r;
    }
    const uint8_t* t = image + tag;
    // The end tag needs all its 16 bytes inside the image, but its total and data size are not
    // looked at.
    if (std::memcmp(t, "CHUNKEND", 8) == 0) return r;
    const uint32_t total = U32(t + 8);
    const uint32_t dataSize = U32(t + 12);
    // Guarantees that the walk moves forward by at least 16 bytes a block, and that the
    // subtraction in the data size check cannot go below zero.
    if (total < kBlockTagSize) {
      r.error = CE_TOTAL_TOO_SMALL;
      r.value = total;
      return r;
    }
    // With an alignment of 64, for example, a total of 96 leaves 32 and is refused.
    if (total % align != 0) {
      r.error = CE_TOTAL_MISALIGNED;
      r.value = total;
      return r;
    }
    if (tag + total > size) {
      r.error = CE_TOTAL_PAST_END;
      r.value = total;
      return r;
    }
    // A block of total 64 has room for 48 bytes of data; a smaller data size is fine, the rest
    // being padding.
    if (dataSize > total - kBlockTagSize) {
      r.error = CE_SIZE_PAST_BLOCK;
      r.value = dataSize;
      return r;
    }
    ChunkBlock block;
    std::memcpy(block.m_sz8Cc, t, 8);
    block.m_sz8Cc[8] = 0;
    block.m_nTotalSize = total;
    block.m_nSize = dataSize;
    block.m_lpbyData = image + tag + kBlockTagSize;
    // The block at which a visitor stops is not counted in blocks, and the error stays CE_NONE.
    if (visit != nullptr && !visit(context, block, static_cast<uint32_t>(tag))) return r;
    ++r.blocks;
    tag += total;
  }
}

void Chunk::DescribeError(const WalkResult& r, const uint8_t* image, uint32_t size, char* out, std::size_t outSize) {
  if (out == nullptr || outSize == 0) return;
  char name[9] = "";
  // The offset may lie at or near the end of the image, so the name is read only when all its 8
  // bytes are inside; otherwise it stays empty.
  if (image != nullptr && uint64_t{r.offset} + 8 <= size) {
    for (int k = 0; k < 8; ++k) {
      char c = static_cast<char>(image[r.offset + static_cast<uint32_t>(k)]);
      if (c == 0) break;
      // The name comes from a possibly broken image, so bytes outside printable ASCII become '?'.
      name[k] = (c >= 0x20 && c < 0x7F) ? c : '?';
    }
  }
  switch (r.error) {
    case CE_NONE:
      std::snprintf(out, outSize, "no error");
      break;
    case CE_NO_IMAGE:
      std::snprintf(out, outSize, "no image");
      break;
    case CE_SHORT:
      std::snprintf(out, outSize, "%u bytes, smaller than the 16-byte file tag", r.value);
      break;
    case CE_BAD_TAG:
      std::snprintf(out, outSize, "the file tag is not \"CHK \"");
      break;
    case CE_NO_END:
      std::snprintf(out, outSize, "no \"CHUNKEND\" tag before the end of the image (%u bytes, after %u blocks)",
                    r.value, r.blocks);
      break;
    case CE_TOTAL_TOO_SMALL:
      std::snprintf(out, outSize, "block %u (\"%s\") at offset 0x%X: total %u is smaller than its 16-byte tag",
                    r.blocks, name, r.offset, r.value);
      break;
    case CE_TOTAL_MISALIGNED:
      std::snprintf(out, outSize, "block %u (\"%s\") at offset 0x%X: total %u is not a multiple of the alignment %u",
                    r.blocks, name, r.offset, r.value,
                    image != nullptr && size >= kFileTagSize ? U32(image + 4) : kBlockAlign);
      break;
    case CE_BAD_ALIGN:
      std::snprintf(out, outSize, "block alignment %u in the file tag: not a power of two from 16 to 2048", r.value);
      break;
    case CE_TOTAL_PAST_END:
      std::snprintf(out, outSize, "block %u (\"%s\") at offset 0x%X: total %u runs past the end of the image (%u bytes)",
                    r.blocks, name, r.offset, r.value, size);
      break;
    case CE_SIZE_PAST_BLOCK: {
      // Here value holds the data size, so the block's total is read from its tag again.
      uint32_t total = image != nullptr && uint64_t{r.offset} + 16 <= size ? U32(image + r.offset + 8) : 0;
      std::snprintf(out, outSize, "block %u (\"%s\") at offset 0x%X: data size %u does not fit in its block of %u bytes",
                    r.blocks, name, r.offset, r.value, total);
      break;
    }
  }
}

// Parsing happens here, but a constructor returns no result: ask IsValid before using the blocks.
Chunk::Chunk(uint8_t* image, uint32_t size) : m_lpbyChunk(image), m_nImageSize(size) {
  m_enumIterator = m_blockList.begin();
  Analize();
}

// The visitor Analize gives to Walk, with the Chunk as context. It returns true so that the walk
// goes on to the end tag.
bool Chunk::Append(void* context, const ChunkBlock& block, uint32_t tagOffset) {
  (void)tagOffset;
  auto* self = static_cast<Chunk*>(context);
  if (!self->m_blockList.push_back(block)) {
    platform::Fatal("engine heap exhausted: no room for the block list of a chunk (%u blocks)", self->GetNumBlocks());
  }
  return true;
}

bool Chunk::Analize() {
  while (!m_blockList.empty()) m_blockList.erase(m_blockList.begin());
  // The iterator may still name an erased node; clearing this flag makes the next EnumChunkBlock
  // start from the new list even without first.
  m_bEnumStarted = false;
  // These fields are copied before Walk has judged the image, so they mean something only when the
  // parse succeeds.
  if (m_lpbyChunk != nullptr && m_nImageSize >= kFileTagSize) {
    m_nAlignSize = U32(m_lpbyChunk + 4);
    m_nFileTagSize = m_lpbyChunk[8];
    m_nChunkTagSize = m_lpbyChunk[9];
    m_nChunkEndTagSize = m_lpbyChunk[10];
    m_nTotalSize = U32(m_lpbyChunk + 12);
  }
  m_result = Walk(m_lpbyChunk, m_nImageSize, &Chunk::Append, this);
  if (m_result.error != CE_NONE) {
    // A broken image gives no blocks at all, never the ones before the fault.
    while (!m_blockList.empty()) m_blockList.erase(m_blockList.begin());
    // The list is empty now, but m_result.blocks still tells how many blocks came before the
    // fault.
    return false;
  }
  return true;
}

// The position is kept in the Chunk, so two enumerations at once would disturb each other; Query
// does not move it. After the last block, calls go on returning true until first is given.
bool Chunk::EnumChunkBlock(bool first, ChunkBlock* out) {
  if (first || !m_bEnumStarted) {
    m_enumIterator = m_blockList.begin();
    m_bEnumStarted = true;
  }
  if (m_enumIterator == m_blockList.end()) return true;
  if (out != nullptr) *out = *m_enumIterator;
  ++m_enumIterator;
  return false;
}

bool Chunk::Query(const char* name, ChunkBlock* out) {
  if (name == nullptr) return false;
  for (auto it = m_blockList.begin(); it != m_blockList.end(); ++it) {
    if (std::strcmp(it->m_sz8Cc, name) == 0) {
      if (out != nullptr) *out = *it;
      return true;
    }
  }
  return false;
}

uint32_t Chunk::GetNumBlocks() { return m_blockList.size(); }

void Chunk::DescribeError(char* out, std::size_t outSize) const {
  DescribeError(m_result, m_lpbyChunk, m_nImageSize, out, outSize);
}

// Packs up to 8 characters, first one highest: "AB" becomes 0x4142 shifted left by 48 bits,
// 0x4142000000000000, which sorts before "B". An empty name is answered apart, because shifting a
// 64-bit value by 64 is undefined.
uint64_t Chunk::NameIndex::NameKey(const char* name, std::size_t length) {
  uint64_t key = 0;
  std::size_t i = 0;
  for (; i < length && name[i] != 0; ++i) key = key << 8 | static_cast<uint8_t>(name[i]);
  return i == 0 ? 0 : key << (8 * (8 - i));
}

// Find's binary search relies on this order, so a block added later is out of place until Seal
// runs again.
void Chunk::NameIndex::Seal() {
  // Blocks sharing a name keep their file order. A stable sort did the same
  // through a buffer of its own, allocated on every row a loader indexed.
  std::sort(m_blocks.begin(), m_blocks.end(),
            [](const Keyed& a, const Keyed& b) { return a.key != b.key ? a.key < b.key : a.order < b.order; });
}

// The pointer returned leads into the index's own vector; adding, clearing or sealing again makes
// it unusable.
const Chunk::ChunkBlock* Chunk::NameIndex::Find(const char* name) const {
  if (name == nullptr) return nullptr;
  // Looking at 9 characters is enough to tell a name that is too long. It is refused rather than
  // cut, or "MESHDATA1" would match a block named "MESHDATA".
  const std::size_t length = strnlen(name, 9);
  if (length > 8) return nullptr;
  const uint64_t key = NameKey(name, length);
  // Finds the first entry whose key is not below the wanted one; among equal keys that is the one
  // added first.
  const auto it =
      std::lower_bound(m_blocks.begin(), m_blocks.end(), key, [](const Keyed& b, uint64_t k) { return b.key < k; });
  return it != m_blocks.end() && it->key == key ? &it->block : nullptr;
}
