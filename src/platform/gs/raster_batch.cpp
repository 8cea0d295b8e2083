// The entry from the chip to the rasteriser, and drawing over threads.
//
// With one thread a primitive is drawn as it comes. With more, primitives
// are queued and drawn later, each thread walking the whole queue in order
// and drawing only the rows of its own bands (raster.h, kBandRows): every
// pixel is then written by one thread, primitive after primitive, as one
// thread would write it, and the memory comes out the same bit for bit,
// whichever thread a band is given to (ShareBands: by their cost).
//
// That holds only while no queued primitive reads memory another band
// writes. So a primitive is drawn at once, after the queue, when:
//   - its frame or depth buffer may reach past the end of memory (writes
//     there are cut and reported per primitive);
//   - its frame and depth buffer share memory, or the scissor reaches past
//     the buffer's width (those columns are the next row of pages, another
//     band's rows);
//   - its texels may come straight from memory it writes itself.
// and the queue is handed over (a new one begun) when a primitive's buffers
// overlap a queued one's under another layout (base, width or format), when
// its texels may come from memory a queued primitive writes, or when its
// buffers overlap memory a queued primitive reads texels from.
//
// The game's thread fills one queue while the threads draw up to four
// before (DrawBatch), each thread going on to its bands of a later one as
// soon as it has drawn its bands of the earlier, so it waits only for what
// it must: a
// transfer, a CLUT load or a texture decode waits for a queue only when a
// primitive in it writes a 64-word block it reads (or, for a write, writes
// or reads a block it writes). Decoded textures are copies: the pages a
// primitive may write are stamped as it is queued, so a texture in them is
// decoded again (a small one whose words turn out unchanged is kept), and
// a decode waits for the queues as a read would (raster_texture.cpp): a
// small one for the bands writing its blocks, or done by the thread of the
// one band writing them where its walk of the queue being filled meets the
// decode's marker (DecodeInBand, DrawQueue::markers); a large one
// goes behind the queues instead (DecodeBehind), each page of it done by
// the thread of the one band writing it as it ends the band, the pages
// several bands write split over every thread once all is drawn, or, where
// it cannot, waits for the whole queues. The display, LocalMemory, Reset
// and the settings wait for everything queued.
//
// Why a wait for some bands is enough: every block a queued primitive
// writes is marked in the set of the band its pixel's row lies in, and a
// thread draws its bands in rising order, the earlier queue's before the
// later's, and says so after each, so once
// the waiting thread has seen each band that marks a block it needs
// reached, every write of every queued primitive to those blocks is done,
// in primitive order; the bands still being drawn write none of them. What
// the game's thread writes meanwhile (a decoded picture's rows and columns
// it lacked, another slot, the next queue) is nothing a drawing thread
// reads: the queue being drawn samples only the texels its pictures
// already held.
#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <type_traits>
#include <thread>
#include <vector>

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>
#include <system_error>

#include "platform/gs/bandworkers.h"
#include "platform/gs/raster.h"
#include "platform/gs/raster_texture.h"
#include "platform/gs/raster_queue.h"

