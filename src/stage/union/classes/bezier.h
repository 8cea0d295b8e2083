#pragma once
// The cubic curve of the fishing line, in polynomial form
// p(t) = a t^3 + b t^2 + c t + d over four control points. The owner sets
// the points, then UpdateParamater recomputes the coefficients and the arc
// length (composite Simpson rule, ten intervals: a fixed cost per line per
// frame). Setting a point changes nothing until UpdateParamater.
#include "system/heap.h"
#include "system/type.h"

class Bezier : public HeapObject {
 public:
  enum CONTROL_POINT { START_POINT = 0, CONTROL_POINT1 = 1, CONTROL_POINT2 = 2, END_POINT = 3, CONTROL_POINT_MAX = 4 };

  static Bezier* Create();
  static void Destroy(Bezier* bezier);
  virtual ~Bezier() = default;

  // (p.x, p.y, p.z, 0).
  void SetPoint(CONTROL_POINT cp, const POINT3D& p);
  // v[0..3] unchanged.
  void SetPoint(CONTROL_POINT cp, const float* v);
  void UpdateParamater();
  void GetPoint(float* out, float t) const;
  // |p'(t)| over x, y, z.
  float GetLengthIntegral(float t) const;
  // Arc length from 0 to T.
  float GetLength(float T) const;

  const float* GetControlPoint(CONTROL_POINT cp) const { return m_avu0fvQ[cp]; }
  float GetAllLength() const { return m_fAllLength; }

 protected:
  Bezier();

 private:
  alignas(16) float m_avu0fvQ[CONTROL_POINT_MAX][4] = {};
  alignas(16) float m_vu0fvA[4] = {};
  alignas(16) float m_vu0fvB[4] = {};
  alignas(16) float m_vu0fvC[4] = {};
  alignas(16) float m_vu0fvD[4] = {};
  float m_fAllLength = 0.0f;
};
