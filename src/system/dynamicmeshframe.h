#pragma once
// A mesh frame that owns a DynamicMesh (geometry the owner rewrites every
// picture into paged buffers); the plain drawing draws it. Entered on every
// camera it carries without a test. Destroying it waits until the GS path
// has finished before the buffers go.
#include "meshframe.h"

class DynamicMesh;
class Material;

class DynamicMeshFrame : public MeshFrame {
 public:
  DynamicMeshFrame(Camera* lpCamera, unsigned int nWords, unsigned int nFormat, Material* lpMaterial,
                   PRIORITY priority);
  ~DynamicMeshFrame() override;
  static DynamicMeshFrame* Create(Camera* lpCamera, unsigned int nWords, unsigned int nFormat,
                                  Material* lpMaterial, MeshFrame* lpParent, PRIORITY priority,
                                  PRIPOS pos);

  MeshFrame* GetMeshFrame() override { return nullptr; }
  DynamicMeshFrame* GetDynamicMeshFrame() override { return this; }
  void Flip();
  DynamicMesh* GetDynamicMesh() const { return m_lpDynamicMesh; }

  DynamicMesh* m_lpDynamicMesh;
};
