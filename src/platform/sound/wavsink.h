#pragma once
// An audio sink that writes the run's sound to a WAV file (--sound-wav
// FILE): a canonical RIFF/WAVE header, 16-bit PCM, two channels, at the
// sound data's own rate, then the frames in the order the blanks mixed them.
// The header's sizes are written as zero at Open and filled in at Close, so
// a run that stops early leaves a file a player still opens.
//
// What the player hears has a second source: a movie's sound, which the
// sound processor plays at its own rate (48 kHz) beside the driver. MixIn()
// is the sink for it: its frames are added into the driver's, blank by
// blank, so the file holds both, as MixSink (mixsink.h) mixes them for
// the sound card: the driver's last blank is kept back until the next one
// (or Close) and every movie frame that came meanwhile is added in
// (MixMovieInto), so the same run writes the same bytes. Movie
// frames that come while the file is not open are dropped; the input always
// opens, so the movie's side never sees a refusal (and never records one).
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/sound/audiosink.h"

namespace platform {

class WavSink : public AudioSink {
 public:
  explicit WavSink(std::string path) : m_path(std::move(path)), m_mixIn(*this) {}
  ~WavSink() override;
  WavSink(const WavSink&) = delete;
  WavSink& operator=(const WavSink&) = delete;

  // Creates (or truncates) the file. False with *error when it cannot.
  bool Open(uint32_t rate, std::string* error) override;
  bool IsOpen() const override { return m_file != nullptr; }
  void Queue(const int16_t* samples, std::size_t frames) override;
  // Writes the blank kept back (with its movie frames), fills in the sizes
  // and closes the file.
  void Close() override;

  // The input for a second source, mixed into the file (above). It lives as
  // long as this sink.
  AudioSink& MixIn() { return m_mixIn; }

  // Frames taken since Open (the blank kept back included); false once a
  // write failed.
  uint64_t Frames() const { return m_frames; }
  bool Good() const { return m_good; }

  // The largest data size a WAV header can state; frames beyond it are
  // dropped.
  static constexpr uint32_t kMaxDataBytes = 0xFFFFFFFFu - 36u;

 private:
  class MixInput : public AudioSink {
   public:
    explicit MixInput(WavSink& owner) : m_owner(owner) {}
    bool Open(uint32_t, std::string*) override {
      m_open = true;
      return true;
    }
    bool IsOpen() const override { return m_open; }
    void Queue(const int16_t* samples, std::size_t frames) override { m_owner.QueueMixIn(samples, frames); }
    void Close() override { m_open = false; }

   private:
    WavSink& m_owner;
    bool m_open = false;
  };

  void QueueMixIn(const int16_t* samples, std::size_t frames);
  // Adds the movie frames held into the blank kept back and writes it.
  void Flush();
  void Write(const int16_t* samples, std::size_t frames);

  std::string m_path;
  std::FILE* m_file = nullptr;
  uint32_t m_rate = 0;
  uint64_t m_frames = 0;
  uint64_t m_written = 0;
  bool m_good = true;
  std::vector<int16_t> m_held;   // the driver's last blank, interleaved
  std::vector<int16_t> m_movie;  // movie frames since, interleaved
  MixInput m_mixIn;
};

}  // namespace platform
