#pragma once
// The display, sound and input libraries under SDL print their own
// messages to stderr as SDL probes them ("XDG_RUNTIME_DIR is invalid or not
// set in the environment.", "ALSA lib ... Unknown PCM default"). They are
// not the engine's: what went wrong reaches the user through SDL_GetError
// in the engine's own message. While one of these lives, stderr (fd 2)
// points at /dev/null; it is restored when it goes.
//
// Part of the SDL library: engine code never sees this header.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace platform {

class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    m_saved = dup(2);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (m_saved >= 0 && null >= 0) dup2(null, 2);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    std::fflush(stderr);
    if (m_saved >= 0) {
      dup2(m_saved, 2);
      close(m_saved);
    }
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int m_saved = -1;
};

}  // namespace platform
