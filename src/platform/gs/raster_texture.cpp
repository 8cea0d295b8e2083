// Texture levels decoded to RGBA after CLUT and TEXA, cached while none of
// their blocks is written, and texels by the wrap modes.
#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gs/blockrow.h"
#include "platform/gs/raster.h"

namespace platform::gs::raster {
namespace {

int32_t WrapCoord(int32_t c, int32_t size, int mode, int32_t mn, int32_t mx) {
  switch (mode) {
    case 0: return c & (size - 1);
    case 1: return std::clamp(c, 0, size - 1);
    case 2: return std::clamp(c, std::min(mn, mx), mx);
    default: return ((c & mn) | mx) & 0x3FF;
  }
}

// A texel straight from local memory, as RGBA.
uint32_t RawTexel(const uint32_t* mem, const TexState& t, const TexLevel& lv, uint32_t u, uint32_t v) {
  uint32_t raw = ReadPixel(mem, *t.f, lv.tbp, lv.tbw, u, v);
  if (t.indexed) return t.palette[raw & 255];
  switch (t.f->hostBits) {
    case 32: return raw;
    case 24: return Expand24(raw, t.ta0, t.aem);
    default: return Expand16(raw, t.ta0, t.ta1, t.aem);
  }
}

// How a raw value becomes RGBA.
enum class Kind { kIndexed, k32, k24, k16 };

// The conversion's inputs, copied out of the state once a decode: the
// pictures' stores could otherwise alias them, and they would be loaded
// again for every texel.
struct Converter {
  const uint32_t* palette;
  uint32_t ta0, ta1;
  bool aem;
  explicit Converter(const TexState& t) : palette(t.palette), ta0(t.ta0), ta1(t.ta1), aem(t.aem) {}
};

template <Kind kKind>
uint32_t Convert(const Converter& c, uint32_t raw) {
  if constexpr (kKind == Kind::kIndexed) return c.palette[raw & 255];
  if constexpr (kKind == Kind::k32) return raw;
  if constexpr (kKind == Kind::k24) return Expand24(raw, c.ta0, c.aem);
  return Expand16(raw, c.ta0, c.ta1, c.aem);
}

#if defined(__SSE2__)
// Whether a block row of this storage unit and conversion is decoded in
// vector lanes (DecodeBlockRowInLanes) rather than texel by texel. Indexed
// textures look each texel up in the palette, which lanes do not speed up.
template <uint32_t kUnitBits, Kind kKind>
constexpr bool kBlockRowInLanes = kKind != Kind::kIndexed && (kUnitBits == 32 || kUnitBits == 16);

// One block row of 32- or 16-bit units in lanes: its words are four pairs
// (BlockRow's kColumnRowWords with no swap for these units), w the first.
// A 32-bit row is those eight words in order; a 16-bit row is their low
// halves (texels 0-7) then their high halves (texels 8-15). The value is
// taken out of the unit and converted as Convert does, lane for lane.
template <uint32_t kUnitBits, Kind kKind>
inline void DecodeBlockRowInLanes(const uint32_t* w, const Converter& c, uint32_t shift, uint32_t mask,
                                  uint32_t* out) {
  const __m128i lo = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w)),
                                        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(w + 4)));
  const __m128i hi = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(w + 8)),
                                        _mm_loadl_epi64(reinterpret_cast<const __m128i*>(w + 12)));
  const __m128i count = _mm_cvtsi32_si128(static_cast<int>(shift));
  const __m128i valueMask = _mm_set1_epi32(static_cast<int>(mask));
  const __m128i ta0 = _mm_set1_epi32(static_cast<int>(c.ta0 << 24));
  const __m128i aem = _mm_set1_epi32(c.aem ? -1 : 0);
  const auto convert = [&](__m128i unit) {
    const __m128i v = _mm_and_si128(_mm_srl_epi32(unit, count), valueMask);
    if constexpr (kKind == Kind::k32) {
      return v;
    } else if constexpr (kKind == Kind::k24) {
      const __m128i rgb = _mm_and_si128(v, _mm_set1_epi32(0xFFFFFF));
      const __m128i none = _mm_and_si128(_mm_cmpeq_epi32(rgb, _mm_setzero_si128()), aem);
      return _mm_or_si128(rgb, _mm_andnot_si128(none, ta0));
    } else {
      const __m128i r = _mm_slli_epi32(_mm_and_si128(v, _mm_set1_epi32(0x1F)), 3);
      const __m128i g = _mm_slli_epi32(_mm_and_si128(v, _mm_set1_epi32(0x3E0)), 6);
      const __m128i b = _mm_slli_epi32(_mm_and_si128(v, _mm_set1_epi32(0x7C00)), 9);
      const __m128i high = _mm_srai_epi32(_mm_slli_epi32(v, 16), 31);  // bit 15 in every bit
      const __m128i ta1 = _mm_set1_epi32(static_cast<int>(c.ta1 << 24));
      __m128i a = _mm_or_si128(_mm_and_si128(high, ta1), _mm_andnot_si128(high, ta0));
      const __m128i low16 = _mm_and_si128(v, _mm_set1_epi32(0xFFFF));
      a = _mm_andnot_si128(_mm_and_si128(_mm_cmpeq_epi32(low16, _mm_setzero_si128()), aem), a);
      return _mm_or_si128(_mm_or_si128(r, g), _mm_or_si128(b, a));
    }
  };
  auto* o = reinterpret_cast<__m128i*>(out);
  if constexpr (kUnitBits == 32) {
    _mm_storeu_si128(o, convert(lo));
    _mm_storeu_si128(o + 1, convert(hi));
  } else {
    const __m128i low16 = _mm_set1_epi32(0xFFFF);
    _mm_storeu_si128(o, convert(_mm_and_si128(lo, low16)));
    _mm_storeu_si128(o + 1, convert(_mm_and_si128(hi, low16)));
    _mm_storeu_si128(o + 2, convert(_mm_srli_epi32(lo, 16)));
    _mm_storeu_si128(o + 3, convert(_mm_srli_epi32(hi, 16)));
  }
}

