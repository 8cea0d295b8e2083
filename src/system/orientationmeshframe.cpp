/*
 * Builds the world matrices of four kinds of mesh frame during the Update walk. Each kind prepares
 * its matrix in m_mtx, combines the parent's with it and hands the result to its child through
 * DoUpdate. Both Update forms go on to the child only, while DoUpdate also visits the next
 * sibling. A sibling gets the inherited matrix and not m_mtx, since it hangs from the same parent.
 * The translation lies in row 3 of a matrix.
 */
#include "orientationmeshframe.h"

#include <cmath>

#include "camera.h"

namespace {

// Scales ahead of what m already does, so a translation in row 3 keeps its values. The billboard's
// DoUpdate scales after placing the frame and depends on this.
void ScaleFirst(Matrix* m, const POINT3D& s) {
  const float sv[3] = {s.x, s.y, s.z};
  Matrix scale;
  scale.CreateScaleMatrix(sv);
  m->MulMatrixMatrix(&scale);
}

// Returns false, with v left as it was, for a length below 0.0001. The negated test also catches a
// NaN length, so callers can put in a fallback axis.
bool Normalise(float* v) {
  const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (!(len >= 0.0001f)) return false;
  v[0] /= len;
  v[1] /= len;
  v[2] /= len;
  return true;
}

void Cross(const float* a, const float* b, float* out) {
  out[0] = a[1] * b[2] - a[2] * b[1];
  out[1] = a[2] * b[0] - a[0] * b[2];
  out[2] = a[0] * b[1] - a[1] * b[0];
}

}  // namespace

#define KIND_CREATE(Kind)                                                                        \
  Kind::Kind(Camera* lpCamera, PRIORITY priority) : MeshFrame(lpCamera, priority) {}             \
  Kind* Kind::Create(Camera* lpCamera, MeshFrame* lpParent, PRIORITY priority, PRIPOS pos) {     \
    return InsertNew(new Kind(lpCamera, priority), lpParent, pos);                                \
  }

KIND_CREATE(XZYMeshFrame)
KIND_CREATE(MatrixMeshFrame)
KIND_CREATE(RotMatrixMeshFrame)
KIND_CREATE(BillBoardMeshFrame)

#undef KIND_CREATE

// ---------------------------------------------------------------- XZY

namespace {

void LocalXZY(const MeshFrame* f, Matrix* out) {
  const float scale[4] = {f->s.x, f->s.y, f->s.z, 1.0f};
  const float rot[4] = {f->r.x, f->r.y, f->r.z, 1.0f};
  const float trans[4] = {f->t.x, f->t.y, f->t.z, 1.0f};
  out->CreateTransposedSXZYTMatrix(scale, rot, trans);
}

}  // namespace

void XZYMeshFrame::Update() {
  LocalXZY(this, &m_mtx);
  if (m_lpChild != nullptr) m_lpChild->DoUpdate(m_mtx);
}

void XZYMeshFrame::Update(Matrix* lpParent) {
  LocalXZY(this, &m_mtx);
  m_mtx.MulMatrixFromRight(lpParent);
  if (m_lpChild != nullptr) m_lpChild->DoUpdate(m_mtx);
}

void XZYMeshFrame::DoUpdate(Matrix inherited) {
  LocalXZY(this, &m_mtx);
  m_mtx.MulMatrixFromRight(&inherited);
  if (m_lpChild != nullptr) m_lpChild->DoUpdate(m_mtx);
  if (m_lpNextSibling != nullptr) m_lpNextSibling->DoUpdate(inherited);
}

// ---------------------------------------------------------------- Matrix

void MatrixMeshFrame::Update() {
  if (m_lpChild != nullptr) m_lpChild->DoUpdate(m_mtx);
}

void MatrixMeshFrame::Update(Matrix* lpParent) {
  m_mtx.MulMatrixFromRight(lpParent);
  if (m_lpChild != nullptr) m_lpChild->DoUpdate(m_mtx);
}

// The product stays in m_mtx: under a parent moved 5 along X, with no new SetMatrix, one walk
// places an identity frame at 5 and the next at 10.
void MatrixMeshFrame::DoUpdate(Matrix inherited) {
  m_mtx.MulMatrixFromRight(&inherited);
  if (m_lpChild != nullptr) m_lpChild->DoUpdate(m_mtx);
  if (m_lpNextSibling != nullptr) m_lpNextSibling->DoUpdate(inherited);
}

// ---------------------------------------------------------------- RotMatrix

void RotMatrixMeshFrame::SetMatrix(const Matrix* m) {
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) m_fMatrix[i][j] = m->m_element[i][j];
  }
}

Matrix RotMatrixMeshFrame::GetRotMatrix() const {
  Matrix m;
  m.ImportElement(m_fMatrix);
  return m;
}

