#pragma once
// The stage of GAMEMENU_STAGE: screen mode SM_640x448_RGB32_Z16, the overlay "GAMEMENU.OVL" and
// "UNION2D.OVL".
#include "stage/stage/stage.h"
#include "system/process.h"

class GameMenuStage : public Stage {
 public:
  GameMenuStage();
  ~GameMenuStage() override;
  bool PreEnter() override;
  bool Enter() override;
  bool Leave() override;

 protected:
  Process* m_pGameMenuProc = nullptr;  // the root it created
  int m_nOverlayLoadStep = 0;
};
