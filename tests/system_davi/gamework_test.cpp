/*
 * Checks the GameWork singleton through a career: its defaults, the players and their controllers,
 * the start and commit of each mode, tournament catches and the way back to a fresh state. Much of
 * the data exists twice, as a Save copy that holds what was committed and a Cache copy that play
 * changes. Starting a mode may reload the cache, and CommitByMode or a flush writes it back. Each
 * test begins from the state the fixture has reset, and the steps within a test build on one
 * another.
 */
#include "gamestate_fixture.h"

using GameWorkTest = GameStateTest;

TEST_F(GameWorkTest, NewCareerDefaults) {
  EXPECT_EQ(gw->GetPlayerInfoTableNum(), 1u);
  EXPECT_EQ(gw->m_nEvent, EVENT_MAINMENU);
  EXPECT_EQ(gw->m_nGameMode, NOFISHING_MODE);
  EXPECT_EQ(gw->m_nRule, TOTAL_WEIGHT);
  EXPECT_EQ(gw->m_nVarietyPlayerRanking, 255);
  EXPECT_EQ(gw->m_tempWater.GetBase(), 1700u);
  std::uint8_t h = 0, m = 0, s = 0;
  gw->m_gametime.GetTime(&h, &m, &s);
  EXPECT_EQ(h, 6);
  EXPECT_EQ(m, 0);
  EXPECT_FLOAT_EQ(gw->m_gametime.m_fTimeSpeed, 15.0f);
  EXPECT_EQ(gw->m_nowtackleSave.m_nLure, LK_VIBRATION_N);
  EXPECT_EQ(gw->m_nowtackleSave.m_nRod, ROD_SPINING_TAPER_R);
  EXPECT_EQ(gw->m_homeSave.m_wMoney, 300u);
  EXPECT_EQ(gw->m_homeSave.m_nMonth, MONTH_SEPTEMBER);
  EXPECT_EQ(gw->m_homeSave.m_bIsTournamentNoPlay, 1);
  EXPECT_EQ(gw->m_bMindDispFlg[1], 1);
  // Cache and save must start out equal, or the first commit would write a difference that no play
  // had caused.
  EXPECT_TRUE(gw->m_tackleboxCache == gw->m_tackleboxSave);
  EXPECT_EQ(gw->m_varietyranking.m_aTotalWeight[0].m_wRecord, 150000u);
  const std::uint32_t race[7] = {180, 195, 210, 225, 240, 255, 270};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(gw->m_varietyranking.m_aRace[i].m_wRecord, race[i]);
  EXPECT_STREQ(GetAnglerName(ANGLER_PLAYER), "player");
  EXPECT_STREQ(GetAnglerName(ANGLER_NPC_89), NPCBaseDataTable::Instance()->GetNPCName(ANGLER_NPC_89));
}

TEST_F(GameWorkTest, PlayersControllersAndPerPlayerTables) {
  gw->SetPlayerInfoTableNum(2);
  SetDefaultPlayerInfo();
  EXPECT_EQ(gw->GetPlayerCharactor(PLAYER_2), CHAR_02);
  EXPECT_EQ(gw->m_nPauseController, PC_WCONT);
  // With a single player the pause controller follows the one assigned to PLAYER_1, here the
  // second controller, which gives PC_2CONT.
  gw->SetPlayerInfoTableNum(1);
  gw->SetPlayerControllerType(CONID_PLAYER2, PLAYER_1);
  gw->SetPauseController();
  EXPECT_EQ(gw->m_nPauseController, PC_2CONT);
  gw->SetPlayerControllerType(CONID_COM, PLAYER_1);
  gw->SetPauseController();
  EXPECT_EQ(gw->m_nPauseController, PC_2CONT) << "other controllers leave it";

  // In tournament mode PLAYER_2 is handed the first live well and the first tackle; in versus mode
  // it has a live well of its own. Addresses are compared, since equal contents would not show
  // which table was returned.
  gw->SetGameMode(TOURNAMENT_MODE);
  EXPECT_EQ(gw->GetLiveWell(PLAYER_2), &gw->m_alivewell[0]);
  EXPECT_EQ(gw->GetNowTackle(PLAYER_2), &gw->m_anowtackle[0]);
  gw->SetGameMode(VARIETY_MODE);
  EXPECT_EQ(gw->GetLiveWell(PLAYER_2), &gw->m_alivewell[1]);
}

