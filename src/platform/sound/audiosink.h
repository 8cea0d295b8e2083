#pragma once
// Where the sound driver's mixed sound goes. The driver mixes one vertical
// blank of sound at a time and hands it to the sink; nothing flows back, so
// what a sink does never changes the run. The executable chooses the sink
// (none, the sound card, a WAV file); tests use a recording one.
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class AudioSink {
 public:
  virtual ~AudioSink() = default;
  // Readies the sink for interleaved stereo signed 16-bit frames at `rate`
  // frames a second. Called once the driver knows the rate of its data.
  // False with *error when the sink cannot take sound.
  virtual bool Open(uint32_t rate, std::string* error) = 0;
  virtual bool IsOpen() const = 0;
  // `frames` stereo frames (2 × frames samples), one blank's worth.
  virtual void Queue(const int16_t* samples, std::size_t frames) = 0;
  // Ends the sound; the sink may be opened again.
  virtual void Close() = 0;
};

}  // namespace platform
