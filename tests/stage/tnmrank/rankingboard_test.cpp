// The ranking scene's table of the month: which rows it shows from the
// booked tournament table, when a first place is booked as a win, and the
// screen itself on the whole engine (a golden picture of an April
// tournament the player won, the player's own row below the top places,
// and the caption of a month without a tournament).
#include "stage/tnmrank/rankingboard.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "golden.h"
#include "platform/gs/gs.h"
#include "stage/union/classes/asciimsfbuilder.h"
#include "stage/union/process/standin2dproc.h"
#include "system/core_engine_test.h"
#include "system_davi/gamestate_fixture.h"
#include "system_davi/rankingcalculation.h"

namespace {

struct RankCalcDeleter {
  void operator()(RankingCalculation* rc) const { RankingCalculation::Destroy(rc); }
};

// The month's tournament calculated with a fixed seed, and the player's
// catch booked as the fishing scene books it.
void BookTheMonth(MONTH_KIND month, std::uint32_t playerGrams) {
  GameWork* gw = GameWork::Instance();
  gw->m_homeCache.SetMonth(month);
  platform::SetHardwareTimer(46);
  std::unique_ptr<RankingCalculation, RankCalcDeleter> rc(RankingCalculation::CreateRankingCalculation());
  rc->CalculateRankingThisMonth();
  rc->InitializeNowRanking();
  gw->m_alivewell[0].Init();
  if (playerGrams > 0) {
    FishingResult f;
    f.m_nFishKind = FK_NORTHAN_LARGEMOUTH_DAVI;
    f.m_weights.SetGram(playerGrams);
    f.m_lengthesMeasure.SetMiliMeter(playerGrams / 4 + 100);
    gw->m_alivewell[0].PushBack(&f);
  }
  rc->CalculateRankingPlayerEntry(RT_MORNING);
  rc->CalculateRankingPlayerEntry(RT_TOTAL);
}

}  // namespace

using RankingBoardTest = GameStateTest;

TEST_F(RankingBoardTest, RowsAreTheTopPlacesOfTheClassThenThePlayer) {
  RankingBoard::Row rows[RankingBoard::kMaxRows];
  // September has no novice tournament: no rows.
  gw->m_homeCache.SetMonth(MONTH_SEPTEMBER);
  EXPECT_EQ(RankingBoard::MonthTournament(*gw), TOURNAMENT_NOTHING);
  EXPECT_EQ(RankingBoard::ReadRows(*gw, rows), 0);

  struct Case {
    std::uint32_t grams;
    bool playerOnTop;
  };
  for (const Case c : {Case{99000, true}, Case{110, false}}) {
    BookTheMonth(MONTH_APRIL, c.grams);
    ASSERT_EQ(RankingBoard::MonthTournament(*gw), PRIMULA_TOURNAMENT);
    const int n = RankingBoard::ReadRows(*gw, rows);
    const AnglerTournamentTable& t = gw->m_anglerTournamentTable;
    ASSERT_EQ(n, c.playerOnTop ? RankingBoard::kTopRows : RankingBoard::kMaxRows) << c.grams;
    for (int i = 0; i < RankingBoard::kTopRows; ++i) {
      EXPECT_EQ(rows[i].place, i);
      EXPECT_EQ(rows[i].kind, t.GetAnglerKind(NOVICE, static_cast<std::uint8_t>(i), RT_TOTAL));
      EXPECT_EQ(rows[i].weight.GetBase(), t.m_aAnglerTournament[rows[i].kind][RT_TOTAL].m_weight.GetBase());
      EXPECT_EQ(t.GetAnglerClass(rows[i].kind), NOVICE);
      if (i > 0) {
        EXPECT_LE(rows[i].weight.GetBase(), rows[i - 1].weight.GetBase());
      }
    }
    if (c.playerOnTop) {
      EXPECT_EQ(rows[0].kind, ANGLER_PLAYER);
      EXPECT_STREQ(RankingBoard::AnglerName(*gw, rows[0].kind), gw->m_homeCache.m_szPlayerName);
    } else {
      const RankingBoard::Row& me = rows[RankingBoard::kTopRows];
      EXPECT_EQ(me.kind, ANGLER_PLAYER);
      EXPECT_EQ(me.place, t.GetRanking(ANGLER_PLAYER, RT_TOTAL));
      EXPECT_GE(me.place, RankingBoard::kTopRows);
      EXPECT_EQ(me.weight.GetGram(), 110u);
      EXPECT_STREQ(RankingBoard::AnglerName(*gw, rows[1].kind),
                   NPCBaseDataTable::s_aNPCBaseData[rows[1].kind].m_szPlayerName);
    }
  }
}

