/*
 * Runs the VIF1 code stream as a state machine that can stop and resume at any word. Execute hands
 * a word to Decode when no command is waiting; Decode either acts at once or records in m_cmd and
 * m_need which data must follow, and Execute then routes that data to the registers, micro memory,
 * Direct or Unpack. The registers set by earlier codes steer later ones, so codes must run in
 * stream order. Failures are left in m_failure and end the run.
 */
#include "platform/gs/vif.h"

#include <algorithm>
#include <cstring>

#include "platform/gs/gif.h"
#include "platform/gs/vu1.h"

namespace platform::gs {
namespace {

// Wraps quadword addresses into data memory, which relies on kDataQwords being a power of two.
constexpr uint32_t kVuMask = Vu1::kDataQwords - 1;

// Copies the bytes because the stream may have any alignment.
uint32_t Load32(const std::byte* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

uint16_t Load16(const std::byte* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// Bits one input vector takes in the stream.
uint32_t VectorBits(uint32_t fmt) {
  // V3-16 (0x9) has vn 2 and vl 1, giving 3 x 16 = 48 bits; vl 3 is the packed 16-bit vector.
  uint32_t vn = (fmt >> 2) & 3;
  uint32_t vl = fmt & 3;
  return vl == 3 ? 16 : (vn + 1) * (32u >> vl);
}

// The effective write cycle. A write length of 0 writes linearly.
void Cycle(const Vif1::Registers& r, uint32_t* cl, uint32_t* wl) {
  // Besides meaning linear, 1 and 1 keep Decode from dividing by zero and let Unpack's cycle
  // position reach its end.
  if (r.wl == 0) {
    *cl = *wl = 1;
  } else {
    *cl = r.cl;
    *wl = r.wl;
  }
}

}  // namespace

void Vif1::Reset() {
  m_regs = Registers{};
  AbortCommand();
}

// Clears only the receiving state: registers keep their values, and the UNPACK and MPG fields are
// set again by the code that next needs them.
void Vif1::AbortCommand() {
  m_cmd = 0;
  m_need = 0;
  m_index = 0;
  m_staged = 0;
  m_qwFill = 0;
}

bool Vif1::RunProgram(uint32_t code, bool cont, uint32_t addr) {
  // The double buffer switches at every program start: the program sees
  // the buffer just filled (TOP), the next UNPACK with FLG fills the other.
  m_regs.top = m_regs.tops;
  // Both copies come before the switch below. With base 0x100 and ofst 0x80, the first start after
  // OFFSET sees top 0x100 and leaves tops at 0x180; the next does the reverse.
  m_regs.itop = m_regs.itops;
  if (m_regs.dbf) {
    m_regs.dbf = false;
    m_regs.tops = m_regs.base;
  } else {
    m_regs.dbf = true;
    m_regs.tops = (m_regs.base + m_regs.ofst) & kVuMask;
  }
  if (cont) {
    m_vu->Continue(m_regs.top, m_regs.itop);
  } else {
    m_vu->Start(code & 0xFFFF, m_regs.top, m_regs.itop);
  }
  if (!m_vu->Faulted()) {
    return true;
  }
  // The buffers have already switched by now, and a fault does not switch them back.
  const DmaResult r = m_vu->TakeFault();
  m_failure = MakeDmaError(r.status, addr, "micro program started by VIF code 0x%08x: %s", code, r.message);
  return false;
}

bool Vif1::Decode(uint32_t code, uint32_t addr) {
  uint32_t cmd = (code >> 24) & 0x7F;
  uint32_t num = (code >> 16) & 0xFF;
  uint32_t imm = code & 0xFFFF;
  // The command has seven bits, so 0x60 to 0x7F all land here, with the mask bit and format in the
  // low five.
  if (cmd >= kUnpack) {
    uint32_t fmt = cmd & 0xF;
    if ((fmt & 3) == 3 && fmt != kV4_5) {
      m_failure = MakeDmaError(DmaStatus::kBadVifCode, addr, "UNPACK of no format (VIF code 0x%08x)", code);
      return false;
    }
    m_upCode = code;
    m_upNum = num == 0 ? 256 : num;
    // TOPS is applied now, at decode time; the mask wraps the sum and also drops the flag bits of
    // the immediate.
    m_upAddr = ((imm & kFlg) != 0 ? imm + m_regs.tops : imm) & kVuMask;
    uint32_t cl, wl;
    Cycle(m_regs, &cl, &wl);
    uint32_t inputs = m_upNum;
    if (cl < wl) {  // filling write: only CL of every WL vectors come from the stream
      // With CL 1, WL 4 and NUM 10, two full cycles give 2 inputs and the remaining 2 vectors give
      // 1, so 3 are read and 7 filled.
      inputs = m_upNum / wl * cl + std::min(m_upNum % wl, cl);
    }
    // Data is padded to a whole word: three V3-8 vectors are 72 bits, so 3 words.
    m_upWords = (inputs * VectorBits(fmt) + 31) / 32;
    m_staged = 0;
    // CL 0 with a nonzero WL reads no input. It must run here, since m_need 0 would make Execute
    // take the next word as a code; the null pointer is never read because every vector is a fill.
    if (m_upWords == 0) {
      Unpack(nullptr);
    } else {
      m_cmd = kUnpack;
      m_need = m_upWords;
    }
    return true;
  }
  switch (cmd) {
    case kNop:
    case kFlushe:
    case kFlush:
    case kFlusha:
      break;
    case kStcycl:
      m_regs.cl = static_cast<uint8_t>(imm & 0xFF);
      m_regs.wl = static_cast<uint8_t>(imm >> 8);
      break;
    case kOffset:
      m_regs.ofst = imm & kVuMask;
      m_regs.dbf = false;
      // BASE leaves tops alone, so a new base takes effect in tops through this code or a later
      // program start.
      m_regs.tops = m_regs.base;
      break;
    case kBase:
      m_regs.base = imm & kVuMask;
      break;
    case kItop:
      m_regs.itops = imm & kVuMask;
      break;
    case kStmod:
      m_regs.mode = static_cast<uint8_t>(imm & 3);
      break;
    case kMskpath3:
      m_regs.maskPath3 = (imm & 0x8000) != 0;
      break;
    case kMark:
      m_regs.mark = static_cast<uint16_t>(imm);
      break;
    case kMscal:
    case kMscalf:
    case kMscnt:
      if (!RunProgram(code, cmd == kMscnt, addr)) {
        return false;
      }
      break;
    case kStmask:
      m_cmd = kStmask;
      m_need = 1;
      break;
    case kStrow:
    case kStcol:
      m_cmd = static_cast<uint8_t>(cmd);
      m_need = 4;
      m_index = 0;
      break;
    case kMpg:
      m_cmd = kMpg;
      // NUM counts 64-bit instructions, hence two words each, and 0 stands for 256, or 512 words.
      m_need = (num == 0 ? 256 : num) * 2;
      m_mpgHalf = (imm & (Vu1::kMicroWords - 1)) * 2;
      break;
    case kDirect:
    case kDirectHl:
      m_cmd = kDirect;
      // The immediate counts quadwords; 0 stands for 65536 of them.
      m_need = (imm == 0 ? 65536u : imm) * 4;
      m_qwFill = 0;
      break;
    default:
      m_failure = MakeDmaError(DmaStatus::kBadVifCode, addr, "unknown VIF code 0x%08x", code);
      return false;
  }
  return true;
}

// Whole quadwords go to the GIF straight from the stream, and only a split one passes through
// m_qw. Given 6 words and then 2, the first call feeds one quadword and keeps 8 bytes; the second
// completes and feeds the other.
void Vif1::Direct(const std::byte* w, std::size_t nwords) {
  while (nwords != 0) {
    if (m_qwFill == 0 && nwords >= 4) {
      std::size_t n = nwords / 4;
      m_gif->Feed(Gif::kPath2, w, n);
      w += n * 16;
      nwords -= n * 4;
      continue;
    }
    std::size_t n = std::min<std::size_t>(nwords, 4 - m_qwFill / 4);
    std::memcpy(m_qw.data() + m_qwFill, w, n * 4);
    m_qwFill += static_cast<uint32_t>(n * 4);
    w += n * 4;
    nwords -= n;
    if (m_qwFill == 16) {
      m_gif->Feed(Gif::kPath2, m_qw.data(), 1);
      m_qwFill = 0;
    }
  }
}

void Vif1::Unpack(const std::byte* data) {
  const uint32_t cmd = (m_upCode >> 24) & 0x7F;
  const uint32_t fmt = cmd & 0xF;
  const bool masked = (cmd & kUnpackMask) != 0;
  const bool usn = (m_upCode & kUsn) != 0;
  uint32_t cl, wl;
  // Gives the same cycle Decode sized the data with, as no code can run between the two.
  Cycle(m_regs, &cl, &wl);
  const bool filling = cl < wl;
  uint32_t* mem = m_vu->DataWords();
  uint32_t dst = m_upAddr;

  // The common case: V4-32 written straight through.
  if (fmt == kV4_32 && !masked && (m_regs.mode == 0 || m_regs.mode == 3) && cl == wl) {
    // A block that passes the end of data memory wraps: starting 2 quadwords before the end with
    // NUM 5 writes 2 there and 3 from address 0.
    uint32_t first = std::min(m_upNum, Vu1::kDataQwords - dst);
    std::memcpy(mem + dst * 4, data, first * 16);
    if (first < m_upNum) {
      std::memcpy(mem, data + first * 16, (m_upNum - first) * 16);
    }
    return;
  }

  const uint32_t vn = (fmt >> 2) & 3;
  const uint32_t comps = vn + 1;
  uint32_t pos = 0;    // position in the write cycle
  uint32_t input = 0;  // input vectors read so far
  for (uint32_t n = 0; n < m_upNum; ++n) {
    // In a filling write, positions CL to WL - 1 consume no input.
    const bool fill = filling && pos >= cl;
    uint32_t v[4] = {0, 0, 0, 0};
    if (!fill) {
      uint32_t e[4] = {0, 0, 0, 0};
      switch (fmt & 3) {
        case 0:
          for (uint32_t c = 0; c < comps; ++c) {
            e[c] = Load32(data + (input * comps + c) * 4);
          }
          break;
        case 1:
          for (uint32_t c = 0; c < comps; ++c) {
            uint16_t raw = Load16(data + (input * comps + c) * 2);
            // The cast through int16_t extends the sign: 0xFFFF becomes 0xFFFFFFFF, or stays 65535
            // with USN.
            e[c] = usn ? raw : static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(raw)));
          }
          break;
        case 2:
          for (uint32_t c = 0; c < comps; ++c) {
            auto raw = static_cast<uint8_t>(data[input * comps + c]);
            e[c] = usn ? raw : static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(raw)));
          }
          break;
        default: {  // V4-5: RGBA 5:5:5:1 to 8-bit channels, alpha 0 or 0x80
          uint16_t raw = Load16(data + input * 2);
          e[0] = (raw & 0x1Fu) << 3;
          e[1] = ((raw >> 5) & 0x1Fu) << 3;
          e[2] = ((raw >> 10) & 0x1Fu) << 3;
          e[3] = (raw & 0x8000u) != 0 ? 0x80 : 0;
          break;
        }
      }
      ++input;
      switch (vn) {
        case 0: v[0] = v[1] = v[2] = v[3] = e[0]; break;  // S: one value to every lane
        case 1: v[0] = e[0]; v[1] = e[1]; v[2] = e[0]; v[3] = e[1]; break;  // V2: x y x y
        case 2: v[0] = e[0]; v[1] = e[1]; v[2] = e[2]; v[3] = 0; break;     // V3: w = 0
        default: v[0] = e[0]; v[1] = e[1]; v[2] = e[2]; v[3] = e[3]; break;
      }
    }
    // The mask and col have four rows, so every position from the fourth on shares the last.
    const uint32_t row = std::min<uint32_t>(pos, 3);
    uint32_t* q = mem + dst * 4;
    for (int c = 0; c < 4; ++c) {
      // Two bits per lane: row 1, lane 2 uses bits 12-13.
      uint32_t m = masked ? (m_regs.mask >> ((row * 4 + c) * 2)) & 3 : 0;
      switch (m) {
        case 0:
          if (fill) {
            q[c] = m_regs.row[c];  // a filled vector with no input takes the row
          } else if (m_regs.mode == 1) {
            q[c] = v[c] + m_regs.row[c];
          } else if (m_regs.mode == 2) {
            // The running sum lives in the row register, so it carries on into later vectors and
            // later UNPACKs. Lanes masked to another source do not add to it.
            m_regs.row[c] += v[c];
            q[c] = m_regs.row[c];
          } else {
            q[c] = v[c];
          }
          break;
        case 1: q[c] = m_regs.row[c]; break;
        // Indexed by cycle row, not by lane, so all lanes of a vector that choose col get the same
        // value.
        case 2: q[c] = m_regs.col[row]; break;
        default: break;  // write-protected
      }
    }
    dst = (dst + 1) & kVuMask;
    if (++pos == wl) {
      pos = 0;
      if (!filling) {
        // With CL 4 and WL 1, each write advances 1 and then 3 more, landing on every fourth
        // quadword. Filling writes stay contiguous.
        dst = (dst + cl - wl) & kVuMask;  // skipping write
      }
    }
  }
}

