#pragma once
// VIF1: the interface in front of VU1. It reads a stream of 32-bit VIF codes
// and their data (fed by the VIF1 DMA channel, tag by tag) and executes them
// at once: UNPACK into VU1 data memory, MPG into micro memory, DIRECT to the
// GIF (PATH2), MSCAL/MSCNT to run micro programs, and the register codes.
//
// A code is bits 24-30 command, 16-23 NUM, 0-15 IMMEDIATE; bit 31 (the
// interrupt request) is ignored. Data follows its code directly in the
// stream; a command whose data arrives in several DMA transfers continues
// where it stopped. The FLUSH family has nothing to wait for: everything has
// already finished when a code returns.
#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/gs/dmastatus.h"

namespace platform::gs {

class Gif;
class Vu1;

class Vif1 {
 public:
  enum Cmd : uint8_t {
    kNop = 0x00, kStcycl = 0x01, kOffset = 0x02, kBase = 0x03, kItop = 0x04, kStmod = 0x05,
    kMskpath3 = 0x06, kMark = 0x07, kFlushe = 0x10, kFlush = 0x11, kFlusha = 0x13,
    kMscal = 0x14, kMscalf = 0x15, kMscnt = 0x17, kStmask = 0x20, kStrow = 0x30,
    kStcol = 0x31, kMpg = 0x4A, kDirect = 0x50, kDirectHl = 0x51, kUnpack = 0x60,
  };
  // UNPACK formats (command bits 0-3: vn << 2 | vl), and the mask bit.
  enum Unpack : uint8_t {
    kS32 = 0x0, kS16 = 0x1, kS8 = 0x2, kV2_32 = 0x4, kV2_16 = 0x5, kV2_8 = 0x6,
    kV3_32 = 0x8, kV3_16 = 0x9, kV3_8 = 0xA, kV4_32 = 0xC, kV4_16 = 0xD, kV4_8 = 0xE,
    kV4_5 = 0xF, kUnpackMask = 0x10,
  };
  // UNPACK IMMEDIATE flags.
  static constexpr uint32_t kUsn = 0x4000;  // zero-extend 8/16-bit data
  static constexpr uint32_t kFlg = 0x8000;  // address relative to TOPS

  struct Registers {
    uint32_t base = 0;
    uint32_t ofst = 0;
    uint32_t tops = 0;
    uint32_t top = 0;
    uint32_t itops = 0;
    uint32_t itop = 0;
    bool dbf = false;
    uint8_t cl = 0;  // STCYCL cycle length
    uint8_t wl = 0;  // STCYCL write length
    uint8_t mode = 0;  // STMOD: 0 normal, 1 offset, 2 difference, 3 as 0
    uint32_t mask = 0;
    std::array<uint32_t, 4> row{};
    std::array<uint32_t, 4> col{};
    uint16_t mark = 0;
    bool maskPath3 = false;
  };

  Vif1(Vu1& vu, Gif& gif) : m_vu(&vu), m_gif(&gif) {}

  void Reset();

  // Executes nwords 32-bit words of the stream (any alignment). addr is
  // their DMA address, for messages. Stops at the first bad code.
  DmaResult Feed(const std::byte* words, std::size_t nwords, uint32_t addr);
  // The same for the DMA walker, which feeds every tag: false when a code
  // failed, with the failure in Failure(). A result returned by value is
  // 168 bytes cleared a call.
  bool Execute(const std::byte* words, std::size_t nwords, uint32_t addr);
  const DmaResult& Failure() const { return m_failure; }

  // True while a command waits for more of its data.
  bool InCommand() const { return m_need != 0; }
  // Drops a half-received command; the next word is a code.
  void AbortCommand();

  const Registers& regs() const { return m_regs; }

 private:
  // False, with the failure in m_failure, for a bad code. A result is 168
  // bytes to clear: made for every code, it was most of a code's cost.
  bool Decode(uint32_t code, uint32_t addr);
  void Direct(const std::byte* w, std::size_t nwords);
  void Unpack(const std::byte* data);
  // False, with the failure in m_failure, when the program faulted.
  bool RunProgram(uint32_t code, bool cont, uint32_t addr);

  Vu1* m_vu;
  Gif* m_gif;
  Registers m_regs;
  DmaResult m_failure;  // the last code Decode or a program refused

  // The command waiting for data.
  uint8_t m_cmd = 0;
  uint32_t m_need = 0;   // words still to come
  uint32_t m_index = 0;  // words taken so far (STROW/STCOL, MPG)
  uint32_t m_mpgHalf = 0;

  // The UNPACK being received.
  uint32_t m_upCode = 0;
  uint32_t m_upAddr = 0;
  uint32_t m_upNum = 0;
  uint32_t m_upWords = 0;
  uint32_t m_staged = 0;  // bytes gathered in m_stage when the data came in pieces
  alignas(16) std::array<std::byte, 4096> m_stage{};

  // A DIRECT quadword split across transfers.
  alignas(16) std::array<std::byte, 16> m_qw{};
  uint32_t m_qwFill = 0;
};

}  // namespace platform::gs
