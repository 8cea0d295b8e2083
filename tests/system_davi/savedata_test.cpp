#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "card_helpers.h"
#include "gamestate_fixture.h"
#include "lib/icons.h"

namespace {

int ReadIcon(const char* discName, void* dst, std::uint32_t size) {
  const std::vector<std::uint8_t> b = tools::MakeIconFile(discName);
  if (b.empty()) return -1;
  const std::uint32_t n = size < b.size() ? size : static_cast<std::uint32_t>(b.size());
  std::memcpy(dst, b.data(), n);
  return static_cast<int>(n);
}

std::vector<int> s_sound;
void RecBgm(int l) { s_sound.push_back(1000 + l); }
void RecSe(int l) { s_sound.push_back(2000 + l); }
void RecAnn(int l) { s_sound.push_back(3000 + l); }
void RecSet(int id) { s_sound.push_back(id); }
void RecSetEx(int id, unsigned short a, unsigned short, unsigned short) { s_sound.push_back(id * 10 + a); }
const SoundOptionPort kRecorder = {RecBgm, RecSe, RecAnn, RecSet, RecSetEx};

std::string Hex(const std::vector<std::uint8_t>& b) {
  std::string s;
  char t[3];
  for (std::uint8_t v : b) {
    std::snprintf(t, sizeof t, "%02x", v);
    s += t;
  }
  return s;
}

}  // namespace

class SaveSlotTest : public GameStateTest {
 protected:
  void SetUp() override {
    GameStateTest::SetUp();
    MemoryCard::SetDiscReader(ReadIcon);
    InitSaveData();
    sd = SaveData::Instance();
  }
  void TearDown() override {
    MemoryCard::SetDiscReader(nullptr);
    GameStateTest::TearDown();
  }
  // Runs one operation to its end, one sub-step and one card poll per frame.
  SaveData::RESULT Run(MemoryCard* mc, SaveData::STEP step, std::uint16_t index) {
    sd->SetMemoryCard(mc);
    EXPECT_TRUE(sd->Start(step, index));
    for (int frame = 0; frame < 500 && !sd->IsIdle(); ++frame) {
      UpdateSaveData();
      if (mc != nullptr) mc->Execute();
    }
    EXPECT_TRUE(sd->IsIdle()) << "the operation must end";
    return sd->GetResult();
  }
  std::string SaveFile(const std::string& dir) const { return dir + SaveData::kSaveFile; }

  SaveData* sd = nullptr;
};

TEST_F(SaveSlotTest, ChecksumCoversEveryByteButItself) {
  static SaveData::GameSaveData slot;
  std::memset(&slot, 0, sizeof slot);
  EXPECT_EQ(SaveData::CalcCheckSum(&slot), 0x07C06080u);
  EXPECT_EQ(SaveData::CalcCheckSum(&slot), 130048128u);
  slot.m_abyDummyData[9000] = 1;
  EXPECT_EQ(SaveData::CalcCheckSum(&slot), 0x07C06081u);
  slot.m_wCheckSum = 0xDEADBEEF;
  EXPECT_EQ(SaveData::CalcCheckSum(&slot), 0x07C06081u);
  EXPECT_FALSE(SaveData::CheckSum(&slot));
  slot.m_wCheckSum = 0x07C06081u;
  EXPECT_TRUE(SaveData::CheckSum(&slot));
}

TEST_F(SaveSlotTest, OptionBlockAndSoundLevels) {
  sd->EnableVibration(false);
  sd->EnableStereo(true);
  sd->SetUnitType(UNIT_METRIC);
  sd->SetTemparatureType(TEMPERATURE_FAHRENHEIT);
  sd->CompressPackData();
  const unsigned char* p = sd->m_gameSaveData.m_abyPackData;
  EXPECT_EQ(p[1542], 255);
  EXPECT_EQ(p[1545], 0x12);  // the language bits are those of a fresh locale: none
  for (std::size_t i = 0; i < SaveData::kDummySize; ++i) ASSERT_EQ(sd->m_gameSaveData.m_abyDummyData[i], 0);

  const std::pair<int, int> levels[] = {{255, 8}, {254, 7}, {32, 1}, {31, 0}, {0, 0}};
  for (auto [v, l] : levels) EXPECT_EQ(SystemWork::VolumeLevel(static_cast<std::uint8_t>(v)), l) << v;

  SystemWork::SetSoundOptionPort(&kRecorder);
  s_sound.clear();
  sd->SetBgmVolume(128);
  sd->SetSoundEffectVolume(31);
  sd->SetAnnounceVolume(255);
  sd->EnableStereo(false);
  SystemWork::Instance()->UpdateOptions();
  EXPECT_EQ(s_sound, (std::vector<int>{1004, 2000, 3008, 0x405}));
  s_sound.clear();
  sd->EnableStereo(true);
  SystemWork::Instance()->UpdateOptions();
  EXPECT_EQ(s_sound.back(), 0x406 * 10 + 2);
}

