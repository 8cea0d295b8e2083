/*
 * Emulates an image decoding unit as a bitstream reader between two DMA channels. StartInput
 * gathers a chain's data into one buffer, Command moves a shared bit position through it, and
 * decoded macroblocks collect in an output buffer that Drain copies to the armed destination.
 * Input has to be loaded before a command can read it, but output may be armed before or after
 * decoding, since both paths end in Drain. Errors set a flag in the control register and are
 * counted instead of being thrown.
 */
#include "platform/movie/ipu.h"

#include <cstring>

#include "platform/movie/mpegintra.h"
#include "platform/scratchpad.h"

namespace platform {

namespace {

constexpr uint32_t kMaxChainTags = 4096;
constexpr std::size_t kMaxInputBytes = std::size_t{1} << 28;

}  // namespace

Ipu& TheIpu() {
  static Ipu ipu;
  return ipu;
}

// The flag stays set until software writes it or resets the unit; the count and the message
// outlive both.
void Ipu::Fault(const std::string& why) {
  m_ctrl |= kCtrlError;
  ++m_faults;
  m_lastFault = why;
}

// Leaves the loaded input, the bit position and the armed output window alone; those belong to the
// channels and are cleared by StopDma.
void Ipu::Reset() {
  m_ctrl = 0;
  m_result = 0;
  m_output.clear();
  m_outPos = 0;
}

void Ipu::WriteCtrl(uint32_t value) {
  // The reset bit wins: other bits written with it are ignored.
  if (value & kCtrlReset) {
    Reset();
    return;
  }
  // The picture's control bits; the error flag is cleared by writing it.
  m_ctrl = (m_ctrl & ~0x00FF0000u) | (value & 0x00FF0000u);
  // Writing 0x00104000 sets the alternate scan bit and clears the error flag; a write without bit
  // 14 leaves the flag as it was.
  if (value & kCtrlError) m_ctrl &= ~kCtrlError;
}

bool Ipu::StartInput(uint32_t tadr) {
  m_input.clear();
  m_bit = 0;
  uint32_t addr = tadr;
  for (uint32_t n = 0; n < kMaxChainTags; ++n) {
    const char* why = nullptr;
    const std::byte* tag = ResolveDmaAddress(addr, 16, &why);
    if (tag == nullptr) {
      Fault(std::string("input chain tag: ") + why);
      m_input.clear();
      return false;
    }
    // The tag's low eight bytes hold the quadword count in bits 0-15, the tag id in bits 28-30 and
    // the data address from bit 32. For example, 0x0010000030000002 is a REF tag for 2 quadwords,
    // 32 bytes, at 0x00100000.
    uint64_t lo = 0;
    std::memcpy(&lo, tag, 8);
    const uint32_t qwc = static_cast<uint32_t>(lo & 0xFFFF);
    const uint32_t id = static_cast<uint32_t>(lo >> 28) & 7;
    const uint32_t data = static_cast<uint32_t>(lo >> 32) & 0x7FFFFFFF;
    if (id == 7 && qwc == 0) return true;  // END
    if (id != 3 || (lo & 0x0FFF0000u) != 0) {
      Fault("input chain: only REF tags closed by an END tag are fed");
      m_input.clear();
      return false;
    }
    const std::size_t bytes = std::size_t{qwc} * 16;
    const std::byte* p = ResolveDmaAddress(data, bytes, &why);
    if (p == nullptr || m_input.size() + bytes > kMaxInputBytes) {
      Fault(std::string("input chain data: ") + (p == nullptr ? why : "too large"));
      m_input.clear();
      return false;
    }
    const auto* b = reinterpret_cast<const uint8_t*>(p);
    m_input.insert(m_input.end(), b, b + bytes);
    addr += 16;
  }
  Fault("input chain: no END tag");
  m_input.clear();
  return false;
}

void Ipu::StopDma() {
  m_input.clear();
  m_bit = 0;
  m_outQwc = 0;
}

// Starting at bit 4 of the bytes 12 34 56 78 9A (hex), the result is 0x23456789. The position does
// not move.
uint32_t Ipu::Peek32() const {
  uint32_t v = 0;
  for (int i = 0; i < 32; ++i) {
    const uint64_t b = m_bit + static_cast<uint64_t>(i);
    uint32_t bit = 0;
    if (b < InputBits()) bit = (m_input[static_cast<std::size_t>(b / 8)] >> (7 - b % 8)) & 1u;
    v = (v << 1) | bit;
  }
  return v;
}

void Ipu::Advance(uint32_t bits) {
  m_bit += bits;
  if (m_bit > InputBits()) {
    // Clamped to the end so that later peeks give zeros and the position never exceeds the input.
    m_bit = InputBits();
    Fault("bitstream ended");
  }
}

void Ipu::Command(uint32_t cmd) {
  switch (cmd >> 28) {
    case 0:  // BCLR
      break;
    case 1:  // IDEC
      Decode(cmd);
      break;
    case 4:  // FDEC
      Advance(cmd & 0x3F);
      // Peeking past the end gives zeros: only advancing past it is a fault.
      m_result = Peek32();
      break;
    default:
      Fault("command not emulated");
      break;
  }
}

void Ipu::Decode(uint32_t cmd) {
  m_lastIdec = cmd;
  // Only reported: decoding carries on and the untaken remainder is discarded.
  if (m_outPos < m_output.size()) Fault("output of the previous picture not taken");
  m_output.clear();
  m_outPos = 0;
  if (m_ctrl & kCtrlMp1) {
    Fault("MPEG-1 macroblocks are not decoded");
    return;
  }
  // Command 0x11080000, for example, selects IDEC with the DTD bit set and a first quantiser code
  // of 8.
  mpeg::IntraParams p;
  p.dcPrecision = static_cast<int>((m_ctrl >> 16) & 3);
  p.dtd = (cmd & kIdecDtd) != 0;
  p.alternateScan = (m_ctrl & kCtrlAs) != 0;
  p.tableOne = (m_ctrl & kCtrlIvf) != 0;
  p.nonLinear = (m_ctrl & kCtrlQst) != 0;
  p.quantCode = static_cast<int>((cmd >> 16) & 31);
  std::string why;
  if (!mpeg::DecodeIntraMacroblocks(m_input.data(), InputBits(), &m_bit, p, kMaxMacroblocks, &m_output, &why)) {
    Fault(why);
    // Macroblocks decoded before the error are dropped too, so no partial picture reaches the
    // output channel.
    m_output.clear();
    return;
  }
  ++m_pictures;
  Drain();
}

// Replaces any window still armed. With 1024 bytes pending and qwc 100, it writes and returns 64;
// the other 36 quadwords stay armed at madr + 1024 for the next decode to fill.
uint32_t Ipu::StartOutput(uint32_t madr, uint32_t qwc) {
  m_outAddr = madr;
  m_outQwc = qwc;
  const std::size_t before = m_outPos;
  Drain();
  return static_cast<uint32_t>((m_outPos - before) / 16);
}

void Ipu::Drain() {
  if (m_outQwc == 0 || m_outPos >= m_output.size()) return;
  std::size_t bytes = std::size_t{m_outQwc} * 16;
  if (bytes > m_output.size() - m_outPos) bytes = m_output.size() - m_outPos;
  const char* why = nullptr;
  std::byte* dst = ResolveDmaAddress(m_outAddr, bytes, &why);
  if (dst == nullptr) {
    Fault(std::string("output: ") + why);
    // Disarms the window but keeps the decoded data, which a new StartOutput with a valid address
    // can still take.
    m_outQwc = 0;
    return;
  }
  std::memcpy(dst, m_output.data() + m_outPos, bytes);
  m_outPos += bytes;
  m_outAddr += static_cast<uint32_t>(bytes);
  m_outQwc -= static_cast<uint32_t>(bytes / 16);
}

}  // namespace platform
