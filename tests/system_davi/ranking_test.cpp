/*
 * Runs RankingCalculation on the shared GameWork: it rolls the results of the computer anglers for
 * a month, compares the player's live well with them by the game clock, and books points, prizes
 * and class changes. Results land in the tournament table of the game state and not in the
 * calculator, so a test can make a new calculator for each month and still read what the last one
 * left. The month has to be set before results are rolled, and live standings need
 * InitializeNowRanking first. Fixed seeds make the rolls repeatable.
 */
#include <algorithm>
#include <cstring>
#include <memory>

#include "gamestate_fixture.h"
#include "system_davi/rankingcalculation.h"

namespace {

// The calculator is made and released by its own static functions, so the smart pointer must call
// Destroy and not delete.
struct RcDeleter {
  void operator()(RankingCalculation* rc) const { RankingCalculation::Destroy(rc); }
};
using RcPtr = std::unique_ptr<RankingCalculation, RcDeleter>;
RcPtr Make(std::uint32_t seed) {
  // The timer is set before the calculator is created because that is where its random numbers get
  // their seed. Swapping the two lines would make equal seeds give different results.
  platform::SetHardwareTimer(seed);
  return RcPtr(RankingCalculation::CreateRankingCalculation());
}

bool SameResults(const AnglerTournamentTable& a, const AnglerTournamentTable& b) {
  for (int k = 0; k < ANGLER_PC_MAX; ++k) {
    for (int t = 0; t < 2; ++t) {
      // The two tables are indexed the other way round: results by angler and then period,
      // rankings by period and then place.
      if (a.m_aAnglerTournament[k][t].m_weight.GetBase() != b.m_aAnglerTournament[k][t].m_weight.GetBase() ||
          a.m_aAnglerTournament[k][t].m_byFishNum != b.m_aAnglerTournament[k][t].m_byFishNum ||
          a.m_anRanking[t][k] != b.m_anRanking[t][k]) {
        return false;
      }
    }
    if (a.m_abFallOff[k] != b.m_abFallOff[k]) return false;
  }
  return a.m_aweather[0] == b.m_aweather[0] && a.m_aweather[1] == b.m_aweather[1];
}
}  // namespace

using RankingTest = GameStateTest;

TEST_F(RankingTest, AMonthIsTheSameForTheSameSeed) {
  gw->m_homeCache.SetMonth(MONTH_MAY);
  // The temporary calculator is gone at the end of the statement. The results outlive it in the
  // game state.
  Make(42)->CalculateRankingThisMonth();
  // A copy, since the next run overwrites the table.
  const AnglerTournamentTable first = gw->m_anglerTournamentTable;
  Make(42)->CalculateRankingThisMonth();
  EXPECT_TRUE(SameResults(first, gw->m_anglerTournamentTable));
  Make(43)->CalculateRankingThisMonth();
  EXPECT_FALSE(SameResults(first, gw->m_anglerTournamentTable));
  EXPECT_EQ(gw->m_nWeather, gw->m_anglerTournamentTable.GetWeather(RT_MORNING));

  int caught = 0;
  // Adds 1 for each angler with a fish. Angler 0 is left out, as he belongs to no class, which
  // leaves 89, and 45 is about half of them.
  for (int k = 1; k < ANGLER_PLAYER; ++k) caught += first.m_aAnglerTournament[k][RT_TOTAL].m_byFishNum > 0;
  EXPECT_GT(caught, 45) << "most anglers catch something in May";
}

