#pragma once
// The stage of CHARACTORSELECT_STAGE: screen mode SM_640x448_RGB32_Z16, the overlay "CHARASEL.OVL"
// and "UNION2D.OVL".
#include "stage/stage/stage.h"
#include "system/process.h"

class CharactorSelectStage : public Stage {
 public:
  CharactorSelectStage();
  ~CharactorSelectStage() override;
  bool PreEnter() override;
  bool Enter() override;
  bool Leave() override;

 protected:
  int m_nOverlayLoadStep = 0;
};
