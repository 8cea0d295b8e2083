#pragma once
// The stage of DEBUGSELECT_STAGE: screen mode SM_640x448_RGB32_Z16, no overlay.
#include "stage/stage/stage.h"
#include "system/process.h"

class DebugSelectStage : public Stage {
 public:
  DebugSelectStage();
  ~DebugSelectStage() override;
  bool Enter() override;
  bool Leave() override;
};