TEST_F(GameWorkTest, ModeStartsAndCommits) {
  // A new career leaves the committed tank alone; resuming reloads it.
  gw->m_watertankSave.m_afish[0] = Catch(FK_SPOTTED_DAVI, 1500);
  // The two fish sit in different slots, slot 0 of the save and slot 3 of the cache, so the checks
  // can tell which copy the cache holds after each start.
  gw->m_watertankCache.m_afish[3] = Catch(FK_BLUEGILL, 90);
  gw->InitializeTournamentMode(true);
  EXPECT_EQ(gw->m_watertankCache.m_afish[3].m_weights.GetGram(), 90u);
  EXPECT_EQ(gw->m_watertankSave.m_afish[0].m_weights.GetGram(), 1500u);
  gw->InitializeTournamentMode(false);
  EXPECT_TRUE(gw->m_watertankCache.m_afish[3].IsEmpty());
  EXPECT_EQ(gw->m_watertankCache.m_afish[0].m_weights.GetGram(), 1500u);

  // Free fishing from scratch does not commit its tackle.
  gw->SetGameMode(FREEFISHING_MODE);
  gw->InitializeFreeFishingMode(true);
  gw->m_anowtackle[0].m_nLure = LK_GRUB_A;
  gw->FlushFreeFishingData();
  EXPECT_EQ(gw->m_nowtackleSave.m_nLure, LK_VIBRATION_N);
  // The same lure change is flushed a second time; the start flag is what differs, and with false
  // the flush reaches the saved tackle.
  gw->InitializeFreeFishingMode(false);
  gw->m_anowtackle[0].m_nLure = LK_GRUB_A;
  gw->FlushFreeFishingData();
  EXPECT_EQ(gw->m_nowtackleSave.m_nLure, LK_GRUB_A);

  // Versus play commits only the tackle box.
  gw->SetGameMode(VARIETY_MODE);
  gw->InitializeVarietyMode();
  EXPECT_EQ(gw->m_nLake, LAKE_MANEUVER);
  gw->m_tackleboxCache.SetLureNum(LK_BUZZ_BAIT_N, 4);
  // Changed in the cache alone, to show that the commit takes the lures but passes the money by,
  // leaving the saved 300.
  gw->m_homeCache.m_wMoney = 7;
  gw->CommitByMode();
  EXPECT_EQ(gw->m_tackleboxSave.m_aLure[LK_BUZZ_BAIT_N].m_byNumer, 4);
  EXPECT_EQ(gw->m_homeSave.m_wMoney, 300u);
}

TEST_F(GameWorkTest, TournamentTackleUseAndCatches) {
  EXPECT_FALSE(gw->LostNowSoftLure()) << "outside tournaments nothing is used";
  EXPECT_TRUE(gw->IsLureInTackleBox());
  Weights w;
  w.SetGram(700);
  EXPECT_FALSE(gw->SetTournamentFishData(FK_SPOTTED_DAVI, w));

  gw->SetGameMode(TOURNAMENT_MODE);
  gw->InitializeTournamentMode(true);
  // A tube counts as a soft lure and can be used up. The count is set to 1 below to test the last
  // one of its kind.
  gw->m_anowtackle[0].m_nLure = LK_TUBE_N;
  gw->m_anowtackle[0].m_nRig = RK_JIGHEAD_RIG;
  gw->m_tackleboxCache.m_aLure[LK_TUBE_N].m_byNumer = 1;
  EXPECT_TRUE(gw->LostNowSoftLure()) << "the last soft lure of its kind";
  gw->m_anowtackle[0].m_nLure = LK_VIBRATION_N;
  EXPECT_FALSE(gw->LostNowSoftLure());
  EXPECT_EQ(gw->m_tackleboxCache.m_aLure[LK_VIBRATION_N].m_byNumer, 2);
  // The jighead rig set above is still on the tackle, so this call is checked against both the
  // lure count and the rig count.
  gw->m_anowtackle[0].m_nLure = LK_GRUB_N;
  EXPECT_TRUE(gw->LostNowLureRig());
  EXPECT_EQ(gw->m_tackleboxCache.m_aLure[LK_GRUB_N].m_byNumer, 2);
  EXPECT_EQ(gw->m_tackleboxCache.m_aRig[RK_JIGHEAD_RIG].m_byNumer, 2);

  gw->SetEvent(EVENT_TOURNAMENT_FISHING_MORNING);
  EXPECT_TRUE(gw->SetTournamentFishData(FK_SPOTTED_DAVI, w));
  gw->SetEvent(EVENT_TOURNAMENT_FISHING_AFTERNOON);
  // The bluegill goes into the career's fish data but not into the tournament. The total of 2 is
  // the spotted davi of the morning plus the smallmouth of the afternoon.
  gw->SetTournamentFishData(FK_BLUEGILL, w);
  gw->SetTournamentFishData(FK_SMALLMOUTH_DAVI, w);
  const AnglerTournamentData* d = gw->m_anglerTournamentTable.m_aAnglerTournament[ANGLER_PLAYER];
  EXPECT_EQ(d[RT_MORNING].m_byFishNum, 1);
  EXPECT_EQ(d[RT_TOTAL].m_byFishNum, 2) << "bass only";
  EXPECT_EQ(gw->m_homeCache.m_afishData[FK_BLUEGILL].m_wFishNum, 1u);

  for (LureData& l : gw->m_tackleboxCache.m_aLure) l.m_byNumer = 0;
  EXPECT_FALSE(gw->IsLureInTackleBox());
}

