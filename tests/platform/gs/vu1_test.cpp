/*
 * Feeds hand-built VIF code streams and DMA chains to the VU1 front end and checks what comes out.
 * The fixture wires a Dma to a RecordingPort, so GS register writes can be compared one by one.
 * Micro programs here are C++ functions in a process-wide registry: MPG loads only a header
 * carrying a program's id, and a start command runs the function registered under it. Tests
 * therefore register, upload, then start, and unregister what they added.
 */
#include "platform/gs/vu1.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/gs/dma.h"
#include "platform/gs/gsfront_testutil.h"

namespace {

using namespace gsfront_test;
using platform::gs::Dma;
using platform::gs::DmaResult;
using platform::gs::DmaStatus;
using platform::gs::MicroProgramHeader;
using platform::gs::Vif1;
using platform::gs::Vu1;
namespace gs = platform::gs;

// The sink receives only the line and no context pointer, so captured lines go to a global that
// SetUp clears for each fixture test.
std::vector<std::string> g_log;
void CaptureLog(const char* line) { g_log.emplace_back(line); }

constexpr uint32_t kSpriteProgram = 0x7E570001;
constexpr uint32_t kTopProgram = 0x7E570002;
constexpr uint32_t kRunawayProgram = 0x7E570003;

// Reads a vertex count at TOP and that many vertices after it (x, y, z,
// packed RGBA), builds a PACKED GIF packet at 0x300 and kicks it.
uint32_t SpriteProgram(Vu1& vu, uint32_t) {
  uint32_t top = vu.Top();
  uint32_t n = vu.ReadU32(top, 0);
  uint32_t out = 0x300;
  // Descriptor list 0x51 is read from the low nibble: 1 (RGBAQ), then 5 (XYZ2). The loop below
  // must therefore write colour before position, and vertex v takes quadwords 0x301 + 2v and 0x302
  // + 2v.
  GifTagWords t = GifTag(n, true, gs::Gif::kPacked, 2, 0x51, true, 6);
  uint32_t* tag = vu.Qword(out);
  tag[0] = static_cast<uint32_t>(t.lo);
  tag[1] = static_cast<uint32_t>(t.lo >> 32);
  tag[2] = static_cast<uint32_t>(t.hi);
  tag[3] = static_cast<uint32_t>(t.hi >> 32);
  for (uint32_t v = 0; v < n; ++v) {
    const uint32_t* in = vu.Qword(top + 1 + v);
    uint32_t rgba = in[3];
    uint32_t* colour = vu.Qword(out + 1 + 2 * v);
    // PACKED colour takes one component per word, so 0x80402010 spreads to 0x10, 0x20, 0x40, 0x80.
    for (int c = 0; c < 4; ++c) colour[c] = (rgba >> (8 * c)) & 0xFF;
    uint32_t* xyz = vu.Qword(out + 2 + 2 * v);
    xyz[0] = in[0];
    xyz[1] = in[1];
    xyz[2] = in[2];
    // This word holds the ADC bit of a PACKED XYZ2; if it were set, the vertex would go out as
    // XYZ3 and draw nothing.
    xyz[3] = 0;
  }
  // Leaves ITOP in an integer register, where the test can read it after the run.
  vu.vi[1] = static_cast<uint16_t>(vu.Itop());
  vu.Kick(out);
  return 0;
}

class Vu1Test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gs::RegisterMicroProgram(kSpriteProgram, SpriteProgram);
    gs::RegisterMicroProgram(kRunawayProgram, [](Vu1& vu, uint32_t) {
      // A tag with NLOOP 0 has no data after it, so the next quadword is read as another tag. With
      // EOP clear in every quadword of data memory, the packet has no end to reach.
      GifTagWords open = GifTag(0, false, gs::Gif::kPacked, 1, 0xE);
      for (uint32_t q = 0; q < Vu1::kDataQwords; ++q) {
        vu.WriteU32(q, 0, static_cast<uint32_t>(open.lo));
        vu.WriteU32(q, 1, static_cast<uint32_t>(open.lo >> 32));
        vu.WriteU32(q, 2, static_cast<uint32_t>(open.hi));
        vu.WriteU32(q, 3, 0);
      }
      vu.Kick(0);
      return 0u;
    });
  }
  static void TearDownTestSuite() {
    gs::UnregisterMicroProgram(kSpriteProgram);
    gs::UnregisterMicroProgram(kRunawayProgram);
  }
  void SetUp() override {
    g_log.clear();
    // A missing program is reported once, so earlier reports are forgotten here to keep the log
    // counts independent of test order.
    gs::ForgetMissingProgramReports();
    m_oldSink = gs::SetFrontEndLogSink(CaptureLog);
  }
  void TearDown() override { gs::SetFrontEndLogSink(m_oldSink); }

  // The program packet as the engine builds it: CNT with FLUSHE and MPG in
  // the tag, the header quadword, RET.
  uint32_t ProgramPacket(uint32_t id, uint32_t microAddr = 0) {
    // MPG counts 64-bit instructions: 2 fill the one quadword that follows, the header and a zero.
    // RET then returns to the tag after the CALL.
    uint32_t a = mem.Tag(CNT, 1, 0, Vif(Vif1::kFlushe), Vif(Vif1::kMpg, 2, microAddr));
    mem.W64(MicroProgramHeader(id));
    mem.W64(0);
    mem.Tag(RET, 0);
    return a;
  }
  DmaResult FeedWords(const std::vector<uint32_t>& w) {
    return dma.vif1().Feed(reinterpret_cast<const std::byte*>(w.data()), w.size(), 0);
  }
  void Upload(uint32_t id, uint32_t microAddr) {
    uint64_t h = MicroProgramHeader(id);
    ASSERT_TRUE(FeedWords({Vif(Vif1::kMpg, 1, microAddr), static_cast<uint32_t>(h),
                           static_cast<uint32_t>(h >> 32)}).ok());
  }

  RecordingPort port;
  // Built from port, so port must stay declared before it.
  Dma dma{port};
  Mem mem;
  gs::FrontEndLogSink m_oldSink = nullptr;
};

