#pragma once
// An audio sink that writes the run's sound to a WAV file (--sound-wav
// FILE): a canonical RIFF/WAVE header, 16-bit PCM, two channels, at the
// sound data's own rate, then the frames in the order the blanks mixed them.
// The header's sizes are written as zero at Open and filled in at Close, so
// a run that stops early leaves a file a player still opens.
#include <cstdio>
#include <string>
#include <utility>

#include "platform/sound/audiosink.h"

namespace platform {

class WavSink : public AudioSink {
 public:
  explicit WavSink(std::string path) : m_path(std::move(path)) {}
  ~WavSink() override;
  WavSink(const WavSink&) = delete;
  WavSink& operator=(const WavSink&) = delete;

  // Creates (or truncates) the file. False with *error when it cannot.
  bool Open(uint32_t rate, std::string* error) override;
  bool IsOpen() const override { return m_file != nullptr; }
  void Queue(const int16_t* samples, std::size_t frames) override;
  // Fills in the sizes and closes the file.
  void Close() override;

  // Frames written since Open; false once a write failed.
  uint64_t Frames() const { return m_frames; }
  bool Good() const { return m_good; }

  // The largest data size a WAV header can state; frames beyond it are
  // dropped.
  static constexpr uint32_t kMaxDataBytes = 0xFFFFFFFFu - 36u;

 private:
  std::string m_path;
  std::FILE* m_file = nullptr;
  uint32_t m_rate = 0;
  uint64_t m_frames = 0;
  bool m_good = true;
};

}  // namespace platform
