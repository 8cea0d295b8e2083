#pragma once
// A textured sprite whose four corners carry their own colours, so it is
// shaded with a colour or alpha gradient over it. It always draws as a
// four-vertex Gouraud-shaded strip, rotated or not; everything else (texel
// rectangle, pivot, status bits, blend mode, pages) is that of a plain
// surface frame.
#include "system/surfaceframe.h"
#include "system/type.h"

class VertexColorSurfaceFrame : public SurfaceFrame {
 public:
  static constexpr uint64_t kPrimShadedStrip = 0x15C;

  static VertexColorSurfaceFrame* Create(Camera* lpCamera, SurfaceFrame* lpParentSurfaceFrame,
                                         PRIORITY priority, PRIPOS priPos);
  static bool Destroy(VertexColorSurfaceFrame* lpFrame) { return SurfaceFrame::Destroy(lpFrame); }

  VertexColorSurfaceFrame(Camera* lpCamera, PRIORITY priority);
  ~VertexColorSurfaceFrame() override = default;
  void FillDisplayList() override;
  void DoUpdateDL() override;

  // All four corners; no rebuild is asked for.
  void SetColorAll(const COLOR& color);

  // Top-left, top-right, bottom-left, bottom-right.
  COLOR m_acolor[4];
};