// One block row of indexed texels: their indices taken out of the row's
// eight words (four pairs, as for DecodeBlockRowInLanes; for 8- and 4-bit
// units the pairs come in the order the row's swap gives) in lanes, group
// by group, and each looked up in the palette. Worked out a texel at a
// time, each index was a load and two shifts by amounts held in registers.
template <uint32_t kUnitBits>
inline void DecodeIndexedBlockRow(const uint32_t* w, const BlockRow<kUnitBits>& layout, const uint32_t* palette,
                                  uint32_t shift, uint32_t mask, uint32_t* out) {
  using Block = BlockRow<kUnitBits>;
  constexpr uint32_t kUnitMask = kUnitBits == 32 ? 0xFFFFFFFFu : (1u << kUnitBits) - 1;
  const auto pair = [&](uint32_t j) {  // the words of pixels j and j + 1
    return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(w + (kColumnRowWords[j] ^ layout.swap)));
  };
  const __m128i lo = _mm_unpacklo_epi64(pair(0), pair(2));
  const __m128i hi = _mm_unpacklo_epi64(pair(4), pair(6));
  const __m128i indexMask = _mm_set1_epi32(static_cast<int>((kUnitMask >> shift) & mask & 255));
  alignas(16) uint32_t index[Block::kPixels];
  for (uint32_t g = 0; g < Block::kGroups; ++g) {
    const __m128i count = _mm_cvtsi32_si128(static_cast<int>(layout.Shift(g) + shift));
    _mm_store_si128(reinterpret_cast<__m128i*>(index + g * 8), _mm_and_si128(_mm_srl_epi32(lo, count), indexMask));
    _mm_store_si128(reinterpret_cast<__m128i*>(index + g * 8 + 4), _mm_and_si128(_mm_srl_epi32(hi, count), indexMask));
  }
  for (uint32_t k = 0; k < Block::kPixels; ++k) out[k] = palette[index[k]];
}
#endif

// The level's texels into o (w x h), specialised on the storage unit and
// the conversion: one of these runs for every texel of every texture
// written since it was last decoded (a frame read back as a texture is a
// million of them), so the per-texel choices are made once.
// The rows are walked a band of block rows at a time (the rows one block
// holds: 8, or 16 for 8- and 4-bit units), and each band block by block:
// a block's rows all lie in its four cache lines, so each line is read
// once, while it is in the cache, and a block's address (BlockRow: one
// address a block row, the block's, from the page's table) is found once
// for all its rows. Walked a row at a time across the level instead, a
// line's two rows were read a whole row apart and every line's first read
// waited on memory. Texels outside whole blocks (rows narrower than a
// block, a start inside one) go texel by texel through the page's table,
// as ReadPixel addresses each texel.
template <uint32_t kUnitBits, Kind kKind>
void DecodeRowsAs(const uint32_t* mem, const TexState& t, const TexLevel& lv, int32_t y0, int32_t y1, int32_t x0,
                  int32_t x1, uint32_t* picture) {
  using Block = BlockRow<kUnitBits>;
  constexpr uint32_t kUnitMask = kUnitBits == 32 ? 0xFFFFFFFFu : (1u << kUnitBits) - 1;
  constexpr uint32_t kBlockHeight = kUnitBits >= 16 ? 8 : 16;
  const PsmInfo& f = *t.f;
  const uint32_t bw = lv.tbw & 63;
  const uint32_t unitMask = UnitsInMemory(f) - 1;
  const uint32_t shift = f.shift, mask = f.mask;
  const uint32_t width = static_cast<uint32_t>(lv.w);
  const auto end = static_cast<uint32_t>(x1) + 1;
  const Converter conv(t);
  // Each row of a block's layout.
  const auto layouts = [&]<uint32_t... kRow>(std::integer_sequence<uint32_t, kRow...>) {
    return std::array<Block, kBlockHeight>{Block(kRow)...};
  }(std::make_integer_sequence<uint32_t, kBlockHeight>{});
  for (int32_t band = y0; band <= y1;) {
    // The band's rows: those of the block row band's first row lies in
    // (a page is a whole number of block rows tall, so they share a page
    // row and its base).
    const auto first = static_cast<uint32_t>(band);
    const uint32_t rows = std::min(static_cast<uint32_t>(y1) - first, kBlockHeight - 1 - (first & (kBlockHeight - 1))) + 1;
    band += static_cast<int32_t>(rows);
    const Row row = MakeRow(f, lv.tbp, bw, first);
    const uint32_t inBlock = first & (kBlockHeight - 1);
    uint32_t* const o = picture + static_cast<std::size_t>(first) * width;
    const std::size_t tabRow = std::size_t{1} << f.pageWidthShift;
    for (uint32_t x = static_cast<uint32_t>(x0); x < end;) {
      const uint32_t xm = x & 2047;
      const uint32_t pageBase = row.base + (xm >> row.shift) * row.pageUnits;
      const uint32_t in = xm & row.wmask;
      const uint32_t n = std::min(end - x, row.wmask + 1 - in);
      const uint16_t* tab = row.tab + in;  // the band's first row's
      uint32_t i = 0;
      if (in % Block::kPixels == 0) {
        for (; i + Block::kPixels <= n; i += Block::kPixels) {
          // A block never straddles the end of memory: wrapping any of its
          // addresses wraps the block. Every row of the band finds it at
          // the same place.
          const uint32_t* b = mem + Block::BlockWord((pageBase + tab[i]) & unitMask, f.unitsPerWordShift);
          for (uint32_t r = 0; r < rows; ++r) {
            const Block& layout = layouts[inBlock + r];
            uint32_t* out = o + r * std::size_t{width} + x + i;
#if defined(__SSE2__)
            if constexpr (kBlockRowInLanes<kUnitBits, kKind>) {
              DecodeBlockRowInLanes<kUnitBits, kKind>(b + layout.firstWord, conv, shift, mask, out);
              continue;
            }
            if constexpr (kKind == Kind::kIndexed && kUnitBits != 16) {
              DecodeIndexedBlockRow<kUnitBits>(b + layout.firstWord, layout, conv.palette, shift, mask, out);
              continue;
            }
#endif
            for (uint32_t g = 0; g < Block::kGroups; ++g) {
              const uint32_t lane = layout.Shift(g);
              for (uint32_t j = 0; j < 8; ++j) {
                const uint32_t word = b[layout.Word(j)];
                const uint32_t unit = kUnitBits == 32 ? word : (word >> lane) & kUnitMask;
                out[g * 8 + j] = Convert<kKind>(conv, (unit >> shift) & mask);
              }
            }
          }
        }
      }
      for (uint32_t r = 0; r < rows; ++r) {
        const uint16_t* rowTab = tab + r * tabRow;
        uint32_t* out = o + r * std::size_t{width} + x;
        for (uint32_t k = i; k < n; ++k) {
          const uint32_t raw = (ReadUnit(mem, kUnitBits, (pageBase + rowTab[k]) & unitMask) >> shift) & mask;
          out[k] = Convert<kKind>(conv, raw);
        }
      }
      x += n;
    }
  }
}

