#pragma once
// The stage of SAVEAQUARIUM_STAGE: screen mode SM_640x448_RGB32_Z16, the overlay "SAVEAQUA.OVL".
#include "stage/stage/stage.h"
#include "system/process.h"

class SaveAquariumStage : public Stage {
 public:
  SaveAquariumStage();
  ~SaveAquariumStage() override;
  bool PreEnter() override;
  bool Enter() override;
  bool Leave() override;
};
