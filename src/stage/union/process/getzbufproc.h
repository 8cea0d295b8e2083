#pragma once
// The depth-buffer reader of the sun's occlusion test. What exists so far
// is what the engine's capture step calls: the read-back of the 16 × 16
// depth block that the sun's copy packet leaves in a small video-memory
// buffer. The process that makes the buffer and copies the block (and
// answers ZCheck from it) comes with the mesh-frame work.
//
// The read-back takes the block in the depth format of the screen mode (the
// format the drawing environment gives ZBUF, so 16-bit colour with 24-bit
// depth reads Z24 and 32-bit colour with 16-bit depth reads Z16), as the
// transfer packs it: rows of 16 pixels of 4, 3 or 2 bytes. ZbufDepth reads
// pixel (x, y) of the block back out of that packing.
#include <cstdint>

#include "system/type.h"

class GetZbufProc {
 public:
  static constexpr int kBlock = 16;

  // The screen's size from the system metrics.
  GetZbufProc();

  // Whether a point of the 640 × 448 layout is uncovered (or off the
  // screen). The answer is about the point of the previous call, whose block
  // the copy brought next to the sun and the capture read back: its depth
  // is 0 where nothing was drawn since the clear (24 bits, or 16 for a
  // 16-bit depth buffer). A point that maps to x ≥ W or y ≥ H (or is not a
  // number) is off the screen: true, and the stored point stays; any other
  // is stored for the next copy (negative coordinates as 0).
  bool ZCheck(const POINT3D* pPoint);

  // The screen pixel stored by the last in-range ZCheck.
  unsigned m_zx = 0;
  unsigned m_zy = 0;
  unsigned m_nScreenW;
  unsigned m_nScreenH;

  // A read-back is wanted (set by the sun's process when it has a buffer).
  static int m_ZBufReadFlag;
  // The small buffer's base in 64-word blocks.
  static int m_nGSAddress;
  // The last block read back, 1,024 bytes (in the arena, where the chip's
  // transfer can write).
  static uint32_t* ZbufData();
  // Depth of pixel (x, y) of the last block read (x, y below 16; 0 for
  // others, and before any read-back).
  static uint32_t ZbufDepth(unsigned x, unsigned y);
  // With the flag set: the synchronous store image of the block, after the
  // frame's list, then VIF1 tag transfer on again. Nothing otherwise.
  static void ZbufCapture();
};

// The capture step's depth read-back, once per frame after the list is
// closed.
void ZCapture();
