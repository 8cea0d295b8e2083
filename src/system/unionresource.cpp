/*
 * Hands out consecutive blocks from one fixed memory area and finds labelled chunks inside them.
 * ReserveResource advances an end pointer and records each block under the next index, which Query
 * later takes as its kind. Blocks are not released singly; Reset drops them all.
 */
#include "system/unionresource.h"

#include <cstring>

#include "platform/arena.h"
#include "system/chunkcracker.h"

UnionResource* UnionResource::Instance() {
  static UnionResource resource;
  return &resource;
}

// The end pointer is copied from the top pointer, so the class must declare the top first: members
// initialise in declaration order.
UnionResource::UnionResource()
    : m_lpTopOfResource(static_cast<uint8_t*>(platform::Arena::Reserve("union resource", kResourceSize, 2048))),
      m_lpEndOfResource(m_lpTopOfResource) {
  std::memset(m_lpTopOfResource, 0, kResourceSize);
}

// Pointers handed out earlier now refer to zeroed memory that later reservations reuse.
void UnionResource::Reset() {
  std::memset(m_lpTopOfResource, 0, kResourceSize);
  m_lpEndOfResource = m_lpTopOfResource;
  for (int i = 0; i < kMaxResourceBlock; ++i) {
    m_apResourceBlock[i] = nullptr;
    m_anResourceBlockSize[i] = 0;
  }
  m_nNumResourceBlock = 0;
}

uint8_t* UnionResource::ReserveResource(int size) {
  if (size < 0 || m_nNumResourceBlock >= kMaxResourceBlock) return nullptr;
  // Widened to 64 bits so rounding up cannot wrap. A size of kBlockAlign + 1 takes two units; size
  // 0 takes no space but still uses an index.
  const uint64_t rounded = (uint64_t{static_cast<uint32_t>(size)} + kBlockAlign - 1) / kBlockAlign * kBlockAlign;
  if (rounded > kResourceSize - GetUsedSize()) return nullptr;
  uint8_t* block = m_lpEndOfResource;
  m_apResourceBlock[m_nNumResourceBlock] = block;
  // The unrounded size is kept, so Query's walk excludes the padding.
  m_anResourceBlockSize[m_nNumResourceBlock] = static_cast<uint32_t>(size);
  ++m_nNumResourceBlock;
  m_lpEndOfResource += rounded;
  return block;
}

uint8_t* UnionResource::GetResourceBlock(int n) const {
  return n >= 0 && n < m_nNumResourceBlock ? m_apResourceBlock[n] : nullptr;
}

uint32_t UnionResource::GetResourceBlockSize(int n) const {
  return n >= 0 && n < m_nNumResourceBlock ? m_anResourceBlockSize[n] : 0;
}

void* UnionResource::Query(const char* labelName, int kind, uint32_t* size) {
  if (size != nullptr) *size = 0;
  uint8_t* block = GetResourceBlock(kind);
  if (block == nullptr || labelName == nullptr) return nullptr;
  // Walked in place, without the block list a Chunk would allocate: the
  // loaders ask once per label, hundreds of labels a file. A broken image
  // answers nothing at all, as its Chunk would.
  const uint32_t bytes = m_anResourceBlockSize[kind];
  if (Chunk::Walk(block, bytes, nullptr, nullptr).error != CE_NONE) return nullptr;
  struct Search {
    const char* name;
    Chunk::ChunkBlock found;
    bool hit;
  } search{labelName, {}, false};
  // Stops at the first match, so a duplicate label later in the block is not reached.
  Chunk::Walk(
      block, bytes,
      [](void* context, const Chunk::ChunkBlock& b, uint32_t) {
        auto* s = static_cast<Search*>(context);
        if (std::strcmp(b.m_sz8Cc, s->name) != 0) return true;
        s->found = b;
        s->hit = true;
        return false;
      },
      &search);
  if (!search.hit) return nullptr;
  if (size != nullptr) *size = search.found.m_nSize;
  return search.found.m_lpbyData;
}
