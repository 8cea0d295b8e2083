// The chip's port fed through a pipe on a thread of its own: the port must
// see the calls it would have seen directly, in the same order, so that
// memory, registers and pictures are the same bit for bit whether a chain's
// calls go through the pipe or not, on any thread count; and every send
// (and every read-back) must find them all taken.
#include "platform/gs/portpipe.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gs_test_util.h"
#include "platform/gs/dma.h"
#include "platform/gs/engine_gs.h"
#include "platform/gs/gsfront_testutil.h"
#include "platform/gs/moviedisplay.h"
#include "platform/gs/storeimage.h"

namespace portpipe_test {
namespace {

using namespace gstest;
using gsfront_test::GifTag;
using gsfront_test::Mem;
using gsfront_test::Vif;
using platform::gs::Dma;
using platform::gs::DmaResult;
using platform::gs::Gs;
using platform::gs::GsPort;
using platform::gs::PortPipe;

struct Rng {
  std::mt19937_64 g;
  explicit Rng(uint64_t seed) : g(seed) {}
  u64 Word() { return g(); }
  uint32_t Next() { return static_cast<uint32_t>(g() >> 32); }
  uint32_t Below(uint32_t n) { return Next() % n; }
};

// The calls a port took, as it took them. Image data of calls in a row is
// one entry (and one stream of words): a transfer takes its data as one
// stream however it is cut, and the pipe cuts what is longer than a piece
// of its ring.
class LogPort final : public GsPort {
 public:
  struct Call {
    int kind;  // 1 register, 2 vertex, 3 image
    uint8_t reg;
    bool hasSt;
    u64 a, b, c;
    bool operator==(const Call&) const = default;
  };
  void WriteRegister(uint8_t reg, u64 value) override { calls.push_back({1, reg, false, value, 0, 0}); }
  void WriteVertex(bool hasSt, u64 st, u64 rgbaq, uint8_t xyzReg, u64 xyz) override {
    calls.push_back({2, xyzReg, hasSt, hasSt ? st : 0, rgbaq, xyz});
  }
  void WriteImageData(const u64* data, std::size_t count64) override {
    if (calls.empty() || calls.back().kind != 3) calls.push_back({3, 0, false, 0, 0, 0});
    calls.back().a += count64;
    image.insert(image.end(), data, data + count64);
  }
  // Answers with how many calls it had taken when asked: a read that came
  // before the calls recorded ahead of it were replayed shows.
  std::size_t ReadImageData(u64* out, std::size_t count64) override {
    for (std::size_t i = 0; i < count64; ++i) out[i] = calls.size() * 1000 + image.size();
    return count64;
  }
  std::vector<Call> calls;
  std::vector<u64> image;
};

// The same random stream of calls to a port directly and through pipes of
// several ring sizes (the smallest far shorter than the longest images, so
// records wrap and images go in pieces): drained at random points, each
// pipe's port has taken exactly what the direct one has, and a read-back
// in the middle sees every call made before it. The image source is
// overwritten after each call, as VU1 memory is by the next unpack.
TEST(PortPipe, ReplaysEveryCallInOrderAndDrainsBeforeAReadBack) {
  for (const uint32_t ring : {PortPipe::kMinRingWords, 512u, PortPipe::kDefaultRingWords}) {
    SCOPED_TRACE("ring of " + std::to_string(ring) + " words");
    LogPort direct, behind;
    std::unique_ptr<PortPipe> pipe = PortPipe::Start(behind, ring);
    ASSERT_NE(pipe, nullptr);
    Rng rng{ring};
    std::vector<u64> source(3 * ring);
    for (int i = 0; i < 6000; ++i) {
      const uint32_t what = rng.Below(100);
      GsPort* const ports[2] = {&direct, pipe.get()};
      if (what < 40) {
        const auto reg = static_cast<uint8_t>(rng.Below(0x63));
        const u64 v = rng.Word();
        for (GsPort* p : ports) p->WriteRegister(reg, v);
      } else if (what < 85) {
        const bool hasSt = rng.Below(2) != 0;
        const u64 st = rng.Word(), rgbaq = rng.Word(), xyz = rng.Word();
        const auto reg = static_cast<uint8_t>(platform::gs::XYZ2 + rng.Below(2) * 2);
        for (GsPort* p : ports) p->WriteVertex(hasSt, st, rgbaq, reg, xyz);
      } else if (what < 97) {
        // Mostly short, some longer than the ring (and none at all).
        const std::size_t n = rng.Below(4) == 0 ? rng.Below(static_cast<uint32_t>(source.size())) : rng.Below(40);
        for (std::size_t k = 0; k < n; ++k) source[k] = rng.Word();
        for (GsPort* p : ports) p->WriteImageData(source.data(), n);
        for (std::size_t k = 0; k < n; ++k) source[k] = ~u64{0};
      } else if (what < 99) {
        u64 want[3], got[3];
        ASSERT_EQ(direct.ReadImageData(want, 3), 3u);
        ASSERT_EQ(pipe->ReadImageData(got, 3), 3u);
        ASSERT_EQ(std::vector<u64>(got, got + 3), std::vector<u64>(want, want + 3)) << "read-back at call " << i;
      } else {
        pipe->Drain();
        ASSERT_EQ(behind.calls.size(), direct.calls.size()) << "drained at call " << i;
        ASSERT_TRUE(behind.calls == direct.calls) << "drained at call " << i;
        ASSERT_TRUE(behind.image == direct.image) << "drained at call " << i;
      }
    }
    pipe->Drain();
    EXPECT_TRUE(behind.calls == direct.calls);
    EXPECT_TRUE(behind.image == direct.image);
  }
}

// A host-to-local transfer far longer than the ring, then sprites textured
// from it, into real chips drawing on four threads: the pipe's chip ends
// with the same memory as the one written directly, for pixels of every
// width (24-bit and narrower ones straddle the pipe's pieces unless the
// pieces are whole quadwords, as the GIF's are).
TEST(PortPipe, AnImageLongerThanTheRingUploadsTheSame) {
  using namespace platform::gs;
  struct Case {
    const char* name;
    uint32_t psm, bitsPerPixel;
  };
  static const Case kCases[] = {
      {"32-bit", PSMCT32, 32}, {"24-bit", PSMCT24, 24}, {"16-bit", PSMCT16, 16},
      {"8-bit", PSMT8, 8},     {"4-bit", PSMT4, 4},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Gs direct, behind;
    direct.SetThreads(4);
    behind.SetThreads(4);
    std::unique_ptr<PortPipe> pipe = PortPipe::Start(behind, 256);
    ASSERT_NE(pipe, nullptr);
    Rng rng{77 + c.psm};
    // 128 x 128 pixels: 8 to 64 quarters of the ring.
    std::vector<u64> texels(128 * 128 * c.bitsPerPixel / 64);
    for (u64& t : texels) t = rng.Word();
    const std::pair<uint8_t, u64> setup[] = {
        {FRAME_1, Frame(0, 10, 0)},
        {XYOFFSET_1, XyOffset(kOfx * 16, kOfy * 16)},
        {SCISSOR_1, Scissor(0, 639, 0, 223)},
        {BITBLTBUF, BitBltBuf(0, 0, 0, 320 * 32, 2, c.psm)},
        {TRXPOS, TrxPos(0, 0, 0, 0)},
        {TRXREG, TrxReg(128, 128)},
        {TRXDIR, 0},
    };
    for (GsPort* p : {static_cast<GsPort*>(&direct), static_cast<GsPort*>(pipe.get())}) {
      for (const auto& [reg, value] : setup) p->WriteRegister(reg, value);
      // In two calls of whole quadwords, the first ending inside a row.
      p->WriteImageData(texels.data(), 200);
      p->WriteImageData(texels.data() + 200, texels.size() - 200);
      p->WriteRegister(TEX0_1, Tex0(320 * 32, 2, c.psm, 7, 7, 1, 0));
      p->WriteRegister(PRIM, Prim(6, 0, 1, 0, 0, 0, 1));
      for (int s = 0; s < 40; ++s) {
        const double x = (s * 37) % 600, y = (s * 53) % 200;
        p->WriteRegister(UV, Uv(s * 16, 0));
        p->WriteVertex(false, 0, Rgbaq(128, 128, 128, 128), XYZ2, Xyz(Sx(x), Sy(y)));
        p->WriteRegister(UV, Uv(s * 16 + 2047, 2047));
        p->WriteVertex(false, 0, Rgbaq(128, 128, 128, 128), XYZ2, Xyz(Sx(x + 90), Sy(y + 60)));
      }
    }
    pipe->Drain();
    EXPECT_EQ(std::memcmp(direct.LocalMemory(), behind.LocalMemory(), Gs::kLocalMemoryBytes), 0);
    EXPECT_EQ(direct.FaultCount(), behind.FaultCount());
    EXPECT_EQ(direct.LastFault(), behind.LastFault());
  }
}

// Chains of GIF packets, each carried by a CNT tag whose VIF1 code is a
// DIRECT of the packet.
class ChainWriter {
 public:
  explicit ChainWriter(Mem& mem) : m_mem(mem) {}
  struct Qw {
    u64 lo, hi;
  };
  // One packet of the given quadwords, already holding its GIF tags.
  void Packet(const std::vector<Qw>& qws) {
    m_mem.Tag(gsfront_test::CNT, static_cast<uint32_t>(qws.size()), 0, 0,
              Vif(0x50, 0, static_cast<uint32_t>(qws.size())));
    for (const Qw& q : qws) m_mem.Qw64(q.lo, q.hi);
  }
  void End() { m_mem.Tag(gsfront_test::END, 0); }

