#pragma once
// Shared set-up of the pad tests: the pad layer stand-in at power-on, the
// controller records initialised, and two ways to let blanks pass: by hand
// (a blank's record step and samples) or through the real vblank job thread
// and frame hand-over.
#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/kernel.h"
#include "platform/pads/pads.h"
#include "system/controller.h"
#include "system/core.h"
#include "system/interrupt.h"
#include "system_davi/controllerex.h"
#include "system_davi/savedata.h"

class PadTestBase : public ::testing::Test {
 public:
  void SetUp() override { ResetAll(); }
  void TearDown() override {
    StopVibrationAll();
    ResetPlayerController();
    ResetAll();
  }

  static void ResetAll() {
    platform::Kernel::Reset();
    platform::Clock::Reset();
    platform::Pads::Instance().Reset();
    SaveData::Instance()->EnableVibration(true);
    InitController();
  }

  static platform::Pads& P() { return platform::Pads::Instance(); }

  // One blank for a controller of our own: every record's step, one sample.
  static void Blank(Controller& c) {
    platform::Clock::Tick();
    Controller::UpdateAllController();
    c.Update();
  }

  // One frame as the vblank job thread samples it: the blank between two
  // flips, then the flip blank.
  static void Frame() {
    platform::Clock::Tick();
    UpdateController2Cycle(true);
    platform::Clock::Tick();
    UpdateController2Cycle(false);
  }

  static void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      Frame();
    }
  }

  static void Hold(int port, uint16_t buttons) {
    platform::PadInputs in = P().Inputs(port, 0);
    in.buttons = buttons;
    P().SetInputs(port, 0, in);
  }
};

// The engine's frame pacing: the vblank job thread started as at start-up,
// frames handed over as the main loop ends them.
class VblankPadTest : public PadTestBase {
 public:
  void SetUp() override {
    PadTestBase::SetUp();
    ResetCore();
    InitInterrupt();
    CreateVblankJobThread();
  }
  void TearDown() override {
    ResetCore();
    PadTestBase::TearDown();
  }

  static void ResetCore() {
    platform::Kernel::Reset();
    g_nMainThreadID = -255;
    nSemaID = -255;
    nControllerTh = -255;
    s_VblankCounter = 2;
    s_bFlipEnable = false;
    nFlipPage = 0;
    bFlipEnable = true;
    lpDL = nullptr;
  }

  // Ends a frame after `idle` extra blanks (a frame that took longer); the
  // game's logic then reads what the hand-over left.
  static void EndFrame(int idle = 0) {
    for (int i = 0; i < idle; ++i) {
      platform::Clock::SyncV();
    }
    HandOverFrame();
  }
};
