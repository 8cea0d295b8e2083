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
//
// Speed: the readout runs once per presented picture, so it is written to
// run at memory speed. Which buffer column each picture column shows, and
// that column's page and in-page index, are worked out once per picture;
// each row adds only its own page row and in-page table. Where eight (or,
// in 16-bit units, sixteen) picture columns show one block column's
// pixels of a line in order, they are read as four pairs of words in
// lanes, not pixel by pixel. The merge is exact integer arithmetic (a
// division by 255 done as a multiply-free shift identity that holds over
// the whole range used), four pixels at a time with SSE2. The reference
// path (Gs::SetReferencePath) reads every pixel on its own, the definition
// the lanes are held to. The run's hash (a chain of multiplies bound by
// their latency, wordchain.h) is stepped over each group's words in the
// merge's own loop where the merge runs in AVX2, a few groups behind the
// merge, so the merge runs in its shadow; where circuit 2's line is the
// lower layer in lanes of eight (the flicker filter the game sets), that
// loop reads the line too, a group at a time, and the line's frame words
// arrive while the chain steps over the groups before. Elsewhere a row is
// read and merged in pieces.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/gs/gsimpl.h"
#include "platform/gs/wordchain.h"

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
  c.fbp = field::dispfb::FBP.Get(fb);
  c.fbw = field::dispfb::FBW.Get(fb);
  uint32_t psm = field::dispfb::PSM.Get(fb);
  if (psm == PSMCT32 || psm == PSMCT24 || psm == PSMCT16 || psm == PSMCT16S) c.psm = FindPsm(psm);
  c.dbx = field::dispfb::DBX.Get(fb);
  c.dby = field::dispfb::DBY.Get(fb);
  c.dx = field::display::DX.Get(d);
  c.dy = field::display::DY.Get(d);
  uint32_t magh = field::display::MAGH.Get(d), magv = field::display::MAGV.Get(d);
  uint32_t dw = field::display::DW.Get(d), dh = field::display::DH.Get(d);
  bool frameMode = field::smode2::INT.Get(s.smode2) && field::smode2::FFMD.Get(s.smode2);
  c.unitX = magh + 1;
  c.unitY = (magv + 1) * (frameMode ? 2 : 1);
  c.width = (dw + 1) / c.unitX;
  c.height = std::max<int64_t>((dh + 1) / c.unitY, 1);
  return c;
}

// The words of one block column's line in picture order: the pixels of a
// 32-bit line are pairs of words four apart (0 1, 4 5, 8 9, 12 13 from the
// first), and a 16-bit line keeps its first eight pixels in the low halves
// of the same words and the next eight in their high halves.
constexpr uint32_t kLaneWords[8] = {0, 1, 4, 5, 8, 9, 12, 13};

// The picture columns a lane group reads: eight 32-bit pixels or sixteen
// 16-bit ones (a word's two halves), 0 for a format read pixel by pixel.
uint32_t LaneGroupOf(const PsmInfo& f) { return f.unitBits == 32 ? 8 : (f.unitBits == 16 ? 16 : 0); }

// Whether every group of a format's page rows (starting at a multiple of
// the group size) lies in its words as kLaneWords says, inside one 16-word
// column and with the value in the unit whole (no shift, a full mask for
// 16-bit units). Checked once a format from its page table rather than
// assumed, so a format laid out otherwise is read pixel by pixel.
bool LanesFit(const PsmInfo& f) {
  static const std::array<bool, 64> kFit = [] {
    std::array<bool, 64> fit{};
    for (uint32_t psm = 0; psm < fit.size(); ++psm) {
      const PsmInfo* p = FindPsm(psm);
      if (p == nullptr) continue;
      const uint32_t g = LaneGroupOf(*p);
      if (g == 0 || p->pageWidth % g != 0 || p->shift != 0 || (p->unitBits == 16 && p->mask != 0xFFFFu)) continue;
      bool ok = true;
      for (uint32_t y = 0; y < p->pageHeight && ok; ++y) {
        const uint16_t* row = p->pageOffset + (y << p->pageWidthShift);
        for (uint32_t x = 0; x < p->pageWidth && ok; x += g) {
          const uint32_t first = row[x];
          if (p->unitBits == 32) {
            ok = first % 16 <= 2;
            for (uint32_t k = 0; k < 8; ++k) ok = ok && row[x + k] == first + kLaneWords[k];
          } else {
            ok = first % 2 == 0 && (first / 2) % 16 <= 2;
            for (uint32_t k = 0; k < 8; ++k)
              ok = ok && row[x + k] == first + 2 * kLaneWords[k] && row[x + 8 + k] == first + 2 * kLaneWords[k] + 1;
          }
        }
      }
      fit[psm] = ok;
    }
    return fit;
  }();
  return f.psm < kFit.size() && kFit[f.psm];
}

// Lanes of 32-bit pixels from the words of one group: a pair of words at
// each of the four offsets, four pixels to each half.
#if defined(__SSE2__)
inline void LaneWords(const uint32_t* w, __m128i* lo, __m128i* hi) {
  *lo = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w)),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(w + 4)));
  *hi = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w + 8)),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(w + 12)));
}

