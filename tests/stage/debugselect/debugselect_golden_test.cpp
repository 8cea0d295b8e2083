// The debug stage select run as the real scene on the whole engine: circle
// on 0 starts it again; then its two pictures (the knob at the top with
// stage 0 selected, and at the bottom after L1 and down jumped to 17), its
// sound requests, and circle on 17 ending the program.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "golden.h"
#include "platform/gs/gs.h"
#include "platform/pads/pads.h"
#include "platform/sound/sounddriver.h"
#include "stage/debugselect/debugselectproc.h"
#include "system/core_engine_test.h"

namespace {

constexpr int kRestartFrame = 2;  // first visit: circle on 0
constexpr int kTopFrame = 3;      // second visit: its third picture
constexpr int kJumpFrame = 4;     // L1 and down held from here
constexpr int kBottomFrame = 24;  // the window has reached row 13
constexpr int kDecideFrame = 26;  // circle

std::string g_report;
int g_visit = 0;
int g_frame = 0;  // pictures of the current visit

void Report(const char* what, const ::testing::AssertionResult& r) {
  g_report += std::string(what) + (r ? " matches" : std::string(" differs: ") + r.message()) + "\n";
}

// The first row of column x that shows the knob's colour (100, 90, 128), and
// the track's grey at the track's left edge: worked from the scroll bar's
// boxes (the knob's top is 256 + scroll x 92 / 18, truncated). The rest of
// both pictures is held by the golden files.
std::string KnobRows(const platform::gs::Picture& pic, int x) {
  int first = -1;
  for (int y = 0; y < pic.height && first < 0; ++y) {
    const uint8_t* p = &pic.rgba[(static_cast<std::size_t>(y) * pic.width + x) * 4];
    if (p[0] == 100 && p[1] == 90 && p[2] == 128) first = y;
  }
  const uint8_t* edge = &pic.rgba[(static_cast<std::size_t>(300) * pic.width + 160) * 4];
  return " knob from row " + std::to_string(first) + " track " +
         std::to_string(edge[0]) + "," + std::to_string(edge[1]) + "," + std::to_string(edge[2]);
}

void OnFrame(uint32_t frame, void*) {
  const int f = ++g_frame;
  platform::PadInputs in;
  if (g_visit == 1) {
    if (f >= kRestartFrame) in.buttons = platform::kPadCircle;
    platform::Pads::Instance().SetInputs(0, 0, in);
    return;
  }
  if (f >= kJumpFrame) in.buttons = platform::kPadL1 | platform::kPadDown;
  if (f >= kDecideFrame) in.buttons |= platform::kPadCircle;
  platform::Pads::Instance().SetInputs(0, 0, in);
  if (f == kTopFrame || f == kBottomFrame) {
    const platform::gs::Picture pic = platform::gs::TheGs().Display();
    const bool top = f == kTopFrame;
    Report(top ? "top" : "bottom",
           golden::MatchesPicture(pic, top ? "stage/debugselect_top.png" : "stage/debugselect_bottom.png"));
    g_report += KnobRows(pic, 165) + "\n";
  }
  if (frame > 200) StageManager::Instance()->RequestExit();
}

void OnEnter(STAGE_NO no, void*) {
  g_report += std::string("enter ") + StageName(no) + "\n";
  ++g_visit;
  g_frame = 0;
}

[[noreturn]] void RunSelect() {
  testing_support::PowerOn(tools::SampleDiscFiles(), 2);
  Stage::SetStageNo(DEBUGSELECT_STAGE);
  SetFrameHook(OnFrame, nullptr);
  StageManager::Instance()->SetEnterHook(OnEnter, nullptr);
  RunEngine();
  const std::string sound = platform::SoundDriver::Instance().Record().Text();
  const std::size_t a = sound.find("set 0x400 ");
  const std::size_t b = sound.find("set 0x401 ");
  g_report += a != std::string::npos && b != std::string::npos && a < b ? "sound 0x400 then 0x401\n"
                                                                          : "sound requests missing\n";
  std::fprintf(stderr, "%sframes %u next %s\n<end>\n", g_report.c_str(), GetFrameCount(),
               StageName(Stage::GetStageNo()));
  std::fflush(stderr);
  std::_Exit(0);
}

TEST(DebugSelectRunDeathTest, DrawsItsScrollBarAndEndsTheProgramOn17) {
  EXPECT_EXIT(RunSelect(), ::testing::ExitedWithCode(0),
              "enter DEBUGSELECT\n"
              "enter DEBUGSELECT\n"
              "top matches\n"
              " knob from row 256 track 128,128,128\n"
              "bottom matches\n"
              " knob from row 322 track 128,128,128\n"
              "sound 0x400 then 0x401\n"
              "frames [23][0-9] next EXITAPP\n<end>");
}

}  // namespace
