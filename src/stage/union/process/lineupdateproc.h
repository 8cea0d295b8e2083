#pragma once
// The fishing scene's line process, as far as the lure writes into it: the
// end of the main line and the two ends and length of the leader between
// lure and sinker. The scene lays the visible line out from them; the rest
// of its record is the scene's.
#include "system/heap.h"
#include "system/mathlib.h"

class LineUpdateProc : public HeapObject {
 public:
  Vector m_vLurePos;        // end of the main line
  Vector m_vLine1PosStart;  // leader start
  Vector m_vLine1PosEnd;    // leader end
  float m_fCastingLine1 = 0.0f;  // leader length
};
