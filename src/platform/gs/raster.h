#pragma once
// The rasteriser's shared parts, for its own sources only:
//   raster_setup.cpp    the drawing set-up made from the registers (cached
//                       while they stay the same) and its normalisations;
//   raster_texture.cpp  texture levels decoded to RGBA and cached, texels
//                       outside them (raster_texture.h: sampling, inline);
//   raster_pixels.cpp   the pixel pipeline built for each instruction set
//                       and the choice of a span's path; the paths are the
//                       pieces it includes, raster_span_*.h (the general
//                       scalar span, the four- and eight-pixel lanes, the
//                       eight-pixel groups, the specialised, vector and
//                       flat spans);
//   raster_fill.cpp     flat and whole-page fills;
//   raster_batch.cpp    primitives queued and drawn over threads (the
//                       queues: raster_queue.h; decodes done in the
//                       threads' bands: raster_band_decodes.cpp);
//   raster.cpp          the primitive walkers (points, lines, triangles,
//                       sprites) and the entry from the chip.
//
// Arithmetic is integer wherever the chip's is: colours and alphas with
// 128 = 1.0 and >> 7, fog and bilinear weights in fixed point, 12.4 vertex
// coordinates, 10.4 texel coordinates. Attributes are interpolated as
// 16.16 fixed-point planes set up with exact 128-bit products. S, T and Q
// are interpolated in double (the chip's are floats) and divided per pixel
// for perspective-correct texturing.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "platform/gs/gsimpl.h"

namespace platform::gs {

struct RasterCache;

namespace raster {

// A double that may be anything (NaN, huge) turned into a bounded int.
inline int32_t SafeInt(double v, int32_t lo, int32_t hi) {
  if (!(v >= lo)) return v > 0 ? hi : lo;  // NaN lands on lo
  if (v >= hi) return hi;
  return static_cast<int32_t>(std::floor(v));
}

// Alpha is TA1 where bit 15 is set, else TA0, and 0 for a colour of zero
// under AEM; chosen without branches, since a texture's alpha bits can be
// noise to the branch predictor (the texture decoder runs this per texel).
inline uint32_t Expand16(uint32_t c, uint32_t ta0, uint32_t ta1, bool aem) {
  const uint32_t r = (c & 0x1F) << 3, g = ((c >> 5) & 0x1F) << 3, b = ((c >> 10) & 0x1F) << 3;
  uint32_t a = ta0 ^ ((ta0 ^ ta1) & (0u - ((c >> 15) & 1)));
  a &= 0u - static_cast<uint32_t>(!(aem && (c & 0xFFFF) == 0));
  return r | (g << 8) | (b << 16) | (a << 24);
}

inline uint32_t Expand24(uint32_t c, uint32_t ta0, bool aem) {
  c &= 0xFFFFFF;
  uint32_t a = (aem && c == 0) ? 0 : ta0;
  return c | (a << 24);
}

// Addresses along one pixel row of a buffer.
struct Row {
  uint32_t base = 0;
  const uint16_t* tab = nullptr;
  uint32_t shift = 6, pageUnits = 2048, wmask = 63;
  uint32_t At(uint32_t x) const { return base + (x >> shift) * pageUnits + tab[x & wmask]; }
};

inline Row MakeRow(const PsmInfo& f, uint32_t bp, uint32_t bw, uint32_t y) {
  Row r;
  uint32_t perRow = (f.pageWidth == 128) ? (bw >> 1) : bw;
  bp &= 0x3FFF;
  y &= 2047;
  r.base = (bp * kBlockWords + (y >> f.pageHeightShift) * perRow * kPageWords) << f.unitsPerWordShift;
  r.tab = f.pageOffset + ((y & (f.pageHeight - 1u)) << f.pageWidthShift);
  r.shift = f.pageWidthShift;
  r.pageUnits = kPageWords << f.unitsPerWordShift;
  r.wmask = f.pageWidth - 1u;
  return r;
}

// The words a buffer's rows [0, y1] and columns [0, x1] may touch, as a
// half-open range; false when it wraps past the end of memory. Its pixels
// lie in pages up to (y1 / page height) x (pages a row) + x1 / page width,
// counted from its base: one page more when the base is inside a page.
inline bool BufferWords(const PsmInfo& f, uint32_t bp, uint32_t bw, int64_t x1, int64_t y1, uint64_t* from, uint64_t* to) {
  uint32_t perRow = (f.pageWidth == 128) ? (bw >> 1) : bw;
  *from = uint64_t{bp & 0x3FFF} * kBlockWords;
  const uint64_t spill = (bp & 31) != 0 ? 2 : 1;
  *to = *from + ((static_cast<uint64_t>(y1) >> f.pageHeightShift) * perRow +
                 (static_cast<uint64_t>(x1) >> f.pageWidthShift) + spill) * kPageWords;
  return *to <= kMemoryWords;
}

struct TexLevel {
  uint32_t tbp = 0, tbw = 0;
  int32_t w = 1, h = 1;
};

struct TexState {
  const PsmInfo* f = nullptr;
  uint32_t psm = 0;
  TexLevel lv[7];
  int mxl = 0;
  int wms = 0, wmt = 0;
  int32_t minu = 0, maxu = 0, minv = 0, maxv = 0;
  bool tcc = false;
  int tfx = 0;
  bool indexed = false;
  uint32_t ta0 = 0, ta1 = 0;
  bool aem = false;
  bool lcm = true;
  int l = 0;
  int32_t k = 0;  // signed, 4 fractional bits
  bool mmag = false;
  int mmin = 0;
  uint32_t palette[256] = {};
  // Decoded levels (RGBA after CLUT and TEXA), valid for one primitive.
  const uint32_t* data[7] = {};
};

struct Setup {
  // Key: the registers the set-up was made from.
  uint64_t key[24] = {};
  bool valid = false;
  // Counts the set-ups made (GetSetup): two of one serial come from the
  // same registers.
  uint64_t serial = 0;

