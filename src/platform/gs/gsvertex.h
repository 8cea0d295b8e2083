#pragma once
// The chip's vertex path inline: a PACKED vertex's registers into `cur` and
// its kick into the vertex queue. Shared by the chip's own calls (gs.cpp:
// Kick, WriteVertex) and the GIF's vertex loop when the chip is its port
// (gif.cpp), where the converted words then go from the GIF's loads to the
// queue slot's stores in registers, and a tag's loop may take the jump on
// the primitive's type once. Not for users.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/gs/gsimpl.h"

namespace platform::gs {

// RGBAQ, ST and UV each land in `cur` as one 8-byte store, and a kick
// copies them as those same three words into the queue slot it fills: a
// wider load over several narrower stores still in flight cannot take its
// value from them and waits until they reach the cache, and a kick came
// right after the stores of its vertex's attributes (that wait was most of
// a kick's cost).
inline constexpr std::size_t kAttrWords = offsetof(Vertex, r);
static_assert(offsetof(Vertex, q) == kAttrWords + 4 && offsetof(Vertex, s) == kAttrWords + 8 &&
                  offsetof(Vertex, t) == kAttrWords + 12 && offsetof(Vertex, u) == kAttrWords + 16 &&
                  offsetof(Vertex, v) == kAttrWords + 20,
              "RGBAQ, ST and UV are three consecutive 8-byte words of a vertex");

// A kicked vertex: its position and fog, and the three attribute words it
// takes (RGBAQ, ST, UV as `cur` holds them).
struct KickedVertex {
  int32_t x, y;
  uint32_t z;
  uint8_t f;
  uint64_t w[3];
};

[[gnu::always_inline]] inline uint64_t LoadAttributeWord(const Vertex& from, int word) {
  uint64_t w;
  std::memcpy(&w, reinterpret_cast<const std::byte*>(&from) + kAttrWords + 8 * word, 8);
  // Each word through a register of its own: the compiler would otherwise
  // join two words into one 16-byte load, the wait above.
  asm("" : "+r"(w));
  return w;
}

[[gnu::always_inline]] inline void StoreAttributeWord(Vertex& to, int word, uint64_t w) {
  std::memcpy(reinterpret_cast<std::byte*>(&to) + kAttrWords + 8 * word, &w, 8);
}

[[gnu::always_inline]] inline void FillSlot(Vertex& d, const KickedVertex& k) {
  for (int i = 0; i < 3; ++i) StoreAttributeWord(d, i, k.w[i]);
  d.x = k.x;
  d.y = k.y;
  d.z = k.z;
  d.f = k.f;
}

// The kick for a primitive type known to the caller (kType, PRIM's low
// three bits; 7 is reserved). A strip's or fan's vertex moved down the
// queue after its primitive is filled again from the kick's own values
// rather than copied from the slot just filled: the copy's 16-byte loads
// over that slot's narrower stores still in flight waited for them to
// reach the cache (the same wait as above), most of all when the vertex
// did not draw (ADC) and nothing came between the stores and the copy.
template <int kType>
[[gnu::always_inline]] inline void KickAs(Gs::Impl& s, bool draw, const KickedVertex& k) {
  ++s.kicks;
  if constexpr (kType == 0) {  // point
    FillSlot(s.queue[0], k);
    if (draw) s.DrawPrimitive(s.queue, 1);
  } else if constexpr (kType == 1 || kType == 3 || kType == 6) {  // line, triangle, sprite
    constexpr int kVertices = kType == 3 ? 3 : 2;
    FillSlot(s.queue[s.queued++], k);
    if (s.queued == kVertices) {
      if (draw) s.DrawPrimitive(s.queue, kVertices);
      s.queued = 0;
    }
  } else if constexpr (kType == 2) {  // line strip
    if (s.queued == 0) {
      FillSlot(s.queue[0], k);
      s.queued = 1;
    } else {
      FillSlot(s.queue[1], k);
      if (draw) s.DrawPrimitive(s.queue, 2);
      FillSlot(s.queue[0], k);  // the vertex just kicked, as queue[1] holds it
    }
  } else if constexpr (kType == 4 || kType == 5) {  // triangle strip, fan
    if (s.queued < 2) {
      FillSlot(s.queue[s.queued++], k);
    } else {
      FillSlot(s.queue[2], k);
      if (draw) s.DrawPrimitive(s.queue, 3);
      // A strip's next triangle drops its oldest vertex, a fan's keeps its first.
      if constexpr (kType == 4) s.queue[0] = s.queue[1];
      FillSlot(s.queue[1], k);  // the vertex just kicked, as queue[2] holds it
    }
  } else {
    s.Fault("PRIM 7 is reserved: vertex ignored");
  }
}

// The kick on the type PRIM holds now.
[[gnu::always_inline]] inline void KickOnPrim(Gs::Impl& s, bool draw, const KickedVertex& k) {
  switch (field::prim::PRIM.Get(s.prim)) {
    case 0: return KickAs<0>(s, draw, k);
    case 1: return KickAs<1>(s, draw, k);
    case 2: return KickAs<2>(s, draw, k);
    case 3: return KickAs<3>(s, draw, k);
    case 4: return KickAs<4>(s, draw, k);
    case 5: return KickAs<5>(s, draw, k);
    case 6: return KickAs<6>(s, draw, k);
    default: return KickAs<7>(s, draw, k);
  }
}

// A PACKED vertex's registers as Gs::WriteVertex takes them (xyzReg one of
// XYZ2, XYZ3, XYZF2, XYZF3, as the GIF's conversion gives), kicked as a
// primitive of type kType, or of the type PRIM holds when kType is -1. ST,
// RGBAQ and the position's register are stored as their register writes
// would store them; the kick's attribute words are the values just stored
// (UV, and ST when the vertex has none, from `cur`), the position's fields
// taken as WriteRegister's XYZ cases take them: the fog's byte and the
// 24-bit depth for XYZF2 and XYZF3, the 32-bit depth and the fog kept from
// before for XYZ2 and XYZ3.
template <int kType, bool kHasSt>
[[gnu::always_inline]] inline void PackedVertex(Gs::Impl& s, uint64_t st, uint64_t rgbaq, uint8_t xyzReg,
                                                uint64_t xyz) {
  KickedVertex k;
  if constexpr (kHasSt) {
    s.regs[ST] = st;
    s.st = st;
    StoreAttributeWord(s.cur, 1, st);
    k.w[1] = st;
  } else {
    k.w[1] = LoadAttributeWord(s.cur, 1);
  }
  s.regs[RGBAQ] = rgbaq;
  s.rgbaq = rgbaq;
  StoreAttributeWord(s.cur, 0, rgbaq);
  k.w[0] = rgbaq;
  k.w[2] = LoadAttributeWord(s.cur, 2);
  const bool fogged = xyzReg == XYZF2 || xyzReg == XYZF3;
  s.regs[xyzReg] = xyz;
  k.f = fogged ? static_cast<uint8_t>(field::xyzf::F.Get(xyz)) : s.cur.f;
  s.cur.f = k.f;
  k.x = static_cast<int32_t>(field::xyz::X.Get(xyz));
  k.y = static_cast<int32_t>(field::xyz::Y.Get(xyz));
  k.z = static_cast<uint32_t>(xyz >> 32) & (fogged ? 0xFFFFFFu : 0xFFFFFFFFu);
  const bool draw = xyzReg == XYZF2 || xyzReg == XYZ2;
  if constexpr (kType < 0) {
    KickOnPrim(s, draw, k);
  } else {
    KickAs<kType>(s, draw, k);
  }
}

}  // namespace platform::gs
