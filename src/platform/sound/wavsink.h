#pragma once
// An audio sink that writes the run's sound to a WAV file (--sound-wav
// FILE): a canonical RIFF/WAVE header, 16-bit PCM, two channels, at the
// sound data's own rate, then the frames in the order the blanks mixed them.
// The header's sizes are written as zero at Open and filled in at Close, so
// a run that stops early leaves a file a player still opens.
//
// What the player hears has a second source: a movie's sound, which the
// sound processor plays at its own rate (48 kHz) beside the driver. MixIn()
// is the sink for it: a MixSink (mixsink.h) before the file adds its frames
// into the driver's, blank by blank, so the file holds both and the same
// run writes the same bytes. Movie frames that come while the file is not
// open are dropped; the input always opens, so the movie's side never sees
// a refusal (and never records one).
#include <cstdio>
#include <string>
#include <utility>

#include "platform/sound/audiosink.h"
#include "platform/sound/mixsink.h"

namespace platform {

class WavSink : public AudioSink {
 public:
  explicit WavSink(std::string path) : m_file(std::move(path)), m_mix(m_file) {}
  ~WavSink() override;
  WavSink(const WavSink&) = delete;
  WavSink& operator=(const WavSink&) = delete;

  // Creates (or truncates) the file. False with *error when it cannot.
  bool Open(uint32_t rate, std::string* error) override;
  bool IsOpen() const override { return m_file.IsOpen(); }
  void Queue(const int16_t* samples, std::size_t frames) override;
  // Writes the blank kept back (with its movie frames), fills in the sizes
  // and closes the file.
  void Close() override;

  // The input for a second source, mixed into the file (above). It lives as
  // long as this sink.
  AudioSink& MixIn() { return m_mix.MixIn(); }

  // Frames taken since Open (the blank kept back included); false once a
  // write failed.
  uint64_t Frames() const { return m_frames; }
  bool Good() const { return m_file.Good(); }
  // Why the file was not written whole (the first failure: the open, a
  // write, the header's sizes or the close, as the system gave it); empty
  // while nothing failed.
  const std::string& Error() const { return m_file.Error(); }

  // The largest data size a WAV header can state; frames beyond it are
  // dropped.
  static constexpr uint32_t kMaxDataBytes = 0xFFFFFFFFu - 36u;

 private:
  // The file itself: the header, then the frames as they come.
  class File : public AudioSink {
   public:
    explicit File(std::string path) : m_path(std::move(path)) {}
    bool Open(uint32_t rate, std::string* error) override;
    bool IsOpen() const override { return m_file != nullptr; }
    void Queue(const int16_t* samples, std::size_t frames) override;
    void Close() override;
    bool Good() const { return m_good; }
    const std::string& Error() const { return m_error; }

   private:
    // Records a failure with errno's reason, the first one only.
    void Failed();

    std::string m_path;
    std::FILE* m_file = nullptr;
    uint32_t m_rate = 0;
    uint64_t m_written = 0;
    bool m_good = true;
    std::string m_error;
  };

  File m_file;
  MixSink m_mix;  // before the file: the movie's frames mixed in
  uint64_t m_frames = 0;
};

}  // namespace platform
