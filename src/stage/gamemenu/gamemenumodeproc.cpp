/*
 * Polls player 1's pad until the first accepted press, writes the mode and light to GameWork, then
 * stays alive but idle behind m_bChosen.
 */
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
  if (pad == nullptr) return true;
  const uint32_t pressed = pad->m_nTriggerButton & (kFreeFishingButton | kFreeFishingNightButton);
  if (pressed == 0) return true;
  GameWork* gw = GameWork::Instance();
  gw->SetGameMode(FREEFISHING_MODE);
  // Written for a day outing too, so that a night flag set earlier is cleared.
  gw->m_bSpecialLight = (pressed & kFreeFishingNightButton) != 0 ? 1 : 0;
  m_bChosen = true;
  return true;
}
