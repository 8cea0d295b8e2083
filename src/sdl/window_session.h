#pragma once
// The executable's window mode: the window that shows every presented
// picture, and the live pads (keyboard and game controllers) fed from the
// window's events. The event loop is pumped from the clock's blank hook, so
// input arrives once per blank however long the engine waits (a load, the
// boot screen) and no thread is involved. Closing the window or pressing
// Escape asks the run to end.
//
// The header keeps SDL out of its includers: the executable sees only this.
// The window itself lives in the window library, loaded by the first Open
// (sdl/window_module.h), so a headless run never loads SDL2; this class is
// implemented by the executable (src/app) and forwards to the library.
#include <memory>
#include <string>

#include "platform/gs/gs.h"
#include "platform/gs/picturesink.h"
#include "platform/pads/pads.h"

namespace platform::gs {

class WindowSession : public PictureSink {
 public:
  WindowSession();
  ~WindowSession() override;
  WindowSession(const WindowSession&) = delete;
  WindowSession& operator=(const WindowSession&) = delete;

  // Opens the window (width x height). With livePads, makes the keyboard and
  // game-controller pads the pads' live source, first loading the mapping
  // file padMap when it is not empty. False with the reason in *error when
  // no window can be opened or the mapping file is refused; nothing stays
  // open then.
  bool Open(const std::string& title, int width, int height, bool livePads,
            const std::string& padMap, std::string* error);
  bool IsOpen() const;

  // Shows a picture; nothing once the window is closed.
  void Show(const Picture& picture);
  // PictureSink: every presented picture is shown.
  void Present(uint32_t, const Picture& picture) override { Show(picture); }
  // Takes every pending window event, hands each to the live pads, and
  // notes a close or an Escape. False once the run has been asked to end.
  bool Pump();
  bool QuitRequested() const;
  // The live pads (keyboard and game controllers) while the window is open
  // with them; null otherwise. The executable may put a recorder between
  // them and the pads.
  PadLiveSource* LivePads() const;

  // Detaches the pads and closes the window.
  void Close();

 private:
  struct Impl;
  std::unique_ptr<Impl> m_impl;
};

}  // namespace platform::gs
