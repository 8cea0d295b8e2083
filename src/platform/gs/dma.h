#pragma once
// The DMA controller as the engine sees it: the VIF1 channel (1) and the GIF
// channel (2), in normal mode (a block of quadwords) or source chain mode (a
// chain of DMA tags), and the whole packet front end behind them: VIF1,
// VU1 and the GIF, which hand the GS (a GsPort) its register writes.
//
// Every send runs to completion inside the call (the design executes the
// frame's chain at the vblank send), so a channel is never busy and the path
// sync query always answers 0 (idle). When the port draws on threads of its
// own (SetPortPipe), a send's calls to it go through a PortPipe: the GS's
// side of the chain runs on the pipe's thread beside the walk, and the send
// returns once walked, its calls still on their way to the port. The port
// sees the same calls in the same order: a send after one still in the
// pipe goes through the pipe too, whatever its size, and anything that
// touches the port other than through a send settles first (Settle, or
// SettledGs for the program's chip), which waits for the pipe to empty.
// What the walk reports (results, the fault log) is reported by the send
// as before; the port's own state (memory, registers, faults, counts) is
// read only once settled.
//
// Source chain tags (one quadword): bits 0-15 QWC, 16-27 reserved and PCE
// (must be 0 here), 28-30 ID, 31 IRQ (ignored), 32-63 ADDR; with tag
// transfer on, the VIF1 channel passes bits 64-127 to VIF1 as two VIF codes
// before the tag's data. IDs: 0 REFE, 1 CNT, 2 NEXT, 3 REF, 4 REFS (as REF),
// 5 CALL, 6 RET, 7 END. CALL pushes the address after its data on a stack of
// two; RET pops it, or ends the chain when the stack is empty.
//
// A bad chain (a tag or data leaving memory, a misaligned address, reserved
// tag bits set, a third CALL level, more tags or data than the budget, a bad
// VIF code, a kicked GIF packet without end) stops that transfer with a
// failed DmaResult, logged once per frame; it never crashes. What was sent
// before the fault stays sent.
#include <cstdint>
#include <memory>

#include "platform/gs/dmastatus.h"
#include "platform/gs/gif.h"
#include "platform/gs/vif.h"
#include "platform/gs/vu1.h"

namespace platform::gs {

class Gs;
class GsPort;
class PortPipe;

class Dma {
 public:
  enum Channel : int { kVif0 = 0, kVif1 = 1, kGif = 2, kFromSpr = 8, kToSpr = 9 };

  struct Limits {
    uint32_t maxTags = 1u << 20;               // tags per chain
    uint64_t maxQwords = uint64_t{1} << 22;    // data quadwords per chain (64 MB)
  };

  explicit Dma(GsPort& port);
  ~Dma();
  Dma(const Dma&) = delete;
  Dma& operator=(const Dma&) = delete;

  // Source chain mode from the tag at tadr. SendChain on the VIF1 channel
  // starts a new frame for the fault log.
  DmaResult SendChain(int channel, uint32_t tadr);
  // Normal mode: qwc quadwords from madr.
  DmaResult Send(int channel, uint32_t madr, uint32_t qwc);
  // The VIF1 channel in the GS-to-memory direction: qwc quadwords of image
  // data of an open local-to-host transfer into madr. *received (optional)
  // gets the quadwords the GS produced; the rest of the range is untouched.
  DmaResult ReceiveImage(uint32_t madr, uint32_t qwc, uint32_t* received = nullptr);

  // Tag transfer (TTE) of a channel; on for VIF1 from the start. The GIF
  // channel never passes tags on.
  void SetTagTransfer(int channel, bool on);
  bool TagTransfer(int channel) const;

  bool IsBusy(int) const { return false; }
  // Path sync query: 0 when every path to the GS is idle, which it always is.
  int SyncPath() const { return 0; }

  // The result of the last send.
  const DmaResult& LastResult() const { return m_last; }

  void SetLimits(const Limits& limits) { m_limits = limits; }
  const Limits& limits() const { return m_limits; }

  // Power-on state of VIF1, VU1 and the GIF.
  void Reset();

