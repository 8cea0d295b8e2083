/*
 * Pins down the packed form of the save tables, 1542 bytes, from both sides. States are built in
 * the committed tables of GameWork, packed, and then compared with known bytes, read back into
 * GameSaveTables or loaded through GameWork. Damaged images must be refused with the field and
 * offset named and the game left alone. A save through SaveData commits the working copies before
 * it packs, so the tests that go that way prepare the caches and not just the committed tables.
 * Members derived from others are not in the image and have to be rebuilt before two states are
 * compared.
 */
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "gamestate_fixture.h"
#include "golden.h"

using PackTest = GameStateTest;

namespace {

// Offsets of the tables in the image. They follow from the record sizes: 91 anglers of 9 bytes
// lead from 74 to 893, 58 bytes of tackle from 1001 to 1059, ten catches of 21 bytes from 1059 to
// 1269, and 21 versus records of 13 bytes from there to 1542. A change of any record size moves
// the offsets after it.
constexpr std::size_t kTackle = 1001, kTank = 1059, kVersus = 1269, kAngler = 74, kTrophy = 893;

std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at) {
  // A byte is promoted to int before the shift, so the top one is made unsigned first: 0x80 << 24
  // would not fit in an int. This matters for values such as a weight at 0xFFFFFFFF.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// Committed states that a player can reach, each with its derived members
// rebuilt as the game rebuilds them.
void PlayedCareer(GameWork* gw) {
  TournamentHomeData& h = gw->m_homeSave;
  h.m_wMoney = 12345;
  h.m_ushYear = 7;
  h.m_nMonth = MONTH_MAY;
  h.m_nCharactor = CHAR_04;
  h.SetPlayerName("ANGLER88");
  h.m_bIsTournamentNoPlay = 0;
  Weights w;
  w.SetGram(2345);
  h.m_afishData[FK_SPOTTED_DAVI].m_wFishNum = 41;
  h.m_afishData[FK_SPOTTED_DAVI].m_weightMax = w;
  AnglerTable& a = gw->m_anglerTableSave;
  for (int k = 0; k < ANGLER_PC_MAX; ++k) {
    // 37 and 120 share no factor, so the 91 anglers start with different points (0, 37, 74, 111,
    // 28, ...) and a record stored in the wrong place is noticed.
    a.m_aAnglerData[k].m_ushPts = static_cast<std::uint16_t>((k * 37) % 120);
    a.m_aAnglerData[k].m_ushFishNum = static_cast<std::uint16_t>((k * 13) % 60);
    a.m_aAnglerData[k].m_weightsYear.SetGram(static_cast<std::uint32_t>(k) * 977u);
  }
  a.EndYear();
  a.m_aAnglerData[ANGLER_PLAYER].m_ushPts = 55;
  // The rankings depend on the points, so they are rebuilt after the last change to these, the
  // player's 55.
  a.ResetAllRanking();
  gw->m_trophySave.m_aTrophy[GAWAIN_TOURNAMENT] = TrophyData{3, 2, 9};
  gw->m_nowtackleSave.m_nLure = LK_TUBE_A;
  gw->m_nowtackleSave.m_nRig = RK_DROP_SHOT_RIG;
  gw->m_nowtackleSave.m_nRod = ROD_BAITCASTING_LONGINUS;
  gw->m_nowtackleSave.m_nReel = REEL_BAITCASTING_16LB;
  TackleBoxTable& t = gw->m_tackleboxSave;
  t.SetLureNum(LK_CRAW_A, 15);
  t.SetRigNum(RK_DROP_SHOT_RIG, 9);
  t.m_aRod[ROD_BAITCASTING_LONGINUS].m_bHaven = 1;
  t.m_aReel[REEL_BAITCASTING_16LB].m_bHaven = 1;
  t.CountTackle();
  // Only slots 0 and 4 are filled, so the image has to keep empty slots between catches and not
  // close the gap.
  WaterTankTable& tank = gw->m_watertankSave;
  FishingResult f;
  f.m_weights.SetGram(1890);
  f.m_lengthesMeasure.SetMiliMeter(455);
  f.m_fWidth_X = 0.25f;
  f.m_fWidth_Y = -0.5f;
  f.m_p2diGPS = POINT2DI(12, 345);
  f.m_nFishKind = FK_SMALLMOUTH_DAVI;
  f.m_nLure = LK_CRAW_A;
  f.m_nRig = RK_TEXAS_RIG;
  f.m_nLine = REEL_BAITCASTING_12LB;
  f.m_nLake = DARE_LAKE;
  f.m_nMonth = MONTH_JUNE;
  f.m_nTournament = PERCIVALE_CUP;
  f.m_nWeather = WEATHER_RAIN;
  f.m_byFishTexNum = 201;
  tank.m_afish[0] = f;
  // These land on steps of 1/1000 counted from -1: -1.0 is step 0 and 0.875 is step 1875. Widths
  // between two steps would not come back equal in the round trip.
  f.m_fWidth_X = -1.0f;
  f.m_fWidth_Y = 0.875f;
  f.m_p2diGPS = POINT2DI(999, 0);
  tank.m_afish[4] = f;
  tank.GetFishNum();
  gw->m_varietyranking.m_aRace[6].SetName("Q");
  gw->m_varietyranking.m_aRace[6].m_nCharactor = CHAR_05;
  // Above 2^31, so a reader that takes the record as signed is found out.
  gw->m_varietyranking.m_aRace[6].m_wRecord = 4000000000u;
}

void Extremes(GameWork* gw) {
  TournamentHomeData& h = gw->m_homeSave;
  h.m_wMoney = TournamentHomeData::kMaxMoney;
  h.m_ushYear = TournamentHomeData::kMaxYear;
  h.m_nMonth = MONTH_AUGUST;
  h.m_nCharactor = CHAR_05;
  for (TournamentFishData& f : h.m_afishData) {
    f.m_wFishNum = TournamentFishData::kMaxCount;
    f.m_weightMax.SetBase(0xFFFFFFFFu);
  }
  for (AnglerData& a : gw->m_anglerTableSave.m_aAnglerData) {
    a.m_ushPts = 999;
    a.m_ushFishNum = 999;
    a.m_weightsYear.SetBase(0xFFFFFFFFu);
  }
  gw->m_anglerTableSave.ResetAllRanking();
  for (TrophyData& t : gw->m_trophySave.m_aTrophy) t = TrophyData{9999, 9999, 9999};
  TackleBoxTable& box = gw->m_tackleboxSave;
  // 15 is the largest count that four bits hold. A larger one would lose its high bits in the
  // image and fail the round trip.
  for (LureData& l : box.m_aLure) l = [] { LureData d; d.m_bHaven = 1; d.m_byNumer = 15; return d; }();
  for (LureData& l : box.m_aRig) l = [] { LureData d; d.m_bHaven = 1; d.m_byNumer = 15; return d; }();
  for (TackleBoxData& r : box.m_aRod) r.m_bHaven = 1;
  for (TackleBoxData& r : box.m_aReel) r.m_bHaven = 1;
  box.CountTackle();
  for (FishingResult& f : gw->m_watertankSave.m_afish) {
    f.m_weights.SetBase(0xFFFFFFFFu);
    f.m_lengthesMeasure.SetBase(0xFFFFFFFFu);
    // Step 1999, the highest that is stored, which is 0.999. A width of 1.0 is already out of
    // range.
    f.m_fWidth_X = static_cast<float>(1999u) / 1000.0f - 1.0f;
    f.m_fWidth_Y = -1.0f;
    f.m_p2diGPS = POINT2DI(999, 999);
    f.m_nFishKind = FK_CHANNEL_CATFISH;
    f.m_nLure = LK_TUBE_A;
    f.m_nRig = RK_DROP_SHOT_RIG;
    f.m_nLine = REEL_BAITCASTING_16LB;
    f.m_nLake = DARE_LAKE;
    f.m_nMonth = MONTH_AUGUST;
    f.m_nTournament = TOURNAMENT_FREEFISHING;
    f.m_nWeather = WEATHER_RAIN;
    f.m_byFishTexNum = 255;
  }
  gw->m_watertankSave.GetFishNum();
  gw->m_nowtackleSave.m_nLure = LK_TUBE_A;
  gw->m_nowtackleSave.m_nRig = RK_DROP_SHOT_RIG;
  gw->m_nowtackleSave.m_nRod = ROD_BAITCASTING_LONGINUS;
  gw->m_nowtackleSave.m_nReel = REEL_BAITCASTING_16LB;
}

}  // namespace

