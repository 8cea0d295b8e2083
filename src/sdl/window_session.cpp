/*
 * Runs one SDL window together with optional live pads. Open builds the pads and the window, Pump
 * drains the SDL queue into the pads and watches for a quit, and Close takes both down. The quit
 * flag outlives the window, so QuitRequested still answers after Pump has closed it.
 */
#include "sdl/window_session.h"

#include <SDL.h>

#include "platform/pads/pads.h"
#include "sdl/sdl_pads.h"
#include "sdl/window.h"

namespace platform::gs {

struct WindowSession::Impl {
  Window window;
  std::unique_ptr<SdlPadInput> pads;
  bool quit = false;
};

WindowSession::WindowSession() : m_impl(std::make_unique<Impl>()) {}
WindowSession::~WindowSession() { Close(); }

bool WindowSession::Open(const std::string& title, int width, int height, bool livePads,
                         const std::string& padMap, std::string* error) {
  Impl& s = *m_impl;
  if (livePads) {
    auto pads = std::make_unique<SdlPadInput>();
    // The mapping is read before any window exists, so a refused file returns with nothing to
    // undo.
    if (!padMap.empty() && !pads->LoadMapping(padMap, error)) return false;
    s.pads = std::move(pads);
  }
  if (!s.window.Open(title, width, height)) {
    *error = "cannot open a window: " + s.window.Error();
    s.pads.reset();
    return false;
  }
  // The pads need SDL's video (and event) side up before they attach.
  if (s.pads) s.pads->Attach(Pads::Instance());
  s.quit = false;
  return true;
}

bool WindowSession::IsOpen() const { return m_impl->window.IsOpen(); }

void WindowSession::Show(const Picture& picture) {
  if (m_impl->window.IsOpen()) m_impl->window.Present(picture);
}

bool WindowSession::Pump() {
  Impl& s = *m_impl;
  // A window closed without a quit request still answers true; only the quit flag ends the run.
  if (s.quit || !s.window.IsOpen()) return !s.quit;
  SDL_Event e;
  while (SDL_PollEvent(&e) != 0) {
    if (e.type == SDL_QUIT ||
        (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) ||
        (e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_ESCAPE)) {
      s.quit = true;
    }
    if (s.pads) s.pads->HandleEvent(e);
  }
  // Closing waits until the queue is empty, because Close frees the pads the loop is feeding.
  if (s.quit) Close();
  return !s.quit;
}

bool WindowSession::QuitRequested() const { return m_impl->quit; }

PadLiveSource* WindowSession::LivePads() const { return m_impl->pads.get(); }

void WindowSession::Close() {
  Impl& s = *m_impl;
  if (s.pads) {
    s.pads->Detach();
    s.pads.reset();
  }
  s.window.Close();
}

}  // namespace platform::gs
