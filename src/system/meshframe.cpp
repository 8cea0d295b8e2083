/*
 * Keeps a tree of frames and takes it through each picture in two stages. EntryAllOnCamera
 * computes world matrices, parents first, then offers each enabled frame to the cameras and queues
 * it on those that accept it. FillDisplayList later sends a frame's material, its matrices by way
 * of the scratchpad, and its mesh. Reserve has to make the root before the walk finds anything,
 * and Release frees the whole tree. In a row of siblings only the first holds m_lpParent, a rule
 * the link methods rely on and keep.
 */
#include "meshframe.h"

#include <cmath>
#include <cstring>

#include "camera.h"
#include "core.h"
#include "displaylist.h"
#include "material.h"
#include "mesh.h"
#include "motionex.h"
#include "scratchpad.h"
#include "viewport.h"

MeshFrame* MeshFrame::s_lpRootMeshFrame = nullptr;

namespace {

void PutMatrix(unsigned int** cursor, const float (*m)[4]) {
  std::memcpy(*cursor, m, 64);
  *cursor += 16;
}

// DMA tag of id cnt (QWC qwc) with VIF FLUSH and an UNPACK V4-32 of n
// quadwords to addr as its two VIF words.
void PutHeader(unsigned int** cursor, uint32_t qwc, uint32_t n, uint32_t addr) {
  // Example: qwc 8 and n 4 give 0x10000008 and 0x6C040000 | addr. An n of 256 masks to 0, which
  // the VIF reads as 256. FLUSH holds the UNPACK back until the running micro program has ended.
  // addr is ORed in unmasked and must stay below bit 16.
  const uint32_t head[4] = {0x10000000u | qwc, 0, 0x11000000u, 0x6C000000u | (n & 0xFFu) << 16 | addr};
  std::memcpy(*cursor, head, 16);
  *cursor += 4;
}

float InverseLength(const float* row) {
  const float len = std::sqrt(row[0] * row[0] + row[1] * row[1] + row[2] * row[2]);
  // A frame scaled to nothing draws nothing visible; 0 keeps the programs'
  // normals finite instead of infinite.
  return len > 0.0f ? 1.0f / len : 0.0f;
}

}  // namespace

MeshFrame::MeshFrame(Camera* lpCamera, PRIORITY priority) : Frame(lpCamera), m_priority(priority) {}

// Frees the motion only. Links and children are left alone, so a linked frame has to go through
// Destroy, which unlinks it and frees its subtree.
MeshFrame::~MeshFrame() { DetachMotion(); }

// ---------------------------------------------------------------- the stage's tree

bool MeshFrame::Reserve(int /*nNum*/) {
  s_lpRootMeshFrame = new MeshFrame(Camera::m_lpRootCamera, PRI_NORMAL);
  return true;
}

bool MeshFrame::Release() {
  // The whole tree goes, so every frame's motion is destroyed with it
  // (nothing of a stage may outlive it).
  if (s_lpRootMeshFrame != nullptr) {
    s_lpRootMeshFrame->Dangle();
    Free(s_lpRootMeshFrame);
  }
  s_lpRootMeshFrame = nullptr;
  return true;
}

MeshFrame* MeshFrame::Create(Camera* lpCamera, MeshFrame* lpParent, PRIORITY priority,
                             PRIPOS pos) {
  return InsertNew(new MeshFrame(lpCamera, priority), lpParent, pos);
}

bool MeshFrame::Destroy(MeshFrame* lpFrame) {
  if (lpFrame == nullptr) return false;
  if (lpFrame == s_lpRootMeshFrame) s_lpRootMeshFrame = nullptr;
  // Free also deletes later siblings, so the frame must be cut loose first or its neighbours would
  // go with it.
  lpFrame->Dangle();
  Free(lpFrame);
  return true;
}

void MeshFrame::Free(MeshFrame* lpFrame) {
  // Siblings by a loop, children by recursion: a long row of siblings never
  // deepens the stack.
  while (lpFrame != nullptr) {
    MeshFrame* next = lpFrame->m_lpNextSibling;
    Free(lpFrame->m_lpChild);
    delete lpFrame;
    lpFrame = next;
  }
}

