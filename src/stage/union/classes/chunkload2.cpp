/*
 * Runs the base loader's steps over a ChunkFile2, which it creates and starts on the first poll,
 * into either a heap buffer or the caller's.
 */
#include "stage/union/classes/chunkload2.h"

#include "platform/fatal.h"

ChunkLoad2* ChunkLoad2::Create() { return new ChunkLoad2(); }

bool ChunkLoad2::Destroy(ChunkLoad2* load) {
  delete load;
  return true;
}

ChunkLoad2::~ChunkLoad2() {
  if (m_lpChunkFile2 != nullptr) {
    ChunkFile2::Destroy(m_lpChunkFile2);
    m_lpChunkFile2 = nullptr;
    m_lpLinkFile = nullptr;
    ClearChunkData();
  }
}

bool ChunkLoad2::LoadChunkData() { return Load(ChunkFile::READMODE_HEAP, nullptr, 0); }

bool ChunkLoad2::LoadChunkData(uint8_t* buffer, uint32_t bufferSize) {
  return Load(ChunkFile::READMODE_ADDRESS, buffer, bufferSize);
}

bool ChunkLoad2::Load(ChunkFile::READMODE mode, uint8_t* buffer, uint32_t bufferSize) {
  if (m_nStep == CL_STEP_INIT) {
    m_lpChunkFile2 = ChunkFile2::Create(m_lpszChunkFileName, mode);
    m_lpLinkFile = m_lpChunkFile2;
    // Read can fail in two ways: a refusal without a file error stops here, while a file error
    // passes on to StepLoad, which reports it with the file's own description.
    if (!m_lpChunkFile2->Read(buffer, bufferSize) && !m_lpChunkFile2->IsError()) {
      platform::Fatal("chunk file \"%s\": no buffer given to load it into",
                      m_lpszChunkFileName != nullptr ? m_lpszChunkFileName : "");
    }
    m_nStep = CL_STEP_LOAD;
  }
  return StepLoad(m_lpChunkFile2);
}
