/*
 * Loads the camera path file a step at a time, then moves up to four tracks along their paths, one
 * step per idle call. A track pairs a scene number with a camera or operator; it can be added
 * before or after the load ends, and its table is looked up at whichever of the two comes later.
 * Until then OnIdle returns early and nothing moves. The two PlayOn functions also build the
 * cameras, which this process owns, updates after the tracks have played and deletes.
 */
#include "stage/union/process/camerasceneproc.h"

#include "stage/union/classes/camerascenechunk.h"
#include "system/bankcamera.h"
#include "system/cameraex.h"
#include "system/cameraoperatorproc.h"
#include "system/viewport.h"

CameraSceneProc* CameraSceneProc::Create(Process* lpParent) {
  auto* p = new CameraSceneProc();  // the heap stops the program when full
  p->SetProcessName("CameraSceneProc");
  p->Process::Create(lpParent, PRI_NORMAL, PP_TAIL);
  return p;
}

// An out-of-range scene is skipped without using up a slot, so with a bad nScene and a good
// nScene2 the latter becomes track 0 with own camera 0. Track and camera indexes therefore stay
// equal.
CameraSceneProc* CameraSceneProc::PlayOnOwnCameras(Process* lpParent, int nScene, int nScene2) {
  CameraSceneProc* p = Create(lpParent);
  // Each camera starts where it is until its path is in: in front of the
  // origin, looking at it.
  const POINT3D eye(0.0f, 10.0f, 50.0f, 1.0f);
  const POINT3D look(0.0f, 0.0f, 0.0f, 1.0f);
  for (int scene : {nScene, nScene2}) {
    if (scene < 0 || scene >= camerascene::kNumLabels) continue;
    if (camerascene::kForms[scene] == CSF_ROLL) {
      p->AddBank(scene, p->MakeBankCamera(eye, look), kSlowRate, true);
    } else {
      p->AddCamera(scene, p->MakeCamera(eye, look), kSlowRate, true);
    }
  }
  return p;
}

// The camera starts in the resting pose and the operator with the resting fovy, so a path that
// cannot be played still leaves the settled view. If either object is null, the process is
// returned with no track.
CameraSceneProc* CameraSceneProc::PlayOnOwnOperator(Process* lpParent, int nScene, const Settle& settle) {
  CameraSceneProc* p = Create(lpParent);
  CameraOperatorProc* op = CameraOperatorProc::CreateCameraOperatorProc(p, PRI_NORMAL, PP_TAIL);
  CameraEx* cam = p->MakeCamera(settle.pos, settle.look);
  if (op == nullptr || cam == nullptr) return p;
  op->PushCamera(cam);
  op->SetFovy(settle.fovy);
  p->AddOperator(nScene, op, kSlowRate, false, &settle);
  return p;
}

CameraSceneProc::~CameraSceneProc() {
  // An operator of its own (a child) goes before the cameras it drives.
  while (Process* child = GetChild()) delete child;
  delete m_lpLoad;
  // Off the list: deleted, not destroyed through the list.
  for (int i = 0; i < m_nOwnCameras; ++i) delete m_apOwnCamera[i];
  // The viewport goes last because the cameras deleted above were built on it.
  if (m_lpOwnView != nullptr) ViewPort::Destroy(m_lpOwnView);
}

// Slots are filled in order and not given back, so a track's index stays valid for the life of the
// process, but a fifth track is refused even when earlier ones have ended.
CameraSceneProc::Track* CameraSceneProc::Add(KIND kind, int nScene, void* target, float fRate, bool bLoop) {
  if (target == nullptr || m_nTracks >= kMaxTracks) return nullptr;
  Track& t = m_aTrack[m_nTracks++];
  t = Track{};
  t.kind = kind;
  t.scene = nScene;
  t.target = target;
  t.rate = fRate;
  t.loop = bLoop;
  // Added after the file is in: looked up at once.
  if (m_bReady) Resolve(t);
  return &t;
}

// A track without a table is marked ended here, which is what keeps Play from handing a null table
// to a camera.
void CameraSceneProc::Resolve(Track& t) const {
  t.table = m_bLoaded ? camerascene::FindCameraScene(*m_lpLoad, t.scene) : nullptr;
  t.ended = t.table == nullptr;
}

bool CameraSceneProc::AddCamera(int nScene, CameraEx* lpCamera, float fRate, bool bLoop) {
  return Add(KIND_CAMERA, nScene, lpCamera, fRate, bLoop) != nullptr;
}

bool CameraSceneProc::AddBank(int nScene, BankCamera* lpCamera, float fRate, bool bLoop) {
  return Add(KIND_BANK, nScene, lpCamera, fRate, bLoop) != nullptr;
}