TEST_F(PackTest, LayoutOfTheDefaultImage) {
  const std::vector<std::uint8_t> b = PackCommitted();
  ASSERT_EQ(b.size(), 1542u);
  EXPECT_EQ(b[0], LK_VIBRATION_N);
  // Rod and reel share a byte, the rod in the high four bits.
  EXPECT_EQ(b[2], (ROD_SPINING_TAPER_R << 4) | REEL_SPINING_6LB);
  EXPECT_EQ(Le32(b, 3), 300u);                   // money
  EXPECT_EQ(b[7], 1);                            // year 1, low byte
  // The low four bits hold the character, shifted up by one, and below it the flag for no
  // tournament played, which is the 1 here.
  EXPECT_EQ(b[9], (MONTH_SEPTEMBER << 4) | 1);   // month, character 0, no tournament played yet
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[10]), 6), "player");
  EXPECT_EQ(b[kAngler + 8], NO_CLASS) << "angler 0 waits outside the classes";
  EXPECT_EQ(b[kAngler + 90 * 9 + 8], NOVICE);
  // Bit 0 says owned and the next four bits hold the count: 1 | (2 << 1) = 0x05.
  EXPECT_EQ(b[kTackle + LK_VIBRATION_N], 0x05) << "owned, two pieces";
  EXPECT_EQ(b[kTackle + LK_POPPER_N], 0x00);
  // Rods are one bit each in a 16-bit mask, low byte first, counted down from bit 11, so rod 0 has
  // the highest bit. Reels do the same from bit 9.
  EXPECT_EQ(b[kTackle + 54] | (b[kTackle + 55] << 8), 1 << (11 - ROD_SPINING_TAPER_R));
  EXPECT_EQ(b[kTackle + 56] | (b[kTackle + 57] << 8), 1 << (9 - REEL_SPINING_6LB));
  // X and Y are packed into one number as X step * 2000 + Y step. 0.0 is step 1000, so 1000 * 2000
  // + 1000 = 2001000.
  EXPECT_EQ(Le32(b, kTank + 17), 2001000u) << "both widths 0.0";
  EXPECT_EQ(Le32(b, kVersus), 150000u);
  EXPECT_EQ(b[kVersus + 13 * 6 + 12], CHAR_01);
}

