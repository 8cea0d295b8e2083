#pragma once
// The seam between the executable and its window library. SDL2 (and through
// it the display, audio and input libraries) is loaded only by a run that
// opens a window: the window, its live pads and the sound card live in a
// library of their own ("libenginewindow.so", beside the executable), which
// the executable opens on demand and reaches only through this table. A
// headless run never opens it, so it maps none of those libraries.
//
// The library takes the engine's own symbols (the pads, the pictures) from
// the executable that opened it, so both share one set of the engine's
// objects; it is built from the same sources at the same time and is used
// only by the executable it was built with.
#include <cstdint>
#include <string>

#include "platform/gs/gs.h"
#include "platform/pads/pads.h"
#include "platform/sound/audiosink.h"

namespace platform::gs {

// The window and its live pads, as the window library makes them.
class WindowBackend {
 public:
  virtual ~WindowBackend() = default;
  virtual bool Open(const std::string& title, int width, int height, bool livePads, const std::string& padMap,
                    std::string* error) = 0;
  virtual bool IsOpen() const = 0;
  virtual void Show(const Picture& picture) = 0;
  virtual bool Pump() = 0;
  virtual bool QuitRequested() const = 0;
  virtual PadLiveSource* LivePads() const = 0;
  virtual void Close() = 0;
};

// What the library gives: a version that must match, and its makers (each
// object is deleted by the executable through its virtual destructor).
struct WindowModuleTable {
  uint32_t version;
  WindowBackend* (*newWindow)();
  AudioSink* (*newAudioSink)();
};

inline constexpr uint32_t kWindowModuleVersion = 1;
inline constexpr char kWindowModuleFile[] = "libenginewindow.so";
inline constexpr char kWindowModuleEntry[] = "EngineWindowModule";

// The table of the library opened on demand, loaded once; null with the
// reason in *error when it cannot be loaded (no library, no SDL2, another
// version). Defined by the executable.
const WindowModuleTable* LoadWindowModule(std::string* error);

}  // namespace platform::gs

// The library's one entry point.
extern "C" const platform::gs::WindowModuleTable* EngineWindowModule();
