#pragma once
// The collision shape of a moving body: points fixed to the body, each swept
// from where it stood at the previous step to where it stands now. The
// topography queries test each sweeping point's sweep against the lake bed's
// obstacle triangles and probe downward from the foot point; the topography
// set finds the pieces the sweeps touch.
//
// Outline holds the body's centre, previous centre and rotation; each body
// derives its own outline that owns its points as members (N sweeping points
// and one foot point) and keeps one counter for both walks:
//   BeginIterator()           counter = 0
//   GetNextOutlinePoint()     sweeping point [counter++] while counter < N,
//                             then null
//   GetNextFootOutlinePoint() the foot point (counter + 1) while counter <= 0,
//                             then null
// so a query calls BeginIterator() before each kind of walk: a sweeping walk
// leaves the counter past 0 and a foot walk after it yields nothing.
//   Pass()                    the present becomes the past: the previous
//                             centre and every point's previous position
//   SetGlobalPos(centre)      the centre, then every point from it and the
//                             rotation
// Per step: Pass(), then the rotation (SetAngle or the body's own), then
// SetGlobalPos(new centre). SetGlobalPos without a Pass keeps the previous
// positions, so the next sweep starts where the points stood a step earlier.
//
// A hit of an outline query carries the centre minus the point's current
// position as its offset: centre = crossing + offset.
#include "system/heap.h"
#include "system/type.h"

class OutlinePoint {
 public:
  // Offset and both world positions (0, 0, 0, 1), not a foot.
  OutlinePoint();
  // Both world positions (0, 0, 0, 1).
  OutlinePoint(const POINT3D& offset, bool foot);

  POINT3D GetGlobalPrePos() const { return m_GlobalPrePos; }
  POINT3D GetGlobalPos() const { return m_GlobalPos; }
  // m_GlobalPos x, y, z = center + offset.x·row 0 + offset.y·row 1 +
  // offset.z·row 2 of rot (row vectors; row 3 does not enter). The previous
  // position is not touched.
  void SetGlobalPos(const POINT3D& center, const float (*rot)[4]);

  POINT3D m_Offset;
  POINT3D m_GlobalPrePos;
  POINT3D m_GlobalPos;
  uint8_t m_IsFoot;
};

class Outline : public HeapObject {
 public:
  // Both centres (0, 0, 0, 1) and the identity rotation.
  Outline();
  virtual ~Outline() = default;
  Outline(const Outline&) = delete;
  Outline& operator=(const Outline&) = delete;

  virtual void BeginIterator() = 0;
  virtual OutlinePoint* GetNextOutlinePoint() = 0;
  virtual OutlinePoint* GetNextFootOutlinePoint() = 0;
  virtual void SetGlobalPos(const POINT3D& center) = 0;
  // The rotation of the angles x, y, z (radians) applied to the identity
  // with the vector library's rotation from angles (Vu0RotMatrix). The
  // points move at the next SetGlobalPos.
  virtual void SetAngle(const FANGLE& angle);
  virtual void Pass() = 0;

  POINT3D m_CenterPos;
  POINT3D m_CenterPrePos;
  alignas(16) float m_RotateMatrix[4][4];
};