namespace platform::gs {

using raster::BatchRegion;

namespace {

template <typename List>
bool AnyOverlap(const List& list, const BatchRegion& r, bool sameLayoutIsFine) {
  for (const BatchRegion& o : list)
    if (o.Overlaps(r) && !(sameLayoutIsFine && o.layout == r.layout)) return true;
  return false;
}

void AddRegion(std::vector<BatchRegion>& list, const BatchRegion& r) {
  for (const BatchRegion& o : list)
    if (o.from == r.from && o.to == r.to && o.layout == r.layout) return;
  list.push_back(r);
}

// A primitive's regions: its frame and depth buffer, and the texture levels
// it may read from memory. Fixed room, filled once a primitive: no
// allocation on the game's thread for each one queued.
struct RegionList {
  // Left unset until pushed: two lists cleared for every primitive (their
  // regions' zeros) were a fifth of queueing one.
  RegionList() {}
  union {
    BatchRegion at[7];
  };
  int count = 0;
  void push_back(const BatchRegion& r) { at[count++] = r; }
  const BatchRegion* begin() const { return at; }
  const BatchRegion* end() const { return at + count; }
};

// The memory a primitive's buffers and texels use, or false when it must be
// drawn on its own (see the top of the file).
bool BatchRegionsOf(const raster::Setup& st, RegionList* pixels, RegionList* reads) {
  using raster::BufferWords;
  BatchRegion f;
  if (!BufferWords(*st.fpsm, st.fbp, st.fbw, st.scx1, st.scy1, &f.from, &f.to)) return false;
  // The frame formats' pages are 64 pixels wide.
  if (static_cast<uint32_t>(st.scx1) >= st.fbw * st.fpsm->pageWidth) return false;
  f.layout = raster::LayoutOf(st.fbp, st.fbw, st.fpsm->psm);
  pixels->push_back(f);
  if (st.zpsm != nullptr && (st.zwrite || st.ztest)) {
    if (!st.depthApart) return false;
    BatchRegion z;
    if (!BufferWords(*st.zpsm, st.zbp, st.fbw, st.scx1, st.scy1, &z.from, &z.to)) return false;
    if (static_cast<uint32_t>(st.scx1) >= st.fbw * st.zpsm->pageWidth) return false;
    z.layout = raster::LayoutOf(st.zbp, st.fbw, st.zpsm->psm);
    pixels->push_back(z);
  }
  const raster::TexState& t = st.tex;
  // Region modes may address texels outside the decoded picture: those are
  // read from memory (coordinates up to 1023 after wrapping).
  if (st.tme && (t.wms >= 2 || t.wmt >= 2)) {
    const int levels = t.mmin >= 2 ? t.mxl : 0;
    for (int i = 0; i <= levels; ++i) {
      BatchRegion r;
      r.layout = raster::kNoLayout;
      if (!BufferWords(*t.f, t.lv[i].tbp, t.lv[i].tbw & 63, 1023, 1023, &r.from, &r.to)) {
        r.from = 0;
        r.to = kMemoryWords;
      }
      reads->push_back(r);
    }
  }
  for (const BatchRegion& r : *reads)
    if (AnyOverlap(*pixels, r, false)) return false;
  return true;
}

// The pixels a primitive may touch lie inside its vertices' box widened by
// a pixel each way (points and lines round to the nearest pixel, triangles
// and sprites cover sample points inside), clipped to the scissor: false
// when that is empty.
bool DrawnBox(const raster::Setup& st, const Vertex* v, int count, uint32_t* x, uint32_t* y, uint32_t* w,
              uint32_t* h) {
  int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
  for (int i = 0; i < count; ++i) {
    x0 = std::min<int64_t>(x0, int64_t{v[i].x} - st.ofx);
    x1 = std::max<int64_t>(x1, int64_t{v[i].x} - st.ofx);
    y0 = std::min<int64_t>(y0, int64_t{v[i].y} - st.ofy);
    y1 = std::max<int64_t>(y1, int64_t{v[i].y} - st.ofy);
  }
  // Arithmetic shift: floor division by 16.
  const int64_t px0 = std::max<int64_t>((x0 >> 4) - 1, st.scx0), px1 = std::min<int64_t>((x1 >> 4) + 1, st.scx1);
  const int64_t py0 = std::max<int64_t>((y0 >> 4) - 1, st.scy0), py1 = std::min<int64_t>((y1 >> 4) + 1, st.scy1);
  if (px0 > px1 || py0 > py1) return false;
  *x = static_cast<uint32_t>(px0);
  *y = static_cast<uint32_t>(py0);
  *w = static_cast<uint32_t>(px1 - px0 + 1);
  *h = static_cast<uint32_t>(py1 - py0 + 1);
  return true;
}

// Waits for the earlier queue being drawn to be drawn whole, and empties
// it; the later one (if any) becomes the earlier.
void RetireEarlier(Gs::Impl& s, DrawBatch& b) {
  DrawQueue& q = *b.drawing[0];
  const uint32_t generation = q.generation;
  using raster::BandWorkers;
  b.workers->WaitFor([generation](int) { return BandWorkers::Progress(generation, BandWorkers::kDone); });
  // Queued primitives stay inside memory (BatchRegionsOf), so this is a
  // safeguard, reported once for the queue.
  if (std::find(q.cuts.begin(), q.cuts.end(), 1) != q.cuts.end())
    s.Fault("drawing leaves local memory: pixels past its end dropped");
  std::erase_if(b.inBand, [&q](const DrawBatch::InBand& d) { return d.in == &q; });
  q.Clear();
  --b.inFlight;
  std::copy(b.drawing + 1, b.drawing + 1 + b.inFlight, b.drawing);
  b.drawing[b.inFlight] = nullptr;
  // The serials of the queues being drawn run from it to the one being
  // filled (RasterCache::drawingSerial).
  s.raster->drawingSerial = b.inFlight != 0 ? b.drawing[0]->serial : 0;
}

// Waits for the queues being drawn, if any, and empties them.
void Retire(Gs::Impl& s, DrawBatch& b) {
  while (b.inFlight != 0) RetireEarlier(s, b);
}

}  // namespace

// Empties the queues being drawn that are drawn already, without waiting:
// the decoded textures they sampled are free again.
void RetireDrawn(Gs::Impl& s, DrawBatch& b) {
  while (b.inFlight != 0 && b.workers->DoneWith(b.drawing[0]->generation)) RetireEarlier(s, b);
}

namespace {

// What thread must reach in queue `earlier` (still being drawn) before
// queue `later` may be started behind it (0: nothing), so that each band
// sees the two queues' primitives in order, as one queue would show them.
// A band both reach that changes hands (the sharing made again) is waited
// for on its old thread: its new one would otherwise draw the later
// queue's primitives there while the old one may still draw the earlier's.
// When something of one queue meets the other under another layout (the
// test a primitive meets against its own queue, QueueRegionsOf), a pixel
// of one band may be another band's memory: the earlier queue's bands that
// write or read a block the later touches are waited for (every thread to
// its end when the earlier reads texels from memory the later touches).
// The rest of the earlier queue goes on being drawn meanwhile. Returns
// whether anything is to be waited for.
bool NeedBeforeFollowing(const DrawQueue& earlier, const DrawQueue& later, uint64_t* need) {
  using raster::BandWorkers;
  bool any = false;
  const auto wait = [&](uint32_t thread, uint32_t point) {
    need[thread] = std::max(need[thread], BandWorkers::Progress(earlier.generation, point));
    any = true;
  };
  const uint64_t both = earlier.bands & later.bands;
  for (uint32_t band = 0; band < raster::kMaxBands; ++band)
    if ((both >> band & 1) != 0 && earlier.owner[band] != later.owner[band]) wait(earlier.owner[band], band + 1);
  bool meets = false;
  for (const BatchRegion& r : later.pixels)
    meets = meets || AnyOverlap(earlier.pixels, r, true) || AnyOverlap(earlier.reads, r, false);
  for (const BatchRegion& r : later.reads) meets = meets || AnyOverlap(earlier.pixels, r, false);
  // A block a part of a decode in the earlier queue's bands reads, written
  // by the later in another band: that band's thread could write it
  // before the part's thread read it.
  if (const uint64_t reading = earlier.inBandBands | earlier.MarkerBands(); reading != 0)
    for (uint32_t band = 0; band < later.writtenIn.size(); ++band) {
      if ((later.bands >> band & 1) == 0) continue;
      const uint64_t* written = later.writtenIn[band].words;
      const uint64_t others = reading & ~(uint64_t{1} << band);
      for (uint32_t w = earlier.inBandReadFrom; w < earlier.inBandReadTo; ++w) {
        if (written[w] == 0) continue;
        for (uint64_t m = others; m != 0; m &= m - 1) {
          const auto part = static_cast<uint32_t>(std::countr_zero(m));
          if ((written[w] & earlier.inBandReads[part].words[w]) != 0) wait(earlier.owner[part], part + 1);
        }
      }
    }
  if (!meets) return any;
  // Every block the later queue touches, as if it wrote them all.
  raster::BlocksAsked touched;
  for (uint32_t band = 0; band < later.writtenIn.size(); ++band)
    if ((later.bands >> band & 1) != 0) {
      touched.Add(later.writtenIn[band]);
      touched.Add(later.testedIn[band]);
    }
  if (later.anyTexels) touched.Add(later.texelBlocks);
  if (earlier.anyTexels && touched.Meets(earlier.texelBlocks)) {
    for (uint32_t thread = 0; thread < raster::kMaxBands; ++thread) wait(thread, BandWorkers::kDone);
    return true;
  }
  for (uint32_t band = 0; band < earlier.writtenIn.size(); ++band)
    if ((earlier.bands >> band & 1) != 0 && earlier.BandMeets(band, touched, true))
      wait(earlier.owner[band], band + 1);
  return any;
}

// Gives each band to a thread: the costliest band first, each to the
// thread with the least cost so far (the lowest such), so that the threads
// finish about together. The costs are those of the last kShareEvery
// queues, and the sharing is kept between: a band that went from thread to
// thread every queue would take its rows' cache lines along each time.
void ShareBands(DrawBatch& b, const DrawQueue& q, uint32_t threads) {
  for (uint32_t band = 0; band < raster::kMaxBands; ++band)
    if ((q.bands >> band & 1) != 0) b.cost[band] += q.cost[band];
  if (b.sharedFor == threads && ++b.queuesShared < DrawBatch::kShareEvery) return;
  b.sharedFor = threads;
  b.queuesShared = 0;
  uint8_t order[raster::kMaxBands];
  for (uint32_t band = 0; band < raster::kMaxBands; ++band) order[band] = static_cast<uint8_t>(band);
  std::stable_sort(order, order + raster::kMaxBands, [&b](uint8_t x, uint8_t y) { return b.cost[x] > b.cost[y]; });
  uint64_t load[raster::kMaxBands] = {};
  const uint32_t slots = std::min<uint32_t>(threads, raster::kMaxBands);
  for (uint8_t band : order) {
    uint32_t least = 0;
    for (uint32_t t = 1; t < slots; ++t)
      if (load[t] < load[least]) least = t;
    load[least] += b.cost[band];
    b.owner[band] = static_cast<uint8_t>(least);
    b.cost[band] = 0;
  }
}

// The queue being filled becomes the latest being drawn, and another is
// filled from now on.
void InFlight(Gs::Impl& s, DrawBatch& b, uint32_t count) {
  DrawQueue* q = b.filling;
  q->cuts.assign(count, 0);
  b.drawing[b.inFlight++] = q;
  for (DrawQueue& other : b.queues)
    if (std::find(b.drawing, b.drawing + b.inFlight, &other) == b.drawing + b.inFlight) b.filling = &other;
  // Decoded textures a queue being drawn samples stay kept until it is
  // retired: the serials from the earliest's on (RasterCache::drawingSerial).
  q->serial = s.raster->batchSerial++;
  if (b.inFlight == 1) s.raster->drawingSerial = q->serial;
}

// Futex calls on a queue's in-band words (DrawQueue::inBandDone,
// markersPassed).
void SleepOn(std::atomic<uint32_t>& word, uint32_t seen) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
}
void WakeAllOn(std::atomic<uint32_t>& word) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

// On the thread that ended the decode's last part: says the decode is
// done, and wakes the threads asleep on it, if any (the store and the count's load
// against a sleeper's count and load, all sequentially consistent: either
// it sees the decode done or it is counted before this looks).
void DecodedInBand(DrawQueue& q) {
  q.inBandDone.store(static_cast<uint32_t>(q.serial));
  if (q.inBandSleepers.load() != 0) WakeAllOn(q.inBandDone);
}

// Waits until a word that only rises (modulo 2^32) holds `value` or more,
// counted among its sleepers while asleep.
void WaitUntil(std::atomic<uint32_t>& word, std::atomic<uint32_t>& sleepers, uint32_t value) {
  const auto done = [value](uint32_t now) { return static_cast<int32_t>(now - value) >= 0; };
  if (done(word.load())) return;
  sleepers.fetch_add(1);
  for (uint32_t now = word.load(); !done(now); now = word.load()) SleepOn(word, now);
  sleepers.fetch_sub(1);
}

// On a drawing thread, before the first command of q that samples a
// picture decoded in the bands of an earlier queue: waits for those
// decodes, every part of each. A part is done as its band of that queue
// ends (a marker where the band's walk meets it), so only a thread that
// gets to the first sampling command before the last part is done waits,
// and only from that command on.
void WaitForDecodesInBand(const DrawQueue& q) {
  for (const DrawQueue::DecodeWait& w : q.decodeWaits) WaitUntil(*w.word, *w.sleepers, w.value);
}

// On the thread of q's marker band, where its walk meets marker k: runs
// the decode and counts it run, waking the threads asleep on the count, if
// any (as DecodedInBand).
void PassMarker(DrawQueue& q, uint32_t k) {
  q.markers[k]();
  q.markersPassed.fetch_add(1);
  if (q.markerSleepers.load() != 0) WakeAllOn(q.markersPassed);
}

}  // namespace

