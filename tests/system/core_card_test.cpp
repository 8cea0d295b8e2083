// The memory card as start-up wires it: the command queue made in the
// peripheral set-up over the card handed to the engine, given to the save
// data, and executed in the system idle step, with the save's icons copied
// from the disc in the drive. Whole runs go inside EXPECT_EXIT.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lib/icons.h"
#include "platform/card/card.h"
#include "platform/disc/tempdir.h"
#include "stage/gamemenu/gamemenuload.h"
#include "stage/stage/tour.h"
#include "system/core.h"
#include "system/core_engine_test.h"
#include "system/memorycard.h"
#include "system_davi/savedata.h"

namespace {

using testing_support::PowerOn;

struct CardRun {
  std::string log;
  int phase = 0;
};
CardRun g_card;

void Note(const std::string& what) { g_card.log += what + "\n"; }

// Frame 1 starts a create of slot 1; when it is over, a load of slot 1; when
// that is over the run ends.
void OnCardFrame(uint32_t frame, void*) {
  SaveData* sd = SaveData::Instance();
  if (frame == 1) {
    Note(std::string("queue ") + (GetMemoryCard() != nullptr ? "made" : "missing") +
         (sd->m_pMC == GetMemoryCard() ? ", the save's" : ", not the save's"));
    sd->Start(SaveData::STEP_CREATE, 1);
    g_card.phase = 1;
    return;
  }
  if (g_card.phase == 1 && sd->IsIdle()) {
    Note("create " + std::to_string(sd->GetResult()) + " type " +
         std::to_string(GetMemoryCard()->GetType()));
    sd->Start(SaveData::STEP_LOAD, 1);
    g_card.phase = 2;
  } else if (g_card.phase == 2 && sd->IsIdle()) {
    Note("load " + std::to_string(sd->GetResult()));
    g_card.phase = 3;
  }
  if (g_card.phase == 3 || frame >= 400) StageManager::Instance()->RequestExit();
}

std::vector<uint8_t> HostBytes(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// Runs the engine with the card (or none) and reports on stderr.
[[noreturn]] void RunWithCard(platform::Card* card, const std::string& dir) {
  PowerOn(tools::SampleDiscFiles(), 1000);
  g_card = CardRun{};
  SetCardDevice(card);
  SetFrameHook(OnCardFrame, nullptr);
  RunEngine();
  if (GetMemoryCard() != nullptr) Note("queue left after the run");
  if (!dir.empty()) {
    const std::filesystem::path save = std::filesystem::path(dir) / "BIKVDN-40917";
    Note("save file " + std::to_string(HostBytes(save / "BIKVDN-40917").size()));
    for (const tools::IconFile& icon : tools::MakeIconFiles()) {
      std::string lower = icon.name;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      Note(lower + (HostBytes(save / lower) == icon.bytes ? " as on the disc" : " differs"));
    }
  }
  std::fprintf(stderr, "%s<end>\n", g_card.log.c_str());
  std::fflush(stderr);
  std::_Exit(0);
}

TEST(CoreCardDeathTest, TheSaveDataReachesTheCardThroughTheIdleStep) {
  testing_support::TempDir tmp;
  const std::string dir = tmp.Path("card0");
  std::filesystem::create_directories(dir);
  platform::HostCard card(dir);
  // Slots 0 and 1 are written, each icon copied whole from the disc, and the
  // slot just created loads back.
  EXPECT_EXIT(RunWithCard(&card, dir), ::testing::ExitedWithCode(0),
              "queue made, the save's\n"
              "create 1 type 2\n"
              "load 1\n"
              "save file 32264\n"
              "icon_n.ico as on the disc\n"
              "icon_c.ico as on the disc\n"
              "icon_d.ico as on the disc\n<end>");
}

TEST(CoreCardDeathTest, WithoutACardEveryOperationSaysSo) {
  testing_support::TempDir tmp;
  // A card directory that does not exist, and no card handed over at all.
  platform::HostCard missing(tmp.Path("no-such-card"));
  for (platform::Card* card : {static_cast<platform::Card*>(&missing),
                               static_cast<platform::Card*>(nullptr)}) {
    EXPECT_EXIT(RunWithCard(card, ""), ::testing::ExitedWithCode(0),
                "queue made, the save's\n"
                "create -3 type 0\n"
                "load -3\n<end>");
  }
  EXPECT_FALSE(std::filesystem::exists(tmp.Path("no-such-card")));
}

// ---------------------------------------------------------------- a second power-on

// The first of two runs in one process: with the card, the options made
// another player's (vibration off, the music quiet), slot 1 created, then a
// load of it started as the run ends. The second, without a card, notes the
// save data as its first frame finds it, then loads slot 1.
void OnFirstRunFrame(uint32_t frame, void*) {
  SaveData* sd = SaveData::Instance();
  if (frame == 1) {
    sd->EnableVibration(false);
    sd->SetBgmVolume(0x40);
    sd->Start(SaveData::STEP_CREATE, 1);
    g_card.phase = 1;
  } else if (g_card.phase == 1 && sd->IsIdle()) {
    Note("create " + std::to_string(sd->GetResult()));
    sd->Start(SaveData::STEP_LOAD, 1);
    g_card.phase = 2;
    StageManager::Instance()->RequestExit();
  }
  if (frame >= 400) StageManager::Instance()->RequestExit();
}

void OnSecondRunFrame(uint32_t frame, void*) {
  SaveData* sd = SaveData::Instance();
  if (frame == 1) {
    Note(std::string("idle ") + (sd->IsIdle() ? "yes" : "no") + ", vibration " + (sd->IsVibration() ? "on" : "off") +
         ", music " + std::to_string(sd->GetBgmVolume()));
    if (sd->Start(SaveData::STEP_LOAD, 1)) g_card.phase = 3;
  } else if (g_card.phase == 3 && sd->IsIdle()) {
    Note("load " + std::to_string(sd->GetResult()));
    g_card.phase = 4;
  }
  if (g_card.phase == 4 || frame >= 400) StageManager::Instance()->RequestExit();
}

[[noreturn]] void RunTwiceWithTheCardFirst(platform::Card* card) {
  g_card = CardRun{};
  PowerOn(tools::SampleDiscFiles(), 1000);
  SetCardDevice(card);
  SetFrameHook(OnFirstRunFrame, nullptr);
  RunEngine();
  if (!SaveData::Instance()->IsIdle()) Note("a load under way as the run ended");
  PowerOn(tools::SampleDiscFiles(), 1000);
  SetCardDevice(nullptr);
  SetFrameHook(OnSecondRunFrame, nullptr);
  RunEngine();
  SetFrameHook(nullptr, nullptr);
  std::fprintf(stderr, "%s<end>\n", g_card.log.c_str());
  std::fflush(stderr);
  std::_Exit(0);
}

// A second power-on in one process finds the save data as a fresh start
// has it. Before the power-on reset it, the second run found the first's
// load still under way (so its own was refused) and the first run's
// options (no vibration, the quiet music) without any card to load them.
TEST(CoreCardDeathTest, ASecondPowerOnFindsTheSaveDataAsAFreshStartHasIt) {
  testing_support::TempDir tmp;
  const std::string dir = tmp.Path("card0");
  std::filesystem::create_directories(dir);
  platform::HostCard card(dir);
  EXPECT_EXIT(RunTwiceWithTheCardFirst(&card), ::testing::ExitedWithCode(0),
              "create 1\n"
              "a load under way as the run ended\n"
              "idle yes, vibration on, music 255\n"
              "load -3\n<end>");
}

// The game menu loads the career once a run. Two runs through the menu in
// one process, the first without a card and the second with an empty one:
// the second issues its own load (and no save is a new career, a failure
// reported to no one). Before the power-on forgot the first run's load, the
// second never issued one and kept the first's "no card".
[[noreturn]] void RunThroughTheMenuTwice(platform::Card* second) {
  static const STAGE_NO menu[] = {UNIONCHUNKLOAD_STAGE, GAMEMENU_STAGE, EXITAPP_STAGE};
  for (platform::Card* card : {static_cast<platform::Card*>(nullptr), second}) {
    PowerOn(tools::SampleDiscFiles(), 30);
    Tour::SelectList(menu, 3);
    Stage::SetStageNo(menu[0]);
    SetCardDevice(card);
    const bool before = GameMenuLoadProc::Issued();
    RunEngine();
    std::fprintf(stderr, "issued before %d, after %d, result %d\n", before, GameMenuLoadProc::Issued(),
                 static_cast<int>(GameMenuLoadProc::Result()));
  }
  SetCardDevice(nullptr);
  std::fprintf(stderr, "<end>\n");
  std::fflush(stderr);
  std::_Exit(0);
}

TEST(CoreCardDeathTest, TheGameMenuLoadsTheCareerAgainAfterASecondPowerOn) {
  testing_support::TempDir tmp;
  const std::string dir = tmp.Path("card0");
  std::filesystem::create_directories(dir);
  platform::HostCard card(dir);
  EXPECT_EXIT(RunThroughTheMenuTwice(&card), ::testing::ExitedWithCode(0),
              "issued before 0, after 1, result -3\n"
              "issued before 0, after 1, result -1\n<end>");
}

}  // namespace
