#pragma once
// A chunk file held in memory: a 16-byte file tag ("CHK "), named blocks
// each with a 16-byte tag (name[8], total, data size) followed by their data,
// and the closing block "CHUNKEND". The image is used in place: the block
// list only records where each block's data starts.
//
// The walk is bounded by the image's size: the file tag's block alignment
// must be one the fixed 16-byte tags can keep (a power of two from 16 to the
// 2,048-byte sector the image is read into), every block's total must be at
// least its 16-byte tag, a multiple of that alignment (so data read in place
// stays aligned) and end inside the image, and its data must fit inside its
// block; the end tag must be reached. An image that breaks any of these
// yields no blocks at all and names the fault.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "system/heap.h"
#include "system/templatelib/list.h"

enum CHUNK_ERROR : uint8_t {
  CE_NONE = 0,
  CE_SHORT,             // smaller than the file tag
  CE_BAD_TAG,           // the file tag is not "CHK "
  CE_NO_END,            // the image ends before a "CHUNKEND" tag
  CE_TOTAL_TOO_SMALL,   // a block total below the 16-byte tag (0 included)
  CE_TOTAL_MISALIGNED,  // a block total that is not a multiple of 16
  CE_TOTAL_PAST_END,    // a block that ends past the image
  CE_SIZE_PAST_BLOCK,   // a data size larger than its block
  CE_NO_IMAGE,          // no image at all
  CE_BAD_ALIGN,         // a block alignment other than a power of two in 16..2048
};

class Chunk : public HeapObject {
 public:
  static constexpr uint32_t kFileTagSize = 16;
  static constexpr uint32_t kBlockTagSize = 16;
  static constexpr uint32_t kBlockAlign = 16;
  static constexpr uint32_t kMaxBlockAlign = 2048;
  // Whether a file tag's block alignment is one a chunk may have.
  static constexpr bool IsValidAlign(uint32_t align) {
    return align >= kBlockAlign && align <= kMaxBlockAlign && (align & (align - 1)) == 0;
  }

  struct ChunkBlock {
    char m_sz8Cc[9];     // the name with a terminating zero
    uint32_t m_nTotalSize;
    uint32_t m_nSize;
    uint8_t* m_lpbyData;  // the data, in the image
  };

  // The outcome of a walk.
  struct WalkResult {
    CHUNK_ERROR error = CE_NONE;
    uint32_t offset = 0;  // the tag at fault (or the end of the image)
    uint32_t value = 0;   // the offending field
    uint32_t blocks = 0;  // blocks before "CHUNKEND" (or before the fault)
  };
  using BlockVisitor = bool (*)(void* context, const ChunkBlock& block, uint32_t tagOffset);
  // Walks `size` bytes at `image` without allocating, calling `visit` (may
  // be null) for every block; a visitor returning false stops the walk
  // (still a success). Never reads outside [image, image + size).
  static WalkResult Walk(uint8_t* image, uint32_t size, BlockVisitor visit, void* context);
  // A message naming the fault, e.g. "block 3 (\"MESH\") at offset 0x120:
  // total 0 is smaller than its 16-byte tag".
  static void DescribeError(const WalkResult& r, const uint8_t* image, uint32_t size, char* out, std::size_t outSize);

  // Parses `size` bytes at `image`.
  Chunk(uint8_t* image, uint32_t size);
  virtual ~Chunk() = default;
  Chunk(const Chunk&) = delete;
  Chunk& operator=(const Chunk&) = delete;

  // Parses the image; false (and no blocks) when it is not a whole, sound
  // chunk file.
  bool Analize();
  // With `first` the enumeration restarts at the first block. True when no
  // block is left (`out` untouched); otherwise copies the current block,
  // moves on and returns false.
  bool EnumChunkBlock(bool first, ChunkBlock* out);
  // The first block named exactly `name`; false when there is none (`out`
  // untouched).
  bool Query(const char* name, ChunkBlock* out);

  // Blocks sorted by name, for loaders that look up many labels at once: a
  // lookup walks no list. Blocks are added in file order; of blocks sharing
  // a name Find answers the first in the file, as Query does. Names are
  // compared as one 8-byte number each (the name's bytes up to its zero,
  // zero-padded, first byte highest), which orders them as strcmp does: a
  // loader sorts and searches a few hundred names a file, and string
  // compares (each one hooked in the fuzzing build) were most of the
  // linking step's time.
  class NameIndex {
   public:
    void Reserve(std::size_t n) { m_blocks.reserve(n); }
    // Empties the index and keeps its room: a loader that indexes row after
    // row reuses one index instead of allocating one a row (under the
    // sanitizers each fresh allocation is filled and, while freed blocks
    // wait in quarantine, lands on pages never touched before).
    void Clear() { m_blocks.clear(); }
    void Add(const ChunkBlock& block) {
      m_blocks.push_back({NameKey(block.m_sz8Cc, 8), static_cast<uint32_t>(m_blocks.size()), block});
    }
    // Sorts what was added; call once, before Find.
    void Seal();
    // The first block added named exactly `name`; null for none, a null
    // name or one longer than a block's name can be.
    const ChunkBlock* Find(const char* name) const;

   private:
    static uint64_t NameKey(const char* name, std::size_t length);
    struct Keyed {
      uint64_t key;
      uint32_t order;  // position in the file, which orders blocks sharing a name
      ChunkBlock block;
    };
    std::vector<Keyed> m_blocks;
  };

  bool IsValid() const { return m_result.error == CE_NONE; }
  const WalkResult& GetResult() const { return m_result; }
  void DescribeError(char* out, std::size_t outSize) const;
  uint8_t* GetImage() const { return m_lpbyChunk; }
  uint32_t GetImageSize() const { return m_nImageSize; }
  uint32_t GetNumBlocks();
  uint32_t GetAlignSize() const { return m_nAlignSize; }
  uint32_t GetTotalSize() const { return m_nTotalSize; }

 private:
  static bool Append(void* context, const ChunkBlock& block, uint32_t tagOffset);

  uint8_t* m_lpbyChunk;
  uint32_t m_nAlignSize = 0;
  uint32_t m_nFileTagSize = 0;
  uint32_t m_nChunkTagSize = 0;
  uint32_t m_nChunkEndTagSize = 0;
  uint32_t m_nTotalSize = 0;
  orvane::list<ChunkBlock> m_blockList;
  orvane::list<ChunkBlock>::iterator m_enumIterator;
  bool m_bEnumStarted = false;
  uint32_t m_nImageSize;
  WalkResult m_result;
};
