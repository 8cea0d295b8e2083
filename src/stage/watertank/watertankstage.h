#pragma once
// The stage of WATERTANK_STAGE: screen mode SM_640x448_RGB32_Z24, the overlay "WTANK.OVL" and
// "UNION2D.OVL".
#include "stage/stage/stage.h"
#include "system/process.h"

class LoadDispProc;

class WaterTankStage : public Stage {
 public:
  WaterTankStage();
  ~WaterTankStage() override;
  bool PreEnter() override;
  bool Enter() override;
  bool Leave() override;

 protected:
  LoadDispProc* m_lpLoadDispProc = nullptr;  // the loading screen it made; the scene ends it
  int m_nOverlayLoadStep = 0;
};
