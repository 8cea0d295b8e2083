// The water tank's scene on the whole engine, after the shared data: it
// stays out of sight under the stage's loading screen, then shows its
// water with bubbles rising from the aerator through the dust, against a
// golden picture, and leaves once it has played its pictures.
#include "stage/watertank/watertanksceneproc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "golden.h"
#include "platform/gs/gs.h"
#include "stage/union/classes/water2.h"
#include "stage/union/process/effect/effectbubbleproc.h"
#include "stage/union/process/effect/effectdustproc.h"
#include "stage/union/process/loaddispproc.h"
#include "system/core_engine_test.h"

namespace {

const STAGE_NO kTankTour[] = {UNIONCHUNKLOAD_STAGE, WATERTANK_STAGE, EXITAPP_STAGE};

Process* Child(const char* name) {
  Process* root = Process::GetRootProcess();
  for (Process* p = root != nullptr ? root->GetChild() : nullptr; p != nullptr; p = p->GetNextSibling()) {
    if (p->GetProcessName() != nullptr && std::string(p->GetProcessName()) == name) return p;
  }
  return nullptr;
}

STAGE_NO g_tankRunning = EXITAPP_STAGE;
std::string g_tankReport;
int g_goldenAt = -1;  // the played picture compared with the golden; -1 none
bool g_coveredAndHidden = true;
int g_lastPlayed = 0;
int g_bubblesSeen = 0;
bool g_water = false, g_dust = false;

void OnEnterStage(STAGE_NO no, void*) { g_tankRunning = no; }

void OnTankFrame(uint32_t, void*) {
  if (g_tankRunning != WATERTANK_STAGE) return;
  auto* tank = static_cast<WaterTankSceneProc*>(Child("WaterTankProc"));
  if (tank == nullptr) return;
  // While the loading screen is up, the tank has made nothing to draw.
  if (Child("LoadDispProc") != nullptr && tank->GetCamera() != nullptr &&
      tank->GetStep() != WaterTankSceneProc::STEP_PLAY) {
    g_coveredAndHidden = false;
  }
  if (tank->GetStep() != WaterTankSceneProc::STEP_PLAY) return;
  g_lastPlayed = tank->GetPicturesPlayed();
  g_water = tank->GetWater() != nullptr;
  g_dust = tank->GetDust() != nullptr;
  int alive = 0;
  for (const auto& b : tank->GetBubbles()->m_BBFObjInfo) alive += b.m_bUse != 0 ? 1 : 0;
  if (alive > g_bubblesSeen) g_bubblesSeen = alive;
  if (tank->GetPicturesPlayed() == g_goldenAt) {
    const ::testing::AssertionResult r =
        golden::MatchesPicture(platform::gs::TheGs().Display(), "water/watertank.png");
    g_tankReport += r ? "picture matches\n" : std::string("picture differs: ") + r.message() + "\n";
  }
}

void OnEnd(STAGE_NO no, void*) {
  if (no != WATERTANK_STAGE) return;
  char line[160];
  std::snprintf(line, sizeof line, "%s water %s dust %s played %d of %d bubbles %s\n",
                g_coveredAndHidden ? "hidden while covered," : "drawn under the loading screen,",
                g_water ? "yes" : "no", g_dust ? "yes" : "no", g_lastPlayed,
                WaterTankSceneProc::GetPlayPictures(), g_bubblesSeen > 0 ? "rose" : "none");
  std::fprintf(stderr, "%s%s<end>\n", g_tankReport.c_str(), line);
  std::fflush(stderr);
  std::_Exit(0);
}

[[noreturn]] void RunTank(const std::vector<tools::DiscFile>& files, int pictures, int goldenAt) {
  testing_support::PowerOn(files, pictures);
  g_goldenAt = goldenAt;
  Tour::SelectList(kTankTour, 3);
  SetFrameHook(OnTankFrame, nullptr);
  StageManager::Instance()->SetEnterHook(OnEnterStage, nullptr);
  StageManager::Instance()->SetEndHook(OnEnd, nullptr);
  RunEngine();
  std::_Exit(1);
}

TEST(WaterTankDeathTest, ShowsItsWaterBubblesAndDustOnceTheLoadingScreenHasGone) {
#if defined(ENGINE_ASAN)
  // Shorter under the sanitizer: 10 pictures a stand-in, the tank's 20,
  // and no picture compared.
  EXPECT_EXIT(RunTank(tools::SampleDiscFiles(), 10, -1), ::testing::ExitedWithCode(0),
              "^hidden while covered, water yes dust yes played 20 of 20 bubbles rose\n<end>");
#else
  // 30 pictures a stand-in: the tank plays 60; by the 56th the first
  // bursts have reached the surface.
  EXPECT_EXIT(RunTank(tools::SampleDiscFiles(), 30, 56), ::testing::ExitedWithCode(0),
              "^picture matches\nhidden while covered, water yes dust yes played 60 of 60 bubbles rose\n<end>");
#endif
}

}  // namespace
