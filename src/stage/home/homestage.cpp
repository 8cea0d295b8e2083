#include "stage/home/homestage.h"

HomeStage::HomeStage() : Stage(HOME_STAGE, true, false, SM_640x448_RGB32_Z16) {}

HomeStage::~HomeStage() = default;

bool HomeStage::PreEnter() {
  return LoadOverlaysInTurn(m_nOverlayLoadStep, 6, 17);
}

bool HomeStage::Enter() {
  // PreEnter has already waited for both overlays.
  CreateSceneRoot(6);  // from "HOME.OVL"
  return true;
}

bool HomeStage::Leave() { return true; }