// Hands the queue being filled to the threads, and fills another from now
// on. The threads start it as each ends its bands of the queues before,
// once the bands it must not meet unfinished are drawn
// (NeedBeforeFollowing: waited for here, the rest of those queues going
// on). kMaxDrawing are drawn at most: with as many, the earliest is waited
// for first.
void HandOver(Gs::Impl& s, DrawBatch& b) {
  RetireDrawn(s, b);
  if (b.filling->commands.empty() && !b.filling->behind && b.filling->inBandBands == 0) {
    Retire(s, b);
    return;
  }
  if (!b.workers || b.workers->Count() != s.threads) {
    Retire(s, b);
    b.workers.reset();
    b.workers = std::make_unique<raster::BandWorkers>(s.threads);
    // Fewer may have started: draw on those, and ask for no more.
    s.threads = b.workers->Count();
  }
  const auto count = static_cast<uint32_t>(b.workers->Count());
  if (b.inFlight == DrawBatch::kMaxDrawing) RetireEarlier(s, b);
  DrawQueue* q = b.filling;
  ShareBands(b, *q, count);
  std::copy(std::begin(b.owner), std::end(b.owner), std::begin(q->owner));
  if (b.inFlight != 0) {
    uint64_t need[raster::kMaxBands] = {};
    bool needs = false;
    for (int k = 0; k < b.inFlight; ++k) needs = NeedBeforeFollowing(*b.drawing[k], *q, need) || needs;
    if (needs) {
      b.workers->WaitFor([&need](int thread) {
        return static_cast<uint32_t>(thread) < raster::kMaxBands ? need[thread] : 0;
      });
      RetireDrawn(s, b);
    }
  }
  InFlight(s, b, count);
  // The blocks markers read: a write into them by the game's thread now
  // waits for the marker's band, as for a depth buffer tested there. Not
  // before NeedBeforeFollowing, where they would have made this queue wait
  // for the earlier queues' writers of the blocks as a later writer would.
  if (q->markerBand < raster::kMaxBands) {
    uint64_t* tested = q->testedIn[q->markerBand].words;
    const uint64_t* read = q->inBandReads[q->markerBand].words;
    for (uint32_t w = q->inBandReadFrom; w < q->inBandReadTo; ++w) tested[w] |= read[w];
  }
  Gs::Impl* gs = &s;
  char* cuts = q->cuts.data();
  raster::BandWorkers* workers = b.workers.get();
  const bool behind = static_cast<bool>(q->behind);
  // A thread draws its bands one after the other, top first, each through
  // the whole queue, and says so after each: a transfer or decode that
  // needs some rows waits for their bands alone. (A triangle over several
  // of a thread's bands is set up once a band.)
  q->job = [q, gs, cuts, workers, count](int index) {
    bool cut = false;
    bool waited = q->decodeWaits.empty();
    // The markers of this queue known run (DrawQueue::markers).
    uint32_t markersRun = 0;
    for (uint32_t band = 0; band < raster::kMaxBands; ++band) {
      if ((q->bands >> band & 1) == 0 || q->owner[band] != index) continue;
      uint32_t markersMet = 0;  // in this band's walk so far
      for (const DrawQueue::Command& c : q->commands) {
        if (band < c.bandFrom || band > c.bandTo) continue;
        if ((c.type & DrawQueue::kFlags) != 0) [[unlikely]] {
          if ((c.type & DrawQueue::kMarker) != 0) {
            ++markersMet;
            if (band == c.run.vertex) PassMarker(*q, c.run.triangle);
            continue;
          }
          if (!waited && (c.type & DrawQueue::kSamplesDecoding) != 0) {
            WaitForDecodesInBand(*q);
            waited = true;
          }
          if ((c.type & DrawQueue::kSamplesMarker) != 0 && markersMet > markersRun) {
            WaitUntil(q->markersPassed, q->markerSleepers, q->markerBase + markersMet);
            markersRun = markersMet;
          }
        }
        const uint32_t type = c.type & ~DrawQueue::kFlags;
        raster::Span sp{c.st, gs, false, raster::Frag{}, true, true, &cut};
        sp.bandCount = raster::kMaxBands;  // every band's index is below it: this band alone
        sp.bandIndex = band;
        if (c.triangles == 0) {
          raster::DrawShape(sp, type, c.v);
          continue;
        }
        const Vertex* v = &q->runVertices[c.run.vertex];
        const DrawQueue::BandRange* r = &q->runBands[c.run.triangle];
        const uint32_t step = type == 4 ? 1 : 3;
        for (uint32_t k = 0; k < c.triangles; ++k)
          if (band >= r[k].from && band <= r[k].to) raster::DrawShape(sp, type, v + k * step);
      }
      if ((q->inBandBands >> band & 1) != 0) {
        q->inBand(band);
        if (q->inBandLeft.fetch_sub(1) == 1) DecodedInBand(*q);
      }
      workers->Reached(index, band + 1);
    }
    cuts[static_cast<std::size_t>(index)] = cut ? 1 : 0;
    if (q->behind) {
      workers->Meet(index, 0);
      q->behind(index, static_cast<int>(count));
      workers->Meet(index, 1);
    }
  };
  // Only the threads given a band are woken; every one for work behind.
  q->generation = b.workers->Start(
      q->job,
      [q](int thread) {
        for (uint32_t band = 0; band < raster::kMaxBands; ++band)
          if ((q->bands >> band & 1) != 0 && q->owner[band] == thread) return true;
        return false;
      },
      behind);
}

