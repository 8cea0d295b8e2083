#pragma once
// A sprite-tree node that draws up to n sprites cut from its one surface in
// one packet. Each sprite is a slot with its own position (relative to the
// frame's), scale, pivot, rotation, texel rectangle, colour, alpha, blend
// mode and flags. Of the frame itself only the x and y of its position, the
// alpha of its colour (multiplied into every sprite's) and its surface
// apply to the sprites.
#include <cstdint>

#include "surfaceframe.h"
#include "type.h"

class MultiSurfaceFrame : public SurfaceFrame {
 public:
  // One sprite.
  struct OBJECTINFO : public HeapObject {
    uint8_t m_bUse = 0;
    uint8_t m_bEnable = 0;
    POINT3D m_pos;  // x, y: offset from the frame in the layout; z: depth
    POINT2D m_scale;
    POINT2D m_center;  // pivot in texels from the sprite's top-left corner
    uint8_t m_r = 0;
    uint8_t m_g = 0;
    uint8_t m_b = 0;
    uint8_t m_nAlpha = 0;
    float m_fRotZ = 0.0f;
    float m_u0 = 0.0f;
    float m_v0 = 0.0f;
    float m_u1 = 0.0f;
    float m_v1 = 0.0f;
    uint32_t m_nStatus = 0;
    ALPHA m_nAlphaMode = ALPHA_MUL;
  };

  // The sprite flags that act on a slot (mirrors, bilinear, depth, source
  // alpha, alpha test); other bits have no effect on a sprite.
  static constexpr uint32_t kSpriteStatusMask = 0x3F;
  // The most slots a frame can have: its pages hold 80 words a slot.
  static constexpr unsigned int kMaxObject = 0x3000;

  // A frame with n free slots under the parent (the root when null).
  static MultiSurfaceFrame* Create(unsigned int nNumObject, Camera* lpCamera,
                                   SurfaceFrame* lpParent, PRIORITY priority, PRIPOS priPos);
  static bool Destroy(MultiSurfaceFrame* lpFrame) { return SurfaceFrame::Destroy(lpFrame); }

  MultiSurfaceFrame(unsigned int nNumObject, Camera* lpCamera, PRIORITY priority);
  ~MultiSurfaceFrame() override;
  void DoUpdateDL() override;

  // Takes the first free slot with its default look and returns its index;
  // -1 when every slot is taken.
  int CreateObject();
  void CreateObjectAll();
  // Slot i when it is taken, else null (also for an index out of range).
  OBJECTINFO* GetObjectInfo(int i);

  // Setters of slot i: false, and nothing written, when i is out of range
  // or the slot is free.
  bool SetUV(int i, float u0, float v0, float u1, float v1);
  bool SetAlphaMode(int i, ALPHA mode);
  bool SetStatus(int i, unsigned int status);
  bool SetRotZ(int i, float rot);
  bool SetAlpha(int i, unsigned char alpha);
  bool SetColor(int i, unsigned char r, unsigned char g, unsigned char b);
  bool SetCenter(int i, POINT2D* center);
  bool SetScale(int i, POINT2D* scale);
  bool SetPosition(int i, const POINT3D* pos);
  bool Enable(int i, bool enable);
  // The whole frame.
  void Enable(bool enable) { Frame::Enable(enable); }

  // The same on every taken slot.
  void SetAlphaModeAll(ALPHA mode);
  void SetStatusAll(unsigned int status);
  void SetScaleAll(POINT2D* scale);
  void SetAlphaAll(unsigned char alpha);
  void EnableAll(bool enable);

  // The slot's pivot and position; null for an index out of range.
  POINT2D* GetCenter(int i);
  POINT3D* GetPosition(int i);

  unsigned int GetNumObject() const { return m_nNumObject; }

  // Quadwords of staged sprites after which the staging page is copied out.
  static constexpr uint32_t kFlushQwords = 448;

 protected:
  unsigned int m_nNumObject;
  OBJECTINFO* m_lpObjectInfo;

 private:
  OBJECTINFO* Slot(int i);
};