 private:
  Mem& m_mem;
};

std::vector<ChainWriter::Qw> AdPacket(const std::vector<std::pair<uint8_t, u64>>& writes) {
  std::vector<ChainWriter::Qw> q;
  const auto t = GifTag(static_cast<uint32_t>(writes.size()), true, 0, 1, 0xE);
  q.push_back({t.lo, t.hi});
  for (const auto& [reg, value] : writes) q.push_back({value, reg});
  return q;
}

u64 F(float f) { return std::bit_cast<uint32_t>(f); }

// A frame's chain: set-up, a texture upload, textured triangles (a vertex
// with ST a call), flat ones (without), sprites through A+D, with the
// depth test on so that order matters.
uint32_t WriteFrameChain(Mem& mem, uint64_t seed) {
  using namespace platform::gs;
  Rng rng{seed};
  ChainWriter w(mem);
  const uint32_t start = mem.Here();
  w.Packet(AdPacket({{FRAME_1, Frame(0, 10, 0)},
                     {ZBUF_1, Zbuf(160, 0, 0)},
                     {XYOFFSET_1, XyOffset(kOfx * 16, kOfy * 16)},
                     {SCISSOR_1, Scissor(0, 639, 0, 223)},
                     {TEST_1, Test(0, 0, 0, 0, 0, 0, 1, 2)},
                     {ALPHA_1, Alpha(0, 1, 0, 1, 0)},
                     {BITBLTBUF, BitBltBuf(0, 0, 0, 320 * 32, 1, 0)},
                     {TRXPOS, TrxPos(0, 0, 0, 0)},
                     {TRXREG, TrxReg(32, 32)},
                     {TRXDIR, 0}}));
  {
    std::vector<ChainWriter::Qw> img;
    const auto t = GifTag(256, true, 2, 0, 0);
    img.push_back({t.lo, t.hi});
    for (int i = 0; i < 256; ++i) img.push_back({rng.Word(), rng.Word()});
    w.Packet(img);
  }
  w.Packet(AdPacket({{TEX0_1, Tex0(320 * 32, 1, 0, 5, 5, 1, 0)}}));
  for (int batch = 0; batch < 12; ++batch) {
    const bool textured = batch % 2 == 0;
    const uint32_t tris = 10 + rng.Below(30);
    const u64 prim = Prim(3, 1, textured ? 1 : 0, 0, rng.Below(2), 0, 0);
    const auto t = textured ? GifTag(tris * 3, true, 0, 3, 0x512, true, static_cast<uint32_t>(prim))
                            : GifTag(tris * 3, true, 0, 2, 0x51, true, static_cast<uint32_t>(prim));
    std::vector<ChainWriter::Qw> q{{t.lo, t.hi}};
    for (uint32_t v = 0; v < tris * 3; ++v) {
      if (textured)
        q.push_back({F(rng.Below(100) / 100.0f) | F(rng.Below(100) / 100.0f) << 32, F(1.0f)});
      q.push_back({u64{rng.Below(256)} | u64{rng.Below(256)} << 32, u64{rng.Below(256)} | u64{rng.Below(256)} << 32});
      q.push_back({Sx(rng.Below(680) - 20.0) | Sy(rng.Below(260) - 20.0) << 32, u64{rng.Next() >> 8}});
    }
    w.Packet(q);
  }
  std::vector<std::pair<uint8_t, u64>> sprites{{PRIM, Prim(6)}};
  for (int s = 0; s < 20; ++s) {
    sprites.push_back({RGBAQ, Rgbaq(rng.Below(256), rng.Below(256), rng.Below(256), 128)});
    sprites.push_back({XYZ2, Xyz(Sx(rng.Below(600)), Sy(rng.Below(200)), rng.Next() >> 8)});
    sprites.push_back({XYZ2, Xyz(Sx(rng.Below(640)), Sy(rng.Below(224)), rng.Next() >> 8)});
  }
  w.Packet(AdPacket(sprites));
  w.End();
  return start;
}

// The same frame as a subroutine: its END becomes a RET, which ends a
// chain as END does when the call stack is empty, so that another chain
// can call it.
uint32_t WriteFrameSubroutine(Mem& mem, uint64_t seed) {
  const uint32_t start = WriteFrameChain(mem, seed);
  mem.Seek(mem.Here() - 16);
  mem.Tag(gsfront_test::RET, 0);
  return start;
}

// A chain that calls a frame, then meets a bad VIF code.
uint32_t WriteFailingChain(Mem& mem, uint32_t frame) {
  const uint32_t start = mem.Here();
  mem.Tag(gsfront_test::CALL, 0, frame);
  mem.Tag(gsfront_test::CNT, 1, 0, 0, Vif(0x08));
  mem.Qw(0, 0, 0, 0);
  mem.Tag(gsfront_test::END, 0);
  return start;
}

// A chip with its own DMA in front, sending through the pipe or not.
struct Rig {
  Rig(int threads, bool pipe) : dma(gs) {
    gs.SetThreads(threads);
    dma.SetPipeWhen([](const GsPort&) { return true; });
    dma.SetPortPipe(pipe);
    dma.SetPipeMinQwords(0);  // every send, however small
    gs.WritePrivileged(platform::gs::PMODE, 0x01);
    gs.WritePrivileged(platform::gs::SMODE2, 1);
    gs.WritePrivileged(platform::gs::DISPFB1, DispFb(0, 10, 0));
    gs.WritePrivileged(platform::gs::DISPLAY1, Display(636, 50, 3, 0, 2559, 223));
  }
  Gs gs;
  Dma dma;
};

// Whether two chips hold the same memory, registers, faults and picture.
void ExpectSameChip(const Gs& want, const Gs& got, const std::string& what) {
  ASSERT_EQ(std::memcmp(want.LocalMemory(), got.LocalMemory(), Gs::kLocalMemoryBytes), 0) << what;
  for (int r = 0; r < 256; ++r)
    ASSERT_EQ(want.ReadRegister(static_cast<uint8_t>(r)), got.ReadRegister(static_cast<uint8_t>(r)))
        << what << ", register 0x" << std::hex << r;
  ASSERT_EQ(want.FaultCount(), got.FaultCount()) << what;
  ASSERT_EQ(want.LastFault(), got.LastFault()) << what;
  const platform::gs::Picture a = want.Display(), b = got.Display();
  ASSERT_EQ(a.width, b.width) << what;
  ASSERT_TRUE(a.rgba == b.rgba) << what;
}

std::vector<std::string> g_log;
void CaptureLog(const char* line) { g_log.emplace_back(line); }

class DmaPortPipe : public ::testing::Test {
 protected:
  void SetUp() override { m_oldSink = platform::gs::SetFrontEndLogSink(CaptureLog); }
  void TearDown() override { platform::gs::SetFrontEndLogSink(m_oldSink); }
  platform::gs::FrontEndLogSink m_oldSink = nullptr;
};

constexpr int kThreadCounts[] = {2, 4, 8};

// Frames of chains, each as a chain send and the last also as normal sends
// of its packets, with the pipe on and off on 2, 4 and 8 threads: every
// chip ends as the one drawn directly on one thread.
TEST_F(DmaPortPipe, ChainsLeaveTheSameChipWithThePipeOnAndOff) {
  Mem mem;
  std::vector<uint32_t> chains;
  for (uint64_t seed = 1; seed <= 4; ++seed) chains.push_back(WriteFrameChain(mem, seed));
  const uint32_t gifPacket = mem.Here();
  {
    // A PATH3 packet straight on the GIF channel.
    const auto t = GifTag(2, true, 0, 1, 0xE);
    mem.Qw64(t.lo, t.hi);
    mem.Qw64(Frame(0, 10, 0, 0xFF000000), platform::gs::FRAME_1);
    mem.Qw64(Xyz(Sx(5), Sy(5)), platform::gs::XYZ2);
  }
  auto run = [&](Rig& rig) {
    for (uint32_t c : chains) ASSERT_TRUE(rig.dma.SendChain(Dma::kVif1, c).ok()) << rig.dma.LastResult().message;
    ASSERT_TRUE(rig.dma.Send(Dma::kGif, gifPacket, 3).ok());
  };
  Rig reference(1, false);
  run(reference);
  for (int threads : kThreadCounts) {
    for (bool pipe : {true, false}) {
      Rig rig(threads, pipe);
      run(rig);
      rig.dma.Settle();
      ExpectSameChip(reference.gs, rig.gs,
                     std::to_string(threads) + " threads, pipe " + (pipe ? "on" : "off"));
      EXPECT_EQ(rig.dma.pipe() != nullptr, pipe);
    }
  }
}

// A chain that fails half way: what was sent before the fault stays sent,
// the rest does not, and the result, the log and the chip are the same
// with the pipe on and off.
TEST_F(DmaPortPipe, AFailingChainLeavesTheSameResultAndChip) {
  struct Case {
    const char* name;
    uint32_t (*write)(Mem& mem, uint32_t frame);
  };
  static const Case kCases[] = {
      {"a bad tag after the frame",
       [](Mem& mem, uint32_t frame) {
         const uint32_t start = mem.Here();
         mem.Tag(gsfront_test::CALL, 0, frame);
         mem.Qw(0x0ABC0001u | gsfront_test::CNT << 28, 0, 0, 0);  // reserved tag bits
         return start;
       }},
      {"a bad VIF code after the frame",
       [](Mem& mem, uint32_t frame) { return WriteFailingChain(mem, frame); }},
      {"a packet without end after the frame",
       [](Mem& mem, uint32_t frame) {
         const uint32_t start = mem.Here();
         mem.Tag(gsfront_test::CALL, 0, frame);
         const auto t = GifTag(1, false, 0, 1, 0xE);
         mem.Tag(gsfront_test::CNT, 2, 0, 0, Vif(0x50, 0, 2));
         mem.Qw64(t.lo, t.hi);
         mem.Qw64(Frame(0, 10, 0, 0xFF), platform::gs::FRAME_1);
         mem.Tag(gsfront_test::END, 0);
         return start;
       }},
      {"data out of memory after the frame",
       [](Mem& mem, uint32_t frame) {
         const uint32_t start = mem.Here();
         mem.Tag(gsfront_test::CALL, 0, frame);
         mem.Tag(gsfront_test::REF, 4, 0xFFFFFFF0u);
         mem.Tag(gsfront_test::END, 0);
         return start;
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Mem mem;
    const uint32_t frame = WriteFrameSubroutine(mem, 9);
    const uint32_t start = c.write(mem, frame);
    std::vector<std::string> logs[2];
    DmaResult results[2];
    std::unique_ptr<Rig> rigs[2];
    for (int pipe = 0; pipe < 2; ++pipe) {
      rigs[pipe] = std::make_unique<Rig>(4, pipe == 1);
      g_log.clear();
      results[pipe] = rigs[pipe]->dma.SendChain(Dma::kVif1, start);
      logs[pipe] = g_log;
      rigs[pipe]->dma.Settle();
      ASSERT_FALSE(results[pipe].ok());
    }
    EXPECT_EQ(results[0].status, results[1].status);
    EXPECT_EQ(results[0].where, results[1].where);
    EXPECT_STREQ(results[0].message, results[1].message);
    EXPECT_EQ(logs[0], logs[1]);
    ExpectSameChip(rigs[0]->gs, rigs[1]->gs, c.name);
    // The frame before the fault was drawn.
    EXPECT_NE(rigs[1]->gs.ReadRegister(platform::gs::TEX0_1), 0u);
  }
}

// A small chain: a few sprites over the frame, drawn after it (the depth
// test passes them), so that they show when they come in the wrong order.
uint32_t WriteSmallChain(Mem& mem, uint64_t seed) {
  using namespace platform::gs;
  Rng rng{seed};
  ChainWriter w(mem);
  const uint32_t start = mem.Here();
  std::vector<std::pair<uint8_t, u64>> sprites{{PRIM, Prim(6)}};
  for (int s = 0; s < 3; ++s) {
    sprites.push_back({RGBAQ, Rgbaq(rng.Below(256), rng.Below(256), rng.Below(256), 128)});
    sprites.push_back({XYZ2, Xyz(Sx(rng.Below(500)), Sy(rng.Below(150)), 0xFFFFFF)});
    sprites.push_back({XYZ2, Xyz(Sx(rng.Below(500) + 100), Sy(rng.Below(70) + 150), 0xFFFFFF)});
  }
  w.Packet(AdPacket(sprites));
  w.End();
  return start;
}

// Sends of both sizes in a row, with the pipe taking only the large ones: a
// chain goes through it when the last two chains on its channel were
// large, a normal send when it is large itself. Each send here starts from
// a settled pipe (one that still holds calls takes every send, whatever its
// size: the next test). On 1, 2 and 8 threads each send
// goes the way its size says, and the chip ends as the one drawn directly;
// a chain that fails half way, sent each way, gives the same result and
// log as sent directly. A run of small sends alone never starts the pipe.
TEST_F(DmaPortPipe, SendsSwitchBetweenThePipeAndDirectBySize) {
  Mem mem;
  const uint32_t large[3] = {WriteFrameSubroutine(mem, 31), WriteFrameSubroutine(mem, 32),
                             WriteFrameSubroutine(mem, 33)};
  const uint32_t small[3] = {WriteSmallChain(mem, 41), WriteSmallChain(mem, 42), WriteSmallChain(mem, 43)};
  const uint32_t failing = WriteFailingChain(mem, large[0]);
  // Normal sends on the GIF channel: a PATH3 packet of a few sprites, and
  // one of many.
  auto gifPacket = [&mem](int sprites) {
    const uint32_t at = mem.Here();
    const auto t = GifTag(static_cast<uint32_t>(1 + 2 * sprites), true, 0, 1, 0xE);
    mem.Qw64(t.lo, t.hi);
    mem.Qw64(Prim(6), platform::gs::PRIM);
    for (int s = 0; s < sprites; ++s) {
      mem.Qw64(Xyz(Sx(s % 600), Sy(s % 200), 0xFFFFFF), platform::gs::XYZ2);
      mem.Qw64(Xyz(Sx(s % 600 + 8), Sy(s % 200 + 8), 0xFFFFFF), platform::gs::XYZ2);
    }
    return std::pair<uint32_t, uint32_t>{at, static_cast<uint32_t>(2 + 2 * sprites)};
  };
  const auto smallGif = gifPacket(2), largeGif = gifPacket(400);
  constexpr uint32_t kMin = 600;  // between the small sends and the frames

  struct Step {
    const char* what;
    int kind;  // 0 a chain on VIF1, 1 a normal send on the GIF channel
    uint32_t addr, qwc;
    bool piped;  // through the pipe, when it takes only the large ones
    bool ok;
  };
  // A chain goes through the pipe when each of the last two chains on its
  // channel was large.
  const Step steps[] = {
      {"a small chain first", 0, small[0], 0, false, true},
      {"a large chain after a small", 0, large[0], 0, false, true},
      {"a second large chain", 0, large[1], 0, false, true},
      {"a large chain after two", 0, large[2], 0, true, true},
      {"a small chain after two large", 0, small[1], 0, true, true},
      {"a small chain after a small", 0, small[2], 0, false, true},
      {"a small normal send", 1, smallGif.first, smallGif.second, false, true},
      {"a large normal send", 1, largeGif.first, largeGif.second, true, true},
      {"a lone large chain", 0, large[0], 0, false, true},
      {"a small chain after a lone large", 0, small[0], 0, false, true},
      {"a large chain", 0, large[1], 0, false, true},
      {"a large chain after a small", 0, large[2], 0, false, true},
      {"a failing chain after two large", 0, failing, 0, true, false},
      {"a failing chain after a failing one", 0, failing, 0, true, false},
      {"a small chain after two failing", 0, small[1], 0, true, true},
      {"a failing chain after a small", 0, failing, 0, false, false},
      {"a large chain after a failing one", 0, large[0], 0, false, true},
      {"a large chain after a failing one and a large", 0, large[1], 0, true, true},
      {"a small chain last", 0, small[2], 0, true, true},
  };
  struct Sent {
    DmaResult result;
    std::vector<std::string> log;
  };
  auto run = [&](Rig& rig, std::vector<Sent>* sent) {
    for (const Step& s : steps) {
      rig.dma.Settle();
      g_log.clear();
      const uint64_t before = rig.dma.PipedSends();
      const DmaResult r = s.kind == 0 ? rig.dma.SendChain(Dma::kVif1, s.addr) : rig.dma.Send(Dma::kGif, s.addr, s.qwc);
      sent->push_back({r, g_log});
      ASSERT_EQ(r.ok(), s.ok) << s.what << ": " << r.message;
      if (rig.dma.PortPipeOn()) {
        EXPECT_EQ(rig.dma.PipedSends() - before, s.piped ? 1u : 0u) << s.what;
      }
    }
  };
  Rig reference(1, false);
  std::vector<Sent> want;
  run(reference, &want);
  for (int threads : {1, 2, 8}) {
    const std::string where = std::to_string(threads) + " threads";
    Rig rig(threads, true);
    rig.dma.SetPipeMinQwords(kMin);
    std::vector<Sent> got;
    run(rig, &got);
    rig.dma.Settle();
    ASSERT_EQ(got.size(), want.size()) << where;
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].result.status, want[i].result.status) << where << ", " << steps[i].what;
      EXPECT_EQ(got[i].result.where, want[i].result.where) << where << ", " << steps[i].what;
      EXPECT_STREQ(got[i].result.message, want[i].result.message) << where << ", " << steps[i].what;
      EXPECT_EQ(got[i].log, want[i].log) << where << ", " << steps[i].what;
    }
    ExpectSameChip(reference.gs, rig.gs, where);
  }
  // Small sends alone: the pipe's thread and ring are never made.
  Rig smallOnly(8, true);
  smallOnly.dma.SetPipeMinQwords(kMin);
  for (int round = 0; round < 3; ++round) {
    for (uint32_t c : small) ASSERT_TRUE(smallOnly.dma.SendChain(Dma::kVif1, c).ok());
    ASSERT_TRUE(smallOnly.dma.Send(Dma::kGif, smallGif.first, smallGif.second).ok());
  }
  EXPECT_EQ(smallOnly.dma.pipe(), nullptr);
  EXPECT_EQ(smallOnly.dma.PipedSends(), 0u);
}

// A chain on the GIF channel: one CNT tag whose data is a PATH3 packet of
// A+D writes, then END.
uint32_t WriteGifChain(Mem& mem, const std::vector<std::pair<uint8_t, u64>>& writes) {
  const uint32_t start = mem.Here();
  const std::vector<ChainWriter::Qw> q = AdPacket(writes);
  mem.Tag(gsfront_test::CNT, static_cast<uint32_t>(q.size()));
  for (const ChainWriter::Qw& w : q) mem.Qw64(w.lo, w.hi);
  mem.Tag(gsfront_test::END, 0);
  return start;
}

// Everything the chip holds that anyone reads: memory, registers, faults,
// the picture shown.
struct ChipState {
  std::vector<uint8_t> memory;
  std::vector<u64> registers;
  uint64_t faults = 0;
  std::string lastFault;
  platform::gs::Picture picture;
  explicit ChipState(const Gs& gs)
      : memory(gs.LocalMemory(), gs.LocalMemory() + Gs::kLocalMemoryBytes),
        faults(gs.FaultCount()),
        lastFault(gs.LastFault()),
        picture(gs.Display()) {
    for (int r = 0; r < 256; ++r) registers.push_back(gs.ReadRegister(static_cast<uint8_t>(r)));
  }
};

u64 Fnv(const void* data, std::size_t bytes) {
  u64 h = 1469598103934665603ull;
  for (std::size_t i = 0; i < bytes; ++i) h = (h ^ static_cast<const uint8_t*>(data)[i]) * 1099511628211ull;
  return h;
}

// The program's own calls around its sends (TheDma, TheGs and the calls
// over them: a drawing environment with its clear, a display environment,
// privileged writes and reads, the depth block's read-back, a movie's
// picture, the display's present), in the orders the game makes them,
// with frames' chains going through the pipe and returning before the
// chip's side ends: on 2 and 8 threads every result, log line, value read
// and picture, and the chip at the end, are those of one thread (no pipe).
TEST_F(DmaPortPipe, TheProgramsCallsBetweenPipedSendsSeeTheChipAsWithoutThePipe) {
  using namespace platform::gs;
  Mem mem;
  const uint32_t large[3] = {WriteFrameSubroutine(mem, 51), WriteFrameSubroutine(mem, 52),
                             WriteFrameSubroutine(mem, 53)};
  // The small sends go on the GIF channel, so that the frames' chains
  // alone decide by their size whether a VIF1 chain takes the pipe.
  const uint32_t small = WriteGifChain(mem, {{PRIM, Prim(6)},
                                             {RGBAQ, Rgbaq(250, 250, 0, 128)},
                                             {XYZ2, Xyz(Sx(100), Sy(150), 0xFFFFFF)},
                                             {XYZ2, Xyz(Sx(200), Sy(200), 0xFFFFFF)}});
  // The chip's side raises the CSR event the game then reads.
  const uint32_t finish = WriteGifChain(mem, {{FINISH, 0}});
  // The high-resolution flip's clear.
  const uint32_t gifClear = WriteGifChain(mem, {{PRIM, Prim(6)},
                                                {RGBAQ, Rgbaq(10, 200, 30, 128)},
                                                {XYZ2, Xyz(Sx(300), Sy(20), 0xFFFFFF)},
                                                {XYZ2, Xyz(Sx(340), Sy(60), 0xFFFFFF)}});
  const uint32_t failing = WriteFailingChain(mem, large[1]);
  const uint32_t readTo = mem.At(Mem::kSize - 64 * 1024);
  DisplayEnv disp;
  disp.pmode = 0x02;
  disp.smode2 = 1;
  disp.dispfb = DispFb(0, 10, 0);
  disp.display = Display(636, 50, 3, 0, 2559, 223);
  DrawEnv draw;
  draw.frame1 = Frame(0, 10, 0);
  draw.zbuf1 = Zbuf(160, 0, 0);
  draw.xyoffset1 = XyOffset(kOfx * 16, kOfy * 16);
  draw.scissor1 = Scissor(0, 639, 0, 223);
  draw.test1 = gstest::Test(0, 0, 0, 0, 0, 0, 1, 2);
  // Over part of what the frame before drew: the order shows.
  ClearRecord clear;
  clear.testa = gstest::Test(0, 0, 0, 0, 0, 0, 1, 1);
  clear.prim = Prim(6);
  clear.xyz2a = Xyz(Sx(0), Sy(100), 0);
  clear.xyz2b = Xyz(Sx(640), Sy(224), 0);
  clear.testb = draw.test1;
  const std::vector<uint8_t> moviePicture = [] {
    std::vector<uint8_t> rgba(32 * 24 * 4);
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i * 7);
    return rgba;
  }();

