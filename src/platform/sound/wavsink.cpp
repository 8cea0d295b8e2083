/*
 * Writes mixed sound as a WAV file. Frames pass from WavSink through m_mix, which may hold some
 * back, into File, which does the writing; Close runs the same way, so held frames arrive before
 * the header is finished.
 */
#include "platform/sound/wavsink.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/writefailure.h"

namespace platform {
namespace {

constexpr uint32_t kHeaderBytes = 44;
constexpr uint32_t kFrameBytes = 4;  // two 16-bit channels

void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void Header(uint8_t* h, uint32_t rate, uint32_t dataBytes) {
  std::memcpy(h, "RIFF", 4);
  // The size after this field: the 44 header bytes less the first 8, plus the data.
  PutU32(h + 4, 36 + dataBytes);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  PutU32(h + 16, 16);  // format chunk size
  PutU16(h + 20, 1);   // PCM
  PutU16(h + 22, 2);   // channels
  PutU32(h + 24, rate);
  PutU32(h + 28, rate * kFrameBytes);
  PutU16(h + 32, kFrameBytes);
  PutU16(h + 34, 16);  // bits per sample
  std::memcpy(h + 36, "data", 4);
  PutU32(h + 40, dataBytes);
}

}  // namespace

// Runs while both members still exist, so the held frames and sizes get written.
WavSink::~WavSink() { Close(); }

bool WavSink::Open(uint32_t rate, std::string* error) {
  Close();
  m_frames = 0;
  return m_mix.Open(rate, error);
}

void WavSink::Queue(const int16_t* samples, std::size_t frames) {
  if (!m_file.IsOpen() || frames == 0) return;
  m_mix.Queue(samples, frames);
  m_frames += frames;
}

void WavSink::Close() { m_mix.Close(); }

void WavSink::File::Failed() {
  // errno must still be the failing call's, hence the resets to 0 before file calls.
  if (m_error.empty()) m_error = WriteFailure(errno);
  m_good = false;
}

bool WavSink::File::Open(uint32_t rate, std::string* error) {
  Close();
  m_error.clear();
  m_good = true;
  errno = 0;
  m_file = std::fopen(m_path.c_str(), "wb");
  if (m_file == nullptr) {
    Failed();
    if (error != nullptr) *error = "cannot write " + m_path + ": " + m_error;
    return false;
  }
  uint8_t h[kHeaderBytes];
  Header(h, rate, 0);
  m_written = 0;
  // Open still succeeds here; the failure shows in Good(), and Queue then writes nothing.
  if (std::fwrite(h, 1, sizeof h, m_file) != sizeof h) Failed();
  m_rate = rate;
  return true;
}

void WavSink::File::Queue(const int16_t* samples, std::size_t frames) {
  if (m_file == nullptr || !m_good || frames == 0) return;
  // A block that would pass the limit is dropped whole, which also keeps the byte count within 32
  // bits for Close.
  if ((m_written + frames) * kFrameBytes > kMaxDataBytes) return;
  uint8_t buf[4096];
  std::size_t done = 0;
  while (done < frames) {
    const std::size_t n = std::min<std::size_t>(frames - done, sizeof buf / kFrameBytes);
    for (std::size_t i = 0; i < 2 * n; ++i) {
      PutU16(buf + 2 * i, static_cast<uint16_t>(samples[2 * done + i]));  // little-endian always
    }
    errno = 0;
    if (std::fwrite(buf, kFrameBytes, n, m_file) != n) {
      Failed();
      return;
    }
    done += n;
  }
  // Advanced only after the whole block is written, so the header never counts a broken one.
  m_written += frames;
}

void WavSink::File::Close() {
  if (m_file == nullptr) return;
  uint8_t h[kHeaderBytes];
  Header(h, m_rate, static_cast<uint32_t>(m_written * kFrameBytes));
  errno = 0;
  // Overwrites the placeholder header in place, now with the real data size.
  if (std::fseek(m_file, 0, SEEK_SET) != 0 || std::fwrite(h, 1, sizeof h, m_file) != sizeof h) Failed();
  errno = 0;
  // Closing flushes buffered data, so a full disk may first show here.
  if (std::fclose(m_file) != 0) Failed();
  m_file = nullptr;
}

}  // namespace platform
