#pragma once
// The stage of OPENINGDEMO_STAGE: screen mode SM_512x448_RGB32_Z24, the overlay "FISHING.OVL" and
// "OPENING.OVL".
#include "stage/stage/stage.h"
#include "system/process.h"

class OpeningDemoStage : public Stage {
 public:
  OpeningDemoStage();
  ~OpeningDemoStage() override;
  bool PreEnter() override;
  bool Enter() override;
  bool Leave() override;

 protected:
  Process* m_lpLoadDispProc = nullptr;  // the loading screen, once it exists
  int m_nOverlayLoadStep = 0;
};
