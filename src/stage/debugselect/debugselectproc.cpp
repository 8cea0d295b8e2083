#include "stage/debugselect/debugselectproc.h"

#include <cstring>

#include "stage/stage/stage.h"
#include "system/cameraex.h"
#include "system/controllerinterface.h"
#include "system/graphsetting.h"
#include "system/primsurfaceframe.h"
#include "system/sound.h"
#include "system/stagemanager.h"
#include "system/viewport.h"
#include "system_davi/controllerex.h"
#include "system_davi/gamework.h"

const char DebugSelectProc::s_szTitle[] = "< SELECT STAGE >";

DebugSelectProc::DebugSelectProc()
    : m_nStageNo(0),
      m_nScroll(0),
      m_lpViewPort(nullptr),
      m_lpClipRegion(nullptr),
      m_n2DCameraID(-1),
      m_lp2DCamera(nullptr),
      m_lpPrimSF(nullptr) {}

bool DebugSelectProc::OnCreate() {
  GraphSetting::SetDBClearColor(0, 0, 0);
  SetProcessName("D_Select");
  m_lpViewPort = ViewPort::Create(320, 224, 0, 0, 639, 447);
  m_nScroll = 0;
  m_lpClipRegion = ClipRegion::Create(-1.0f);
  m_n2DCameraID = CameraEx::Create(POINT3D(0, 0, 0), POINT3D(0, 12, 0), POINT3D(0, 1, 0),
                                   m_lpViewPort, m_lpClipRegion);
  m_lp2DCamera = Camera::FromID(m_n2DCameraID);
  m_lpPrimSF = PrimSurfaceFrame::Create(2, m_lp2DCamera, nullptr, SurfaceFrame::PRI_NORMAL,
                                        SurfaceFrame::PP_TAIL);
  if (ControllerEx* pad = GetController(CONID_PLAYER1)) {
    pad->SetRepeatIntervalFrame(3);
    pad->EnableAnalogPressButton(true, 1);
  }
  Sound::SdSet(0x400);
  Sound::SdSet(0x401);
  return true;
}

bool DebugSelectProc::OnIdle() {
  if (!Entry()) DestroyProcess();
  return true;
}

bool DebugSelectProc::OnDestroy() {
  if (m_lpPrimSF != nullptr) PrimSurfaceFrame::Destroy(m_lpPrimSF);
  m_lpPrimSF = nullptr;
  if (m_lpClipRegion != nullptr) ClipRegion::Destroy(m_lpClipRegion);
  m_lpClipRegion = nullptr;
  if (m_lpViewPort != nullptr) ViewPort::Destroy(m_lpViewPort);
  m_lpViewPort = nullptr;
  if (m_lp2DCamera != nullptr) Camera::Destroy(m_lp2DCamera);
  m_lp2DCamera = nullptr;
  return true;
}

bool DebugSelectProc::Entry() {
  ControllerEx* pad = GetController(CONID_PLAYER1);
  const uint32_t press = pad != nullptr ? pad->m_nPressButton : 0;
  const uint32_t trigger = pad != nullptr ? pad->m_nTriggerButton : 0;
  const uint32_t repeat = pad != nullptr ? pad->m_nRepeatButton : 0;
  // The title's length is taken every frame, though no text is drawn.
  (void)std::strlen(s_szTitle);

  if (repeat & kDown) {
    ++m_nStageNo;
    if (m_nStageNo >= kNumStage || (press & kL1)) m_nStageNo = kNumStage - 1;
  }
  if (repeat & kUp) {
    if (m_nStageNo != 0) m_nStageNo = (press & kL1) ? 0 : m_nStageNo - 1;
  }
  if (m_nStageNo - m_nScroll >= kWindowRows) {
    ++m_nScroll;
  } else if (m_nStageNo - m_nScroll < 0) {
    --m_nScroll;
  }
  Stage::SetStageNo(m_nStageNo);

  if (trigger & kDecide) {
    SetDefaultModeAndEvent();
    SetDefaultPlayerInfo();
    if (pad != nullptr) pad->EnableAnalogPressButton(false, 1);
    StageManager::Instance()->LeaveStage();
    return false;
  }
  ScrollBar();
  Decorate();
  return true;
}

int DebugSelectProc::KnobTop(int nScroll) {
  // Single precision, in this order, truncated toward zero.
  return 256 + static_cast<int>(static_cast<float>(nScroll) * (1.0f / 18.0f) * 46.0f * 2.0f);
}

int DebugSelectProc::KnobBottom(int nScroll) {
  return 257 + static_cast<int>(static_cast<float>(nScroll + kWindowRows) * (1.0f / 18.0f) * 46.0f * 2.0f);
}

void DebugSelectProc::ScrollBar() {
  if (m_lpPrimSF == nullptr) return;
  m_lpPrimSF->DrawBox(0, 160, 255, 170, 349, 128, 128, 128, 128);
  m_lpPrimSF->DrawFillBox(1, 160, KnobTop(m_nScroll), 170, KnobBottom(m_nScroll), 100, 90, 128, 128);
}
