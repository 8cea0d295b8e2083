// The specialised span (DrawSpanFast), the path of a scene's textured and
// shaded triangles: the row loop, the scalar pixel its rows' ends take, the
// four-pixel groups, and the hand-over to the eight-pixel groups in the
// AVX2 and AVX-512 builds. Separate from the groups' own loops and from
// the reference it must match.
//
// A piece of the span builds: raster_pixels.cpp includes it inside its
// instruction set's namespace (sse2, avx2 or avx512) and an anonymous one,
// after the target pragma, so its code is compiled once for each
// instruction set and keeps internal linkage (the compiler still inlines
// across the pieces as it did in one file). Not a header to include
// anywhere else, hence no include guard and no includes of its own.

// ---------------------------------------------------------------------------
// The specialised span: the general pipeline with what the scenes' spans
// never need taken out at compile time or once a span: a 32-bit frame, no
// destination-alpha test, depth in 32- or 16-bit units, the texture read
// from level 0 with one filter (no level of detail per pixel). Texture,
// Gouraud shading, depth and blending are template arguments; the blend's
// selectors become weights ((A - B) C >> 7) + D with A, B, D and C each one
// of their choices times 1, the rest times 0, the same integers as the
// general span's. A perspective span divides S and T by Q together in one
// two-lane division, each lane the same IEEE quotient as a scalar divide,
// then scales by the texture size as the general span does; nothing is
// reassociated. The order of reads and writes is the general span's.

