// The flat span: one colour, no texture or Gouraud shading (untextured
// geometry, depth-only passes), settled once a span (PlanFlatSpan) and
// drawn pixel by pixel with depth or four pixels a step without it.
// Separate: its own path from ChooseSpan; its plan also decides the
// depth-only fills (DepthOnlyFill).
//
// A piece of the span builds: raster_pixels.cpp includes it inside its
// instruction set's namespace (sse2, avx2 or avx512) and an anonymous one,
// after the target pragma, so its code is compiled once for each
// instruction set and keeps internal linkage (the compiler still inlines
// across the pieces as it did in one file). Not a header to include
// anywhere else, hence no include guard and no includes of its own.

// ---------------------------------------------------------------------------
// The flat span: one colour (no texture, no Gouraud shading, fog constant
// or off), a 32-bit frame, no destination-alpha test: the untextured
// geometry of a scene, and the depth-only passes that lay down depth. The source
// colour and alpha are the same for every pixel, so the alpha test, the
// fog, PABE and the frame's alpha are settled once for the span; what is
// left per pixel is the depth and the blend with the frame. The order of
// reads and writes is the general span's (the frame is read before the
// depth is written), so buffers that share memory give the same result.

struct FlatSpanPlan {
  bool draw = true;        // false: the alpha test keeps every pixel away
  bool writeZ = false;     // the depth is written
  bool writeFrame = true;  // the frame is written
  bool blend = false;      // the frame is read and blended
  uint32_t mask = 0;       // frame bits kept
  uint32_t out = 0;        // the word written when there is no blend
  int32_t r = 0, g = 0, b = 0, a = 0;
};

bool FlatSpanFits(const Span& sp) {
  const Setup& st = *sp.st;
  return !st.tme && !sp.gouraud && (!st.fge || sp.flatF) && !st.date && st.fbits == 32 &&
         st.fpsm->unitBits == 32;
}

FlatSpanPlan PlanFlatSpan(const Span& sp) {
  const Setup& st = *sp.st;
  FlatSpanPlan p;
  int32_t r = sp.flat.r, g = sp.flat.g, b = sp.flat.b;
  const int32_t a = sp.flat.a;
  if (st.fge) {
    const uint32_t f = sp.flat.f;
    r = static_cast<int32_t>((f * static_cast<uint32_t>(r) + (255 - f) * st.fogcol[0]) >> 8);
    g = static_cast<int32_t>((f * static_cast<uint32_t>(g) + (255 - f) * st.fogcol[1]) >> 8);
    b = static_cast<int32_t>((f * static_cast<uint32_t>(b) + (255 - f) * st.fogcol[2]) >> 8);
  }
  p.writeZ = st.zwrite;
  p.mask = st.fbmsk;
  if (st.ate && !AlphaPass(st.atst, static_cast<uint32_t>(a), st.aref)) {
    switch (st.afail) {
      case 0: p.draw = false; break;  // KEEP
      case 1: p.writeZ = false; break;  // FB_ONLY
      case 2: p.writeFrame = false; break;  // ZB_ONLY
      default:  // RGB_ONLY
        p.writeZ = false;
        p.mask |= 0xFF000000u;
        break;
    }
  }
  p.blend = st.abe && (!st.pabe || (a & 0x80));
  p.r = r;
  p.g = g;
  p.b = b;
  p.a = a;
  const uint32_t ao = static_cast<uint32_t>(a) | (st.fba ? 0x80u : 0u);
  p.out = static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16 | ao << 24;
  return p;
}

