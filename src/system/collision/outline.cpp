/*
 * Places a body's outline points in the world from its centre and rotation matrix, and builds that
 * matrix from angles.
 */
#include "system/collision/outline.h"

#include "system/matrix.h"

OutlinePoint::OutlinePoint() : m_IsFoot(0) {}

OutlinePoint::OutlinePoint(const POINT3D& offset, bool foot) : m_Offset(offset), m_IsFoot(foot ? 1 : 0) {}

void OutlinePoint::SetGlobalPos(const POINT3D& center, const float (*rot)[4]) {
  const float ox = m_Offset.x;
  const float oy = m_Offset.y;
  const float oz = m_Offset.z;
  // An offset of (1, 0, 0) with row 0 = (0, 0, -1) and centre (5, 0, 0) lands at (5, 0, -1).
  m_GlobalPos.x = center.x + (ox * rot[0][0] + oy * rot[1][0] + oz * rot[2][0]);
  m_GlobalPos.y = center.y + (ox * rot[0][1] + oy * rot[1][1] + oz * rot[2][1]);
  m_GlobalPos.z = center.z + (ox * rot[0][2] + oy * rot[1][2] + oz * rot[2][2]);
}

Outline::Outline() { Vu0UnitMatrix(m_RotateMatrix); }

void Outline::SetAngle(const FANGLE& angle) {
  const float rot[3] = {angle.x, angle.y, angle.z};
  // Starting from a fresh identity makes the angles absolute; repeated calls do not accumulate.
  float unit[4][4];
  Vu0UnitMatrix(unit);
  Vu0RotMatrix(m_RotateMatrix, unit, rot);
}
