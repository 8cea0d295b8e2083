#include "stage/home/homestage.h"

#include "stage/overlayregistry.h"

HomeStage::HomeStage() : Stage(HOME_STAGE, true, false, SM_640x448_RGB32_Z16) {}

HomeStage::~HomeStage() = default;

bool HomeStage::PreEnter() {
  switch (m_nOverlayLoadStep) {
    case 0:
      LoadOverlay(6);
      m_nOverlayLoadStep = 1;
      return false;
    case 1:
      if (IsOverlayBlockReady()) {
        m_nOverlayLoadStep = 2;
      }
      return false;
    case 2:
      LoadOverlay(17);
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

bool HomeStage::Enter() {
  // PreEnter has already waited for both overlays.
  Process* root = OverlayRegistry::CreateRootProcess(6);  // from "HOME.OVL"
  root->Create(nullptr, PRI_NORMAL, PP_TAIL);
  root->SetCreaterStage(this);
  return true;
}

bool HomeStage::Leave() { return true; }
