// The loading screen on the whole engine, as the water-tank stage makes it:
// it loads its picture file under a full fade, fades in over two frames,
// runs until the scene asks it to fade out, fades to its colour over 15
// frames and waits in its end step; the tank's scene then ends it and
// shows the tank. Then the animation's worked values: the light's alpha
// over its sweep and the caption's two parts across the fade zone; a
// golden picture of the screen with the ripples bending its picture; and
// a loading screen given a scene camera drawing on that camera.
#include "stage/union/process/loaddispproc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "golden.h"
#include "stage/union/classes/vertexcolorsurfaceframe.h"
#include "platform/gs/gs.h"
#include "system/core_engine_test.h"
#include "system/fadeinterface.h"
#include "system/multisurfaceframe.h"
#include "system/texture.h"
#include "system/textureimage.h"
#include "system/viewport.h"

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
  if (step == g_lastStep || (p == nullptr && g_lastStep < 0)) return;  // none yet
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

void OnEnd(STAGE_NO no, void*) {
  if (no != WATERTANK_STAGE) return;
  std::fprintf(stderr, "%s<end>\n", g_steps.c_str());
  std::fflush(stderr);
  std::_Exit(0);
}

// The shared data first (the loading screen's sprites), then the water tank.
const STAGE_NO kLoadTour[] = {UNIONCHUNKLOAD_STAGE, WATERTANK_STAGE, EXITAPP_STAGE};

[[noreturn]] void RunWaterTank() {
  // Ten pictures: the picture file is in before the scene asks for the
  // fade-out (asked while the screen is still covered, the fade-out is
  // over at once).
  testing_support::PowerOn(tools::SampleDiscFiles(), 10);
  Tour::SelectList(kLoadTour, 3);
  SetFrameHook(OnFrame, nullptr);
  StageManager::Instance()->SetEndHook(OnEnd, nullptr);
  RunEngine();
  std::_Exit(1);
}

