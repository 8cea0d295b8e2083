#pragma once
// The depth-buffer reader of the sun's occlusion test, a child of the sun's
// process. Every frame its packet frame (a dynamic mesh frame on the main
// camera, drawn after that camera's other meshes) has the chip copy the
// aligned 16 × 16 depth block holding the last stored point into a small
// video-memory buffer (local-to-local transfer); the engine's capture step
// reads that buffer back after the picture (ZbufCapture); ZCheck answers
// from the copy. The depth buffer's address and format are the drawing
// environment's ZBUF, not worked out from the colour buffers.
//
// The read-back takes the block in the depth format of the screen mode (the
// format the drawing environment gives ZBUF, so 16-bit colour with 24-bit
// depth reads Z24 and 32-bit colour with 16-bit depth reads Z16), as the
// transfer packs it: rows of 16 pixels of 4, 3 or 2 bytes. ZbufDepth reads
// pixel (x, y) of the block back out of that packing.
#include <cstdint>

#include "system/process.h"
#include "system/type.h"

class Camera;
class DynamicMeshFrame;
class GSHeap;
class Material;

class GetZbufProc : public Process {
 public:
  static constexpr int kBlock = 16;
  // Words of the packet frame's page.
  static constexpr unsigned int kPacketWords = 160;

  // The screen's size from the system metrics; no camera (no copy).
  GetZbufProc();
  explicit GetZbufProc(Camera* lpMainCamera);
  ~GetZbufProc() override;

  // New process under lpProcess at PRI_NORMAL, tail.
  static GetZbufProc* CreateGetZbufProc(Process* lpProcess, Camera* lpMainCamera);

  // The buffer and the packet frame (with a camera), the first packet, then
  // the read-back asked for.
  bool OnCreate() override;
  bool OnIdle() override;
  // The read-back stops; the frame and the buffer go.
  bool OnDestroy() override;
  // A new packet for the stored point, drawn this picture; always true.
  bool Entry();
  // Writes the copy packet into the packet frame's page: RET with FLUSH and
  // DIRECT, then TEXFLUSH, BITBLTBUF (ZBUF's base and format, width of the
  // screen → the buffer, width 1), TRXPOS (the stored point's block),
  // TRXREG 16 × 16, TRXDIR 2.
  void MakeDL();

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
  Camera* m_lpCamera = nullptr;
  Material* m_lpMaterial = nullptr;
  DynamicMeshFrame* m_pDMF = nullptr;
  GSHeap* m_pGSHeap = nullptr;
  // In 64-word blocks, with the depth buffer's storage mode.
  unsigned m_gsZAddress = 0;
  unsigned m_gsZPsm = 0;
  unsigned m_gsBufAddress = 0;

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
