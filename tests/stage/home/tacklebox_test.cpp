// The home stand-in's tackle box on the whole engine, from the sample disc:
// select opens it over the home, the preview shows the current lure on its
// rig (the golden picture), the menu steps rig and rod, the rod's step runs
// the rod loader's six-frame swap, and OK makes the choice the current and
// the saved tackle, after which the scene goes on.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "golden.h"
#include "lib/commonchunk.h"
#include "platform/gs/gs.h"
#include "platform/pads/pads.h"
#include "stage/home/tackleboxproc.h"
#include "stage/stage/standinsceneproc.h"
#include "stage/stage/tour.h"
#include "stage/union/classes/line.h"
#include "stage/union/human/process/rodreelcreatorproc.h"
#include "stage/union/human/process/rodreelproc.h"
#include "stage/union/process/lureoperatorproc.h"
#include "system/core_engine_test.h"
#include "system/meshframe.h"
#include "system_davi/gamework.h"

namespace {

TackleBoxProc* FindBox(Process* p) {
  for (; p != nullptr; p = p->GetNextSibling()) {
    if (auto* b = dynamic_cast<TackleBoxProc*>(p)) return b;
    if (TackleBoxProc* b = FindBox(p->GetChild())) return b;
  }
  return nullptr;
}

struct BoxRun {
  int shown = 0;         // the picture the preview first showed the lure
  int keysFrom = 0;      // the first key of the script goes in then
  int swapAsked = 0;     // the rod's swap was asked for
  int swapWaited = 0;    // the loader left its wait
  bool lines = false;    // the preview's three Texas lines were on
  float turned = 0.0f;   // the preview lure's yaw at the golden picture
  std::string report;
};
BoxRun g_box;
int g_boxPicture = 0;

// After the preview has shown for a while: down to the rig (Texas to the
// next owned: unweighted), down to the rod (spinning 2 to bait-casting
// 8), then OK once the swap is done.
constexpr int kGoldenAfter = 40;
const uint16_t kBoxScript[] = {platform::kPadDown, platform::kPadRight, platform::kPadDown, platform::kPadRight};

void OnBoxFrame(uint32_t, void*) {
  ++g_boxPicture;
  platform::PadInputs in;
  TackleBoxProc* box = FindBox(Process::GetRootProcess());
  if (box == nullptr) {
    platform::Pads::Instance().SetInputs(0, 0, in);
    return;
  }
  // Pressed on every other picture until it opens (the loading screen
  // goes first).
  if (box->GetClosings() == 0 && box->GetStep() == TackleBoxProc::CLOSED && g_boxPicture % 2 == 0) {
    in.buttons = TackleBoxProc::kOpenButton;
  }
  LureOperatorProc* lure = box->GetLure();
  MeshFrame* f = lure != nullptr ? lure->GetLureMeshFrame(true) : nullptr;
  if (g_box.shown == 0 && f != nullptr && f->IsEnabled()) {
    g_box.shown = g_boxPicture;
    g_box.keysFrom = g_boxPicture + kGoldenAfter + 2;
  }
  if (g_box.shown != 0 && g_boxPicture == g_box.shown + kGoldenAfter) {
    const ::testing::AssertionResult r =
        golden::MatchesPicture(platform::gs::TheGs().Display(), "stage/tackle_box_preview.png");
    g_box.report += std::string("stage/tackle_box_preview.png ") + (r ? "matches\n" : std::string("differs: ") + r.message() + "\n");
    Line* ls[4] = {lure->m_smpSelectLureLine1, lure->m_smpSelectLureLine2, lure->m_smpSelectLureLine3,
                   lure->m_smpSelectLureLine4};
    g_box.lines = ls[0]->IsEnabled() && ls[1]->IsEnabled() && ls[2]->IsEnabled() && !ls[3]->IsEnabled();
    g_box.turned = f->r.y;
  }
  const RodReelCreatorProc* rod = box->GetRodReel();
  if (rod != nullptr && rod->m_bChangeRod && g_box.swapAsked == 0) g_box.swapAsked = g_boxPicture;
  if (rod != nullptr && g_box.swapAsked != 0 && g_box.swapWaited == 0 && rod->m_nStep >= 8) g_box.swapWaited = g_boxPicture;
  // One key every four pictures, each held for one.
  const int k = g_box.keysFrom != 0 ? g_boxPicture - g_box.keysFrom : -1;
  const int nKeys = static_cast<int>(sizeof kBoxScript / sizeof kBoxScript[0]);
  if (k >= 0 && k % 4 == 0 && k / 4 < nKeys) in.buttons = kBoxScript[k / 4];
  // OK once the rod loader is back at rest after its swap.
  if (k >= 4 * nKeys && rod != nullptr && rod->m_nStep == 6 && !rod->m_bChangeRod && box->GetClosings() == 0 &&
      g_boxPicture % 2 == 0) {
    in.buttons = platform::kPadCircle;
  }
  platform::Pads::Instance().SetInputs(0, 0, in);
}

void OnBoxEnd(STAGE_NO no, void*) {
  if (no != HOME_STAGE) return;
  const GameWork* gw = GameWork::Instance();
  const NowTackle& now = gw->m_anowtackle[PLAYER_1];
  const NowTackle& saved = gw->m_nowtackleSave;
  char line[300];
  std::snprintf(line, sizeof line,
                "Texas lines %d turned %d swap waited %d now %d %d %d %d saved %d %d %d %d\n<end>\n", g_box.lines,
                g_box.turned != 0.0f, g_box.swapWaited - g_box.swapAsked, now.m_nLure, now.m_nRig, now.m_nRod,
                now.m_nReel, saved.m_nLure, saved.m_nRig, saved.m_nRod, saved.m_nReel);
  std::fprintf(stderr, "%s%s", g_box.report.c_str(), line);
  std::fflush(stderr);
  std::_Exit(0);
}

[[noreturn]] void RunBox() {
  testing_support::PowerOn(tools::SampleDiscFiles(), 2);
  static std::vector<std::string> commonNames;
  static std::vector<CHUNKLABEL> commonLabels;
  if (!tools::LoadSharedCommonChunk(commonNames, commonLabels)) std::_Exit(1);
  GameWork* gw = GameWork::Instance();
  gw->m_bUseMyTackle = 1;
  TackleBoxTable& box = gw->m_tackleboxCache;
  box.SetLureNum(LK_CRAW_N, 3);
  box.SetRigNum(RK_TEXAS_RIG, 2);
  box.m_aRod[ROD_BAITCASTING_TAPER_R].m_bHaven = 1;
  box.m_aReel[REEL_BAITCASTING_12LB].m_bHaven = 1;
  box.CountTackle();
  NowTackle* now = gw->GetNowTackle(PLAYER_1);
  now->m_nLure = LK_CRAW_N;
  now->m_nRig = RK_TEXAS_RIG;
  static STAGE_NO tour[] = {HOME_STAGE, TITLE_STAGE, EXITAPP_STAGE};
  Tour::SelectList(tour, 3);
  // Long enough for the box to open before the scene would leave.
  StandInSceneProc::SetPictures(100);
  Stage::SetStageNo(HOME_STAGE);
  SetFrameHook(OnBoxFrame, nullptr);
  StageManager::Instance()->SetEndHook(OnBoxEnd, nullptr);
  RunEngine();
  std::_Exit(2);
}

TEST(TackleBoxDeathTest, PreviewsTheTackleSwapsTheRodAndTakesTheChoice) {
  EXPECT_EXIT(RunBox(), ::testing::ExitedWithCode(0),
              "stage/tackle_box_preview.png matches\n"
              "Texas lines 1 turned 1 swap waited 6 now 44 0 8 7 saved 44 0 8 7\n<end>");
}

}  // namespace
