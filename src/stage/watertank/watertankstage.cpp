#include "stage/watertank/watertankstage.h"

#include "stage/overlayregistry.h"

WaterTankStage::WaterTankStage() : Stage(WATERTANK_STAGE, true, false, SM_640x448_RGB32_Z24) {}

WaterTankStage::~WaterTankStage() = default;

bool WaterTankStage::PreEnter() {
  switch (m_nOverlayLoadStep) {
    case 0:
      LoadOverlay(14);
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

bool WaterTankStage::Enter() {
  // PreEnter has already waited for both overlays.
  Process* root = OverlayRegistry::CreateRootProcess(14);  // from "WTANK.OVL"
  root->Create(nullptr, PRI_NORMAL, PP_TAIL);
  root->SetCreaterStage(this);
  return true;
}

bool WaterTankStage::Leave() {
  // Runs after the scene has left, so it overrides the scene's choice:
  // the game menu follows the water tank.
  SetStageNo(GAMEMENU_STAGE);
  return true;
}