TEST_F(Vu1Test, ProgramReadsVuMemoryAndKicksItsPacket) {
  uint32_t prog = mem.At(0x800);
  ProgramPacket(kSpriteProgram);
  // The program packet already sits at 0x800; the main chain is written from 0 and reaches it by
  // CALL.
  uint32_t start = mem.At(0);
  mem.Tag(CALL, 0, prog);
  // Two vertices unpacked double-buffered (FLG) at TOPS, then MSCAL 0.
  mem.Tag(CNT, 4, 0, Vif(Vif1::kStcycl, 0, 0x0404), Vif(Vif1::kBase, 0, 0x40));
  mem.Qw(Vif(Vif1::kOffset, 0, 0x20), Vif(Vif1::kItop, 0, 2), Vif(Vif1::kNop),
         Vif(0x6C, 3, Vif1::kFlg));
  mem.Qw(2, 0, 0, 0);
  mem.Qw(0x8000, 0x8100, 0x1234, 0x80402010);
  mem.Qw(0x8200, 0x8300, 0x5678, 0xFF000001);
  mem.Tag(END, 0, 0, Vif(Vif1::kMscal, 0, 0), Vif(Vif1::kNop));

  DmaResult r = dma.SendChain(Dma::kVif1, start);
  ASSERT_TRUE(r.ok()) << r.message;
  // One PRIM from the tag, then RGBAQ and XYZ2 for each of two vertices: 1 + 2 x 2 = 5.
  ASSERT_EQ(port.regs.size(), 5u);
  EXPECT_EQ(port.regs[0], (RegWrite{gs::PRIM, 6}));
  EXPECT_EQ(port.regs[1], (RegWrite{gs::RGBAQ, 0x3F800000ull << 32 | 0x80402010}));
  EXPECT_EQ(port.regs[2], (RegWrite{gs::XYZ2, uint64_t{0x1234} << 32 | 0x81008000}));
  EXPECT_EQ(port.regs[3], (RegWrite{gs::RGBAQ, 0x3F800000ull << 32 | 0xFF000001}));
  EXPECT_EQ(port.regs[4], (RegWrite{gs::XYZ2, uint64_t{0x5678} << 32 | 0x83008200}));
  EXPECT_EQ(dma.vu1().vi[1], 2);
  EXPECT_EQ(dma.vu1().ReadU32(0x40, 0), 2u);  // unpacked at BASE
  EXPECT_TRUE(g_log.empty());
}