// Four 16-bit pixels (one to a 32-bit lane, upper bits clear) as
// 0xAABBGGRR: five bits a channel to the top of its byte, bit 15 to 0x80.
inline __m128i Expand16Lanes(__m128i v) {
  const __m128i r = _mm_slli_epi32(_mm_and_si128(v, _mm_set1_epi32(0x1F)), 3);
  const __m128i g = _mm_slli_epi32(_mm_and_si128(v, _mm_set1_epi32(0x3E0)), 6);
  const __m128i b = _mm_slli_epi32(_mm_and_si128(v, _mm_set1_epi32(0x7C00)), 9);
  const __m128i a = _mm_slli_epi32(_mm_and_si128(v, _mm_set1_epi32(0x8000)), 16);
  return _mm_or_si128(_mm_or_si128(r, g), _mm_or_si128(b, a));
}
#endif

// One circuit read along the primary circuit's raster positions. The unit
// address of a buffer pixel (x, y) splits into a row part (the page row and
// the in-page table row) and a column part (the page column and the index
// into that table row); the sum wraps exactly as the whole address does.
struct Reader {
  const Circuit* c = nullptr;
  std::vector<uint32_t> colPage;   // page column part of the address, in units
  std::vector<uint16_t> colIndex;  // index into the in-page table row
  std::vector<uint8_t> colIn;      // 1 where the column lies inside the circuit
  bool anyColumn = false;
  bool allColumns = false;         // every column lies inside
  // Per group of `group` columns from column 0: 1 where the group is read in
  // lanes (see LanesFit): all its columns inside, one page column, and
  // consecutive buffer columns from a multiple of the group size.
  uint32_t group = 0;
  std::vector<uint8_t> groupLanes;
  bool allLanes = false;  // every group is read in lanes

  void Columns(const Circuit& circuit, const Circuit& primary, bool lanes) {
    c = &circuit;
    const auto n = static_cast<std::size_t>(primary.width);
    colPage.assign(n, 0);
    colIndex.assign(n, 0);
    colIn.assign(n, 0);
    groupLanes.clear();
    if (!circuit.enabled) return;
    for (std::size_t x = 0; x < n; ++x) {
      int64_t vx = primary.dx + static_cast<int64_t>(x) * primary.unitX;
      if (vx < circuit.dx) continue;
      int64_t bx = (vx - circuit.dx) / circuit.unitX;
      if (bx >= circuit.width) continue;
      colIn[x] = 1;
      anyColumn = true;
      if (circuit.psm == nullptr) continue;
      const PsmInfo& f = *circuit.psm;
      uint32_t px = (circuit.dbx + static_cast<uint32_t>(bx)) & 2047;
      colPage[x] = ((px >> f.pageWidthShift) * kPageWords) << f.unitsPerWordShift;
      colIndex[x] = static_cast<uint16_t>(px & (f.pageWidth - 1u));
    }
    allColumns = std::all_of(colIn.begin(), colIn.end(), [](uint8_t in) { return in != 0; });
    if (!lanes || circuit.psm == nullptr || !LanesFit(*circuit.psm)) return;
    group = LaneGroupOf(*circuit.psm);
    groupLanes.assign(n / group, 0);
    for (std::size_t gi = 0; gi < groupLanes.size(); ++gi) {
      const std::size_t x0 = gi * group;
      bool ok = colIndex[x0] % group == 0;
      for (std::size_t k = 0; k < group && ok; ++k)
        ok = colIn[x0 + k] != 0 && colPage[x0 + k] == colPage[x0] && colIndex[x0 + k] == colIndex[x0] + k;
      groupLanes[gi] = ok ? 1 : 0;
    }
    allLanes = std::all_of(groupLanes.begin(), groupLanes.end(), [](uint8_t l) { return l != 0; });
  }

  // Reading a row: Line says which buffer line it shows, ReadLine reads
  // that line into `out` as 0xAABBGGRR (alpha 128 = opaque), setting `in`
  // where the circuit covers the pixel.
  // The buffer line (wrapped) picture row y shows; false when the row lies
  // outside the circuit.
  bool Line(const Circuit& primary, int64_t y, uint32_t* py) const {
    if (!c->enabled || !anyColumn) return false;
    int64_t vy = primary.dy + y * primary.unitY;
    if (vy < c->dy) return false;
    int64_t by = (vy - c->dy) / c->unitY;
    if (by >= c->height) return false;
    *py = (c->dby + static_cast<uint32_t>(by)) & 2047;
    return true;
  }

  // Whether this circuit reads the same pixels as `o` for the same buffer
  // line: the same buffer, format and columns. The 448-line flicker filter
  // sets both circuits so, one line apart: each line is then read once.
  bool ReadsAs(const Reader& o) const {
    return c->psm != nullptr && c->psm == o.c->psm && c->fbp == o.c->fbp && c->fbw == o.c->fbw &&
           colPage == o.colPage && colIndex == o.colIndex && colIn == o.colIn && groupLanes == o.groupLanes;
  }

