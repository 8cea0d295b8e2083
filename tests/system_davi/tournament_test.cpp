/*
 * Checks the tournament rules on the game's shared GameWork state: the definition tables, the
 * player's money, calendar and name, the standings, and the stage shown after a win. The standings
 * tests follow one path: day results go in through SetDay, a sort turns them into rankings, the
 * cut drops anglers, and a second sort gives the places that points and purse are read from.
 * Purse, player cut and winner's stage also depend on gw->m_nTournament, so the tests set it
 * before those calls.
 */
#include <algorithm>
#include <cstring>
#include <random>

#include "gamestate_fixture.h"
#include "stage/stage/stage.h"

using TournamentTest = GameStateTest;

// The two kinds that stand for no real tournament have no data record, so callers must test for
// nullptr before reading fields such as m_nPts. Prize places count from 0: place 9 still pays,
// place 10 gives 0.
TEST_F(TournamentTest, DefinitionsAndLookups) {
  const TournamentDataTable* t = TournamentDataTable::Instance();
  EXPECT_EQ(t->GetTournamentKind(NOVICE, MONTH_SEPTEMBER), TOURNAMENT_NOTHING);
  EXPECT_EQ(t->GetTournamentKind(PRO, MONTH_AUGUST), HOLY_CUP);
  EXPECT_EQ(t->GetTournamentKind(SEMIPRO, MONTH_MAY), KINGFISHER_CUP);
  EXPECT_EQ(t->GetTournamentData(TOURNAMENT_FREEFISHING), nullptr);
  EXPECT_EQ(t->GetTournamentData(TOURNAMENT_NOTHING), nullptr);
  EXPECT_EQ(t->GetTournamentData(ARTHUR_CLASSIC)->m_nPts, 20u);
  EXPECT_EQ(TournamentDataTable::GetPrizeMoney(HOLY_CUP, 0), 1000);
  EXPECT_EQ(TournamentDataTable::GetPrizeMoney(VIOLET_CUP, 9), 11);
  EXPECT_EQ(TournamentDataTable::GetPrizeMoney(TOURNAMENT_FREEFISHING, 0), 0);
  EXPECT_EQ(TournamentDataTable::GetPrizeMoney(HOLY_CUP, 10), 0);
}

TEST_F(TournamentTest, HomeDataMoneyYearAndName) {
  TournamentHomeData& h = gw->m_homeCache;
  EXPECT_EQ(h.m_wMoney, 300u);
  EXPECT_EQ(h.m_ushYear, 1);
  EXPECT_STREQ(h.m_szPlayerName, "player");
  // A refused payment leaves the balance whole: 301 from 300 takes nothing.
  EXPECT_FALSE(h.SubMoney(301));
  EXPECT_EQ(h.m_wMoney, 300u);
  h.m_wMoney = 9999990;
  // Money stops at its ceiling: 9999990 + 100 would be 10000090, and 9999999 is kept.
  h.AddMoney(100);
  EXPECT_EQ(h.m_wMoney, 9999999u);
  h.m_ushYear = 9999;
  h.CountUpYear();
  EXPECT_EQ(h.m_ushYear, 9999);
  EXPECT_EQ(gw->m_nMonth, MONTH_SEPTEMBER);
  h.SetMonth(MONTH_AUGUST);
  EXPECT_FALSE(h.CountUpMonth());
  h.SetMonth(MONTH_NOVEMBER);
  // November is followed by March, and the true result marks that jump; the step from August gives
  // false.
  EXPECT_TRUE(h.CountUpMonth());
  EXPECT_EQ(gw->m_nMonth, MONTH_MARCH);

  h.SetPlayerName("ABCDEFGHIJKL");
  EXPECT_STREQ(h.m_szPlayerName, "ABCDEFGH") << "eight characters and a terminator";
  RecordTable r;
  r.SetName("0123456789");
  EXPECT_STREQ(r.m_szPlayerName, "01234567");

  Weights w;
  w.SetGram(800);
  EXPECT_TRUE(h.SetFishData(FK_SPOTTED_DAVI, w));
  w.SetGram(800);
  EXPECT_FALSE(h.SetFishData(FK_SPOTTED_DAVI, w)) << "only a strictly heavier fish replaces";
  // The lighter or equal fish still counts as caught, so the number is 2 although the second call
  // returned false.
  EXPECT_EQ(h.m_afishData[FK_SPOTTED_DAVI].m_wFishNum, 2u);
}

namespace {
void SetDay(AnglerTournamentTable& t, int kind, std::uint32_t grams, std::uint8_t fish) {
  Weights w;
  w.SetGram(grams);
  t.SetMorningFishingResult(static_cast<ANGLER_KIND>(kind), w, fish);
}
}  // namespace