TEST_F(Vu1Test, DoubleBufferSwapsAtEveryProgramStart) {
  std::vector<uint32_t> tops;
  std::vector<uint32_t> entries;
  gs::RegisterMicroProgram(kTopProgram, [&](Vu1& vu, uint32_t entry) {
    tops.push_back(vu.Top());
    entries.push_back(entry);
    // The return value is where MSCNT resumes, counted from the program's load address. MSCAL 0x41
    // enters at 1 and returns 4, which the next MSCNT passes in.
    return entry + 3;
  });
  Upload(kTopProgram, 0x40);
  const uint32_t unpackFlg = Vif(0x6C, 1, Vif1::kFlg | 1);
  // Each start hands TOPS to the program as TOP, then flips TOPS between 0x100 and 0x180. Writing
  // OFFSET again resets TOPS to BASE, so the last MSCNT sees 0x100 a second time instead of 0x180.
  ASSERT_TRUE(FeedWords({Vif(Vif1::kBase, 0, 0x100), Vif(Vif1::kOffset, 0, 0x80),
                         unpackFlg, 1, 1, 1, 1, Vif(Vif1::kMscal, 0, 0x41),
                         unpackFlg, 2, 2, 2, 2, Vif(Vif1::kMscnt),
                         unpackFlg, 3, 3, 3, 3, Vif(Vif1::kMscalf, 0, 0x40),
                         Vif(Vif1::kOffset, 0, 0x80), Vif(Vif1::kMscnt)})
                  .ok());
  EXPECT_EQ(tops, (std::vector<uint32_t>{0x100, 0x180, 0x100, 0x100}));
  EXPECT_EQ(entries, (std::vector<uint32_t>{1, 4, 0, 3}));
  EXPECT_EQ(dma.vu1().ReadU32(0x181, 0), 2u);
  EXPECT_EQ(dma.vu1().ReadU32(0x101, 1), 3u);  // overwrote the first buffer
  EXPECT_EQ(dma.vif1().regs().tops, 0x180u);
  EXPECT_TRUE(dma.vif1().regs().dbf);
  gs::UnregisterMicroProgram(kTopProgram);
}

// A program whose captured state is larger than std::function keeps in
// place replaces itself while it runs: the running one must still read its
// own state to the end (the sanitized build catches a read of a freed
// capture), and the next start runs the replacement.
TEST_F(Vu1Test, AProgramThatReplacesItselfFinishesItsRun) {
  constexpr uint32_t kSelfReplacing = 0x7E570004;
  std::array<uint32_t, 16> marks{};
  for (uint32_t i = 0; i < marks.size(); ++i) marks[i] = 0xA0 + i;
  gs::RegisterMicroProgram(kSelfReplacing, [marks](Vu1& vu, uint32_t) {
    gs::RegisterMicroProgram(kSelfReplacing, [](Vu1& next, uint32_t) {
      next.WriteU32(0x20, 0, 0xB0);
      return 0u;
    });
    for (uint32_t i = 0; i < marks.size(); ++i) vu.WriteU32(0x10 + i, 0, marks[i]);
    return 0u;
  });
  Upload(kSelfReplacing, 0x40);
  ASSERT_TRUE(FeedWords({Vif(Vif1::kMscal, 0, 0x40)}).ok());
  for (uint32_t i = 0; i < marks.size(); ++i) EXPECT_EQ(dma.vu1().ReadU32(0x10 + i, 0), 0xA0 + i) << i;
  // The marks end at 0x1F, so only the replacement writes 0x20; a zero here shows that registering
  // it did not run it.
  EXPECT_EQ(dma.vu1().ReadU32(0x20, 0), 0u);
  ASSERT_TRUE(FeedWords({Vif(Vif1::kMscal, 0, 0x40)}).ok());
  EXPECT_EQ(dma.vu1().ReadU32(0x20, 0), 0xB0u);
  gs::UnregisterMicroProgram(kSelfReplacing);
}