// kOne: a span of one pixel, through the same scalar pixel as a longer
// span's last ones, without the groups' set-up and its stack frame (one in
// ten of the game's textured depth-tested spans is one pixel wide, one in
// five of the unblended ones: slivers and the tips of small triangles).
//
// A call draws a run of rows of one primitive: the settings below are
// loaded once for all of them, each row then sets up its own addresses and
// start values.
template <int kTex, bool kGouraud, bool kZ, bool kBlend, bool kOne = false>
[[gnu::noinline]] void DrawSpanFast(const Span& sp, const SpanRow* rows, int count, const Attr& dx) {
  if constexpr (!kOne) {
    if (count == 1 && rows[0].x0 == rows[0].x1) return DrawSpanFast<kTex, kGouraud, kZ, kBlend, true>(sp, rows, 1, dx);
  }
  const Setup& st = *sp.st;
  uint32_t* const mem = sp.gs->mem.get();
  Row frow, zrow;  // the current row's addresses
  Attr at;         // the current pixel's values
  const uint32_t zLimit = st.zpsm != nullptr ? UnitsInMemory(*st.zpsm) : 0;
  const bool z16 = st.zpsm != nullptr && st.zpsm->unitBits == 16;
  const uint32_t fbmsk = st.fbmsk;
  const bool ate = st.ate, ztest = st.ztest, zwrite = st.zwrite;
  const int atst = st.atst, afail = st.afail;
  const uint32_t aref = st.aref, zmax = st.zmax;
  const uint64_t zPass = st.ztst == 2 ? 1 : 0;  // fails when z + zPass <= the stored depth
  const bool abe = kBlend && st.abe, pabe = st.pabe, colclamp = st.colclamp, fge = st.fge, fst = st.fst;
  const int32_t aS = st.selA == 0, aD = st.selA == 1, bS = st.selB == 0, bD = st.selB == 1;
  const int32_t dS = st.selD == 0, dD = st.selD == 1;
  const int32_t cA = st.selC == 0, cD = st.selC == 1;
  const int32_t cF = st.selC >= 2 ? static_cast<int32_t>(st.fix) : 0;
  const uint32_t fbaBit = st.fba ? 0x80u : 0u;
  const uint32_t fog0 = st.fogcol[0], fog1 = st.fogcol[1], fog2 = st.fogcol[2];
  const bool flatZ = sp.flatZ, flatF = sp.flatF;
  const Frag flat = sp.flat;
  const TexState& t = st.tex;
  const int tfx = t.tfx;
  const bool tcc = t.tcc;
  const uint32_t* const tdata = t.data[0];
  const int32_t tw = t.lv[0].w, th = t.lv[0].h;
  const bool wrapFree = t.wms < 2 && t.wmt < 2;
  [[maybe_unused]] const int wShift = __builtin_ctz(static_cast<uint32_t>(tw));  // level sizes are powers of two
#if defined(__SSE2__)
  const __m128d texWH = kTex ? _mm_set_pd(t.lv[0].h * 16.0, t.lv[0].w * 16.0) : _mm_setzero_pd();
#else
  const double texW = kTex ? t.lv[0].w * 16.0 : 0.0, texH = kTex ? t.lv[0].h * 16.0 : 0.0;
#endif
  bool cut = false;

  // The vertex colour at the current pixel.
  auto colour = [&](int32_t& r, int32_t& g, int32_t& b, int32_t& a) {
    if constexpr (kGouraud) {
      r = Chan(at.r);
      g = Chan(at.g);
      b = Chan(at.b);
      a = Chan(at.a);
    } else {
      r = flat.r;
      g = flat.g;
      b = flat.b;
      a = flat.a;
    }
  };
  // The texel coordinates (12.4) at the current pixel.
  auto texel = [&](int32_t& u, int32_t& v) {
    if (fst) {
      u = static_cast<int32_t>(at.u >> 16);
      v = static_cast<int32_t>(at.v >> 16);
    } else {
#if defined(__SSE2__)
      const __m128d uv = _mm_mul_pd(_mm_div_pd(_mm_set_pd(at.t, at.s), _mm_set1_pd(at.q)), texWH);
      u = SafeIntFast(_mm_cvtsd_f64(uv), -(1 << 24), 1 << 24);
      v = SafeIntFast(_mm_cvtsd_f64(_mm_unpackhi_pd(uv, uv)), -(1 << 24), 1 << 24);
#else
      u = SafeIntFast(at.s / at.q * texW, -(1 << 24), 1 << 24);
      v = SafeIntFast(at.t / at.q * texH, -(1 << 24), 1 << 24);
#endif
    }
  };
  // One pixel's step; the group loop leaves out the values it carries in
  // lanes.
  auto stepGroup = [&](bool colourLanes, bool fogLanes) __attribute__((always_inline)) {
    if constexpr (kGouraud) {
      if (!colourLanes) {
        at.r += dx.r;
        at.g += dx.g;
        at.b += dx.b;
        at.a += dx.a;
      }
    }
    at.z += dx.z;
    if (!fogLanes) at.f += dx.f;
    if constexpr (kTex != 0) {
      if (fst) {
        at.u += dx.u;
        at.v += dx.v;
      } else {
        at.s += dx.s;
        at.t += dx.t;
        at.q += dx.q;
      }
    }
  };
  auto step = [&]() __attribute__((always_inline)) { stepGroup(false, false); };
  // The depth stored at unit za under the mask, and z written there (a unit
  // past the buffer's end in memory cuts the primitive there).
  [[maybe_unused]] auto storedDepth = [&](uint32_t za) __attribute__((always_inline)) {
    return (z16 ? ReadUnit(mem, 16, za) : mem[za & (kMemoryWords - 1)]) & zmax;
  };
  [[maybe_unused]] auto writeDepth = [&](uint32_t za, uint32_t z) __attribute__((always_inline)) {
    if (za >= zLimit)
      cut = true;
    else if (z16)
      WriteUnit(mem, 16, za, z, zmax);
    else
      mem[za] = (mem[za] & ~zmax) | z;
  };

  auto pixel = [&](int32_t x) __attribute__((always_inline)) {
    int32_t r, g, b, a;
    colour(r, g, b, a);
    const uint32_t zIn = flatZ ? flat.z : ZOf(at.z);
    const uint32_t f = flatF ? flat.f : static_cast<uint32_t>(Chan(at.f));
    // The depth test first: a pixel behind the buffer's is neither
    // sampled nor shaded. Only reads come before it, so the order of the
    // memory's reads and writes is the chip's.
    [[maybe_unused]] uint32_t z = 0, za = 0;
    if constexpr (kZ) {
      z = std::min(zIn, zmax);
      za = zrow.At(static_cast<uint32_t>(x));
      if (ztest) {
        if (uint64_t{z} + zPass <= storedDepth(za)) {
          step();
          return;
        }
      }
    }

    if constexpr (kTex != 0) {
      int32_t u, v;
      texel(u, v);
      const uint32_t tc = SampleDecoded(mem, t, 0, tdata, tw, th, wrapFree, u, v, kTex == 2);
      const int32_t tr = static_cast<int32_t>(tc & 0xFF), tg = static_cast<int32_t>((tc >> 8) & 0xFF);
      const int32_t tb = static_cast<int32_t>((tc >> 16) & 0xFF), ta = static_cast<int32_t>(tc >> 24);
      if (tfx == 0) {  // MODULATE
        r = std::min((tr * r) >> 7, 255);
        g = std::min((tg * g) >> 7, 255);
        b = std::min((tb * b) >> 7, 255);
        if (tcc) a = std::min((ta * a) >> 7, 255);
      } else if (tfx == 1) {  // DECAL
        r = tr;
        g = tg;
        b = tb;
        if (tcc) a = ta;
      } else {  // HIGHLIGHT, HIGHLIGHT2
        r = std::min(((tr * r) >> 7) + a, 255);
        g = std::min(((tg * g) >> 7) + a, 255);
        b = std::min(((tb * b) >> 7) + a, 255);
        if (tcc) a = tfx == 2 ? std::min(ta + a, 255) : ta;
      }
    }
    if (fge) {
      r = static_cast<int32_t>((f * static_cast<uint32_t>(r) + (255 - f) * fog0) >> 8);
      g = static_cast<int32_t>((f * static_cast<uint32_t>(g) + (255 - f) * fog1) >> 8);
      b = static_cast<int32_t>((f * static_cast<uint32_t>(b) + (255 - f) * fog2) >> 8);
    }

    step();

    bool writeFrame = true, writeZ = zwrite;
    uint32_t mask = fbmsk;
    if (ate && !AlphaPass(atst, static_cast<uint32_t>(a), aref)) {
      switch (afail) {
        case 0: return;  // KEEP
        case 1: writeZ = false; break;  // FB_ONLY
        case 2: writeFrame = false; break;  // ZB_ONLY
        default:  // RGB_ONLY
          writeZ = false;
          mask |= 0xFF000000u;
          break;
      }
    }

    const uint32_t fa = frow.At(static_cast<uint32_t>(x));
    // A row's pixels change cache line every eight, in an order the
    // hardware prefetcher does not follow: the lines sixteen pixels on
    // are asked for while this pixel is worked.
    // Eight pixels of a row share a line (sixteen of a 16-bit depth row).
    if ((x & 7) == 0) {
      __builtin_prefetch(mem + (frow.At(static_cast<uint32_t>(x + 16)) & (kMemoryWords - 1)));
      if constexpr (kZ)
        __builtin_prefetch(mem + ((zrow.At(static_cast<uint32_t>(x + 16)) >> (z16 ? 1 : 0)) & (kMemoryWords - 1)));
    }
    uint32_t dest = 0;
    if constexpr (kBlend) {
      if (abe) dest = mem[fa & (kMemoryWords - 1)];
    }

    if constexpr (kZ) {
      if (writeZ) writeDepth(za, z);
    }
    if (!writeFrame) return;

    if constexpr (kBlend) {
      if (abe && (!pabe || (a & 0x80))) {
        const int32_t dr = static_cast<int32_t>(dest & 0xFF), dg = static_cast<int32_t>((dest >> 8) & 0xFF);
        const int32_t db = static_cast<int32_t>((dest >> 16) & 0xFF), da = static_cast<int32_t>(dest >> 24);
        const int32_t c = cA * a + cD * da + cF;
        r = ((((aS - bS) * r + (aD - bD) * dr) * c) >> 7) + dS * r + dD * dr;
        g = ((((aS - bS) * g + (aD - bD) * dg) * c) >> 7) + dS * g + dD * dg;
        b = ((((aS - bS) * b + (aD - bD) * db) * c) >> 7) + dS * b + dD * db;
        if (colclamp) {
          r = std::clamp(r, 0, 255);
          g = std::clamp(g, 0, 255);
          b = std::clamp(b, 0, 255);
        } else {
          r &= 0xFF;
          g &= 0xFF;
          b &= 0xFF;
        }
      }
    }
    const uint32_t out = static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) |
                         (static_cast<uint32_t>(b) << 16) | ((static_cast<uint32_t>(a) | fbaBit) << 24);
    if (fa >= kMemoryWords) {
      cut = true;
      return;
    }
    mem[fa] = (mem[fa] & mask) | (out & ~mask);
  };