// ---------------------------------------------------------------- links

void MeshFrame::SetChild(MeshFrame* n) {
  // Puts n between this frame and its present children: with children A and B, n ends up below
  // this frame and A and B below n. SetLastChild and SetPriorityChild add n beside them instead.
  MeshFrame* old = m_lpChild;
  n->m_lpParent = this;
  n->m_lpPrevSibling = nullptr;
  m_lpChild = n;
  if (old == nullptr) return;  // n keeps its own subtree
  old->m_lpParent = nullptr;
  if (n->m_lpChild == nullptr) {
    old->m_lpParent = n;
    n->m_lpChild = old;
    return;
  }
  // Both had children: the old chain follows n's own, none is lost.
  MeshFrame* last = n->m_lpChild;
  while (last->m_lpNextSibling != nullptr) last = last->m_lpNextSibling;
  last->m_lpNextSibling = old;
  old->m_lpPrevSibling = last;
}

void MeshFrame::SetSibling(MeshFrame* n) {
  n->m_lpParent = nullptr;
  n->m_lpPrevSibling = this;
  n->m_lpNextSibling = m_lpNextSibling;
  if (m_lpNextSibling != nullptr) m_lpNextSibling->m_lpPrevSibling = n;
  m_lpNextSibling = n;
}

void MeshFrame::SetLastChild(MeshFrame* n) {
  if (m_lpChild == nullptr) {
    SetChild(n);
    return;
  }
  MeshFrame* last = m_lpChild;
  while (last->m_lpNextSibling != nullptr) last = last->m_lpNextSibling;
  last->SetSibling(n);
}

void MeshFrame::SetPriorityChild(MeshFrame* n, PRIPOS pos) {
  if (m_lpChild == nullptr) {
    SetChild(n);
    return;
  }
  MeshFrame* c = m_lpChild;
  // Children run from high to low priority value. With 3, 2, 2, 1 and a new 2, PP_HEAD stops at
  // the first 2 and lands ahead of its equals, while PP_TAIL stops at the 1 and lands behind them.
  // Without a stop n goes last.
  for (; c != nullptr; c = c->m_lpNextSibling) {
    if (pos == PP_HEAD && c->m_priority <= n->m_priority) break;
    if (pos == PP_TAIL && c->m_priority < n->m_priority) break;
  }
  if (c == nullptr) {
    SetLastChild(n);
  } else if (c->m_lpPrevSibling != nullptr) {
    c->m_lpPrevSibling->SetSibling(n);
  } else {
    // n becomes the first child, so it takes over the parent pointer and c gives its own up;
    // GetParent and Dangle depend on this.
    n->m_lpPrevSibling = nullptr;
    n->m_lpNextSibling = c;
    c->m_lpPrevSibling = n;
    n->m_lpParent = this;
    m_lpChild = n;
    c->m_lpParent = nullptr;
  }
}

MeshFrame* MeshFrame::AddPriorityChild(Camera* lpCamera, PRIORITY priority, PRIPOS pos) {
  auto* f = new MeshFrame(lpCamera, priority);
  SetPriorityChild(f, pos);
  return f;
}

// Takes the frame out of its row with its children still attached. If it was the first child, the
// next sibling becomes first and inherits the parent pointer.
void MeshFrame::Dangle() {
  if (m_lpPrevSibling != nullptr) m_lpPrevSibling->m_lpNextSibling = m_lpNextSibling;
  if (m_lpNextSibling != nullptr) m_lpNextSibling->m_lpPrevSibling = m_lpPrevSibling;
  if (m_lpParent != nullptr) {
    m_lpParent->m_lpChild = m_lpNextSibling;
    if (m_lpNextSibling != nullptr) m_lpNextSibling->m_lpParent = m_lpParent;
  }
  m_lpParent = nullptr;
  m_lpPrevSibling = nullptr;
  m_lpNextSibling = nullptr;
}

MeshFrame* MeshFrame::GetParent() const {
  const MeshFrame* f = this;
  while (f->m_lpPrevSibling != nullptr) f = f->m_lpPrevSibling;
  return f->m_lpParent;
}

