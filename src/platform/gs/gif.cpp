#include "platform/gs/gif.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>
#include <utility>

#include "platform/gs/gsvertex.h"

namespace platform::gs {
namespace {

static_assert(std::endian::native == std::endian::little,
              "packets are little-endian and read in place");

uint64_t LoadGifWord(const std::byte* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// The conversions of the vertex registers, shared by the one-register
// dispatch and the vertex loops below.
[[gnu::always_inline]] inline uint64_t RgbaqValue(uint64_t lo, uint64_t hi, uint64_t qHigh) {
  uint64_t r = lo & 0xFF, g = (lo >> 32) & 0xFF, b = hi & 0xFF, a = (hi >> 32) & 0xFF;
  return r | g << 8 | b << 16 | a << 24 | qHigh;
}

// An XYZF or XYZ descriptor's register (the 3 form when the descriptor
// says so or ADC is set) and value.
[[gnu::always_inline]] inline uint64_t PositionValue(unsigned desc, uint64_t lo, uint64_t hi, uint8_t* reg) {
  const bool adc = desc == Gif::kDescXyzf3 || desc == Gif::kDescXyz3 || ((hi >> 47) & 1) != 0;
  const uint64_t xy = (lo & 0xFFFF) | ((lo >> 32) & 0xFFFF) << 16;
  if (desc == Gif::kDescXyzf2 || desc == Gif::kDescXyzf3) {
    *reg = adc ? XYZF3 : XYZF2;
    return xy | ((hi >> 4) & 0xFFFFFF) << 32 | ((hi >> 36) & 0xFF) << 56;
  }
  *reg = adc ? XYZ3 : XYZ2;
  return xy | (hi & 0xFFFFFFFF) << 32;
}

bool IsPosition(unsigned desc) {
  return desc == Gif::kDescXyzf2 || desc == Gif::kDescXyz2 || desc == Gif::kDescXyzf3 ||
         desc == Gif::kDescXyz3;
}

// One PACKED quadword; qHigh is the tag's Q in bits 32-63, set by ST and
// read by RGBAQ. Held as a 64-bit word: it lives on the stack across the
// register writes, and a 64-bit load of it after a 32-bit store (an ST
// followed by an RGBAQ whose write the chip had barely taken) waited for
// the store to reach the cache instead of taking its value.
// Always inlined: each place that converts gets its own dispatch on the
// descriptor (see PackedLoops).
template <class Port>
[[gnu::always_inline]] inline void Packed(Port& port, unsigned desc, uint64_t lo, uint64_t hi, uint64_t& qHigh) {
  switch (desc) {
    case Gif::kDescPrim:
      port.WriteRegister(PRIM, lo & 0x7FF);
      break;
    case Gif::kDescRgbaq:
      port.WriteRegister(RGBAQ, RgbaqValue(lo, hi, qHigh));
      break;
    case Gif::kDescSt:
      qHigh = hi << 32;
      port.WriteRegister(ST, lo);
      break;
    case Gif::kDescUv:
      port.WriteRegister(UV, (lo & 0x3FFF) | ((lo >> 32) & 0x3FFF) << 16);
      break;
    case Gif::kDescXyzf2:
    case Gif::kDescXyzf3:
    case Gif::kDescXyz2:
    case Gif::kDescXyz3: {
      uint8_t reg;
      const uint64_t v = PositionValue(desc, lo, hi, &reg);
      port.WriteRegister(reg, v);
      break;
    }
    case 0x6:
    case 0x7:
    case 0x8:
    case 0x9:
      // TEX0_1, TEX0_2, CLAMP_1, CLAMP_2: the low half as it is.
      port.WriteRegister(static_cast<uint8_t>(desc), lo);
      break;
    case Gif::kDescFog:
      port.WriteRegister(FOG, ((hi >> 36) & 0xFF) << 56);
      break;
    case Gif::kDescAd:
      port.WriteRegister(static_cast<uint8_t>(hi & 0xFF), lo);
      break;
    default:
      // 0xB is reserved and 0xF is NOP: the quadword is consumed, nothing is written.
      break;
  }
}

// Whole loops of a tag of N registers. Each of the N positions converts in
// its own copy of Packed: within a tag a position always has the same
// descriptor, so each copy's jump on it goes the same way every loop and
// is predicted. One shared jump cycling through ST, RGBAQ and XYZF2, with
// the chip's own work between them, drew half the converting code's
// samples onto its landing. The writes go out in the same order as one at
// a time.
template <class Port, std::size_t... I>
void PackedLoops(Port& port, uint64_t regs, const std::byte* q, std::size_t loops, uint64_t& qv,
                 std::index_sequence<I...>) {
  constexpr std::size_t kN = sizeof...(I);
  const unsigned desc[kN] = {static_cast<unsigned>((regs >> (4 * I)) & 0xF)...};
  for (std::size_t l = 0; l < loops; ++l, q += 16 * kN) {
    (Packed(port, desc[I], LoadGifWord(q + 16 * I), LoadGifWord(q + 16 * I + 8), qv), ...);
  }
}

// The chip as the PACKED loops see it when it is the GIF's port: its
// register writes called directly, its vertices through its vertex path
// inline (gsvertex.h).
struct ChipPort {
  Gs& gs;
  Gs::Impl& s;
  void WriteRegister(uint8_t reg, uint64_t value) { gs.WriteRegister(reg, value); }
};

// The mesh programs' vertex layouts: [A+D] [ST] [NOP] RGBAQ, then a
// position register, each vertex handed to the port as one call
// (GsPort::WriteVertex) instead of one a register; to the chip, its
// vertex path inline, kicked as a primitive of type kType (-1: the type
// PRIM holds at each kick).
template <bool kAd, bool kSt, bool kNop, int kType = -1, class Port>
void VertexLoops(Port& port, unsigned posDesc, const std::byte* q, std::size_t loops, uint64_t& qv) {
  constexpr std::size_t kStAt = kAd ? 1 : 0;
  constexpr std::size_t kRgbaqAt = kStAt + (kSt ? 1 : 0) + (kNop ? 1 : 0);
  constexpr std::size_t kN = kRgbaqAt + 2;
  for (std::size_t l = 0; l < loops; ++l, q += 16 * kN) {
    if constexpr (kAd) Packed(port, Gif::kDescAd, LoadGifWord(q), LoadGifWord(q + 8), qv);
    uint64_t st = 0;
    if constexpr (kSt) {
      st = LoadGifWord(q + 16 * kStAt);
      qv = LoadGifWord(q + 16 * kStAt + 8) << 32;
    }
    const uint64_t rgbaq = RgbaqValue(LoadGifWord(q + 16 * kRgbaqAt), LoadGifWord(q + 16 * kRgbaqAt + 8), qv);
    uint8_t reg;
    const uint64_t pos = PositionValue(posDesc, LoadGifWord(q + 16 * (kRgbaqAt + 1)),
                                       LoadGifWord(q + 16 * (kRgbaqAt + 1) + 8), &reg);
    if constexpr (std::is_same_v<Port, ChipPort>) {
      PackedVertex<kType, kSt>(port.s, st, rgbaq, reg, pos);
    } else {
      port.WriteVertex(kSt, st, rgbaq, reg, pos);
    }
  }
}

// A layout without A+D into the chip: nothing in its loop writes PRIM (its
// registers are the vertex's, and drawing leaves the registers alone), so
// the jump on the primitive's type is taken once for the tag's loops, for
// the types the mesh programs draw.
template <bool kSt, bool kNop, class Port>
void VertexLoopsOnPrim(Port& port, unsigned posDesc, const std::byte* q, std::size_t loops, uint64_t& qv) {
  if constexpr (std::is_same_v<Port, ChipPort>) {
    switch (field::prim::PRIM.Get(port.s.prim)) {
      case 3: return VertexLoops<false, kSt, kNop, 3>(port, posDesc, q, loops, qv);
      case 4: return VertexLoops<false, kSt, kNop, 4>(port, posDesc, q, loops, qv);
      case 5: return VertexLoops<false, kSt, kNop, 5>(port, posDesc, q, loops, qv);
      default: break;
    }
  }
  VertexLoops<false, kSt, kNop>(port, posDesc, q, loops, qv);
}

// Runs a tag's whole loops through VertexLoops when its registers are one
// of the vertex layouts; false, with nothing written, otherwise.
template <class Port>
bool VertexLayoutLoops(Port& port, uint64_t regs, unsigned nreg, const std::byte* q, std::size_t loops,
                       uint64_t& qv) {
  const unsigned posDesc = static_cast<unsigned>((regs >> (4 * (nreg - 1))) & 0xF);
  if (nreg < 2 || !IsPosition(posDesc)) return false;
  // The descriptors before the position, first in the low bits, and their count.
  switch ((regs & ((uint64_t{1} << (4 * (nreg - 1))) - 1)) | uint64_t{nreg} << 60) {
    case 0x1 | uint64_t{2} << 60: VertexLoopsOnPrim<false, false>(port, posDesc, q, loops, qv); return true;
    case 0x12 | uint64_t{3} << 60: VertexLoopsOnPrim<true, false>(port, posDesc, q, loops, qv); return true;
    case 0x1F | uint64_t{3} << 60: VertexLoopsOnPrim<false, true>(port, posDesc, q, loops, qv); return true;
    case 0x1F2 | uint64_t{4} << 60: VertexLoopsOnPrim<true, true>(port, posDesc, q, loops, qv); return true;
    case 0x1F2E | uint64_t{5} << 60: VertexLoops<true, true, true>(port, posDesc, q, loops, qv); return true;
    default: return false;
  }
}

}  // namespace

bool Gif::InPacket(Path path) const {
  const PathState& st = m_path[path];
  return st.tagOpen || !st.eop;
}

void Gif::ResetPath(Path path) { m_path[path] = PathState{}; }

void Gif::Reset() {
  for (PathState& st : m_path) {
    st = PathState{};
  }
}

void Gif::ReadTag(PathState& st, uint64_t lo, uint64_t hi) {
  uint32_t nloop = static_cast<uint32_t>(lo & 0x7FFF);
  st.eop = ((lo >> 15) & 1) != 0;
  bool pre = ((lo >> 46) & 1) != 0;
  uint64_t prim = (lo >> 47) & 0x7FF;
  st.flg = static_cast<uint8_t>((lo >> 58) & 3);
  if (st.flg == 3) {
    st.flg = kImage;  // "disabled" behaves as IMAGE
  }
  unsigned nreg = static_cast<unsigned>((lo >> 60) & 0xF);
  st.nreg = static_cast<uint8_t>(nreg == 0 ? 16 : nreg);
  st.regs = hi;
  st.reg = 0;
  st.q = 0x3F800000;  // 1.0f
  if (pre && st.flg == kPacked) {
    m_port->WriteRegister(PRIM, prim);
  }
  st.left = st.flg == kReglist ? nloop * st.nreg : nloop;
  st.tagOpen = st.left != 0;
}

void Gif::Reglist(PathState&, unsigned desc, uint64_t value) {
  // The descriptor is the register address itself; A+D, NOP and the
  // reserved 0xB have no register in this mode and drop their word.
  if (desc <= 0xA || desc == kDescXyzf3 || desc == kDescXyz3) {
    m_port->WriteRegister(static_cast<uint8_t>(desc), value);
  }
}

void Gif::Image(const std::byte* q, std::size_t count) {
  if ((reinterpret_cast<std::uintptr_t>(q) & 7) == 0) {
    m_port->WriteImageData(reinterpret_cast<const uint64_t*>(q), count * 2);
    return;
  }
  uint64_t buf[256];
  while (count != 0) {
    std::size_t n = count < 128 ? count : 128;
    std::memcpy(buf, q, n * 16);
    m_port->WriteImageData(buf, n * 2);
    q += n * 16;
    count -= n;
  }
}

template <class Port>
std::size_t Gif::StepPacked(Port& port, PathState& st, const std::byte* q, std::size_t count) {
  // The tag's state in locals for its whole run: the register writes
  // are calls the compiler must assume may store anywhere, so fields
  // of st would be stored and loaded again around every one of them.
  const uint64_t regs = st.regs;
  const unsigned nreg = st.nreg;
  unsigned reg = st.reg;
  uint32_t left = st.left;
  uint64_t qv = uint64_t{st.q} << 32;
  std::size_t used = 0;
  if (reg == 0 && nreg <= 5) {
    // The tag's whole loops that are here, unrolled by its register
    // count (up to the mesh layouts' largest, five: multi-texture and
    // cascade); what a loop split across feeds leaves, and longer
    // lists, go one quadword at a time. The mesh programs' vertex
    // layouts go a vertex a call.
    const std::size_t loops = std::min<std::size_t>(count / nreg, left);
    if (!VertexLayoutLoops(port, regs, nreg, q, loops, qv)) {
      switch (nreg) {
        case 1: PackedLoops(port, regs, q, loops, qv, std::make_index_sequence<1>{}); break;
        case 2: PackedLoops(port, regs, q, loops, qv, std::make_index_sequence<2>{}); break;
        case 3: PackedLoops(port, regs, q, loops, qv, std::make_index_sequence<3>{}); break;
        case 4: PackedLoops(port, regs, q, loops, qv, std::make_index_sequence<4>{}); break;
        default: PackedLoops(port, regs, q, loops, qv, std::make_index_sequence<5>{}); break;
      }
    }
    used = loops * nreg;
    left -= static_cast<uint32_t>(loops);
  }
  while (used < count && left != 0) {
    const std::byte* p = q + used * 16;
    ++used;
    Packed(port, static_cast<unsigned>((regs >> (4 * reg)) & 0xF), LoadGifWord(p), LoadGifWord(p + 8), qv);
    if (++reg == nreg) {
      reg = 0;
      if (--left == 0) {
        break;
      }
    }
  }
  st.reg = static_cast<uint8_t>(reg);
  st.left = left;
  st.q = static_cast<uint32_t>(qv >> 32);
  st.tagOpen = left != 0;
  return used;
}

std::size_t Gif::Step(PathState& st, const std::byte* q, std::size_t count) {
  if (!st.tagOpen) {
    ReadTag(st, LoadGifWord(q), LoadGifWord(q + 8));
    return 1;
  }
  switch (st.flg) {
    case kPacked:
      // The chip itself is called directly (it is final): its register
      // writes need no jump through the port's table, and its vertex path
      // runs inline in the vertex loops. Any other port, through its table.
      if (m_chip != nullptr) {
        ChipPort chip{*m_chip, *m_chip->m_impl};
        return StepPacked(chip, st, q, count);
      }
      return StepPacked(*m_port, st, q, count);
    case kReglist: {
      std::size_t used = 0;
      while (used < count && st.tagOpen) {
        const std::byte* p = q + used * 16;
        ++used;
        for (int half = 0; half < 2 && st.left != 0; ++half) {
          Reglist(st, static_cast<unsigned>((st.regs >> (4 * st.reg)) & 0xF), LoadGifWord(p + 8 * half));
          if (++st.reg == st.nreg) {
            st.reg = 0;
          }
          --st.left;
        }
        // An odd word count leaves the last quadword's upper half as padding.
        st.tagOpen = st.left != 0;
      }
      return used;
    }
    default: {
      std::size_t n = count < st.left ? count : st.left;
      Image(q, n);
      st.left -= static_cast<uint32_t>(n);
      st.tagOpen = st.left != 0;
      return n;
    }
  }
}

void Gif::Feed(Path path, const std::byte* qwords, std::size_t count) {
  PathState& st = m_path[path];
  while (count != 0) {
    std::size_t used = Step(st, qwords, count);
    qwords += used * 16;
    count -= used;
  }
}

bool Gif::Kick(const std::byte* vuMem, uint32_t memQwords, uint32_t qaddr) {
  PathState& st = m_path[kPath1];
  st = PathState{};
  uint32_t mask = memQwords - 1;
  uint32_t addr = qaddr & mask;
  uint32_t budget = memQwords;
  do {
    // Feed runs of contiguous quadwords, up to the wrap.
    std::size_t run = memQwords - addr;
    if (run > budget) {
      run = budget;
    }
    std::size_t used = 0;
    while (used < run) {
      used += Step(st, vuMem + (addr + used) * 16, run - used);
      if (!InPacket(kPath1)) {
        return true;
      }
    }
    budget -= static_cast<uint32_t>(run);
    addr = (addr + static_cast<uint32_t>(run)) & mask;
  } while (budget != 0);
  st = PathState{};
  return false;
}

}  // namespace platform::gs
