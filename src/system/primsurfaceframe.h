#pragma once
// A sprite-tree node that draws a fixed number of untextured 2D primitives
// instead of a sprite: points, lines, triangles, boxes, four-corner boxes,
// circles, filled circles and two kinds of filled fans, with colour and
// alpha per vertex, placed in the 640x448 layout space and scaled to the
// screen mode. The owner fills the slot table (through the setters or
// directly through GetOT); the frame turns it into a packet in its own two
// pages whenever it rebuilds.
//
// The packet of every slot is checked against room before it is staged: a
// slot that does not fit what is left of the page (or the scratchpad run it
// is staged in) is left out of that rebuild, with one message, instead of
// being written past the page.
#include <cstdint>

#include "surfaceframe.h"

class DLPtr;

enum PRIMTYPE : uint8_t {
  PT_NONE = 0,
  PT_POINT = 1,
  PT_LINE = 2,
  PT_LINESTRIP = 3,
  PT_TRIANGLE = 4,
  PT_FILLTRIANGLE = 5,
  PT_BOX = 6,
  PT_FILLBOX = 7,
  PT_TRANSFORMBOX = 8,
  PT_FILLTRANSFORMBOX = 9,
  PT_CIRCLE = 10,
  PT_FILLCIRCLE = 11,
  PT_FILLFAN = 12,
  PT_FILLFAN2 = 13,
  MAX_NUM_PRIMTYPE = 14,
};

class PrimSurfaceFrame : public SurfaceFrame {
 public:
  struct VERTEXELEMENT_XYRGBA {
    int16_t x;
    int16_t y;
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t nAlpha;  // 128 is opaque
  };
  struct VERTEXELEMENT_CIRCLE {
    int16_t nXRadius;
    int16_t nYRadius;
    uint16_t nDivNum;  // segments
  };
  struct VERTEXELEMENT_ANGLE {
    float fAngle0;  // radians
    float fAngle1;
  };
  union VERTEXELEMENT {
    VERTEXELEMENT_XYRGBA xyrgba;
    VERTEXELEMENT_CIRCLE circle;
    VERTEXELEMENT_ANGLE angle;
  };

  // One primitive slot.
  class OBJECTTABLE : public HeapObject {
   public:
    OBJECTTABLE()
        : m_bEnable(1), m_nType(PT_NONE), m_nStatus(0), m_nZBuffer(0), m_VtxElm{}, m_pPtr(nullptr) {}
    virtual ~OBJECTTABLE() = default;
    OBJECTTABLE(const OBJECTTABLE&) = default;
    OBJECTTABLE& operator=(const OBJECTTABLE&) = default;

    uint8_t m_bEnable;
    PRIMTYPE m_nType;
    // Bit 0: depth-tested and depth-writing; bit 1: antialiased edges.
    uint16_t m_nStatus;
    uint32_t m_nZBuffer;
    VERTEXELEMENT m_VtxElm[4];
    void* m_pPtr;  // the owner's; never touched here
  };

  static constexpr uint16_t kStatusDepth = 0x1;
  static constexpr uint16_t kStatusAntialias = 0x2;
  // The most slots a frame can have: its pages hold 288 words a slot.
  static constexpr unsigned int kMaxObject = 3600;
  // Quadwords staged after which the staging run is copied to the page.
  static constexpr uint32_t kFlushQwords = 192;

  static PrimSurfaceFrame* Create(unsigned int nObjectNum, Camera* lpCamera,
                                  SurfaceFrame* lpParentSurfaceFrame, PRIORITY priority,
                                  PRIPOS priPos);
  static bool Destroy(PrimSurfaceFrame* lpFrame) { return SurfaceFrame::Destroy(lpFrame); }

  PrimSurfaceFrame(unsigned int nObjectNum, Camera* lpCamera, PRIORITY priority);
  ~PrimSurfaceFrame() override;
  // Rebuilds when asked (as any surface frame) and calls the page; needs no
  // surface and loads no texture.
  void FillDisplayList() override;
  void DoUpdateDL() override;

  // Slot nID, or null when it is out of range.
  OBJECTTABLE* GetOT(int nID);

