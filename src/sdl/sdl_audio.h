#pragma once
// The sound card as an audio sink (windowed runs), as the executable holds
// it: the SDL2 audio device itself lives in the window library, opened on
// demand (sdl/window_module.h), so a headless run never loads SDL2. The
// driver stand-in mixes one vertical blank of sound at a time and queues it
// here; SDL's own thread plays the queue. Nothing flows back: the game never
// sees what the device does. Implemented by the executable (src/app).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/sound/audiosink.h"

namespace platform {

class SdlAudioSink : public AudioSink {
 public:
  SdlAudioSink();
  ~SdlAudioSink() override;
  SdlAudioSink(const SdlAudioSink&) = delete;
  SdlAudioSink& operator=(const SdlAudioSink&) = delete;

  // Opens the default device for interleaved stereo signed 16-bit frames at
  // `rate`, loading the window library first. False with *error when the
  // library or SDL's audio is missing.
  bool Open(uint32_t rate, std::string* error) override;
  void Close() override;
  bool IsOpen() const override;
  // Queues `frames` stereo frames; dropped while the device is closed.
  void Queue(const int16_t* samples, std::size_t frames) override;

 private:
  std::unique_ptr<AudioSink> m_device;
};

}  // namespace platform
