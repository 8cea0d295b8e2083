// Texture decodes done by the drawing threads within their bands: a small
// one by the thread of the one band writing its blocks, where that
// thread's walk of the queue meets its marker (DecodeInBand), a large one
// behind the queues, each page of it by the thread of the band writing it,
// the pages several bands write split over every thread once all is drawn
// (DecodeBehind). Apart from the queueing (raster_batch.cpp, whose opening
// comment says why this keeps memory the same bit for bit) since it works
// from the queues' block sets alone (raster_queue.h).
#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/gs/raster_queue.h"

namespace platform::gs {

namespace {

// The one band in which the queues filled and being drawn write blocks of
// `touched`: kMaxBands when none does, above it when several do.
uint32_t OneBandWriting(const DrawBatch& b, const raster::BlocksAsked& touched) {
  uint32_t band = raster::kMaxBands;
  const auto oneBand = [&](const DrawQueue& q) {
    for (uint32_t i = 0; i < q.writtenIn.size(); ++i)
      if ((q.bands >> i & 1) != 0 && q.BandMeets(i, touched, false)) {
        if (band != raster::kMaxBands && band != i) return false;
        band = i;
      }
    return true;
  };
  if (!oneBand(*b.filling)) return raster::kMaxBands + 1;
  for (int k = 0; k < b.inFlight; ++k)
    if (!oneBand(*b.drawing[k])) return raster::kMaxBands + 1;
  return band;
}

// A part of a decode done in a band: a rectangle of the buffer decoded.
struct BandPart {
  uint32_t band;
  Gs::Impl::Rect r;
};

// Adds a rectangle to a list, joined to the last one when it goes on from
// it in the same rows (and, for parts, the same band).
void AddPart(std::vector<BandPart>& list, uint32_t band, const Gs::Impl::Rect& r) {
  if (!list.empty()) {
    BandPart& last = list.back();
    if (last.band == band && last.r.y == r.y && last.r.h == r.h && last.r.x + last.r.w == r.x) {
      last.r.w += r.w;
      return;
    }
  }
  list.push_back({band, r});
}

// Cuts the rectangles of a decode into tiles, a page of the buffer wide
// and a band's rows (or a page's, when shorter) tall, and gives each to
// the one band in which the queues write its blocks, or, when none does,
// to the band its rows would lie in as a frame's (or the last band the
// queue has kept sets for, if before); tiles that several
// bands write go to `rest`. A frame sampled as a texture of another width
// puts a tile's columns past the frame's width on the next band's rows:
// cut by rows alone, each band of its rows would be written by two bands.
void SplitByBands(const DrawBatch& b, const PsmInfo& f, uint32_t bp, uint32_t bw,
                  const std::vector<Gs::Impl::Rect>& read, std::vector<BandPart>* parts,
                  std::vector<BandPart>* rest) {
  for (const Gs::Impl::Rect& r : read)
    if (r.x + r.w > 2048 || r.y + r.h > 2048) {
      for (const Gs::Impl::Rect& all : read) rest->push_back({0, all});
      return;
    }
  const uint32_t tileRows = std::min<uint32_t>(f.pageHeight, raster::kBandRows);
  // A tile no band writes may go to any band: to none past those the
  // queue keeps sets for already (each band's sets are 4 KiB a queue), so
  // a level's rows far below the frame add no bands.
  const auto lastBand = static_cast<uint32_t>(std::max<std::size_t>(b.filling->writtenIn.size(), 1) - 1);
  raster::BlocksAsked tile;
  for (const Gs::Impl::Rect& r : read) {
    if (r.w == 0 || r.h == 0) continue;
    for (uint32_t y = r.y; y < r.y + r.h;) {
      const uint32_t y1 = std::min(r.y + r.h, (y / tileRows + 1) * tileRows);
      for (uint32_t x = r.x; x < r.x + r.w;) {
        const uint32_t x1 = std::min(r.x + r.w, ((x >> f.pageWidthShift) + 1) << f.pageWidthShift);
        const Gs::Impl::Rect t{x, y, x1 - x, y1 - y};
        tile.Clear();
        ForEachBlockOf(f, bp, bw, t.x, t.y, t.w, t.h, [&tile](uint32_t i) { tile.Set(i); });
        uint32_t band = OneBandWriting(b, tile);
        if (band == raster::kMaxBands) band = std::min(y >> raster::kBandShift, lastBand);
        if (band < raster::kMaxBands) {
          AddPart(*parts, band, t);
        } else {
          AddPart(*rest, 0, t);
        }
        x = x1;
      }
      y = y1;
    }
  }
}

// Adds the blocks of parts of a decode to what their bands read in the
// queue being filled (DrawQueue::inBandReads), the bands forced into the
// queue so that a band that changes hands is waited for
// (NeedBeforeFollowing) as for a band drawn.
void AddBandReads(DrawQueue& q, const std::vector<BandPart>& parts, const PsmInfo& f, uint32_t bp, uint32_t bw) {
  uint32_t from = q.inBandReadFrom < q.inBandReadTo ? q.inBandReadFrom : raster::BlockSet::kWords;
  uint32_t to = q.inBandReadTo;
  for (const BandPart& p : parts) {
    q.bands |= uint64_t{1} << p.band;
    if (q.writtenIn.size() <= p.band) {
      q.writtenIn.resize(p.band + 1);
      q.testedIn.resize(p.band + 1);
    }
    if (q.inBandReads.size() <= p.band) q.inBandReads.resize(p.band + 1);
    raster::BlockSet& set = q.inBandReads[p.band];
    ForEachBlockOf(f, bp, bw, p.r.x, p.r.y, p.r.w, p.r.h, [&set, &from, &to](uint32_t i) {
      set.Set(i);
      from = std::min(from, i >> 6);
      to = std::max(to, (i >> 6) + 1);
    });
  }
  q.inBandReadFrom = std::min(from, to);
  q.inBandReadTo = to;
}

// Puts a decode's parts into the queue being filled, each to be done by
// the thread that draws its band as it ends the band (DrawQueue::inBand).
void PutInBands(DrawQueue& q, std::function<void(uint32_t)> run, const std::vector<BandPart>& parts,
                const PsmInfo& f, uint32_t bp, uint32_t bw) {
  AddBandReads(q, parts, f, bp, bw);
  for (const BandPart& p : parts) q.inBandBands |= uint64_t{1} << p.band;
  q.inBand = std::move(run);
  q.inBandLeft.store(static_cast<uint32_t>(std::popcount(q.inBandBands)));
}

// Once the queue with a decode in its bands is handed over (the drawing
// threads never look at them): a write into the blocks read, by the game's
// thread (a transfer) waits for their band and so for its part, as for a
// depth buffer tested there. Marked before, they would have made this
// queue wait for the earlier queues' writers of the blocks as a later
// writer would. Its samplers queued later wait for it on their threads.
void AfterInBands(DrawBatch& b, DrawQueue& q, const uint32_t* picture) {
  for (uint64_t m = q.inBandBands; m != 0; m &= m - 1) {
    const auto band = static_cast<uint32_t>(std::countr_zero(m));
    uint64_t* tested = q.testedIn[band].words;
    const uint64_t* read = q.inBandReads[band].words;
    for (uint32_t w = q.inBandReadFrom; w < q.inBandReadTo; ++w) tested[w] |= read[w];
  }
  b.inBand.push_back({&q, picture, &q.inBandDone, &q.inBandSleepers, static_cast<uint32_t>(q.serial)});
}

}  // namespace

uint64_t Gs::Impl::DecodeBehind(std::function<void(const Rect&)> decode, const uint32_t* picture, const PsmInfo& f,
                                uint32_t bp, uint32_t bw, const std::vector<Rect>& read) {
  DrawBatch& b = *batch;
  RetireDrawn(*this, b);
  // Behind everything queued so far: with the queue being filled, as its
  // end, or alone in a queue of its own when that holds nothing. It takes
  // no place of its own beside the queue it ends, so a decode meeting the
  // queues with every place taken waits no more than that queue would.
  DrawQueue* q = b.filling;
  std::vector<BandPart> parts, rest;
  SplitByBands(b, f, bp, bw, read, &parts, &rest);
  if (!q->commands.empty())
    ++queueDraws[static_cast<int>(rest.empty() ? Gs::QueueDraw::kDecodeInBands : Gs::QueueDraw::kDecodeBehind)];
  if (!rest.empty()) {
    // Tiles that several bands write are decoded once every band is drawn,
    // on every thread. Only the blocks of the rows and columns it decodes
    // are marked: an upload beside them (into the level's other rows, or
    // another texture past the frame in a level larger than what is
    // sampled) need not wait for the queue.
    q->anyTexels = true;
    int64_t rows = 0;
    bool named = true;
    for (const BandPart& p : rest) {
      rows += p.r.h;
      named = named && ForEachBlockOf(f, bp, bw, p.r.x, p.r.y, p.r.w, p.r.h, [q](uint32_t i) { q->texelBlocks.Set(i); });
    }
    // Rows past the buffer's reach name no blocks: every block is taken as
    // read, so that any write waits for the decode.
    if (!named)
      for (uint64_t& word : q->texelBlocks.words) word = ~uint64_t{0};
    // Their rows shared out evenly.
    q->behind = [decode, rest, rows](int index, int n) {
      const int64_t from = rows * index / n, to = rows * (index + 1) / n;  // [from, to) of all rows
      int64_t at = 0;
      for (const BandPart& p : rest) {
        const int64_t lo = std::max(from, at), hi = std::min(to, at + p.r.h);
        if (lo < hi)
          decode({p.r.x, static_cast<uint32_t>(p.r.y + (lo - at)), p.r.w, static_cast<uint32_t>(hi - lo)});
        at += p.r.h;
      }
    };
  }
  if (!parts.empty()) {
    PutInBands(
        *q,
        [decode = std::move(decode), parts](uint32_t band) {
          for (const BandPart& p : parts)
            if (p.band == band) decode(p.r);
        },
        parts, f, bp, bw);
  }
  HandOver(*this, b);
  if (!parts.empty()) AfterInBands(b, *q, picture);
  return q->serial;
}

bool Gs::Impl::WrittenInOneBand(const PsmInfo& f, uint32_t bp, uint32_t bw, const Rect& r) {
  if (!CanDecodeBehind() || r.w == 0 || r.h == 0) return false;
  raster::BlocksAsked touched;
  if (!raster::ForEachBlockOf(f, bp, bw, r.x, r.y, r.w, r.h, [&touched](uint32_t i) { touched.Set(i); })) return false;
  return OneBandWriting(*batch, touched) < raster::kMaxBands;
}

uint64_t Gs::Impl::DecodeInBand(std::function<void()> work, const uint32_t* picture, const PsmInfo& f, uint32_t bp,
                                uint32_t bw, const std::vector<Rect>& read) {
  if (!CanDecodeBehind() || read.empty()) return 0;
  DrawBatch& b = *batch;
  RetireDrawn(*this, b);
  raster::BlocksAsked touched;
  for (const Rect& r : read) {
    if (r.w == 0 || r.h == 0) continue;
    if (!raster::ForEachBlockOf(f, bp, bw, r.x, r.y, r.w, r.h, [&touched](uint32_t i) { touched.Set(i); })) return 0;
  }
  if (touched.from >= touched.to) return 0;
  // The one band the queues write its blocks in. Only then does one thread
  // leave them as they are at this point in the commands' order: each queue
  // draws that band on one thread, and the band's next owner takes it over
  // only once the one before has drawn it (NeedBeforeFollowing). None:
  // decoded at once.
  const uint32_t band = OneBandWriting(b, touched);
  if (band >= raster::kMaxBands) return 0;
  std::vector<BandPart> parts;
  for (const Rect& r : read)
    if (r.w != 0 && r.h != 0) parts.push_back({band, r});
  DrawQueue& q = *b.filling;
  // A marker at this point of the band's stream, the queue filled on
  // (DrawQueue::markers): when the queue has none, or its markers lie in
  // this band.
  if (q.markerBand == raster::kMaxBands || q.markerBand == band) {
    if (q.markers.empty()) q.markerBase = q.markersPassed.load();
    AddBandReads(q, parts, f, bp, bw);
    q.markerBand = band;
    const auto k = static_cast<uint32_t>(q.markers.size());
    q.markers.push_back(std::move(work));
    DrawQueue::Command& c = q.commands.emplace_back(nullptr, DrawQueue::kMarker, 0, raster::kMaxBands - 1, band, k);
    c.triangles = 0;
    q.markerSinceSetup = true;
    b.inBand.push_back({&q, picture, &q.markersPassed, &q.markerSleepers, q.markerBase + k + 1});
    ++queueDraws[static_cast<int>(Gs::QueueDraw::kDecodeMarker)];
    // The serial the queue is handed over with (InFlight).
    return raster->batchSerial;
  }
  PutInBands(q, [work = std::move(work)](uint32_t) { work(); }, parts, f, bp, bw);
  ++queueDraws[static_cast<int>(Gs::QueueDraw::kDecodeInBand)];
  HandOver(*this, b);
  AfterInBands(b, q, picture);
  return q.serial;
}

}  // namespace platform::gs
