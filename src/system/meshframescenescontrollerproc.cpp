/*
 * Samples key tables at a play counter and writes the resulting rotation, position, scale and
 * opacity to mesh frames or to the slots of a multi frame. Entry runs once per idle step, moves
 * the counter through the idle, main and end states and passes it to SetData, which reads each
 * entry through At. One index ties a table row to its pushed frame or mesh and to the parallel
 * per-entry vectors, so entries must be pushed in table order.
 */
#include "meshframescenescontrollerproc.h"

#include <cmath>

#include "material.h"
#include "matrix.h"
#include "mesh.h"
#include "meshframe.h"
#include "multimeshframe.h"
#include "orientationmeshframe.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;

Material* MaterialOf(Mesh* mesh) { return mesh != nullptr ? mesh->GetMaterial() : nullptr; }

// Opacity 1.0 becomes 128, so 0.5 gives 64, and results from 255 up saturate. The negated
// comparison sends NaN and negative values to 0, which keeps the cast within uint8_t.
void SetAlpha(Mesh* mesh, float x) {
  Material* m = MaterialOf(mesh);
  if (m == nullptr) return;
  const float a = 128.0f * x;
  m->m_color.a = !(a > 0.0f) ? 0 : (a >= 255.0f ? 255 : static_cast<uint8_t>(a));
  m->m_bModifiedDL = 1;
}

}  // namespace

