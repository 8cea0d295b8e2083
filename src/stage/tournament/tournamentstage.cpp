#include "stage/tournament/tournamentstage.h"

TournamentStage::TournamentStage() : Stage(TOURNAMENT_STAGE, true, false, SM_512x448_RGB32_Z24) {}

TournamentStage::~TournamentStage() = default;

bool TournamentStage::PreEnter() {
  return LoadOverlaysInTurn(m_nOverlayLoadStep, 1, 15);
}

bool TournamentStage::Enter() {
  // PreEnter has already waited for both overlays.
  CreateSceneRoot(15);  // from "TOURNAME.OVL"
  return true;
}

bool TournamentStage::Leave() { return true; }