  // The row part of buffer line py's unit addresses, and its in-page table
  // row.
  void LineStart(uint32_t py, uint32_t* rowBase, const uint16_t** tab) const {
    const PsmInfo& f = *c->psm;
    uint32_t bw = c->fbw & 63;
    uint32_t perRow = (f.pageWidth == 128) ? (bw >> 1) : bw;
    uint32_t base = ((c->fbp * 32) & 0x3FFF) * kBlockWords;
    *rowBase = (base + (py >> f.pageHeightShift) * perRow * kPageWords) << f.unitsPerWordShift;
    *tab = f.pageOffset + ((py & (f.pageHeight - 1u)) << f.pageWidthShift);
  }

  // Asks for buffer line py's words ahead of ReadLine. A line's words are
  // spread over its pages' blocks in an order the processor's own prefetch
  // does not follow, and the readout otherwise waits on each one; a cache
  // line holds eight 32-bit pixels of a line (or more of the smaller
  // units), so one column in every `step` is enough.
  void Prefetch(const uint32_t* mem, uint32_t py, std::size_t step) const {
    if (c->psm == nullptr) return;
    uint32_t rowBase = 0;
    const uint16_t* tab = nullptr;
    LineStart(py, &rowBase, &tab);
    const std::size_t n = colIn.size();
    for (std::size_t x = 0; x < n; x += step) PrefetchWord(mem + WordOf(rowBase, tab, x));
  }

  // The word holding column x's unit on the line whose row part LineStart
  // gave, wrapped at the end of memory.
  uint32_t WordOf(uint32_t rowBase, const uint16_t* tab, std::size_t x) const {
    return ((rowBase + colPage[x] + tab[colIndex[x]]) >> c->psm->unitsPerWordShift) & (kMemoryWords - 1);
  }

  // Whether lines are read in lane groups of eight 32-bit pixels: the
  // groups the merge's loop reads itself (FreshLine).
  bool LanesOfEight() const { return !groupLanes.empty() && group == 8; }
  // A 32-bit lane's value as read: its word under this mask, with this
  // alpha (a 24-bit format has no alpha of its own and shows opaque).
  uint32_t LaneMask() const { return c->psm->hostBits == 24 ? c->psm->mask & 0xFFFFFFu : c->psm->mask; }
  uint32_t LaneOpaque() const { return c->psm->hostBits == 24 ? 0x80000000u : 0u; }

  // g++ 12 at -O2 and above deletes a loop whose only work is
  // __builtin_prefetch (the readout's prefetch was never in the release
  // build): the instruction is written out so that the loop stays.
  static void PrefetchWord(const uint32_t* p) {
#if defined(__x86_64__)
    asm volatile("prefetcht0 %0" : : "m"(*p));
#else
    __builtin_prefetch(p);
#endif
  }

  // Pixels [x0, x1) of the line whose addresses LineStart gave, one at a
  // time: the definition the lanes are held to.
  void ReadPixels(const uint32_t* mem, uint32_t rowBase, const uint16_t* tab, std::size_t x0, std::size_t x1,
                  uint32_t* out) const {
    const PsmInfo& f = *c->psm;
    const uint32_t* page = colPage.data();
    const uint16_t* index = colIndex.data();
    if (f.unitBits == 16) {
      for (std::size_t x = x0; x < x1; ++x) {
        uint32_t a = (rowBase + page[x] + tab[index[x]]) & (kMemoryWords * 2 - 1);
        uint32_t v = ((mem[a >> 1] >> ((a & 1) * 16)) >> f.shift) & f.mask;
        out[x] = ((v & 0x1F) << 3) | (((v >> 5) & 0x1F) << 11) | (((v >> 10) & 0x1F) << 19) |
                 ((v & 0x8000) ? 0x80000000u : 0u);
      }
    } else if (f.hostBits == 24) {
      for (std::size_t x = x0; x < x1; ++x) {
        uint32_t v = mem[(rowBase + page[x] + tab[index[x]]) & (kMemoryWords - 1)];
        out[x] = (((v >> f.shift) & f.mask) & 0xFFFFFF) | 0x80000000u;
      }
    } else {
      for (std::size_t x = x0; x < x1; ++x)
        out[x] = (mem[(rowBase + page[x] + tab[index[x]]) & (kMemoryWords - 1)] >> f.shift) & f.mask;
    }
  }

  // Columns [x0, x1) of buffer line py into out[x0, x1). x0 is a multiple
  // of 16, so it starts a lane group; x1 is too, or the picture's width.
  void ReadLine(const uint32_t* mem, uint32_t py, std::size_t x0, std::size_t x1, uint32_t* out) const {
    if (c->psm == nullptr) {
      std::memset(out + x0, 0, (x1 - x0) * sizeof(uint32_t));
      return;
    }
    uint32_t rowBase = 0;
    const uint16_t* tab = nullptr;
    LineStart(py, &rowBase, &tab);
    ReadRow(mem, rowBase, tab, x0, x1, out);
  }

