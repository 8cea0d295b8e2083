// The GIF's vertex layouts ([A+D] [ST] [NOP] RGBAQ and a position register)
// go to the chip as one call a vertex: the writes, and the chip after them,
// must be those of the registers written one by one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "platform/gs/gif.h"
#include "platform/gs/gs_test_util.h"
#include "platform/gs/gsfront_testutil.h"

namespace {

using namespace gsfront_test;
using platform::gs::Gif;
namespace gs = platform::gs;

struct VertexLayout {
  const char* name;
  uint32_t nreg;
  uint64_t regs;  // the position descriptor last, as 4 (XYZF2)
  bool vertexCall;
};

const VertexLayout kVertexLayouts[] = {
    {"RGBAQ, XYZF2", 2, 0x41, true},
    {"ST, RGBAQ, XYZF2", 3, 0x412, true},
    {"NOP, RGBAQ, XYZF2", 3, 0x41F, true},
    {"ST, NOP, RGBAQ, XYZF2", 4, 0x41F2, true},
    {"A+D, ST, NOP, RGBAQ, XYZF2", 5, 0x41F2E, true},
    // Near misses: the registers one by one.
    {"ST, RGBAQ, NOP, XYZF2", 4, 0x4F12, false},
    {"RGBAQ, ST, XYZF2", 3, 0x421, false},
    {"ST, UV, XYZF2", 3, 0x432, false},
};

// Every position descriptor in the last place: XYZF2, XYZ2, XYZF3, XYZ3.
constexpr unsigned kPositionDescs[] = {0x4, 0x5, 0xC, 0xD};

uint64_t WithPositionDesc(const VertexLayout& l, unsigned pos) {
  const unsigned shift = 4 * (l.nreg - 1);
  return (l.regs & ~(uint64_t{0xF} << shift)) | uint64_t{pos} << shift;
}

// Distinct values in every field a conversion reads; every third quadword
// sets ADC; the upper word's low byte, an A+D register, is LABEL.
std::vector<uint64_t> VertexLayoutData(uint32_t quadwords) {
  std::vector<uint64_t> data;
  for (uint32_t i = 0; i < quadwords; ++i) {
    const uint64_t v = 0x0123456789ABCDEFull * (i + 1);
    data.push_back(v);
    data.push_back(((v >> 8) & ~uint64_t{0xFF}) ^ (i % 3 == 0 ? uint64_t{1} << 47 : 0) ^ gs::LABEL);
  }
  return data;
}

TEST(GifVertexLayouts, GiveTheWritesOfTheirRegistersOneByOneInOneCallAVertex) {
  constexpr uint32_t kLoops = 7;
  for (const VertexLayout& l : kVertexLayouts) {
    for (unsigned pos : kPositionDescs) {
      SCOPED_TRACE(testing::Message() << l.name << ", position descriptor " << pos);
      const uint64_t regs = WithPositionDesc(l, pos);
      const GifTagWords t = GifTag(kLoops, true, Gif::kPacked, l.nreg, regs);
      const std::vector<uint64_t> data = VertexLayoutData(kLoops * l.nreg);
      std::vector<RegWrite> oneByOne;
      for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{5},
                                std::size_t{kLoops * l.nreg}}) {
        SCOPED_TRACE(piece);
        RecordingPort port;
        Gif gif(port);
        gif.Feed(Gif::kPath3, reinterpret_cast<const std::byte*>(&t), 1);
        for (std::size_t q = 0; q < data.size() / 2; q += piece) {
          const std::size_t n = std::min(piece, data.size() / 2 - q);
          gif.Feed(Gif::kPath3, reinterpret_cast<const std::byte*>(data.data() + 2 * q), n);
        }
        EXPECT_FALSE(gif.InPacket(Gif::kPath3));
        if (piece == 1) {
          // One quadword at a time never takes a tag's whole loops.
          EXPECT_EQ(port.vertexCalls, 0);
          oneByOne = port.regs;
          ASSERT_FALSE(oneByOne.empty());
        } else {
          EXPECT_EQ(port.regs, oneByOne);
        }
        if (piece == kLoops * l.nreg) {
          EXPECT_EQ(port.vertexCalls, l.vertexCall ? int{kLoops} : 0);
        }
      }
    }
  }
}

