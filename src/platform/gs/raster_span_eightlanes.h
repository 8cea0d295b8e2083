// The eight-pixel groups' lanes (AVX2 and AVX-512 builds only): the
// checks that a span's values fit 32-bit lanes, texel windows and taps in
// lanes (SampleEight), the groups' shading, fog and blend, the frame's and
// depth's pairs of words, and the lane masks the tests give (a mask
// register in the AVX-512 build). Separate: the building blocks of the
// groups' loops (raster_span_eights.h), kept apart from the loops
// themselves.
//
// A piece of the span builds: raster_pixels.cpp includes it inside its
// instruction set's namespace (sse2, avx2 or avx512) and an anonymous one,
// after the target pragma, so its code is compiled once for each
// instruction set and keeps internal linkage (the compiler still inlines
// across the pieces as it did in one file). Not a header to include
// anywhere else, hence no include guard and no includes of its own.

#if defined(ENGINE_SPANS_WIDE)
// Whether a 16.16 value stepped by d stays inside 32 bits over pixels
// [0, last]: then 32-bit lanes hold it exactly (their wrapping steps are
// exact modulo 2^32, and every value the span reaches fits).
inline bool SpanFits32(int64_t v, int64_t d, int64_t last) {
  constexpr int64_t kLo = INT32_MIN, kHi = INT32_MAX, kStep = int64_t{1} << 32;
  if (d <= -kStep || d >= kStep) return false;
  const int64_t end = v + d * last;
  return v >= kLo && v <= kHi && end >= kLo && end <= kHi;
}

// Eight 32-bit lanes' lowest value, in every lane.
[[gnu::always_inline]] inline __m256i LowestOfEight(__m256i v) {
  v = _mm256_min_epi32(v, _mm256_permute2x128_si256(v, v, 1));
  v = _mm256_min_epi32(v, _mm256_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
  return _mm256_min_epi32(v, _mm256_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
}

// Eight texel indices into a decoded level of `texels` texels as one
// window of eight texels from the lowest, `lo`: true when every index lies
// within `reach` of it (`rel` then holds each one's place in the window)
// and the window, and the one `below` texels on, stay inside the level. A
// magnified texture's eight neighbouring pixels take their taps from a few
// neighbouring texels, so two loads and lane permutes replace a gather.
[[gnu::always_inline]] inline bool TexelWindow(__m256i idx, int reach, int64_t below, int64_t texels, __m256i& rel,
                                               int32_t& lo) {
  const __m256i low = LowestOfEight(idx);
  rel = _mm256_sub_epi32(idx, low);
  lo = _mm256_cvtsi256_si32(low);
  const __m256i far = _mm256_cmpgt_epi32(rel, _mm256_set1_epi32(reach));
  return _mm256_testz_si256(far, far) != 0 && lo + below + 8 <= texels;
}

// A row's two taps of eight pixels (texel indices a and b into a decoded
// level of `texels` texels, wrapped) as lanes of one window of eight
// texels: false (nothing read) when some tap lies eight or more past the
// lowest, or the level has fewer than eight. The window starts at the
// lowest tap, or eight before the level's end if that is sooner. A small
// texture repeated over a surface wraps its taps at every few pixels, and
// its taps still lie close together.
[[gnu::always_inline]] inline bool TapsInWindow(const uint32_t* d, __m256i a, __m256i b, int64_t texels, __m256i& ta,
                                                __m256i& tb) {
  if (texels < 8) return false;
  const __m256i low = _mm256_min_epi32(LowestOfEight(_mm256_min_epi32(a, b)),
                                       _mm256_set1_epi32(static_cast<int32_t>(texels - 8)));
  const __m256i ra = _mm256_sub_epi32(a, low), rb = _mm256_sub_epi32(b, low);
  const __m256i far = _mm256_cmpgt_epi32(_mm256_max_epi32(ra, rb), _mm256_set1_epi32(7));
  if (!_mm256_testz_si256(far, far)) return false;
  const __m256i window = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + _mm256_cvtsi256_si32(low)));
  ta = _mm256_permutevar8x32_epi32(window, ra);
  tb = _mm256_permutevar8x32_epi32(window, rb);
  return true;
}

// Four pixels' pairs of neighbouring texels (64-bit lanes: the first in
// the low half) from two registers of them (pixels 0 to 3, 4 to 7) into
// eight pixels' first texels and second ones, in pixel order.
[[gnu::always_inline]] inline void SplitPairs(__m256i p0, __m256i p1, __m256i& first, __m256i& second) {
  const __m256 a = _mm256_castsi256_ps(p0), b = _mm256_castsi256_ps(p1);
  // Each half gives pixels 0, 1, 4, 5 then 2, 3, 6, 7: the middle 64 bits swapped back.
  first = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))),
                                   _MM_SHUFFLE(3, 1, 2, 0));
  second = _mm256_permute4x64_epi64(_mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1))),
                                    _MM_SHUFFLE(3, 1, 2, 0));
}

// Eight pixels in 16-bit lanes are two registers of four: pixels 0, 1, 4
// and 5 (`a`), and 2, 3, 6 and 7 (`b`), the order unpacking a register of
// eight words gives and packing the two back undoes.
struct Eight {
  __m256i a, b;
};

inline Eight WidenEight(__m256i words) {
  const __m256i zero = _mm256_setzero_si256();
  return {_mm256_unpacklo_epi8(words, zero), _mm256_unpackhi_epi8(words, zero)};
}

// Four pixels' filter: a row's taps interleaved byte by byte (t00 t10 of
// each channel) and their weights (16 - fu, fu), then the rows' weights.
[[gnu::always_inline]] inline __m256i FilterHalf(__m256i top, __m256i bottom, __m256i wu, __m256i gv, __m256i wv) {
  const __m256i t = _mm256_maddubs_epi16(top, wu), b = _mm256_maddubs_epi16(bottom, wu);
  return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(t, gv), _mm256_mullo_epi16(b, wv)), 8);
}

// Eight pixels' bilinear filter from their four taps (a word a pixel) and
// weights (0..15, a 32-bit lane a pixel): ((t00 (16 - fu) + t10 fu) (16 -
// fv) + (t01 (16 - fu) + t11 fu) fv) >> 8. A row's two taps are weighed in
// one multiply-add of bytes (at most 255 x 16 a lane) and the rows in
// 16-bit products (at most 65280, unsigned): the scalar filter's integers.
[[gnu::always_inline]] inline Eight FilterEight(__m256i t00, __m256i t10, __m256i t01, __m256i t11, __m256i fu,
                                                __m256i fv) {
  const __m256i k16 = _mm256_set1_epi32(16);
  // Bytes (16 - fu, fu) twice in each pixel's 32-bit lane; 16-bit lanes
  // (16 - fv) and fv twice.
  __m256i wu = _mm256_or_si256(_mm256_sub_epi32(k16, fu), _mm256_slli_epi32(fu, 8));
  wu = _mm256_or_si256(wu, _mm256_slli_epi32(wu, 16));
  const __m256i gv0 = _mm256_sub_epi32(k16, fv);
  const __m256i gv = _mm256_or_si256(gv0, _mm256_slli_epi32(gv0, 16));
  const __m256i wv = _mm256_or_si256(fv, _mm256_slli_epi32(fv, 16));
  // Each pixel's weights over its four colour lanes, in the halves' order.
  return {FilterHalf(_mm256_unpacklo_epi8(t00, t10), _mm256_unpacklo_epi8(t01, t11), _mm256_unpacklo_epi32(wu, wu),
               _mm256_unpacklo_epi32(gv, gv), _mm256_unpacklo_epi32(wv, wv)),
          FilterHalf(_mm256_unpackhi_epi8(t00, t10), _mm256_unpackhi_epi8(t01, t11), _mm256_unpackhi_epi32(wu, wu),
               _mm256_unpackhi_epi32(gv, gv), _mm256_unpackhi_epi32(wv, wv))};
}

