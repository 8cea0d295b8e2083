/*
 * Checks single catch records and the two containers that hold them, the live well filled through
 * PushBack and the water tank filled by SetFullFish. Fish come from the fixture's Catch and Push
 * helpers, so each test knows its weights in grams, while the live well's best and total are
 * compared in tenths of a gram. The containers are local to each test; the game work and the
 * hardware timer are shared and start over before each one.
 */
#include <cmath>

#include "gamestate_fixture.h"

using CatchTest = GameStateTest;

TEST_F(CatchTest, FreshRecordIsEmptyBluegillOutsideTournaments) {
  FishingResult f;
  EXPECT_TRUE(f.IsEmpty());
  EXPECT_EQ(f.m_nFishKind, FK_BLUEGILL);
  EXPECT_EQ(f.m_nTournament, TOURNAMENT_FREEFISHING);
  EXPECT_FALSE(f.IsFishDavi());
  // The table lists fish kinds in order, and a kind's priority is its position there. Rainbow
  // trout stands at index 4; bluegill is left out and gets 7, one past the last of the seven
  // entries.
  const int partial[FK_MAXNUM] = {0, 1, 2, 3, 5, 6, 6};
  EXPECT_EQ(FishingResult::FishKind2Priority(FK_BLUEGILL, partial), 7);
  EXPECT_EQ(FishingResult::FishKind2Priority(FK_RAINBOW_TROUT, partial), 4);
}

TEST_F(CatchTest, SetPlaceDataTakesTheOuting) {
  gw->m_nLake = LAKE_PARADISE;
  gw->m_nMonth = MONTH_MAY;
  gw->m_nWeather = WEATHER_RAIN;
  gw->m_nTournament = KINGFISHER_CUP;
  FishingResult f;
  f.SetPlaceData();
  EXPECT_EQ(f.m_nLake, LAKE_PARADISE);
  EXPECT_EQ(f.m_nMonth, MONTH_MAY);
  EXPECT_EQ(f.m_nWeather, WEATHER_RAIN);
  EXPECT_EQ(f.m_nTournament, KINGFISHER_CUP);
}

TEST_F(CatchTest, SortsPutTheLargestFirstAndEmptiesLast) {
  FishingResult r[5] = {Catch(FK_SPOTTED_DAVI, 700), FishingResult(), Catch(FK_CHANNEL_CATFISH, 2500),
                        Catch(FK_NORTHAN_LARGEMOUTH_DAVI, 1200), FishingResult()};
  FishingResult::SortByWeight(r, r + 5);
  const std::uint32_t grams[5] = {2500, 1200, 700, 0, 0};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(r[i].m_weights.GetGram(), grams[i]) << i;

  // The range stops before the two empty records. A null priority table is accepted, and the order
  // used then puts the catfish first and the northan largemouth last.
  FishingResult::SortByFishKind(r, r + 3, nullptr);
  EXPECT_EQ(r[0].m_nFishKind, FK_CHANNEL_CATFISH);
  EXPECT_EQ(r[2].m_nFishKind, FK_NORTHAN_LARGEMOUTH_DAVI);

  FishingResult one[1] = {Catch(FK_BLUEGILL, 80)};
  FishingResult::SortByLength(one, one + 1);
  EXPECT_EQ(one[0].m_weights.GetGram(), 80u);
}

TEST_F(CatchTest, LiveWellFillsHolesWithoutOverwriting) {
  LiveWellTable lw;
  for (std::uint32_t g : {500u, 600u, 700u}) ASSERT_TRUE(Push(lw, FK_SMALLMOUTH_DAVI, g));
  lw.m_afish[1].Init();  // a scene takes the middle fish out
  // Two fish are left, so a push at an index taken from that count would land on the 700 g fish at
  // index 2. The first empty slot, index 1, has to be used.
  ASSERT_TRUE(Push(lw, FK_SPOTTED_DAVI, 900));
  EXPECT_EQ(lw.m_afish[1].m_weights.GetGram(), 900u);
  EXPECT_EQ(lw.m_afish[2].m_weights.GetGram(), 700u) << "the fish after the hole must survive";
  EXPECT_EQ(lw.GetFishNum(), 3);

  ASSERT_TRUE(Push(lw, FK_SPOTTED_DAVI, 100));
  ASSERT_TRUE(Push(lw, FK_SPOTTED_DAVI, 200));
  // Five slots are the limit; the sixth push is refused and leaves the stored fish as they were.
  EXPECT_FALSE(Push(lw, FK_SPOTTED_DAVI, 300));
  const std::uint32_t grams[5] = {500, 900, 700, 100, 200};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(lw.m_afish[i].m_weights.GetGram(), grams[i]);
}