// A 32-bit frame at page 0, 640 wide, and a depth buffer at page 0x100
// (written unless masked), depth test always passing.
void SetUpFrameAndDepth(gs::Gs& g, uint32_t zpsm, bool zmask) {
  using namespace gstest;
  g.WriteRegister(gs::FRAME_1, Frame(0, 10, gs::PSMCT32));
  g.WriteRegister(gs::ZBUF_1, Zbuf(0x100, zpsm, zmask ? 1 : 0));
  g.WriteRegister(gs::XYOFFSET_1, XyOffset(kOfx * 16, kOfy * 16));
  g.WriteRegister(gs::SCISSOR_1, Scissor(0, 639, 0, 223));
  g.WriteRegister(gs::TEST_1, gstest::Test(0, 0, 0, 0, 0, 0, 1, 1));
}

// A packet through one GIF whole and through another a quadword at a time.
void FeedWholeAndByQuadword(Gif& whole, Gif& single, const std::vector<uint64_t>& packet) {
  whole.Feed(Gif::kPath3, reinterpret_cast<const std::byte*>(packet.data()), packet.size() / 2);
  for (std::size_t q = 0; q < packet.size() / 2; ++q)
    single.Feed(Gif::kPath3, reinterpret_cast<const std::byte*>(packet.data() + 2 * q), 1);
}

// The two chips hold the same registers, faults, frame and depth buffers
// (pages 0 to 0x100 and the depth pages after).
void ExpectTheSameChip(const gs::Gs& a, const gs::Gs& b, std::initializer_list<uint8_t> regs) {
  for (uint8_t reg : regs) EXPECT_EQ(a.ReadRegister(reg), b.ReadRegister(reg)) << int{reg};
  EXPECT_EQ(a.FaultCount(), b.FaultCount());
  const std::size_t bytes = std::size_t{0x120} * 8192;
  EXPECT_EQ(std::memcmp(a.LocalMemory(), b.LocalMemory(), bytes), 0);
}

// A chip with a GIF of its own.
struct ChipAndGif {
  gs::Gs gs;
  Gif gif{gs};
};

// An 8 x 8 texture of distinct texels at 0x3000 in TEX0_1, modulating.
void SetUpTexture(gs::Gs& g) {
  using namespace gstest;
  std::vector<uint32_t> texels(64);
  for (uint32_t i = 0; i < 64; ++i) texels[i] = 0x80000000u | (i * 0x030507u);
  g.WriteRegister(gs::TEX1_1, Tex1(1, 0, 0, 0, 0, 0));
  Upload(g, 0x3000, 1, gs::PSMCT32, 0, 0, 8, 8, texels.data(), texels.size() * 4);
  g.WriteRegister(gs::TEX0_1, Tex0(0x3000, 1, gs::PSMCT32, 3, 3, 1, 0));
}

// A tag's registers: the position descriptor last.
struct TagLayout {
  const char* name;
  uint32_t nreg;
  uint64_t regs;
};

