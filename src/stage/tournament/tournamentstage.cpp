#include "stage/tournament/tournamentstage.h"

#include "stage/overlayregistry.h"

TournamentStage::TournamentStage() : Stage(TOURNAMENT_STAGE, true, false, SM_512x448_RGB32_Z24) {}

TournamentStage::~TournamentStage() = default;

bool TournamentStage::PreEnter() {
  switch (m_nOverlayLoadStep) {
    case 0:
      LoadOverlay(1);
      m_nOverlayLoadStep = 1;
      return false;
    case 1:
      if (IsOverlayBlockReady()) {
        m_nOverlayLoadStep = 2;
      }
      return false;
    case 2:
      LoadOverlay(15);
      m_nOverlayLoadStep = 3;
      return false;
    case 3:
      if (IsOverlayBlockReady()) {
        m_nOverlayLoadStep = 4;
        return true;
      }
      return false;
    case 4:
      return true;
    default:
      return false;
  }
}

bool TournamentStage::Enter() {
  // PreEnter has already waited for both overlays.
  Process* root = OverlayRegistry::CreateRootProcess(15);  // from "TOURNAME.OVL"
  root->Create(nullptr, PRI_NORMAL, PP_TAIL);
  root->SetCreaterStage(this);
  return true;
}

bool TournamentStage::Leave() { return true; }
