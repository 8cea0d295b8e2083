#include "stage/tnmrank/tnmrankstage.h"

#include "stage/stage/standinsceneproc.h"
#include "stage/tnmrank/rankingwinproc.h"
#include "stage/union/process/standin2dproc.h"
#include "system/graphsetting.h"

TnmRankStage::TnmRankStage() : Stage(TNMRANK_STAGE, true, false, SM_640x448_RGB32_Z16) {
  // Until the scene is built, its stand-in shows the trophy and the player's
  // name, as the scene does once it has loaded, and books the day.
  StandInSceneProc::SetExerciseHook(TNMRANK_STAGE, Exercise);
}

void TnmRankStage::Exercise(Process* lpRoot) {
  StandIn2DProc::CreateUnder(lpRoot, StandIn2DProc::RANKING);
  RankingWinProc::Create(static_cast<StandInSceneProc*>(lpRoot));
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
