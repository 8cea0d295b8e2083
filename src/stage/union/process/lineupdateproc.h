#pragma once
// The fishing scene's line simulation, as far as this system writes into
// it. The lure, the rod and the fish hold a pointer to it (given by the
// scene) and write the line's ends into these members during their own
// steps; none of them calls it or reads anything back. How the scene lays
// the visible line out from them is the scene's.
//
// Points are Vectors: a POINT3D with w = 1 and the weight 1.
#include "stage/union/classes/line.h"
#include "system/heap.h"
#include "system/mathlib.h"
#include "system/templatelib/auto_shared_ptr.h"

class LineUpdateProc : public HeapObject {
 public:
  LineUpdateProc() = default;
  LineUpdateProc(const LineUpdateProc&) = delete;
  LineUpdateProc& operator=(const LineUpdateProc&) = delete;

  Vector m_vLurePos;  // far end of the main line (lure, sinker or fish)
  Vector m_vRodPos;   // rod-tip end of the main line
  // The short line between sinker, beads or swivel and the lure.
  float m_fCastingLine1 = 0.0f;
  Vector m_vLine1PosStart;
  Vector m_vLine1PosEnd;
  // Two further lines; a full lure change puts their ends at the origin.
  Vector m_vLine2PosStart;
  Vector m_vLine2PosEnd;
  Vector m_vLine3PosStart;
  Vector m_vLine3PosEnd;
  // The drawn lines, owned; the rod hides them with Enable(false).
  orvane::auto_shared_ptr<Line> m_smpLine;
  orvane::auto_shared_ptr<Line> m_smpLine1;
  orvane::auto_shared_ptr<Line> m_smpLine2;
  orvane::auto_shared_ptr<Line> m_smpLine3;
};
