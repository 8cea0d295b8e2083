#include "stage/stage/tour.h"

const STAGE_NO kDefaultTour[kTourLength] = {
    UNIONCHUNKLOAD_STAGE,  ITEMGET_STAGE,     BAGPTGET_STAGE, COMINGSOON_STAGE,
    TITLE_STAGE,           LOGO_STAGE,        MOVIE_STAGE,    TNMINTRO_STAGE,
    TOURNAMENT_STAGE,      WATERTANK_STAGE,   GAMEMENU_STAGE, HOME_STAGE,
    CHARACTORSELECT_STAGE, OPENINGDEMO_STAGE, TNMRANK_STAGE,  SAVEAQUARIUM_STAGE,
    DEBUGSELECT_STAGE,     EXITAPP_STAGE,
};

STAGE_NO NextTourStage(STAGE_NO stageNo) {
  for (int i = 0; i + 1 < kTourLength; ++i) {
    if (kDefaultTour[i] == stageNo) {
      return kDefaultTour[i + 1];
    }
  }
  return EXITAPP_STAGE;
}