  bool drawable = false;  // false: the primitive draws nothing
  int ctx = 0;
  bool iip = false, tme = false, fge = false, abe = false, fst = false;
  int32_t ofx = 0, ofy = 0;
  int32_t scx0 = 0, scx1 = 0, scy0 = 0, scy1 = 0;
  int scanmsk = 0;

  const PsmInfo* fpsm = nullptr;
  uint32_t fbp = 0, fbw = 0;
  int fbits = 32;  // 32, 24 or 16
  uint32_t fbmsk = 0;  // in the frame's own format

  const PsmInfo* zpsm = nullptr;
  uint32_t zbp = 0;
  uint32_t zmax = 0;
  bool ztest = false;  // a depth buffer is read for the test
  int ztst = 1;
  bool zwrite = false;
  // The frame and the depth buffer (when written) share no memory inside
  // the scissor: only then may a flat fill write one before the other.
  bool fillApart = false;
  // The same whenever the depth buffer is read or written: only then may a
  // span read the depth of several pixels before writing their frame.
  bool depthApart = false;

  bool ate = false;
  int atst = 1;
  uint32_t aref = 0;
  int afail = 0;
  bool date = false, datm = false;

  int selA = 0, selB = 0, selC = 0, selD = 0;
  uint32_t fix = 0;
  bool pabe = false, colclamp = false, fba = false;

