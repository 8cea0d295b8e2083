#include "stage/charactorselect/charactorselectstage.h"

#include "stage/stage/standinsceneproc.h"
#include "stage/union/process/standin2dproc.h"
#include "system/graphsetting.h"

CharactorSelectStage::CharactorSelectStage() : Stage(CHARACTORSELECT_STAGE, true, false, SM_640x448_RGB32_Z16) {
  // Until the scene is built, its stand-in shows the name entry, whose name goes
  // to the game state, as the scene does once it has loaded.
  StandInSceneProc::SetExerciseHook(CHARACTORSELECT_STAGE, StandIn2DProc::Exercise<StandIn2DProc::NAME_ENTRY>);
}

CharactorSelectStage::~CharactorSelectStage() = default;

bool CharactorSelectStage::PreEnter() {
  if (m_nOverlayLoadStep == 0) GraphSetting::SetDBClearColor(0, 0, 0);
  return LoadOverlaysInTurn(m_nOverlayLoadStep, 4, 17);
}

bool CharactorSelectStage::Enter() {
  // PreEnter has already waited for both overlays.
  CreateSceneRoot(4);  // from "CHARASEL.OVL"
  return true;
}

bool CharactorSelectStage::Leave() { return true; }
