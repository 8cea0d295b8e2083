/*
 * Evaluates a cubic Bezier curve through cached polynomial coefficients. GetPoint and both length
 * methods read only those coefficients, never the control points, while GetControlPoint shows a
 * new point at once.
 */
#include "stage/union/classes/bezier.h"

#include <cmath>

Bezier* Bezier::Create() { return new Bezier(); }

void Bezier::Destroy(Bezier* bezier) { delete bezier; }

Bezier::Bezier() { UpdateParamater(); }

void Bezier::SetPoint(CONTROL_POINT cp, const POINT3D& p) {
  if (cp < START_POINT || cp >= CONTROL_POINT_MAX) return;
  m_avu0fvQ[cp][0] = p.x;
  m_avu0fvQ[cp][1] = p.y;
  m_avu0fvQ[cp][2] = p.z;
  m_avu0fvQ[cp][3] = 0.0f;
}

void Bezier::SetPoint(CONTROL_POINT cp, const float* v) {
  if (cp < START_POINT || cp >= CONTROL_POINT_MAX || v == nullptr) return;
  for (int i = 0; i < 4; ++i) m_avu0fvQ[cp][i] = v[i];
}

void Bezier::UpdateParamater() {
  const float(&q)[4][4] = m_avu0fvQ;
  for (int i = 0; i < 4; ++i) {
    // The factors 3 and 6 scale x, y, z only; w takes the plain sums.
    const float k3 = i < 3 ? 3.0f : 1.0f, k6 = i < 3 ? 6.0f : 1.0f;
    // With x at 0, 1, 2, 3 this gives a = 0, b = 0, c = 3, d = 0, so x(t) = 3t.
    m_vu0fvA[i] = q[3][i] - q[0][i] + k3 * (q[1][i] - q[2][i]);
    m_vu0fvB[i] = k3 * (q[0][i] + q[2][i]) - k6 * q[1][i];
    m_vu0fvC[i] = k3 * (q[1][i] - q[0][i]);
    m_vu0fvD[i] = q[0][i];
  }
  // Must come last, as the length is integrated from the coefficients just set.
  m_fAllLength = GetLength(1.0f);
}

void Bezier::GetPoint(float* out, float t) const {
  const float t2 = t * t, t3 = t2 * t;
  for (int i = 0; i < 3; ++i) out[i] = m_vu0fvA[i] * t3 + m_vu0fvB[i] * t2 + m_vu0fvC[i] * t + m_vu0fvD[i];
  // The w result does not depend on t; it is 0 when all points were set from POINT3D.
  out[3] = m_vu0fvA[3] + m_vu0fvB[3] + m_vu0fvC[3] + m_vu0fvD[3];
}

float Bezier::GetLengthIntegral(float t) const {
  float s = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const float d = 3.0f * m_vu0fvA[i] * t * t + 2.0f * m_vu0fvB[i] * t + m_vu0fvC[i];
    s += d * d;
  }
  return std::sqrt(s);
}

float Bezier::GetLength(float T) const {
  const float h = T / 10.0f;
  float sum = GetLengthIntegral(0.0f) + GetLengthIntegral(T);
  // Inner samples weigh 4 and 2 in turn, the two ends 1. A constant speed of 3 up to T = 1 sums to
  // 90, and 0.1 / 3 * 90 = 3.
  for (int k = 1; k < 10; ++k) sum += (k % 2 == 1 ? 4.0f : 2.0f) * GetLengthIntegral(h * static_cast<float>(k));
  return h / 3.0f * sum;
}
