#pragma once
// The stage of OPENINGDEMO_STAGE: screen mode SM_512x448_RGB32_Z24, the overlay "FISHING.OVL" and
// "OPENING.OVL".
#include "stage/stage/stage.h"
#include "system/process.h"

class LoadDispProc;

class OpeningDemoStage : public Stage {
 public:
  OpeningDemoStage();
  ~OpeningDemoStage() override;
  bool PreEnter() override;
  bool Enter() override;
  bool Leave() override;

 protected:
  LoadDispProc* m_lpLoadDispProc = nullptr;  // the loading screen it made; the scene ends it
  int m_nOverlayLoadStep = 0;
};
