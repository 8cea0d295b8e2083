// The four-pixel lanes: each pixel's channels in 16-bit lanes, the texture
// function, fog, blend and bilinear filter of the scalar pipeline worked
// lane by lane (Shade, Blend, FilterTaps), two registers of four pixels in
// the baseline build and one of eight lanes' worth in the AVX2 and AVX-512
// builds (Quad), the perspective divide of four pixels, and the exact
// steps of the 16.16 attributes. Separate: it is the arithmetic the vector
// span, the flat span and the specialised span's groups share.
//
// A piece of the span builds: raster_pixels.cpp includes it inside its
// instruction set's namespace (sse2, avx2 or avx512) and an anonymous one,
// after the target pragma, so its code is compiled once for each
// instruction set and keeps internal linkage (the compiler still inlines
// across the pieces as it did in one file). Not a header to include
// anywhere else, hence no include guard and no includes of its own.

#if defined(__SSE2__)
// Per-pixel values spread over the pixel's four lanes: pixels 0 and 1 (lo)
// or 2 and 3 (hi).
inline __m128i Spread2(uint32_t p0, uint32_t p1) {
  return _mm_set_epi16(static_cast<short>(p1), static_cast<short>(p1), static_cast<short>(p1),
                       static_cast<short>(p1), static_cast<short>(p0), static_cast<short>(p0),
                       static_cast<short>(p0), static_cast<short>(p0));
}

// Four words gathered one by one into a vector. Built from the values, not
// loaded from the array they were stored to: a wide load of four narrow
// stores cannot be forwarded and waits for them to reach the cache.
inline __m128i Words(const uint32_t (&w)[4]) {
  return _mm_set_epi32(static_cast<int>(w[3]), static_cast<int>(w[2]), static_cast<int>(w[1]),
                       static_cast<int>(w[0]));
}

// The pixel arithmetic below works on 16-bit lanes, four to a pixel. The
// same operations serve one 128-bit register of two pixels (Lanes128) and,
// in the AVX2 build, one 256-bit register of four (Lanes256: every
// operation used acts on each 128-bit half alone, so a half is exactly the
// 128-bit register it stands for).
struct Lanes128 {
  using T = __m128i;
  static T Zero() { return _mm_setzero_si128(); }
  static T Set16(int v) { return _mm_set1_epi16(static_cast<short>(v)); }
  static T Add(T a, T b) { return _mm_add_epi16(a, b); }
  static T Sub(T a, T b) { return _mm_sub_epi16(a, b); }
  static T MulLo(T a, T b) { return _mm_mullo_epi16(a, b); }
  static T MulHi(T a, T b) { return _mm_mulhi_epi16(a, b); }
  static T Min(T a, T b) { return _mm_min_epi16(a, b); }
  static T Max(T a, T b) { return _mm_max_epi16(a, b); }
  static T And(T a, T b) { return _mm_and_si128(a, b); }
  static T Or(T a, T b) { return _mm_or_si128(a, b); }
  static T AndNot(T a, T b) { return _mm_andnot_si128(a, b); }
  static T CmpEq(T a, T b) { return _mm_cmpeq_epi16(a, b); }
  template <int N>
  static T Srl(T a) { return _mm_srli_epi16(a, N); }
  template <int N>
  static T Sll(T a) { return _mm_slli_epi16(a, N); }
  // The alpha lane of each pixel copied to its other three lanes.
  static T AlphaOf(T v) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF); }
  // Each pixel's alpha lane set (the top 16 bits of its 64).
  static T AlphaLanes() { return _mm_set1_epi64x(static_cast<long long>(~uint64_t{0} << 48)); }
  // The low or high eight bytes widened to 16-bit lanes.
  static T Lo8(T a) { return _mm_unpacklo_epi8(a, _mm_setzero_si128()); }
  static T Hi8(T a) { return _mm_unpackhi_epi8(a, _mm_setzero_si128()); }
};

