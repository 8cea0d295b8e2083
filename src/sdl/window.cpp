// The windowed presenter: one SDL2 window with a streaming texture.
#include "sdl/window.h"

#include <SDL.h>

#include "sdl/quietstderr.h"

namespace platform::gs {

// Holds the SDL objects behind the header's forward declaration, which keeps SDL types out of
// window.h. A null `window` means closed.
struct Window::Impl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int texWidth = 0, texHeight = 0;
  // Tracks our own claim on SDL's video subsystem, so that Release gives it back exactly once.
  bool videoUp = false;
  std::string error;

  // Goes from dependent to owner: texture, renderer, window, then video. It copes with a
  // half-finished Open and with repeated calls, and it leaves `error` alone so the message
  // survives.
  void Release() {
    if (texture != nullptr) SDL_DestroyTexture(texture);
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (window != nullptr) SDL_DestroyWindow(window);
    texture = nullptr;
    renderer = nullptr;
    window = nullptr;
    texWidth = texHeight = 0;
    if (videoUp) {
      QuietStderr quiet;
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    videoUp = false;
  }
};

Window::Window() : m_impl(std::make_unique<Impl>()) {}
Window::~Window() { m_impl->Release(); }

bool Window::Open(const std::string& title, int width, int height) {
  Impl& w = *m_impl;
  // Opening twice keeps the existing window; the new title and size are ignored.
  if (w.window != nullptr) return true;
  QuietStderr quiet;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    w.error = SDL_GetError();
    return false;
  }
  w.videoUp = true;
  // Without a display server SDL may fall back to a driver that shows
  // nothing; a person would see no window. Such a driver is used only when
  // asked for by name (SDL_VIDEODRIVER, as the tests do).
  const char* driver = SDL_GetCurrentVideoDriver();
  // An empty variable counts as not set.
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  if (driver != nullptr && (asked == nullptr || *asked == '\0') &&
      (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0)) {
    w.error = "no display server answers (DISPLAY or WAYLAND_DISPLAY names none)";
    w.Release();
    return false;
  }
  w.window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                              height, SDL_WINDOW_RESIZABLE);
  if (w.window != nullptr) w.renderer = SDL_CreateRenderer(w.window, -1, 0);
  // Falls back to software drawing when SDL's default choice of renderer fails.
  if (w.window != nullptr && w.renderer == nullptr)
    w.renderer = SDL_CreateRenderer(w.window, -1, SDL_RENDERER_SOFTWARE);
  if (w.renderer == nullptr) {
    // Covers a failed window as well as a failed renderer. The message is copied before Release,
    // whose SDL calls could replace it.
    w.error = SDL_GetError();
    w.Release();
    return false;
  }
  return true;
}

bool Window::IsOpen() const { return m_impl->window != nullptr; }

bool Window::Present(const Picture& picture) {
  Impl& w = *m_impl;
  // The size check keeps SDL from reading past the end of the pixels: a 640 x 448 picture needs
  // 640 * 448 * 4 = 1146880 bytes.
  if (w.renderer == nullptr || picture.width <= 0 || picture.height <= 0 ||
      picture.rgba.size() < static_cast<std::size_t>(picture.width) * picture.height * 4)
    return false;
  // The texture is reused until the picture size changes. If creation fails it stays null, so the
  // next call tries again.
  if (w.texture == nullptr || w.texWidth != picture.width || w.texHeight != picture.height) {
    if (w.texture != nullptr) SDL_DestroyTexture(w.texture);
    // ABGR8888 is R, G, B, A in memory order on a little-endian machine.
    w.texture = SDL_CreateTexture(w.renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING,
                                  picture.width, picture.height);
    if (w.texture == nullptr) {
      w.error = SDL_GetError();
      return false;
    }
    w.texWidth = picture.width;
    w.texHeight = picture.height;
  }
  // The pitch is width * 4, meaning rows are packed without padding.
  SDL_UpdateTexture(w.texture, nullptr, picture.rgba.data(), picture.width * 4);
  SDL_RenderClear(w.renderer);
  SDL_RenderCopy(w.renderer, w.texture, nullptr, nullptr);  // stretched to the window
  SDL_RenderPresent(w.renderer);
  return true;
}

// Empties SDL's event queue and drops everything except closing, so a caller that needs key or
// controller events must poll for itself instead.
bool Window::PumpEvents() {
  Impl& w = *m_impl;
  if (w.window == nullptr) return false;
  SDL_Event e;
  bool open = true;
  while (SDL_PollEvent(&e) != 0) {
    if (e.type == SDL_QUIT ||
        (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE))
      open = false;
  }
  // Released after the loop, once no more events are being polled.
  if (!open) w.Release();
  return open;
}

void Window::Close() { m_impl->Release(); }

const std::string& Window::Error() const { return m_impl->error; }

}  // namespace platform::gs
