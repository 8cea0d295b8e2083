// The specialised span's eight-pixel groups (AVX2 and AVX-512 builds
// only): DrawFastEights, the loop over a row's groups and the rows after
// it, the choice of its instance for a primitive (EightsOf, with the usual
// settings' twins), and the one-group rows of two to seven pixels
// (DrawRowsAsOneGroup, AVX-512). Separate: the hottest loops of a frame,
// read and measured on their own.
//
// A piece of the span builds: raster_pixels.cpp includes it inside its
// instruction set's namespace (sse2, avx2 or avx512) and an anonymous one,
// after the target pragma, so its code is compiled once for each
// instruction set and keeps internal linkage (the compiler still inlines
// across the pieces as it did in one file). Not a header to include
// anywhere else, hence no include guard and no includes of its own.

#if defined(ENGINE_SPANS_WIDE)
// kUv: 1 for texture coordinates U and V, 0 for S, T and Q, -1 to choose
// from the primitive (each instantiation then carries only the lanes and
// the sums its coordinates use) and, for S, T and Q, which of the usual
// settings' twins the span takes (kUsual, above; 0 none). Never inlined: the
// choosing instance stays a few instructions before a jump, and each
// instance that draws keeps a frame and a profile entry of its own.
//
// `run` (when not null): the rows after this one, which the same call
// draws while this row and each of them is drawn whole, from `next` up to
// `end`, each of eight pixels or more (shorter rows have paths of their
// own: the one-group rows, the single pixel). Made once a call instead of
// once a row: the call, its frame and the settings' set-up, and the
// caller's row head. The run ends at the first row it does not draw whole
// (`next`): untouched (`x` its first pixel), or drawn in part, up to `x`
// (`at` its values there), for the caller to go on with as it would have.
struct EightsRun {
  const SpanRow* next;
  const SpanRow* end;
  int32_t x;
  Attr at;
};
template <int kTex, bool kGouraud, bool kZ, bool kBlend, int kUv = -1, int kUsual = 0>
[[gnu::noinline]] int32_t DrawFastEights(const Span& sp, const Row& frowIn, const Row& zrowIn, uint32_t zLimit,
                                         const PixelOps& opsIn, int32_t x, int32_t x1, Attr& atOut, const Attr& dx,
                                         EightsRun* run);

using EightsFn = int32_t (*)(const Span&, const Row&, const Row&, uint32_t, const PixelOps&, int32_t, int32_t, Attr&,
                             const Attr&, EightsRun*);

// The instance the choosing one (kUv -1) hands a span to: it depends on
// the primitive's settings alone, so DrawSpanFast takes it once a call for
// all its rows (a choice a row was some ten loads and branches and a
// second call before a short row's first pixel).
template <int kTex, bool kGouraud, bool kZ, bool kBlend>
EightsFn EightsOf(const Setup& st, const PixelOps& ops) {
  if constexpr (kBlend && kTex == 2 && kGouraud && kZ) {
    if (BlendLeavesSource(ops)) return EightsOf<kTex, kGouraud, kZ, false>(st, ops);
  }
  if (kTex != 0 && !st.fst) {
    if constexpr (kUsualEights<kTex, kGouraud, kZ, kBlend>) {
      const int usual = UsualEights<kTex, kZ, kBlend>(st, ops);
      if (usual == 1) return &DrawFastEights<kTex, kGouraud, kZ, kBlend, 0, 1>;
      if constexpr (kVertexAlphaEights<kTex, kGouraud, kZ, kBlend>) {
        if (usual == 2) return &DrawFastEights<kTex, kGouraud, kZ, kBlend, 0, 2>;
      }
    }
    return &DrawFastEights<kTex, kGouraud, kZ, kBlend, 0>;
  }
  if constexpr (kTex == 0 && kUsualEights<kTex, kGouraud, kZ, kBlend>) {
    if (UsualEights<kTex, kZ, kBlend>(st, ops) == 1) return &DrawFastEights<kTex, kGouraud, kZ, kBlend, 1, 1>;
  }
  return &DrawFastEights<kTex, kGouraud, kZ, kBlend, 1>;
}