#if defined(ENGINE_SPANS_WIDE)
struct Lanes256 {
  using T = __m256i;
  static T Zero() { return _mm256_setzero_si256(); }
  static T Set16(int v) { return _mm256_set1_epi16(static_cast<short>(v)); }
  static T Add(T a, T b) { return _mm256_add_epi16(a, b); }
  static T Sub(T a, T b) { return _mm256_sub_epi16(a, b); }
  static T MulLo(T a, T b) { return _mm256_mullo_epi16(a, b); }
  static T MulHi(T a, T b) { return _mm256_mulhi_epi16(a, b); }
  static T Min(T a, T b) { return _mm256_min_epi16(a, b); }
  static T Max(T a, T b) { return _mm256_max_epi16(a, b); }
  static T And(T a, T b) { return _mm256_and_si256(a, b); }
  static T Or(T a, T b) { return _mm256_or_si256(a, b); }
  static T AndNot(T a, T b) { return _mm256_andnot_si256(a, b); }
  static T CmpEq(T a, T b) { return _mm256_cmpeq_epi16(a, b); }
  template <int N>
  static T Srl(T a) { return _mm256_srli_epi16(a, N); }
  template <int N>
  static T Sll(T a) { return _mm256_slli_epi16(a, N); }
  static T AlphaOf(T v) { return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, 0xFF), 0xFF); }
  static T AlphaLanes() { return _mm256_set1_epi64x(static_cast<long long>(~uint64_t{0} << 48)); }
  static T Lo8(T a) { return _mm256_unpacklo_epi8(a, _mm256_setzero_si256()); }
  static T Hi8(T a) { return _mm256_unpackhi_epi8(a, _mm256_setzero_si256()); }
};

// Four pixels in 16-bit lanes: 0 and 1 in the low half, 2 and 3 in the high.
using Quad = __m256i;
using QuadLanes = Lanes256;
inline Quad Join(__m128i lo, __m128i hi) { return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1); }
inline __m128i LoHalf(Quad q) { return _mm256_castsi256_si128(q); }
inline __m128i HiHalf(Quad q) { return _mm256_extracti128_si256(q, 1); }
// Four pixels' words widened to 16-bit lanes.
inline Quad Widen(__m128i words) { return _mm256_cvtepu8_epi16(words); }
#else
// Four pixels as two registers of two, each operation done on both.
struct LanesPair {
  struct T {
    __m128i lo, hi;
  };
  using L = Lanes128;
#define ENGINE_PAIR0(op) \
  static T op() { return {L::op(), L::op()}; }
#define ENGINE_PAIR1(op) \
  static T op(T a) { return {L::op(a.lo), L::op(a.hi)}; }
#define ENGINE_PAIR2(op) \
  static T op(T a, T b) { return {L::op(a.lo, b.lo), L::op(a.hi, b.hi)}; }
  ENGINE_PAIR0(Zero)
  ENGINE_PAIR0(AlphaLanes)
  ENGINE_PAIR1(AlphaOf)
  ENGINE_PAIR1(Lo8)
  ENGINE_PAIR1(Hi8)
  ENGINE_PAIR2(Add)
  ENGINE_PAIR2(Sub)
  ENGINE_PAIR2(MulLo)
  ENGINE_PAIR2(MulHi)
  ENGINE_PAIR2(Min)
  ENGINE_PAIR2(Max)
  ENGINE_PAIR2(And)
  ENGINE_PAIR2(Or)
  ENGINE_PAIR2(AndNot)
  ENGINE_PAIR2(CmpEq)
#undef ENGINE_PAIR0
#undef ENGINE_PAIR1
#undef ENGINE_PAIR2
  static T Set16(int v) { return {L::Set16(v), L::Set16(v)}; }
  template <int N>
  static T Srl(T a) { return {L::Srl<N>(a.lo), L::Srl<N>(a.hi)}; }
  template <int N>
  static T Sll(T a) { return {L::Sll<N>(a.lo), L::Sll<N>(a.hi)}; }
};
using Quad = LanesPair::T;
using QuadLanes = LanesPair;
inline Quad Join(__m128i lo, __m128i hi) { return {lo, hi}; }
inline __m128i LoHalf(Quad q) { return q.lo; }
inline __m128i HiHalf(Quad q) { return q.hi; }
inline Quad Widen(__m128i words) { return {Lanes128::Lo8(words), Lanes128::Hi8(words)}; }
#endif

