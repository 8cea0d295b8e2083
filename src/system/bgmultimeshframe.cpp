/*
 * Draws a table of mesh slots under one shared transform. The constructor allocates two parallel
 * arrays, mesh pointers and enable bytes, which SetMesh and EnableMesh change and FillDisplayList
 * walks in slot order. Neither replacing a slot nor destroying the frame deletes a mesh here, so
 * whoever supplied a mesh still has to release it.
 */
#include "bgmultimeshframe.h"

#include "camera.h"
#include "material.h"
#include "mesh.h"
#include "scratchpad.h"
#include "system_davi/lakebottomfogmesh.h"
#include "viewport.h"

BGMultiMeshFrame::BGMultiMeshFrame(unsigned int nCount, Camera* lpCamera, PRIORITY priority)
    : MeshFrame(lpCamera, priority), m_wMeshMax(nCount) {
  // The arrays live in the engine heap like the frame (one spare entry so
  // a count of 0 still gets a block).
  m_lppMesh = static_cast<Mesh**>(HeapObject::operator new[](sizeof(Mesh*) * (nCount + 1)));
  m_lpbEnable = static_cast<uint8_t*>(HeapObject::operator new[](nCount + 1));
  for (unsigned int i = 0; i < nCount; ++i) {
    m_lppMesh[i] = nullptr;
    m_lpbEnable[i] = 1;
  }
  m_bWorldCull = 0;
}

BGMultiMeshFrame::~BGMultiMeshFrame() {
  HeapObject::operator delete[](m_lppMesh);
  HeapObject::operator delete[](m_lpbEnable);
}

BGMultiMeshFrame* BGMultiMeshFrame::Create(unsigned int nCount, Camera* lpCamera, MeshFrame* lpParent,
                                           PRIORITY priority, PRIPOS pos) {
  return InsertNew(new BGMultiMeshFrame(nCount, lpCamera, priority), lpParent, pos);
}

Mesh* BGMultiMeshFrame::SetMesh(unsigned int i, Mesh* lpMesh) {
  if (i >= m_wMeshMax) return nullptr;
  Mesh* old = m_lppMesh[i];
  m_lppMesh[i] = lpMesh;
  return old;
}

bool BGMultiMeshFrame::EnableMesh(unsigned int i, bool bEnable) {
  if (i >= m_wMeshMax) return false;
  m_lpbEnable[i] = bEnable ? 1 : 0;
  return true;
}

// A mesh without a header has no box to test and counts as outside, so it is not drawn.
bool BGMultiMeshFrame::IsBoundingBoxInside(Mesh* lpMesh, const Matrix* M) {
  if (lpMesh->GetMeshHeader() == nullptr) return false;
  return BoxInside(lpMesh->GetMeshHeader()->m_fBoundingBox, *M);
}

void BGMultiMeshFrame::FillDisplayList() {
  Camera* cam = m_lpViewingCamera;
  if (cam == nullptr) return;
  SendMatrixPackets();
  ScratchPad* spr = GetSPR();
  Matrix M = m_mtx;
  // With row vectors the product reads left to right: model, then view, then canonical space,
  // which is where the box test works.
  M.MulMatrixFromRight(&cam->m_mtx);
  if (cam->m_lpViewPort != nullptr) M.MulMatrixFromRight(&cam->m_lpViewPort->m_canonicalMtx);
  LakeBottomFogMesh::m_NowCamPosi.x = cam->t.x;
  LakeBottomFogMesh::m_NowCamPosi.z = cam->t.z;
  Material* last = nullptr;
  for (unsigned int i = 0; i < m_wMeshMax; ++i) {
    m_lpMesh = m_lppMesh[i];
    if (m_lpMesh == nullptr || m_lpbEnable[i] == 0) continue;
    // Without a viewport M stops at view space, so no piece is drawn.
    if (cam->m_lpViewPort == nullptr || !IsBoundingBoxInside(m_lpMesh, &M)) continue;
    Material* mat = m_lpMesh->GetMaterial();
    // Materials A, A, B, A append A, B, A. Skipped slots do not reach this test, so last is what
    // was really appended.
    if (mat != nullptr && mat != last) {
      mat->FillDisplayList();
      last = mat;
    }
    spr->Open();
    m_lpMesh->FillDisplayList(spr);
  }
  Frame::FillDisplayList();
}