TEST_F(Vu1Test, MissingProgramsLogOnceAndRunNothing) {
  constexpr uint32_t kUnknown = 0x7E57DEAD;
  Upload(kUnknown, 0x100);
  for (int i = 0; i < 3; ++i) {
    // Starting an unknown program is not an error for the stream: the feed still succeeds.
    ASSERT_TRUE(FeedWords({Vif(Vif1::kMscal, 0, 0x100)}).ok());
  }
  ASSERT_EQ(g_log.size(), 1u);
  EXPECT_NE(g_log[0].find("7e57dead"), std::string::npos) << g_log[0];
  // No header at or below the start address (micro memory is clear).
  g_log.clear();
  // 0x0FF lies one below the header at 0x100, and the search for a header goes only downward from
  // the start address.
  ASSERT_TRUE(FeedWords({Vif(Vif1::kMscal, 0, 0x0FF), Vif(Vif1::kMscal, 0, 0x0FF)}).ok());
  EXPECT_EQ(g_log.size(), 1u);
  EXPECT_TRUE(port.regs.empty());
}

TEST_F(Vu1Test, AKickThatNeverEndsStopsTheChain) {
  uint32_t prog = mem.At(0x800);
  ProgramPacket(kRunawayProgram, 0x10);
  uint32_t start = mem.At(0);
  mem.Tag(CALL, 0, prog);
  mem.Tag(CNT, 0, 0, Vif(Vif1::kMscal, 0, 0x10), Vif(Vif1::kMark, 0, 1));
  mem.Tag(END, 0);
  DmaResult r = dma.SendChain(Dma::kVif1, start);
  // The kick fails inside the micro program, yet the error surfaces as the status of the whole
  // chain.
  EXPECT_EQ(r.status, DmaStatus::kBadGifPacket);
  EXPECT_EQ(dma.vif1().regs().mark, 0);  // nothing after the MSCAL ran
  EXPECT_EQ(g_log.size(), 1u);
}

TEST(Vu1, ResetAndRegisterAccess) {
  RecordingPort port;
  gs::Gif gif(port);
  Vu1 vu(gif);
  // VF0 is the constant register (0, 0, 0, 1).
  EXPECT_EQ(vu.vf[0][3], 1.0f);
  vu.WriteF(0x3FF, 2, 2.5f);
  EXPECT_EQ(vu.ReadF(0x7FF, 2), 2.5f);  // addresses wrap at 1024 quadwords
  vu.LoadVf(3, 0x3FF);
  EXPECT_EQ(vu.vf[3][2], 2.5f);
  vu.vf[4] = {1.0f, 2.0f, 3.0f, 4.0f};
  vu.StoreVf(4, 5);
  EXPECT_EQ(vu.ReadF(5, 3), 4.0f);
  EXPECT_TRUE(gs::RegisterMicroProgram(0x7E570009, [](Vu1&, uint32_t) { return 0u; }));
  // False means the id was already taken, not that the call was refused: the self-replacing
  // program above registers over its own id, and its next start runs the new function.
  EXPECT_FALSE(gs::RegisterMicroProgram(0x7E570009, [](Vu1&, uint32_t) { return 1u; }));
  EXPECT_TRUE(gs::IsMicroProgramRegistered(0x7E570009));
  gs::UnregisterMicroProgram(0x7E570009);
  EXPECT_FALSE(gs::IsMicroProgramRegistered(0x7E570009));
}

}  // namespace
