// The debug stage select's frame: the selection by repeat pulses with its
// stops and L1 jumps, the window that follows a row a frame, the choice on
// circle or cross (first press only) with the debug defaults, and the
// scroll bar's knob.
#include "stage/debugselect/debugselectproc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "stage/stage/stage.h"
#include "system/conid.h"
#include "system/controllerinterface.h"
#include "system/core.h"
#include "system/stagemanager.h"
#include "system_davi/controllerex.h"
#include "system_davi/gamework.h"

namespace {

// Bit masks in the pad's button word; they combine with |, so kL1 | kDown is both at once.
constexpr uint32_t kUp = 0x1000, kDown = 0x4000, kL1 = 0x4, kCircle = 0x20, kCross = 0x40;

// One frame's button words: press is what is held, trigger what went down this frame, repeat the
// pulses that move the selection. Fields left out are 0, so {} is an idle pad.
struct Pad {
  uint32_t press = 0, trigger = 0, repeat = 0;
};

// One frame of the select with the pad as given; Entry's result.
bool Frame(DebugSelectProc* p, Pad pad) {
  ControllerEx* c = GetController(CONID_PLAYER1);
  c->m_nPressButton = pad.press;
  c->m_nTriggerButton = pad.trigger;
  c->m_nRepeatButton = pad.repeat;
  const bool r = p->Entry();
  // The controller outlives the call, so its words are cleared here or this frame's buttons would
  // still be set for the next test.
  c->m_nPressButton = c->m_nTriggerButton = c->m_nRepeatButton = 0;
  return r;
}

class DebugSelectTest : public ::testing::Test {
 protected:
  void SetUp() override { StageManager::Instance()->Reset(); }
  // The stage number is static and each frame of the select overwrites it, so it is put back for
  // whatever test runs next.
  void TearDown() override {
    StageManager::Instance()->Reset();
    Stage::SetStageNo(UNIONCHUNKLOAD_STAGE);
  }
};

TEST_F(DebugSelectTest, SelectionStopsAndJumpsAndTheWindowFollows) {
  struct Step {
    Pad pad;
    // Expected after the step's frame. The window shows rows scroll to scroll + 4 and moves at
    // most one row a frame: stage 5 with scroll 0 is one row below it, so scroll becomes 1.
    int stage, scroll;
  };
  struct Case {
    const char* what;
    int startStage, startScroll;
    std::vector<Step> steps;
  } cases[] = {
      {"down moves one a pulse; the window starts to follow at the sixth row",
       0, 0, {{{kDown, kDown, kDown}, 1, 0}, {{kDown, 0, 0}, 1, 0}, {{kDown, 0, kDown}, 2, 0},
              {{0, 0, kDown}, 3, 0}, {{0, 0, kDown}, 4, 0}, {{0, 0, kDown}, 5, 1}}},
      {"down stops at 17", 16, 12, {{{0, 0, kDown}, 17, 13}, {{0, 0, kDown}, 17, 13}}},
      {"up stops at 0", 1, 0, {{{0, 0, kUp}, 0, 0}, {{0, 0, kUp}, 0, 0}}},
      {"down with L1 jumps to 17; the window catches up a row a frame", 2, 0,
       {{{kL1 | kDown, 0, kDown}, 17, 1}, {{kL1, 0, 0}, 17, 2}, {{0, 0, 0}, 17, 3}}},
      {"up with L1 jumps to 0", 15, 12, {{{kL1 | kUp, 0, kUp}, 0, 11}, {{0, 0, 0}, 0, 10}}},
      {"up at 0 with L1 stays", 0, 0, {{{kL1 | kUp, 0, kUp}, 0, 0}}},
      {"both pulses in one frame: down first, then up", 5, 3, {{{0, 0, kUp | kDown}, 5, 3}}},
      {"both at 17: down stays, up falls", 17, 13, {{{0, 0, kUp | kDown}, 16, 13}}},
  };
  for (const Case& c : cases) {
    // A fresh select for each case, placed directly at its start; the steps then run on the same
    // object, so each one builds on the result before it.
    DebugSelectProc p;
    p.m_nStageNo = c.startStage;
    p.m_nScroll = c.startScroll;
    int i = 0;
    for (const Step& s : c.steps) {
      EXPECT_TRUE(Frame(&p, s.pad)) << c.what << " step " << i;
      EXPECT_EQ(p.m_nStageNo, s.stage) << c.what << " step " << i;
      EXPECT_EQ(p.m_nScroll, s.scroll) << c.what << " step " << i;
      // The selection is the next stage at every frame.
      EXPECT_EQ(Stage::GetStageNo(), s.stage) << c.what << " step " << i;
      ++i;
    }
  }
}

TEST_F(DebugSelectTest, AJumpTo17SettlesWithTopRow13) {
  DebugSelectProc p;
  Frame(&p, {kL1 | kDown, kL1 | kDown, kDown});
  // The jump's own frame already scrolls one row, so it counts: rows 0 to 13 take 13 frames in
  // all.
  int frames = 1;
  while (p.m_nScroll != 13 && frames < 100) {
    Frame(&p, {});
    ++frames;
  }
  EXPECT_EQ(p.m_nScroll, 13);
  EXPECT_EQ(frames, 13);
  // One more idle frame shows that the window rests at 13, where rows 13 to 17 are in view.
  Frame(&p, {});
  EXPECT_EQ(p.m_nScroll, 13);
}

TEST_F(DebugSelectTest, CircleOrCrossOnTheirFirstPressChooseWithTheDebugDefaults) {
  for (uint32_t button : {kCircle, kCross, kCircle | kCross}) {
    GameWork* gw = GameWork::Instance();
    // Mode, event and table count start at values other than the debug defaults, so the checks
    // below can only pass if the choice sets them.
    gw->SetGameMode(TOURNAMENT_MODE);
    gw->SetEvent(EVENT_TITLE);
    gw->SetPlayerInfoTableNum(2);
    DebugSelectProc p;
    p.m_nStageNo = 9;
    p.m_nScroll = 5;
    // Held without a new press (a repeat of it too) does nothing.
    bActive = true;
    EXPECT_TRUE(Frame(&p, {button, 0, button}));
    EXPECT_TRUE(bActive);
    EXPECT_EQ(gw->m_nGameMode, TOURNAMENT_MODE);
    EXPECT_FALSE(Frame(&p, {button, button, button})) << button;
    EXPECT_FALSE(bActive) << "the stage is left";
    EXPECT_EQ(Stage::GetStageNo(), OPENINGDEMO_STAGE);
    EXPECT_EQ(gw->m_nGameMode, DEBUG_MODE);
    EXPECT_EQ(gw->m_nEvent, EVENT_DEBUG);
    EXPECT_EQ(gw->GetPlayerInfoTableNum(), 1u);
    // SetUp runs once for the whole test, so the stage manager is reset here before the next
    // button is tried.
    StageManager::Instance()->Reset();
  }
}

TEST_F(DebugSelectTest, TheKnobSpansTheFiveRowsOutOf18) {
  // The top is 256 + scroll * 92 / 18 and the bottom 257 + (scroll + 5) * 92 / 18, both divisions
  // truncated. For scroll 6 that is 256 + 30 = 286 and 257 + 56 = 313.
  struct Case {
    int scroll, top, bottom;
  } cases[] = {
      {0, 256, 282}, {1, 261, 287}, {6, 286, 313}, {12, 317, 343}, {13, 322, 349},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DebugSelectProc::KnobTop(c.scroll), c.top) << c.scroll;
    EXPECT_EQ(DebugSelectProc::KnobBottom(c.scroll), c.bottom) << c.scroll;
  }
}

}  // namespace
