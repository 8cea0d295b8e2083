#pragma once
// The chip's state, shared by its sources (gs.cpp: registers, transfers and
// CLUT; raster*.cpp: drawing; display.cpp: display output). Not for users.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gs/gs.h"
#include "platform/gs/gsmem.h"
#include "platform/zeropages.h"

namespace platform::gs {

struct Vertex {
  int32_t x = 0, y = 0;  // 12.4 primitive coordinates as written
  uint32_t z = 0;
  uint8_t r = 0, g = 0, b = 0, a = 0;
  float q = 1.0f;
  float s = 0.0f, t = 0.0f;
  uint32_t u = 0, v = 0;  // 10.4 texel coordinates
  uint8_t f = 0;
};

// The registers of one drawing context.
struct Context {
  uint64_t xyoffset = 0, tex0 = 0, tex1 = 0, clamp = 0, miptbp1 = 0, miptbp2 = 0;
  uint64_t scissor = 0, alpha = 0, test = 0, fba = 0, frame = 0, zbuf = 0;
};

struct RasterCache;
struct DrawBatch;

struct Gs::Impl {
  Impl();
  ~Impl();

  // kMemoryWords words, zero pages until written (a reset writes them back
  // to zeros; a movie's room gives the zero ones back).
  struct LocalMemory {
    ZeroPages pages{kMemoryWords * sizeof(uint32_t)};
    uint32_t* get() const { return reinterpret_cast<uint32_t*>(pages.data()); }
  } mem;

  // General-purpose registers.
  Context ctx[2];
  uint64_t regs[256] = {};  // last value written, for ReadRegister
  uint64_t prim = 0, rgbaq = 0, st = 0, uv = 0, fog = 0;
  uint64_t prmodecont = 1, prmode = 0, texclut = 0, scanmsk = 0, texa = 0, fogcol = 0;
  uint64_t dimx = 0, dthe = 0, colclamp = 0, pabe = 0;
  uint64_t bitbltbuf = 0, trxpos = 0, trxreg = 0, trxdir = 3;

  // Privileged registers.
  uint64_t pmode = 0, smode1 = 0, smode2 = 0, srfsh = 0, synch1 = 0, synch2 = 0, syncv = 0;
  uint64_t dispfb[2] = {}, display[2] = {};
  uint64_t extbuf = 0, extdata = 0, extwrite = 0, bgcolor = 0;
  uint64_t csr = 0, imr = 0, busdir = 0, siglblid = 0;

  // Vertex queue of the primitive being drawn.
  Vertex cur;          // attributes of the next vertex (RGBAQ, ST, UV, FOG; its position is unused)
  Vertex queue[3];
  int queued = 0;      // vertices held in `queue`
  int stripCount = 0;  // vertices since PRIM, for strips and fans
  // Vertices kicked so far, drawn or not: a strip's triangle whose count is
  // one past the last queued one's is that triangle's next in the strip
  // (a PRIM write, or a vertex not drawn, leaves a gap), and may join its
  // queued run (raster_batch.cpp). Never reset: only its steps matter.
  uint64_t kicks = 0;

  // Colour look-up table buffer: 512 halves. A 32-bit entry i keeps its
  // low half at i and its high half at 256 + i.
  uint16_t clut[512] = {};
  uint32_t cbp0 = 0, cbp1 = 0;
  uint32_t clutVersion = 0;  // counts loads, so drawing set-ups know when to rebuild
  // The last load (its TEX0 and TEXCLUT fields) and the write clock when it
  // read its blocks (0: none since a reset), for loads that would change
  // nothing (LoadClut).
  uint64_t clutKey = 0, clutWhen = 0;
  // Bumped by every write of a register the drawing set-up is made from
  // (PRIM only when its attribute bits change), so that a primitive whose
  // registers were not touched since the last one reuses its set-up without
  // comparing them; setupChecked is the serial the set-up was last made or
  // checked at (raster::GetSetup).
  uint64_t setupSerial = 1, setupChecked = 0;