// The chip's own vertex call against its register writes: a textured
// Gouraud strip with perspective (Q from each ST), a colour-only strip
// whose RGBAQ keeps the tag's Q, and ADC vertices, through the GIF whole
// and one quadword at a time into two chips.
TEST(GifVertexLayouts, LeaveTheChipAsTheirRegistersWrittenOneByOne) {
  using namespace gstest;
  ChipAndGif whole, single;
  for (ChipAndGif* c : {&whole, &single}) {
    SetUpFrameAndDepth(c->gs, gs::PSMZ24, true);
    SetUpTexture(c->gs);
  }
  std::vector<uint64_t> packet;
  auto tag = [&](uint32_t nloop, bool eop, uint32_t nreg, uint64_t regs, uint32_t prim) {
    const GifTagWords t = GifTag(nloop, eop, Gif::kPacked, nreg, regs, true, prim);
    packet.push_back(t.lo);
    packet.push_back(t.hi);
  };
  auto qw = [&](uint64_t lo, uint64_t hi) {
    packet.push_back(lo);
    packet.push_back(hi);
  };
  auto colour = [&](uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    qw(uint64_t{g} << 32 | r, uint64_t{a} << 32 | b);
  };
  auto position = [&](double x, double y, uint32_t z, bool adc) {
    qw(Sy(y) << 32 | Sx(x), uint64_t{adc} << 47 | (uint64_t{z} << 4) | uint64_t{0x5A} << 36);
  };
  auto stq = [&](float s, float t, float q) {
    uint32_t qb;
    std::memcpy(&qb, &q, 4);
    qw(St(s, t), qb);
  };
  // Textured (TME, Gouraud, STQ), triangle strip: ST, RGBAQ, XYZF2.
  tag(6, false, 3, 0x412, 4 | 1 << 3 | 1 << 4);
  for (int v = 0; v < 6; ++v) {
    const float q = 1.0f + 0.25f * static_cast<float>(v);
    stq(0.1f * static_cast<float>(v) * q, (v % 2 == 0 ? 0.05f : 0.9f) * q, q);
    colour(40 * v, 255 - 30 * v, 100, 0x80);
    position(10 + 12 * (v / 2), 10 + 20 * (v % 2), 100 + v, v == 3);
  }
  // Colour only, Gouraud strip with fog carried: RGBAQ, XYZ2 (Q stays 1.0).
  tag(5, false, 2, 0x51, 4 | 1 << 3);
  for (int v = 0; v < 5; ++v) {
    colour(200 - 20 * v, 30 * v, 60, 0x40);
    position(60 + 15 * (v / 2), 40 + 25 * (v % 2), 300, false);
  }
  // A+D, ST, NOP, RGBAQ, XYZF3 and XYZF2: a fan whose first vertex only
  // queues, each vertex after an A+D write of TEX0_1.
  tag(4, true, 5, 0x41F2E, 5 | 1 << 3 | 1 << 4);
  for (int v = 0; v < 4; ++v) {
    qw(Tex0(0x3000, 1, gs::PSMCT32, 3, 3, 1, 0), gs::TEX0_1);
    stq(0.2f * static_cast<float>(v), 0.7f, 2.0f);
    qw(v, 0);
    colour(90, 90, 10 * v, 0x80);
    position(120 + 10 * v, 60 + 30 * (v % 2), 500, v == 0);
  }
  FeedWholeAndByQuadword(whole.gif, single.gif, packet);
  ExpectTheSameChip(whole.gs, single.gs, {gs::PRIM, gs::RGBAQ, gs::ST, gs::XYZF2, gs::XYZF3, gs::XYZ2, gs::TEX0_1});
  // Something of each strip was drawn, textured and not.
  EXPECT_NE(Pixel(whole.gs, gs::PSMCT32, 0, 10, 14, 20), 0u);
  EXPECT_NE(Pixel(whole.gs, gs::PSMCT32, 0, 10, 66, 50), 0u);
  EXPECT_NE(Pixel(whole.gs, gs::PSMCT32, 0, 10, 126, 75), 0u);
}

// A port standing before a chip: every call counted and handed on.
class PortBeforeAChip final : public gs::GsPort {
 public:
  explicit PortBeforeAChip(gs::Gs& chip) : m_chip(chip) {}
  void WriteRegister(uint8_t reg, uint64_t value) override {
    ++calls;
    m_chip.WriteRegister(reg, value);
  }
  void WriteVertex(bool hasSt, uint64_t st, uint64_t rgbaq, uint8_t xyzReg, uint64_t xyz) override {
    ++calls;
    m_chip.WriteVertex(hasSt, st, rgbaq, xyzReg, xyz);
  }
  void WriteImageData(const uint64_t* data, std::size_t count64) override {
    ++calls;
    m_chip.WriteImageData(data, count64);
  }
  std::size_t ReadImageData(uint64_t* out, std::size_t count64) override {
    ++calls;
    return m_chip.ReadImageData(out, count64);
  }
  int calls = 0;

 private:
  gs::Gs& m_chip;
};

