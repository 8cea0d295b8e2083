#pragma once
// Shared helpers of the renderer tests: a display list and scratchpad
// installed for the test, the chip and front end reset, and readers of the
// words a packet builder wrote.
#include <cstdint>
#include <cstring>
#include <vector>

#include "displaylist.h"
#include "platform/arena.h"
#include "platform/gs/dma.h"
#include "platform/gs/gs.h"
#include "scratchpad.h"
#include "uprogrampacket.h"

// The core's display-list pointer.
extern DisplayList* lpDL;

namespace gfxtest {

struct Qword {
  uint64_t lo = 0;
  uint64_t hi = 0;
  uint32_t Word(int i) const { return static_cast<uint32_t>(i < 2 ? lo >> (32 * i) : hi >> (32 * (i - 2))); }
};

inline Qword ReadQword(const void* p) {
  Qword q;
  std::memcpy(&q.lo, p, 8);
  std::memcpy(&q.hi, static_cast<const char*>(p) + 8, 8);
  return q;
}

inline std::vector<Qword> ReadQwords(const void* begin, const void* end) {
  std::vector<Qword> out;
  for (auto* p = static_cast<const char*>(begin); p + 16 <= static_cast<const char*>(end); p += 16) {
    out.push_back(ReadQword(p));
  }
  return out;
}

inline uint32_t DmaId(const Qword& tag) { return static_cast<uint32_t>(tag.lo >> 28) & 7; }
inline uint32_t DmaQwc(const Qword& tag) { return static_cast<uint32_t>(tag.lo) & 0xFFFF; }
inline uint32_t DmaAddr(const Qword& tag) { return static_cast<uint32_t>(tag.lo >> 32) & 0x7FFFFFFF; }

// A display list and scratchpad builder for one test, the chip and the
// front end at power-on.
class Lists {
 public:
  Lists() {
    m_savedDL = lpDL;
    m_savedSPR = GetSPR();
    lpDL = &m_dl;
    SetSPR(&m_spr);
    m_dl.Open();
    platform::gs::TheGs().Reset();
    platform::gs::TheDma().Reset();
    UProgramPacket::InvalidateLastLoaded();
  }
  ~Lists() {
    lpDL = m_savedDL;
    SetSPR(m_savedSPR);
  }
  Lists(const Lists&) = delete;
  Lists& operator=(const Lists&) = delete;

  DisplayList& dl() { return m_dl; }
  ScratchPad& spr() { return m_spr; }
  // What the current frame holds so far.
  std::vector<Qword> Frame() const { return ReadQwords(m_dl.GetStartPtr(), m_dl.GetCurrentPtr()); }

 private:
  DisplayList m_dl;
  ScratchPad m_spr;
  DisplayList* m_savedDL;
  ScratchPad* m_savedSPR;
};

}  // namespace gfxtest
