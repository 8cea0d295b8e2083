#pragma once
// One output for both sources of what the player hears: the sound driver's
// mix and a movie's sound, which the sound processor plays at its own rate
// (48 kHz) beside the driver. A sound card is opened once, at the driver's
// rate: a device that takes one opening only (the dummy one, some cards)
// still plays both.
//
// MixSink stands before an output sink: the driver's frames go to it
// (Open, Queue, Close) and the movie's to MixIn(). Both hand over one
// vertical blank's frames at a time, the driver's first (it mixes in the
// blank's clock hook, the movie's sound is played after the blank), so the
// sink keeps the driver's last blank back until the next one (or Close) and
// adds in every movie frame that came meanwhile (MixMovieInto). Movie frames
// that come while the output is not open are dropped; the input always
// opens, so the movie's side never sees a refusal.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sound/audiosink.h"

namespace platform {

// Adds the interleaved stereo movie frames `movie` (M frames) into the
// driver's blank `held` (D frames): frame i of the blank takes the mean of
// movie frames [i·M/D, (i+1)·M/D) (the nearest one when M < D). Integer
// arithmetic only, sums saturating at 16 bits: the same frames give the
// same bytes.
void MixMovieInto(std::vector<int16_t>* held, const std::vector<int16_t>& movie);

// Movie frames held for the next blank at most (a second at 48 kHz); more
// than a blank's never come from a movie, and beyond this they are dropped.
constexpr std::size_t kMaxMixInFrames = 48000;

class MixSink : public AudioSink {
 public:
  // Writes to `out` (not owned).
  explicit MixSink(AudioSink& out) : m_out(out), m_mixIn(*this) {}
  ~MixSink() override { Close(); }
  MixSink(const MixSink&) = delete;
  MixSink& operator=(const MixSink&) = delete;

  // Opens the output; its refusal is the sink's.
  bool Open(uint32_t rate, std::string* error) override;
  bool IsOpen() const override { return m_out.IsOpen(); }
  void Queue(const int16_t* samples, std::size_t frames) override;
  // Hands on the blank kept back (with its movie frames) and closes the
  // output.
  void Close() override;

  // The movie's input (above); it lives as long as this sink.
  AudioSink& MixIn() { return m_mixIn; }

 private:
  class MixInput : public AudioSink {
   public:
    explicit MixInput(MixSink& owner) : m_owner(owner) {}
    bool Open(uint32_t, std::string*) override {
      m_open = true;
      return true;
    }
    bool IsOpen() const override { return m_open; }
    void Queue(const int16_t* samples, std::size_t frames) override;
    void Close() override { m_open = false; }

   private:
    MixSink& m_owner;
    bool m_open = false;
  };

  void Flush();

  AudioSink& m_out;
  std::vector<int16_t> m_held;   // the driver's last blank, interleaved
  std::vector<int16_t> m_movie;  // movie frames since, interleaved
  MixInput m_mixIn;
};

}  // namespace platform