bool MeshFrame::ChangePriority(PRIORITY priority, PRIPOS pos) {
  if (priority == m_priority) return false;
  m_priority = priority;
  // Looked up before Dangle, which clears the links GetParent walks. A frame without a parent is
  // left unlinked.
  MeshFrame* parent = GetParent();
  Dangle();
  if (parent != nullptr) parent->SetPriorityChild(this, pos);
  return true;
}

void MeshFrame::SetCamera(Camera* camera) {
  Frame::SetCamera(camera);
  // The subtree: each child and, through it, its later siblings. Siblings
  // by a loop, children by recursion.
  for (MeshFrame* c = m_lpChild; c != nullptr; c = c->m_lpNextSibling) c->SetCamera(camera);
}

// ---------------------------------------------------------------- motion and box

MotionEx* MeshFrame::AttachMotionEx(JOINTINFO* ji, std::size_t jiSize, MOTION_DATA* md,
                                    std::size_t mdSize) {
  // A motion attached over another replaces it; the old one would
  // otherwise be lost with its joint matrices.
  DetachMotion();
  MotionEx* m = MotionEx::Create(ji, jiSize, md, mdSize);
  m_lpMotion = m;
  return m;
}

void MeshFrame::DetachMotion() {
  delete m_lpMotion;
  m_lpMotion = nullptr;
}

// Keeps the pointer, not a copy, so the array must stay alive while the frame uses it. Null
// selects the box in the mesh header; without a mesh or header the former box stays.
void MeshFrame::SetBoundingBox(Box box) {
  if (box != nullptr) {
    m_lpBoundingBox = box;
  } else if (m_lpMesh != nullptr && m_lpMesh->GetMeshHeader() != nullptr) {
    m_lpBoundingBox = m_lpMesh->GetMeshHeader()->m_fBoundingBox;
  }
}

bool MeshFrame::IsEntriableByMotion(Camera* cam) {
  const Matrix* joint = m_lpMotion->GetJointMatrix(0);
  Matrix j;
  if (joint != nullptr) j = *joint;
  if (m_lpBoundingBox != nullptr) {
    float corners[2][3];
    for (int i = 0; i < 2; ++i) {
      float v[4] = {m_lpBoundingBox[i][0], m_lpBoundingBox[i][1], m_lpBoundingBox[i][2], 1.0f};
      j.MulMatrixVect(v);
      corners[i][0] = v[0];
      corners[i][1] = v[1];
      corners[i][2] = v[2];
    }
    // The moved corners stand in for the box so that the ordinary test can be reused. The old
    // pointer must come back, because corners is a local array.
    Box saved = m_lpBoundingBox;
    m_lpBoundingBox = corners;
    const bool ok = IsEntriableByBoundingBox(cam);
    m_lpBoundingBox = saved;
    return ok;
  }
  // Without a box only joint 0's origin is tested, carried through the frame's world matrix and
  // then the camera's; row 3 holds the translation.
  j.MulMatrixFromRight(&m_mtx);
  j.MulMatrixFromRight(&cam->m_mtx);
  POINT3D p(j.m_element[3][0], j.m_element[3][1], j.m_element[3][2], 1.0f);
  return cam->IsVisible(&p);
}

bool MeshFrame::IsEntriableByBoundingBox(Camera* cam) {
  if (m_lpBoundingBox == nullptr) {
    // No box to test: the frame's origin stands for it, as for a frame the
    // walk meets without one, rather than reading through a null box.
    float v[4] = {m_mtx.m_element[3][0], m_mtx.m_element[3][1], m_mtx.m_element[3][2], 1.0f};
    cam->m_mtx.MulMatrixVect(v);
    POINT3D p(v[0], v[1], v[2], 1.0f);
    return cam->IsVisible(&p);
  }
  if (cam->m_lpViewPort == nullptr) return false;
  // The order matters: model to world, world to camera, then camera to clip space, where BoxInside
  // compares against w.
  Matrix m = m_mtx;
  m.MulMatrixFromRight(&cam->m_mtx);
  m.MulMatrixFromRight(&cam->m_lpViewPort->m_canonicalMtx);
  return BoxInside(m_lpBoundingBox, m);
}

// ---------------------------------------------------------------- walks

