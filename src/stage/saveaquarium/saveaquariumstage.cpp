#include "stage/saveaquarium/saveaquariumstage.h"

#include "stage/overlayregistry.h"

SaveAquariumStage::SaveAquariumStage()
    : Stage(SAVEAQUARIUM_STAGE, true, false, SM_640x448_RGB32_Z16) {}

SaveAquariumStage::~SaveAquariumStage() = default;

bool SaveAquariumStage::PreEnter() {
  LoadOverlay(9);
  return true;
}

bool SaveAquariumStage::Enter() {
  if (!IsOverlayBlockReady()) {
    return false;
  }
  Process* root = OverlayRegistry::CreateRootProcess(9);  // from "SAVEAQUA.OVL"
  root->Create(nullptr, PRI_NORMAL, PP_TAIL);
  root->SetCreaterStage(this);
  return true;
}

bool SaveAquariumStage::Leave() { return true; }
