// The entry from the chip to the rasteriser, and drawing over threads.
//
// With one thread a primitive is drawn as it comes. With more, primitives
// are queued and drawn later, each thread walking the whole queue in order
// and drawing only the rows of its own bands (raster.h, kBandRows): every
// pixel is then written by one thread, primitive after primitive, as one
// thread would write it, and the memory comes out the same bit for bit.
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
// The game's thread fills one queue while the threads draw the one before
// (DrawBatch), so it waits only for what it must: a transfer, a CLUT load
// or a texture decode waits for a queue only when a primitive in it writes
// a 64-word block it reads (or, for a write, writes or reads a block it
// writes). Decoded textures are copies: pages are marked written as a
// primitive is queued, so a texture on them is decoded again, and a decode
// waits for the queues as a read would (raster_texture.cpp). The display,
// LocalMemory, Reset and the settings wait for everything queued.
#include <algorithm>
#include <atomic>
#include <bitset>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <thread>
#include <vector>

#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>
#include <system_error>

#include "platform/gs/raster.h"

namespace platform::gs {

namespace raster {

// A fixed set of threads that run one job at a time: job(i) for every i in
// [0, Count()), each on its own thread. Start hands a job over and returns
// at once, so the game's thread goes on (filling the next queue) while it
// runs; Wait returns when all are done. With fewer than two threads
// started a job runs on the caller, inside Start.
//
// The hand-off is two words the threads wait on with futexes, not a mutex
// and condition variables: a job is one store and one wake of every
// sleeping thread in a single call, and its end one wake of the caller,
// made only by the thread that finishes last and only when the caller has
// gone to sleep. No thread wakes another just to take a lock. Nobody spins
// before sleeping: on a machine shared with other work a spin is CPU taken
// from the threads being waited for, and it was not shown to save any.
class BandWorkers {
 public:
  // A thread the system refuses to start (its limits reached) is not an
  // error: the bands go round the threads that did start, which draws the
  // same pictures, and a warning says so.
  explicit BandWorkers(int count) {
    for (int i = 0; i < count; ++i) {
      try {
        m_threads.emplace_back([this, i] { Loop(i); });
      } catch (const std::system_error& e) {
        std::fprintf(stderr, "gs: warning: %d of %d drawing threads started (%s)\n", i, count, e.what());
        break;
      }
      // Named, so that profiles tell the drawing threads from the game's.
      pthread_setname_np(m_threads.back().native_handle(), ("gs-bands-" + std::to_string(i)).c_str());
    }
  }
  ~BandWorkers() {
    Wait();
    m_stop.store(true);
    m_generation.fetch_add(1);
    Wake(m_generation, INT32_MAX);
    for (std::thread& t : m_threads) t.join();
  }
  BandWorkers(const BandWorkers&) = delete;
  BandWorkers& operator=(const BandWorkers&) = delete;

  int Count() const { return m_threads.size() < 2 ? 1 : static_cast<int>(m_threads.size()); }

  // `job` must live until Wait returns (or Done is true).
  void Start(const std::function<void(int)>& job) {
    if (m_threads.size() < 2) {
      job(0);
      return;
    }
    m_job = &job;
    m_pending.store(static_cast<uint32_t>(m_threads.size()));
    // Published by the generation: a thread reads the job only after it
    // has seen the generation change. A thread between its last look and
    // its sleep has counted itself in m_sleepers first, so either it sees
    // the new generation or it is woken here (both sides sequentially
    // consistent); the futex itself refuses to sleep on a changed word.
    m_generation.fetch_add(1);
    if (m_sleepers.load() != 0) Wake(m_generation, INT32_MAX);
  }
  bool Done() const { return m_pending.load() == 0; }
  void Wait() {
    if (Done()) return;
    m_callerAsleep.store(true);
    for (uint32_t left = m_pending.load(); left != 0; left = m_pending.load()) Sleep(m_pending, left);
    m_callerAsleep.store(false);
  }

 private:
  // Sleeps while the word holds `seen` (returns at once when it does not,
  // and may return early: callers look again).
  static void Sleep(std::atomic<uint32_t>& word, uint32_t seen) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
  }
  static void Wake(std::atomic<uint32_t>& word, int count) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
  }

  void Loop(int index) {
    uint32_t seen = 0;
    for (;;) {
      uint32_t now = m_generation.load(std::memory_order_acquire);
      while (now == seen) {
        m_sleepers.fetch_add(1);
        now = m_generation.load();
        if (now == seen) {
          Sleep(m_generation, seen);
          now = m_generation.load(std::memory_order_acquire);
        }
        m_sleepers.fetch_sub(1);
      }
      seen = now;
      if (m_stop.load()) return;
      (*m_job)(index);
      // The last to finish wakes the caller if it went to sleep (the same
      // pairing as above, on m_callerAsleep).
      if (m_pending.fetch_sub(1) == 1 && m_callerAsleep.load()) Wake(m_pending, 1);
    }
  }

