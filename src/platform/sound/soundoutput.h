#pragma once
// Audio output for a windowed run: an SDL2 audio device fed from the game
// thread. The driver stand-in mixes one vertical blank of sound at a time and
// queues it here; SDL's own thread plays the queue. Nothing flows back: the
// game never sees what the device does. Opened only on request; a headless
// run never touches SDL audio.
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class SoundOutput {
 public:
  // Queued audio beyond this many seconds is dropped rather than let grow
  // (a run that gets ahead of real time).
  static constexpr uint32_t kMaxQueuedSeconds = 1;

  SoundOutput() = default;
  ~SoundOutput();
  SoundOutput(const SoundOutput&) = delete;
  SoundOutput& operator=(const SoundOutput&) = delete;

  // Opens the default device for interleaved stereo signed 16-bit frames at
  // `rate`. False with *error when SDL has no audio.
  bool Open(uint32_t rate, std::string* error);
  void Close();
  bool IsOpen() const { return m_device != 0; }

  // Queues `frames` stereo frames (2 × frames samples). False when the
  // device is closed or the frames were dropped.
  bool Queue(const int16_t* samples, std::size_t frames);

 private:
  uint32_t m_device = 0;
  uint32_t m_rate = 0;
  bool m_initedSubsystem = false;
};

}  // namespace platform