  std::unique_ptr<RasterCache> raster;  // drawing set-up kept between primitives
  // A textured primitive of set-up keptTexSerial left the write clock at
  // keptTexClock after stamping its buffers' pages, none of which holds a
  // block of its level-0 picture. While both stand, the next primitive of
  // that set-up takes the picture without DecodeLevel's checks
  // (raster::KeptLevel0): nothing can have written its words. 0: none.
  uint64_t keptTexSerial = 0, keptTexClock = 0;
  // The last primitive that stamped its pages (DrawPrimitive): its set-up,
  // the write clock after its stamps and its drawn box. A primitive of that
  // set-up whose box lies in the same pages, the clock still there, stamps
  // nothing: its stamps would order no later than those against any clock
  // value taken so far or to come. 0: none.
  uint64_t stampSerial = 0, stampClock = 0;
  uint32_t stampX0 = 0, stampY0 = 0, stampX1 = 0, stampY1 = 0;

  // Drawing over threads (raster_batch.cpp). With more than one thread,
  // primitives are queued and drawn band by band, the next queue filled
  // while one is drawn. Whatever needs local memory as it stands (a
  // transfer, a CLUT load, a texture decoded again, the display, the memory
  // itself) calls FlushDraws or FlushDrawsOver first.
  int threads = 1;
  std::unique_ptr<DrawBatch> batch;
  // Draws everything queued and waits for it. `cause` is counted when
  // something was queued or being drawn (Gs::QueueDraws).
  void FlushDraws(Gs::QueueDraw cause = Gs::QueueDraw::kOther);
  // The same, only as far as a queued primitive may draw on (or read texels
  // from) the blocks under a rectangle of a buffer (a transfer's, a
  // CLUT's): waiting for the queue being drawn alone when only it does.
  // `writes`: the caller writes those words (else it only reads them, and
  // needs only what queued primitives write drawn first).
  void FlushDrawsOver(Gs::QueueDraw cause, bool writes, const PsmInfo& f, uint32_t bp, uint32_t bw, uint32_t x,
                      uint32_t y, uint32_t w, uint32_t h);
  uint64_t queueDraws[static_cast<int>(Gs::QueueDraw::kCount)] = {};
  // Runs part(i, n) for each i below n: on the drawing threads and the
  // caller together when the threads are idle (nothing queued is being
  // drawn), else part(0, 1) on the caller. Returns when all are done. The
  // parts must touch nothing in common but what they only read (a texture
  // decode's rows, each written by one part).
  void SplitOverThreads(const std::function<void(int, int)>& part);
  // Whether work may be queued behind the drawing (DecodeBehind): more than
  // one drawing thread, started.
  bool CanDecodeBehind() const;
  // Decodes the rectangles `read` of a buffer (decode(r) for each part r of
  // them, into a picture no queue samples those rows of yet) behind every
  // primitive queued so far and before any queued later is drawn over them,
  // and returns at once: a large texture decoded from memory being drawn,
  // which the game's thread would otherwise wait for whole. The rectangles
  // are cut into tiles of a page; a tile whose blocks the queues write in
  // one band alone (or in none) is decoded by the thread that draws that
  // band, as it ends the band of the queue being filled (handed over now),
  // with no meeting of the threads; the others on every thread once every
  // band of the queues is drawn, the threads meeting before and after. A
  // write into the blocks read waits for it; queued primitives that sample
  // `picture` later wait on their threads for every band's part. Returns
  // the serial of the work in the queue (RasterCache::batchSerial): the
  // picture is kept (Decoded::queuedIn) while it runs. Only when
  // CanDecodeBehind.
  struct Rect {
    uint32_t x, y, w, h;
  };
  uint64_t DecodeBehind(std::function<void(const Rect&)> decode, const uint32_t* picture, const PsmInfo& f,
                        uint32_t bp, uint32_t bw, const std::vector<Rect>& read);
  // Runs work() on the drawing thread that draws the one band in which the
  // queues write the blocks of the rectangles `read` of a buffer, at this
  // point of that band's commands, and returns at once: a small texture
  // decoded from the frame being drawn, which the game's thread would
  // otherwise wait for that band to be drawn for. It is a marker in the
  // queue being filled, which fills on: the band's thread runs it after the
  // band's commands queued before and before those queued after. When the
  // queue holds markers of another band it is the band's last work instead,
  // and the queue is handed over now (raster_batch.cpp: DrawQueue::markers
  // says why one band's markers alone never deadlock). The work writes only
  // `picture` (rows no queue samples before it is done); queued primitives
  // that sample `picture` later wait on their threads for the work, not
  // the game's thread (one above the marker's band, in the same queue, is
  // queued after a hand-over). Returns the serial of the queue it is done
  // in (as DecodeBehind), or 0 when it cannot be done so (no band, or more
  // than one, writes the blocks; one drawing thread): the caller then waits
  // and decodes itself.
  uint64_t DecodeInBand(std::function<void()> work, const uint32_t* picture, const PsmInfo& f, uint32_t bp,
                        uint32_t bw, const std::vector<Rect>& read);
  // Whether the queues write the blocks of a rectangle of a buffer in one
  // band alone (a decode of it may go to that band's thread).
  bool WrittenInOneBand(const PsmInfo& f, uint32_t bp, uint32_t bw, const Rect& r);