template <uint32_t kUnitBits>
void DecodeRowsIn(const uint32_t* mem, const TexState& t, const TexLevel& lv, int32_t y0, int32_t y1, int32_t x0,
                  int32_t x1, uint32_t* o) {
  if (t.indexed) return DecodeRowsAs<kUnitBits, Kind::kIndexed>(mem, t, lv, y0, y1, x0, x1, o);
  switch (t.f->hostBits) {
    case 32: return DecodeRowsAs<kUnitBits, Kind::k32>(mem, t, lv, y0, y1, x0, x1, o);
    case 24: return DecodeRowsAs<kUnitBits, Kind::k24>(mem, t, lv, y0, y1, x0, x1, o);
    default: return DecodeRowsAs<kUnitBits, Kind::k16>(mem, t, lv, y0, y1, x0, x1, o);
  }
}

// Columns [x0, x1] of rows [y0, y1] of the level into its picture o
// (w x h). x0 is a multiple of 32, so a page row's blocks start whole.
void DecodeRows(const uint32_t* mem, const TexState& t, const TexLevel& lv, int32_t y0, int32_t y1, int32_t x0,
                int32_t x1, uint32_t* o) {
  if (y0 > y1 || x0 > x1) return;
  switch (t.f->unitBits) {
    case 32: return DecodeRowsIn<32>(mem, t, lv, y0, y1, x0, x1, o);
    case 16: return DecodeRowsIn<16>(mem, t, lv, y0, y1, x0, x1, o);
    case 8: return DecodeRowsIn<8>(mem, t, lv, y0, y1, x0, x1, o);
    default: return DecodeRowsIn<4>(mem, t, lv, y0, y1, x0, x1, o);
  }
}

}  // namespace

[[gnu::noinline]] uint32_t Texel(const uint32_t* mem, const TexState& t, const TexLevel& lv, int level,
                                 int32_t u, int32_t v) {
  u = WrapCoord(u, lv.w, t.wms, t.minu >> level, t.maxu >> level);
  v = WrapCoord(v, lv.h, t.wmt, t.minv >> level, t.maxv >> level);
  // Region modes may address texels outside the texture's own rectangle:
  // those come from memory.
  if (u < lv.w && v < lv.h && u >= 0 && v >= 0)
    return t.data[level][static_cast<uint32_t>(v) * static_cast<uint32_t>(lv.w) + static_cast<uint32_t>(u)];
  return RawTexel(mem, t, lv, static_cast<uint32_t>(u), static_cast<uint32_t>(v));
}

namespace {

// The texels of one axis (`size` of them, wrap mode `mode`) that the
// vertices' coordinates lo to hi (x.4) may sample: those coordinates
// widened by two each way for the bilinear taps and the interpolation's
// rounding; under CLAMP held at the ends, under REPEAT left to run past
// them (they wrap) while fewer than the axis's; otherwise all.
void SampledSpan(uint32_t lo, uint32_t hi, int32_t size, int mode, int32_t* from, int32_t* to) {
  const int64_t r0 = (int64_t{lo} >> 4) - 2, r1 = (int64_t{hi} >> 4) + 2;
  *from = 0;
  *to = size - 1;
  if (mode == 1) {
    *from = static_cast<int32_t>(std::clamp<int64_t>(r0, 0, size - 1));
    *to = static_cast<int32_t>(std::clamp<int64_t>(r1, 0, size - 1));
  } else if (mode == 0 && r1 - r0 + 1 < size) {
    *from = static_cast<int32_t>(r0);
    *to = static_cast<int32_t>(r1);
  }
}

// The 32-texel column groups of a level w wide that hold the columns
// [from, to] (under REPEAT the range may run past either end, and wraps).
uint32_t GroupsOf(int32_t from, int32_t to, int32_t w) {
  const uint32_t all = AllColumnsOf(w);
  if (int64_t{to} - from + 1 >= w) return all;
  const auto upTo = [](int32_t x) { return x >= 31 * 32 ? ~0u : (2u << (x >> 5)) - 1; };  // groups to x's
  const auto range = [&](int32_t a, int32_t b) { return upTo(b) & ~(upTo(a) >> 1); };
  const int32_t a = from & (w - 1), b = to & (w - 1);
  return a <= b ? range(a, b) : (range(a, w - 1) | range(0, b)) & all;
}

}  // namespace

