#include "stage/bagptget/bagptgetstage.h"

#include "system/graphsetting.h"
#include "system_davi/gamework.h"

BagPtGetStage::BagPtGetStage() : Stage(BAGPTGET_STAGE, true, false, SM_640x448_RGB32_Z16) {}

BagPtGetStage::~BagPtGetStage() = default;

bool BagPtGetStage::PreEnter() {
  GraphSetting::SetDBClearColor(0, 0, 0);
  LoadOverlay(2);
  return true;
}

bool BagPtGetStage::Enter() {
  if (!IsOverlayBlockReady()) {
    return false;
  }
  CreateSceneRoot(2);  // from "BAGPTGET.OVL"
  return true;
}

bool BagPtGetStage::Leave() {
  // Runs after the scene has left, so it overrides the scene's choice:
  // the coming-soon screen follows.
  SetStageNo(COMINGSOON_STAGE);
  GameWork::Instance()->SetEvent(EVENT_DEMOPLAY_COMINGSOON);
  return true;
}
