#include "stage/tnmintro/tnmintrostage.h"

#include "stage/stage/standinsceneproc.h"
#include "stage/tnmintro/process/tnmintrolakeproc.h"
#include "system/graphsetting.h"

TnmIntroStage::TnmIntroStage() : Stage(TNMINTRO_STAGE, true, false, SM_640x448_RGB32_Z16) {
  // Until the scene is built, its stand-in shows the tournament's lake with the medal flying
  // in and out over it, as the scene does once it has loaded.
  StandInSceneProc::SetExerciseHook(TNMINTRO_STAGE, TnmIntroLakeProc::Exercise);
}

TnmIntroStage::~TnmIntroStage() = default;

bool TnmIntroStage::PreEnter() {
  GraphSetting::SetDBClearColor(0, 0, 0);
  LoadOverlay(12);
  return true;
}

bool TnmIntroStage::Enter() {
  if (!IsOverlayBlockReady()) {
    return false;
  }
  CreateSceneRoot(12);  // from "TNMINTRO.OVL"
  return true;
}

bool TnmIntroStage::Leave() {
  // Runs after the scene has left, so it overrides the scene's choice:
  // the tournament follows its introduction.
  SetStageNo(TOURNAMENT_STAGE);
  return true;
}