#if defined(__SSE2__)
  // What the groups below take from the primitive alone.
  [[maybe_unused]] const bool lanesMay =
      st.depthApart && (kTex == 0 || wrapFree) && (kBlend || kTex != 0 || fge || kGouraud);
  [[maybe_unused]] const __m128i zero = _mm_setzero_si128();
  [[maybe_unused]] const Quad fogColQ = Widen(_mm_set1_epi32(static_cast<int>(fog0 | fog1 << 8 | fog2 << 16)));
  [[maybe_unused]] const PixelOps ops = OpsOf(st);
  [[maybe_unused]] const uint32_t fbaBits = fbaBit << 24;
  // Depth in 32-bit units whose even pixels have their right neighbour
  // in the next word (see Setup::depthPaired).
  [[maybe_unused]] const bool zPaired = kZ && st.depthPaired;
  // Groups start on an even pixel where the frame keeps pairs of
  // pixels in neighbouring words (see Setup::framePaired), unless that would
  // cost a group: an odd first pixel is then the second of a group
  // whose first is neither read, sampled nor written (in a span of one
  // or two pixels it is drawn alone).
  [[maybe_unused]] const bool paired = st.framePaired;
#if defined(ENGINE_SPANS_WIDE)
  // The eights' instance for this call's rows, chosen at the first row that
  // takes them (the choice reads settings only such rows are sure to have).
  EightsFn eights = nullptr;
  auto eightsOf = [&]() __attribute__((always_inline)) {
    if (eights == nullptr) eights = EightsOf<kTex, kGouraud, kZ, kBlend>(st, ops);
    return eights;
  };
