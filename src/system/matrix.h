#pragma once
// The 4×4 float transform of the whole program.
//
// Convention (every user relies on it): points and directions are ROW
// vectors multiplied on the left, p' = p · M, p'[j] = Σi p[i] · m_element[i][j].
// Rows 0..2 are the images of the x, y and z axes, row 3 holds the
// translation (m30, m31, m32) and m33. In a product A · B, A is applied first.
// Angles are radians; a rotation triple is (pitch about X, yaw about Y, roll
// about Z).
//
// The "ByVu0" operations were vector-unit fast paths; here they compute the
// same numbers on the CPU. Every operation evaluates its float expressions in
// a fixed order, so results are the same in every build.
#include "system/type.h"

struct MatrixElements {
  float m00, m01, m02, m03;
  float m10, m11, m12, m13;
  float m20, m21, m22, m23;
  float m30, m31, m32, m33;
};

class Matrix {
 public:
  // Identity.
  Matrix();
  Matrix(const Matrix& other);
  Matrix& operator=(const Matrix& other);
  virtual ~Matrix();

  void InitMatrix();
  float (*GetElement())[4] { return m_element; }
  const float (*GetElement() const)[4] { return m_element; }
  void ImportElement(const float (*lpMtx)[4]);
  void ExportElement(float (*lpMtx)[4]) const;
  void DuplicateMatrix(const Matrix* lpMtx);
  void TransposeMatrix();

  // Builders overwrite the whole matrix.
  // Diagonal (v[0], v[1], v[2], 1); a fourth float of v is not read.
  void CreateScaleMatrix(const float* v);
  // Identity with row 3 = (v[0], v[1], v[2], 1).
  void CreateTransposedTranslateMatrix(const float* v);
  // Single-axis rotations for row vectors. The angle is wrapped by CorrectRot
  // before its sine and cosine are taken.
  void CreateTransposedPitchMatrix(float fPitchRad);
  void CreateTransposedYawMatrix(float fYawRad);
  void CreateTransposedRollMatrix(float fRollRad);
  // The transposes of the three above.
  void CreatePitchMatrix(float fPitchRad);
  void CreateYawMatrix(float fYawRad);
  void CreateRollMatrix(float fRollRad);
  // Pitch · Yaw · Roll and Pitch · Roll · Yaw of the raw angles.
  void CreateTransposedXYZMatrix(const float* rot);
  void CreateTransposedXZYMatrix(const float* rot);
  void CreateXYZMatrix(const float* rot);
  // Scale, then rotate (X, Y, Z or X, Z, Y), then translate.
  void CreateTransposedSXYZTMatrix(const float* scale, const float* rot, const float* trans);
  void CreateTransposedSXZYTMatrix(const float* scale, const float* rot, const float* trans);

  // Canonical view coordinates to the graphics chip's screen space, for a
  // view whose corners (LU, RD) and projection centre are given in the
  // 640×448 layout space, on the current screen mode: width, height and
  // depth-buffer bits from systemMetrics. Canonical depth 0
  // maps to 0.95 of the depth range, 1 to 1.
  void CreateViewPortMatrix(float fProjCenterX, float fProjCenterY, float fLUX, float fLUY, float fRDX,
                            float fRDY);
  // Canonical · viewport, on the current screen mode.
  void CreateScreenMatrix(float fScrDist, float fProjCenterX, float fProjCenterY, float fNearZ, float fLUX,
                          float fLUY, float fRDX, float fRDY, const POINT3D* lpScale);
  // The same two for an explicit screen size and depth-buffer bits (tests).
  void CreateViewPortMatrix(float fProjCenterX, float fProjCenterY, float fLUX, float fLUY, float fRDX,
                            float fRDY, int nScreenWidth, int nScreenHeight, int nZBits);
  // The perspective mapping into the canonical volume; lpScale (may be
  // null) is applied before it.
  void CreateCanonicalMatrix(float fScrDist, float fNearZ, float fLUX, float fLUY, float fRDX, float fRDY,
                             const POINT3D* lpScale);
  void CreateScreenMatrix(float fScrDist, float fProjCenterX, float fProjCenterY, float fNearZ, float fLUX,
                          float fLUY, float fRDX, float fRDY, const POINT3D* lpScale, int nScreenWidth,
                          int nScreenHeight, int nZBits);

  // this = B · this (B applied first).
  void MulMatrixMatrix(const Matrix* B);
  // this = this · B (this applied first).
  void MulMatrixFromRight(const Matrix* B);
  // v = v · M over four components, in place.
  void MulMatrixVect(float* v) const;
  void MulMatrixVectByVu0(float* v) const;
  // v = M · v (the transpose's transform), in place.
  void MulVectMatrix(float* v) const;

  // General inverse in place by Gauss-Jordan elimination down the diagonal.
  // Rows are exchanged only when a pivot is 0 or not finite, so a matrix
  // whose pivots stay usable gets exactly the plain elimination. A singular
  // matrix is left unchanged and false is returned.
  bool InverseMatrix();
  // Inverse of a rigid transform (orthonormal rotation plus translation)
  // only: transpose the rotation and rotate the negated translation. Scale
  // or shear gives a wrong result.
  void InverseMatrixByVu0();
  // Splits a scale · XYZ rotation · translation matrix. It normalises the
  // rotation rows in place, except rows shorter than 1, which keep their
  // values. The angles come from the table trigonometry, in [0, 2π).
  void ExtractMatrix(float* scale, float* rot, float* trans);
  // If above 2π subtract 2π once; then fold into [−π, π] by one more step.
  static void CorrectRot(float* lpfRot);

  union {
    alignas(16) float m_element[4][4];
    MatrixElements m;
  };

 private:
  void SetIdentity();
  // out = a · b; out may not alias a or b.
  static void Product(const float (*a)[4], const float (*b)[4], float (*out)[4]);
};

// The vector library's rotation from angles, as the collision outline takes
// its orientation: out = in · Rz(rot[2]) · Ry(rot[1]) · Rx(rot[0]) over the
// four rows, where Rx, Ry and Rz are the single-axis rotations of
// CreateTransposedPitchMatrix, ...YawMatrix and ...RollMatrix of the raw
// (unwrapped) angles in radians. The angles are read in the order x, y, z,
// and the turns are put together Z first: a row vector v becomes
// v · in, then turned about Z, then about Y, then about X. With the
// identity for `in` (Vu0UnitMatrix) this is the rotation matrix of the
// angles; a zero angle triple leaves `in` as it was. out may be in.
void Vu0UnitMatrix(float (*out)[4]);
void Vu0RotMatrix(float (*out)[4], const float (*in)[4], const float* rot);
