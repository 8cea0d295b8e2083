// The home's stand-in on the whole engine, from the sample disc: leaving
// for anything but the tournament books a month without the player's
// entry (the computer anglers' tournament and the month's weather), while
// leaving for the tournament's introduction leaves the month to the
// tournament.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "stage/home/hometour.h"
#include "system_davi/gamework.h"

namespace {

void OnEnd(STAGE_NO no, void*) {
  if (no != HOME_STAGE) return;
  const GameWork* gw = GameWork::Instance();
  const AnglerTournamentTable& t = gw->m_anglerTournamentTable;
  int fish = 0;
  for (int k = 0; k < ANGLER_PLAYER; ++k) fish += t.m_aAnglerTournament[k][RT_TOTAL].m_byFishNum;
  const AnglerTournamentData& player = t.m_aAnglerTournament[ANGLER_PLAYER][RT_TOTAL];
  std::fprintf(stderr,
               "computer anglers' fish %s player %u g %d fish weather %d %d, the game's the morning's %d\n<end>\n",
               fish > 0 ? "some" : "none", player.m_weight.GetGram(), player.m_byFishNum,
               t.GetWeather(RT_MORNING), t.GetWeather(RT_AFTERNOON), gw->m_nWeather == t.GetWeather(RT_MORNING));
  std::fflush(stderr);
  std::_Exit(0);
}

[[noreturn]] void RunHome(STAGE_NO next) { testing_support::RunHomeTour(next, nullptr, OnEnd); }

TEST(HomeStandInDeathTest, AMonthWithoutAnEntryIsBookedByTheCalculation) {
  struct Case {
    STAGE_NO next;
    const char* expect;
  };
  const Case cases[] = {
      // September's tournaments, fished by the computer anglers alone; the
      // player shows nothing; the game state takes the drawn morning.
      {TITLE_STAGE,
       "computer anglers' fish some player 0 g 0 fish weather [0-2] [0-2], the game's the morning's 1\n<end>"},
      // The tournament calculates its own month as it starts.
      {TNMINTRO_STAGE,
       "computer anglers' fish none player 0 g 0 fish weather 0 0, the game's the morning's 1\n<end>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.next);
    EXPECT_EXIT(RunHome(c.next), ::testing::ExitedWithCode(0), c.expect);
  }
}

}  // namespace
