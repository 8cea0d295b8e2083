#include "stage/logo/logostage.h"

#include "system/graphsetting.h"
#include "system_davi/systemwork.h"

LogoStage::LogoStage() : Stage(LOGO_STAGE, true, false, SM_640x448_RGB32_Z16) {}

LogoStage::~LogoStage() = default;

bool LogoStage::PreEnter() {
  GraphSetting::SetDBClearColor(0, 0, 0);
  LoadOverlay(8);
  return true;
}

bool LogoStage::Enter() {
  if (!IsOverlayBlockReady()) {
    return false;
  }
  CreateSceneRoot(8);  // from "LOGO.OVL"
  return true;
}

bool LogoStage::Leave() {
  // Runs after the scene has left, so it overrides the scene's choice:
  // the opening movie follows the logo.
  SystemWork::Instance()->SetMovieKind(SystemWork::MVK_OPENING);
  SetStageNo(MOVIE_STAGE);
  return true;
}
