#pragma once
// Pixel read-back: up to two registered capture objects each read a
// rectangle of the frame buffer back into a main-memory buffer, when the
// frame's screen-shot step runs and capture is enabled. The rectangle is
// read in columns of 64 pixels of 32 bits, one column after another; its
// width is rounded down to a multiple of 64 (a narrower one reads nothing).
//
// A destination buffer is given with its size; a capture that would not
// fit it reads nothing.
#include <cstdint>

#include "heap.h"

class GetPixel : public HeapObject {
 public:
  struct Rect {
    uint32_t x = 0;
    uint32_t y = 0;
    uint32_t w = 0;
    uint32_t h = 0;
  };

  GetPixel(uint32_t x, uint32_t y, uint32_t w, uint32_t h, int nNowPointer);
  virtual ~GetPixel();
  GetPixel(const GetPixel&) = delete;
  GetPixel& operator=(const GetPixel&) = delete;

  static void PixelBufCapture();
  void PixelBufCaptureMain();

  // Registers obj in slot i (0 or 1; null clears it); false for another i.
  static bool Register(int i, GetPixel* obj);
  // The destination buffer of index i (in the engine arena) and its bytes.
  static bool SetPixelBuf(int i, void* buf, uint32_t bytes);
  static void EnablePixelRead(bool bEnable) { m_PixelReadFlag = bEnable ? 1 : 0; }

  const Rect& GetRect() const { return m_Rect; }
  const Rect& GetSize() const { return m_GetSize; }
  // Bytes the capture writes.
  uint32_t GetBytes() const { return m_GetSize.w * m_GetSize.h * 4; }

  static GetPixel* m_pClass[2];
  static void* m_PixelBuf[2];
  static uint32_t m_PixelBufSize[2];
  static uint8_t m_PixelReadFlag;

 private:
  Rect m_Rect;
  Rect m_GetSize;
  int m_NowPointer;
  uint32_t m_GSBaseAddress;
};

// The screen-shot step's read-back.
void PixelCapture();
