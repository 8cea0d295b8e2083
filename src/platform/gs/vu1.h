#pragma once
// Vector unit 1: its 16 KB data memory, its 16 KB micro memory and the
// registers a micro program uses. Micro programs are C++ functions keyed by
// a program id; the engine's program packets upload, with VIF MPG, an image
// whose first 64-bit word is a header carrying that id:
//
//   bits 0-31  kMicroProgramMagic ("MUP1")
//   bits 32-63 the program id
//
// Whatever follows the header in micro memory is never executed. A start
// (VIF MSCAL/MSCALF at micro address A) runs the program whose header is the
// nearest one at or below A, with entry = A - header address (in 64-bit
// instruction units); a program may thus have several entry points. The
// function returns the entry at which a later MSCNT continues it.
//
// A program reads only VU1 memory and its registers, writes VU1 data memory
// (its output buffers) and sends to the GS only what it kicks with XGKICK
// (Kick, GIF PATH1). It never reaches into engine objects.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>

#include "platform/gs/dmastatus.h"

namespace platform::gs {

class Gif;
class Vu1;

inline constexpr uint32_t kMicroProgramMagic = 0x3150554D;  // "MUP1"

constexpr uint64_t MicroProgramHeader(uint32_t id) {
  return uint64_t{kMicroProgramMagic} | uint64_t{id} << 32;
}

// Runs from `entry` (64-bit instructions from the program's header) and
// returns the entry from which the next MSCNT continues.
using MicroProgram = std::function<uint32_t(Vu1& vu, uint32_t entry)>;

// Registers (or replaces) the program of an id. Returns false when the id
// already had a program, which is replaced.
bool RegisterMicroProgram(uint32_t id, MicroProgram program);
void UnregisterMicroProgram(uint32_t id);
// Missing programs are reported once a run; a test that expects the report
// starts a run of its own here.
void ForgetMissingProgramReports();
bool IsMicroProgramRegistered(uint32_t id);

class Vu1 {
 public:
  static constexpr uint32_t kDataQwords = 1024;   // 16 KB
  static constexpr uint32_t kMicroWords = 2048;   // 16 KB of 64-bit instructions

  explicit Vu1(Gif& gif);

  // Power-on: memories and registers cleared, VF0 = (0, 0, 0, 1).
  void Reset();

  // Data memory, by quadword address; addresses wrap at 1024 as the unit's
  // address decoder does. Lane 0 is x, 3 is w.
  uint32_t* Qword(uint32_t qaddr) { return &m_data[(qaddr & (kDataQwords - 1)) * 4]; }
  const uint32_t* Qword(uint32_t qaddr) const { return &m_data[(qaddr & (kDataQwords - 1)) * 4]; }
  uint32_t ReadU32(uint32_t qaddr, int lane) const { return Qword(qaddr)[lane & 3]; }
  void WriteU32(uint32_t qaddr, int lane, uint32_t v) { Qword(qaddr)[lane & 3] = v; }
  // Inline: the mesh programs read their frame a float at a time.
  float ReadF(uint32_t qaddr, int lane) const {
    float f;
    const uint32_t u = ReadU32(qaddr, lane);
    std::memcpy(&f, &u, 4);
    return f;
  }
  void WriteF(uint32_t qaddr, int lane, float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    WriteU32(qaddr, lane, u);
  }
  // LQ/SQ of a whole float register.
  void LoadVf(int reg, uint32_t qaddr);
  void StoreVf(int reg, uint32_t qaddr);
  std::byte* DataBytes() { return reinterpret_cast<std::byte*>(m_data.data()); }
  const std::byte* DataBytes() const { return reinterpret_cast<const std::byte*>(m_data.data()); }
  uint32_t* DataWords() { return m_data.data(); }

  // Micro memory, by 64-bit instruction address (wrapping at 2048).
  uint64_t MicroWord(uint32_t addr) const { return m_micro[addr & (kMicroWords - 1)]; }
  void WriteMicroHalf(uint32_t halfIndex, uint32_t value);  // MPG data, 32 bits at a time

  // Registers. VF0 and VI0 read as constants to programs that honour them;
  // Reset sets them and nothing here writes them.
  std::array<std::array<float, 4>, 32> vf{};
  std::array<uint16_t, 16> vi{};
  std::array<float, 4> acc{};
  float q = 0.0f;
  float p = 0.0f;
  float i = 0.0f;

  // XTOP / XITOP: the double-buffer base and item count the VIF handed over
  // at the start of the running program.
  uint32_t Top() const { return m_top; }
  uint32_t Itop() const { return m_itop; }

  // XGKICK: sends the GIF packet at data-memory quadword qaddr over PATH1.
  // A packet with no end inside memory sends nothing further and records a
  // fault that stops the chain.
  void Kick(uint32_t qaddr);

  // Called by the VIF (MSCAL/MSCALF and MSCNT), with TOP and ITOP already
  // switched. Runs synchronously to the program's end.
  void Start(uint32_t microAddr, uint32_t top, uint32_t itop);
  void Continue(uint32_t top, uint32_t itop);
  // The micro address an MSCNT continues at.
  uint32_t Pc() const { return m_pc; }

  // The first fault since the last Take (a kick that never ended).
  DmaResult TakeFault();
  // Whether there is one to take: asked after every program, where taking
  // a cleared 168-byte result each time was most of the check's cost.
  bool Faulted() const { return !m_fault.ok(); }

 private:
  void Run(uint32_t microAddr);

  // The programs this unit ran last, by id (direct-mapped on the id's low
  // bits), each with the registry's generation it was looked up in: a
  // start finds its program here without the registry's hash lookup and
  // without a count taken and dropped a run. A register or unregister of
  // any id moves the generation and so drops them all. An entry holds its
  // program alive, so one that re-registers itself while it runs finishes
  // its run; nothing starts a program on the unit a program runs on.
  struct CachedProgram {
    uint32_t id = 0;
    uint64_t generation = 0;  // 0: empty
    std::shared_ptr<const MicroProgram> program;
  };
  static constexpr uint32_t kCachedPrograms = 64;

  Gif* m_gif;
  std::array<CachedProgram, kCachedPrograms> m_programs{};
  alignas(16) std::array<uint32_t, kDataQwords * 4> m_data{};
  std::array<uint64_t, kMicroWords> m_micro{};
  uint32_t m_top = 0;
  uint32_t m_itop = 0;
  uint32_t m_pc = 0;
  DmaResult m_fault;
};

}  // namespace platform::gs
