// Pad records and controllers: mode negotiation through the pad layer
// stand-in, bounded retries, unplugging, the press / trigger / repeat masks
// with their timings in frames, sticks as buttons, and the merge of the two
// samples of a frame at the hand-over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controller_fixture.h"

namespace {

using platform::Clock;
using platform::PadKind;

constexpr uint32_t kCross = 0x0040;
constexpr uint32_t kCircle = 0x0020;

using ControllerTest = PadTestBase;

// One row per blank: what happens before the blank, then the record after it.
struct Step {
  bool enableAnalog;  // EnableAnalog(true) before this blank
  int state;
  int id;
  int phase;
  int enableData;
};

void RunSteps(Controller& c, const std::vector<Step>& steps) {
  const Controller::CONTROLLER_t& ct = *c.Record();
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    if (s.enableAnalog) {
      c.EnableAnalog(true);
    }
    ControllerTest::Blank(c);
    SCOPED_TRACE("blank " + std::to_string(Clock::Blanks()));
    EXPECT_EQ(ct.m_nState, s.state);
    EXPECT_EQ(ct.m_nID, s.id);
    EXPECT_EQ(ct.m_nTransActAlign, s.phase);
    EXPECT_EQ(ct.m_bEnableData, s.enableData);
  }
}

TEST_F(ControllerTest, AnalogPadIsAlignedReadThenSwitchedToAnalogAndAlignedAgain) {
  P().Connect(0, 0, PadKind::kAnalog);  // powers up in digital mode
  Controller c;
  ASSERT_TRUE(c.Open(0, 0));
  RunSteps(c, {
                  {false, 1, 0, 0, 0},  // being found: no id yet, nothing steps
                  {false, 6, 4, 1, 0},  // stable, digital: alignment sent
                  {false, 5, 4, 1, 0},  // the pad runs it
                  {false, 6, 4, 2, 0},  // complete
                  {false, 6, 4, 3, 0},  // settled
                  {false, 6, 4, 3, 1},  // read
                  {true, 6, 4, 5, 0},   // switch to analog sent
                  {false, 5, 4, 5, 0},
                  {false, 6, 7, 0, 0},  // analog now: align again
                  {false, 6, 7, 1, 0},
                  {false, 5, 7, 1, 0},
                  {false, 6, 7, 2, 0},
                  {false, 6, 7, 3, 0},
                  {false, 6, 7, 3, 1},
              });
  EXPECT_TRUE(c.IsEnableAnalog());
  EXPECT_EQ(P().ModeRequestCount(0, 0), 1);
  EXPECT_EQ(P().AlignRequestCount(0, 0), 2);
  EXPECT_TRUE(P().IsAligned(0, 0));
}

