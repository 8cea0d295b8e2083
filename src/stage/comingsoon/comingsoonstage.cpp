#include "stage/comingsoon/comingsoonstage.h"

#include "system/graphsetting.h"
#include "system_davi/gamework.h"

ComingSoonStage::ComingSoonStage() : Stage(COMINGSOON_STAGE, true, false, SM_640x448_RGB32_Z16) {}

ComingSoonStage::~ComingSoonStage() {
  // Runs last, so it overrides whatever the scene chose: the warning demo
  // goes back to the logo, everything else to the title.
  if (GameWork::Instance()->m_nEvent == EVENT_DEMOPLAY_WARNING) {
    SetStageNo(LOGO_STAGE);
  } else {
    SetStageNo(TITLE_STAGE);
  }
}

bool ComingSoonStage::PreEnter() {
  GraphSetting::SetDBClearColor(0, 0, 0);
  LoadOverlay(3);
  return true;
}

bool ComingSoonStage::Enter() {
  if (!IsOverlayBlockReady()) {
    return false;
  }
  CreateSceneRoot(3);  // from "COMING.OVL"
  return true;
}

bool ComingSoonStage::Leave() { return true; }
