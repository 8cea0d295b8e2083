#include "stage/itemget/itemgetstage.h"

#include "system/graphsetting.h"
#include "system_davi/gamework.h"

ItemGetStage::ItemGetStage() : Stage(ITEMGET_STAGE, true, false, SM_640x448_RGB32_Z16) {}

ItemGetStage::~ItemGetStage() = default;

bool ItemGetStage::PreEnter() {
  GraphSetting::SetDBClearColor(0, 0, 0);
  LoadOverlay(7);
  return true;
}

bool ItemGetStage::Enter() {
  if (!IsOverlayBlockReady()) {
    return false;
  }
  CreateSceneRoot(7);  // from "ITEMGET.OVL"
  return true;
}

bool ItemGetStage::Leave() {
  // Runs after the scene has left, so it overrides the scene's choice:
  // in versus play the coming-soon screen follows, otherwise the bag-and-points screen.
  if (GameWork::Instance()->m_nGameMode == VARIETY_MODE) {
    SetStageNo(COMINGSOON_STAGE);
    GameWork::Instance()->SetEvent(EVENT_DEMOPLAY_COMINGSOON);
  } else {
    SetStageNo(BAGPTGET_STAGE);
  }
  return true;
}
