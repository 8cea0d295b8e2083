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

}  // namespace