template <int kTex, bool kGouraud, bool kZ, bool kBlend, int kUv, int kUsual>
[[gnu::noinline]] int32_t DrawFastEights(const Span& sp, const Row& frowIn, const Row& zrowIn, uint32_t zLimit,
                                         const PixelOps& opsIn, int32_t xIn, int32_t x1In, Attr& atIn, const Attr& dx,
                                         EightsRun* run) {
  if constexpr (kUv < 0) {
    return EightsOf<kTex, kGouraud, kZ, kBlend>(*sp.st, opsIn)(sp, frowIn, zrowIn, zLimit, opsIn, xIn, x1In, atIn, dx,
                                                               run);
  }
  const Setup& st = *sp.st;
  const bool flatZ = sp.flatZ, fogLanes = st.fge && !sp.flatF, fst = kUv == 1;
  if (st.fpsm->unitBits != 32 || !RunsOfEightInBlocks(*st.fpsm)) return xIn;
  uint32_t* const mem = sp.gs->mem.get();
  PixelOps ops = opsIn;
  constexpr bool usual = kUsual != 0;
  if constexpr (usual) {
    ops.tfx = 0;
    ops.tcc = kUsual != 2;
    ops.colclamp = true;
    ops.pabe = false;
    ops.selA = 0;
    ops.selB = 1;
    ops.selC = 0;
    ops.selD = 1;
  }
  const TexState& t = st.tex;
  const uint32_t* const tdata = t.data[0];
  const int32_t tw = t.lv[0].w, th = t.lv[0].h;
  const int wShift = __builtin_ctz(static_cast<uint32_t>(tw));  // level sizes are powers of two
  const double texW = tw * 16.0, texH = th * 16.0;
  const bool repeatU = usual || t.wms == 0, repeatV = usual || t.wmt == 0;  // else CLAMP
  // The taps' level, its sizes' lanes with it, set up once for every group.
  const GroupTexture groupTex{tdata, tw, th, wShift, repeatU, repeatV};
  const bool ztest = usual || st.ztest, zwrite = usual || st.zwrite, gequal = usual || st.ztst == 2;
  // 16-bit depths: each pair of pixels in one half of a pair of words.
  const bool z16 = !usual && kZ && st.zpsm->unitBits == 16;
  const bool ate = !usual && st.ate;
  const int atst = st.atst, afail = st.afail;
  const __m256i arefV = _mm256_set1_epi32(static_cast<int>(st.aref));
  const __m256i alphaBytes = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
  const Frag flat = sp.flat;
  using QL = QuadLanes;
  const uint32_t flatWord = static_cast<uint32_t>(flat.r) | static_cast<uint32_t>(flat.g) << 8 |
                            static_cast<uint32_t>(flat.b) << 16 | static_cast<uint32_t>(flat.a) << 24;
  const Quad flatVtx = Widen(_mm_set1_epi32(static_cast<int>(flatWord)));
  const Quad fogCol = Widen(_mm_set1_epi32(static_cast<int>(st.fogcol[0] | st.fogcol[1] << 8 | st.fogcol[2] << 16)));
  const Quad flatFogF = QL::Set16(static_cast<int>(flat.f)), flatFogG = QL::Set16(static_cast<int>(255 - flat.f));
  // The flat colour and fog as a group takes them, joined once a span (in
  // the loop, each group joined them again from their halves' stack slots).
  const GroupShades flatVtxShades = ShadesOf(Eight{flatVtx, flatVtx});
  const GroupShades flatFogFShades = ShadesOf(Eight{flatFogF, flatFogF});
  const GroupShades flatFogGShades = ShadesOf(Eight{flatFogG, flatFogG});
  const __m256i keepV = _mm256_set1_epi32(static_cast<int>(st.fbmsk));
  const __m256i fbaV = _mm256_set1_epi32(st.fba ? static_cast<int>(0x80000000u) : 0);
  const __m256i zmaxV = _mm256_set1_epi32(static_cast<int>(st.zmax));
  const __m256i flatZV = _mm256_set1_epi32(static_cast<int>(flat.z));
  // A depth format whose runs of eight are not laid out so keeps a lookup a pair.
  const bool zRuns = kZ && (usual || RunsOfEightInBlocks(*st.zpsm));

  // One row [x, x1] from `atOut`'s values (see above: the first pixel
  // left is returned, `atOut` stepped to it).
  auto drawRow = [&](const Row& frow, const Row& zrow, int32_t x, const int32_t x1, Attr& atOut)
                     __attribute__((always_inline)) -> int32_t {
    // A copy the groups step (S, T and Q kept out of memory, which the
    // frame's and depth's stores might otherwise be taken to alias), given
    // back at the end.
    Attr at = atOut;
    const int64_t last = x1 - x;  // the span's last pixel, from x
    // The triangle's colours and fog may be known to fit every span's lanes
    // already (Span::colourFit, fogFit), as for the one-group rows.
    if constexpr (kGouraud) {
      if (!sp.colourFit && (!SpanFits32(at.r, dx.r, last) || !SpanFits32(at.g, dx.g, last) ||
                            !SpanFits32(at.b, dx.b, last) || !SpanFits32(at.a, dx.a, last)))
        return x;
    }
    if (!flatZ && !ZPlain(at.z, dx.z, last)) return x;
    if (fogLanes && !sp.fogFit && !SpanFits32(at.f, dx.f, last)) return x;
    if constexpr (kTex != 0) {
      if (fst && (!SpanFits32(at.u, dx.u, last) || !SpanFits32(at.v, dx.v, last))) return x;
    }
    // The groups start on the even pixel at or before x: an odd first pixel
    // is the second lane of a group whose first is neither read, sampled nor
    // written (its lanes' values, a step before the span, may wrap).
    const int lead = x & 1;
    auto from = [&](int64_t v, int64_t d) { return v - lead * d; };
    ColourLanes colour(at, dx, lead);
    __m256i fL = StepLanes(from(at.f, dx.f), dx.f), uL = StepLanes(from(at.u, dx.u), dx.u);
    __m256i vL = StepLanes(from(at.v, dx.v), dx.v);
    const __m256i fS = EightSteps(dx.f), uS = EightSteps(dx.u), vS = EightSteps(dx.v);
    DepthLanes depth(from(at.z, dx.z), dx.z);

    StepsInLanes sLanes(at.s, dx.s), tLanes(at.t, dx.t), qLanes(at.q, dx.q);
    // The next group's texel coordinates and its S, T and Q after it, worked
    // out a group ahead (`haveNext`) where that group is whole and its proofs
    // hold: its divide then runs beside this group's taps, shading and
    // writes instead of opening the next group's chain. Else (a span's first
    // group, its last part group, a group crossing a binade) the group takes
    // its own in place, as before.
    [[maybe_unused]] __m256i nextU = _mm256_setzero_si256(), nextV = nextU;
    [[maybe_unused]] double nextS = 0, nextT = 0, nextQ = 0;
    [[maybe_unused]] bool haveNext = false;
    const int32_t xFrom = x;
    int32_t next = x;  // the first pixel not drawn yet
    GroupRunWords runs(frow, zrow, static_cast<uint32_t>(x - lead), zRuns, z16);
    // The group at x; false where its words would leave memory (nothing of
    // it drawn, S, T and Q as they were). Built twice: for the whole groups
    // (kWhole: every lane drawn, all four pairs used), the span's middle,
    // without the part groups' lane counts, masks and stand-in pairs, and
    // for the part groups, a span's first (from an odd pixel) and its last.
    auto group = [&]<bool kWhole>(std::bool_constant<kWhole>) __attribute__((always_inline)) -> bool {
      // The group's pixels are lanes [skip, n): only the first group skips,
      // only the last may end early; the pairs of words past n are not
      // touched (their addresses stand in for the first pair's).
      const int skip = kWhole ? 0 : x < next ? 1 : 0, n = kWhole ? 8 : std::min(8, x1 - x + 1);
      const bool whole = kWhole || (skip == 0 && n == 8);
      const int usedPairs = (n + 1) >> 1;
      // The texel coordinates first, whether the group is drawn or not: the
      // divide's wait (S, T and Q's sums, two divides, the floor) then runs
      // beside the words' lookups and the depth test instead of holding up the
      // taps behind them. A group refused below gives S, T and Q back.
      // Untextured kinds pass them to ShadedGroup unused.
      __m256i u = _mm256_setzero_si256(), v = u;
      [[maybe_unused]] const double sBefore = at.s, tBefore = at.t, qBefore = at.q;
      if constexpr (kTex != 0) {
        if (fst) {
          u = _mm256_srai_epi32(uL, 16);
          v = _mm256_srai_epi32(vL, 16);
          uL = _mm256_add_epi32(uL, uS);
          vL = _mm256_add_epi32(vL, vS);
        } else {
          if (haveNext) {
            u = nextU;
            v = nextV;
            at.s = nextS;
            at.t = nextT;
            at.q = nextQ;
          } else {
            // S, T and Q as the scalar steps sum them, one pixel after another:
            // a whole group in lanes where StepsInLanes proves them the same.
            GroupDoubles sL, tL, qL;
            double sAfter, tAfter, qAfter;
            // All three proofs taken before one branch on them.
            const bool sOk = sLanes.Take(at.s, sL, sAfter), tOk = tLanes.Take(at.t, tL, tAfter),
                       qOk = qLanes.Take(at.q, qL, qAfter);
            if (whole && sOk && tOk && qOk) {
              at.s = sAfter;
              at.t = tAfter;
              at.q = qAfter;
            } else {
              SumsOfGroup(at, dx, whole ? 0 : skip, whole ? 8 : n, sL, tL, qL);
              // Guessed again from here: the group crossed into another binade.
              if (whole) {
                sLanes.Aim(at.s, dx.s);
                tLanes.Aim(at.t, dx.t);
                qLanes.Aim(at.q, dx.q);
              }
            }
            PerspectiveFloorEight(sL, tL, qL, texW, texH, u, v);
          }
          // The next group (never its span's first, so it skips no lane) from
          // the S, T and Q this one leaves: the same proofs on the same values,
          // so the same lanes and sums as it would take in place. A failed
          // proof leaves it to take them in place (and aim again there).
          haveNext = false;
          if (x1 - x >= 15) {
            GroupDoubles sL, tL, qL;
            const bool sOk = sLanes.Take(at.s, sL, nextS), tOk = tLanes.Take(at.t, tL, nextT),
                       qOk = qLanes.Take(at.q, qL, nextQ);
            if (sOk && tOk && qOk) {
              PerspectiveFloorEight(sL, tL, qL, texW, texH, nextU, nextV);
              haveNext = true;
            }
          }
        }
      }
      // Worked out value by value (an array filled in a loop and read back
      // whole waits for its stores). The bound is checked on the words'
      // union: at worst a group inside memory is taken for one that is not.
      uint32_t fa[4];
      runs.Pairs(usedPairs, false, fa);
      bool outside = (fa[0] | fa[1] | fa[2] | fa[3]) + 1 >= kMemoryWords;
      uint32_t za[4] = {};
      [[maybe_unused]] __m256i zShift = _mm256_setzero_si256();  // each lane's depth from its word's bit 0 or 16
      if constexpr (kZ) {
        if (zRuns) {
          runs.Pairs(usedPairs, true, za);
        } else {
          const auto px = static_cast<uint32_t>(x);
          za[0] = zrow.At(px);
          za[1] = zrow.At(px + (usedPairs > 1 ? 2 : 0));
          za[2] = zrow.At(px + (usedPairs > 2 ? 4 : 0));
          za[3] = zrow.At(px + (usedPairs > 3 ? 6 : 0));
        }
        outside = outside || (za[0] | za[1] | za[2] | za[3]) + (z16 ? 2 : 1) >= zLimit;
        if (z16) zShift = DepthHalvesOfPairs(za);
      }
      if (outside) {
        if (kTex != 0 && !fst) {
          at.s = sBefore;
          at.t = tBefore;
          at.q = qBefore;
        }
        return false;
      }
      const GroupLanes valid = LanesOfGroup(whole ? 0 : skip, whole ? 8 : n);
      // The lines sixteen pixels on, asked for while this group is worked.
      __builtin_prefetch(mem + (runs.FrameAhead() & (kMemoryWords - 1)));
      if constexpr (kZ) {
        const uint32_t ahead = zRuns ? runs.DepthAhead() : zrow.At(static_cast<uint32_t>(x + 16)) >> (z16 ? 1 : 0);
        __builtin_prefetch(mem + (ahead & (kMemoryWords - 1)));
      }
      runs.Next(static_cast<uint32_t>(x), zRuns);

      // Which pixels pass (all lanes set: every one).
      GroupLanes pass = valid;
      // The depth words read, and as the group's depths would leave them.
      [[maybe_unused]] __m256i zOld = _mm256_setzero_si256(), zNew = zOld;
      if constexpr (kZ) {
        __m256i z = flatZ ? flatZV : depth.Words();
        depth.Step();
        z = _mm256_min_epu32(z, zmaxV);
        const __m256i old = LoadPairs(mem, za);
        // The depth's bits in each word (a 16-bit depth's in its half).
        const __m256i zBits = z16 ? _mm256_sllv_epi32(zmaxV, zShift) : zmaxV;
        if (ztest) {
          const __m256i stored =
              z16 ? _mm256_srlv_epi32(_mm256_and_si256(old, zBits), zShift) : _mm256_and_si256(old, zmaxV);
          pass = DepthPasses(valid, z, stored, gequal);
        }
        // A group failing in every lane leaves both buffers as they were:
        // nothing of it is sampled, shaded or read, its values only stepped
        // past it (S, T and Q already, above).
        if (ztest && NoLanes(pass)) {
          colour.Step();
          fL = _mm256_add_epi32(fL, fS);
          next = x + n;
          return true;
        }
        zOld = old;
        zNew = _mm256_or_si256(_mm256_andnot_si256(zBits, old), z16 ? _mm256_sllv_epi32(z, zShift) : z);
        if (zwrite && !ate) {
          const __m256i w = MergeLanes(pass, old, zNew);
          if (whole)
            StorePairs(mem, za, w);
          else
            StoreLanes(mem, za, w, skip, n);
        }
      }

      GroupShades vtx = flatVtxShades;
      if constexpr (kGouraud) {
        vtx = WidenShades(colour.Words());
        colour.Step();
      }
      GroupShades fogF = flatFogFShades, fogG = flatFogGShades;
      if (fogLanes) {
        FogOfLanes(fL, fogF, fogG);
        fL = _mm256_add_epi32(fL, fS);
      }
      __m256i dest;
      const __m256i shaded = ShadedGroup<kTex, kBlend>(ops, groupTex, u, v, vtx, fogF, fogG, fogCol, mem, fa, dest);
      // The lanes whose frame word is written, and the bits a written lane
      // keeps beyond the mask.
      GroupLanes framed = pass;
      __m256i kept = keepV;
      if (ate) {
        // The alpha (the blend leaves it as shaded) against AREF; AFAIL:
        // KEEP writes neither buffer, FB_ONLY the frame, ZB_ONLY the depth,
        // RGB_ONLY the frame's colour bytes.
        const __m256i alphaPass = AlphaPassEight(atst, _mm256_srli_epi32(shaded, 24), arefV);
        const GroupLanes both = BothLanes(pass, LanesOfVector(alphaPass));
        if (afail == 0 || afail == 2) framed = both;
        if (afail == 3) kept = _mm256_or_si256(kept, _mm256_andnot_si256(alphaPass, alphaBytes));
        if constexpr (kZ) {
          if (zwrite) {
            const __m256i w = MergeLanes(afail == 2 ? pass : both, zOld, zNew);
            if (whole)
              StorePairs(mem, za, w);
            else
              StoreLanes(mem, za, w, skip, n);
          }
        }
      }
      // The frame keeps its masked bits, and failing pixels their word.
      const __m256i words = FrameWords(shaded, fbaV, kept, framed, dest);
      if (whole)
        StorePairs(mem, fa, words);
      else
        StoreLanes(mem, fa, words, skip, n);
      next = x + n;
      return true;
    };
    for (x -= lead; x <= x1; x += 8) {
      const bool drawn = x >= next && x1 - x >= 7 ? group(std::true_type{}) : group(std::false_type{});
      if (!drawn) break;
    }
    x = next;
    // A span drawn whole leaves its caller nothing to step to.
    if (x > x1) return x;
    // The laned values brought to x in the caller's copy (the groups step
    // only S, T and Q in `at`; the values the span does not use may move
    // too), field by field: a copy of the whole would read the fields just
    // written as one wide load, which waits for them.
    StepFixed(atOut, dx, x - xFrom);
    atOut.s = at.s;
    atOut.t = at.t;
    atOut.q = at.q;
    return x;
  };

  // This row, then the run's (one call site, so one copy of the loop).
  Row frow = frowIn, zrow = zrowIn;
  int32_t x = xIn, x1 = x1In, first = 0;
  Attr* at = &atIn;
  Attr atRow;
  const SpanRow* row = run != nullptr ? run->next - 1 : nullptr;
  for (;;) {
    const int32_t left = drawRow(frow, zrow, x, x1, *at);
    if (row == nullptr || run == nullptr) return left;  // no run
    if (at == &atIn) {
      first = left;
      if (left <= x1) return left;  // this row not whole: no run
      at = &atRow;
    } else if (left <= x1) {
      run->next = row;
      run->x = left;
      run->at = atRow;
      return first;
    }
    ++row;
    if (row == run->end || row->x1 - row->x0 < 7) {
      run->next = row;
      if (row != run->end) {
        run->x = row->x0;
        run->at = row->at;
      }
      return first;
    }
    const auto y = static_cast<uint32_t>(row->y);
    frow = MakeRow(*st.fpsm, st.fbp, st.fbw, y);
    if constexpr (kZ) zrow = MakeRow(*st.zpsm, st.zbp, st.fbw, y);
    x = row->x0;
    x1 = row->x1;
    atRow = row->at;
  }
}
#endif

