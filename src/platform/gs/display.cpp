// Display output: the two read circuits and the merge circuit.
//
// One picture pixel is one frame-buffer pixel of the primary circuit
// (circuit 1 when enabled, else circuit 2). Its size is DW + 1 clocks over
// MAGH + 1 clocks per pixel across, and DH + 1 rasters over MAGV + 1 down;
// in interlaced FRAME mode (SMODE2 INT 1, FFMD 1) every buffer line is
// shown in both fields, so a line spans two rasters and the picture has
// half as many lines: a 640 x 224 buffer with DH 447 gives a 640 x 224
// picture. In FIELD mode the fields take alternate lines of the buffer,
// and the picture is the whole woven frame (640 x 448 from DH 447).
//
// The other circuit is placed by the difference of the DISPLAY positions,
// so two circuits one raster apart over the same buffer blend each line
// with the next (the flicker filter of the 448-line modes).
#include <algorithm>

#include "platform/gs/gsimpl.h"

namespace platform::gs {
namespace {

struct Circuit {
  bool enabled = false;
  const PsmInfo* psm = nullptr;
  uint32_t fbp = 0, fbw = 0, dbx = 0, dby = 0;
  int64_t dx = 0, dy = 0;     // position in clocks and rasters
  int64_t unitX = 1, unitY = 1;  // clocks per pixel, rasters per line
  int64_t width = 0, height = 0;  // pixels and lines
};

Circuit ReadCircuit(const Gs::Impl& s, int i, bool enabled) {
  Circuit c;
  c.enabled = enabled;
  uint64_t fb = s.dispfb[i], d = s.display[i];
  c.fbp = Bits(fb, 0, 9);
  c.fbw = Bits(fb, 9, 6);
  uint32_t psm = Bits(fb, 15, 5);
  if (psm == PSMCT32 || psm == PSMCT24 || psm == PSMCT16 || psm == PSMCT16S) c.psm = FindPsm(psm);
  c.dbx = Bits(fb, 32, 11);
  c.dby = Bits(fb, 43, 11);
  c.dx = Bits(d, 0, 12);
  c.dy = Bits(d, 12, 11);
  uint32_t magh = Bits(d, 23, 4), magv = Bits(d, 27, 2);
  uint32_t dw = Bits(d, 32, 12), dh = Bits(d, 44, 11);
  bool frameMode = Bits(s.smode2, 0, 1) && Bits(s.smode2, 1, 1);
  c.unitX = magh + 1;
  c.unitY = (magv + 1) * (frameMode ? 2 : 1);
  c.width = (dw + 1) / c.unitX;
  c.height = std::max<int64_t>((dh + 1) / c.unitY, 1);
  return c;
}

// Colour of a circuit at a raster position; false outside its area.
bool CircuitPixel(const uint32_t* mem, const Circuit& c, int64_t vx, int64_t vy, uint32_t* rgba) {
  if (!c.enabled || vx < c.dx || vy < c.dy) return false;
  int64_t bx = (vx - c.dx) / c.unitX, by = (vy - c.dy) / c.unitY;
  if (bx >= c.width || by >= c.height) return false;
  if (c.psm == nullptr) {
    *rgba = 0;
    return true;
  }
  uint32_t v = ReadPixel(mem, *c.psm, c.fbp * 32, c.fbw, c.dbx + static_cast<uint32_t>(bx),
                         c.dby + static_cast<uint32_t>(by));
  if (c.psm->unitBits == 16) {
    *rgba = ((v & 0x1F) << 3) | (((v >> 5) & 0x1F) << 11) | (((v >> 10) & 0x1F) << 19) |
            ((v & 0x8000) ? 0x80000000u : 0u);
  } else {
    *rgba = c.psm->hostBits == 24 ? (v & 0xFFFFFF) | 0x80000000u : v;
  }
  return true;
}

}  // namespace

Picture Gs::Display() const {
  const Impl& s = *m_impl;
  const uint32_t* mem = s.mem.get();
  bool en1 = Bits(s.pmode, 0, 1) != 0, en2 = Bits(s.pmode, 1, 1) != 0;
  bool mmod = Bits(s.pmode, 5, 1) != 0, slbg = Bits(s.pmode, 7, 1) != 0;
  uint32_t alp = Bits(s.pmode, 8, 8);
  Circuit c1 = ReadCircuit(s, 0, en1), c2 = ReadCircuit(s, 1, en2);
  const Circuit& primary = en1 ? c1 : c2;
  uint32_t bg = Bits(s.bgcolor, 0, 24);

  Picture pic;
  pic.width = static_cast<int>(primary.width);
  pic.height = static_cast<int>(primary.height);
  pic.rgba.resize(static_cast<std::size_t>(pic.width) * static_cast<std::size_t>(pic.height) * 4);
  std::size_t o = 0;
  for (int64_t y = 0; y < primary.height; ++y) {
    int64_t vy = primary.dy + y * primary.unitY;
    for (int64_t x = 0; x < primary.width; ++x) {
      int64_t vx = primary.dx + x * primary.unitX;
      uint32_t lower = bg, p2 = 0, p1 = 0;
      if (!slbg && CircuitPixel(mem, c2, vx, vy, &p2)) lower = p2;
      uint32_t out = lower;
      if (CircuitPixel(mem, c1, vx, vy, &p1)) {
        // Circuit 1 over the lower layer, by ALP or by its own alpha (128
        // is opaque there, as in the frame buffer).
        uint32_t a = mmod ? alp : std::min<uint32_t>((p1 >> 24) * 2, 255);
        out = 0;
        for (unsigned sh = 0; sh < 24; sh += 8) {
          uint32_t ch = (((p1 >> sh) & 0xFF) * a + ((lower >> sh) & 0xFF) * (255 - a) + 127) / 255;
          out |= ch << sh;
        }
      }
      pic.rgba[o++] = static_cast<uint8_t>(out);
      pic.rgba[o++] = static_cast<uint8_t>(out >> 8);
      pic.rgba[o++] = static_cast<uint8_t>(out >> 16);
      pic.rgba[o++] = 255;
    }
  }
  return pic;
}

}  // namespace platform::gs
