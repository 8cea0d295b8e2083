/*
 * Drives the save machine frame by frame against a card kept in a host directory, and checks what
 * each operation reports, what lands in the save file and what the game state holds afterwards.
 * Most tests go through a helper that attaches a card, starts one step, then alternates a machine
 * update with a card poll until the machine is idle; others answer the card's queries by hand.
 * Faults are brought in from several sides: a wrapper card that fails one call, damaged files,
 * read-only folders and out-of-range game values. Two tests save from a child process or load in
 * one, since file modes do not stop root and a load must not lean on memory left by the save.
 */
#include <sys/wait.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "card_helpers.h"
#include "gamestate_fixture.h"
#include "savecard_fixture.h"
#include "lib/icons.h"

namespace {

// Stands in for the disc when the save wants an icon file. Copies at most `size` bytes and returns
// the number copied, so a caller asking for fewer bytes gets the start of the file; a name that
// yields no data returns -1 and leaves `dst` untouched.
int ReadIcon(const char* discName, void* dst, std::uint32_t size) {
  const std::vector<std::uint8_t> b = tools::MakeIconFile(discName);
  if (b.empty()) return -1;
  const std::uint32_t n = size < b.size() ? size : static_cast<std::uint32_t>(b.size());
  std::memcpy(dst, b.data(), n);
  return static_cast<int>(n);
}

// The recording callbacks are plain functions with no context argument, so what they hear is
// gathered in this file-level list. A test has to clear it before the update it wants to look at.
std::vector<int> s_sound;
// Each volume callback adds its own thousand to the level, so one integer tells both which
// callback ran and with what: BGM level 4 is stored as 1004, announcer level 8 as 3008. The order
// in the list is the order of the calls.
void RecBgm(int l) { s_sound.push_back(1000 + l); }
void RecSe(int l) { s_sound.push_back(2000 + l); }
void RecAnn(int l) { s_sound.push_back(3000 + l); }
void RecSet(int id) { s_sound.push_back(id); }
// Folds the id and the first extra argument into one number: id 0x406 with 2 becomes 1030 * 10 + 2
// = 10302. The other two arguments are dropped, so no test here can tell if they change.
void RecSetEx(int id, unsigned short a, unsigned short, unsigned short) { s_sound.push_back(id * 10 + a); }
const SoundOptionPort kRecorder = {RecBgm, RecSe, RecAnn, RecSet, RecSetEx};

// Two lowercase digits per byte with no separator, which lets packed tables travel through an
// environment variable and be compared as text.
std::string Hex(const std::vector<std::uint8_t>& b) {
  std::string s;
  // Two digits and the terminating zero that snprintf writes.
  char t[3];
  for (std::uint8_t v : b) {
    std::snprintf(t, sizeof t, "%02x", v);
    s += t;
  }
  return s;
}

}  // namespace

// Base of the tests below. It keeps its own setup and its own frame loop, which unlike the one in
// the shared card fixture also accepts a null card, so that a game with no card object at all can
// be tried.
class SaveSlotTest : public GameStateTest {
 protected:
  void SetUp() override {
    GameStateTest::SetUp();
    // Must be in place before the first create, because creating a save also writes the icon files
    // to the card, and their contents come from this reader.
    MemoryCard::SetDiscReader(ReadIcon);
    InitSaveData();
    sd = SaveData::Instance();
  }
  void TearDown() override {
    // The reader is global to MemoryCard, so it is taken out again rather than left for whichever
    // test runs next in the process.
    MemoryCard::SetDiscReader(nullptr);
    GameStateTest::TearDown();
  }
  // Runs one operation to its end, one sub-step and one card poll per frame.
  SaveData::RESULT Run(MemoryCard* mc, SaveData::STEP step, std::uint16_t index) {
    // Attached anew on every call, so a test can switch between cards from one operation to the
    // next.
    sd->SetMemoryCard(mc);
    EXPECT_TRUE(sd->Start(step, index));
    // The bound turns an operation that never ends into a failed expectation below instead of a
    // hung test run.
    for (int frame = 0; frame < 500 && !sd->IsIdle(); ++frame) {
      // The machine goes first: its update puts a request to the card, and the poll after it
      // carries that request out, so the next update finds the answer. With a null card there is
      // nothing to poll and the machine has to end by itself.
      UpdateSaveData();
      if (mc != nullptr) mc->Execute();
    }
    EXPECT_TRUE(sd->IsIdle()) << "the operation must end";
    return sd->GetResult();
  }
  std::string SaveFile(const std::string& dir) const { return dir + SaveData::kSaveFile; }
  // Saves slot 0 as the fishing scene does.
  SaveData::RESULT SaveLikeTheGame(MemoryCard* mc) {
    // Carries out the existence check, the create if it is needed and the save as separate runs,
    // all on slot 0. The result is that of the last step carried out; a missing card ends the
    // sequence at the first step.
    return SaveSlotZeroLikeTheGame([&](SaveData::STEP step) { return Run(mc, step, 0); });
  }

  SaveData* sd = nullptr;
};

