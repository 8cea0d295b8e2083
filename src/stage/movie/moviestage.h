#pragma once
// The stage of MOVIE_STAGE: screen mode SM_640x448_RGB32_Z16, no overlay.
#include "stage/stage/stage.h"
#include "system/process.h"

class MovieStage : public Stage {
 public:
  MovieStage();
  ~MovieStage() override;
  bool PreEnter() override;
  bool Enter() override;
  bool Leave() override;
};