  uint32_t fogcol[3] = {};
  TexState tex;
  // How the texture is sampled when every pixel takes level 0 with one
  // filter whatever its Q (the level of detail stays at or below zero, or
  // there is no other level and both filters agree): 0 nearest, 1
  // bilinear; -1 when the level of detail has to be worked out per pixel.
  int oneLevel = -1;
  // The specialised span may draw this set-up's spans (a 32-bit frame, no
  // destination-alpha test, depth in 32- or 16-bit units, the texture on
  // one level); worked out once a set-up, not once a span.
  bool fastSpan = false;
  // Whether every even pixel of the frame's (the depth buffer's) pages has
  // its right neighbour in the next word: the column layout of the 32-bit
  // formats, which lets a span read and write pixels two at a time.
  bool framePaired = false, depthPaired = false;
  // Whether every even pixel of the depth buffer's pages (16-bit units)
  // has its right neighbour in the same half of the next word: the column
  // layout of the 16-bit depth formats, which lets a span read and write
  // two pixels' depths as a pair of words.
  bool depthHalvesPaired = false;
};

// See Setup::framePaired: worked out once from the page tables.
bool PairedColumns(const PsmInfo& f);
// See Setup::depthHalvesPaired.
bool PairedHalfColumns(const PsmInfo& f);

// A texture level decoded to RGBA, kept while none of the blocks it was
// decoded from is written (Gs::Impl::blockGen).
// An indexed level also keeps the palette it was decoded with and is used
// again only under the same entries: a CLUT load of the same colours (most
// frames reload theirs) keeps it, and two textures sharing pixels under
// different palettes (another CSA or CLUT format) never share a picture.
//
//
// Only the rows and columns the primitives drawn from it may sample are
// decoded (a frame read back as a 1024 x 1024 texture shows 448 rows and
// 640 columns of it): the rows marked in rowsDone hold texels in the
// column groups of colGroups, the others read as zero and are not even
// touched (the picture comes from calloc, whose large blocks are fresh
// pages of zeros: never resident until written). A primitive that needs
// more rows decodes them into the same picture while it stays fresh.
struct Decoded {
  uint64_t key[4] = {};
  // Write clock when the picture was last known to match memory: made, or
  // found fresh by its blocks although one of its pages was written since.
  uint64_t when = 0;
  // The blocks its level lies in, page by page: the page and a bit for
  // each of its 32 blocks the level reaches.
  struct PageBlocks {
    uint32_t page, blocks;
  };
  std::vector<PageBlocks> footprint;
  // A small level's words as they were when its picture was whole (every
  // row and column decoded), footprint order; empty for larger ones or
  // while rows are missing. A texture written over by another and sent
  // again as it was (two textures taking turns in one place) is then kept:
  // its words compared instead of decoded again.
  std::vector<uint32_t> words;
  uint64_t lastUse = 0;
  uint32_t palette[256] = {};  // the first key[3] entries count
  struct Free {
    void operator()(uint32_t* p) const { std::free(p); }
  };
  std::unique_ptr<uint32_t, Free> rgba;
  std::size_t capacity = 0;  // texels rgba holds
  uint64_t rowsDone[1024 / 64] = {};  // a level has at most 1024 rows
  // The 32-texel column groups every row in rowsDone holds (bit g:
  // columns 32 g to 32 g + 31).
  uint32_t colGroups = 0;
  // The batch of queued primitives that samples it (RasterCache::batchSerial).
  uint64_t queuedIn = 0;
};

struct Frag {
  int32_t r, g, b, a;  // 0..255
  uint32_t z;
  uint32_t f;
};

// Attributes along a span: start values and steps per pixel.
struct Attr {
  int64_t r = 0, g = 0, b = 0, a = 0, z = 0, f = 0, u = 0, v = 0;  // 16.16
  double s = 0, t = 0, q = 1;
};

// Rows are split over threads in bands of kBandRows: every pixel of a row
// belongs to one band, so it is written by one thread, in primitive order.
// 32 rows, the height of a 32-bit page, keeps whole-page fills of 32-bit
// buffers inside one band; a multiple of 8 keeps the two 16-bit units of a
// word (same block) in one band.
constexpr uint32_t kBandShift = 5;
constexpr uint32_t kBandRows = 1u << kBandShift;

struct Span {
  const Setup* st;
  Gs::Impl* gs;
  bool gouraud;
  Frag flat;  // colour, z and fog when not interpolated
  bool flatZ;
  bool flatF;
  bool* cut;
  // The rows this pass draws: the bands whose index modulo bandCount is
  // bandIndex (every row when bandCount is 1).
  uint32_t bandCount = 1, bandIndex = 0;
  // Set by the triangle walker for its own rows (false elsewhere): every
  // value of the colour (fog) planes over the triangle's box fits a span's
  // 32-bit lanes with four steps to spare, so a span steps them in lanes
  // without checking its own ends, however short it is.
  bool colourFit = false, fogFit = false;
  bool Mine(int64_t y) const {
    return bandCount == 1 || (static_cast<uint64_t>(y) >> kBandShift) % bandCount == bandIndex;
  }
};

inline int32_t Chan(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v >> 16, 0, 255)); }

