#pragma once
// The stage of TNMRANK_STAGE: screen mode SM_640x448_RGB32_Z16, the overlay "TNMRANK.OVL".
#include "stage/stage/stage.h"
#include "system/process.h"

class TnmRankStage : public Stage {
 public:
  TnmRankStage();
  ~TnmRankStage() override;
  bool PreEnter() override;
  bool Enter() override;
  bool Leave() override;
  // The stand-in's hook: the trophy, the player's name and the month's
  // table (StandIn2DProc), and the booking of a win with its save
  // (RankingWinProc).
  static void Exercise(Process* lpRoot);
};
