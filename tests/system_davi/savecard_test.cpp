// The save's card side under odd host files and two users: a save path that
// is not a regular file fails cleanly and at once, and of two engines on one
// card only the one that holds it saves, every save it reports done being
// what the card holds afterwards.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "card_helpers.h"
#include "savecard_fixture.h"
#include "system/memorycard.h"

namespace {

class SaveCardTest : public SaveCardFixture {
 protected:
  // One operation to its end, a sub-step and a card poll per frame.
  SaveData::RESULT Finish(MemoryCard* mc, SaveData::STEP step, std::uint16_t index) {
    sd->SetMemoryCard(mc);
    EXPECT_TRUE(sd->Start(step, index));
    for (int frame = 0; frame < 500 && !sd->IsIdle(); ++frame) {
      UpdateSaveData();
      mc->Execute();
    }
    EXPECT_TRUE(sd->IsIdle());
    return sd->GetResult();
  }
  // Saves slot 0 as the fishing scene does.
  SaveData::RESULT SaveLikeTheGame(MemoryCard* mc) {
    return SaveSlotZeroLikeTheGame([&](SaveData::STEP step) { return Finish(mc, step, 0); });
  }
};

std::filesystem::file_type KindAt(const std::string& p) {
  std::error_code ec;
  return std::filesystem::symlink_status(p, ec).type();
}

TEST_F(SaveCardTest, AnOddSavePathFailsAtOnceAndLeavesTheCardAsItWas) {
  struct Case {
    const char* what;
    bool folder;  // the odd thing stands in place of the save folder
    void (*make)(const std::string& path);
  };
  const Case cases[] = {
      {"directory", false, [](const std::string& p) { std::filesystem::create_directory(p); }},
      {"FIFO", false, [](const std::string& p) { ::mkfifo(p.c_str(), 0644); }},
      {"link to /dev/zero", false, [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); }},
      {"dangling link", false, [](const std::string& p) { std::filesystem::create_symlink("gone", p); }},
      {"link loop", false,
       [](const std::string& p) { std::filesystem::create_symlink(std::filesystem::path(p).filename(), p); }},
      {"9 MB file", false,
       [](const std::string& p) {
         std::ofstream(p).close();
         std::filesystem::resize_file(p, 9u * 1024u * 1024u);
       }},
      {"card folder that is a plain file", true, [](const std::string& p) { std::ofstream(p) << "not a folder"; }},
  };
  ::alarm(60);  // a blocked open ends the test process rather than hanging it
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = FreshCardDir("oddsave");
    platform::HostCard card(dir);
    MemoryCard mc(&card);
    ASSERT_EQ(Finish(&mc, SaveData::STEP_CREATE, 0), SaveData::RESULT_SUCCESS);
    const std::string folder = dir + "/BIKVDN-40917";
    const std::string save = dir + SaveData::kSaveFile;
    const std::string odd = c.folder ? folder : save;
    const std::vector<std::uint8_t> icon = ReadHostFile(folder + "/icon_n.ico");
    std::filesystem::remove_all(odd);
    c.make(odd);
    const auto kind = KindAt(odd);
    const std::uintmax_t size = kind == std::filesystem::file_type::regular ? std::filesystem::file_size(odd) : 0;

    gw->m_homeSave.m_wMoney = 777;
    const std::vector<std::uint8_t> state = PackCommitted();
    EXPECT_EQ(Finish(&mc, SaveData::STEP_LOAD, 0), SaveData::RESULT_FAILURE);
    EXPECT_EQ(PackCommitted(), state) << "a failed load changes nothing";
    EXPECT_EQ(Finish(&mc, SaveData::STEP_SAVE, 0), SaveData::RESULT_FAILURE);
    EXPECT_FALSE(mc.IsOpen());
    EXPECT_EQ(KindAt(odd), kind) << "what stood there still stands";
    if (size != 0) {
      EXPECT_EQ(std::filesystem::file_size(odd), size);
    }
    if (!c.folder) {
      EXPECT_EQ(ReadHostFile(folder + "/icon_n.ico"), icon) << "the other files are untouched";
    }
  }
  ::alarm(0);
}