// Texel columns or rows brought inside a level of `size` texels by REPEAT
// (the low bits) or CLAMP, in lanes: SampleDecoded's wrap.
// `top` is the level's size less one in every lane.
[[gnu::always_inline]] inline __m256i WrapLanes(__m256i c, __m256i top, bool repeat) {
  if (repeat) return _mm256_and_si256(c, top);
  return _mm256_min_epi32(_mm256_max_epi32(c, _mm256_setzero_si256()), top);
}

// Whether any lane lies outside [0, top] (`top` in every lane).
[[gnu::always_inline]] inline bool AnyOutside(__m256i c, __m256i top) {
  const __m256i out = _mm256_or_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), c), _mm256_cmpgt_epi32(c, top));
  return !_mm256_testz_si256(out, out);
}

// A level's width and height less one and less two in every lane, as
// SampleEight compares and wraps the taps with them. Built once a span by
// a loop of groups: rebuilt inside the taps, each group reloaded the sizes
// from its stack and broadcast them again.
struct LevelLanes {
  __m256i wTop, hTop, wIn, hIn;  // w - 1, h - 1, w - 2, h - 2
  [[gnu::always_inline]] static LevelLanes Of(int32_t w, int32_t h) {
    return {_mm256_set1_epi32(w - 1), _mm256_set1_epi32(h - 1), _mm256_set1_epi32(w - 2), _mm256_set1_epi32(h - 2)};
  }
};

// The texels of eight pixels at 12.4 coordinates u and v (32-bit lanes)
// from a decoded level under REPEAT or CLAMP (repeatU, repeatV: REPEAT),
// nearest or bilinear, as SampleDecoded takes them. The taps' addresses
// and their checks are worked out in lanes; inside the level the taps come
// from a window of it (TexelWindow) or are gathered, and where a tap leaves
// it every tap's column and row are wrapped in lanes and gathered.
[[gnu::always_inline]] inline Eight SampleEight(const uint32_t* d, int32_t w, int32_t h, const LevelLanes& lv,
                                                int wShift, bool linear, bool repeatU, bool repeatV, __m256i u,
                                                __m256i v) {
  const int64_t texels = int64_t{w} * h;
  const auto* base = reinterpret_cast<const int*>(d);
  const __m128i shift = _mm_cvtsi32_si128(wShift);
  __m256i rel;
  int32_t lo;
  if (!linear) {
    const __m256i tu = _mm256_srai_epi32(u, 4), tv = _mm256_srai_epi32(v, 4);
    if (AnyOutside(tu, lv.wTop) || AnyOutside(tv, lv.hTop)) {
      const __m256i idx =
          _mm256_add_epi32(_mm256_sll_epi32(WrapLanes(tv, lv.hTop, repeatV), shift), WrapLanes(tu, lv.wTop, repeatU));
      return WidenEight(_mm256_i32gather_epi32(base, idx, 4));
    }
    const __m256i idx = _mm256_add_epi32(_mm256_sll_epi32(tv, shift), tu);
    if (TexelWindow(idx, 7, 0, texels, rel, lo))
      return WidenEight(_mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + lo)), rel));
    return WidenEight(_mm256_i32gather_epi32(base, idx, 4));
  }
  const __m256i k8 = _mm256_set1_epi32(8), k15 = _mm256_set1_epi32(15), one = _mm256_set1_epi32(1);
  const __m256i uu = _mm256_sub_epi32(u, k8), vv = _mm256_sub_epi32(v, k8);
  const __m256i u0 = _mm256_srai_epi32(uu, 4), v0 = _mm256_srai_epi32(vv, 4);
  // Under REPEAT a tap's column is the low bits of its own: where every
  // pixel's first column so brought inside the level has its neighbour
  // inside too, the taps are those of the level's inside at that column (a
  // texture repeated over a surface is sampled far outside its level).
  const __m256i uIn = repeatU ? _mm256_and_si256(u0, lv.wTop) : u0;
  const __m256i vIn = repeatV ? _mm256_and_si256(v0, lv.hTop) : v0;
  __m256i t00, t10, t01, t11;
  if (AnyOutside(uIn, lv.wIn) || AnyOutside(vIn, lv.hIn)) {
    const __m256i ua = WrapLanes(u0, lv.wTop, repeatU);
    const __m256i ub = WrapLanes(_mm256_add_epi32(u0, one), lv.wTop, repeatU);
    const __m256i ra = _mm256_sll_epi32(WrapLanes(v0, lv.hTop, repeatV), shift);
    const __m256i rb = _mm256_sll_epi32(WrapLanes(_mm256_add_epi32(v0, one), lv.hTop, repeatV), shift);
    const __m256i i00 = _mm256_add_epi32(ra, ua), i10 = _mm256_add_epi32(ra, ub);
    const __m256i i01 = _mm256_add_epi32(rb, ua), i11 = _mm256_add_epi32(rb, ub);
    if (texels <= 8) {
      // The whole level in one register: every tap is a lane of it.
      const __m256i inside = _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int32_t>(texels)),
                                                _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
      const __m256i level = _mm256_maskload_epi32(base, inside);
      t00 = _mm256_permutevar8x32_epi32(level, i00);
      t10 = _mm256_permutevar8x32_epi32(level, i10);
      t01 = _mm256_permutevar8x32_epi32(level, i01);
      t11 = _mm256_permutevar8x32_epi32(level, i11);
    } else if (!TapsInWindow(d, i00, i10, texels, t00, t10) || !TapsInWindow(d, i01, i11, texels, t01, t11)) {
      t00 = _mm256_i32gather_epi32(base, i00, 4);
      t10 = _mm256_i32gather_epi32(base, i10, 4);
      t01 = _mm256_i32gather_epi32(base, i01, 4);
      t11 = _mm256_i32gather_epi32(base, i11, 4);
    }
  } else {
    const __m256i idx = _mm256_add_epi32(_mm256_sll_epi32(vIn, shift), uIn);
    if (TexelWindow(idx, 6, w, texels, rel, lo)) {
      const __m256i top = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + lo));
      const __m256i bottom = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + lo + w));
      const __m256i next = _mm256_add_epi32(rel, one);
      t00 = _mm256_permutevar8x32_epi32(top, rel);
      t10 = _mm256_permutevar8x32_epi32(top, next);
      t01 = _mm256_permutevar8x32_epi32(bottom, rel);
      t11 = _mm256_permutevar8x32_epi32(bottom, next);
    } else {
      // Each pixel's two taps of a row are neighbours: one 64-bit lane.
      const auto* pairs = reinterpret_cast<const long long*>(d);
      const auto* below = reinterpret_cast<const long long*>(d + w);
      const __m128i lo4 = _mm256_castsi256_si128(idx), hi4 = _mm256_extracti128_si256(idx, 1);
      SplitPairs(_mm256_i32gather_epi64(pairs, lo4, 4), _mm256_i32gather_epi64(pairs, hi4, 4), t00, t10);
      SplitPairs(_mm256_i32gather_epi64(below, lo4, 4), _mm256_i32gather_epi64(below, hi4, 4), t01, t11);
    }
  }
  return FilterEight(t00, t10, t01, t11, _mm256_and_si256(uu, k15), _mm256_and_si256(vv, k15));
}

// v, v + d, ... v + 7 d in 32-bit lanes (modulo 2^32). Worked out in the
// lanes from v's and d's low 32 bits (the same values modulo 2^32): eight
// scalar sums inserted lane by lane were a serial chain of some twenty
// instructions, and a span's groups set up seven such registers.
[[gnu::always_inline]] inline __m256i StepLanes(int64_t v, int64_t d) {
  return _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(v)),
                          _mm256_mullo_epi32(_mm256_set1_epi32(static_cast<int32_t>(d)),
                                             _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
}
#endif

#if defined(ENGINE_SPANS_WIDE)
#if defined(ENGINE_SPANS_ZMM)
// The zero-masked forms with every lane kept, here and below: g++ 12's
// unmasked ones start from an "undefined" register its own warning takes
// for an uninitialised read.
constexpr __mmask8 kAllLanes = 0xFF;
#endif

