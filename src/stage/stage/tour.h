#pragma once
// The default tour: the order in which the stand-in scenes hand over to each
// other until the scenes are built. Starting at the shared-data loading
// stage it visits every stage exactly once and ends at EXITAPP_STAGE. Where a
// stage class itself picks its successor (in Leave or its destructor) the
// tour follows that choice, so the stand-ins never fight the stage classes:
//
//   UNIONCHUNKLOAD -> ITEMGET -> BAGPTGET -> COMINGSOON -> TITLE -> LOGO
//   -> MOVIE -> TNMINTRO -> TOURNAMENT -> WATERTANK -> GAMEMENU -> HOME
//   -> CHARACTORSELECT -> OPENINGDEMO -> TNMRANK -> SAVEAQUARIUM
//   -> DEBUGSELECT -> EXITAPP
#include "stage/stage/stage.h"

// The stage the tour visits after `stageNo`; EXITAPP_STAGE after the last
// and for EXITAPP_STAGE itself.
STAGE_NO NextTourStage(STAGE_NO stageNo);

// The tour in order, from its first stage up to and including EXITAPP_STAGE.
constexpr int kTourLength = 18;
extern const STAGE_NO kDefaultTour[kTourLength];