TEST_F(SaveCardTest, TwoEnginesOnOneCardOnlyTheHolderSavesAndEverySaveItReportsIsOnTheCard) {
  const std::string dir = FreshCardDir("twoengines");
  platform::HostCard firstCard(dir, platform::HostCard::Sharing::Exclusive);
  MemoryCard first(&firstCard);
  ASSERT_EQ(Finish(&first, SaveData::STEP_CREATE, 1), SaveData::RESULT_SUCCESS);
  {
    platform::HostCard secondCard(dir, platform::HostCard::Sharing::Exclusive);
    MemoryCard second(&secondCard);
    EXPECT_EQ(Finish(&second, SaveData::STEP_ISEXIST, 0), SaveData::RESULT_NOMEMORYCARD);
    EXPECT_TRUE(secondCard.InUse());

    // The two take turns; the second's saves find no card, and after each
    // save the first reports done, the card holds exactly that slot.
    for (std::uint32_t round = 1; round <= 6; ++round) {
      const std::uint16_t slot = static_cast<std::uint16_t>(round % 2);
      gw->m_homeCache.m_wMoney = 1000 + round;
      gw->m_homeSave.m_wMoney = 1000 + round;
      ASSERT_EQ(Finish(&first, SaveData::STEP_SAVE, slot), SaveData::RESULT_SUCCESS);
      const std::vector<std::uint8_t> reported(reinterpret_cast<const std::uint8_t*>(&sd->m_gameSaveData),
                                               reinterpret_cast<const std::uint8_t*>(&sd->m_gameSaveData) +
                                                   SaveData::kSlotSize);
      gw->m_homeCache.m_wMoney = 5000 + round;
      gw->m_homeSave.m_wMoney = 5000 + round;
      EXPECT_EQ(Finish(&second, SaveData::STEP_SAVE, slot), SaveData::RESULT_NOMEMORYCARD);
      const std::vector<std::uint8_t> file = ReadHostFile(dir + SaveData::kSaveFile);
      ASSERT_EQ(file.size(), 2 * SaveData::kSlotSize);
      EXPECT_TRUE(std::equal(reported.begin(), reported.end(), file.begin() + slot * SaveData::kSlotSize))
          << "round " << round;
    }
  }
  // The card's free space counts the save folder's files.
  ASSERT_TRUE(first.GetInfo());
  first.Execute();
  EXPECT_EQ(first.GetError(), MemoryCard::ERROR_NONE);
  std::uintmax_t used = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (e.is_regular_file()) used += e.file_size();
  }
  EXPECT_EQ(first.GetFree(), static_cast<int>((platform::Card::kCapacity - used) / 1024));
}

// A save file that is a link to a regular file (here in a folder off the
// card) is written through it: the file it names takes the new save whole,
// and the link stays, so the next load finds the save the run wrote.
TEST_F(SaveCardTest, ASaveFileThatIsALinkIsWrittenThroughIt) {
  const std::string dir = FreshCardDir("linked");
  const std::string elsewhere = FreshCardDir("linked-target");
  platform::HostCard card(dir);
  MemoryCard mc(&card);
  ASSERT_EQ(SaveLikeTheGame(&mc), SaveData::RESULT_SUCCESS);
  const std::string save = dir + SaveData::kSaveFile;
  const std::string target = elsewhere + "/career.bin";
  std::filesystem::copy_file(save, target);
  std::filesystem::remove(save);
  std::filesystem::create_symlink(target, save);

  gw->m_homeCache.m_wMoney = 4321;
  gw->m_homeSave.m_wMoney = 4321;
  testing::internal::CaptureStderr();
  ASSERT_EQ(SaveLikeTheGame(&mc), SaveData::RESULT_SUCCESS);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(KindAt(save), std::filesystem::file_type::symlink);
  const std::vector<std::uint8_t> written = ReadHostFile(target);
  static GameSaveTables tables;
  SaveData::GameOptionData options{};
  ASSERT_EQ(SaveData::InspectSlot(written.data(), written.size(), &tables, &options, nullptr), SaveData::SLOT_OK);
  EXPECT_EQ(tables.m_home.m_wMoney, 4321u);
  for (const std::string& d : {dir + "/BIKVDN-40917", elsewhere}) {
    for (const auto& e : std::filesystem::directory_iterator(d)) {
      EXPECT_NE(e.path().filename().string()[0], '.') << "no temporary left: " << e.path();
    }
  }
  gw->m_homeSave.m_wMoney = 1;
  ASSERT_EQ(Finish(&mc, SaveData::STEP_LOAD, 0), SaveData::RESULT_SUCCESS);
  EXPECT_EQ(gw->m_homeSave.m_wMoney, 4321u);
}

