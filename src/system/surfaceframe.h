#pragma once
// The 2D sprite tree. A SurfaceFrame is a Frame that draws one textured
// rectangle from a Surface, placed, scaled and rotated in the 640x448 layout
// space and scaled to the current screen mode. Frames form one tree under a
// static root, children kept sorted by descending priority; once a picture
// the tree is walked in order and every enabled frame is appended to the
// surface-frame list of each camera it is entered on, which the camera then
// draws in that order (later entries cover earlier ones).
//
// A frame builds its GS packet into one of its own two fragment pages and
// the display list only calls that page; it flips pages before every
// rebuild, so the page the previous picture's list still calls is never
// written. The kinds derived from it replace the packet (DoUpdateDL) or the
// whole draw (FillDisplayList).
#include <cstdint>

#include "alphamode.h"
#include "frame.h"
#include "system/templatelib/array.h"
#include "type.h"

class Camera;
class DLBuffer;
class DLPtr;
class Surface;
class TextureImage;

class SurfaceFrame : public Frame {
 public:
  // Compared as unsigned 16-bit numbers, so PRI_YET (-1) is the highest.
  enum PRIORITY : int16_t {
    PRI_YET = -1,
    PRI_LOW = 0x3FFD,
    PRI_ABOVELOW = 0x3FFE,
    PRI_BELOWNORMAL = 0x3FFF,
    PRI_NORMAL = 0x4000,
    PRI_ABOVENORMAL = 0x4001,
    PRI_BELOWHIGH = 0x4002,
    PRI_HIGH = 0x4003,
  };
  // Where a child goes among siblings of its own priority.
  enum PRIPOS : uint8_t {
    PP_HEAD = 0,
    PP_TAIL = 1,
  };

  // Drawing flags of m_nStatus.
  static constexpr uint32_t kMirrorU = 0x1;       // the two u values swapped
  static constexpr uint32_t kMirrorV = 0x2;       // the two v values swapped
  static constexpr uint32_t kBilinear = 0x4;      // TEX1 0x161 instead of 0xC1
  static constexpr uint32_t kDepthTest = 0x8;     // depth GEQUAL with writes
  static constexpr uint32_t kSourceAlpha = 0x10;  // blend by As, not the fixed alpha
  static constexpr uint32_t kAlphaTest = 0x20;    // alpha 0 is not drawn
  static constexpr uint32_t kNoState = 0x40;      // only PRIM and the vertices
  static constexpr uint32_t kNoTexture = 0x80;    // the texture is not emitted
  static constexpr uint32_t kMipmap = 0x100;      // mip bases and highest level
  static constexpr uint32_t kDestAlpha = 0x200;   // blend by Ad (before 0x10)

  // Words of one packet page of a plain sprite frame.
  static constexpr unsigned int kDLSize = 116;

  // A frame entered on lpCamera under the parent (the root when null), by
  // priority and position.
  static SurfaceFrame* Create(Camera* lpCamera, SurfaceFrame* lpParent, PRIORITY priority,
                              PRIPOS priPos);
  // Detaches the frame and deletes it with its whole subtree. False only for
  // null.
  static bool Destroy(SurfaceFrame* lpFrame);

  // The root of the tree on the root camera; the argument is not used.
  static bool Reserve(int nNum);
  // Deletes the root alone (the rest of the tree goes with the heap).
  static bool Release();
  // Appends every enabled frame of the tree, in tree order, to the list of
  // each camera of cameras it is entered on. False without a root or when
  // the root has no child.
  static bool EntryAllOnCamera(orvane::array<Camera*, 256>* cameras);
  static SurfaceFrame* GetRoot() { return s_lpRootSurfaceFrame; }

  // nDLSize words per packet page, two pages; 0 makes no buffer.
  SurfaceFrame(Camera* lpCamera, PRIORITY priority, unsigned int nDLSize);

  void Update() override;
  void FillDisplayList() override;
  // Enters the frame and every frame below it on the camera.
  void SetCamera(Camera* lpCamera) override;
  ~SurfaceFrame() override;
  // Both return the previous surface; neither asks for a rebuild.
  virtual Surface* SetSurface(Surface* lpSurface);
  virtual Surface* ResetSurface();
  virtual Surface* GetSurface();
  // Writes the frame's packet into the current page.
  virtual void DoUpdateDL();

  // False, and nothing moves, when the priority is the current one;
  // otherwise the frame (with its subtree) moves to its new place among its
  // siblings.
  bool ChangePriority(PRIORITY priority, PRIPOS priPos);

  // Packet pages.
  void CreateDLBuffer(unsigned int nSize);
  void DestroyDLBuffer();
  void FlipDLPage();
  unsigned int* GetDLBuffer() const;

