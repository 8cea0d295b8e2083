#pragma once
// The stage of HOME_STAGE: screen mode SM_640x448_RGB32_Z16, the overlay "HOME.OVL" and
// "UNION2D.OVL".
#include "stage/stage/stage.h"
#include "system/process.h"

class HomeStage : public Stage {
 public:
  HomeStage();
  ~HomeStage() override;
  bool PreEnter() override;
  bool Enter() override;
  bool Leave() override;
  // The stand-in's hook: the ticker and the tackle box (TackleBoxProc).
  static void Exercise(Process* lpRoot);

 protected:
  int m_nOverlayLoadStep = 0;
};
