#include "stage/charactorselect/charactorselectstage.h"

#include "stage/overlayregistry.h"
#include "system/graphsetting.h"

CharactorSelectStage::CharactorSelectStage()
    : Stage(CHARACTORSELECT_STAGE, true, false, SM_640x448_RGB32_Z16) {}

CharactorSelectStage::~CharactorSelectStage() = default;

bool CharactorSelectStage::PreEnter() {
  switch (m_nOverlayLoadStep) {
    case 0:
      GraphSetting::SetDBClearColor(0, 0, 0);
      LoadOverlay(4);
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

bool CharactorSelectStage::Enter() {
  // PreEnter has already waited for both overlays.
  Process* root = OverlayRegistry::CreateRootProcess(4);  // from "CHARASEL.OVL"
  root->Create(nullptr, PRI_NORMAL, PP_TAIL);
  root->SetCreaterStage(this);
  return true;
}

bool CharactorSelectStage::Leave() { return true; }
