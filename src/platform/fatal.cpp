/*
 * Formats a fatal message and hands it to a replaceable handler, or prints it to stderr and exits
 * with status 3.
 */
#include "platform/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/printable.h"

namespace platform {
namespace {
FatalHandler g_handler = nullptr;
}

// Null brings back the plain print and exit.
FatalHandler SetFatalHandler(FatalHandler handler) {
  FatalHandler old = g_handler;
  g_handler = handler;
  return old;
}

void Fatal(const char* fmt, ...) {
  char message[1024];
  va_list args;
  va_start(args, fmt);
  // Longer text is cut to 1,023 characters.
  std::vsnprintf(message, sizeof message, fmt, args);
  va_end(args);
  // A name taken from a damaged file may hold any byte.
  const std::string shown = Printable(message);
  // A handler that returns falls through to the exit below, which keeps Fatal noreturn.
  if (g_handler != nullptr) {
    g_handler(shown.c_str());
  }
  std::fflush(stdout);
  std::fprintf(stderr, "engine: fatal: %s\n", shown.c_str());
  std::exit(3);
}

}  // namespace platform
