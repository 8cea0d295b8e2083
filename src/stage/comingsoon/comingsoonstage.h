#pragma once
// The stage of COMINGSOON_STAGE: screen mode SM_640x448_RGB32_Z16, the overlay "COMING.OVL".
#include "stage/stage/stage.h"
#include "system/process.h"

class ComingSoonStage : public Stage {
 public:
  ComingSoonStage();
  ~ComingSoonStage() override;
  bool PreEnter() override;
  bool Enter() override;
  bool Leave() override;
};
