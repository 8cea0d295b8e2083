#pragma once
// A camera's projection (ViewPort) and near clipping (ClipRegion). The
// rectangle and centre are given in the 640 x 448 authoring space and scaled
// to the screen mode when written out. Each Fill call recomputes its matrix
// and appends it to the display list as a VIF UNPACK block at the vector
// unit addresses the mesh programs read.
//
// ViewPortEx is a viewport whose rectangle and near distance can be
// changed after creation (requested with SetViewSize*/SetNearZ, applied by
// ResizeViewPort). See docs/cameras.md.
#include <cstdint>

#include "heap.h"
#include "matrix.h"
#include "type.h"

class ClipRegion;

class ViewPort : public HeapObject {
 public:
  // Field of view 44 degrees; the scissor corners truncated to 16 bits.
  ViewPort(float fProjCenterX, float fProjCenterY, float fLeftUpX, float fLeftUpY,
           float fRightDownX, float fRightDownY);
  virtual ~ViewPort() = default;
  ViewPort(const ViewPort&) = delete;
  ViewPort& operator=(const ViewPort&) = delete;

  static ViewPort* Create(float fProjCenterX, float fProjCenterY, float fLeftUpX, float fLeftUpY,
                          float fRightDownX, float fRightDownY);
  // Nothing for null; always true.
  static bool Destroy(ViewPort* lpViewPort);

  // The scissor rectangle scaled to the screen mode.
  void FillScissorDL();
  void CalculateScreenMatrix(ClipRegion* lpClipRegion);
  // Screen matrix at 0x2F7 and the tangent block at 0x3F7.
  void FillScreenMatrix(ClipRegion* lpClipRegion);
  // Canonical matrix at 0x3FB.
  void FillCanonicalMatrix(ClipRegion* lpClipRegion);
  // The canonical matrix (and m_projScale) alone, nothing appended: the
  // mesh frames' box test runs before the camera's set-up is sent and needs
  // this picture's projection, not the last one's.
  void CalculateCanonicalMatrix(ClipRegion* lpClipRegion);
  // Viewport matrix at 0x3E4.
  void FillViewPortMatrix();

  // The field-of-view setting of the scene players and camera operators:
  // m_fTanFovy = tan(f / 2), m_fScrDst = 0.5 × (m_nScaY1 − m_nScaY0) /
  // m_fTanFovy, m_fRadFovy = f. Refused (false, the old projection kept)
  // for a field of view outside (0, π) or not finite, one so small that the
  // screen distance overflows, and for a scissor of zero height.
  bool SetFovy(float fRadFovy);

  float m_fRadFovy;
  float m_fTanFovy;
  float m_fScrDst;
  Matrix m_scrMtx;
  Matrix m_canonicalMtx;
  Matrix m_viewPortMtx;
  float m_fProjCenterX;
  float m_fProjCenterY;
  uint16_t m_nScaX0, m_nScaY0, m_nScaX1, m_nScaY1;
  POINT3D m_projScale;

 private:
  // d = m_fScrDst × 448 / (m_nScaY1 − m_nScaY0): the screen distance for
  // the full 448-line height. A scissor of zero height (infinite d in the
  // original) gives 224 / m_fTanFovy instead, the value d has whenever the
  // screen distance is consistent with the field of view.
  float FullHeightDistance() const;
  float NearZ(const ClipRegion* lpClipRegion) const;
};

// A viewport whose rectangle, projection centre and near distance can be
// changed after creation: SetViewSize* and SetNearZ only record the request,
// ResizeViewPort applies it. The field of view and the screen distance stay
// as they are; the next field-of-view setting recomputes the screen distance
// from the new scissor height.
class ViewPortEx : public ViewPort {
 public:
  // The base as ViewPort(320, 224, 0, 0, 639, 447) (field of view, tangent
  // and screen distance of the full 447-line rectangle), the request
  // (0, 0)–(639, 447) with near −1.0, then the projection centre and the
  // scissor overwritten from the arguments (the screen distance is not
  // recomputed).
  ViewPortEx(const ClipRegion* lpCR, float fProjCenterX, float fProjCenterY, float fLeftUpX,
             float fLeftUpY, float fRightDownX, float fRightDownY);
  ~ViewPortEx() override = default;

  static ViewPortEx* Create(const ClipRegion* lpCR, float fProjCenterX, float fProjCenterY,
                            float fLeftUpX, float fLeftUpY, float fRightDownX, float fRightDownY);
  // Through ViewPort::Destroy; true.
  static bool Destroy(ViewPortEx* lpViewPort);

  void SetNearZ(float fNearZ) { m_fNearZ = fNearZ; }
  // (nX, nY)–(nX + nW, nY + nH): the right and bottom edges one past the
  // last pixel, as the original.
  void SetViewSizeWH(int nX, int nY, int nW, int nH);
  void SetViewSizeXY(int nX0, int nY0, int nX1, int nY1);
  // The clip region's near distance = m_fNearZ (skipped without a clip
  // region); centre = 320 + (X0 + 0.5 × (X1 − X0) − 319.5) and 224 + (Y0 +
  // 0.5 × (Y1 − Y0) − 223.5), the differences in integers; scissor = the
  // request truncated to unsigned 16 bits.
  void ResizeViewPort();

  // Not owned. The original holds it const and writes its near distance
  // through it; here the write goes through a const_cast of the same object.
  const ClipRegion* m_lpClipRegion;
  int m_nX0, m_nY0, m_nX1, m_nY1;
  float m_fNearZ;
};

class ClipRegion : public HeapObject {
 public:
  explicit ClipRegion(float fNearZ) : m_fNearZ(fNearZ) {}
  virtual ~ClipRegion() = default;
  ClipRegion(const ClipRegion&) = delete;
  ClipRegion& operator=(const ClipRegion&) = delete;

  static ClipRegion* Create(float fNearZ) { return new ClipRegion(fNearZ); }
  // True, also for null.
  static bool Destroy(ClipRegion* lpClipRegion);

  // The clipping block at 0x3EF for the viewport's centre.
  void FillClipRegionDL(ViewPort* lpViewPort);

  float m_fNearZ;
};