void SampledArea(const Setup& st, const Vertex* v, int count, int32_t* rowFrom, int32_t* rowTo,
                 uint32_t* colGroups) {
  const TexState& t = st.tex;
  const int32_t w = t.lv[0].w, h = t.lv[0].h;
  *rowFrom = 0;
  *rowTo = h - 1;
  *colGroups = AllColumnsOf(w);
  if (!st.fst || count <= 0) return;
  uint32_t vlo = v[0].v, vhi = v[0].v, ulo = v[0].u, uhi = v[0].u;
  for (int i = 1; i < count; ++i) {
    vlo = std::min(vlo, v[i].v);
    vhi = std::max(vhi, v[i].v);
    ulo = std::min(ulo, v[i].u);
    uhi = std::max(uhi, v[i].u);
  }
  if (t.wmt <= 1) SampledSpan(vlo, vhi, h, t.wmt, rowFrom, rowTo);
  if (t.wms <= 1) {
    int32_t from = 0, to = w - 1;
    SampledSpan(ulo, uhi, w, t.wms, &from, &to);
    *colGroups = GroupsOf(from, to, w);
  }
}

namespace {

bool RowDone(const Decoded& d, int32_t row) { return (d.rowsDone[row >> 6] >> (row & 63) & 1) != 0; }

// The areas of one picture's decode gathered to run behind the queues
// (Gs::Impl::DecodeBehind) instead of on the game's thread.
struct Behind {
  struct Area {
    int32_t y0, y1, x0, x1;
  };
  std::vector<Area> areas;
};

// DecodeRows, a large area split by rows over the drawing threads when
// they are idle (a frame sampled as a texture is decoded after its whole
// queue is drawn, and would otherwise leave them waiting on the decode);
// or gathered into `behind`, when given.
void DecodeArea(Gs::Impl& s, const uint32_t* mem, const TexState& t, const TexLevel& lv, int32_t y0, int32_t y1,
                int32_t x0, int32_t x1, uint32_t* o, Behind* behind) {
  if (behind != nullptr) {
    if (y0 <= y1 && x0 <= x1) behind->areas.push_back({y0, y1, x0, x1});
    return;
  }
  constexpr int64_t kSplitFrom = 16384;  // texels; below it a hand-over costs more than it saves
  const int64_t rows = int64_t{y1} - y0 + 1;
  if (rows < 2 || x0 > x1 || rows * (x1 - x0 + 1) < kSplitFrom) return DecodeRows(mem, t, lv, y0, y1, x0, x1, o);
  s.SplitOverThreads([&](int part, int parts) {
    const auto from = static_cast<int32_t>(y0 + rows * part / parts);
    const auto to = static_cast<int32_t>(y0 + rows * (part + 1) / parts - 1);
    DecodeRows(mem, t, lv, from, to, x0, x1, o);
  });
}

// Calls run(first, last) for each run of rows d holds.
template <typename RunFn>
void ForEachRunDone(const TexLevel& lv, const Decoded& d, RunFn&& run) {
  for (int32_t y = 0; y < lv.h;) {
    if (!RowDone(d, y)) {
      ++y;
      continue;
    }
    int32_t end = y;
    while (end + 1 < lv.h && RowDone(d, end + 1)) ++end;
    run(y, end);
    y = end + 1;
  }
}

// Calls run(x0, x1) for each run of columns of the groups (a level w wide).
template <typename RunFn>
void ForEachColumnRun(uint32_t groups, int32_t w, RunFn&& run) {
  for (int32_t g = 0; g < 32 && g * 32 < w;) {
    if ((groups >> g & 1) == 0) {
      ++g;
      continue;
    }
    int32_t end = g;
    while (end + 1 < 32 && (groups >> (end + 1) & 1) != 0) ++end;
    run(g * 32, std::min(end * 32 + 31, w - 1));
    g = end + 1;
  }
}

// Decodes what d lacks of the rows [rowFrom, rowTo] (wrapped by the level's
// height), in runs that stop at the texture's last row, and of the column
// groups `cols`: every row d holds holds the same groups (d.colGroups), so
// groups it lacks are added to the rows it has first.
void AddRows(Gs::Impl& s, const TexState& t, const TexLevel& lv, Decoded& d, int32_t rowFrom, int32_t rowTo,
             uint32_t cols, Behind* behind) {
  const uint32_t* mem = s.mem.get();
  const uint32_t missing = cols & ~d.colGroups;
  if (d.colGroups != 0 && missing != 0) {
    ForEachRunDone(lv, d, [&](int32_t first, int32_t last) {
      ForEachColumnRun(missing, lv.w, [&](int32_t x0, int32_t x1) {
        DecodeArea(s, mem, t, lv, first, last, x0, x1, d.rgba.get(), behind);
      });
    });
  }
  d.colGroups |= cols;
  const int32_t hMask = lv.h - 1;
  for (int32_t y = rowFrom; y <= rowTo;) {
    const int32_t row = y & hMask;
    if (RowDone(d, row)) {
      ++y;
      continue;
    }
    int32_t end = row;
    while (y + (end - row) < rowTo && end < hMask && !RowDone(d, end + 1)) ++end;
    ForEachColumnRun(d.colGroups, lv.w,
                     [&](int32_t x0, int32_t x1) { DecodeArea(s, mem, t, lv, row, end, x0, x1, d.rgba.get(), behind); });
    for (int32_t r = row; r <= end; ++r) d.rowsDone[r >> 6] |= uint64_t{1} << (r & 63);
    y += end - row + 1;
  }
}

// True when d has every row of [first, last] (0 <= first <= last), a word
// of rowsDone at a time: every textured primitive asks.
bool RowsDone(const Decoded& d, int32_t first, int32_t last) {
  for (int32_t w = first >> 6; w <= last >> 6; ++w) {
    uint64_t need = ~uint64_t{0};
    if (w == first >> 6) need &= ~uint64_t{0} << (first & 63);
    if (w == last >> 6) need &= ~uint64_t{0} >> (63 - (last & 63));
    if ((d.rowsDone[w] & need) != need) return false;
  }
  return true;
}

// True when d has every row of [rowFrom, rowTo] (wrapped by the level's
// height: one run, or two either side of its last row) in the column
// groups `cols`.
bool HasArea(const TexLevel& lv, const Decoded& d, int32_t rowFrom, int32_t rowTo, uint32_t cols) {
  if ((cols & ~d.colGroups) != 0) return false;
  if (rowTo < rowFrom) return true;
  const int32_t hMask = lv.h - 1;
  if (int64_t{rowTo} - rowFrom + 1 >= lv.h) return RowsDone(d, 0, hMask);
  const int32_t first = rowFrom & hMask, last = rowTo & hMask;
  return first <= last ? RowsDone(d, first, last) : RowsDone(d, first, hMask) && RowsDone(d, 0, last);
}

// Queued primitives that may draw on the words of a level's rows [rowFrom,
// rowTo] (wrapped by its height: one run, or two either side of its last
// row), between the first and the last column of the groups `cols`, are
// drawn first; those that read them, or draw only elsewhere, wait.
void FlushDrawsOverArea(Gs::Impl& s, const PsmInfo& f, const TexLevel& lv, int32_t rowFrom, int32_t rowTo,
                        uint32_t cols) {
  if (cols == 0) return;
  const auto x = static_cast<uint32_t>(std::countr_zero(cols) * 32);
  const auto width = std::min(static_cast<uint32_t>(32 - std::countl_zero(cols)) * 32, static_cast<uint32_t>(lv.w)) - x;
  const int32_t hMask = lv.h - 1;
  const int32_t first = rowFrom & hMask, last = rowTo & hMask;
  if (rowTo - rowFrom + 1 >= lv.h) {
    s.FlushDrawsOver(Gs::QueueDraw::kTexture, false, f, lv.tbp, lv.tbw, x, 0, width, static_cast<uint32_t>(lv.h));
  } else if (first <= last) {
    s.FlushDrawsOver(Gs::QueueDraw::kTexture, false, f, lv.tbp, lv.tbw, x, static_cast<uint32_t>(first), width,
                     static_cast<uint32_t>(last - first + 1));
  } else {
    s.FlushDrawsOver(Gs::QueueDraw::kTexture, false, f, lv.tbp, lv.tbw, x, 0, width, static_cast<uint32_t>(last + 1));
    s.FlushDrawsOver(Gs::QueueDraw::kTexture, false, f, lv.tbp, lv.tbw, x, static_cast<uint32_t>(first), width,
                     static_cast<uint32_t>(lv.h - first));
  }
}

// The texels FlushDrawsOverArea asks about for the same arguments.
uint64_t AreaAsked(const TexLevel& lv, int32_t rowFrom, int32_t rowTo, uint32_t cols) {
  if (cols == 0) return 0;
  const auto x = static_cast<uint32_t>(std::countr_zero(cols) * 32);
  const auto width = std::min(static_cast<uint32_t>(32 - std::countl_zero(cols)) * 32, static_cast<uint32_t>(lv.w)) - x;
  const int64_t rows = std::min<int64_t>(int64_t{rowTo} - rowFrom + 1, lv.h);
  return rows <= 0 ? 0 : uint64_t{width} * static_cast<uint64_t>(rows);
}

}  // namespace

