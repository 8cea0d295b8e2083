// The general scalar span: the pixel pipeline in the chip's order for any
// setting, pixel by pixel. It is the reference every faster path is
// compared with bit for bit (Gs::SetReferencePath), and the fallback they
// take for the pixels their conditions do not cover. Separate so that what
// the pictures mean can be read without the vector code around it.
//
// A piece of the span builds: raster_pixels.cpp includes it inside its
// instruction set's namespace (sse2, avx2 or avx512) and an anonymous one,
// after the target pragma, so its code is compiled once for each
// instruction set and keeps internal linkage (the compiler still inlines
// across the pieces as it did in one file). Not a header to include
// anywhere else, hence no include guard and no includes of its own.

bool AlphaPass(int atst, uint32_t a, uint32_t ref) {
  switch (atst) {
    case 0: return false;
    case 1: return true;
    case 2: return a < ref;
    case 3: return a <= ref;
    case 4: return a == ref;
    case 5: return a >= ref;
    case 6: return a > ref;
    default: return a != ref;
  }
}


// The depth at a unit address of a buffer of 32- or 16-bit units (wrapping
// at the end of memory, as every read does).
[[gnu::always_inline]] inline uint32_t LoadDepth(const uint32_t* mem, uint32_t zUnit, uint32_t za, uint32_t zmax) {
  return (zUnit == 32 ? mem[za & (kMemoryWords - 1)] : ReadUnit(mem, zUnit, za)) & zmax;
}

// Stores a depth under its mask; false (nothing written) past the end of
// memory, where writes are cut rather than wrapped.
[[gnu::always_inline]] inline bool StoreDepth(uint32_t* mem, uint32_t zUnit, uint32_t za, uint32_t zLimit, uint32_t z,
                                              uint32_t zmax) {
  if (za >= zLimit) return false;
  if (zUnit == 32)
    mem[za] = (mem[za] & ~zmax) | z;
  else
    WriteUnit(mem, zUnit, za, z, zmax);
  return true;
}

[[gnu::always_inline]] inline void TextureFunction(const TexState& t, uint32_t tc, Frag& p) {
  int32_t tr = static_cast<int32_t>(tc & 0xFF), tg = static_cast<int32_t>((tc >> 8) & 0xFF);
  int32_t tb = static_cast<int32_t>((tc >> 16) & 0xFF), ta = static_cast<int32_t>(tc >> 24);
  switch (t.tfx) {
    case 0:  // MODULATE
      p.r = std::min((tr * p.r) >> 7, 255);
      p.g = std::min((tg * p.g) >> 7, 255);
      p.b = std::min((tb * p.b) >> 7, 255);
      if (t.tcc) p.a = std::min((ta * p.a) >> 7, 255);
      break;
    case 1:  // DECAL
      p.r = tr;
      p.g = tg;
      p.b = tb;
      if (t.tcc) p.a = ta;
      break;
    case 2:  // HIGHLIGHT
    case 3:  // HIGHLIGHT2
      p.r = std::min(((tr * p.r) >> 7) + p.a, 255);
      p.g = std::min(((tg * p.g) >> 7) + p.a, 255);
      p.b = std::min(((tb * p.b) >> 7) + p.a, 255);
      if (t.tcc) p.a = t.tfx == 2 ? std::min(ta + p.a, 255) : ta;
      break;
  }
}

inline int32_t BlendSel(int sel, int32_t cs, int32_t cd) {
  return sel == 0 ? cs : (sel == 1 ? cd : 0);
}