inline uint32_t ZOf(int64_t v) {
  return static_cast<uint32_t>(std::clamp<int64_t>(v >> 16, 0, 0xFFFFFFFFll));
}

// One attribute plane over a triangle, in 16.16 per pixel.
struct Plane {
  int64_t ref = 0;  // value at the reference pixel
  int64_t dx = 0, dy = 0;
};

struct FPlane {
  double ref = 0, dx = 0, dy = 0;
};

// A triangle set up for its rows: edges, bounds, shading and planes.
struct Triangle {
  int64_t ea[3], eb[3], ec[3];  // edge functions A x + B y + C in 12.4
  int64_t y0, y1, bx0, bx1;     // rows and columns of its box, in the scissor
  int64_t rx, ry;               // the planes' reference pixel
  bool gouraud, flatZ, flatF;
  Frag flat;
  Plane pr, pg, pb, pa, pz, pf, pu, pv;
  FPlane ps, pt, pq;
  Attr dxs;
  // Every plane stays inside its clamp over the whole box (a bound worked
  // out once a triangle): a row's start values then need no 128-bit
  // products, their 64-bit sums being exact.
  bool planesInside;
  // See Span::colourFit and fogFit: worked out from the same bound, once a
  // triangle.
  bool colourFit, fogFit;
};

// raster.cpp: one primitive (PRIM's type 0-6 and its vertices) drawn
// through the walkers, only the rows of sp's bands. A triangle may be set
// up once (false: it covers no pixel) and its rows drawn by band.
void DrawShape(const Span& sp, uint32_t type, const Vertex* v);
// The integer planes are made in AVX-512 lanes where the processor has
// them (the reference pipeline excepted), else one by one; both give the
// same triangle, which tests hold them to by asking for kOneByOne.
enum class PlaneWay { kBest, kOneByOne };
bool PrepareTriangle(const Span& sp, const Vertex* v, Triangle* out, PlaneWay way = PlaneWay::kBest);
void DrawTriangleRows(const Span& sp, const Triangle& tr);

// raster_setup.cpp: the set-up for the current registers, rebuilt only when
// one of them changed (GetSetup, below RasterCache: the test inline, the
// rest out of line).
Setup& MakeSetup(Gs::Impl& s, RasterCache& rc);

// raster_texture.cpp: the decoded picture of one texture level (kept while
// none of its words is written), with at least the rows rowFrom to rowTo
// (the whole level when that is [0, h - 1]; under REPEAT the range may run
// past either end and its rows wrap) in the 32-texel column groups of
// colGroups (bit g: columns 32 g to 32 g + 31; kAllColumns for every
// column); and one texel by the wrap modes, from the decoded level or,
// outside it, from memory.
constexpr uint32_t kAllColumns = ~0u;
inline uint32_t AllColumnsOf(int32_t w) { return w > 31 * 32 ? kAllColumns : (1u << ((w + 31) >> 5)) - 1; }
const uint32_t* DecodeLevel(Gs::Impl& s, RasterCache& rc, const TexState& t, int level, int32_t rowFrom,
                            int32_t rowTo, uint32_t colGroups);