TEST_F(PackTest, FieldsAreMaskedAndClamped) {
  gw->m_tackleboxSave.m_aLure[LK_POPPER_N].m_bHaven = 1;
  gw->m_tackleboxSave.m_aLure[LK_POPPER_N].m_byNumer = 17;
  FishingResult& f = gw->m_watertankSave.m_afish[1];
  f = Catch(FK_SPOTTED_DAVI, 900);
  f.m_p2diGPS = POINT2DI(12, 345);
  f.m_fWidth_X = 3.0f;   // out of [-1, 1): stored as the largest value
  f.m_fWidth_Y = -7.0f;  // and the smallest
  const std::vector<std::uint8_t> b = PackCommitted();
  // 17 & 15 = 1, so the byte is 1 | (1 << 1) = 0x03. The loss is silent, and the reader below gets
  // a count of 1.
  EXPECT_EQ(b[kTackle + LK_POPPER_N], 0x03) << "count 17 keeps its low four bits";
  // A position is stored as x * 1000 + y, 12 * 1000 + 345, which is why neither part may go above
  // 999.
  EXPECT_EQ(Le32(b, kTank + 21 + 5), 12345u);
  EXPECT_EQ(Le32(b, kTank + 21 + 17), 1999u * 2000u + 0u);

  GameSaveTables back;
  char* c = reinterpret_cast<char*>(const_cast<std::uint8_t*>(b.data()));
  ASSERT_TRUE(back.DecompressPackData(&c, c + b.size()));
  EXPECT_EQ(back.m_watertank.m_afish[1].m_p2diGPS.x, 12);
  EXPECT_EQ(back.m_watertank.m_afish[1].m_p2diGPS.y, 345);
  EXPECT_FLOAT_EQ(back.m_watertank.m_afish[1].m_fWidth_Y, -1.0f);
  EXPECT_EQ(back.m_tacklebox.m_aLure[LK_POPPER_N].m_byNumer, 1);
}