  // Tree operations.
  static SurfaceFrame* Alloc(Camera* lpCamera, PRIORITY priority);
  // Deletes frame, its children and its following siblings.
  static void Free(SurfaceFrame* lpFrame);
  // Inserts child among this frame's children: before the first sibling of
  // lower priority (PP_TAIL), or of lower or equal priority (PP_HEAD).
  void SetPriorityChild(SurfaceFrame* lpChild, PRIPOS priPos);
  void AddPriorityChild(SurfaceFrame* lpChild) { SetPriorityChild(lpChild, PP_TAIL); }
  // Appends child after the last child, whatever its priority.
  void SetLastChild(SurfaceFrame* lpChild);
  // Makes child the first child.
  void SetChild(SurfaceFrame* lpChild);
  // Inserts sibling right after this frame.
  void SetSibling(SurfaceFrame* lpSibling);
  // Unlinks the frame from its parent and siblings; its subtree stays.
  void Dangle();
  SurfaceFrame* GetParent() const;
  void DoEntryAllOnCamera(orvane::array<Camera*, 256>* cameras);
  void DoSetCamera(Camera* lpCamera);

  POINT2D m_center;
  float u0;
  float v0;
  float u1;
  float v1;
  PRIORITY m_priority;
  SurfaceFrame* m_lpParent;
  SurfaceFrame* m_lpChild;
  SurfaceFrame* m_lpPrevSibling;
  SurfaceFrame* m_lpNextSibling;
  Surface* m_lpSurface;
  uint32_t m_nStatus;
  ALPHA m_nAlphaMode;
  COLOR m_color;
  uint16_t m_nLOD_K;
  uint8_t m_bEnableUpdateDL;
  uint8_t m_bUpdateDLRequest;
  DLBuffer* m_lpDLBuffer;
  uint8_t m_bDLBuffer;

  static SurfaceFrame* s_lpRootSurfaceFrame;

  // ---- the sprite arithmetic the sprite kinds share ----

  // A texel rectangle in 12.4 fixed point, mirrored and widened, and the
  // sprite's size in texels.
  struct TexelRect {
    uint32_t u0, v0, u1, v1;
    float w, h;
  };
  // The rectangle (u0, v0)-(u1, v1), corners inclusive, or the whole level
  // 0 of image when all four are within 0.0001 of 0; mirror bits 0x1 and
  // 0x2 of status apply.
  static TexelRect MakeTexelRect(float u0, float v0, float u1, float v1, uint32_t status,
                                 const TextureImage* image);
  // The 1024-per-turn table index of an angle in radians; a negative angle
  // is turned once forward first, so it rotates the right way.
  static uint32_t RotationIndex(float theta);
  // A screen coordinate (pixels around the GS centre) as the packet takes
  // it: x 16, clamped to 0..0xFFFF, minus 8 modulo 2^16.
  static uint32_t ScreenCoord(float pixels);
  // The same for a coordinate already in 12.4 (times 16).
  static uint32_t FixedCoord(float fixed);
  // A texel coordinate times 16, clamped to 0..0xFFFF.
  static uint32_t TexelCoord(float texels);
  // The integer part of z, clamped to 0..0xFFFFFFFF.
  static uint32_t DepthValue(float z);
  // A colour or alpha channel clamped to 0..255, so it never spills into
  // its neighbour.
  static uint64_t Channel(int v) { return v < 0 ? 0 : v > 255 ? 255 : static_cast<uint64_t>(v); }

  // Render-state register values.
  static uint64_t ZbufValue(uint32_t status);
  static uint64_t TestValue(uint32_t status);
  static uint64_t AlphaValue(ALPHA mode, uint32_t status, uint32_t fix);

  // The REGLIST vertex data of a sprite: placed at layout (tx, ty), scaled
  // by (sx, sy) about the pivot (cx, cy) in texels, rotated by theta when
  // strip is set: two vertices (top-left, bottom-right), or four in strip
  // order (top-left, top-right, bottom-left, bottom-right).
  struct SpritePlacement {
    float tx, ty;
    float sx, sy;
    float cx, cy;
    float theta;
  };
  static void AddSpriteVertices(DLPtr& p, const SpritePlacement& at, const TexelRect& rect,
                                uint64_t rgbaq, uint32_t depth, bool strip);
  // PRIM of an unshaded textured sprite or strip, and the REGLIST register
  // list RGBAQ, UV, XYZ2.
  static constexpr uint64_t kPrimSprite = 0x156;
  static constexpr uint64_t kPrimStrip = 0x154;
  static constexpr uint64_t kVertexRegs = 0x531;
  // Whether an angle draws unrotated.
  static bool IsUnrotated(float theta);

 protected:
  // Puts a new frame under parent (the root when null).
  static void Attach(SurfaceFrame* lpFrame, SurfaceFrame* lpParent, PRIPOS priPos);
  // The surface texture's level-0 image, or null when there is none to
  // draw from.
  TextureImage* GetSurfaceImage() const;
  // The sprite packet around its vertices, on a scratchpad page: the mip
  // block (status 0x100), the DMA and VIF framing, the render state (unless
  // 0x40), PRIM, and the open REGLIST tag of RGBAQ, UV, XYZ2. The end
  // closes it and copies it to the current page.
  void BeginSpritePacket(DLPtr& p, TextureImage* image, uint64_t prim);
  void EndSpritePacket(DLPtr& p);
};