DmaResult Vif1::Feed(const std::byte* w, std::size_t nwords, uint32_t addr) {
  if (!Execute(w, nwords, addr)) {
    return m_failure;
  }
  return {};
}

bool Vif1::Execute(const std::byte* w, std::size_t nwords, uint32_t addr) {
  while (nwords != 0) {
    if (m_need == 0) {
      if (!Decode(Load32(w), addr)) {
        // Codes before the bad one keep their effects, and addr still names the bad code.
        AbortCommand();
        return false;
      }
      w += 4;
      addr += 4;
      --nwords;
      continue;
    }
    // Never takes more than the command still needs, so the word after its data is read as a code.
    std::size_t take = std::min<std::size_t>(nwords, m_need);
    switch (m_cmd) {
      case kStmask:
        m_regs.mask = Load32(w);
        break;
      case kStrow:
      case kStcol: {
        auto& dst = m_cmd == kStrow ? m_regs.row : m_regs.col;
        for (std::size_t k = 0; k < take; ++k) {
          dst[m_index++ & 3] = Load32(w + k * 4);
        }
        break;
      }
      case kMpg:
        for (std::size_t k = 0; k < take; ++k) {
          m_vu->WriteMicroHalf(m_mpgHalf++, Load32(w + k * 4));
        }
        break;
      case kDirect:
        Direct(w, take);
        break;
      default:  // UNPACK
        // Data that arrives whole is unpacked in place. Pieces are gathered first, and m_stage
        // holds the largest case, 256 vectors of 16 bytes.
        if (m_staged == 0 && take == m_need) {
          Unpack(w);
        } else {
          std::memcpy(m_stage.data() + m_staged, w, take * 4);
          m_staged += static_cast<uint32_t>(take * 4);
          if (take == m_need) {
            Unpack(m_stage.data());
            m_staged = 0;
          }
        }
        break;
    }
    w += take * 4;
    addr += static_cast<uint32_t>(take * 4);
    nwords -= take;
    m_need -= static_cast<uint32_t>(take);
  }
  return true;
}

}  // namespace platform::gs
