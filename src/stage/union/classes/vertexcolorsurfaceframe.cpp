/*
 * Draws a textured sprite whose four corners each have their own colour. Create makes the frame
 * and attaches it to its parent; the constructor sets the corners to 128, which leaves the frame's
 * own colour as it is. DoUpdateDL then combines the texel rectangle, transform and corner colours
 * into one packet written through the scratchpad.
 */
#include "stage/union/classes/vertexcolorsurfaceframe.h"

#include "system/dlbuffer.h"
#include "system/dlptr.h"
#include "system/graphsetting.h"
#include "system/mathlib.h"
#include "system/scratchpad.h"
#include "system/textureimage.h"

VertexColorSurfaceFrame* VertexColorSurfaceFrame::Create(Camera* lpCamera,
                                                         SurfaceFrame* lpParentSurfaceFrame,
                                                         PRIORITY priority, PRIPOS priPos) {
  auto* frame = new VertexColorSurfaceFrame(lpCamera, priority);
  Attach(frame, lpParentSurfaceFrame, priPos);
  return frame;
}

VertexColorSurfaceFrame::VertexColorSurfaceFrame(Camera* lpCamera, PRIORITY priority)
    : SurfaceFrame(lpCamera, priority, kDLSize) {
  SetColorAll(COLOR(128, 128, 128, 128));
}

void VertexColorSurfaceFrame::FillDisplayList() { SurfaceFrame::FillDisplayList(); }

void VertexColorSurfaceFrame::SetColorAll(const COLOR& color) {
  for (COLOR& c : m_acolor) c = color;
}

void VertexColorSurfaceFrame::DoUpdateDL() {
  TextureImage* image = GetSurfaceImage();
  // Without an image or a display list buffer nothing is written.
  if (image == nullptr || GetDLBuffer() == nullptr) return;
  const TexelRect rect = MakeTexelRect(u0, v0, u1, v1, m_nStatus, image);
  const uint32_t depth = DepthValue(t.z);

  // One transform for the four corners: scale, rotation, layout scale and
  // the move to the screen centre, in 12.4 fixed point.
  const int width = systemMetrics.m_nMetrics[SystemMetrics::kWidth];
  const int height = systemMetrics.m_nMetrics[SystemMetrics::kHeight];
  const float xScale = static_cast<float>(width) / 640.0f;
  const float yScale = static_cast<float>(height) / 448.0f;
  const uint32_t index = RotationIndex(r.z);
  const float c = LutCos(index), sn = LutSin(index);
  const float m00 = xScale * s.x * c, m01 = yScale * s.x * sn;
  const float m10 = -xScale * s.y * sn, m11 = yScale * s.y * c;
  // The screen centre sits at 2048 in GS coordinates. At 640 wide with t.x 0 this is 16 * (2048 -
  // 320) = 27648.
  const float m30 = 16.0f * (xScale * t.x + static_cast<float>(2048 - width / 2));
  const float m31 = 16.0f * (yScale * t.y + static_cast<float>(2048 - height / 2));

  // Offsets are measured from the pivot, so scale and rotation turn about it. They already hold
  // the factor 16: a width of 32 with pivot 8 runs from -128 to 384.
  const float left = -m_center.x * 16.0f, right = (rect.w - m_center.x) * 16.0f;
  const float top = -m_center.y * 16.0f, bottom = (rect.h - m_center.y) * 16.0f;
  // Corners go top left, top right, bottom left, bottom right, the order a strip needs for two
  // triangles sharing a diagonal; m_acolor follows it too.
  const float ox[4] = {left, right, left, right};
  const float oy[4] = {top, top, bottom, bottom};
  const uint32_t us[4] = {rect.u0, rect.u1, rect.u0, rect.u1};
  const uint32_t vs[4] = {rect.v0, rect.v0, rect.v1, rect.v1};

  // Each corner's colour scaled by the frame's, truncated; held within a
  // byte so a product above 255 never spills into the next channel.
  auto scaled = [](uint8_t corner, uint8_t frame) {
    // 128 counts as 1.0: corner 200 with frame 64 gives 100, while 255 with 255 gives 508 and is
    // held at 255.
    const float v = static_cast<float>(corner) * (static_cast<float>(frame) / 128.0f);
    return Channel(static_cast<int>(v));
  };

  ScratchPad* spr = GetSPR();
  spr->Open();
  DLPtr p(spr->GetCurrentPtr(), spr->GetPageBytes());
  BeginSpritePacket(p, image, kPrimShadedStrip);
  for (int k = 0; k < 4; ++k) {
    const COLOR& a = m_acolor[k];
    const uint64_t rgbaq = scaled(a.r, m_color.r) | (scaled(a.g, m_color.g) << 8) |
                           (scaled(a.b, m_color.b) << 16) | (scaled(a.a, m_color.a) << 24);
    const float x = ((ox[k] * m00 + oy[k] * m10) + 0.0f) + m30;
    const float y = ((ox[k] * m01 + oy[k] * m11) + 0.0f) + m31;
    // Colour and texel come before the position, because the position write completes the vertex
    // on the GS.
    p.Add64(rgbaq);
    p.Add64(platform::gs::reg::Uv(us[k], vs[k]));
    p.Add64(platform::gs::reg::Xyz(FixedCoord(x), FixedCoord(y), depth));
  }
  EndSpritePacket(p);
}
