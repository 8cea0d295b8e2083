#pragma once
// The graphics chip set-up: the sixteen screen modes, the screen description
// the whole renderer reads (systemMetrics), the two double-buffer records,
// the buffer swap, the first free word of video memory, and the small GS
// packets (scissor, frame buffer, clears) other code appends to the list.
#include <cstdint>

#include "platform/gs/engine_gs.h"

// Bit 0: 16-bit colour (else 32); bit 1: 16-bit depth (else 24);
// bit 2: 512 pixels wide (else 640); bit 3: 448 lines (else 224).
enum SCREENMODE : unsigned char {
  SM_640x224_RGB32_Z24 = 0,
  SM_640x224_RGB16_Z24 = 1,
  SM_640x224_RGB32_Z16 = 2,
  SM_640x224_RGB16_Z16 = 3,
  SM_512x224_RGB32_Z24 = 4,
  SM_512x224_RGB16_Z24 = 5,
  SM_512x224_RGB32_Z16 = 6,
  SM_512x224_RGB16_Z16 = 7,
  SM_640x448_RGB32_Z24 = 8,
  SM_640x448_RGB16_Z24 = 9,
  SM_640x448_RGB32_Z16 = 10,
  SM_640x448_RGB16_Z16 = 11,
  SM_512x448_RGB32_Z24 = 12,
  SM_512x448_RGB16_Z24 = 13,
  SM_512x448_RGB32_Z16 = 14,
  SM_512x448_RGB16_Z16 = 15,
};
constexpr int MAX_NUM_SCREENMODE = 16;

// The current screen: width, height, frame PSM, Z PSM, colour bits, Z bits.
struct SystemMetrics {
  enum { kWidth = 0, kHeight, kFramePsm, kZPsm, kColorBits, kZBits, kCount };
  int32_t m_nMetrics[kCount];
};
extern SystemMetrics systemMetrics;

class GraphSetting {
 public:
  using DBuff = platform::gs::DoubleBuffer;

  static void GetScreenInfo(SCREENMODE mode, int* width, int* height, int* colourBits, int* zBits);
  static int GetAlignedByteDepth(int bits);
  static void SetScreenMode(SCREENMODE mode);
  static SCREENMODE GetScreenMode();
  static bool IsScreenHighResolution();
  static unsigned int GetGSHeapStartAddr(SCREENMODE mode);

  static void SwapDBuff(DBuff* db, unsigned short page);
  // Moves page 0 of a record whose two drawing buffers coincide above the
  // depth buffer, so that the record double-buffers.
  static void sceGsPatchDBuff(DBuff* db);

  static void InitGraph();
  static void InitDB();
  static DBuff* GetDB();
  static DBuff* GetNcDB();
  static void ClearFrameBuffer();
  static void GSDispOff(int circuit);
  static void GSDispOn(int circuit);
  static void SetDBClearColor(unsigned char r, unsigned char g, unsigned char b);

  static unsigned char GetTWTH(unsigned short size);
  static int GetGSDepth(int psm);

  static void FillScissorDL(unsigned short x0, unsigned short y0, unsigned short x1,
                            unsigned short y1);
  static void FillFrameBufferDL(unsigned short fbp, unsigned short fbw, unsigned short psm,
                                unsigned short fbmsk);
  static void FillClearFrameBufferDL(int x0, int y0, int x1, int y1, unsigned char r,
                                     unsigned char g, unsigned char b, bool clearZ);
  static void ClearZBuffer();

  // The frame and Z pixel-storage modes of a colour and depth combination
  // (it also covers depths that no mode produces).
  static int FramePsm(int colourBits, int zBits);
  static int ZPsm(int colourBits, int zBits);
};