TEST_F(PackTest, CommittedStatesRoundTripFieldByField) {
  const struct {
    const char* what;
    std::function<void(GameWork*)> make;
  } states[] = {
      {"new game", [](GameWork*) {}},
      {"played career", PlayedCareer},
      {"every field at its limit", Extremes},
  };
  for (const auto& s : states) {
    SCOPED_TRACE(s.what);
    gw->Reset();
    s.make(gw);
    GameSaveTables before;
    gw->GetSaveTables(&before);
    // Derived members are not stored; compare them as the reader rebuilds them.
    before.m_tacklebox.CountTackle();
    before.m_watertank.GetFishNum();
    before.m_anglerTable.ResetAllRanking();
    const std::vector<std::uint8_t> image = Pack(before);
    GameSaveTables after;
    // The reader takes a pointer to non-const bytes, so it works on a copy and the image stays as
    // packed for the comparison below.
    std::vector<std::uint8_t> copy = image;
    char* c = reinterpret_cast<char*>(copy.data());
    PackError err;
    ASSERT_TRUE(after.DecompressPackData(&c, c + copy.size(), &err));
    // The cursor has to stop exactly behind the image. A table that reads too few or too many
    // bytes shifts the ones after it.
    EXPECT_EQ(c, reinterpret_cast<char*>(copy.data()) + 1542);
    EXPECT_TRUE(after.m_nowtackle == before.m_nowtackle);
    EXPECT_TRUE(after.m_home == before.m_home);
    EXPECT_TRUE(after.m_anglerTable == before.m_anglerTable);
    EXPECT_TRUE(after.m_trophy == before.m_trophy);
    EXPECT_TRUE(after.m_tacklebox == before.m_tacklebox);
    EXPECT_TRUE(after.m_watertank == before.m_watertank);
    EXPECT_TRUE(after.m_varietyranking == before.m_varietyranking);
    // Packing the result again also catches a difference that the comparison operators might not
    // look at.
    EXPECT_EQ(Pack(after), image);

    // Through the game state: a sound image replaces the committed tables.
    gw->Reset();
    copy = image;
    c = reinterpret_cast<char*>(copy.data());
    ASSERT_TRUE(gw->DecompressPackData(&c, c + copy.size()));
    GameSaveTables loaded;
    gw->GetSaveTables(&loaded);
    EXPECT_TRUE(loaded == before);
    EXPECT_TRUE(gw->m_homeCache == before.m_home) << "a load resumes the career";
  }
}

TEST_F(PackTest, EveryStoredWidthReadsBackToItself) {
  for (std::uint32_t a = 0; a < 2000; ++a) {
    FishingResult f = Catch(FK_SPOTTED_DAVI, 100);
    // Each step is rebuilt as a float, which is not exact: 0.001 - 1 is a little off -0.999, and
    // adding 1 and scaling gives about 0.99999. Truncating would make that step 0, so the packer
    // has to round.
    f.m_fWidth_X = static_cast<float>(a) / 1000.0f - 1.0f;
    f.m_fWidth_Y = f.m_fWidth_X;
    char buf[FishingResult::kPackSize];
    char* c = buf;
    ASSERT_TRUE(f.CompressPackData(&c, buf + sizeof buf));
    std::uint32_t v = 0;
    // The four bytes are copied as they lie, which matches the image on a little-endian machine.
    // Equal widths give a * 2000 + a, so step 1 reads 2001.
    std::memcpy(&v, buf + 17, 4);
    ASSERT_EQ(v, a * 2000u + a) << a;
  }
}