// The sum adds each byte's position to its value over the bytes ahead of the stored checksum. For
// an all-zero slot that is 0 + 1 + ... + 16127 = 16127 * 16128 / 2 = 130048128, so even a blank
// slot has a checksum other than zero.
TEST_F(SaveSlotTest, ChecksumCoversEveryByteButItself) {
  static SaveData::GameSaveData slot;
  std::memset(&slot, 0, sizeof slot);
  EXPECT_EQ(SaveData::CalcCheckSum(&slot), 0x07C06080u);
  EXPECT_EQ(SaveData::CalcCheckSum(&slot), 130048128u);
  // A byte going from 0 to 1 raises the sum by exactly 1, wherever it lies in the slot, and the
  // filler area counts like the packed data.
  slot.m_abyDummyData[9000] = 1;
  EXPECT_EQ(SaveData::CalcCheckSum(&slot), 0x07C06081u);
  // Filling in the checksum field must not move the computed sum; otherwise a slot could not hold
  // its own checksum. The value put here is simply a wrong one, which the check has to reject
  // before the right one is accepted.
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
  // The filler behind the packed data has to be zero after packing, so the same game state gives
  // the same slot bytes and the same checksum.
  for (std::size_t i = 0; i < SaveData::kDummySize; ++i) ASSERT_EQ(sd->m_gameSaveData.m_abyDummyData[i], 0);

  // The pairs fit a level per 32 steps of volume, rounded down: 254 / 32 = 7, 32 / 32 = 1 and 31 /
  // 32 = 0. Full volume is the exception, as 255 gives 8 and not 7.
  const std::pair<int, int> levels[] = {{255, 8}, {254, 7}, {32, 1}, {31, 0}, {0, 0}};
  for (auto [v, l] : levels) EXPECT_EQ(SystemWork::VolumeLevel(static_cast<std::uint8_t>(v)), l) << v;

  SystemWork::SetSoundOptionPort(&kRecorder);
  s_sound.clear();
  sd->SetBgmVolume(128);
  sd->SetSoundEffectVolume(31);
  sd->SetAnnounceVolume(255);
  sd->EnableStereo(false);
  SystemWork::Instance()->UpdateOptions();
  // Volume 128 is level 4, 31 is level 0 and 255 is level 8, which gives 1004, 2000 and 3008;
  // switching to mono then sends the plain id 0x405. That id is 1029 in decimal and cannot be
  // mistaken for a BGM entry, whose levels end at 8.
  EXPECT_EQ(s_sound, (std::vector<int>{1004, 2000, 3008, 0x405}));
  s_sound.clear();
  sd->EnableStereo(true);
  SystemWork::Instance()->UpdateOptions();
  // Stereo goes through the call with extra arguments, recorded as 10302. Only the last entry is
  // looked at, so the test leaves open whether the volumes are sent again ahead of it.
  EXPECT_EQ(s_sound.back(), 0x406 * 10 + 2);
}