#endif
#if defined(ENGINE_SPANS_ZMM)
  // Whether rows of two to seven pixels are drawn as one group each, a run
  // of them a call (DrawRowsAsOneGroup).
  const bool oneGroups = !kOne && !ate && lanesMay && paired && (!kZ || zPaired || st.depthHalvesPaired);
#endif
#endif
  for (const SpanRow* row = rows; row != rows + count; ++row) {
#if defined(ENGINE_SPANS_ZMM)
    // The run of one-group rows from here; the row it stops at (of another
    // length, or one the group does not take) is drawn below as before.
    if (oneGroups && row->x0 != row->x1 && row->x1 - row->x0 < kOneGroupTo) {
      row = DrawRowsAsOneGroup<kTex, kGouraud, kZ, kBlend>(sp, ops, zLimit, row, rows + count, dx);
      if (row == rows + count) break;
    }
#endif
    const int32_t y = row->y, x0 = row->x0, x1 = row->x1;
    at = row->at;
    frow = MakeRow(*st.fpsm, st.fbp, st.fbw, static_cast<uint32_t>(y));
    if (st.zpsm != nullptr) zrow = MakeRow(*st.zpsm, st.zbp, st.fbw, static_cast<uint32_t>(y));
    int32_t x = x0;
#if defined(__SSE2__)
    // A row of one pixel takes the pixel alone, as a call of one such row does.
    if (!kOne && x0 != x1) {
      // Spans four pixels at a time: the colours, texels, depths and
      // fog factors one by one, the texture function, fog and any blend on four
      // pixels at once (Shade, Blend: the scalar arithmetic lane by
      // lane), the depth test and the writes in pixel order (in the AVX2
      // build a group on paired 32-bit depth units tests and writes at once,
      // which the buffers being apart makes the same). Only
      // without an alpha test and while the frame and the depth buffer share
      // no memory (a later pixel's frame read cannot meet an earlier pixel's
      // depth write, nor a later pixel's depth read an earlier frame write),
      // and under REPEAT or CLAMP only, whose texels all come from the
      // decoded level (the region modes may read memory the group writes).
      // An untextured, unfogged, unblended span has nothing for the vectors.
      // Under an alpha test only the AVX2 build's eight-pixel groups run
      // (the test a lane mask there), the rest of the span pixel by pixel.
#if defined(ENGINE_SPANS_WIDE)
      if (ate && lanesMay && st.framePaired && (!kZ || st.depthPaired || st.depthHalvesPaired) &&
          x1 - x + 1 >= kEightsFrom)
        x = eightsOf()(sp, frow, zrow, zLimit, ops, x, x1, at, dx, nullptr);
#endif
      if (!ate && lanesMay) {
#if defined(ENGINE_SPANS_WIDE)
        // Eight pixels a step from an even pixel (see DrawFastEights): while
        // the frame, and any depth, keep pixels in pairs of words (16-bit
        // depths in the same halves of them) and every interpolant the
        // groups reach fits their lanes. What is left (the rest after a
        // group near the end of memory, or a span the lanes do not fit)
        // takes the four-pixel groups below.
        if (paired && (!kZ || zPaired || st.depthHalvesPaired) && x1 - x + 1 >= kEightsFrom) {
          // With the rows after it the groups draw whole in the same call.
          EightsRun run{row + 1, rows + count, 0, {}};
          x = eightsOf()(sp, frow, zrow, zLimit, ops, x, x1, at, dx, &run);
          // A row the groups drew whole skips the four-pixel groups' set-up;
          // the loop goes on at the row the run ended at, and the rest of
          // one it drew in part is drawn as a row of its own.
          if (x > x1) {
            if (run.next == rows + count) break;
            if (run.x != run.next->x0) {
              SpanRow rest = *run.next;
              rest.x0 = run.x;
              rest.at = run.at;
              DrawSpanFast<kTex, kGouraud, kZ, kBlend>(sp, &rest, 1, dx);
              row = run.next;
            } else {
              row = run.next - 1;
            }
            continue;
          }
        }
#endif
        int lead = 0;
        if (paired && (x & 1) != 0 && ((x1 - x + 1) & 3) != 0) {
          if (x1 - x + 1 >= 3)
            lead = 1;
          else
            pixel(x++);
        }
        const int32_t xFirst = x;      // the first pixel the groups draw
        const int32_t xStart = x - lead;  // where the first group starts
        // The interpolants in 32-bit lanes, stepped four pixels at a time:
        // exact whenever every value the groups reach (and four steps) fits
        // in 32 bits, which a span's end points settle, the values being
        // linear. Then (v >> 16) clamped to 0..255 is a shift and two
        // saturating packs, the same integers as Chan. Otherwise the values
        // are worked out pixel by pixel.
        // A span of one group gains nothing from the lanes' set-up.
        // A tail of two or three pixels is a group of its own whose other
        // pixels are neither read, sampled nor written; one pixel is drawn
        // alone.
        const bool maskedTail = ((x1 - xStart + 1) & 3) >= 2;
        // The groups' last pixel, counted from xFirst.
        const int64_t last = maskedTail ? x1 - xFirst : xStart + ((x1 - xStart + 1) & ~3) - 1 - xFirst;
        // A triangle's spans know their fit from its planes' bounds (see
        // Span::colourFit): then even a span of one group takes the lanes,
        // their set-up being a few instructions against four pixels' clamps.
        const bool colourLanes =
            kGouraud && (sp.colourFit ? last >= 0
                                      : last >= 7 && LanesFit(at.r, dx.r, last) && LanesFit(at.g, dx.g, last) &&
                                            LanesFit(at.b, dx.b, last) && LanesFit(at.a, dx.a, last));
        const bool fogLanes =
            fge && !flatF && (sp.fogFit ? last >= 0 : last >= 7 && LanesFit(at.f, dx.f, last));
        // Depth needs no clamp while the span stays inside [0, 2^48).
        const bool zPlain = !flatZ && last >= 7 && ZPlain(at.z, dx.z, last);
        __m128i col[4] = {zero, zero, zero, zero}, colStep = zero, fogv = zero, fogStep = zero;
        if (colourLanes) {
          const __m128i d = _mm_set_epi32(static_cast<int>(dx.a), static_cast<int>(dx.b), static_cast<int>(dx.g),
                                          static_cast<int>(dx.r));
          // From xStart: a lane before the span may wrap, the others are
          // exact (the arithmetic is modulo 2^32).
          col[0] = _mm_set_epi32(static_cast<int>(at.a - lead * dx.a), static_cast<int>(at.b - lead * dx.b),
                                 static_cast<int>(at.g - lead * dx.g), static_cast<int>(at.r - lead * dx.r));
          for (int i = 1; i < 4; ++i) col[i] = _mm_add_epi32(col[i - 1], d);
          colStep = _mm_slli_epi32(d, 2);
        }
        if (fogLanes) {
          const auto f0 = static_cast<int32_t>(at.f - lead * dx.f), df = static_cast<int32_t>(dx.f);
          fogv = _mm_add_epi32(_mm_set1_epi32(f0), _mm_set_epi32(3 * df, 2 * df, df, 0));
          fogStep = _mm_set1_epi32(4 * df);
        }
        const __m128i k255 = _mm_set1_epi16(255);
        // The colour and fog lanes stepped past a group.
        auto passLanes = [&]() __attribute__((always_inline)) {
          if (colourLanes)
            for (auto& c : col) c = _mm_add_epi32(c, colStep);
          if (fogLanes) fogv = _mm_add_epi32(fogv, fogStep);
        };
        for (x = xStart; x + 3 <= x1 || (maskedTail && x <= x1); x += 4) {
          const int n = x + 3 <= x1 ? 4 : x1 - x + 1;  // the group's pixels are [skip, n)
          const int skip = x == xStart ? lead : 0;
          uint32_t vtx[4] = {}, tex[4] = {}, zs[4], fs[4] = {};
          [[maybe_unused]] __m128i tapTop[4], tapBottom[4];
          [[maybe_unused]] uint32_t wu[4], wv[4];
#if defined(ENGINE_SPANS_WIDE)
          [[maybe_unused]] double sq[4] = {}, tq[4] = {}, qq[4] = {};
          [[maybe_unused]] int32_t uf[4] = {}, vf[4] = {};
          // The taps of a whole group inside the level, sampled in lanes.
          [[maybe_unused]] bool tapsLaned = false;
          [[maybe_unused]] Quad lanedTop, lanedBottom, lanedWu, lanedWv;
#endif
          // Pixel i's texel or bilinear taps at texel coordinates (u, v).
          [[maybe_unused]] auto sample = [&](int i, int32_t u, int32_t v) __attribute__((always_inline)) {
            if (i >= n || i < skip) {  // outside the span: nothing read
              if constexpr (kTex == 2) {
                tapTop[i] = tapBottom[i] = _mm_setzero_si128();
                wu[i] = wv[i] = 0;
              }
              return;
            }
            if constexpr (kTex == 2)
              BilinearTaps(t, tdata, tw, th, u, v, tapTop[i], tapBottom[i], wu[i], wv[i]);
            else if constexpr (kTex != 0)
              tex[i] = SampleDecoded(mem, t, 0, tdata, tw, th, true, u, v, false);
          };
          // Unrolled so that each lane's values stay in registers: as a loop
          // they went to the arrays a lane at a time and came back as one
          // vector load for the divide and the depth test, which waits for
          // the four stores to reach the cache (a load wider than the store
          // before it is not forwarded).
#pragma GCC unroll 4
          for (int i = 0; i < 4; ++i) {
            if (i < skip) {  // before the span: nothing stepped
              zs[i] = 0;
#if defined(ENGINE_SPANS_WIDE)
              sq[i] = at.s;
              tq[i] = at.t;
              qq[i] = at.q;
#endif
              if constexpr (kTex != 0) sample(i, 0, 0);
              continue;
            }
            if (!colourLanes) {
              int32_t r, g, b, a;
              colour(r, g, b, a);
              vtx[i] = static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16 |
                       static_cast<uint32_t>(a) << 24;
            }
            zs[i] = flatZ ? flat.z : (zPlain ? static_cast<uint32_t>(at.z >> 16) : ZOf(at.z));
            if (!fogLanes) fs[i] = flatF ? flat.f : static_cast<uint32_t>(Chan(at.f));
#if defined(ENGINE_SPANS_WIDE)
            if (kTex != 0 && !fst) {
              // Divided below, four pixels at once.
              sq[i] = at.s;
              tq[i] = at.t;
              qq[i] = at.q;
              stepGroup(colourLanes, fogLanes);
              continue;
            }
            if (kTex == 2) {  // sampled below, four pixels at once
              texel(uf[i], vf[i]);
              stepGroup(colourLanes, fogLanes);
              continue;
            }
#endif
            if constexpr (kTex != 0) {
              int32_t u, v;
              texel(u, v);
              sample(i, u, v);
            }
            stepGroup(colourLanes, fogLanes);
          }
          // The depth test first: a group every pixel of which fails it
          // (a quarter of the unblended ones in the tour, a tenth of the
          // blended) is neither sampled, divided, shaded nor read,
          // and its laned values are only stepped past it. The depth buffer
          // shares no memory with the frame nor with the decoded level the
          // taps read, so testing and writing it before them leaves the
          // same memory as the pixel order.
          bool write[4];
          // Which pixels pass (all lanes set: every one).
          [[maybe_unused]] __m128i writeV = _mm_set1_epi32(-1);
          bool zDone = false;
#if defined(ENGINE_SPANS_WIDE)
          // A whole group on 32-bit depth units in neighbouring pairs: the
          // four depths tested and written at once, no branch a pixel. The
          // depth buffer shares no memory with the frame, and a failing
          // pixel's depth word is written back as it was.
          if constexpr (kZ) {
            if (zPaired && n == 4 && skip == 0 && (x & 1) == 0) {
              const uint32_t za0 = zrow.At(static_cast<uint32_t>(x)), za2 = zrow.At(static_cast<uint32_t>(x + 2));
              if (za0 + 1 < zLimit && za2 + 1 < zLimit) {
                const __m128i zmaxV = _mm_set1_epi32(static_cast<int>(zmax));
                const __m128i old = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mem + za0)),
                                                       _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mem + za2)));
                const __m128i z = _mm_min_epu32(Words(zs), zmaxV);
                if (ztest) {
                  // Unsigned order through the sign bit: GEQUAL passes unless
                  // the stored depth is greater, GREATER when z is.
                  const __m128i bias = _mm_set1_epi32(INT32_MIN);
                  const __m128i zb = _mm_xor_si128(z, bias), db = _mm_xor_si128(_mm_and_si128(old, zmaxV), bias);
                  writeV = zPass != 0 ? _mm_xor_si128(_mm_cmpgt_epi32(db, zb), writeV) : _mm_cmpgt_epi32(zb, db);
                }
                if (zwrite) {
                  const __m128i w = _mm_blendv_epi8(old, _mm_or_si128(_mm_andnot_si128(zmaxV, old), z), writeV);
                  _mm_storel_epi64(reinterpret_cast<__m128i*>(mem + za0), w);
                  _mm_storel_epi64(reinterpret_cast<__m128i*>(mem + za2), _mm_unpackhi_epi64(w, w));
                }
                const int passed = _mm_movemask_ps(_mm_castsi128_ps(writeV));
                for (int i = 0; i < 4; ++i) write[i] = ((passed >> i) & 1) != 0;
                zDone = true;
              }
            }
          }
