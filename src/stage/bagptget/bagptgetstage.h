#pragma once
// The stage of BAGPTGET_STAGE: screen mode SM_640x448_RGB32_Z16, the overlay "BAGPTGET.OVL".
#include "stage/stage/stage.h"
#include "system/process.h"

class BagPtGetStage : public Stage {
 public:
  BagPtGetStage();
  ~BagPtGetStage() override;
  bool PreEnter() override;
  bool Enter() override;
  bool Leave() override;
};
