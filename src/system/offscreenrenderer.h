#pragma once
// The per-camera switch of the frame buffer: before the camera's objects
// are drawn it points the chip at another buffer (render to texture) or at
// the page being drawn, optionally clearing it; after them it points the
// chip back and flushes the texture cache, so textures read from the
// off-screen buffer are reloaded. A scene that renders into a texture
// makes one, sets its fields and hangs it on its camera.
//
// The clear covers the screen's height and the smaller of the screen's and
// the buffer's width: an off-screen buffer that is cleared must be at least
// as tall as the screen.
#include <cstdint>

#include "heap.h"

class OffScreenRenderer : public HeapObject {
 public:
  OffScreenRenderer() = default;
  virtual ~OffScreenRenderer() = default;
  OffScreenRenderer(const OffScreenRenderer&) = delete;
  OffScreenRenderer& operator=(const OffScreenRenderer&) = delete;

  void FillPreDisplayList();
  void FillPostDisplayList();

  // Draw into the buffer at word address nAddress (page aligned), nWidth
  // pixels wide, of psm; or, with bEnable false, into the page being drawn.
  void SetFrameBuffer(bool bEnable, uint32_t nAddress, uint16_t nWidth, uint8_t psm) {
    m_bEnableChangeFB = bEnable ? 1 : 0;
    m_nFBAddress = nAddress;
    m_nFBWidth = nWidth;
    m_nFBPsm = psm;
  }
  void SetClear(bool bEnable, bool bClearZ, uint8_t r, uint8_t g, uint8_t b) {
    m_bEnableClear = bEnable ? 1 : 0;
    m_bEnableClearZBuffer = bClearZ ? 1 : 0;
    m_nClearColorR = r;
    m_nClearColorG = g;
    m_nClearColorB = b;
  }

  uint8_t m_bEnableChangeFB = 0;
  uint32_t m_nFBAddress = 0;
  uint16_t m_nFBWidth = 0;
  uint8_t m_nFBPsm = 0;
  uint8_t m_bEnableClear = 0;
  uint8_t m_bEnableClearZBuffer = 0;
  uint8_t m_nClearColorR = 0;
  uint8_t m_nClearColorG = 0;
  uint8_t m_nClearColorB = 0;

 private:
  static void FillDrawnPageDL();
};
