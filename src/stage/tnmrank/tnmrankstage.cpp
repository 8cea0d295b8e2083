#include "stage/tnmrank/tnmrankstage.h"

#include "stage/stage/standinsceneproc.h"
#include "stage/union/process/standin2dproc.h"
#include "system/graphsetting.h"

TnmRankStage::TnmRankStage() : Stage(TNMRANK_STAGE, true, false, SM_640x448_RGB32_Z16) {
  // Until the scene is built, its stand-in shows the trophy and the player's
  // name, as the scene does once it has loaded.
  StandInSceneProc::SetExerciseHook(TNMRANK_STAGE, StandIn2DProc::Exercise<StandIn2DProc::RANKING>);
}

TnmRankStage::~TnmRankStage() = default;

bool TnmRankStage::PreEnter() {
  GraphSetting::SetDBClearColor(0, 0, 0);
  LoadOverlay(11);
  return true;
}

bool TnmRankStage::Enter() {
  if (!IsOverlayBlockReady()) {
    return false;
  }
  CreateSceneRoot(11);  // from "TNMRANK.OVL"
  return true;
}

bool TnmRankStage::Leave() { return true; }
