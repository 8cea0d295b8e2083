// The home counts the player's tournament entry as he leaves for the
// tournament: one entry of the month's tournament of his class in the
// working trophy table; leaving for anything else, or in a month without a
// tournament for his class, counts none.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "stage/home/hometour.h"
#include "system_davi/gamework.h"

namespace {

MONTH_KIND g_entryMonth = MONTH_APRIL;

void OnEntryHomeEnter(STAGE_NO no, void*) {
  if (no != HOME_STAGE) return;
  GameWork* gw = GameWork::Instance();
  gw->m_homeCache.m_nMonth = g_entryMonth;
  gw->m_trophyCache.Init();
}

void OnEntryHomeEnd(STAGE_NO no, void*) {
  if (no != HOME_STAGE) return;
  const TrophyTable& t = GameWork::Instance()->m_trophyCache;
  int total = 0;
  for (const TrophyData& d : t.m_aTrophy) total += d.m_ushChallengeNum;
  std::fprintf(stderr, "entries primula %d total %d\n<end>\n", t.m_aTrophy[PRIMULA_TOURNAMENT].m_ushChallengeNum,
               total);
  std::fflush(stderr);
  std::_Exit(0);
}

[[noreturn]] void RunHomeEntry(MONTH_KIND month, STAGE_NO next) {
  g_entryMonth = month;
  testing_support::RunHomeTour(next, OnEntryHomeEnter, OnEntryHomeEnd);
}

TEST(HomeEntryDeathTest, LeavingForTheTournamentCountsTheMonthsEntry) {
  struct Case {
    MONTH_KIND month;
    STAGE_NO next;
    const char* expect;
  };
  const Case cases[] = {
      // April: the novices' tournament; the player is a novice.
      {MONTH_APRIL, TNMINTRO_STAGE, "entries primula 1 total 1\n<end>"},
      {MONTH_APRIL, TOURNAMENT_STAGE, "entries primula 1 total 1\n<end>"},
      {MONTH_APRIL, TITLE_STAGE, "entries primula 0 total 0\n<end>"},
      // September has no novices' tournament.
      {MONTH_SEPTEMBER, TNMINTRO_STAGE, "entries primula 0 total 0\n<end>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.month) + " " + std::to_string(c.next));
    EXPECT_EXIT(RunHomeEntry(c.month, c.next), ::testing::ExitedWithCode(0), c.expect);
  }
}

}  // namespace
