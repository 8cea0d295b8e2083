#include "stage/tnmintro/tnmintrostage.h"

#include "system/graphsetting.h"

TnmIntroStage::TnmIntroStage() : Stage(TNMINTRO_STAGE, true, false, SM_640x448_RGB32_Z16) {}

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