#if defined(ENGINE_SPANS_WIDE)
// The shortest row the eight-pixel groups take. In the AVX-512 build a row
// of five to seven pixels is one masked group of eight there, where the
// four-pixel groups drew a group and a masked group or a single pixel
// (the main job's CPU about 1 % less, same binary, four pairs at once on
// one core); shorter rows measured no better there, the eights' set-up
// then costing what it saves. The AVX2 build keeps eight, unmeasured.
#if defined(ENGINE_SPANS_ZMM)
constexpr int32_t kEightsFrom = 5;
#else
constexpr int32_t kEightsFrom = 8;
#endif
#endif

#if defined(ENGINE_SPANS_ZMM)
// The longest row drawn as one group of eight lanes without the eights'
// walkers (DrawRowsAsOneGroup).
constexpr int32_t kOneGroupTo = 7;

// Rows of two to seven pixels [x, x1], each as one masked group of eight
// lanes from the even pixel at or before x, under the settings the eights
// take without an alpha test (the caller checks the frame's and depth's
// pairs and the primitive's lanesMay): the same arithmetic as one group
// of DrawFastEights, lane by lane, with only what a single group needs:
// the lanes' start values, each pair's words looked up once (no run
// walkers, no lines asked for ahead), S, T and Q summed pixel by pixel (no
// lane proofs). A short row's cost is its set-up, which here is a fraction
// of the eights' and of the four-pixel groups' (their lane choices, the
// odd first pixel, the tail's group and the single last pixel).
//
// A quarter of the rows are such rows, and they come in runs (a small
// triangle's rows one after the other): so one call draws the run of them
// from `row` on, and what depends on the primitive alone (the settings,
// the flat shades, the constants' lanes, the steps) is set up once a run,
// into locals the rows' stores cannot reach (the build does not assume
// strict aliasing), not once a row. The run ends before `end`, before a
// row of another length, or before a row whose value does not fit its
// lanes or whose word lies past the end of memory (nothing of it drawn);
// the row it ends at is returned, for the caller to draw as before.
template <int kTex, bool kGouraud, bool kZ, bool kBlend>
[[gnu::noinline]] const SpanRow* DrawRowsAsOneGroup(const Span& sp, const PixelOps& opsIn, uint32_t zLimit,
                                                    const SpanRow* row, const SpanRow* end, const Attr& dxIn) {
  const Setup& st = *sp.st;
  const PixelOps ops = opsIn;
  const Attr dx = dxIn;
  const bool colourFit = sp.colourFit, fogFit = sp.fogFit;
  const bool flatZ = sp.flatZ, fogLanes = st.fge && !sp.flatF;
  [[maybe_unused]] const bool fst = st.fst;
  [[maybe_unused]] const bool z16 = kZ && st.zpsm->unitBits == 16;
  uint32_t* const mem = sp.gs->mem.get();
  const PsmInfo& fpsm = *st.fpsm;
  [[maybe_unused]] const PsmInfo* const zpsm = st.zpsm;
  const uint32_t fbp = st.fbp, zbp = st.zbp, fbw = st.fbw;
  const TexState& t = st.tex;
  const int32_t tw = t.lv[0].w;
  [[maybe_unused]] const double texW = tw * 16.0, texH = t.lv[0].h * 16.0;
  const GroupTexture tex{t.data[0], tw, t.lv[0].h, kTex != 0 ? __builtin_ctz(static_cast<uint32_t>(tw)) : 0,
                         t.wms == 0, t.wmt == 0};
  [[maybe_unused]] const bool ztest = st.ztest, zwrite = st.zwrite, gequal = st.ztst == 2;
  [[maybe_unused]] const __m256i zmaxV = _mm256_set1_epi32(static_cast<int>(st.zmax));
  const Frag flat = sp.flat;
  [[maybe_unused]] const __m256i flatZV = _mm256_set1_epi32(static_cast<int>(flat.z));
  using QL = QuadLanes;
  GroupShades flatVtx{}, flatFogF{}, flatFogG{};
  if constexpr (!kGouraud) {
    const uint32_t flatWord = static_cast<uint32_t>(flat.r) | static_cast<uint32_t>(flat.g) << 8 |
                              static_cast<uint32_t>(flat.b) << 16 | static_cast<uint32_t>(flat.a) << 24;
    const Quad q = Widen(_mm_set1_epi32(static_cast<int>(flatWord)));
    flatVtx = ShadesOf(Eight{q, q});
  }
  if (!fogLanes) {
    const Quad f = QL::Set16(static_cast<int>(flat.f)), g = QL::Set16(static_cast<int>(255 - flat.f));
    flatFogF = ShadesOf(Eight{f, f});
    flatFogG = ShadesOf(Eight{g, g});
  }
  const Quad fogCol = Widen(_mm_set1_epi32(static_cast<int>(st.fogcol[0] | st.fogcol[1] << 8 | st.fogcol[2] << 16)));
  const __m256i fbaV = _mm256_set1_epi32(st.fba ? static_cast<int>(0x80000000u) : 0);
  const __m256i fbmskV = _mm256_set1_epi32(static_cast<int>(st.fbmsk));
  const __m256i laneIndex = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i ones = _mm256_set1_epi32(-1);
  for (; row != end; ++row) {
    const int32_t x = row->x0, x1 = row->x1;
    if (x == x1 || x1 - x >= kOneGroupTo) break;
    const int64_t last = x1 - x;
    const Attr& atIn = row->at;
    if constexpr (kGouraud) {
      if (!colourFit && (!SpanFits32(atIn.r, dx.r, last) || !SpanFits32(atIn.g, dx.g, last) ||
                         !SpanFits32(atIn.b, dx.b, last) || !SpanFits32(atIn.a, dx.a, last)))
        break;
    }
    if (!flatZ && !ZPlain(atIn.z, dx.z, last)) break;
    if (fogLanes && !fogFit && !SpanFits32(atIn.f, dx.f, last)) break;
    if constexpr (kTex != 0) {
      if (fst && (!SpanFits32(atIn.u, dx.u, last) || !SpanFits32(atIn.v, dx.v, last))) break;
    }
    const auto y = static_cast<uint32_t>(row->y);
    const Row frow = MakeRow(fpsm, fbp, fbw, y);
    // Lanes [skip, n) of the group from xs; the pairs from usedPairs on
    // stand in with the first pair's words (neither read nor written).
    const int skip = x & 1, n = skip + static_cast<int>(last) + 1;
    const auto xs = static_cast<uint32_t>(x - skip);
    const int usedPairs = (n + 1) >> 1;
    uint32_t fa[4];
    for (uint32_t j = 0; j < 4; ++j) fa[j] = frow.At(xs + (static_cast<int>(j) < usedPairs ? 2 * j : 0));
    bool outside = (fa[0] | fa[1] | fa[2] | fa[3]) + 1 >= kMemoryWords;
    uint32_t za[4] = {};
    [[maybe_unused]] __m256i zShift = _mm256_setzero_si256();  // each lane's depth from its word's bit 0 or 16
    if constexpr (kZ) {
      const Row zrow = MakeRow(*zpsm, zbp, fbw, y);
      for (uint32_t j = 0; j < 4; ++j) za[j] = zrow.At(xs + (static_cast<int>(j) < usedPairs ? 2 * j : 0));
      outside = outside || (za[0] | za[1] | za[2] | za[3]) + (z16 ? 2 : 1) >= zLimit;
      if (z16) zShift = DepthHalvesOfPairs(za);
    }
    if (outside) break;

    Attr at = atIn;
    __m256i u = _mm256_setzero_si256(), v = u;  // untextured kinds pass them unused
    if constexpr (kTex != 0) {
      if (fst) {
        u = _mm256_srai_epi32(StepLanes(at.u - skip * dx.u, dx.u), 16);
        v = _mm256_srai_epi32(StepLanes(at.v - skip * dx.v, dx.v), 16);
      } else {
        GroupDoubles sL, tL, qL;
        SumsOfGroup(at, dx, skip, n, sL, tL, qL);
        PerspectiveFloorEight(sL, tL, qL, texW, texH, u, v);
      }
    }
    const __m256i valid = _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(n), laneIndex),
                                           _mm256_cmpgt_epi32(laneIndex, _mm256_set1_epi32(skip - 1)));
    __m256i pass = valid;
    if constexpr (kZ) {
      __m256i z = flatZ ? flatZV : DepthLanes(at.z - skip * dx.z, dx.z).Words();
      z = _mm256_min_epu32(z, zmaxV);
      const __m256i old = LoadPairs(mem, za);
      const __m256i zBits = z16 ? _mm256_sllv_epi32(zmaxV, zShift) : zmaxV;
      if (ztest) {
        // Unsigned order through the sign bit: GEQUAL passes unless the
        // stored depth is greater, GREATER when z is.
        const __m256i bias = _mm256_set1_epi32(INT32_MIN);
        const __m256i stored =
            z16 ? _mm256_srlv_epi32(_mm256_and_si256(old, zBits), zShift) : _mm256_and_si256(old, zmaxV);
        const __m256i zb = _mm256_xor_si256(z, bias), db = _mm256_xor_si256(stored, bias);
        pass = _mm256_and_si256(valid, gequal ? _mm256_xor_si256(_mm256_cmpgt_epi32(db, zb), ones)
                                              : _mm256_cmpgt_epi32(zb, db));
        // Every pixel behind: nothing sampled, shaded, read or written.
        if (_mm256_testz_si256(pass, pass)) continue;
      }
      if (zwrite) {
        const __m256i zNew =
            _mm256_or_si256(_mm256_andnot_si256(zBits, old), z16 ? _mm256_sllv_epi32(z, zShift) : z);
        StoreLanes(mem, za, _mm256_blendv_epi8(old, zNew, pass), skip, n);
      }
    }

    GroupShades vtx = flatVtx, fogF = flatFogF, fogG = flatFogG;
    if constexpr (kGouraud) vtx = WidenShades(ColourLanes(at, dx, skip).Words());
    if (fogLanes) FogOfLanes(StepLanes(at.f - skip * dx.f, dx.f), fogF, fogG);
    __m256i dest;
    const __m256i shaded = ShadedGroup<kTex, kBlend>(ops, tex, u, v, vtx, fogF, fogG, fogCol, mem, fa, dest);
    // The frame keeps its masked bits, and failing pixels their word.
    StoreLanes(mem, fa, FrameWords(shaded, fbaV, fbmskV, pass, dest), skip, n);
  }
  return row;
}
#endif
