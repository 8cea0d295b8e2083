// The alpha ramp: its per-frame step and end, repeat, resuming from where
// it stands, and times or ranges that give no finite step.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "stage/union/process/fadealphaproc.h"
#include "stage/union/ui2d_testutil.h"

namespace {

using ui2d::ProcessRoot;

// Drives one fader by hand through Entry(), a frame per call, and carries its state from each
// phase into the next, so the order of the blocks matters.
TEST(FadeAlphaProc, RampsEndAndRepeat) {
  ProcessRoot root;
  FadeAlphaProc* f = FadeAlphaProc::Create(Process::GetRootProcess());
  EXPECT_TRUE(f->IsEndFadeA());
  f->SetFadeARange(0, 120);
  f->SetFadeASec(0.5f);
  f->StartFadeAIn();
  int steps = 0;
  // The cap of 100 keeps a ramp that never ends from hanging the test; the step count check then
  // fails instead.
  while (!f->IsEndFadeA() && steps < 100) {
    f->Entry();
    ++steps;
    if (steps == 1) {
      EXPECT_FLOAT_EQ(f->GetFadeAValF(), 8.0f);
    }
  }
  // The ramp runs at 30 steps a second: 0.5 s gives 15 steps of 120 / 15 = 8.
  EXPECT_EQ(steps, 15);
  EXPECT_EQ(f->GetFadeAVal(), 120u);
  // The integer reading drops the fraction, and a negative value reads as 0 rather than wrapping
  // round as unsigned.
  f->SetFadeAVal(8.53f);
  EXPECT_EQ(f->GetFadeAVal(), 8u);
  f->SetFadeAVal(-3.0f);
  EXPECT_EQ(f->GetFadeAVal(), 0u);

  // Out from the top, stopped half way, in again from there.
  f->SetFadeAVal(120.0f);
  f->StartFadeAOut();
  for (int i = 0; i < 7; ++i) f->Entry();
  f->StopFadeA();
  // Seven steps of 8 take 120 down to 64.
  EXPECT_FLOAT_EQ(f->GetFadeAValF(), 64.0f);
  f->StartFadeAIn();
  f->Entry();
  EXPECT_FLOAT_EQ(f->GetFadeAValF(), 72.0f);

  // Repeat turns at each end for ever: 0 -> 120 -> 0 -> ...
  f->SetFadeARange(0, 120);
  f->SetFadeASec(0.5f);
  f->SetFadeAVal(0.0f);
  f->EnableFadeARepeat(true);
  f->StartFadeAIn();
  std::vector<unsigned> seen;
  for (int i = 0; i < 32; ++i) {
    f->Entry();
    seen.push_back(f->GetFadeAVal());
    EXPECT_FALSE(f->IsEndFadeA());
  }
  std::vector<unsigned> want;
  for (unsigned v = 8; v <= 120; v += 8) want.push_back(v);
  // The counter is signed because v >= 0 would hold for ever with an unsigned one. Starting at 112
  // expects the top value only once.
  for (int v = 112; v >= 0; v -= 8) want.push_back(static_cast<unsigned>(v));
  want.push_back(8);
  want.push_back(16);
  EXPECT_EQ(seen, want);
}

TEST(FadeAlphaProc, RampsWithoutAFiniteStepEndAtOnce) {
  ProcessRoot root;
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    float sec, lo, hi;
    bool in;
    float end;
  } cases[] = {
      {"time 0, in", 0.0f, 0, 128, true, 128},
      {"time 0, out", 0.0f, 0, 128, false, 0},
      {"negative time", -1.0f, 0, 128, true, 128},
      {"NaN time", nan, 0, 128, true, 128},
      {"empty range", 1.0f, 50, 50, true, 50},
      {"reversed range, in", 1.0f, 100, 20, true, 20},
      {"reversed range, out", 1.0f, 100, 20, false, 100},
      {"infinite range", 1.0f, 0, inf, true, inf},
  };
  for (const Case& c : cases) {
    FadeAlphaProc* f = FadeAlphaProc::Create(Process::GetRootProcess());
    f->SetFadeASec(c.sec);
    f->SetFadeARange(c.lo, c.hi);
    // 60 is no case's expected end, so a value left unmoved fails.
    f->SetFadeAVal(60.0f);
    if (c.in) {
      f->StartFadeAIn();
    } else {
      f->StartFadeAOut();
    }
    f->Entry();
    EXPECT_TRUE(f->IsEndFadeA()) << c.what;
    // Exact comparison also suits the infinite end, where a difference would be NaN.
    EXPECT_EQ(f->GetFadeAValF(), c.end) << c.what;
  }
}

}  // namespace