// Eight steps of a 16.16 value in every 32-bit lane (modulo 2^32).
[[gnu::always_inline]] inline __m256i EightSteps(int64_t d) { return _mm256_set1_epi32(static_cast<int32_t>(8 * d)); }

// A group's eight pixels as its shading, fog and blend work on them
// (16-bit lanes, the texture function's, fog's and blend's arithmetic
// lane by lane, as Shade, Fog and Blend do it).
#if defined(ENGINE_SPANS_ZMM)
// Here all eight in one register: an Eight's halves joined, a (pixels 0,
// 1, 4 and 5) in the low 256 bits and b (2, 3, 6 and 7) in the high, so
// each operation is one instruction for the group instead of one a half.
// Every operation used acts on each 64-bit pixel alone, so a half is
// exactly the register it stands for.
struct Lanes512 {
  using T = __m512i;
  static T Zero() { return _mm512_setzero_si512(); }
  static T Set16(int v) { return _mm512_set1_epi16(static_cast<short>(v)); }
  static T Add(T a, T b) { return _mm512_add_epi16(a, b); }
  static T Sub(T a, T b) { return _mm512_sub_epi16(a, b); }
  static T MulLo(T a, T b) { return _mm512_mullo_epi16(a, b); }
  static T MulHi(T a, T b) { return _mm512_mulhi_epi16(a, b); }
  static T Min(T a, T b) { return _mm512_min_epi16(a, b); }
  static T Max(T a, T b) { return _mm512_max_epi16(a, b); }
  static T And(T a, T b) { return _mm512_and_si512(a, b); }
  static T Or(T a, T b) { return _mm512_or_si512(a, b); }
  static T AndNot(T a, T b) { return _mm512_maskz_andnot_epi64(kAllLanes, a, b); }  // see kAllLanes
  static T CmpEq(T a, T b) { return _mm512_movm_epi16(_mm512_cmpeq_epi16_mask(a, b)); }
  template <int N>
  static T Srl(T a) { return _mm512_srli_epi16(a, N); }
  template <int N>
  static T Sll(T a) { return _mm512_slli_epi16(a, N); }
  static T AlphaOf(T v) { return _mm512_shufflehi_epi16(_mm512_shufflelo_epi16(v, 0xFF), 0xFF); }
  static T AlphaLanes() { return _mm512_set1_epi64(static_cast<long long>(~uint64_t{0} << 48)); }
};
using GroupShades = __m512i;
[[gnu::always_inline]] inline GroupShades ShadesOf(const Eight& e) {
  return _mm512_maskz_inserti64x4(kAllLanes, _mm512_castsi256_si512(e.a), e.b, 1);
}
// Four pixels' lanes (a Quad: the fog colour) in both halves.
[[gnu::always_inline]] inline GroupShades ShadesOf(Quad q) { return _mm512_maskz_broadcast_i64x4(kAllLanes, q); }
// Eight pixels' words (pixels 0 to 7) widened in the joined order: their
// pairs (64 bits) put in the order 0, 2, 1, 3, then widened at once.
[[gnu::always_inline]] inline GroupShades WidenShades(__m256i words) {
  return _mm512_cvtepu8_epi16(_mm256_permute4x64_epi64(words, _MM_SHUFFLE(3, 1, 2, 0)));
}
// 255 less each lane: a fog factor's complement.
[[gnu::always_inline]] inline GroupShades FogComplement(GroupShades f) {
  return Lanes512::Sub(Lanes512::Set16(255), f);
}
// Each pixel's colour lanes (R, G, B: its three low 16-bit lanes) as a
// lane mask: the alpha lane is taken or kept by a mask register, where a
// vector of the alpha lanes (a register the group loop lacks) and an
// and, an andnot and an or took three instructions a merge.
constexpr __mmask32 kColourLanes = 0x77777777;
// Fog's arithmetic, bit for bit. F C + (255 - F) FOGCOL is worked as F (C
// - FOGCOL) + 255 FOGCOL in 16-bit lanes: equal modulo 2^16, and the true
// sum lies in [0, 65025], so the lanes hold it exactly; the complement
// 255 - F (FogOfLanes' fogG, then unused and dropped) and one multiply go.
// The shift that ends it writes only the colour lanes, the alpha's kept.
[[gnu::always_inline]] inline GroupShades FogGroup(GroupShades vtx, GroupShades fogF, GroupShades /*fogG*/,
                                                   Quad fogCol) {
  using L = Lanes512;
  const GroupShades col = ShadesOf(fogCol);
  const GroupShades col255 = L::Sub(L::Sll<8>(col), col);
  return _mm512_mask_srli_epi16(vtx, kColourLanes, L::Add(L::MulLo(fogF, L::Sub(vtx, col)), col255), 8);
}
// Shade's arithmetic, bit for bit: each merge of colour and alpha is the
// masked form of the instruction that ends the colour, and MODULATE with
// the texture's alpha (TCC) takes the product's every lane, no merge.
[[gnu::always_inline]] inline GroupShades ShadeGroup(const PixelOps& ops, const Eight& tex, GroupShades vtx,
                                                     GroupShades fogF, GroupShades fogG, Quad fogCol) {
  using L = Lanes512;
  const GroupShades t = ShadesOf(tex), k255 = L::Set16(255);
  GroupShades s;
  switch (ops.tfx) {
    case 0:  // MODULATE
      s = ops.tcc ? L::Min(L::Srl<7>(L::MulLo(t, vtx)), k255)
                  : _mm512_mask_min_epi16(vtx, kColourLanes, L::Srl<7>(L::MulLo(t, vtx)), k255);
      break;
    case 1:  // DECAL
      s = ops.tcc ? t : _mm512_mask_blend_epi16(kColourLanes, vtx, t);
      break;
    default: {  // HIGHLIGHT, HIGHLIGHT2: the vertex alpha is added before alpha changes
      const GroupShades a = !ops.tcc ? vtx : (ops.tfx == 2 ? L::Min(L::Add(t, vtx), k255) : t);
      s = _mm512_mask_min_epi16(a, kColourLanes, L::Add(L::Srl<7>(L::MulLo(t, vtx)), L::AlphaOf(vtx)), k255);
      break;
    }
  }
  return ops.fge ? FogGroup(s, fogF, fogG, fogCol) : s;
}
// The group blended with the frame's words `dest` (pixels 0 to 7): Blend's
// arithmetic, bit for bit once packed. Its result goes only to PackShades,
// whose saturation to a byte is the colour clamp (the sum lies in [-509,
// 763], inside a signed lane), so under COLCLAMP the sum is the last step,
// its add masked to the lanes it writes (the colour's; under PABE only
// the pixels whose source alpha has its top bit).
[[gnu::always_inline]] inline GroupShades BlendGroup(const PixelOps& ops, GroupShades s, __m256i dest) {
  using L = Lanes512;
  const GroupShades d = WidenShades(dest);
  const GroupShades srcA = L::AlphaOf(s);
  const GroupShades cv = ops.selC == 0 ? srcA : (ops.selC == 1 ? L::AlphaOf(d) : L::Set16(ops.fix));
  const GroupShades diff = L::Sub(Select16<L>(ops.selA, s, d), Select16<L>(ops.selB, s, d));
  // (A - B) C >> 7 as the high half of a 16-bit product (see Blend).
  const GroupShades prod = L::MulHi(L::Sll<7>(diff), L::Sll<2>(cv));
  const GroupShades add = Select16<L>(ops.selD, s, d);
  __mmask32 take = kColourLanes;
  if (ops.pabe) take &= _mm512_test_epi16_mask(srcA, L::Set16(0x80));
  if (ops.colclamp) return _mm512_mask_add_epi16(s, take, prod, add);
  return _mm512_mask_blend_epi16(take, s, L::And(L::Add(prod, add), L::Set16(255)));
}
// The group's words (pixels 0 to 7), each lane saturated to a byte.
[[gnu::always_inline]] inline __m256i PackShades(GroupShades s) {
  return _mm256_packus_epi16(_mm512_maskz_extracti64x4_epi64(kAllLanes, s, 0), _mm512_maskz_extracti64x4_epi64(kAllLanes, s, 1));
}
#else
// Here the Eight's two halves, each worked alone.
using GroupShades = Eight;
[[gnu::always_inline]] inline GroupShades ShadesOf(const Eight& e) { return e; }
[[gnu::always_inline]] inline GroupShades WidenShades(__m256i words) { return WidenEight(words); }
[[gnu::always_inline]] inline GroupShades FogComplement(const GroupShades& f) {
  return {QuadLanes::Sub(QuadLanes::Set16(255), f.a), QuadLanes::Sub(QuadLanes::Set16(255), f.b)};
}
[[gnu::always_inline]] inline GroupShades ShadeGroup(const PixelOps& ops, const Eight& tex, const Eight& vtx,
                                                     const Eight& fogF, const Eight& fogG, Quad fogCol) {
  return {Shade<QuadLanes>(ops, tex.a, vtx.a, fogF.a, fogG.a, fogCol),
          Shade<QuadLanes>(ops, tex.b, vtx.b, fogF.b, fogG.b, fogCol)};
}
[[gnu::always_inline]] inline GroupShades FogGroup(const Eight& vtx, const Eight& fogF, const Eight& fogG,
                                                   Quad fogCol) {
  return {Fog<QuadLanes>(vtx.a, fogF.a, fogG.a, fogCol), Fog<QuadLanes>(vtx.b, fogF.b, fogG.b, fogCol)};
}
[[gnu::always_inline]] inline GroupShades BlendGroup(const PixelOps& ops, GroupShades s, __m256i dest) {
  const Eight d = WidenEight(dest);
  return {Blend<QuadLanes>(ops, s.a, d.a), Blend<QuadLanes>(ops, s.b, d.b)};
}
[[gnu::always_inline]] inline __m256i PackShades(GroupShades s) { return _mm256_packus_epi16(s.a, s.b); }
#endif

