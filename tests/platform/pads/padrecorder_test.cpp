/*
 * Checks that a live pad session written out as a script plays back with the same result. A fixed
 * source feeds the pad layer through the recorder while one routine logs what both ports give on
 * every blank; the recorded text is then loaded and the same routine runs again, and the two logs
 * must match string for string. Clock, kernel and pads are shared state, so both runs start from
 * the same reset. A second test covers motor calls, the closing note and a failed write.
 */
#include "platform/pads/padrecorder.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/kernel.h"
#include "platform/pads/pads.h"

namespace platform {
namespace {

// A live source that plays a fixed session: buttons, sticks, a reel
// controller plugged in, turned and pulled out again.
class SessionSource : public PadLiveSource {
 public:
  void OnBlank(uint64_t blank, Pads& pads) override {
    PadInputs in = NeutralPadInputs(PadKind::kAnalog);
    if (blank >= 5 && blank < 9) in.buttons = kPadCross | kPadL1;
    // Runs from 70 at blank 7 to 190 at blank 19, so the cast to a byte loses nothing.
    if (blank >= 7 && blank < 20) in.lh = static_cast<uint8_t>(10 * blank);
    if (blank >= 12) in.rv = 3;
    pads.SetInputs(0, 0, in);
    // Port 1 already holds an analog pad here, so the recording needs a disconnect before the
    // connect, both at blank 10: a script may not connect over a connected pad.
    if (blank == 10) pads.Connect(1, 0, PadKind::kReel1);
    if (blank > 10 && blank < 25) {
      PadInputs reel = NeutralPadInputs(PadKind::kReel1);
      reel.reel = static_cast<uint8_t>(blank * 3);
      reel.accelY = blank % 2 == 0 ? 140 : 120;
      pads.SetInputs(1, 0, reel);
    }
    if (blank == 25) pads.Disconnect(1, 0);
  }
  void OnMotors(int, int, uint8_t, uint8_t) override { ++motors; }
  int motors = 0;
};

// What the engine would read on every blank of a 30-blank run: each port's
// report, or its state when there is none.
std::vector<std::string> RunSession() {
  Pads& pads = Pads::Instance();
  pads.Init();
  pads.PortOpen(0, 0);
  pads.PortOpen(1, 0);
  std::vector<std::string> reads;
  for (int b = 0; b < 30; ++b) {
    // The tick comes before the reads, so after a clock reset label b stands for blank b + 1: the
    // unplugging at blank 25 shows under label 24.
    Clock::Tick();
    for (int port = 0; port < 2; ++port) {
      uint8_t report[kPadReportBytes] = {};
      const int n = pads.Read(port, 0, report);
      std::ostringstream r;
      r << b << ":" << port << ":" << pads.GetState(port, 0);
      for (int i = 0; i < n; ++i) r << " " << static_cast<int>(report[i]);
      reads.push_back(r.str());
    }
  }
  return reads;
}

TEST(PadRecorder, TheRecordedScriptReplaysTheLiveSessionBlankForBlank) {
  Kernel::Reset();
  Clock::Reset();
  Pads& pads = Pads::Instance();
  pads.Reset();
  SessionSource source;
  PadRecorder recorder(&source);
  pads.SetLiveSource(&recorder);
  const std::vector<std::string> live = RunSession();
  // Detached so that in the second run only the script moves the pads.
  pads.SetLiveSource(nullptr);
  const std::string script = recorder.Text();
  // Every kind of line the session needs.
  for (const char* line : {"0 0 connect analog\n", "0 1 connect analog\n", "5 0 buttons cross+l1\n",
                           "9 0 buttons none\n", "10 1 disconnect\n", "10 1 connect reel1\n", "11 1 reel 33\n",
                           "11 1 accel 128 120 128\n", "25 1 disconnect\n", "12 0 rstick 128 3\n"}) {
    EXPECT_NE(script.find(line), std::string::npos) << line << "\n" << script;
  }

  // Script blanks are absolute, so the clock must be back at 0 before the replay.
  Kernel::Reset();
  Clock::Reset();
  pads.Reset();
  std::string error;
  ASSERT_TRUE(pads.LoadScriptText(script, "recorded", &error)) << error << "\n" << script;
  EXPECT_EQ(RunSession(), live) << script;
  // A person played the session: its replay says so.
  EXPECT_EQ(pads.ScriptPlay(), platform::PadPlay::kPerson);
  recorder.SetPlay(platform::PadPlay::kTour);
  ASSERT_TRUE(pads.LoadScriptText(recorder.Text(), "recorded", &error)) << error;
  EXPECT_EQ(pads.ScriptPlay(), platform::PadPlay::kTour);
  pads.Reset();
  EXPECT_EQ(pads.ScriptPlay(), platform::PadPlay::kTour);
}

TEST(PadRecorder, MotorsReachTheLiveSourceAndTheEndIsNoted) {
  SessionSource source;
  PadRecorder recorder(&source);
  recorder.OnMotors(0, 0, 1, 200);
  EXPECT_EQ(source.motors, 1);
  // The note starts with '#', which the script parser takes as a comment.
  recorder.End(1234, 600);
  EXPECT_NE(recorder.Text().find("# the session ended at blank 1234 after 600 frames: replay it with --frames 600"),
            std::string::npos);
  std::string error;
  EXPECT_FALSE(recorder.Write("/nonexistent-dir/pads.txt", &error));
  EXPECT_EQ(error, "cannot write the pad recording /nonexistent-dir/pads.txt");
}

}  // namespace
}  // namespace platform