bool CameraSceneProc::AddOperator(int nScene, CameraOperatorProc* lpOperator, float fRate, bool bLoop,
                                  const Settle* lpSettle) {
  Track* t = Add(KIND_OPERATOR, nScene, lpOperator, fRate, bLoop);
  if (t == nullptr) return false;
  // A looping path has no last step to settle from, so its settle is dropped.
  if (lpSettle != nullptr && !bLoop) {
    t->hasSettle = true;
    t->settle = *lpSettle;
  }
  return true;
}

ViewPort* CameraSceneProc::OwnView() {
  if (m_lpOwnView == nullptr) m_lpOwnView = ViewPort::Create(320.0f, 224.0f, 0.0f, 0.0f, 639.0f, 447.0f);
  return m_lpOwnView;
}

// The new camera is stored as a CameraEx whatever its type, so one array serves for updating and
// deleting. When the array is full the null result is turned away by Add.
template <class CAMERA>
CAMERA* CameraSceneProc::MakeOwn(const POINT3D& pos, const POINT3D& look) {
  if (m_nOwnCameras >= kMaxTracks) return nullptr;
  auto* c = new CAMERA(pos, look, POINT3D(0.0f, 1.0f, 0.0f, 1.0f), OwnView(), nullptr);
  m_apOwnCamera[m_nOwnCameras++] = c;
  return c;
}

CameraEx* CameraSceneProc::MakeCamera(const POINT3D& pos, const POINT3D& look) {
  return MakeOwn<CameraEx>(pos, look);
}

BankCamera* CameraSceneProc::MakeBankCamera(const POINT3D& pos, const POINT3D& look) {
  return MakeOwn<BankCamera>(pos, look);
}

bool CameraSceneProc::OnCreate() {
  m_lpLoad = new camerascene::CameraSceneLoad();
  return true;
}

bool CameraSceneProc::OnIdle() {
  if (!m_bReady) {
    const auto state = m_lpLoad != nullptr ? m_lpLoad->Step() : camerascene::CameraSceneLoad::FAILED;
    if (state == camerascene::CameraSceneLoad::LOADING) return true;
    // Set on failure too: with m_bLoaded false, Resolve then ends every track instead of leaving a
    // scene waiting.
    m_bReady = true;
    m_bLoaded = state == camerascene::CameraSceneLoad::READY;
    for (int i = 0; i < m_nTracks; ++i) Resolve(m_aTrack[i]);
  }
  for (int i = 0; i < m_nTracks; ++i) Play(m_aTrack[i]);
  // The cameras of its own are off the list: their views follow here, as a
  // listed camera's does in the drawing step.
  for (int c = 0; c < m_nOwnCameras; ++c) m_apOwnCamera[c]->Update();
  return true;
}

// A track goes from playing to ended, or through settling when it has a resting view. Settling is
// first tested on the call after the move was started.
void CameraSceneProc::Play(Track& t) {
  if (t.ended) return;
  if (t.settling) {
    // The operator's own walk moves the camera; the move is done when no
    // channel is busy.
    t.ended = !static_cast<CameraOperatorProc*>(t.target)->CheckBusy();
    return;
  }
  const POINT3D one(1.0f, 1.0f, 1.0f, 1.0f);
  bool end = false;
  switch (t.kind) {
    case KIND_CAMERA:
      // The target is held as void*, so each case must cast to the very type its Add function
      // took.
      end = static_cast<CameraEx*>(t.target)->PlaySceneBin(t.table, t.rate, nullptr, false, one);
      break;
    case KIND_BANK:
      end = static_cast<BankCamera*>(t.target)->PlaySceneZ(t.table, t.rate, nullptr, false, one);
      break;
    case KIND_OPERATOR:
      end = static_cast<CameraOperatorProc*>(t.target)->PlaySceneBin(t.table, t.rate, nullptr);
      break;
  }
  ++t.steps;
  // For a looping track the end result is ignored and the same table is played again on the next
  // call.
  if (end && !t.loop) {
    if (t.hasSettle) {
      auto* op = static_cast<CameraOperatorProc*>(t.target);
      op->SetFrame(t.settle.frames);
      op->DrawPosition(&t.settle.pos);
      op->DrawLookPos(&t.settle.look);
      op->DrawFovy(t.settle.fovy);
      t.settling = true;
    } else {
      t.ended = true;
    }
  }
}

// Stays true after the path has ended, since the table is kept; use IsEnded to wait for the
// finish.
bool CameraSceneProc::IsPlaying(int i) const { return i >= 0 && i < m_nTracks && m_aTrack[i].table != nullptr; }

// An index with no track counts as ended, so waiting on a refused track does not hang. A track
// still waiting for the file does not.
bool CameraSceneProc::IsEnded(int i) const { return i < 0 || i >= m_nTracks || m_aTrack[i].ended; }

int CameraSceneProc::GetSteps(int i) const { return i >= 0 && i < m_nTracks ? m_aTrack[i].steps : 0; }
