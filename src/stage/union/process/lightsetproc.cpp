#include "lightsetproc.h"

#include <cmath>

#include "stage/union/process/sunproc.h"
#include "system/bankcameraoperatorproc.h"
#include "system/camera.h"
#include "system/cameraex.h"
#include "system/light.h"

namespace {

// Normalises (x, y, z) into *out (w 1); false, *out untouched, for a zero
// or non-finite vector.
bool UnitInto(float x, float y, float z, POINT3D* out) {
  const float len = std::sqrt(x * x + y * y + z * z);
  if (!std::isfinite(len) || len <= 0.0f) return false;
  *out = POINT3D(x / len, y / len, z / len, 1.0f);
  return true;
}

}  // namespace

LightSetProc::LightSetProc(BankCameraOperatorProc* lpBankCameraOP) : m_lpBankCameraOP(lpBankCameraOP) {
  if (m_lpBankCameraOP != nullptr && m_lpBankCameraOP->m_CameraTbl.size() > 0) {
    m_lpLastCamera = m_lpBankCameraOP->m_CameraTbl[m_lpBankCameraOP->m_CameraTbl.size() - 1];
  }
}

LightSetProc* LightSetProc::CreateLightSetProc(Process* lpProcess, BankCameraOperatorProc* lpBankCameraOP,
                                               PRIORITY priority, PRIPOS pripos) {
  LightSetProc* p = new LightSetProc(lpBankCameraOP);
  p->Create(lpProcess, priority, pripos);
  return p;
}

void LightSetProc::SetDiffuseColor(int nID, COLOR diffuse) {
  if (nID < 0 || nID >= 4) return;
  m_diffuse[nID] = diffuse;
}

bool LightSetProc::OnCreate() {
  if (m_lpLastCamera == nullptr) return true;
  m_lpLight = &m_lpLastCamera->m_light;
  for (int i = 0; i < 4; ++i) {
    const POINT3D& d = m_lpLight->m_diffuse[i].m_lookAt;
    if (!UnitInto(d.x, d.y, d.z, &m_LightVec[i])) m_LightVec[i] = POINT3D(0.0f, 0.0f, 0.0f, 1.0f);
  }
  return true;
}

bool LightSetProc::OnIdle() {
  if (!Entry()) DestroyProcess();
  return true;
}

bool LightSetProc::Entry() {
  if (m_lpBankCameraOP == nullptr || m_lpLastCamera == nullptr) return true;
  // 0: the sun, flatter than it stands.
  if (m_lpSunProc != nullptr) {
    const POINT3D p = m_lpSunProc->GetSunPos();
    UnitInto(p.x, 0.2f * p.y, p.z, &m_LightVec[0]);
  }
  // 1: the camera's z axis in the world: the third row of the inverted
  // view matrix (for a scaled or sheared view not the view's third
  // column). The row is taken by cofactors of the view's 3 x 3 part, not by
  // plain elimination with zero diagonals nudged to 0.000001: eliminating
  // by such a pivot, or by the tiny non-zero pivot of a camera turned
  // almost onto an axis, loses the whole result to float rounding (the
  // light then points up to 3 units off). A singular view keeps light 1.
  m_lpLastCamera->Update();
  const float(*a)[4] = m_lpLastCamera->m_mtx.GetElement();
  const float c0 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
  const float c1 = a[0][1] * a[2][0] - a[0][0] * a[2][1];
  const float c2 = a[0][0] * a[1][1] - a[0][1] * a[1][0];
  const float det = a[0][2] * c0 + a[1][2] * c1 + a[2][2] * c2;
  if (det != 0.0f && std::isfinite(det)) {
    const POINT3D row(c0 / det, c1 / det, c2 / det, 1.0f);
    if (std::isfinite(row.x) && std::isfinite(row.y) && std::isfinite(row.z)) m_LightVec[1] = row;
  }
  // 2: from above; 3: the sun's light turned half a turn about y.
  m_LightVec[2] = POINT3D(0.0f, 1.0f, 0.0f, 1.0f);
  m_LightVec[3] = POINT3D(-m_LightVec[0].x, m_LightVec[0].y, -m_LightVec[0].z, 1.0f);

  m_lpBankCameraOP->SetAmbientColor(m_ambient.r, m_ambient.g, m_ambient.b);
  for (int i = 0; i < 4; ++i) {
    m_lpBankCameraOP->SetDiffuseColor(i, m_diffuse[i].r, m_diffuse[i].g, m_diffuse[i].b);
    m_lpBankCameraOP->SetDiffuseVector(i, m_LightVec[i].x, m_LightVec[i].y, m_LightVec[i].z);
  }
  return true;
}
