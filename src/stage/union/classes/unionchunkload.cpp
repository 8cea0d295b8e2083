#include "stage/union/classes/unionchunkload.h"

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
  UnionResource* resource = UnionResource::Instance();
  for (int i = 0; i < nNumChunkData; ++i) {
    m_pChunkDataBuffer[m_nChunkDataBufferIndex] =
        resource->Query(pChunkLabel[i].m_lpszLabelName, nResourceIndex, &m_anChunkDataSize[m_nChunkDataBufferIndex]);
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