TEST_F(GameWorkTest, OnlyTheFirstTournamentIsOpenAndTheDebugDefaults) {
  // The bound is inclusive, so TOURNAMENT_NOTHING itself is tried and must be refused as well.
  for (int k = 0; k <= TOURNAMENT_NOTHING; ++k) {
    EXPECT_EQ(gw->IsAbleToEntryTournament(static_cast<TOURNAMENT_KIND>(k)), k == PRIMULA_TOURNAMENT) << k;
  }
  // Mode, event and player count are first moved away from the debug defaults, so each check below
  // shows a real change.
  gw->SetGameMode(VARIETY_MODE);
  gw->SetEvent(EVENT_VERIETY_MAIN);
  gw->SetPlayerInfoTableNum(2);
  SetDefaultModeAndEvent();
  EXPECT_EQ(gw->m_nGameMode, DEBUG_MODE);
  EXPECT_EQ(gw->m_nEvent, EVENT_DEBUG);
  EXPECT_EQ(gw->GetPlayerInfoTableNum(), 1u);
}

TEST_F(GameWorkTest, ResetForgetsAWholeCareerAndCanBeRepeated) {
  // The fresh state Reset restores must be the program's start, not a
  // picture of whatever the state held when it was first asked for.
  const std::vector<std::uint8_t> fresh = PackCommitted();
  // The second round shows that the first career and its reset left no trace in the state that
  // Reset restores.
  for (int round = 0; round < 2; ++round) {
    gw->SetGameMode(TOURNAMENT_MODE);
    gw->InitializeTournamentMode(true);
    gw->SetEvent(EVENT_TOURNAMENT_FISHING_MORNING);
    Weights w;
    w.SetGram(900);
    gw->SetTournamentFishData(FK_SPOTTED_DAVI, w);
    gw->m_watertankCache.m_afish[2] = Catch(FK_BLUEGILL, 120);
    gw->m_homeCache.m_wMoney = 5;
    gw->m_anowtackle[0].m_nLure = LK_GRUB_A;
    gw->m_anglerTableCache.m_aAnglerData[ANGLER_PLAYER].m_ushPts = 77;
    gw->m_anglerTableCache.SortRankingYearAll();
    // The commit carries the cached changes into the saved tables; without it the packed bytes
    // would not show the fish, the money or the points.
    gw->CommitByMode();
    gw->m_nMonth = MONTH_JULY;
    gw->m_nWeather = WEATHER_RAIN;
    gw->m_nRule = static_cast<FISHING_RULE>(3);
    gw->SetPlayerInfoTableNum(2);
    gw->m_bMindDispFlg[1] = 0;
    // If the career had changed nothing, the comparison after Reset would pass without proving
    // anything, so the test stops here in that case.
    ASSERT_NE(PackCommitted(), fresh) << "the career changed the committed tables";

    gw->Reset();
    EXPECT_EQ(PackCommitted(), fresh) << round;
    // The packed bytes cover the committed tables alone, so the cached copies, the tackle in use
    // and the current settings are checked one by one.
    EXPECT_TRUE(gw->m_tackleboxCache == gw->m_tackleboxSave);
    EXPECT_EQ(gw->m_homeCache.m_wMoney, 300u);
    EXPECT_TRUE(gw->m_watertankCache.m_afish[2].IsEmpty());
    EXPECT_EQ(gw->m_anglerTableCache.m_aAnglerData[ANGLER_PLAYER].m_ushPts, 0u);
    EXPECT_EQ(gw->m_anglerTournamentTable.m_aAnglerTournament[ANGLER_PLAYER][RT_TOTAL].m_byFishNum, 0);
    EXPECT_EQ(gw->m_anowtackle[0].m_nLure, LK_VIBRATION_N);
    EXPECT_EQ(gw->m_nMonth, MONTH_SEPTEMBER);
    EXPECT_EQ(gw->m_nWeather, WEATHER_CLEAR);
    EXPECT_EQ(gw->m_nRule, TOTAL_WEIGHT);
    EXPECT_EQ(gw->m_nGameMode, NOFISHING_MODE);
    EXPECT_EQ(gw->m_nEvent, EVENT_MAINMENU);
    EXPECT_EQ(gw->GetPlayerInfoTableNum(), 1u);
    EXPECT_EQ(gw->m_bMindDispFlg[1], 1);
  }
}