// A card taken out or replaced in the middle of a run: the next operation
// says once where the card was and that the save was not written, and the
// run goes on as with no card, silently, whatever is in the slot later.
TEST_F(SaveCardTest, ACardTakenOutDuringARunIsSaidOnceAndTheRunGoesOnWithoutIt) {
  struct Case {
    const char* what;
    bool putAnotherIn;
    const char* why;
  };
  const Case cases[] = {
      {"taken out", false, "the card was taken out"},
      {"replaced", true, "the card was taken out and another put in its place"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = FreshCardDir(std::string("gone-") + (c.putAnotherIn ? "replaced" : "out"));
    platform::HostCard card(dir, platform::HostCard::Sharing::Exclusive);
    MemoryCard mc(&card);
    ASSERT_EQ(SaveLikeTheGame(&mc), SaveData::RESULT_SUCCESS);
    std::filesystem::remove_all(dir);
    if (c.putAnotherIn) std::filesystem::create_directories(dir);

    testing::internal::CaptureStderr();
    EXPECT_EQ(SaveLikeTheGame(&mc), SaveData::RESULT_NOMEMORYCARD);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "save: error: " + dir + ": " + c.why +
                                                          "; the save was not written, and the run goes on with no "
                                                          "card\n");
    // Said once: later saves and loads are those of a run with no card.
    std::filesystem::create_directories(dir);
    testing::internal::CaptureStderr();
    EXPECT_EQ(SaveLikeTheGame(&mc), SaveData::RESULT_NOMEMORYCARD);
    EXPECT_EQ(Finish(&mc, SaveData::STEP_LOAD, 0), SaveData::RESULT_NOMEMORYCARD);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(std::filesystem::is_empty(dir)) << "nothing written to the card in the slot now";
  }
}

// A card that can no longer be written (its folders made read-only under
// the run): the save that finds it says so once, naming the path, the old
// save stays, and the run goes on with no card. The modes stop only an
// unprivileged user, so a test run as root saves as "nobody" in a child.
TEST_F(SaveCardTest, ACardThatCanNoLongerBeWrittenIsSaidOnceAndTheRunGoesOnWithoutIt) {
  const std::string dir = FreshCardDir("unwritable");
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
  }
  const std::string folder = dir + "/BIKVDN-40917";
  const auto run = [&] {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) std::_Exit(2);
    platform::HostCard card(dir, platform::HostCard::Sharing::Exclusive);
    MemoryCard mc(&card);
    if (SaveLikeTheGame(&mc) != SaveData::RESULT_SUCCESS) std::_Exit(3);
    const std::vector<std::uint8_t> before = ReadHostFile(dir + SaveData::kSaveFile);
    if (::chmod(folder.c_str(), 0555) != 0 || ::chmod(dir.c_str(), 0555) != 0) std::_Exit(4);
    gw->m_homeCache.m_wMoney = 77;
    if (SaveLikeTheGame(&mc) != SaveData::RESULT_FAILURE) std::_Exit(5);
    std::fprintf(stderr, "-- then\n");
    if (SaveLikeTheGame(&mc) != SaveData::RESULT_NOMEMORYCARD) std::_Exit(6);
    if (ReadHostFile(dir + SaveData::kSaveFile) != before) std::_Exit(7);
    std::_Exit(0);
  };
  EXPECT_EXIT(run(), testing::ExitedWithCode(0),
              "^save: error: " + dir + ": the card can no longer be written \\(cannot write in " + folder +
                  ": Permission denied\\); the save was not written, and the run goes on with no card\n-- then\n$");
  ::chmod(folder.c_str(), 0755);
  ::chmod(dir.c_str(), 0755);
}

}  // namespace