#endif
          for (int i = 0; i < 4 && !zDone; ++i) {
            write[i] = i >= skip && i < n;
            if (!write[i]) continue;
            if constexpr (kZ) {
              const uint32_t z = std::min(zs[i], zmax);
              const uint32_t za = zrow.At(static_cast<uint32_t>(x + i));
              if (ztest) {
                if (uint64_t{z} + zPass <= storedDepth(za)) {
                  write[i] = false;
                  continue;
                }
              }
              if (zwrite) writeDepth(za, z);
            }
          }
          if constexpr (kZ) {
            if (ztest && !(write[0] || write[1] || write[2] || write[3])) {
              passLanes();
              continue;
            }
          }
#if defined(ENGINE_SPANS_WIDE)
          if (kTex != 0 && (!fst || kTex == 2)) {
            __m128i us, vs;
            if (!fst) {
              // S / Q and T / Q scaled by the texture size and floored, each
              // lane the integer SafeIntFast takes from the scalar divide.
              PerspectiveFloor(_mm256_set_pd(sq[3], sq[2], sq[1], sq[0]), _mm256_set_pd(tq[3], tq[2], tq[1], tq[0]),
                               _mm256_set_pd(qq[3], qq[2], qq[1], qq[0]), tw * 16.0, th * 16.0, us, vs);
            } else {
              us = _mm_setr_epi32(uf[0], uf[1], uf[2], uf[3]);
              vs = _mm_setr_epi32(vf[0], vf[1], vf[2], vf[3]);
            }
            if (kTex == 2 && n == 4 && skip == 0)
              tapsLaned = BilinearTapsFour(tdata, tw, th, wShift, us, vs, lanedTop, lanedBottom, lanedWu, lanedWv);
            if (!tapsLaned) {
              sample(0, _mm_cvtsi128_si32(us), _mm_cvtsi128_si32(vs));
              sample(1, _mm_extract_epi32(us, 1), _mm_extract_epi32(vs, 1));
              sample(2, _mm_extract_epi32(us, 2), _mm_extract_epi32(vs, 2));
              sample(3, _mm_extract_epi32(us, 3), _mm_extract_epi32(vs, 3));
            }
          }
