// The window library's side of the window session: the SDL2 window, its live
// pads and the sound card, made through the library's one entry point.
#include <SDL.h>

#include <memory>

#include "sdl/sdl_audio_device.h"
#include "sdl/window_module.h"

#include "platform/pads/pads.h"
#include "sdl/sdl_pads.h"
#include "sdl/window.h"

namespace platform::gs {

namespace {

// Ties the window, the optional pads and the quit flag together. The flag outlasts Close, so a
// caller can still tell a user's quit from an ordinary close.
class SdlWindowBackend final : public WindowBackend {
 public:
  ~SdlWindowBackend() override { Close(); }
  bool Open(const std::string& title, int width, int height, bool livePads, const std::string& padMap,
            std::string* error) override;
  bool IsOpen() const override { return m_s.window.IsOpen(); }
  void Show(const Picture& picture) override;
  bool Pump() override;
  bool QuitRequested() const override { return m_s.quit; }
  PadLiveSource* LivePads() const override { return m_s.pads.get(); }
  void Close() override;

 private:
  struct State {
    Window window;
    std::unique_ptr<SdlPadInput> pads;
    bool quit = false;
  } m_s;
};

bool SdlWindowBackend::Open(const std::string& title, int width, int height, bool livePads,
                            const std::string& padMap, std::string* error) {
  State& s = m_s;
  if (livePads) {
    auto pads = std::make_unique<SdlPadInput>();
    // The mapping is read before any window exists, so a bad file fails without one flashing up.
    if (!padMap.empty() && !pads->LoadMapping(padMap, error)) return false;
    s.pads = std::move(pads);
  }
  if (!s.window.Open(title, width, height)) {
    *error = "cannot open a window: " + s.window.Error();
    // These pads were never attached, so dropping them is enough.
    s.pads.reset();
    return false;
  }
  // The pads need SDL's video (and event) side up before they attach.
  if (s.pads) s.pads->Attach(Pads::Instance());
  s.quit = false;
  return true;
}

void SdlWindowBackend::Show(const Picture& picture) {
  if (m_s.window.IsOpen()) m_s.window.Present(picture);
}

// Polls SDL itself rather than through Window::PumpEvents, which would swallow the events the pads
// need. Returns false only after a quit; a window that is not open but was not quit gives true.
bool SdlWindowBackend::Pump() {
  State& s = m_s;
  if (s.quit || !s.window.IsOpen()) return !s.quit;
  SDL_Event e;
  while (SDL_PollEvent(&e) != 0) {
    if (e.type == SDL_QUIT ||
        (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) ||
        (e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_ESCAPE)) {
      // The loop still drains the remaining events, and closing waits until it ends, so the pads
      // stay valid for HandleEvent.
      s.quit = true;
    }
    if (s.pads) s.pads->HandleEvent(e);
  }
  if (s.quit) Close();
  return !s.quit;
}

// Pads go first: they must leave the pad layer and close their controllers while SDL's video side
// is still up. Repeated calls do no harm.
void SdlWindowBackend::Close() {
  State& s = m_s;
  if (s.pads) {
    s.pads->Detach();
    s.pads.reset();
  }
  s.window.Close();
}

// Both factories return a fresh object that the caller owns and must delete.
WindowBackend* NewWindow() { return new SdlWindowBackend(); }
AudioSink* NewAudioSink() { return new SdlAudioDevice(); }

}  // namespace

}  // namespace platform::gs

// C linkage keeps the symbol name unmangled and default visibility exports it, so it can be looked
// up by name at run time. The table is static, so the pointer stays valid for as long as the
// library is loaded.
extern "C" __attribute__((visibility("default"))) const platform::gs::WindowModuleTable* EngineWindowModule() {
  static const platform::gs::WindowModuleTable table{platform::gs::kWindowModuleVersion, platform::gs::NewWindow,
                                                     platform::gs::NewAudioSink};
  return &table;
}