// Four pixels' channel bytes in each 128-bit half, four of a channel
// together (R at byte 0, G at `g`, B at `b`, A at 12), as the pixels'
// RGBA words.
[[gnu::always_inline]] inline __m256i WordsOfPlanes(__m256i planes, char g, char b) {
  const __m128i order = _mm_setr_epi8(0, g, b, 12, 1, static_cast<char>(g + 1), static_cast<char>(b + 1), 13, 2,
                                      static_cast<char>(g + 2), static_cast<char>(b + 2), 14, 3,
                                      static_cast<char>(g + 3), static_cast<char>(b + 3), 15);
  return _mm256_shuffle_epi8(planes, _mm256_broadcastsi128_si256(order));
}

// The Gouraud colour of a group's eight pixels: each channel's 16.16
// values in 32-bit lanes (each channel's values known to fit), stepped
// eight pixels at a time, and taken as Chan takes them, packed into their
// RGBA words: the signed and unsigned saturating packs are the clamp to
// [0, 255].
#if defined(ENGINE_SPANS_ZMM)
// Here two channels a register (R and G, B and A): half the registers the
// group loop keeps across its groups, and half the shifts, packs and steps.
// The lanes' set-up is forced inline (here and in DepthLanes): left to the
// compiler, this build called it once a span, and that call and its spills
// were about 2.5 % of the main job's samples.
class ColourLanes {
 public:
  [[gnu::always_inline]] ColourLanes(const Attr& at, const Attr& dx, int lead)
      : rg_(Two(at.r - lead * dx.r, dx.r, at.g - lead * dx.g, dx.g)),
        ba_(Two(at.b - lead * dx.b, dx.b, at.a - lead * dx.a, dx.a)),
        rgS_(Two(8 * dx.r, 0, 8 * dx.g, 0)),
        baS_(Two(8 * dx.b, 0, 8 * dx.a, 0)) {}
  [[gnu::always_inline]] __m256i Words() const {
    constexpr __mmask16 kAll16 = 0xFFFF;  // see kAllLanes
    // 128-bit lanes r0-3 b0-3, r4-7 b4-7, g0-3 a0-3, g4-7 a4-7 (16 bits);
    // then each half r0-3 b0-3 g0-3 a0-3 (bytes).
    const __m512i rbga = _mm512_maskz_packs_epi32(~__mmask32{0}, _mm512_maskz_srai_epi32(kAll16, rg_, 16),
                                                  _mm512_maskz_srai_epi32(kAll16, ba_, 16));
    return WordsOfPlanes(_mm256_packus_epi16(_mm512_maskz_extracti64x4_epi64(kAllLanes, rbga, 0),
                                             _mm512_maskz_extracti64x4_epi64(kAllLanes, rbga, 1)),
                         8, 4);
  }
  [[gnu::always_inline]] void Step() {
    rg_ = _mm512_add_epi32(rg_, rgS_);
    ba_ = _mm512_add_epi32(ba_, baS_);
  }

 private:
  // v, v + d, ... v + 7 d, then w, w + e, ... w + 7 e.
  [[gnu::always_inline]] static __m512i Two(int64_t v, int64_t d, int64_t w, int64_t e) {
    return _mm512_maskz_inserti64x4(kAllLanes, _mm512_castsi256_si512(StepLanes(v, d)), StepLanes(w, e), 1);
  }
  __m512i rg_, ba_, rgS_, baS_;
};
#else
class ColourLanes {
 public:
  [[gnu::always_inline]] ColourLanes(const Attr& at, const Attr& dx, int lead)
      : r_(StepLanes(at.r - lead * dx.r, dx.r)),
        g_(StepLanes(at.g - lead * dx.g, dx.g)),
        b_(StepLanes(at.b - lead * dx.b, dx.b)),
        a_(StepLanes(at.a - lead * dx.a, dx.a)),
        rS_(EightSteps(dx.r)),
        gS_(EightSteps(dx.g)),
        bS_(EightSteps(dx.b)),
        aS_(EightSteps(dx.a)) {}
  [[gnu::always_inline]] __m256i Words() const {
    const __m256i rg = _mm256_packs_epi32(_mm256_srai_epi32(r_, 16), _mm256_srai_epi32(g_, 16));
    const __m256i ba = _mm256_packs_epi32(_mm256_srai_epi32(b_, 16), _mm256_srai_epi32(a_, 16));
    // Each half: r0..r3 g0..g3 b0..b3 a0..a3.
    return WordsOfPlanes(_mm256_packus_epi16(rg, ba), 4, 8);
  }
  [[gnu::always_inline]] void Step() {
    r_ = _mm256_add_epi32(r_, rS_);
    g_ = _mm256_add_epi32(g_, gS_);
    b_ = _mm256_add_epi32(b_, bS_);
    a_ = _mm256_add_epi32(a_, aS_);
  }

 private:
  __m256i r_, g_, b_, a_, rS_, gS_, bS_, aS_;
};
#endif

// A group's eight depths (16.16, inside [0, 2^48): 64-bit lanes) stepped
// eight pixels at a time, and taken as ZOf takes them: their integer
// parts, eight 32-bit lanes.
#if defined(ENGINE_SPANS_ZMM)
// Here the eight in one register: one shift and one narrowing move.
class DepthLanes {
 public:
  [[gnu::always_inline]] DepthLanes(int64_t z, int64_t d)
      : z_(_mm512_add_epi64(_mm512_set1_epi64(z), _mm512_mullo_epi64(_mm512_set1_epi64(d),
                                                                      _mm512_setr_epi64(0, 1, 2, 3, 4, 5, 6, 7)))),
        step_(_mm512_set1_epi64(8 * d)) {}
  [[gnu::always_inline]] __m256i Words() const {
    return _mm512_maskz_cvtepi64_epi32(kAllLanes, _mm512_maskz_srli_epi64(kAllLanes, z_, 16));
  }
  [[gnu::always_inline]] void Step() { z_ = _mm512_add_epi64(z_, step_); }

