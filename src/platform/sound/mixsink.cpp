/*
 * Mixes movie sound into the driver's sound one blank late. Both inputs only store frames; Flush
 * is where they are joined and sent on, and Queue and Close call it before the held blank is
 * replaced or the output closed.
 */
#include "platform/sound/mixsink.h"

#include <algorithm>

namespace platform {

void MixMovieInto(std::vector<int16_t>* held, const std::vector<int16_t>& movie) {
  const std::size_t d = held->size() / 2, m = movie.size() / 2;
  if (d == 0 || m == 0) return;
  for (std::size_t i = 0; i < d; ++i) {
    // With 4 held and 6 movie frames the ranges are [0,1), [1,3), [3,4) and [4,6). With 2 movie
    // frames, frames 0 and 2 get empty ranges, widened to one.
    std::size_t lo = i * m / d, hi = (i + 1) * m / d;
    if (hi == lo) hi = lo + 1;  // fewer movie frames than the blank's: the nearest
    for (std::size_t c = 0; c < 2; ++c) {
      int64_t sum = 0;
      for (std::size_t k = lo; k < hi; ++k) sum += movie[2 * k + c];
      const int64_t v = (*held)[2 * i + c] + sum / static_cast<int64_t>(hi - lo);
      (*held)[2 * i + c] = static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767));
    }
  }
}

bool MixSink::Open(uint32_t rate, std::string* error) {
  m_held.clear();
  m_movie.clear();
  return m_out.Open(rate, error);
}

void MixSink::Queue(const int16_t* samples, std::size_t frames) {
  if (!m_out.IsOpen() || frames == 0) return;
  Flush();
  m_held.assign(samples, samples + 2 * frames);
}

void MixSink::MixInput::Queue(const int16_t* samples, std::size_t frames) {
  if (!m_owner.m_out.IsOpen()) return;
  std::vector<int16_t>& movie = m_owner.m_movie;
  const std::size_t room = kMaxMixInFrames - std::min(kMaxMixInFrames, movie.size() / 2);
  frames = std::min(frames, room);
  movie.insert(movie.end(), samples, samples + 2 * frames);
}

void MixSink::Flush() {
  MixMovieInto(&m_held, m_movie);
  // Emptied even when no blank was held, so movie frames from before the driver's first blank are
  // dropped.
  m_movie.clear();
  if (!m_held.empty()) m_out.Queue(m_held.data(), m_held.size() / 2);
  m_held.clear();
}

void MixSink::Close() {
  if (m_out.IsOpen()) {
    Flush();
    m_out.Close();
  }
  m_held.clear();
  m_movie.clear();
}

}  // namespace platform