  // Setters: 0 (slot untouched) for a slot out of range, else 1. None of
  // them asks for a rebuild.
  // A box from corner (x0, y0) to (x1, y1), both inclusive: the larger x
  // and the larger y are widened by one (the second when equal).
  int DrawFillBox(int nID, int x0, int y0, int x1, int y1, int r, int g, int b, int nAlpha);
  int DrawBox(int nID, int x0, int y0, int x1, int y1, int r, int g, int b, int nAlpha);
  // Four corners (top-left, top-right, bottom-left, bottom-right) each with
  // its colour; the right and bottom edges are widened by one.
  int DrawFillTransformBox(int nID, int x0, int y0, int r0, int g0, int b0, int nAlpha0, int x1,
                           int y1, int r1, int g1, int b1, int nAlpha1, int x2, int y2, int r2,
                           int g2, int b2, int nAlpha2, int x3, int y3, int r3, int g3, int b3,
                           int nAlpha3);
  // The alphas of the elements the slot's kind uses as colours.
  int SetAlpha(int nID, int nAlpha0, int nAlpha1, int nAlpha2, int nAlpha3);
  int SetZ(int nID, unsigned int z);
  int Enable(int nID, bool bEnable);
  // The whole frame.
  void Enable(bool bEnable) { Frame::Enable(bEnable); }

  // Primitive emitters, one per kind.
  void OnDrawPoint(OBJECTTABLE& ot, DLPtr& p);
  void OnDrawLine(OBJECTTABLE& ot, DLPtr& p);
  void OnDrawTriangle(OBJECTTABLE& ot, DLPtr& p);
  void OnDrawFillTriangle(OBJECTTABLE& ot, DLPtr& p);
  void OnDrawBox(OBJECTTABLE& ot, DLPtr& p);
  void OnDrawFillBox(OBJECTTABLE& ot, DLPtr& p);
  void OnDrawTransformBox(OBJECTTABLE& ot, DLPtr& p);
  void OnDrawFillTransformBox(OBJECTTABLE& ot, DLPtr& p);
  void OnDrawCircle(OBJECTTABLE& ot, DLPtr& p);
  void OnDrawFillCircle(OBJECTTABLE& ot, DLPtr& p);
  void OnDrawFillFan(OBJECTTABLE& ot, DLPtr& p);
  void OnDrawFillFan2(OBJECTTABLE& ot, DLPtr& p);

  // Quadwords a slot's packet takes (its depth state included), or 0 when
  // the slot draws nothing (a circle or fan of 0 segments).
  static uint32_t SlotQwords(const OBJECTTABLE& ot);
  // The 1024-per-turn table index of an angle in radians (a negative angle
  // is turned once forward first).
  static uint32_t AngleIndex(float angle);

  unsigned int GetNumObject() const { return m_nNumObject; }

  unsigned int m_nNumObject;
  OBJECTTABLE* m_lpOT;
  int m_nScreenWidth;
  int m_nScreenHeight;
  float m_fWidthRate;
  float m_fHeightRate;

 private:
  // Screen coordinates in 12.4 of a layout point on the integer path.
  uint32_t IntX(int x) const;
  uint32_t IntY(int y) const;
  // Screen coordinates in 12.4 of a scaled layout position on the float path.
  uint32_t FloatX(float fx) const;
  uint32_t FloatY(float fy) const;
  uint64_t VertexAlpha(int nAlpha) const;
  int TransX() const;
  int TransY() const;
  uint64_t PrimValue(const OBJECTTABLE& ot, uint64_t prim) const;
  // Packed form: PRIM in the tag, then per vertex RGBAQ and XYZ2.
  void OpenPacked(DLPtr& p, const OBJECTTABLE& ot, uint64_t prim);
  void AddPacked(DLPtr& p, const VERTEXELEMENT_XYRGBA& colour, int x, int y, uint32_t z);
  // Register-list form: PRIM by A+D, then RGBAQ and XYZ2 as raw words.
  void OpenReglist(DLPtr& p, const OBJECTTABLE& ot, uint64_t prim);
  void AddRaw(DLPtr& p, uint64_t r, uint64_t g, uint64_t b, uint64_t a, uint32_t x, uint32_t y,
              uint32_t z);

  bool m_bOverflowReported = false;
};
