/*
 * Draws many separately placed meshes from one frame. The setters fill parallel arrays that share
 * the slot index, and FillDisplayList walks them, turning each enabled slot with a mesh into a
 * local matrix through PieceMatrix. That matrix feeds the box test and is then combined with the
 * frame's own matrices for the piece's packet.
 */
#include "multimeshframe.h"

#include "camera.h"
#include "material.h"
#include "mesh.h"
#include "scratchpad.h"
#include "viewport.h"

// Slots start enabled at scale 1 and without a mesh, so SetMesh alone is enough to make a piece
// appear.
MultiMeshFrame::MultiMeshFrame(Camera* lpCamera, PRIORITY priority, bool bBoundingBox)
    : MeshFrame(lpCamera, priority), m_bBoundingBox(bBoundingBox ? 1 : 0) {
  for (unsigned int i = 0; i < kNumSlots; ++i) {
    m_bEnable[i] = 1;
    m_scaleArray[i] = POINT3D(1, 1, 1, 1);
    m_posArray[i] = POINT3D(0, 0, 0, 1);
  }
  m_bWorldCull = 0;
}

MultiMeshFrame* MultiMeshFrame::Create(Camera* lpCamera, MeshFrame* lpParent, PRIORITY priority,
                                       PRIPOS pos, bool bBoundingBox) {
  return InsertNew(new MultiMeshFrame(lpCamera, priority, bBoundingBox), lpParent, pos);
}

// Nothing is freed here: the old pointer goes back to the caller. Null means either an empty slot
// or an index past the end.
Mesh* MultiMeshFrame::SetMesh(unsigned int i, Mesh* lpMesh) {
  if (i >= kNumSlots) return nullptr;
  Mesh* old = m_lpMeshArray[i];
  m_lpMeshArray[i] = lpMesh;
  return old;
}

bool MultiMeshFrame::EnableMesh(unsigned int i, bool bEnable) {
  if (i >= kNumSlots) return false;
  m_bEnable[i] = bEnable ? 1 : 0;
  return true;
}

bool MultiMeshFrame::SetMeshPosition(unsigned int i, const POINT3D* p) {
  if (i >= kNumSlots || p == nullptr) return false;
  m_posArray[i] = *p;
  return true;
}

bool MultiMeshFrame::SetMeshScale(unsigned int i, const POINT3D* s) {
  if (i >= kNumSlots || s == nullptr) return false;
  m_scaleArray[i] = *s;
  return true;
}

bool MultiMeshFrame::SetMeshRotation(unsigned int i, const FANGLE* r) {
  if (i >= kNumSlots || r == nullptr) return false;
  m_rotArray[i] = *r;
  return true;
}

void MultiMeshFrame::PieceMatrix(unsigned int i, Matrix* out) const {
  const POINT3D& sc = m_scaleArray[i];
  const FANGLE& ro = m_rotArray[i];
  const POINT3D& po = m_posArray[i];
  const float scale[4] = {sc.x, sc.y, sc.z, 1.0f};
  const float rot[4] = {ro.x, ro.y, ro.z, 1.0f};
  const float trans[4] = {po.x, po.y, po.z, 1.0f};
  out->CreateTransposedSXYZTMatrix(scale, rot, trans);
}

// Without box culling neither pointer is touched. With it, a mesh without a header or a camera
// without a viewport counts as outside, so the piece is not drawn.
bool MultiMeshFrame::IsBoundingBoxInside(Mesh* lpMesh, Camera* lpCamera, const Matrix* L) const {
  if (m_bBoundingBox == 0) return true;
  if (lpMesh->GetMeshHeader() == nullptr || lpCamera->m_lpViewPort == nullptr) return false;
  Matrix m = *L;
  m.MulMatrixFromRight(&m_mtx);
  m.MulMatrixFromRight(&lpCamera->m_mtx);
  m.MulMatrixFromRight(&lpCamera->m_lpViewPort->m_canonicalMtx);
  return BoxInside(lpMesh->GetMeshHeader()->m_fBoundingBox, m);
}

void MultiMeshFrame::FillDisplayList() {
  Camera* cam = m_lpViewingCamera;
  if (cam == nullptr) return;
  Matrix vm;
  ModelView(&vm);
  for (unsigned int i = 0; i < kNumSlots; ++i) {
    // The base's m_lpMesh serves as the current piece during the loop and is left holding slot
    // 95's pointer, which may be null.
    m_lpMesh = m_lpMeshArray[i];
    if (m_lpMesh == nullptr || m_bEnable[i] == 0) continue;
    Matrix L;
    PieceMatrix(i, &L);
    if (!IsBoundingBoxInside(m_lpMesh, cam, &L)) continue;
    if (Material* mat = m_lpMesh->GetMaterial(); mat != nullptr) mat->FillDisplayList();
    Matrix mv = L;
    mv.MulMatrixFromRight(&vm);
    Matrix world = L;
    world.MulMatrixFromRight(&m_mtx);
    ScratchPad* spr = GetSPR();
    spr->Open();
    unsigned int* cursor = spr->GetCurrentPtr();
    PutModelPacket(&cursor, mv, world);
    FillMotionMtxOnSPR(&cursor);
    // The matrices must be sent before the mesh adds its geometry, which is drawn with them.
    SendPacket(spr, cursor);
    m_lpMesh->FillDisplayList(spr);
  }
  Frame::FillDisplayList();
}