  // The same from the line's row part (LineStart); x0 starts a lane group.
  void ReadRow(const uint32_t* mem, uint32_t rowBase, const uint16_t* tab, std::size_t x0, std::size_t x1,
               uint32_t* out) const {
#if defined(__SSE2__)
    if (!groupLanes.empty()) {
      const PsmInfo& f = *c->psm;
      // A group's first word: its column lies whole inside memory (columns
      // are 16 words from a multiple of 16), so the other words need no wrap.
      const auto first = [&](std::size_t gx) { return mem + WordOf(rowBase, tab, gx); };
      const __m128i mask = _mm_set1_epi32(static_cast<int>(LaneMask()));
      const __m128i low16 = _mm_set1_epi32(0xFFFF);
      const __m128i opaque = _mm_set1_epi32(static_cast<int>(LaneOpaque()));
      const std::size_t g1 = std::min(x1 / group, groupLanes.size());
      for (std::size_t gi = x0 / group; gi < g1; ++gi) {
        const std::size_t gx = gi * group;
        if (groupLanes[gi] == 0) {
          ReadPixels(mem, rowBase, tab, gx, gx + group, out);
          continue;
        }
        __m128i lo, hi;
        LaneWords(first(gx), &lo, &hi);
        auto* o = reinterpret_cast<__m128i*>(out + gx);
        if (f.unitBits == 16) {
          _mm_storeu_si128(o, Expand16Lanes(_mm_and_si128(lo, low16)));
          _mm_storeu_si128(o + 1, Expand16Lanes(_mm_and_si128(hi, low16)));
          _mm_storeu_si128(o + 2, Expand16Lanes(_mm_srli_epi32(lo, 16)));
          _mm_storeu_si128(o + 3, Expand16Lanes(_mm_srli_epi32(hi, 16)));
        } else {
          _mm_storeu_si128(o, _mm_or_si128(_mm_and_si128(lo, mask), opaque));
          _mm_storeu_si128(o + 1, _mm_or_si128(_mm_and_si128(hi, mask), opaque));
        }
      }
      ReadPixels(mem, rowBase, tab, std::max(g1 * group, x0), x1, out);
      return;
    }
#endif
    ReadPixels(mem, rowBase, tab, x0, x1, out);
  }
};

// round(p a + l (255 - a)) / 255 per colour channel, v / 255 taken as
// (v + 1 + (v >> 8)) >> 8, exact for every v below 65535 - 255 (the largest
// here is 255 x 255 + 127).
inline uint32_t MergeScalar(uint32_t p1, uint32_t lower, uint32_t a) {
  uint32_t out = 0;
  for (unsigned sh = 0; sh < 24; sh += 8) {
    uint32_t v = ((p1 >> sh) & 0xFF) * a + ((lower >> sh) & 0xFF) * (255 - a) + 127;
    out |= ((v + 1 + (v >> 8)) >> 8) << sh;
  }
  return out;
}

// One row of the merge circuit: circuit 1 (where `in1`, or everywhere when
// `all1`) over `lower`, by ALP (mmod) or by circuit 1's own alpha (128 is
// opaque there, as in the frame buffer). Writes RGBA bytes with alpha 255.
void MergeRow(const uint32_t* p1, const uint8_t* in1, bool all1, const uint32_t* lower, std::size_t n, bool mmod,
              uint32_t alp, uint8_t* dst) {
  std::size_t x = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i k255 = _mm_set1_epi16(255), k127 = _mm_set1_epi16(127), k1 = _mm_set1_epi16(1);
  const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
  const __m128i alpImm = _mm_set1_epi16(static_cast<short>(alp));
  for (; x + 4 <= n; x += 4) {
    __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p1 + x));
    __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + x));
    // Alpha per pixel in every 16-bit lane of its pixel.
    __m128i aLo, aHi;
    if (mmod) {
      aLo = aHi = alpImm;
    } else {
      __m128i a32 = _mm_srli_epi32(p, 24);
      a32 = _mm_slli_epi32(a32, 1);
      // min(a * 2, 255): a * 2 is at most 510, within a 16-bit signed lane.
      a32 = _mm_packs_epi32(a32, a32);                  // 4 x 16 twice
      a32 = _mm_min_epi16(a32, k255);
      __m128i a4 = _mm_unpacklo_epi16(a32, a32);         // a0 a0 a1 a1 a2 a2 a3 a3
      aLo = _mm_unpacklo_epi32(a4, a4);                  // a0 x4, a1 x4
      aHi = _mm_unpackhi_epi32(a4, a4);                  // a2 x4, a3 x4
    }
    __m128i pLo = _mm_unpacklo_epi8(p, zero), pHi = _mm_unpackhi_epi8(p, zero);
    __m128i lLo = _mm_unpacklo_epi8(l, zero), lHi = _mm_unpackhi_epi8(l, zero);
    __m128i vLo = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(pLo, aLo),
                                              _mm_mullo_epi16(lLo, _mm_sub_epi16(k255, aLo))),
                                k127);
    __m128i vHi = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(pHi, aHi),
                                              _mm_mullo_epi16(lHi, _mm_sub_epi16(k255, aHi))),
                                k127);
    vLo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(vLo, k1), _mm_srli_epi16(vLo, 8)), 8);
    vHi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(vHi, k1), _mm_srli_epi16(vHi, 8)), 8);
    __m128i merged = _mm_packus_epi16(vLo, vHi);
    if (all1) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x * 4), _mm_or_si128(merged, opaque));
      continue;
    }
    // Pixels circuit 1 does not cover keep the lower layer.
    uint32_t m[4];
    for (int i = 0; i < 4; ++i) m[i] = in1[x + static_cast<std::size_t>(i)] ? 0xFFFFFFFFu : 0u;
    __m128i take = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m));
    __m128i out = _mm_or_si128(_mm_and_si128(take, merged), _mm_andnot_si128(take, l));
    out = _mm_or_si128(out, opaque);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x * 4), out);
  }
