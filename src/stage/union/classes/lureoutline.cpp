/*
 * Holds the lure's front, back and foot points and turns them into world positions. SetAngle or
 * SetRotMatrix stores the rotation, SetGlobalPos applies it around the new centre, and Pass saves
 * the result as the previous position.
 */
#include "stage/union/classes/lureoutline.h"

#include <new>

#include "system/matrix.h"

LureOutline* LureOutline::Create() { return new (std::nothrow) LureOutline(); }

bool LureOutline::Destroy(LureOutline* lpOutline) {
  delete lpOutline;
  return true;
}

void LureOutline::SetRectangular(const POINT3D& front, const POINT3D& back, const POINT3D& foot) {
  m_OutlinePoint[0] = OutlinePoint(front, false);
  m_OutlinePoint[1] = OutlinePoint(back, false);
  m_FootPoint = OutlinePoint(foot, true);
}

OutlinePoint* LureOutline::GetNextOutlinePoint() {
  if (m_nCounter < 2) return &m_OutlinePoint[m_nCounter++];
  return nullptr;
}

OutlinePoint* LureOutline::GetNextFootOutlinePoint() {
  if (m_nCounter <= 0) {
    ++m_nCounter;
    return &m_FootPoint;
  }
  return nullptr;
}

void LureOutline::SetGlobalPos(const POINT3D& center) {
  m_CenterPos = center;
  m_OutlinePoint[0].SetGlobalPos(center, m_RotateMatrix);
  m_OutlinePoint[1].SetGlobalPos(center, m_RotateMatrix);
  m_FootPoint.SetGlobalPos(center, m_RotateMatrix);
}

void LureOutline::SetAngle(const FANGLE& angle) {
  const float rot[3] = {angle.x, angle.y, angle.z};
  Matrix m;
  m.CreateTransposedXZYMatrix(rot);
  // Only the stored matrix changes here; the world positions keep the old rotation until the next
  // SetGlobalPos.
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) m_RotateMatrix[i][j] = m.m_element[i][j];
  }
}

void LureOutline::Pass() {
  // Call this before the frame's SetGlobalPos: afterwards, previous and current positions would be
  // equal and the movement between them lost.
  m_CenterPrePos = m_CenterPos;
  m_OutlinePoint[0].m_GlobalPrePos = m_OutlinePoint[0].m_GlobalPos;
  m_OutlinePoint[1].m_GlobalPrePos = m_OutlinePoint[1].m_GlobalPos;
  m_FootPoint.m_GlobalPrePos = m_FootPoint.m_GlobalPos;
}

void LureOutline::SetRotMatrix(const float (*m)[4]) {
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) m_RotateMatrix[i][j] = m[i][j];
  }
}
