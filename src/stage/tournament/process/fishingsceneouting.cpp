// The fishing scene's outing in the game state: the mode and lake it
// plays, the month's tournament calculated (which draws the day's weather
// into GameWork), and the pace of the day's clock. The month and the hour
// are read from the game state as they stand.
#include "stage/tournament/process/fishingsceneproc.h"
#include "stage/union/classes/lakeworld.h"
#include "stage/union/process/timemanagerproc.h"
#include "system_davi/rankingcalculation.h"

void FishingSceneProc::SetOuting() {
  LakeWorld::SetOuting(TOURNAMENT_MODE);
  OnCreateRankingCalculation();
  TimeManagerProc::SetTimeSpeed(kClockSpeed);
}

void FishingSceneProc::OnCreateRankingCalculation() {
  // The computer anglers' results of the month's tournament and the day's
  // weather (morning and afternoon); GameWork's weather becomes the
  // morning's, which the weather process reads as it is made.
  if (m_lpRankingCalculation == nullptr) m_lpRankingCalculation = RankingCalculation::CreateRankingCalculation();
  m_lpRankingCalculation->CalculateRankingThisMonth();
}
