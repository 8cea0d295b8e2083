#pragma once
// The sound driver's command record: one text line per remote call, with the
// blank it arrived on (format in docs/sound.md). Runs of identical lines (the
// same call with the same answer, as the per-blank and per-idle-step polls
// make) are folded into one line with a count and the last blank, so the
// record stays readable and small.
//
// The record is the headless run's sound output: it is written with
// --sound-log FILE and its hash is folded into the run's summary.
#include <cstdint>
#include <string>

namespace platform {

class SoundRecord {
 public:
  static constexpr const char* kHeading = "# sound driver command record 1\n";

  // Appends a call made on `blank`; `text` has no blank and no newline.
  void Add(uint64_t blank, const std::string& text);
  void Clear();

  // The whole record so far, heading first.
  std::string Text() const;
  // Lines added (before folding).
  uint64_t Calls() const { return m_calls; }
  // 64-bit FNV-1a of Text().
  uint64_t Hash() const;
  // Writes Text() to `path`; false when the file cannot be written.
  bool Write(const std::string& path) const;

  static uint64_t Fnv1a(const std::string& bytes);

 private:
  std::string FormatPending() const;

  std::string m_text;  // folded lines, without the pending run
  std::string m_pending;
  uint64_t m_pendingFirst = 0;
  uint64_t m_pendingLast = 0;
  uint32_t m_pendingCount = 0;
  uint64_t m_calls = 0;
};

}  // namespace platform
