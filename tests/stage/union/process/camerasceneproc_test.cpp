// The camera scenes of the scenes that draw nothing in 3D yet, on the whole
// engine from the sample disc: the game menu's camera pans (looping), the
// home's plain camera and bank camera turn (the bank camera rolling), and
// the character select's camera operator plays its path once and then
// settles back through its animated move where it began (within the
// operator's idle step: a channel a few millionths off stays put).
#include "stage/union/process/camerasceneproc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "lib/commonchunk.h"
#include "stage/stage/tour.h"
#include "system/bankcamera.h"
#include "system/cameraex.h"
#include "system/core_engine_test.h"

namespace {

// What was seen of a stage's camera scene.
struct Seen {
  int tracks = 0, playing = 0;
  float travelled = 0.0f;  // summed distance the first camera moved
  float maxBank = 0.0f;    // largest |bank| of a bank camera
  bool settled = false;
  POINT3D last, end;
  bool any = false;
};
Seen g_seen[EXITAPP_STAGE];
STAGE_NO g_running = EXITAPP_STAGE;

CameraSceneProc* Find() {
  Process* root = Process::GetRootProcess();
  for (Process* s = root != nullptr ? root->GetChild() : nullptr; s != nullptr; s = s->GetNextSibling()) {
    for (Process* p = s->GetChild(); p != nullptr; p = p->GetNextSibling()) {
      if (p->GetProcessName() != nullptr && std::string(p->GetProcessName()) == "CameraSceneProc") {
        return static_cast<CameraSceneProc*>(p);
      }
    }
  }
  return nullptr;
}

void OnEnter(STAGE_NO no, void*) { g_running = no; }

void OnFrame(uint32_t, void*) {
  if (g_running >= EXITAPP_STAGE) return;
  CameraSceneProc* scene = Find();
  if (scene == nullptr || !scene->IsReady()) return;
  Seen& s = g_seen[g_running];
  s.tracks = scene->GetTrackNum();
  s.playing = 0;
  for (int i = 0; i < s.tracks; ++i) s.playing += scene->IsPlaying(i) ? 1 : 0;
  const CameraEx* cam = scene->GetOwnCamera(0);
  if (cam == nullptr) return;
  if (s.any) s.travelled += std::hypot(cam->t.x - s.last.x, cam->t.y - s.last.y, cam->t.z - s.last.z);
  s.last = cam->t;
  s.any = true;
  for (int i = 0; i < 2; ++i) {
    if (const auto* bank = dynamic_cast<const BankCamera*>(scene->GetOwnCamera(i))) {
      s.maxBank = std::fmax(s.maxBank, std::fabs(bank->m_fBank));
    }
  }
  if (!s.settled && s.tracks > 0 && scene->IsEnded(0)) {
    s.settled = true;
    s.end = cam->t;
  }
}

void OnEnd(STAGE_NO no, void*) {
  if (no != HOME_STAGE) return;
  for (STAGE_NO st : {CHARACTORSELECT_STAGE, GAMEMENU_STAGE, HOME_STAGE}) {
    const Seen& s = g_seen[st];
    std::fprintf(stderr, "%d: tracks %d playing %d moved %s", static_cast<int>(st), s.tracks, s.playing,
                 s.travelled > 1.0f ? "yes" : "no");
    if (st == HOME_STAGE) std::fprintf(stderr, " rolled %s", s.maxBank > 0.05f ? "yes" : "no");
    if (st == CHARACTORSELECT_STAGE) {
      std::fprintf(stderr, " settled %s at (%.1f, %.1f, %.1f)", s.settled ? "yes" : "no", s.end.x, s.end.y,
                   s.end.z);
    }
    std::fprintf(stderr, "\n");
  }
  std::fprintf(stderr, "<end>\n");
  std::fflush(stderr);
  std::_Exit(0);
}

[[noreturn]] void RunScenes() {
  // Long enough for the character select's path (8 keys at 0.1 a picture)
  // and its settling move.
  testing_support::PowerOn(tools::SampleDiscFiles(), 120);
  static STAGE_NO tour[] = {UNIONCHUNKLOAD_STAGE, CHARACTORSELECT_STAGE, GAMEMENU_STAGE, HOME_STAGE, TITLE_STAGE,
                            EXITAPP_STAGE};
  Tour::SelectList(tour, 6);
  SetFrameHook(OnFrame, nullptr);
  StageManager::Instance()->SetEnterHook(OnEnter, nullptr);
  StageManager::Instance()->SetEndHook(OnEnd, nullptr);
  RunEngine();
  std::_Exit(2);
}

TEST(CameraSceneProcDeathTest, TheSceneCamerasPlayTheirPathsFromTheSampleDisc) {
  char expect[400];
  std::snprintf(expect, sizeof expect,
                "%d: tracks 1 playing 1 moved yes settled yes at \\(-?0.0, 10.0, 40.0\\)\n"
                "%d: tracks 1 playing 1 moved yes\n"
                "%d: tracks 2 playing 2 moved yes rolled yes\n<end>",
                static_cast<int>(CHARACTORSELECT_STAGE), static_cast<int>(GAMEMENU_STAGE),
                static_cast<int>(HOME_STAGE));
  EXPECT_EXIT(RunScenes(), ::testing::ExitedWithCode(0), expect);
}

}  // namespace