TEST_F(RankingBoardTest, OnlyAFirstPlaceWithACatchIsBookedAsAWin) {
  // Second or lower: nothing booked.
  BookTheMonth(MONTH_APRIL, 110);
  EXPECT_FALSE(RankingBoard::RecordWin(*gw));
  EXPECT_FALSE(gw->m_trophyCache.IsTrophyHaven(PRIMULA_TOURNAMENT));

  // First with nothing caught (a blank day for the whole class, the player
  // standing first among the ties): no win.
  AnglerTournamentTable& t = gw->m_anglerTournamentTable;
  t.Init2();
  const int start = t.m_abyClassStart[RT_TOTAL][NOVICE];
  for (int p = start; p < start + ANGLER_NUM_OF_CLASS; ++p) {
    if (t.m_anRanking[RT_TOTAL][p] == ANGLER_PLAYER) std::swap(t.m_anRanking[RT_TOTAL][p], t.m_anRanking[RT_TOTAL][start]);
  }
  ASSERT_EQ(t.GetRanking(ANGLER_PLAYER, RT_TOTAL), 0);
  EXPECT_FALSE(RankingBoard::RecordWin(*gw));
  EXPECT_FALSE(gw->m_trophyCache.IsTrophyHaven(PRIMULA_TOURNAMENT));

  // First with a catch: the win and its year, once per booking.
  gw->m_homeCache.m_ushYear = 3;
  BookTheMonth(MONTH_APRIL, 99000);
  EXPECT_TRUE(RankingBoard::RecordWin(*gw));
  EXPECT_TRUE(gw->m_trophyCache.IsTrophyHaven(PRIMULA_TOURNAMENT));
  EXPECT_EQ(gw->m_trophyCache.m_aTrophy[PRIMULA_TOURNAMENT].m_ushVictoryNum, 1);
  EXPECT_EQ(gw->m_trophyCache.m_aTrophy[PRIMULA_TOURNAMENT].m_ushYear, 3);
  EXPECT_FALSE(gw->m_trophySave.IsTrophyHaven(PRIMULA_TOURNAMENT)) << "the working table, not the saved one";

  // A month without a tournament books nothing, whatever the table holds.
  gw->m_homeCache.SetMonth(MONTH_SEPTEMBER);
  EXPECT_FALSE(RankingBoard::RecordWin(*gw));
  EXPECT_EQ(gw->m_trophyCache.m_aTrophy[PRIMULA_TOURNAMENT].m_ushVictoryNum, 1);
}

