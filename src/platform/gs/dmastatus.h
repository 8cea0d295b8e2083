#pragma once
// How the packet front end (DMA walker, VIF1, VU1, GIF) reports a bad list.
// A broken chain never crashes the program: the transfer that met it stops,
// the caller gets a status and a message, and one line per frame goes to
// the log so a list that is broken every frame does not flood it.
#include <cstdint>

namespace platform::gs {

enum class DmaStatus : uint8_t {
  kOk = 0,
  kBadChannel,    // a channel this stand-in does not drive
  kBadAddress,    // a tag or its data leaves memory, or a misaligned address
  kBadTag,        // not a DMA tag (reserved bits set)
  kCallDepth,     // a third nested CALL
  kLoopBudget,    // more tags or data than any real frame sends
  kBadVifCode,    // an unknown VIF command or an UNPACK format that does not exist
  kBadGifPacket,  // a GIF packet kicked from VU1 memory that never ends
  kTruncated,     // the transfer ended inside a VIF command or a GIF packet
};

const char* DmaStatusName(DmaStatus status);

struct DmaResult {
  DmaStatus status = DmaStatus::kOk;
  uint32_t where = 0;      // the address (tag or data) at which it went wrong
  char message[160] = {};  // one line, no newline

  bool ok() const { return status == DmaStatus::kOk; }
};

// Builds a failed result with a printf-style message.
DmaResult MakeDmaError(DmaStatus status, uint32_t where, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));

// The front end's log. Lines go to stderr unless a sink is installed (tests
// install one to observe what was logged). Returns the previous sink.
using FrontEndLogSink = void (*)(const char* line);
FrontEndLogSink SetFrontEndLogSink(FrontEndLogSink sink);
void FrontEndLog(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// Logs a failed result unless one was already logged in this frame. A frame
// starts with each display-list send (Dma::SendChain on the VIF1 channel).
void LogFaultOncePerFrame(const DmaResult& result);
void StartFaultLogFrame();

}  // namespace platform::gs
