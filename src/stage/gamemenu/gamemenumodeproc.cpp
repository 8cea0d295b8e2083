#include "stage/gamemenu/gamemenumodeproc.h"

#include "system/controllerinterface.h"
#include "system_davi/controllerex.h"
#include "system_davi/gamework.h"

GameMenuModeProc* GameMenuModeProc::CreateUnder(Process* lpRoot) {
  auto* p = new GameMenuModeProc();
  p->Process::Create(lpRoot, PRI_NORMAL, PP_TAIL);
  return p;
}

bool GameMenuModeProc::OnIdle() {
  if (m_bChosen) return true;
  const ControllerEx* pad = GetController(CONID_PLAYER1);
  if (pad == nullptr || (pad->m_nTriggerButton & kFreeFishingButton) == 0) return true;
  // The mode's own start (SetGameMode) clears the free outing's records.
  GameWork::Instance()->SetGameMode(FREEFISHING_MODE);
  m_bChosen = true;
  return true;
}