namespace {

// Waits for the bands of the queues being drawn that write (or, for a
// writer, touch) a block of `touched`: the threads go on with their other
// bands, which stay off those blocks. False when they were drawn already.
// A thread draws the later queue only after its bands of the earlier, so
// the furthest point it must reach, in the later queue where that has a
// band to wait for, covers both.
bool WaitForBandsOver(DrawBatch& b, const raster::BlocksAsked& touched, bool writes) {
  using raster::BandWorkers;
  // Per thread, the progress it must reach (0: none). A thread past the
  // band count was given none, unless a queue is waited for whole.
  uint64_t need[raster::kMaxBands] = {};
  uint64_t whole = 0;
  for (int k = 0; k < b.inFlight; ++k) {
    const DrawQueue& q = *b.drawing[k];
    // Texels any band may read: every thread to its end.
    if (writes && q.anyTexels && touched.Meets(q.texelBlocks)) {
      whole = BandWorkers::Progress(q.generation, BandWorkers::kDone);
      continue;
    }
    for (uint32_t band = 0; band < q.writtenIn.size(); ++band)
      if ((q.bands >> band & 1) != 0 && q.BandMeets(band, touched, writes))
        need[q.owner[band]] = std::max(need[q.owner[band]], BandWorkers::Progress(q.generation, band + 1));
  }
  return b.workers->WaitFor([&](int thread) {
    const uint64_t own = static_cast<uint32_t>(thread) < raster::kMaxBands ? need[thread] : 0;
    return std::max(own, whole);
  });
}

// Whether a queued set-up draws as `st` does: made from the same registers
// (the same serial: one made again from registers set back to earlier
// values counts as another) and the same decoded pictures.
bool SameSetup(const raster::Setup& queued, const raster::Setup& st) {
  if (queued.serial != st.serial) return false;
  // Compared as pointers, in the loop: memcmp over them was a library call
  // for every primitive.
  bool same = true;
  for (std::size_t i = 0; i < std::size(st.tex.data); ++i) same &= queued.tex.data[i] == st.tex.data[i];
  return same;
}

// Puts a primitive's regions (BatchRegionsOf) into the queue being filled,
// handed over first when they meet a queued one under another layout; its
// set-up is queued and the decoded pictures it samples are marked as
// sampled by the queue.
void QueueRegionsOf(Gs::Impl& s, DrawBatch& b, const raster::Setup& st, const RegionList& pixels,
                    const RegionList& reads) {
  bool conflict = false;
  for (const BatchRegion& r : pixels) {
    conflict = conflict || AnyOverlap(b.filling->pixels, r, true) || AnyOverlap(b.filling->reads, r, false);
  }
  for (const BatchRegion& r : reads) conflict = conflict || AnyOverlap(b.filling->pixels, r, false);
  // The next queue is drawn after this one: it may touch anything.
  if (conflict) {
    ++s.queueDraws[static_cast<int>(Gs::QueueDraw::kOverlap)];
    HandOver(s, b);
  }
  DrawQueue& q = *b.filling;
  for (const BatchRegion& r : pixels) AddRegion(q.pixels, r);
  for (const BatchRegion& r : reads) {
    AddRegion(q.reads, r);
    for (uint64_t i = r.from / kBlockWords; i < (r.to + kBlockWords - 1) / kBlockWords; ++i)
      q.texelBlocks.Set(static_cast<uint32_t>(i % raster::kBlocks));
    q.anyTexels = true;
  }
  if (q.setups.empty() || !SameSetup(q.setups.back(), st)) q.setups.push_back(st);
  bool samples = false, samplesMarker = false;
  if (st.tme) {
    const int levels = st.tex.mmin >= 2 ? st.tex.mxl : 0;
    for (raster::Decoded& d : s.raster->decoded)
      for (int i = 0; i <= levels; ++i)
        if (d.rgba.get() == st.tex.data[i]) d.queuedIn = s.raster->batchSerial;
    // A picture an earlier queue still decodes in its bands: this queue's
    // threads wait for it at the commands of this set-up. One a marker of
    // this queue decodes: each thread waits at those commands for the
    // markers queued before them.
    for (const DrawBatch::InBand& d : b.inBand)
      for (int i = 0; i <= levels; ++i) {
        if (d.picture != st.tex.data[i]) continue;
        if (d.in == &q) {
          samplesMarker = true;
          continue;
        }
        const bool known = std::any_of(q.decodeWaits.begin(), q.decodeWaits.end(), [&](const DrawQueue::DecodeWait& w) {
          return w.word == d.word && w.value == d.value;
        });
        if (!known) q.decodeWaits.push_back({d.word, d.sleepers, d.value});
        samples = true;
      }
  }
  q.lastSetupSamplesDecoding = samples;
  q.lastSetupSamplesMarker = samplesMarker;
  q.markerSinceSetup = false;
}

}  // namespace