 private:
  __m512i z_, step_;
};
#else
class DepthLanes {
 public:
  [[gnu::always_inline]] DepthLanes(int64_t z, int64_t d)
      : lo_(_mm256_setr_epi64x(z, z + d, z + 2 * d, z + 3 * d)),
        hi_(_mm256_add_epi64(lo_, _mm256_set1_epi64x(4 * d))),
        step_(_mm256_set1_epi64x(8 * d)) {}
  [[gnu::always_inline]] __m256i Words() const {
    const __m256i evens = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
    const __m256i a = _mm256_permutevar8x32_epi32(_mm256_srli_epi64(lo_, 16), evens);
    const __m256i b = _mm256_permutevar8x32_epi32(_mm256_srli_epi64(hi_, 16), evens);
    return _mm256_permute2x128_si256(a, b, 0x20);
  }
  [[gnu::always_inline]] void Step() {
    lo_ = _mm256_add_epi64(lo_, step_);
    hi_ = _mm256_add_epi64(hi_, step_);
  }

 private:
  __m256i lo_, hi_, step_;
};
#endif

// The words of lanes [skip, n) of a group stored as StorePairs would
// store them, the others left alone.
#if defined(ENGINE_SPANS_ZMM)
// Here each pair one store under a mask of its two lanes (the masked-off
// lanes touch no memory): no array of lanes, nor the pairs' addresses read
// back from one by a lane's index, so they stay in registers.
[[gnu::always_inline]] inline void StoreLanes(uint32_t* mem, const uint32_t (&w)[4], __m256i v, int skip, int n) {
  const unsigned lanes = (0xFFu >> (8 - n)) & (0xFFu << skip);
  const __m128i lo = _mm256_castsi256_si128(v), hi = _mm256_extracti128_si256(v, 1);
  _mm_mask_storeu_epi32(mem + w[0], static_cast<__mmask8>(lanes & 3), lo);
  _mm_mask_storeu_epi32(mem + w[1], static_cast<__mmask8>(lanes >> 2 & 3), _mm_unpackhi_epi64(lo, lo));
  _mm_mask_storeu_epi32(mem + w[2], static_cast<__mmask8>(lanes >> 4 & 3), hi);
  _mm_mask_storeu_epi32(mem + w[3], static_cast<__mmask8>(lanes >> 6 & 3), _mm_unpackhi_epi64(hi, hi));
}
#else
inline void StoreLanes(uint32_t* mem, const uint32_t (&w)[4], __m256i v, int skip, int n) {
  alignas(32) uint32_t lane[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lane), v);
  for (int i = skip; i < n; ++i) mem[w[i >> 1] + (i & 1)] = lane[i];
}
#endif

// Four pairs of 32-bit words at w[0..3] as one register (pixels 0 to 7),
// and back.
[[gnu::always_inline]] inline __m256i LoadPairs(const uint32_t* mem, const uint32_t (&w)[4]) {
  auto pair = [&](int i) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mem + w[i])); };
  return Join(_mm_unpacklo_epi64(pair(0), pair(1)), _mm_unpacklo_epi64(pair(2), pair(3)));
}
[[gnu::always_inline]] inline void StorePairs(uint32_t* mem, const uint32_t (&w)[4], __m256i v) {
  const __m128i lo = LoHalf(v), hi = HiHalf(v);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(mem + w[0]), lo);
  _mm_storeh_pd(reinterpret_cast<double*>(mem + w[1]), _mm_castsi128_pd(lo));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(mem + w[2]), hi);
  _mm_storeh_pd(reinterpret_cast<double*>(mem + w[3]), _mm_castsi128_pd(hi));
}

// A group's 16-bit depth units (four pairs, each pair in the same half of
// two neighbouring words) made the pairs' word addresses; returns each
// lane's shift to its half (0 or 16).
[[gnu::always_inline]] inline __m256i DepthHalvesOfPairs(uint32_t (&za)[4]) {
  const __m256i units = _mm256_setr_epi32(static_cast<int>(za[0]), static_cast<int>(za[0]), static_cast<int>(za[1]),
                                          static_cast<int>(za[1]), static_cast<int>(za[2]), static_cast<int>(za[2]),
                                          static_cast<int>(za[3]), static_cast<int>(za[3]));
  for (uint32_t& a : za) a >>= 1;
  return _mm256_slli_epi32(_mm256_and_si256(units, _mm256_set1_epi32(1)), 4);
}

// The alpha test (ATST) on eight pixels' alpha (0 to 255, a 32-bit lane
// each) against `ref`: all bits set in the lanes that pass, as AlphaPass.
[[gnu::always_inline]] inline __m256i AlphaPassEight(int atst, __m256i a, __m256i ref) {
  const __m256i ones = _mm256_set1_epi32(-1);
  switch (atst) {
    case 0: return _mm256_setzero_si256();  // NEVER
    case 1: return ones;  // ALWAYS
    case 2: return _mm256_cmpgt_epi32(ref, a);  // LESS
    case 3: return _mm256_xor_si256(_mm256_cmpgt_epi32(a, ref), ones);  // LEQUAL
    case 4: return _mm256_cmpeq_epi32(a, ref);  // EQUAL
    case 5: return _mm256_xor_si256(_mm256_cmpgt_epi32(ref, a), ones);  // GEQUAL
    case 6: return _mm256_cmpgt_epi32(a, ref);  // GREATER
    default: return _mm256_xor_si256(_mm256_cmpeq_epi32(a, ref), ones);  // NOTEQUAL
  }
}

// A group's eight doubles (S, T or Q of pixels 0 to 7): in the AVX-512
// build one register, else two of four (pixels 0 to 3, then 4 to 7).
#if defined(ENGINE_SPANS_ZMM)
using GroupDoubles = __m512d;
[[gnu::always_inline]] inline GroupDoubles LoadGroupDoubles(const double* p) { return _mm512_loadu_pd(p); }
// Eight values held in registers joined into a group's lanes by shuffles.
[[gnu::always_inline]] inline GroupDoubles JoinGroupDoubles(double v0, double v1, double v2, double v3, double v4,
                                                            double v5, double v6, double v7) {
  return _mm512_setr_pd(v0, v1, v2, v3, v4, v5, v6, v7);
}
#else
struct GroupDoubles {
  __m256d h[2];
};
[[gnu::always_inline]] inline GroupDoubles LoadGroupDoubles(const double* p) {
  return {{_mm256_loadu_pd(p), _mm256_loadu_pd(p + 4)}};
}
[[gnu::always_inline]] inline GroupDoubles JoinGroupDoubles(double v0, double v1, double v2, double v3, double v4,
                                                            double v5, double v6, double v7) {
  return {{_mm256_setr_pd(v0, v1, v2, v3), _mm256_setr_pd(v4, v5, v6, v7)}};
}
#endif

// S, T or Q over a group of eight pixels in lanes: v, v + d, (v + d) + d,
// ... as the scalar steps sum them, one rounding a pixel, but without their
// chain of eight dependent adds. Each lane is guessed as v + k r, r the
// step the rounded sums take in v's binade, (v + d) - v; the guess is then
// proven: every pixel's value plus d, rounded, must be the next pixel's,
// bit for bit (the first lane is v itself), so by induction every lane is
// the scalar sum. Inside one binade the rounded sums do step by r exactly
// (unless d lies halfway between two of the binade's values), so the proof
// holds for most groups; where it does not (a group crossing a power of
// two, or such a tie) the group is summed one pixel after another.
class StepsInLanes {
 public:
  StepsInLanes(double v, double d) { Aim(v, d); }
#if defined(ENGINE_SPANS_ZMM)
  // Three registers a coordinate, not five: the eight guesses and the
  // eight a pixel on each in one, so the group's S, T and Q state stays in
  // registers across the loop.
  void Aim(double v, double d) {
    d_ = _mm512_set1_pd(d);
    const __m512d r = _mm512_set1_pd((v + d) - v);
    k0_ = _mm512_mul_pd(r, _mm512_setr_pd(0, 1, 2, 3, 4, 5, 6, 7));
    k1_ = _mm512_mul_pd(r, _mm512_setr_pd(1, 2, 3, 4, 5, 6, 7, 8));
  }
  // The eight values from v and the next group's first, `after`; false
  // when the guess is not the sums'.
  [[gnu::always_inline]] bool Take(double v, GroupDoubles& lanes, double& after) const {
    const __m512d base = _mm512_set1_pd(v);
    lanes = _mm512_mask_blend_pd(1, _mm512_add_pd(base, k0_), base);
    // The same guesses a pixel on, computed the same way (so the same bits).
    const __m512d next = _mm512_add_pd(base, k1_);
    const __mmask8 same =
        _mm512_cmpeq_epi64_mask(_mm512_castpd_si512(_mm512_add_pd(lanes, d_)), _mm512_castpd_si512(next));
    after = _mm512_cvtsd_f64(_mm512_maskz_permutexvar_pd(kAllLanes, _mm512_set1_epi64(7), next));
    return same == 0xFF;
  }

