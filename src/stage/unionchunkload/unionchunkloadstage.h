#pragma once
// The stage of UNIONCHUNKLOAD_STAGE: screen mode SM_640x224_RGB32_Z24, the overlay "UNICL.OVL".
#include "stage/stage/stage.h"
#include "system/process.h"

class UnionChunkLoadStage : public Stage {
 public:
  UnionChunkLoadStage();
  ~UnionChunkLoadStage() override;
  bool PreEnter() override;
  bool Enter() override;
  bool Leave() override;
};