  static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free,
                "a futex waits on the atomic's own word");
  std::atomic<uint32_t> m_generation{0};  // a new job when it changes
  std::atomic<uint32_t> m_pending{0};     // the threads' jobs not yet done
  std::atomic<uint32_t> m_sleepers{0};    // threads asleep (or about to be) on m_generation
  std::atomic<bool> m_callerAsleep{false};
  std::atomic<bool> m_stop{false};
  const std::function<void(int)>* m_job = nullptr;
  std::vector<std::thread> m_threads;
};

// Words of local memory, half open, and for a buffer the layout that maps
// its pixels onto them (base, width, format): two buffers of one layout put
// a pixel on the same word, so bands stay apart between them.
struct BatchRegion {
  uint64_t from = 0, to = 0;
  uint64_t layout = 0;
  bool Overlaps(const BatchRegion& o) const { return from < o.to && o.from < to; }
};

constexpr uint64_t kNoLayout = ~uint64_t{0};

uint64_t LayoutOf(uint32_t bp, uint32_t bw, uint32_t psm) {
  return uint64_t{bp & 0x3FFF} | uint64_t{bw & 63} << 14 | uint64_t{psm} << 20;
}

// The 64-word blocks of local memory, for what queued primitives touch.
constexpr uint32_t kBlocks = kMemoryWords / kBlockWords;
using BlockSet = std::bitset<kBlocks>;

// Calls block(b) for each block (b < kBlocks, a block may come more than
// once) that holds a pixel of a rectangle of a buffer, or returns false,
// calling nothing, when the rectangle wraps round at 2048 (any block may be
// touched). A page the rectangle covers whole is its 32 blocks; in a page
// it covers in part, every mode's blocks are aligned to 8 pixels each way
// and at least 8 wide and tall, so a pixel every 8 columns and rows (and
// at the part's first column and row) lands in each block it reaches.
template <typename BlockFn>
bool ForEachBlockOf(const PsmInfo& f, uint32_t bp, uint32_t bw, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                    BlockFn&& block) {
  if (x + w > 2048 || y + h > 2048) return false;
  if (w == 0 || h == 0) return true;
  bp &= 0x3FFF;
  const uint32_t perRow = (f.pageWidth == 128) ? ((bw & 63) >> 1) : (bw & 63);
  const uint32_t x1 = x + w - 1, y1 = y + h - 1;
  for (uint32_t py = y >> f.pageHeightShift; py <= y1 >> f.pageHeightShift; ++py) {
    const uint32_t top = py << f.pageHeightShift, bottom = top + f.pageHeight - 1;
    const uint32_t r0 = std::max(y, top), r1 = std::min(y1, bottom);
    for (uint32_t px = x >> f.pageWidthShift; px <= x1 >> f.pageWidthShift; ++px) {
      const uint32_t left = px << f.pageWidthShift, right = left + f.pageWidth - 1;
      const uint32_t c0 = std::max(x, left), c1 = std::min(x1, right);
      if (r0 == top && r1 == bottom && c0 == left && c1 == right) {
        const uint32_t first = bp + (py * perRow + px) * (kPageWords / kBlockWords);
        for (uint32_t i = 0; i < kPageWords / kBlockWords; ++i) block((first + i) % kBlocks);
        continue;
      }
      for (uint32_t r = r0; r <= r1; r = (r | 7) + 1)
        for (uint32_t c = c0; c <= c1; c = (c | 7) + 1)
          block((UnitAddress(f, bp, bw, c, r) >> f.unitsPerWordShift) / kBlockWords % kBlocks);
    }
  }
  return true;
}

// Queued primitives drawn in one go: this many at most.
constexpr std::size_t kMaxQueued = 4096;
// A queue this long is handed to the threads as soon as they are idle, so
// they draw while the game's thread goes on.
constexpr std::size_t kHandOverAt = 256;

}  // namespace raster

// Primitives queued to be drawn together over the threads.
struct DrawQueue {
  // A queued primitive: its vertices and the bands its drawn box reaches.
  // A thread skips a primitive none of whose bands are its own; a triangle
  // is set up by each thread that draws some of its rows (the set-up is a
  // pure function of the set-up and the vertices, so every thread gets the
  // same edges and planes), which keeps that work off the game's thread.
  struct Command {
    const raster::Setup* st;
    uint32_t type;
    uint32_t bandFrom, bandTo;  // the box's first and last band
    Vertex v[3];
  };
  std::deque<raster::Setup> setups;  // stable addresses while queued
  std::vector<Command> commands;
  std::vector<raster::BatchRegion> pixels;  // frame and depth buffers drawn
  std::vector<raster::BatchRegion> reads;   // memory read for texels
  // The blocks queued primitives write (frame buffers, depth buffers
  // written) and those they write or read (depth buffers tested, texels
  // read from memory too): what a transfer, CLUT load or decode is checked
  // against, block by block, before it waits for the queue.
  raster::BlockSet writtenBlocks, usedBlocks;
  void Clear() {
    commands.clear();
    setups.clear();
    pixels.clear();
    reads.clear();
    writtenBlocks.reset();
    usedBlocks.reset();
  }
};