 private:
  __m512d d_, k0_, k1_;  // d, and r times 0 to 7 and 1 to 8
#else
  // Guesses from v (the step the sums take around it).
  void Aim(double v, double d) {
    d_ = _mm256_set1_pd(d);
    const __m256d r = _mm256_set1_pd((v + d) - v);
    k0_ = _mm256_mul_pd(r, _mm256_setr_pd(0, 1, 2, 3));
    k4_ = _mm256_mul_pd(r, _mm256_setr_pd(4, 5, 6, 7));
    k1_ = _mm256_mul_pd(r, _mm256_setr_pd(1, 2, 3, 4));
    k5_ = _mm256_mul_pd(r, _mm256_setr_pd(5, 6, 7, 8));
  }
  // The eight values from v and the next group's first, `after`; false
  // when the guess is not the sums'.
  [[gnu::always_inline]] bool Take(double v, GroupDoubles& lanes, double& after) const {
    const __m256d base = _mm256_set1_pd(v);
    __m256d& lo = lanes.h[0];
    __m256d& hi = lanes.h[1];
    lo = _mm256_blend_pd(_mm256_add_pd(base, k0_), base, 1);
    hi = _mm256_add_pd(base, k4_);
    // The same guesses a pixel on, computed the same way (so the same bits).
    const __m256d lo1 = _mm256_add_pd(base, k1_), hi1 = _mm256_add_pd(base, k5_);
    const __m256i same =
        _mm256_and_si256(_mm256_cmpeq_epi64(_mm256_castpd_si256(_mm256_add_pd(lo, d_)), _mm256_castpd_si256(lo1)),
                         _mm256_cmpeq_epi64(_mm256_castpd_si256(_mm256_add_pd(hi, d_)), _mm256_castpd_si256(hi1)));
    after = _mm256_cvtsd_f64(_mm256_permute4x64_pd(hi1, 3));
    return _mm256_movemask_pd(_mm256_castsi256_pd(same)) == 15;
  }

 private:
  __m256d d_, k0_, k4_, k1_, k5_;  // d, and r times 0 to 3, 4 to 7, 1 to 4, 5 to 8
#endif
};

// Eight pixels' texel coordinates (PerspectiveFloor on each half: pixels
// 0 to 3, then 4 to 7) in one register of eight lanes each.
#if defined(ENGINE_SPANS_ZMM)
// Here the eight pixels' S, T and Q in one register each: one divide for
// S's eight lanes and one for T's instead of four of four lanes, the same
// IEEE operations lane by lane (MAXPD's NaN rule too), and the floor and
// the conversion one conversion rounding down, which gives the same
// integer for every value the clamp leaves.
[[gnu::always_inline]] inline void PerspectiveFloorEight(GroupDoubles s, GroupDoubles t, GroupDoubles q,
                                                         double width, double height, __m256i& u, __m256i& v) {
  auto coord = [&](__m512d n, double size) {
    __m512d c = _mm512_mul_pd(_mm512_div_pd(n, q), _mm512_set1_pd(size));
    c = _mm512_maskz_min_pd(kAllLanes, _mm512_maskz_max_pd(kAllLanes, c, _mm512_set1_pd(-(1 << 24))),
                            _mm512_set1_pd(1 << 24));
    return _mm512_maskz_cvt_roundpd_epi32(kAllLanes, c, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC);
  };
  u = coord(s, width);
  v = coord(t, height);
}
#else
[[gnu::always_inline]] inline void PerspectiveFloorEight(const GroupDoubles& s, const GroupDoubles& t,
                                                         const GroupDoubles& q, double width, double height,
                                                         __m256i& u, __m256i& v) {
  __m128i u0, v0, u1, v1;
  PerspectiveFloor(s.h[0], t.h[0], q.h[0], width, height, u0, v0);
  PerspectiveFloor(s.h[1], t.h[1], q.h[1], width, height, u1, v1);
  u = _mm256_set_m128i(u1, u0);
  v = _mm256_set_m128i(v1, v0);
}
#endif

// A group's S, T and Q summed one pixel after another as the scalar steps
// sum them, over its lanes [from, to) (`at` stepped past them); the lanes
// outside repeat a value of the span, unstepped: the groups StepsInLanes
// cannot prove and a span's first and last. Each pixel's three values stay
// in registers and are joined into lanes by shuffles: stored to arrays and
// read back as wide loads, the eight narrow stores behind each load could
// not be forwarded to it, and the load waited for them to reach the cache.
struct SumsOfPixel {
  double s, t, q;
};
[[gnu::always_inline]] inline SumsOfPixel StepSums(Attr& at, const Attr& dx, int i, int from, int to) {
  const SumsOfPixel v{at.s, at.t, at.q};
  if (i >= from && i < to) {
    at.s += dx.s;
    at.t += dx.t;
    at.q += dx.q;
  }
  return v;
}
[[gnu::always_inline]] inline void SumsOfGroup(Attr& at, const Attr& dx, int from, int to, GroupDoubles& s,
                                               GroupDoubles& t, GroupDoubles& q) {
  const SumsOfPixel p0 = StepSums(at, dx, 0, from, to), p1 = StepSums(at, dx, 1, from, to);
  const SumsOfPixel p2 = StepSums(at, dx, 2, from, to), p3 = StepSums(at, dx, 3, from, to);
  const SumsOfPixel p4 = StepSums(at, dx, 4, from, to), p5 = StepSums(at, dx, 5, from, to);
  const SumsOfPixel p6 = StepSums(at, dx, 6, from, to), p7 = StepSums(at, dx, 7, from, to);
  s = JoinGroupDoubles(p0.s, p1.s, p2.s, p3.s, p4.s, p5.s, p6.s, p7.s);
  t = JoinGroupDoubles(p0.t, p1.t, p2.t, p3.t, p4.t, p5.t, p6.t, p7.t);
  q = JoinGroupDoubles(p0.q, p1.q, p2.q, p3.q, p4.q, p5.q, p6.q, p7.q);
}

// Whether every run of eight pixels from a multiple of eight along a row
// of pages in format f lies in one block row with its pixel c at the run's
// first unit plus 2c for even c (each pair of pixels four units on from the
// last): the paired 32-bit formats' column layout. Worked out once a format.
// Forced inline: asked once or twice a span, the call was some 0.5 % of
// the main job; inline it is the table's guard and one load. (A table
// built before main would run this file's AVX-512 code on any processor.)
[[gnu::always_inline]] inline bool RunsOfEightInBlocks(const PsmInfo& f) {
  static const auto kRuns = [] {
    std::array<bool, 64> runs{};
    for (uint32_t psm = 0; psm < runs.size(); ++psm) {
      const PsmInfo* p = FindPsm(psm);
      if (p == nullptr || p->pageWidth != 64) continue;  // GroupRunWords takes pages 64 pixels wide
      bool ok = true;
      for (uint32_t y = 0; y < p->pageHeight; ++y)
        for (uint32_t m = 0; m < p->pageWidth; m += 8)
          for (uint32_t c = 2; c < 8; c += 2) {
            const uint16_t* row = p->pageOffset + y * p->pageWidth;
            ok = ok && row[m + c] == row[m] + 2 * c;
          }
      runs[psm] = ok;
    }
    return runs;
  }();
  return f.psm < kRuns.size() && kRuns[f.psm];
}

