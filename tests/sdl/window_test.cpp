// The SDL window, on SDL's dummy video driver.
#include "sdl/window.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace platform::gs {
namespace {

TEST(SdlWindow, WindowPresentsOnlyWhenOpened) {
  Window w;
  EXPECT_FALSE(w.IsOpen());
  Picture p;
  p.width = 2;
  p.height = 2;
  p.rgba.assign(16, 255);
  EXPECT_FALSE(w.Present(p));  // headless until asked
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  if (!w.Open("gs test", 64, 32)) GTEST_SKIP() << "no SDL video: " << w.Error();
  EXPECT_TRUE(w.Present(p));
  EXPECT_TRUE(w.PumpEvents());
  w.Close();
  EXPECT_FALSE(w.IsOpen());
}

}  // namespace
}  // namespace platform::gs