void MeshFrame::LocalMatrix(Matrix* out) const {
  const float scale[4] = {s.x, s.y, s.z, 1.0f};
  const float rot[4] = {r.x, r.y, r.z, 1.0f};
  const float trans[4] = {t.x, t.y, t.z, 1.0f};
  out->CreateTransposedSXYZTMatrix(scale, rot, trans);
}

void MeshFrame::Update() {
  LocalMatrix(&m_mtx);
  if (m_lpChild != nullptr) m_lpChild->DoUpdate(m_mtx);
}

void MeshFrame::Update(Matrix* lpParent) {
  LocalMatrix(&m_mtx);
  m_mtx.MulMatrixFromRight(lpParent);
  if (m_lpChild != nullptr) m_lpChild->DoUpdate(m_mtx);
}

// The child gets this frame's new world matrix, the sibling the inherited one, since siblings
// share a parent and do not move each other.
void MeshFrame::DoUpdate(Matrix inherited) {
  LocalMatrix(&m_mtx);
  m_mtx.MulMatrixFromRight(&inherited);
  if (m_lpChild != nullptr) m_lpChild->DoUpdate(m_mtx);
  if (m_lpNextSibling != nullptr) m_lpNextSibling->DoUpdate(inherited);
}

bool MeshFrame::EntryAllOnCamera(CameraArray* cameras) {
  if (s_lpRootMeshFrame == nullptr || s_lpRootMeshFrame->m_lpChild == nullptr) return false;
  s_lpRootMeshFrame->Update();
  // The box test needs this picture's projection; the camera's set-up,
  // which also computes it, is sent only after the walk.
  for (uint32_t i = 0; i < cameras->m_nNumElement; ++i) {
    Camera* cam = (*cameras)[i];
    if (cam != nullptr && cam->m_lpViewPort != nullptr) {
      cam->m_lpViewPort->CalculateCanonicalMatrix(cam->m_lpClipRegion);
    }
  }
  DoEntryAllOnCamera(s_lpRootMeshFrame->m_lpChild, cameras);
  return true;
}

void MeshFrame::DoEntryAllOnCamera(MeshFrame* f, CameraArray* cameras) {
  // Siblings by a loop, children by recursion (the same order as recursing
  // on both: a frame's subtree before its later siblings).
  for (; f != nullptr; f = f->m_lpNextSibling) {
    f->SetVisible(false);
    if (f->IsEnabled()) {
      for (uint32_t i = 0; i < cameras->m_nNumElement; ++i) {
        Camera* cam = (*cameras)[i];
        if (cam == nullptr || !f->QueryCamera(cam)) continue;
        bool accepted;
        if (f->m_bWorldCull == 0) {
          accepted = true;
        } else if (f->m_lpMotion != nullptr) {
          accepted = f->IsEntriableByMotion(cam);
        } else {
          accepted = f->IsEntriableByBoundingBox(cam);
        }
        if (accepted) {
          cam->m_mfVector.push_back(f);  // a full list refuses it silently
          f->SetVisible(true);
        }
      }
    }
    // Stands outside the enabled test: a disabled or rejected frame does not hide its children.
    DoEntryAllOnCamera(f->m_lpChild, cameras);
  }
}

// ---------------------------------------------------------------- drawing

void MeshFrame::ModelView(Matrix* out) const {
  *out = m_mtx;
  if (m_lpViewingCamera != nullptr) out->MulMatrixFromRight(&m_lpViewingCamera->m_mtx);
}

void MeshFrame::FillDisplayList() {
  if (m_lpMesh == nullptr) return;
  // Material and matrices go ahead of the mesh, whose part of the list starts the micro program.
  if (Material* mat = m_lpMesh->GetMaterial(); mat != nullptr) mat->FillDisplayList();
  SendMatrixPackets();
  FillModelDisplayListOnSPR(GetSPR());
  Frame::FillDisplayList();
}

void MeshFrame::FillModelMtxOnSPR(unsigned int** cursor) {
  Matrix mv;
  ModelView(&mv);
  PutModelPacket(cursor, mv, m_mtx);
}