// ---- The screen on the whole engine ----
namespace {

const STAGE_NO kRankTour[] = {UNIONCHUNKLOAD_STAGE, TNMRANK_STAGE, EXITAPP_STAGE};
// Pictures after the table is built: the trophy has come in.
constexpr int kRankGoldenFrame = 20;

MONTH_KIND g_rankMonth = MONTH_APRIL;
std::uint32_t g_rankGrams = 0;
const char* g_rankGolden = nullptr;
STAGE_NO g_rankRunning = EXITAPP_STAGE;
int g_rankFrames = 0;
std::string g_rankReport;

StandIn2DProc* FindRankScreen(Process* p) {
  for (; p != nullptr; p = p->GetNextSibling()) {
    if (p->GetProcessName() != nullptr && std::string(p->GetProcessName()) == "StandIn2DProc") {
      return static_cast<StandIn2DProc*>(p);
    }
    if (StandIn2DProc* s = FindRankScreen(p->GetChild())) return s;
  }
  return nullptr;
}

void OnRankEnter(STAGE_NO no, void*) {
  g_rankRunning = no;
  if (no == TNMRANK_STAGE) BookTheMonth(g_rankMonth, g_rankGrams);
}

void OnRankFrame(std::uint32_t, void*) {
  if (g_rankRunning != TNMRANK_STAGE) return;
  StandIn2DProc* s = FindRankScreen(Process::GetRootProcess());
  if (s == nullptr || s->GetBoard() == nullptr) return;
  if (++g_rankFrames < kRankGoldenFrame) return;
  const RankingBoard* b = s->GetBoard();
  for (int i = 0; i < b->GetRowCount(); ++i) {
    const bool built = b->GetName(i) != nullptr && b->GetPlace(i) != nullptr && b->GetWeight(i) != nullptr;
    g_rankReport += std::to_string(b->GetRow(i).place + 1) + " " + (built ? b->GetName(i)->GetString() : "?") +
                    (b->GetRow(i).kind == ANGLER_PLAYER ? " (player)" : "") + "\n";
  }
  if (b->ShowsNoTournament()) g_rankReport += "no tournament\n";
  const TrophyData& won = GameWork::Instance()->m_trophyCache.m_aTrophy[PRIMULA_TOURNAMENT];
  g_rankReport += "wins " + std::to_string(won.m_ushVictoryNum) + "\n";
  if (g_rankGolden != nullptr) {
    const ::testing::AssertionResult r = golden::MatchesPicture(platform::gs::TheGs().Display(), g_rankGolden);
    g_rankReport += r ? "picture matches\n" : std::string("picture: ") + r.message() + "\n";
  }
  StageManager::Instance()->RequestExit();
}

[[noreturn]] void RunRankTour(MONTH_KIND month, std::uint32_t grams, const char* goldenPath) {
  testing_support::PowerOn(tools::SampleDiscFiles(), 60);
  Tour::SelectList(kRankTour, 3);
  g_rankMonth = month;
  g_rankGrams = grams;
  g_rankGolden = goldenPath;
  SetFrameHook(OnRankFrame, nullptr);
  StageManager::Instance()->SetEnterHook(OnRankEnter, nullptr);
  RunEngine();
  std::fprintf(stderr, "%s<end>\n", g_rankReport.c_str());
  std::fflush(stderr);
  std::_Exit(0);
}

}  // namespace

// The win is booked and then saved; the run has no memory card, which the
// save reports, keeping the win in the game.
TEST(RankingBoardDeathTest, AWonTournamentShowsThePlayerOnTopAndBooksTheWin) {
  EXPECT_EXIT(RunRankTour(MONTH_APRIL, 99000, "2d/ranking_table.png"), ::testing::ExitedWithCode(0),
              "^ranking: the win is not saved \\(no memory card\\)\n1 player \\(player\\)\n2 [^\n]+\n3 [^\n]+\n4 [^\n]+\n5 [^\n]+\nwins 1\npicture matches\n<end>");
}

TEST(RankingBoardDeathTest, ALowPlaceShowsThePlayersRowBelowTheTopPlaces) {
  EXPECT_EXIT(RunRankTour(MONTH_APRIL, 110, nullptr), ::testing::ExitedWithCode(0),
              "^1 [^\n]+\n2 [^\n]+\n3 [^\n]+\n4 [^\n]+\n5 [^\n]+\n[0-9]+ player \\(player\\)\nwins 0\n<end>");
}

TEST(RankingBoardDeathTest, AMonthWithoutATournamentShowsItsCaption) {
  EXPECT_EXIT(RunRankTour(MONTH_SEPTEMBER, 2000, nullptr), ::testing::ExitedWithCode(0),
              "^no tournament\nwins 0\n<end>");
}
