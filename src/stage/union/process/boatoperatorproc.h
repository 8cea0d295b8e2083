#pragma once
// The angler's boat as the fish minds see it: only its position, which the
// fishing scene (or a test) sets each frame. Fish deep under it keep away.
#include "system/type.h"

class BoatOperatorProc {
 public:
  void SetBoatPos(const POINT3D& pos) { m_BoatPos = pos; }
  POINT3D GetBoatPos() const { return m_BoatPos; }

 private:
  POINT3D m_BoatPos;
};