#endif
  for (; x < n; ++x) {
    uint32_t out = lower[x];
    if (all1 || in1[x]) {
      uint32_t a = mmod ? alp : std::min<uint32_t>((p1[x] >> 24) * 2, 255);
      out = MergeScalar(p1[x], lower[x], a);
    }
    out |= 0xFF000000u;
    std::memcpy(dst + x * 4, &out, 4);
  }
}

#if defined(__x86_64__)
// A line the merge's loop reads itself, a lane group of eight 32-bit
// pixels before it merges them, when the line is the lower layer
// (circuit 2's line, covering every column): the loads of the frame's
// words then wait in the processor's queues beside the hash's chain
// instead of in a pass of their own before it. The line two rows on is
// asked for a group at a time in the same loop, rather than in a burst
// that fills the processor's queue of misses.
struct FreshLine {
  const Reader* reader = nullptr;
  const uint32_t* mem = nullptr;
  uint32_t rowBase = 0;  // the line's row part (Reader::LineStart)
  const uint16_t* tab = nullptr;
  uint32_t* out = nullptr;  // the line as read, by picture column
  // The row part of the line asked for ahead; the line itself when none is
  // (asking for a line the loop reads anyway costs an instruction, not a
  // branch a group).
  uint32_t aheadBase = 0;
  const uint16_t* aheadTab = nullptr;
};

// Groups of eight pixels the chains run behind the merge in MergeRowAvx2:
// a group's readout and merge are issued that far ahead of the chain steps
// that wait for them, so the frame's loads have the chain's latency to
// arrive in rather than holding it up. Four measured best of 0, 2, 3, 4, 6
// and 8.
constexpr std::size_t kChainLag = 4;

// Lanes of eight 32-bit pixels from the words of one group (LaneWords in
// one register): each pair of words loaded alone, so no load reaches past
// the group's last word (the end of memory may follow it).
__attribute__((target("avx2"))) inline __m256i LaneWordsAvx2(const uint32_t* w) {
  const __m128i lo = _mm_castpd_si128(_mm_loadh_pd(
      _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w))), reinterpret_cast<const double*>(w + 4)));
  const __m128i hi = _mm_castpd_si128(_mm_loadh_pd(
      _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w + 8))), reinterpret_cast<const double*>(w + 12)));
  return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