// Two queues: the game's thread fills one while the threads draw the
// other. A queue is handed over only once the one before it is drawn, so
// each band still sees every primitive in the order it came; whatever reads
// or writes memory a queue touches waits for that queue (FlushDrawsOver),
// and a decoded texture stays kept while either queue samples it.
struct DrawBatch {
  DrawQueue queues[2];
  DrawQueue* filling = &queues[0];
  DrawQueue* drawing = nullptr;  // handed to the threads, not yet seen done
  std::vector<char> cuts;        // per thread: pixels past memory's end
  std::function<void(int)> job;  // draws *drawing
  std::unique_ptr<raster::BandWorkers> workers;
};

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
  BatchRegion at[7];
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

// Waits for the queue being drawn, if there is one, and empties it.
void Retire(Gs::Impl& s, DrawBatch& b) {
  if (b.drawing == nullptr) return;
  b.workers->Wait();
  b.drawing->Clear();
  b.drawing = nullptr;
  s.raster->drawingSerial = 0;
  // Queued primitives stay inside memory (BatchRegionsOf), so this is a
  // safeguard, reported once for the queue.
  if (std::find(b.cuts.begin(), b.cuts.end(), 1) != b.cuts.end())
    s.Fault("drawing leaves local memory: pixels past its end dropped");
}

// Hands the queue being filled to the threads, once the one before it is
// drawn, and fills the other from now on.
void HandOver(Gs::Impl& s, DrawBatch& b) {
  Retire(s, b);
  if (b.filling->commands.empty()) return;
  if (!b.workers || b.workers->Count() != s.threads) {
    b.workers.reset();
    b.workers = std::make_unique<raster::BandWorkers>(s.threads);
    // Fewer may have started: draw on those, and ask for no more.
    s.threads = b.workers->Count();
  }
  const auto count = static_cast<uint32_t>(b.workers->Count());
  b.cuts.assign(count, 0);
  b.drawing = b.filling;
  b.filling = b.drawing == &b.queues[0] ? &b.queues[1] : &b.queues[0];
  // Decoded textures the drawn queue samples stay kept until it is retired.
  s.raster->drawingSerial = s.raster->batchSerial++;
  const DrawQueue* q = b.drawing;
  Gs::Impl* gs = &s;
  char* cuts = b.cuts.data();
  b.job = [q, gs, count, cuts](int index) {
    bool cut = false;
    const auto mine = static_cast<uint32_t>(index);
    for (const DrawQueue::Command& c : q->commands) {
      // The first of this thread's bands at or after the box's first.
      const uint32_t first = c.bandFrom + (mine + count - c.bandFrom % count) % count;
      if (first > c.bandTo) continue;
      raster::Span sp{c.st, gs, false, raster::Frag{}, true, true, &cut};
      sp.bandCount = count;
      sp.bandIndex = mine;
      raster::DrawShape(sp, c.type, c.v);
    }
    cuts[static_cast<std::size_t>(index)] = cut ? 1 : 0;
  };
  b.workers->Start(b.job);
}

}  // namespace

Gs::Impl::Impl() { ResetState(); }
Gs::Impl::~Impl() = default;