// Starts again from m_fMatrix on every walk, so neither scale nor parent piles up in m_mtx. Row 3
// is written last, which keeps t unscaled.
void RotMatrixMeshFrame::Compose() {
  m_mtx.ImportElement(m_fMatrix);
  ScaleFirst(&m_mtx, s);
  m_mtx.m_element[3][0] = t.x;
  m_mtx.m_element[3][1] = t.y;
  m_mtx.m_element[3][2] = t.z;
}

void RotMatrixMeshFrame::Update() {
  Compose();
  if (m_lpChild != nullptr) m_lpChild->DoUpdate(m_mtx);
}

void RotMatrixMeshFrame::Update(Matrix* lpParent) {
  Compose();
  m_mtx.MulMatrixFromRight(lpParent);
  if (m_lpChild != nullptr) m_lpChild->DoUpdate(m_mtx);
}

void RotMatrixMeshFrame::DoUpdate(Matrix inherited) {
  Compose();
  m_mtx.MulMatrixFromRight(&inherited);
  if (m_lpChild != nullptr) m_lpChild->DoUpdate(m_mtx);
  if (m_lpNextSibling != nullptr) m_lpNextSibling->DoUpdate(inherited);
}

// ---------------------------------------------------------------- BillBoard

void BillBoardMeshFrame::CreateBillBoardMatrix(Matrix* out) const {
  // Set first, so that the return without a camera leaves a usable matrix and the fourth row and
  // column need no further writes.
  out->InitMatrix();
  const Camera* cam = GetCamera(0);
  if (cam == nullptr) return;
  float v[3];
  if (cam->m_ct == Camera::CT_LOOKAT) {
    v[0] = cam->m_look.x - cam->t.x;
    v[1] = cam->m_look.y - cam->t.y;
    v[2] = cam->m_look.z - cam->t.z;
  } else {
    // Zero angles give (0, 0, 1); the axes below then come out as z = (0, 0, −1), x = (−1, 0, 0)
    // and y = (0, 1, 0).
    v[0] = std::sin(cam->r.y);
    v[1] = std::sin(cam->r.x);
    v[2] = std::cos(cam->r.y);
  }
  float z[3] = {-v[0], -v[1], -v[2]};
  if (!Normalise(z)) {
    z[0] = 0.0f;
    z[1] = 0.0f;
    z[2] = 1.0f;
  }
  const float up[3] = {0.0f, 1.0f, 0.0f};
  float x[3];
  Cross(up, z, x);
  // The cross product vanishes when the view is vertical. For z = (0, 1, 0) the fallback side axis
  // leads to y = (0, 0, −1).
  if (!Normalise(x)) {
    x[0] = 1.0f;
    x[1] = 0.0f;
    x[2] = 0.0f;
  }
  float y[3];
  Cross(z, x, y);
  // The result can be ignored: x and z are unit vectors at or near a right angle, so y is never
  // too short.
  Normalise(y);
  for (int j = 0; j < 3; ++j) {
    out->m_element[0][j] = x[j];
    out->m_element[1][j] = y[j];
    out->m_element[2][j] = z[j];
  }
}

// Each factor goes on the right and so acts after those before it. The rotation r therefore turns
// the mesh relative to the screen-facing axes, and t is added last, neither scaled nor turned.
void BillBoardMeshFrame::ComposeLocal() {
  const float sv[3] = {s.x, s.y, s.z};
  const float rot[3] = {r.x, r.y, r.z};
  const float tv[3] = {t.x, t.y, t.z};
  m_mtx.CreateScaleMatrix(sv);
  Matrix rm;
  rm.CreateTransposedXYZMatrix(rot);
  m_mtx.MulMatrixFromRight(&rm);
  Matrix bb;
  CreateBillBoardMatrix(&bb);
  m_mtx.MulMatrixFromRight(&bb);
  Matrix tm;
  tm.CreateTransposedTranslateMatrix(tv);
  m_mtx.MulMatrixFromRight(&tm);
}

void BillBoardMeshFrame::Update() {
  ComposeLocal();
  if (m_lpChild != nullptr) m_lpChild->DoUpdate(m_mtx);
}

void BillBoardMeshFrame::Update(Matrix* lpParent) {
  ComposeLocal();
  m_mtx.MulMatrixFromRight(lpParent);
  if (m_lpChild != nullptr) m_lpChild->DoUpdate(m_mtx);
}

void BillBoardMeshFrame::DoUpdate(Matrix inherited) {
  CreateBillBoardMatrix(&m_mtx);
  float p[4] = {t.x, t.y, t.z, 1.0f};
  // Only the point t goes through the parent's matrix, with w = 1 so that its translation counts.
  // The parent's rotation and scale can move the frame but not turn or stretch it.
  inherited.MulMatrixVect(p);
  m_mtx.m_element[3][0] = p[0];
  m_mtx.m_element[3][1] = p[1];
  m_mtx.m_element[3][2] = p[2];
  ScaleFirst(&m_mtx, s);
  if (m_lpChild != nullptr) m_lpChild->DoUpdate(m_mtx);
  if (m_lpNextSibling != nullptr) m_lpNextSibling->DoUpdate(inherited);
}