// The rows and columns of level 0 a primitive may sample: with UV
// coordinates, one level and REPEAT or CLAMP, the rows its vertices' V
// spans, widened by two each way for the bilinear taps and the
// interpolation's rounding (clamped under CLAMP; under REPEAT they may run
// past the texture's ends, where they wrap); otherwise every row. The
// columns likewise from U, as the 32-texel groups that hold them.
void SampledArea(const Setup& st, const Vertex* v, int count, int32_t* rowFrom, int32_t* rowTo,
                 uint32_t* colGroups);
uint32_t Texel(const uint32_t* mem, const TexState& t, const TexLevel& lv, int level, int32_t u, int32_t v);

// raster_pixels.cpp: one span [x0, x1] of row y, clipped to the scissor,
// through the fastest path that gives the general pipeline's result; and
// (raster_fill.cpp) the flat fill the sprite walker uses for whole
// rectangles. The spans are
// compiled three times, for the x86-64 baseline (SSE2), for AVX2
// (raster_pixels_avx2.cpp) and for AVX-512 (raster_pixels_avx512.cpp); the
// chip takes the widest the processor has (Gs::SetSpanVectors), and all
// give the same memory, bit for bit.
//
// A span's drawer depends only on the set-up and the primitive's shading
// (Span's gouraud, flatZ, flatF), so a walker chooses it once a primitive
// (ChooseSpan) and hands it rows already inside the scissor and its bands,
// several at a time (SpanRows): what depends only on the primitive (the
// settings, the row set-up's parts, the choice of groups) is then loaded
// once a call, not once a span, which matters where most spans are a few
// pixels long. EmitSpan clips and chooses for a span of its own.
//
// One row of a primitive: its pixels [x0, x1] (x0 <= x1) of row y and the
// attributes at x0.
struct SpanRow {
  int32_t y = 0, x0 = 0, x1 = 0;
  Attr at;
};
// Draws rows[0, count) in order, each stepping its attributes by dx a pixel.
using SpanFn = void (*)(const Span& sp, const SpanRow* rows, int count, const Attr& dx);
namespace sse2 {
SpanFn ChooseSpan(const Span& sp);
void EmitSpan(const Span& sp, int32_t y, int32_t x0, int32_t x1, const Attr& start, const Attr& dx);
}
namespace avx2 {
SpanFn ChooseSpan(const Span& sp);
void EmitSpan(const Span& sp, int32_t y, int32_t x0, int32_t x1, const Attr& start, const Attr& dx);
// Four pixels' texel coordinates as the AVX2 spans work them out from S, T
// and Q (width and height: the level's size times 16); each must be
// floor(s / q * width) (and the same for t) from the IEEE divide, clamped
// to [-2^24, 2^24] with NaN at the low end. Only where CpuHasAvx2().
void PerspectiveTexels(const double (&s)[4], const double (&t)[4], const double (&q)[4], double width,
                       double height, int32_t (&u)[4], int32_t (&v)[4]);
}
namespace avx512 {
SpanFn ChooseSpan(const Span& sp);
void EmitSpan(const Span& sp, int32_t y, int32_t x0, int32_t x1, const Attr& start, const Attr& dx);
void PerspectiveTexels(const double (&s)[4], const double (&t)[4], const double (&q)[4], double width,
                       double height, int32_t (&u)[4], int32_t (&v)[4]);
// As avx2::PerspectiveTexels, eight pixels at once the way the AVX-512
// spans work them out. Only where CpuHasAvx512().
void PerspectiveTexelsEight(const double (&s)[8], const double (&t)[8], const double (&q)[8], double width,
                            double height, int32_t (&u)[8], int32_t (&v)[8]);
}
// Whether this processor (and its system) runs AVX2 code.
bool CpuHasAvx2();
// Whether it runs the AVX-512 spans: cpuid leaf 1's ECX and leaf 7's EBX
// name every subset they use (F, VL, BW, DQ, AVX2, FMA, BMI1, BMI2), and
// XCR0 says the system saves the mask and all 512-bit registers on a task
// switch (without that a thread's upper halves would be lost).
bool Avx512Usable(uint32_t leaf1Ecx, uint32_t leaf7Ebx, uint64_t xcr0);
bool CpuHasAvx512();
// Which spans a chip takes for a request (Gs::SpanVectors) on a processor
// with or without AVX2 and AVX-512: `ok` false (nothing to change) when it
// lacks the set asked for; kBest takes the widest it has. The AVX-512
// choice keeps `avx2` set: the fills and the display's merge, built for
// AVX2 only, take that.
struct SpanVectorChoice {
  bool ok = false, avx2 = false, avx512 = false;
};
SpanVectorChoice ChooseSpanVectors(Gs::SpanVectors v, bool hasAvx2, bool hasAvx512);
inline SpanFn ChooseSpan(const Span& sp) {
  if (sp.gs->spansAvx512) return avx512::ChooseSpan(sp);
  return sp.gs->spansAvx2 ? avx2::ChooseSpan(sp) : sse2::ChooseSpan(sp);
}
inline void EmitSpan(const Span& sp, int32_t y, int32_t x0, int32_t x1, const Attr& start, const Attr& dx) {
  if (sp.gs->spansAvx512)
    avx512::EmitSpan(sp, y, x0, x1, start, dx);
  else if (sp.gs->spansAvx2)
    avx2::EmitSpan(sp, y, x0, x1, start, dx);
  else
    sse2::EmitSpan(sp, y, x0, x1, start, dx);
}
// The parity of the rows the scan mask drops (SCANMSK 2: even rows, 3: odd
// ones), -1 for none.
inline int ScanMaskDroppedParity(int scanmsk) { return scanmsk == 2 ? 0 : scanmsk == 3 ? 1 : -1; }
// Whether row y is drawn under the scan mask (rows inside the scissor and
// one of sp's bands); a drawn row's pixels [x0, x1] are counted.
inline bool RowDrawn(const Span& sp, int32_t y, int32_t x0, int32_t x1) {
  if ((y & 1) == ScanMaskDroppedParity(sp.st->scanmsk)) return false;
  // Counted on one thread only: the drawing threads would race on it.
  if (sp.bandCount == 1) sp.gs->spanPixels += static_cast<uint64_t>(x1 - x0 + 1);
  return true;
}
// Span [x0, x1] (x0 <= x1) of row y through fn (ChooseSpan(sp)): the row
// and its columns inside the scissor and the row in one of sp's bands.
inline void DrawInside(const Span& sp, SpanFn fn, int32_t y, int32_t x0, int32_t x1, const Attr& at,
                       const Attr& dx) {
  if (!RowDrawn(sp, y, x0, x1)) return;
  const SpanRow row{y, x0, x1, at};
  fn(sp, &row, 1, dx);
}
// A walker's rows for one span drawer, handed on kRows at a time (rows as
// DrawInside takes them, in drawing order); the reference pipeline takes
// them one at a time, the definition the runs are held to. Nothing is
// drawn before Flush or a full batch, so the walker must flush before
// anything else reads or writes the memory the rows draw to.
class SpanRows {
 public:
  // A third of the game's triangles are taller than sixteen rows: at
  // thirty-two most of them are one call, whose settings, eights' choice and
  // run of one-group rows are then set up once, not once for each sixteen
  // rows. The rows stay in the first level of the cache (some 3 KiB).
  static constexpr int kRows = 32;
  SpanRows(const Span& sp, SpanFn fn, const Attr& dx)
      : sp_(sp), fn_(fn), dx_(dx), limit_(sp.gs->referencePath ? 1 : kRows) {}
  SpanRows(const SpanRows&) = delete;
  SpanRows& operator=(const SpanRows&) = delete;
  // The row's start values to fill in (as a new Attr), or nullptr when the
  // scan mask drops the row.
  Attr* Add(int32_t y, int32_t x0, int32_t x1) {
    if (!RowDrawn(sp_, y, x0, x1)) return nullptr;
    return &AddDrawn(y, x0, x1);
  }
  // The same for a row the walker has already passed under the scan mask
  // and counted (RowDrawn's work done once a run, not once a row).
  Attr& AddDrawn(int32_t y, int32_t x0, int32_t x1) {
    if (count_ == limit_) Flush();
    SpanRow* row = ::new (static_cast<void*>(&rows_[count_++])) SpanRow{y, x0, x1, Attr{}};
    return row->at;
  }
  // The same with the row's start values left unwritten: the walker then
  // writes every field of its `at` itself (no Attr{} zeroed first).
  SpanRow& AddUnwritten(int32_t y, int32_t x0, int32_t x1) {
    if (count_ == limit_) Flush();
    SpanRow& row = rows_[count_++];
    row.y = y;
    row.x0 = x0;
    row.x1 = x1;
    return row;
  }
  void Flush() {
    if (count_ > 0) fn_(sp_, rows_, count_, dx_);
    count_ = 0;
  }