namespace {

// Levels of at most this many blocks keep their words (Decoded::words).
constexpr uint32_t kWordsKeptUpTo = 64;

// A decode asking about more texels than this (FlushDrawsOverArea) would
// wait for the whole queue; it goes behind the queue instead when it can.
constexpr uint64_t kBehindFrom = 64 * 64;

// Whether a decode of d (its footprint known) asking about `asked` texels
// goes behind the queues (DecodeBehind): large, and a level too large to
// keep its words (KeepWords would read memory the queues still draw on).
bool GoesBehind(const Gs::Impl& s, const Decoded& d, uint64_t asked) {
  if (asked <= kBehindFrom || !s.CanDecodeBehind()) return false;
  uint32_t blocks = 0;
  for (const Decoded::PageBlocks& pb : d.footprint) blocks += static_cast<uint32_t>(std::popcount(pb.blocks));
  return blocks > kWordsKeptUpTo;
}

// Hands the gathered areas to the drawing threads, band by band where
// the queues let (Gs::Impl::DecodeBehind); d stays kept while they run.
void SendBehind(Gs::Impl& s, const TexState& t, const TexLevel& lv, Decoded& d, Behind& behind) {
  if (behind.areas.empty()) return;
  std::vector<Gs::Impl::Rect> read;
  for (const Behind::Area& a : behind.areas)
    read.push_back({static_cast<uint32_t>(a.x0), static_cast<uint32_t>(a.y0), static_cast<uint32_t>(a.x1 - a.x0 + 1),
                    static_cast<uint32_t>(a.y1 - a.y0 + 1)});
  const uint32_t* mem = s.mem.get();
  uint32_t* out = d.rgba.get();
  // The set-up's state changes with the next primitive: the decode keeps
  // its own copy (the palette included).
  auto decode = [mem, out, tex = t, level = lv](const Gs::Impl::Rect& r) {
    DecodeRows(mem, tex, level, static_cast<int32_t>(r.y), static_cast<int32_t>(r.y + r.h - 1),
               static_cast<int32_t>(r.x), static_cast<int32_t>(r.x + r.w - 1), out);
  };
  const uint64_t serial = s.DecodeBehind(std::move(decode), out, *t.f, lv.tbp, lv.tbw, read);
  d.queuedIn = std::max(d.queuedIn, serial);
}

// Whether a decode asking about `asked` texels, too few to go behind the
// queues, may be done by the thread of the band that writes its blocks
// (DecodeInBand): mostly a texel of the frame being drawn.
bool MayGoInBand(const Gs::Impl& s, uint64_t asked) {
  return asked != 0 && asked <= kBehindFrom && s.CanDecodeBehind();
}

// Hands the gathered areas to the thread of the one band the queues write
// their blocks in, as a marker in that band's commands (d stays kept while
// it runs), and says so; where that
// cannot be, waits as a decode on the game's thread does (`wait`) and
// decodes them. A level decoded in a band keeps no words (KeepWords would
// read them now): it is decoded again once its blocks are written.
template <typename WaitFn>
bool SendInBand(Gs::Impl& s, const TexState& t, const TexLevel& lv, Decoded& d, Behind& behind, WaitFn&& wait) {
  if (behind.areas.empty()) return false;
  std::vector<Gs::Impl::Rect> read;
  for (const Behind::Area& a : behind.areas)
    read.push_back({static_cast<uint32_t>(a.x0), static_cast<uint32_t>(a.y0), static_cast<uint32_t>(a.x1 - a.x0 + 1),
                    static_cast<uint32_t>(a.y1 - a.y0 + 1)});
  const uint32_t* mem = s.mem.get();
  uint32_t* out = d.rgba.get();
  // As SendBehind: its own copy of the set-up's texture state.
  auto work = [mem, out, tex = t, level = lv, areas = behind.areas] {
    for (const Behind::Area& a : areas) DecodeRows(mem, tex, level, a.y0, a.y1, a.x0, a.x1, out);
  };
  const uint64_t serial = s.DecodeInBand(std::move(work), out, *t.f, lv.tbp, lv.tbw, read);
  if (serial != 0) {
    d.queuedIn = std::max(d.queuedIn, serial);
    d.words.clear();
    return true;
  }
  wait();
  for (const Behind::Area& a : behind.areas) DecodeArea(s, mem, t, lv, a.y0, a.y1, a.x0, a.x1, out, nullptr);
  return false;
}

// Calls fn(words of the block) for each block of d's footprint, in order,
// while it returns true; false when one returned false.
template <typename BlockFn>
bool EachFootprintBlock(const uint32_t* mem, const Decoded& d, BlockFn&& fn) {
  for (const Decoded::PageBlocks& pb : d.footprint)
    for (uint32_t m = pb.blocks; m != 0; m &= m - 1) {
      const uint32_t block = pb.page * kBlocksPerPage + static_cast<uint32_t>(std::countr_zero(m));
      if (!fn(mem + std::size_t{block} * kBlockWords)) return false;
    }
  return true;
}

// Keeps the words of a small level whose picture is now whole (queued
// primitives that may draw on them drawn first), or none.
void KeepWords(Gs::Impl& s, const PsmInfo& f, const TexLevel& lv, Decoded& d) {
  uint32_t blocks = 0;
  for (const Decoded::PageBlocks& pb : d.footprint) blocks += static_cast<uint32_t>(std::popcount(pb.blocks));
  if (blocks > kWordsKeptUpTo || !HasArea(lv, d, 0, lv.h - 1, AllColumnsOf(lv.w))) {
    d.words.clear();
    return;
  }
  FlushDrawsOverArea(s, f, lv, 0, lv.h - 1, AllColumnsOf(lv.w));
  d.words.resize(std::size_t{blocks} * kBlockWords);
  uint32_t* out = d.words.data();
  EachFootprintBlock(s.mem.get(), d, [&out](const uint32_t* block) {
    std::memcpy(out, block, kBlockWords * sizeof(uint32_t));
    out += kBlockWords;
    return true;
  });
}

// True when none of the blocks d was decoded from has been written since
// d.when, or, for a level that keeps its words, when they are those words
// still. A page written since (another texture uploaded beside it, the
// frame drawn in its other blocks) has its blocks looked at; when they are
// all older, or the words the same, d.when moves on to now, so that the
// next look stops at the pages again.
bool StillFresh(Gs::Impl& s, const PsmInfo& f, const TexLevel& lv, Decoded& d) {
  if (s.allWritten >= d.when) return false;
  bool pageWritten = false, blockWritten = false;
  for (const Decoded::PageBlocks& pb : d.footprint) {
    if (s.pageGen[pb.page] < d.when) continue;
    pageWritten = true;
    if (s.pageAllGen[pb.page] >= d.when) {
      blockWritten = true;
      break;
    }
    const uint64_t* gen = s.blockGen + static_cast<std::size_t>(pb.page) * kBlocksPerPage;
    for (uint32_t m = pb.blocks; m != 0 && !blockWritten; m &= m - 1) blockWritten = gen[std::countr_zero(m)] >= d.when;
    if (blockWritten) break;
  }
  if (blockWritten) {
    if (d.words.empty()) return false;
    // Its words compared would wait for the band that writes them; decoded
    // again, it goes to that band's thread instead.
    if (MayGoInBand(s, uint64_t(lv.w) * static_cast<uint64_t>(lv.h)) &&
        s.WrittenInOneBand(f, lv.tbp, lv.tbw, {0, 0, static_cast<uint32_t>(lv.w), static_cast<uint32_t>(lv.h)}))
      return false;
    FlushDrawsOverArea(s, f, lv, 0, lv.h - 1, AllColumnsOf(lv.w));
    const uint32_t* kept = d.words.data();
    const bool same = EachFootprintBlock(s.mem.get(), d, [&kept](const uint32_t* block) {
      const bool equal = std::memcmp(kept, block, kBlockWords * sizeof(uint32_t)) == 0;
      kept += kBlockWords;
      return equal;
    });
    if (!same) return false;
  }
  if (pageWritten) d.when = ++s.writeClock;
  return true;
}

// The blocks of a level, page by page, into out (rc.pageBlocks is left
// zero again).
void FootprintOf(RasterCache& rc, const PsmInfo& f, const TexLevel& lv, std::vector<Decoded::PageBlocks>& out) {
  out.clear();
  const bool inside = ForEachBlockOf(f, lv.tbp, lv.tbw, 0, 0, static_cast<uint32_t>(lv.w),
                                     static_cast<uint32_t>(lv.h), [&rc, &out](uint32_t b) {
                                       uint32_t& bits = rc.pageBlocks[b / kBlocksPerPage];
                                       if (bits == 0) out.push_back({b / kBlocksPerPage, 0});
                                       bits |= 1u << (b % kBlocksPerPage);
                                     });
  for (Decoded::PageBlocks& pb : out) {
    pb.blocks = rc.pageBlocks[pb.page];
    rc.pageBlocks[pb.page] = 0;
  }
  if (!inside) {  // a level is at most 1024 x 1024, so never; every block then
    out.clear();
    for (uint32_t p = 0; p < Gs::Impl::kPages; ++p) out.push_back({p, ~0u});
  }
}

}  // namespace