TEST_F(SaveSlotTest, CreateSaveAndLoadThroughTheCard) {
  const std::string dir = FreshCardDir("roundtrip");
  platform::HostCard card(dir);
  MemoryCard mc(&card);

  EXPECT_EQ(Run(&mc, SaveData::STEP_ISEXIST, 0), SaveData::RESULT_FAILURE) << "no save yet";
  EXPECT_EQ(Run(&mc, SaveData::STEP_CREATE, 2), SaveData::RESULT_SUCCESS);
  EXPECT_EQ(Run(&mc, SaveData::STEP_ISEXIST, 0), SaveData::RESULT_SUCCESS);
  const std::vector<std::uint8_t> file = ReadHostFile(SaveFile(dir));
  ASSERT_EQ(file.size(), 3 * SaveData::kSlotSize) << "the file reaches the slot in use";
  for (const SaveData::IconFile& icon : SaveData::s_aIconFile) {
    EXPECT_EQ(ReadHostFile(dir + icon.m_lpszCardName), tools::MakeIconFile(icon.m_lpszDiscName));
  }

  // Play a little and save into slot 1, which starts at 16,132.
  gw->SetGameMode(TOURNAMENT_MODE);
  gw->m_homeCache.m_wMoney = 4321;
  gw->m_homeCache.SetPlayerName("Rin");
  gw->m_watertankCache.m_afish[2] = Catch(FK_CHANNEL_CATFISH, 3300);
  sd->SetBgmVolume(64);
  EXPECT_EQ(Run(&mc, SaveData::STEP_SAVE, 1), SaveData::RESULT_SUCCESS);
  EXPECT_FALSE(mc.IsOpen());
  const std::vector<std::uint8_t> after = ReadHostFile(SaveFile(dir));
  ASSERT_EQ(after.size(), file.size());
  EXPECT_TRUE(std::equal(after.begin(), after.begin() + SaveData::kSlotSize, file.begin())) << "slot 0 untouched";
  EXPECT_EQ(after[SaveData::kSlotSize + 3], 4321 & 0xFF) << "slot 1 holds the new money";
  EXPECT_EQ(std::memcmp(after.data() + SaveData::kSlotSize, &sd->m_gameSaveData, SaveData::kSlotSize), 0);
  const std::vector<std::uint8_t> saved = PackCommitted();

  // A fresh game loads it back.
  gw->Reset();
  sd->Init();
  InitSaveData();
  EXPECT_EQ(Run(&mc, SaveData::STEP_LOAD, 1), SaveData::RESULT_SUCCESS);
  EXPECT_EQ(PackCommitted(), saved);
  EXPECT_EQ(gw->m_homeCache.m_wMoney, 4321u);
  EXPECT_EQ(sd->GetBgmVolume(), 64);
  EXPECT_EQ(Run(&mc, SaveData::STEP_LOAD, 0), SaveData::RESULT_SUCCESS);
  EXPECT_EQ(gw->m_homeSave.m_wMoney, 300u) << "slot 0 still holds the created game";
}

TEST_F(SaveSlotTest, NoCardIsReportedNotCrashedOn) {
  for (SaveData::STEP s : {SaveData::STEP_SAVE, SaveData::STEP_LOAD, SaveData::STEP_CREATE, SaveData::STEP_ISEXIST}) {
    EXPECT_EQ(Run(nullptr, s, 0), SaveData::RESULT_NOMEMORYCARD) << int(s);
  }
  platform::HostCard missing(FreshCardDir("missing") + "/not-there");
  MemoryCard mc(&missing);
  for (SaveData::STEP s : {SaveData::STEP_SAVE, SaveData::STEP_LOAD, SaveData::STEP_CREATE, SaveData::STEP_ISEXIST}) {
    EXPECT_EQ(Run(&mc, s, 0), SaveData::RESULT_NOMEMORYCARD) << int(s);
    EXPECT_FALSE(mc.IsBusy());
  }
}

