#include "stage/title/titlestage.h"

#include "system/graphsetting.h"

TitleStage::TitleStage() : Stage(TITLE_STAGE, true, false, SM_640x448_RGB32_Z16) {}

TitleStage::~TitleStage() = default;

bool TitleStage::PreEnter() {
  GraphSetting::SetDBClearColor(0, 0, 0);
  LoadOverlay(10);
  return true;
}

bool TitleStage::Enter() {
  if (!IsOverlayBlockReady()) {
    return false;
  }
  CreateSceneRoot(10);  // from "TITLE.OVL"
  return true;
}

bool TitleStage::Leave() { return true; }
