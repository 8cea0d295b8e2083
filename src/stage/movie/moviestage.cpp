#include "stage/movie/moviestage.h"

#include "stage/stage/standinsceneproc.h"

MovieStage::MovieStage() : Stage(MOVIE_STAGE, true, false, SM_640x448_RGB32_Z16) {}

MovieStage::~MovieStage() = default;

bool MovieStage::PreEnter() { return true; }

bool MovieStage::Enter() {
  // MovieProc is not built yet: its stand-in takes the next stage of the
  // default tour after a fixed number of pictures.
  Process* root = new StandInSceneProc("MovieProc", MOVIE_STAGE);
  root->Create(nullptr, PRI_NORMAL, PP_TAIL);
  root->SetCreaterStage(this);
  return true;
}

bool MovieStage::Leave() { return true; }
