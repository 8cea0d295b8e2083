// The graphics chip: register file, vertex queue, image transfers and the
// colour look-up table. Drawing is in raster*.cpp (see raster.h), display output in
// display.cpp.
#include <cstddef>
#include <cstring>

#include "platform/gs/blockrow.h"
#include "platform/gs/gsimpl.h"
#include "platform/gs/gsvertex.h"
#include "platform/gs/raster.h"

namespace platform::gs {
namespace {

bool IsIndexed(uint32_t psm) {
  return psm == PSMT8 || psm == PSMT4 || psm == PSMT8H || psm == PSMT4HL || psm == PSMT4HH;
}

// CSR: revision and id of the chip as read back, FIFO empty.
constexpr uint64_t kCsrConstant = (uint64_t{0x55} << 24) | (uint64_t{0x1B} << 16) | (1u << 14);
constexpr uint64_t kCsrEvents = 0x1F;  // SIGNAL, FINISH, HSINT, VSINT, EDWINT
constexpr uint64_t kCsrField = 1u << 13;

// Stores one block row of a host-to-local transfer: BlockRow's pixels,
// packed as the host sends them in `data`, into the block whose first word
// is `block`, at the row `layout` places, for modes whose pixels fill their
// storage unit. Each word the row touches is read and written once, its
// other rows' lanes kept. The row's data is loaded before the first store:
// the project builds without strict aliasing, so every store into local
// memory would otherwise load the host's words again for the next word.
template <uint32_t kUnitBits>
[[gnu::always_inline]] inline void StoreBlockRow(uint32_t* block, const BlockRow<kUnitBits>& layout,
                                                 const uint64_t* data) {
  using Block = BlockRow<kUnitBits>;
  constexpr uint32_t kUnitMask = kUnitBits == 32 ? 0xFFFFFFFFu : (1u << kUnitBits) - 1;
  constexpr uint32_t kPerData = 64 / kUnitBits;
  uint64_t in[Block::kPixels / kPerData];
  std::memcpy(in, data, sizeof in);
  for (uint32_t j = 0; j < 8; ++j) {
    uint32_t keep = 0xFFFFFFFFu, value = 0;
    for (uint32_t g = 0; g < Block::kGroups; ++g) {
      const uint32_t p = g * 8 + j;
      const uint32_t pixel = static_cast<uint32_t>(in[p / kPerData] >> (p % kPerData * kUnitBits)) & kUnitMask;
      const uint32_t lane = layout.Shift(g);
      keep &= ~(kUnitMask << lane);
      value |= pixel << lane;
    }
    uint32_t& w = block[layout.Word(j)];
    w = (w & keep) | value;
  }
}

// Stores the block rows of two rows of a column of an 8- or 4-bit block
// that share their words (BlockRow's pair 0 and 1: a column's rows 0 and 2,
// or 1 and 3): together they fill each word, so every word is written whole
// and none is read. `first` is the row whose pixel j lands in word j
// (swap 0), `second` the other, with their data.
template <uint32_t kUnitBits>
[[gnu::always_inline]] inline void StoreBlockRowPair(uint32_t* block, const BlockRow<kUnitBits>& first,
                                                     const uint64_t* firstData, const BlockRow<kUnitBits>& second,
                                                     const uint64_t* secondData) {
  using Block = BlockRow<kUnitBits>;
  static_assert(kUnitBits <= 8, "only the 8- and 4-bit layouts pair rows in a word");
  constexpr uint32_t kUnitMask = (1u << kUnitBits) - 1;
  constexpr uint32_t kPerData = 64 / kUnitBits;
  constexpr std::size_t kData = Block::kPixels / kPerData;
  uint64_t a[kData], b[kData];
  std::memcpy(a, firstData, sizeof a);
  std::memcpy(b, secondData, sizeof b);
  for (uint32_t j = 0; j < 8; ++j) {
    uint32_t value = 0;
    for (uint32_t g = 0; g < Block::kGroups; ++g) {
      // The second row's pixel in this word is its j ^ 4: its words are
      // the first row's with the column's halves swapped (offset ^ 8).
      const uint32_t p = g * 8 + j, q = g * 8 + (j ^ 4);
      value |= (static_cast<uint32_t>(a[p / kPerData] >> (p % kPerData * kUnitBits)) & kUnitMask) << first.Shift(g);
      value |= (static_cast<uint32_t>(b[q / kPerData] >> (q % kPerData * kUnitBits)) & kUnitMask) << second.Shift(g);
    }
    block[first.firstWord + kColumnRowWords[j]] = value;
  }
}

// The whole block rows of a host-to-local transfer that `data` holds from
// the rectangle's pixel (t.x, t.y) on, for a mode whose pixels fill their
// storage unit: one address a block row instead of one a pixel, the row's
// place in its block worked out once a row. Stops where a block row would
// start off a block's edge, run past the rectangle's row or past the end of
// memory, or fewer words are left than a block row takes: the caller goes
// on pixel by pixel there. Returns the words used; t's position and `row`
// (the addresses of the rectangle's current row) follow.
template <uint32_t kUnitBits>
std::size_t StoreBlockRows(Gs::Impl::Transfer& t, const PsmInfo& f, uint32_t* mem, raster::Row& row,
                           const uint64_t* data, std::size_t count64) {
  using Block = BlockRow<kUnitBits>;
  constexpr uint32_t kBlockPixels = Block::kPixels;
  constexpr std::size_t kBlockData = kBlockPixels * kUnitBits / 64;
  // In locals: no store into local memory can then change them.
  const uint32_t limit = UnitsInMemory(f), unitsShift = f.unitsPerWordShift, bw = t.bw & 63;
  const uint32_t sx = t.sx, sy = t.sy, w = t.w, h = t.h, bp = t.bp;
  raster::Row r = row;
  uint32_t x = t.x, y = t.y;
  std::size_t i = 0;
  while (y < h && count64 - i >= kBlockData) {
    if constexpr (kUnitBits <= 8) {
      // A column's four rows whole in the data, from its first row: its
      // rows 0 and 2, then 1 and 3, fill each word they share together.
      const std::size_t rowData = std::size_t{w} * kUnitBits / 64;
      if (x == 0 && ((sy + y) & 3) == 0 && w % kBlockPixels == 0 && sx % kBlockPixels == 0 && h - y >= 4 &&
          count64 - i >= 4 * rowData) {
        bool inside = true;  // else row by row, cut where memory ends
        for (uint32_t bx = 0; bx < w && inside; bx += kBlockPixels) inside = r.At((sx + bx) & 2047) < limit;
        if (inside) {
          const Block row0((sy + y) & 2047), row1((sy + y + 1) & 2047), row2((sy + y + 2) & 2047),
              row3((sy + y + 3) & 2047);
          const bool evenFirst = row0.swap == 0;  // rows 0 and 1 take the column's first half
          const uint64_t* d = data + i;
          for (uint32_t bx = 0; bx < w; bx += kBlockPixels, d += kBlockData) {
            // The column's four rows lie in one block.
            uint32_t* const block = mem + Block::BlockWord(r.At((sx + bx) & 2047), unitsShift);
            if (evenFirst) {
              StoreBlockRowPair<kUnitBits>(block, row0, d, row2, d + 2 * rowData);
              StoreBlockRowPair<kUnitBits>(block, row1, d + rowData, row3, d + 3 * rowData);
            } else {
              StoreBlockRowPair<kUnitBits>(block, row2, d + 2 * rowData, row0, d);
              StoreBlockRowPair<kUnitBits>(block, row3, d + 3 * rowData, row1, d + rowData);
            }
          }
          i += 4 * rowData;
          y += 4;
          r = raster::MakeRow(f, bp, bw, sy + y);
          continue;
        }
      }
    }
    const Block layout((sy + y) & 2047);
    uint32_t px = (sx + x) & 2047;
    while (count64 - i >= kBlockData && px % kBlockPixels == 0 && w - x >= kBlockPixels) {
      const uint32_t a = r.At(px);
      if (a >= limit) break;  // past the end: cut pixel by pixel
      // A block never straddles the end of memory.
      StoreBlockRow<kUnitBits>(mem + Block::BlockWord(a, unitsShift), layout, data + i);
      i += kBlockData;
      x += kBlockPixels;
      px = (px + kBlockPixels) & 2047;
    }
    if (x != w) break;
    x = 0;
    ++y;
    r = raster::MakeRow(f, bp, bw, sy + y);
  }
  t.x = x;
  t.y = y;
  row = r;
  return i;
}

}  // namespace

void Gs::Impl::Fault(const char* what) {
  ++faults;
  lastFault = what;
}

void Gs::Impl::MarkRect(const PsmInfo& f, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y,
                        uint32_t w, uint32_t h) {
  const uint64_t now = ++writeClock;
  const bool inside = ForEachBlockOf(f, bp, bw, x, y, w, h, [this, now](uint32_t b) {
    blockGen[b] = now;
    pageGen[b / kBlocksPerPage] = now;
  });
  if (!inside) allWritten = now;  // wraps round at 2048: rare, every block counts as written
}

void Gs::Impl::MarkPages(const PsmInfo& f, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y,
                         uint32_t w, uint32_t h) {
  if (w == 0 || h == 0) return;
  const uint64_t now = ++writeClock;
  if (x + w > 2048 || y + h > 2048) {  // wraps round: rare, every block counts as written
    allWritten = now;
    return;
  }
  const uint32_t perRow = (f.pageWidth == 128) ? ((bw & 63) >> 1) : (bw & 63);
  const uint32_t base = (bp & 0x3FFF) / kBlocksPerPage;
  const uint32_t spill = (bp & (kBlocksPerPage - 1)) != 0 ? 1 : 0;
  for (uint32_t py = y >> f.pageHeightShift; py <= (y + h - 1) >> f.pageHeightShift; ++py)
    for (uint32_t px = x >> f.pageWidthShift; px <= (x + w - 1) >> f.pageWidthShift; ++px)
      for (uint32_t i = 0; i <= spill; ++i) {
        const uint32_t page = (base + py * perRow + px + i) % kPages;
        pageGen[page] = now;
        pageAllGen[page] = now;
      }
}

void Gs::Impl::KeepBlocks(const PsmInfo& f, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y, uint32_t w,
                          uint32_t h, std::size_t dataWords) {
  keptBlocks.clear();
  const bool inside = ForEachBlockOf(f, bp, bw, x, y, w, h, [this](uint32_t b) {
    uint32_t& seen = keptSeen[b / kBlocksPerPage];
    const uint32_t bit = 1u << (b % kBlocksPerPage);
    if ((seen & bit) == 0) keptBlocks.push_back(b);
    seen |= bit;
  });
  for (uint32_t b : keptBlocks) keptSeen[b / kBlocksPerPage] = 0;
  if (!inside || keptBlocks.size() * kBlockWords > 4 * dataWords + 1024) {
    keptBlocks.clear();
    MarkRect(f, bp, bw, x, y, w, h);
    return;
  }
  keptWords.resize(keptBlocks.size() * kBlockWords);
  const uint32_t* words = mem.get();
  for (std::size_t i = 0; i < keptBlocks.size(); ++i)
    std::memcpy(&keptWords[i * kBlockWords], words + std::size_t{keptBlocks[i]} * kBlockWords,
                kBlockWords * sizeof(uint32_t));
}

void Gs::Impl::MarkChangedBlocks() {
  if (keptBlocks.empty()) return;
  const uint64_t now = ++writeClock;
  const uint32_t* words = mem.get();
  for (std::size_t i = 0; i < keptBlocks.size(); ++i) {
    const uint32_t b = keptBlocks[i];
    if (std::memcmp(&keptWords[i * kBlockWords], words + std::size_t{b} * kBlockWords,
                    kBlockWords * sizeof(uint32_t)) == 0)
      continue;
    blockGen[b] = now;
    pageGen[b / kBlocksPerPage] = now;
  }
  keptBlocks.clear();
}

void Gs::Impl::ResetState() {
  mem.pages.Clear();
  for (Context& c : ctx) c = Context{};
  std::memset(regs, 0, sizeof regs);
  prim = st = uv = fog = 0;
  rgbaq = uint64_t{0x3F800000} << 32;  // Q = 1.0
  regs[RGBAQ] = rgbaq;
  prmodecont = 1;
  regs[PRMODECONT] = 1;
  prmode = texclut = scanmsk = texa = fogcol = dimx = dthe = colclamp = pabe = 0;
  bitbltbuf = trxpos = trxreg = 0;
  trxdir = 3;
  pmode = smode1 = smode2 = srfsh = synch1 = synch2 = syncv = 0;
  dispfb[0] = dispfb[1] = display[0] = display[1] = 0;
  extbuf = extdata = extwrite = bgcolor = 0;
  csr = imr = busdir = siglblid = 0;
  cur = Vertex{};
  queued = stripCount = 0;
  std::memset(clut, 0, sizeof clut);
  cbp0 = cbp1 = 0;
  clutWhen = 0;
  ++clutVersion;
  xfer = Transfer{};
  faults = 0;
  lastFault.clear();
  spanPixels = 0;
  ++setupSerial;
  MarkAll();
}

// TEX0 (or TEX2, which only carries the CLUT fields and PSM) and the CLUT
// load it may trigger.
void Gs::Impl::WriteTex0(int c, uint64_t value, bool onlyClutFields) {
  uint64_t v = value;
  if (onlyClutFields) {
    const uint64_t keep = (uint64_t{0x3F} << 20) | (~uint64_t{0} << 37);
    v = (ctx[c].tex0 & ~keep) | (value & keep);
  }
  ctx[c].tex0 = v;
  LoadClut(v);
}

void Gs::Impl::LoadClut(uint64_t tex0) {
  uint32_t psm = field::tex0::PSM.Get(tex0);
  if (!IsIndexed(psm)) return;
  uint32_t cbp = field::tex0::CBP.Get(tex0);
  uint32_t cld = field::tex0::CLD.Get(tex0);
  switch (cld) {
    case 0: return;
    case 1: break;
    case 2: cbp0 = cbp; break;
    case 3: cbp1 = cbp; break;
    case 4:
      if (cbp == cbp0) return;
      cbp0 = cbp;
      break;
    case 5:
      if (cbp == cbp1) return;
      cbp1 = cbp;
      break;
    default:
      Fault("TEX0 CLD 6 or 7 is reserved: no CLUT load");
      return;
  }
  uint32_t cpsm = field::tex0::CPSM.Get(tex0);
  const PsmInfo* cf = FindPsm(cpsm);
  if (cf == nullptr || !(cpsm == PSMCT32 || cpsm == PSMCT16 || cpsm == PSMCT16S)) {
    Fault("TEX0 CPSM is not CT32, CT16 or CT16S: no CLUT load");
    return;
  }
  bool csm2 = field::tex0::CSM.Get(tex0) != 0;
  uint32_t csa = field::tex0::CSA.Get(tex0);
  uint32_t entries = (psm == PSMT8 || psm == PSMT8H) ? 256 : 16;
  uint32_t cbw = field::texclut::CBW.Get(texclut), cou = field::texclut::COU.Get(texclut), cov = field::texclut::COV.Get(texclut);
  // The rectangle the entries come from.
  const uint32_t rx = csm2 ? cou * 16 : 0, ry = csm2 ? cov : 0, rbw = csm2 ? cbw : 1;
  const uint32_t rw = csm2 ? entries : entries == 16 ? 8 : 16, rh = csm2 ? 1 : entries == 16 ? 2 : 16;
  // The same load as the last one, from blocks none of which has been
  // written since (by a transfer, a copy, a primitive drawn or queued, or
  // the memory taken), would put back the entries the buffer holds: it is
  // skipped, and the drawing set-ups made from the buffer stay (the game
  // loads a palette with every TEX0 it sends, mostly the one loaded last).
  const uint64_t loadKey = uint64_t{cbp} | uint64_t{cpsm} << 14 | uint64_t{csm2} << 20 | uint64_t{csa} << 21 |
                           uint64_t{entries} << 26 | (csm2 ? uint64_t{cbw} << 40 | uint64_t{cou} << 46 | uint64_t{cov} << 52 : 0);
  if (clutWhen != 0 && loadKey == clutKey && allWritten < clutWhen) {
    bool written = false;
    const bool inside = ForEachBlockOf(*cf, cbp, rbw, rx, ry, rw, rh, [this, &written](uint32_t b) {
      written = written || blockGen[b] >= clutWhen || pageAllGen[b / kBlocksPerPage] >= clutWhen;
    });
    if (inside && !written) return;
  }
  // The table is read from memory as drawn so far.
  FlushDrawsOver(Gs::QueueDraw::kClut, false, *cf, cbp, rbw, rx, ry, rw, rh);
  clutKey = loadKey;
  clutWhen = ++writeClock;
  for (uint32_t i = 0; i < entries; ++i) {
    uint32_t x, y, bw;
    if (csm2) {
      // CSM2: one row of entries at (COU * 16, COV) of a buffer CBW wide.
      x = cou * 16 + i;
      y = cov;
      bw = cbw;
    } else if (entries == 16) {
      // CSM1, 16 entries: an 8 x 2 rectangle.
      x = i % 8;
      y = i / 8;
      bw = 1;
    } else {
      // CSM1, 256 entries: a 16 x 16 rectangle in which entry bits 3 and 4
      // trade places (rows hold entries 0-7 and 16-23, then 8-15 and 24-31).
      uint32_t p = (i & ~0x18u) | ((i & 0x08u) << 1) | ((i & 0x10u) >> 1);
      x = p % 16;
      y = p / 16;
      bw = 1;
    }
    uint32_t value = ReadPixel(mem.get(), *cf, cbp, bw, x, y);
    if (cpsm == PSMCT32) {
      uint32_t slot = ((csa & 15) * 16 + i) & 255;
      clut[slot] = static_cast<uint16_t>(value);
      clut[256 + slot] = static_cast<uint16_t>(value >> 16);
    } else {
      clut[(csa * 16 + i) & 511] = static_cast<uint16_t>(value);
    }
  }
  ++clutVersion;
  ++setupSerial;  // the set-up holds the palette
}

void Gs::Impl::StartTransfer() {
  xfer = Transfer{};
  uint32_t dir = field::trxdir::XDIR.Get(trxdir);
  if (dir == 3) return;
  if (dir == 2) {
    LocalToLocal();
    return;
  }
  bool toLocal = dir == 0;
  uint32_t psm = toLocal ? field::bitbltbuf::DPSM.Get(bitbltbuf) : field::bitbltbuf::SPSM.Get(bitbltbuf);
  const PsmInfo* f = FindPsm(psm);
  if (f == nullptr) {
    Fault("BITBLTBUF pixel storage mode unknown: transfer ignored");
    return;
  }
  xfer.dir = static_cast<int>(dir);
  xfer.psm = f;
  xfer.bp = toLocal ? field::bitbltbuf::DBP.Get(bitbltbuf) : field::bitbltbuf::SBP.Get(bitbltbuf);
  xfer.bw = toLocal ? field::bitbltbuf::DBW.Get(bitbltbuf) : field::bitbltbuf::SBW.Get(bitbltbuf);
  xfer.sx = toLocal ? field::trxpos::DSAX.Get(trxpos) : field::trxpos::SSAX.Get(trxpos);
  xfer.sy = toLocal ? field::trxpos::DSAY.Get(trxpos) : field::trxpos::SSAY.Get(trxpos);
  xfer.w = field::trxreg::RRW.Get(trxreg);
  xfer.h = field::trxreg::RRH.Get(trxreg);
  if (xfer.w == 0) xfer.h = 0;
  // Its data stamps the blocks it changes as it comes (WriteImageData).
  FlushDrawsOver(Gs::QueueDraw::kTransfer, toLocal, *f, xfer.bp, xfer.bw, xfer.sx, xfer.sy, xfer.w, xfer.h);
}

// Copies a rectangle inside local memory. The direction bits of TRXPOS say
// which corner is copied first, so overlapping copies come out as asked.
void Gs::Impl::LocalToLocal() {
  const PsmInfo* sf = FindPsm(field::bitbltbuf::SPSM.Get(bitbltbuf));
  const PsmInfo* df = FindPsm(field::bitbltbuf::DPSM.Get(bitbltbuf));
  if (sf == nullptr || df == nullptr) {
    Fault("BITBLTBUF pixel storage mode unknown: copy ignored");
    return;
  }
  uint32_t sbp = field::bitbltbuf::SBP.Get(bitbltbuf), sbw = field::bitbltbuf::SBW.Get(bitbltbuf);
  uint32_t dbp = field::bitbltbuf::DBP.Get(bitbltbuf), dbw = field::bitbltbuf::DBW.Get(bitbltbuf);
  uint32_t ssx = field::trxpos::SSAX.Get(trxpos), ssy = field::trxpos::SSAY.Get(trxpos);
  uint32_t dsx = field::trxpos::DSAX.Get(trxpos), dsy = field::trxpos::DSAY.Get(trxpos);
  uint32_t dirBits = field::trxpos::DIR.Get(trxpos);
  uint32_t w = field::trxreg::RRW.Get(trxreg), h = field::trxreg::RRH.Get(trxreg);
  FlushDrawsOver(Gs::QueueDraw::kTransfer, false, *sf, sbp, sbw, ssx, ssy, w, h);
  FlushDrawsOver(Gs::QueueDraw::kTransfer, true, *df, dbp, dbw, dsx, dsy, w, h);
  MarkRect(*df, dbp, dbw, dsx, dsy, w, h);
  bool cut = false;
  for (uint32_t j = 0; j < h; ++j) {
    uint32_t y = (dirBits & 1) ? h - 1 - j : j;
    for (uint32_t i = 0; i < w; ++i) {
      uint32_t x = (dirBits & 2) ? w - 1 - i : i;
      uint32_t v = ReadPixel(mem.get(), *sf, sbp, sbw, ssx + x, ssy + y);
      if (!WritePixel(mem.get(), *df, dbp, dbw, dsx + x, dsy + y, v)) cut = true;
    }
  }
  if (cut) Fault("local-to-local copy leaves local memory: cut at its end");
}

void Gs::Impl::SetAttributeWord(int word, uint64_t value) { StoreAttributeWord(cur, word, value); }

// The register writes' kick (the GIF's vertex loop for the chip kicks
// through gsvertex.h itself).
void Gs::Impl::Kick(bool draw, int32_t x, int32_t y, uint32_t z, uint8_t f) {
  KickedVertex k;
  k.x = x;
  k.y = y;
  k.z = z;
  k.f = f;
  for (int i = 0; i < 3; ++i) k.w[i] = LoadAttributeWord(cur, i);
  KickOnPrim(*this, draw, k);
}

Gs::Gs() : m_impl(std::make_unique<Impl>()) {
  const raster::SpanVectorChoice c =
      raster::ChooseSpanVectors(SpanVectors::kBest, raster::CpuHasAvx2(), raster::CpuHasAvx512());
  m_impl->spansAvx2 = c.avx2;
  m_impl->spansAvx512 = c.avx512;
}
Gs::~Gs() = default;

void Gs::Reset() {
  m_impl->FlushDraws();
  m_impl->ResetState();
}

namespace {
void WriteStateRegister(Gs& gs, Gs::Impl& s, uint8_t reg, uint64_t value);
}  // namespace

// The vertex's registers come a few a vertex, the rest a few a primitive or
// less. Their cases stay here with nothing that needs a stack frame, the
// kicks as tail calls: the rest's cases (transfers, the CLUT's loads, the
// signals) made every write save six registers and build a frame, most of
// this function's time when a PACKED tag writes ST, RGBAQ and XYZF2.
void Gs::WriteRegister(uint8_t reg, uint64_t value) {
  Impl& s = *m_impl;
  s.regs[reg] = value;
  // A vertex's registers do not feed the drawing set-up.
  switch (reg) {
    case RGBAQ:
      s.rgbaq = value;
      // R, G, B, A bytes then Q's bits: the register as it is.
      s.SetAttributeWord(0, value);
      return;
    case ST:
      s.st = value;
      s.SetAttributeWord(1, value);  // S's bits, then T's
      return;
    case UV:
      s.uv = value;
      s.SetAttributeWord(2, uint64_t{field::uv::U.Get(value)} | uint64_t{field::uv::V.Get(value)} << 32);
      return;
    case XYZF2:
    case XYZF3: {
      const auto f = static_cast<uint8_t>(field::xyzf::F.Get(value));
      s.cur.f = f;  // the fog stays for the vertices after (Kick takes it from f, not cur)
      return s.Kick(reg == XYZF2, static_cast<int32_t>(field::xyzf::X.Get(value)),
                    static_cast<int32_t>(field::xyzf::Y.Get(value)), static_cast<uint32_t>(field::xyzf::Z.Get(value)),
                    f);
    }
    case XYZ2:
    case XYZ3:
      return s.Kick(reg == XYZ2, static_cast<int32_t>(field::xyz::X.Get(value)),
                    static_cast<int32_t>(field::xyz::Y.Get(value)), static_cast<uint32_t>(field::xyz::Z.Get(value)),
                    s.cur.f);
    case FOG:
      s.fog = value;
      s.cur.f = static_cast<uint8_t>(field::fog::F.Get(value));
      return;
    default:
      return WriteStateRegister(*this, s, reg, value);
  }
}

namespace {

// The registers but a vertex's (Gs::WriteRegister), out of line.
[[gnu::noinline]] void WriteStateRegister(Gs& gs, Gs::Impl& s, uint8_t reg, uint64_t value) {
  // Every register but PRIM and the transfer's data may feed the drawing
  // set-up.
  if (reg != PRIM && reg != HWREG) ++s.setupSerial;
  switch (reg) {
    case PRIM:
      // The type and the rest do not make the set-up (raster::GetSetup).
      if (((s.prim ^ value) & 0x7F8) != 0) ++s.setupSerial;
      s.prim = value;
      s.queued = 0;
      break;
    case TEX0_1: s.WriteTex0(0, value, false); break;
    case TEX0_2: s.WriteTex0(1, value, false); break;
    case TEX2_1: s.WriteTex0(0, value, true); break;
    case TEX2_2: s.WriteTex0(1, value, true); break;
    case CLAMP_1: s.ctx[0].clamp = value; break;
    case CLAMP_2: s.ctx[1].clamp = value; break;
    case TEX1_1: s.ctx[0].tex1 = value; break;
    case TEX1_2: s.ctx[1].tex1 = value; break;
    case XYOFFSET_1: s.ctx[0].xyoffset = value; break;
    case XYOFFSET_2: s.ctx[1].xyoffset = value; break;
    case PRMODECONT: s.prmodecont = value; break;
    case PRMODE: s.prmode = value; break;
    case TEXCLUT: s.texclut = value; break;
    case SCANMSK: s.scanmsk = value; break;
    case MIPTBP1_1: s.ctx[0].miptbp1 = value; break;
    case MIPTBP1_2: s.ctx[1].miptbp1 = value; break;
    case MIPTBP2_1: s.ctx[0].miptbp2 = value; break;
    case MIPTBP2_2: s.ctx[1].miptbp2 = value; break;
    case TEXA: s.texa = value; break;
    case FOGCOL: s.fogcol = value; break;
    case TEXFLUSH: break;  // textures are always read from local memory
    case SCISSOR_1: s.ctx[0].scissor = value; break;
    case SCISSOR_2: s.ctx[1].scissor = value; break;
    case ALPHA_1: s.ctx[0].alpha = value; break;
    case ALPHA_2: s.ctx[1].alpha = value; break;
    case DIMX: s.dimx = value; break;
    case DTHE: s.dthe = value; break;
    case COLCLAMP: s.colclamp = value; break;
    case TEST_1: s.ctx[0].test = value; break;
    case TEST_2: s.ctx[1].test = value; break;
    case PABE: s.pabe = value; break;
    case FBA_1: s.ctx[0].fba = value; break;
    case FBA_2: s.ctx[1].fba = value; break;
    case FRAME_1: s.ctx[0].frame = value; break;
    case FRAME_2: s.ctx[1].frame = value; break;
    case ZBUF_1: s.ctx[0].zbuf = value; break;
    case ZBUF_2: s.ctx[1].zbuf = value; break;
    case BITBLTBUF: s.bitbltbuf = value; break;
    case TRXPOS: s.trxpos = value; break;
    case TRXREG: s.trxreg = value; break;
    case TRXDIR:
      s.trxdir = value;
      s.StartTransfer();
      break;
    case HWREG: gs.WriteImageData(&value, 1); break;
    case SIGNAL: {
      uint32_t id = field::siglbl::ID.Get(value), mask = field::siglbl::IDMSK.Get(value);
      uint32_t old = field::siglblid::SIGID.Get(s.siglblid);
      s.siglblid = (s.siglblid & ~uint64_t{0xFFFFFFFF}) | ((old & ~mask) | (id & mask));
      s.csr |= 1;
      break;
    }
    case FINISH: s.csr |= 2; break;
    case LABEL: {
      uint32_t id = field::siglbl::ID.Get(value), mask = field::siglbl::IDMSK.Get(value);
      uint32_t old = field::siglblid::LBLID.Get(s.siglblid);
      s.siglblid = (s.siglblid & 0xFFFFFFFFu) | (uint64_t{(old & ~mask) | (id & mask)} << 32);
      break;
    }
    default:
      s.Fault("write to an unknown general-purpose register ignored");
      break;
  }
}

}  // namespace

// A textured strip's vertex was three calls through the port, each a jump
// on its register; here ST and RGBAQ are stores and the position goes on
// to the kick.
void Gs::WriteVertex(bool hasSt, uint64_t st, uint64_t rgbaq, uint8_t xyzReg, uint64_t xyz) {
  Impl& s = *m_impl;
  if (xyzReg != XYZF2 && xyzReg != XYZF3 && xyzReg != XYZ2 && xyzReg != XYZ3) {
    // No caller sends another register; as its writes one by one would.
    if (hasSt) Gs::WriteRegister(ST, st);
    Gs::WriteRegister(RGBAQ, rgbaq);
    return Gs::WriteRegister(xyzReg, xyz);
  }
  if (hasSt) return PackedVertex<-1, true>(s, st, rgbaq, xyzReg, xyz);
  PackedVertex<-1, false>(s, st, rgbaq, xyzReg, xyz);
}

uint64_t Gs::ReadRegister(uint8_t reg) const { return m_impl->regs[reg]; }

void Gs::WriteImageData(const uint64_t* data, std::size_t count64) {
  Impl& s = *m_impl;
  Impl::Transfer& t = s.xfer;
  if (t.dir != 0 || t.Done()) {
    if (count64 != 0) s.Fault("image data without an open host-to-local transfer ignored");
    return;
  }
  s.FlushDrawsOver(Gs::QueueDraw::kTransfer, true, *t.psm, t.bp, t.bw, t.sx, t.sy, t.w, t.h);
  const PsmInfo& f = *t.psm;
  {
    // The rows this data may reach: the rest of the current one and those after.
    const uint64_t pixels = (uint64_t{count64} * 64 + t.nbits) / f.hostBits + 1;
    const uint64_t lastRow = std::min<uint64_t>(t.h - 1, t.y + (t.x + pixels) / t.w);
    s.KeepBlocks(f, t.bp, t.bw, t.sx, t.sy + t.y, t.w, static_cast<uint32_t>(lastRow - t.y + 1), count64 * 2);
  }
  const unsigned hostBits = f.hostBits;
  const uint32_t pixelMask = hostBits == 32 ? 0xFFFFFFFFu : ((1u << hostBits) - 1);
  bool cut = false;
  std::size_t i = 0;
  if (t.nbits == 0 && 64 % hostBits == 0) {
    // Whole pixels in every word: the row's addresses are worked out once a
    // row (as WritePixel would for each pixel), and a pixel that fills its
    // 32-bit unit is stored as it is.
    const uint32_t limit = UnitsInMemory(f);
    const uint32_t bw = t.bw & 63;
    const bool wholeWord = f.unitBits == 32 && f.mask == 0xFFFFFFFFu;
    const uint32_t valueMask = f.mask << f.shift;
    uint32_t* const mem = s.mem.get();
    raster::Row row = raster::MakeRow(f, t.bp, bw, t.sy + t.y);
    // Modes whose pixels fill their storage unit take whole block rows at
    // once where the rectangle's row holds one from a block's edge.
    const bool byBlocks = f.hostBits == f.unitBits;
    for (; i < count64 && !t.Done(); ++i) {
      if (byBlocks) {
        switch (f.unitBits) {
          case 32: i += StoreBlockRows<32>(t, f, mem, row, data + i, count64 - i); break;
          case 16: i += StoreBlockRows<16>(t, f, mem, row, data + i, count64 - i); break;
          case 8: i += StoreBlockRows<8>(t, f, mem, row, data + i, count64 - i); break;
          default: i += StoreBlockRows<4>(t, f, mem, row, data + i, count64 - i); break;
        }
      }
      if (i == count64 || t.Done()) break;
      const uint64_t word = data[i];
      for (unsigned used = 0; used < 64 && !t.Done(); used += hostBits) {
        const uint32_t pixel = static_cast<uint32_t>(word >> used) & pixelMask;
        const uint32_t a = row.At((t.sx + t.x) & 2047);
        if (wholeWord) {
          if (a < limit) {
            mem[a] = pixel;
          } else {
            cut = true;
          }
        } else if (!WriteUnit(mem, f.unitBits, a, (pixel & f.mask) << f.shift, valueMask)) {
          cut = true;
        }
        if (++t.x == t.w) {
          t.x = 0;
          ++t.y;
          row = raster::MakeRow(f, t.bp, bw, t.sy + t.y);
        }
      }
    }
  }
  for (; i < count64 && !t.Done(); ++i) {
    uint64_t word = data[i];
    unsigned used = 0;
    while (used < 64 && !t.Done()) {
      // Take as many bits as the pending pixel still needs.
      unsigned need = hostBits - t.nbits;
      unsigned take = need < 64 - used ? need : 64 - used;
      uint64_t chunk = (word >> used) & ((uint64_t{1} << take) - 1);
      t.bits |= chunk << t.nbits;
      t.nbits += take;
      used += take;
      if (t.nbits == hostBits) {
        uint32_t pixel = static_cast<uint32_t>(t.bits) & pixelMask;
        t.bits = 0;
        t.nbits = 0;
        if (!WritePixel(s.mem.get(), f, t.bp, t.bw, t.sx + t.x, t.sy + t.y, pixel)) cut = true;
        if (++t.x == t.w) {
          t.x = 0;
          ++t.y;
        }
      }
    }
  }
  s.MarkChangedBlocks();
  if (cut) s.Fault("host-to-local transfer leaves local memory: cut at its end");
  if (i < count64) s.Fault("image data beyond the end of the transfer ignored");
}

std::size_t Gs::ReadImageData(uint64_t* out, std::size_t count64) {
  Impl& s = *m_impl;
  Impl::Transfer& t = s.xfer;
  if (t.dir != 1) return 0;
  s.FlushDrawsOver(Gs::QueueDraw::kTransfer, false, *t.psm, t.bp, t.bw, t.sx, t.sy, t.w, t.h);
  const PsmInfo& f = *t.psm;
  const unsigned hostBits = f.hostBits;
  std::size_t produced = 0;
  while (produced < count64 && (!t.Done() || t.nbits > 0)) {
    while (t.nbits < 64 && !t.Done()) {
      uint64_t pixel = ReadPixel(s.mem.get(), f, t.bp, t.bw, t.sx + t.x, t.sy + t.y);
      if (++t.x == t.w) {
        t.x = 0;
        ++t.y;
      }
      // A pixel may straddle two output words: `bits` holds at most 63
      // pending bits, the overflow goes to the next word.
      unsigned room = 64 - t.nbits;
      t.bits |= pixel << t.nbits;
      if (hostBits > room) {
        out[produced++] = t.bits;
        t.bits = pixel >> room;
        t.nbits = hostBits - room;
        if (produced == count64) return produced;
      } else {
        t.nbits += hostBits;
      }
    }
    out[produced++] = t.bits;  // a full word, or the zero-padded last one
    t.bits = 0;
    t.nbits = 0;
  }
  if (t.Done() && t.nbits == 0) t.dir = 3;
  return produced;
}

void Gs::WritePrivileged(uint32_t reg, uint64_t value) {
  Impl& s = *m_impl;
  switch (reg) {
    case PMODE: s.pmode = value; break;
    case SMODE1: s.smode1 = value; break;
    case SMODE2: s.smode2 = value; break;
    case SRFSH: s.srfsh = value; break;
    case SYNCH1: s.synch1 = value; break;
    case SYNCH2: s.synch2 = value; break;
    case SYNCV: s.syncv = value; break;
    case DISPFB1: s.dispfb[0] = value; break;
    case DISPLAY1: s.display[0] = value; break;
    case DISPFB2: s.dispfb[1] = value; break;
    case DISPLAY2: s.display[1] = value; break;
    case EXTBUF: s.extbuf = value; break;
    case EXTDATA: s.extdata = value; break;
    case EXTWRITE: s.extwrite = value; break;
    case BGCOLOR: s.bgcolor = value; break;
    case CSR:
      // Writing 1 to an event bit clears it; RESET resets the chip's
      // drawing state (not local memory or the display registers).
      s.csr &= ~(value & kCsrEvents);
      if (value & (1u << 9)) {
        s.queued = 0;
        s.xfer = Impl::Transfer{};
      }
      break;
    case IMR: s.imr = value; break;
    case BUSDIR: s.busdir = value; break;
    case SIGLBLID: s.siglblid = value; break;
    default: s.Fault("write to an unknown privileged register ignored"); break;
  }
}

uint64_t Gs::ReadPrivileged(uint32_t reg) const {
  const Impl& s = *m_impl;
  switch (reg) {
    case PMODE: return s.pmode;
    case SMODE1: return s.smode1;
    case SMODE2: return s.smode2;
    case SRFSH: return s.srfsh;
    case SYNCH1: return s.synch1;
    case SYNCH2: return s.synch2;
    case SYNCV: return s.syncv;
    case DISPFB1: return s.dispfb[0];
    case DISPLAY1: return s.display[0];
    case DISPFB2: return s.dispfb[1];
    case DISPLAY2: return s.display[1];
    case EXTBUF: return s.extbuf;
    case EXTDATA: return s.extdata;
    case EXTWRITE: return s.extwrite;
    case BGCOLOR: return s.bgcolor;
    case CSR: return (s.csr & (kCsrEvents | kCsrField)) | kCsrConstant;
    case IMR: return s.imr;
    case BUSDIR: return s.busdir;
    case SIGLBLID: return s.siglblid;
    default: return 0;
  }
}

void Gs::VerticalBlank() {
  m_impl->csr ^= kCsrField;
  m_impl->csr |= 8;  // VSINT
}

// Faults of queued primitives are counted as they are drawn.
uint64_t Gs::FaultCount() const {
  m_impl->FlushDraws();
  return m_impl->faults;
}
void Gs::SetReferencePath(bool on) {
  m_impl->FlushDraws();
  m_impl->referencePath = on;
  ++m_impl->setupSerial;
}
bool Gs::SetSpanVectors(SpanVectors v) {
  const raster::SpanVectorChoice c = raster::ChooseSpanVectors(v, raster::CpuHasAvx2(), raster::CpuHasAvx512());
  if (!c.ok) return false;
  m_impl->FlushDraws();
  m_impl->spansAvx2 = c.avx2;
  m_impl->spansAvx512 = c.avx512;
  return true;
}
const std::string& Gs::LastFault() const {
  m_impl->FlushDraws();
  return m_impl->lastFault;
}

// Whoever takes the writable pointer may change anything.
uint8_t* Gs::LocalMemory() {
  m_impl->FlushDraws();
  m_impl->MarkAll();
  return reinterpret_cast<uint8_t*>(m_impl->mem.get());
}
const uint8_t* Gs::LocalMemory() const {
  m_impl->FlushDraws();
  return reinterpret_cast<const uint8_t*>(m_impl->mem.get());
}

// Contents stay as they were, so nothing derived from them (decoded
// textures) goes stale; the drawing threads are idle once flushed.
void Gs::GiveBackZeroPages() {
  m_impl->FlushDraws();
  m_impl->mem.pages.GiveBackZeroPages();
}

Gs& TheGs() {
  static Gs gs;
  return gs;
}

}  // namespace platform::gs
