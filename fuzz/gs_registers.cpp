// Feeds the graphics chip arbitrary register writes, image data and display
// reads: nothing may crash, read or write outside local memory, or hang.
//
// Input: records of one op byte and its operands.
//   0x00-0x7F  general-purpose register op, then 8 value bytes
//   0x80       n (1 byte), then n 64-bit words of image data
//   0x81       n (1 byte): read n words of a local-to-host transfer
//   0x82       register index (1 byte, into the privileged list), 8 value bytes
//   0x83       read the display picture (once per input)
//
// A transfer's rectangle (TRXREG) is cut to at most kMaxRectPixels pixels,
// its width kept and its height shortened: a local-to-local copy moves every
// pixel of it at once, and one of 4095 x 4095 pixels took longer than a
// thousand other inputs. Every width, every start and so every edge of
// local memory is still reached. The scissor (SCISSOR_1, SCISSOR_2) is cut
// the same way, for the same reason: a triangle fills all of it. A
// texture's sides (TEX0's TW and TH) of 128 to 1024 texels become 64: a
// textured triangle decoded the whole of a 1024 x 1024 texture into fresh
// memory. Sides past 1024, which the chip refuses, stay as written.
//
// An input draws at most about kMaxInputPixels pixels in all: once the
// chip's drawn pixels (Gs::SpanPixels, which counts them here: the chip
// draws on its one default thread) and the pixels of its local-to-local
// copies pass it, the rest of the input is not read. Each primitive is
// already cut to the scissor's kMaxRectPixels, but a grown input of a few
// thousand records draws one after another: such inputs cost a hundred
// times the median and set the target's rate. Every register, primitive
// and transfer is still reached, by an input that draws less before it.
// The display's read (DISPLAY1, DISPLAY2) is cut to kMaxRectPixels clocks
// the same way as a transfer (its width kept, its height shortened): at
// the fields' widest it is 4096 x 2048 pixels, a 32 MB picture.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/gs/gs.h"

using namespace platform::gs;

namespace {

constexpr uint64_t kMaxRectPixels = 1u << 13;
constexpr uint64_t kMaxInputPixels = 1u << 17;

uint64_t BoundedRect(uint64_t trxreg) {
  const uint64_t w = trxreg & 0xFFF, h = (trxreg >> 32) & 0xFFF;
  if (w * h <= kMaxRectPixels) return trxreg;
  const uint64_t cut = kMaxRectPixels / w > 0 ? kMaxRectPixels / w : 1;
  return (trxreg & ~(uint64_t{0xFFF} << 32)) | cut << 32;
}

// The scissor's rows end early enough to hold at most kMaxRectPixels
// pixels; its columns and its first row stay as written.
uint64_t BoundedScissor(uint64_t scissor) {
  const uint64_t x0 = scissor & 0x7FF, x1 = (scissor >> 16) & 0x7FF;
  const uint64_t y0 = (scissor >> 32) & 0x7FF, y1 = (scissor >> 48) & 0x7FF;
  if (x1 < x0 || y1 < y0) return scissor;
  const uint64_t w = x1 - x0 + 1, h = y1 - y0 + 1;
  if (w * h <= kMaxRectPixels) return scissor;
  const uint64_t rows = kMaxRectPixels / w > 0 ? kMaxRectPixels / w : 1;
  return (scissor & ~(uint64_t{0x7FF} << 48)) | (y0 + rows - 1) << 48;
}

// TW (bits 26-29) and TH (bits 30-33), log2 of the texture's sides.
uint64_t BoundedTexture(uint64_t tex0) {
  for (const unsigned shift : {26u, 30u}) {
    const uint64_t side = (tex0 >> shift) & 15;
    if (side > 6 && side <= 10) tex0 = (tex0 & ~(uint64_t{15} << shift)) | uint64_t{6} << shift;
  }
  return tex0;
}

// DW (bits 32-43) and DH (bits 44-54): the display's clocks and rasters,
// less one. Its rows end early enough to hold at most kMaxRectPixels
// clocks; a picture pixel is one clock or more, so it holds no more.
uint64_t BoundedDisplay(uint64_t display) {
  const uint64_t w = ((display >> 32) & 0xFFF) + 1, h = ((display >> 44) & 0x7FF) + 1;
  if (w * h <= kMaxRectPixels) return display;
  const uint64_t rows = kMaxRectPixels / w > 0 ? kMaxRectPixels / w : 1;
  return (display & ~(uint64_t{0x7FF} << 44)) | (rows - 1) << 44;
}

uint64_t Bounded(uint8_t reg, uint64_t v) {
  if (reg == TRXREG) return BoundedRect(v);
  if (reg == TEX0_1 || reg == TEX0_2) return BoundedTexture(v);
  if (reg == SCISSOR_1 || reg == SCISSOR_2) return BoundedScissor(v);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static Gs gs;
  gs.Reset();
  static const uint32_t kPriv[] = {PMODE,    SMODE2,   DISPFB1, DISPLAY1, DISPFB2,
                                   DISPLAY2, BGCOLOR,  CSR,     IMR,      SIGLBLID};
  std::size_t i = 0;
  bool displayed = false;
  uint64_t copied = 0;  // pixels of local-to-local copies
  auto u64at = [&](std::size_t at) {
    uint64_t v = 0;
    std::memcpy(&v, data + at, 8);
    return v;
  };
  while (i < size && gs.SpanPixels() + copied <= kMaxInputPixels) {
    uint8_t op = data[i++];
    if (op < 0x80) {
      if (i + 8 > size) break;
      const uint64_t v = Bounded(op, u64at(i));
      if (op == TRXDIR && (v & 3) == 2) {
        const uint64_t rect = gs.ReadRegister(TRXREG);
        copied += (rect & 0xFFF) * ((rect >> 32) & 0xFFF);
      }
      gs.WriteRegister(op, v);
      i += 8;
    } else if (op == 0x80) {
      if (i >= size) break;
      std::size_t n = data[i++];
      std::vector<uint64_t> words;
      for (std::size_t k = 0; k < n && i + 8 <= size; ++k, i += 8) words.push_back(u64at(i));
      gs.WriteImageData(words.data(), words.size());
    } else if (op == 0x81) {
      if (i >= size) break;
      std::vector<uint64_t> out(data[i++]);
      gs.ReadImageData(out.data(), out.size());
    } else if (op == 0x82) {
      if (i + 9 > size) break;
      uint32_t reg = kPriv[data[i] % (sizeof kPriv / sizeof kPriv[0])];
      const uint64_t v = u64at(i + 1);
      gs.WritePrivileged(reg, reg == DISPLAY1 || reg == DISPLAY2 ? BoundedDisplay(v) : v);
      i += 9;
    } else if (op == 0x83 && !displayed) {
      displayed = true;
      Picture p = gs.Display();
      if (p.rgba.size() != static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4)
        __builtin_trap();
    }
  }
  return 0;
}
