/*
 * Enter makes a parentless MovieProc and names this stage as its creator; there is nothing to wait
 * for.
 */
#include "stage/movie/moviestage.h"

#include "stage/movie/movieproc.h"

MovieStage::MovieStage() : Stage(MOVIE_STAGE, true, false, SM_640x448_RGB32_Z16) {}

MovieStage::~MovieStage() = default;

bool MovieStage::PreEnter() { return true; }

bool MovieStage::Enter() {
  MovieProc* root = MovieProc::Create(nullptr);
  root->SetCreaterStage(this);
  return true;
}

bool MovieStage::Leave() { return true; }
