#include "stage/saveaquarium/saveaquariumstage.h"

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
  CreateSceneRoot(9);  // from "SAVEAQUA.OVL"
  return true;
}

bool SaveAquariumStage::Leave() { return true; }
