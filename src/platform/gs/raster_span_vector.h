// The vector span: sprites, 2D and text (flat-coloured, UV-textured,
// magnified, no tests, a 32-bit frame) four pixels a step, and eight a
// step in the AVX2 and AVX-512 builds. Separate: its own path from
// ChooseSpan, with its own conditions (VectorSpanFits).
//
// A piece of the span builds: raster_pixels.cpp includes it inside its
// instruction set's namespace (sse2, avx2 or avx512) and an anonymous one,
// after the target pragma, so its code is compiled once for each
// instruction set and keeps internal linkage (the compiler still inlines
// across the pieces as it did in one file). Not a header to include
// anywhere else, hence no include guard and no includes of its own.

// ---------------------------------------------------------------------------
// The vector span: four pixels at a time (SSE2; the AVX2 build takes eight
// a step where it can, DrawSpanVector below), for the spans most of a
// frame is made of: flat-coloured, UV-textured (sprites, 2D, text) with the
// texture magnified throughout (one level), no alpha, destination-alpha or
// depth test, a 32-bit frame; any texture function, flat fog, any blend.
// The arithmetic is the scalar pipeline's, lane by lane in 16-bit lanes
// (the largest intermediate is 255 x 255, the blend's signed product taken
// as the high half of a scaled one). A group whose texture taps leave the
// decoded texture, or whose frame addresses leave memory, goes through the
// scalar pipeline instead, so edge cases stay in one place.

bool VectorSpanFits(const Span& sp) {
#if defined(__SSE2__)
  const Setup& st = *sp.st;
  const TexState& t = st.tex;
  return st.tme && st.fst && !sp.gouraud && (!st.fge || sp.flatF) && !st.ate && !st.date && !st.ztest &&
         !st.zwrite && st.fbits == 32 && st.fpsm->unitBits == 32 && t.lcm && t.k <= 0 && t.wms < 2 &&
         t.wmt < 2;
#else
  (void)sp;
  return false;
#endif
}

// A flat-shaded span's vertex colour, fog factors (F, 255 - F) and fog
// colour over four pixels' 16-bit lanes.
struct FlatShading {
  Quad vtx, fogF, fogG, fogCol;
};

inline FlatShading FlatShadingOf(const Span& sp) {
  const Setup& st = *sp.st;
  const Frag flat = sp.flat;
  const uint32_t vtxWord = static_cast<uint32_t>(flat.r) | static_cast<uint32_t>(flat.g) << 8 |
                           static_cast<uint32_t>(flat.b) << 16 | static_cast<uint32_t>(flat.a) << 24;
  const uint32_t fogWord = st.fogcol[0] | st.fogcol[1] << 8 | st.fogcol[2] << 16;
  return {Widen(_mm_set1_epi32(static_cast<int>(vtxWord))), QuadLanes::Set16(static_cast<int>(flat.f)),
          QuadLanes::Set16(static_cast<int>(255 - flat.f)), Widen(_mm_set1_epi32(static_cast<int>(fogWord)))};
}

// The vector span's pixel x through the scalar pipeline; x and the
// attributes stepped past it.
inline void DrawVectorPixelAlone(const Span& sp, int32_t y, int32_t& x, Attr& at, const Attr& dx) {
  DrawSpan<true, false, false, true>(sp, y, x, x, at, dx);
  at.u += dx.u;
  at.v += dx.v;
  at.z += dx.z;
  at.f += dx.f;
  ++x;
}

