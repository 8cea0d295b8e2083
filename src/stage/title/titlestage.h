#pragma once
// The stage of TITLE_STAGE: screen mode SM_640x448_RGB32_Z16, the overlay "TITLE.OVL".
#include "stage/stage/stage.h"
#include "system/process.h"

class TitleStage : public Stage {
 public:
  TitleStage();
  ~TitleStage() override;
  bool PreEnter() override;
  bool Enter() override;
  bool Leave() override;
};