TEST_F(RankingTest, EntryPointsAndTheFirstWeighInCut) {
  gw->m_homeCache.SetMonth(MONTH_AUGUST);  // the finals: novices need 10 points
  auto rc = Make(7);
  // One point below the limit and one exactly on it, so the test fails if the limit is moved or if
  // 10 itself no longer qualifies.
  gw->m_anglerTableCache.m_aAnglerData[5].m_ushPts = 9;
  gw->m_anglerTableCache.m_aAnglerData[6].m_ushPts = 10;
  // The tournament has to be chosen before single anglers are rolled, as the entry limit comes
  // from it.
  ASSERT_TRUE(rc->SetTournamentData(NOVICE, MONTH_AUGUST));
  EXPECT_FALSE(rc->CalculateNPCFishingResult(static_cast<ANGLER_KIND>(5)));
  EXPECT_TRUE(rc->CalculateNPCFishingResult(static_cast<ANGLER_KIND>(6)));
  // The player is refused here: his result comes from the live well and is never rolled.
  EXPECT_FALSE(rc->CalculateNPCFishingResult(ANGLER_PLAYER));
  rc->CalculateRankingThisMonth();
  // A reference, so the loop below sees each newly rolled month through it.
  const AnglerTournamentTable& t = gw->m_anglerTournamentTable;
  EXPECT_EQ(t.m_aAnglerTournament[5][RT_TOTAL].m_weight.GetBase(), 0u);
  EXPECT_EQ(t.m_aAnglerTournament[5][RT_TOTAL].m_byFishNum, 0);

  // The May semi-pro tournament has the cut.
  gw->m_homeCache.SetMonth(MONTH_MAY);
  int cut = 0;
  for (std::uint32_t seed = 1; seed < 40; ++seed) {
    Make(seed)->CalculateRankingThisMonth();
    for (int k = ANGLER_NPC_30; k <= ANGLER_NPC_59; ++k) {
      // Only anglers without a morning fish are of interest. They must be marked as fallen off,
      // and their day's total has to stay empty.
      if (t.m_aAnglerTournament[k][RT_MORNING].m_byFishNum != 0) continue;
      ++cut;
      EXPECT_EQ(t.m_abFallOff[k], 1);
      EXPECT_EQ(t.m_aAnglerTournament[k][RT_TOTAL].m_byFishNum, 0);
      EXPECT_EQ(t.m_aAnglerTournament[k][RT_TOTAL].m_weight.GetBase(), 0u);
    }
  }
  // Without this the loop could pass without having met a single cut.
  EXPECT_GT(cut, 0) << "some semi-pros miss the morning";
}

TEST_F(RankingTest, RolledWeightsStayOnTheMonthsParabola) {
  auto rc = Make(99);
  // Copies, so the extreme values below do not alter the shared table for other tests.
  NPCBaseData strong = NPCBaseDataTable::s_aNPCBaseData[ANGLER_NPC_89];
  NPCBaseData weak = NPCBaseDataTable::s_aNPCBaseData[ANGLER_NPC_00];
  strong.m_byLacky = 100;
  strong.m_byWeight = 100;
  weak.m_byLacky = 0;
  weak.m_byWeight = 0;
  // September: max 4760, mid 2230, min 110, so k1 = 3830 and k2 = 820.
  // The largest draw is 255.5 / 257, giving x = (1 + 3 x 0.99416) / 4.
  const double xStrong = (1.0 + 3.0 * 255.5 / 257.0) / 4.0;
  // With luck and weight at 0 the leading 1 falls away and the rest is halved: x = 0.5 * 2.98249 /
  // 4 = 0.3728.
  const double xWeak = 0.5 * (3.0 * 255.5 / 257.0) / 4.0;
  // Grams are min + k1 * x + k2 * x * x, which meets the mid weight at x = 0.5 (110 + 1915 + 205 =
  // 2230) and the maximum at x = 1. The strong angler tops out near 4736 g and the weak one near
  // 1652 g.
  const double topStrong = 110 + 3830 * xStrong + 820 * xStrong * xStrong;
  const double topWeak = 110 + 3830 * xWeak + 820 * xWeak * xWeak;
  std::uint32_t maxStrong = 0, maxWeak = 0, minWeak = 1u << 30;
  for (int i = 0; i < 3000; ++i) {
    const std::uint32_t s = rc->CaluclateWeight(strong, MONTH_SEPTEMBER, false, false).GetGram();
    const std::uint32_t w = rc->CaluclateWeight(weak, MONTH_SEPTEMBER, false, false).GetGram();
    ASSERT_GE(s, 110u);
    ASSERT_LE(s, 4760u);
    // The extra gram allows for rounding between the double worked out here and the stored weight.
    ASSERT_LE(w, topWeak + 1);
    maxStrong = std::max(maxStrong, s);
    maxWeak = std::max(maxWeak, w);
    minWeak = std::min(minWeak, w);
    const std::uint32_t hard = rc->CaluclateWeight(strong, MONTH_AUGUST, true, true).GetGram();
    ASSERT_GE(hard, 130u);   // 1.3 x 100
    ASSERT_LE(hard, 8970u);  // 1.3 x 6900
  }
  EXPECT_LE(maxStrong, topStrong + 1);
  EXPECT_GT(maxStrong, 4400u) << "luck and weight at 100 come close to the month's maximum";
  EXPECT_LT(maxWeak, 1700u);
  EXPECT_GE(minWeak, 110u);
}