TEST_F(TournamentTest, StandingsSortWithOneTieRule) {
  AnglerTournamentTable& t = gw->m_anglerTournamentTable;
  t.Init();
  // Novices 1..29 and the player. Equal weights: fewer fish first, then the
  // lower number.
  SetDay(t, 5, 1000, 3);
  SetDay(t, 6, 1000, 2);
  SetDay(t, 4, 1000, 3);
  SetDay(t, 7, 2000, 1);
  t.SortRanking(RT_TOTAL);
  // Angler 7 leads by weight; of the three at 1000 g, 6 has two fish against three, and 4 comes
  // before 5 by number.
  const int want[] = {7, 6, 4, 5};
  for (int p = 0; p < 4; ++p) EXPECT_EQ(t.GetAnglerKind(NOVICE, static_cast<std::uint8_t>(p), RT_TOTAL), want[p]);
  EXPECT_EQ(t.m_abyClassStart[RT_TOTAL][NO_CLASS], 0);
  EXPECT_EQ(t.m_abyClassStart[RT_TOTAL][PRO], 1);

  std::mt19937 rng(3);
  // Three weights and three fish counts allow only nine different results, so many anglers tie and
  // the last rule, the number, has to decide.
  for (int k = 0; k < ANGLER_PC_MAX; ++k) SetDay(t, k, rng() % 3 * 100, static_cast<std::uint8_t>(rng() % 3));
  t.SortRanking(RT_TOTAL);
  ANGLER_KIND ref[ANGLER_PC_MAX];
  std::copy(t.m_anRanking[RT_TOTAL], t.m_anRanking[RT_TOTAL] + ANGLER_PC_MAX, ref);
  for (int round = 0; round < 5; ++round) {
    // Only the ranking is shuffled, not the results, so the same order must come back whatever
    // order the sort starts from.
    std::shuffle(t.m_anRanking[RT_TOTAL], t.m_anRanking[RT_TOTAL] + ANGLER_PC_MAX, rng);
    t.SortRanking(RT_TOTAL);
    EXPECT_TRUE(std::equal(ref, ref + ANGLER_PC_MAX, t.m_anRanking[RT_TOTAL])) << "round " << round;
  }
}

TEST_F(TournamentTest, FirstWeighInCutPointsAndPurse) {
  AnglerTournamentTable& t = gw->m_anglerTournamentTable;
  t.Init();
  // Every fifth novice gets weight but no fish: angler 5 has 500 g and 0 fish and is still cut, so
  // the fish count decides.
  for (int k = 1; k < 30; ++k) SetDay(t, k, 100u * static_cast<std::uint32_t>(k), k % 5 == 0 ? 0 : 1);
  SetDay(t, ANGLER_PLAYER, 5000, 2);
  t.SortRankingAll();
  t.CheckFallOff(NOVICE);
  for (int k = 1; k < 30; ++k) {
    const bool cut = k % 5 == 0;
    EXPECT_EQ(t.m_abFallOff[k], cut ? 1 : 0) << k;
    if (cut) {
      EXPECT_EQ(t.m_aAnglerTournament[k][RT_TOTAL].m_weight.GetBase(), 0u);
    }
  }
  EXPECT_EQ(t.m_abFallOff[ANGLER_PLAYER], 0) << "the player is cut by CheckFallOffPlayer only";

  // The cut has zeroed total weights, so the places must be sorted anew before they are read.
  t.SortRankingAll();
  EXPECT_EQ(t.GetRanking(ANGLER_PLAYER, RT_TOTAL), 0);
  EXPECT_EQ(t.GetPtsFromRanking(ANGLER_PLAYER), 20);
  EXPECT_EQ(t.GetPtsFromRanking(static_cast<ANGLER_KIND>(5)), 0) << "cut anglers earn nothing";
  gw->m_nTournament = AZALEA_CLASSIC;
  EXPECT_EQ(t.GetBAGForPlayer(), 240u);
  gw->m_nTournament = TOURNAMENT_FREEFISHING;
  EXPECT_EQ(t.GetBAGForPlayer(), 0u) << "no purse outside the eighteen tournaments";
  gw->m_nTournament = TOURNAMENT_NOTHING;
  EXPECT_FALSE(t.CheckFallOffPlayer());

  t.AddPtsFromRankingAll();
  const AnglerData& p = gw->m_anglerTableCache.m_aAnglerData[ANGLER_PLAYER];
  EXPECT_EQ(p.m_ushPts, 20);
  EXPECT_EQ(p.m_weightsYear.GetGram(), 5000u);
  EXPECT_EQ(p.m_ushFishNum, 2);
  EXPECT_EQ(gw->m_anglerTableCache.m_anFirstPlace[NOVICE], ANGLER_PLAYER);

  gw->m_nTournament = EAGLE_CUP;  // a tournament with the cut
  SetDay(t, ANGLER_PLAYER, 0, 0);
  EXPECT_TRUE(t.CheckFallOffPlayer());
}

TEST_F(TournamentTest, WinnerNextStage) {
  gw->m_nTournament = RAFFLESIA_CHALLENGE;  // a rod prize
  EXPECT_EQ(gw->GetTournamentWinnerNextStageNo(), ITEMGET_STAGE);
  // Owning the prize rod already sends the same win straight to the other stage, so the unowned
  // case has to be checked first.
  gw->m_tackleboxCache.m_aRod[ROD_SPINING_CALEDWLDH].m_bHaven = 1;
  EXPECT_EQ(gw->GetTournamentWinnerNextStageNo(), BAGPTGET_STAGE);
  gw->m_nTournament = HOLY_CUP;
  EXPECT_EQ(gw->GetTournamentWinnerNextStageNo(), BAGPTGET_STAGE);
  gw->m_nTournament = TOURNAMENT_FREEFISHING;
  EXPECT_EQ(gw->GetTournamentWinnerNextStageNo(), BAGPTGET_STAGE);
  gw->m_nTournament = TOURNAMENT_NOTHING;
  EXPECT_EQ(gw->GetTournamentWinnerNextStageNo(), BAGPTGET_STAGE);
}
