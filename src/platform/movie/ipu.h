#pragma once
// The image unit stand-in, at the level of its commands and its two DMA
// channels, as far as the movie texture drives it (docs/fades.md):
//
// - input: the to-IPU channel (4) walks a source chain of REF tags closed
//   by an END tag, each over arena memory; the tags' data, in order, is
//   the bitstream, read most significant bit first;
// - BCLR (command 0): no input FIFO is modelled, so there is nothing to
//   drop: the stream goes on where the channel is;
// - FDEC (command 4, FB in bits 0-5): advances FB bits, then peeks the
//   next 32 bits into the command result (zeros past the end; advancing
//   past the end sets the error bit);
// - IDEC (command 1): decodes intra macroblocks (mpegintra.h) from the
//   bit position up to the next start code, stopping at its byte, into
//   16 x 16 RGB32 macroblocks (1024 bytes, rows top first, alpha 0x80)
//   that the from-IPU channel (3) takes as its transfers are armed. The
//   command gives the first quantiser scale code (bits 16-20) and the DTD
//   bit (24); the control register the DC precision (IDP, bits 16-17), the
//   alternate scan (AS), table one (IVF) and the non-linear scale (QST).
//   MPEG-1 macroblocks (MP1) are not decoded: a fault;
// - CTRL: bit 30 resets the unit (control bits, pending output, error),
//   bits 16-23 are the picture's control bits, bit 14 the error flag.
//
// Everything runs inside the call, so the unit is never busy. Bad input
// (a broken chain, a stream that ends early, a macroblock that breaks the syntax,
// an output address outside the arena) sets the error flag and is counted;
// it never reads or writes outside the arena.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>


namespace platform {

class Ipu {
 public:
  static constexpr uint32_t kCtrlReset = 1u << 30;
  static constexpr uint32_t kCtrlError = 1u << 14;
  static constexpr uint32_t kCtrlAs = 1u << 20;
  static constexpr uint32_t kCtrlIvf = 1u << 21;
  static constexpr uint32_t kCtrlQst = 1u << 22;
  static constexpr uint32_t kCtrlMp1 = 1u << 23;
  static constexpr uint32_t kIdecDtd = 1u << 24;
  // The largest texture, 1024 x 1024, in macroblocks.
  static constexpr std::size_t kMaxMacroblocks = 64 * 64;
  static constexpr uint32_t kMacroblockBytes = 1024;

  Ipu() = default;
  Ipu(const Ipu&) = delete;
  Ipu& operator=(const Ipu&) = delete;

  void WriteCtrl(uint32_t value);
  uint32_t ReadCtrl() const { return m_ctrl; }
  void Command(uint32_t cmd);
  uint32_t ReadCmd() const { return m_result; }
  bool Busy() const { return false; }

  // The to-IPU channel in chain mode from the tag at tadr; false (and no
  // input) for a broken chain.
  bool StartInput(uint32_t tadr);
  // The from-IPU channel in normal mode: up to qwc quadwords into madr.
  // Returns the quadwords written now; the rest of the window stays armed.
  uint32_t StartOutput(uint32_t madr, uint32_t qwc);
  // Stops both channels: the input is gone and the output disarmed.
  void StopDma();
  // Power-on state.
  void Reset();

  // Bits of input read so far, and the input's length in bits.
  uint64_t BitPosition() const { return m_bit; }
  uint64_t InputBits() const { return m_input.size() * 8; }
  // Macroblocks decoded and not yet taken by the output channel.
  std::size_t PendingMacroblocks() const { return (m_output.size() - m_outPos) / kMacroblockBytes; }
  uint32_t LastIdec() const { return m_lastIdec; }
  uint64_t PicturesDecoded() const { return m_pictures; }
  uint64_t FaultCount() const { return m_faults; }
  const std::string& LastFault() const { return m_lastFault; }

 private:
  uint32_t Peek32() const;
  void Advance(uint32_t bits);
  void Decode(uint32_t cmd);
  void Drain();
  void Fault(const std::string& why);

  uint32_t m_ctrl = 0;
  uint32_t m_result = 0;
  uint32_t m_lastIdec = 0;
  std::vector<uint8_t> m_input;  // the bytes the input chain covers
  uint64_t m_bit = 0;
  std::vector<uint8_t> m_output;  // decoded macroblocks
  std::size_t m_outPos = 0;
  uint32_t m_outAddr = 0;
  uint32_t m_outQwc = 0;
  uint64_t m_pictures = 0;
  uint64_t m_faults = 0;
  std::string m_lastFault;
};

// The program's one image unit.
Ipu& TheIpu();

}  // namespace platform
