/*
 * Draws filled boxes, one per slot of the base frame, that can be moved, scaled and faded without
 * being described again. The setters only store values in an object and mark it changed.
 * FillDisplayList then has UpdateObject turn each marked object into its slot, and the base class
 * draws. An unmarked object keeps the slot contents it already has.
 */
#include "system_davi/primsurfaceframeex.h"

namespace {

// A placed coordinate, truncated, kept within the slot's 16 bits.
int Place(float pos, float value, float center, float scale) {
  // With pos 100, value 10, center 4 and scale 2 the result is 112; the centre itself lands on pos
  // whatever the scale.
  const float v = pos + (value - center) * scale;
  // NaN is the one value unequal to itself. Both range tests below would let it through to the
  // cast, which is undefined for it.
  if (!(v == v)) return 0;
  if (v >= 32767.0f) return 32767;
  if (v <= -32768.0f) return -32768;
  return static_cast<int>(v);
}

}  // namespace

PrimSurfaceFrameEx* PrimSurfaceFrameEx::Create(unsigned int nObjectNum, Camera* lpCamera,
                                               SurfaceFrame* lpParentSurfaceFrame,
                                               PRIORITY priority, PRIPOS priPos) {
  auto* frame = new PrimSurfaceFrameEx(nObjectNum, lpCamera, priority);
  Attach(frame, lpParentSurfaceFrame, priPos);
  return frame;
}

PrimSurfaceFrameEx::PrimSurfaceFrameEx(unsigned int nObjectNum, Camera* lpCamera,
                                       PRIORITY priority)
    : PrimSurfaceFrame(nObjectNum, lpCamera, priority), m_smpObject(new OBJECT[nObjectNum]) {}

PrimSurfaceFrameEx::OBJECT* PrimSurfaceFrameEx::GetObject(int i) {
  if (i < 0 || static_cast<unsigned int>(i) >= m_nNumObject) return nullptr;
  return &m_smpObject[static_cast<std::size_t>(i)];
}

int PrimSurfaceFrameEx::SetFillBox(int i, int x0, int y0, int x1, int y1, int r, int g, int b,
                                   int alpha) {
  OBJECT* o = GetObject(i);
  if (o == nullptr) return 0;
  o->m_nPrimType = PT_FILLBOX;
  o->m_parameter.m_fillbox = {static_cast<int16_t>(x0), static_cast<int16_t>(y0),
                              static_cast<int16_t>(x1), static_cast<int16_t>(y1),
                              static_cast<uint8_t>(r), static_cast<uint8_t>(g),
                              static_cast<uint8_t>(b), static_cast<uint8_t>(alpha)};
  o->m_bUpdateDL = 1;
  return 1;
}

int PrimSurfaceFrameEx::SetObjectPosition(int i, float x, float y) {
  OBJECT* o = GetObject(i);
  if (o == nullptr) return 0;
  o->m_pos = POINT2D(x, y);
  o->m_bUpdateDL = 1;
  return 1;
}

int PrimSurfaceFrameEx::SetObjectScale(int i, float sx, float sy) {
  OBJECT* o = GetObject(i);
  if (o == nullptr) return 0;
  o->m_scale = POINT2D(sx, sy);
  o->m_bUpdateDL = 1;
  return 1;
}

int PrimSurfaceFrameEx::SetObjectCenter(int i, float cx, float cy) {
  OBJECT* o = GetObject(i);
  if (o == nullptr) return 0;
  o->m_center = POINT2D(cx, cy);
  o->m_bUpdateDL = 1;
  return 1;
}

int PrimSurfaceFrameEx::SetObjectAlpha(int i, int alpha) {
  OBJECT* o = GetObject(i);
  if (o == nullptr) return 0;
  o->m_nAlpha = alpha;
  o->m_bUpdateDL = 1;
  return 1;
}

int PrimSurfaceFrameEx::EnableObject(int i, bool bEnable) {
  OBJECT* o = GetObject(i);
  if (o == nullptr) return 0;
  o->m_bEnable = bEnable ? 1 : 0;
  o->m_bUpdateDL = 1;
  return 1;
}

// The index is not checked here, so a caller must pass one below m_nNumObject, as FillDisplayList
// does.
void PrimSurfaceFrameEx::UpdateObject(int i) {
  OBJECT& o = m_smpObject[static_cast<std::size_t>(i)];
  o.m_bUpdateDL = 0;
  Enable(i, o.m_bEnable != 0);
  if (o.m_nPrimType != PT_FILLBOX) {
    // An object that has no box empties its slot, even if only its position or alpha was set.
    m_lpOT[i].m_nType = PT_NONE;
    return;
  }
  const PARAMFILLBOX& box = o.m_parameter.m_fillbox;
  // An m_nAlpha of 128 leaves the box's own alpha as it is: 200 * 64 / 128 gives 100, while 200 *
  // 255 / 128 gives 398 and is held to 255.
  int alpha = box.alpha * o.m_nAlpha / 128;
  alpha = alpha < 0 ? 0 : alpha > 255 ? 255 : alpha;
  DrawFillBox(i, Place(o.m_pos.x, box.x0, o.m_center.x, o.m_scale.x),
              Place(o.m_pos.y, box.y0, o.m_center.y, o.m_scale.y),
              Place(o.m_pos.x, box.x1, o.m_center.x, o.m_scale.x),
              Place(o.m_pos.y, box.y1, o.m_center.y, o.m_scale.y), box.r, box.g, box.b, alpha);
  // A changed object shows at this draw even on a frame that rebuilds only
  // on request.
  m_bUpdateDLRequest = 1;
}

void PrimSurfaceFrameEx::FillDisplayList() {
  for (unsigned int i = 0; i < m_nNumObject; ++i) {
    if (m_smpObject[i].m_bUpdateDL != 0) UpdateObject(static_cast<int>(i));
  }
  // This comes last because the base class must see the slots and the rebuild request that
  // UpdateObject has just set.
  PrimSurfaceFrame::FillDisplayList();
}
