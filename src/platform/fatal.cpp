#include "platform/fatal.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {
FatalHandler g_handler = nullptr;
}

FatalHandler SetFatalHandler(FatalHandler handler) {
  FatalHandler old = g_handler;
  g_handler = handler;
  return old;
}

void Fatal(const char* fmt, ...) {
  char message[1024];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(message, sizeof message, fmt, args);
  va_end(args);
  if (g_handler != nullptr) {
    g_handler(message);
  }
  std::fflush(stdout);
  std::fprintf(stderr, "engine: fatal: %s\n", message);
  std::exit(3);
}

}  // namespace platform