TEST_F(PackTest, PackingLeavesTheGameAsItWas) {
  // Mid-outing in free fishing from scratch: a catch in the live well,
  // standings on the board, tackle not the player's own.
  gw->SetGameMode(FREEFISHING_MODE);
  gw->InitializeFreeFishingMode(true);
  ASSERT_TRUE(Push(gw->m_alivewell[0], FK_SPOTTED_DAVI, 1200));
  Weights w;
  w.SetGram(3000);
  // Setting the morning also sets the day's total, which is read back as 3000 g after the save.
  gw->m_anglerTournamentTable.SetMorningFishingResult(ANGLER_NPC_30, w, 3);
  gw->m_anglerTournamentTable.SortRankingAll();
  // Written to the working copy only. It reaches the committed tank below only if the save commits
  // before it packs.
  gw->m_watertankCache.m_afish[0] = Catch(FK_CHANNEL_CATFISH, 4000);
  const AnglerTournamentTable standings = gw->m_anglerTournamentTable;
  const TrophyTable trophies = gw->m_trophyCache;

  SaveData::Instance()->CompressPackData();

  EXPECT_EQ(gw->m_alivewell[0].m_afish[0].m_weights.GetGram(), 1200u) << "the catch is still in the live well";
  EXPECT_EQ(gw->m_anglerTournamentTable.m_aAnglerTournament[ANGLER_NPC_30][RT_TOTAL].m_weight.GetGram(), 3000u);
  EXPECT_TRUE(std::equal(standings.m_anRanking[1], standings.m_anRanking[1] + ANGLER_PC_MAX,
                         gw->m_anglerTournamentTable.m_anRanking[1]));
  EXPECT_EQ(gw->m_bUseMyTackle, 0);
  EXPECT_TRUE(gw->m_trophyCache == trophies);
  // The save commits what free fishing commits: the tank.
  EXPECT_EQ(gw->m_watertankSave.m_afish[0].m_weights.GetGram(), 4000u);
  GameSaveTables t;
  gw->GetSaveTables(&t);
  const std::vector<std::uint8_t> b = Pack(t);
  // Packing the committed tables directly has to give the same bytes that the save put in its
  // buffer, which ties the two ways together.
  EXPECT_EQ(std::memcmp(b.data(), SaveData::Instance()->m_gameSaveData.m_abyPackData, b.size()), 0);
}

