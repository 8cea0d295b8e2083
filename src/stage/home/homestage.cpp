#include "stage/home/homestage.h"

#include "stage/stage/standinsceneproc.h"
#include "stage/union/process/standin2dproc.h"

HomeStage::HomeStage() : Stage(HOME_STAGE, true, false, SM_640x448_RGB32_Z16) {
  // Until the scene is built, its stand-in shows the ticker, as the scene
  // does once it has loaded.
  StandInSceneProc::SetExerciseHook(HOME_STAGE, StandIn2DProc::Exercise<StandIn2DProc::TICKER>);
}

HomeStage::~HomeStage() = default;

bool HomeStage::PreEnter() {
  return LoadOverlaysInTurn(m_nOverlayLoadStep, 6, 17);
}

bool HomeStage::Enter() {
  // PreEnter has already waited for both overlays.
  CreateSceneRoot(6);  // from "HOME.OVL"
  return true;
}

bool HomeStage::Leave() { return true; }