// Finds or makes the decoded picture of one texture level, with at least
// its rows [rowFrom, rowTo].
const uint32_t* DecodeLevel(Gs::Impl& s, RasterCache& rc, const TexState& t, int level, int32_t rowFrom,
                            int32_t rowTo, uint32_t colGroups) {
  const TexLevel& lv = t.lv[level];
  const uint32_t wanted = colGroups & AllColumnsOf(lv.w);
  const uint32_t entries = !t.indexed ? 0 : (t.psm == PSMT8 || t.psm == PSMT8H) ? 256 : 16;
  const uint64_t key[4] = {lv.tbp | uint64_t{lv.tbw} << 14 | uint64_t{t.psm} << 20,
                           uint64_t(lv.w) | uint64_t(lv.h) << 16,
                           uint64_t{t.ta0} | uint64_t{t.ta1} << 8 | uint64_t{t.aem} << 16, entries};
  const std::size_t paletteBytes = entries * sizeof(uint32_t);
  const PsmInfo& f = *t.f;
  ++rc.useClock;
  // Pictures that queued primitives sample (raster_batch.cpp) are kept
  // while they wait: the picture is decoded into another slot. Rows and
  // columns a fresh picture lacks are added to it even then: the queued
  // primitives read only texels it already had, which stay as they are.
  auto busy = [&](const Decoded& d) {
    return d.queuedIn == rc.batchSerial || (rc.drawingSerial != 0 && d.queuedIn >= rc.drawingSerial);
  };
  auto same = [&](const Decoded& d) {
    return d.when != 0 && std::memcmp(d.key, key, sizeof key) == 0 &&
           std::memcmp(d.palette, t.palette, paletteBytes) == 0;
  };
  // Set-ups other than the current one (rc.setup) have no serial to go by.
  const uint64_t serial = &t == &rc.setup.tex ? rc.setup.serial : 0;
  const auto remember = [&](const Decoded& d) {
    rc.lastSlot = static_cast<uint32_t>(&d - rc.decoded);
    rc.lastSlotSerial = serial;
    rc.lastSlotLevel = level;
  };
  auto use = [&](Decoded& d) {
    d.lastUse = rc.useClock;
    remember(d);
    if (!HasArea(lv, d, rowFrom, rowTo, wanted)) {
      // Columns added to the rows it holds wait as a decode of every row.
      const uint32_t missing = wanted & ~d.colGroups;
      Behind behind;
      const uint64_t asked = std::max(missing != 0 ? AreaAsked(lv, 0, lv.h - 1, missing) : 0,
                                      AreaAsked(lv, rowFrom, rowTo, wanted | d.colGroups));
      if (GoesBehind(s, d, asked)) {
        AddRows(s, t, lv, d, rowFrom, rowTo, wanted, &behind);
        SendBehind(s, t, lv, d, behind);
      } else if (MayGoInBand(s, asked)) {
        const uint32_t cols = wanted | d.colGroups;
        AddRows(s, t, lv, d, rowFrom, rowTo, wanted, &behind);
        if (SendInBand(s, t, lv, d, behind, [&] {
              if (missing != 0) FlushDrawsOverArea(s, f, lv, 0, lv.h - 1, missing);
              FlushDrawsOverArea(s, f, lv, rowFrom, rowTo, cols);
            }))
          return d.rgba.get();
      } else {
        if (missing != 0) FlushDrawsOverArea(s, f, lv, 0, lv.h - 1, missing);
        FlushDrawsOverArea(s, f, lv, rowFrom, rowTo, wanted | d.colGroups);
        AddRows(s, t, lv, d, rowFrom, rowTo, wanted, nullptr);
      }
      if (d.words.empty()) KeepWords(s, f, lv, d);
    }
    return d.rgba.get();
  };
  // The slot found last, before walking them all (and not looked at twice).
  Decoded& last = rc.decoded[rc.lastSlot];
  const bool lastSame =
      (serial != 0 && serial == rc.lastSlotSerial && level == rc.lastSlotLevel && last.when != 0) || same(last);
  if (lastSame && StillFresh(s, f, lv, last)) return use(last);
  Decoded* victim = nullptr;
  for (Decoded& d : rc.decoded) {
    if (&d == &last ? lastSame : same(d)) {
      if (&d != &last && StillFresh(s, f, lv, d)) return use(d);
      if (busy(d)) continue;
      victim = &d;  // written over since: decoded again in its place
      break;
    }
    if (!busy(d) && (victim == nullptr || d.lastUse < victim->lastUse)) victim = &d;
  }
  if (victim == nullptr) {  // every slot waited on: the queue is drawn
    s.FlushDraws(Gs::QueueDraw::kTextureSlots);
    victim = &rc.decoded[0];
    for (Decoded& d : rc.decoded)
      if (d.lastUse < victim->lastUse) victim = &d;
  }
  Decoded& d = *victim;
  FootprintOf(rc, f, lv, d.footprint);
  // Queued primitives that may draw on the texture's words are drawn first,
  // or the decode goes behind them.
  Behind behind;
  const uint64_t asked = AreaAsked(lv, rowFrom, rowTo, wanted);
  const bool goesBehind = GoesBehind(s, d, asked);
  const bool inBand = !goesBehind && MayGoInBand(s, asked);
  if (!goesBehind && !inBand) FlushDrawsOverArea(s, f, lv, rowFrom, rowTo, wanted);
  std::memcpy(d.key, key, sizeof key);
  std::memcpy(d.palette, t.palette, paletteBytes);
  d.when = ++s.writeClock;
  d.lastUse = rc.useClock;
  remember(d);
  // A picture much larger than this level (a frame's slot taken by a small
  // texture) is given back rather than kept resident.
  const std::size_t texels = static_cast<std::size_t>(lv.w) * static_cast<std::size_t>(lv.h);
  if (texels > d.capacity || texels * 4 < d.capacity) {
    d.rgba.reset(nullptr);
    d.rgba.reset(static_cast<uint32_t*>(std::calloc(texels, sizeof(uint32_t))));
    if (!d.rgba) throw std::bad_alloc();
    d.capacity = texels;
  }
  std::memset(d.rowsDone, 0, sizeof d.rowsDone);
  d.colGroups = 0;
  AddRows(s, t, lv, d, rowFrom, rowTo, wanted, goesBehind || inBand ? &behind : nullptr);
  if (goesBehind) SendBehind(s, t, lv, d, behind);
  if (inBand && SendInBand(s, t, lv, d, behind, [&] { FlushDrawsOverArea(s, f, lv, rowFrom, rowTo, wanted); }))
    return d.rgba.get();
  KeepWords(s, f, lv, d);
  return d.rgba.get();
}

