#pragma once
// The stage of ITEMGET_STAGE: screen mode SM_640x448_RGB32_Z16, the overlay "ITEMGET.OVL".
#include "stage/stage/stage.h"
#include "system/process.h"

class ItemGetStage : public Stage {
 public:
  ItemGetStage();
  ~ItemGetStage() override;
  bool PreEnter() override;
  bool Enter() override;
  bool Leave() override;
};