// The vector span four pixels a step (the AVX2 build's eight-pixel groups
// leave it a span's last pixels and the spans its lanes do not fit).
void DrawSpanQuads(const Span& sp, int32_t y, int32_t x0, int32_t x1, Attr at, const Attr& dx) {
#if defined(__SSE2__)
  const Setup& st = *sp.st;
  const TexState& t = st.tex;
  uint32_t* const mem = sp.gs->mem.get();
  const Row frow = MakeRow(*st.fpsm, st.fbp, st.fbw, static_cast<uint32_t>(y));
  const uint32_t fLimit = UnitsInMemory(*st.fpsm);
  const uint32_t* const data = t.data[0];
  const int32_t tw = t.lv[0].w, th = t.lv[0].h;
  const bool linear = t.mmag;
  const uint32_t keep = st.fbmsk;
  const uint32_t fbaBits = st.fba ? 0x80000000u : 0u;
  using QL = QuadLanes;
  const FlatShading shading = FlatShadingOf(sp);
  const Quad vtx = shading.vtx, fogF = shading.fogF, fogG = shading.fogG, fogCol = shading.fogCol;
  const PixelOps ops = OpsOf(st);
  const bool blend = st.abe;

  int32_t x = x0;
  // A sprite's row samples one texture row pair throughout (V does not
  // move along it): the row, its weight and its check are worked out once
  // a span, and a group of four needs only its first and last U checked,
  // U moving one way along the span.
  const bool oneRow = linear && dx.v == 0;
  const int32_t spanV = static_cast<int32_t>(at.v >> 16) - 8;
  const bool rowInside = oneRow && (spanV >> 4) >= 0 && (spanV >> 4) + 1 < th;
  const uint32_t* const row0 = rowInside ? data + (spanV >> 4) * tw : data;
  const uint32_t rowWeight = static_cast<uint32_t>(spanV & 15);
  // Where the frame keeps each even pixel's right neighbour in the next
  // word, a group starting on an even pixel reads and writes the frame as
  // two pairs of words; the odd first pixel of a span is drawn alone
  // unless that would cost a group.
  const bool paired = st.framePaired;
  if (paired && (x & 1) != 0 && x + 4 <= x1 && ((x1 - x + 1) & 3) != 0) DrawVectorPixelAlone(sp, y, x, at, dx);
  const __m128i keepV = _mm_set1_epi32(static_cast<int>(keep));
  const __m128i fbaV = _mm_set1_epi32(static_cast<int>(fbaBits));

  for (; x + 3 <= x1; x += 4) {
    const Attr start = at;
    bool inside = true;
    bool gathered = false;
    Quad tex = QL::Zero();
    if (rowInside) {
      const int32_t uFirst = static_cast<int32_t>(at.u >> 16) - 8;
      const int32_t uLast = static_cast<int32_t>((at.u + 3 * dx.u) >> 16) - 8;
      if ((std::min(uFirst, uLast) >> 4) >= 0 && (std::max(uFirst, uLast) >> 4) + 1 < tw) {
        gathered = true;
        // Kept in registers, not arrays: a stored vector read back whole
        // waits for its store.
        const int32_t u0 = uFirst;
        const int32_t u1 = static_cast<int32_t>((at.u + dx.u) >> 16) - 8;
        const int32_t u2 = static_cast<int32_t>((at.u + 2 * dx.u) >> 16) - 8;
        const int32_t u3 = uLast;
        at.u += 4 * dx.u;
        at.z += 4 * dx.z;
        at.f += 4 * dx.f;
        auto tap = [&](int32_t u, int32_t below) {
          return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row0 + (u >> 4) + below));
        };
        auto w = [](int32_t u) { return static_cast<uint32_t>(u & 15); };
        tex = FilterTaps(tap(u0, 0), tap(u1, 0), tap(u2, 0), tap(u3, 0), tap(u0, tw), tap(u1, tw), tap(u2, tw),
                         tap(u3, tw), w(u0), w(u1), w(u2), w(u3), rowWeight, rowWeight, rowWeight, rowWeight);
      }
    }
    if (!gathered) {
      __m128i top[4] = {}, bottom[4] = {};
      uint32_t c00[4] = {}, fu[4] = {}, fv[4] = {};
      for (int i = 0; i < 4; ++i) {
        int32_t u = static_cast<int32_t>(at.u >> 16), v = static_cast<int32_t>(at.v >> 16);
        at.u += dx.u;
        at.v += dx.v;
        at.z += dx.z;
        at.f += dx.f;
        if (!linear) {
          int32_t tu = u >> 4, tv = v >> 4;
          inside = inside && tu >= 0 && tv >= 0 && tu < tw && tv < th;
          if (inside) c00[i] = data[tv * tw + tu];
          continue;
        }
        u -= 8;
        v -= 8;
        int32_t u0 = u >> 4, v0 = v >> 4;
        inside = inside && u0 >= 0 && v0 >= 0 && u0 + 1 < tw && v0 + 1 < th;
        if (!inside) continue;
        fu[i] = static_cast<uint32_t>(u & 15);
        fv[i] = static_cast<uint32_t>(v & 15);
        const uint32_t* p = data + v0 * tw + u0;
        top[i] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        bottom[i] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + tw));
      }
      if (!linear) {
        const __m128i t00 = Words(c00);
        tex = Widen(t00);
      } else if (inside) {
        tex = FilterTaps(top[0], top[1], top[2], top[3], bottom[0], bottom[1], bottom[2], bottom[3], fu[0], fu[1],
                         fu[2], fu[3], fv[0], fv[1], fv[2], fv[3]);
      }
    }
    uint32_t fa[4];
    const bool pairs = paired && (x & 1) == 0;
    if (pairs) {
      fa[0] = frow.At(static_cast<uint32_t>(x));
      fa[2] = frow.At(static_cast<uint32_t>(x + 2));
      fa[1] = fa[0] + 1;
      fa[3] = fa[2] + 1;
    } else {
      for (int i = 0; i < 4; ++i) fa[i] = frow.At(static_cast<uint32_t>(x + i));
    }
    for (int i = 0; i < 4; ++i) inside = inside && fa[i] < fLimit;
    if (!inside) {
      DrawSpan<true, false, false, true>(sp, y, x, x + 3, start, dx);
      continue;
    }
    // The frame's line sixteen pixels on is asked for while this group
    // is worked (eight pixels of a row share a line, in an order the
    // hardware prefetcher does not follow).
    __builtin_prefetch(mem + (frow.At(static_cast<uint32_t>(x + 16)) & (kMemoryWords - 1)));
    // The frame as it is before the group writes (the group's pixels are
    // four different words, and nothing else writes in between).
    __m128i dest;
    if (pairs) {
      dest = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mem + fa[0])),
                                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mem + fa[2])));
    } else {
      dest = _mm_set_epi32(static_cast<int>(mem[fa[3]]), static_cast<int>(mem[fa[2]]), static_cast<int>(mem[fa[1]]),
                           static_cast<int>(mem[fa[0]]));
    }
    Quad s = Shade<QL>(ops, tex, vtx, fogF, fogG, fogCol);
    if (blend) s = Blend<QL>(ops, s, Widen(dest));
    const __m128i o = _mm_or_si128(PackQuad(s), fbaV);
    const __m128i w = _mm_or_si128(_mm_and_si128(dest, keepV), _mm_andnot_si128(keepV, o));
    if (pairs) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(mem + fa[0]), w);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(mem + fa[2]), _mm_unpackhi_epi64(w, w));
    } else {
      uint32_t words[4];
      _mm_storeu_si128(reinterpret_cast<__m128i*>(words), w);
      for (int i = 0; i < 4; ++i) mem[fa[i]] = words[i];
    }
  }
  if (x <= x1) DrawSpan<true, false, false, true>(sp, y, x, x1, at, dx);
