// The executable's side of the window library: the library is opened on
// the first window or sound card a run asks for, never by a headless run,
// and the window session and the sound card forward to what it makes.
#include <memory>
#include <string>

#include "platform/sidelibrary.h"
#include "sdl/sdl_audio.h"
#include "sdl/window_module.h"
#include "sdl/window_session.h"

namespace platform::gs {

// Tries to open the library once per run. Both outcomes are kept in statics, so later callers get
// the same table, or the same failure text without a second attempt.
const WindowModuleTable* LoadWindowModule(std::string* error) {
  static const WindowModuleTable* table = nullptr;
  static std::string failure;
  // The failure text is also the record that an attempt was made; a failed open that left it empty
  // would be tried again on the next call.
  if (table == nullptr && failure.empty()) {
    void* handle = nullptr;  // kept loaded for the rest of the run
    table = OpenSideLibrary<WindowModuleTable>(kWindowModuleFile, kWindowModuleEntry, kWindowModuleVersion,
                                               "window library", 0, &handle, &failure);
  }
  if (table == nullptr && error != nullptr) *error = failure;
  return table;
}

// The backend stays null until the first Open that finds the library, and the methods below test
// for that.
struct WindowSession::Impl {
  std::unique_ptr<WindowBackend> backend;
};

WindowSession::WindowSession() : m_impl(std::make_unique<Impl>()) {}
WindowSession::~WindowSession() { Close(); }

// The backend is made once and kept through Close, so opening again reuses it. Here error must not
// be null, since a failed load writes to it unchecked.
bool WindowSession::Open(const std::string& title, int width, int height, bool livePads,
                         const std::string& padMap, std::string* error) {
  if (!m_impl->backend) {
    std::string why;
    const WindowModuleTable* module = LoadWindowModule(&why);
    if (module == nullptr) {
      *error = "cannot open a window: " + why;
      return false;
    }
    m_impl->backend.reset(module->newWindow());
  }
  return m_impl->backend->Open(title, width, height, livePads, padMap, error);
}

bool WindowSession::IsOpen() const { return m_impl->backend && m_impl->backend->IsOpen(); }

void WindowSession::Show(const Picture& picture) {
  if (m_impl->backend) m_impl->backend->Show(picture);
}

// With no backend this answers true, while IsOpen and QuitRequested answer false.
bool WindowSession::Pump() { return !m_impl->backend || m_impl->backend->Pump(); }

bool WindowSession::QuitRequested() const { return m_impl->backend && m_impl->backend->QuitRequested(); }

PadLiveSource* WindowSession::LivePads() const { return m_impl->backend ? m_impl->backend->LivePads() : nullptr; }

// The destructor calls this too, so a backend closed by hand gets a second Close.
void WindowSession::Close() {
  if (m_impl->backend) m_impl->backend->Close();
}

}  // namespace platform::gs

namespace platform {

SdlAudioSink::SdlAudioSink() = default;
SdlAudioSink::~SdlAudioSink() { Close(); }

// Like the window, the device is made on the first call and reused after Close. A failed load
// leaves m_device null, and the other methods then do nothing or answer false.
bool SdlAudioSink::Open(uint32_t rate, std::string* error) {
  if (!m_device) {
    std::string why;
    const gs::WindowModuleTable* module = gs::LoadWindowModule(&why);
    if (module == nullptr) {
      if (error != nullptr) *error = why;
      return false;
    }
    m_device.reset(module->newAudioSink());
  }
  return m_device->Open(rate, error);
}

void SdlAudioSink::Close() {
  if (m_device) m_device->Close();
}

bool SdlAudioSink::IsOpen() const { return m_device && m_device->IsOpen(); }

// Without a device the samples are dropped silently.
void SdlAudioSink::Queue(const int16_t* samples, std::size_t frames) {
  if (m_device) m_device->Queue(samples, frames);
}

}  // namespace platform
