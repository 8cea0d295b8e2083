#include "stage/watertank/watertankstage.h"

#include "stage/stage/standinsceneproc.h"
#include "stage/union/process/loaddispproc.h"

WaterTankStage::WaterTankStage() : Stage(WATERTANK_STAGE, true, false, SM_640x448_RGB32_Z24) {}

WaterTankStage::~WaterTankStage() = default;

bool WaterTankStage::PreEnter() {
  return LoadOverlaysInTurn(m_nOverlayLoadStep, 14, 17);
}

bool WaterTankStage::Enter() {
  // PreEnter has already waited for both overlays. The loading screen comes
  // first and covers the screen while the scene builds the tank; the scene
  // ends it.
  m_lpLoadDispProc =
      LoadDispProc::CreateLoadDispProc(0, 0, 0, LoadDispProc::MONO_FADE, nullptr, nullptr);
  // "WTANK.OVL"'s root is the tank's scene, a stand-in scene, which has
  // the member.
  auto* root = static_cast<StandInSceneProc*>(CreateSceneRoot(14));
  root->m_lpLoadDispProc = m_lpLoadDispProc;
  return true;
}

bool WaterTankStage::Leave() {
  // Runs after the scene has left, so it overrides the scene's choice:
  // the game menu follows the water tank.
  SetStageNo(GAMEMENU_STAGE);
  return true;
}