TEST_F(CatchTest, WeighInCountsBassAndTakesTheLatePenalty) {
  struct Case {
    const char* what;
    std::vector<FishingResult> fish;
    std::uint8_t overTime[2];
    std::uint32_t best, total;  // tenths of a gram
  };
  // Two late units cost 1700 tenths here: the best goes from 10000 to 8300 and the total from
  // 14000 to 12300. A penalty above the catch stops at 0, and the 3000 g catfish counts toward
  // neither value.
  const Case cases[] = {
      {"only non-bass", {Catch(FK_BLUEGILL, 300), Catch(FK_RAINBOW_TROUT, 900)}, {0, 0}, 0, 0},
      {"two late units", {Catch(FK_NORTHAN_LARGEMOUTH_DAVI, 1000), Catch(FK_SPOTTED_DAVI, 400)}, {1, 1}, 8300, 12300},
      {"penalty above the catch", {Catch(FK_SMALLMOUTH_DAVI, 100)}, {3, 2}, 0, 0},
      {"no penalty", {Catch(FK_FLORIDA_LARGEMOUTH_DAVI, 1500), Catch(FK_CHANNEL_CATFISH, 3000)}, {0, 0}, 15000, 15000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LiveWellTable lw;
    for (const FishingResult& f : c.fish) ASSERT_TRUE(lw.PushBack(&f));
    lw.m_abyOverTime[0] = c.overTime[0];
    lw.m_abyOverTime[1] = c.overTime[1];
    EXPECT_EQ(lw.GetBestWeights()->GetBase(), c.best);
    EXPECT_EQ(lw.GetTotalWeights()->GetBase(), c.total);
  }
}

TEST_F(CatchTest, WaterTankDemonstrationCountsItsSevenFish) {
  // The timer is fixed once and not touched again, so both tanks below are filled from the same
  // value.
  platform::SetHardwareTimer(1234);
  WaterTankTable tank;
  tank.SetFullFish();
  EXPECT_EQ(tank.m_uchFishNum, 7) << "seven demonstration fish, not ten";
  const float k[FK_MAXNUM] = {2.0f, 2.0f, 2.0f, 2.0f, 0.5f, 2.4f, 2.7f};
  for (int i = 0; i < 7; ++i) {
    const FishingResult& f = tank.m_afish[i];
    EXPECT_EQ(f.m_nFishKind, i);
    EXPECT_EQ(f.m_nLure, 2 * i);
    // The upper bound is 150 x (1 + k)^3: 150 x 27 = 4050 g for k = 2.0, and 150 x 3.375 = 506.25
    // g for k = 0.5.
    const double maxGrams = 150.0 * std::pow(1.0 + k[i], 3.0);
    EXPECT_GE(f.m_weights.GetGram(), 150u);
    EXPECT_LE(f.m_weights.GetGram(), maxGrams);
    EXPECT_EQ(f.m_p2diGPS.y, i + 400);
  }
  EXPECT_EQ(tank.m_afish[1].m_p2diGPS.x, 500) << "tournament 1 is on the paradise lake";
  EXPECT_EQ(tank.m_afish[2].m_p2diGPS.x, 202);
  EXPECT_TRUE(tank.m_afish[8].IsEmpty());

  WaterTankTable again;
  again.SetFullFish();
  EXPECT_TRUE(again == tank) << "the same seed gives the same demonstration";

  // Writing the slot directly bypasses the count, which is still 7. Sorting the whole range moves
  // the fish to the front and brings the count to 8.
  tank.m_afish[9] = Catch(FK_SPOTTED_DAVI, 5000);
  tank.SortByWeight(0, 10);
  EXPECT_EQ(tank.m_afish[0].m_weights.GetGram(), 5000u);
  EXPECT_EQ(tank.m_uchFishNum, 8);
  EXPECT_TRUE(tank.m_afish[8].IsEmpty());
  EXPECT_TRUE(tank.m_afish[9].IsEmpty());
}
