#pragma once
// Four mesh frames that differ from the plain one only in how the Update
// walk builds their world matrix (drawing, culling and the tree are the
// plain frame's). A × B below means A applied first.
//
// XZYMeshFrame: rotation about X, then Z, then Y.
// MatrixMeshFrame: the owner's whole matrix (SetMatrix), multiplied in
//   place by the parent's in the walk, so the owner sets it before every
//   walk that should place it; s, r and t are not used.
// RotMatrixMeshFrame: the owner's 3 × 3 rotation, scaled by s and moved to
//   t (r not used).
// BillBoardMeshFrame: turned parallel to the screen of its first camera;
//   under a parent only its position follows the parent.
#include "meshframe.h"

#define MESHFRAME_KIND_COMMON(Kind)                                                              \
 public:                                                                                          \
  Kind(Camera* lpCamera, PRIORITY priority);                                                      \
  ~Kind() override = default;                                                                     \
  static Kind* Create(Camera* lpCamera, MeshFrame* lpParent, PRIORITY priority, PRIPOS pos);      \
  void Update() override;                                                                         \
  void Update(Matrix* lpParent) override;                                                         \
  void DoUpdate(Matrix inherited) override;                                                       \
  MeshFrame* GetMeshFrame() override { return nullptr; }

class XZYMeshFrame : public MeshFrame {
  MESHFRAME_KIND_COMMON(XZYMeshFrame)
  XZYMeshFrame* GetXZYMeshFrame() override { return this; }
};

class MatrixMeshFrame : public MeshFrame {
  MESHFRAME_KIND_COMMON(MatrixMeshFrame)
  MatrixMeshFrame* GetMatrixMeshFrame() override { return this; }
  void SetMatrix(const Matrix* m) { m_mtx = *m; }
};

class RotMatrixMeshFrame : public MeshFrame {
  MESHFRAME_KIND_COMMON(RotMatrixMeshFrame)
  RotMatrixMeshFrame* GetRotMatrixMeshFrame() override { return this; }
  // The upper-left 3 × 3 only; the fourth row and column stay identity.
  void SetMatrix(const Matrix* m);
  Matrix GetRotMatrix() const;

  float m_fMatrix[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

 private:
  void Compose();
};

class BillBoardMeshFrame : public MeshFrame {
  MESHFRAME_KIND_COMMON(BillBoardMeshFrame)
  BillBoardMeshFrame* GetBillBoardMeshFrame() override { return this; }
  // Rows x, y, z (z pointing back toward the viewer) and (0, 0, 0, 1) for
  // the viewing direction of the frame's first camera. Identity without a
  // camera; a degenerate view (camera on its look point) looks along −z;
  // looking straight up or down takes world X as the side.
  void CreateBillBoardMatrix(Matrix* out) const;

  uint16_t m_nStatus = 7;

 private:
  // scale(s) × rotation(r) × billboard × translation(t).
  void ComposeLocal();
};

#undef MESHFRAME_KIND_COMMON
