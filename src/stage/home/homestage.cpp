#include "stage/home/homestage.h"

#include "stage/home/tackleboxproc.h"
#include "stage/stage/standinsceneproc.h"
#include "stage/union/classes/camerascenechunk.h"
#include "stage/union/process/camerasceneproc.h"
#include "stage/union/process/standin2dproc.h"
#include "system_davi/gamework.h"
#include "system_davi/tournament.h"

HomeStage::HomeStage() : Stage(HOME_STAGE, true, false, SM_640x448_RGB32_Z16) {
  // Until the scene is built, its stand-in shows the ticker, as the scene
  // does once it has loaded, and keeps the tackle box.
  StandInSceneProc::SetExerciseHook(HOME_STAGE, Exercise);
}

HomeStage::~HomeStage() = default;

void HomeStage::Exercise(Process* lpRoot) {
  StandIn2DProc::CreateUnder(lpRoot, StandIn2DProc::TICKER);
  TackleBoxProc::Create(static_cast<StandInSceneProc*>(lpRoot));
  // Camera scene: the turn round the home set, once plain and once with
  // its bank camera's roll. The home draws no set in 3D yet (the tackle
  // box's views are its own), so they are cameras of their own that only
  // move.
  CameraSceneProc::PlayOnOwnCameras(lpRoot, camerascene::HOME, camerascene::HOME_ROLL);
}

bool HomeStage::PreEnter() {
  return LoadOverlaysInTurn(m_nOverlayLoadStep, 6, 17);
}

bool HomeStage::Enter() {
  // PreEnter has already waited for both overlays.
  CreateSceneRoot(6);  // from "HOME.OVL"
  return true;
}

bool HomeStage::Leave() {
  // The tournament entry (fish and tournament record): leaving for the
  // tournament's introduction, or the tournament itself, enters the month's
  // tournament of the player's class, which the trophy table counts.
  const STAGE_NO next = GetStageNo();
  if (next == TNMINTRO_STAGE || next == TOURNAMENT_STAGE) EntryPlayerTournament(GameWork::Instance());
  return true;
}