// Four pixels' 16-bit lanes saturated to bytes: their four words.
inline __m128i PackQuad(Quad q) { return _mm_packus_epi16(LoHalf(q), HiHalf(q)); }

// What the texture function, fog and blend read of the set-up, copied out
// once a span: a local whose address is never taken cannot be changed by
// the span's stores to local memory (the build does not assume strict
// aliasing), so it stays in registers through the loop.
struct PixelOps {
  int tfx;
  bool tcc, fge, colclamp, pabe;
  int selA, selB, selC, selD;
  int fix;
};

inline PixelOps OpsOf(const Setup& st) {
  return {st.tex.tfx, st.tex.tcc, st.fge, st.colclamp, st.pabe,
          st.selA, st.selB, st.selC, st.selD, static_cast<int>(st.fix)};
}

template <class L>
[[gnu::always_inline]] inline typename L::T Select16(int sel, typename L::T s, typename L::T d) {
  return sel == 0 ? s : (sel == 1 ? d : L::Zero());
}

// Pixels (16-bit lanes) through the texture function and fog: `tex` is
// the texel colour, `vtx` the vertex colour.
template <class L>
[[gnu::always_inline]] inline typename L::T Shade(const PixelOps& ops, typename L::T tex, typename L::T vtx, typename L::T fogF, typename L::T fogG,
                    typename L::T fogCol) {
  using T = typename L::T;
  const T alphaLanes = L::AlphaLanes();
  const T k255 = L::Set16(255);
  T c, a;
  switch (ops.tfx) {
    case 0:  // MODULATE
      c = L::Min(L::template Srl<7>(L::MulLo(tex, vtx)), k255);
      a = ops.tcc ? c : vtx;
      break;
    case 1:  // DECAL
      c = tex;
      a = ops.tcc ? tex : vtx;
      break;
    default:  // HIGHLIGHT, HIGHLIGHT2: the vertex alpha is added before alpha changes
      c = L::Min(L::Add(L::template Srl<7>(L::MulLo(tex, vtx)), L::AlphaOf(vtx)), k255);
      a = !ops.tcc ? vtx : (ops.tfx == 2 ? L::Min(L::Add(tex, vtx), k255) : tex);
      break;
  }
  T s = L::Or(L::AndNot(alphaLanes, c), L::And(alphaLanes, a));
  if (ops.fge) {
    const T fogged = L::template Srl<8>(L::Add(L::MulLo(fogF, s), L::MulLo(fogG, fogCol)));
    s = L::Or(L::AndNot(alphaLanes, fogged), L::And(alphaLanes, s));
  }
  return s;
}

// Pixels' colour lanes fogged by per-pixel factors (fogF = F, fogG = 255 -
// F in each pixel's lanes): (F C + (255 - F) FOGCOL) >> 8, the sum at most
// 255 x 255, so it stays inside an unsigned 16-bit lane.
template <class L>
[[gnu::always_inline]] inline typename L::T Fog(typename L::T s, typename L::T fogF, typename L::T fogG, typename L::T fogCol) {
  const typename L::T alphaLanes = L::AlphaLanes();
  const typename L::T fogged = L::template Srl<8>(L::Add(L::MulLo(fogF, s), L::MulLo(fogG, fogCol)));
  return L::Or(L::AndNot(alphaLanes, fogged), L::And(alphaLanes, s));
}

