#include "stage/watertank/watertankstage.h"

WaterTankStage::WaterTankStage() : Stage(WATERTANK_STAGE, true, false, SM_640x448_RGB32_Z24) {}

WaterTankStage::~WaterTankStage() = default;

bool WaterTankStage::PreEnter() {
  return LoadOverlaysInTurn(m_nOverlayLoadStep, 14, 17);
}

bool WaterTankStage::Enter() {
  // PreEnter has already waited for both overlays.
  CreateSceneRoot(14);  // from "WTANK.OVL"
  return true;
}

bool WaterTankStage::Leave() {
  // Runs after the scene has left, so it overrides the scene's choice:
  // the game menu follows the water tank.
  SetStageNo(GAMEMENU_STAGE);
  return true;
}
