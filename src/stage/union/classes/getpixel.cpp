/*
 * Copies rectangles of the frame buffer into main memory through store-image transfers.
 * PixelCapture walks the registered objects while the read flag is set, and an object writes to
 * the buffer its own index selects, so two objects with the same index write to the same buffer.
 * The slots hold plain pointers, which the destructor clears for its own object.
 */
#include "stage/union/classes/getpixel.h"

#include "graphsetting.h"
#include "platform/arena.h"
#include "platform/gs/dma.h"
#include "platform/gs/engine_gs.h"
#include "platform/gs/engine_gsreg.h"
#include "platform/gs/storeimage.h"

namespace gs = platform::gs;

GetPixel* GetPixel::m_pClass[2] = {nullptr, nullptr};
void* GetPixel::m_PixelBuf[2] = {nullptr, nullptr};
uint32_t GetPixel::m_PixelBufSize[2] = {0, 0};
uint8_t GetPixel::m_PixelReadFlag = 0;

void PixelCapture() { GetPixel::PixelBufCapture(); }

// The read width drops to whole 64-pixel columns: 100 becomes 64, and 63 becomes 0, which makes
// GetBytes() zero and the capture do nothing.
GetPixel::GetPixel(uint32_t x, uint32_t y, uint32_t w, uint32_t h, int nNowPointer)
    : m_Rect{x, y, w, h}, m_GetSize{x, y, w & ~63u, h}, m_NowPointer(nNowPointer & 1),
      m_GSBaseAddress(0) {
  // The chip's rectangles are at most 2048 on a side.
  if (m_GetSize.w > 2048) m_GetSize.w = 2048;
  if (m_GetSize.h > 2048) m_GetSize.h = 2048;
}

GetPixel::~GetPixel() {
  for (GetPixel*& c : m_pClass) {
    if (c == this) c = nullptr;
  }
}

bool GetPixel::Register(int i, GetPixel* obj) {
  if (i < 0 || i > 1) return false;
  m_pClass[i] = obj;
  return true;
}

bool GetPixel::SetPixelBuf(int i, void* buf, uint32_t bytes) {
  if (i < 0 || i > 1) return false;
  m_PixelBuf[i] = buf;
  m_PixelBufSize[i] = buf == nullptr ? 0 : bytes;
  return true;
}

void GetPixel::PixelBufCapture() {
  if (!m_PixelReadFlag) return;
  for (GetPixel* c : m_pClass) {
    if (c != nullptr) c->PixelBufCaptureMain();
  }
}

void GetPixel::PixelBufCaptureMain() {
  void* buf = m_PixelBuf[m_NowPointer];
  const uint32_t bytes = GetBytes();
  if (bytes == 0 || buf == nullptr || bytes > m_PixelBufSize[m_NowPointer] ||
      !platform::Arena::Contains(buf, bytes) ||
      (reinterpret_cast<std::uintptr_t>(buf) & 15) != 0) {
    return;
  }
  // Frame buffer width in units of 64 pixels, rounded up: a screen 640 wide gives 10.
  const uint32_t fbw = static_cast<uint32_t>(systemMetrics.m_nMetrics[SystemMetrics::kWidth] + 63) / 64;
  uint32_t dst = platform::Arena::Addr32(buf);
  for (uint32_t col = 0; col < m_GetSize.w / 64; ++col) {
    gs::StoreImage si;
    gs::SetDefStoreImage(&si, m_GSBaseAddress, fbw, platform::gs::reg::PSMCT32,
                         m_GetSize.x + col * 64, m_GetSize.y, 64, m_GetSize.h);
    gs::ExecStoreImage(si, dst);
    // One row of a column is 64 pixels of 4 bytes, so 256 bytes.
    dst += m_GetSize.h * 256;
    while (gs::SyncPath(0, 0) != 0) {
    }
  }
  gs::TheDma().SetTagTransfer(gs::Dma::kVif1, true);
}
