/*
 * Builds a texture image around a header stored inside the object itself, so the base class's
 * header pointer refers to a member.
 */
#include "buffertextureimage.h"

#include <cstring>

bool BufferTextureImage::Destroy(TextureImage* image) { return TextureImage::Destroy(image); }

BufferTextureImage::BufferTextureImage(const TEXTUREIMAGEHEADER* lpTIH, uint16_t nWidth,
                                       uint16_t nHeight, uint8_t nPsm, bool bTMem, int nTexAddress)
    : TextureImage(nWidth, nHeight, nPsm, bTMem, nTexAddress, 0, 0), m_bufferTIH() {
  if (lpTIH != nullptr) {
    std::memcpy(&m_bufferTIH, lpTIH, sizeof m_bufferTIH);
  } else {
    std::memset(&m_bufferTIH, 0, sizeof m_bufferTIH);
  }
  // The copied count belongs to the source header; this copy starts unreferenced.
  m_bufferTIH.m_nRefCount = 0;
  m_lpTIH = &m_bufferTIH;
}

// Cleared before the base destructor runs.
BufferTextureImage::~BufferTextureImage() { m_lpTIH = nullptr; }