// Kinds 0 and 1 make a MatrixMeshFrame, kind 2 a MultiMeshFrame and other values no parent, so at
// most one of the two pointers is set. Later code tests the pointer before using it.
MeshFrameScenesControllerProc::MeshFrameScenesControllerProc(Camera* pCamera, int nUseMeshFrame)
    : m_nUseMeshFrame(nUseMeshFrame) {
  if (nUseMeshFrame == 0 || nUseMeshFrame == 1) {
    m_pParentMeshFrame = MatrixMeshFrame::Create(pCamera, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
  } else if (nUseMeshFrame == 2) {
    m_pParentMultiMeshFrame =
        MultiMeshFrame::Create(pCamera, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL, true);
  }
}

MeshFrameScenesControllerProc* MeshFrameScenesControllerProc::CreateMeshFrameScenesControllerProc(
    Camera* pCamera, Process* pParentProcess, const I_RTSM* const* pIRtsm, const FLOAT3* pFXyz, int nMaxFarme,
    int nUseMeshFrame) {
  auto* p = new MeshFrameScenesControllerProc(pCamera, nUseMeshFrame);
  p->Create(pParentProcess, PRI_NORMAL, PP_TAIL);
  p->SetScenes(pIRtsm, pFXyz, nMaxFarme);
  return p;
}

// The controlled frames are not owned. They must be dangled before Destroy, which frees a parent
// with its whole subtree and would take them along. The cleared lists and pointers make a second
// call do nothing.
bool MeshFrameScenesControllerProc::OnDestroy() {
  for (unsigned int i = 0; i < m_pMeshFrameVector.size(); ++i) m_pMeshFrameVector[i]->Dangle();
  m_pMeshFrameVector.clear();
  m_pMeshVector.clear();
  m_fAlphaStart.clear();
  m_fAlphaEnd.clear();
  m_uchAlphaMaxVector.clear();
  m_fBillBoard.clear();
  if (m_pParentMeshFrame != nullptr) MeshFrame::Destroy(m_pParentMeshFrame);
  if (m_pParentMultiMeshFrame != nullptr) MeshFrame::Destroy(m_pParentMultiMeshFrame);
  m_pParentMeshFrame = nullptr;
  m_pParentMultiMeshFrame = nullptr;
  return true;
}

// Only the pointers are kept, so both tables must outlive their use by SetData.
void MeshFrameScenesControllerProc::SetScenes(const I_RTSM* const* pIRtsm, const FLOAT3* pFXyz, int nMaxFarme) {
  m_pIRtsm = pIRtsm;
  m_pFXyz = pFXyz;
  m_fMaxFarme = static_cast<float>(nMaxFarme);
}

// Goes to STATE_END instead of STATE_IDLE, so the next Entry does not zero the play counter. Frame
// 0 of the new tables is applied at once.
void MeshFrameScenesControllerProc::InitScenes(const I_RTSM* const* pIRtsm, const FLOAT3* pFXyz, int nMaxFarme) {
  m_nState = STATE_END;
  SetScenes(pIRtsm, pFXyz, nMaxFarme);
  SetData(0.0f);
}

// The five vectors grow together so that one index serves them all. A null frame takes no index.
// Linking dangles the frame first because it can hang in only one place of the tree.
void MeshFrameScenesControllerProc::PushBackMeshFrame(MeshFrame* pMeshFrame, bool bLinkParent, int priPos) {
  if (pMeshFrame == nullptr) return;
  m_pMeshFrameVector.push_back(pMeshFrame);
  m_fAlphaStart.push_back(0.0f);
  m_fAlphaEnd.push_back(0.0f);
  // 128 is full opacity in SetAlpha's scale; ResetAlpha writes it back.
  m_uchAlphaMaxVector.push_back(128);
  m_fBillBoard.push_back(false);
  if (bLinkParent && m_pParentMeshFrame != nullptr) {
    pMeshFrame->Dangle();
    m_pParentMeshFrame->SetPriorityChild(pMeshFrame, static_cast<MeshFrame::PRIPOS>(priPos));
  }
}

// For kind 0 the matrix lasts only until SetData next rebuilds it from the base values; kind 1
// keeps it.
void MeshFrameScenesControllerProc::SetBaseMatrix(const Matrix* m) {
  if (m_pParentMeshFrame != nullptr) m_pParentMeshFrame->SetMatrix(m);
}

// The stored copy feeds the kind 0 matrix in SetData and the scale of billboard entries.
void MeshFrameScenesControllerProc::SetBaseScale(float x, float y, float z) {
  m_fScl_x = x;
  m_fScl_y = y;
  m_fScl_z = z;
  if (m_pParentMeshFrame != nullptr) m_pParentMeshFrame->s = POINT3D(x, y, z);
}

void MeshFrameScenesControllerProc::SetBaseTrans(float x, float y, float z) {
  m_fTra_x = x;
  m_fTra_y = y;
  m_fTra_z = z;
  if (m_pParentMeshFrame != nullptr) m_pParentMeshFrame->t = POINT3D(x, y, z);
}

void MeshFrameScenesControllerProc::SetBaseRotate(float x, float y, float z) {
  m_fRot_x = x;
  m_fRot_y = y;
  m_fRot_z = z;
  if (m_pParentMeshFrame != nullptr) m_pParentMeshFrame->r = FANGLE(x, y, z);
}

void MeshFrameScenesControllerProc::SetMaterialColor(uint8_t r, uint8_t g, uint8_t b) {
  for (unsigned int i = 0; i < m_pMeshFrameVector.size(); ++i) {
    Material* m = MaterialOf(m_pMeshFrameVector[i]->m_lpMesh);
    if (m == nullptr) continue;
    m->m_color.r = r;
    m->m_color.g = g;
    m->m_color.b = b;
    m->m_bModifiedDL = 1;
  }
}

// Flags exist only for frames already pushed, so an earlier call is refused. A set flag makes
// SetData leave that entry's rotation alone.
bool MeshFrameScenesControllerProc::SetBillBoardEnable(int nIndex, bool b) {
  if (nIndex < 0 || static_cast<unsigned int>(nIndex) >= m_fBillBoard.size()) return false;
  m_fBillBoard[static_cast<unsigned int>(nIndex)] = b;
  return true;
}

void MeshFrameScenesControllerProc::SetDispEnable(bool bDispEnable, int nID) {
  m_bDispEnable = bDispEnable ? 1 : 0;
  if (nID == -1) {
    for (unsigned int i = 0; i < m_pMeshFrameVector.size(); ++i) m_pMeshFrameVector[i]->Enable(bDispEnable);
    if (m_pParentMultiMeshFrame != nullptr) m_pParentMultiMeshFrame->Enable(bDispEnable);
  } else if (m_pParentMeshFrame != nullptr && nID >= 0 &&
             static_cast<unsigned int>(nID) < m_pMeshFrameVector.size()) {
    m_pMeshFrameVector[static_cast<unsigned int>(nID)]->Enable(bDispEnable);
  }
}

void MeshFrameScenesControllerProc::SetPlayCounter(float c) {
  const float last = m_fMaxFarme > 1.0f ? m_fMaxFarme - 1.0f : 0.0f;
  if (!(c > 0.0f)) c = 0.0f;  // also NaN
  if (c > last) c = last;
  m_fPlayCounter = c;
}

// Only raises the flag; Entry starts the scene when it next stands in STATE_END. A process still
// idle needs one Entry to get there and a second one to start.
void MeshFrameScenesControllerProc::SetPlay() {
  m_bPlayFlag = 1;
  SetDispEnable(true, -1);
}

// Takes radians and goes the other way round when the direct difference exceeds pi. From 350 to 10
// degrees the difference is 340, so the path is 350 + 20 * t; at t = 0.75 that is 365, wrapped to
// 5.
float MeshFrameScenesControllerProc::ComputeLoopRotate(float a, float b, float t, float base) {
  float r;
  if (a < b) {
    const float d = b - a;
    r = d <= kPi ? a + d * t : a - (kTwoPi - d) * t;
  } else {
    const float d = a - b;
    r = d <= kPi ? a - d * t : a + (kTwoPi - d) * t;
  }
  r += base;
  // Has to stand before the wrapping loops: infinity minus a turn is still infinity, so the loop
  // would not end, and NaN would pass both loops and be returned.
  if (!std::isfinite(r)) return 0.0f;
  while (r < 0.0f) r += kTwoPi;
  while (r > kTwoPi) r -= kTwoPi;
  return r;
}

MeshFrameScenesControllerProc::Values MeshFrameScenesControllerProc::At(unsigned int i, unsigned int n,
                                                                         float f) const {
  // Rows are per entry and records run in frame order. Nothing is checked here: n and f must come
  // from SetData's clamp, and row i must exist.
  const I_RTSM& k0 = m_pIRtsm[i][n];
  // At counter 29.0 of 30 frames, n is 29 and f is 0, so both ends are record 29 and record 30 is
  // not touched.
  const I_RTSM& k1 = f > 0.0f ? m_pIRtsm[i][n + 1] : k0;
  auto lerp = [&](uint16_t a, uint16_t b) {
    const FLOAT3& p = m_pFXyz[a];
    const FLOAT3& q = m_pFXyz[b];
    return POINT3D(p.x + f * (q.x - p.x), p.y + f * (q.y - p.y), p.z + f * (q.z - p.z));
  };
  Values v;
  const FLOAT3& r0 = m_pFXyz[k0.idx_rot];
  const FLOAT3& r1 = m_pFXyz[k1.idx_rot];
  const float d = kPi / 180.0f;
  v.rot = POINT3D(ComputeLoopRotate(r0.x * d, r1.x * d, f, 0.0f), ComputeLoopRotate(r0.y * d, r1.y * d, f, 0.0f),
                  ComputeLoopRotate(r0.z * d, r1.z * d, f, 0.0f));
  v.tra = lerp(k0.idx_tra, k1.idx_tra);
  v.scl = lerp(k0.idx_scl, k1.idx_scl);
  v.mat = lerp(k0.idx_mat, k1.idx_mat).x;
  return v;
}

void MeshFrameScenesControllerProc::SetData(float fPlayCounter) {
  if (m_pIRtsm == nullptr || m_pFXyz == nullptr || !(m_fMaxFarme >= 1.0f)) return;
  const float last = m_fMaxFarme - 1.0f;
  if (!(fPlayCounter > 0.0f)) fPlayCounter = 0.0f;
  if (fPlayCounter > last) fPlayCounter = last;
  // The clamp above makes this cast defined. A counter of 4.25 gives record 4 and fraction 0.25.
  const auto n = static_cast<unsigned int>(fPlayCounter);
  const float f = fPlayCounter - static_cast<float>(n);
  const uint8_t mask = m_cControllEnable;
  const uint8_t rev = m_cReversEnable;
  // Bits 1, 2 and 4 negate x, y and z of both translation and scale. Rotation has its own bits 16,
  // 32 and 64, which replace an angle by a full turn minus it.
  auto mirror = [rev](POINT3D p) {
    if ((rev & 1) != 0) p.x = -p.x;
    if ((rev & 2) != 0) p.y = -p.y;
    if ((rev & 4) != 0) p.z = -p.z;
    return p;
  };
  if (m_nUseMeshFrame == 0 && m_pParentMeshFrame != nullptr) {
    const float scale[4] = {m_fScl_x, m_fScl_y, m_fScl_z, 1.0f};
    const float rot[4] = {m_fRot_x, m_fRot_y, m_fRot_z, 1.0f};
    const float trans[4] = {m_fTra_x, m_fTra_y, m_fTra_z, 1.0f};
    Matrix base;
    base.CreateTransposedSXYZTMatrix(scale, rot, trans);
    SetBaseMatrix(&base);
  }
  for (unsigned int i = 0; i < m_pMeshFrameVector.size(); ++i) {
    MeshFrame* fr = m_pMeshFrameVector[i];
    const Values v = At(i, n, f);
    const bool bb = m_fBillBoard[i];
    if ((mask & CC_ROT) != 0 && !bb) {
      fr->r = FANGLE((rev & 16) != 0 ? kTwoPi - v.rot.x : v.rot.x, (rev & 32) != 0 ? kTwoPi - v.rot.y : v.rot.y,
                     (rev & 64) != 0 ? kTwoPi - v.rot.z : v.rot.z);
    }
    if ((mask & CC_TRA) != 0) fr->t = mirror(v.tra);
    if ((mask & CC_SCL) != 0) {
      POINT3D s = mirror(v.scl);
      // Billboard entries take the base scale into their own scale: base 2 and key 1.5 give 3.
      if (bb) {
        s.x *= m_fScl_x;
        s.y *= m_fScl_y;
        s.z *= m_fScl_z;
      }
      fr->s = s;
    }
    if ((mask & CC_MAT) != 0) SetAlpha(fr->m_lpMesh, v.mat);
  }
  if (m_pParentMultiMeshFrame != nullptr) {
    for (unsigned int i = 0; i < m_pMeshVector.size() && i < MultiMeshFrame::kNumSlots; ++i) {
      const Values v = At(i, n, f);
      // Billboard flags are added with frames, not with meshes, so the index may lie past their
      // end.
      const bool bb = i < m_fBillBoard.size() && m_fBillBoard[i];
      if ((mask & CC_ROT) != 0 && !bb) {
        const FANGLE r(v.rot.x, v.rot.y, v.rot.z);
        m_pParentMultiMeshFrame->SetMeshRotation(i, &r);
      }
      if ((mask & CC_TRA) != 0) {
        const POINT3D p = mirror(v.tra);
        m_pParentMultiMeshFrame->SetMeshPosition(i, &p);
      }
      if ((mask & CC_SCL) != 0) {
        const POINT3D s = mirror(v.scl);
        m_pParentMultiMeshFrame->SetMeshScale(i, &s);
      }
      if ((mask & CC_MAT) != 0) SetAlpha(m_pMeshVector[i], v.mat);
    }
  }
}

void MeshFrameScenesControllerProc::ResetAlpha() {
  for (unsigned int i = 0; i < m_pMeshFrameVector.size(); ++i) {
    Material* m = MaterialOf(m_pMeshFrameVector[i]->m_lpMesh);
    if (m == nullptr) continue;
    m->m_color.a = m_uchAlphaMaxVector[i];
    m->m_bModifiedDL = 1;
  }
  for (unsigned int i = 0; i < m_pMeshVector.size(); ++i) {
    Material* m = MaterialOf(m_pMeshVector[i]);
    if (m == nullptr) continue;
    m->m_color.a = i < m_uchAlphaMaxVector.size() ? m_uchAlphaMaxVector[i] : 128;
    m->m_bModifiedDL = 1;
  }
}

// Every state ends in SetData, so the pose is written again on each step even while the scene
// rests.
bool MeshFrameScenesControllerProc::Entry() {
  switch (m_nState) {
    case STATE_IDLE:
      m_fPlayCounter = 0.0f;
      SetData(0.0f);
      m_nState = STATE_END;
      break;
    case STATE_MAIN:
      m_fPlayCounter += m_fPlayRate;
      // The last index is the frame count minus 1, and a loop treats it as the same instant as
      // frame 0: with 30 frames, counter 30 becomes 1.
      if (m_fPlayCounter > m_fMaxFarme - 1.0f) {
        if (m_bLoopEnable != 0) {
          m_fPlayCounter -= m_fMaxFarme - 1.0f;
        } else {
          m_nState = STATE_END;
          SetDispEnable(false, -1);
          m_fPlayCounter = 0.0f;
        }
      }
      SetData(m_fPlayCounter);
      break;
    case STATE_END:
      if (m_bPlayFlag != 0) {
        m_bPlayFlag = 0;
        m_nState = STATE_MAIN;
        // Where a table applies, the SetData call below replaces this alpha with the table's
        // opacity.
        if ((m_cControllEnable & CC_MAT) != 0) ResetAlpha();
      }
      SetData(m_fPlayCounter);
      break;
  }
  return true;
}