// MergeRow eight pixels at a time in AVX2 (only where the processor has
// it): the same arithmetic, lane for lane; the in-lane unpacks and packs
// keep the pixels in order. The tail goes through MergeRow.
//
// With kFresh, `fresh` is the lower layer, read here (columns x0 on of its
// line; `lower` is its out + x0).
//
// With kChains word chains (the run's hash, carried forms in t), each
// group's four words step them kChainLag groups after it is stored: the
// chains are bound by their latency (20 cycles a group), and the readout
// and merge of the groups ahead run in their shadow. The words the loop
// leaves (the lag's and the tail's) step them at the end, in order. n is
// even then (whole words).
template <int kChains, bool kFresh>
__attribute__((target("avx2"))) void MergeRowAvx2(const uint32_t* p1, const uint8_t* in1, bool all1,
                                                  const uint32_t* lower, std::size_t n, bool mmod, uint32_t alp,
                                                  uint8_t* dst, uint64_t* t, const FreshLine* fresh = nullptr,
                                                  std::size_t x0 = 0) {
  uint64_t t0 = kChains > 0 ? t[0] : 0, t1 = kChains > 1 ? t[1] : 0;
  std::size_t x = 0;
  const __m256i zero = _mm256_setzero_si256();
  const __m256i k255 = _mm256_set1_epi16(255), k127 = _mm256_set1_epi16(127), k1 = _mm256_set1_epi16(1);
  const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const __m256i alpImm = _mm256_set1_epi16(static_cast<short>(alp));
  __m256i freshMask = zero, freshOpaque = zero;
  // The fresh line's tables and addresses in locals: the stores of the
  // picture's bytes may alias anything, so read through `fresh` they were
  // loaded again every group.
  const uint32_t* colPage = nullptr;
  const uint16_t* colIndex = nullptr;
  const uint8_t* groupLanes = nullptr;
  const uint32_t* mem = nullptr;
  const uint16_t *tab = nullptr, *aheadTab = nullptr;
  uint32_t rowBase = 0, aheadBase = 0;
  uint32_t* freshOut = nullptr;
  if constexpr (kFresh) {
    colPage = fresh->reader->colPage.data();
    colIndex = fresh->reader->colIndex.data();
    groupLanes = fresh->reader->groupLanes.data();
    mem = fresh->mem;
    tab = fresh->tab;
    aheadTab = fresh->aheadTab;
    rowBase = fresh->rowBase;
    aheadBase = fresh->aheadBase;
    freshOut = fresh->out;
    const Reader& r = *fresh->reader;
    freshMask = _mm256_set1_epi32(static_cast<int>(r.LaneMask()));
    freshOpaque = _mm256_set1_epi32(static_cast<int>(r.LaneOpaque()));
    // Groups read pixel by pixel are read before the loop: a call inside it
    // would keep the chain's value in memory across the call.
    if (!r.allLanes) {
      for (std::size_t g = 0; g + 8 <= n; g += 8)
        if (r.groupLanes[(x0 + g) / 8] == 0) r.ReadPixels(fresh->mem, fresh->rowBase, fresh->tab, x0 + g, x0 + g + 8, fresh->out);
    }
  }
  constexpr std::size_t kLagPixels = 8 * kChainLag;
  for (; x + 8 <= n; x += 8) {
    __m256i l;
    if constexpr (kFresh) {
      // The addresses are worked out here rather than in a pass before:
      // that pass cost more than the loop's spare issue slots do.
      const std::size_t gx = x0 + x;
      const uint32_t page = colPage[gx];
      const uint16_t index = colIndex[gx];
      // Lane groups of eight are 32-bit units: a unit is a word.
      Reader::PrefetchWord(mem + ((aheadBase + page + aheadTab[index]) & (kMemoryWords - 1)));
      uint32_t* out = freshOut + gx;
      if (groupLanes[gx / 8] != 0) {
        const uint32_t* w = mem + ((rowBase + page + tab[index]) & (kMemoryWords - 1));
        l = _mm256_or_si256(_mm256_and_si256(LaneWordsAvx2(w), freshMask), freshOpaque);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), l);
      } else {
        l = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out));
      }
    } else {
      l = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(lower + x));
    }
    // After the fresh group's store: circuit 1 may show the same line.
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p1 + x));
    __m256i aLo, aHi;
    if (mmod) {
      aLo = aHi = alpImm;
    } else {
      __m256i a32 = _mm256_slli_epi32(_mm256_srli_epi32(p, 24), 1);
      a32 = _mm256_min_epi16(_mm256_packs_epi32(a32, a32), k255);
      const __m256i a4 = _mm256_unpacklo_epi16(a32, a32);
      aLo = _mm256_unpacklo_epi32(a4, a4);
      aHi = _mm256_unpackhi_epi32(a4, a4);
    }
    const __m256i pLo = _mm256_unpacklo_epi8(p, zero), pHi = _mm256_unpackhi_epi8(p, zero);
    const __m256i lLo = _mm256_unpacklo_epi8(l, zero), lHi = _mm256_unpackhi_epi8(l, zero);
    __m256i vLo = _mm256_add_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(pLo, aLo), _mm256_mullo_epi16(lLo, _mm256_sub_epi16(k255, aLo))), k127);
    __m256i vHi = _mm256_add_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(pHi, aHi), _mm256_mullo_epi16(lHi, _mm256_sub_epi16(k255, aHi))), k127);
    vLo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(vLo, k1), _mm256_srli_epi16(vLo, 8)), 8);
    vHi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(vHi, k1), _mm256_srli_epi16(vHi, 8)), 8);
    __m256i out = _mm256_packus_epi16(vLo, vHi);
    if (!all1) {
      // Pixels circuit 1 does not cover keep the lower layer.
      const __m256i in = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in1 + x)));
      out = _mm256_blendv_epi8(l, out, _mm256_cmpgt_epi32(in, zero));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + x * 4), _mm256_or_si256(out, opaque));
    if (kChains > 0 && x >= kLagPixels) {
      const uint8_t* h = dst + (x - kLagPixels) * 4;
      for (std::size_t k = 0; k < 4; ++k) {
        const uint64_t w = wordchain::Word(h + 8 * k);
        t0 = wordchain::Step(t0, w);
        if constexpr (kChains > 1) t1 = wordchain::Step(t1, w);
      }
    }
  }
  const std::size_t hashed = x >= kLagPixels ? x - kLagPixels : 0;
  if (x < n) {
    if constexpr (kFresh) fresh->reader->ReadRow(fresh->mem, fresh->rowBase, fresh->tab, x0 + x, x0 + n, fresh->out);
    MergeRow(p1 + x, in1 + x, all1, lower + x, n - x, mmod, alp, dst + x * 4);
  }
  if constexpr (kChains > 0) t[0] = t0;
  if constexpr (kChains > 1) t[1] = t1;
  CarriedChains::Words<kChains>(t, dst + hashed * 4, (n - hashed) / 2);
}