 private:
  const Span& sp_;
  SpanFn fn_;
  const Attr& dx_;
  const int limit_;
  int count_ = 0;
  // Left uninitialised until a row is added (a batch is made a primitive).
  union {
    SpanRow rows_[kRows];
  };
};
bool FlatFillable(const Span& sp);
bool FlatFill(const Span& sp, int32_t x0, int32_t x1, int32_t y0, int32_t y1, bool pages);
// Fills pixels [x0, x1] x [y0, y1] of one buffer with one value under a
// write mask (within the unit), whole pages as runs of words (raster_fill.cpp).
// False when a pixel lies past the end of memory (it is dropped). `wide`:
// the page runs in AVX2.
bool FillRect(uint32_t* mem, const PsmInfo& f, uint32_t bp, uint32_t bw, int32_t x0, int32_t x1, int32_t y0,
              int32_t y1, uint32_t value, uint32_t mask, bool pages, bool wide);
// A flat rectangle that writes only depth (or nothing), untested: true when
// it was drawn that way (the caller then marks the pages), false (nothing
// done) when it needs the pipeline.
bool DepthOnlyFill(const Span& sp, int32_t x0, int32_t x1, int32_t y0, int32_t y1);

}  // namespace raster

struct RasterCache {
  raster::Setup setup;
  uint32_t clutVersion = 0;
  raster::Decoded decoded[32];
  uint64_t useClock = 0;
  // The slot found last: most primitives sample the texture the one before
  // sampled, so it is looked at before the others.
  uint32_t lastSlot = 0;
  // The set-up serial and level whose key and palette lastSlot was found
  // or made for: while the set-up stays (a strip's next triangle) the slot
  // is known to match without comparing them (a palette is 1 KiB).
  uint64_t lastSlotSerial = 0;
  int lastSlotLevel = -1;
  // Per page, the blocks of a footprint being gathered (zero between).
  uint32_t pageBlocks[kMemoryWords / kPageWords] = {};
  // Counts queues of primitives handed to the drawing threads
  // (raster_batch.cpp): the serial of the one being filled, and of the
  // earliest being drawn (0 when none is; those drawn after it, up to the
  // one filled, have the serials between).
  uint64_t batchSerial = 1;
  uint64_t drawingSerial = 0;
};

namespace raster {
// The set-up for the current registers: the one kept while no register it
// is made from was written since it was made or checked (a strip's next
// triangle), without a call; else MakeSetup.
inline Setup& GetSetup(Gs::Impl& s, RasterCache& rc) {
  if (rc.setup.valid && s.setupChecked == s.setupSerial) return rc.setup;
  return MakeSetup(s, rc);
}
}  // namespace raster
}  // namespace platform::gs