#else
  DrawSpan<true, false, false, true>(sp, y, x0, x1, at, dx);
#endif
}

#if defined(ENGINE_SPANS_WIDE)
// The vector span eight pixels a step, from an even pixel (the frame's
// pairs of words, Setup::framePaired): U and V stepped in 32-bit lanes
// (the caller checks SpanFits32), the taps sampled in lanes (SampleEight),
// the texture function, fog and blend on two halves of four (Shade, Blend),
// the frame read and written as four pairs of words. A group whose words
// leave memory goes through the scalar pipeline. Returns the first pixel left to draw; `at` is stepped to it.
int32_t DrawVectorEights(const Span& sp, int32_t y, int32_t x, int32_t x1, Attr& at, const Attr& dx) {
  const Setup& st = *sp.st;
  const TexState& t = st.tex;
  uint32_t* const mem = sp.gs->mem.get();
  if ((x & 1) != 0) DrawVectorPixelAlone(sp, y, x, at, dx);  // an odd first pixel
  const Row frow = MakeRow(*st.fpsm, st.fbp, st.fbw, static_cast<uint32_t>(y));
  const uint32_t* const data = t.data[0];
  const int32_t tw = t.lv[0].w, th = t.lv[0].h;
  const int wShift = __builtin_ctz(static_cast<uint32_t>(tw));  // level sizes are powers of two
  const bool linear = t.mmag;
  const bool repeatU = t.wms == 0, repeatV = t.wmt == 0;  // else CLAMP (VectorSpanFits)
  const __m256i keepV = _mm256_set1_epi32(static_cast<int>(st.fbmsk));
  const __m256i fbaV = _mm256_set1_epi32(st.fba ? static_cast<int>(0x80000000u) : 0);
  using QL = QuadLanes;
  const FlatShading shading = FlatShadingOf(sp);
  const Quad vtx = shading.vtx, fogF = shading.fogF, fogG = shading.fogG, fogCol = shading.fogCol;
  const PixelOps ops = OpsOf(st);
  const bool blend = st.abe;
  // The frame is read only when it is blended or partly kept.
  const bool readFrame = blend || st.fbmsk != 0;
  __m256i uL = StepLanes(at.u, dx.u), vL = StepLanes(at.v, dx.v);
  const __m256i uStep = _mm256_set1_epi32(static_cast<int32_t>(8 * dx.u));
  const __m256i vStep = _mm256_set1_epi32(static_cast<int32_t>(8 * dx.v));

  // The groups drawn so far: `at` is stepped over them only when it is
  // needed (a group through the scalar pipeline, the end), so that no copy
  // of it is made (and read back) a group.
  int32_t groupsFrom = x;
  auto stepTo = [&](int32_t to) {
    const int64_t n = to - groupsFrom;
    at.u += n * dx.u;
    at.v += n * dx.v;
    at.z += n * dx.z;
    at.f += n * dx.f;
    groupsFrom = to;
  };
  for (; x + 7 <= x1; x += 8) {
    // 12.4 texel coordinates: the 16.16 values' integer parts.
    const __m256i u = _mm256_srai_epi32(uL, 16), v = _mm256_srai_epi32(vL, 16);
    uL = _mm256_add_epi32(uL, uStep);
    vL = _mm256_add_epi32(vL, vStep);
    uint32_t fa[4];
    for (int i = 0; i < 4; ++i) fa[i] = frow.At(static_cast<uint32_t>(x + 2 * i));
    if ((fa[0] | fa[1] | fa[2] | fa[3]) + 1 >= kMemoryWords) {
      stepTo(x);
      DrawSpan<true, false, false, true>(sp, y, x, x + 7, at, dx);
      continue;
    }
    const Eight tex = SampleEight(data, tw, th, LevelLanes::Of(tw, th), wShift, linear, repeatU, repeatV, u, v);
    // The frame's line sixteen pixels on is asked for while this group is
    // worked (eight pixels of a row share a line, in an order the hardware
    // prefetcher does not follow).
    __builtin_prefetch(mem + (frow.At(static_cast<uint32_t>(x + 16)) & (kMemoryWords - 1)));
    auto pair = [&](int i) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mem + fa[i])); };
    __m256i dest = _mm256_setzero_si256();
    if (readFrame) dest = Join(_mm_unpacklo_epi64(pair(0), pair(1)), _mm_unpacklo_epi64(pair(2), pair(3)));
    Quad sa = Shade<QL>(ops, tex.a, vtx, fogF, fogG, fogCol);
    Quad sb = Shade<QL>(ops, tex.b, vtx, fogF, fogG, fogCol);
    if (blend) {
      const Eight d = WidenEight(dest);
      sa = Blend<QL>(ops, sa, d.a);
      sb = Blend<QL>(ops, sb, d.b);
    }
    const __m256i o = _mm256_or_si256(_mm256_packus_epi16(sa, sb), fbaV);
    const __m256i wds = _mm256_or_si256(_mm256_and_si256(dest, keepV), _mm256_andnot_si256(keepV, o));
    const __m128i lo = LoHalf(wds), hi = HiHalf(wds);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(mem + fa[0]), lo);
    _mm_storeh_pd(reinterpret_cast<double*>(mem + fa[1]), _mm_castsi128_pd(lo));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(mem + fa[2]), hi);
    _mm_storeh_pd(reinterpret_cast<double*>(mem + fa[3]), _mm_castsi128_pd(hi));
  }
  stepTo(x);
  return x;
}
#endif

// The vector span: eight pixels a step in the AVX2 build where the frame
// keeps pixels in pairs and U and V fit in 32-bit lanes, four otherwise.
void DrawSpanVector(const Span& sp, int32_t y, int32_t x0, int32_t x1, Attr at, const Attr& dx) {
#if defined(ENGINE_SPANS_WIDE)
  const int64_t last = x1 - x0;
  if (last >= 8 && sp.st->framePaired && SpanFits32(at.u, dx.u, last) && SpanFits32(at.v, dx.v, last))
    x0 = DrawVectorEights(sp, y, x0, x1, at, dx);
  if (x0 > x1) return;
#endif
  DrawSpanQuads(sp, y, x0, x1, at, dx);
}
