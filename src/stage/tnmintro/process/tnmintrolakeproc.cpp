/*
 * Runs the lake behind the introduction as a sequence of steps, at most one step change per OnIdle
 * call. The cameras are made in OnCreate; the files are then loaded, the world built and the
 * weather shown before the sweep begins. Every step but STEP_NONE ends by aiming the camera and
 * sky from the picture count.
 */
#include "stage/tnmintro/process/tnmintrolakeproc.h"

#include <cmath>

#include "stage/union/process/standin2dproc.h"
#include "stage/union/process/timemanagerproc.h"
#include "system/bankcameraoperatorproc.h"

const POINT3D TnmIntroLakeProc::kCentre(512.0f, 0.0f, 512.0f, 1.0f);

TnmIntroLakeProc* TnmIntroLakeProc::Create(Process* lpParent) {
  auto* p = new TnmIntroLakeProc();
  // The static Create of this class hides the base's, so the base's is named in full.
  p->Process::Create(lpParent, PRI_NORMAL, PP_TAIL);
  return p;
}

void TnmIntroLakeProc::Exercise(Process* lpRoot) {
  Create(lpRoot);
  StandIn2DProc::Exercise<StandIn2DProc::MEDAL>(lpRoot);
}

TnmIntroLakeProc::TnmIntroLakeProc() { SetProcessName("TnmIntroLakeProc"); }

TnmIntroLakeProc::~TnmIntroLakeProc() {
  // The pieces first (they draw on the world's cameras), then the world.
  while (Process* child = GetChild()) delete child;
  m_world.Release();
}

// Worked out from the count alone, so no error builds up between pictures. Picture 0 stands at 200
// degrees, about (117, 90, 368), and a full round takes 360 / 0.3 = 1,200 pictures.
POINT3D TnmIntroLakeProc::SweepEye(int nPictures) {
  const float a = (kSweepStart + kSweepStep * static_cast<float>(nPictures)) * 3.14159265f / 180.0f;
  return POINT3D(kCentre.x + kSweepRadius * std::cos(a), kSweepHeight, kCentre.z + kSweepRadius * std::sin(a), 1.0f);
}

bool TnmIntroLakeProc::OnCreate() {
  const POINT3D look(kCentre.x, kLookDepth, kCentre.z, 1.0f);
  m_world.MakeCameras(this, SweepEye(0), look);
  return true;
}

bool TnmIntroLakeProc::OnIdle() {
  switch (m_nStep) {
    case STEP_WAIT:
      // The 2D's files are asked for first: the medal does not wait for
      // the lake's.
      if (++m_nWaited >= kWaitPictures) {
        m_world.StartLoads();
        m_world.StartShoreLoad();
        m_nStep = STEP_LOAD;
      }
      break;
    case STEP_LOAD:
      if (m_world.LoadsDone()) m_nStep = STEP_BUILD;
      break;
    case STEP_BUILD:
      if (!m_world.BuildLake("tournament introduction")) {
        // The camera is still aimed once in this picture; from the next one OnIdle returns before
        // Aim.
        m_nStep = STEP_NONE;
        break;
      }
      m_world.BuildShore("tournament introduction");
      m_world.BuildWeather(this);
      m_world.GetClock()->SetTimeStop(true);
      m_nStep = STEP_SHOW;
      break;
    case STEP_SHOW:
      // The weather made its pieces in its first walk.
      m_world.ShowWeather();
      m_nStep = STEP_PLAY;
      break;
    case STEP_PLAY:
      // Counted only here, so the eye holds its starting point however long the loading takes.
      ++m_nPictures;
      break;
    case STEP_NONE:
      return true;
  }
  Aim();
  // The switch has already moved the step on, so the water is first stepped in the same picture
  // that built the lake, never before it.
  if (m_nStep == STEP_SHOW || m_nStep == STEP_PLAY) m_world.StepWater();
  return true;
}

void TnmIntroLakeProc::Aim() {
  BankCameraOperatorProc* op = m_world.GetOperator();
  if (op == nullptr) return;
  const POINT3D eye = SweepEye(m_nPictures);
  const POINT3D look(kCentre.x, kLookDepth, kCentre.z, 1.0f);
  op->SetPosition(&eye);
  op->SetLookPos(&look);
  m_world.AimSky(eye, look);
}