TEST_F(RankingTest, LiveStandingsFollowTheClock) {
  gw->m_homeCache.SetMonth(MONTH_APRIL);  // the novices fish the first tournament
  gw->m_nTournament = PRIMULA_TOURNAMENT;
  auto rc = Make(5);
  rc->CalculateRankingThisMonth();
  rc->InitializeNowRanking();
  ASSERT_NE(rc->m_lpTD, nullptr);
  EXPECT_EQ(rc->m_byNowRankingNum, 30);
  ASSERT_TRUE(Push(gw->m_alivewell[0], FK_SPOTTED_DAVI, 2000));
  const std::uint32_t player = gw->m_alivewell[0].GetTotalWeights()->GetBase();
  int atLeast = 0;
  for (int i = 0; i < 30; ++i) {
    const ANGLER_KIND k = rc->m_anNowRanking[i];
    if (k != ANGLER_PLAYER) {
      // Counts whole-morning weights, ties included, against the live well. This is what the live
      // standings must arrive at once the morning has run its course.
      atLeast += gw->m_anglerTournamentTable.m_aAnglerTournament[k][RT_MORNING].m_weight.GetBase() >= player;
    }
  }
  gw->m_gametime.SetTime(5, 30, 0);
  EXPECT_EQ(rc->CalculateNowRanking(RT_MORNING), 0) << "nobody has weighed anything before 6:00";
  gw->m_gametime.SetTime(9, 50, 0);
  EXPECT_EQ(rc->CalculateNowRanking(RT_MORNING), atLeast) << "the whole morning by 9:50";
  gw->m_gametime.SetTime(12, 0, 0);
  EXPECT_EQ(rc->CalculateNowRanking(RT_MORNING), atLeast);

  // Equal weight counts as ahead.
  const ANGLER_KIND rival = rc->m_anNowRanking[0];
  Weights w;
  w.SetBase(player);
  // One rival gets exactly the player's weight and the loop empties the others, so the result can
  // be 1 only if a tie counts for the rival.
  gw->m_anglerTournamentTable.SetMorningFishingResult(rival, w, 1);
  for (int i = 1; i < 30; ++i) {
    gw->m_anglerTournamentTable.SetMorningFishingResult(rc->m_anNowRanking[i], Weights(), 0);
  }
  EXPECT_EQ(rc->CalculateNowRanking(RT_MORNING), 1);

  rc->CalculateRankingPlayerEntry(RT_MORNING);
  rc->CalculateRankingPlayerEntry(RT_TOTAL);
  // The total stays at 2000 g although the morning was booked first, so the same fish are not
  // counted twice.
  EXPECT_EQ(gw->m_anglerTournamentTable.m_aAnglerTournament[ANGLER_PLAYER][RT_TOTAL].m_weight.GetGram(), 2000u);
  const std::uint32_t money = gw->m_homeCache.m_wMoney;
  // Money and place are read before the year is booked, because that call pays the prize.
  const std::uint8_t place = gw->m_anglerTournamentTable.GetRanking(ANGLER_PLAYER, RT_TOTAL);
  rc->CalculateRankingToYear();
  EXPECT_EQ(gw->m_homeCache.m_wMoney, money + TournamentDataTable::GetPrizeMoney(PRIMULA_TOURNAMENT, place));
}

TEST_F(RankingTest, MonthsWithoutATournamentAreHarmless) {
  gw->m_homeCache.SetMonth(MONTH_SEPTEMBER);  // no novice tournament
  auto rc = Make(1);
  rc->InitializeNowRanking();
  EXPECT_EQ(rc->m_lpTD, nullptr);
  EXPECT_EQ(rc->CalculateNowRanking(RT_MORNING), 0);
  ASSERT_TRUE(Push(gw->m_alivewell[0], FK_SPOTTED_DAVI, 2000));
  // With no tournament to enter, a live well of 2000 g must leave the player's total at zero.
  rc->CalculateRankingPlayerEntry(RT_TOTAL);
  EXPECT_EQ(gw->m_anglerTournamentTable.m_aAnglerTournament[ANGLER_PLAYER][RT_TOTAL].m_weight.GetBase(), 0u);
  EXPECT_FALSE(rc->CalculateAllNPCFishingResult(NOVICE, MONTH_SEPTEMBER));

  // The first places of the four classes are copied, as the calls below work on the same table.
  const ANGLER_KIND before[4] = {gw->m_anglerTableCache.m_anFirstPlace[0], gw->m_anglerTableCache.m_anFirstPlace[1],
                                 gw->m_anglerTableCache.m_anFirstPlace[2], gw->m_anglerTableCache.m_anFirstPlace[3]};
  rc->CalculateRankingThisMonth();
  rc->CheckClassUp();  // outside August nothing is booked
  for (int c = 0; c < 4; ++c) EXPECT_EQ(gw->m_anglerTableCache.m_anFirstPlace[c], before[c]);
}