TEST_F(PackTest, DamagedImagesAreRefusedAndNamed) {
  // One intact image serves all cases, each of which damages its own copy.
  const std::vector<std::uint8_t> good = PackCommitted();
  struct Case {
    const char* what;
    // Where the damage is put. The fault can be reported elsewhere: the trophy wins are broken in
    // their high byte at +3 (0x28 << 8 = 10240), but are named by their first byte at +2. The cut
    // at 1000 falls one byte short of the end of the trophy table at 1001 and is reported at the
    // table's start, 893.
    std::size_t offset;
    std::uint8_t value;
    std::size_t length;  // bytes given to the reader
    PackError::KIND kind;
    const char* field;
    std::ptrdiff_t faultAt;
  };
  const Case cases[] = {
      {"current lure 60", 0, 60, 1542, PackError::OUT_OF_RANGE, "current lure", 0},
      {"current rod 13", 2, (13 << 4) | 2, 1542, PackError::OUT_OF_RANGE, "current rod", 2},
      {"home month 12", 9, (12 << 4) | 1, 1542, PackError::OUT_OF_RANGE, "home month", 9},
      {"home character 6", 9, (0 << 4) | (6 << 1), 1542, PackError::OUT_OF_RANGE, "home character", 9},
      {"angler 7 class 5", kAngler + 7 * 9 + 8, 5, 1542, PackError::OUT_OF_RANGE, "angler record class", kAngler + 7 * 9 + 8},
      {"player without a class", kAngler + 90 * 9 + 8, NO_CLASS, 1542, PackError::OUT_OF_RANGE, "player class", kAngler + 90 * 9 + 8},
      {"trophy wins 10240", kTrophy + 3, 0x28, 1542, PackError::OUT_OF_RANGE, "trophy wins", kTrophy + 2},
      {"lure byte with unused bits", kTackle + 3, 0x21, 1542, PackError::RESERVED_BITS, "tackle box lure", kTackle + 3},
      {"catch month 10", kTank + 1, 10 << 7 & 0xFF, 1542, PackError::OUT_OF_RANGE, "catch record month", kTank + 1},
      {"versus character 6", kVersus + 12, 6, 1542, PackError::OUT_OF_RANGE, "versus record character", kVersus + 12},
      {"image cut inside the trophies", 0, LK_VIBRATION_N, 1000, PackError::TRUNCATED, "trophy table", kTrophy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gw->Reset();
    const std::vector<std::uint8_t> committed = PackCommitted();
    // A catch in the live well stands for an outing in progress, which a refused load must not
    // disturb.
    ASSERT_TRUE(Push(gw->m_alivewell[0], FK_SPOTTED_DAVI, 500));
    std::vector<std::uint8_t> bad = good;
    bad[c.offset] = c.value;
    // 10 << 7 is 0x500: the low byte becomes 0 and the next one 5. The case is picked by its text,
    // so renaming it in the table also drops this second byte.
    if (std::string(c.what) == "catch month 10") bad[c.offset + 1] = 10 >> 1;  // month bits 7-10 span two bytes
    char* cur = reinterpret_cast<char*>(bad.data());
    PackError err;
    // Offsets are counted from this base, which has to be set before the call because the reader
    // is free to move the cursor.
    err.m_lpBase = cur;
    EXPECT_FALSE(gw->DecompressPackData(&cur, cur + c.length, &err));
    EXPECT_EQ(err.m_nKind, c.kind);
    EXPECT_STREQ(err.m_lpszField, c.field);
    EXPECT_EQ(err.m_nOffset, c.faultAt);
    char text[160];
    err.Describe(text, sizeof text);
    EXPECT_NE(std::string(text).find(c.field), std::string::npos) << text;
    // Compared as packed bytes, so a table that was read soundly before the fault must not have
    // been taken over either.
    EXPECT_EQ(PackCommitted(), committed) << "nothing of a damaged image is taken over";
    EXPECT_EQ(gw->m_alivewell[0].m_afish[0].m_weights.GetGram(), 500u);
  }
}

// The bytes a save puts on the card, slot for slot, for a played career and
// for a state with every field at its limit: any change to how the tables
// pack themselves must leave them as they are. ENGINE_UPDATE_GOLDEN=1
// rewrites the file (only for a deliberate change of the format).
TEST_F(PackTest, SlotBytesMatchTheGoldenImage) {
  const std::string path = std::string(ENGINE_SOURCE_DIR) + "/tests/data/save/golden_slots.bin";
  std::vector<std::uint8_t> slots;
  for (const std::function<void(GameWork*)>& make : {std::function<void(GameWork*)>(PlayedCareer),
                                                     std::function<void(GameWork*)>(Extremes)}) {
    gw->Reset();
    SaveData* sd = SaveData::Instance();
    sd->Init();
    make(gw);
    // The save commits the working copies first: make them what was set.
    gw->CopySaveDataToCache();
    // The current tackle is set in its own working copy as well, for the first player. Otherwise
    // the save could pack the tackle left by Reset.
    gw->m_anowtackle[PLAYER_1] = gw->m_nowtackleSave;
    sd->SetBgmVolume(200);
    sd->SetAnnounceVolume(3);
    sd->SetUnitType(UNIT_IMPERIAL);
    sd->EnableVibration(false);
    ASSERT_TRUE(sd->CompressPackData());
    // Comes after the settings and the packing, since a checksum taken earlier would not cover the
    // bytes finally stored.
    sd->CreateCheckSum();
    const auto* b = reinterpret_cast<const std::uint8_t*>(&sd->m_gameSaveData);
    // The two slots lie one behind the other in the golden file, career first, so the order of the
    // list above belongs to the file's format.
    slots.insert(slots.end(), b, b + SaveData::kSlotSize);
  }
  EXPECT_TRUE(golden::MatchesBytes(slots, path)) << "a slot is " << SaveData::kSlotSize << " bytes";
}
