#include "platform/gs/dma.h"

#include <algorithm>
#include <cstring>

#include "platform/gs/gs.h"
#include "platform/gs/portpipe.h"
#include "platform/scratchpad.h"

namespace platform::gs {
namespace {

uint64_t Load64(const std::byte* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

const char* TagName(uint32_t id) {
  static const char* const kNames[8] = {"REFE", "CNT", "NEXT", "REF", "REFS", "CALL", "RET", "END"};
  return kNames[id & 7];
}

}  // namespace

Dma::Dma(GsPort& port) : m_gif(port), m_vu1(m_gif), m_vif1(m_vu1, m_gif) {}

Dma::~Dma() = default;

GsPort* Dma::BeginPipe(uint64_t qwords) {
  GsPort& port = m_gif.port();
  if (m_pipeHolds) {
    // Behind calls still in the pipe, whatever its size or the switches:
    // written directly it would reach the port before them.
    m_gif.SetPort(*m_pipe);
    ++m_pipedSends;
    return &port;
  }
  if (!m_pipeOn || qwords < m_pipeMinQwords || m_pipeWhen == nullptr || !m_pipeWhen(port)) return nullptr;
  if (!m_pipe) {
    m_pipe = PortPipe::Start(port);
    if (!m_pipe) {
      m_pipeOn = false;  // no thread to be had: direct from now on
      return nullptr;
    }
  }
  m_pipe->SetTarget(port);
  m_gif.SetPort(*m_pipe);
  ++m_pipedSends;
  return &port;
}

void Dma::EndPipe(GsPort* direct) {
  if (direct == nullptr) return;
  // The walk's source memory is in the ring already, so the caller may
  // reuse it; the pipe's thread goes on with the rest while the caller
  // does what needs nothing of the port.
  m_pipe->Flush();
  m_pipeHolds = true;
  m_gif.SetPort(*direct);
}

void Dma::SettleSlow() {
  m_pipe->Drain();
  m_pipeHolds = false;
}

void Dma::WriteRegister(uint8_t reg, uint64_t value) {
  if (m_pipeHolds) {
    m_pipe->WriteRegister(reg, value);
  } else {
    m_gif.port().WriteRegister(reg, value);
  }
}

void Dma::WritePrivileged(uint32_t reg, uint64_t value) {
  if (m_pipeHolds) {
    m_pipe->WritePrivileged(reg, value);
  } else if (Gs* chip = dynamic_cast<Gs*>(&m_gif.port())) {
    chip->WritePrivileged(reg, value);
  }
}

void Dma::Reset() {
  m_gif.Reset();
  m_vu1.Reset();
  m_vif1.Reset();
  m_last = DmaResult{};
}

void Dma::SetTagTransfer(int channel, bool on) {
  if (channel == kVif1) {
    m_tte[kVif1] = on;
  }
}

bool Dma::TagTransfer(int channel) const { return channel == kVif1 && m_tte[kVif1]; }

bool Dma::Transfer(int channel, uint32_t madr, uint32_t qwc, DmaResult* failure) {
  if (qwc == 0) {
    return true;
  }
  const char* why = nullptr;
  const std::byte* p = ResolveDmaAddress(madr, std::size_t{qwc} * 16, &why);
  if (p == nullptr) {
    *failure = MakeDmaError(DmaStatus::kBadAddress, madr, "data of %u quadwords: %s", qwc, why);
    return false;
  }
  if (channel == kVif1) {
    if (!m_vif1.Execute(p, std::size_t{qwc} * 4, madr)) {
      *failure = m_vif1.Failure();
      return false;
    }
    return true;
  }
  m_gif.Feed(Gif::kPath3, p, qwc);
  return true;
}

DmaResult Dma::Walk(int channel, uint32_t tadr, uint64_t* qwordsOut) {
  uint32_t stack[2] = {0, 0};
  int asp = 0;
  uint32_t tags = 0;
  uint64_t& qwords = *qwordsOut;
  qwords = 0;
  const bool tte = TagTransfer(channel);
  DmaResult failure;  // set by a transfer that fails; made once a chain, not once a tag
  for (;;) {
    if (++tags > m_limits.maxTags) {
      return MakeDmaError(DmaStatus::kLoopBudget, tadr, "more than %u DMA tags in one chain",
                          m_limits.maxTags);
    }
    const char* why = nullptr;
    const std::byte* t = ResolveDmaAddress(tadr, 16, &why);
    if (t == nullptr) {
      return MakeDmaError(DmaStatus::kBadAddress, tadr, "DMA tag: %s", why);
    }
    uint64_t lo = Load64(t);
    if (lo == 0) {
      // REFE of nothing at address 0: what a never-written page reads as.
      // On the console it silently ends the whole frame; here it is named.
      return MakeDmaError(DmaStatus::kBadTag, tadr, "all-zero DMA tag (memory never written?)");
    }
    if ((lo & 0x0FFF0000) != 0) {
      return MakeDmaError(DmaStatus::kBadTag, tadr, "not a DMA tag (0x%016llx)",
                          static_cast<unsigned long long>(lo));
    }
    const auto qwc = static_cast<uint32_t>(lo & 0xFFFF);
    const auto id = static_cast<uint32_t>((lo >> 28) & 7);
    const auto addr = static_cast<uint32_t>(lo >> 32);
    if (tte && !m_vif1.Execute(t + 8, 2, tadr + 8)) {
      return m_vif1.Failure();
    }
    const uint32_t body = tadr + 16;
    const uint32_t after = body + qwc * 16;
    uint32_t madr = body;
    uint32_t next = after;
    bool end = false;
    switch (id) {
      case 0:  // REFE
        madr = addr;
        end = true;
        break;
      case 1:  // CNT
        break;
      case 2:  // NEXT
        next = addr;
        break;
      case 3:  // REF
      case 4:  // REFS
        madr = addr;
        next = body;
        break;
      case 5:  // CALL
        if (asp == 2) {
          return MakeDmaError(DmaStatus::kCallDepth, tadr,
                              "CALL to 0x%08x with both call-stack entries in use", addr);
        }
        stack[asp++] = after;
        next = addr;
        break;
      case 6:  // RET
        if (asp > 0) {
          next = stack[--asp];
        } else {
          end = true;
        }
        break;
      default:  // END
        end = true;
        break;
    }
    qwords += qwc;
    if (qwords > m_limits.maxQwords) {
      return MakeDmaError(DmaStatus::kLoopBudget, tadr,
                          "more than %llu quadwords of data in one chain",
                          static_cast<unsigned long long>(m_limits.maxQwords));
    }
    if (!Transfer(channel, madr, qwc, &failure)) {
      if (failure.status == DmaStatus::kBadAddress && madr != body) {
        return MakeDmaError(failure.status, failure.where, "%s tag at 0x%08x: %s", TagName(id), tadr,
                            failure.message);
      }
      return failure;
    }
    if (end) {
      return {};
    }
    tadr = next;
  }
}

DmaResult Dma::Finish(int channel, DmaResult r) {
  if (r.ok()) {
    if (channel == kVif1 && m_vif1.InCommand()) {
      r = MakeDmaError(DmaStatus::kTruncated, 0, "transfer ended inside a VIF command");
    } else if (channel == kVif1 && m_gif.InPacket(Gif::kPath2)) {
      r = MakeDmaError(DmaStatus::kTruncated, 0, "transfer ended inside a GIF packet (PATH2)");
    } else if (channel == kGif && m_gif.InPacket(Gif::kPath3)) {
      r = MakeDmaError(DmaStatus::kTruncated, 0, "transfer ended inside a GIF packet (PATH3)");
    }
  }
  if (!r.ok()) {
    // Nothing half read carries over into the next frame.
    if (channel == kVif1) {
      m_vif1.AbortCommand();
      m_gif.ResetPath(Gif::kPath2);
    } else if (channel == kGif) {
      m_gif.ResetPath(Gif::kPath3);
    }
    LogFaultOncePerFrame(r);
  }
  m_last = r;
  return r;
}

DmaResult Dma::SendChain(int channel, uint32_t tadr) {
  if (channel == kVif1) {
    StartFaultLogFrame();
  }
  if (channel != kVif1 && channel != kGif) {
    return Finish(channel, MakeDmaError(DmaStatus::kBadChannel, tadr,
                                        "chain send on DMA channel %d, which is not driven here",
                                        channel));
  }
  // Expected as large as the smaller of the last two chains on the
  // channel: a lone large chain among small ones (a texture's upload in a
  // movie's pictures) neither goes through the pipe nor sends the small
  // one after it there.
  uint64_t* const last = m_lastChainQwords[channel];
  GsPort* direct = BeginPipe(std::min(last[0], last[1]));
  last[1] = last[0];
  const DmaResult r = Walk(channel, tadr, &last[0]);
  EndPipe(direct);
  return Finish(channel, r);
}

DmaResult Dma::Send(int channel, uint32_t madr, uint32_t qwc) {
  if (channel != kVif1 && channel != kGif) {
    return Finish(channel, MakeDmaError(DmaStatus::kBadChannel, madr,
                                        "send on DMA channel %d, which is not driven here%s",
                                        channel,
                                        channel == kFromSpr ? " (use Scratchpad::FromScratchpad)" : ""));
  }
  if (uint64_t{qwc} > m_limits.maxQwords) {
    return Finish(channel, MakeDmaError(DmaStatus::kLoopBudget, madr,
                                        "send of %u quadwords is over the budget", qwc));
  }
  DmaResult failure;
  GsPort* direct = BeginPipe(qwc);
  Transfer(channel, madr, qwc, &failure);
  EndPipe(direct);
  return Finish(channel, failure);
}

DmaResult Dma::ReceiveImage(uint32_t madr, uint32_t qwc, uint32_t* received) {
  if (received != nullptr) {
    *received = 0;
  }
  // The chip's transfer is read on this thread: the sends before it first.
  Settle();
  DmaResult r;
  if (qwc != 0) {
    const char* why = nullptr;
    std::byte* p = ResolveDmaAddress(madr, std::size_t{qwc} * 16, &why);
    if (p == nullptr) {
      r = MakeDmaError(DmaStatus::kBadAddress, madr, "image read-back of %u quadwords: %s", qwc,
                       why);
    } else {
      std::size_t got = m_gif.port().ReadImageData(reinterpret_cast<uint64_t*>(p),
                                                   std::size_t{qwc} * 2);
      if (received != nullptr) {
        *received = static_cast<uint32_t>(got / 2);
      }
    }
  }
  if (!r.ok()) {
    LogFaultOncePerFrame(r);
  }
  m_last = r;
  return r;
}

}  // namespace platform::gs
