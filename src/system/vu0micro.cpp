/*
 * Computes the water-surface normal directly in C++ and keeps a load state that Normal4OP does not
 * read, so its result is the same whether or not LoadNormal4OP has run.
 */
#include "vu0micro.h"

#include <cmath>

unsigned char Vu0Micro::m_nLoadType = Vu0Micro::kLoadNone;
int Vu0Micro::m_pDmaChanVif0 = -1;

void Vu0Micro::Init() {
  m_nLoadType = kLoadNone;
  m_pDmaChanVif0 = 0;
}

void Vu0Micro::Exit() {
  m_nLoadType = kLoadNone;
  m_pDmaChanVif0 = -1;
}

void Vu0Micro::LoadMicroCode(unsigned int* packet) { (void)packet; }

void Vu0Micro::LoadNormal4OP() {
  m_nLoadType = kLoadNormal4OP;
  LoadMicroCode(nullptr);
}

namespace {
// Works in double, so products of large floats do not overflow before the division by the length.
void AddCross(double* s, const float* a, const float* b) {
  s[0] += static_cast<double>(a[1]) * b[2] - static_cast<double>(a[2]) * b[1];
  s[1] += static_cast<double>(a[2]) * b[0] - static_cast<double>(a[0]) * b[2];
  s[2] += static_cast<double>(a[0]) * b[1] - static_cast<double>(a[1]) * b[0];
}
}  // namespace

void Vu0Micro::Normal4OP(float* n, float* v00, float* v01, float* v10, float* v11, float* v20,
                         float* v21, float* v30, float* v31) {
  double s[3] = {0.0, 0.0, 0.0};
  AddCross(s, v00, v01);
  AddCross(s, v10, v11);
  AddCross(s, v20, v21);
  AddCross(s, v30, v31);
  const double len = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
  // The negated test also catches NaN; a zero, infinite or NaN length cannot be divided by, so the
  // normal becomes (0, 0, 0).
  if (!(len > 0.0) || !std::isfinite(len)) {
    n[0] = n[1] = n[2] = 0.0f;
    return;
  }
  n[0] = static_cast<float>(s[0] / len);
  n[1] = static_cast<float>(s[1] / len);
  n[2] = static_cast<float>(s[2] / len);
}