  // Each step's name and what it saw.
  using Seen = std::vector<std::pair<std::string, std::string>>;
  auto script = [&](Seen* seen) {
    Dma& dma = TheDma();
    auto note = [seen](const std::string& what, const std::string& value) { seen->push_back({what, value}); };
    auto chain = [&](const char* what, int channel, uint32_t at) {
      g_log.clear();
      const bool ok = SendDmaChain(channel, at);
      std::string lines;
      for (const std::string& l : g_log) lines += l + "\n";
      note(what, std::to_string(ok) + " " + dma.LastResult().message + " " + lines);
    };
    auto present = [&](const char* what) {
      const Picture p = SettledGs().Display();
      note(what, std::to_string(p.width) + "x" + std::to_string(p.height) + " " +
                     std::to_string(Fnv(p.rgba.data(), p.rgba.size())));
    };
    auto readCsr = [&](const char* what) { note(what, std::to_string(ReadPrivileged(CSR))); };
    ResetGraph(0, 1, 2, 1);
    // Two frames first, so that the chains after go through the pipe.
    chain("the first frame", Dma::kVif1, large[0]);
    chain("the second frame", Dma::kVif1, large[1]);
    for (int frame = 0; frame < 4; ++frame) {
      const std::string f = "frame " + std::to_string(frame) + ": ";
      // The flip: the display's environment, the drawing one with its clear.
      disp.dispfb = DispFb(0, 10, 0, 0, static_cast<u64>(frame) * 8);
      PutDisplayEnv(disp);
      clear.rgbaq = Rgbaq(40 * frame, 255 - 40 * frame, 90, 128);
      PutDrawEnv(draw, &clear);
      chain((f + "its chain").c_str(), Dma::kVif1, large[frame % 3]);
      switch (frame) {
        case 0:
          // The next flip's writes and a clear on the GIF channel, while the
          // chain's chip's side is still running; then a FINISH read back.
          PutDrawEnv(draw, &clear);
          WritePrivileged(BGCOLOR, 0x102030);
          chain("a clear on the GIF channel", Dma::kGif, gifClear);
          chain("a FINISH", Dma::kGif, finish);
          readCsr("CSR after the FINISH");
          WritePrivileged(CSR, 2);
          readCsr("CSR once cleared");
          break;
        case 1: {
          // The depth block's read-back, of a block the chain just drew.
          StoreImage si;
          SetDefStoreImage(&si, 160 * 32, 10, PSMZ32, 64, 32, 16, 16);
          std::memset(mem.Ptr(readTo), 0, si.qwc * 16);
          const uint32_t got = ExecStoreImage(si, readTo);
          dma.SetTagTransfer(Dma::kVif1, true);
          note("the depth block", std::to_string(got) + " " + std::to_string(Fnv(mem.Ptr(readTo), si.qwc * 16)));
          SetDefStoreImage(&si, 0, 10, PSMCT32, 300, 120, 16, 16);
          ExecStoreImage(si, readTo);
          dma.SetTagTransfer(Dma::kVif1, true);
          note("a block of the frame", std::to_string(Fnv(mem.Ptr(readTo), si.qwc * 16)));
          chain("a small chain after the read-back", Dma::kGif, small);
          break;
        }
        case 2:
          chain("a failing chain", Dma::kVif1, failing);
          chain("a small chain after it", Dma::kGif, small);
          present("the picture after the failing chain");
          break;
        case 3:
          // A movie's picture straight into the shown buffer.
          note("a movie's picture", std::to_string(PutPictureOnDisplay(moviePicture.data(), 32, 24)));
          chain("a small chain after the movie", Dma::kGif, small);
          break;
      }
      present((f + "presented").c_str());
    }
  };

