// The loading screen on the whole engine, as the water-tank stage makes it:
// it loads its picture file under a full fade, fades in over two frames,
// runs until the scene asks it to fade out, fades to its colour over 15
// frames and waits in its end step; the stand-in scene then ends it and
// leaves the stage.
#include "stage/union/process/loaddispproc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "system/core_engine_test.h"
#include "system/fadeinterface.h"

namespace {

std::string g_steps;
int g_lastStep = -1;
uint32_t g_lastFrame = 0;

LoadDispProc* Find() {
  Process* root = Process::GetRootProcess();
  for (Process* p = root != nullptr ? root->GetChild() : nullptr; p != nullptr; p = p->GetNextSibling()) {
    if (p->GetProcessName() != nullptr && std::string(p->GetProcessName()) == "LoadDispProc") {
      return static_cast<LoadDispProc*>(p);
    }
  }
  return nullptr;
}

// "step@+frames(alpha)" at every change: the frames since the last change
// and the screen fade's alpha.
void OnFrame(uint32_t frame, void*) {
  LoadDispProc* p = Find();
  const int step = p != nullptr ? p->GetStep() : -2;
  if (step == g_lastStep) return;
  char item[48];
  if (p == nullptr) {
    std::snprintf(item, sizeof item, "gone@+%u", frame - g_lastFrame);
  } else {
    std::snprintf(item, sizeof item, "%d@+%u(%u)", step, g_lastStep < 0 ? 0 : frame - g_lastFrame,
                  static_cast<unsigned>(GetFadeAlpha(p->GetFadeID())));
  }
  g_steps += std::string(item) + " ";
  g_lastStep = step;
  g_lastFrame = frame;
}

void OnEnd(STAGE_NO, void*) {
  std::fprintf(stderr, "%s<end>\n", g_steps.c_str());
  std::fflush(stderr);
  std::_Exit(0);
}

[[noreturn]] void RunWaterTank() {
  // Ten pictures: the picture file is in before the scene asks for the
  // fade-out (asked while the screen is still covered, the fade-out is
  // over at once).
  testing_support::PowerOn(tools::SampleDiscFiles(), 10);
  Stage::SetStageNo(WATERTANK_STAGE);
  SetFrameHook(OnFrame, nullptr);
  StageManager::Instance()->SetEndHook(OnEnd, nullptr);
  RunEngine();
  std::_Exit(1);
}

TEST(LoadDispProcDeathTest, StepsFromTheLoadToItsEnd) {
  // Steps: 0 load wait, 2 fade-in start, 3 fade-in, 4 main, 5 one-colour
  // fade-out, 9 end. The alpha in brackets is the screen fade's as the
  // step begins: covered, clear in main, covered again at the end.
  EXPECT_EXIT(RunWaterTank(), ::testing::ExitedWithCode(0),
              "^0@\\+0\\(255\\) 1@\\+[0-9]+\\(255\\) 2@\\+1\\(255\\) 3@\\+1\\(255\\) "
              "4@\\+[0-9]\\(0\\) 5@\\+[0-9]+\\(0\\) 9@\\+1[56]\\(255\\) <end>");
}

}  // namespace