TEST_F(RankingTest, AYearWithoutThePlayerKeepsTheClassesFull) {
  gw->SetGameMode(TOURNAMENT_MODE);
  gw->InitializeTournamentMode(true);
  for (int month = 0; month < MONTH_KIND_MAX; ++month) {
    // A new seed for each month, since one seed for all would repeat the same draws all year.
    auto rc = Make(2024u + static_cast<std::uint32_t>(month));
    rc->CalculateRankingThisMonth();
    rc->CalculateRankingPlayerNoEntry();
    // The last month is not counted up here. The turn of the year is left to CountUpYear further
    // down.
    if (month + 1 < MONTH_KIND_MAX) {
      ASSERT_TRUE(gw->m_homeCache.CountUpMonth());
    }
  }
  const AnglerTable& t = gw->m_anglerTableCache;
  int withPoints = 0;
  for (int k = 0; k < ANGLER_PLAYER; ++k) withPoints += t.m_aAnglerData[k].m_ushPts > 0;
  EXPECT_GT(withPoints, 40);
  EXPECT_EQ(t.m_aAnglerData[ANGLER_PLAYER].m_ushPts, 0);
  EXPECT_EQ(gw->m_homeCache.m_wMoney, 300u);
  // Both champions are noted before CountUpYear, which moves anglers between classes.
  const ANGLER_KIND proChampion = t.m_anFirstPlace[PRO];
  const ANGLER_KIND noviceChampion = t.m_anFirstPlace[NOVICE];
  ASSERT_EQ(t.m_aAnglerData[noviceChampion].m_nAnglerClass, NOVICE);

  gw->m_homeCache.CountUpYear();
  int count[4] = {};
  // The class serves as index. The 91 anglers have to come out as three classes of 30 and one
  // without a class, so each rise is matched by a descent.
  for (const AnglerData& a : t.m_aAnglerData) ++count[a.m_nAnglerClass];
  EXPECT_EQ(count[NOVICE], 30);
  EXPECT_EQ(count[SEMIPRO], 30);
  EXPECT_EQ(count[PRO], 30);
  EXPECT_EQ(count[NO_CLASS], 1);
  EXPECT_EQ(t.m_aAnglerData[noviceChampion].m_nAnglerClass, SEMIPRO);
  EXPECT_EQ(t.m_aAnglerData[proChampion].m_nAnglerClass, PRO);
  EXPECT_EQ(gw->m_homeCache.m_ushYear, 2);
  EXPECT_EQ(gw->m_homeCache.m_nMonth, MONTH_SEPTEMBER);
}

