#include "stage/tnmrank/tnmrankstage.h"

#include "stage/overlayregistry.h"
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
  Process* root = OverlayRegistry::CreateRootProcess(11);  // from "TNMRANK.OVL"
  root->Create(nullptr, PRI_NORMAL, PP_TAIL);
  root->SetCreaterStage(this);
  return true;
}

bool TnmRankStage::Leave() { return true; }