// The full round trip: create a file of three slots, save into the middle one, wipe the game and
// load it back. The neighbouring slot 0 is compared before and after, because writing one slot
// must not disturb another.
TEST_F(SaveSlotTest, CreateSaveAndLoadThroughTheCard) {
  const std::string dir = FreshCardDir("roundtrip");
  platform::HostCard card(dir);
  MemoryCard mc(&card);

  // A card without a save answers with a failure and not with "no memory card"; the caller's
  // choice between creating a save and giving up rests on that difference.
  EXPECT_EQ(Run(&mc, SaveData::STEP_ISEXIST, 0), SaveData::RESULT_FAILURE) << "no save yet";
  EXPECT_EQ(Run(&mc, SaveData::STEP_CREATE, 2), SaveData::RESULT_SUCCESS);
  EXPECT_EQ(Run(&mc, SaveData::STEP_ISEXIST, 0), SaveData::RESULT_SUCCESS);
  const std::vector<std::uint8_t> file = ReadHostFile(SaveFile(dir));
  ASSERT_EQ(file.size(), 3 * SaveData::kSlotSize) << "the file reaches the slot in use";
  // Creating a save also puts the icon files beside it, and they must match what the disc reader
  // supplied byte for byte.
  for (const SaveData::IconFile& icon : SaveData::s_aIconFile) {
    EXPECT_EQ(ReadHostFile(dir + icon.m_lpszCardName), tools::MakeIconFile(icon.m_lpszDiscName));
  }

  // Play a little and save into slot 1, which starts at 16,132.
  gw->SetGameMode(TOURNAMENT_MODE);
  // Only the cache copy of the home data is changed here, and the slot is then expected to hold
  // 4321, so a save in this mode takes over the cache before packing.
  gw->m_homeCache.m_wMoney = 4321;
  gw->m_homeCache.SetPlayerName("Rin");
  gw->m_watertankCache.m_afish[2] = Catch(FK_CHANNEL_CATFISH, 3300);
  sd->SetBgmVolume(64);
  EXPECT_EQ(Run(&mc, SaveData::STEP_SAVE, 1), SaveData::RESULT_SUCCESS);
  EXPECT_FALSE(mc.IsOpen());
  const std::vector<std::uint8_t> after = ReadHostFile(SaveFile(dir));
  ASSERT_EQ(after.size(), file.size());
  EXPECT_TRUE(std::equal(after.begin(), after.begin() + SaveData::kSlotSize, file.begin())) << "slot 0 untouched";
  // 4321 is 0x10E1, and its low byte 0xE1 sits at offset 3 of the slot.
  EXPECT_EQ(after[SaveData::kSlotSize + 3], 4321 & 0xFF) << "slot 1 holds the new money";
  EXPECT_EQ(std::memcmp(after.data() + SaveData::kSlotSize, &sd->m_gameSaveData, SaveData::kSlotSize), 0);
  const std::vector<std::uint8_t> saved = PackCommitted();

  // A fresh game loads it back.
  gw->Reset();
  // Both the game state and the save object, with its slot buffer and options, are put back to
  // their starting values, so a match after the load can only have come from the card.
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
  // The path lies inside a fresh directory but is never created. A card object whose directory is
  // missing has to give the same answer as having no card object, and must not leave the card
  // layer busy.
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
  // Passes calls on to the host card until FailNext arms it; the next call of the chosen kind then
  // gives the chosen result.
  FaultCard card(&host);
  MemoryCard mc(&card);
  ASSERT_EQ(Run(&mc, SaveData::STEP_CREATE, 0), SaveData::RESULT_SUCCESS);
  ASSERT_EQ(Run(&mc, SaveData::STEP_LOAD, 0), SaveData::RESULT_SUCCESS);  // a good slot now sits in the buffers
  const std::vector<std::uint8_t> file = ReadHostFile(SaveFile(dir));
  // The buffers hold a good slot with the created game's money, while the game now holds 999. If a
  // failed read were ignored and the old buffer unpacked, the money would change and the
  // comparison with `state` would show it.
  gw->m_homeCache.m_wMoney = 999;
  gw->m_homeSave.m_wMoney = 999;
  const std::vector<std::uint8_t> state = PackCommitted();

  struct Case {
    const char* what;
    SaveData::STEP step;
    FaultCard::Op op;
    int result;
    SaveData::RESULT outcome;
  };
  constexpr SaveData::RESULT kFailed = SaveData::RESULT_FAILURE;
  // A slot read short, down to nothing, is a slot cut short: a damaged save.
  constexpr SaveData::RESULT kDamaged = SaveData::RESULT_SUMERROR;
  // A result can be wrong without being an error code: 16131 is one byte short of a slot of 16132,
  // a seek that lands on 8 is not at slot 0, and 16000 bytes written are less than the whole slot.
  // The machine therefore has to compare counts and positions, not just look for negative values.
  const Case cases[] = {
      {"failed read", SaveData::STEP_LOAD, FaultCard::Op::Read, platform::CardError(platform::CardStatus::Io), kFailed},
      {"short read", SaveData::STEP_LOAD, FaultCard::Op::Read, 16131, kDamaged},
      {"empty read", SaveData::STEP_LOAD, FaultCard::Op::Read, 0, kDamaged},
      {"failed seek", SaveData::STEP_LOAD, FaultCard::Op::Seek, platform::CardError(platform::CardStatus::Io), kFailed},
      {"seek elsewhere", SaveData::STEP_SAVE, FaultCard::Op::Seek, 8, kFailed},
      {"failed write", SaveData::STEP_SAVE, FaultCard::Op::Write, platform::CardError(platform::CardStatus::NoSpace),
       kFailed},
      {"short write", SaveData::STEP_SAVE, FaultCard::Op::Write, 16000, kFailed},
      {"failed open", SaveData::STEP_SAVE, FaultCard::Op::Open, platform::CardError(platform::CardStatus::Io), kFailed},
  };
  // The cases share one card and one machine, so a file left open or a machine left busy by one
  // failure would also break the case after it.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    card.FailNext(c.op, c.result);
    EXPECT_EQ(Run(&mc, c.step, 0), c.outcome);
    EXPECT_FALSE(mc.IsOpen()) << "a failure after the open closes the file";
    EXPECT_EQ(PackCommitted(), state) << "a failed load changes nothing";
    if (c.step == SaveData::STEP_SAVE) {
      // A save that fails midway must leave the whole old file, with no partly written slot in it.
      EXPECT_EQ(ReadHostFile(SaveFile(dir)), file) << "a failed save leaves the old slot";
    }
  }
  // The card is usable at once after every failure.
  EXPECT_EQ(Run(&mc, SaveData::STEP_SAVE, 0), SaveData::RESULT_SUCCESS);

  // A commit that dies before the rename is a failure and keeps the old file.
  const std::vector<std::uint8_t> before = ReadHostFile(SaveFile(dir));
  // Makes the new slot differ from the one on the card; without a difference, an unchanged file
  // would not prove that the new data stayed out.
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
  // The month is the high half of this byte. Only that half is replaced, giving 0xC0 plus the old
  // low half, so nothing else in the slot is out of range.
  s1[9] = static_cast<std::uint8_t>((12 << 4) | (s1[9] & 0x0F));
  // The checksum is worked out again over the changed bytes, position plus value as in
  // CalcCheckSum. The slot then passes the checksum test, and only the range check on the unpacked
  // values can refuse it.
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
  // The file holds three slots, 3 * 16132 = 48396 bytes, and slot 3 would start right at its end.
  // That is reported as a plain failure and not as a damaged save.
  EXPECT_EQ(Run(&mc, SaveData::STEP_LOAD, 3), SaveData::RESULT_FAILURE) << "beyond the end of the file";

  // A file cut inside slot 2: that slot is damaged.
  file.resize(2 * SaveData::kSlotSize + 5000);
  std::ofstream(SaveFile(dir), std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  EXPECT_EQ(Run(&mc, SaveData::STEP_LOAD, 2), SaveData::RESULT_SUMERROR);
  EXPECT_EQ(gw->m_homeSave.m_wMoney, 300u) << "nothing taken over";
}