const uint32_t* KeptLevel0(Gs::Impl& s, RasterCache& rc, const TexState& t, int32_t rowFrom, int32_t rowTo,
                           uint32_t colGroups) {
  if (&t != &rc.setup.tex || rc.setup.serial == 0 || rc.lastSlotSerial != rc.setup.serial || rc.lastSlotLevel != 0)
    return nullptr;
  Decoded& d = rc.decoded[rc.lastSlot];
  const TexLevel& lv = t.lv[0];
  if (d.when == 0 || s.allWritten >= d.when || !HasArea(lv, d, rowFrom, rowTo, colGroups & AllColumnsOf(lv.w)))
    return nullptr;
  // As DecodeLevel's use of the slot found last: its age for the slots'
  // reuse moves on the same.
  d.lastUse = ++rc.useClock;
  return d.rgba.get();
}

bool LastLevelApartFrom(const RasterCache& rc, const Setup& st) {
  uint64_t fFrom = 0, fTo = 0, zFrom = 0, zTo = 0;
  if (!BufferWords(*st.fpsm, st.fbp, st.fbw, st.scx1, st.scy1, &fFrom, &fTo)) return false;
  if (st.zwrite && st.zpsm != nullptr && !BufferWords(*st.zpsm, st.zbp, st.fbw, st.scx1, st.scy1, &zFrom, &zTo))
    return false;
  for (const Decoded::PageBlocks& pb : rc.decoded[rc.lastSlot].footprint) {
    const uint64_t from = uint64_t{pb.page} * kPageWords, to = from + kPageWords;
    if ((from < fTo && fFrom < to) || (from < zTo && zFrom < to)) return false;
  }
  return true;
}

}  // namespace platform::gs::raster
