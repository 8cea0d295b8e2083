#pragma once
// The sound card as an audio sink (windowed runs; inside the window
// library): an SDL2 audio device fed from the game thread. The driver stand-in mixes one vertical blank of
// sound at a time and queues it here; SDL's own thread plays the queue.
// Nothing flows back: the game never sees what the device does.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/sound/audiosink.h"

namespace platform {

class SdlAudioDevice : public AudioSink {
 public:
  // Queued audio beyond this many seconds is dropped rather than let grow
  // (a run that gets ahead of real time).
  static constexpr uint32_t kMaxQueuedSeconds = 1;

  SdlAudioDevice() = default;
  ~SdlAudioDevice() override;
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

  // Opens the default device for interleaved stereo signed 16-bit frames at
  // `rate`. False with *error when SDL has no audio.
  bool Open(uint32_t rate, std::string* error) override;
  void Close() override;
  bool IsOpen() const override { return m_device != 0; }

  // Queues `frames` stereo frames (2 × frames samples); dropped when the
  // device is closed or the queue is full.
  void Queue(const int16_t* samples, std::size_t frames) override;

 private:
  uint32_t m_device = 0;
  uint32_t m_rate = 0;
  bool m_initedSubsystem = false;
};

}  // namespace platform
