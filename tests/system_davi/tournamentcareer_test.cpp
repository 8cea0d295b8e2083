// The card saves that the tournament-month replays start from, each a
// career that stands in a tournament month, with the tackle a new career
// starts with; their second slot is a new career as it starts:
// - tests/data/save/tournament_final.bin: a first-year novice in August,
//   the month of his class's final;
// - tests/data/save/tournament_best_weight.bin: a semi-pro in March, whose
//   tournament is weighed by the best fish, with three fish in the home
//   aquarium, each first by another of the tank's sorts.
// The bytes are written by this test's writer, never by hand:
// ENGINE_UPDATE_GOLDEN=1 rewrites the files, and otherwise the test checks
// that the writer still gives them and that the game loads each as its
// career.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "gamestate_fixture.h"
#include "golden.h"

using TournamentCareerTest = GameStateTest;

namespace {

const std::string kFixture = std::string(ENGINE_SOURCE_DIR) + "/tests/data/save/tournament_final.bin";
const std::string kBestWeightFixture =
    std::string(ENGINE_SOURCE_DIR) + "/tests/data/save/tournament_best_weight.bin";

void AugustNovice(GameWork* gw) {
  TournamentHomeData& h = gw->m_homeSave;
  h.m_nMonth = MONTH_AUGUST;
  h.SetPlayerName("ROOKIE");
  h.m_bIsTournamentNoPlay = 0;
  // The year's points so far: the final asks 10 of a novice, 20 of a
  // semi-pro and 40 of a pro. The player has 12; none of the other
  // novices reached 10, so he fishes the novices' final alone; some of
  // the other classes' anglers qualified for theirs.
  AnglerTable& a = gw->m_anglerTableSave;
  for (int k = 0; k < ANGLER_PLAYER; ++k) {
    AnglerData& d = a.m_aAnglerData[k];
    switch (d.m_nAnglerClass) {
      case NOVICE: d.m_ushPts = static_cast<std::uint16_t>((k * 7) % 10); break;
      case SEMIPRO: d.m_ushPts = static_cast<std::uint16_t>(10 + (k * 13) % 30); break;
      default: d.m_ushPts = static_cast<std::uint16_t>(20 + (k * 11) % 40); break;
    }
  }
  a.m_aAnglerData[ANGLER_PLAYER].m_ushPts = 12;
  a.ResetAllRanking();
}

// The tank's fish: the heaviest is neither the longest nor the first kind.
struct TankFish {
  FISH_KIND kind;
  std::uint32_t grams, millimetres;
};
constexpr TankFish kTankFish[] = {
    {FK_NORTHAN_LARGEMOUTH_DAVI, 2000, 520},
    {FK_RAINBOW_TROUT, 1400, 560},
    {FK_CHANNEL_CATFISH, 900, 430},
};

void MarchSemiPro(GameWork* gw) {
  TournamentHomeData& h = gw->m_homeSave;
  h.m_nMonth = MONTH_MARCH;
  h.SetPlayerName("VETERAN");
  h.m_bIsTournamentNoPlay = 0;
  // The player moves up into the semi-pros, the first of them down into
  // the novices: each class keeps its number of anglers.
  AnglerTable& a = gw->m_anglerTableSave;
  for (int k = 0; k < ANGLER_PLAYER; ++k) {
    if (a.m_aAnglerData[k].m_nAnglerClass != SEMIPRO) continue;
    a.m_aAnglerData[k].m_nAnglerClass = NOVICE;
    break;
  }
  a.m_aAnglerData[ANGLER_PLAYER].m_nAnglerClass = SEMIPRO;
  a.ResetAllRanking();
  WaterTankTable& tank = gw->m_watertankSave;
  for (std::size_t i = 0; i < std::size(kTankFish); ++i) {
    FishingResult& r = tank.m_afish[i];
    r.m_nFishKind = kTankFish[i].kind;
    r.m_weights.SetGram(kTankFish[i].grams);
    r.m_lengthesMeasure.SetMiliMeter(kTankFish[i].millimetres);
    r.m_nLake = LAKE_B;
    r.m_nMonth = MONTH_OCTOBER;
    r.m_nTournament = TOURNAMENT_FREEFISHING;
  }
  tank.GetFishNum();
}

void NewCareer(GameWork*) {}

std::vector<std::uint8_t> WriteSlots(void (*first)(GameWork*)) {
  std::vector<std::uint8_t> slots;
  for (void (*make)(GameWork*) : {first, &NewCareer}) {
    GameWork* gw = GameWork::Instance();
    gw->Reset();
    SaveData* sd = SaveData::Instance();
    sd->Init();
    make(gw);
    gw->CopySaveDataToCache();
    gw->m_anowtackle[PLAYER_1] = gw->m_nowtackleSave;
    EXPECT_TRUE(sd->CompressPackData());
    sd->CreateCheckSum();
    const auto* b = reinterpret_cast<const std::uint8_t*>(&sd->m_gameSaveData);
    slots.insert(slots.end(), b, b + SaveData::kSlotSize);
  }
  return slots;
}

}  // namespace