#endif
          __m128i vLo, vHi;
          if (colourLanes) {
            vLo = _mm_packs_epi32(_mm_srai_epi32(col[0], 16), _mm_srai_epi32(col[1], 16));
            vHi = _mm_packs_epi32(_mm_srai_epi32(col[2], 16), _mm_srai_epi32(col[3], 16));
            vLo = _mm_min_epi16(_mm_max_epi16(vLo, zero), k255);
            vHi = _mm_min_epi16(_mm_max_epi16(vHi, zero), k255);
          } else {
            const __m128i vw = Words(vtx);
            vLo = _mm_unpacklo_epi8(vw, zero);
            vHi = _mm_unpackhi_epi8(vw, zero);
          }
          __m128i fogFLo = zero, fogFHi = zero, fogGLo = zero, fogGHi = zero;
          if (fogLanes) {
            // Each pixel's factor spread over its four lanes.
            const __m128i f16 = _mm_min_epi16(_mm_max_epi16(_mm_packs_epi32(_mm_srai_epi32(fogv, 16), zero), zero), k255);
            const __m128i pairs = _mm_unpacklo_epi16(f16, f16);
            fogFLo = _mm_unpacklo_epi32(pairs, pairs);
            fogFHi = _mm_unpackhi_epi32(pairs, pairs);
            fogGLo = _mm_sub_epi16(k255, fogFLo);
            fogGHi = _mm_sub_epi16(k255, fogFHi);
          } else if (fge) {
            fogFLo = Spread2(fs[0], fs[1]);
            fogFHi = Spread2(fs[2], fs[3]);
            fogGLo = Spread2(255 - fs[0], 255 - fs[1]);
            fogGHi = Spread2(255 - fs[2], 255 - fs[3]);
          }
          passLanes();
          using QL = QuadLanes;
          const Quad vtxQ = Join(vLo, vHi), fogFQ = Join(fogFLo, fogFHi), fogGQ = Join(fogGLo, fogGHi);
          Quad s;
          if constexpr (kTex == 2) {
            Quad texQ;
#if defined(ENGINE_SPANS_WIDE)
            if (tapsLaned) {
              texQ = Filter<QL>(QL::Lo8(lanedTop), QL::Hi8(lanedTop), QL::Lo8(lanedBottom), QL::Hi8(lanedBottom), lanedWu,
                                lanedWv);
            } else
#endif
            {
              texQ = FilterTaps(tapTop[0], tapTop[1], tapTop[2], tapTop[3], tapBottom[0], tapBottom[1], tapBottom[2],
                                tapBottom[3], wu[0], wu[1], wu[2], wu[3], wv[0], wv[1], wv[2], wv[3]);
            }
            s = Shade<QL>(ops, texQ, vtxQ, fogFQ, fogGQ, fogColQ);
          } else if constexpr (kTex != 0) {
            s = Shade<QL>(ops, Widen(Words(tex)), vtxQ, fogFQ, fogGQ, fogColQ);
          } else {
            s = fge ? Fog<QL>(vtxQ, fogFQ, fogGQ, fogColQ) : vtxQ;
          }
          uint32_t fa[4], dest[4] = {};
          // Two pairs of words inside memory, or four words one by one.
          bool pairs = paired && (x & 1) == 0 && n == 4 && skip == 0;
          if (pairs) {
            fa[0] = frow.At(static_cast<uint32_t>(x));
            fa[2] = frow.At(static_cast<uint32_t>(x + 2));
            fa[1] = fa[0] + 1;
            fa[3] = fa[2] + 1;
            pairs = fa[1] < kMemoryWords && fa[3] < kMemoryWords;
          } else {
            for (int i = 0; i < 4; ++i) fa[i] = frow.At(static_cast<uint32_t>(x + i));
          }
          __m128i destV = zero;
          if constexpr (kBlend) {
            if (pairs) {
              destV = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mem + fa[0])),
                                         _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mem + fa[2])));
            } else {
              // Unrolled for the same reason as the lanes' values above.
#pragma GCC unroll 4
              for (int i = 0; i < 4; ++i)
                if (i >= skip && i < n) dest[i] = mem[fa[i] & (kMemoryWords - 1)];
              destV = Words(dest);
            }
          }
          {
            __builtin_prefetch(mem + (frow.At(static_cast<uint32_t>(x + 16)) & (kMemoryWords - 1)));
            if constexpr (kZ)
              __builtin_prefetch(mem + ((zrow.At(static_cast<uint32_t>(x + 16)) >> (z16 ? 1 : 0)) & (kMemoryWords - 1)));
          }
          if constexpr (kBlend) s = Blend<QL>(ops, s, Widen(destV));
          if (pairs && (zDone || (write[0] && write[1] && write[2] && write[3]))) {
            // The frame shares no memory with the depth just written: it
            // still holds what was read (or is read now) under the mask;
            // pixels that failed the depth test keep it whole.
            const __m128i keepV = _mm_set1_epi32(static_cast<int>(fbmsk));
            const __m128i o = _mm_or_si128(PackQuad(s), _mm_set1_epi32(static_cast<int>(fbaBits)));
            __m128i old = destV;
            if constexpr (!kBlend)
              old = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mem + fa[0])),
                                       _mm_loadl_epi64(reinterpret_cast<const __m128i*>(mem + fa[2])));
            const __m128i keep = _mm_or_si128(keepV, _mm_xor_si128(writeV, _mm_set1_epi32(-1)));
            const __m128i w = _mm_or_si128(_mm_and_si128(old, keep), _mm_andnot_si128(keep, o));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(mem + fa[0]), w);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(mem + fa[2]), _mm_unpackhi_epi64(w, w));
            continue;
          }
          uint32_t out[4];
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out), PackQuad(s));
          for (int i = 0; i < 4; ++i) {
            if (!write[i]) continue;
            if (fa[i] >= kMemoryWords) {
              cut = true;
              continue;
            }
            mem[fa[i]] = (mem[fa[i]] & fbmsk) | ((out[i] | fbaBits) & ~fbmsk);
          }
        }
        // The laned values were not stepped one by one: bring them to x.
        const int64_t drawn = x - xFirst;
        if (colourLanes) {
          at.r += dx.r * drawn;
          at.g += dx.g * drawn;
          at.b += dx.b * drawn;
          at.a += dx.a * drawn;
        }
        if (fogLanes) at.f += dx.f * drawn;
      }
    }
#endif
    for (; x <= x1; ++x) pixel(x);
  }
  if (cut) *sp.cut = true;
}