// Pixels blended with the frame's colour `dest`: ((A - B) C >> 7) + D on
// colour only; under PABE only the
// pixels whose source alpha has its top bit.
template <class L>
[[gnu::always_inline]] inline typename L::T Blend(const PixelOps& ops, typename L::T s, typename L::T dest) {
  using T = typename L::T;
  const T alphaLanes = L::AlphaLanes();
  const T k255 = L::Set16(255);
  const T srcA = L::AlphaOf(s);
  const T cv = ops.selC == 0 ? srcA : (ops.selC == 1 ? L::AlphaOf(dest) : L::Set16(ops.fix));
  const T diff = L::Sub(Select16<L>(ops.selA, s, dest), Select16<L>(ops.selB, s, dest));
  // (A - B) C >> 7 as the high half of a 16-bit product: A - B lies in
  // [-255, 255] and C in [0, 255], so (A - B) x 128 and C x 4 fit in a
  // signed lane, and the high half of their product is (A - B) C x 512 /
  // 65536 floored, the scalar shift's integer.
  T b = L::Add(L::MulHi(L::template Sll<7>(diff), L::template Sll<2>(cv)), Select16<L>(ops.selD, s, dest));
  if (ops.colclamp)
    b = L::Min(L::Max(b, L::Zero()), k255);
  else
    b = L::And(b, k255);
  T take = L::AndNot(alphaLanes, L::CmpEq(k255, k255));
  if (ops.pabe) {
    const T top = L::Set16(0x80);
    take = L::And(take, L::CmpEq(L::And(srcA, top), top));
  }
  return L::Or(L::And(take, b), L::AndNot(take, s));
}

// The bilinear filter on pixels' taps (16-bit lanes, weights spread over
// each pixel's lanes): ((t00 (16 - wu) + t10 wu) (16 - wv) + (t01 (16 -
// wu) + t11 wu) wv) >> 8, at most 255 x 16 x 16 = 65280, so the unsigned
// 16-bit lanes hold every step: the same integers as the scalar filter.
template <class L>
[[gnu::always_inline]] inline typename L::T Filter(typename L::T a00, typename L::T a10, typename L::T a01, typename L::T a11, typename L::T wu,
                     typename L::T wv) {
  using T = typename L::T;
  const T k16 = L::Set16(16);
  const T gu = L::Sub(k16, wu), gv = L::Sub(k16, wv);
  const T top = L::Add(L::MulLo(a00, gu), L::MulLo(a10, wu));
  const T bottom = L::Add(L::MulLo(a01, gu), L::MulLo(a11, wu));
  return L::template Srl<8>(L::Add(L::MulLo(top, gv), L::MulLo(bottom, wv)));
}

// One pixel's bilinear taps from a decoded level under REPEAT or CLAMP, as
// SampleDecoded takes them: `top` holds t00 and t10 in its low two words,
// `bottom` t01 and t11; wu and wv are the weights. Inside the level a row's
// two taps are neighbours and come in one load.
[[gnu::always_inline]] inline void BilinearTaps(const TexState& t, const uint32_t* d, int32_t w, int32_t h,
                                                int32_t u, int32_t v, __m128i& top, __m128i& bottom,
                                                uint32_t& wu, uint32_t& wv) {
  u -= 8;
  v -= 8;
  const int32_t u0 = u >> 4, v0 = v >> 4;
  wu = static_cast<uint32_t>(u & 15);
  wv = static_cast<uint32_t>(v & 15);
  if (u0 >= 0 && v0 >= 0 && u0 + 1 < w && v0 + 1 < h) {
    const uint32_t* p = d + v0 * w + u0;
    top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + w));
    return;
  }
  auto wrapU = [&](int32_t c) { return t.wms == 0 ? (c & (w - 1)) : std::clamp(c, 0, w - 1); };
  auto wrapV = [&](int32_t c) { return t.wmt == 0 ? (c & (h - 1)) : std::clamp(c, 0, h - 1); };
  const int32_t ua = wrapU(u0), ub = wrapU(u0 + 1);
  const uint32_t* rowA = d + wrapV(v0) * w;
  const uint32_t* rowB = d + wrapV(v0 + 1) * w;
  top = _mm_set_epi32(0, 0, static_cast<int>(rowA[ub]), static_cast<int>(rowA[ua]));
  bottom = _mm_set_epi32(0, 0, static_cast<int>(rowB[ub]), static_cast<int>(rowB[ua]));
}

