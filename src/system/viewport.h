#pragma once
// A camera's projection (ViewPort) and near clipping (ClipRegion). The
// rectangle and centre are given in the 640 x 448 authoring space and scaled
// to the screen mode when written out. Each Fill call recomputes its matrix
// and appends it to the display list as a VIF UNPACK block at the vector
// unit addresses the mesh programs read.
//
// What exists so far is what the engine core's drawing step calls; the
// resizable viewport (ViewPortEx) comes with the scene-graph work.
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
  // Viewport matrix at 0x3E4.
  void FillViewPortMatrix();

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
  // The screen distance for the full 448-line height (infinite for an
  // empty scissor height, which callers never make).
  float FullHeightDistance() const;
  float NearZ(const ClipRegion* lpClipRegion) const;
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
