// Flat and whole-page fills: a flat rectangle with nothing read back (a
// clear, a flat sprite) stored as one converted value, the pages it covers
// whole as runs of words. Built once for the baseline (their time is
// memory's; the page runs also for AVX2, by a target attribute), apart from
// the spans' builds for each instruction set (raster_pixels.cpp), which
// take FillRect for the depth-only fills and FlatFill for a span stored as
// one row of a fill.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "platform/gs/raster.h"

namespace platform::gs::raster {
namespace {

// One page's words set to `word`, or, under a partial mask, their bits in
// `mask` set from `set` and the others kept: the whole-page runs of a fill,
// built for the baseline and (taken where the chip draws with AVX2) for
// AVX2, whose 32-byte stores halve the loop's steps. A pointer and a
// size_t count: with a 32-bit index the compiler cannot rule out its
// wrapping and keeps the loop word by word.
void FillPageWords(uint32_t* page, uint32_t word) { std::fill_n(page, kPageWords, word); }
void MaskPageWords(uint32_t* page, uint32_t mask, uint32_t set) {
  for (std::size_t i = 0; i < kPageWords; ++i) page[i] = (page[i] & ~mask) | set;
}
#if defined(__x86_64__)
__attribute__((target("avx2"))) void FillPageWordsAvx2(uint32_t* page, uint32_t word) {
  std::fill_n(page, kPageWords, word);
}
__attribute__((target("avx2"))) void MaskPageWordsAvx2(uint32_t* page, uint32_t mask, uint32_t set) {
  for (std::size_t i = 0; i < kPageWords; ++i) page[i] = (page[i] & ~mask) | set;
}
#else
void FillPageWordsAvx2(uint32_t* page, uint32_t word) { FillPageWords(page, word); }
void MaskPageWordsAvx2(uint32_t* page, uint32_t mask, uint32_t set) { MaskPageWords(page, mask, set); }
#endif

}  // namespace

// Fills pixels [x0, x1] x [y0, y1] of one buffer with one value under a
// write mask (within the unit). Pages the rectangle covers whole are filled
// as runs of words, since a page's offset table is a permutation of the
// page's units and the mask covers the whole unit; everything else goes
// pixel by pixel through the row addresses. False when a pixel lies past
// the end of memory (it is dropped). `wide`: the page runs in AVX2.
bool FillRect(uint32_t* mem, const PsmInfo& f, uint32_t bp, uint32_t bw, int32_t x0, int32_t x1, int32_t y0,
              int32_t y1, uint32_t value, uint32_t mask, bool pages, bool wide) {
  bool ok = true;
  const uint32_t limit = UnitsInMemory(f);
  const auto pw = static_cast<int32_t>(f.pageWidth), ph = static_cast<int32_t>(f.pageHeight);
  const bool wholeUnit = (f.unitBits == 32 && mask == 0xFFFFFFFFu) || (f.unitBits == 16 && (mask & 0xFFFF) == 0xFFFF);
  // Whole pages: columns [fx0, fx1] and rows [fy0, fy1], page aligned.
  const int32_t fx0 = (x0 + pw - 1) & ~(pw - 1), fx1 = ((x1 + 1) & ~(pw - 1)) - 1;
  const int32_t fy0 = (y0 + ph - 1) & ~(ph - 1), fy1 = ((y1 + 1) & ~(ph - 1)) - 1;
  const uint32_t perRow = (f.pageWidth == 128) ? (bw >> 1) : bw;
  const uint32_t base = (bp & 0x3FFF) * kBlockWords;
  // A 32-bit unit under a partial mask (a 24-bit depth buffer) is written
  // word by word under the mask, still in whole-page runs.
  const bool maskedWords = f.unitBits == 32 && !wholeUnit;
  pages = pages && (wholeUnit || maskedWords) && f.unitBits >= 16 && fx0 <= fx1 && fy0 <= fy1 && y1 < 2048 &&
          base + ((static_cast<uint32_t>(fy1) >> f.pageHeightShift) * perRow +
                  (static_cast<uint32_t>(fx1) >> f.pageWidthShift) + 1) * kPageWords <= kMemoryWords;
  const uint32_t word = f.unitBits == 32 ? value : (value & 0xFFFF) * 0x10001u;
  auto pixels = [&](const Row& row, int32_t from, int32_t to) {
    if (f.unitBits == 32 && mask == 0xFFFFFFFFu) {
      for (int32_t x = from; x <= to; ++x) {
        uint32_t a = row.At(static_cast<uint32_t>(x));
        if (a < limit) mem[a] = value;
        else ok = false;
      }
      return;
    }
    for (int32_t x = from; x <= to; ++x) {
      uint32_t a = row.At(static_cast<uint32_t>(x));
      if (a < limit) WriteUnit(mem, f.unitBits, a, value, mask);
      else ok = false;
    }
  };
  // A row inside the whole pages with no pixel either side of them (a
  // clear of a screen whole pages wide) needs no row addresses.
  const bool sides = x0 < fx0 || x1 > fx1;
  for (int32_t y = y0; y <= y1; ++y) {
    if (!pages || y < fy0 || y > fy1) {
      pixels(MakeRow(f, bp, bw, static_cast<uint32_t>(y)), x0, x1);
      continue;
    }
    if (sides) {
      const Row row = MakeRow(f, bp, bw, static_cast<uint32_t>(y));
      pixels(row, x0, fx0 - 1);
      pixels(row, fx1 + 1, x1);
    }
    if (((y - fy0) & (ph - 1)) == 0) {
      const uint32_t pageRow = (static_cast<uint32_t>(y) >> f.pageHeightShift) * perRow;
      for (int32_t px = fx0; px <= fx1; px += pw) {
        uint32_t at = base + (pageRow + (static_cast<uint32_t>(px) >> f.pageWidthShift)) * kPageWords;
        if (maskedWords)
          (wide ? MaskPageWordsAvx2 : MaskPageWords)(mem + at, mask, value & mask);
        else
          (wide ? FillPageWordsAvx2 : FillPageWords)(mem + at, word);
      }
    }
  }
  return ok;
}

// Whether a span draws one colour with nothing read back (clears, flat
// sprites): then it is converted once and stored.
bool FlatFillable(const Span& sp) {
  const Setup& st = *sp.st;
  return st.fillApart && !(sp.gouraud || st.tme || st.fge || st.ate || st.date || st.ztest || st.abe ||
                            st.fbmsk != 0 || (st.zwrite && !sp.flatZ));
}

// Fast path for a flat rectangle: the depth buffer (when written) and then
// the frame, each by FillRect. The pixel pipeline writes depth and colour
// pixel by pixel, so this is the same only while the two buffers share no
// memory (FlatFillable asks for that).
bool FlatFill(const Span& sp, int32_t x0, int32_t x1, int32_t y0, int32_t y1, bool pages) {
  const Setup& st = *sp.st;
  uint32_t* mem = sp.gs->mem.get();
  const PsmInfo& fp = *st.fpsm;
  uint32_t a = static_cast<uint32_t>(sp.flat.a) | (st.fba ? 0x80u : 0u);
  uint32_t r = static_cast<uint32_t>(sp.flat.r), g = static_cast<uint32_t>(sp.flat.g);
  uint32_t b = static_cast<uint32_t>(sp.flat.b);
  uint32_t out = st.fbits == 16 ? (r >> 3) | ((g >> 3) << 5) | ((b >> 3) << 10) | ((a & 0x80) << 8)
                                : r | (g << 8) | (b << 16) | (a << 24);
  uint32_t wmask = st.fbits == 24 ? 0x00FFFFFFu : fp.mask;
  bool ok = true;
  if (st.zwrite) {
    uint32_t z = std::min(sp.flat.z, st.zmax);
    ok = FillRect(mem, *st.zpsm, st.zbp, st.fbw, x0, x1, y0, y1, z, st.zmax, pages, sp.gs->spansAvx2) && ok;
  }
  ok = FillRect(mem, fp, st.fbp, st.fbw, x0, x1, y0, y1, out, wmask, pages, sp.gs->spansAvx2) && ok;
  if (!ok) *sp.cut = true;
  return true;
}

}  // namespace platform::gs::raster
