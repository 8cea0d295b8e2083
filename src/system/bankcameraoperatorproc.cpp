/*
 * Drives a set of cameras from one pose, each taking it plain or mirrored in one axis. m_byAttr
 * holds the mirror values by index, beside m_BankCamVector and the base's m_CameraTbl. The setters
 * and scene playback mirror the plain pose on its way into a camera. The getters, the Draw calls
 * and Entry mirror the head's pose once more to get the plain one back, since a mirror is its own
 * inverse.
 */
#include "bankcameraoperatorproc.h"

#include "bankcamera.h"
#include "viewport.h"

BankCameraOperatorProc::BankCameraOperatorProc() { SetProcessName("BankCameraOperatorProc"); }

BankCameraOperatorProc::~BankCameraOperatorProc() {
  // Drops the pointers only; the cameras are not deleted here.
  m_BankCamVector.clear();
  m_byAttr.clear();
}

BankCameraOperatorProc* BankCameraOperatorProc::CreateBankCameraOperatorProc(
    Process* pParentProcess, PRIORITY priority, PRIPOS priPos) {
  BankCameraOperatorProc* p = new BankCameraOperatorProc();
  p->Create(pParentProcess, priority, priPos);
  return p;
}

// The values do not combine: 6 falls to the default and mirrors nothing. Only 1 keeps the point's
// own w; the others set it to 1.
POINT3D BankCameraOperatorProc::Mirror(const POINT3D& p, uint8_t attr) {
  switch (attr) {
    case 1:
      return p;
    case 2:
      return POINT3D(-p.x, p.y, p.z, 1.0f);
    case 4:
      return POINT3D(p.x, -p.y, p.z, 1.0f);
    case 8:
      return POINT3D(p.x, p.y, -p.z, 1.0f);
    default:
      return POINT3D(p.x, p.y, p.z, 1.0f);
  }
}

uint8_t BankCameraOperatorProc::AttrOf(unsigned int i) const {
  return i < m_byAttr.size() ? m_byAttr[i] : uint8_t{1};
}

// Cameras must be added through this method: one pushed through the base alone gets no mirror
// value, and the values of later cameras would no longer match their index in m_CameraTbl.
void BankCameraOperatorProc::PushCamera(BankCamera* pBankCam, unsigned char attr) {
  CameraOperatorProc::PushCamera(pBankCam);
  m_BankCamVector.push_back(pBankCam);
  m_byAttr.push_back(attr);
}

bool BankCameraOperatorProc::PlayScene(float (*lpTrans)[3], float (*lpLookat)[3],
                                       float (*lpFovy)[3], int nLength, float fFrameRate,
                                       POINT3D* lpCorrectVect) {
  bool ended = false;
  for (unsigned int i = 0; i < m_CameraTbl.size(); ++i) {
    CameraEx* c = m_CameraTbl[i];
    // The call stands to the left of the || so that a camera is still stepped after an earlier one
    // has ended.
    ended = c->PlayScene(lpTrans, lpLookat, lpFovy, nLength, fFrameRate, lpCorrectVect, false,
                         POINT3D(1, 1, 1, 1)) ||
            ended;
    const uint8_t attr = AttrOf(i);
    if (attr != 1) {
      c->t = Mirror(c->t, attr);
      c->m_look = Mirror(c->m_look, attr);
    }
  }
  return ended;
}

bool BankCameraOperatorProc::PlaySceneBin(void* lpBcp, float fFrameRate, POINT3D* lpCorrectVect) {
  CameraEx* head = GetCameraHead();
  if (head == nullptr) return false;
  const bool ended =
      head->PlaySceneBin(lpBcp, fFrameRate, lpCorrectVect, false, POINT3D(1, 1, 1, 1));
  // The head last, so that the others copy its unmirrored scene pose.
  for (unsigned int i = m_CameraTbl.size(); i-- > 0;) {
    // With the head at x = 3 and both cameras of value 2, the second gets -3; had the head been
    // mirrored first, it would get 3.
    CameraEx* c = m_CameraTbl[i];
    const uint8_t attr = AttrOf(i);
    c->t = Mirror(head->t, attr);
    c->m_look = Mirror(head->m_look, attr);
  }
  // Only the head played the scene, so the others still need its field of view.
  ShareHeadFovy();
  return ended;
}

void BankCameraOperatorProc::SetPosition(const POINT3D* lpPos) {
  for (unsigned int i = 0; i < m_BankCamVector.size(); ++i) {
    m_BankCamVector[i]->t = Mirror(*lpPos, AttrOf(i));
  }
}

void BankCameraOperatorProc::SetPosition(float x, float y, float z) {
  const POINT3D p(x, y, z, 1.0f);
  SetPosition(&p);
}

void BankCameraOperatorProc::SetLookPos(const POINT3D* lpPos) {
  for (unsigned int i = 0; i < m_BankCamVector.size(); ++i) {
    m_BankCamVector[i]->m_look = Mirror(*lpPos, AttrOf(i));
  }
}

void BankCameraOperatorProc::SetLookPos(float x, float y, float z) {
  const POINT3D p(x, y, z, 1.0f);
  SetLookPos(&p);
}

// A head of value 2 standing at x = -3 reports 3. With no camera the result is all zero, w
// included.
POINT3D BankCameraOperatorProc::GetPosition() {
  CameraEx* head = GetCameraHead();
  if (head == nullptr) return POINT3D(0, 0, 0, 0);
  POINT3D p = Mirror(head->t, AttrOf(0));
  // Mirror may have set w to 1, so the head's own is put back.
  p.w = head->t.w;
  return p;
}

void BankCameraOperatorProc::GetPosition(float* x, float* y, float* z) {
  *x = GetPosition().x;
  *y = GetPosition().y;
  *z = GetPosition().z;
}

POINT3D BankCameraOperatorProc::GetLookPos() {
  CameraEx* head = GetCameraHead();
  if (head == nullptr) return POINT3D(0, 0, 0, 0);
  POINT3D p = Mirror(head->m_look, AttrOf(0));
  p.w = head->m_look.w;
  return p;
}

void BankCameraOperatorProc::GetLookPos(float* x, float* y, float* z) {
  *x = GetLookPos().x;
  *y = GetLookPos().y;
  *z = GetLookPos().z;
}

void BankCameraOperatorProc::DrawPosition(POINT3D* lpPos) {
  // The head's position is unmirrored first, so that it is in the same space as the caller's
  // target.
  if (CameraEx* head = GetCameraHead()) MovePosition(*lpPos, Mirror(head->t, AttrOf(0)));
}

void BankCameraOperatorProc::DrawPosition(float x, float y, float z) {
  POINT3D p(x, y, z, 1.0f);
  DrawPosition(&p);
}

void BankCameraOperatorProc::DrawLookPos(POINT3D* lpPos) {
  if (CameraEx* head = GetCameraHead()) MoveLookPos(*lpPos, Mirror(head->m_look, AttrOf(0)));
}

void BankCameraOperatorProc::DrawLookPos(float x, float y, float z) {
  POINT3D p(x, y, z, 1.0f);
  DrawLookPos(&p);
}

bool BankCameraOperatorProc::Entry() {
  CameraEx* head = GetCameraHead();
  if (head == nullptr) return false;
  POINT3D pos = Mirror(head->t, AttrOf(0));
  POINT3D look = Mirror(head->m_look, AttrOf(0));
  // Value 1 passes the head's w through, so w is set here to be 1 whatever the mirror value.
  pos.w = 1.0f;
  look.w = 1.0f;
  return StepAndApply(pos, look);
}
