#pragma once
// Pages of prebuilt list fragments. An owner (texture, material, sprite,
// dynamic mesh) writes a fragment ending with a DMA RET tag into one page
// and the display list calls it; an owner that rebuilds while the list may
// still read the old fragment keeps two pages and alternates.
#include <cstdint>

#include "heap.h"

class DLBuffer : public HeapObject {
 public:
  static constexpr uint16_t kMaxPages = 8;

  // nSize: words one fragment may use. More than kMaxPages pages stops the
  // program (the page table has kMaxPages slots).
  static DLBuffer* Create(unsigned int nSize, unsigned short nNumBuffer);
  static void Destroy(DLBuffer* buffer);

  DLBuffer(unsigned int nSize, unsigned short nNumBuffer);
  virtual ~DLBuffer();
  DLBuffer(const DLBuffer&) = delete;
  DLBuffer& operator=(const DLBuffer&) = delete;

  unsigned int* GetBuffer(unsigned short page) const {
    return page < m_nNumBuffer ? m_lpAlignedBuffer[page] : nullptr;
  }
  unsigned int* GetCurrentBuffer() const { return GetBuffer(m_nPage); }
  unsigned short GetNumBuffer() const { return m_nNumBuffer; }
  unsigned short GetPage() const { return m_nPage; }
  void SetPage(unsigned short page) { m_nPage = page < m_nNumBuffer ? page : 0; }
  // Advances to the next page (the other one of two).
  unsigned short NextPage() {
    m_nPage = static_cast<unsigned short>((m_nPage + 1) % (m_nNumBuffer ? m_nNumBuffer : 1));
    return m_nPage;
  }
  unsigned int GetWordSize() const { return m_nWordSize; }
  // Words from one page's start to the next (at least 32 past a fragment).
  unsigned int GetPageStride() const { return m_nStride; }
  // Bytes a fragment written at a page start may take.
  unsigned int GetPageBytes() const { return m_nStride * 4; }

 private:
  unsigned int m_nWordSize;
  unsigned short m_nNumBuffer;
  unsigned short m_nPage;
  unsigned int* m_lpAlignedBuffer[kMaxPages];
  unsigned int* m_lpBuffer;
  unsigned int m_nStride;
};
