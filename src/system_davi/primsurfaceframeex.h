#pragma once
// A primitive frame with a layer of placeable objects over its slots: each
// object (one per slot) is a filled box given in its own coordinates and
// placed with a position, a scale about a centre and an alpha. Changed
// objects are turned into their slots before the frame draws.
#include <cstdint>

#include "system/primsurfaceframe.h"
#include "system/templatelib/auto_array_ptr.h"
#include "system/type.h"

class PrimSurfaceFrameEx : public PrimSurfaceFrame {
 public:
  struct PARAMFILLBOX {
    int16_t x0;
    int16_t y0;
    int16_t x1;
    int16_t y1;
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t alpha;
  };

  struct OBJECT : public HeapObject {
    PRIMTYPE m_nPrimType = PT_NONE;
    POINT2D m_scale{1.0f, 1.0f};
    POINT2D m_pos;
    POINT2D m_center;  // the point of the object's own coordinates placed at m_pos
    int m_nAlpha = 128;
    uint8_t m_bUpdateDL = 0;
    uint8_t m_bEnable = 1;
    union {
      PARAMFILLBOX m_fillbox;
    } m_parameter{};
  };

  static PrimSurfaceFrameEx* Create(unsigned int nObjectNum, Camera* lpCamera,
                                    SurfaceFrame* lpParentSurfaceFrame, PRIORITY priority,
                                    PRIPOS priPos);
  static bool Destroy(PrimSurfaceFrameEx* lpFrame) { return PrimSurfaceFrame::Destroy(lpFrame); }

  PrimSurfaceFrameEx(unsigned int nObjectNum, Camera* lpCamera, PRIORITY priority);
  ~PrimSurfaceFrameEx() override = default;
  // Turns the changed objects into their slots, then draws.
  void FillDisplayList() override;

  // Object i, or null out of range.
  OBJECT* GetObject(int i);
  // Setters: 0 for an object out of range, else 1; each marks the object
  // changed.
  int SetFillBox(int i, int x0, int y0, int x1, int y1, int r, int g, int b, int alpha);
  int SetObjectPosition(int i, float x, float y);
  int SetObjectScale(int i, float sx, float sy);
  int SetObjectCenter(int i, float cx, float cy);
  int SetObjectAlpha(int i, int alpha);
  int EnableObject(int i, bool bEnable);

  orvane::auto_array_ptr<OBJECT> m_smpObject;

 private:
  void UpdateObject(int i);
};