// MergeRowAvx2 with as many chains as `carried` holds.
template <bool kFresh>
void MergeRowAvx2Of(CarriedChains& carried, const uint32_t* p1, const uint8_t* in1, bool all1, const uint32_t* lower,
                    std::size_t n, bool mmod, uint32_t alp, uint8_t* dst, const FreshLine* fresh = nullptr,
                    std::size_t x0 = 0) {
  if (carried.count == 2) {
    MergeRowAvx2<2, kFresh>(p1, in1, all1, lower, n, mmod, alp, dst, carried.t, fresh, x0);
  } else if (carried.count == 1) {
    MergeRowAvx2<1, kFresh>(p1, in1, all1, lower, n, mmod, alp, dst, carried.t, fresh, x0);
  } else {
    MergeRowAvx2<0, kFresh>(p1, in1, all1, lower, n, mmod, alp, dst, carried.t, fresh, x0);
  }
}
#endif

// Columns a piece of a row: a multiple of 16 (a lane group of 16-bit
// pixels, so pieces start on groups); small enough that the reader's work on
// a piece still waits in the processor's queues when the next piece's
// readout starts.
constexpr std::size_t kDisplayPiece = 64;
static_assert(kDisplayPiece % 16 == 0);

}  // namespace

void Gs::DisplaySize(int* width, int* height) const {
  const Impl& s = *m_impl;
  const bool en1 = field::pmode::EN1.Get(s.pmode) != 0, en2 = field::pmode::EN2.Get(s.pmode) != 0;
  const Circuit primary = en1 ? ReadCircuit(s, 0, en1) : ReadCircuit(s, 1, en2);
  *width = static_cast<int>(primary.width);
  *height = static_cast<int>(primary.height);
}