// The GIF calls the chip straight when the chip is its port, and any other
// port through the port: a port set in place of the chip (or the chip in
// place of one) sees every write from then on, and the chip behind it ends
// as one fed directly. A vertex layout (ST, RGBAQ, XYZF2), a layout taken
// register by register (RGBAQ, UV, XYZ2) and A+D writes.
TEST(GifVertexLayouts, ReachTheChipThroughWhicheverPortIsSetLast) {
  using namespace gstest;
  std::vector<uint64_t> packet;
  auto qw = [&](uint64_t lo, uint64_t hi) {
    packet.push_back(lo);
    packet.push_back(hi);
  };
  auto tag = [&](uint32_t nloop, bool eop, uint32_t nreg, uint64_t regs, uint32_t prim) {
    const GifTagWords t = GifTag(nloop, eop, Gif::kPacked, nreg, regs, true, prim);
    qw(t.lo, t.hi);
  };
  // Gouraud strips, untextured: the ST only gives RGBAQ its Q.
  tag(5, false, 3, 0x412, 4 | 1 << 3);
  for (uint32_t v = 0; v < 5; ++v) {
    qw(St(0.25f, 0.5f), 0x3F400000u);
    qw(uint64_t{200 - 30 * v} << 32 | (40 * v), uint64_t{0x80} << 32 | 90);
    qw(Sy(10 + 20 * (v % 2)) << 32 | Sx(10 + 14 * (v / 2)), uint64_t{0x1000 + v} << 4);
  }
  tag(2, false, 1, 0xE, 0);
  qw(0x20C040, gs::FOGCOL);
  qw(uint64_t{0x33} << 56, gs::FOG);
  tag(4, true, 3, 0x531, 4 | 1 << 3);
  for (uint32_t v = 0; v < 4; ++v) {
    qw(uint64_t{60} << 32 | (70 + 20 * v), uint64_t{0x40} << 32 | 200);
    qw(uint64_t{v * 16} << 32 | (v * 32), 0);
    qw(Sy(50 + 25 * (v % 2)) << 32 | Sx(80 + 15 * (v / 2)), 0x2000);
  }
  enum class Set { kChip, kPort, kChipThenPort, kPortThenChip };
  const struct Row {
    const char* name;
    Set set;
    bool throughPort;  // whether the port before the chip takes the writes
  } kRows[] = {
      {"the chip", Set::kChip, false},
      {"a port before the chip", Set::kPort, true},
      {"the chip, then a port before it", Set::kChipThenPort, true},
      {"a port before the chip, then the chip", Set::kPortThenChip, false},
  };
  gs::Gs direct;
  SetUpFrameAndDepth(direct, gs::PSMZ24, false);
  Gif directGif(direct);
  directGif.Feed(Gif::kPath3, reinterpret_cast<const std::byte*>(packet.data()), packet.size() / 2);
  EXPECT_NE(Pixel(direct, gs::PSMCT32, 0, 10, 14, 20), 0u);
  EXPECT_NE(Pixel(direct, gs::PSMCT32, 0, 10, 85, 60), 0u);
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    gs::Gs chip;
    SetUpFrameAndDepth(chip, gs::PSMZ24, false);
    PortBeforeAChip before(chip);
    const bool chipFirst = row.set == Set::kChip || row.set == Set::kChipThenPort;
    Gif gif = chipFirst ? Gif(chip) : Gif(before);
    if (row.set == Set::kChipThenPort) gif.SetPort(before);
    if (row.set == Set::kPortThenChip) gif.SetPort(chip);
    gif.Feed(Gif::kPath3, reinterpret_cast<const std::byte*>(packet.data()), packet.size() / 2);
    // Each tag's PRIM, five vertices, two A+D writes and four vertices of
    // three writes each.
    EXPECT_EQ(before.calls, row.throughPort ? 3 + 5 + 2 + 4 * 3 : 0);
    ExpectTheSameChip(direct, chip, {gs::PRIM, gs::RGBAQ, gs::ST, gs::UV, gs::FOG, gs::FOGCOL, gs::XYZF2, gs::XYZ2});
  }
}

