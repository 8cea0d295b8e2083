/*
 * Steers a list of cameras from its head, the first one pushed. The Draw methods store a target
 * and a per-frame step for their channels; OnIdle then runs Entry, which reads the head's pose,
 * advances the running channels and writes the result to the whole list through the immediate
 * setters. Progress therefore lives in the head camera, and moving it by other means shifts where
 * the next step starts. Push a camera and call SetFrame before a Draw call, because the step is
 * worked out there.
 */
#include "cameraoperatorproc.h"

#include <cmath>
#include <limits>

#include "cameraex.h"
#include "viewport.h"

namespace {

// Shared by StepChannel and CheckBusy, so a step too small to move a channel does not count as
// busy. A distance of 0.0015 over 30 frames gives 0.00005 and stays put.
constexpr double kIdleStep = 0.0001;

// Keeps the low 8 bits and does not clamp: 256 becomes 0 and -1 becomes 255.
uint8_t Byte(int v) { return static_cast<uint8_t>(v); }

// One channel of Entry: only a running step moves; arrival clears it.
void StepChannel(float* v, float target, float* step) {
  if (!(static_cast<double>(*step) > kIdleStep)) return;
  // The test is strict, so an exact landing is cleared one call later: from 0 to 10 with step 2,
  // calls 1 to 5 reach 10 and call 6 zeroes the step.
  if (std::fabs(target - *v) < *step) {
    *v = target;
    *step = 0.0f;
  } else if (target < *v) {
    *v -= *step;
  } else {
    *v += *step;
  }
}

}  // namespace

CameraOperatorProc::CameraOperatorProc() { SetProcessName("CameraOperatorProc"); }

CameraOperatorProc::~CameraOperatorProc() = default;

CameraOperatorProc* CameraOperatorProc::CreateCameraOperatorProc(Process* pParentProcess,
                                                                 PRIORITY priority, PRIPOS priPos) {
  CameraOperatorProc* p = new CameraOperatorProc();
  p->Create(pParentProcess, priority, priPos);
  return p;
}

bool CameraOperatorProc::OnIdle() {
  Entry();
  return true;
}

// The pointer is stored as given, so the camera must outlive its use here. One pushed twice takes
// two PlayScene steps per call.
void CameraOperatorProc::PushCamera(CameraEx* lpCamera) { m_CameraTbl.push_back(lpCamera); }

bool CameraOperatorProc::PlayScene(float (*lpTrans)[3], float (*lpLookat)[3], float (*lpFovy)[3],
                                   int nLength, float fFrameRate, POINT3D* lpCorrectVect) {
  bool ended = false;
  for (CameraEx* c : m_CameraTbl) {
    // The call stands left of || so that it runs even after an earlier camera has ended; swapped,
    // the later cameras would miss this step.
    ended = c->PlayScene(lpTrans, lpLookat, lpFovy, nLength, fFrameRate, lpCorrectVect, false,
                         POINT3D(1, 1, 1, 1)) ||
            ended;
  }
  return ended;
}

bool CameraOperatorProc::PlaySceneBin(void* lpBcp, float fFrameRate, POINT3D* lpCorrectVect) {
  CameraEx* head = GetCameraHead();
  if (head == nullptr) return false;
  const bool ended =
      head->PlaySceneBin(lpBcp, fFrameRate, lpCorrectVect, false, POINT3D(1, 1, 1, 1));
  // Also runs on the ending step, when the head has not moved. Only the head's counter advances,
  // and that is the one GetFrameCtr reads.
  for (unsigned int i = 1; i < m_CameraTbl.size(); ++i) {
    m_CameraTbl[i]->t = head->t;
    m_CameraTbl[i]->m_look = head->m_look;
  }
  ShareHeadFovy();
  return ended;
}

// Reads the value back from the head's viewport, so it must run after the head's step; a value
// that viewport refused is not passed on.
void CameraOperatorProc::ShareHeadFovy() {
  CameraEx* head = GetCameraHead();
  if (head == nullptr || head->m_lpViewPort == nullptr) return;
  const float fovy = head->m_lpViewPort->m_fRadFovy;
  for (unsigned int i = 1; i < m_CameraTbl.size(); ++i) {
    ViewPort* v = m_CameraTbl[i]->m_lpViewPort;
    if (v != nullptr) v->SetFovy(fovy);
  }
}

