#include "stage/union/classes/unionchunkload.h"

#include "system/chunk.h"

#include "system/unionresource.h"

UnionChunkLoad* UnionChunkLoad::Instance() {
  static UnionChunkLoad load;
  return &load;
}

void UnionChunkLoad::Reset() {
  for (void*& p : m_pChunkDataBuffer) p = nullptr;
  for (uint32_t& n : m_anChunkDataSize) n = 0;
  m_nChunkDataBufferIndex = 0;
  for (int k = 0; k < MAX_NUM_UNIONCHUNKKIND; ++k) {
    m_apChunkData[k] = nullptr;
    m_anNumChunkData[k] = 0;
  }
}

bool UnionChunkLoad::SetChunkLoadInfo(UNIONCHUNKKIND nResourceIndex, int nNumChunkData, const CHUNKLABEL* pChunkLabel) {
  if (nResourceIndex >= MAX_NUM_UNIONCHUNKKIND || nNumChunkData < 0) return false;
  if (nNumChunkData > 0 && pChunkLabel == nullptr) return false;
  if (nNumChunkData > kMaxChunkData - m_nChunkDataBufferIndex) return false;
  m_apChunkData[nResourceIndex] = &m_pChunkDataBuffer[m_nChunkDataBufferIndex];
  m_anNumChunkData[nResourceIndex] = nNumChunkData;
  // One walk of the block indexes every block by name (of blocks sharing a
  // name the first is found, as a lookup finds it); each label is then
  // looked up there, not by a walk of its own: the shared files hold
  // hundreds of labels. (A table keyed by name strings made an allocation a
  // block, most of a small set-up's cost.) A broken block gives every label
  // null, as a lookup would.
  UnionResource* resource = UnionResource::Instance();
  uint8_t* block = resource->GetResourceBlock(nResourceIndex);
  const uint32_t bytes = resource->GetResourceBlockSize(nResourceIndex);
  Chunk::NameIndex byName;
  const Chunk::WalkResult sound =
      block != nullptr ? Chunk::Walk(block, bytes, nullptr, nullptr) : Chunk::WalkResult{CE_NO_IMAGE};
  if (sound.error == CE_NONE) {
    // Sized once from the first walk: grown block by block, the index was
    // reallocated a dozen times for the shared files' hundreds of blocks.
    byName.Reserve(sound.blocks);
    Chunk::Walk(
        block, bytes,
        [](void* context, const Chunk::ChunkBlock& b, uint32_t) {
          static_cast<Chunk::NameIndex*>(context)->Add(b);
          return true;
        },
        &byName);
  }
  byName.Seal();
  for (int i = 0; i < nNumChunkData; ++i) {
    const Chunk::ChunkBlock* found = byName.Find(pChunkLabel[i].m_lpszLabelName);
    m_pChunkDataBuffer[m_nChunkDataBufferIndex] = found != nullptr ? found->m_lpbyData : nullptr;
    m_anChunkDataSize[m_nChunkDataBufferIndex] = found != nullptr ? found->m_nSize : 0;
    ++m_nChunkDataBufferIndex;
  }
  return true;
}

int UnionChunkLoad::GetRunStart(UNIONCHUNKKIND kind) const {
  if (kind >= MAX_NUM_UNIONCHUNKKIND || m_apChunkData[kind] == nullptr) return -1;
  return static_cast<int>(m_apChunkData[kind] - m_pChunkDataBuffer);
}

void* UnionChunkLoad::GetChunkData(UNIONCHUNKKIND kind, uint32_t i) const {
  if (kind >= MAX_NUM_UNIONCHUNKKIND || m_apChunkData[kind] == nullptr) return nullptr;
  if (i >= static_cast<uint32_t>(m_anNumChunkData[kind])) return nullptr;
  return m_apChunkData[kind][i];
}

uint32_t UnionChunkLoad::GetChunkDataSize(UNIONCHUNKKIND kind, uint32_t i) const {
  if (GetChunkData(kind, i) == nullptr) return 0;
  return m_anChunkDataSize[m_apChunkData[kind] - m_pChunkDataBuffer + i];
}

TEXTUREIMAGEHEADER* UnionChunkLoad::GetTextureImageHeader(UNIONCHUNKKIND kind, uint32_t i) const {
  return static_cast<TEXTUREIMAGEHEADER*>(GetChunkData(kind, i));
}

TEXTUREIMAGEHEADER* UnionChunkLoad::GetPaletteImageHeader(UNIONCHUNKKIND kind, uint32_t i) const {
  return static_cast<TEXTUREIMAGEHEADER*>(GetChunkData(kind, i));
}

MESHHEADER* UnionChunkLoad::GetMeshHeader(UNIONCHUNKKIND kind, uint32_t i) const {
  return static_cast<MESHHEADER*>(GetChunkData(kind, i));
}

JOINTINFO* UnionChunkLoad::GetJointInfo(UNIONCHUNKKIND kind, uint32_t i) const {
  return static_cast<JOINTINFO*>(GetChunkData(kind, i));
}

MOTION_DATA* UnionChunkLoad::GetMotionData(UNIONCHUNKKIND kind, uint32_t i) const {
  return static_cast<MOTION_DATA*>(GetChunkData(kind, i));
}
