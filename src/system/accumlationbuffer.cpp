#include "accumlationbuffer.h"

#include "graphsetting.h"
#include "gsheap.h"

AccumlationBuffer* AccumlationBuffer::Instance() {
  static AccumlationBuffer instance;
  return &instance;
}

AccumlationBuffer::~AccumlationBuffer() { Release(); }

bool AccumlationBuffer::Reserve(unsigned short nWidth, unsigned short nHeight, unsigned char psm) {
  Release();
  m_nWidth = nWidth;
  m_nHeight = nHeight;
  m_psm = psm;
  const uint64_t words = uint64_t{nWidth} * nHeight *
                         static_cast<uint64_t>(GraphSetting::GetGSDepth(psm) / 8) / 4;
  m_lpGSHeap = GSHeap::Alloc(static_cast<int>(words));
  return true;
}

bool AccumlationBuffer::Release() {
  // After the stage the video-memory heap may have been emptied already;
  // its free of a block it no longer holds is ignored.
  if (m_lpGSHeap != nullptr) GSHeap::Free(m_lpGSHeap);
  m_lpGSHeap = nullptr;
  return true;
}
