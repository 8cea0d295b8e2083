#include "camera.h"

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

void Camera::Update() {}

Camera::~Camera() {
  delete m_lpOffScreenRenderer;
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
  m_lpRootCamera->m_nID = kRootID;
}

void Camera::Exit() {
  if (m_lpRootCamera != nullptr) {
    ViewPort::Destroy(m_lpRootCamera->m_lpViewPort);
    Camera* c = m_lpRootCamera;
    while (c != nullptr) {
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
  Camera* c = new Camera(pos, rot, lpViewPort, lpClipRegion);
  GetAvailableCUID(&c->m_nID);
  InsertList(c);
  return c;
}

Camera* Camera::CreateHandle(const POINT3D& pos, const POINT3D& lookat, const POINT3D& up,
                             ViewPort* lpViewPort, ClipRegion* lpClipRegion) {
  Camera* c = new Camera(pos, lookat, up, lpViewPort, lpClipRegion);
  GetAvailableCUID(&c->m_nID);
  InsertList(c);
  return c;
}

void Camera::Destroy(Camera* lpCamera) {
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
