/*
 * Keeps the one SystemWork of the process, puts the state that outlives a stage back to its
 * power-on values, and passes the saved sound options on through an installed table of functions.
 */
#include "systemwork.h"

#include "gamework.h"
#include "lakebottomfogmesh.h"
#include "savedata.h"
#include "stage/gamemenu/gamemenuload.h"

namespace {
// Only the pointer is kept, so the table must outlive its use here.
const SoundOptionPort* s_port = nullptr;
}  // namespace

void SystemWork::SetSoundOptionPort(const SoundOptionPort* port) { s_port = port; }

SystemWork* SystemWork::Instance() {
  static SystemWork s_instance;
  return &s_instance;
}

SystemWork::SystemWork() : m_saveData(*SaveData::Instance()) { Init(); }

void SystemWork::PowerOn() {
  Instance()->Init();
  GameWork::Instance()->Reset();
  SaveData::Instance()->PowerOn();
  GameMenuLoadProc::Forget();
  LakeBottomFogMesh::ResetScroll();
}

void SystemWork::Init() {
  m_wSystemTimer = 0;
  m_nMovieKind = MVK_DOLBY;
  m_nLoopDemoMode = QIRUMOVIE_DEMO;
  m_nMCMMode = MCMANAGERMODE_STARTUP;
  m_nMCMExitStageNo = 0;
  m_bMCMExecBack = 0;
  m_bAwardsWindow = 0;
  m_ushAWIconCursorX = 0;
  m_ushAWIconCursorY = 0;
  m_ushAWCMode = 0;
}

// Each function pointer is tested by itself, so a port may leave some unset. A volume of 255 is
// sent as level 8, and 128 as 128 * 8 / 255 = 4.
void SystemWork::UpdateOptions() {
  if (s_port == nullptr) return;
  if (s_port->SdSetVolumeModeBgm) s_port->SdSetVolumeModeBgm(VolumeLevel(m_saveData.GetBgmVolume()));
  if (s_port->SdSetVolumeModeSe) s_port->SdSetVolumeModeSe(VolumeLevel(m_saveData.GetSoundEffectVolume()));
  if (s_port->SdSetVolumeModeAnnounce) s_port->SdSetVolumeModeAnnounce(VolumeLevel(m_saveData.GetAnnounceVolume()));
  if (m_saveData.IsStereo()) {
    if (s_port->SdSetEx) s_port->SdSetEx(kStereoRequest, 2, 0, 0);
  } else if (s_port->SdSet) {
    s_port->SdSet(kMonauralRequest);
  }
}
