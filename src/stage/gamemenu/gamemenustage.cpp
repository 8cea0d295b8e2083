#include "stage/gamemenu/gamemenustage.h"

#include "stage/overlayregistry.h"
#include "system/graphsetting.h"
#include "system_davi/gamework.h"

GameMenuStage::GameMenuStage() : Stage(GAMEMENU_STAGE, true, false, SM_640x448_RGB32_Z16) {}

GameMenuStage::~GameMenuStage() = default;

bool GameMenuStage::PreEnter() {
  switch (m_nOverlayLoadStep) {
    case 0:
      GraphSetting::SetDBClearColor(0, 0, 81);
      LoadOverlay(5);
      m_nOverlayLoadStep = 1;
      return false;
    case 1:
      if (IsOverlayBlockReady()) {
        m_nOverlayLoadStep = 2;
      }
      return false;
    case 2:
      LoadOverlay(17);
      m_nOverlayLoadStep = 3;
      return false;
    case 3:
      if (IsOverlayBlockReady()) {
        m_nOverlayLoadStep = 4;
        return true;
      }
      return false;
    case 4:
      return true;
    default:
      return false;
  }
}

bool GameMenuStage::Enter() {
  // PreEnter has already waited for both overlays.
  GameWork::Instance()->CopySaveDataToCache();
  Process* root = OverlayRegistry::CreateRootProcess(5);  // from "GAMEMENU.OVL"
  root->Create(nullptr, PRI_NORMAL, PP_TAIL);
  root->SetCreaterStage(this);
  m_pGameMenuProc = root;
  return true;
}

bool GameMenuStage::Leave() { return true; }