TEST_F(RankingTest, AfternoonStandingsGrowFromTheMorningResult) {
  gw->m_homeCache.SetMonth(MONTH_APRIL);  // the novices fish the first tournament (total weight)
  gw->m_nTournament = PRIMULA_TOURNAMENT;
  auto rc = Make(5);
  rc->CalculateRankingThisMonth();
  rc->InitializeNowRanking();
  ASSERT_TRUE(Push(gw->m_alivewell[0], FK_SPOTTED_DAVI, 2000));
  AnglerTournamentTable& t = gw->m_anglerTournamentTable;
  for (int i = 0; i < 30; ++i) {
    const ANGLER_KIND k = rc->m_anNowRanking[i];
    if (k == ANGLER_PLAYER) continue;
    // Clears the rolled results so that only the three rivals set below can be ahead. This empties
    // the day's total too, as it follows the morning until an afternoon is set.
    t.SetMorningFishingResult(k, Weights(), 0);
  }
  auto grams = [](std::uint32_t g) {
    Weights w;
    w.SetGram(g);
    return w;
  };
  std::vector<ANGLER_KIND> rivals;
  for (int i = 0; i < 30 && rivals.size() < 3; ++i) {
    if (rc->m_anNowRanking[i] != ANGLER_PLAYER) rivals.push_back(rc->m_anNowRanking[i]);
  }
  ASSERT_EQ(rivals.size(), 3u);
  // A: 1000 g by noon, 2000 g more from four afternoon fish.
  t.SetMorningFishingResult(rivals[0], grams(1000), 2);
  // The afternoon call takes the whole day's weight and count, morning included: 3000 - 1000 g and
  // 6 - 2 fish are left for the afternoon.
  t.SetAfternoonFishingResult(rivals[0], grams(3000), 6);
  // B: 2500 g in the morning, nothing after.
  t.SetMorningFishingResult(rivals[1], grams(2500), 3);
  // C: never reaches the player's 2000 g.
  t.SetMorningFishingResult(rivals[2], grams(500), 1);
  t.SetAfternoonFishingResult(rivals[2], grams(1900), 5);

  const struct {
    std::uint8_t hour, minute;
    int ahead;
    const char* why;
  } cases[] = {
      {12, 0, 1, "before 13:00 only the morning counts: B"},
      {13, 0, 1, "at 13:00 none of A's afternoon fish yet (0.5 + 4 x 0 rounds down)"},
      {14, 55, 2, "half way (r = 0.5): two of A's four fish, 1000 + 1000 g equals the player"},
      {16, 50, 2, "the whole afternoon by 16:50; C stays behind"},
  };
  for (const auto& c : cases) {
    gw->m_gametime.SetTime(c.hour, c.minute, 0);
    // The afternoon runs for 230 minutes from 13:00, so 14:55 is 115 / 230 = 0.5. Then 0.5 + 4 *
    // 0.5 = 2.5 gives two fish, worth 2000 * 2 / 4 = 1000 g on top of the morning, and the tie
    // with the player counts.
    EXPECT_EQ(rc->CalculateNowRanking(RT_AFTERNOON), c.ahead) << c.why;
  }
}

TEST_F(RankingTest, HardModeAddsAFishToEachHalfDay) {
  gw->m_homeCache.SetMonth(MONTH_APRIL);
  const ANGLER_KIND kind = static_cast<ANGLER_KIND>(ANGLER_NPC_20);
  std::uint8_t morning[2] = {}, day[2] = {};
  for (int hard = 0; hard < 2; ++hard) {
    gw->m_bTournamentHardMode = static_cast<std::uint8_t>(hard);
    auto rc = Make(77);  // the same draws both times
    ASSERT_TRUE(rc->SetTournamentData(NOVICE, MONTH_APRIL));
    ASSERT_TRUE(rc->CalculateNPCFishingResult(kind));
    morning[hard] = gw->m_anglerTournamentTable.m_aAnglerTournament[kind][RT_MORNING].m_byFishNum;
    day[hard] = gw->m_anglerTournamentTable.m_aAnglerTournament[kind][RT_TOTAL].m_byFishNum;
  }
  // Same seed and same angler, so the flag alone makes the difference. The day holds both halves
  // and gains two fish.
  EXPECT_EQ(morning[1], morning[0] + 1);
  EXPECT_EQ(day[1], day[0] + 2);
}

TEST_F(RankingTest, WeatherFactorsFollowTheAnglersLikingForRain) {
  const struct {
    std::uint8_t rain;
    WEATHER_KIND weather;
    float factor;
  } cases[] = {
      {70, WEATHER_RAIN, 0.7f},  {70, WEATHER_CLOUDY, 0.8f}, {70, WEATHER_CLEAR, 0.3f},
      {0, WEATHER_RAIN, 0.0f},   {0, WEATHER_CLOUDY, 0.5f},  {0, WEATHER_CLEAR, 1.0f},
      {100, WEATHER_RAIN, 1.0f}, {100, WEATHER_CLOUDY, 0.5f}, {50, WEATHER_CLOUDY, 1.0f},
      {30, WEATHER_KIND_MAX, 1.0f},  // any other weather: neutral
  };
  for (const auto& c : cases) {
    // The table follows three rules: rain gives rain / 100, clear gives 1 - rain / 100, and cloudy
    // gives 1 - |rain - 50| / 100. A liking of 70 under clouds is 1 - 0.2 = 0.8, and the best
    // cloudy value is at 50.
    EXPECT_FLOAT_EQ(RankingCalculation::CalculateGoodAtWeather(c.rain, c.weather), c.factor)
        << int(c.rain) << " in weather " << int(c.weather);
  }
}