template <bool kZTest, bool kZWrite, bool kBlend>
void DrawFlatSpan(const Span& sp, const FlatSpanPlan& p, int32_t y, int32_t x0, int32_t x1, Attr at,
                  const Attr& dx) {
  const Setup& st = *sp.st;
  uint32_t* const mem = sp.gs->mem.get();
  const Row frow = MakeRow(*st.fpsm, st.fbp, st.fbw, static_cast<uint32_t>(y));
  Row zrow;
  if (st.zpsm != nullptr) zrow = MakeRow(*st.zpsm, st.zbp, st.fbw, static_cast<uint32_t>(y));
  const uint32_t zmax = st.zmax;
  const uint32_t zUnit = st.zpsm != nullptr ? st.zpsm->unitBits : 32;
  const uint32_t zLimit = st.zpsm != nullptr ? UnitsInMemory(*st.zpsm) : 0;
  const bool writeFrame = p.writeFrame;
  // Fails when z + pass <= the stored depth: z < zd for GEQUAL, z <= zd for GREATER.
  const uint64_t zPass = st.ztst == 2 ? 1 : 0;
  const bool flatZ = sp.flatZ;
  const uint32_t flatz = std::min(sp.flat.z, zmax);
  const uint32_t mask = p.mask, out = p.out;
  // The blend ((A - B) C >> 7) + D with A, B and D each the source, the
  // frame or 0, written as weights of the (constant) source and the frame.
  const int32_t cs[3] = {p.r, p.g, p.b};
  const int32_t aS = st.selA == 0, aD = st.selA == 1, bS = st.selB == 0, bD = st.selB == 1;
  const int32_t dS = st.selD == 0, dD = st.selD == 1;
  const int32_t cD = st.selC == 1;
  const int32_t cConst = st.selC == 0 ? p.a : (st.selC == 1 ? 0 : static_cast<int32_t>(st.fix));
  const int32_t diffS[3] = {(aS - bS) * cs[0], (aS - bS) * cs[1], (aS - bS) * cs[2]};
  const int32_t diffD = aD - bD;
  const int32_t plusS[3] = {dS * cs[0], dS * cs[1], dS * cs[2]};
  const bool colclamp = st.colclamp;
  const uint32_t top = out & 0xFF000000u;
  bool cut = false;

  for (int32_t x = x0; x <= x1; ++x) {
    const uint32_t z = flatZ ? flatz : std::min(ZOf(at.z), zmax);
    at.z += dx.z;
    const uint32_t fa = frow.At(static_cast<uint32_t>(x));
    uint32_t dest = 0;
    if constexpr (kBlend) {
      // The frame's pixels of a row lie in a different cache line every
      // eight pixels, in an order the hardware does not foresee: ask for
      // the line sixteen pixels on while this one is worked.
      __builtin_prefetch(mem + (frow.At(static_cast<uint32_t>(x + 16)) & (kMemoryWords - 1)));
      dest = mem[fa & (kMemoryWords - 1)];
    }
    uint32_t za = 0;
    if constexpr (kZTest) {
      za = zrow.At(static_cast<uint32_t>(x));
      const uint32_t zd = LoadDepth(mem, zUnit, za, zmax);
      if (uint64_t{z} + zPass <= zd) continue;
    }
    if constexpr (kZWrite) {
      if constexpr (!kZTest) za = zrow.At(static_cast<uint32_t>(x));
      if (!StoreDepth(mem, zUnit, za, zLimit, z, zmax)) cut = true;
    }
    if (!writeFrame) continue;
    uint32_t word = out;
    if constexpr (kBlend) {
      const int32_t d[3] = {static_cast<int32_t>(dest & 0xFF), static_cast<int32_t>((dest >> 8) & 0xFF),
                            static_cast<int32_t>((dest >> 16) & 0xFF)};
      const int32_t c = cConst + cD * static_cast<int32_t>(dest >> 24);
      word = top;
      for (int i = 0; i < 3; ++i) {
        int32_t v = (((diffS[i] + diffD * d[i]) * c) >> 7) + plusS[i] + dD * d[i];
        v = colclamp ? std::clamp(v, 0, 255) : (v & 0xFF);
        word |= static_cast<uint32_t>(v) << (8 * i);
      }
    }
    if (fa >= kMemoryWords) {
      cut = true;
      continue;
    }
    mem[fa] = (mem[fa] & mask) | (word & ~mask);
  }
  if (cut) *sp.cut = true;
}

