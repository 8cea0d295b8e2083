#pragma once
// The queues of primitives drawn over threads and the block sets that keep
// them apart (raster_batch.cpp says how): a queue's commands, its bands'
// costs and the 64-word blocks each band writes and reads, and the batch of
// queues being filled and drawn. For the queueing (raster_batch.cpp) and
// the decodes done in the drawing threads' bands (raster_band_decodes.cpp)
// only; apart from them so that either can be read with the data it walks.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gs/bandworkers.h"
#include "platform/gs/raster.h"
#include "platform/gs/raster_texture.h"

namespace platform::gs {
namespace raster {

// Words of local memory, half open, and for a buffer the layout that maps
// its pixels onto them (base, width, format): two buffers of one layout put
// a pixel on the same word, so bands stay apart between them.
struct BatchRegion {
  uint64_t from = 0, to = 0;
  uint64_t layout = 0;
  bool Overlaps(const BatchRegion& o) const { return from < o.to && o.from < to; }
};

constexpr uint64_t kNoLayout = ~uint64_t{0};

inline uint64_t LayoutOf(uint32_t bp, uint32_t bw, uint32_t psm) {
  return uint64_t{bp & 0x3FFF} | uint64_t{bw & 63} << 14 | uint64_t{psm} << 20;
}

// The 64-word blocks of local memory, for what queued primitives touch.
constexpr uint32_t kBlocks = kMemoryBlocks;
// A set of blocks: a bit each, in words that a check of one set against
// another walks only as far as the blocks asked about reach.
struct BlockSet {
  static constexpr uint32_t kWords = kBlocks / 64;
  uint64_t words[kWords] = {};
  void Set(uint32_t i) { words[i >> 6] |= uint64_t{1} << (i & 63); }
  void Reset() { std::memset(words, 0, sizeof words); }
};
// A set of blocks asked about, and the words [from, to) its bits lie in.
// Only those words are ever read or written, each cleared as the range
// first reaches it: a transfer, CLUT load or decode is checked against the
// queues once each, and a whole set cleared for every check (2 KiB) cost
// more than the check itself. Made and read on the game's thread alone.
struct BlocksAsked {
  uint64_t words[BlockSet::kWords];
  uint32_t from = BlockSet::kWords, to = 0;
  BlocksAsked() {}  // words outside [from, to) are left unset
  void Clear() {
    from = BlockSet::kWords;
    to = 0;
  }
  void Set(uint32_t i) {
    const uint32_t w = i >> 6;
    if (from >= to) {
      words[w] = 0;
      from = w;
      to = w + 1;
    } else if (w < from) {
      std::memset(words + w, 0, (from - w) * sizeof(uint64_t));
      from = w;
    } else if (w >= to) {
      std::memset(words + to, 0, (w + 1 - to) * sizeof(uint64_t));
      to = w + 1;
    }
    words[w] |= uint64_t{1} << (i & 63);
  }
  // Every block of a set (a queue's band's marks, asked about as a whole).
  void Add(const BlockSet& s) {
    if (from != 0 || to != BlockSet::kWords) {
      for (uint32_t w = 0; w < BlockSet::kWords; ++w)
        if (w < from || w >= to) words[w] = 0;
      from = 0;
      to = BlockSet::kWords;
    }
    for (uint32_t w = 0; w < BlockSet::kWords; ++w) words[w] |= s.words[w];
  }
  bool Meets(const BlockSet& s) const {
    for (uint32_t w = from; w < to; ++w)
      if ((words[w] & s.words[w]) != 0) return true;
    return false;
  }
};
using ::platform::gs::ForEachBlockOf;

// Bands a queue keeps track of one by one: every row of the 2048 a buffer
// may have (a drawn box lies inside the scissor).
constexpr uint32_t kMaxBands = 2048 >> kBandShift;
static_assert(kMaxBands <= 64, "a queue's bands are the bits of a word");

// Queued primitives drawn in one go: this many at most.
constexpr std::size_t kMaxQueued = 4096;
// A queue this long is handed to the threads as soon as fewer than
// DrawBatch::kFullBehind of the queues being drawn are unfinished, so they
// draw while the game's thread goes on.
constexpr std::size_t kHandOverAt = 256;

// Texture decodes of at most this many texels wait only for the bands that
// write their blocks (FlushDrawsOver); larger ones for the whole queue.
// Under the size a decode is split over the threads from (raster_texture.cpp),
// so a small decode never wants the threads idle.
constexpr uint64_t kBandWaitDecodeUpTo = 64 * 64;

}  // namespace raster

// Primitives queued to be drawn together over the threads.
struct DrawQueue {
  // What a primitive's set-up and walk cost over a band, in pixels drawn.
  static constexpr uint64_t kCostOfAPrimitive = 64;
  // A queued primitive: its vertices and the bands its drawn box reaches.
  // A thread drawing a band skips a primitive that misses it; a triangle
  // is set up for each band its rows reach (the set-up is a
  // pure function of the set-up and the vertices, so every thread gets the
  // same edges and planes), which keeps that work off the game's thread.
  struct Command {
    // Made in place in the queue with only its own vertices copied: a
    // command built aside (its three vertices cleared, then copied, then
    // the whole copied again into the queue) held about a fifth of
    // DrawPrimitive's own samples.
    Command(const raster::Setup* setup, uint32_t primType, uint32_t from, uint32_t to, const Vertex* src, int n)
        : st(setup), type(primType), bandFrom(from), bandTo(to) {
      switch (n) {
        case 1: std::memcpy(v, src, sizeof(Vertex)); break;
        case 2: std::memcpy(v, src, 2 * sizeof(Vertex)); break;
        default: std::memcpy(v, src, 3 * sizeof(Vertex)); break;
      }
    }
    // A run of triangles (a strip's, type 4, or separate ones, type 3):
    // its first triangle's vertices and band range at `vertex` and
    // `triangle` in the queue's run lists (runVertices below).
    Command(const raster::Setup* setup, uint32_t primType, uint32_t from, uint32_t to, uint32_t vertex,
            uint32_t triangle)
        : st(setup), type(primType), bandFrom(from), bandTo(to), triangles(1) {
      run.vertex = vertex;
      run.triangle = triangle;
    }
    const raster::Setup* st;
    // The primitive's, with kSamplesDecoding or kSamplesMarker (below) when
    // it samples a picture still decoded; kMarker for a marker (its band in
    // run.vertex, its index in run.triangle).
    uint32_t type;
    uint32_t bandFrom, bandTo;  // the box's first and last band (a run's: all its triangles')
    uint32_t triangles = 0;     // a run's triangles; 0: one primitive, in v
    union {
      Vertex v[3];  // the first of a point, two of a line or sprite
      struct {
        uint32_t vertex, triangle;
      } run;
    };
  };
  // Triangles queued one after another under one set-up are one command:
  // a strip's triangle k is the run's vertices k, k + 1 and k + 2, so a
  // triangle after the first adds one vertex and its band range, not a
  // command of three; separate triangles' are vertices 3k to 3k + 2. The
  // drawing threads walk a run's triangles in order inside the command, so
  // each band still sees every primitive in the order it came; a band
  // outside the run's range skips the whole run with one test.
  struct BandRange {
    uint8_t from, to;
  };
  std::vector<Vertex> runVertices;
  std::vector<BandRange> runBands;
  // The chip's vertex count (Gs::Impl::kicks) at the run's last triangle:
  // the next triangle continues the run only when it comes from the very
  // next vertex of the same strip.
  uint64_t runKick = 0;
  // Primitives queued, whether alone or in runs: the hand-over points count
  // these, so a run changes no queue's length.
  std::size_t primitives = 0;
  static_assert(std::is_trivially_copyable_v<Vertex> && std::is_trivially_destructible_v<Vertex>,
                "a command's vertices are copied as bytes and never destroyed");
  std::deque<raster::Setup> setups;  // stable addresses while queued
  std::vector<Command> commands;
  std::vector<raster::BatchRegion> pixels;  // frame and depth buffers drawn
  std::vector<raster::BatchRegion> reads;   // memory read for texels
  // The blocks queued primitives write (frame buffers, depth buffers
  // written) and those they only read (depth buffers tested, not written)
  // band by band (of the rows the pixels lie in): what a transfer, CLUT
  // load or decode is checked against before it waits for the queue, and
  // for which bands. Texels read from memory may be read in any band. A
  // queued primitive's block is marked once, in its band's set alone:
  // sets of the whole queue, marked too, doubled the stores, and a check
  // walks the few bands a queue reaches instead.
  std::vector<raster::BlockSet> writtenIn, testedIn;
  // Texels read from memory, by any band; for a decode behind the queues
  // (below), the blocks it reads.
  raster::BlockSet texelBlocks;
  bool anyTexels = false;
  uint64_t bands = 0;  // bit b: a queued primitive reaches band b
  // A band's cost, estimated as the queue is filled: the pixels of the
  // drawn boxes' rows in it, and a fixed amount a primitive for its walk.
  // The bands are shared out by it (ShareBands): which thread draws a band
  // changes no pixel, only how evenly they finish.
  uint64_t cost[raster::kMaxBands] = {};
  uint8_t owner[raster::kMaxBands] = {};  // the thread that draws each band
  // Once handed over: the job that draws it, its generation (BandWorkers),
  // its serial (RasterCache::batchSerial) and, per thread, whether pixels
  // fell past memory's end.
  std::function<void(int)> job;
  // Work behind the queue's primitives (the pages of a Gs::Impl::DecodeBehind
  // that several bands write), or alone in a queue of none: part(i, n) on
  // each of the n drawing threads, once
  // every band of this queue and those before is drawn, and before any
  // band of those after is begun (BandWorkers::Meet). It reads the blocks
  // of texelBlocks, so a write into them waits for the queue whole; it
  // writes nothing a queue draws on or reads before it is done.
  std::function<void(int, int)> behind;
  // A decode done band by band (Gs::Impl::DecodeInBand, DecodeBehind):
  // for each band of inBandBands, the thread that draws the band runs
  // inBand(band), that band's part, once it has drawn the band's commands
  // and before it says the band is drawn. The queues write the blocks a
  // part reads in that band alone, so what it reads is then as one thread
  // leaves it, and whatever waits for the band (a write into its blocks,
  // the next queue's thread taking the band over) waits for it too. No
  // thread waits for another to begin its part.
  std::function<void(uint32_t band)> inBand;
  uint64_t inBandBands = 0;
  // The blocks each band's part reads (for the bands of inBandBands), all
  // in the words [inBandReadFrom, inBandReadTo) of the sets: a later queue
  // that writes one in another band waits for the part (NeedBeforeFollowing);
  // one that writes it in the same band is drawn there after it.
  std::vector<raster::BlockSet> inBandReads;
  uint32_t inBandReadFrom = 0, inBandReadTo = 0;
  // The parts not yet done; the last to end says the decode is done.
  std::atomic<uint32_t> inBandLeft{0};
  // The low half of `serial` once every part has run here: never set back,
  // so a queue that samples the picture waits for the value of the serial
  // it was decoded in, whatever this queue holds by then. Its waiters
  // asleep are counted, so the thread that ends the decode wakes only when
  // one sleeps.
  std::atomic<uint32_t> inBandDone{0};
  std::atomic<uint32_t> inBandSleepers{0};
  // The in-band decodes of earlier queues whose pictures this one samples.
  // The commands that sample one carry kSamplesDecoding in their type: a
  // thread waits for them all before it draws the first such command it
  // meets in its bands, and draws its work before that without waiting.
  struct DecodeWait {
    std::atomic<uint32_t>* word;  // inBandDone or markersPassed of the queue decoding
    std::atomic<uint32_t>* sleepers;
    uint32_t value;  // the word's value once the decode is done
  };
  std::vector<DecodeWait> decodeWaits;
  static constexpr uint32_t kSamplesDecoding = 1u << 31;
  // Whether the set-up queued last samples such a picture (its commands are
  // marked so).
  bool lastSetupSamplesDecoding = false;
  // Small decodes recorded as markers in this queue's stream
  // (Gs::Impl::DecodeInBand): a command of type kMarker whose band range is
  // every band, so that each band's walk counts the markers it passes; the
  // thread of markerBand runs markers[k] where its walk meets marker k,
  // after the band's commands queued before and before those queued after,
  // and then counts it in markersPassed.
  //
  // Every marker of a queue lies in that one band, and a command that
  // samples a marker's picture in the same queue (kSamplesMarker) lies in
  // no band above it (bandFrom >= markerBand; one that would is queued
  // after a hand-over instead). Such a command waits, on its thread, until
  // markersPassed says that every marker queued before it has run. That
  // never deadlocks: a thread waits there only for the thread of
  // markerBand to come to a marker; that thread draws its bands in rising
  // order, so before the marker it draws only bands above markerBand,
  // which hold no such command, and commands of markerBand queued before
  // the marker, which wait for earlier markers it has run itself; its
  // other waits are for earlier queues (their decodes, their meetings),
  // whose threads never wait for a later queue. A command of markerBand
  // after the marker, or of a band below drawn by the same thread, finds
  // the markers run. With two bands' markers in one queue, the first
  // band's thread could wait for a sampler's thread that waits for the
  // second's, and the count would no longer say which have run: a decode
  // in another band ends the queue instead (as work at its band's end).
  static constexpr uint32_t kSamplesMarker = 1u << 30, kMarker = 1u << 29;
  static constexpr uint32_t kFlags = kSamplesDecoding | kSamplesMarker | kMarker;
  std::vector<std::function<void()>> markers;
  uint32_t markerBand = raster::kMaxBands;  // kMaxBands: no marker
  // markersPassed before this queue's first marker: never set back, so a
  // later queue waits for a value however often this one is filled again.
  // Its waiters asleep are counted, as for inBandDone.
  uint32_t markerBase = 0;
  std::atomic<uint32_t> markersPassed{0};
  std::atomic<uint32_t> markerSleepers{0};
  // A marker queued since the last set-up was checked (QueueRegionsOf):
  // the next primitive is checked again, as its pictures may be the
  // marker's. Whether the set-up queued last samples a marker's picture.
  bool markerSinceSetup = false;
  bool lastSetupSamplesMarker = false;
  uint64_t MarkerBands() const { return markerBand < raster::kMaxBands ? uint64_t{1} << markerBand : 0; }
  uint32_t generation = 0;
  uint64_t serial = 0;
  std::vector<char> cuts;
  // The 8 x 8 cells whose blocks are marked in the band sets (each cell
  // lies in one block of every format drawn to, and in one band), for the
  // buffers of `cellsFor`: a primitive marks the blocks of its box's cells
  // not marked yet and only tests the others' bits. Its box's blocks walked
  // per band (ForEachBlockOf: a call for each buffer and each part of the
  // box outside the last primitive's cells) were about a sixth of the
  // game's thread's own time with the drawing threads on. Rows outside
  // [cellRowFrom, cellRowTo) are left unset, each cleared as the range
  // first reaches it: most queues reach a few rows.
  static constexpr uint32_t kCellRows = 2048 / 8, kCellWords = 2048 / 8 / 64;
  uint64_t cells[kCellRows][kCellWords];
  uint32_t cellRowFrom = kCellRows, cellRowTo = 0;
  // The buffers the cells' blocks were marked for: the frame's and the
  // depth buffer's layouts and whether that is written or only tested.
  struct CellsFor {
    const PsmInfo* frame = nullptr;
    const PsmInfo* depth = nullptr;
    uint32_t fbp = 0, fbw = 0, zbp = 0;
    bool zwrite = false, ztest = false;
    bool operator==(const CellsFor&) const = default;
  } cellsFor;
  uint64_t cellsSerial = 0;  // the set-up whose buffers cellsFor was checked against
  // For the frame's format and the depth buffer's, the block of its page
  // (0..31) each cell of a page lies in, by the cell's row and column in
  // the page (pages are at most 16 cells each way): a row's new cells in
  // one page become one mask of the page's blocks, set with one store.
  // Found block by block (BlockOf, a store into the band's set a cell),
  // a new cell cost about as much as the walk it replaced.
  uint8_t frameCells[16][16], depthCells[16][16];
  void AddBand(uint32_t band, uint64_t pixels) {
    cost[band] += pixels + kCostOfAPrimitive;
    bands |= uint64_t{1} << band;
    if (writtenIn.size() <= band) {
      writtenIn.resize(band + 1);
      testedIn.resize(band + 1);
    }
  }
  // Whether band `band`'s primitives write a block asked about (`writes`:
  // or read one as depth).
  bool BandMeets(uint32_t band, const raster::BlocksAsked& asked, bool writes) const {
    return asked.Meets(writtenIn[band]) || (writes && asked.Meets(testedIn[band]));
  }
  // The same for the whole queue (`writes`: texels read from memory too).
  bool Meets(const raster::BlocksAsked& asked, bool writes) const {
    if (writes && anyTexels && asked.Meets(texelBlocks)) return true;
    // The blocks markers read (marked as tested once handed over).
    if (writes && markerBand < raster::kMaxBands && asked.Meets(inBandReads[markerBand])) return true;
    for (uint32_t band = 0; band < writtenIn.size(); ++band)
      if ((bands >> band & 1) != 0 && BandMeets(band, asked, writes)) return true;
    return false;
  }
  void Clear() {
    behind = nullptr;
    inBand = nullptr;
    for (uint64_t m = inBandBands | MarkerBands(); m != 0; m &= m - 1) {
      uint64_t* words = inBandReads[static_cast<uint32_t>(std::countr_zero(m))].words;
      std::memset(words + inBandReadFrom, 0, (inBandReadTo - inBandReadFrom) * sizeof(uint64_t));
    }
    inBandBands = 0;
    inBandReadFrom = inBandReadTo = 0;
    decodeWaits.clear();
    lastSetupSamplesDecoding = false;
    markers.clear();
    markerBand = raster::kMaxBands;
    markerSinceSetup = false;
    lastSetupSamplesMarker = false;
    commands.clear();
    runVertices.clear();
    runBands.clear();
    runKick = 0;
    primitives = 0;
    setups.clear();
    pixels.clear();
    reads.clear();
    for (std::size_t band = 0; band < writtenIn.size(); ++band)
      if ((bands >> band & 1) != 0) {
        writtenIn[band].Reset();
        testedIn[band].Reset();
        cost[band] = 0;
      }
    if (anyTexels) texelBlocks.Reset();
    anyTexels = false;
    bands = 0;
    cellRowFrom = kCellRows;
    cellRowTo = 0;
    cellsSerial = 0;
  }
  // Marks the blocks of the cells a drawn box reaches that are not marked
  // yet, in the sets of their bands (AddBand'ed before).
  void MarkBox(const raster::Setup& st, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1);
};

// Five queues: the game's thread fills one while the threads draw up to
// four, each after the one before. A thread draws its bands of a queue
// once it has drawn its bands of the ones before, so each band still sees
// every primitive in the order it came, provided a band that changes
// threads between queues is drawn to its end in the earlier before the
// later starts, and so is a band of the earlier that meets the later under
// another layout (HandOver: NeedBeforeFollowing). Whatever reads or writes
// memory a queue touches waits for that queue's bands (FlushDrawsOver), and
// a decoded texture stays kept while any of the queues samples it.
//
// A full queue is handed over only while fewer than kFullBehind queues are
// being drawn (unfinished): the last place is left for the hand-overs that
// must be made (a transfer, CLUT load or decode meeting the queue filled),
// which would otherwise wait for the earliest queue whole. With three
// drawn and full queues handed over while fewer than two are, the
// threaded fishing scene's wall time fell by about a tenth against full
// queues handed over only to idle threads, two drawn; handed over while
// fewer than two were with only two places, the waits for the earlier of
// two (ten a picture instead of one) took back what the shorter queues
// saved.
//
// Four places, not three: a small decode done in its band ended the queue
// filled (about three a picture in the fishing scene, each a short queue),
// so with three places the hand-over that found them all taken waited for
// the earliest queue whole about 1.2 times a picture (0.2 to 0.3 ms of the
// game's thread under load); with four, about once, and the scene's wall a
// picture fell by some 6 % at a moderate load (level under a heavy one,
// where the drawing threads wait for cores). A place costs a queue's block
// sets and cells (some tens of KiB for the bands a picture reaches).
struct DrawBatch {
  static constexpr int kMaxDrawing = static_cast<int>(raster::BandWorkers::kRounds);
  static constexpr int kFullBehind = 2;
  DrawQueue queues[kMaxDrawing + 1];
  DrawQueue* filling = &queues[0];
  // Handed to the threads, not yet seen done, the earlier first.
  DrawQueue* drawing[kMaxDrawing] = {};
  int inFlight = 0;
  std::unique_ptr<raster::BandWorkers> workers;
  // The bands' sharing over the threads (ShareBands), made again every
  // kShareEvery queues from the costs of those queues.
  static constexpr uint32_t kShareEvery = 16;
  uint64_t cost[raster::kMaxBands] = {};
  uint8_t owner[raster::kMaxBands] = {};
  uint32_t sharedFor = 0;  // the thread count of the sharing
  uint32_t queuesShared = 0;
  // Pictures a queue being drawn (or filled) decodes in a band
  // (DrawQueue::inBand, DrawQueue::markers): a primitive queued later that
  // samples one waits for it on its threads, until `word` holds `value`.
  // Dropped as their queue is retired (drawn whole, the decode with it).
  struct InBand {
    DrawQueue* in;
    const uint32_t* picture;
    std::atomic<uint32_t>* word;
    std::atomic<uint32_t>* sleepers;
    uint32_t value;
  };
  std::vector<InBand> inBand;
};


// The queue's hand-over to the threads, and the retiring of queues drawn
// whole without waiting (raster_batch.cpp).
void HandOver(Gs::Impl& s, DrawBatch& b);
void RetireDrawn(Gs::Impl& s, DrawBatch& b);

}  // namespace platform::gs