namespace {

// The cells' blocks in a page of a format (DrawQueue::frameCells).
void CellBlocksOf(const PsmInfo& f, uint8_t (&cells)[16][16]) {
  for (uint32_t r = 0; r < (f.pageHeight >> 3); ++r)
    for (uint32_t c = 0; c < (f.pageWidth >> 3); ++c)
      cells[r][c] = static_cast<uint8_t>(BlockOf(f, 0, f.pageWidth == 128 ? 2 : 1, c * 8, r * 8));
}

// Sets the blocks of `mask` (bit i: block i of a page) of the page whose
// first block is `first` (below kMemoryBlocks; a buffer may start on any
// block, and the page's blocks run on round the end of memory).
inline void SetPageBlocks(uint64_t* words, uint32_t first, uint64_t mask) {
  const uint32_t at = first & 63, w = first >> 6;
  words[w] |= mask << at;
  if (at > 32) words[(w + 1) % raster::BlockSet::kWords] |= mask >> (64 - at);
}

}  // namespace

void DrawQueue::MarkBox(const raster::Setup& st, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
  if (cellsSerial != st.serial) {
    cellsSerial = st.serial;
    const CellsFor now{st.fpsm, st.zpsm, st.fbp, st.fbw, st.zbp, st.zwrite, st.ztest};
    if (!(now == cellsFor)) {
      cellsFor = now;
      cellRowFrom = kCellRows;
      cellRowTo = 0;
      CellBlocksOf(*st.fpsm, frameCells);
      if (st.zpsm != nullptr) CellBlocksOf(*st.zpsm, depthCells);
    }
  }
  const uint32_t r0 = y0 >> 3, r1 = y1 >> 3, c0 = x0 >> 3, c1 = x1 >> 3;
  const auto clear = [this](uint32_t from, uint32_t to) {
    std::memset(cells[from], 0, (to - from) * sizeof cells[0]);
  };
  if (cellRowFrom >= cellRowTo) {
    clear(r0, r1 + 1);
    cellRowFrom = r0;
    cellRowTo = r1 + 1;
  } else {
    if (r0 < cellRowFrom) {
      clear(r0, cellRowFrom);
      cellRowFrom = r0;
    }
    if (r1 >= cellRowTo) {
      clear(cellRowTo, r1 + 1);
      cellRowTo = r1 + 1;
    }
  }
  // A depth buffer written is a writer's and a reader's concern; one only
  // tested, a writer's alone.
  const PsmInfo* z = st.zpsm != nullptr && (st.zwrite || st.ztest) ? st.zpsm : nullptr;
  // Marks a row's new cells (bits of `fresh`, cell columns from `col`) of
  // one buffer, page by page.
  const auto mark = [](uint64_t* words, const PsmInfo& f, uint32_t bp, uint32_t bw, const uint8_t (&blocks)[16][16],
                       uint32_t row, uint32_t col, uint64_t fresh) {
    const uint32_t pageCols = f.pageWidth >> 3, colShift = f.pageWidthShift - 3;
    const uint32_t perRow = f.pageWidth == 128 ? (bw & 63) >> 1 : bw & 63;
    const uint32_t pageRow = ((row * 8) >> f.pageHeightShift) * perRow;
    const uint8_t* inPage = blocks[row & ((f.pageHeight >> 3) - 1)];
    while (fresh != 0) {
      const uint32_t cell = col + static_cast<uint32_t>(std::countr_zero(fresh));
      const uint32_t page = cell >> colShift;
      uint64_t mask = 0;
      // The page's cells among the new ones.
      for (; fresh != 0; fresh &= fresh - 1) {
        const uint32_t c = col + static_cast<uint32_t>(std::countr_zero(fresh));
        if ((c >> colShift) != page) break;
        mask |= uint64_t{1} << inPage[c & (pageCols - 1)];
      }
      SetPageBlocks(words, ((bp & 0x3FFF) + (pageRow + page) * kBlocksPerPage) % kMemoryBlocks, mask);
    }
  };
  const uint32_t w0 = c0 >> 6, w1 = c1 >> 6;
  for (uint32_t r = r0; r <= r1; ++r) {
    // Cells of a row are in one band: 8 rows each, bands of 32.
    uint64_t* written = writtenIn[r >> (raster::kBandShift - 3)].words;
    uint64_t* depthSet = st.zwrite ? written : testedIn[r >> (raster::kBandShift - 3)].words;
    for (uint32_t w = w0; w <= w1; ++w) {
      const uint64_t from = w == w0 ? ~uint64_t{0} << (c0 & 63) : ~uint64_t{0};
      const uint64_t to = w == w1 ? ~uint64_t{0} >> (63 - (c1 & 63)) : ~uint64_t{0};
      const uint64_t fresh = from & to & ~cells[r][w];
      if (fresh == 0) continue;
      cells[r][w] |= fresh;
      mark(written, *st.fpsm, st.fbp, st.fbw, frameCells, r, w * 64, fresh);
      if (z != nullptr) mark(depthSet, *z, st.zbp, st.fbw, depthCells, r, w * 64, fresh);
    }
  }
}

