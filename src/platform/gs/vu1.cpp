#include "platform/gs/vu1.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <set>
#include <unordered_map>
#include <utility>

#include "platform/gs/gif.h"

namespace platform::gs {
namespace {

// Shared so that a run holds its program by a count, not a copy: a
// program's captured state may be larger than std::function keeps in place,
// and a copy a batch was then a heap allocation a batch. A program that
// re-registers itself while it runs replaces the map's entry; the running
// one lives until its run ends.
using ProgramRef = std::shared_ptr<const MicroProgram>;

std::unordered_map<uint32_t, ProgramRef>& Registry() {
  static std::unordered_map<uint32_t, ProgramRef> programs;
  return programs;
}

// Moved by every change to the registry; the units' cached look-ups carry
// the value they were made under. Starts at 1: 0 marks an empty entry.
// Atomic only so that units on other threads read it cleanly; registering
// while another thread runs programs is no more supported than before.
std::atomic<uint64_t> g_registryGeneration{1};

// Each missing program is reported once for the whole run. The set is
// bounded: after that many distinct ones a broken list gets one last line.
std::set<uint64_t>& Logged() {
  static std::set<uint64_t> logged;
  return logged;
}

void LogOnce(uint64_t key, const char* what, uint32_t value) {
  std::set<uint64_t>& logged = Logged();
  constexpr std::size_t kMaxKept = 256;
  if (logged.size() > kMaxKept || logged.count(key) != 0) {
    return;
  }
  logged.insert(key);
  if (logged.size() > kMaxKept) {
    FrontEndLog("more missing micro programs: no longer reported");
    return;
  }
  FrontEndLog("%s 0x%x: nothing runs", what, value);
}

}  // namespace

bool RegisterMicroProgram(uint32_t id, MicroProgram program) {
  auto& reg = Registry();
  bool fresh = reg.find(id) == reg.end();
  reg[id] = std::make_shared<const MicroProgram>(std::move(program));
  g_registryGeneration.fetch_add(1, std::memory_order_relaxed);
  return fresh;
}

void ForgetMissingProgramReports() { Logged().clear(); }

void UnregisterMicroProgram(uint32_t id) {
  Registry().erase(id);
  g_registryGeneration.fetch_add(1, std::memory_order_relaxed);
}

bool IsMicroProgramRegistered(uint32_t id) { return Registry().count(id) != 0; }

Vu1::Vu1(Gif& gif) : m_gif(&gif) { Reset(); }

void Vu1::Reset() {
  m_data.fill(0);
  m_micro.fill(0);
  for (auto& r : vf) {
    r = {0.0f, 0.0f, 0.0f, 0.0f};
  }
  vf[0][3] = 1.0f;
  vi.fill(0);
  acc = {0.0f, 0.0f, 0.0f, 0.0f};
  q = p = i = 0.0f;
  m_top = m_itop = m_pc = 0;
  m_fault = DmaResult{};
}

void Vu1::LoadVf(int reg, uint32_t qaddr) {
  std::memcpy(vf[reg & 31].data(), Qword(qaddr), 16);
}

void Vu1::StoreVf(int reg, uint32_t qaddr) {
  std::memcpy(Qword(qaddr), vf[reg & 31].data(), 16);
}

void Vu1::WriteMicroHalf(uint32_t halfIndex, uint32_t value) {
  uint64_t& w = m_micro[(halfIndex >> 1) & (kMicroWords - 1)];
  if ((halfIndex & 1) == 0) {
    w = (w & 0xFFFFFFFF00000000ull) | value;
  } else {
    w = (w & 0xFFFFFFFFull) | uint64_t{value} << 32;
  }
}

void Vu1::Kick(uint32_t qaddr) {
  if (!m_gif->Kick(DataBytes(), kDataQwords, qaddr) && m_fault.ok()) {
    m_fault = MakeDmaError(DmaStatus::kBadGifPacket, qaddr & (kDataQwords - 1),
                           "XGKICK of a GIF packet with no end inside VU1 memory");
  }
}

DmaResult Vu1::TakeFault() { return std::exchange(m_fault, DmaResult{}); }

void Vu1::Start(uint32_t microAddr, uint32_t top, uint32_t itop) {
  m_top = top;
  m_itop = itop;
  Run(microAddr & (kMicroWords - 1));
}

void Vu1::Continue(uint32_t top, uint32_t itop) {
  m_top = top;
  m_itop = itop;
  Run(m_pc);
}

void Vu1::Run(uint32_t microAddr) {
  uint32_t header = microAddr;
  for (;;) {
    if (static_cast<uint32_t>(m_micro[header]) == kMicroProgramMagic) {
      break;
    }
    if (header == 0) {
      LogOnce(uint64_t{1} << 32 | microAddr, "no micro program at micro address", microAddr);
      return;
    }
    --header;
  }
  uint32_t id = static_cast<uint32_t>(m_micro[header] >> 32);
  const uint64_t generation = g_registryGeneration.load(std::memory_order_relaxed);
  CachedProgram& cached = m_programs[id & (kCachedPrograms - 1)];
  if (cached.generation != generation || cached.id != id) {
    auto& reg = Registry();
    auto it = reg.find(id);
    if (it == reg.end()) {
      LogOnce(uint64_t{2} << 32 | id, "unknown micro program id", id);
      return;
    }
    cached.id = id;
    cached.generation = generation;
    cached.program = it->second;
  }
  // The entry keeps the program alive through its run even when it
  // re-registers itself (the generation moves, the entry stays until the
  // next start looks again).
  const MicroProgram& program = *cached.program;
  uint32_t next = program(*this, microAddr - header);
  m_pc = (header + next) & (kMicroWords - 1);
}

}  // namespace platform::gs
