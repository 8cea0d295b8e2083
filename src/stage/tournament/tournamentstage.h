#pragma once
// The stage of TOURNAMENT_STAGE: screen mode SM_512x448_RGB32_Z24, the overlay "FISHING.OVL" and
// "TOURNAME.OVL".
#include "stage/stage/stage.h"
#include "system/process.h"

class TournamentStage : public Stage {
 public:
  TournamentStage();
  ~TournamentStage() override;
  bool PreEnter() override;
  bool Enter() override;
  bool Leave() override;

 protected:
  int m_nOverlayLoadStep = 0;
};