Gs::Impl::Impl() { ResetState(); }
Gs::Impl::~Impl() = default;

void Gs::Impl::DrawPrimitive(const Vertex* v, int count) {
  if (!raster) raster = std::make_unique<RasterCache>();
  raster->clutVersion = clutVersion;
  raster::Setup& st = raster::GetSetup(*this, *raster);
  if (!st.drawable) return;
  const uint32_t type = static_cast<uint32_t>(field::prim::PRIM.Get(prim));
  const int vertices = type == 0 ? 1 : (type == 1 || type == 2 || type == 6) ? 2 : 3;
  // One level, and its picture known to stay fresh while the writes are
  // this set-up's own stamps alone (keptTexSerial).
  bool oneLevelApart = false;
  if (st.tme) {
    raster::TexState& t = st.tex;
    int levels = t.mmin >= 2 ? t.mxl : 0;
    int32_t rowFrom = 0, rowTo = t.lv[0].h - 1;
    uint32_t cols = raster::kAllColumns;
    if (levels == 0) raster::SampledArea(st, v, vertices, &rowFrom, &rowTo, &cols);
    const uint32_t* kept = levels == 0 && keptTexSerial == st.serial && keptTexClock == writeClock
                               ? raster::KeptLevel0(*this, *raster, t, rowFrom, rowTo, cols)
                               : nullptr;
    if (kept != nullptr) {
      t.data[0] = kept;
      oneLevelApart = true;
    } else {
      keptTexSerial = 0;
      for (int i = 0; i <= levels; ++i) {
        t.data[i] = i == 0 ? raster::DecodeLevel(*this, *raster, t, 0, rowFrom, rowTo, cols)
                           : raster::DecodeLevel(*this, *raster, t, i, 0, t.lv[i].h - 1, raster::kAllColumns);
      }
      oneLevelApart = levels == 0 && raster::LastLevelApartFrom(*raster, st);
    }
  }
  (void)count;
  // The pages it may write are stamped now, whenever it is drawn: a
  // texture in them is decoded again after it. Not again when the last
  // stamps were this set-up's, of the same pages or more, and the write
  // clock has not moved since (nothing was decoded or compared with them in
  // between): every stamp older than them is then older than the last ones
  // as well, every one made later will be newer than both, and stamping
  // again would change no comparison. A strip's next triangle mostly lies
  // in the pages of the one before.
  uint32_t bx, by, bw, bh;
  if (!DrawnBox(st, v, vertices, &bx, &by, &bw, &bh)) return;
  const auto insideStamped = [&](const PsmInfo& f) {
    const uint32_t ws = f.pageWidthShift, hs = f.pageHeightShift;
    return (bx >> ws) >= (stampX0 >> ws) && ((bx + bw - 1) >> ws) <= (stampX1 >> ws) &&
           (by >> hs) >= (stampY0 >> hs) && ((by + bh - 1) >> hs) <= (stampY1 >> hs);
  };
  const bool zStamped = st.zwrite && st.zpsm != nullptr;
  if (stampSerial != st.serial || stampClock != writeClock || !insideStamped(*st.fpsm) ||
      (zStamped && !insideStamped(*st.zpsm))) {
    MarkPages(*st.fpsm, st.fbp, st.fbw, bx, by, bw, bh);
    if (zStamped) MarkPages(*st.zpsm, st.zbp, st.fbw, bx, by, bw, bh);
    stampSerial = st.serial;
    stampClock = writeClock;
    stampX0 = bx;
    stampY0 = by;
    stampX1 = bx + bw - 1;
    stampY1 = by + bh - 1;
  }
  if (oneLevelApart) {
    keptTexSerial = st.serial;
    keptTexClock = writeClock;
  }

  if (threads > 1 && !referencePath) {
    if (!batch) batch = std::make_unique<DrawBatch>();
    DrawBatch& b = *batch;
    // A primitive with the set-up of the one queued last (a strip's next
    // triangle) was checked with it: its regions are in the queue, they
    // meet nothing queued under another layout (the queue has gained no
    // region since), its texel blocks are marked and the pictures it
    // samples are marked queued.
    // After a marker, it is checked again (DrawQueue::markerSinceSetup).
    bool sameAsLast = !b.filling->commands.empty() && !b.filling->markerSinceSetup &&
                      SameSetup(b.filling->setups.back(), st);
    RegionList pixels, reads;
    if (sameAsLast || BatchRegionsOf(st, &pixels, &reads)) {
      if (!sameAsLast) QueueRegionsOf(*this, b, st, pixels, reads);
      // The drawn box never wraps (it lies inside the scissor). Its cost and
      // its blocks are counted band by band.
      const uint32_t bandFrom = by >> raster::kBandShift, bandTo = (by + bh - 1) >> raster::kBandShift;
      // A sampler of a marker's picture above the marker's band would wait
      // on threads that may wait for it (DrawQueue::markers): the queue is
      // handed over first, and the primitive waits for the marker as a
      // later queue's does.
      if (b.filling->lastSetupSamplesMarker && bandFrom < b.filling->markerBand) {
        ++queueDraws[static_cast<int>(Gs::QueueDraw::kDecodeInBand)];
        HandOver(*this, b);
        if (sameAsLast) BatchRegionsOf(st, &pixels, &reads);
        QueueRegionsOf(*this, b, st, pixels, reads);
        sameAsLast = false;
      }
      DrawQueue& q = *b.filling;
      const uint32_t x1 = bx + bw - 1, y1 = by + bh - 1;
      for (uint32_t band = bandFrom; band <= bandTo; ++band) {
        const uint32_t top = std::max(by, band << raster::kBandShift);
        const uint32_t bottom = std::min(y1, ((band + 1) << raster::kBandShift) - 1);
        q.AddBand(band, uint64_t{bw} * (bottom - top + 1));
      }
      q.MarkBox(st, bx, by, x1, y1);
      // The commands of a set-up of the same pictures are marked alike, so
      // a run still joins its next triangle.
      const uint32_t queued = type | (q.lastSetupSamplesDecoding ? DrawQueue::kSamplesDecoding : 0) |
                              (q.lastSetupSamplesMarker ? DrawQueue::kSamplesMarker : 0);
      if (type == 4 || type == 3) {
        // Joins the last command when that is a run of this type under this
        // set-up; a strip's triangle only when it comes from the strip's
        // next vertex after the run's last triangle (no other vertex or
        // PRIM write between, no triangle of it left out).
        const DrawQueue::Command* last = q.commands.empty() ? nullptr : &q.commands.back();
        const bool next = sameAsLast && last->triangles != 0 && last->type == queued &&
                          (type == 3 || q.runKick + 1 == kicks);
        if (next) {
          DrawQueue::Command& c = q.commands.back();
          if (type == 4) {
            q.runVertices.push_back(v[2]);
          } else {
            q.runVertices.insert(q.runVertices.end(), v, v + 3);
          }
          ++c.triangles;
          c.bandFrom = std::min(c.bandFrom, bandFrom);
          c.bandTo = std::max(c.bandTo, bandTo);
        } else {
          const auto vertex = static_cast<uint32_t>(q.runVertices.size());
          const auto triangle = static_cast<uint32_t>(q.runBands.size());
          q.commands.emplace_back(&q.setups.back(), queued, bandFrom, bandTo, vertex, triangle);
          q.runVertices.insert(q.runVertices.end(), v, v + 3);
        }
        q.runBands.push_back({static_cast<uint8_t>(bandFrom), static_cast<uint8_t>(bandTo)});
        q.runKick = kicks;
      } else {
        q.commands.emplace_back(&q.setups.back(), queued, bandFrom, bandTo, v, vertices);
      }
      ++q.primitives;
      if (q.primitives >= raster::kMaxQueued ||
          (q.primitives >= raster::kHandOverAt && (b.inFlight < DrawBatch::kFullBehind ||
            b.workers->DoneWith(b.drawing[b.inFlight - DrawBatch::kFullBehind]->generation)))) {
        ++queueDraws[static_cast<int>(Gs::QueueDraw::kFull)];
        HandOver(*this, b);
      }
      return;
    }
  }
  // Drawn now, after everything queued before it.
  FlushDraws(Gs::QueueDraw::kAlone);
  bool cut = false;
  raster::Span sp{&st, this, false, raster::Frag{}, true, true, &cut};
  raster::DrawShape(sp, type, v);
  if (cut) Fault("drawing leaves local memory: pixels past its end dropped");
}

