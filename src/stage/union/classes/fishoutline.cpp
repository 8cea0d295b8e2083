/*
 * Carries fixed points of a fish's body into the world and hands them out one at a time. SetAngle
 * or SetRotMatrix stores the rotation that SetGlobalPos then applies, so a new rotation reaches
 * the points at the next SetGlobalPos. Pass saves the current places as the previous ones; run
 * after the move instead of before it, it would make both equal.
 */
#include "stage/union/classes/fishoutline.h"

#include <cstring>

#include "system/matrix.h"

FishOutline::FishOutline() : m_FootPoint(POINT3D(0, 0, 0, 1), true) {}

FishOutline* FishOutline::Create() { return new FishOutline(); }

void FishOutline::Destroy(FishOutline* lpOutline) { delete lpOutline; }

OutlinePoint* FishOutline::GetNextOutlinePoint() {
  if (m_nCounter < 2) return &m_OutlinePoint[m_nCounter++];
  return nullptr;
}

// Shares m_nCounter with the walk above, so BeginIterator has to come before either one.
OutlinePoint* FishOutline::GetNextFootOutlinePoint() {
  if (m_nCounter <= 0) {
    ++m_nCounter;
    return &m_FootPoint;
  }
  return nullptr;
}

void FishOutline::SetGlobalPos(const POINT3D& pos) {
  m_CenterPos = pos;
  for (OutlinePoint& p : m_OutlinePoint) p.SetGlobalPos(pos, m_RotateMatrix);
  m_FootPoint.SetGlobalPos(pos, m_RotateMatrix);
}

void FishOutline::SetAngle(const FANGLE& angle) {
  Matrix m;
  const float a[3] = {angle.x, angle.y, angle.z};
  m.CreateTransposedXYZMatrix(a);
  m.ExportElement(m_RotateMatrix);
}

void FishOutline::Pass() {
  m_CenterPrePos = m_CenterPos;
  for (OutlinePoint& p : m_OutlinePoint) p.m_GlobalPrePos = p.m_GlobalPos;
  m_FootPoint.m_GlobalPrePos = m_FootPoint.m_GlobalPos;
}

void FishOutline::SetRectangular(const POINT3D& FrontPoint, const POINT3D& BottomPoint, const POINT3D& FootPoint) {
  m_OutlinePoint[0] = OutlinePoint(FrontPoint, false);
  m_OutlinePoint[1] = OutlinePoint(BottomPoint, false);
  m_FootPoint = OutlinePoint(FootPoint, true);
}

void FishOutline::SetRotMatrix(const float (*RotationMatrix)[4]) {
  std::memcpy(m_RotateMatrix, RotationMatrix, sizeof m_RotateMatrix);
}