void CameraOperatorProc::SetFrameCtr(float fFrameCtr) {
  for (CameraEx* c : m_CameraTbl) c->m_fFrameCtr = fFrameCtr;
}

float CameraOperatorProc::GetFrameCtr() {
  CameraEx* head = GetCameraHead();
  return head != nullptr ? head->m_fFrameCtr : 0.0f;
}

void CameraOperatorProc::Rewind() { SetFrameCtr(0.0f); }

void CameraOperatorProc::SetPosition(const POINT3D* lpPos) {
  for (CameraEx* c : m_CameraTbl) c->t = *lpPos;
}

void CameraOperatorProc::SetPosition(float x, float y, float z) {
  const POINT3D p(x, y, z, 1.0f);
  SetPosition(&p);
}

void CameraOperatorProc::SetLookPos(const POINT3D* lpPos) {
  for (CameraEx* c : m_CameraTbl) c->m_look = *lpPos;
}

void CameraOperatorProc::SetLookPos(float x, float y, float z) {
  const POINT3D p(x, y, z, 1.0f);
  SetLookPos(&p);
}

void CameraOperatorProc::SetFovy(float fFovy) {
  for (CameraEx* c : m_CameraTbl) {
    if (c->m_lpViewPort != nullptr) c->m_lpViewPort->SetFovy(fFovy);
  }
}

void CameraOperatorProc::SetFrame(float fFrame) { m_fFrame = fFrame; }

void CameraOperatorProc::SetAmbientColor(int r, int g, int b) {
  for (CameraEx* c : m_CameraTbl) c->m_light.m_ambColor = COLOR(Byte(r), Byte(g), Byte(b), 128);
}

void CameraOperatorProc::SetDiffuseColor(int i, int r, int g, int b) {
  if (i < 0 || i >= Light::kNumDiffuse) return;
  for (CameraEx* c : m_CameraTbl) {
    c->m_light.m_diffuse[i].m_color = COLOR(Byte(r), Byte(g), Byte(b), 128);
  }
}

void CameraOperatorProc::SetDiffuseVector(int i, float x, float y, float z) {
  if (i < 0 || i >= Light::kNumDiffuse) return;
  for (CameraEx* c : m_CameraTbl) {
    POINT3D& d = c->m_light.m_diffuse[i].m_lookAt;
    d.x = x;
    d.y = y;
    d.z = z;
  }
}

CameraEx* CameraOperatorProc::GetCameraHead() {
  return m_CameraTbl.size() > 0 ? m_CameraTbl[0] : nullptr;
}

POINT3D CameraOperatorProc::GetPosition() {
  CameraEx* head = GetCameraHead();
  return head != nullptr ? head->t : POINT3D(0, 0, 0, 0);
}

void CameraOperatorProc::GetPosition(float* x, float* y, float* z) {
  // The qualified name bypasses virtual dispatch, so an override of the value-returning form is
  // not used here.
  const POINT3D p = CameraOperatorProc::GetPosition();
  *x = p.x;
  *y = p.y;
  *z = p.z;
}

POINT3D CameraOperatorProc::GetLookPos() {
  CameraEx* head = GetCameraHead();
  return head != nullptr ? head->m_look : POINT3D(0, 0, 0, 0);
}

void CameraOperatorProc::GetLookPos(float* x, float* y, float* z) {
  const POINT3D p = CameraOperatorProc::GetLookPos();
  *x = p.x;
  *y = p.y;
  *z = p.z;
}

float CameraOperatorProc::GetFovy() {
  CameraEx* head = GetCameraHead();
  return head != nullptr && head->m_lpViewPort != nullptr ? head->m_lpViewPort->m_fRadFovy : 0.0f;
}

namespace {

// |target − current| / frames; for a frame count of 0 or less (or NaN) a
// step no distance reaches, so the channel arrives at the next Entry, and 0
// when there is nowhere to go (0 / 0 would be NaN there).
float MoveStep(float target, float current, float frames) {
  const float distance = std::fabs(target - current);
  if (!(distance > 0.0f)) return 0.0f;  // also a NaN target: never busy forever
  if (frames > 0.0f) return distance / frames;
  return std::numeric_limits<float>::infinity();
}

}  // namespace