// The first words of the four pairs of pixels of each group of eight along
// a row of the frame and, where its runs are laid out so too, of the depth
// buffer (RunsOfEightInBlocks holds for their formats), the groups starting
// on even pixels x, x + 8, ...: a group lies in at most two runs of eight,
// so its words are two runs' first words plus span constants. One walker
// for both buffers: every storage mode's page is 64 pixels wide, so a run's
// page and its column in the page's table come from the pixel alone, the
// same for both rows, and the group's pixel x gives its phase in the run
// and the run ahead; only each row's base, table and runs are its own
// (the depth's pages are 2048 words or 4096 16-bit units). One table
// lookup a group a buffer, of the run sixteen pixels on, which is also
// where the lines are asked for ahead of the group that draws them.
// Forced inline, and held by value: called, or holding the rows by
// reference, the walker's members are read from and written to the stack
// at each group.
class GroupRunWords {
 public:
  // `depth` false: the depth has no such runs (or no depth): its members
  // stay unread. x: the first group's pixel.
  [[gnu::always_inline]] GroupRunWords(const Row& frame, const Row& z, uint32_t x, bool depth, bool z16)
      : fTab_(frame.tab),
        zTab_(z.tab),
        zPageShift_(z16 ? 12 : 11),
        late1_((x & 7) == 6),
        late2_((x & 7) >= 4),
        late3_((x & 7) >= 2) {
    // Each run is kept as its words less 16 plus the phase's two words a
    // pixel: a pair past the group's first run is then the next run plus
    // four words a pair, as a pair inside it is the first run (plus 16).
    const uint32_t m = x & ~7u, offset = 2 * (x & 7) - 16;
    fBase_ = frame.base + offset;
    fA_ = Run(fBase_, fTab_, 11, m) + 16;
    fB_ = Run(fBase_, fTab_, 11, m + 8);
    fC_ = Run(fBase_, fTab_, 11, m + 16);
    if (!depth) return;
    zBase_ = z.base + offset;
    zA_ = Run(zBase_, zTab_, zPageShift_, m) + 16;
    zB_ = Run(zBase_, zTab_, zPageShift_, m + 8);
    zC_ = Run(zBase_, zTab_, zPageShift_, m + 16);
  }
  // This group's pairs' first words in the frame (`z` false) or the
  // depth; the pairs from `used` on stand in with the first pair's word
  // (they are neither read nor written). Which pairs lie in the second run
  // is the span's (its phase); the words are each run's plus constants.
  [[gnu::always_inline]] void Pairs(int used, bool z, uint32_t (&w)[4]) const {
    const uint32_t a = z ? zA_ : fA_, b = z ? zB_ : fB_;
    w[0] = a;
    w[1] = (late1_ ? b : a) + 4;
    w[2] = (late2_ ? b : a) + 8;
    w[3] = (late3_ ? b : a) + 12;
    if (used < 4) {
      w[3] = w[0];
      if (used < 3) w[2] = w[0];
      if (used < 2) w[1] = w[0];
    }
  }
  // The word of the pixel sixteen on, in its run (where its line is asked
  // for ahead of its group).
  [[gnu::always_inline]] uint32_t FrameAhead() const { return fC_ + 16; }
  [[gnu::always_inline]] uint32_t DepthAhead() const { return zC_ + 16; }
  // From the group at pixel x to the next.
  [[gnu::always_inline]] void Next(uint32_t x, bool depth) {
    const uint32_t ahead = (x & ~7u) + 24;
    fA_ = fB_ + 16;
    fB_ = fC_;
    fC_ = Run(fBase_, fTab_, 11, ahead);
    if (!depth) return;
    zA_ = zB_ + 16;
    zB_ = zC_;
    zC_ = Run(zBase_, zTab_, zPageShift_, ahead);
  }

 private:
  // Row::At for a page 64 pixels wide of 2^pageShift units.
  [[gnu::always_inline]] static uint32_t Run(uint32_t base, const uint16_t* tab, uint32_t pageShift, uint32_t x) {
    return base + ((x >> 6) << pageShift) + tab[x & 63];
  }
  const uint16_t* fTab_;
  const uint16_t* zTab_;
  uint32_t zPageShift_;
  bool late1_, late2_, late3_;  // whether pairs 1, 2 and 3 lie in the second run
  uint32_t fBase_ = 0, zBase_ = 0;
  // Each buffer's group's first pair word (A), the next run and the run
  // after it (B, C), each less 16 plus the phase's words.
  uint32_t fA_ = 0, fB_ = 0, fC_ = 0, zA_ = 0, zB_ = 0, zC_ = 0;
};

// The specialised span eight pixels a step (the frame and the depth buffer
// apart, REPEAT or CLAMP), from an even pixel x of a frame kept in pairs of
// words and, with depth, a depth buffer of paired 32-bit units or of 16-bit
// units paired in the same halves of neighbouring words. Every
// interpolant is stepped in lanes: colours, fog, U and V in 32-bit lanes
// (when every value the groups reach fits, so the lanes' modular steps are
// exact), depth in 64-bit ones (inside [0, 2^48), where ZOf needs no
// clamp); S, T and Q keep the scalar steps one pixel after another (the
// sums' rounding is the reference's only in that order) and are divided in
// lanes (PerspectiveFloor). The taps come from SampleEight, the depth test
// and write, the blend and the frame write are done in lanes, the failing
// pixels' words written back as they were. An alpha test is a lane mask
// over both writes, as AFAIL says; with one the depth is written after
// the pixels are shaded (the buffers being apart, the order of a pixel's
// two writes cannot be seen). Returns the first pixel left
// (at its first group whose words would leave memory, or its tail of
// seven or fewer), `at` stepped to it; x itself when a value would leave
// its lanes; x1 + 1, `at` as it was, when it drew the whole span.
//
// The settings most of the scenes' perspective bilinear Gouraud spans
// share, which the groups of such a span may take as constants (kUsual):
// no alpha test; any depth in paired 32-bit units whose runs of eight lie
// in blocks (RunsOfEightInBlocks), tested GEQUAL and written; the texture
// MODULATE with its own alpha (TCC) under REPEAT both ways; any blend
// (Cs - Cd) As + Cd, clamped, without PABE. Fog stays the span's own.
// The depth-tested blended kind has a second twin (kUsual 2) for the same
// settings with the vertex's alpha (TCC off): nearly all of the fishing
// scene's blended spans over depth, some 15 % of its samples in the general
// instance before.
// Untextured Gouraud spans blended without depth (the screen's shading
// overlays, a third of the groups' pixels) take the same alpha test and
// blend as constants.
// Taken as template constants, the loop loses a flag's load from its stack
// frame and a branch on it each group for each of them, and the registers
// they held; only the hottest instances have such a twin (kUsualEights),
// each span whose settings differ takes the general one. Only in the
// AVX-512 build, the processors the goals are measured on: each twin adds
// to its file's compile time, already the longest of the sanitized build.
#if defined(ENGINE_SPANS_ZMM)
constexpr bool kUsualTwins = true;
#else
constexpr bool kUsualTwins = false;
#endif
template <int kTex, bool kGouraud, bool kZ, bool kBlend>
constexpr bool kUsualEights =
    kUsualTwins && kGouraud && ((kTex == 2 && (kZ || kBlend)) || (kTex == 0 && !kZ && kBlend));
// The kinds with the second twin, the vertex's alpha (kUsual 2).
template <int kTex, bool kGouraud, bool kZ, bool kBlend>
constexpr bool kVertexAlphaEights = kUsualEights<kTex, kGouraud, kZ, kBlend> && kTex == 2 && kZ && kBlend;

// Which twin a span of a kind with one (kUsualEights) may take: 1 for the
// usual settings, 2 for the same with the vertex's alpha (TCC off; textured
// kinds), 0 for neither.
template <int kTex, bool kZ, bool kBlend>
int UsualEights(const Setup& st, const PixelOps& ops) {
  if (st.ate) return 0;
  if (kTex != 0 && (ops.tfx != 0 || st.tex.wms != 0 || st.tex.wmt != 0)) return 0;
  if (kZ && (st.zpsm->unitBits == 16 || !RunsOfEightInBlocks(*st.zpsm) || !st.ztest || !st.zwrite || st.ztst != 2))
    return 0;
  if (kBlend && !(ops.colclamp && !ops.pabe && ops.selA == 0 && ops.selB == 1 && ops.selC == 0 && ops.selD == 1))
    return 0;
  return kTex == 0 || ops.tcc ? 1 : 2;
}

