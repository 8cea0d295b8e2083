#include "stage/gamemenu/gamemenustage.h"

#include "system/graphsetting.h"
#include "system_davi/gamework.h"

GameMenuStage::GameMenuStage() : Stage(GAMEMENU_STAGE, true, false, SM_640x448_RGB32_Z16) {}

GameMenuStage::~GameMenuStage() = default;

bool GameMenuStage::PreEnter() {
  if (m_nOverlayLoadStep == 0) GraphSetting::SetDBClearColor(0, 0, 81);
  return LoadOverlaysInTurn(m_nOverlayLoadStep, 5, 17);
}

bool GameMenuStage::Enter() {
  // PreEnter has already waited for both overlays.
  GameWork::Instance()->CopySaveDataToCache();
  Process* root = CreateSceneRoot(5);  // from "GAMEMENU.OVL"
  m_pGameMenuProc = root;
  return true;
}

bool GameMenuStage::Leave() { return true; }
