// The fishing scene's outing in the game state: the mode and lake it
// plays, the month's tournament calculated (which draws the day's weather
// into GameWork), and the pace of the day's clock. The month and the hour
// are read from the game state as they stand.
//
// Free fishing, when the game state holds it (the game menu starts it),
// stays free fishing: no tournament is calculated, the weather is the game
// state's as it stands, and its special light gives the night look (the
// weather process reads both). Every other mode plays the tournament.
#include "stage/tournament/process/fishingsceneproc.h"
#include "stage/union/classes/lakeworld.h"
#include "stage/union/process/timemanagerproc.h"
#include "system_davi/gamework.h"
#include "system_davi/rankingcalculation.h"

void FishingSceneProc::SetOuting() {
  const bool bFree = GameWork::Instance()->m_nGameMode == FREEFISHING_MODE;
  LakeWorld::SetOuting(bFree ? FREEFISHING_MODE : TOURNAMENT_MODE);
  if (!bFree) OnCreateRankingCalculation();
  TimeManagerProc::SetTimeSpeed(kClockSpeed);
}

void FishingSceneProc::OnCreateRankingCalculation() {
  // The computer anglers' results of the month's tournament and the day's
  // weather (morning and afternoon); GameWork's weather becomes the
  // morning's, which the weather process reads as it is made.
  if (m_lpRankingCalculation == nullptr) m_lpRankingCalculation = RankingCalculation::CreateRankingCalculation();
  m_lpRankingCalculation->CalculateRankingThisMonth();
  m_lpRankingCalculation->InitializeNowRanking();
  // The day is fished in the tournament of the player's class this month
  // (what InitializeNowRanking chose): the catches' records carry it, the
  // booking's prize money is that tournament's purse, and the ranking's
  // winner screen looks up its prize. A month without one for his class
  // keeps the game state's own.
  if (m_lpRankingCalculation->m_lpTD != nullptr) {
    GameWork::Instance()->m_nTournament = m_lpRankingCalculation->m_nTournamentKind;
  }
}

void FishingSceneProc::EstimatePlace() {
  if (m_lpRankingCalculation == nullptr) return;
  // The afternoon's standings once the clock is past its start (13:00).
  uint8_t hour = 0, minute = 0, second = 0;
  GameWork::Instance()->m_gametime.GetTime(&hour, &minute, &second);
  const RANKING_TIME rt = 60 * hour + minute < 780 ? RT_MORNING : RT_TOTAL;
  m_nNowPlace = m_lpRankingCalculation->CalculateNowRanking(rt);
}

void FishingSceneProc::BookTheDay() {
  if (m_lpRankingCalculation == nullptr || m_bDayBooked) return;
  // A month with no tournament for the player's class has nothing to
  // book: no points or prize money for a tournament that was not held.
  if (m_lpRankingCalculation->m_lpTD == nullptr) return;
  m_bDayBooked = true;
  m_lpRankingCalculation->CalculateRankingPlayerEntry(RT_MORNING);
  m_lpRankingCalculation->CalculateRankingPlayerEntry(RT_TOTAL);
  m_lpRankingCalculation->CalculateRankingToYear();
}
