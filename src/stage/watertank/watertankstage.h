#pragma once
// The stage of WATERTANK_STAGE: screen mode SM_640x448_RGB32_Z24, the overlay "WTANK.OVL" and
// "UNION2D.OVL".
#include "stage/stage/stage.h"
#include "system/process.h"

class WaterTankStage : public Stage {
 public:
  WaterTankStage();
  ~WaterTankStage() override;
  bool PreEnter() override;
  bool Enter() override;
  bool Leave() override;

 protected:
  Process* m_lpLoadDispProc = nullptr;  // the loading screen, once it exists
  int m_nOverlayLoadStep = 0;
};
