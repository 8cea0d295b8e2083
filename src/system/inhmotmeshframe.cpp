/*
 * Places a frame on a joint of another frame's motion, then passes the result to its children. All
 * three update paths go through ComposeOnBone, which reads the carrier's matrix as it stands, so a
 * carrier updated later in the pass contributes its older matrix.
 */
#include "inhmotmeshframe.h"

#include "motion.h"

InhMotMeshFrame::InhMotMeshFrame(Camera* lpCamera, PRIORITY priority) : MeshFrame(lpCamera, priority) {}

InhMotMeshFrame* InhMotMeshFrame::Create(Camera* lpCamera, MeshFrame* lpParent, PRIORITY priority,
                                         PRIPOS pos) {
  return InsertNew(new InhMotMeshFrame(lpCamera, priority), lpParent, pos);
}

bool InhMotMeshFrame::SetInhMot(MeshFrame* lpCarrier, unsigned int nJoint) {
  // A refused call leaves the earlier carrier and joint in place.
  if (lpCarrier == nullptr || lpCarrier->GetMotion() == nullptr) return false;
  m_lpInhMF = lpCarrier;
  m_nJoint = nJoint;
  return true;
}

Matrix* InhMotMeshFrame::GetInhMotMtx() const {
  if (m_lpInhMF == nullptr || m_lpInhMF->GetMotion() == nullptr) return nullptr;
  return m_lpInhMF->GetMotion()->GetJointMatrix(m_nJoint);
}

void InhMotMeshFrame::SetVisible(bool bVisible) {
  // While the frame follows its carrier's visibility the request is dropped, since ComposeOnBone
  // would overwrite it.
  if (m_bEnableWithInhMeshFrame == 0) m_bVisible = bVisible ? 1 : 0;
}

void InhMotMeshFrame::ComposeOnBone() {
  if (m_bEnableWithInhMeshFrame != 0 && m_lpInhMF != nullptr) {
    m_bVisible = m_lpInhMF->m_bVisible;
    Enable(m_lpInhMF->m_bVisible != 0);
  }
  Matrix bone;
  if (const Matrix* joint = GetInhMotMtx(); joint != nullptr) bone = *joint;
  if (m_lpInhMF != nullptr) bone.MulMatrixFromRight(&m_lpInhMF->m_mtx);
  LocalMatrix(&m_mtx);
  m_mtx.MulMatrixFromRight(&bone);
}

void InhMotMeshFrame::Update() {
  ComposeOnBone();
  if (m_lpChild != nullptr) m_lpChild->DoUpdate(m_mtx);
}

void InhMotMeshFrame::Update(Matrix* lpParent) {
  ComposeOnBone();
  m_mtx.MulMatrixFromRight(lpParent);
  if (m_lpChild != nullptr) m_lpChild->DoUpdate(m_mtx);
}

void InhMotMeshFrame::DoUpdate(Matrix inherited) {
  ComposeOnBone();
  if (m_lpChild != nullptr) m_lpChild->DoUpdate(m_mtx);
  // Siblings get the inherited matrix unchanged; this frame does not use it, being placed by its
  // carrier.
  if (m_lpNextSibling != nullptr) m_lpNextSibling->DoUpdate(inherited);
}