void Gs::Impl::FlushDraws(Gs::QueueDraw cause) {
  if (!batch || (batch->filling->commands.empty() && batch->inFlight == 0)) return;
  ++queueDraws[static_cast<int>(cause)];
  HandOver(*this, *batch);
  Retire(*this, *batch);
}

void Gs::Impl::FlushDrawsOver(Gs::QueueDraw cause, bool writes, const PsmInfo& f, uint32_t bp, uint32_t bw,
                              uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  if (!batch || (batch->filling->commands.empty() && batch->inFlight == 0) || w == 0 || h == 0) return;
  DrawBatch& b = *batch;
  // Queues drawn to their end are retired, so that the decoded textures
  // they sampled are free again (a decode may then reuse one in place).
  RetireDrawn(*this, b);
  // A reader waits only for what a queue writes; a writer also for what it
  // reads. Blocks are the grain: a buffer's pixel lies in the block its
  // address names, whatever the buffer's layout.
  raster::BlocksAsked touched;
  // Coordinates wrap at 2048: then anything may be touched.
  if (!raster::ForEachBlockOf(f, bp, bw, x, y, w, h, [&touched](uint32_t i) { touched.Set(i); })) {
    FlushDraws(cause);
    return;
  }
  const bool inFilling = b.filling->Meets(touched, writes);
  bool inDrawing = false;
  for (int k = 0; k < b.inFlight; ++k) inDrawing = inDrawing || b.drawing[k]->Meets(touched, writes);
  if (!inFilling && !inDrawing) return;
  // The queue filled is handed over (drawn after the ones being drawn);
  // or only the queues being drawn meet it, and the one filled waits.
  if (inFilling) HandOver(*this, b);
  // A large decode that cannot go behind the queues (DecodeBehind: the
  // level small enough to keep its words, read here) waits for the whole
  // queue: the decoded textures it samples are then free again, so the
  // decode reuses its own picture in place instead of taking another's
  // slot, and is split over the threads, idle by then. A small one
  // (a texel or a few blocks of the frame being drawn, looked at again
  // after each strip drawn near them) waits, as a transfer does, only for
  // the bands that write its blocks: what it reads is then as one thread
  // leaves it, while the other bands, which write none of its blocks, go
  // on. Its picture, if a queued primitive samples it, is decoded again
  // into another slot (raster_texture.cpp), a small cost for a small level.
  if (cause == Gs::QueueDraw::kTexture && uint64_t{w} * h > raster::kBandWaitDecodeUpTo) {
    ++queueDraws[static_cast<int>(cause)];
    Retire(*this, b);
    return;
  }
  // Counted when it was handed over or some band had to be waited for.
  if (WaitForBandsOver(b, touched, writes) || inFilling) ++queueDraws[static_cast<int>(cause)];
  RetireDrawn(*this, b);
}