// Every save that fails says so in one line naming the card path and the
// reason, and ends as a failure; an empty slot is no card, and silent.
TEST_F(SaveSlotTest, EveryFailedSaveSaysWhereAndWhy) {
  const std::string base = FreshCardDir("causes");
  struct Case {
    const char* what;
    // Called inside the loop just before the card object is made, so each odd path is set up only
    // when its turn comes.
    std::function<std::string()> make;  // the card path to use
    SaveData::RESULT result;
    std::string where;  // the line names this path (after the card's own)
    std::string why;
  } cases[] = {
      {"full card",
       [&] {
         const std::string d = base + "/full";
         std::filesystem::create_directories(d);
         { std::ofstream(d + "/OTHER") << "x"; }
         // Grows the one-byte file until the card has only 1000 bytes left. The save then already
         // fails on an icon file of 63912 bytes, which is why the expected line names the icon and
         // not the save.
         std::filesystem::resize_file(d + "/OTHER", platform::Card::kCapacity - 1000);
         return d;
       },
       SaveData::RESULT_FAILURE, "/BIKVDN-40917/icon_n.ico", ": the card is full: 63912 bytes do not fit"},
      {"a file in the folder's place",
       [&] {
         const std::string d = base + "/blocked";
         std::filesystem::create_directories(d);
         std::ofstream(d + "/BIKVDN-40917") << "not a folder";
         return d;
       },
       SaveData::RESULT_FAILURE, "/BIKVDN-40917", ": a file stands where the folder should be"},
      {"a FIFO as the card",
       [&] {
         const std::string f = base + "/fifo";
         EXPECT_EQ(::mkfifo(f.c_str(), 0644), 0);
         return f;
       },
       SaveData::RESULT_FAILURE, "", ": a FIFO, not a card directory"},
      {"a device as the card", [] { return std::string("/dev/null"); }, SaveData::RESULT_FAILURE, "",
       ": a character device, not a card directory"},
      {"a file as the card",
       [&] {
         std::ofstream(base + "/plain") << "card?";
         return base + "/plain";
       },
       SaveData::RESULT_FAILURE, "", ": a file, not a card directory"},
      {"no card", [&] { return base + "/absent"; }, SaveData::RESULT_NOMEMORYCARD, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = c.make();
    platform::HostCard card(path);
    MemoryCard mc(&card);
    testing::internal::CaptureStderr();
    EXPECT_EQ(SaveLikeTheGame(&mc), c.result);
    const std::string err = testing::internal::GetCapturedStderr();
    if (c.result == SaveData::RESULT_NOMEMORYCARD) {
      EXPECT_EQ(err, "") << "an empty slot is no failure";
      continue;
    }
    const std::string line = "save: error: the save failed: " + path + c.where + c.why;
    // Searching backwards from position 0 can only match at the very start, so this tests that the
    // output begins with the expected line.
    EXPECT_EQ(err.rfind(line, 0), 0u) << err;
    // The existence check and the create may both meet the same obstacle, yet the player is to
    // read about it once.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line: " << err;
    // The report is the printed line without its prefix of 13 characters and without the final
    // newline, hence the 14 taken off the length.
    EXPECT_EQ(sd->GetReport(), err.substr(std::strlen("save: error: "), err.size() - 14));
    EXPECT_FALSE(mc.IsOpen());
  }
}

// A read-only card directory (and save folder): the save fails and says so.
// The directory's mode stops only an unprivileged user, so a test run as
// root saves as "nobody" in a child process.
TEST_F(SaveSlotTest, ASaveOnAReadOnlyCardSaysWhereAndWhy) {
  const std::string fresh = FreshCardDir("readonly-fresh");
  const std::string saved = FreshCardDir("readonly-saved");
  {
    platform::HostCard card(saved);
    MemoryCard mc(&card);
    ASSERT_EQ(SaveLikeTheGame(&mc), SaveData::RESULT_SUCCESS);
  }
  const std::vector<std::uint8_t> before = ReadHostFile(SaveFile(saved));
  // Mode 0555 keeps reading and entering allowed and takes away only writing. The existing save
  // can still be found and read, so the failure comes from the write itself.
  ASSERT_EQ(::chmod(fresh.c_str(), 0555), 0);
  ASSERT_EQ(::chmod((saved + "/BIKVDN-40917").c_str(), 0555), 0);
  ASSERT_EQ(::chmod(saved.c_str(), 0555), 0);
  const auto run = [&] {
    // The group has to go first: once the user id is no longer root, the process may not change
    // its group any more. Exit code 2 tells a failed switch of user apart from a wrong save
    // result.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(2);
    platform::HostCard a(fresh), b(saved);
    MemoryCard ma(&a), mb(&b);
    gw->m_homeCache.m_wMoney = 5;
    // The cards are saved in this order because the expected output lists their lines in it. The
    // first card has no save folder, so making it fails; the second has one, so there the writing
    // inside it fails.
    const bool failed = SaveLikeTheGame(&ma) == SaveData::RESULT_FAILURE && SaveLikeTheGame(&mb) == SaveData::RESULT_FAILURE;
    // Ends the child on the spot, without running the exit handlers and static destructors that
    // belong to the test program.
    std::_Exit(failed ? 0 : 1);
  };
  // The pattern is anchored at both ends, so the two lines must be all that the child prints to
  // stderr.
  EXPECT_EXIT(run(), testing::ExitedWithCode(0),
              "^save: error: the save failed: " + fresh + "/BIKVDN-40917: cannot make the folder: Permission denied\n"
              "save: error: the save failed: " + saved + "/BIKVDN-40917/BIKVDN-40917: cannot write in " + saved +
              "/BIKVDN-40917: Permission denied\n$");
  EXPECT_EQ(ReadHostFile(SaveFile(saved)), before) << "the old save stays";
  ::chmod(fresh.c_str(), 0755);
  ::chmod((saved + "/BIKVDN-40917").c_str(), 0755);
  ::chmod(saved.c_str(), 0755);
}

// A damaged save is never written over: the load reports it and takes
// nothing; the save keeps the damaged file aside under a name that says so,
// reports it, and only then writes a new one.
TEST_F(SaveSlotTest, ADamagedSaveIsReportedKeptAsideAndANewOneWritten) {
  const std::string dir = FreshCardDir("keepaside");
  platform::HostCard card(dir);
  MemoryCard mc(&card);
  ASSERT_EQ(SaveLikeTheGame(&mc), SaveData::RESULT_SUCCESS);
  const std::vector<std::uint8_t> good = ReadHostFile(SaveFile(dir));
  // The order of the cases matters. Files kept aside stay on the card, so each new damage takes
  // the next free name: .damaged, then .damaged2 and so on.
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    std::string why;
    const char* kept;
  } cases[] = {
      {"a flipped bit", [](std::vector<std::uint8_t>& f) { f[100] ^= 0x40; }, "slot 0: checksum mismatch",
       "BIKVDN-40917.damaged"},
      {"cut short", [](std::vector<std::uint8_t>& f) { f.resize(5000); }, "slot 0: cut short, 5000 of 16132 bytes",
       "BIKVDN-40917.damaged2"},
      {"a month out of range",
       [](std::vector<std::uint8_t>& f) {
         f[9] = static_cast<std::uint8_t>((12 << 4) | (f[9] & 0x0F));
         std::uint32_t sum = 0;
         for (std::uint32_t i = 0; i < SaveData::kCheckSumOffset; ++i) sum += i + f[i];
         std::memcpy(f.data() + SaveData::kCheckSumOffset, &sum, 4);
       },
       "slot 0: checksum correct, but", "BIKVDN-40917.damaged3"},
      {"an empty file", [](std::vector<std::uint8_t>& f) { f.clear(); }, "slot 0: cut short, 0 of 16132 bytes",
       "BIKVDN-40917.damaged4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each damage is applied to a copy of the sound file, so the faults do not add up from one
    // case to the next.
    std::vector<std::uint8_t> bad = good;
    c.damage(bad);
    std::ofstream(SaveFile(dir), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bad.data()), static_cast<std::streamsize>(bad.size()));
    // Both copies of the home data get a value unlike the one on the card. The refused load must
    // leave it standing, and the save that follows must write it.
    gw->m_homeSave.m_wMoney = 4444;
    gw->m_homeCache.m_wMoney = 4444;
    const std::vector<std::uint8_t> state = PackCommitted();
    testing::internal::CaptureStderr();
    const SaveData::RESULT load = Run(&mc, SaveData::STEP_LOAD, 0);
    std::string err = testing::internal::GetCapturedStderr();
    // Cut short, even to nothing, is damaged like any other fault.
    EXPECT_EQ(load, SaveData::RESULT_SUMERROR);
    // The reason between the brackets is cut out of the output itself and put back into the
    // expected text. This checks the fixed wording exactly, while the reason, which may carry
    // further detail, is searched for separately below.
    EXPECT_EQ(err, "save: warning: " + SaveFile(dir) + ": the save is damaged (" +
                       err.substr(err.find('(') + 1, err.find(");") - err.find('(') - 1) +
                       "); it is not loaded, and is kept aside when the game next saves\n");
    EXPECT_NE(err.find(c.why), std::string::npos) << err;
    EXPECT_EQ(PackCommitted(), state) << "nothing taken over";
    EXPECT_EQ(ReadHostFile(SaveFile(dir)), bad) << "a load leaves the file as it is";

    testing::internal::CaptureStderr();
    // The save succeeds although the old file is damaged, because that file is first moved out of
    // the way and a new one then written.
    EXPECT_EQ(SaveLikeTheGame(&mc), SaveData::RESULT_SUCCESS);
    err = testing::internal::GetCapturedStderr();
    const std::string kept = dir + "/BIKVDN-40917/" + c.kept;
    EXPECT_EQ(err, "save: warning: " + SaveFile(dir) + ": the save is damaged (" +
                       err.substr(err.find('(') + 1, err.find(");") - err.find('(') - 1) + "); kept as " + kept +
                       "; a new save is written\n");
    EXPECT_NE(err.find(c.why), std::string::npos) << err;
    EXPECT_EQ(ReadHostFile(kept), bad) << "kept byte for byte";
    EXPECT_EQ(std::string(sd->GetKeptName()), "/BIKVDN-40917/" + std::string(c.kept));
    // The new save is whole and holds the game.
    const std::vector<std::uint8_t> now = ReadHostFile(SaveFile(dir));
    // The new file is a single slot and inherits nothing from the damaged one, whatever length
    // that had.
    ASSERT_EQ(now.size(), SaveData::kSlotSize);
    static GameSaveTables tables;
    SaveData::GameOptionData options{};
    EXPECT_EQ(SaveData::InspectSlot(now.data(), now.size(), &tables, &options, nullptr), SaveData::SLOT_OK);
    EXPECT_EQ(tables.m_home.m_wMoney, 4444u);
  }
  // A sound save is written over in place, without a word.
  testing::internal::CaptureStderr();
  EXPECT_EQ(SaveLikeTheGame(&mc), SaveData::RESULT_SUCCESS);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  // A save without trouble empties the report, so a message from an earlier operation cannot be
  // shown for it.
  EXPECT_EQ(sd->GetReport(), "");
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
  // One byte short counts as truncated, although the bytes that are there are sound: the length is
  // judged before the checksum.
  EXPECT_EQ(SaveData::InspectSlot(slot.data(), 16131, &tables, &opts, &r), SaveData::SLOT_TRUNCATED);
  // This byte is zero in a packed slot, so writing 9 raises the computed sum by 9 while the stored
  // one stays. The report gives both sums, and the difference can be checked exactly.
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
  // Values are spread over the home, trophy, angler, tackle box and tank tables, so a table that
  // was not saved or not loaded shows up in the comparison.
  gw->m_homeCache.m_wMoney = 2024;
  gw->m_homeCache.SetPlayerName("Tide");
  gw->m_trophyCache.m_aTrophy[VIOLET_CUP] = TrophyData{2, 1, 3};
  gw->m_anglerTableCache.m_aAnglerData[ANGLER_NPC_60].m_ushPts = 77;
  gw->m_tackleboxCache.SetLureNum(LK_CRAW_N, 6);
  gw->m_watertankCache.m_afish[0] = Catch(FK_FLORIDA_LARGEMOUTH_DAVI, 2750);
  ASSERT_EQ(Run(&mc, SaveData::STEP_CREATE, 1), SaveData::RESULT_SUCCESS);
  // Taken after the create, when the committed tables are the ones that went into the slot.
  const std::string expected = Hex(PackCommitted());

  // On Linux this link names the running program, so the child is this same test binary wherever
  // it was built.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  // The assignments ahead of the command apply to the child alone. Its output goes into a log in
  // the card directory, which is shown if the child fails.
  const std::string cmd = "ENGINE_FRESH_CARD='" + dir + "' ENGINE_FRESH_EXPECT=" + expected + " '" + self +
                          "' --gtest_filter=SaveSlotFreshProcess.LoadsTheSave > '" + dir + "/child.log' 2>&1";
  const int rc = std::system(cmd.c_str());
  const std::vector<std::uint8_t> log = ReadHostFile(dir + "/child.log");
  EXPECT_EQ(rc, 0) << std::string(log.begin(), log.end());
  // The exit code is not enough: a skipped test, or a filter that matches none, also ends with 0.
  // Only this line proves that the child's test ran and passed.
  EXPECT_NE(std::string(log.begin(), log.end()).find("[  PASSED  ] 1 test"), std::string::npos);
}

