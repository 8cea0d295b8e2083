// The stand-in scenes' 2D screens on the whole engine: the shared-data
// load's name plate fades in by its scene over its bar; the character select
// runs the name entry, whose decided name reaches the game state and the
// ranking's name under the trophy, with the player's tag fading in and
// asked out once the entry is done; with idle pads the entry leaves after
// the stand-in's usual count and the name stays as it was. A name plate's scene
// opens with a cross fade from the picture the scene before left.
#include "stage/union/process/standin2dproc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/pads/pads.h"
#include "stage/union/classes/textmsfbuilder.h"
#include "stage/union/process/keyboardproc.h"
#include "stage/union/process/nameentryproc.h"
#include "stage/union/process/obj2dproc.h"
#include "stage/union/process/scenesf2proc.h"
#include "system/core_engine_test.h"
#include "system/multisurfaceframe.h"
#include "system/crossfade.h"
#include "system/fadeinterface.h"
#include "system_davi/gamework.h"
#include "system_davi/primsurfaceframeex.h"

namespace {

const STAGE_NO kTour[] = {UNIONCHUNKLOAD_STAGE, CHARACTORSELECT_STAGE, TNMRANK_STAGE, EXITAPP_STAGE};

STAGE_NO g_2dRunning = EXITAPP_STAGE;
std::string g_2dReport;
bool g_type = false;
int g_idleFrame = -1;  // the frame the entry first waited for keys
int g_frame = 0;
int g_plateEnded = -1;  // the frame the plate's scene ended
bool g_tagIn = false, g_tagOut = false;

StandIn2DProc* FindScreen(Process* p) {
  for (; p != nullptr; p = p->GetNextSibling()) {
    if (p->GetProcessName() != nullptr && std::string(p->GetProcessName()) == "StandIn2DProc") {
      return static_cast<StandIn2DProc*>(p);
    }
    if (StandIn2DProc* s = FindScreen(p->GetChild())) return s;
  }
  return nullptr;
}

void OnEnter(STAGE_NO no, void*) {
  if (g_2dRunning == CHARACTORSELECT_STAGE) {
    g_2dReport += std::string("name ") + GameWork::Instance()->m_homeCache.m_szPlayerName + "\n";
  }
  g_2dRunning = no;
}

void On2dFrame(uint32_t, void*) {
  ++g_frame;
  platform::PadInputs in;
  StandIn2DProc* s = FindScreen(Process::GetRootProcess());
  if (s != nullptr && s->GetKind() == StandIn2DProc::NAME_PLATE && s->GetPlateFade() != nullptr) {
    // Two pictures after its scene ended the bar has taken the caption's alpha.
    if (g_plateEnded < 0 && s->GetPlateFade()->IsEndPlay()) g_plateEnded = g_frame;
    if (g_plateEnded >= 0 && g_frame == g_plateEnded + 2) {
      const SceneSF2Proc* fade = s->GetPlateFade();
      MultiSurfaceFrame* line = s->GetPlateLine(0)->GetMSF();
      g_2dReport += "plate " + std::string(s->GetPlateLine(0)->GetString()) + " objects " +
                    std::to_string(fade->GetNumObject()) + " alpha " +
                    std::to_string(line->GetObjectInfo(0)->m_nAlpha) + " " +
                    std::to_string(line->GetObjectInfo(line->GetNumObject() - 1)->m_nAlpha) + " bar " +
                    std::to_string(s->GetPlateBar()->GetObject(0)->m_nAlpha) + "\n";
    }
  }
  if (s != nullptr && s->GetPlayerTag() != nullptr) {
    const Obj2dProc* tag = s->GetPlayerTag();
    if (!g_tagIn && tag->m_bReady != 0 && tag->GetSF() != nullptr && tag->GetSF()->m_color.a == 128) {
      g_tagIn = true;
      g_2dReport += "tag in\n";
    }
    if (!g_tagOut && (tag->GetStep() == Obj2dProc::FADEOUT || tag->GetStep() == Obj2dProc::END)) {
      g_tagOut = true;
      g_2dReport += "tag out\n";
    }
  }
  if (g_2dRunning == CHARACTORSELECT_STAGE && s != nullptr && s->GetNameEntry() != nullptr) {
    NameEntryProc* ne = s->GetNameEntry();
    if (g_idleFrame < 0 && ne->GetStep() == NAMEENTM_IDLE && ne->GetKeyboard()->GetStep() == KEYBOARD_IDLE) {
      g_idleFrame = g_frame;
    }
    // Right, circle (a "B"), start (to END), circle (decided), a frame
    // pressed and a frame released each.
    const int k = g_idleFrame < 0 ? -1 : g_frame - g_idleFrame;
    if (g_type && k >= 0) {
      const uint32_t keys[] = {platform::kPadRight, platform::kPadCircle, platform::kPadStart, platform::kPadCircle};
      if (k % 2 == 0 && k / 2 < 4) in.buttons = keys[k / 2];
    }
    if (!s->IsHolding() && g_idleFrame >= 0 && g_2dReport.find("let go") == std::string::npos) {
      g_2dReport += "let go after " + std::to_string(g_frame - g_idleFrame) + "\n";
    }
  }
  platform::Pads::Instance().SetInputs(0, 0, in);
  if (g_2dRunning == TNMRANK_STAGE && s != nullptr && s->GetName() != nullptr) {
    g_2dReport += std::string("ranking ") + (s->GetTrophy() != nullptr ? "trophy " : "no trophy ") +
                s->GetName()->GetString() + "\n";
    StageManager::Instance()->RequestExit();
  }
}

// Plays `tour` from power-on with the hooks given, then says `report` on
// stderr and exits.
[[noreturn]] void PlayTour(const STAGE_NO* tour, FrameHook onFrame, StageManager::StageHook onEnter,
                           const std::string& report) {
  testing_support::PowerOn(tools::SampleDiscFiles(), 30);
  Tour::SelectList(tour, 4);
  SetFrameHook(onFrame, nullptr);
  StageManager::Instance()->SetEnterHook(onEnter, nullptr);
  RunEngine();
  std::fprintf(stderr, "%s<end>\n", report.c_str());
  std::fflush(stderr);
  std::_Exit(0);
}

[[noreturn]] void RunTour(bool type) {
  g_type = type;
  PlayTour(kTour, On2dFrame, OnEnter, g_2dReport);
}

TEST(StandIn2DDeathTest, TheNameTypedInTheCharacterSelectShowsUnderTheTrophy) {
  EXPECT_EXIT(RunTour(true), ::testing::ExitedWithCode(0),
              "plate LOADING objects 7 alpha 128 128 bar 128\ntag in\nlet go after [0-9]+\ntag out\nname B\n"
              "ranking trophy B\n<end>");
}

TEST(StandIn2DDeathTest, WithIdlePadsTheEntryLeavesAfterTheUsualCountAndKeepsTheName) {
  // The entry waits 30 pictures; the scene leaves with it still shown.
  EXPECT_EXIT(RunTour(false), ::testing::ExitedWithCode(0),
              "plate LOADING objects 7 alpha 128 128 bar 128\ntag in\nlet go after 3[01]\ntag out\nname player\n"
              "ranking trophy player\n<end>");
}

// The cross fades of the name plates' scenes along a tour: per stage, the
// alphas the cross fade showed picture by picture, and how many bytes of
// the picture it stored are bright (text, not the black clear colour).
const STAGE_NO kPlateTour[] = {UNIONCHUNKLOAD_STAGE, TITLE_STAGE, ITEMGET_STAGE, EXITAPP_STAGE};
STAGE_NO g_fadeStage = EXITAPP_STAGE;
std::string g_fadeReport;
int g_fadePictures = 0;

void OnFadeEnter(STAGE_NO no, void*) {
  g_fadeStage = no;
  g_fadePictures = 0;
  g_fadeReport += "\nstage ";
  g_fadeReport += std::to_string(no);
  g_fadeReport += ':';
}

void OnFadeFrame(uint32_t, void*) {
  ++g_fadePictures;
  for (unsigned int i = 0; i < GetMaxNumFade(); ++i) {
    const FADEINFO* f = GetFadeInfo(static_cast<int>(i));
    if (f == nullptr || (f->m_nStatus & FADEINFO::kUse) == 0 || f->m_nFadeType != FADETYPE_CROSS) continue;
    const auto* cf = static_cast<const CrossFade*>(f->m_lpObject);
    if (g_fadeReport.back() == ':') {
      int bright = 0;
      for (uint32_t k = 0; k < cf->GetImageBufSize(); ++k) bright += cf->GetImageBuf()[k] > 160 ? 1 : 0;
      g_fadeReport += std::string(cf->IsStored() ? " stored" : " not stored") + (bright > 200 ? " bright" : " dark");
    }
    g_fadeReport += ' ';
    g_fadeReport += std::to_string(f->m_nAlpha);
  }
  if (g_fadeStage == ITEMGET_STAGE && g_fadePictures == 20) StageManager::Instance()->RequestExit();
}

[[noreturn]] void RunPlateTour() {
  g_fadeReport.clear();
  PlayTour(kPlateTour, OnFadeFrame, OnFadeEnter, g_fadeReport);
}

TEST(StandIn2DDeathTest, APlatesSceneCrossFadesFromThePictureTheSceneBeforeLeft) {
  // Each plate's scene stores the picture on the screen as it starts and
  // fades it out over 16 pictures, 128 (whole) to 0 by 8, then keeps 0.
  // The title follows the loading scene in another screen mode, which
  // cleared the screen: it fades from black. The item screen follows the
  // title in the same mode: it fades from the title's plate.
  std::string fade;
  for (int a = 128; a >= 0; a -= 8) {
    fade += ' ';
    fade += std::to_string(a);
  }
  const std::string rest = "( 0)*";
  EXPECT_EXIT(RunPlateTour(), ::testing::ExitedWithCode(0),
              std::string("\nstage 11: stored dark") + fade + rest + "\nstage 8: stored dark" + fade + rest +
                  "\nstage 13: stored bright" + fade + rest + "<end>");
}

}  // namespace