  Dma& dma = TheDma();
  dma.SetPortPipe(true);
  dma.SetPipeMinQwords(600);  // between the small chains and the frames
  SettledGs().SetThreads(1);
  Seen want;
  script(&want);
  const ChipState reference(SettledGs());
  for (int threads : {2, 8}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    SettledGs().SetThreads(threads);
    const uint64_t piped = dma.PipedSends();
    Seen got;
    script(&got);
    EXPECT_GE(dma.PipedSends() - piped, 8u) << "the frames and the sends behind them went through the pipe";
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].first, want[i].first);
      EXPECT_EQ(got[i].second, want[i].second) << want[i].first;
    }
    const ChipState state(SettledGs());
    EXPECT_TRUE(state.memory == reference.memory);
    EXPECT_TRUE(state.registers == reference.registers);
    EXPECT_EQ(state.faults, reference.faults);
    EXPECT_EQ(state.lastFault, reference.lastFault);
    EXPECT_EQ(state.picture.width, reference.picture.width);
    EXPECT_TRUE(state.picture.rgba == reference.picture.rgba);
  }
  // The program's chip and DMA as the other tests find them.
  dma.Settle();
  dma.SetPortPipe(false);
  dma.SetPipeMinQwords(Dma::kDefaultPipeMinQwords);
  SettledGs().SetThreads(1);
  TheGs().Reset();
  dma.Reset();
  dma.SetTagTransfer(Dma::kVif1, true);
}