void Gs::Impl::SplitOverThreads(const std::function<void(int, int)>& part) {
  if (threads < 2 || !batch || !batch->workers || batch->workers->Count() < 2) return part(0, 1);
  DrawBatch& b = *batch;
  RetireDrawn(*this, b);
  if (b.inFlight != 0) return part(0, 1);
  // The caller takes part 0 and the threads the others, so it is not idle
  // while they run.
  const int n = b.workers->Count() + 1;
  const std::function<void(int)> job = [&part, n](int index) { part(index + 1, n); };
  b.workers->Start(job, [](int) { return true; });
  part(0, n);
  b.workers->Wait();
}

bool Gs::Impl::CanDecodeBehind() const {
  return threads >= 2 && !referencePath && batch && batch->workers && batch->workers->Count() == threads;
}


void Gs::SetThreads(int threads) {
  m_impl->FlushDraws();
  m_impl->threads = std::max(threads, 1);
}

int Gs::Threads() const { return m_impl->threads; }

uint64_t Gs::SpanPixels() const { return m_impl->spanPixels; }

uint64_t Gs::QueueDraws(QueueDraw cause) const {
  return cause < QueueDraw::kCount ? m_impl->queueDraws[static_cast<int>(cause)] : 0;
}

}  // namespace platform::gs