TEST(LoadDispProcDeathTest, StepsFromTheLoadToItsEnd) {
  // Steps: 0 load wait, 2 fade-in start, 3 fade-in, 4 main, 5 one-colour
  // fade-out, 9 end, then gone the picture after while the tank plays on.
  // The alpha in brackets is the screen fade's as the step begins:
  // covered, clear in main, covered again at the end.
  EXPECT_EXIT(RunWaterTank(), ::testing::ExitedWithCode(0),
              "^0@\\+0\\(255\\) 1@\\+[0-9]+\\(255\\) 2@\\+1\\(255\\) 3@\\+1\\(255\\) "
              "4@\\+[0-9]\\(0\\) 5@\\+[0-9]+\\(0\\) 9@\\+1[56]\\(255\\) gone@\\+1 <end>");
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


// ---- the picture, on the whole engine after the shared data is in ----

constexpr int kGoldenMainFrame = 85;  // frames into its main step: five drops have fallen

// The stage running now (the stage number already names the next one in
// the picture in which a stage is left).
STAGE_NO g_running = EXITAPP_STAGE;
void OnEnterStage(STAGE_NO no, void*) { g_running = no; }

std::string g_report;

// Runs the shared-data stage and the water tank with `pictures` a scene,
// calling `hook` every frame; the run's report goes to stderr at its end.
[[noreturn]] void RunOnTheLoadTour(FrameHook hook, int pictures) {
  testing_support::PowerOn(tools::SampleDiscFiles(), pictures);
  Tour::SelectList(kLoadTour, 3);
  SetFrameHook(hook, nullptr);
  StageManager::Instance()->SetEnterHook(OnEnterStage, nullptr);
  RunEngine();
  std::fprintf(stderr, "%s<end>\n", g_report.c_str());
  std::fflush(stderr);
  std::_Exit(0);
}


int g_mainFrames = 0;
LoadDispProc* g_supplied = nullptr;
Camera* g_suppliedCamera = nullptr;

void OnLoadFrame(uint32_t, void*) {
  if (g_running != WATERTANK_STAGE) return;
  LoadDispProc* p = Find();
  if (p == nullptr || p->GetStep() != LoadDispProc::MAIN) return;
  ++g_mainFrames;
  if (g_mainFrames == kGoldenMainFrame) {
    // Every part built, each on the scene camera in use.
    Camera* cam = p->GetCamera();
    const bool parts = p->GetWaterMesh() != nullptr && p->GetSpriteFrame() != nullptr &&
                       p->GetCaptionPlain() != nullptr && p->GetCaptionFading() != nullptr;
    g_report += parts ? "built\n" : "parts missing\n";
    g_report += p->GetSpriteFrame() != nullptr && p->GetSpriteFrame()->QueryCamera(cam) ? "sprites on its camera\n"
                                                                                          : "sprites elsewhere\n";
    const ::testing::AssertionResult r =
        golden::MatchesPicture(platform::gs::TheGs().Display(), "2d/loading_screen.png");
    g_report += r ? "picture matches\n" : std::string("picture differs: ") + r.message() + "\n";
    StageManager::Instance()->RequestExit();
  }
}


TEST(LoadDispProcDeathTest, ShowsItsPictureUnderTheRipples) {
  // The golden: the first loading picture after power-on (the dawn lake),
  // bent by the rings of the drops of 85 frames, with the bar, the dot, the light, the
  // reel and the caption.
  EXPECT_EXIT(RunOnTheLoadTour(OnLoadFrame, 200), ::testing::ExitedWithCode(0),
              "^built\nsprites on its camera\npicture matches\n<end>");
}

void OnSuppliedFrame(uint32_t, void*) {
  if (g_running != WATERTANK_STAGE) return;
  if (g_supplied == nullptr) {
    // A second loading screen over the first, given a scene camera of the
    // caller's own.
    static ViewPort* vp = nullptr;
    static ClipRegion* cr = nullptr;
    vp = ViewPort::Create(320, 224, 0, 0, 639, 447);
    cr = ClipRegion::Create(-1.0f);
    g_suppliedCamera = Camera::CreateHandle(POINT3D(0, 0, 1), POINT3D(0, 0, 0), POINT3D(0, 1, 0), vp, cr);
    g_supplied = LoadDispProc::CreateLoadDispProc(0, 0, 0, LoadDispProc::ALPHA_FADE, nullptr, g_suppliedCamera);
    return;
  }
  if (g_supplied->GetStep() != LoadDispProc::MAIN) return;
  MultiSurfaceFrame* msf = g_supplied->GetSpriteFrame();
  const bool onIt = msf != nullptr && msf->QueryCamera(g_suppliedCamera) &&
                    g_supplied->GetCaptionPlain()->QueryCamera(g_suppliedCamera) &&
                    g_supplied->GetCaptionFading()->QueryCamera(g_suppliedCamera);
  g_report += onIt ? "sprites on the given camera\n" : "sprites not on the given camera\n";
  g_report += g_supplied->GetCamera() == g_suppliedCamera ? "the given camera in use\n" : "another camera\n";
  StageManager::Instance()->RequestExit();
}


TEST(LoadDispProcDeathTest, GivenASceneCameraItDrawsItsSpritesOnThatCamera) {
  EXPECT_EXIT(RunOnTheLoadTour(OnSuppliedFrame, 90), ::testing::ExitedWithCode(0),
              "^sprites on the given camera\nthe given camera in use\n<end>");
}

// Six loading screens after power-on: the water tank's own, then five made
// one after another once the one before shows its picture.
std::vector<LoadDispProc*> g_screens;

void OnSixFrame(uint32_t, void*) {
  if (g_running != WATERTANK_STAGE) return;
  if (g_screens.empty()) g_screens.push_back(Find());
  LoadDispProc* last = g_screens.back();
  if (last == nullptr || last->GetPictureTexture() == nullptr) return;
  g_report += last->GetPictureTexture()->GetTextureImage(0)->GetHeader()->m_szFileName;
  g_report += " ";
  if (g_screens.size() == 6) {
    StageManager::Instance()->RequestExit();
    return;
  }
  last->SetFadeOut();
  last->SetEndProc();
  g_screens.push_back(LoadDispProc::CreateLoadDispProc(0, 0, 0, LoadDispProc::ALPHA_FADE, nullptr, nullptr));
}


TEST(LoadDispProcDeathTest, SixScreensShowTheFivePicturesInTurn) {
  EXPECT_EXIT(RunOnTheLoadTour(OnSixFrame, 200), ::testing::ExitedWithCode(0), "nld001 nld002 nld003 nld004 nld005 nld001 <end>");
}

}  // namespace
