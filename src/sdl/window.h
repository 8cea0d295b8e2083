#pragma once
// The SDL library's window: an SDL2 window that shows pictures scaled to its
// size. Only the executable links this library; the engine, the platform
// core, the tools and the tests build without SDL2 on their include path.
#include <memory>
#include <string>

#include "platform/gs/gs.h"

namespace platform::gs {

// A window that shows pictures, over SDL2. Nothing is opened until Open is
// called: the program is headless by default.
class Window {
 public:
  Window();
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Opens a window of the given size; false (with a message in Error())
  // when no display is available.
  bool Open(const std::string& title, int width, int height);
  bool IsOpen() const;
  // Shows a picture scaled to the window; false when the window is closed.
  bool Present(const Picture& picture);
  // Handles pending window events; false once the user has closed it.
  bool PumpEvents();
  void Close();
  const std::string& Error() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace platform::gs
