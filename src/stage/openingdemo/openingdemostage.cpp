#include "stage/openingdemo/openingdemostage.h"

OpeningDemoStage::OpeningDemoStage()
    : Stage(OPENINGDEMO_STAGE, true, false, SM_512x448_RGB32_Z24) {}

OpeningDemoStage::~OpeningDemoStage() = default;

bool OpeningDemoStage::PreEnter() {
  return LoadOverlaysInTurn(m_nOverlayLoadStep, 1, 16);
}

bool OpeningDemoStage::Enter() {
  // PreEnter has already waited for both overlays.
  CreateSceneRoot(16);  // from "OPENING.OVL"
  return true;
}

bool OpeningDemoStage::Leave() { return true; }