// Each axis has its own step, so the axes arrive together on a straight line: (0, 0, 0) to (30, 3,
// 0) in 30 frames gives steps 1, 0.1 and 0.
void CameraOperatorProc::MovePosition(const POINT3D& to, const POINT3D& from) {
  m_fPx = to.x;
  m_fPy = to.y;
  m_fPz = to.z;
  m_fDx = MoveStep(to.x, from.x, m_fFrame);
  m_fDy = MoveStep(to.y, from.y, m_fFrame);
  m_fDz = MoveStep(to.z, from.z, m_fFrame);
}

void CameraOperatorProc::MoveLookPos(const POINT3D& to, const POINT3D& from) {
  m_fPix = to.x;
  m_fPiy = to.y;
  m_fPiz = to.z;
  m_fDix = MoveStep(to.x, from.x, m_fFrame);
  m_fDiy = MoveStep(to.y, from.y, m_fFrame);
  m_fDiz = MoveStep(to.z, from.z, m_fFrame);
}

void CameraOperatorProc::DrawPosition(POINT3D* lpPos) {
  if (CameraEx* head = GetCameraHead()) MovePosition(*lpPos, head->t);
}

void CameraOperatorProc::DrawPosition(float x, float y, float z) {
  POINT3D p(x, y, z, 1.0f);
  DrawPosition(&p);
}

void CameraOperatorProc::DrawLookPos(POINT3D* lpPos) {
  if (CameraEx* head = GetCameraHead()) MoveLookPos(*lpPos, head->m_look);
}

void CameraOperatorProc::DrawLookPos(float x, float y, float z) {
  POINT3D p(x, y, z, 1.0f);
  DrawLookPos(&p);
}

void CameraOperatorProc::DrawFovy(float fFovy) {
  if (GetCameraHead() == nullptr) return;
  m_fPfovy = fFovy;
  m_fDfovy = MoveStep(fFovy, GetFovy(), m_fFrame);
}

// A channel already at its target stays busy until the Entry that clears its step.
bool CameraOperatorProc::CheckBusy() {
  for (float d : {m_fDfovy, m_fDx, m_fDy, m_fDz, m_fDix, m_fDiy, m_fDiz}) {
    if (!(static_cast<double>(d) < kIdleStep)) return true;
  }
  return false;
}

void CameraOperatorProc::Stop() {
  m_fDfovy = m_fDx = m_fDy = m_fDz = m_fDix = m_fDiy = m_fDiz = 0.0f;
}

// The steps keep running, so CheckBusy can stay true until the next Entry finds distance 0 and
// clears them. Both targets are applied and start at 0, so set both moves first.
void CameraOperatorProc::GoTarget() {
  if (GetCameraHead() == nullptr) return;
  const POINT3D pos(m_fPx, m_fPy, m_fPz, 1.0f);
  const POINT3D look(m_fPix, m_fPiy, m_fPiz, 1.0f);
  SetPosition(&pos);
  SetLookPos(&look);
}

bool CameraOperatorProc::Entry() {
  CameraEx* head = GetCameraHead();
  if (head == nullptr) return false;
  return StepAndApply(head->t, head->m_look);
}

bool CameraOperatorProc::StepAndApply(POINT3D pos, POINT3D look) {
  float fov = GetFovy();
  StepChannel(&fov, m_fPfovy, &m_fDfovy);
  StepChannel(&pos.x, m_fPx, &m_fDx);
  StepChannel(&pos.y, m_fPy, &m_fDy);
  StepChannel(&pos.z, m_fPz, &m_fDz);
  StepChannel(&look.x, m_fPix, &m_fDix);
  StepChannel(&look.y, m_fPiy, &m_fDiy);
  StepChannel(&look.z, m_fPiz, &m_fDiz);
  // Tested after the channels have moved, against the new position. With both points at x 0, z 0
  // the look-at z becomes 1, which fails the strict test next time, so an idle camera is not
  // pushed again.
  if (std::fabs(look.x - pos.x) < 1.0f && std::fabs(look.z - pos.z) < 1.0f) {
    look.z += 1.0f;
  }
  SetPosition(&pos);
  SetLookPos(&look);
  SetFovy(fov);
  return true;
}