// The pixel loop. Everything it reads of the set-up is copied into locals
// first: stores into local memory may alias anything (the build does not
// assume strict aliasing), and locals keep the loop in registers.
template <bool kTex, bool kGouraud, bool kZ, bool kBlend>
void DrawSpan(const Span& sp, int32_t y, int32_t x0, int32_t x1, Attr at, const Attr& dx) {
  const Setup& st = *sp.st;
  uint32_t* const mem = sp.gs->mem.get();
  const PsmInfo& fp = *st.fpsm;
  const Row frow = MakeRow(fp, st.fbp, st.fbw, static_cast<uint32_t>(y));
  Row zrow;
  if (st.zpsm != nullptr) zrow = MakeRow(*st.zpsm, st.zbp, st.fbw, static_cast<uint32_t>(y));
  const uint32_t fLimit = UnitsInMemory(fp);
  const uint32_t zLimit = st.zpsm != nullptr ? UnitsInMemory(*st.zpsm) : 0;
  const uint32_t fUnit = fp.unitBits, zUnit = st.zpsm != nullptr ? st.zpsm->unitBits : 32;
  const int fbits = st.fbits;
  const uint32_t fbmsk = st.fbmsk, fmask = fp.mask;
  const bool ate = st.ate, date = st.date, datm = st.datm, ztest = st.ztest, zwrite = st.zwrite;
  const int atst = st.atst, afail = st.afail, ztst = st.ztst;
  const uint32_t aref = st.aref, zmax = st.zmax;
  const bool abe = st.abe, pabe = st.pabe, colclamp = st.colclamp, fge = st.fge, fst = st.fst;
  const int selA = st.selA, selB = st.selB, selC = st.selC, selD = st.selD;
  const int32_t fix = static_cast<int32_t>(st.fix);
  const uint32_t fbaBit = st.fba ? 0x80u : 0u;
  const uint32_t fog0 = st.fogcol[0], fog1 = st.fogcol[1], fog2 = st.fogcol[2];
  const bool needDest = (kBlend && abe) || date;
  const bool flatZ = sp.flatZ, flatF = sp.flatF;
  const Frag flat = sp.flat;
  const double texW = kTex ? st.tex.lv[0].w * 16.0 : 0.0, texH = kTex ? st.tex.lv[0].h * 16.0 : 0.0;
  bool cut = false;

  for (int32_t x = x0; x <= x1; ++x) {
    int32_t r, g, b, a;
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
    const uint32_t zIn = flatZ ? flat.z : ZOf(at.z);
    const uint32_t f = flatF ? flat.f : static_cast<uint32_t>(Chan(at.f));

    if constexpr (kTex) {
      int32_t u, v;
      double q = 1.0;
      if (fst) {
        u = static_cast<int32_t>(at.u >> 16);
        v = static_cast<int32_t>(at.v >> 16);
      } else {
        q = at.q;
        u = SafeInt(at.s / q * texW, -(1 << 24), 1 << 24);
        v = SafeInt(at.t / q * texH, -(1 << 24), 1 << 24);
      }
      Frag p{r, g, b, a, 0, 0};
      TextureFunction(st.tex, Sample(mem, st.tex, u, v, q), p);
      r = p.r;
      g = p.g;
      b = p.b;
      a = p.a;
    }
    if (fge) {
      r = static_cast<int32_t>((f * static_cast<uint32_t>(r) + (255 - f) * fog0) >> 8);
      g = static_cast<int32_t>((f * static_cast<uint32_t>(g) + (255 - f) * fog1) >> 8);
      b = static_cast<int32_t>((f * static_cast<uint32_t>(b) + (255 - f) * fog2) >> 8);
    }

    // Step now so that every `continue` below leaves the attributes right.
    if constexpr (kGouraud) {
      at.r += dx.r;
      at.g += dx.g;
      at.b += dx.b;
      at.a += dx.a;
    }
    at.z += dx.z;
    at.f += dx.f;
    if constexpr (kTex) {
      if (fst) {
        at.u += dx.u;
        at.v += dx.v;
      } else {
        at.s += dx.s;
        at.t += dx.t;
        at.q += dx.q;
      }
    }

    bool writeFrame = true, writeZ = zwrite;
    uint32_t mask = fbmsk;
    if (ate && !AlphaPass(atst, static_cast<uint32_t>(a), aref)) {
      switch (afail) {
        case 0: continue;  // KEEP
        case 1: writeZ = false; break;  // FB_ONLY
        case 2: writeFrame = false; break;  // ZB_ONLY
        default:  // RGB_ONLY
          writeZ = false;
          mask |= fbits == 16 ? 0x8000u : 0xFF000000u;
          break;
      }
    }

    const uint32_t fa = frow.At(static_cast<uint32_t>(x));
    uint32_t dest = 0;
    if (needDest) dest = fUnit == 32 ? mem[fa & (kMemoryWords - 1)] : ReadUnit(mem, fUnit, fa);
    if (date) {
      bool bit = fbits == 16 ? (dest & 0x8000) != 0 : (fbits == 32 ? (dest >> 31) != 0 : datm);
      if (bit != datm) continue;
    }

    uint32_t za = 0;
    const uint32_t z = std::min(zIn, zmax);
    if (kZ && ztest) {
      za = zrow.At(static_cast<uint32_t>(x));
      uint32_t zd = LoadDepth(mem, zUnit, za, zmax);
      if (ztst == 2 ? z < zd : z <= zd) continue;
    }
    if (kZ && writeZ) {
      if (!ztest) za = zrow.At(static_cast<uint32_t>(x));
      if (!StoreDepth(mem, zUnit, za, zLimit, z, zmax)) cut = true;
    }
    if (!writeFrame) continue;

    if (kBlend && abe && (!pabe || (a & 0x80))) {
      int32_t dr, dg, db, da;
      if (fbits == 16) {
        dr = static_cast<int32_t>((dest & 0x1F) << 3);
        dg = static_cast<int32_t>(((dest >> 5) & 0x1F) << 3);
        db = static_cast<int32_t>(((dest >> 10) & 0x1F) << 3);
        da = (dest & 0x8000) ? 0x80 : 0;
      } else {
        dr = static_cast<int32_t>(dest & 0xFF);
        dg = static_cast<int32_t>((dest >> 8) & 0xFF);
        db = static_cast<int32_t>((dest >> 16) & 0xFF);
        da = fbits == 24 ? 0x80 : static_cast<int32_t>(dest >> 24);
      }
      const int32_t c = selC == 0 ? a : (selC == 1 ? da : fix);
      r = (((BlendSel(selA, r, dr) - BlendSel(selB, r, dr)) * c) >> 7) + BlendSel(selD, r, dr);
      g = (((BlendSel(selA, g, dg) - BlendSel(selB, g, dg)) * c) >> 7) + BlendSel(selD, g, dg);
      b = (((BlendSel(selA, b, db) - BlendSel(selB, b, db)) * c) >> 7) + BlendSel(selD, b, db);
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
    const uint32_t ao = static_cast<uint32_t>(a) | fbaBit;
    uint32_t out;
    if (fbits == 16) {
      out = (static_cast<uint32_t>(r) >> 3) | ((static_cast<uint32_t>(g) >> 3) << 5) |
            ((static_cast<uint32_t>(b) >> 3) << 10) | ((ao & 0x80) << 8);
    } else {
      out = static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) |
            (static_cast<uint32_t>(b) << 16) | (ao << 24);
      if (fbits == 24) mask |= 0xFF000000u;
    }
    if (fa >= fLimit) {
      cut = true;
      continue;
    }
    if (fUnit == 32)
      mem[fa] = (mem[fa] & mask) | (out & ~mask);
    else
      WriteUnit(mem, fUnit, fa, out, ~mask & fmask);
  }
  if (cut) *sp.cut = true;
}
