// The window's pad input: keys and controller buttons mapped onto the pad
// report, the mapping file, and the live source feeding the pad layer.
#include "sdl/sdl_pads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/kernel.h"
#include "platform/pads/pads.h"

namespace {

using platform::Pads;
using platform::SdlPadInput;

SDL_Event Key(SDL_Scancode code, bool down, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = code;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}

TEST(SdlPadInputTest, DefaultKeysPressButtonsAndPushSticks) {
  SdlPadInput input;
  input.HandleEvent(Key(SDL_SCANCODE_X, true));
  input.HandleEvent(Key(SDL_SCANCODE_RETURN, true));
  input.HandleEvent(Key(SDL_SCANCODE_J, true));     // left stick left
  input.HandleEvent(Key(SDL_SCANCODE_KP_2, true));  // right stick down
  platform::PadInputs in = input.Current(0);
  EXPECT_EQ(in.buttons, platform::kPadCross | platform::kPadStart);
  EXPECT_EQ(in.lh, 0);
  EXPECT_EQ(in.lv, 128);
  EXPECT_EQ(in.rv, 255);

  input.HandleEvent(Key(SDL_SCANCODE_L, true));  // left and right together: centred
  EXPECT_EQ(input.Current(0).lh, 128);
  input.HandleEvent(Key(SDL_SCANCODE_X, true, true));  // key repeat: ignored
  input.HandleEvent(Key(SDL_SCANCODE_X, false));
  EXPECT_EQ(input.Current(0).buttons, platform::kPadStart);
  EXPECT_EQ(input.Current(1).buttons, 0);  // the keyboard drives port 0 only
}

TEST(SdlPadInputTest, MappingFileRebindsAndReportsBadLines) {
  SdlPadInput input;
  std::string error;
  ASSERT_TRUE(
      input.LoadMappingText("# mine\nkey Space cross\nkey Left Shift select\nkey X none\n"
                            "button a circle\n",
                            "map", &error))
      << error;
  input.HandleEvent(Key(SDL_SCANCODE_SPACE, true));
  input.HandleEvent(Key(SDL_SCANCODE_LSHIFT, true));
  input.HandleEvent(Key(SDL_SCANCODE_X, true));
  EXPECT_EQ(input.Current(0).buttons, platform::kPadCross | platform::kPadSelect);

  EXPECT_FALSE(input.LoadMappingText("clear\nkey Space cross\nkey Nokey start\n", "map", &error));
  EXPECT_EQ(error, "map:3: unknown key 'Nokey'");
  EXPECT_FALSE(input.LoadMappingText("button wingding cross\n", "map", &error));
  EXPECT_EQ(error, "map:1: unknown controller button 'wingding'");
  EXPECT_FALSE(input.LoadMappingText("\nkey Space jump\n", "map", &error));
  EXPECT_EQ(error, "map:2: unknown target 'jump'");
  EXPECT_FALSE(input.LoadMappingText("press Space cross\n", "map", &error));
  EXPECT_EQ(error, "map:1: expected 'key <key name> <target>', 'button <button name> <target>' or 'clear'");
  // A failed load changed nothing.
  EXPECT_EQ(input.Current(0).buttons, platform::kPadCross | platform::kPadSelect);
  EXPECT_FALSE(input.LoadMapping("/nonexistent/map", &error));
  EXPECT_EQ(error, "/nonexistent/map: cannot open the pad mapping");
}

// The pads from power-on with `input` as their live source, port 0 open
// with an analog pad in analog mode.
class SdlPadLiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::Kernel::Reset();
    platform::Clock::Reset();
    pads.Reset();
    pads.Init();
    pads.SetLiveSource(&input);
    ASSERT_EQ(pads.PortOpen(0, 0), 1);
    pads.Connect(0, 0, platform::PadKind::kAnalog, true);
  }
  void TearDown() override {
    pads.SetLiveSource(nullptr);
    pads.Reset();
  }
  Pads& pads = Pads::Instance();
  SdlPadInput input;
};

TEST_F(SdlPadLiveTest, LiveSourceFeedsThePadsEveryBlankAndTheCrankCircles) {
  input.HandleEvent(Key(SDL_SCANCODE_C, true));
  input.HandleEvent(Key(SDL_SCANCODE_R, true));
  int directions[6] = {};
  for (int i = 0; i < 6; ++i) {
    platform::Clock::Tick();
    platform::Clock::Tick();
    uint8_t report[platform::kPadReportBytes];
    ASSERT_GT(pads.Read(0, 0, report), 0);
    EXPECT_EQ(report[3], static_cast<uint8_t>(~platform::kPadCircle & 0xFF));
    directions[i] = report[4] * 256 + report[5];
  }
  // A new right-stick position every frame.
  for (int i = 1; i < 6; ++i) {
    EXPECT_NE(directions[i], directions[i - 1]);
  }
  pads.SetLiveSource(nullptr);
  pads.Reset();
}

// A tap that begins and ends between two blanks reaches the pads for one
// blank; a key held across blanks stays pressed; a tap of a key already held
// changes nothing.
TEST_F(SdlPadLiveTest, ATapBetweenTwoBlanksIsSeenForOneBlank) {
  // The buttons the pads hold after one blank passes.
  const auto blank = [&] {
    platform::Clock::Tick();
    uint8_t report[platform::kPadReportBytes];
    EXPECT_GT(pads.Read(0, 0, report), 0);
    return static_cast<uint16_t>(~(report[2] << 8 | report[3]) & 0xFFFF);
  };
  // The pad is found first.
  for (int i = 0; i < 3; ++i) platform::Clock::Tick();
  struct Step {
    const char* what;
    std::vector<SDL_Event> events;  // before the blank
    uint16_t seen;
  };
  const Step steps[] = {
      {"a tap of X", {Key(SDL_SCANCODE_X, true), Key(SDL_SCANCODE_X, false)}, platform::kPadCross},
      {"the blank after the tap", {}, 0},
      {"two taps of Right", {Key(SDL_SCANCODE_RIGHT, true), Key(SDL_SCANCODE_RIGHT, false)}, platform::kPadRight},
      {"", {}, 0},
      {"", {Key(SDL_SCANCODE_RIGHT, true), Key(SDL_SCANCODE_RIGHT, false)}, platform::kPadRight},
      {"C held", {Key(SDL_SCANCODE_C, true)}, platform::kPadCircle},
      {"C still held", {}, platform::kPadCircle},
      {"C held, X tapped", {Key(SDL_SCANCODE_X, true), Key(SDL_SCANCODE_X, false)},
       platform::kPadCircle | platform::kPadCross},
      {"C released", {Key(SDL_SCANCODE_C, false)}, 0},
      {"nothing", {}, 0},
  };
  for (const Step& step : steps) {
    for (const SDL_Event& e : step.events) input.HandleEvent(e);
    EXPECT_EQ(blank(), step.seen) << step.what;
  }
}

}  // namespace