// Four pixels' taps (BilinearTaps) filtered: their colours in 16-bit lanes.
[[gnu::always_inline]] inline Quad FilterTaps(__m128i top0, __m128i top1, __m128i top2, __m128i top3, __m128i bottom0, __m128i bottom1,
                       __m128i bottom2, __m128i bottom3, uint32_t wu0, uint32_t wu1, uint32_t wu2, uint32_t wu3,
                       uint32_t wv0, uint32_t wv1, uint32_t wv2, uint32_t wv3) {
  // Two pixels' [t00 t10 t00' t10'] -> [t00 t00' t10 t10'].
  auto pair = [](__m128i a, __m128i b) {
    return _mm_shuffle_epi32(_mm_unpacklo_epi64(a, b), _MM_SHUFFLE(3, 1, 2, 0));
  };
  const Quad t = Join(pair(top0, top1), pair(top2, top3));
  const Quad b = Join(pair(bottom0, bottom1), pair(bottom2, bottom3));
  using L = QuadLanes;
  return Filter<L>(L::Lo8(t), L::Hi8(t), L::Lo8(b), L::Hi8(b), Join(Spread2(wu0, wu1), Spread2(wu2, wu3)),
                   Join(Spread2(wv0, wv1), Spread2(wv2, wv3)));
}
#endif

// floor(v) as an int for v already known to lie in [lo, hi): the
// truncation, one less when it rounded up.
[[gnu::always_inline]] inline int32_t SafeIntFast(double v, int32_t lo, int32_t hi) {
  if (!(v >= lo)) return v > 0 ? hi : lo;
  if (v >= hi) return hi;
  const auto i = static_cast<int32_t>(v);
  return i - (static_cast<double>(i) > v ? 1 : 0);
}

#if defined(ENGINE_SPANS_WIDE)
// Four pixels' texel coordinates floor(n / q * size), clamped to
// [-2^24, 2^24] with NaN on the low end: each lane the integer SafeIntFast
// takes from the scalar divide's IEEE quotient and product. (A reciprocal
// estimate refined by Newton's steps, the divide kept for lanes near an
// integer, was measured slower in the scenes than these two divides.)
[[gnu::always_inline]] inline void PerspectiveFloor(__m256d s, __m256d t, __m256d q, double width, double height,
                                                    __m128i& u, __m128i& v) {
  // MAXPD gives its second operand for NaN, which lands on the low end.
  auto coord = [&](__m256d n, double size) {
    __m256d c = _mm256_mul_pd(_mm256_div_pd(n, q), _mm256_set1_pd(size));
    c = _mm256_min_pd(_mm256_max_pd(c, _mm256_set1_pd(-(1 << 24))), _mm256_set1_pd(1 << 24));
    return _mm256_cvttpd_epi32(_mm256_floor_pd(c));
  };
  u = coord(s, width);
  v = coord(t, height);
}