// The chip's vertex call takes the position's fields itself (X, Y, the
// depth, the fog, whether the vertex draws) instead of going through its
// register write: each position register in each vertex layout, fogged,
// into a 32-bit depth buffer with depths past 24 bits, ADC in the middle of
// the strip; a kept XYZ3 or XYZF3 strip finished by one XYZ2 vertex of a tag
// without PRIM. Through the GIF whole (one call a vertex) and one quadword
// at a time (the register writes), the chips must agree.
TEST(GifVertexLayouts, TakeThePositionsFieldsAsItsRegisterWritesDo) {
  using namespace gstest;
  const TagLayout kRows[] = {
      {"RGBAQ, XYZF2", 2, 0x41},   {"RGBAQ, XYZ2", 2, 0x51},   {"RGBAQ, XYZF3", 2, 0xC1},
      {"RGBAQ, XYZ3", 2, 0xD1},    {"ST, RGBAQ, XYZF2", 3, 0x412}, {"ST, RGBAQ, XYZ2", 3, 0x512},
      {"ST, RGBAQ, XYZF3", 3, 0xC12}, {"ST, RGBAQ, XYZ3", 3, 0xD12},
  };
  for (const TagLayout& row : kRows) {
    SCOPED_TRACE(row.name);
    const bool textured = row.nreg == 3;
    ChipAndGif whole, single;
    for (ChipAndGif* c : {&whole, &single}) {
      gs::Gs& g = c->gs;
      SetUpFrameAndDepth(g, gs::PSMZ32, false);
      g.WriteRegister(gs::FOGCOL, 0x20C040);
      // The fog the XYZ registers keep from before.
      g.WriteRegister(gs::FOG, uint64_t{0x61} << 56);
    }
    std::vector<uint64_t> packet;
    auto qw = [&](uint64_t lo, uint64_t hi) {
      packet.push_back(lo);
      packet.push_back(hi);
    };
    auto tag = [&](uint32_t nloop, bool eop, uint32_t nreg, uint64_t regs, bool pre, uint32_t prim) {
      const GifTagWords t = GifTag(nloop, eop, Gif::kPacked, nreg, regs, pre, prim);
      qw(t.lo, t.hi);
    };
    // Gouraud, fogged, a triangle strip (textured ones without a texture
    // of their own: the ST's Q still reaches RGBAQ).
    tag(6, false, row.nreg, row.regs, true, 4 | 1 << 3 | 1 << 5);
    for (uint32_t v = 0; v < 6; ++v) {
      if (textured) qw(St(0.1f * static_cast<float>(v), 0.5f), 0x3F000000u + v);
      qw(uint64_t{255 - 30 * v} << 32 | (40 * v), uint64_t{0x80} << 32 | 100);
      // The XYZF forms' 24-bit depth; the XYZ forms read the word whole,
      // a depth past 24 bits.
      const uint64_t z = 0x234567u + 0x151515u * v;
      qw(Sy(10 + 20 * (v % 2)) << 32 | Sx(10 + 14 * (v / 2)),
         uint64_t{v == 3} << 47 | uint64_t{0x18 + 0x20 * v} << 36 | z << 4);
    }
    // One more vertex of the same strip, drawing: a kept XYZ3 or XYZF3
    // strip then draws from what its kicks kept.
    tag(1, true, 2, 0x51, false, 0);
    qw(uint64_t{0x40} << 32 | 0x40, uint64_t{0x80} << 32 | 0x40);
    qw(Sy(20) << 32 | Sx(60), 0x02000000);
    FeedWholeAndByQuadword(whole.gif, single.gif, packet);
    ExpectTheSameChip(whole.gs, single.gs, {gs::RGBAQ, gs::ST, gs::FOG, gs::XYZF2, gs::XYZF3, gs::XYZ2, gs::XYZ3});
    // The last vertex's triangle is drawn in every row, the strip's own
    // ones where its register draws.
    EXPECT_NE(Pixel(whole.gs, gs::PSMCT32, 0, 10, 45, 18), 0u);
    EXPECT_NE(Pixel(whole.gs, gs::PSMZ32, 0x100 * 32, 10, 45, 18), 0u);  // ZBP counts pages
  }
}

