/*
 * Checks the rules of the tackle box, the tackle in use and the trophy table. The box tests work
 * on a table of their own, while the current tackle is checked against the box in gw's cache, so
 * that test has to set up the cache first. Trophies take their year from gw's home cache. Several
 * calls return false yet still change or correct the state, so the tests look at the fields as
 * well as the result.
 */
#include "gamestate_fixture.h"

using TackleTest = GameStateTest;

TEST_F(TackleTest, FreshBoxHoldsTheDefaultStock) {
  TackleBoxTable box;
  int owned = 0;
  for (const LureData& l : box.m_aLure) owned += l.m_bHaven;
  EXPECT_EQ(owned, 14);
  EXPECT_EQ(box.m_aRig[RK_UNWEIGHTED_RIG].m_byNumer, 1);
  EXPECT_EQ(box.m_aRig[RK_JIGHEAD_RIG].m_byNumer, 3);
  EXPECT_EQ(box.m_byHardbaitNum, 0) << "counts stay 0 until counted";
  box.CountTackle();
  // The first five kinds add up to the hardbait count, 2 + 0 + 4 + 2 + 0 = 8, and with the 6
  // softbaits they give the 14 lures owned above.
  const std::uint8_t got[] = {box.m_byTopWaterNum, box.m_byMinnowNum, box.m_byCrankbaitNum, box.m_byWirebaitNum,
                              box.m_byJigbaitNum,  box.m_byHardbaitNum, box.m_bySoftbaitNum, box.m_byRigNum,
                              box.m_byRodNum,      box.m_byReelNum};
  const std::uint8_t want[] = {2, 0, 4, 2, 0, 8, 6, 2, 1, 1};
  for (std::size_t i = 0; i < sizeof want; ++i) EXPECT_EQ(got[i], want[i]) << i;
}

TEST_F(TackleTest, BuyingLosingAndPrizes) {
  TackleBoxTable box;
  box.Init(false);
  // Clears the default lures, so that whatever is owned below comes from the calls under test.
  for (LureData& l : box.m_aLure) l.Init();
  EXPECT_TRUE(box.SetLureNum(LK_VIBRATION_A, 5));
  EXPECT_EQ(box.m_aLure[LK_VIBRATION_A].m_byNumer, 5);
  // Setting the number of the A lure also makes the N lure of its kind owned, with one piece.
  EXPECT_EQ(box.m_aLure[LK_VIBRATION_N].m_bHaven, 1);
  EXPECT_EQ(box.m_aLure[LK_VIBRATION_N].m_byNumer, 1);

  // Buying fails for a lure not yet owned and, below, for one already at 9 pieces; neither attempt
  // changes the box.
  EXPECT_FALSE(box.BuyLure(LK_POPPER_N));
  EXPECT_EQ(box.m_aLure[LK_POPPER_N].m_bHaven, 0);
  box.SetLureNum(LK_POPPER_N, 9);
  EXPECT_FALSE(box.BuyLure(LK_POPPER_N));
  EXPECT_EQ(box.m_aLure[LK_POPPER_N].m_byNumer, 9);

  // Losing and buying the unweighted rig both succeed, but its count stays at 1.
  EXPECT_TRUE(box.LostRig(RK_UNWEIGHTED_RIG));
  EXPECT_EQ(box.m_aRig[RK_UNWEIGHTED_RIG].m_byNumer, 1);
  EXPECT_TRUE(box.BuyRig(RK_UNWEIGHTED_RIG));
  EXPECT_EQ(box.m_aRig[RK_UNWEIGHTED_RIG].m_byNumer, 1);
  EXPECT_FALSE(box.LostLure(LK_TUBE_N)) << "none left";

  // Versus prizes survive a new default stock.
  box.SetLureNum(LK_BUZZ_BAIT_N, 7);
  box.SetRigNum(RK_TEXAS_RIG, 6);
  box.Init(true);
  EXPECT_EQ(box.m_aLure[LK_BUZZ_BAIT_N].m_byNumer, 3);
  EXPECT_EQ(box.m_aRig[RK_TEXAS_RIG].m_byNumer, 3);
  EXPECT_EQ(box.m_aLure[LK_POPPER_N].m_bHaven, 0);
}

TEST_F(TackleTest, CurrentTackleIsCorrectedAgainstTheBox) {
  TackleBoxTable& box = gw->m_tackleboxCache;
  NowTackle t;
  gw->m_bUseMyTackle = 0;
  EXPECT_TRUE(t.SetRodReel(ROD_BAITCASTING_LONGINUS, REEL_BAITCASTING_16LB)) << "any tackle without own tackle";

  gw->m_bUseMyTackle = 1;
  box.m_aRod[ROD_BAITCASTING_TAPER_R].m_bHaven = 1;
  box.m_aReel[REEL_BAITCASTING_12LB].m_bHaven = 1;
  // The rod is owned and the 8 lb reel is not, so the rod stays and the owned 12 lb reel is put
  // in; false reports the correction.
  EXPECT_FALSE(t.SetRodReel(ROD_BAITCASTING_TAPER_R, REEL_BAITCASTING_8LB));
  EXPECT_EQ(t.m_nRod, ROD_BAITCASTING_TAPER_R);
  EXPECT_EQ(t.m_nReel, REEL_BAITCASTING_12LB);

  box.m_aReel[REEL_BAITCASTING_12LB].m_bHaven = 0;
  // With that reel gone too, rod and reel both fall back to the defaults, although the rod is
  // still owned.
  EXPECT_FALSE(t.SetRodReel(ROD_BAITCASTING_TAPER_R, REEL_BAITCASTING_8LB));
  EXPECT_EQ(t.m_nRod, DEFAULT_ROD);
  EXPECT_EQ(t.m_nReel, DEFAULT_REEL);

  EXPECT_TRUE(t.SetRodReel(ROD_BAITCASTING_TAPER_R, DEFAULT_REEL)) << "families are not paired";

  EXPECT_FALSE(t.SetLureRig(LK_POPPER_N, RK_TEXAS_RIG));
  EXPECT_EQ(t.m_nRig, RK_UNWEIGHTED_RIG);
  EXPECT_EQ(t.m_nLure, LK_DOUBLE_SWISHER_N) << "the first owned lure with pieces";
}

TEST_F(TackleTest, TrophiesCountAndKeepTheFirstYear) {
  TrophyTable t;
  for (int k = 0; k < TOURNAMENT_KIND_MAX; ++k) EXPECT_FALSE(t.IsTrophyHaven(static_cast<TOURNAMENT_KIND>(k)));
  gw->m_homeCache.m_ushYear = 3;
  EXPECT_TRUE(t.SetTrophy(EAGLE_CUP));
  gw->m_homeCache.m_ushYear = 5;
  // A repeated win returns false but is still counted: victories go to 2 while the year stays 3.
  EXPECT_FALSE(t.SetTrophy(EAGLE_CUP));
  EXPECT_EQ(t.m_aTrophy[EAGLE_CUP].m_ushYear, 3);
  EXPECT_EQ(t.m_aTrophy[EAGLE_CUP].m_ushVictoryNum, 2);
  t.m_aTrophy[HOLY_CUP].m_ushChallengeNum = 9999;
  // The challenge count stops at 9999 instead of going on.
  t.EntryTournament(HOLY_CUP);
  EXPECT_EQ(t.m_aTrophy[HOLY_CUP].m_ushChallengeNum, 9999);
  EXPECT_FALSE(t.SetTrophy(TOURNAMENT_FREEFISHING)) << "no row beyond the eighteen";
}