// Four pixels' bilinear taps at 12.4 texel coordinates u and v (32-bit
// lanes) from a decoded level, their addresses and checks worked out in
// lanes: false (nothing read) when a tap leaves the level, where the wrap
// modes decide. `top` and `bottom` hold the taps as FilterTaps arranges
// them (t00 t00' t10 t10' for each pair of pixels), `wu` and `wv` the
// weights over each pixel's lanes. Where the four pixels' taps lie within
// eight texels of a row (a magnified texture) they come from one window
// of the level permuted in lanes, otherwise they are gathered a pair of
// neighbours a pixel.
[[gnu::always_inline]] inline bool BilinearTapsFour(const uint32_t* d, int32_t w, int32_t h, int wShift, __m128i u,
                                                    __m128i v, Quad& top, Quad& bottom, Quad& wu, Quad& wv) {
  const __m128i k8 = _mm_set1_epi32(8), k15 = _mm_set1_epi32(15), zero = _mm_setzero_si128();
  const __m128i uu = _mm_sub_epi32(u, k8), vv = _mm_sub_epi32(v, k8);
  const __m128i u0 = _mm_srai_epi32(uu, 4), v0 = _mm_srai_epi32(vv, 4);
  // 0 <= u0, u0 + 1 < w, 0 <= v0 and v0 + 1 < h in every lane.
  const __m128i out = _mm_or_si128(
      _mm_or_si128(_mm_cmpgt_epi32(zero, u0), _mm_cmpgt_epi32(u0, _mm_set1_epi32(w - 2))),
      _mm_or_si128(_mm_cmpgt_epi32(zero, v0), _mm_cmpgt_epi32(v0, _mm_set1_epi32(h - 2))));
  if (!_mm_testz_si128(out, out)) return false;
  const __m128i idx = _mm_add_epi32(_mm_sll_epi32(v0, _mm_cvtsi32_si128(wShift)), u0);
  __m128i low = _mm_min_epi32(idx, _mm_shuffle_epi32(idx, _MM_SHUFFLE(1, 0, 3, 2)));
  low = _mm_min_epi32(low, _mm_shuffle_epi32(low, _MM_SHUFFLE(2, 3, 0, 1)));
  const __m128i rel = _mm_sub_epi32(idx, low);
  const int32_t lo = _mm_cvtsi128_si32(low);
  const __m128i far = _mm_cmpgt_epi32(rel, _mm_set1_epi32(6));
  __m256i t, b;
  if (_mm_testz_si128(far, far) && lo + int64_t{w} + 8 <= int64_t{w} * h) {
    // Each pixel's pair of places in the window: rel and rel + 1.
    const __m256i pairs = _mm256_or_si256(_mm256_cvtepu32_epi64(rel),
                                          _mm256_slli_epi64(_mm256_cvtepu32_epi64(_mm_sub_epi32(rel, _mm_set1_epi32(-1))), 32));
    t = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + lo)), pairs);
    b = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + lo + w)), pairs);
  } else {
    t = _mm256_i32gather_epi64(reinterpret_cast<const long long*>(d), idx, 4);
    b = _mm256_i32gather_epi64(reinterpret_cast<const long long*>(d + w), idx, 4);
  }
  top = _mm256_shuffle_epi32(t, _MM_SHUFFLE(3, 1, 2, 0));
  bottom = _mm256_shuffle_epi32(b, _MM_SHUFFLE(3, 1, 2, 0));
  const __m128i fu = _mm_and_si128(uu, k15), fv = _mm_and_si128(vv, k15);
  const __m128i fu2 = _mm_or_si128(fu, _mm_slli_epi32(fu, 16)), fv2 = _mm_or_si128(fv, _mm_slli_epi32(fv, 16));
  wu = Join(_mm_unpacklo_epi32(fu2, fu2), _mm_unpackhi_epi32(fu2, fu2));
  wv = Join(_mm_unpacklo_epi32(fv2, fv2), _mm_unpackhi_epi32(fv2, fv2));
  return true;
}
#endif

// The 16.16 attributes stepped over n pixels at once (exact: integer sums).
inline void StepFixed(Attr& at, const Attr& dx, int64_t n) {
  at.r += dx.r * n;
  at.g += dx.g * n;
  at.b += dx.b * n;
  at.a += dx.a * n;
  at.z += dx.z * n;
  at.f += dx.f * n;
  at.u += dx.u * n;
  at.v += dx.v * n;
}

// Whether a 16.16 value stepped by d stays inside 32 bits over pixels
// [0, last] of a span, and four steps fit too: then 32-bit lanes step it
// exactly.
inline bool LanesFit(int64_t v, int64_t d, int64_t last) {
  constexpr int64_t kLo = INT32_MIN, kHi = INT32_MAX;
  if (d < -(int64_t{1} << 28) || d > (int64_t{1} << 28)) return false;
  const int64_t end = v + d * last;
  return v >= kLo && v <= kHi && end >= kLo && end <= kHi;
}

// Whether a depth stepped by d stays inside [0, 2^48) over pixels [0, last]:
// then ZOf needs no clamp.
inline bool ZPlain(int64_t v, int64_t d, int64_t last) {
  constexpr int64_t kTop = int64_t{1} << 48;
  if (d < -kTop || d > kTop) return false;
  const int64_t end = v + d * last;
  return v >= 0 && v < kTop && end >= 0 && end < kTop;
}
