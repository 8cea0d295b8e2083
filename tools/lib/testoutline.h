#pragma once
// An outline shaped like the fish's, for tests, fuzz targets and
// benchmarks of the topography queries: two sweeping points and one foot
// point, walked with one counter (the contract of every body's outline,
// system/collision/outline.h).
#include <cstdint>

#include "system/collision/outline.h"

namespace tools {

class TwoPointOutline : public Outline {
 public:
  TwoPointOutline() = default;
  TwoPointOutline(const POINT3D& front, const POINT3D& back, const POINT3D& foot)
      : m_OutlinePoint{OutlinePoint(front, false), OutlinePoint(back, false)}, m_FootPoint(foot, true) {}

  void BeginIterator() override { m_nCounter = 0; }
  OutlinePoint* GetNextOutlinePoint() override {
    if (m_nCounter < 2) return &m_OutlinePoint[m_nCounter++];
    return nullptr;
  }
  OutlinePoint* GetNextFootOutlinePoint() override {
    if (m_nCounter <= 0) {
      ++m_nCounter;
      return &m_FootPoint;
    }
    return nullptr;
  }
  void SetGlobalPos(const POINT3D& center) override {
    m_CenterPos = center;
    m_OutlinePoint[0].SetGlobalPos(center, m_RotateMatrix);
    m_OutlinePoint[1].SetGlobalPos(center, m_RotateMatrix);
    m_FootPoint.SetGlobalPos(center, m_RotateMatrix);
  }
  void Pass() override {
    m_CenterPrePos = m_CenterPos;
    for (OutlinePoint* p : {&m_OutlinePoint[0], &m_OutlinePoint[1], &m_FootPoint}) {
      p->m_GlobalPrePos = p->m_GlobalPos;
    }
  }

  OutlinePoint m_OutlinePoint[2];
  OutlinePoint m_FootPoint;
  int32_t m_nCounter = 0;
};

}  // namespace tools