// A vertex layout without A+D into the chip kicks its tag's vertices as
// the type PRIM holds when the tag's loops start: every primitive type
// (the reserved 7 among them) in each such layout, textured by S and T (a
// layout's own, or those written before it) and by U and V written before
// it, a tag of seven vertices (ADC on the fourth) whose last ones stay
// queued, then a tag of three without PRIM that goes on from them. Through
// the GIF whole and one quadword at a time (the register writes), the
// chips must agree.
TEST(GifVertexLayouts, KickEveryPrimitiveTypeAsTheirRegisterWritesDo) {
  using namespace gstest;
  const TagLayout kLayouts[] = {
      {"RGBAQ, XYZF2", 2, 0x41},
      {"ST, RGBAQ, XYZ2", 3, 0x512},
      {"NOP, RGBAQ, XYZF2", 3, 0x41F},
      {"ST, NOP, RGBAQ, XYZ2", 4, 0x51F2},
  };
  const char* const kTypes[] = {"point", "line", "line strip", "triangle", "strip", "fan", "sprite", "reserved"};
  for (const TagLayout& l : kLayouts) {
    for (uint32_t type = 0; type < 8; ++type) {
      for (uint32_t fst = 0; fst < 2; ++fst) {
        SCOPED_TRACE(testing::Message() << l.name << ", " << kTypes[type] << (fst ? ", by U and V" : ", by S and T"));
        ChipAndGif whole, single;
        for (ChipAndGif* c : {&whole, &single}) {
          SetUpFrameAndDepth(c->gs, gs::PSMZ24, false);
          SetUpTexture(c->gs);
        }
        std::vector<uint64_t> packet;
        auto qw = [&](uint64_t lo, uint64_t hi) {
          packet.push_back(lo);
          packet.push_back(hi);
        };
        // S and T, U and V written before the vertices: texel (5, 3).
        const GifTagWords ad = GifTag(2, false, Gif::kPacked, 1, 0xE, false, 0);
        qw(ad.lo, ad.hi);
        qw(St(0.7f, 0.4f), gs::ST);
        qw(uint64_t{3 * 16} << 16 | (5 * 16), gs::UV);
        auto tag = [&](uint32_t nloop, bool eop, bool pre, uint32_t prim) {
          const GifTagWords t = GifTag(nloop, eop, Gif::kPacked, l.nreg, l.regs, pre, prim);
          qw(t.lo, t.hi);
        };
        const bool st = (l.regs & 0xF) == 0x2;
        const bool nop = l.nreg == 3 + (st ? 1u : 0u);
        // A fan's vertices around its first; the others zigzag to the right.
        auto vertex = [&](uint32_t v) {
          if (st) qw(St(0.09f * static_cast<float>(v), v % 2 == 0 ? 0.2f : 0.8f), 0x3F800000u);
          if (nop) qw(v, v);
          qw(uint64_t{255 - 20 * v} << 32 | (30 * v), uint64_t{0x80} << 32 | (10 + 15 * v));
          const double x = type == 5 ? (v == 0 ? 60 : 20 + 12 * v) : 10 + 11 * v;
          const double y = type == 5 ? (v == 0 ? 10 : 60 + 9 * (v % 2)) : 10 + 30 * (v % 2);
          qw(Sy(y) << 32 | Sx(x), uint64_t{v == 3} << 47 | uint64_t{0x100 + v} << 4);
        };
        // Gouraud, textured.
        tag(7, false, true, type | 1 << 3 | 1 << 4 | fst << 8);
        for (uint32_t v = 0; v < 7; ++v) vertex(v);
        tag(3, true, false, 0);
        for (uint32_t v = 7; v < 10; ++v) vertex(v);
        FeedWholeAndByQuadword(whole.gif, single.gif, packet);
        ExpectTheSameChip(whole.gs, single.gs, {gs::PRIM, gs::RGBAQ, gs::ST, gs::UV, gs::XYZF2, gs::XYZ2});
        // Every type but the reserved one draws; that one faults at each kick.
        bool drawn = false;
        for (uint32_t y = 0; y < 80 && !drawn; ++y) {
          for (uint32_t x = 0; x < 130 && !drawn; ++x) drawn = Pixel(whole.gs, gs::PSMCT32, 0, 10, x, y) != 0;
        }
        EXPECT_EQ(drawn, type != 7);
        EXPECT_EQ(whole.gs.FaultCount(), type == 7 ? 10u : 0u);
      }
    }
  }
}

}  // namespace
