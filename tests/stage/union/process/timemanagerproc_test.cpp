// The game clock and the process that runs it: steps of every size carry
// whole minutes and wrap the day, bad speeds hold the clock, SetTime
// normalises, and the process moves the shared clock only while running.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "stage/union/process/timemanagerproc.h"
#include "system/heap.h"
#include "system/process.h"
#include "system_davi/gamework.h"

namespace {

// The fields are ints rather than the clock's bytes, so a row can hold −1 and a failure message
// prints numbers instead of characters.
struct Hms {
  int h, m, s;
};

// Reads the clock through its byte-sized getter and widens the result for comparing and printing.
Hms Read(const GameTime& t) {
  std::uint8_t h = 0, m = 0, s = 0;
  t.GetTime(&h, &m, &s);
  return {h, m, s};
}

// Each row sets a fresh clock, steps it and compares the time read back. The wanted times take one
// Update as speed / 30 seconds of game time: 3600 / 30 = 120 s is two minutes, and 9000 / 30 = 300
// s carries 23:58:00 over midnight to 00:03:00.
TEST(GameClockSteps, CarryWrapAndHoldByTable) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    float speed;
    Hms start;
    int frames;
    Hms want;
  } cases[] = {
      {"speed 1: a second in 30 frames", 1.0f, {6, 0, 0}, 30, {6, 0, 1}},
      {"speed 1: not yet at 29", 1.0f, {6, 0, 0}, 29, {6, 0, 0}},
      {"speed 1: a minute in 1,800 frames", 1.0f, {6, 0, 0}, 1800, {6, 1, 0}},
      {"speed 0 stands although running", 0.0f, {7, 30, 0}, 100, {7, 30, 0}},
      {"23:59:59 passes midnight", 30.0f, {23, 59, 59}, 1, {0, 0, 0}},
      {"speed 3600: two minutes a step", 3600.0f, {6, 0, 0}, 1, {6, 2, 0}},
      {"speed 3600 over the hour", 3600.0f, {6, 59, 0}, 1, {7, 1, 0}},
      {"300 s a step: over a byte, five minutes", 9000.0f, {23, 58, 0}, 1, {0, 3, 0}},
      {"a day and a minute in one step", 30.0f * 86460.0f, {12, 0, 0}, 1, {12, 1, 0}},
      {"negative speed holds", -30.0f, {8, 10, 20}, 5, {8, 10, 20}},
      {"NaN speed holds", nan, {8, 10, 20}, 5, {8, 10, 20}},
      {"infinite speed holds", inf, {8, 10, 20}, 5, {8, 10, 20}},
      {"largest float: a whole number of days", std::numeric_limits<float>::max(), {8, 10, 20}, 1, {-1, -1, -1}},
  };
  for (const Case& c : cases) {
    GameTime t(c.speed);
    t.SetTime(static_cast<std::uint8_t>(c.start.h), static_cast<std::uint8_t>(c.start.m),
              static_cast<std::uint8_t>(c.start.s));
    for (int i = 0; i < c.frames; ++i) t.Update();
    const Hms got = Read(t);
    // A negative wanted hour marks a row without an exact answer; only the largest-float row uses
    // it, and it is checked for ranges instead.
    if (c.want.h < 0) {
      // Whatever float rounding leaves, every field stays in range.
      EXPECT_LT(got.h, 24) << c.what;
      EXPECT_LT(got.m, 60) << c.what;
      EXPECT_LT(got.s, 60) << c.what;
      // NaN fails the first comparison, so this also rejects a seconds value that is no longer a
      // number.
      EXPECT_TRUE(t.m_fTimeBase >= 0.0f && t.m_fTimeBase < 60.0f) << c.what;
      continue;
    }
    EXPECT_EQ(got.h, c.want.h) << c.what;
    EXPECT_EQ(got.m, c.want.m) << c.what;
    EXPECT_EQ(got.s, c.want.s) << c.what;
  }
}