// Does not use the fixture: the game state is as the process start left it, and the test sets up
// the save data itself. Without the two environment variables, as in an ordinary run of all tests,
// it is skipped.
TEST(SaveSlotFreshProcess, LoadsTheSave) {
  const char* dir = std::getenv("ENGINE_FRESH_CARD");
  const char* expect = std::getenv("ENGINE_FRESH_EXPECT");
  if (dir == nullptr || expect == nullptr) GTEST_SKIP() << "run by LoadInAFreshProcessGivesTheSameTables";
  platform::HostCard card(dir);
  MemoryCard mc(&card);
  InitSaveData();
  SaveData* sd = SaveData::Instance();
  sd->SetMemoryCard(&mc);
  // Slot 1 is the one the parent created the save in.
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
  // The pack call takes the write position by address and the end of the buffer, which is exactly
  // the size of the packed tables; it returns false if it cannot pack them.
  ASSERT_TRUE(t.CompressPackData(&c, c + b.size()));
  EXPECT_EQ(Hex(b), expect);
  EXPECT_EQ(GameWork::Instance()->m_homeCache.m_wMoney, 2024u);
}

// A save that is written can always be loaded: a game state holding a value
// the loader would refuse is either stored clamped (and then loads with the
// clamped value) or not written at all (the old slot stays, the save fails,
// and the pack names the value). Every save the engine wrote is then read as
// sound by the inspection tool.
TEST_F(SaveSlotTest, OutOfRangeStateIsClampedOrRefusedNeverWrittenUnloadable) {
  const std::string dir = FreshCardDir("ranges");
  platform::HostCard card(dir);
  MemoryCard mc(&card);
  ASSERT_EQ(Run(&mc, SaveData::STEP_CREATE, 1), SaveData::RESULT_SUCCESS);

  // Each case spoils a valid game state. A null `refusedField` means that the save must succeed
  // and `loaded` then checks the clamped value; otherwise the save must fail and `loaded` is
  // unused.
  struct Case {
    const char* what;
    std::function<void(GameWork*)> make;
    const char* refusedField;                      // null: stored clamped
    std::function<bool(const GameWork*)> loaded;  // for a clamped value: what the load gives
  };
  // Examples of clamping: trophy counters of 10001, 10002 and 65535 all load as 9999, and a catch
  // at (-5, 1500) loads at (0, 999). Codes that name a thing, such as a lure or a species, are
  // mostly refused, since no nearest value would be right.
  const Case cases[] = {
      // Clamped to what the game itself caps the value at.
      {"money past its cap", [](GameWork* g) { g->m_homeCache.m_wMoney = 20000000; }, nullptr,
       [](const GameWork* g) { return g->m_homeSave.m_wMoney == TournamentHomeData::kMaxMoney; }},
      {"career year past its cap", [](GameWork* g) { g->m_homeCache.m_ushYear = 12000; }, nullptr,
       [](const GameWork* g) { return g->m_homeSave.m_ushYear == TournamentHomeData::kMaxYear; }},
      {"species count past its cap", [](GameWork* g) { g->m_homeCache.m_afishData[FK_BLUEGILL].m_wFishNum = 5000000; },
       nullptr,
       [](const GameWork* g) {
         return g->m_homeSave.m_afishData[FK_BLUEGILL].m_wFishNum == TournamentFishData::kMaxCount;
       }},
      {"angler points and fish past their caps",
       [](GameWork* g) {
         g->m_anglerTableCache.m_aAnglerData[ANGLER_NPC_45].m_ushPts = 5000;
         g->m_anglerTableCache.m_aAnglerData[ANGLER_NPC_45].m_ushFishNum = 1200;
       },
       nullptr,
       [](const GameWork* g) {
         const AnglerData& a = g->m_anglerTableSave.m_aAnglerData[ANGLER_NPC_45];
         return a.m_ushPts == AnglerData::kMaxCount && a.m_ushFishNum == AnglerData::kMaxCount;
       }},
      {"trophy counters past their caps",
       [](GameWork* g) { g->m_trophyCache.m_aTrophy[HOLY_CUP] = TrophyData{10001, 10002, 65535}; }, nullptr,
       [](const GameWork* g) { return g->m_trophySave.m_aTrophy[HOLY_CUP] == TrophyData{9999, 9999, 9999}; }},
      {"catch of tournament 19 (none)",
       [](GameWork* g) {
         // Starts from a valid catch and then changes one field, so that the outcome can only come
         // from that field.
         g->m_watertankCache.m_afish[3] = Catch(FK_SPOTTED_DAVI, 900);
         g->m_watertankCache.m_afish[3].m_nTournament = TOURNAMENT_NOTHING;
       },
       nullptr,
       [](const GameWork* g) { return g->m_watertankSave.m_afish[3].m_nTournament == TOURNAMENT_FREEFISHING; }},
      {"catch off the map and out of shape",
       [](GameWork* g) {
         g->m_watertankCache.m_afish[4] = Catch(FK_SPOTTED_DAVI, 900);
         g->m_watertankCache.m_afish[4].m_p2diGPS = POINT2DI(-5, 1500);
         g->m_watertankCache.m_afish[4].m_fWidth_X = 3.0f;
       },
       nullptr,
       [](const GameWork* g) {
         const FishingResult& f = g->m_watertankSave.m_afish[4];
         return f.m_p2diGPS.x == 0 && f.m_p2diGPS.y == 999 && f.m_fWidth_X > 0.99f && f.m_fWidth_X < 1.0f;
       }},
      // Refused: no value of the field would be the player's.
      {"current lure 60", [](GameWork* g) { g->m_anowtackle[PLAYER_1].m_nLure = static_cast<LURE_KIND>(60); },
       "current lure", nullptr},
      {"current reel 12", [](GameWork* g) { g->m_anowtackle[PLAYER_1].m_nReel = static_cast<REEL_KIND>(12); },
       "current reel", nullptr},
      {"home month 12", [](GameWork* g) { g->m_homeCache.m_nMonth = static_cast<MONTH_KIND>(12); }, "home month",
       nullptr},
      {"home character 7", [](GameWork* g) { g->m_homeCache.m_nCharactor = static_cast<CHARACTOR_KIND>(7); },
       "home character", nullptr},
      {"angler class 5",
       [](GameWork* g) { g->m_anglerTableCache.m_aAnglerData[ANGLER_NPC_12].m_nAnglerClass = static_cast<ANGLER_CLASS>(5); },
       "angler record class", nullptr},
      {"player outside the classes",
       [](GameWork* g) { g->m_anglerTableCache.m_aAnglerData[ANGLER_PLAYER].m_nAnglerClass = NO_CLASS; },
       "player class", nullptr},
      {"catch species 9",
       [](GameWork* g) {
         g->m_watertankCache.m_afish[0] = Catch(FK_SPOTTED_DAVI, 900);
         g->m_watertankCache.m_afish[0].m_nFishKind = static_cast<FISH_KIND>(9);
       },
       "catch record species", nullptr},
      {"catch month 10",
       [](GameWork* g) {
         g->m_watertankCache.m_afish[0] = Catch(FK_SPOTTED_DAVI, 900);
         g->m_watertankCache.m_afish[0].m_nMonth = static_cast<MONTH_KIND>(10);
       },
       "catch record month", nullptr},
      {"catch tournament 25",
       [](GameWork* g) {
         g->m_watertankCache.m_afish[9] = Catch(FK_SPOTTED_DAVI, 900);
         g->m_watertankCache.m_afish[9].m_nTournament = static_cast<TOURNAMENT_KIND>(25);
       },
       "catch record tournament", nullptr},
      {"catch weather 3",
       [](GameWork* g) {
         g->m_watertankCache.m_afish[1] = Catch(FK_SPOTTED_DAVI, 900);
         g->m_watertankCache.m_afish[1].m_nWeather = static_cast<WEATHER_KIND>(3);
       },
       "catch record weather", nullptr},
      {"versus character 6",
       [](GameWork* g) { g->m_varietyranking.m_aRace[2].m_nCharactor = static_cast<CHARACTOR_KIND>(6); },
       "versus record character", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears what the case before has spoiled; a refused value left behind would make every later
    // save fail too.
    gw->Reset();
    gw->SetGameMode(TOURNAMENT_MODE);
    gw->InitializeTournamentMode(true);
    gw->m_homeCache.m_wMoney = 4242;  // so that a written slot differs from the one before
    c.make(gw);
    const std::vector<std::uint8_t> before = ReadHostFile(SaveFile(dir));
    const SaveData::RESULT r = Run(&mc, SaveData::STEP_SAVE, 1);
    const std::vector<std::uint8_t> after = ReadHostFile(SaveFile(dir));
    EXPECT_FALSE(mc.IsOpen());
    if (c.refusedField != nullptr) {
      EXPECT_EQ(r, SaveData::RESULT_FAILURE);
      EXPECT_EQ(after, before) << "the old slot stays";
      PackError err;
      // The save step only says that it failed, so the state is packed once more directly to learn
      // which field was refused and where.
      EXPECT_FALSE(sd->CompressPackData(&err));
      EXPECT_STREQ(err.m_lpszField, c.refusedField);
      EXPECT_GE(err.m_nOffset, 0) << "the refusal names the byte the value would go to";
      if (std::string(c.what) == "angler class 5") {
        EXPECT_EQ(err.m_nIndex, ANGLER_NPC_12);
        // The angler table starts at byte 74 with 9 bytes per angler, and the class is the last of
        // them, at offset 8.
        EXPECT_EQ(err.m_nOffset, 74 + ANGLER_NPC_12 * 9 + 8);
      }
      // And the card's slot still loads.
      gw->Reset();
      EXPECT_EQ(Run(&mc, SaveData::STEP_LOAD, 1), SaveData::RESULT_SUCCESS);
    } else {
      ASSERT_EQ(r, SaveData::RESULT_SUCCESS);
      EXPECT_NE(after, before);
      gw->Reset();
      ASSERT_EQ(Run(&mc, SaveData::STEP_LOAD, 1), SaveData::RESULT_SUCCESS) << "what was written loads";
      // Nearly all cases leave the money at 4242; the case that overfills it loads the cap
      // instead.
      EXPECT_EQ(gw->m_homeSave.m_wMoney == 4242 || gw->m_homeSave.m_wMoney == TournamentHomeData::kMaxMoney, true);
      EXPECT_TRUE(c.loaded(gw));
    }
  }

  // Whatever the engine wrote, the inspection tool reads as sound.
  const std::string cmd = std::string(ENGINE_BINARY_DIR) + "/saveinfo '" + SaveFile(dir) + "' > /dev/null 2>&1";
  // By now the file holds the created slot 0 and, in slot 1, the last clamped save, because the
  // refused cases after it wrote nothing.
  const int rc = std::system(cmd.c_str());
  // The result of system() is a wait status and not an exit code, so it has to be taken apart: the
  // tool must have ended normally and with 0.
  EXPECT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << "saveinfo exit " << rc;
}

TEST_F(SaveSlotTest, ExistenceCheckAsksAgainWhileNotExecutedAndBusyLoadsAreRefused) {
  const std::string dir = FreshCardDir("noexec");
  platform::HostCard card(dir);
  MemoryCard mc(&card);
  ASSERT_EQ(Run(&mc, SaveData::STEP_CREATE, 0), SaveData::RESULT_SUCCESS);

  // The card answers "not executed" to the first three queries: each is
  // asked again, and the fourth finds the save.
  sd->SetMemoryCard(&mc);
  // Driven by hand instead of through Run, because each query needs an answer of its own choosing.
  ASSERT_TRUE(sd->Start(SaveData::STEP_ISEXIST, 0));
  int queries = 0;
  for (int frame = 0; frame < 100 && !sd->IsIdle(); ++frame) {
    UpdateSaveData();
    // In some frames the machine has no request waiting at the card; those are not counted as
    // queries.
    if (!mc.IsBusy()) continue;
    if (++queries <= 3) {
      mc.EndUnexecuted();
    } else {
      mc.Execute();
    }
  }
  EXPECT_EQ(queries, 4);
  EXPECT_EQ(sd->GetResult(), SaveData::RESULT_SUCCESS);

  // A card that never gets to it is given up on, not asked for ever.
  ASSERT_TRUE(sd->Start(SaveData::STEP_ISEXIST, 0));
  // Here no query is ever carried out. The machine has to ask more than once and then end in
  // failure before the frame limit; the exact number of tries is left open.
  queries = 0;
  for (int frame = 0; frame < 1000 && !sd->IsIdle(); ++frame) {
    UpdateSaveData();
    if (mc.IsBusy()) {
      ++queries;
      mc.EndUnexecuted();
    }
  }
  EXPECT_TRUE(sd->IsIdle());
  EXPECT_EQ(sd->GetResult(), SaveData::RESULT_FAILURE);
  EXPECT_GT(queries, 1);

  // A load started while the card layer is still busy is refused at once:
  // nothing is opened and the game state stays.
  gw->m_homeSave.m_wMoney = 555;
  const std::vector<std::uint8_t> state = PackCommitted();
  // Gives the card layer a request that does not come from the save machine, so it is already busy
  // when the load starts.
  mc.SetComKind(MemoryCard::GETINFO);
  ASSERT_TRUE(sd->Start(SaveData::STEP_LOAD, 0));
  // A single update has to be enough, as the load is refused and does not wait for the card.
  UpdateSaveData();
  EXPECT_TRUE(sd->IsIdle());
  EXPECT_EQ(sd->GetResult(), SaveData::RESULT_FAILURE);
  // Finishes the pending request. This frees the card for the load below, and would also bring to
  // light a file that the refused load had asked to open.
  mc.Execute();
  EXPECT_FALSE(mc.IsOpen());
  EXPECT_EQ(PackCommitted(), state);
  EXPECT_EQ(Run(&mc, SaveData::STEP_LOAD, 0), SaveData::RESULT_SUCCESS) << "and the next load goes through";
}
