/*
 * Allocates one block, cuts it into 64-byte-aligned pages for list fragments, and starts each page
 * as a bare RET tag so that calling it early is harmless to the chain. The destructor waits for
 * transfers before freeing.
 */
#include "dlbuffer.h"

#include <cstring>

#include "platform/fatal.h"
#include "platform/gs/engine_gs.h"
#include "platform/gs/engine_gsreg.h"

DLBuffer* DLBuffer::Create(unsigned int nSize, unsigned short nNumBuffer) {
  return new DLBuffer(nSize, nNumBuffer);
}

void DLBuffer::Destroy(DLBuffer* buffer) { delete buffer; }

DLBuffer::DLBuffer(unsigned int nSize, unsigned short nNumBuffer)
    : m_nWordSize(nSize), m_nNumBuffer(nNumBuffer), m_nPage(0), m_lpAlignedBuffer{},
      m_lpBuffer(nullptr), m_nStride(0) {
  if (nNumBuffer > kMaxPages) {
    platform::Fatal("fragment buffer of %u pages: at most %u", nNumBuffer, kMaxPages);
  }
  if (nSize > 0x100000) {
    platform::Fatal("fragment buffer of %u words per page is larger than any fragment", nSize);
  }
  // Rounds to 16 words with at least 32 spare: 100 words give a stride of 144.
  m_nStride = (nSize + 47) & ~15u;
  // The 15 extra words cover moving the base up to a 64-byte boundary.
  const std::size_t words = static_cast<std::size_t>(m_nStride) * nNumBuffer + 15;
  m_lpBuffer = static_cast<unsigned int*>(HeapObject::operator new[](words * 4));
  auto base = reinterpret_cast<std::uintptr_t>(m_lpBuffer);
  auto* aligned = reinterpret_cast<unsigned int*>((base + 63) & ~std::uintptr_t{63});
  // An unfilled page is an empty fragment that returns at once.
  const uint64_t ret = platform::gs::reg::DmaTag(0, platform::gs::reg::kRet, 0);
  for (unsigned short i = 0; i < nNumBuffer; ++i) {
    m_lpAlignedBuffer[i] = aligned + static_cast<std::size_t>(i) * m_nStride;
    std::memset(m_lpAlignedBuffer[i], 0, 16);
    std::memcpy(m_lpAlignedBuffer[i], &ret, 8);
  }
}

DLBuffer::~DLBuffer() {
  // No list still in flight may call into the pages.
  while (platform::gs::SyncPath(0, 0) != 0) {
  }
  // Frees the pointer the allocation returned, not the aligned one.
  HeapObject::operator delete[](m_lpBuffer);
  m_lpBuffer = nullptr;
}
