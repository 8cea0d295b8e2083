/*
 * Keeps the stage's cameras in a doubly linked list behind the root and builds each one's view
 * matrix. A new camera gets an id and its place at the tail through Listed; Destroy undoes both.
 * Update leads both camera types to OnLookAtUpdate: a rotation camera first turns its angles into
 * a look-at point, then shares the same basis and inverse. Init must run before cameras are
 * created, because InsertList has nothing to append to without a root.
 */
#include "camera.h"

#include <cmath>

#include "calc.h"
#include "offscreenrenderer.h"
#include "viewport.h"

Camera* Camera::m_lpRootCamera = nullptr;
uint8_t Camera::m_bCUIDArray[Camera::kNumIDs] = {};

namespace {
// The enumeration cursor of EnumCamera.
Camera* s_lpEnumeratedCamera = nullptr;
}  // namespace

Camera::Camera() : Camera(POINT3D(0, 0, 0, 1), FANGLE(0, 0, 0), nullptr, nullptr) {}

Camera::Camera(const POINT3D& pos, const FANGLE& rot, ViewPort* lpViewPort,
               ClipRegion* lpClipRegion)
    : t(pos),
      r(rot),
      m_lpViewPort(lpViewPort),
      m_lpClipRegion(lpClipRegion),
      m_look(0, 0, -1, 1),
      m_up(0, 1, 0, 1),
      m_ct(CT_ROTATE) {
  // Virtual dispatch does not reach a derived class during construction, so a subclass with its
  // own Update has to run it itself.
  Camera::Update();
}

Camera::Camera(const POINT3D& pos, const POINT3D& lookat, const POINT3D& up, ViewPort* lpViewPort,
               ClipRegion* lpClipRegion)
    : t(pos),
      m_lpViewPort(lpViewPort),
      m_lpClipRegion(lpClipRegion),
      m_look(lookat.x, lookat.y, lookat.z, 1),
      m_up(up.x, up.y, up.z, 1),
      m_ct(CT_LOOKAT) {
  Camera::Update();
}

void Camera::Update() {
  switch (m_ct) {
    case CT_ROTATE:
      OnRotateUpdate();
      break;
    case CT_LOOKAT:
      OnLookAtUpdate();
      break;
    default:
      break;
  }
}

