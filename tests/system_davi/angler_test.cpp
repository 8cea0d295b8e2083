/*
 * Checks the yearly ranking of the anglers, their moves between classes at the end of a year, and
 * the profile table of the computer anglers. Most tests write scores or classes straight into the
 * angler data and then call SortRankingYearAll, since rankings, class starts and first and last
 * places are results of that sort. EndYear works from those places, so it needs a sorted table.
 * The ranking is one array with pros first, then semi-pros, novices and the waiting anglers, and a
 * place within a class counts from that class's start.
 */
#include <algorithm>
#include <random>
#include <cstring>

#include "gamestate_fixture.h"

using AnglerTest = GameStateTest;

namespace {
int CountClass(const AnglerTable& t, ANGLER_CLASS c) {
  int n = 0;
  for (const AnglerData& a : t.m_aAnglerData) n += a.m_nAnglerClass == c;
  return n;
}
}  // namespace

TEST_F(AnglerTest, FreshTableRanksEachClassByNumber) {
  AnglerTable t;
  for (int p = 0; p < 30; ++p) EXPECT_EQ(t.m_anRankingYear[p], ANGLER_NPC_60 + p);
  EXPECT_EQ(t.m_anRankingYear[30], ANGLER_NPC_30);
  EXPECT_EQ(t.m_anRankingYear[89], ANGLER_PLAYER);
  EXPECT_EQ(t.m_anRankingYear[90], ANGLER_NPC_00);
  EXPECT_EQ(t.m_abyClassStart[PRO], 0);
  EXPECT_EQ(t.m_abyClassStart[SEMIPRO], 30);
  EXPECT_EQ(t.m_abyClassStart[NOVICE], 60);
  EXPECT_EQ(t.m_abyClassStart[NO_CLASS], 90);
  EXPECT_EQ(t.GetRanking(ANGLER_NPC_00), 0);
  // Places count from 0 within the class, so the player at index 89 is 89 - 60 = 29.
  EXPECT_EQ(t.GetRanking(ANGLER_PLAYER), 29);
  EXPECT_EQ(t.GetAnglerKind(SEMIPRO, 0), ANGLER_NPC_30);
  // Place 17 is far past the single waiting angler at index 90, yet the lookup still returns that
  // angler.
  EXPECT_EQ(t.GetAnglerKind(NO_CLASS, 17), ANGLER_NPC_00);
}

TEST_F(AnglerTest, ScoresCapAndRankByPointsWeightFish) {
  AnglerData a;
  a.Init();
  a.AddPts(990);
  a.AddPts(20);
  a.AddFishNum(1000);
  // 990 + 20 would be 1010; both counters stop at 999.
  EXPECT_EQ(a.m_ushPts, 999);
  EXPECT_EQ(a.m_ushFishNum, 999);

  AnglerTable t;
  t.m_aAnglerData[5].m_ushPts = 10;            // novice with points leads
  t.m_aAnglerData[7].m_ushPts = 10;
  t.m_aAnglerData[7].m_weightsYear.SetGram(1);  // same points, heavier
  t.m_aAnglerData[9].m_ushPts = 10;
  t.m_aAnglerData[9].m_weightsYear.SetGram(1);
  t.m_aAnglerData[9].m_ushFishNum = 2;         // same weight, more fish
  t.SortRankingYearAll();
  EXPECT_EQ(t.GetAnglerKind(NOVICE, 0), 9);
  EXPECT_EQ(t.GetAnglerKind(NOVICE, 1), 7);
  EXPECT_EQ(t.GetAnglerKind(NOVICE, 2), 5);
  EXPECT_EQ(t.GetAnglerKind(NOVICE, 3), 1) << "equal scores by number";
}

TEST_F(AnglerTest, RankingDoesNotDependOnTheOrderItStartsFrom) {
  AnglerTable t;
  std::mt19937 rng(7);
  for (AnglerData& a : t.m_aAnglerData) {
    // Four point values, two weights and two fish counts make 16 combinations for about 30 anglers
    // in a class, so some are certain to tie completely.
    a.m_ushPts = static_cast<std::uint16_t>(rng() % 4);  // many ties
    a.m_weightsYear.SetGram(rng() % 2);
    a.m_ushFishNum = static_cast<std::uint16_t>(rng() % 2);
  }
  t.m_aAnglerData[3].m_nAnglerClass = NO_CLASS;  // two waiting anglers with different scores
  t.SortRankingYearAll();
  AnglerTable ref = t;
  for (int round = 0; round < 5; ++round) {
    // The shuffle mixes the classes too, so the sort must regroup them. Complete ties come out the
    // same only because the angler's number decides last.
    std::shuffle(t.m_anRankingYear, t.m_anRankingYear + ANGLER_PC_MAX, rng);
    t.SortRankingYearAll();
    EXPECT_TRUE(std::equal(t.m_anRankingYear, t.m_anRankingYear + ANGLER_PC_MAX, ref.m_anRankingYear));
  }
}