  // The open transfer.
  struct Transfer {
    int dir = 3;  // 0 host to local, 1 local to host, 3 none
    const PsmInfo* psm = nullptr;
    uint32_t bp = 0, bw = 0, sx = 0, sy = 0, w = 0, h = 0;
    uint32_t x = 0, y = 0;  // next pixel, relative to the rectangle
    uint64_t bits = 0;      // pending bits of a partial pixel (host side)
    unsigned nbits = 0;
    bool Done() const { return y >= h; }
  } xfer;

  // Draw every pixel through the general scalar pipeline: no fast paths,
  // no specialised or vector spans (see Gs::SetReferencePath).
  bool referencePath = false;
  // The spans compiled for AVX2 rather than for the baseline, and those
  // compiled for AVX-512 (which leaves spansAvx2 set for the fills and the
  // display's merge; see Gs::SetSpanVectors); set at start from the
  // processor.
  bool spansAvx2 = false;
  bool spansAvx512 = false;

  uint64_t faults = 0;
  std::string lastFault;

  // Pixels of the spans handed to the pixel pipeline (see Gs::SpanPixels).
  uint64_t spanPixels = 0;

  // Write generations, for the decoded-texture cache: a picture of a
  // texture is kept while none of the 64-word blocks it was decoded from
  // has been written since (its own words; a write elsewhere in the same
  // page leaves it). Every write takes the next clock value and stamps the
  // blocks it may touch, or whole pages, and the pages; a page not stamped
  // since a picture was made saves looking at its blocks.
  static constexpr uint32_t kPages = kMemoryWords / kPageWords;
  uint64_t writeClock = 1;
  uint64_t allWritten = 0;  // the last write that may have touched any block
  uint64_t pageGen[kPages] = {};     // the last write to any block of the page
  uint64_t pageAllGen[kPages] = {};  // the last that may have touched all of them
  uint64_t blockGen[kMemoryBlocks] = {};
  void MarkAll() { allWritten = ++writeClock; }
  // Stamps the blocks under a rectangle of a buffer (transfers and copies).
  void MarkRect(const PsmInfo& f, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y, uint32_t w,
                uint32_t h);
  // Stamps every block of the pages under a rectangle of a buffer (and of
  // the page after each when the buffer starts inside a page): a drawn
  // primitive's box, a page or two for most, where finding its blocks
  // would cost more than the decodes it saves.
  void MarkPages(const PsmInfo& f, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y, uint32_t w,
                 uint32_t h);
  // Image data stamps only the blocks whose words it changes: most textures
  // are sent again every picture with the texels they had, and their
  // pictures are then kept. KeepBlocks sets the words of the blocks under a
  // rectangle aside before `dataWords` 32-bit words of data are written
  // into it (or stamps them all at once when that would copy far more than
  // the data: a register's worth at a time); MarkChangedBlocks stamps those
  // that differ after the write.
  std::vector<uint32_t> keptBlocks;  // block numbers, each once
  std::vector<uint32_t> keptWords;   // their words, kBlockWords each
  uint32_t keptSeen[kPages] = {};    // keptBlocks' blocks by page while gathered
  void KeepBlocks(const PsmInfo& f, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                  std::size_t dataWords);
  void MarkChangedBlocks();

  void Fault(const char* what);
  void ResetState();

  // gs.cpp
  void WriteTex0(int c, uint64_t value, bool onlyClutFields);
  void LoadClut(uint64_t tex0);
  void StartTransfer();
  void LocalToLocal();
  // RGBAQ (0), ST (1) or UV (2) into `cur`, as one word.
  void SetAttributeWord(int word, uint64_t value);
  // A vertex at (x, y, z) with fog f and the other attributes of `cur`.
  void Kick(bool draw, int32_t x, int32_t y, uint32_t z, uint8_t f);

  // raster.cpp (the entry to the rasteriser, see raster.h)
  void DrawPrimitive(const Vertex* v, int count);
};

}  // namespace platform::gs
