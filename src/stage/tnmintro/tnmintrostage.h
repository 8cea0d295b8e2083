#pragma once
// The stage of TNMINTRO_STAGE: screen mode SM_640x448_RGB32_Z16, the overlay "TNMINTRO.OVL".
#include "stage/stage/stage.h"
#include "system/process.h"

class TnmIntroStage : public Stage {
 public:
  TnmIntroStage();
  ~TnmIntroStage() override;
  bool PreEnter() override;
  bool Enter() override;
  bool Leave() override;
};
