/*
 * Reserves and frees the two shared video-memory areas and builds images whose pixels lie in the
 * first of them, each with its own table of pieces.
 */
#include "multipletextureimage.h"

#include <cstring>
#include <new>

#include "gsheap.h"

GSHeap* MultipleTextureImage::s_lpTexMultipleGSHeap = nullptr;
GSHeap* MultipleTextureImage::s_lpPalMultipleGSHeap = nullptr;

void MultipleTextureImage::Reserve(uint32_t nSize) {
  // The old pointers are overwritten, so a Release has to come between two Reserve calls.
  s_lpTexMultipleGSHeap = GSHeap::Alloc(static_cast<int>(nSize));
  s_lpPalMultipleGSHeap = GSHeap::Alloc(0x800);
}

void MultipleTextureImage::Release() {
  // The video-memory heap may have been emptied first (stage end): its
  // frees of blocks it no longer holds are ignored.
  if (s_lpTexMultipleGSHeap != nullptr) GSHeap::Free(s_lpTexMultipleGSHeap);
  if (s_lpPalMultipleGSHeap != nullptr) GSHeap::Free(s_lpPalMultipleGSHeap);
  // Clearing the pointers lets Release run twice and makes later images take the address -1.
  s_lpTexMultipleGSHeap = nullptr;
  s_lpPalMultipleGSHeap = nullptr;
}

// The area's address is read once, here, so Reserve must run before an image is made.
MultipleTextureImage::MultipleTextureImage(uint16_t nWidth, uint16_t nHeight, uint8_t nPsm,
                                           uint16_t nNumMT)
    : TextureImage(nWidth, nHeight, nPsm, false,
                   s_lpTexMultipleGSHeap != nullptr
                       ? static_cast<int>(s_lpTexMultipleGSHeap->GetAddr())
                       : -1,
                   0, 0),
      m_multipleTIH(),
      m_nNumMT(nNumMT),
      m_lpMTInfoTable(nullptr),
      m_clearColor(0, 0, 0, 0) {
  std::memset(&m_multipleTIH, 0, sizeof m_multipleTIH);
  m_lpTIH = &m_multipleTIH;
  if (nNumMT != 0) {
    m_lpMTInfoTable = static_cast<MULTIPLETEXTUREINFO*>(
        HeapObject::operator new[](sizeof(MULTIPLETEXTUREINFO) * nNumMT));
    // The table is raw heap memory, so its entries are constructed in place and the destructor has
    // to destroy them one by one.
    for (uint16_t i = 0; i < nNumMT; ++i) new (&m_lpMTInfoTable[i]) MULTIPLETEXTUREINFO();
  }
}

MultipleTextureImage::~MultipleTextureImage() {
  for (uint16_t i = 0; i < m_nNumMT; ++i) m_lpMTInfoTable[i].~MULTIPLETEXTUREINFO();
  HeapObject::operator delete[](m_lpMTInfoTable);
  m_lpTIH = nullptr;
}
