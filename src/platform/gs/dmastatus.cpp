/*
 * Formats failed transfers into DmaResult messages and sends one-line reports to stderr or an
 * installed sink. LogFaultOncePerFrame lets the first failure through and drops later ones until
 * StartFaultLogFrame clears the shared flag.
 */
#include "platform/gs/dmastatus.h"

#include <cstdarg>
#include <cstdio>

namespace platform::gs {
namespace {

FrontEndLogSink g_sink = nullptr;
bool g_loggedThisFrame = false;

}  // namespace

const char* DmaStatusName(DmaStatus status) {
  switch (status) {
    case DmaStatus::kOk: return "ok";
    case DmaStatus::kBadChannel: return "bad channel";
    case DmaStatus::kBadAddress: return "bad address";
    case DmaStatus::kBadTag: return "bad tag";
    case DmaStatus::kCallDepth: return "call depth";
    case DmaStatus::kLoopBudget: return "loop budget";
    case DmaStatus::kBadVifCode: return "bad VIF code";
    case DmaStatus::kBadGifPacket: return "bad GIF packet";
    case DmaStatus::kTruncated: return "truncated";
  }
  // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
  // when a new status lacks a name.
  return "unknown";
}

DmaResult MakeDmaError(DmaStatus status, uint32_t where, const char* fmt, ...) {
  DmaResult r;
  r.status = status;
  r.where = where;
  va_list ap;
  va_start(ap, fmt);
  // A text longer than the array is cut to 159 characters and still null-terminated.
  std::vsnprintf(r.message, sizeof r.message, fmt, ap);
  va_end(ap);
  return r;
}

FrontEndLogSink SetFrontEndLogSink(FrontEndLogSink sink) {
  FrontEndLogSink old = g_sink;
  g_sink = sink;
  return old;
}

void FrontEndLog(const char* fmt, ...) {
  char line[256];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  if (g_sink != nullptr) {
    g_sink(line);
  } else {
    std::fprintf(stderr, "engine: gs: %s\n", line);
  }
}

void LogFaultOncePerFrame(const DmaResult& result) {
  // A good result leaves the flag alone, so it does not use up the frame's line.
  if (result.ok() || g_loggedThisFrame) {
    return;
  }
  g_loggedThisFrame = true;
  FrontEndLog("%s at 0x%08x: %s", DmaStatusName(result.status), result.where, result.message);
}

void StartFaultLogFrame() { g_loggedThisFrame = false; }

}  // namespace platform::gs
