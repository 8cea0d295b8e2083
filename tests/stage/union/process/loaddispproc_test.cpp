// The loading screen on the whole engine, as the water-tank stage makes it:
// it loads its picture file under a full fade, fades in over two frames,
// runs until the scene asks it to fade out, fades to its colour over 15
// frames and waits in its end step; the stand-in scene then ends it and
// leaves the stage. Then the animation's worked values: the light's alpha
// over its sweep and the caption's two parts across the fade zone.
#include "stage/union/process/loaddispproc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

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

TEST(LoadDispProcTest, TheLightBrightensThenDimsSlowly) {
  const std::pair<int32_t, unsigned> cases[] = {
      {0, 0}, {1, 4}, {15, 63}, {30, 127}, {31, 126}, {59, 91}, {60, 0}, {-1, 91},
  };
  for (const auto& [frame, alpha] : cases) EXPECT_EQ(LoadDispProc::LightAlpha(frame), alpha) << "frame " << frame;
}

TEST(LoadDispProcTest, TheCaptionFadesAcrossTheZoneAndIsCutAtItsEdges) {
  // Cut at 100, zone from 300 (opaque) to 500 (clear); the caption scrolls
  // from 500 toward -100, x = 500 - 600 r.
  struct Case {
    const char* what;
    float r, u0, u1, p4, p5;
    LoadDispProc::CaptionPart plain, fading;
  };
  using P = LoadDispProc::CaptionPart;
  const P off{false, 0, 0, 0, 0, 0};
  const Case cases[] = {
      {"at the start: nothing left of p5 yet", 0.0f, 10, 110, 300, 500, off, {true, 500, 10, 10, 0, 0}},
      {"inside the zone, cut at p5", 0.125f, 10, 110, 300, 500, off, {true, 425, 10, 85, 48, 0}},
      {"wholly inside the zone", 0.25f, 10, 110, 300, 500, off, {true, 350, 10, 110, 96, 32}},
      {"straddling p4", 0.375f, 10, 110, 300, 500, {true, 275, 10, 35, 128, 128}, {true, 300, 35, 110, 128, 80}},
      {"straddling p4 and past p5", 0.375f, 10, 310, 300, 500, {true, 275, 10, 35, 128, 128},
       {true, 300, 35, 235, 128, 0}},
      {"left of the zone", 0.625f, 10, 110, 300, 500, {true, 125, 10, 110, 128, 128}, off},
      {"cut at p3", 0.75f, 10, 110, 300, 500, {true, 100, 60, 110, 128, 128}, off},
      {"wholly past p3: hidden, never reversed", 1.0f, 10, 110, 300, 500, {false, 100, 210, 110, 128, 128}, off},
      {"a bad table, no zone and no width: clear, no division", 0.0f, 10, 10, 500, 500, off,
       {true, 500, 10, 10, 0, 0}},
  };
  for (const Case& c : cases) {
    const LoadDispProc::CaptionLayout l = LoadDispProc::LayCaption(c.r, c.u0, c.u1, 100, c.p4, c.p5, -100);
    const std::pair<const P*, const P*> parts[] = {{&l.plain, &c.plain}, {&l.fading, &c.fading}};
    for (const auto& [got, want] : parts) {
      const char* which = got == &l.plain ? "plain" : "fading";
      ASSERT_EQ(got->bEnable, want->bEnable) << c.what << ", " << which;
      if (!want->bEnable) continue;
      EXPECT_NEAR(got->x, want->x, 1e-3f) << c.what << ", " << which;
      EXPECT_NEAR(got->u0, want->u0, 1e-3f) << c.what << ", " << which;
      EXPECT_NEAR(got->u1, want->u1, 1e-3f) << c.what << ", " << which;
      if (got == &l.fading) {
        EXPECT_EQ(got->byLeftAlpha, want->byLeftAlpha) << c.what;
        EXPECT_EQ(got->byRightAlpha, want->byRightAlpha) << c.what;
      }
    }
  }
}

}  // namespace
