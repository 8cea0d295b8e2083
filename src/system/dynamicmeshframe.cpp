/*
 * Ties the life of one dynamic mesh to one mesh frame: the constructor makes it, the destructor
 * frees it, and Flip passes through to it.
 */
#include "dynamicmeshframe.h"

#include "mesh.h"
#include "platform/gs/engine_gs.h"

DynamicMeshFrame::DynamicMeshFrame(Camera* lpCamera, unsigned int nWords, unsigned int nFormat,
                                   Material* lpMaterial, PRIORITY priority)
    : MeshFrame(lpCamera, priority), m_lpDynamicMesh(DynamicMesh::Create(nWords, lpMaterial, nFormat)) {
  // Both pointers name the same mesh: the base class knows it through m_lpMesh, while this class
  // flips and frees it through m_lpDynamicMesh.
  m_lpMesh = m_lpDynamicMesh;
  m_bWorldCull = 0;
}

DynamicMeshFrame::~DynamicMeshFrame() {
  // The list being sent may still read the buffers.
  while (platform::gs::SyncPath(0, 0) != 0) {
  }
  if (m_lpDynamicMesh != nullptr) DynamicMesh::Destroy(m_lpDynamicMesh);
  m_lpDynamicMesh = nullptr;
  // Cleared here because the base destructor runs next and would otherwise still hold the freed
  // mesh.
  m_lpMesh = nullptr;
}

DynamicMeshFrame* DynamicMeshFrame::Create(Camera* lpCamera, unsigned int nWords, unsigned int nFormat,
                                           Material* lpMaterial, MeshFrame* lpParent,
                                           PRIORITY priority, PRIPOS pos) {
  return InsertNew(new DynamicMeshFrame(lpCamera, nWords, nFormat, lpMaterial, priority), lpParent, pos);
}

void DynamicMeshFrame::Flip() {
  if (m_lpDynamicMesh != nullptr) m_lpDynamicMesh->Flip();
}