TEST_F(SaveSlotTest, CardFaultsAreFailuresAndCloseTheFile) {
  const std::string dir = FreshCardDir("faults");
  platform::HostCard host(dir);
  FaultCard card(&host);
  MemoryCard mc(&card);
  ASSERT_EQ(Run(&mc, SaveData::STEP_CREATE, 0), SaveData::RESULT_SUCCESS);
  ASSERT_EQ(Run(&mc, SaveData::STEP_LOAD, 0), SaveData::RESULT_SUCCESS);  // a good slot now sits in the buffers
  const std::vector<std::uint8_t> file = ReadHostFile(SaveFile(dir));
  gw->m_homeCache.m_wMoney = 999;
  gw->m_homeSave.m_wMoney = 999;
  const std::vector<std::uint8_t> state = PackCommitted();

  struct Case {
    const char* what;
    SaveData::STEP step;
    FaultCard::Op op;
    int result;
  };
  const Case cases[] = {
      {"failed read", SaveData::STEP_LOAD, FaultCard::Op::Read, platform::CardError(platform::CardStatus::Io)},
      {"short read", SaveData::STEP_LOAD, FaultCard::Op::Read, 16131},
      {"empty read", SaveData::STEP_LOAD, FaultCard::Op::Read, 0},
      {"failed seek", SaveData::STEP_LOAD, FaultCard::Op::Seek, platform::CardError(platform::CardStatus::Io)},
      {"seek elsewhere", SaveData::STEP_SAVE, FaultCard::Op::Seek, 8},
      {"failed write", SaveData::STEP_SAVE, FaultCard::Op::Write, platform::CardError(platform::CardStatus::NoSpace)},
      {"short write", SaveData::STEP_SAVE, FaultCard::Op::Write, 16000},
      {"failed open", SaveData::STEP_SAVE, FaultCard::Op::Open, platform::CardError(platform::CardStatus::Io)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    card.FailNext(c.op, c.result);
    EXPECT_EQ(Run(&mc, c.step, 0), SaveData::RESULT_FAILURE);
    EXPECT_FALSE(mc.IsOpen()) << "a failure after the open closes the file";
    EXPECT_EQ(PackCommitted(), state) << "a failed load changes nothing";
    if (c.step == SaveData::STEP_SAVE) {
      EXPECT_EQ(ReadHostFile(SaveFile(dir)), file) << "a failed save leaves the old slot";
    }
  }
  // The card is usable at once after every failure.
  EXPECT_EQ(Run(&mc, SaveData::STEP_SAVE, 0), SaveData::RESULT_SUCCESS);

  // A commit that dies before the rename is a failure and keeps the old file.
  const std::vector<std::uint8_t> before = ReadHostFile(SaveFile(dir));
  gw->m_homeCache.m_wMoney = 1;
  host.SimulateCrash(platform::HostCard::CrashPoint::AfterTempSync);
  EXPECT_EQ(Run(&mc, SaveData::STEP_SAVE, 0), SaveData::RESULT_FAILURE);
  EXPECT_EQ(ReadHostFile(SaveFile(dir)), before);
  EXPECT_FALSE(mc.IsOpen());
}

TEST_F(SaveSlotTest, DamagedSlotsAreRefusedAndOthersStayReadable) {
  const std::string dir = FreshCardDir("damaged");
  platform::HostCard card(dir);
  MemoryCard mc(&card);
  ASSERT_EQ(Run(&mc, SaveData::STEP_CREATE, 2), SaveData::RESULT_SUCCESS);
  std::vector<std::uint8_t> file = ReadHostFile(SaveFile(dir));

  // Slot 0: one flipped byte. Slot 1: a month of 12 under a correct checksum.
  file[100] ^= 0x40;
  std::uint8_t* s1 = file.data() + SaveData::kSlotSize;
  s1[9] = static_cast<std::uint8_t>((12 << 4) | (s1[9] & 0x0F));
  std::uint32_t sum = 0;
  for (std::uint32_t i = 0; i < SaveData::kCheckSumOffset; ++i) sum += i + s1[i];
  std::memcpy(s1 + SaveData::kCheckSumOffset, &sum, 4);
  std::ofstream(SaveFile(dir), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));

  gw->m_homeSave.m_wMoney = 777;
  const std::vector<std::uint8_t> state = PackCommitted();
  EXPECT_EQ(Run(&mc, SaveData::STEP_LOAD, 0), SaveData::RESULT_SUMERROR);
  EXPECT_EQ(PackCommitted(), state);
  EXPECT_EQ(Run(&mc, SaveData::STEP_LOAD, 1), SaveData::RESULT_SUMERROR) << "out-of-range month";
  EXPECT_EQ(PackCommitted(), state);
  EXPECT_EQ(Run(&mc, SaveData::STEP_LOAD, 2), SaveData::RESULT_SUCCESS);
  EXPECT_EQ(gw->m_homeSave.m_wMoney, 300u);
  EXPECT_EQ(Run(&mc, SaveData::STEP_LOAD, 3), SaveData::RESULT_FAILURE) << "beyond the end of the file";

  // A file cut inside slot 2.
  file.resize(2 * SaveData::kSlotSize + 5000);
  std::ofstream(SaveFile(dir), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  EXPECT_EQ(Run(&mc, SaveData::STEP_LOAD, 2), SaveData::RESULT_FAILURE);
}

TEST_F(SaveSlotTest, InspectionNamesWhatIsWrong) {
  sd->CompressPackData();
  sd->CreateCheckSum();
  std::vector<std::uint8_t> slot(SaveData::kSlotSize);
  std::memcpy(slot.data(), &sd->m_gameSaveData, slot.size());
  static GameSaveTables tables;
  SaveData::GameOptionData opts{};
  SaveData::SlotReport r;
  EXPECT_EQ(SaveData::InspectSlot(slot.data(), slot.size(), &tables, &opts, &r), SaveData::SLOT_OK);
  EXPECT_EQ(tables.m_home.m_wMoney, 300u);
  EXPECT_EQ(SaveData::InspectSlot(slot.data(), 16131, &tables, &opts, &r), SaveData::SLOT_TRUNCATED);
  slot[5000] = 9;
  EXPECT_EQ(SaveData::InspectSlot(slot.data(), slot.size(), &tables, &opts, &r), SaveData::SLOT_CHECKSUM);
  EXPECT_EQ(r.m_wComputedSum, r.m_wStoredSum + 9);
}

// Saves in this process and loads in a fresh one: the child is this test
// binary again, running the test below with the card directory and the
// expected committed tables in its environment.
TEST_F(SaveSlotTest, LoadInAFreshProcessGivesTheSameTables) {
  const std::string dir = FreshCardDir("fresh");
  platform::HostCard card(dir);
  MemoryCard mc(&card);
  gw->SetGameMode(TOURNAMENT_MODE);
  gw->InitializeTournamentMode(true);
  gw->m_homeCache.m_wMoney = 2024;
  gw->m_homeCache.SetPlayerName("Tide");
  gw->m_trophyCache.m_aTrophy[VIOLET_CUP] = TrophyData{2, 1, 3};
  gw->m_anglerTableCache.m_aAnglerData[ANGLER_NPC_60].m_ushPts = 77;
  gw->m_tackleboxCache.SetLureNum(LK_CRAW_N, 6);
  gw->m_watertankCache.m_afish[0] = Catch(FK_FLORIDA_LARGEMOUTH_DAVI, 2750);
  ASSERT_EQ(Run(&mc, SaveData::STEP_CREATE, 1), SaveData::RESULT_SUCCESS);
  const std::string expected = Hex(PackCommitted());

  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string cmd = "ENGINE_FRESH_CARD='" + dir + "' ENGINE_FRESH_EXPECT=" + expected + " '" + self +
                          "' --gtest_filter=SaveSlotFreshProcess.LoadsTheSave > '" + dir + "/child.log' 2>&1";
  const int rc = std::system(cmd.c_str());
  const std::vector<std::uint8_t> log = ReadHostFile(dir + "/child.log");
  EXPECT_EQ(rc, 0) << std::string(log.begin(), log.end());
  EXPECT_NE(std::string(log.begin(), log.end()).find("[  PASSED  ] 1 test"), std::string::npos);
}

TEST(SaveSlotFreshProcess, LoadsTheSave) {
  const char* dir = std::getenv("ENGINE_FRESH_CARD");
  const char* expect = std::getenv("ENGINE_FRESH_EXPECT");
  if (dir == nullptr || expect == nullptr) GTEST_SKIP() << "run by LoadInAFreshProcessGivesTheSameTables";
  platform::HostCard card(dir);
  MemoryCard mc(&card);
  InitSaveData();
  SaveData* sd = SaveData::Instance();
  sd->SetMemoryCard(&mc);
  ASSERT_TRUE(sd->Start(SaveData::STEP_LOAD, 1));
  for (int frame = 0; frame < 100 && !sd->IsIdle(); ++frame) {
    UpdateSaveData();
    mc.Execute();
  }
  ASSERT_EQ(sd->GetResult(), SaveData::RESULT_SUCCESS);
  GameSaveTables t;
  GameWork::Instance()->GetSaveTables(&t);
  std::vector<std::uint8_t> b(GameSaveTables::kPackSize);
  char* c = reinterpret_cast<char*>(b.data());
  ASSERT_TRUE(t.CompressPackData(&c, c + b.size()));
  EXPECT_EQ(Hex(b), expect);
  EXPECT_EQ(GameWork::Instance()->m_homeCache.m_wMoney, 2024u);
}