TEST_F(TournamentCareerTest, AprilFixtureIsTheWritersAndLoadsAsAnAugustNovice) {
  const std::vector<std::uint8_t> slots = WriteSlots(AugustNovice);
  ASSERT_TRUE(golden::MatchesBytes(slots, kFixture)) << "the fixture is not what its writer gives";

  // The first slot as the game loads it: August, a novice with the points
  // for his class's final, which no other novice has.
  gw->Reset();
  SaveData* sd = SaveData::Instance();
  sd->Init();
  std::memcpy(&sd->m_gameSaveData, slots.data(), SaveData::kSlotSize);  // the file, as checked
  ASSERT_TRUE(SaveData::CheckSum(&sd->m_gameSaveData));
  ASSERT_TRUE(sd->DecompressPackData());
  gw->CopySaveDataToCache();
  EXPECT_EQ(gw->m_homeCache.m_nMonth, MONTH_AUGUST);
  EXPECT_STREQ(gw->m_homeCache.m_szPlayerName, "ROOKIE");
  const AnglerTable& a = gw->m_anglerTableCache;
  const ANGLER_CLASS cls = a.m_aAnglerData[ANGLER_PLAYER].m_nAnglerClass;
  EXPECT_EQ(cls, NOVICE);
  const TOURNAMENT_KIND kind = TournamentDataTable::Instance()->GetTournamentKind(cls, MONTH_AUGUST);
  ASSERT_EQ(kind, RAFFLESIA_CHALLENGE);
  const std::uint32_t need = TournamentDataTable::Instance()->GetTournamentData(kind)->m_nPts;
  EXPECT_GE(a.m_aAnglerData[ANGLER_PLAYER].m_ushPts, need);
  int novices = 0, qualified = 0;
  for (int k = 0; k < ANGLER_PLAYER; ++k) {
    if (a.m_aAnglerData[k].m_nAnglerClass != NOVICE) continue;
    ++novices;
    if (a.m_aAnglerData[k].m_ushPts >= need) ++qualified;
  }
  EXPECT_EQ(novices, ANGLER_NUM_OF_CLASS - 1);
  EXPECT_EQ(qualified, 0);
}

TEST_F(TournamentCareerTest, BestWeightFixtureIsTheWritersAndLoadsAsAMarchSemiPro) {
  const std::vector<std::uint8_t> slots = WriteSlots(MarchSemiPro);
  ASSERT_TRUE(golden::MatchesBytes(slots, kBestWeightFixture)) << "the fixture is not what its writer gives";

  gw->Reset();
  SaveData* sd = SaveData::Instance();
  sd->Init();
  std::memcpy(&sd->m_gameSaveData, slots.data(), SaveData::kSlotSize);
  ASSERT_TRUE(SaveData::CheckSum(&sd->m_gameSaveData));
  ASSERT_TRUE(sd->DecompressPackData());
  gw->CopySaveDataToCache();
  EXPECT_EQ(gw->m_homeCache.m_nMonth, MONTH_MARCH);
  const AnglerTable& a = gw->m_anglerTableCache;
  const ANGLER_CLASS cls = a.m_aAnglerData[ANGLER_PLAYER].m_nAnglerClass;
  EXPECT_EQ(cls, SEMIPRO);
  int semipros = 0;
  for (int k = 0; k <= ANGLER_PLAYER; ++k) semipros += a.m_aAnglerData[k].m_nAnglerClass == SEMIPRO ? 1 : 0;
  EXPECT_EQ(semipros, ANGLER_NUM_OF_CLASS);
  // March's semi-pro tournament is weighed by the best fish.
  const TOURNAMENT_KIND kind = PlayerMonthTournament(*gw);
  ASSERT_EQ(kind, HAWK_TOURNAMENT);
  EXPECT_EQ(TournamentDataTable::Instance()->GetTournamentData(kind)->m_nRule, BEST_WEIGHT);
  // The tank: heaviest first as saved; each sort puts another fish first.
  WaterTankTable& tank = gw->m_watertankCache;
  ASSERT_EQ(tank.GetFishNum(), std::size(kTankFish));
  EXPECT_EQ(tank.m_afish[0].m_nFishKind, FK_NORTHAN_LARGEMOUTH_DAVI);
  tank.SortByLength(0, WaterTankTable::kSize);
  EXPECT_EQ(tank.m_afish[0].m_nFishKind, FK_RAINBOW_TROUT);
  tank.SortByKind(0, WaterTankTable::kSize);
  EXPECT_EQ(tank.m_afish[0].m_nFishKind, FK_CHANNEL_CATFISH);
}
