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

class GetZbufProc {
 public:
  static constexpr int kBlock = 16;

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
