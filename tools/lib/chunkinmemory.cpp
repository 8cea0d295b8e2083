/*
 * Links labels to blocks of an image in memory and marks the load finished; an absent block still
 * takes its entry, so table indices keep matching the label list.
 */
#include "lib/chunkinmemory.h"

namespace tools {

ChunkLoadInMemory::ChunkLoadInMemory(uint8_t* image, uint32_t size, const CHUNKLABEL* labels, int numLabels)
    : m_chunk(image, size) {
  const bool ok = m_chunk.Analize();
  for (int i = 0; i < numLabels; ++i) {
    Chunk::ChunkBlock b;
    const bool found = ok && m_chunk.Query(labels[i].m_lpszLabelName, &b);
    m_ChunkData.push_back(found ? b.m_lpbyData : nullptr);
    m_ChunkDataSize.push_back(found ? b.m_nSize : 0);
  }
  m_nNumChunkData = numLabels;
  m_lpChunkLabel = labels;
  m_nStep = CL_STEP_END;
}

}  // namespace tools
