#pragma once
// Names that come from files (a disc's directory, a placeholder's header, a
// path given on the command line) may hold any byte. A message prints them
// through Printable so that a control byte or a stray high byte shows as
// "\xNN" instead of reaching the terminal raw: the reader sees which byte is
// wrong, and the terminal is never told to do something.
#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

// `text` with every byte outside printable ASCII (below 0x20, 0x7F and
// above) written as "\xNN"; everything else, the backslash included, as is.
inline std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F) {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    }
  }
  return out;
}

}  // namespace platform