// Overflow is carried upward and the hour wraps at 24. For 10:75:130, 130 s is 2 min 10 s, 75 + 2
// = 77 min is 1 h 17 min, and the result is 11:17:10.
TEST(GameClockSteps, SetTimeNormalisesWhatItIsGiven) {
  struct Case {
    Hms in, want;
  } cases[] = {
      {{24, 0, 1}, {0, 0, 1}},
      {{10, 75, 130}, {11, 17, 10}},
      {{255, 255, 255}, {19, 19, 15}},  // 255 h = 10 d 15 h; +4 h 15 min +4 min 15 s
      {{23, 59, 59}, {23, 59, 59}},
  };
  for (const Case& c : cases) {
    GameTime t(1.0f);
    t.SetTime(static_cast<std::uint8_t>(c.in.h), static_cast<std::uint8_t>(c.in.m),
              static_cast<std::uint8_t>(c.in.s));
    const Hms got = Read(t);
    EXPECT_EQ(got.h, c.want.h) << c.in.h << ":" << c.in.m << ":" << c.in.s;
    EXPECT_EQ(got.m, c.want.m) << c.in.h << ":" << c.in.m << ":" << c.in.s;
    EXPECT_EQ(got.s, c.want.s) << c.in.h << ":" << c.in.m << ":" << c.in.s;
    // After SetTime the float base holds the normalised seconds within the minute, not the seconds
    // passed in: 10 for an input of 130.
    EXPECT_EQ(t.m_fTimeBase, static_cast<float>(c.want.s));
    // The total counts from midnight, so 11:17:10 gives 39600 + 1020 + 10 = 40630.
    EXPECT_EQ(t.GetTotalSeconds(), static_cast<std::uint32_t>(c.want.h * 3600 + c.want.m * 60 + c.want.s));
  }
}

// The clock lives in the GameWork singleton, so it is reset on both sides of a test to keep time
// and speed from leaking into the next one.
class TimeManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Process::Init();
    GameWork::Instance()->Reset();
  }
  void TearDown() override {
    Process::ShutDown();
    Process::Clear();
    Heap::Clear();
    GameWork::Instance()->Reset();
  }
  static Hms Clock() { return Read(GameWork::Instance()->m_gametime); }
};

TEST_F(TimeManagerTest, StandsUntilStartedThenStepsTheSharedClockEachWalk) {
  TimeManagerProc* p = TimeManagerProc::CreateTimeManagerProc(nullptr);
  EXPECT_STREQ(p->GetProcessName(), "TimeManagerProc");
  TimeManagerProc::SetTime(23, 59, 59);
  TimeManagerProc::SetTimeSpeed(1.0f);
  // Sixty walks at speed 1 would be two seconds, enough to pass midnight if the process were
  // running.
  for (int i = 0; i < 60; ++i) Process::TranslateMessage();
  Hms c = Clock();
  EXPECT_EQ(c.h * 3600 + c.m * 60 + c.s, 23 * 3600 + 59 * 60 + 59) << "a new clock stands still";

  p->SetTimeStop(false);
  for (int i = 0; i < 30; ++i) Process::TranslateMessage();
  c = Clock();
  EXPECT_EQ(c.h * 3600 + c.m * 60 + c.s, 0) << "one second in 30 frames, over midnight";

  // The speed is changed while the process is stopped: the first walk must leave the clock alone,
  // and the first walk after the restart must use the new speed, adding 120 s to reach minute 2.
  p->SetTimeStop(true);
  TimeManagerProc::SetTimeSpeed(3600.0f);
  Process::TranslateMessage();
  EXPECT_EQ(Clock().m, 0) << "stopped: the speed waits for the next running step";
  p->SetTimeStop(false);
  Process::TranslateMessage();
  EXPECT_EQ(Clock().m, 2);
}

}  // namespace
