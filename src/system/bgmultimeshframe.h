#pragma once
// A set of background meshes sharing the frame's own matrix (the lake
// ground and scenery). The frame's matrices are sent once; each piece is
// culled by its mesh's box against the viewing camera (always on), and a
// piece's material state is appended only when it differs from the last one
// appended in the same draw, so the owner orders pieces by material. Each
// draw publishes the camera's x and z for the lake-bottom fog.
//
// The box-test matrix stays a local of the draw (nothing is kept on the
// scratchpad). Slot indices at or past the count are refused.
#include "meshframe.h"

class BGMultiMeshFrame : public MeshFrame {
 public:
  BGMultiMeshFrame(unsigned int nCount, Camera* lpCamera, PRIORITY priority);
  ~BGMultiMeshFrame() override;
  static BGMultiMeshFrame* Create(unsigned int nCount, Camera* lpCamera, MeshFrame* lpParent,
                                  PRIORITY priority, PRIPOS pos);

  void FillDisplayList() override;
  MeshFrame* GetMeshFrame() override { return nullptr; }
  BGMultiMeshFrame* GetBGMultiMeshFrame() override { return this; }

  // The mesh the slot held before (null also for a refused index).
  Mesh* SetMesh(unsigned int i, Mesh* lpMesh);
  Mesh* GetMesh(unsigned int i) const { return i < m_wMeshMax ? m_lppMesh[i] : nullptr; }
  bool EnableMesh(unsigned int i, bool bEnable);
  // The mesh's box through M (model to canonical space): five-plane test.
  static bool IsBoundingBoxInside(Mesh* lpMesh, const Matrix* M);

  unsigned int m_wMeshMax;
  Mesh** m_lppMesh;
  uint8_t* m_lpbEnable;
};