void Gs::Impl::DrawPrimitive(const Vertex* v, int count) {
  if (!raster) raster = std::make_unique<RasterCache>();
  raster->clutVersion = clutVersion;
  raster::Setup& st = raster::GetSetup(*this, *raster);
  if (!st.drawable) return;
  const uint32_t type = static_cast<uint32_t>(field::prim::PRIM.Get(prim));
  const int vertices = type == 0 ? 1 : (type == 1 || type == 2 || type == 6) ? 2 : 3;
  if (st.tme) {
    raster::TexState& t = st.tex;
    int levels = t.mmin >= 2 ? t.mxl : 0;
    int32_t rowFrom = 0, rowTo = t.lv[0].h - 1;
    if (levels == 0) raster::SampledRows(st, v, vertices, &rowFrom, &rowTo);
    for (int i = 0; i <= levels; ++i)
      t.data[i] = raster::DecodeLevel(*this, *raster, t, i, i == 0 ? rowFrom : 0, i == 0 ? rowTo : t.lv[i].h - 1);
  }
  (void)count;
  // The pages it may write are marked now, whenever it is drawn: a texture
  // on them is decoded again after it.
  uint32_t bx, by, bw, bh;
  if (!DrawnBox(st, v, vertices, &bx, &by, &bw, &bh)) return;
  MarkRect(*st.fpsm, st.fbp, st.fbw, bx, by, bw, bh);
  if (st.zwrite && st.zpsm != nullptr) MarkRect(*st.zpsm, st.zbp, st.fbw, bx, by, bw, bh);

  if (threads > 1 && !referencePath) {
    if (!batch) batch = std::make_unique<DrawBatch>();
    DrawBatch& b = *batch;
    RegionList pixels, reads;
    if (BatchRegionsOf(st, &pixels, &reads)) {
      bool conflict = false;
      for (const BatchRegion& r : pixels) {
        conflict = conflict || AnyOverlap(b.filling->pixels, r, true) || AnyOverlap(b.filling->reads, r, false);
      }
      for (const BatchRegion& r : reads) conflict = conflict || AnyOverlap(b.filling->pixels, r, false);
      // The next queue is drawn after this one: it may touch anything.
      if (conflict) {
        ++queueDraws[static_cast<int>(Gs::QueueDraw::kOverlap)];
        HandOver(*this, b);
      }
      DrawQueue& q = *b.filling;
      for (const BatchRegion& r : pixels) AddRegion(q.pixels, r);
      for (const BatchRegion& r : reads) {
        AddRegion(q.reads, r);
        for (uint64_t i = r.from / kBlockWords; i < (r.to + kBlockWords - 1) / kBlockWords; ++i)
          q.usedBlocks.set(i % raster::kBlocks);
      }
      // The drawn box never wraps (it lies inside the scissor).
      const auto written = [&q](uint32_t i) {
        q.writtenBlocks.set(i);
        q.usedBlocks.set(i);
      };
      raster::ForEachBlockOf(*st.fpsm, st.fbp, st.fbw, bx, by, bw, bh, written);
      if (st.zpsm != nullptr && st.zwrite) raster::ForEachBlockOf(*st.zpsm, st.zbp, st.fbw, bx, by, bw, bh, written);
      if (st.zpsm != nullptr && st.ztest)
        raster::ForEachBlockOf(*st.zpsm, st.zbp, st.fbw, bx, by, bw, bh, [&q](uint32_t i) { q.usedBlocks.set(i); });
      if (q.setups.empty() || std::memcmp(q.setups.back().key, st.key, sizeof st.key) != 0 ||
          std::memcmp(q.setups.back().tex.data, st.tex.data, sizeof st.tex.data) != 0)
        q.setups.push_back(st);
      if (st.tme) {
        const int levels = st.tex.mmin >= 2 ? st.tex.mxl : 0;
        for (raster::Decoded& d : raster->decoded)
          for (int i = 0; i <= levels; ++i)
            if (d.rgba.get() == st.tex.data[i]) d.queuedIn = raster->batchSerial;
      }
      DrawQueue::Command c{&q.setups.back(), type, by >> raster::kBandShift, (by + bh - 1) >> raster::kBandShift, {}};
      std::copy(v, v + vertices, c.v);
      q.commands.push_back(c);
      if (q.commands.size() >= raster::kMaxQueued ||
          (q.commands.size() >= raster::kHandOverAt && (b.drawing == nullptr || b.workers->Done()))) {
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
  if (!batch || (batch->filling->commands.empty() && batch->drawing == nullptr)) return;
  ++queueDraws[static_cast<int>(cause)];
  HandOver(*this, *batch);
  Retire(*this, *batch);
}

void Gs::Impl::FlushDrawsOver(Gs::QueueDraw cause, bool writes, const PsmInfo& f, uint32_t bp, uint32_t bw,
                              uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  if (!batch || (batch->filling->commands.empty() && batch->drawing == nullptr) || w == 0 || h == 0) return;
  DrawBatch& b = *batch;
  // A reader waits only for what a queue writes; a writer also for what it
  // reads. Blocks are the grain: a buffer's pixel lies in the block its
  // address names, whatever the buffer's layout.
  const raster::BlockSet& filling = writes ? b.filling->usedBlocks : b.filling->writtenBlocks;
  const raster::BlockSet* drawing =
      b.drawing == nullptr ? nullptr : writes ? &b.drawing->usedBlocks : &b.drawing->writtenBlocks;
  bool inFilling = false, inDrawing = false;
  const auto check = [&](uint32_t i) {
    inFilling = inFilling || filling[i];
    inDrawing = inDrawing || (drawing != nullptr && (*drawing)[i]);
  };
  // Coordinates wrap at 2048: then anything may be touched.
  if (!raster::ForEachBlockOf(f, bp, bw, x, y, w, h, check) || inFilling) {
    FlushDraws(cause);
  } else if (inDrawing) {  // only the queue being drawn: the one filled waits
    ++queueDraws[static_cast<int>(cause)];
    Retire(*this, b);
  }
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
