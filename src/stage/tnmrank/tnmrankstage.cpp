#include "stage/tnmrank/tnmrankstage.h"

#include "system/graphsetting.h"

TnmRankStage::TnmRankStage() : Stage(TNMRANK_STAGE, true, false, SM_640x448_RGB32_Z16) {}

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
