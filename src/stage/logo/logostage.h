#pragma once
// The stage of LOGO_STAGE: screen mode SM_640x448_RGB32_Z16, the overlay "LOGO.OVL".
#include "stage/stage/stage.h"
#include "system/process.h"

class LogoStage : public Stage {
 public:
  LogoStage();
  ~LogoStage() override;
  bool PreEnter() override;
  bool Enter() override;
  bool Leave() override;
};
