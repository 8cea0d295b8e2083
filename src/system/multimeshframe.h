#pragma once
// Up to 96 meshes in one tree node, each with its own scale, rotation and
// position inside the frame: ground pieces, rain grains, the pieces of
// key-framed mesh scenes. The frame itself is entered without a test
// (m_bWorldCull 0); with m_bBoundingBox set each piece is culled by its
// mesh's box where it is drawn. Each drawn piece sends its own model-view
// and inverse scale (the pieces may be scaled; a stale inverse scale of
// another frame would light them wrongly), the frame's joint matrices, its
// material state and its geometry.
//
// Slot indices past 95 are refused: setters return null or false and
// change nothing, getters return null.
#include "meshframe.h"
#include "type.h"

class MultiMeshFrame : public MeshFrame {
 public:
  static constexpr unsigned int kNumSlots = 96;

  MultiMeshFrame(Camera* lpCamera, PRIORITY priority, bool bBoundingBox);
  ~MultiMeshFrame() override = default;
  static MultiMeshFrame* Create(Camera* lpCamera, MeshFrame* lpParent, PRIORITY priority, PRIPOS pos,
                                bool bBoundingBox);

  void FillDisplayList() override;
  MeshFrame* GetMeshFrame() override { return nullptr; }
  MultiMeshFrame* GetMultiMeshFrame() override { return this; }

  // The mesh the slot held before.
  Mesh* SetMesh(unsigned int i, Mesh* lpMesh);
  Mesh* ResetMesh(unsigned int i) { return SetMesh(i, nullptr); }
  Mesh* GetMesh(unsigned int i) const { return i < kNumSlots ? m_lpMeshArray[i] : nullptr; }
  bool EnableMesh(unsigned int i, bool bEnable);
  bool IsEnableMesh(unsigned int i) const { return i < kNumSlots && m_bEnable[i] != 0; }
  bool SetMeshPosition(unsigned int i, const POINT3D* p);
  bool SetMeshScale(unsigned int i, const POINT3D* s);
  bool SetMeshRotation(unsigned int i, const FANGLE* r);
  POINT3D* GetMeshPosition(unsigned int i) { return i < kNumSlots ? &m_posArray[i] : nullptr; }
  FANGLE* GetMeshRotation(unsigned int i) { return i < kNumSlots ? &m_rotArray[i] : nullptr; }
  // Piece i's local matrix (scale, rotation, position).
  void PieceMatrix(unsigned int i, Matrix* out) const;
  // True without box culling; else the mesh's box through L × world ×
  // camera × canonical passes the five-plane test.
  bool IsBoundingBoxInside(Mesh* lpMesh, Camera* lpCamera, const Matrix* L) const;

  uint8_t m_bBoundingBox;
  uint8_t m_bEnable[kNumSlots];
  Mesh* m_lpMeshArray[kNumSlots] = {};
  POINT3D m_scaleArray[kNumSlots];
  POINT3D m_posArray[kNumSlots];
  FANGLE m_rotArray[kNumSlots];
};