// The 8 quadwords are 4 for the matrix, 1 for the second FLUSH and UNPACK, and 3 for the inverse
// scales. Two zero words, VIF NOPs, push that UNPACK into the last word so its data starts on a
// quadword.
void MeshFrame::PutModelPacket(unsigned int** cursor, const Matrix& mv, const Matrix& world) {
  PutHeader(cursor, 8, 4, kModelViewAddr);
  PutMatrix(cursor, mv.m_element);
  Put32(cursor, 0);
  Put32(cursor, 0);
  Put32(cursor, 0x11000000u);
  Put32(cursor, 0x6C030000u | kInverseScaleAddr);
  const float inv[3] = {InverseLength(world.m_element[0]), InverseLength(world.m_element[1]),
                        InverseLength(world.m_element[2])};
  // Writes a diagonal of inverse row lengths: a world row of (2, 0, 0) has length 2, so the first
  // quadword is 0.5, 0, 0, 0.
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 4; ++col) PutFloat(cursor, col == row ? inv[row] : 0.0f);
  }
}

void MeshFrame::FillMotionMtxOnSPR(unsigned int** cursor) {
  if (m_lpMotion == nullptr) {
    // A frame without motion still sends joint data, two identity matrices of 4 quadwords each, so
    // joints left by an earlier draw do not apply to it.
    PutHeader(cursor, 8, 8, kJointAddr);
    const float id[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    PutMatrix(cursor, id);
    PutMatrix(cursor, id);
    return;
  }
  unsigned int n = m_lpMotion->GetNumJoint() + m_lpMotion->GetNumDynJoint();
  // Joints past the limit are dropped. Each one takes 4 quadwords: 3 joints plus 1 dynamic make 16
  // quadwords, or 256 bytes, and move the cursor 64 words.
  if (n > kMaxPacketJoints) n = kMaxPacketJoints;
  PutHeader(cursor, 4 * n, 4 * n, kJointAddr);
  auto* out = reinterpret_cast<float (*)[4][4]>(*cursor);
  // Joints the motion does not hold (dynamic ones) are sent as zeros, never
  // as whatever the page held before.
  std::memset(out, 0, 64u * n);
  m_lpMotion->GetCurrentMatrixes(out, n);
  *cursor += 16 * n;
}

void MeshFrame::Put32(unsigned int** cursor, uint32_t v) {
  std::memcpy(*cursor, &v, 4);
  ++*cursor;
}

void MeshFrame::PutFloat(unsigned int** cursor, float f) {
  std::memcpy(*cursor, &f, 4);
  ++*cursor;
}

void MeshFrame::SendMatrixPackets() {
  ScratchPad* spr = GetSPR();
  spr->Open();
  unsigned int* cursor = spr->GetCurrentPtr();
  FillModelMtxOnSPR(&cursor);
  FillMotionMtxOnSPR(&cursor);
  SendPacket(spr, cursor);
}

void MeshFrame::SendPacket(ScratchPad* spr, unsigned int* end) {
  // The fill methods move only the caller's local cursor, so the scratchpad has to be told the end
  // before CopyToDL.
  spr->SetCurrentPtr(end);
  spr->CopyToDL(GetDL());
}

bool MeshFrame::BoxInside(const float (*box)[3], const Matrix& m) {
  // Each flag means that at least one corner lies on the inner side of that plane, so a box is
  // turned down only when all eight are beyond the same one. A box outside the view can therefore
  // still pass; there is no far plane test.
  bool nearSide = false, right = false, left = false, up = false, down = false;
  for (int c = 0; c < 8; ++c) {
    // The bits of c pick the corner: c = 5 (binary 101) takes x and z from box[1] and y from
    // box[0].
    float v[4] = {box[c & 1][0], box[(c >> 1) & 1][1], box[(c >> 2) & 1][2], 1.0f};
    m.MulMatrixVectByVu0(v);
    nearSide = nearSide || v[2] < 0.0f;
    right = right || v[3] < v[0];
    left = left || v[0] < -v[3];
    up = up || v[3] < v[1];
    down = down || v[1] < -v[3];
  }
  return nearSide && right && left && up && down;
}

void MeshFrame::FillModelDisplayListOnSPR(ScratchPad* lpScratchPad) {
  if (m_lpMesh != nullptr) m_lpMesh->FillDisplayList(lpScratchPad);
}