// Sends that return before the chip's side ends, in several orders with
// what comes between them: each letter a step (L a frame's chain, S a small
// chain, G a small send on the GIF channel, F a chain that fails after a
// frame, R register writes through the DMA, P privileged writes through it,
// C the CSR read once settled, B a read-back of what the frame drew, D the
// picture once settled). On 1, 2 and 8 threads, each piped, every value
// read and result is that of a chip written directly, and so is the chip.
TEST_F(DmaPortPipe, SendsReturningBeforeTheChipLeaveTheSameChipInEveryOrder) {
  using namespace platform::gs;
  static const char* const kOrders[] = {"LSD", "LGRPD", "LRPLSC", "LBSD", "LFSGD", "LLPRGBC", "LGFBLD"};
  Mem mem;
  const uint32_t large[2] = {WriteFrameSubroutine(mem, 71), WriteFrameSubroutine(mem, 72)};
  const uint32_t small = WriteSmallChain(mem, 81);
  const uint32_t failing = WriteFailingChain(mem, large[0]);
  // A FINISH behind a few sprites, as a normal send on the GIF channel.
  const uint32_t gifSend = mem.Here();
  {
    const auto t = GifTag(4, true, 0, 1, 0xE);
    mem.Qw64(t.lo, t.hi);
    mem.Qw64(Prim(6), PRIM);
    mem.Qw64(Xyz(Sx(20), Sy(20), 0xFFFFFF), XYZ2);
    mem.Qw64(Xyz(Sx(400), Sy(30), 0xFFFFFF), XYZ2);
    mem.Qw64(0, FINISH);
  }
  const uint32_t readSetUp = mem.Here();
  {
    ChainWriter w(mem);
    w.Packet(AdPacket({{BITBLTBUF, BitBltBuf(0, 10, 0, 0, 0, 0)},
                       {TRXPOS, TrxPos(200, 60, 0, 0)},
                       {TRXREG, TrxReg(32, 16)},
                       {TRXDIR, 1}}));
    w.End();
  }
  const uint32_t readTo = mem.At(Mem::kSize - 32 * 16 * 4 * 2);

  auto run = [&](Rig& rig, const char* order, std::vector<std::string>* seen) {
    Dma& dma = rig.dma;
    auto chain = [&](uint32_t at) {
      g_log.clear();
      const DmaResult r = dma.SendChain(Dma::kVif1, at);
      seen->push_back(std::to_string(r.ok()) + " " + r.message + (g_log.empty() ? "" : " " + g_log.back()));
    };
    // Two frames first, so that the frames after take the pipe by size.
    chain(large[0]);
    chain(large[1]);
    int n = 0;
    for (const char* c = order; *c != 0; ++c, ++n) {
      switch (*c) {
        case 'L': chain(large[n % 2]); break;
        case 'S': chain(small); break;
        case 'F': chain(failing); break;
        case 'G': seen->push_back(std::to_string(dma.Send(Dma::kGif, gifSend, 5).ok())); break;
        case 'R':
          dma.WriteRegister(PRIM, Prim(6));
          dma.WriteRegister(RGBAQ, Rgbaq(n * 30, 90, 200, 128));
          dma.WriteRegister(XYZ2, Xyz(Sx(50 + n * 10), Sy(40), 0xFFFFFF));
          dma.WriteRegister(XYZ2, Xyz(Sx(500), Sy(180), 0xFFFFFF));
          break;
        case 'P':
          dma.WritePrivileged(DISPFB1, DispFb(0, 10, 0, 0, static_cast<u64>(n) * 4));
          dma.WritePrivileged(CSR, 2);
          break;
        case 'C':
          dma.Settle();
          seen->push_back(std::to_string(rig.gs.ReadPrivileged(CSR)));
          break;
        case 'B': {
          chain(readSetUp);
          std::memset(mem.Ptr(readTo), 0, 32 * 16 * 4);
          uint32_t got = 0;
          dma.ReceiveImage(readTo, 32 * 16 * 4 / 16, &got);
          seen->push_back(std::to_string(got) + " " + std::to_string(Fnv(mem.Ptr(readTo), 32 * 16 * 4)));
          break;
        }
        case 'D': {
          dma.Settle();
          const platform::gs::Picture p = rig.gs.Display();
          seen->push_back(std::to_string(Fnv(p.rgba.data(), p.rgba.size())));
          break;
        }
      }
    }
    dma.Settle();
  };
  for (const char* order : kOrders) {
    SCOPED_TRACE(order);
    Rig reference(1, false);
    std::vector<std::string> want;
    run(reference, order, &want);
    for (int threads : {1, 2, 8}) {
      SCOPED_TRACE(std::to_string(threads) + " threads");
      Rig rig(threads, true);
      rig.dma.SetPipeMinQwords(600);
      std::vector<std::string> got;
      run(rig, order, &got);
      EXPECT_EQ(got, want);
      ExpectSameChip(reference.gs, rig.gs, order);
    }
  }
}