  // When the GIF's port goes through a pipe: asked at each send with the
  // port (null, the default: never). The program's DMA asks whether the
  // chip draws on more than one thread; on one it writes directly, as
  // before. The pipe's thread starts at the first send that uses it.
  using PipeWhen = bool (*)(const GsPort& port);
  void SetPipeWhen(PipeWhen when) { m_pipeWhen = when; }
  // The switch above that: off, every send writes directly (for a test or
  // a benchmark that compares both in one program). On by default; the
  // program's own DMA (TheDma) turns it off, as measured there.
  void SetPortPipe(bool on) { m_pipeOn = on; }
  bool PortPipeOn() const { return m_pipeOn; }
  // Which sends the pipe takes, when it is on: only those large enough to
  // pay for its wake and drain (a stage's frame of thousands of vertices,
  // not a movie's picture, a clear or a small upload). A normal send
  // knows its quadwords before it starts; a chain's are known only once
  // walked, so a chain goes through the pipe when the last two chains on
  // its channel each moved at least this many (a frame's chain is much
  // like the last frames'). 0: every send.
  static constexpr uint32_t kDefaultPipeMinQwords = 4096;
  void SetPipeMinQwords(uint32_t qwords) { m_pipeMinQwords = qwords; }
  uint32_t PipeMinQwords() const { return m_pipeMinQwords; }
  // The pipe, once started (its counts), else null: a run that never sends
  // a large chain never starts it. Read once settled.
  const PortPipe* pipe() const { return m_pipe.get(); }
  // Sends that went through the pipe, since the start: those large enough,
  // and those that followed one still in it.
  uint64_t PipedSends() const { return m_pipedSends; }

  // Returns once every call of the sends before has reached the port: the
  // hand-back before anything touches the port other than through a send
  // (a register written or read directly, a read-back, the display, a
  // setting). At once when nothing is in the pipe.
  void Settle() {
    if (m_pipeHolds) SettleSlow();
  }
  // Register writes between sends that need nothing back (a drawing
  // environment, a clear's sprite): in order behind what the pipe holds,
  // as records, or directly when it holds nothing. A privileged write goes
  // the same way when the port is the chip.
  void WriteRegister(uint8_t reg, uint64_t value);
  void WritePrivileged(uint32_t reg, uint64_t value);

  Vif1& vif1() { return m_vif1; }
  Vu1& vu1() { return m_vu1; }
  Gif& gif() { return m_gif; }

 private:
  // Sets *qwords to the data quadwords walked, also when it fails.
  DmaResult Walk(int channel, uint32_t tadr, uint64_t* qwords);
  // One tag's data. False with *failure set when it went wrong: a result
  // returned by value is cleared a call, and this runs once a tag.
  bool Transfer(int channel, uint32_t madr, uint32_t qwc, DmaResult* failure);
  DmaResult Finish(int channel, DmaResult r);
  // Puts the pipe between the GIF and its port for a send of about
  // `qwords` quadwords when it is wanted; returns the port to give back at
  // the end, or null.
  GsPort* BeginPipe(uint64_t qwords);
  // Gives the GIF its port back; the pipe drains on its own and is
  // waited for only at the next Settle.
  void EndPipe(GsPort* direct);
  void SettleSlow();

  Gif m_gif;
  Vu1 m_vu1;
  Vif1 m_vif1;
  bool m_tte[3] = {false, true, false};
  Limits m_limits;
  DmaResult m_last;
  bool m_pipeOn = true;
  PipeWhen m_pipeWhen = nullptr;
  uint32_t m_pipeMinQwords = kDefaultPipeMinQwords;
  // The quadwords of the last two chains by channel (VIF1, GIF), the
  // last first.
  uint64_t m_lastChainQwords[3][2] = {};
  uint64_t m_pipedSends = 0;
  // The pipe holds calls not yet known to have reached the port.
  bool m_pipeHolds = false;
  std::unique_ptr<PortPipe> m_pipe;
};

// The program's one DMA controller, in front of TheGs().
Dma& TheDma();

// The program's chip for a call outside a send: TheGs() once the program's
// DMA has settled, so that nothing of a send is still on its way to it.
// Every call site that touches the chip between sends goes through here.
Gs& SettledGs();

}  // namespace platform::gs