// Whether the blend gives back the source colour itself: A = Cs, C = FIX
// at 128 (a factor of exactly one) and B the same as D, so that ((Cs - B)
// 128 >> 7) + B is Cs, inside 0 to 255 whatever the clamp or PABE (the
// alpha is never blended). The depth-tested bilinear Gouraud kind's spans
// with such a blend (nine in ten of its pixels that missed its twin, in
// the main job) draw as the unblended kind's, most of them through its
// twin, and none works the frame's colour in.
inline bool BlendLeavesSource(const PixelOps& ops) {
  return ops.selA == 0 && ops.selC == 2 && ops.fix == 128 && ops.selB == ops.selD;
}

// A group's fog factors from its lanes' 16.16 fog values, clamped to 0 to
// 255 as the scalar pixel clamps them, and their complements.
[[gnu::always_inline]] inline void FogOfLanes(__m256i fL, GroupShades& fogF, GroupShades& fogG) {
  const __m256i byte0 = _mm256_setr_epi8(0, 0, 0, 0, 4, 4, 4, 4, 8, 8, 8, 8, 12, 12, 12, 12, 0, 0, 0, 0, 4, 4, 4, 4,
                                         8, 8, 8, 8, 12, 12, 12, 12);
  const __m256i f =
      _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(fL, 16), _mm256_setzero_si256()), _mm256_set1_epi32(255));
  fogF = WidenShades(_mm256_shuffle_epi8(f, byte0));
  fogG = FogComplement(fogF);
}

// The level-0 texture a group samples, as SampleEight takes it.
struct GroupTexture {
  const uint32_t* data;
  int32_t w, h;
  int wShift;
  bool repeatU, repeatV;
  LevelLanes lanes = LevelLanes::Of(w, h);
};

// A group's words as the frame takes them before its mask: the taps at
// (u, v) shaded with the vertex colour and fog (textured kinds), or the
// vertex colour fogged or as it is, blended with the frame's words `dest`
// (pixels 0 to 7, read from the pairs at `fa` once the group is shaded, and
// handed back; blended kinds), saturated to a byte a channel. The one
// body of a group of the eights and of a one-group row, forced inline so
// that each keeps its registers and constants (the eights' usual twins'
// settings fold into it as before): the two paths cannot drift apart.
template <int kTex, bool kBlend>
[[gnu::always_inline]] inline __m256i ShadedGroup(const PixelOps& ops, const GroupTexture& tex, __m256i u, __m256i v,
                                                  GroupShades vtx, GroupShades fogF, GroupShades fogG, Quad fogCol,
                                                  const uint32_t* mem, const uint32_t (&fa)[4], __m256i& dest) {
  GroupShades shades;
  if constexpr (kTex != 0) {
    const Eight taps =
        SampleEight(tex.data, tex.w, tex.h, tex.lanes, tex.wShift, kTex == 2, tex.repeatU, tex.repeatV, u, v);
    shades = ShadeGroup(ops, taps, vtx, fogF, fogG, fogCol);
  } else if (ops.fge) {
    shades = FogGroup(vtx, fogF, fogG, fogCol);
  } else {
    shades = vtx;
  }
  dest = LoadPairs(mem, fa);
  if constexpr (kBlend) shades = BlendGroup(ops, shades, dest);
  return PackShades(shades);
}

// The frame's words after a group: each lane of `framed` takes its shaded
// word with FBA's bit `fba` outside the kept bits `kept`; every other bit
// stays the frame's word `dest`.
[[gnu::always_inline]] inline __m256i FrameWords(__m256i shaded, __m256i fba, __m256i kept, __m256i framed,
                                                 __m256i dest) {
  const __m256i o = _mm256_or_si256(shaded, fba);
  const __m256i keep = _mm256_or_si256(kept, _mm256_xor_si256(framed, _mm256_set1_epi32(-1)));
  return _mm256_or_si256(_mm256_and_si256(dest, keep), _mm256_andnot_si256(keep, o));
}

// Which of a group's eight pixels are drawn and pass the tests, as the
// eights' loop carries them.
#if defined(ENGINE_SPANS_ZMM)
// Here a mask register: the depth test's unsigned compare gives it at
// once (no sign bias on both sides, no all-ones vector to complement it),
// and the depth's merge and the frame's write take it as their mask, so
// the loop keeps two vector registers fewer across its groups.
using GroupLanes = __mmask8;
[[gnu::always_inline]] inline GroupLanes LanesOfGroup(int skip, int n) {
  return static_cast<GroupLanes>((0xFFu >> (8 - n)) & (0xFFu << skip));
}
[[gnu::always_inline]] inline GroupLanes LanesOfVector(__m256i v) { return _mm256_movepi32_mask(v); }
[[gnu::always_inline]] inline GroupLanes BothLanes(GroupLanes a, GroupLanes b) { return a & b; }
[[gnu::always_inline]] inline bool NoLanes(GroupLanes m) { return m == 0; }
// The lanes of `lanes` where z passes against the stored depth: GEQUAL
// unless the stored depth is greater, GREATER when z is (unsigned).
[[gnu::always_inline]] inline GroupLanes DepthPasses(GroupLanes lanes, __m256i z, __m256i stored, bool gequal) {
  return gequal ? _mm256_mask_cmp_epu32_mask(lanes, z, stored, _MM_CMPINT_NLT)
                : _mm256_mask_cmp_epu32_mask(lanes, z, stored, _MM_CMPINT_NLE);
}
// b in the lanes of m, a elsewhere.
[[gnu::always_inline]] inline __m256i MergeLanes(GroupLanes m, __m256i a, __m256i b) {
  return _mm256_mask_blend_epi32(m, a, b);
}
// FrameWords with `framed` a mask: in its lanes, each bit the kept one's
// of `dest` where `kept` has it, else the shaded word's (with FBA's bit);
// the other lanes `dest` itself (one masked three-way select).
[[gnu::always_inline]] inline __m256i FrameWords(__m256i shaded, __m256i fba, __m256i kept, GroupLanes framed,
                                                 __m256i dest) {
  return _mm256_mask_ternarylogic_epi32(dest, framed, kept, _mm256_or_si256(shaded, fba), 0xE2);
}
#else
using GroupLanes = __m256i;
[[gnu::always_inline]] inline GroupLanes LanesOfGroup(int skip, int n) {
  const __m256i laneIndex = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  return _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(n), laneIndex),
                          _mm256_cmpgt_epi32(laneIndex, _mm256_set1_epi32(skip - 1)));
}
[[gnu::always_inline]] inline GroupLanes LanesOfVector(__m256i v) { return v; }
[[gnu::always_inline]] inline GroupLanes BothLanes(GroupLanes a, GroupLanes b) { return _mm256_and_si256(a, b); }
[[gnu::always_inline]] inline bool NoLanes(GroupLanes m) { return _mm256_testz_si256(m, m) != 0; }
// Unsigned order through the sign bit.
[[gnu::always_inline]] inline GroupLanes DepthPasses(GroupLanes lanes, __m256i z, __m256i stored, bool gequal) {
  const __m256i bias = _mm256_set1_epi32(INT32_MIN);
  const __m256i zb = _mm256_xor_si256(z, bias), db = _mm256_xor_si256(stored, bias);
  return _mm256_and_si256(lanes, gequal ? _mm256_xor_si256(_mm256_cmpgt_epi32(db, zb), _mm256_set1_epi32(-1))
                                        : _mm256_cmpgt_epi32(zb, db));
}
[[gnu::always_inline]] inline __m256i MergeLanes(GroupLanes m, __m256i a, __m256i b) {
  return _mm256_blendv_epi8(a, b, m);
}
#endif
#endif