namespace {
constexpr float kZeroLength = 0.0001f;

float Length3(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// v / |v| over x, y, z.
void Unit3(float* v) {
  const float length = Length3(v);
  v[0] = v[0] / length;
  v[1] = v[1] / length;
  v[2] = v[2] / length;
}
// v stays when it is at least kZeroLength long (NaN is not), else it
// becomes (x, y, z).
void KeepOrReplace(float* v, float x, float y, float z) {
  if (Length3(v) >= kZeroLength) return;
  v[0] = x;
  v[1] = y;
  v[2] = z;
}
}  // namespace

// From t (0, 0, 10) towards the origin, back is (0, 0, 10), side (10, 0, 0) and up (0, 100, 0),
// which scale to the X, Y and Z axes. Row 3 then holds the position.
void Camera::LookAtBasis(const POINT3D& t, const POINT3D& look, float (*rows)[4]) {
  static const float kWorldY[4] = {0.0f, 1.0f, 0.0f, 0.0f};
  float back[4] = {t.x - look.x, t.y - look.y, t.z - look.z, 0.0f};
  // On the look-at point (or a non-finite one): look along -z.
  KeepOrReplace(back, 0.0f, 0.0f, 1.0f);
  float side[4];
  OuterProduct(side, kWorldY, back);
  // Straight above or below the look-at point: world X is the side.
  KeepOrReplace(side, 1.0f, 0.0f, 0.0f);
  float up[4];
  OuterProduct(up, back, side);
  // Scaling waits until both guards have run, so that neither a zero back nor a zero side is
  // divided by its length.
  Unit3(side);
  Unit3(up);
  Unit3(back);
  for (int j = 0; j < 3; ++j) {
    rows[0][j] = side[j];
    rows[1][j] = up[j];
    rows[2][j] = back[j];
  }
  rows[0][3] = rows[1][3] = rows[2][3] = 0.0f;
  rows[3][0] = t.x;
  rows[3][1] = t.y;
  rows[3][2] = t.z;
  rows[3][3] = 1.0f;
}

void Camera::OnLookAtUpdate() {
  float rows[4][4];
  LookAtBasis(t, m_look, rows);
  m_mtx.ImportElement(rows);
  // The rows are orthonormal: the rigid inverse (sceVu0InversMatrix).
  m_mtx.InverseMatrixByVu0();
  m_light.Update(&m_mtx);
}

// The matrix made here serves only to find the look-at point; OnLookAtUpdate then replaces it. A
// turn about the line of sight therefore does not show in the final view.
void Camera::OnRotateUpdate() {
  const float scale[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  const float rot[4] = {r.x, r.y, r.z, 1.0f};
  const float trans[4] = {t.x, t.y, t.z, 1.0f};
  m_mtx.CreateTransposedSXYZTMatrix(scale, rot, trans);
  float look[4] = {0.0f, 0.0f, -1.0f, 1.0f};
  m_mtx.MulMatrixVectByVu0(look);
  m_look.x = look[0];
  m_look.y = look[1];
  m_look.z = look[2];
  OnLookAtUpdate();
}

// Neither case rebuilds the view; the new type takes effect at the next Update. Going to CT_ROTATE
// leaves r as it is, so that Update turns by whatever r holds then and overwrites m_look.
bool Camera::SetType(CameraType ct) {
  if (ct == m_ct) return false;
  switch (ct) {
    case CT_LOOKAT: {
      Matrix view(m_mtx);
      float scale[3], rot[3], trans[3];
      view.ExtractMatrix(scale, rot, trans);
      r.x = -rot[0];
      r.y = -rot[1];
      r.z = -rot[2];
      m_ct = CT_LOOKAT;
      return true;
    }
    case CT_ROTATE:
      m_ct = CT_ROTATE;
      return true;
    default:
      return false;
  }
}

// The camera looks along -z, so visible points have negative z. With m_fScrDst 352 and z -10 the
// right limit is x = 10: x = 9 gives -3168 + 3520 > 0, while x = 11 gives -352 and fails.
bool Camera::IsRightSideVisible(POINT3D* p) const {
  if (m_lpViewPort == nullptr) return false;
  const float s = m_lpViewPort->m_fScrDst;
  return -s * p->x - 352.0f * p->z > 0.0f;
}

bool Camera::IsLeftSideVisible(POINT3D* p) const {
  if (m_lpViewPort == nullptr) return false;
  const float s = m_lpViewPort->m_fScrDst;
  return -s * p->x + 352.0f * p->z < 0.0f;
}

bool Camera::IsUpSideVisible(POINT3D* p) const {
  if (m_lpViewPort == nullptr) return false;
  const float s = m_lpViewPort->m_fScrDst;
  return s * p->y + 352.0f * p->z < 0.0f;
}

bool Camera::IsDownSideVisible(POINT3D* p) const {
  if (m_lpViewPort == nullptr) return false;
  const float s = m_lpViewPort->m_fScrDst;
  return s * p->y - 352.0f * p->z > 0.0f;
}

bool Camera::IsVisible(POINT3D* p) const {
  if (m_lpViewPort == nullptr) return false;
  return IsRightSideVisible(p) && IsLeftSideVisible(p) && IsUpSideVisible(p) &&
         IsDownSideVisible(p);
}

// The destructor does not unlink. A listed camera must go through Destroy, or its neighbours keep
// pointers to freed memory.
Camera::~Camera() {
  delete m_lpOffScreenRenderer;
  // Deleting the camera an enumeration stands on ends that enumeration: the next EnumCamera(false)
  // returns null.
  if (s_lpEnumeratedCamera == this) {
    s_lpEnumeratedCamera = nullptr;
  }
}

void Camera::Init() {
  for (uint8_t& id : m_bCUIDArray) {
    id = 0;
  }
  s_lpEnumeratedCamera = nullptr;
  ViewPort* viewPort = ViewPort::Create(320.0f, 224.0f, 0.0f, 0.0f, 639.0f, 447.0f);
  m_lpRootCamera = new Camera(POINT3D(0, 0, 0, 1), FANGLE(0, 0, 0), viewPort, nullptr);
  // The root's id lies outside the id table, so it uses up none of the 64 ids.
  m_lpRootCamera->m_nID = kRootID;
}

void Camera::Exit() {
  if (m_lpRootCamera != nullptr) {
    // Only the root's viewport is released here; viewports given to other cameras are left to
    // their owners.
    ViewPort::Destroy(m_lpRootCamera->m_lpViewPort);
    Camera* c = m_lpRootCamera;
    while (c != nullptr) {
      // The link is read before the delete frees the camera that holds it.
      Camera* next = c->m_lpNext;
      delete c;
      c = next;
    }
  }
  m_lpRootCamera = nullptr;
  s_lpEnumeratedCamera = nullptr;
}

Camera* Camera::CreateHandle(const POINT3D& pos, const FANGLE& rot, ViewPort* lpViewPort,
                             ClipRegion* lpClipRegion) {
  return Listed(new Camera(pos, rot, lpViewPort, lpClipRegion));
}

Camera* Camera::CreateHandle(const POINT3D& pos, const POINT3D& lookat, const POINT3D& up,
                             ViewPort* lpViewPort, ClipRegion* lpClipRegion) {
  return Listed(new Camera(pos, lookat, up, lpViewPort, lpClipRegion));
}

void Camera::Destroy(Camera* lpCamera) {
  // A camera created when the ids had run out holds -1, which must not index the table.
  if (lpCamera->m_nID >= 0 && lpCamera->m_nID < kNumIDs) {
    m_bCUIDArray[lpCamera->m_nID] = 0;
  }
  if (lpCamera->m_lpPrev != nullptr) {
    lpCamera->m_lpPrev->m_lpNext = lpCamera->m_lpNext;
  }
  if (lpCamera->m_lpNext != nullptr) {
    lpCamera->m_lpNext->m_lpPrev = lpCamera->m_lpPrev;
  }
  lpCamera->m_lpPrev = nullptr;
  lpCamera->m_lpNext = nullptr;
  delete lpCamera;
}

// The search starts after the root, so the root's own id is not found. Cameras without an id all
// share -1, and asking for -1 gives the first of them.
Camera* Camera::FromID(int nID) {
  for (Camera* c = m_lpRootCamera != nullptr ? m_lpRootCamera->m_lpNext : nullptr; c != nullptr;
       c = c->m_lpNext) {
    if (c->m_nID == nID) {
      return c;
    }
  }
  return nullptr;
}

Camera* Camera::EnumCamera(bool bFirst) {
  if (bFirst) {
    s_lpEnumeratedCamera = m_lpRootCamera != nullptr ? m_lpRootCamera->m_lpNext : nullptr;
    return s_lpEnumeratedCamera;
  }
  if (s_lpEnumeratedCamera == nullptr) {
    return nullptr;
  }
  s_lpEnumeratedCamera = s_lpEnumeratedCamera->m_lpNext;
  return s_lpEnumeratedCamera;
}

// The camera must not be in a list already, since its links are overwritten. Without a root it
// stays unlisted, and Listed still returns it.
bool Camera::InsertList(Camera* lpCamera) {
  Camera* tail = m_lpRootCamera;
  if (tail == nullptr) {
    return false;
  }
  while (tail->m_lpNext != nullptr) {
    tail = tail->m_lpNext;
  }
  tail->m_lpNext = lpCamera;
  lpCamera->m_lpPrev = tail;
  lpCamera->m_lpNext = nullptr;
  return true;
}

// The id is marked as taken at once. With 0, 1 and 2 in use, destroying 1 makes the next camera 1
// again.
bool Camera::GetAvailableCUID(int* lpnID) {
  for (int i = 0; i < kNumIDs; ++i) {
    if (m_bCUIDArray[i] == 0) {
      m_bCUIDArray[i] = 1;
      *lpnID = i;
      return true;
    }
  }
  *lpnID = -1;
  return false;
}