TEST_F(ControllerTest, PadsThatTakeNoRequestsAreReadAsTheyAre) {
  struct Case {
    PadKind kind;
    std::vector<Step> steps;
  };
  const Case cases[] = {
      // A digital-only pad is found, not stable: no alignment, read at once;
      // asked for analog it goes straight back to reading.
      {PadKind::kDigital, {{false, 1, 0, 0, 0}, {false, 2, 4, 3, 0}, {false, 2, 4, 3, 1}, {true, 2, 4, 3, 1}}},
      // The first reel controller: aligned, then read; never switched to
      // analog (its extended id).
      {PadKind::kReel1,
       {{false, 1, 0, 0, 0},
        {false, 6, 0x100, 1, 0},
        {false, 5, 0x100, 1, 0},
        {false, 6, 0x100, 2, 0},
        {false, 6, 0x100, 3, 0},
        {false, 6, 0x100, 3, 1},
        {true, 6, 0x100, 3, 1}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(platform::PadKindName(k.kind));
    ResetAll();
    P().Connect(0, 0, k.kind);
    Controller c;
    ASSERT_TRUE(c.Open(0, 0));
    RunSteps(c, k.steps);
    EXPECT_EQ(P().ModeRequestCount(0, 0), 0);
  }
}

TEST_F(ControllerTest, BusyPadHoldsTheSettlePhaseAndAnUnansweredIdKeepsTheRecord) {
  P().Connect(0, 0, PadKind::kAnalog, true);
  Controller c;
  ASSERT_TRUE(c.Open(0, 0));
  for (int i = 0; i < 6; ++i) {
    Blank(c);
  }
  Controller::CONTROLLER_t& ct = *c.Record();
  ASSERT_EQ(ct.m_nTransActAlign, Controller::PHASE_READ);

  // State 5 during phase 2: stay until the pad is done.
  ct.m_nTransActAlign = Controller::PHASE_SETTLE;
  ASSERT_EQ(P().SetMainMode(0, 0, 1, 2), 1);
  Blank(c);
  EXPECT_EQ(ct.m_nState, platform::kPadBusy);
  EXPECT_EQ(ct.m_nTransActAlign, Controller::PHASE_SETTLE);
  Blank(c);
  EXPECT_EQ(ct.m_nTransActAlign, Controller::PHASE_READ);
  Blank(c);
  ASSERT_EQ(ct.m_bEnableData, 1);

  // Plugged in again without a blank in between: the pad is being found and
  // answers no id, so the record keeps its last sample and phase.
  Hold(0, kCross);
  Blank(c);
  ASSERT_NE(c.m_nPressButton & kCross, 0u);
  uint8_t before[Controller::kDataSize];
  std::copy(ct.rdata, ct.rdata + Controller::kDataSize, before);
  P().Connect(0, 0, PadKind::kAnalog, true);
  Blank(c);
  EXPECT_EQ(ct.m_nState, platform::kPadFinding);
  EXPECT_EQ(ct.m_nTransActAlign, Controller::PHASE_READ);
  EXPECT_EQ(ct.m_bEnableData, 1);
  EXPECT_TRUE(std::equal(before, before + Controller::kDataSize, ct.rdata));
  // ... while the controller, seeing no stable pad, reports nothing.
  EXPECT_EQ(c.m_nPressButton, 0u);
}

TEST_F(ControllerTest, ModeSwitchThatKeepsFailingGivesUpAndReadsThePadAsItIs) {
  P().Connect(0, 0, PadKind::kAnalog);
  P().FailModeRequests(0, 0, -1);
  Controller c;
  ASSERT_TRUE(c.Open(0, 0));
  for (int i = 0; i < 6; ++i) {
    Blank(c);
  }
  Hold(0, kCircle);
  c.EnableAnalog(true);
  int firstInput = -1;
  for (int i = 0; i < 60; ++i) {
    Blank(c);
    if (firstInput < 0 && (c.m_nPressButton & kCircle) != 0) {
      firstInput = i;
    }
  }
  EXPECT_EQ(P().ModeRequestCount(0, 0), Controller::kMaxRequestTries);
  EXPECT_EQ(c.Record()->m_nTransActAlign, Controller::PHASE_READ);
  EXPECT_FALSE(c.IsEnableAnalog());
  // Five tries of three blanks each, one blank to give up, one to read.
  EXPECT_EQ(firstInput, 16);
}

TEST_F(ControllerTest, AlignmentThatKeepsFailingGivesUpToo) {
  P().Connect(0, 0, PadKind::kAnalog, true);
  P().FailAlignRequests(0, 0, -1);
  Hold(0, kCross);
  Controller c;
  ASSERT_TRUE(c.Open(0, 0));
  for (int i = 0; i < 40; ++i) {
    Blank(c);
  }
  EXPECT_EQ(P().AlignRequestCount(0, 0), Controller::kMaxRequestTries);
  EXPECT_NE(c.m_nPressButton & kCross, 0u);
  EXPECT_TRUE(c.IsEnableAnalog());
}

TEST_F(ControllerTest, UnpluggedPadGivesNoInputAndIsFoundAgainWithItsActuators) {
  P().Connect(0, 0, PadKind::kAnalog, true);
  Controller c;
  ASSERT_TRUE(c.Open(0, 0));
  for (int i = 0; i < 6; ++i) {
    Blank(c);
  }
  platform::PadInputs in = P().Inputs(0, 0);
  in.buttons = kCross;
  in.lh = 0;
  P().SetInputs(0, 0, in);
  c.EnableAnalogPressButton(true, 1);
  Blank(c);
  ASSERT_EQ(c.m_nTriggerButton, kCross);
  Blank(c);  // the stick, a sample late, presses left
  ASSERT_EQ(c.m_nTriggerButton, 0x8000u);
  ASSERT_EQ(c.m_nAnalogPressButton, 0x8000u);
  ASSERT_EQ(c.m_nAnalogTriggerButton, 0x8000u);

  P().Disconnect(0, 0);
  for (int i = 0; i < 5; ++i) {
    Blank(c);
    EXPECT_EQ(c.Record()->m_nState, platform::kPadDisconnected);
    // Nothing left over: no press, and no trigger repeated frame after frame.
    EXPECT_EQ(c.m_nPressButton, 0u);
    EXPECT_EQ(c.m_nTriggerButton, 0u);
    EXPECT_EQ(c.m_nRepeatButton, 0u);
    EXPECT_EQ(c.m_nAnalogPressButton, 0u);
    EXPECT_EQ(c.m_nAnalogTriggerButton, 0u);
    EXPECT_EQ(c.m_nLH, 128);
  }
  EXPECT_FALSE(c.IsConnection());

  P().Connect(0, 0, PadKind::kAnalog, true);
  Hold(0, kCross);
  int triggers = 0;
  for (int i = 0; i < 12; ++i) {
    Blank(c);
    triggers += (c.m_nTriggerButton & kCross) != 0;
  }
  EXPECT_TRUE(c.IsConnection());
  EXPECT_EQ(triggers, 1);
  EXPECT_EQ(P().AlignRequestCount(0, 0), 1);  // counted anew for the new connection
  EXPECT_TRUE(P().IsAligned(0, 0));
}

TEST_F(ControllerTest, TriggerOnceAndRepeatOnItsFrames) {
  struct Case {
    int interval;
    int samples;
    std::vector<int> repeats;
  };
  const Case cases[] = {
      {3, 20, {0, 10, 13, 16, 19}},
      {5, 26, {0, 10, 15, 20, 25}},
  };
  for (const Case& k : cases) {
    ResetAll();
    P().Connect(0, 0, PadKind::kDigital);
    Controller c;
    c.SetRepeatIntervalFrame(k.interval);
    ASSERT_TRUE(c.Open(0, 0));
    for (int i = 0; i < 3; ++i) {
      Blank(c);
    }
    Hold(0, kCross);
    std::vector<int> repeats;
    std::vector<int> triggers;
    for (int i = 0; i < k.samples; ++i) {
      Blank(c);
      EXPECT_EQ(c.m_nPressButton, kCross);
      if (c.m_nRepeatButton & kCross) {
        repeats.push_back(i);
      }
      if (c.m_nTriggerButton & kCross) {
        triggers.push_back(i);
      }
    }
    EXPECT_EQ(repeats, k.repeats) << "interval " << k.interval;
    EXPECT_EQ(triggers, std::vector<int>{0});
    Hold(0, 0);
    Blank(c);
    EXPECT_EQ(c.m_nPressButton | c.m_nTriggerButton | c.m_nRepeatButton, 0u);
  }
}

TEST_F(ControllerTest, RepeatCountsFramesWhenSampledTwicePerFrame) {
  P().Connect(0, 0, PadKind::kAnalog, true);
  SetPlayerController();
  Frames(5);
  Hold(0, kCross);
  std::vector<int> repeats;
  for (int frame = 0; frame < 20; ++frame) {
    Frame();
    if (GetController(CONID_PLAYER1)->m_nRepeatButton & kCross) {
      repeats.push_back(frame);
    }
  }
  EXPECT_EQ(repeats, (std::vector<int>{0, 10, 13, 16, 19}));
}

TEST_F(ControllerTest, SticksActAsButtonsPastTheirThresholdsOneSampleLate) {
  struct Case {
    uint8_t lh, lv, rh, rv;
    uint32_t mask;
    uint32_t analogBits;  // m_nAnalogPressButton
    uint32_t pressed;     // what reaches the press mask
  };
  const Case cases[] = {
      {0, 128, 128, 128, 1, 0x8000, 0x8000},    // full left
      {32, 128, 128, 128, 1, 0, 0},             // 128 - 96: not yet
      {31, 128, 128, 128, 1, 0x8000, 0x8000},   // 128 - 97
      {225, 128, 128, 128, 1, 0x2000, 0x2000},  // 128 + 97
      {224, 128, 128, 128, 1, 0, 0},
      {128, 31, 128, 128, 1, 0x1000, 0x1000},           // up
      {128, 225, 128, 128, 1, 0x4000, 0x4000},          // down
      {128, 128, 31, 225, 1, 0x0080 | 0x0040, 0},       // right stick, not in the mask
      {128, 128, 31, 225, 2, 0x0080 | 0x0040, 0x00C0},  // square and cross
      {128, 128, 225, 31, 3, 0x0020 | 0x0010, 0x0030},  // circle and triangle
  };
  for (const Case& k : cases) {
    ResetAll();
    P().Connect(0, 0, PadKind::kAnalog, true);
    Controller c;
    c.EnableAnalogPressButton(true, k.mask);
    ASSERT_TRUE(c.Open(0, 0));
    for (int i = 0; i < 6; ++i) {
      Blank(c);
    }
    platform::PadInputs in = P().Inputs(0, 0);
    in.lh = k.lh;
    in.lv = k.lv;
    in.rh = k.rh;
    in.rv = k.rv;
    P().SetInputs(0, 0, in);
    Blank(c);
    SCOPED_TRACE(::testing::Message() << int(k.lh) << " " << int(k.lv) << " " << int(k.rh) << " " << int(k.rv));
    EXPECT_EQ(c.m_nAnalogPressButton, 0u);  // read from the sticks of the previous sample
    EXPECT_EQ(c.m_nLH, k.lh);
    Blank(c);
    EXPECT_EQ(c.m_nAnalogPressButton, k.analogBits);
    EXPECT_EQ(c.m_nAnalogTriggerButton, k.analogBits);
    EXPECT_EQ(c.m_nPressButton, k.pressed);
    EXPECT_EQ(c.m_nTriggerButton, k.pressed);
  }
}

TEST_F(ControllerTest, DigitalModeGivesCentredSticks) {
  P().Connect(0, 0, PadKind::kAnalog);  // digital mode
  Controller c;
  ASSERT_TRUE(c.Open(0, 0));
  platform::PadInputs in = P().Inputs(0, 0);
  in.lh = 3;
  in.rv = 250;
  P().SetInputs(0, 0, in);
  for (int i = 0; i < 8; ++i) {
    Blank(c);
  }
  ASSERT_EQ(c.Record()->m_bEnableData, 1);
  EXPECT_EQ(c.m_nLH, 128);
  EXPECT_EQ(c.m_nRV, 128);
}

TEST_F(ControllerTest, OpenAndCloseCheckTheirArgumentsAndShareRecords) {
  Controller a;
  Controller b;
  EXPECT_FALSE(a.Open(2, 0));
  EXPECT_FALSE(a.Open(0, 4));
  EXPECT_FALSE(a.Open(255, 255));
  EXPECT_FALSE(a.Open(0, 1));  // no multitap
  EXPECT_FALSE(a.Close());
  ASSERT_TRUE(a.Open(1, 0));
  EXPECT_FALSE(a.Open(1, 0));
  ASSERT_TRUE(b.Open(1, 0));
  EXPECT_EQ(Controller::m_ct[1][0].m_nOpenCount, 2);
  EXPECT_TRUE(a.Close());
  EXPECT_TRUE(P().IsPortOpen(1, 0));  // b still uses it
  EXPECT_TRUE(b.Close());
  EXPECT_FALSE(P().IsPortOpen(1, 0));
  EXPECT_EQ(Controller::m_ct[1][0].m_nOpenCount, 0);
  EXPECT_EQ(b.m_nPort, 0);

  EXPECT_EQ(GetController(CONID_COM), nullptr);
  EXPECT_EQ(GetController(MAX_NUM_CONID), nullptr);
  EXPECT_EQ(GetController(-1), nullptr);
  EXPECT_EQ(GetController(0), GetController(CONID_PLAYER1));
  EXPECT_NE(GetController(CONID_PLAYER2), nullptr);
}

TEST_F(ControllerTest, MultitapSlotIsReadThroughItsOwnRecord) {
  P().SetMultitap(1, true);
  P().Connect(1, 3, PadKind::kDigital);
  platform::PadInputs in;
  in.buttons = kCircle;
  P().SetInputs(1, 3, in);
  Controller c;
  ASSERT_TRUE(c.Open(1, 3));
  for (int i = 0; i < 4; ++i) {
    Blank(c);
  }
  EXPECT_EQ(c.m_nPressButton, kCircle);
  EXPECT_EQ(Controller::m_ct[1][0].m_nOpenCount, 0);
}

TEST_F(ControllerTest, PlayerControllersOpenOnTheirPorts) {
  SetPlayerController();
  EXPECT_TRUE(GetController(CONID_PLAYER1)->m_bOpen);
  EXPECT_EQ(GetController(CONID_PLAYER2)->m_nPort, 1);
  EXPECT_TRUE(P().IsPortOpen(0, 0));
  EXPECT_TRUE(P().IsPortOpen(1, 0));
  ResetPlayerController();
  EXPECT_FALSE(GetController(CONID_PLAYER1)->m_bOpen);
  EXPECT_FALSE(P().IsPortOpen(1, 0));
}

TEST_F(ControllerTest, StartUpOpensPlayerOneFirstAndShutdownClosesIt) {
  // As start-up does it: player 1's controller opened by hand, then the
  // player controllers; player 1 is already open, so only player 2 is
  // recorded, and both are read.
  InitController();
  ControllerEx* lpController = GetController(0);
  ASSERT_TRUE(lpController->Open(0, 0));
  SetPlayerController();
  Hold(0, kCross);
  Hold(1, kCircle);
  Frames(12);
  EXPECT_EQ(GetController(CONID_PLAYER1)->m_nPressButton, kCross);
  EXPECT_EQ(GetController(CONID_PLAYER2)->m_nPressButton, kCircle);
  StopVibrationAll();
  ResetPlayerController();
  EXPECT_TRUE(lpController->m_bOpen);  // not recorded, so not closed here
  EXPECT_FALSE(GetController(CONID_PLAYER2)->m_bOpen);
  EXPECT_TRUE(lpController->Close());
  ExitController();
  EXPECT_FALSE(P().IsPortOpen(0, 0));
  Frame();  // the vblank side goes on sampling nothing
  EXPECT_EQ(GetController(CONID_PLAYER1)->m_nPressButton, 0u);
}

// ---- the hand-over: the samples of one frame reach the game once

using PadHandOverTest = VblankPadTest;

struct Seen {
  int triggerFrames = 0;
  int pressFrames = 0;
  int firstFrame = -1;
};

// Runs `frames` frames of `idle` extra blanks each with a press of cross on
// port 0 lasting `length` blanks from blank `at`.
Seen RunPress(PadKind kind, uint64_t at, int length, int idle, int frames) {
  std::string script = std::string("0 0 connect ") + platform::PadKindName(kind) +
                       (kind == PadKind::kAnalog ? " analog" : "") + "\n" + std::to_string(at) + " 0 hold cross\n" +
                       std::to_string(at + static_cast<uint64_t>(length)) + " 0 release cross\n";
  std::string error;
  EXPECT_TRUE(platform::Pads::Instance().LoadScriptText(script, "press", &error)) << error;
  SetPlayerController();
  Seen seen;
  for (int frame = 0; frame < frames; ++frame) {
    VblankPadTest::EndFrame(idle);
    const ControllerEx* c = GetController(CONID_PLAYER1);
    if (c->m_nTriggerButton & kCross) {
      ++seen.triggerFrames;
      if (seen.firstFrame < 0) {
        seen.firstFrame = frame;
      }
    }
    if (c->m_nPressButton & kCross) {
      ++seen.pressFrames;
    }
  }
  return seen;
}

TEST_F(PadHandOverTest, OneBlankPressIsSeenInExactlyOneFrameWhateverItsBlank) {
  for (PadKind kind : {PadKind::kAnalog, PadKind::kDigital}) {
    for (int idle = 0; idle <= 3; ++idle) {
      // Presses land on every blank of a few frames, flip blank or not.
      for (uint64_t at = 40; at < 48; ++at) {
        ResetCore();
        ResetAll();
        InitInterrupt();
        CreateVblankJobThread();
        Seen seen = RunPress(kind, at, 1, idle, 40);
        SCOPED_TRACE(::testing::Message() << platform::PadKindName(kind) << " idle " << idle << " at " << at);
        EXPECT_EQ(seen.triggerFrames, 1);
        EXPECT_EQ(seen.pressFrames, 1);
        ResetPlayerController();
      }
    }
  }
}

TEST_F(PadHandOverTest, HeldPressTriggersOnceAndIsPressedInEveryFrameItCovers) {
  Seen seen = RunPress(PadKind::kAnalog, 41, 9, 0, 40);  // blanks 41..49
  EXPECT_EQ(seen.triggerFrames, 1);
  EXPECT_EQ(seen.pressFrames, 5);
}

TEST_F(PadHandOverTest, PadsAreSampledOnBothBlanksOfAFrame) {
  P().Connect(0, 0, PadKind::kAnalog);
  P().Connect(1, 0, PadKind::kReel2);
  SetPlayerController();
  for (int frame = 0; frame < 12; ++frame) {
    EndFrame();
  }
  uint64_t reads0 = P().ReadCount(0, 0);
  uint64_t reads1 = P().ReadCount(1, 0);
  uint64_t blank = Clock::Blanks();
  for (int frame = 0; frame < 10; ++frame) {
    EndFrame();
  }
  EXPECT_EQ(Clock::Blanks() - blank, 20u);
  EXPECT_EQ(P().ReadCount(0, 0) - reads0, 20u);
  EXPECT_EQ(P().ReadCount(1, 0) - reads1, 20u);
}

}  // namespace