TEST_F(AnglerTest, EndYearMovesLeadersAndLastPlaces) {
  AnglerTable t;
  t.m_aAnglerData[12].m_ushPts = 50;  // novice leader
  t.m_aAnglerData[44].m_ushPts = 50;  // semi-pro leader
  // Lifts the player off last place, where a tie at zero would put them. Otherwise no novice would
  // leave.
  t.m_aAnglerData[ANGLER_PLAYER].m_ushPts = 5;
  t.SortRankingYearAll();
  // The places are copied first because they name the anglers as they stood before the year ended.
  const ANGLER_KIND lastNovice = t.m_anLowestRank[NOVICE];
  const ANGLER_KIND lastSemi = t.m_anLowestRank[SEMIPRO];
  const ANGLER_KIND lastPro = t.m_anLowestRank[PRO];
  const ANGLER_KIND firstPro = t.m_anFirstPlace[PRO];
  t.EndYear();
  EXPECT_EQ(t.m_aAnglerData[12].m_nAnglerClass, SEMIPRO);
  EXPECT_EQ(t.m_aAnglerData[44].m_nAnglerClass, PRO);
  EXPECT_EQ(t.m_aAnglerData[firstPro].m_nAnglerClass, PRO);
  EXPECT_EQ(t.m_aAnglerData[lastNovice].m_nAnglerClass, NO_CLASS);
  EXPECT_EQ(t.m_aAnglerData[lastSemi].m_nAnglerClass, NOVICE);
  EXPECT_EQ(t.m_aAnglerData[lastPro].m_nAnglerClass, SEMIPRO);
  EXPECT_EQ(t.m_aAnglerData[ANGLER_NPC_00].m_nAnglerClass, NOVICE) << "the waiting angler enters";
  // Each move out is matched by one in. The novices lose their leader and their last, and gain the
  // last semi-pro and the waiting angler.
  for (ANGLER_CLASS c : {NOVICE, SEMIPRO, PRO}) EXPECT_EQ(CountClass(t, c), 30);
  EXPECT_EQ(t.m_aAnglerData[12].m_ushPts, 0);

  // A player who ends last of the novices stays, and nobody enters.
  AnglerTable u;
  ASSERT_EQ(u.m_anLowestRank[NOVICE], ANGLER_PLAYER);
  u.EndYear();
  EXPECT_EQ(u.m_aAnglerData[ANGLER_PLAYER].m_nAnglerClass, NOVICE);
  EXPECT_EQ(u.m_aAnglerData[ANGLER_NPC_00].m_nAnglerClass, NO_CLASS);
  EXPECT_EQ(CountClass(u, NOVICE), 30);
}

TEST_F(AnglerTest, PlayerPromotionQueriesAndFinals) {
  AnglerTable t;
  t.m_aAnglerData[ANGLER_PLAYER].m_nAnglerClass = PRO;
  t.m_aAnglerData[ANGLER_PLAYER].m_ushPts = 100;
  t.SortRankingYearAll();
  // True for a leading pro as well, although no class stands above.
  EXPECT_TRUE(t.IsPlayerClassUp());
  EXPECT_FALSE(t.IsPlayerClassDown());
  EXPECT_FALSE(t.SetFinalTournamentVictory(NOVICE, ANGLER_NPC_60));
  // NPC_60 starts as a pro. The victory puts it in first place ahead of the player, who has more
  // points.
  EXPECT_TRUE(t.SetFinalTournamentVictory(PRO, ANGLER_NPC_60));
  EXPECT_EQ(t.m_anFirstPlace[PRO], ANGLER_NPC_60);
}

TEST_F(AnglerTest, EmptyClassesAreGuarded) {
  AnglerTable t;
  for (AnglerData& a : t.m_aAnglerData) a.m_nAnglerClass = NOVICE;
  t.SortRankingYearAll();
  EXPECT_EQ(t.m_abyClassStart[PRO], AnglerTable::kNoStart);
  EXPECT_EQ(t.GetAnglerKind(PRO, 0), AnglerTable::kNoAngler);
  EXPECT_EQ(t.GetAnglerKind(NO_CLASS, 0), AnglerTable::kNoAngler);
  t.EndYear();  // must not touch the stale places of the empty classes
  // The leading novice moves up, and the empty semi-pro class has nobody to send down.
  EXPECT_EQ(CountClass(t, SEMIPRO), 1);
  EXPECT_EQ(CountClass(t, NO_CLASS), 0) << "the last novice is the player, who stays";
}

TEST(NpcProfiles, ShapeOfTheTable) {
  const NPCBaseDataTable* t = NPCBaseDataTable::Instance();
  for (int k = 0; k < ANGLER_MAX; ++k) {
    const NPCBaseData* d = t->GetNPCBaseData(static_cast<ANGLER_KIND>(k));
    ASSERT_NE(d, nullptr);
    EXPECT_LE(std::strlen(d->m_szPlayerName), 8u);
    EXPECT_GT(std::strlen(d->m_szPlayerName), 0u);
    for (std::uint8_t v : {d->m_byMany, d->m_byWeight, d->m_byRain, d->m_byEvening, d->m_byLacky, d->m_byLakeA,
                           d->m_byLakeB, d->m_byLakeC}) {
      EXPECT_LE(v, 100);
    }
    // Only the low nine bits may be set, one for each month.
    EXPECT_EQ(d->m_ushGoodAtMonth & ~0x1FF, 0);
  }
  const NPCBaseData* n89 = t->GetNPCBaseData(ANGLER_NPC_89);
  EXPECT_EQ(n89->m_byMany, 100);
  EXPECT_EQ(n89->m_ushGoodAtMonth, 0x1FF);
  EXPECT_TRUE(t->IsNPCGoodAtMonth(ANGLER_NPC_00, MONTH_MARCH));
  EXPECT_FALSE(t->IsNPCGoodAtMonth(ANGLER_NPC_00, MONTH_SEPTEMBER));
  // The player has no profile, so callers must expect null for that kind.
  EXPECT_EQ(t->GetNPCBaseData(ANGLER_PLAYER), nullptr);
  auto mean = [&](int from) {
    int s = 0;
    for (int k = from; k < from + 30; ++k) s += t->GetNPCBaseData(static_cast<ANGLER_KIND>(k))->m_byMany;
    return s / 30;
  };
  // The means are whole numbers after truncation, so each group of 30 must be stronger by enough
  // to show in the integer part.
  EXPECT_LT(mean(0), mean(30));
  EXPECT_LT(mean(30), mean(60));
}
