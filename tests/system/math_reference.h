/*
 * Builds expected 4x4 matrices in double precision and compares the float Matrix under test with
 * them. Everything is for row vectors, indexed [row][column] with the translation in row 3, so
 * Mul(a, b) applies a first and then b. Of() widens a Matrix, ToMatrix() narrows a result back to
 * float, and ExpectNear() does the comparison. The functions share no state and return new values.
 */
#pragma once
// Double-precision reference maths for the matrix and quaternion tests,
// written straight from the textbook definitions.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "system/matrix.h"

namespace mathref {

using M4 = std::array<std::array<double, 4>, 4>;

inline M4 Identity() {
  M4 r{};
  for (int i = 0; i < 4; ++i) r[i][i] = 1.0;
  return r;
}

inline M4 Mul(const M4& a, const M4& b) {
  // The braces zero the sums that the loop adds to.
  M4 r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r[i][j] += a[i][k] * b[k][j];
  return r;
}

inline M4 Transposed(const M4& a) {
  M4 r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r[i][j] = a[j][i];
  return r;
}

inline M4 Of(const Matrix& m) {
  M4 r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r[i][j] = m.m_element[i][j];
  return r;
}

inline Matrix ToMatrix(const M4& a) {
  Matrix m;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m.m_element[i][j] = static_cast<float>(a[i][j]);
  return m;
}

// Row-vector rotations: p' = p · R.
inline M4 RotX(double a) {
  // Row 1 is the image of the y axis: a quarter turn sends +y to +z.
  M4 r = Identity();
  r[1][1] = std::cos(a);
  r[1][2] = std::sin(a);
  r[2][1] = -std::sin(a);
  r[2][2] = std::cos(a);
  return r;
}
inline M4 RotY(double a) {
  // The minus sign sits in the upper row here, unlike RotX and RotZ, so a quarter turn sends +z to
  // +x.
  M4 r = Identity();
  r[0][0] = std::cos(a);
  r[0][2] = -std::sin(a);
  r[2][0] = std::sin(a);
  r[2][2] = std::cos(a);
  return r;
}
inline M4 RotZ(double a) {
  M4 r = Identity();
  r[0][0] = std::cos(a);
  r[0][1] = std::sin(a);
  r[1][0] = -std::sin(a);
  r[1][1] = std::cos(a);
  return r;
}
inline M4 Scale(double x, double y, double z) {
  M4 r = Identity();
  r[0][0] = x;
  r[1][1] = y;
  r[2][2] = z;
  return r;
}
inline M4 Translate(double x, double y, double z) {
  M4 r = Identity();
  r[3][0] = x;
  r[3][1] = y;
  r[3][2] = z;
  return r;
}

// Inverse by the adjugate: independent of any elimination order.
inline double Det3(const M4& a, int r0, int r1, int r2, int c0, int c1, int c2) {
  return a[r0][c0] * (a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1]) -
         a[r0][c1] * (a[r1][c0] * a[r2][c2] - a[r1][c2] * a[r2][c0]) +
         a[r0][c2] * (a[r1][c0] * a[r2][c1] - a[r1][c1] * a[r2][c0]);
}
inline M4 Inverse(const M4& a) {
  M4 cof{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      int rows[3], cols[3];
      // Collects the three other rows in ascending order, which the cofactor sign relies on: i = 1
      // gives 0, 2, 3.
      for (int k = 0, n = 0; k < 4; ++k)
        if (k != i) rows[n++] = k;
      for (int k = 0, n = 0; k < 4; ++k)
        if (k != j) cols[n++] = k;
      const double minor = Det3(a, rows[0], rows[1], rows[2], cols[0], cols[1], cols[2]);
      cof[i][j] = ((i + j) % 2 == 0 ? 1.0 : -1.0) * minor;
    }
  }
  // Expansion along row 0 reuses the cofactors. A singular matrix gives det = 0 and non-finite
  // entries, so pass invertible ones.
  double det = 0.0;
  for (int j = 0; j < 4; ++j) det += a[0][j] * cof[0][j];
  M4 r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r[i][j] = cof[j][i] / det;
  return r;
}

// The tolerance is absolute for every element, so large translations may need a wider one.
inline void ExpectNear(const Matrix& m, const M4& expected, double tolerance, const char* what = "") {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      EXPECT_NEAR(m.m_element[i][j], expected[i][j], tolerance) << what << " element [" << i << "][" << j << "]";
}

}  // namespace mathref