// The flat span with neither depth test nor depth write, four pixels a
// step from an even pixel where the frame keeps pixels in pairs of words
// (Setup::framePaired): the plan's colour blended with the frame in lanes
// (Blend, the vector span's arithmetic), the frame read and written as two
// pairs of words. Stops at the first group whose words would leave memory
// and returns the first pixel left to draw.
int32_t DrawFlatQuads(const Span& sp, const FlatSpanPlan& p, int32_t y, int32_t x, int32_t x1) {
#if defined(__SSE2__)
  const Setup& st = *sp.st;
  uint32_t* const mem = sp.gs->mem.get();
  const Row frow = MakeRow(*st.fpsm, st.fbp, st.fbw, static_cast<uint32_t>(y));
  const uint32_t fLimit = UnitsInMemory(*st.fpsm);
  using QL = QuadLanes;
  const uint32_t srcWord = static_cast<uint32_t>(p.r) | static_cast<uint32_t>(p.g) << 8 |
                           static_cast<uint32_t>(p.b) << 16 | static_cast<uint32_t>(p.a) << 24;
  const Quad src = Widen(_mm_set1_epi32(static_cast<int>(srcWord)));
  const PixelOps ops = OpsOf(st);
  const bool blend = p.blend;
  const __m128i keepV = _mm_set1_epi32(static_cast<int>(p.mask));
  const __m128i fbaV = _mm_set1_epi32(st.fba ? static_cast<int>(0x80000000u) : 0);
  const __m128i plain = _mm_set1_epi32(static_cast<int>(p.out));
  for (; x + 3 <= x1; x += 4) {
    const uint32_t f0 = frow.At(static_cast<uint32_t>(x)), f2 = frow.At(static_cast<uint32_t>(x + 2));
    if (std::max(f0, f2) + 1 >= fLimit) break;
    // The frame's line sixteen pixels on, asked for while this group is
    // worked (see DrawSpanQuads).
    __builtin_prefetch(mem + (frow.At(static_cast<uint32_t>(x + 16)) & (kMemoryWords - 1)));
    const __m128i dest = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mem + f0)),
                                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mem + f2)));
    __m128i o = plain;
    if (blend) o = _mm_or_si128(PackQuad(Blend<QL>(ops, src, Widen(dest))), fbaV);
    const __m128i w = _mm_or_si128(_mm_and_si128(dest, keepV), _mm_andnot_si128(keepV, o));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(mem + f0), w);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(mem + f2), _mm_unpackhi_epi64(w, w));
  }
#else
  (void)sp, (void)p, (void)y, (void)x1;
#endif
  return x;
}

void DrawFlat(const Span& sp, const SpanRow* rows, int count, const Attr& dx) {
  const Setup& st = *sp.st;
  const FlatSpanPlan p = PlanFlatSpan(sp);
  if (!p.draw) return;
  using Fn = void (*)(const Span&, const FlatSpanPlan&, int32_t, int32_t, int32_t, Attr, const Attr&);
  static constexpr Fn kFlat[8] = {
      DrawFlatSpan<false, false, false>, DrawFlatSpan<false, false, true>, DrawFlatSpan<false, true, false>,
      DrawFlatSpan<false, true, true>,   DrawFlatSpan<true, false, false>, DrawFlatSpan<true, false, true>,
      DrawFlatSpan<true, true, false>,   DrawFlatSpan<true, true, true>,
  };
  // A span whose frame is never written (a depth-only pass) reads no frame.
  const Fn fn = kFlat[(st.ztest ? 4 : 0) | (p.writeZ ? 2 : 0) | (p.blend && p.writeFrame ? 1 : 0)];
  // Without depth the frame's pixels are independent of each other and of
  // the attributes (only depth is interpolated along a flat span): groups
  // of four in lanes, an odd first pixel and the tail alone.
  const bool quads = !st.ztest && !p.writeZ && p.writeFrame && st.framePaired;
  for (const SpanRow* row = rows; row != rows + count; ++row) {
    const int32_t y = row->y, x1 = row->x1;
    int32_t x0 = row->x0;
    if (quads && x1 - x0 >= 4) {
      if ((x0 & 1) != 0) {
        fn(sp, p, y, x0, x0, row->at, dx);
        ++x0;
      }
      x0 = DrawFlatQuads(sp, p, y, x0, x1);
      if (x0 > x1) continue;
    }
    fn(sp, p, y, x0, x1, row->at, dx);
  }
}