// A read-back between the sends of a frame (local to host through the VIF1
// channel, set up by the chain before it): the same words arrive with the
// pipe on and off, and the sends after it draw the same.
TEST_F(DmaPortPipe, AReadBackBetweenSendsGetsTheSameWords) {
  Mem mem;
  const uint32_t first = WriteFrameChain(mem, 21);
  const uint32_t readSetUp = mem.Here();
  {
    ChainWriter w(mem);
    w.Packet(AdPacket({{platform::gs::BITBLTBUF, BitBltBuf(0, 10, 0, 0, 0, 0)},
                       {platform::gs::TRXPOS, TrxPos(100, 50, 0, 0)},
                       {platform::gs::TRXREG, TrxReg(64, 32)},
                       {platform::gs::TRXDIR, 1}}));
    w.End();
  }
  const uint32_t second = WriteFrameChain(mem, 22);
  const uint32_t readTo = mem.At(Mem::kSize - 64 * 32 * 4 * 2);
  std::vector<uint32_t> words[2];
  uint32_t received[2] = {0, 0};
  std::unique_ptr<Rig> rigs[2];
  for (int pipe = 0; pipe < 2; ++pipe) {
    rigs[pipe] = std::make_unique<Rig>(8, pipe == 1);
    Dma& dma = rigs[pipe]->dma;
    ASSERT_TRUE(dma.SendChain(Dma::kVif1, first).ok());
    ASSERT_TRUE(dma.SendChain(Dma::kVif1, readSetUp).ok());
    std::memset(mem.Ptr(readTo), 0, 64 * 32 * 4);
    ASSERT_TRUE(dma.ReceiveImage(readTo, 64 * 32 * 4 / 16, &received[pipe]).ok());
    words[pipe].resize(64 * 32);
    std::memcpy(words[pipe].data(), mem.Ptr(readTo), 64 * 32 * 4);
    ASSERT_TRUE(dma.SendChain(Dma::kVif1, second).ok());
    dma.Settle();
  }
  EXPECT_EQ(received[0], 64u * 32 * 4 / 16);
  EXPECT_EQ(received[0], received[1]);
  EXPECT_TRUE(words[0] == words[1]);
  EXPECT_NE(words[0], std::vector<uint32_t>(64 * 32, 0)) << "the frame drew where it is read";
  ExpectSameChip(rigs[0]->gs, rigs[1]->gs, "after the read-back");
}

}  // namespace
}  // namespace portpipe_test