void Gs::DisplayRows(const std::function<void(int width, int height)>& begin,
                     const std::function<void(int y, const uint8_t* rgba)>& row,
                     const std::function<void(const uint8_t* rgba, std::size_t bytes)>& piece,
                     WordChains* chains) const {
  m_impl->FlushDraws(Gs::QueueDraw::kDisplay);
  const Impl& s = *m_impl;
  const uint32_t* mem = s.mem.get();
  bool en1 = field::pmode::EN1.Get(s.pmode) != 0, en2 = field::pmode::EN2.Get(s.pmode) != 0;
  bool mmod = field::pmode::MMOD.Get(s.pmode) != 0, slbg = field::pmode::SLBG.Get(s.pmode) != 0;
  uint32_t alp = field::pmode::ALP.Get(s.pmode);
  Circuit c1 = ReadCircuit(s, 0, en1), c2 = ReadCircuit(s, 1, en2);
  const Circuit& primary = en1 ? c1 : c2;
  uint32_t bg = field::bgcolor::RGB.Get(s.bgcolor);

  const int width = static_cast<int>(primary.width);
  const int height = static_cast<int>(primary.height);
  begin(width, height);
  const auto n = static_cast<std::size_t>(width);
  // The chains are stepped here when every row is whole words; their
  // owners' begin has set their values.
  const bool stepChains = chains != nullptr && chains->count > 0 && n != 0 && n % 2 == 0;
  if (chains != nullptr) chains->stepped = stepChains;
  if (n == 0) return;
  CarriedChains carried;
  if (stepChains) carried = CarriedChains::From(*chains);

  Reader r1, r2;
  const bool fast = !s.referencePath;
  r1.Columns(c1, primary, fast);
  r2.Columns(c2, primary, fast);
  std::vector<uint32_t> rows(3 * n), lower(n);
  std::vector<uint8_t> out(n * 4);
  // Which columns each circuit covers (the same for every line it shows).
  const uint8_t* in1 = r1.colIn.data();
  const uint8_t* in2 = r2.colIn.data();
  uint8_t* dst = out.data();
  // Circuit 2's line is kept for circuit 1 when both read the same pixels:
  // row1 may point at the line circuit 2 read for the row before.
  uint32_t* row1 = rows.data();
  uint32_t* row2 = row1 + n;
  uint32_t* kept = row2 + n;
  const bool share = !slbg && r1.c->enabled && r2.c->enabled && r1.ReadsAs(r2);
  bool haveKept = false;
  uint32_t keptLine = 0;
  // ALP 255 over the lower layer is circuit 1 itself, exactly.
  const bool opaque1 = mmod && alp == 255;
  // Columns a prefetch skips: a cache line is eight buffer columns of a
  // 32-bit line, and a picture column steps over primary.unitX / c.unitX
  // buffer columns (more picture columns a line when the circuit
  // magnifies).
  const auto stepOf = [&primary](const Circuit& c) {
    return static_cast<std::size_t>(std::max<int64_t>(8 * std::max<int64_t>(c.unitX, 1) / std::max<int64_t>(primary.unitX, 1), 1));
  };
  const std::size_t step1 = stepOf(c1), step2 = stepOf(c2);
  // The buffer lines of a block column come in pairs that share its cache
  // lines (0 and 1, 2 and 3, ...): a line whose pair was asked for already
  // is not asked for again.
  uint32_t asked1 = UINT32_MAX, asked2 = UINT32_MAX;
  for (int64_t y = 0; y < primary.height; ++y) {
    uint32_t line2 = 0, line1 = 0;
    const bool have2 = !slbg && r2.Line(primary, y, &line2);
    const bool have1 = r1.Line(primary, y, &line1);
    // The lower layer: circuit 2's line where it covers, else the
    // background; the line itself when it covers every column.
    const bool lowIsLine2 = have2 && fast && r2.allColumns;
#if defined(__x86_64__)
    // Circuit 2's line read group by group in the AVX2 merge's own loop.
    FreshLine fresh;
    bool ahead2 = false;
    const bool fused = lowIsLine2 && have1 && !opaque1 && s.spansAvx2 && r2.LanesOfEight();
    if (fused) {
      fresh.reader = &r2;
      fresh.mem = mem;
      fresh.out = row2;
      r2.LineStart(line2, &fresh.rowBase, &fresh.tab);
    }
#else
    const bool fused = false;
#endif
    // Two rows on: the next row's lines mostly share this row's cache lines
    // (a 32-bit block column holds two lines).
    if (y + 2 < primary.height) {
      uint32_t ahead = 0;
      if (!slbg && r2.Line(primary, y + 2, &ahead) && ahead >> 1 != asked2) {
#if defined(__x86_64__)
        if (fused) {
          ahead2 = true;
          r2.LineStart(ahead, &fresh.aheadBase, &fresh.aheadTab);
        } else
#endif
          r2.Prefetch(mem, ahead, step2);
        asked2 = ahead >> 1;
      }
      if (!share && r1.Line(primary, y + 2, &ahead) && ahead >> 1 != asked1) {
        r1.Prefetch(mem, ahead, step1);
        asked1 = ahead >> 1;
      }
    }
#if defined(__x86_64__)
    if (fused && !ahead2) {
      fresh.aheadBase = fresh.rowBase;
      fresh.aheadTab = fresh.tab;
    }
#endif
    // Circuit 1's line: read, or circuit 2's (this row's or the row
    // before's) when both read the same pixels.
    const uint32_t* p1 = row1;
    bool read1 = false;
    if (have1) {
      if (share && haveKept && keptLine == line1) {
        p1 = kept;
      } else if (share && have2 && line2 == line1) {
        p1 = row2;
      } else {
        read1 = true;
      }
    }
    const uint32_t* low = lowIsLine2 ? row2 : lower.data();
    if (!have2) std::fill(lower.begin(), lower.end(), bg);
    // The row is read, merged and handed on in pieces: a reader of pieces
    // (the run's hash, a chain of multiplies bound by their latency) works
    // on one while the processor reads out and merges the next.
    // A fused row without a reader of pieces is merged whole: the chains'
    // lag then drains once a row rather than once a piece.
    const std::size_t pieceCols = fused && !piece ? n : kDisplayPiece;
    for (std::size_t x0 = 0; x0 < n;) {
      const std::size_t x1 = std::min(n, x0 + pieceCols);
      const std::size_t m = x1 - x0;
      if (have2 && !fused) r2.ReadLine(mem, line2, x0, x1, row2);
      if (read1) r1.ReadLine(mem, line1, x0, x1, row1);
      if (have2 && !lowIsLine2)
        for (std::size_t x = x0; x < x1; ++x) lower[x] = in2[x] ? row2[x] : bg;
      uint8_t* d = dst + x0 * 4;
      // Whether the merge stepped the chains over this piece already.
      bool stepped = false;
      if (!have1) {
        for (std::size_t x = x0; x < x1; ++x) {
          uint32_t o = low[x] | 0xFF000000u;
          std::memcpy(dst + x * 4, &o, 4);
        }
      } else if (opaque1) {
        for (std::size_t x = x0; x < x1; ++x) {
          uint32_t o = (in1[x] ? p1[x] : low[x]) | 0xFF000000u;
          std::memcpy(dst + x * 4, &o, 4);
        }
      } else {
#if defined(__x86_64__)
        if (fast && s.spansAvx2) {
          if (fused) {
            MergeRowAvx2Of<true>(carried, p1 + x0, in1 + x0, r1.allColumns, low + x0, m, mmod, alp, d, &fresh, x0);
          } else {
            MergeRowAvx2Of<false>(carried, p1 + x0, in1 + x0, r1.allColumns, low + x0, m, mmod, alp, d);
          }
          stepped = true;
        } else
#endif
          MergeRow(p1 + x0, in1 + x0, fast && r1.allColumns, low + x0, m, mmod, alp, d);
      }
      if (!stepped) carried.Words(d, m / 2);
      if (piece) piece(d, m * 4);
      x0 = x1;
    }
    row(static_cast<int>(y), dst);
    if (share) {
      // This row's circuit-2 line becomes the kept one; the old kept
      // buffer takes the next line.
      haveKept = have2;
      keptLine = line2;
      std::swap(row2, kept);
    }
  }
  if (stepChains) carried.To(*chains);
}

Picture Gs::Display() const {
  Picture pic;
  DisplayRows(
      [&pic](int width, int height) {
        pic.width = width;
        pic.height = height;
        pic.rgba.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
      },
      [&pic](int y, const uint8_t* rgba) {
        const std::size_t bytes = static_cast<std::size_t>(pic.width) * 4;
        std::memcpy(pic.rgba.data() + static_cast<std::size_t>(y) * bytes, rgba, bytes);
      });
  return pic;
}

}  // namespace platform::gs
