/*
 * Builds the log by holding the newest line back as a pending run, which Add extends or, when a
 * different line comes, moves into m_text. Text formats that run on the fly, so reading, hashing
 * or writing the record changes nothing.
 */
#include "platform/sound/soundrecord.h"

#include <cstdio>

namespace platform {

void SoundRecord::Add(uint64_t blank, const std::string& text) {
  ++m_calls;
  // The blank is not compared: the same text on blanks 5, 6 and 6 becomes one line at 5 ending
  // "(x3, to blank 6)".
  if (m_pendingCount > 0 && text == m_pending) {
    ++m_pendingCount;
    m_pendingLast = blank;
    return;
  }
  m_text += FormatPending();
  m_pending = text;
  m_pendingFirst = blank;
  m_pendingLast = blank;
  m_pendingCount = 1;
}

void SoundRecord::Clear() { *this = SoundRecord(); }

std::string SoundRecord::FormatPending() const {
  if (m_pendingCount == 0) return {};
  char blank[32];
  std::snprintf(blank, sizeof blank, "%7llu ", static_cast<unsigned long long>(m_pendingFirst));
  std::string line = blank + m_pending;
  if (m_pendingCount > 1) {
    char run[64];
    std::snprintf(run, sizeof run, "  (x%u, to blank %llu)", m_pendingCount,
                  static_cast<unsigned long long>(m_pendingLast));
    line += run;
  }
  return line + "\n";
}

std::string SoundRecord::Text() const { return kHeading + m_text + FormatPending(); }

uint64_t SoundRecord::Fnv1a(const std::string& bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

uint64_t SoundRecord::Hash() const { return Fnv1a(Text()); }

bool SoundRecord::Write(const std::string& path) const {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  std::string text = Text();
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // fclose comes first in the test so the file is closed even after a short write.
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

}  // namespace platform
