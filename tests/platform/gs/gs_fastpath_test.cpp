// The pixel pipeline's fast paths (flat and whole-page fills, tests and
// blends that cannot change a pixel dropped, spans specialised per
// primitive, vector spans) against the general scalar pipeline: the same
// register writes on two chips, one drawing through the reference path,
// must leave local memory identical bit for bit. The chip's arithmetic is
// integer, so there is no tolerance.
//
// The cases come from a seeded generator over tables of what a primitive
// can hold (every drawable pixel format, every texture format and filter,
// wrap modes, texture functions, blends, alpha, destination-alpha and depth
// tests, fog, masks), drawn over memory filled with noise so that every
// read-back matters.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "gs_test_util.h"
#include "platform/gs/bandworkers.h"
#include "platform/gs/raster.h"

namespace {

using namespace gstest;
using platform::gs::Gs;

struct Rng {
  uint64_t s;
  uint32_t Next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<uint32_t>(s >> 33);
  }
  uint32_t Below(uint32_t n) { return Next() % n; }
  template <class T, std::size_t N>
  T Pick(const T (&table)[N]) {
    return table[Below(N)];
  }
};

constexpr u64 kFramePsm[] = {0x00, 0x01, 0x02, 0x0A, 0x30, 0x31, 0x32, 0x3A};
constexpr u64 kZPsm[] = {0x0, 0x1, 0x2, 0xA};
constexpr u64 kTexPsm[] = {0x00, 0x01, 0x02, 0x0A, 0x13, 0x14, 0x1B, 0x24, 0x2C};
constexpr u64 kPrimType[] = {0, 1, 2, 3, 4, 5, 6, 6, 6, 6};  // sprites weigh most
// ALPHA A, B, C, D: the neutral ones, the usual ones and some odd ones.
constexpr u64 kBlend[][4] = {{0, 1, 0, 1}, {0, 2, 2, 1}, {0, 1, 2, 1}, {0, 0, 0, 0},
                             {2, 2, 0, 0}, {0, 2, 2, 2}, {1, 0, 0, 0}, {0, 1, 1, 1},
                             {2, 0, 2, 1}, {1, 2, 0, 0}, {0, 2, 0, 2}, {3, 3, 3, 3}};
constexpr u64 kFix[] = {0, 64, 128, 128, 255};

void Noise(std::vector<uint8_t>& mem, uint64_t seed) {
  Rng r{seed};
  for (std::size_t i = 0; i < mem.size(); i += 4) {
    uint32_t v = r.Next();
    std::memcpy(&mem[i], &v, 4);
  }
}

// One case: its register writes, replayed on both chips.
struct Writes {
  std::vector<std::pair<uint8_t, u64>> list;
  void Add(uint8_t reg, u64 value) { list.emplace_back(reg, value); }
};

// A third of the cases are drawn from everything; a third lean towards the
// vector span (UV-textured flat primitives, one texture level, no tests,
// a 32-bit frame) and a third towards the fills (flat, untested, unmasked),
// so that each fast path meets many neighbours of its own conditions.
// kScene leans towards what the scenes draw most (the specialised spans
// and the depth-only passes): a 32-bit frame, depth tested and written in
// any depth format, perspective or UV textures read from one level,
// Gouraud shading, blending, and alpha tests that always fail into ZB_ONLY.
enum Lean { kAny, kVector, kFill, kScene };

Writes MakeCase(uint64_t seed, Lean lean) {
  Rng r{seed};
  Writes w;
  using namespace platform::gs;
  if (lean == kScene) {
    w.Add(FRAME_1, Frame(0, 10, r.Below(6) == 0 ? r.Pick(kFramePsm) : 0x00, r.Below(10) == 0 ? r.Next() : 0));
    w.Add(ZBUF_1, Zbuf(r.Below(8) == 0 ? 0 : 160, 0x30 | r.Pick(kZPsm), r.Below(5) == 0));
    w.Add(XYOFFSET_1, XyOffset(kOfx * 16, kOfy * 16));
    w.Add(SCISSOR_1, r.Below(4) == 0 ? Scissor(3 + r.Below(60), 500 + r.Below(139), r.Below(40), 180 + r.Below(100))
                                     : Scissor(0, 639, 0, 447));
    const bool depthOnly = r.Below(4) == 0;  // ATST NEVER, AFAIL ZB_ONLY
    w.Add(TEST_1, depthOnly ? gstest::Test(1, 0, 0, 2, 0, 0, 1, r.Below(4) == 0 ? 2 + r.Below(2) : 1)
                            : gstest::Test(r.Below(4) == 0, r.Below(8), r.Below(256), r.Below(4), r.Below(10) == 0,
                                           r.Below(2), 1, r.Below(6) == 0 ? 1 : 2 + r.Below(2)));
    const auto& bl = kBlend[r.Below(std::size(kBlend))];
    w.Add(ALPHA_1, Alpha(bl[0], bl[1], bl[2], bl[3], r.Pick(kFix)));
    w.Add(PABE, r.Below(6) == 0);
    w.Add(FBA_1, r.Below(6) == 0);
    w.Add(COLCLAMP, r.Below(4) != 0);
    w.Add(SCANMSK, r.Below(10) == 0 ? 2 + r.Below(2) : 0);
    w.Add(FOGCOL, r.Next() & 0xFFFFFF);
    w.Add(TEXA, Texa(r.Below(256), r.Below(2), r.Below(256)));
    u64 tpsm = r.Pick(kTexPsm);
    u64 tw = 3 + r.Below(6), th = 3 + r.Below(6);
    w.Add(TEX0_1, Tex0(320 * 32 + r.Below(4) * 32, 4, tpsm, tw, th, r.Below(2), r.Below(4), 480 * 32,
                       r.Below(2) ? 0x00 : 0x02, 0, r.Below(4), 1));
    w.Add(MIPTBP1_1, (360 * 32) | 2ull << 14 | u64{380 * 32} << 20 | 1ull << 34 | u64{390 * 32} << 40 | 1ull << 54);
    // One level: no level past 0 (any filters, agreeing or not), or a
    // fixed level of detail at or below zero; sometimes more levels.
    const u64 mxl = r.Below(5) == 0 ? 1 + r.Below(2) : 0;
    const u64 lcm = r.Below(3) == 0;
    w.Add(TEX1_1, Tex1(lcm, mxl, r.Below(2), r.Below(8), r.Below(4),
                       lcm && r.Below(4) != 0 ? -r.Below(40) : r.Below(200) - 100));
    w.Add(CLAMP_1, Clamp(r.Below(5) == 0 ? r.Below(4) : r.Below(2), r.Below(5) == 0 ? r.Below(4) : r.Below(2),
                         r.Below(64), r.Below(256), r.Below(64), r.Below(256)));
    u64 type = depthOnly ? 6 : r.Pick(kPrimType);
    u64 tme = !depthOnly && r.Below(4) != 0;
    u64 fst = r.Below(3) == 0;
    w.Add(PRIM, Prim(type, r.Below(3) != 0, tme, r.Below(5) == 0, r.Below(4) != 0, fst));
    int verts = type == 0 ? 1 : (type <= 2 || type == 6) ? 2 : 3;
    if (type == 2 || type == 4 || type == 5) verts += 2;
    for (int i = 0; i < verts; ++i) {
      w.Add(RGBAQ, Rgbaq(r.Below(256), r.Below(256), r.Below(256), r.Below(256), 0.25f + r.Below(16) / 8.0f));
      w.Add(ST, St(r.Below(4096) / 1024.0f - 1.0f, r.Below(4096) / 1024.0f - 1.0f));
      w.Add(UV, r.Below(5) == 0 ? Uv(r.Below(1 << 14), r.Below(1 << 14))
                                : Uv(r.Below((16u << tw) + 1), r.Below((16u << th) + 1)));
      w.Add(FOG, u64{r.Below(256)} << 56);
      double x = r.Below(6) == 0 ? -20.0 + r.Below(700) : r.Below(641);
      double y = r.Below(6) == 0 ? -20.0 + r.Below(500) : r.Below(449);
      w.Add(r.Below(4) == 0 ? XYZF2 : XYZ2,
            r.Below(4) == 0 ? Xyzf(Sx(x), Sy(y), r.Next() & 0xFFFFFF, r.Below(256))
                            : Xyz(Sx(x) + r.Below(16), Sy(y) + r.Below(16), r.Next()));
    }
    return w;
  }
  auto rarely = [&](uint32_t n) { return lean == kAny ? r.Below(2) != 0 : r.Below(n) == 0; };
  // The frame at page 0, 640 wide; depth at page 160 (clear of the frame) or,
  // sometimes, right over it; textures from page 320 on.
  u64 fpsm = lean == kVector && r.Below(4) != 0 ? 0x00 : r.Pick(kFramePsm);
  u64 fbmsk = (lean == kAny ? r.Below(4) == 0 : r.Below(10) == 0) ? r.Next() : 0;
  w.Add(FRAME_1, Frame(r.Below(8) == 0 ? 8 : 0, 10, fpsm, fbmsk));
  u64 zpsm = r.Pick(kZPsm);
  u64 zbp = r.Below(6) == 0 ? 0 : 160;
  w.Add(ZBUF_1, Zbuf(zbp, 0x30 | zpsm, lean == kVector ? !rarely(8) : r.Below(3) == 0));
  w.Add(XYOFFSET_1, XyOffset(kOfx * 16, kOfy * 16));
  w.Add(SCISSOR_1, r.Below(4) == 0 ? Scissor(3 + r.Below(60), 500 + r.Below(139), r.Below(40), 180 + r.Below(100))
                                   : Scissor(0, 639, 0, 447));
  w.Add(TEST_1, gstest::Test(rarely(4), rarely(6) ? r.Below(8) : 1, r.Below(256), r.Below(4),
                             rarely(8) && r.Below(3) == 0, r.Below(2), rarely(4), rarely(6) ? r.Below(4) : 1));
  const auto& bl = kBlend[r.Below(std::size(kBlend))];
  w.Add(ALPHA_1, Alpha(bl[0], bl[1], bl[2], bl[3], r.Pick(kFix)));
  w.Add(PABE, r.Below(4) == 0);
  w.Add(FBA_1, r.Below(4) == 0);
  w.Add(COLCLAMP, r.Below(3) != 0);
  w.Add(SCANMSK, r.Below(8) == 0 ? 2 + r.Below(2) : 0);
  w.Add(FOGCOL, r.Next() & 0xFFFFFF);
  w.Add(TEXA, Texa(r.Below(256), r.Below(2), r.Below(256)));
  u64 tpsm = r.Pick(kTexPsm);
  u64 tw = 3 + r.Below(6), th = 3 + r.Below(6);
  w.Add(TEX0_1, Tex0(320 * 32 + r.Below(4) * 32, 4, tpsm, tw, th, r.Below(2), r.Below(4), 480 * 32,
                     r.Below(2) ? 0x00 : 0x02, 0, r.Below(4), 1));
  w.Add(MIPTBP1_1, (360 * 32) | 2ull << 14 | u64{380 * 32} << 20 | 1ull << 34 | u64{390 * 32} << 40 | 1ull << 54);
  const bool oneLevel = lean == kVector && !rarely(8);
  w.Add(TEX1_1, Tex1(oneLevel ? 1 : r.Below(2), r.Below(4), r.Below(2), r.Below(6), r.Below(4),
                     oneLevel ? -r.Below(40) : r.Below(200) - 100));
  w.Add(CLAMP_1, Clamp(rarely(4) ? r.Below(4) : r.Below(2), rarely(4) ? r.Below(4) : r.Below(2), r.Below(64),
                       r.Below(256), r.Below(64), r.Below(256)));
  u64 type = r.Pick(kPrimType);
  u64 tme = lean == kFill ? rarely(6) : lean == kVector ? !rarely(10) : r.Below(3) != 0;
  u64 fst = lean == kVector ? !rarely(10) : r.Below(3) != 0;
  u64 iip = lean == kAny ? r.Below(2) : rarely(6);
  u64 fge = lean == kAny ? r.Below(4) == 0 : rarely(6);
  u64 abe = lean == kFill ? rarely(3) : r.Below(3) != 0;
  w.Add(PRIM, Prim(type, iip, tme, fge, abe, fst));
  int verts = type == 0 ? 1 : (type <= 2 || type == 6) ? 2 : 3;
  if (type == 2 || type == 4 || type == 5) verts += 2;
  for (int i = 0; i < verts; ++i) {
    w.Add(RGBAQ, Rgbaq(r.Below(256), r.Below(256), r.Below(256), r.Below(256), 0.25f + r.Below(16) / 8.0f));
    w.Add(ST, St(r.Below(4096) / 1024.0f - 1.0f, r.Below(4096) / 1024.0f - 1.0f));
    // UV mostly inside the texture (the vector span's own ground), else anywhere.
    w.Add(UV, rarely(5) ? Uv(r.Below(1 << 14), r.Below(1 << 14))
                        : Uv(r.Below((16u << tw) + 1), r.Below((16u << th) + 1)));
    w.Add(FOG, u64{r.Below(256)} << 56);
    double x = r.Below(6) == 0 ? -20.0 + r.Below(700) : r.Below(641);
    double y = r.Below(6) == 0 ? -20.0 + r.Below(500) : r.Below(449);
    if (type == 6 && i == 1 && r.Below(3) == 0) {  // whole-screen clears
      x = 640;
      y = 448;
    }
    if (type == 6 && i == 0 && r.Below(3) == 0) x = y = 0;
    w.Add(r.Below(4) == 0 ? XYZF2 : XYZ2,
          r.Below(4) == 0 ? Xyzf(Sx(x), Sy(y), r.Next() & 0xFFFFFF, r.Below(256))
                          : Xyz(Sx(x) + r.Below(16), Sy(y) + r.Below(16), r.Next()));
  }
  return w;
}

// Replays a case on a chip set to `start`; returns its fault count and last
// fault, which must agree between the paths too.
std::string Draw(Gs& gs, const Writes& w, const std::vector<uint8_t>& start) {
  gs.Reset();
  std::memcpy(gs.LocalMemory(), start.data(), start.size());
  for (const auto& [reg, value] : w.list) gs.WriteRegister(reg, value);
  return std::to_string(gs.FaultCount()) + " " + gs.LastFault();
}

// A triangle case given the shapes whose edges are delicate to walk, in
// turn by seed: a sliver (its vertices stepped along one line, each up to
// half a pixel off it, depths at 0 or the top of their range, so that the
// planes' steps reach their clamp), a triangle with a horizontal edge
// (on a row's sample line or off it, above or below the third vertex) and
// one with a vertical edge (on a column's sample line or off it). False
// (the case left alone) for points, lines and sprites.
bool MakeEdgeCase(Writes& w, uint64_t seed) {
  using namespace platform::gs;
  for (const auto& [reg, value] : w.list)
    if (reg == PRIM && ((value & 7) < 3 || (value & 7) > 5)) return false;
  Rng pick{seed * 7919};
  const int shape = static_cast<int>(seed % 3);
  const auto baseX = static_cast<int64_t>(Sx(20.0 + pick.Below(600)));
  const auto baseY = static_cast<int64_t>(Sy(20.0 + pick.Below(400)));
  // The line's step from vertex to vertex, in sixteenths of a pixel.
  const int64_t ux = static_cast<int64_t>(pick.Below(8001)) - 4000;
  const int64_t uy = static_cast<int64_t>(pick.Below(8001)) - 4000;
  // Horizontal and vertical edges on a sample line (a whole pixel) or off it.
  const int64_t onLine = pick.Below(2) != 0 ? 0 : 1 + pick.Below(15);
  int64_t i = 0, x = 0, y = 0;
  for (auto& [reg, value] : w.list) {
    if (reg != XYZ2 && reg != XYZF2) continue;
    const bool top = pick.Below(2) != 0;
    if (shape == 0) {
      x = baseX + i * ux + static_cast<int64_t>(pick.Below(17)) - 8;
      y = baseY + i * uy + static_cast<int64_t>(pick.Below(17)) - 8;
    } else if (i % 3 != 2) {  // the edge: two vertices on one row or column
      const int64_t along = static_cast<int64_t>(pick.Below(4001)) - 2000;
      x = shape == 1 ? baseX + along : (baseX & ~int64_t{15}) + onLine;
      y = shape == 1 ? (baseY & ~int64_t{15}) + onLine : baseY + along;
    } else {  // the third vertex either side of it
      x = baseX + static_cast<int64_t>(pick.Below(4001)) - 2000;
      y = baseY + static_cast<int64_t>(pick.Below(4001)) - 2000;
    }
    const auto px = static_cast<u64>(x) & 0xFFFF, py = static_cast<u64>(y) & 0xFFFF;
    if (shape == 0)
      value = reg == XYZ2 ? Xyz(px, py, top ? 0xFFFFFFFFu : 0) : Xyzf(px, py, top ? 0xFFFFFFu : 0, top ? 0 : 255);
    else
      value = (value & ~u64{0xFFFFFFFF}) | px | py << 16;
    ++i;
  }
  return true;
}

// A chip drawing through the reference path and one for each instruction
// set the processor has (SSE2 always, AVX2 and AVX-512 where present),
// which must leave the same memory, faults and pixel counts for the same
// writes.
class PathsAgainstReference {
 public:
  PathsAgainstReference() {
    for (auto [name, v] : {std::pair{"SSE2", Gs::SpanVectors::kSse2}, std::pair{"AVX2", Gs::SpanVectors::kAvx2},
                           std::pair{"AVX-512", Gs::SpanVectors::kAvx512}}) {
      auto gs = std::make_unique<Gs>();
      if (gs->SetSpanVectors(v)) paths_.push_back({name, std::move(gs)});
    }
    EXPECT_FALSE(paths_.empty());
    ref_->SetReferencePath(true);
  }

  // Draws w from `start` on every chip; false (after a failure) when a
  // path differs from the reference.
  bool Match(const Writes& w, const std::vector<uint8_t>& start, const std::string& what) {
    const std::string refFaults = Draw(*ref_, w, start);
    const uint8_t* b = ref_->LocalMemory();
    bool same = true;
    for (auto& [name, fast] : paths_) {
      EXPECT_EQ(Draw(*fast, w, start), refFaults) << name << ", " << what;
      // Fills and fast spans count the pixels the reference's spans count.
      EXPECT_EQ(fast->SpanPixels(), ref_->SpanPixels()) << name << ", " << what;
      const uint8_t* a = fast->LocalMemory();
      if (std::memcmp(a, b, Gs::kLocalMemoryBytes) != 0) {
        std::size_t i = 0;
        while (a[i] == b[i]) ++i;
        ADD_FAILURE() << name << ", " << what << ": first difference at byte " << i << " (fast " << int{a[i]}
                      << ", reference " << int{b[i]} << ")";
        same = false;
      }
    }
    return same;
  }

 private:
  struct Path {
    const char* name;
    std::unique_ptr<Gs> gs;
  };
  std::vector<Path> paths_;
  std::unique_ptr<Gs> ref_ = std::make_unique<Gs>();
};

// A triangle case made a perspective-textured one over the top rows of the
// screen, its rows running from the first block column well past the 64th
// pixel, with the depth test ALWAYS and the depth unwritten: with the frame
// in memory's last page those rows leave memory part of the way along, and
// the groups refuse the first group there after having taken its S, T and
// Q, so the pixels drawn after it show any S, T or Q it kept. (A depth
// buffer past the end of memory that is tested or written keeps the
// primitive off the groups altogether: it is not apart from the frame.)
// False (the case left alone) for points, lines and sprites.
bool MakeAcrossTheEndCase(Writes& w, uint64_t seed) {
  using namespace platform::gs;
  for (const auto& [reg, value] : w.list)
    if (reg == PRIM && ((value & 7) < 3 || (value & 7) > 5)) return false;
  Rng pick{seed * 104729};
  for (auto& [reg, value] : w.list) {
    if (reg == PRIM) value = (value & ~u64{0x110}) | u64{1} << 4;  // TME on, FST off
    if (reg == TEST_1) value = (value & ~(u64{7} << 16)) | u64{3} << 16;  // ZTE on, ZTST ALWAYS
    if (reg == ZBUF_1) value |= u64{1} << 32;  // ZMSK
    if (reg != XYZ2 && reg != XYZF2) continue;
    // Any first column up to 40 (every phase of a group at the edge), rows
    // 0 to 40 (the last page's 32 and a few past them).
    const u64 x = Sx(pick.Below(2) != 0 ? pick.Below(41) : 100 + pick.Below(300)) + pick.Below(16);
    const u64 y = Sy(pick.Below(41)) + pick.Below(16);
    value = (value & ~u64{0xFFFFFFFF}) | x | y << 16;
  }
  return true;
}

// zbp: when not 0, every case's depth buffer is moved to that page.
// extremes: every vertex colour channel is 0 or 255, so that shading meets
// the clamp at both ends where the planes' rounding overshoots.
// edges: only the triangle cases, their shapes made by MakeEdgeCase.
// Every case is drawn with the spans built for each instruction set the
// processor has (SSE2 always, AVX2 where present), each against the
// reference.
// fbp: when not 0, every case's frame is moved to that page.
// across: only the triangle cases, made by MakeAcrossTheEndCase.
void ExpectCasesMatch(uint64_t firstSeed, uint64_t lastSeed, bool scene, u64 zbp = 0, bool extremes = false,
                      bool edges = false, u64 fbp = 0, bool across = false) {
  std::vector<uint8_t> start(Gs::kLocalMemoryBytes);
  Noise(start, 0x5EED);
  PathsAgainstReference paths;
  int differing = 0;
  for (uint64_t seed = firstSeed; seed <= lastSeed; ++seed) {
    Writes w = MakeCase(seed, scene ? kScene : static_cast<Lean>(seed % 3));
    if (edges && !MakeEdgeCase(w, seed)) continue;
    if (across && !MakeAcrossTheEndCase(w, seed)) continue;
    for (auto& [reg, value] : w.list) {
      if (zbp != 0 && reg == platform::gs::ZBUF_1) value = (value & ~u64{0x1FF}) | zbp;
      if (fbp != 0 && reg == platform::gs::FRAME_1) value = (value & ~u64{0x1FF}) | fbp;
    }
    if (extremes) {
      Rng pick{seed};
      for (auto& [reg, value] : w.list)
        if (reg == platform::gs::RGBAQ)
          value = (value & ~u64{0xFFFFFFFF}) | (pick.Next() & 0x01010101u) * 0xFFu;
    }
    if (!paths.Match(w, start, "case " + std::to_string(seed)) && ++differing >= 5) break;
  }
}

TEST(GsFastPath, EveryCaseMatchesTheScalarPipelineBitForBit) { ExpectCasesMatch(1, 900, false); }

// The specialised spans (every texture filter, shading, depth format and
// blend the scenes use, perspective included) and the depth-only passes.
TEST(GsFastPath, SceneSpansMatchTheScalarPipelineBitForBit) { ExpectCasesMatch(1001, 1700, true); }

// The scenes' own layout: the depth buffer on the page right after a
// 640 x 448 frame's last (page 140), which counts as apart from it, so the
// four-pixel groups that need the two apart run.
TEST(GsFastPath, SceneSpansWithTheDepthRightAfterTheFrameMatchBitForBit) {
  ExpectCasesMatch(2001, 2300, true, 140);
}

// Gouraud shading and fog stepped four pixels at a time must clamp as the
// scalar pipeline does where interpolation runs past 0 or 255.
TEST(GsFastPath, SceneSpansShadedToTheColourLimitsMatchBitForBit) { ExpectCasesMatch(3001, 3300, true, 140, true); }

// The scenes' spans where the frame's or the depth buffer's rows run past
// the end of memory part of the way along (the groups of four and eight
// stop there and leave the rest to the scalar pipeline, which cuts the
// writes) or start inside the last page: frame and depth pages in turn.
// The last place's triangles are all perspective-textured rows whose frame
// leaves memory at their 64th pixel (MakeAcrossTheEndCase), so the pixels
// after a refused group show any S, T or Q it kept.
TEST(GsFastPath, SceneSpansRunningPastTheEndOfMemoryMatchBitForBit) {
  struct Place {
    u64 fbp, zbp;
    bool across = false;
  };
  constexpr Place kPlaces[] = {{440, 140}, {500, 160}, {140, 460}, {20, 511}, {511, 140, true}};
  uint64_t seed = 5001;
  for (const Place& p : kPlaces) {
    SCOPED_TRACE("frame page " + std::to_string(p.fbp) + ", depth page " + std::to_string(p.zbp) +
                 (p.across ? ", perspective rows across the end" : ""));
    ExpectCasesMatch(seed, seed + (p.across ? 239 : 79), true, p.zbp, false, false, p.fbp, p.across);
    seed += p.across ? 240 : 80;
  }
}

// The scenes' spans over a depth buffer holding one depth D (the bits above
// a 24-bit depth left as noise), their vertices' depths a little either
// side of D or on it: whole groups of pixels then fail the depth test, or
// pass it, or part of a group does where the primitive's depth plane
// crosses D (a sprite's flat depth fails or passes whole spans). Noise in
// the buffer makes every pixel an even chance, so only a smooth buffer
// meets the groups that fail in every lane, which may skip their shading
// but must still step every value past them. A third of the cases sample
// a level of a few texels, whose taps wrap within a group.
TEST(GsFastPath, SceneSpansInFrontOfAndBehindOneDepthMatchBitForBit) {
  using namespace platform::gs;
  std::vector<uint8_t> noise(Gs::kLocalMemoryBytes);
  Noise(noise, 0xD3E7);
  PathsAgainstReference paths;
  int differing = 0;
  for (uint64_t seed = 6001; seed <= 6150 && differing < 5; ++seed) {
    Writes w = MakeCase(seed, kScene);
    Rng pick{seed * 31};
    const uint32_t d = 0x4000 + pick.Below(0x8000);
    // How far the vertices stray from D: none (the plane on D itself) to
    // 2^14, so that the crossing runs through rows or misses them.
    const int reach = seed % 5 == 0 ? -1 : static_cast<int>(2 + seed % 13);
    u64 zpsm = 0;
    for (auto& [reg, value] : w.list) {
      if (reg == ZBUF_1) {
        value = (value & ~u64{0x1FF}) | 140;  // right after the frame: the groups' own layout
        zpsm = (value >> 24) & 0xF;
      }
      // Every third case a level of one to four texels a side: repeated,
      // its bilinear taps wrap every few pixels.
      if (reg == TEX0_1 && seed % 3 == 0)
        value = (value & ~(u64{0xFF} << 26)) | u64{pick.Below(3)} << 26 | u64{pick.Below(3)} << 30;
      if (reg != XYZ2 && reg != XYZF2) continue;
      const uint32_t z = reach < 0 ? d : d - (1u << reach) + pick.Below((2u << reach) + 1);
      value = reg == XYZ2 ? (value & 0xFFFFFFFFu) | u64{z} << 32
                          : (value & ~(u64{0xFFFFFF} << 32)) | u64{z} << 32;
    }
    std::vector<uint8_t> start = noise;
    const bool z16 = (zpsm & 2) != 0;
    const uint32_t word = z16 ? d | d << 16 : d;
    for (std::size_t i = 140 * 8192; i < 280 * 8192; i += 4) {
      uint32_t v;
      std::memcpy(&v, &start[i], 4);
      v = zpsm == 1 ? (v & 0xFF000000u) | word : word;  // Z24 keeps its top byte's noise
      std::memcpy(&start[i], &v, 4);
    }
    if (!paths.Match(w, start, "case " + std::to_string(seed) + ", depth " + std::to_string(d))) ++differing;
  }
}

// The triangle walker's edges and planes where they are delicate: slivers
// whose planes' steps reach their clamp (a row's start values then come
// from the 128-bit products, not the 64-bit sums), and horizontal and
// vertical edges on and off the pixels' sample lines.
TEST(GsFastPath, SliversAndStraightEdgesMatchBitForBit) {
  ExpectCasesMatch(4001, 4200, true, 140, true, true);
}

// UV-textured flat sprites and triangles (the vector span, eight pixels a
// step with AVX2) over every reach of the texture: magnified and minified,
// running backwards, starting and ending outside the level so that taps
// wrap, over many repeats, with V moving along a row (a triangle); each
// nearest and bilinear, on even first pixels under REPEAT and odd ones
// under CLAMP, with spans of every length modulo eight.
TEST(GsFastPath, TexturedSpritesOfEveryReachMatchTheScalarPipeline) {
  using namespace platform::gs;
  std::vector<uint8_t> start(Gs::kLocalMemoryBytes);
  Noise(start, 0x5B17);
  struct Case {
    const char* what;
    u64 tw, th;                // log2 of the level's size
    double x0, x1, y0, y1;     // the primitive's corners (a triangle's third at x0, y1)
    u64 u0, v0, u1, v1;        // 12.4 texel coordinates at the corners
    bool triangle;
    u64 u2 = 0, v2 = 0;        // a triangle's third corner's
  };
  const Case kCases[] = {
      {"magnified over the screen from the level's edge", 8, 8, 0, 640, 0, 24, 0, 0, 256 * 16, 256 * 16, false},
      {"one texel a pixel", 8, 8, 0, 256, 0, 6, 0, 0, 256 * 16, 6 * 16, false},
      {"a little over one texel a pixel", 8, 8, 0, 240, 0, 6, 0, 0, 256 * 16, 6 * 16, false},
      {"magnified inside the level", 8, 8, 3, 600, 5, 40, 20 * 16, 9 * 16, 200 * 16, 30 * 16, false},
      {"minified: eight pixels over many texels", 8, 6, 1, 301, 0, 30, 0, 0, 256 * 16, 64 * 16, false},
      {"a few texels over a wide span", 5, 5, 2, 403, 7, 20, 3 * 16 + 5, 4 * 16, 9 * 16 + 11, 4 * 16, false},
      {"backwards", 7, 7, 11, 530, 3, 21, 120 * 16, 100 * 16, 2 * 16, 7 * 16, false},
      {"past both ends, repeated many times", 4, 4, 0, 637, 0, 12, 0, 0, 16383, 16383, false},
      {"a level one texel wide", 0, 3, 5, 77, 2, 9, 0, 0, 40 * 16, 8 * 16, false},
      {"a level two texels wide", 1, 1, 4, 70, 0, 6, 0, 0, 2 * 16, 2 * 16, false},
      {"the last rows' window at the level's end", 3, 3, 0, 96, 0, 16, 0, 6 * 16, 8 * 16, 8 * 16, false},
      {"U and V moving along rows", 6, 6, 0, 320, 0, 100, 0, 0, 64 * 16, 64 * 16, true, 32 * 16, 0},
      {"U and V moving backwards over edges", 5, 7, 9, 500, 1, 120, 40 * 16, 150 * 16, 0, 0, true, 300, 4000},
  };
  PathsAgainstReference paths;
  for (const Case& c : kCases) {
    for (u64 linear : {0, 1}) {
      // Moves the first pixel and the span's length (2: not blended; 5:
      // part of the frame kept); odd ones under CLAMP, even under REPEAT.
      for (int shift : {0, 1, 2, 5}) {
        const u64 wrap = shift & 1;
        Writes w;
        w.Add(FRAME_1, Frame(0, 10, 0x00, shift == 5 ? 0xFF00FF00u : 0));
        w.Add(ZBUF_1, Zbuf(160, 0x30, 1));
        w.Add(XYOFFSET_1, XyOffset(kOfx * 16, kOfy * 16));
        w.Add(SCISSOR_1, Scissor(0, 639, 0, 447));
        w.Add(TEST_1, gstest::Test(0, 1, 0, 0, 0, 0, 1, 1));
        w.Add(ALPHA_1, Alpha(0, 1, 0, 1, 0));
        w.Add(COLCLAMP, 1);
        w.Add(TEX0_1, Tex0(320 * 32, 4, 0x00, c.tw, c.th, 1, 0));
        w.Add(TEX1_1, Tex1(1, 0, linear, linear, 0, 0));
        w.Add(CLAMP_1, Clamp(wrap, wrap));
        w.Add(PRIM, Prim(c.triangle ? 3 : 6, 0, 1, 0, shift != 2, 1));
        w.Add(RGBAQ, Rgbaq(0x80, 0x70, 0x90, 0x80));
        w.Add(UV, Uv(c.u0, c.v0));
        w.Add(XYZ2, Xyz(Sx(c.x0 + shift), Sy(c.y0), 0));
        w.Add(UV, Uv(c.u1, c.v1));
        w.Add(XYZ2, Xyz(Sx(c.x1), Sy(c.y1), 0));
        if (c.triangle) {
          w.Add(UV, Uv(c.u2, c.v2));
          w.Add(XYZ2, Xyz(Sx(c.x0), Sy(c.y1), 0));
        }
        paths.Match(w, start,
                    std::string(c.what) + (linear ? ", bilinear" : ", nearest") + (wrap ? ", CLAMP" : ", REPEAT") +
                        ", shifted by " + std::to_string(shift));
      }
    }
  }
}

// Flat untextured spans that neither test nor write depth (the frame's
// pixels blended, masked or overwritten in groups of four where the frame
// keeps pixels in pairs): every blend of the table with each FIX, PABE
// with the source alpha's top bit set and clear, the frame's alpha bit,
// both clamps, a frame mask, fog, and alpha tests that fail into FB_ONLY
// (a depth buffer that would be written, kept away) and RGB_ONLY (the
// alpha byte kept). Sprites start on every pixel of a group and run for
// every length modulo four; triangles add edges; a frame placed near the
// end of memory makes rows leave it part of the way along.
TEST(GsFastPath, FlatSpansWithoutDepthMatchTheScalarPipeline) {
  using namespace platform::gs;
  std::vector<uint8_t> start(Gs::kLocalMemoryBytes);
  Noise(start, 0xF1A7);
  struct Look {
    const char* what;
    u64 alpha;   // source alpha
    u64 pabe, fba, colclamp, fbmsk, fog;
    u64 test;    // TEST_1
    u64 zmsk;
  };
  const u64 kDepthAlways = gstest::Test(0, 1, 0, 0, 0, 0, 1, 1);
  const Look kLooks[] = {
      {"plain", 0x60, 0, 0, 1, 0, 0, kDepthAlways, 1},
      {"opaque alpha, wrapped colours", 0xFF, 0, 0, 0, 0, 0, kDepthAlways, 1},
      {"PABE, alpha's top bit set", 0x90, 1, 0, 1, 0, 0, kDepthAlways, 1},
      {"PABE, alpha's top bit clear", 0x7F, 1, 0, 0, 0, 0, kDepthAlways, 1},
      {"frame alpha bit, mask", 0x20, 0, 1, 1, 0x0F0F00F0u, 0, kDepthAlways, 1},
      {"fogged", 0x80, 0, 0, 1, 0, 1, kDepthAlways, 1},
      {"alpha NEVER into FB_ONLY over a written depth", 0x40, 0, 0, 1, 0, 0,
       gstest::Test(1, 0, 0, 1, 0, 0, 1, 1), 0},
      {"alpha NEVER into RGB_ONLY", 0xC0, 0, 1, 0, 0, 0, gstest::Test(1, 0, 0, 3, 0, 0, 1, 1), 1},
  };
  struct Place {
    const char* what;
    u64 fbp;
    double y0, y1;  // the triangle's rows; the sprites' from y0
  };
  // At page 508 of 512 a 640-wide frame keeps columns 0 to 255 of rows 0
  // to 31 inside memory; the rest of those rows lies past its end.
  const Place kPlaces[] = {{"frame at page 0", 0, 2, 30}, {"rows leaving memory", 508, 4, 30}};
  PathsAgainstReference paths;
  for (const Look& look : kLooks) {
    // Three blends a case, each over its own eight rows.
    for (std::size_t group = 0; group < std::size(kBlend); group += 3) {
      for (const Place& place : kPlaces) {
        Writes w;
        w.Add(FRAME_1, Frame(place.fbp, 10, 0x00, look.fbmsk));
        w.Add(ZBUF_1, Zbuf(160, 0x30, look.zmsk));
        w.Add(XYOFFSET_1, XyOffset(kOfx * 16, kOfy * 16));
        w.Add(SCISSOR_1, Scissor(0, 639, 0, 447));
        w.Add(TEST_1, look.test);
        w.Add(PABE, look.pabe);
        w.Add(FBA_1, look.fba);
        w.Add(COLCLAMP, look.colclamp);
        w.Add(FOGCOL, 0x3C8A17);
        for (std::size_t b = group; b < group + 3; ++b) {
          const auto& bl = kBlend[b];
          w.Add(ALPHA_1, Alpha(bl[0], bl[1], bl[2], bl[3], kFix[b % std::size(kFix)]));
          // Sprites from each pixel of a group of four (each on its own two
          // rows), of lengths 1 to 23.
          w.Add(PRIM, Prim(6, 0, 0, look.fog, 1));
          for (u64 first = 0; first < 4; ++first) {
            for (u64 length = 1; length <= 23; ++length) {
              const double x = 7.0 + static_cast<double>(first + 26 * length);
              const double y = place.y0 + static_cast<double>(8 * (b - group) + 2 * first);
              w.Add(RGBAQ, Rgbaq(0x25 * (first + 1), 0xE0 - 9 * length, 0x71 + b, look.alpha));
              w.Add(XYZF2, Xyzf(Sx(x), Sy(y), 0x100, 0x55));
              w.Add(XYZF2, Xyzf(Sx(x + static_cast<double>(length)), Sy(y + 2.0), 0x100, 0x55));
            }
          }
        }
        // A triangle, flat shaded, over them all: the rows' ends move with
        // its edges.
        w.Add(PRIM, Prim(3, 0, 0, look.fog, 1));
        w.Add(RGBAQ, Rgbaq(0xF0, 0x08, 0x99, look.alpha));
        w.Add(XYZF2, Xyzf(Sx(3.3), Sy(place.y0), 0x100, 0x30));
        w.Add(XYZF2, Xyzf(Sx(617.8), Sy(place.y0 + 2.5), 0x100, 0x30));
        w.Add(XYZF2, Xyzf(Sx(201.1), Sy(place.y1 + 0.7), 0x100, 0x30));
        paths.Match(w, start, std::string(look.what) + ", blends " + std::to_string(group) + " to " +
                                  std::to_string(group + 2) + ", " + place.what);
      }
    }
  }
}

// Gouraud, depth-tested perspective triangles (the scenes' spans) whose S
// and T cross a texel coordinate's boundary every few pixels, on long rows:
// there the floor of S / Q depends on every rounding of the sums that step
// S, T and Q from pixel to pixel, which the groups of four and eight must
// take in the scalar steps' order. Each slope nearest and bilinear, with Q
// the same at every corner (S / Q landing on boundaries exactly) or
// varying, blended or not, from even and odd first pixels.
TEST(GsFastPath, PerspectiveRowsOnTexelBoundariesMatchTheScalarPipeline) {
  using namespace platform::gs;
  std::vector<uint8_t> start(Gs::kLocalMemoryBytes);
  Noise(start, 0x9E35);
  struct Case {
    u64 tw;            // log2 of the level's width and height
    double width;      // the triangle's top row, pixels
    float s0, s1, t1;  // S at the left and right corners, T at the right
    float q0, q1;      // Q at the left corners and the right one
    float q2 = 0;      // Q at the bottom-left corner when not 0 (else q0)
  };
  const Case kCases[] = {
      {3, 384, 0.0f, 1.0f, 0.5f, 1.0f, 1.0f},  // on a boundary every third pixel
      {5, 600, 0.25f, 2.25f, 1.0f, 1.0f, 1.0f},
      {4, 560, -1.0f, 1.5f, -0.75f, 0.5f, 0.5f},  // S and T through zero
      {6, 448, 0.0f, 0.75f, 0.3f, 2.0f, 2.0f},
      {3, 630, 0.1f, 2.9f, 0.7f, 1.0f, 3.0f},  // Q varying along the row
      {7, 500, 0.0f, 0.1f, 0.05f, 0.25f, 0.75f},
      // S three quarters of Q (each row starting on one boundary) and T
      // nought: Q alone crosses a power of two inside a whole group, mid-row,
      // upward and downward, so Q's lane guesses fail there while S's and
      // T's hold, and the group falls back to its own sums.
      {3, 600, 0.75f, 0.75f, 0.0f, 1.5f, 3.0f},
      {3, 600, 0.75f, 0.75f, 0.0f, 3.0f, 1.5f},
      {4, 520, 0.75f, 0.75f, 0.0f, 1.25f, 2.5f},
      // The same, Q crossing its power of two in a row's second group,
      // before S / Q's own roundings have moved it off the boundary: Q at
      // the left edge just under 2 (or just over), and another Q at the
      // bottom-left corner, so each row crosses at another pixel (with Q
      // varying along x alone every row would be the same trial). Every Q
      // has its float's last two bits clear, so S is three quarters of it
      // exactly.
      {3, 600, 0.75f, 0.75f, 0.0f, 1.9921875f, 2.5f, 1.96875f},
      {3, 600, 0.75f, 0.75f, 0.0f, 1.99609375f, 2.25f, 1.984375f},
      {4, 560, 0.75f, 0.75f, 0.0f, 1.9921875f, 2.75f, 1.9375f},
      {3, 600, 0.75f, 0.75f, 0.0f, 2.0078125f, 1.5f, 2.0625f},
  };
  PathsAgainstReference paths;
  for (const Case& c : kCases) {
    for (u64 linear : {0, 1}) {
      for (int shift : {0, 1}) {
        Writes w;
        w.Add(FRAME_1, Frame(0, 10, 0x00, 0));
        w.Add(ZBUF_1, Zbuf(140, 0x30 | (shift != 0 ? 1u : 0u), 0));
        w.Add(XYOFFSET_1, XyOffset(kOfx * 16, kOfy * 16));
        w.Add(SCISSOR_1, Scissor(0, 639, 0, 447));
        w.Add(TEST_1, gstest::Test(0, 1, 0, 0, 0, 0, 1, 2 + shift));  // depth GEQUAL or GREATER
        w.Add(ALPHA_1, Alpha(0, 1, 0, 1, 0));
        w.Add(COLCLAMP, 1);
        w.Add(TEX0_1, Tex0(320 * 32, 4, 0x00, c.tw, c.tw, 1, 0));
        w.Add(TEX1_1, Tex1(1, 0, linear, linear, 0, 0));
        w.Add(CLAMP_1, Clamp(0, 0));
        w.Add(PRIM, Prim(3, 1, 1, 0, shift != 0, 0));
        const double x0 = 1 + shift, x1 = std::min(x0 + c.width, 639.0);
        w.Add(RGBAQ, Rgbaq(0x80, 0x70, 0x90, 0x80, c.q0));
        w.Add(ST, St(c.s0 * c.q0, 0.0f));
        w.Add(XYZ2, Xyz(Sx(x0), Sy(2), 0x10000));
        w.Add(RGBAQ, Rgbaq(0x20, 0xF0, 0x40, 0xC0, c.q1));
        w.Add(ST, St(c.s1 * c.q1, c.t1 * c.q1));
        w.Add(XYZ2, Xyz(Sx(x1), Sy(2), 0x30000));
        const float q2 = c.q2 != 0 ? c.q2 : c.q0;
        w.Add(RGBAQ, Rgbaq(0xFF, 0x10, 0x60, 0x40, q2));
        w.Add(ST, St(c.s0 * q2, c.t1 * q2));
        w.Add(XYZ2, Xyz(Sx(x0), Sy(60), 0x20000));
        paths.Match(w, start,
                    "width " + std::to_string(static_cast<int>(c.width)) + (linear ? ", bilinear" : ", nearest") +
                        ", first pixel " + std::to_string(static_cast<int>(x0)));
      }
    }
  }
}

// Small perspective triangles with S and T fixed fractions of Q at every
// corner (so that S / Q and T / Q lie on a texel's edge at every pixel, but
// for the sums' rounding), Q near a power of two; every Q has its last bits
// clear, so S and T are their fractions of it exactly.
struct FractionsOfQ {
  u64 tw;            // log2 of the level's width and height
  float fs, ft;      // S and T as fractions of Q
  float qa, qb, qc;  // Q at the top-left, top-right and bottom corners
};

// Draws `cells` triangles of c (cell k's corners from corners(k, xs, ys),
// its Q a step of 2^-9 on from the last), Gouraud, depth ALWAYS and written,
// nearest or bilinear; with `ate`, under an alpha test GEQUAL 0x40 over the
// texels' noise alphas, failing pixels kept. Every path against the
// reference.
template <typename Corners>
void MatchFractionsOfQ(PathsAgainstReference& paths, const std::vector<uint8_t>& start, const FractionsOfQ& c,
                       u64 linear, u64 ate, u64 scissorLeft, int cells, Corners corners, const std::string& what) {
  using namespace platform::gs;
  Writes w;
  w.Add(FRAME_1, Frame(0, 10, 0x00, 0));
  w.Add(ZBUF_1, Zbuf(140, 0x30, 0));
  w.Add(XYOFFSET_1, XyOffset(kOfx * 16, kOfy * 16));
  w.Add(SCISSOR_1, Scissor(scissorLeft, 639, 0, 447));
  w.Add(TEST_1, ate != 0 ? gstest::Test(1, 5, 0x40, 0, 0, 0, 1, 1) : gstest::Test(0, 1, 0, 0, 0, 0, 1, 1));
  w.Add(ALPHA_1, Alpha(0, 1, 0, 1, 0));
  w.Add(COLCLAMP, 1);
  w.Add(TEX0_1, Tex0(320 * 32, 4, 0x00, c.tw, c.tw, 1, 0));
  w.Add(TEX1_1, Tex1(1, 0, linear, linear, 0, 0));
  w.Add(CLAMP_1, Clamp(0, 0));
  w.Add(PRIM, Prim(3, 1, 1, 0, 1, 0));
  for (int cell = 0; cell < cells; ++cell) {
    const float dq = static_cast<float>(cell % 7 - 3) / 512.0f;
    double xs[3], ys[3];
    corners(cell, xs, ys);
    const float qs[3] = {c.qa + dq, c.qb + dq, c.qc - dq};
    for (int v = 0; v < 3; ++v) {
      w.Add(RGBAQ, Rgbaq(0x40 + 0x50 * v, 0xE0 - 0x40 * v, 0x30 + cell, 0x80, qs[v]));
      w.Add(ST, St(c.fs * qs[v], c.ft * qs[v]));
      w.Add(XYZ2, Xyz(Sx(xs[v]), Sy(ys[v]), 0x100));
    }
  }
  paths.Match(w, start,
              "log2 size " + std::to_string(c.tw) + (linear ? ", bilinear" : ", nearest") + ", Q from " +
                  std::to_string(c.qa) + what);
}

// A row of two to seven pixels drawn as one group sums its S, T and Q pixel
// after pixel as the scalar pixels do; sums made any other way (the step
// times the pixel's index) round otherwise, which shows where S / Q lies on
// a texel's edge. Small triangles whose rows run from seven pixels to one,
// from odd and even pixels, Q crossing a power of two inside their rows, a
// little further on in each cell; nearest and bilinear.
TEST(GsFastPath, PerspectiveRowsOfOneGroupOnTexelBoundariesMatchTheScalarPipeline) {
  std::vector<uint8_t> start(platform::gs::Gs::kLocalMemoryBytes);
  Noise(start, 0x51D3);
  const FractionsOfQ kCases[] = {
      {3, 0.75f, 0.5f, 1.9921875f, 2.0078125f, 1.96875f},   // Q up through 2 along the rows
      {3, 0.75f, 0.25f, 2.0078125f, 1.9921875f, 2.03125f},  // and down through it
      {4, 0.75f, 0.75f, 0.99609375f, 1.00390625f, 0.984375f},
      {3, 0.5f, 0.75f, 3.984375f, 4.015625f, 3.9375f},
      {5, 0.375f, 0.625f, 1.9375f, 2.0625f, 2.0f},
  };
  // Cells 13 pixels apart, an eighth of a pixel on each time, in rows of
  // cells 12 apart.
  auto corners = [](int cell, double (&xs)[3], double (&ys)[3]) {
    const double x = 4 + 13 * (cell % 32) + (cell % 8) / 8.0, y = 2 + 12 * (cell / 32);
    xs[0] = x, xs[1] = x + 7.5, xs[2] = x + 2;
    ys[0] = y, ys[1] = y + 0.25, ys[2] = y + 8;
  };
  PathsAgainstReference paths;
  for (const FractionsOfQ& c : kCases)
    for (u64 linear : {0, 1}) MatchFractionsOfQ(paths, start, c, linear, 0, 0, 96, corners, "");
}

// A perspective group that is not whole (a row's first from an odd pixel,
// its last of one to seven pixels, or one group that is both) sums its S,
// T and Q as the scalar pixels do, whichever way the groups get them: a
// lane one pixel off, or a sum from the wrong pixel, shows where S / Q lies
// on a texel's edge. Triangles whose two edges slant, so that their rows
// start from both parities and end at every length of last group, rows of
// some thirty pixels down to one; the first column cut by the scissor (its
// rows start at the scissor's edge, odd or even); Q crossing a power of
// two in some rows' part groups (where the lane proofs fail). Nearest and
// bilinear; with an alpha test too, which sends rows of five to seven
// pixels to the groups of eight as one part group (the one-group rows take
// no alpha test), and draws each row in a call of its own.
TEST(GsFastPath, PerspectivePartGroupsFromEitherParityMatchTheScalarPipeline) {
  std::vector<uint8_t> start(platform::gs::Gs::kLocalMemoryBytes);
  Noise(start, 0x7A27);
  const FractionsOfQ kCases[] = {
      {3, 0.75f, 0.5f, 1.9921875f, 2.0078125f, 1.96875f},  // Q up through 2 along the rows
      {4, 0.75f, 0.25f, 2.0078125f, 1.9921875f, 2.03125f},  // and down through it
      {3, 0.5f, 0.75f, 1.0f, 1.0f, 1.0f},                    // Q constant: S / Q on an edge each pixel
      {5, 0.375f, 0.625f, 3.9375f, 4.0625f, 4.0f},
  };
  // Cells 41 pixels apart, an eighth of a pixel on each time, in rows of
  // cells 30 apart; each cell's right corner a quarter pixel on from the
  // last.
  auto corners = [](int cell, double (&xs)[3], double (&ys)[3]) {
    const double x = 2 + 41 * (cell % 15) + (cell % 8) / 8.0, y = 2 + 30 * (cell / 15);
    xs[0] = x, xs[1] = x + 30.5 + (cell % 5) / 4.0, xs[2] = x + 9.25;
    ys[0] = y, ys[1] = y + 0.75, ys[2] = y + 26;
  };
  PathsAgainstReference paths;
  for (const FractionsOfQ& c : kCases)
    for (u64 linear : {0, 1})
      for (u64 ate : {0, 1})
        for (u64 scissorLeft : {9, 10})
          MatchFractionsOfQ(paths, start, c, linear, ate, scissorLeft, 45, corners,
                            (ate != 0 ? ", alpha tested" : "") + std::string(", scissor from ") +
                                std::to_string(scissorLeft));
}

// The specialised spans under an alpha test and over 16-bit depth: every
// ATST with every AFAIL, over no depth, 32-, 24- and both 16-bit depth
// formats, each (test, fail) pair over two of them. The texture's alphas
// are AREF and its neighbours, so that a group's lanes pass and fail the
// alpha test side by side; the depth buffer holds depths at their ends (0,
// the format's top) beside noise, and the vertices' depths run from 0 past
// a 16-bit depth's top (clamped). A perspective Gouraud triangle gives
// long rows from both parities; flat UV sprites from each pixel of a group
// of four, of lengths 1 to 19, give spans under eight, odd first pixels
// and tails. Blended and not, nearest and bilinear, in turn.
TEST(GsFastPath, AlphaTestedSpansOverEveryDepthFormatMatchTheScalarPipeline) {
  using namespace platform::gs;
  struct Depth {
    const char* what;
    u64 psm, ztst, zmsk;  // ZBUF's format, TEST's ZTST (1: ALWAYS), ZMSK
    uint32_t top;         // the format's largest depth
  };
  const Depth kDepths[] = {
      {"no depth", 0x30, 1, 1, 0xFFFFFFFFu},       {"Z32 GEQUAL", 0x30, 2, 0, 0xFFFFFFFFu},
      {"Z24 GREATER", 0x31, 3, 0, 0xFFFFFFu},      {"Z16 GEQUAL", 0x32, 2, 0, 0xFFFFu},
      {"Z16S GREATER", 0x3A, 3, 1, 0xFFFFu},       {"Z16 written only", 0x32, 1, 0, 0xFFFFu},
  };
  std::vector<uint8_t> noise(Gs::kLocalMemoryBytes);
  Noise(noise, 0xA1FA);
  PathsAgainstReference paths;
  int differing = 0;
  for (u64 atst = 0; atst < 8 && differing < 5; ++atst) {
    for (u64 afail = 0; afail < 4; ++afail) {
      const u64 i = atst * 4 + afail;
      for (const std::size_t d : {i % 6, (i + 3) % 6}) {
        const Depth& depth = kDepths[d];
        Rng r{i * 977 + d};
        const u64 aref = 1 + r.Below(254);
        std::vector<uint8_t> start = noise;
        auto word = [&](std::size_t at) -> uint32_t& { return reinterpret_cast<uint32_t*>(start.data())[at]; };
        // The texture's page: alphas AREF - 1, AREF and AREF + 1.
        for (std::size_t w = 320 * 2048; w < 321 * 2048; ++w)
          word(w) = (word(w) & 0xFFFFFFu) | static_cast<uint32_t>(aref - 1 + r.Below(3)) << 24;
        // The depth buffer's pages: a third of the words 0 or all ones.
        for (std::size_t w = 140 * 2048; w < 280 * 2048; ++w)
          if (r.Below(3) == 0) word(w) = r.Below(2) != 0 ? 0xFFFFFFFFu : 0;
        const u64 blended = i & 1, linear = (i >> 1) & 1;
        Writes w;
        w.Add(FRAME_1, Frame(0, 10, 0x00, i % 5 == 0 ? 0x00FF00FFu : 0));
        w.Add(ZBUF_1, Zbuf(140, depth.psm, depth.zmsk));
        w.Add(XYOFFSET_1, XyOffset(kOfx * 16, kOfy * 16));
        w.Add(SCISSOR_1, Scissor(0, 639, 0, 447));
        w.Add(TEST_1, gstest::Test(1, atst, aref, afail, 0, 0, 1, depth.ztst));
        w.Add(ALPHA_1, Alpha(0, 1, 0, 1, 0));
        w.Add(FBA_1, i % 3 == 0);
        w.Add(COLCLAMP, 1);
        w.Add(TEX0_1, Tex0(320 * 32, 4, 0x00, 4, 4, 1, 0));  // MODULATE, the texel's alpha
        w.Add(TEX1_1, Tex1(1, 0, linear, linear, 0, 0));
        w.Add(CLAMP_1, Clamp(0, 0));
        // The triangle: depth 0 at its left corners to past a 16-bit
        // depth's top (or the format's top) at its right.
        const uint32_t far = depth.top == 0xFFFFu ? 0x2FFFFu : depth.top;
        w.Add(PRIM, Prim(3, 1, 1, 0, blended, 0));
        w.Add(RGBAQ, Rgbaq(0x80, 0x70, 0x90, 0x80, 1.0f));
        w.Add(ST, St(0.0f, 0.0f));
        w.Add(XYZ2, Xyz(Sx(1.5), Sy(2), 0));
        w.Add(RGBAQ, Rgbaq(0x20, 0xF0, 0x40, 0x80, 2.0f));
        w.Add(ST, St(6.0f, 1.0f));
        w.Add(XYZ2, Xyz(Sx(630), Sy(10), far));
        w.Add(RGBAQ, Rgbaq(0xFF, 0x10, 0x60, 0x80, 1.0f));
        w.Add(ST, St(0.0f, 2.0f));
        w.Add(XYZ2, Xyz(Sx(2.5), Sy(40), depth.top / 2));
        // The sprites, flat, at the format's top depth or half of it.
        w.Add(PRIM, Prim(6, 0, 1, 0, blended, 1));
        w.Add(RGBAQ, Rgbaq(0x70, 0x80, 0x60, 0x80));
        for (u64 first = 0; first < 4; ++first) {
          for (u64 length = 1; length <= 19; ++length) {
            const double x = 3.0 + static_cast<double>(first + 30 * length);
            const double y = 50.0 + static_cast<double>(3 * first);
            const uint32_t z = length % 2 != 0 ? depth.top : depth.top / 2;
            w.Add(UV, Uv(16 * length, 16 * first));
            w.Add(XYZ2, Xyz(Sx(x), Sy(y), z));
            w.Add(UV, Uv(16 * length + 16 * 11, 16 * first + 40));
            w.Add(XYZ2, Xyz(Sx(x + static_cast<double>(length)), Sy(y + 3.0), z));
          }
        }
        if (!paths.Match(w, start,
                         "ATST " + std::to_string(atst) + ", AFAIL " + std::to_string(afail) + ", " + depth.what +
                             (blended ? ", blended" : "") + (linear ? ", bilinear" : ", nearest")))
          ++differing;
      }
    }
  }
}

// The block-row and row-run tables' shared registers: (Cs - Cd) As + Cd
// clamped, a 32 x 32 level at page 320 read bilinear under REPEAT, a fog
// colour.
void AddSceneTextureAndBlend(Writes& w) {
  using namespace platform::gs;
  w.Add(ALPHA_1, Alpha(0, 1, 0, 1, 0));
  w.Add(COLCLAMP, 1);
  w.Add(TEX0_1, Tex0(320 * 32, 4, 0x00, 5, 5, 1, 0));
  w.Add(TEX1_1, Tex1(1, 0, 1, 1, 0, 0));
  w.Add(CLAMP_1, Clamp(0, 0));
  w.Add(FOGCOL, 0x3060C0);
}

// The scenes' spans from every pixel of a block row and of every length:
// right triangles whose vertical left edge starts the rows at one pixel
// and whose rows shorten from forty pixels to none, the left edge placed on
// each pixel from 48 to 71, so that the groups of eight start at every
// offset within a block of the frame's and depth buffer's pages and
// cross block edges and the page edge at 64 at every offset. Each with
// perspective and with texel coordinates, depth formats of 32 and 24 bits,
// blended and not, fogged and not (a triangle's colour and fog step in lanes
// in spans of any length, the one-pixel spans have a path of their own),
// and with the vertex's alpha and untextured without depth, whose settings
// have eight-pixel loops of their own: each loop starts a span's groups on
// every pixel and ends them on every pixel of a group. The noise's depths
// lie above the triangles' and fail them; the last rows' triangles lie
// above nearly all of it (zbase), so their groups are drawn, not skipped.
TEST(GsFastPath, SceneSpansFromEveryPixelOfABlockRowMatchBitForBit) {
  using namespace platform::gs;
  std::vector<uint8_t> start(Gs::kLocalMemoryBytes);
  Noise(start, 0xB10C);
  struct Look {
    u64 fst, zpsm, abe, fpsm, fge, tcc = 1, tme = 1, ztst = 2, zmsk = 0, zbase = 0;
  };
  constexpr u64 kFront = 0xFFF00000;
  constexpr Look kLooks[] = {{0, 0x0, 1, 0x00, 0},       {0, 0x1, 0, 0x01, 0}, {1, 0x1, 1, 0x00, 0},
                             {1, 0x0, 0, 0x00, 0},       {0, 0x0, 1, 0x00, 1}, {1, 0x1, 0, 0x00, 1},
                             {0, 0x0, 1, 0x00, 0, 1, 0, 1, 1},  // untextured, depth neither tested nor written
                             {0, 0x0, 1, 0x00, 0, 1, 1, 2, 0, kFront},  // the usual, blended and not, in front
                             {0, 0x0, 0, 0x00, 0, 1, 1, 2, 0, kFront},
                             {0, 0x0, 1, 0x00, 0, 0, 1, 2, 0, kFront}};  // the vertex's alpha
  PathsAgainstReference paths;
  int differing = 0;
  for (const Look& look : kLooks) {
    for (int left = 48; left < 72 && differing < 5; ++left) {
      Writes w;
      w.Add(FRAME_1, Frame(0, 10, look.fpsm, 0));
      w.Add(ZBUF_1, Zbuf(140, 0x30 | look.zpsm, look.zmsk));
      w.Add(XYOFFSET_1, XyOffset(kOfx * 16, kOfy * 16));
      w.Add(SCISSOR_1, Scissor(0, 639, 0, 447));
      w.Add(TEST_1, gstest::Test(0, 1, 0, 0, 0, 0, 1, look.ztst));  // depth GEQUAL over the noise, or ALWAYS
      AddSceneTextureAndBlend(w);
      w.Add(TEX0_1, Tex0(320 * 32, 4, 0x00, 5, 5, look.tcc, 0));
      w.Add(PRIM, Prim(3, 1, look.tme, look.fge, look.abe, look.fst));
      const double x0 = left, y0 = 3 + left % 5;
      w.Add(RGBAQ, Rgbaq(0x80, 0x70, 0x90, 0x80, 1.0f));
      w.Add(ST, St(0.1f, 0.2f));
      w.Add(UV, Uv(40, 70));
      w.Add(FOG, u64{0x10} << 56);
      w.Add(XYZ2, Xyz(Sx(x0), Sy(y0), look.zbase + 0x8000));
      w.Add(RGBAQ, Rgbaq(0x20, 0xF0, 0x40, 0xC0, 2.5f));
      w.Add(ST, St(2.0f, 0.4f));
      w.Add(UV, Uv(500, 90));
      w.Add(FOG, u64{0xF7} << 56);
      w.Add(XYZ2, Xyz(Sx(x0 + 40), Sy(y0), look.zbase + 0x90000));
      w.Add(RGBAQ, Rgbaq(0xFF, 0x10, 0x60, 0x40, 1.5f));
      w.Add(ST, St(0.3f, 1.4f));
      w.Add(UV, Uv(60, 400));
      w.Add(FOG, u64{0x80} << 56);
      w.Add(XYZ2, Xyz(Sx(x0), Sy(y0 + 40), look.zbase + 0x40000));
      if (!paths.Match(w, start,
                       std::string(look.tme == 0 ? "untextured" : look.fst ? "texel coordinates" : "perspective") +
                           ", depth psm " + std::to_string(look.zpsm) + (look.ztst == 1 ? " untested" : "") + (look.zbase != 0 ? " in front" : "") +
                           (look.abe ? ", blended" : "") + (look.fge ? ", fogged" : "") +
                           (look.tcc == 0 ? ", the vertex's alpha" : "") + ", left edge " + std::to_string(left)))
        ++differing;
    }
  }
}

// The eight-pixel groups of the settings most scene spans share (no alpha
// test; 32- or 24-bit depth tested GEQUAL and written; MODULATE with the
// texel's alpha under REPEAT; (Cs - Cd) As + Cd clamped, without PABE),
// which take constants for those settings, the blended ones with the
// vertex's alpha instead (a twin of their own), untextured spans blended
// without depth (the same blend's constants), blends that give back the
// source colour (drawn as unblended), and the same spans with each setting
// changed in turn, which do not: each against the scalar pipeline.
// Perspective bilinear Gouraud triangles whose slanted left edges start
// rows on each pixel of a group and of a pair, over a depth buffer whose blocks hold depths every
// pixel passes, fails, or meets at random, so that whole groups are drawn,
// skipped and drawn in part.
TEST(GsFastPath, SpansOfTheUsualSettingsAndOfEachChangedMatchBitForBit) {
  using namespace platform::gs;
  struct Settings {
    const char* what;
    u64 zpsm = 0, zmsk = 0, ztst = 2, ate = 0, tfx = 0, tcc = 1, wms = 0, wmt = 0;
    u64 blend[4] = {0, 1, 0, 1}, fix = 0x50;
    u64 abe = 1, pabe = 0, colclamp = 1, fge = 0, iip = 1, linear = 1, tme = 1;
  };
  auto with = [](const char* what, auto change) {
    Settings s;
    s.what = what;
    change(s);
    return s;
  };
  const Settings kSettings[] = {
      with("the usual, blended", [](Settings&) {}),
      with("the usual, unblended", [](Settings& s) { s.abe = 0; }),
      with("the usual, 24-bit depth, fogged", [](Settings& s) { s.zpsm = 1, s.fge = 1; }),
      with("the usual, unblended, fogged", [](Settings& s) { s.abe = 0, s.fge = 1; }),
      with("the usual, without depth", [](Settings& s) { s.ztst = 1, s.zmsk = 1; }),
      with("16-bit depth", [](Settings& s) { s.zpsm = 2; }),
      with("16-bit depth, unblended", [](Settings& s) { s.zpsm = 2, s.abe = 0; }),
      with("depth GREATER", [](Settings& s) { s.ztst = 3; }),
      with("depth GREATER, unblended", [](Settings& s) { s.ztst = 3, s.abe = 0; }),
      with("depth not written", [](Settings& s) { s.zmsk = 1; }),
      with("depth written untested", [](Settings& s) { s.ztst = 1; }),
      with("alpha test", [](Settings& s) { s.ate = 1; }),
      with("alpha test, unblended", [](Settings& s) { s.ate = 1, s.abe = 0; }),
      with("alpha test, without depth", [](Settings& s) { s.ate = 1, s.ztst = 1, s.zmsk = 1; }),
      with("DECAL", [](Settings& s) { s.tfx = 1; }),
      with("HIGHLIGHT, unblended", [](Settings& s) { s.tfx = 2, s.abe = 0; }),
      // The usual settings with the vertex's alpha have a twin of their own
      // when blended over depth; each change from them takes the general one.
      with("the vertex alpha", [](Settings& s) { s.tcc = 0; }),
      with("the vertex alpha, 24-bit depth, fogged", [](Settings& s) { s.tcc = 0, s.zpsm = 1, s.fge = 1; }),
      with("the vertex alpha, unblended", [](Settings& s) { s.tcc = 0, s.abe = 0; }),
      with("the vertex alpha, 16-bit depth", [](Settings& s) { s.tcc = 0, s.zpsm = 2; }),
      with("the vertex alpha, alpha test", [](Settings& s) { s.tcc = 0, s.ate = 1; }),
      with("the vertex alpha, CLAMP across", [](Settings& s) { s.tcc = 0, s.wms = 1; }),
      with("the vertex alpha, blend C = Ad", [](Settings& s) { s.tcc = 0, s.blend[2] = 1; }),
      with("the vertex alpha, without depth", [](Settings& s) { s.tcc = 0, s.ztst = 1, s.zmsk = 1; }),
      with("CLAMP across", [](Settings& s) { s.wms = 1; }),
      with("CLAMP down, unblended", [](Settings& s) { s.wmt = 1, s.abe = 0; }),
      with("CLAMP down, without depth", [](Settings& s) { s.wmt = 1, s.ztst = 1, s.zmsk = 1; }),
      with("blend A = Cd", [](Settings& s) { s.blend[0] = 1; }),
      with("blend B = 0", [](Settings& s) { s.blend[1] = 2; }),
      with("blend C = FIX", [](Settings& s) { s.blend[2] = 2; }),
      with("blend C = Ad", [](Settings& s) { s.blend[2] = 1; }),
      with("blend D = Cs", [](Settings& s) { s.blend[3] = 0; }),
      with("PABE", [](Settings& s) { s.pabe = 1; }),
      with("colours wrapped", [](Settings& s) { s.colclamp = 0; }),
      with("flat shading", [](Settings& s) { s.iip = 0; }),
      with("nearest texels", [](Settings& s) { s.linear = 0; }),
      // 16-bit depth in both layouts, with settings the spans of it carry.
      with("16-bit depth, fogged", [](Settings& s) { s.zpsm = 2, s.fge = 1; }),
      with("16-bit depth S, unblended", [](Settings& s) { s.zpsm = 0xA, s.abe = 0; }),
      with("16-bit depth S, fogged", [](Settings& s) { s.zpsm = 0xA, s.fge = 1; }),
      with("16-bit depth, alpha test", [](Settings& s) { s.zpsm = 2, s.ate = 1; }),
      with("16-bit depth, CLAMP across", [](Settings& s) { s.zpsm = 2, s.wms = 1; }),
      with("16-bit depth, GREATER, unblended", [](Settings& s) { s.zpsm = 2, s.ztst = 3, s.abe = 0; }),
      with("16-bit depth S, not written", [](Settings& s) { s.zpsm = 0xA, s.zmsk = 1; }),
      with("16-bit depth, blend C = Ad", [](Settings& s) { s.zpsm = 2, s.blend[2] = 1; }),
      with("16-bit depth, DECAL, unblended", [](Settings& s) { s.zpsm = 2, s.tfx = 1, s.abe = 0; }),
      // Blends that give back the source colour, and near ones that do not.
      with("blend C = FIX at 128", [](Settings& s) { s.blend[2] = 2, s.fix = 128; }),
      with("blend C = FIX at 128, 16-bit depth", [](Settings& s) { s.blend[2] = 2, s.fix = 128, s.zpsm = 2; }),
      with("blend B = D = 0, C = FIX at 128, alpha test",
           [](Settings& s) { s.blend[1] = 2, s.blend[2] = 2, s.blend[3] = 2, s.fix = 128, s.ate = 1; }),
      with("blend B = D = Cs, C = FIX at 128, wrapped, PABE",
           [](Settings& s) { s.blend[1] = 0, s.blend[2] = 2, s.blend[3] = 0, s.fix = 128, s.colclamp = 0, s.pabe = 1; }),
      with("blend C = FIX at 127", [](Settings& s) { s.blend[2] = 2, s.fix = 127; }),
      with("blend C = FIX at 128, D = 0", [](Settings& s) { s.blend[2] = 2, s.blend[3] = 2, s.fix = 128; }),
      // Untextured, blended without depth, then each setting changed.
      with("untextured, without depth", [](Settings& s) { s.tme = 0, s.ztst = 1, s.zmsk = 1; }),
      with("untextured, without depth, fogged", [](Settings& s) { s.tme = 0, s.ztst = 1, s.zmsk = 1, s.fge = 1; }),
      with("untextured, without depth, alpha test",
           [](Settings& s) { s.tme = 0, s.ztst = 1, s.zmsk = 1, s.ate = 1; }),
      with("untextured, without depth, PABE", [](Settings& s) { s.tme = 0, s.ztst = 1, s.zmsk = 1, s.pabe = 1; }),
      with("untextured, without depth, colours wrapped",
           [](Settings& s) { s.tme = 0, s.ztst = 1, s.zmsk = 1, s.colclamp = 0; }),
      with("untextured, without depth, blend C = Ad",
           [](Settings& s) { s.tme = 0, s.ztst = 1, s.zmsk = 1, s.blend[2] = 1; }),
  };
  std::vector<uint8_t> noise(Gs::kLocalMemoryBytes);
  Noise(noise, 0x05E7);
  PathsAgainstReference paths;
  int differing = 0;
  for (const Settings& set : kSettings) {
    const uint32_t top = set.zpsm == 0 ? 0xFFFFFFFFu : set.zpsm == 1 ? 0xFFFFFFu : 0xFFFFu;
    // The depth buffer's blocks (page 140 on) in turn 0, all ones, noise
    // and the depth D the second triangle lies at (GEQUAL passes it,
    // GREATER fails it).
    const uint32_t d = top / 2, dWord = set.zpsm >= 2 ? d | d << 16 : d;
    std::vector<uint8_t> start = noise;
    for (std::size_t w = 140 * 2048; w < 280 * 2048; ++w) {
      const std::size_t kind = (w >> 6) % 4;
      if (kind != 2) reinterpret_cast<uint32_t*>(start.data())[w] = kind == 0 ? 0 : kind == 1 ? 0xFFFFFFFFu : dWord;
    }
    for (int left = 48; left < 52 && differing < 5; ++left) {
      Writes w;
      w.Add(FRAME_1, Frame(0, 10, 0x00, 0));
      w.Add(ZBUF_1, Zbuf(140, 0x30 | set.zpsm, set.zmsk));
      w.Add(XYOFFSET_1, XyOffset(kOfx * 16, kOfy * 16));
      w.Add(SCISSOR_1, Scissor(0, 639, 0, 447));
      w.Add(TEST_1, gstest::Test(set.ate, 5, 0x60, 0, 0, 0, 1, set.ztst));  // alpha GEQUAL 0x60, else KEEP
      w.Add(ALPHA_1, Alpha(set.blend[0], set.blend[1], set.blend[2], set.blend[3], set.fix));
      w.Add(PABE, set.pabe);
      w.Add(COLCLAMP, set.colclamp);
      w.Add(FOGCOL, 0x3060C0);
      w.Add(TEX0_1, Tex0(320 * 32, 4, 0x00, 5, 5, set.tcc, set.tfx));
      w.Add(TEX1_1, Tex1(1, 0, set.linear, set.linear, 0, 0));
      w.Add(CLAMP_1, Clamp(set.wms, set.wmt));
      w.Add(PRIM, Prim(3, set.iip, set.tme, set.fge, set.abe, 0));
      // Rows of up to 44 pixels, from x = left on, their texels from
      // outside the level on both sides: the first triangle's depths across
      // a third to seven tenths of the format's range, the second's all D.
      const double x0 = left;
      for (const auto& [y0, z0, z1, z2] :
           {std::tuple{3.0 + left % 5, top / 3, top / 10 * 7, d}, std::tuple{50.0, d, d, d}}) {
        w.Add(RGBAQ, Rgbaq(0x80, 0x70, 0x90, 0x80, 1.0f));
        w.Add(ST, St(-0.2f, -0.1f));
        w.Add(FOG, u64{0x10} << 56);
        w.Add(XYZ2, Xyz(Sx(x0), Sy(y0), z0));
        w.Add(RGBAQ, Rgbaq(0x20, 0xF0, 0x40, 0xC0, 2.5f));
        w.Add(ST, St(4.0f, 0.4f));
        w.Add(FOG, u64{0xF7} << 56);
        w.Add(XYZ2, Xyz(Sx(x0 + 44), Sy(y0), z1));
        w.Add(RGBAQ, Rgbaq(0xFF, 0x10, 0x60, 0x40, 1.5f));
        w.Add(ST, St(0.3f, 3.0f));
        w.Add(FOG, u64{0x80} << 56);
        w.Add(XYZ2, Xyz(Sx(x0 + 3), Sy(y0 + 30), z2));
      }
      if (!paths.Match(w, start, std::string(set.what) + ", left edge " + std::to_string(left))) ++differing;
    }
  }
}

// A band of sixteen small triangles from row y down, height rows tall,
// whose rows are zero to eleven pixels long: the left corners on pixels
// 16 + 41 j, every offset within a block row twice, the last one past the
// frame's right edge; zs their vertices' depths.
void AddShortRowTriangles(Writes& w, double y, int height, const u64 (&zs)[3]) {
  using namespace platform::gs;
  for (int j = 0; j < 16; ++j) {
    const double x = 16 + 41 * j + (j % 5) / 8.0;
    const double width = 9 + j % 3, apex = j % 2 == 0 ? 0.0 : width / 2;
    const double xs[3] = {x, x + width, x + apex}, ys[3] = {y, y + (j % 3) / 4.0, y + height};
    for (int c = 0; c < 3; ++c) {
      w.Add(RGBAQ, Rgbaq(0x20 + 0x50 * c, 0xF0 - 0x30 * c, 0x40 + j * 8, 0x40 + 0x30 * c, 1.0f + c * 0.75f));
      w.Add(ST, St(0.1f + c * 0.6f, 0.2f + j * 0.05f));
      w.Add(UV, Uv(40 + 200 * c, 70 + 20 * j));
      w.Add(XYZF2, Xyzf(Sx(xs[c]), Sy(ys[c]), zs[c], 0x10 + 0x70 * c));
    }
  }
}

// A triangle's rows go to its span drawer several at a time, so what a
// row leaves behind (its addresses, its values, a pixel cut at the end of
// memory) must not reach the next row, and no row may be lost or drawn
// twice where the runs are handed on. Triangles of one row to forty (runs
// of rows longer than a hand-off), whose rows are zero to eleven pixels
// long and start on every pixel of a block row, the page's edge at 64
// among them, each through a kind of span drawer: the specialised spans
// (perspective and bilinear, texel coordinates over 16-bit depth, an
// untextured fogged one without depth, one under an alpha test), the flat
// span with and without depth, the vector span, and the first again with
// the scissor cutting a triangle's left columns and every triangle's first
// and last rows and the scan mask dropping every even row.
TEST(GsFastPath, RunsOfShortRowsOfEveryTriangleHeightMatchBitForBit) {
  using namespace platform::gs;
  std::vector<uint8_t> start(Gs::kLocalMemoryBytes);
  Noise(start, 0x2077);
  struct Kind {
    u64 zpsm, zmsk, test, prim, scanmsk;
    bool cut;  // the scissor inside the triangles
  };
  const u64 kDepthTest = gstest::Test(0, 1, 0, 0, 0, 0, 1, 2), kNoDepth = gstest::Test(0, 1, 0, 0, 0, 0, 1, 1);
  const Kind kKinds[] = {
      {0x30, 0, kDepthTest, Prim(3, 1, 1, 0, 1, 0), 0, false},  // perspective, bilinear, blended
      {0x32, 0, gstest::Test(0, 1, 0, 0, 0, 0, 1, 3), Prim(3, 1, 1, 0, 0, 1), 0, false},  // texel coordinates
      {0x30, 1, kNoDepth, Prim(3, 1, 0, 1, 1, 0), 0, false},  // untextured, fogged
      {0x31, 0, gstest::Test(1, 5, 0x60, 1, 0, 0, 1, 2), Prim(3, 1, 1, 0, 1, 1), 0, false},  // alpha tested
      {0x30, 0, kDepthTest, Prim(3, 0, 0, 0, 1, 0), 0, false},  // flat
      {0x30, 1, kNoDepth, Prim(3, 0, 0, 0, 1, 0), 0, false},  // flat, no depth
      {0x30, 1, kNoDepth, Prim(3, 0, 1, 0, 1, 1), 0, false},  // the vector span
      {0x30, 0, kDepthTest, Prim(3, 1, 1, 0, 1, 0), 2, true},  // cut, every other row
  };
  constexpr int kHeights[] = {1, 2, 3, 5, 8, 15, 16, 17, 31, 32, 33, 40};
  PathsAgainstReference paths;
  int differing = 0;
  for (const int height : kHeights) {
    if (differing >= 5) break;
    Writes w;
    w.Add(FRAME_1, Frame(0, 10, 0x00, 0));
    w.Add(XYOFFSET_1, XyOffset(kOfx * 16, kOfy * 16));
    AddSceneTextureAndBlend(w);
    // A band of rows a kind (see AddShortRowTriangles).
    for (std::size_t k = 0; k < std::size(kKinds); ++k) {
      const Kind& kind = kKinds[k];
      const double y = 2 + static_cast<double>(k) * (height + 3);
      w.Add(ZBUF_1, Zbuf(140, kind.zpsm, kind.zmsk));
      // Cutting: the first triangle's left columns, the band's first and
      // last rows.
      const auto top = static_cast<u64>(y);
      w.Add(SCISSOR_1, kind.cut ? Scissor(19, 639, top + 1, top + static_cast<u64>(height) - 1)
                                : Scissor(0, 639, 0, 447));
      w.Add(TEST_1, kind.test);
      w.Add(SCANMSK, kind.scanmsk);
      w.Add(PRIM, kind.prim);
      AddShortRowTriangles(w, y, height, {0x8000, 0x90000, 0x40000});
    }
    if (!paths.Match(w, start, std::to_string(height) + " rows")) ++differing;
  }
}

// Short rows (the four-pixel groups and the pixels after them) over a depth
// buffer whose blocks in turn pass every pixel, fail every pixel, fail every
// other pair of pixels, or hold noise: the groups and the single pixels test
// the depth before they sample, so a group failing whole, in part, or at a
// row's either end must still step every value past what it skips. Small
// triangles whose rows are one to eleven pixels long and start on every
// pixel of a block row, odd and even, over 32-, 24- and 16-bit depth,
// GEQUAL and GREATER, blended and not.
TEST(GsFastPath, ShortRowsBehindAndInFrontOfTheDepthMatchBitForBit) {
  using namespace platform::gs;
  std::vector<uint8_t> start(Gs::kLocalMemoryBytes);
  Noise(start, 0x5D07);
  for (std::size_t w = 140 * 2048; w < 280 * 2048; ++w) {
    const std::size_t kind = (w >> 6) % 4;
    auto& word = reinterpret_cast<uint32_t*>(start.data())[w];
    if (kind == 0) word = 0;
    if (kind == 1 || (kind == 2 && ((w >> 1) & 1) != 0)) word = 0xFFFFFFFFu;
    if (kind == 2 && ((w >> 1) & 1) == 0) word = 0;
  }
  struct Kind {
    const char* what;
    u64 zpsm, ztst, abe, fge;
    u64 fbp = 0;  // 507: the frame's first 32 rows leave memory at column 320, the rest wholly outside
  };
  constexpr Kind kKinds[] = {{"32-bit GEQUAL, blended", 0x30, 2, 1, 0},   {"32-bit GEQUAL", 0x30, 2, 0, 0},
                             {"32-bit GREATER, blended, fogged", 0x30, 3, 1, 1}, {"24-bit GEQUAL", 0x31, 2, 0, 0},
                             {"24-bit GREATER, blended", 0x31, 3, 1, 0},  {"16-bit GEQUAL, blended", 0x32, 2, 1, 0},
                             {"16-bit GREATER, fogged", 0x32, 3, 0, 1},   {"16S-bit GEQUAL", 0x3A, 2, 0, 0},
                             {"32-bit GEQUAL, blended, the frame past the end of memory", 0x30, 2, 1, 0, 507},
                             {"16-bit GEQUAL, the frame past the end of memory", 0x32, 2, 0, 0, 507}};
  PathsAgainstReference paths;
  int differing = 0;
  for (const Kind& kind : kKinds) {
    Writes w;
    w.Add(FRAME_1, Frame(kind.fbp, 10, 0x00, 0));
    w.Add(ZBUF_1, Zbuf(140, kind.zpsm, 0));
    w.Add(XYOFFSET_1, XyOffset(kOfx * 16, kOfy * 16));
    w.Add(SCISSOR_1, Scissor(0, 639, 0, 447));
    w.Add(TEST_1, gstest::Test(0, 1, 0, 0, 0, 0, 1, kind.ztst));
    AddSceneTextureAndBlend(w);
    w.Add(PRIM, Prim(3, 1, 1, kind.fge, kind.abe, 0));
    // Bands of triangles 3, 8 and 17 rows tall, at depths under 2^16 so
    // that the blocks of ones fail every format.
    AddShortRowTriangles(w, 2, 3, {0x0800, 0x9000, 0x4000});
    AddShortRowTriangles(w, 8, 8, {0x0800, 0x9000, 0x4000});
    AddShortRowTriangles(w, 19, 17, {0x0800, 0x9000, 0x4000});
    if (!paths.Match(w, start, kind.what) && ++differing >= 5) break;
  }
}

// Rows of one to eleven pixels from every pixel of a block row (the rows
// of two to seven are one group of eight lanes where the chip has AVX-512,
// the shorter and longer ones the paths beside it) under each setting such
// a row takes: perspective and texel coordinates, bilinear and nearest,
// every texture function with and without the texel's alpha, REPEAT and
// CLAMP, untextured, flat colour and fog, depth of 32, 24 and 16 bits in
// both layouts tested, written, or both, each kind of blend, a frame mask
// and FBA, and the frame or the depth leaving memory part of the way
// along the rows; over a depth buffer whose blocks pass every pixel, fail
// every pixel, fail every other pair, or hold noise, so that a group is
// drawn whole, in part, or not at all.
TEST(GsFastPath, RowsOfOneGroupUnderEverySettingTheyTakeMatchBitForBit) {
  using namespace platform::gs;
  std::vector<uint8_t> noise(Gs::kLocalMemoryBytes);
  Noise(noise, 0x1647);
  struct Kind {
    const char* what;
    u64 zpsm = 0x30, zmsk = 0, ztst = 2, iip = 1, tme = 1, fge = 0, abe = 1, fst = 0, linear = 1;
    u64 tfx = 0, tcc = 1, wms = 0, wmt = 0, blend[4] = {0, 1, 0, 1}, fix = 0x50, pabe = 0, colclamp = 1;
    u64 fbmsk = 0, fba = 0;
    u64 fbp = 0, zbp = 140;  // 507: the buffer's first 32 rows leave memory at column 320
  };
  // Each kind changes the first one's settings (fields in declaration order).
  const Kind kKinds[] = {
      {.what = "perspective, bilinear, 32-bit GEQUAL, blended"},
      {.what = "unblended, fogged", .fge = 1, .abe = 0},
      {.what = "texel coordinates, 16-bit GREATER", .zpsm = 0x32, .ztst = 3, .fst = 1},
      {.what = "texel coordinates, nearest, 24-bit, unblended", .zpsm = 0x31, .abe = 0, .fst = 1, .linear = 0},
      {.what = "nearest, 16S-bit, fogged", .zpsm = 0x3A, .fge = 1, .linear = 0},
      {.what = "untextured, without depth, fogged", .zmsk = 1, .ztst = 1, .tme = 0, .fge = 1},
      {.what = "untextured, unblended, 32-bit", .tme = 0, .abe = 0},
      {.what = "flat colour, 24-bit", .zpsm = 0x31, .iip = 0},
      {.what = "flat colour, untextured, fogged", .iip = 0, .tme = 0, .fge = 1},
      {.what = "depth written untested", .ztst = 1},
      {.what = "depth tested unwritten, 16-bit", .zpsm = 0x32, .zmsk = 1},
      {.what = "DECAL, the vertex alpha", .tfx = 1, .tcc = 0},
      {.what = "HIGHLIGHT, unblended", .abe = 0, .tfx = 2},
      {.what = "HIGHLIGHT2, the vertex alpha", .tfx = 3, .tcc = 0},
      {.what = "CLAMP across and down", .wms = 1, .wmt = 1},
      {.what = "blend A = Cd, C = FIX", .blend = {1, 1, 2, 1}},
      {.what = "blend C = FIX at 128 (the source back)", .blend = {0, 1, 2, 1}, .fix = 128},
      {.what = "blend C = Ad, colours wrapped, PABE", .blend = {0, 1, 1, 1}, .pabe = 1, .colclamp = 0},
      {.what = "frame mask, FBA", .fbmsk = 0xFF00F00F, .fba = 1},
      {.what = "frame past the end of memory, blended", .fbp = 507},
      {.what = "frame past the end of memory, 16-bit, unblended", .zpsm = 0x32, .abe = 0, .fbp = 507},
      {.what = "depth past the end of memory", .zbp = 507},
      {.what = "depth past the end of memory, untested", .ztst = 1, .zbp = 507},
  };
  PathsAgainstReference paths;
  int differing = 0;
  for (const Kind& kind : kKinds) {
    // The depth buffer's blocks in turn 0, all ones, ones and zeros a pair
    // at a time, and noise (the triangles' depths, under 2^16, pass the
    // zeros and fail the ones in every format).
    std::vector<uint8_t> start = noise;
    for (std::size_t w = kind.zbp * 2048; w < std::min<std::size_t>(kind.zbp + 140, 512) * 2048; ++w) {
      const std::size_t block = (w >> 6) % 4;
      auto& word = reinterpret_cast<uint32_t*>(start.data())[w];
      if (block == 0 || (block == 2 && ((w >> 1) & 1) == 0)) word = 0;
      if (block == 1 || (block == 2 && ((w >> 1) & 1) != 0)) word = 0xFFFFFFFFu;
    }
    Writes w;
    w.Add(FRAME_1, Frame(kind.fbp, 10, 0x00, kind.fbmsk));
    w.Add(ZBUF_1, Zbuf(kind.zbp, kind.zpsm, kind.zmsk));
    w.Add(XYOFFSET_1, XyOffset(kOfx * 16, kOfy * 16));
    w.Add(SCISSOR_1, Scissor(0, 639, 0, 447));
    w.Add(TEST_1, gstest::Test(0, 1, 0, 0, 0, 0, 1, kind.ztst));
    w.Add(ALPHA_1, Alpha(kind.blend[0], kind.blend[1], kind.blend[2], kind.blend[3], kind.fix));
    w.Add(PABE, kind.pabe);
    w.Add(COLCLAMP, kind.colclamp);
    w.Add(FBA_1, kind.fba);
    w.Add(FOGCOL, 0x3060C0);
    w.Add(TEX0_1, Tex0(320 * 32, 4, 0x00, 5, 5, kind.tcc, kind.tfx));
    w.Add(TEX1_1, Tex1(1, 0, kind.linear, kind.linear, 0, 0));
    w.Add(CLAMP_1, Clamp(kind.wms, kind.wmt));
    w.Add(PRIM, Prim(3, kind.iip, kind.tme, kind.fge, kind.abe, kind.fst));
    AddShortRowTriangles(w, 2, 3, {0x0800, 0x9000, 0x4000});
    AddShortRowTriangles(w, 8, 8, {0x0800, 0x9000, 0x4000});
    AddShortRowTriangles(w, 19, 5, {0x0800, 0x9000, 0x4000});
    if (!paths.Match(w, start, kind.what) && ++differing >= 5) break;
  }
}

// Triangles of each shape in cells across the frame under each kind of
// primitive, over a depth buffer of noise (`seed`), matched against the
// scalar pipeline (the first five differing ones reported): cell c's
// corner where `place` puts it, the scissor from `cutFrom` pixels into
// each cell for the kinds that cut, each vertex's depth sixteen times the
// one before from z0.
struct CellKind {
  const char* what;
  u64 fbp, zpsm, ztst, prim, scanmsk;
  bool cut;  // the scissor inside each cell
};
struct CellShape {
  const char* what;
  double x[3], y[3];  // in the cell, pixels
};
template <size_t kKinds, size_t kShapes, typename Place>
void MatchTrianglesInCells(uint32_t seed, const CellKind (&kinds)[kKinds], const CellShape (&shapes)[kShapes],
                           int cells, Place place, double cutFrom, u64 z0) {
  using namespace platform::gs;
  std::vector<uint8_t> start(Gs::kLocalMemoryBytes);
  Noise(start, seed);
  PathsAgainstReference paths;
  int differing = 0;
  for (const CellKind& kind : kinds) {
    for (const CellShape& shape : shapes) {
      Writes w;
      w.Add(FRAME_1, Frame(kind.fbp, 10, 0x00, 0));
      w.Add(ZBUF_1, Zbuf(140, kind.zpsm, kind.ztst == 1 ? 1 : 0));
      w.Add(XYOFFSET_1, XyOffset(kOfx * 16, kOfy * 16));
      w.Add(TEST_1, gstest::Test(0, 1, 0, 0, 0, 0, 1, kind.ztst));
      AddSceneTextureAndBlend(w);
      w.Add(SCANMSK, kind.scanmsk);
      w.Add(PRIM, kind.prim);
      for (int c = 0; c < cells; ++c) {
        const auto [cx, cy] = place(c);
        const auto left = static_cast<u64>(cx + cutFrom);
        w.Add(SCISSOR_1, kind.cut ? Scissor(left, 639, 0, 447) : Scissor(0, 639, 0, 447));
        for (int v = 0; v < 3; ++v) {
          w.Add(RGBAQ, Rgbaq(0x20 + 0x50 * v, 0xF0 - 0x30 * v, 0x40 + c * 3, 0x40 + 0x30 * v, 1.0f + v * 0.75f));
          w.Add(ST, St(0.1f + v * 0.6f, 0.2f + c * 0.01f));
          w.Add(UV, Uv(40 + 200 * v, 70 + 4 * c));
          w.Add(XYZF2, Xyzf(Sx(cx + shape.x[v]), Sy(cy + shape.y[v]), z0 << (4 * v), 0x10 + 0x70 * v));
        }
      }
      if (!paths.Match(w, start, std::string(kind.what) + ", " + shape.what) && ++differing >= 5) return;
    }
  }
}

// Rows of two to seven pixels are drawn a run of them at a time, so a run
// must end at the row that is not one of them (one pixel, eight or more,
// none, or one whose words leave memory) with that row drawn as before, go
// on after it, and carry on across the walker's hand-offs (SpanRows::kRows).
// Triangles forty rows tall in cells across the frame: a slanted sliver
// (rows of none, one and two pixels in turn, starting on odd and even
// pixels), a kite whose rows grow past seven pixels and shrink again, and a
// wedge whose rows run from seven pixels to one over the whole height; over
// a depth buffer of noise (rows behind it whole skipped inside a run),
// with the frame leaving memory at column 320 for one kind (its rows there
// end a run, the rows past it begin none), with the scissor cutting the
// cells' left half and the scan mask dropping every other row for another.
TEST(GsFastPath, RunsOfOneGroupRowsEndAndGoOnAtEveryOtherRowMatchBitForBit) {
  using namespace platform::gs;
  static_assert(raster::SpanRows::kRows < 40, "the triangles below must cross a hand-off");
  const CellKind kKinds[] = {
      {"perspective, bilinear, blended, 32-bit GEQUAL", 0, 0x30, 2, Prim(3, 1, 1, 0, 1, 0), 0, false},
      {"texel coordinates, fogged, unblended, 16-bit GREATER", 0, 0x32, 3, Prim(3, 1, 1, 1, 0, 1), 0, false},
      {"untextured, fogged, without depth", 0, 0x30, 1, Prim(3, 1, 0, 1, 1, 0), 0, false},
      // Without depth: a frame leaving memory keeps a tested or written
      // depth buffer's pixels off the lanes.
      {"flat, the frame leaving memory at column 320", 507, 0x30, 1, Prim(3, 0, 1, 0, 1, 0), 0, false},
      {"cut at each cell's middle, every other row", 0, 0x30, 2, Prim(3, 1, 1, 0, 1, 0), 2, true},
  };
  const CellShape kShapes[] = {{"sliver", {0, 12, 13.6}, {0, 40, 40}},
                               {"kite", {6, 0, 12.5}, {0, 20.25, 40}},
                               {"wedge", {0, 7.5, 4}, {0, 0, 40.5}}};
  // Cells 21 pixels apart, a quarter pixel on each time, in two rows of
  // cells (the first across the frame's page rows of 32); the fifteenth of
  // a row across column 320.
  MatchTrianglesInCells(
      0x1606, kKinds, kShapes, 56,
      [](int c) {
        return std::pair{8 + 21 * (c % 28) + (c % 4) / 4.0 + (c % 28 >= 14 ? 8 : 0), 2.0 + 46 * (c / 28)};
      },
      3, 0x8000);
}

// The eights' runs of rows (one call drawing a row of eight pixels or more
// and the rows after it while each is drawn whole) where they end: at a
// row shorter than eight (drawn as before, the run going on after it), at
// a row drawn in part because its words leave memory (its rest drawn as a
// row of its own), and at the end of the rows handed over; rows whose
// groups all lie behind the depth are skipped inside a run. Triangles in
// cells across the frame: a kite whose rows grow to forty pixels and
// shrink, a wedge of rows from forty pixels to none, and a tall thin wedge
// whose rows narrow from nine pixels to none (rows of seven and eight
// pixels in turn where its edges' fractions fall so); over a depth buffer
// of noise, with the frame leaving memory at column 320 for two kinds
// (blended: a group drawn twice there shows), with the scissor cutting the
// cells' left part and the scan mask dropping every other row for another.
TEST(GsFastPath, EightsRunsOfRowsEndAtEveryRowTheyDoNotDrawWholeMatchBitForBit) {
  using namespace platform::gs;
  const CellKind kKinds[] = {
      {"perspective, bilinear, blended, 32-bit GEQUAL", 0, 0x30, 2, Prim(3, 1, 1, 0, 1, 0), 0, false},
      {"perspective, fogged, unblended, 24-bit GEQUAL", 0, 0x31, 2, Prim(3, 1, 1, 1, 0, 0), 0, false},
      {"texel coordinates, fogged, blended, 16-bit GREATER", 0, 0x32, 3, Prim(3, 1, 1, 1, 1, 1), 0, false},
      {"untextured, blended, without depth", 0, 0x30, 1, Prim(3, 1, 0, 0, 1, 0), 0, false},
      // Without depth: a frame leaving memory keeps a tested or written
      // depth buffer's pixels off the lanes.
      {"flat, the frame leaving memory at column 320", 507, 0x30, 1, Prim(3, 0, 1, 0, 1, 0), 0, false},
      {"perspective, blended, the frame leaving memory at column 320", 507, 0x30, 1, Prim(3, 1, 1, 0, 1, 0), 0,
       false},
      {"cut inside each cell, every other row", 0, 0x30, 2, Prim(3, 1, 1, 0, 1, 0), 2, true},
  };
  const CellShape kShapes[] = {{"kite", {20, 0, 41.5}, {0, 20.25, 40}},
                               {"wedge", {0, 40.5, 2}, {0, 0, 40.5}},
                               {"thin wedge", {0, 9, 40.3}, {0, 0, 120.5}}};
  // Cells 45 pixels apart, a fifth of a pixel on each time, in two rows of
  // cells; the seventh of a row across column 320. The depth across the
  // noise's: some rows' groups all behind it (skipped inside a run).
  MatchTrianglesInCells(
      0x8E17, kKinds, kShapes, 26,
      [](int c) { return std::pair{24 + 45 * (c % 13) + (c % 5) / 5.0, 2.0 + 160 * (c / 13)}; }, 5, 0x9000);
}

// The triangle walker's runs of rows where they start, stop and step:
// triangles of one row (a run that is never stepped) to sixty-five (two
// of the walker's hand-offs to the spans), each shape drawn whole and with
// the scissor cutting off its left, its right,
// its top and its bottom half (the runs then start and end inside it),
// under no scan mask and under each of the two; the shapes have two left
// edges, two right edges, a horizontal top edge, or are slivers reaching
// from far outside the screen with their depth across its whole range,
// whose planes' values at the box's far corner lie on either side of the
// clamp (the rows' start values then come from the 64-bit sums or from the
// 128-bit products). Perspective and texel coordinates, Gouraud and flat.
TEST(GsFastPath, TriangleRowsOfEveryHeightCutAtEveryEdgeMatchBitForBit) {
  using namespace platform::gs;
  std::vector<uint8_t> start(Gs::kLocalMemoryBytes);
  Noise(start, 0x7217);
  struct Shape {
    // In the triangle's own cell: x in pixels, y as a share of its height
    // and pixels more.
    double x[3], share[3], y[3];
    u64 z[3];
  };
  const Shape kShapes[] = {
      {{30, 2, 24}, {0, 0.5, 1}, {0, 0, 0}, {0x8000, 0x90000, 0x40000}},         // two left edges
      {{2, 30, 9}, {0, 0.5, 1}, {0, 0, 0}, {0x40000, 0x8000, 0x90000}},          // two right edges
      {{1.5, 31, 14}, {0, 0, 1}, {0, 0, 0}, {0x10000, 0x20000, 0x30000}},        // a horizontal top
      {{-1700, 30, 30.25}, {0, 0.9, 1}, {0, 0, 0}, {0, 0xFFFFFFFF, 0x7FFFFFFF}},  // a sliver from far left
      // Slivers a pixel thick across 2,000 pixels at 45 degrees, their depth
      // across its range from side to side: past the clamp at the box's
      // far corner; a sixteenth of the range: inside it, near it.
      {{-1500, 20, 20.75}, {0, 1, 1}, {-1500, 0, -0.75}, {0, 0, 0xFFFFFFFF}},
      {{-1500, 20, 20.75}, {0, 1, 1}, {-1500, 0, -0.75}, {0, 0, 0x0FFFFFFF}},
      {{1500, 10, 9.25}, {0, 1, 1}, {-1500, 0, -0.75}, {0xFFFFFFFF, 0xFFFFFFFF, 0}},
  };
  struct Cut {
    const char* what;
    double x0, x1, y0, y1;  // the scissor as shares of the cell
  };
  constexpr Cut kCuts[] = {{"whole", -1, 2, -1, 2}, {"left cut", 0.5, 2, -1, 2}, {"right cut", -1, 0.5, -1, 2},
                           {"top cut", -1, 2, 0.5, 2}, {"bottom cut", -1, 2, -1, 0.5}};
  // Around the walker's hand-offs to the spans: a batch one row short of
  // full, full, one more, and two full with one more.
  constexpr int kRows = platform::gs::raster::SpanRows::kRows;
  constexpr int kHeights[] = {1, 2, 3, 4, 7, 16, kRows - 1, kRows, kRows + 1, 2 * kRows + 1};
  PathsAgainstReference paths;
  int differing = 0;
  for (const int height : kHeights) {
    for (u64 scanmsk = 0; scanmsk < 4 && differing < 5; scanmsk += scanmsk == 0 ? 2 : 1) {
      Writes w;
      w.Add(FRAME_1, Frame(0, 10, 0x00, 0));
      w.Add(ZBUF_1, Zbuf(140, 0x30, 0));
      w.Add(XYOFFSET_1, XyOffset(kOfx * 16, kOfy * 16));
      w.Add(TEST_1, gstest::Test(0, 1, 0, 0, 0, 0, 1, 2));  // depth GEQUAL over the noise
      AddSceneTextureAndBlend(w);
      w.Add(SCANMSK, scanmsk);
      for (std::size_t c = 0; c < std::size(kCuts); ++c) {
        for (std::size_t k = 0; k < std::size(kShapes); ++k) {
          const Shape& shape = kShapes[k];
          // A 40-pixel cell a shape, a row of cells a cut.
          const double cx = 20 + 44 * static_cast<double>(k) + (k % 4) / 8.0;
          const double cy = 3 + static_cast<double>(c) * (height + 4) + (c % 3) / 4.0;
          const Cut& cut = kCuts[c];
          const auto at = [](double from, double share, double size) {
            return static_cast<u64>(std::clamp(from + share * size, 0.0, 600.0));
          };
          w.Add(SCISSOR_1, Scissor(at(cx, cut.x0, 32), at(cx, cut.x1, 32), at(cy, cut.y0, height),
                                   at(cy, cut.y1, height)));
          w.Add(PRIM, Prim(3, k % 3 != 2, 1, 1, 1, k % 2));
          for (int v = 0; v < 3; ++v) {
            w.Add(RGBAQ, Rgbaq(v == 0 ? 0 : 255, 0xF0 - 0x50 * v, 0x40 + k * 30, 0x40 + 0x30 * v, 1.0f + v * 0.75f));
            w.Add(ST, St(0.1f + v * 0.6f, 0.2f + k * 0.05f));
            w.Add(UV, Uv(v == 1 ? 16383 : 40 + 200 * v, 70 + 20 * k));
            w.Add(FOG, u64{0x10 + 0x70 * static_cast<u64>(v)} << 56);
            w.Add(XYZ2, Xyz(Sx(cx + shape.x[v]), Sy(cy + shape.share[v] * height + shape.y[v]), shape.z[v]));
          }
        }
      }
      if (!paths.Match(w, start, std::to_string(height) + " rows, scan mask " + std::to_string(scanmsk)))
        ++differing;
    }
  }
}

// Eight pixels' texel coordinates the way one instruction set's spans
// work them out (PerspectiveTexels' contract), and whether the processor
// runs it.
using TexelsOfEight = void (*)(const double (&)[8], const double (&)[8], const double (&)[8], double, double,
                               int32_t (&)[8], int32_t (&)[8]);
template <void (*kFour)(const double (&)[4], const double (&)[4], const double (&)[4], double, double,
                        int32_t (&)[4], int32_t (&)[4])>
void TexelsInFours(const double (&s)[8], const double (&t)[8], const double (&q)[8], double width, double height,
                   int32_t (&u)[8], int32_t (&v)[8]) {
  for (int h = 0; h < 2; ++h) {
    double s4[4], t4[4], q4[4];
    int32_t u4[4], v4[4];
    for (int j = 0; j < 4; ++j) {
      s4[j] = s[4 * h + j];
      t4[j] = t[4 * h + j];
      q4[j] = q[4 * h + j];
    }
    kFour(s4, t4, q4, width, height, u4, v4);
    for (int j = 0; j < 4; ++j) {
      u[4 * h + j] = u4[j];
      v[4 * h + j] = v4[j];
    }
  }
}
struct TexelPath {
  const char* name;
  bool runs;
  TexelsOfEight fn;
};
std::vector<TexelPath> TexelPaths() {
  namespace r = platform::gs::raster;
  return {{"AVX2", r::CpuHasAvx2(), TexelsInFours<r::avx2::PerspectiveTexels>},
          {"AVX-512 fours", r::CpuHasAvx512(), TexelsInFours<r::avx512::PerspectiveTexels>},
          {"AVX-512 eights", r::CpuHasAvx512(), r::avx512::PerspectiveTexelsEight}};
}

// The vector spans' texel coordinates from S, T and Q (four or eight
// lanes a divide): each must be the floor of the IEEE quotient times the
// size. A table of the boundaries (exact integers and their neighbours,
// q = 1, negative, huge, tiny, denormal, zero, infinite and NaN values),
// each met in every lane beside every other, then quotients of random
// values and quotients landing a few units in the last place from an
// integer; on every instruction set the processor runs.
TEST(GsFastPath, PerspectiveTexelsAreTheFloorOfTheExactQuotient) {
  if (!platform::gs::raster::CpuHasAvx2()) GTEST_SKIP() << "no AVX2 on this processor";
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  const double denorm = std::numeric_limits<double>::denorm_min(), tiny = std::numeric_limits<double>::min();
  struct Case {
    double n, q, size;
  };
  std::vector<Case> cases = {
      {1, 1, 16},          {0.5, 1, 16},          {3, 3, 256},        {1, 3, 48},        {-1, 1, 16},
      {-1, 3, 48},         {2, -4, 1024},         {0, 1, 16},         {-0.0, 1, 16},     {0, -1, 16},
      {7, 7, 16384},       {0.25, 0.5, 32},       {1e300, 1e-300, 16}, {1e-300, 1e300, 16}, {1, 1e-200, 16},
      {1, 1e200, 16},      {1, 0x1p-100, 16},     {1, 0x1p100, 16},   {0x1p-90, 0x1p-100, 16}, {0x1p90, 0x1p100, 16},
      {1, denorm, 16},     {denorm, 1, 16},       {denorm, denorm, 16}, {tiny, tiny, 16}, {1, 0, 16},
      {-1, 0, 16},         {0, 0, 16},            {inf, 1, 16},       {-inf, 1, 16},     {1, inf, 16},
      {inf, inf, 16},      {nan, 1, 16},          {1, nan, 16},       {1048575.5, 1, 16}, {1048576, 1, 16},
      {-1048576, 1, 16},   {4194304, 1, 16},      {1e7, 1, 16},       {-1e7, 1, 16},     {0x1p22, 1, 1},
      {-0x1p22, 1, 1},     {0x1p24, 1, 1},        {-0x1p24, 1, 1},    {0x1p24 + 2, 1, 1}, {1, 10, 160},
      {3, 10, 160},        {0.1, 0.3, 48},        {0.7, 0.1, 16},     {1, 49, 49 * 16},  {-5, 25, 80},
  };
  // Exact integers' neighbours: one and two units in the last place away.
  for (double v : {1.0, 3.0, 16.0, 255.0, 1024.0, 4096.0, 0x1p20, -1.0, -16.0, -4096.0}) {
    for (double n = v, k = 0; k < 2; ++k) {
      n = std::nextafter(n, inf);
      cases.push_back({n, 1, 16});
    }
    for (double n = v, k = 0; k < 2; ++k) {
      n = std::nextafter(n, -inf);
      cases.push_back({n, 1, 16});
    }
  }
  // Quotients whose product lands a few units from an integer: q, the
  // integer times q, moved by a few units.
  Rng rng{0x9E37};
  for (int i = 0; i < 2000; ++i) {
    const double q = 0.01 + rng.Next() / 65536.0 / 16.0;
    const double size = static_cast<double>(16u << rng.Below(11));
    const double k = static_cast<double>(static_cast<int32_t>(rng.Below(20000)) - 10000);
    double n = k * q / size;
    for (uint32_t ulps = rng.Below(5); ulps > 0; --ulps) n = std::nextafter(n, rng.Below(2) ? inf : -inf);
    cases.push_back({n, q, size});
  }
  for (int i = 0; i < 2000; ++i) {
    const double q = (rng.Next() + 1.0) / 4096.0 * (rng.Below(2) ? 1 : -1);
    const double n = (static_cast<double>(rng.Next()) - 2147483648.0) / 1024.0;
    cases.push_back({n, q, static_cast<double>(16u << rng.Below(11))});
  }
  auto expected = [](double n, double q, double size) {
    return platform::gs::raster::SafeInt(n / q * size, -(1 << 24), 1 << 24);
  };
  const std::size_t count = cases.size();
  for (const TexelPath& path : TexelPaths()) {
    if (!path.runs) continue;
    int wrong = 0;
    for (std::size_t i = 0; i < count; ++i) {
      // Lane j takes case i + j for S; T takes the cases the other way
      // round with Q from S's lane, each scaled by its own case's size.
      double s[8], t[8], q[8];
      const Case& first = cases[i];
      const Case& other = cases[(i * 7 + 3) % count];
      for (int j = 0; j < 8; ++j) {
        const Case& c = cases[(i + j) % count];
        s[j] = c.n * (first.size / c.size);  // the same quotient at the first case's size
        if (c.size != first.size && !(std::isfinite(s[j]))) s[j] = c.n;
        q[j] = c.q;
        t[j] = cases[(i + count - j) % count].n;
      }
      int32_t u[8], v[8];
      path.fn(s, t, q, first.size, other.size, u, v);
      for (int j = 0; j < 8; ++j) {
        const int32_t eu = expected(s[j], q[j], first.size), ev = expected(t[j], q[j], other.size);
        if ((u[j] != eu || v[j] != ev) && ++wrong <= 10)
          ADD_FAILURE() << path.name << ", lane " << j << ": " << s[j] << " / " << q[j] << " * " << first.size
                        << " gives " << u[j] << " (expected " << eu << "); " << t[j] << " / " << q[j] << " * "
                        << other.size << " gives " << v[j] << " (expected " << ev << ")";
      }
    }
    EXPECT_EQ(wrong, 0) << path.name;
  }
}

// The spans' instruction set for each request on processors with and
// without AVX2 and AVX-512: the widest by default, a request the processor
// cannot run refused with nothing changed, and the AVX-512 choice keeping
// AVX2 for the fills and the merge (a processor naming AVX-512 without
// AVX2 taken as having neither).
TEST(GsFastPath, SpanVectorsAreTheWidestTheProcessorRuns) {
  namespace r = platform::gs::raster;
  using V = Gs::SpanVectors;
  struct Case {
    V v;
    bool avx2, avx512;
    bool ok, wantAvx2, wantAvx512;
  };
  const Case cases[] = {
      {V::kBest, false, false, true, false, false},  {V::kBest, true, false, true, true, false},
      {V::kBest, true, true, true, true, true},      {V::kBest, false, true, true, false, false},
      {V::kSse2, true, true, true, false, false},    {V::kSse2, false, false, true, false, false},
      {V::kAvx2, true, true, true, true, false},     {V::kAvx2, false, false, false, false, false},
      {V::kAvx512, true, true, true, true, true},    {V::kAvx512, true, false, false, false, false},
      {V::kAvx512, false, true, false, false, false},
  };
  for (const Case& c : cases) {
    const r::SpanVectorChoice got = r::ChooseSpanVectors(c.v, c.avx2, c.avx512);
    EXPECT_EQ(got.ok, c.ok) << static_cast<int>(c.v) << " " << c.avx2 << c.avx512;
    EXPECT_EQ(got.avx2, c.wantAvx2) << static_cast<int>(c.v) << " " << c.avx2 << c.avx512;
    EXPECT_EQ(got.avx512, c.wantAvx512) << static_cast<int>(c.v) << " " << c.avx2 << c.avx512;
  }
  // A chip refuses what this processor lacks and keeps its choice.
  Gs gs;
  EXPECT_EQ(gs.SetSpanVectors(V::kAvx512), r::CpuHasAvx512());
  EXPECT_TRUE(gs.SetSpanVectors(V::kSse2));
  EXPECT_TRUE(gs.SetSpanVectors(V::kBest));
}

// AVX-512 is taken only when cpuid names every subset the spans use and
// the system saves the mask and 512-bit registers: each bit's absence on
// its own refuses it.
TEST(GsFastPath, Avx512NeedsEverySubsetAndTheSystemsSavedState) {
  namespace r = platform::gs::raster;
  const uint32_t leaf1 = 1u << 12 | 1u << 27 | 1u << 28;
  const uint32_t leaf7 = 1u << 3 | 1u << 5 | 1u << 8 | 1u << 16 | 1u << 17 | 1u << 30 | 1u << 31;
  const uint64_t xcr0 = 0xE7;  // x87, SSE, AVX, mask, zmm upper halves, zmm16-31
  EXPECT_TRUE(r::Avx512Usable(leaf1, leaf7, xcr0));
  EXPECT_TRUE(r::Avx512Usable(~0u, ~0u, ~uint64_t{0}));
  for (int bit = 0; bit < 32; ++bit) {
    if ((leaf1 >> bit & 1) != 0) {
      EXPECT_FALSE(r::Avx512Usable(leaf1 & ~(1u << bit), leaf7, xcr0)) << "leaf 1 bit " << bit;
    }
    if ((leaf7 >> bit & 1) != 0) {
      EXPECT_FALSE(r::Avx512Usable(leaf1, leaf7 & ~(1u << bit), xcr0)) << "leaf 7 bit " << bit;
    }
  }
  for (int bit : {1, 2, 5, 6, 7}) {
    EXPECT_FALSE(r::Avx512Usable(leaf1, leaf7, xcr0 & ~(uint64_t{1} << bit))) << "XCR0 bit " << bit;
  }
}

// The fast paths are taken at all: a full-screen clear over memory of
// noise changes the same words either way, and the page fill writes whole
// pages (checked by the pages of a 640 x 448 32-bit frame being uniform).
TEST(GsFastPath, ClearFillsWholePagesWithTheColour) {
  using namespace platform::gs;
  std::vector<uint8_t> start(Gs::kLocalMemoryBytes);
  Noise(start, 7);
  Writes w;
  w.Add(FRAME_1, Frame(0, 10, 0x00));
  w.Add(ZBUF_1, Zbuf(160, 0x30, 0));
  w.Add(XYOFFSET_1, XyOffset(kOfx * 16, kOfy * 16));
  w.Add(SCISSOR_1, Scissor(0, 639, 0, 447));
  w.Add(TEST_1, gstest::Test(1, 1, 0, 0, 0, 0, 1, 1));  // alpha ALWAYS, depth ALWAYS
  w.Add(ALPHA_1, Alpha(0, 0, 0, 0, 0));          // (Cs - Cs) * As + Cs
  w.Add(PRIM, Prim(6, 0, 0, 0, 1));
  w.Add(RGBAQ, Rgbaq(0x12, 0x34, 0x56, 0x78));
  w.Add(XYZ2, Xyz(Sx(0), Sy(0), 0x1234));
  w.Add(XYZ2, Xyz(Sx(640), Sy(448), 0x1234));
  auto gs = std::make_unique<Gs>(), ref = std::make_unique<Gs>();
  ref->SetReferencePath(true);
  Draw(*gs, w, start);
  Draw(*ref, w, start);
  const uint8_t* fast = gs->LocalMemory();
  EXPECT_EQ(std::memcmp(fast, ref->LocalMemory(), Gs::kLocalMemoryBytes), 0);
  for (std::size_t i = 0; i < 140 * 8192; i += 4) {
    uint32_t v;
    std::memcpy(&v, &fast[i], 4);
    ASSERT_EQ(v, 0x78563412u) << "frame word " << i / 4;
    std::memcpy(&v, &fast[160 * 8192 + i], 4);
    ASSERT_EQ(v, 0x1234u) << "depth word " << i / 4;
  }
}

// Clears and depth-only passes over memory of noise, in every frame and
// depth format, leave what the reference leaves on every vector unit: the
// whole-page runs under a partial mask (a 24-bit depth buffer or frame,
// whose words keep their top byte) keep the bits the mask leaves, and the
// pixels either side of the whole pages are written pixel by pixel (a
// screen's box has none there: its rows inside the pages are skipped
// whole; the other box has some on every row). A frame mask leaves the
// fills to the spans.
TEST(GsFastPath, ClearsKeepTheBitsTheirMaskLeavesOnEveryVectorUnit) {
  using namespace platform::gs;
  std::vector<uint8_t> start(Gs::kLocalMemoryBytes);
  Noise(start, 0xC1EA);
  struct Box {
    u64 x0, x1, y0, y1;
  };
  const Box kBoxes[] = {{0, 639, 0, 447}, {13, 600, 5, 441}};
  struct Pass {
    const char* what;
    u64 test, fbmsk;
  };
  const Pass kPasses[] = {
      {"clear", gstest::Test(1, 1, 0, 0, 0, 0, 1, 1), 0},                    // depth ALWAYS
      {"depth-only pass", gstest::Test(1, 0, 0, 2, 0, 0, 1, 1), 0},          // alpha NEVER into ZB_ONLY
      {"clear under a frame mask", gstest::Test(1, 1, 0, 0, 0, 0, 1, 1), 0xFF00FF00},
  };
  PathsAgainstReference paths;
  for (const Pass& pass : kPasses) {
    for (u64 fpsm : {u64{0x00}, u64{0x01}, u64{0x02}, u64{0x0A}}) {
      for (u64 zpsm : kZPsm) {
        for (const Box& b : kBoxes) {
          Writes w;
          w.Add(FRAME_1, Frame(0, 10, fpsm, pass.fbmsk));
          w.Add(ZBUF_1, Zbuf(160, 0x30 | zpsm, 0));
          w.Add(XYOFFSET_1, XyOffset(kOfx * 16, kOfy * 16));
          w.Add(SCISSOR_1, Scissor(b.x0, b.x1, b.y0, b.y1));
          w.Add(TEST_1, pass.test);
          w.Add(PRIM, Prim(6, 0, 0, 0, 0));
          w.Add(RGBAQ, Rgbaq(0x12, 0x34, 0x56, 0x78));
          w.Add(XYZ2, Xyz(Sx(0), Sy(0), 0x9ABCDE));
          w.Add(XYZ2, Xyz(Sx(640), Sy(448), 0x9ABCDE));
          const std::string what = std::string(pass.what) + ", frame " + std::to_string(fpsm) + ", depth " +
                                   std::to_string(zpsm) + ", box from " + std::to_string(b.x0);
          if (!paths.Match(w, start, what)) return;
        }
      }
    }
  }
}

// The pixels counted for a primitive are its rows after the scissor, the
// same through a whole-page fill, a depth-only fill, a span or the
// reference pipeline: a flat sprite (a clear), a depth-only pass (alpha
// NEVER into ZB_ONLY), a blended sprite, each whole and scissored.
TEST(GsFastPath, SpanPixelsCountTheScissoredRowsOnEveryPath) {
  using namespace platform::gs;
  std::vector<uint8_t> start(Gs::kLocalMemoryBytes);
  Noise(start, 11);
  struct Case {
    const char* what;
    u64 test, abe;
  };
  const Case kCases[] = {
      {"clear", gstest::Test(1, 1, 0, 0, 0, 0, 1, 1), 0},
      {"depth-only pass", gstest::Test(1, 0, 0, 2, 0, 0, 1, 1), 0},
      {"blended", gstest::Test(0, 0, 0, 0, 0, 0, 1, 2), 1},
  };
  struct Box {
    u64 x0, x1, y0, y1;
    uint64_t pixels;
  };
  const Box kBoxes[] = {{0, 639, 0, 447, 640 * 448}, {10, 109, 20, 69, 100 * 50}, {600, 639, 440, 447, 40 * 8}};
  for (const Case& c : kCases) {
    for (const Box& b : kBoxes) {
      Writes w;
      w.Add(FRAME_1, Frame(0, 10, 0x00));
      w.Add(ZBUF_1, Zbuf(160, 0x30, 0));
      w.Add(XYOFFSET_1, XyOffset(kOfx * 16, kOfy * 16));
      w.Add(SCISSOR_1, Scissor(b.x0, b.x1, b.y0, b.y1));
      w.Add(TEST_1, c.test);
      w.Add(ALPHA_1, Alpha(0, 1, 0, 1, 0));
      w.Add(PRIM, Prim(6, 0, 0, 0, c.abe));
      w.Add(RGBAQ, Rgbaq(0x12, 0x34, 0x56, 0x40));
      w.Add(XYZ2, Xyz(Sx(0), Sy(0), 0x1234));
      w.Add(XYZ2, Xyz(Sx(640), Sy(448), 0x1234));
      for (bool reference : {false, true}) {
        Gs gs;
        gs.SetReferencePath(reference);
        Draw(gs, w, start);
        EXPECT_EQ(gs.SpanPixels(), b.pixels) << c.what << ", scissor from " << b.x0 << "," << b.y0
                                             << (reference ? ", reference" : ", fast");
      }
    }
  }
}

// Drawing over threads: a long stream of cases (every lean, without a
// reset between them, so the queue meets set-ups that change, a depth
// buffer over the frame, textures read from the frame just drawn, region
// wraps reading memory, CLUT loads and transfers into the textures) on
// chips drawing with 1, 2, 3 and 8 threads leaves the same memory, faults
// included, at every check.
TEST(GsThreads, AnyThreadCountLeavesTheSameMemory) {
  using namespace platform::gs;
  std::vector<uint8_t> start(Gs::kLocalMemoryBytes);
  Noise(start, 0x7EAD);
  constexpr int kCounts[] = {1, 2, 3, 8};
  std::vector<std::unique_ptr<Gs>> chips;
  for (int n : kCounts) {
    chips.push_back(std::make_unique<Gs>());
    std::memcpy(chips.back()->LocalMemory(), start.data(), start.size());
    chips.back()->SetThreads(n);
  }
  std::vector<uint8_t> texels(64 * 64 * 4);
  for (uint64_t seed = 1; seed <= 800; ++seed) {
    Writes w = MakeCase(seed * 7 + 3, static_cast<Lean>(seed % 4));
    if (seed % 5 == 0) {  // the texture is the frame, as drawn so far
      for (auto& [reg, value] : w.list)
        if (reg == TEX0_1) value = (value & ~u64{0xFFFFF}) | u64{10} << 14;
    }
    Noise(texels, seed);
    for (auto& chip : chips) {
      if (seed % 9 == 0) Upload(*chip, 320 * 32, 4, 0x00, 0, seed % 64, 64, 64, texels.data(), texels.size());
      for (const auto& [reg, value] : w.list) chip->WriteRegister(reg, value);
    }
    if (seed % 100 != 0) continue;
    const Gs& one = *chips[0];
    for (std::size_t i = 1; i < chips.size(); ++i) {
      const Gs& other = *chips[i];
      ASSERT_EQ(std::memcmp(one.LocalMemory(), other.LocalMemory(), Gs::kLocalMemoryBytes), 0)
          << kCounts[i] << " threads, after case " << seed;
      ASSERT_EQ(one.FaultCount(), other.FaultCount()) << kCounts[i] << " threads";
      ASSERT_EQ(one.LastFault(), other.LastFault()) << kCounts[i] << " threads";
    }
  }
}

// The hand-off to the drawing threads, many times in a row: every case's
// queue drawn on its own (reading the memory draws it), so the threads go
// to sleep and are woken once a case, and the game's thread waits for them
// each time, with queues of one primitive and more. A wake lost would hang
// the test; a wait that returned early would leave other memory.
TEST(GsThreads, AQueueDrawnAfterEveryCaseLeavesTheSameMemory) {
  using namespace platform::gs;
  std::vector<uint8_t> start(Gs::kLocalMemoryBytes);
  Noise(start, 0x5EED);
  constexpr int kCounts[] = {1, 2, 8};
  std::vector<std::unique_ptr<Gs>> chips;
  for (int n : kCounts) {
    chips.push_back(std::make_unique<Gs>());
    std::memcpy(chips.back()->LocalMemory(), start.data(), start.size());
    chips.back()->SetThreads(n);
  }
  for (uint64_t seed = 1; seed <= 600; ++seed) {
    const Writes w = MakeCase(seed * 11 + 5, static_cast<Lean>(seed % 4));
    for (auto& chip : chips) {
      for (const auto& [reg, value] : w.list) chip->WriteRegister(reg, value);
      (void)static_cast<const Gs&>(*chip).LocalMemory();
    }
  }
  for (std::size_t i = 1; i < chips.size(); ++i) {
    const Gs& one = *chips[0];
    const Gs& other = *chips[i];
    ASSERT_EQ(std::memcmp(one.LocalMemory(), other.LocalMemory(), Gs::kLocalMemoryBytes), 0)
        << kCounts[i] << " threads";
    ASSERT_EQ(one.FaultCount(), other.FaultCount()) << kCounts[i] << " threads";
  }
}

}  // namespace

namespace {

// A chip over the given memory drawing with `threads` threads into a 640 x
// 448 frame at block 0 (depth at block 160 * 32), the whole frame
// scissored: the queue tests' common set-up.
std::unique_ptr<platform::gs::Gs> ChipOverFrame(const std::vector<uint8_t>& start, int threads) {
  using namespace platform::gs;
  auto gs = std::make_unique<Gs>();
  std::memcpy(gs->LocalMemory(), start.data(), start.size());
  gs->SetThreads(threads);
  gs->WriteRegister(FRAME_1, Frame(0, 10, 0x00));
  gs->WriteRegister(ZBUF_1, Zbuf(160, 0x30, 1));
  gs->WriteRegister(XYOFFSET_1, XyOffset(kOfx * 16, kOfy * 16));
  gs->WriteRegister(SCISSOR_1, Scissor(0, 639, 0, 447));
  return gs;
}

// The same, with no alpha or depth test and each pixel blended over the
// one below by the source's alpha: a band drawn out of order shows.
std::unique_ptr<platform::gs::Gs> BlendingChipOverFrame(const std::vector<uint8_t>& start, int threads) {
  using namespace platform::gs;
  std::unique_ptr<Gs> gs = ChipOverFrame(start, threads);
  gs->WriteRegister(TEST_1, gstest::Test(0, 0, 0, 0, 0, 0, 0, 0));
  gs->WriteRegister(ALPHA_1, Alpha(0, 1, 0, 1, 0));
  return gs;
}

// Reads back the 8 x 8 pixels at (x, y) of a 32-bit buffer: 32 words, or
// fewer when the transfer ends early.
std::vector<uint64_t> ReadBack8x8(platform::gs::Gs& gs, u64 bp, u64 bw, u64 psm, u64 x, u64 y) {
  using namespace platform::gs;
  gs.WriteRegister(BITBLTBUF, BitBltBuf(bp, bw, psm, 0, 0, 0));
  gs.WriteRegister(TRXPOS, TrxPos(x, y, 0, 0));
  gs.WriteRegister(TRXREG, TrxReg(8, 8));
  gs.WriteRegister(TRXDIR, 1);
  std::vector<uint64_t> words(32);
  words.resize(gs.ReadImageData(words.data(), words.size()));
  return words;
}

// A sprite over pixels (64..79, 64..71) of the chip's frame (ChipOverFrame),
// its depth tested (GEQUAL, passed over any depth the noise left by the
// nearest) and, as ChipOverFrame's ZBUF masks it, not written.
void DrawSpriteTestingDepth(platform::gs::Gs& gs) {
  using namespace platform::gs;
  gs.WriteRegister(TEST_1, gstest::Test(0, 0, 0, 0, 0, 0, 1, 2));
  gs.WriteRegister(PRIM, Prim(6));
  gs.WriteRegister(RGBAQ, Rgbaq(0x12, 0x34, 0x56, 0x78));
  gs.WriteRegister(XYZ2, Xyz(Sx(64), Sy(64), 0xFFFFFFFFu));
  gs.WriteRegister(XYZ2, Xyz(Sx(80), Sy(72), 0xFFFFFFFFu));
}

}  // namespace

// What waits for the queue: a transfer, a read-back or a texture decode
// draws it first only when a queued primitive writes a block it reads, or
// (for a write) writes or reads a block it writes, whatever the layout it
// names them by; every other one leaves the queue waiting. Each case
// queues a flat sprite (frame written, depth tested but not written) and
// then does one thing; the memory and what is read back match one thread's
// whichever way it went, and the queue was drawn only when it had to be.
//
// A queue remembers the 8 x 8 cells whose blocks its primitives marked,
// for the buffers they were marked for. A second sprite (rows 64..72, the
// columns given) over cells the first reached must still mark its own
// blocks when its buffers differ (another frame, the depth now written
// where it was only tested), and its new cells when only its other
// registers differ (FOGCOL written between).
TEST(GsThreads, TransfersWaitOnlyForTheQueuedBlocksTheyTouch) {
  using namespace platform::gs;
  enum Op { kUpload, kReadBack, kTexture };
  enum Second { kNone, kOtherFrame, kOtherRegisters, kDepthWritten };
  struct Case {
    const char* what;
    Op op;
    u64 bp, bw, psm, x, y;
    bool waits;
    Second second = kNone;
    double x0 = 0, x1 = 0;
  };
  constexpr u64 kFrame2 = 320;  // pages: past the depth buffer's at 160
  // The frame: 640 wide at block 0; depth at block 160 * 32. The sprite
  // covers (64..79, 64..71); its drawn box, a pixel wider each way, reaches
  // the 8 x 8 blocks of columns 56..87 and rows 56..79. Pixel (64, 64) is
  // page 21's first block: block 672.
  const Case kCases[] = {
      {"upload into the frame away from the sprite", kUpload, 0, 10, 0x00, 200, 200, false},
      {"upload into the frame under the sprite", kUpload, 0, 10, 0x00, 72, 64, true},
      {"upload into the sprite's block under another layout", kUpload, 672, 1, 0x00, 0, 0, true},
      {"upload into a block of that page the sprite misses", kUpload, 677, 1, 0x00, 0, 0, false},
      {"upload into the depth the sprite tests", kUpload, 160 * 32, 10, 0x30, 64, 64, true},
      {"upload into depth away from the sprite", kUpload, 160 * 32, 10, 0x30, 300, 300, false},
      {"read-back of the sprite's pixels", kReadBack, 0, 10, 0x00, 64, 64, true},
      {"read-back of the depth the sprite only tests", kReadBack, 160 * 32, 10, 0x30, 64, 64, false},
      {"read-back away from the sprite", kReadBack, 0, 10, 0x00, 400, 8, false},
      {"texture decoded from the sprite's pixels", kTexture, 0, 10, 0x00, 64, 64, true},
      {"texture decoded from the depth the sprite only tests", kTexture, 160 * 32, 10, 0x00, 64, 64, false},
      {"another frame over the same cells: upload under it", kUpload, kFrame2 * 32, 10, 0x00, 64, 64, true,
       kOtherFrame, 64, 80},
      {"another frame over the same cells: upload beside it", kUpload, kFrame2 * 32, 10, 0x00, 96, 64, false,
       kOtherFrame, 64, 80},
      {"another set-up, the same buffers: upload into its new cells", kUpload, 0, 10, 0x00, 96, 64, true,
       kOtherRegisters, 72, 104},
      {"another set-up, the same buffers: upload past them", kUpload, 0, 10, 0x00, 112, 64, false,
       kOtherRegisters, 72, 104},
      {"the depth written over cells where it was tested: read-back", kReadBack, 160 * 32, 10, 0x30, 64, 64, true,
       kDepthWritten, 64, 80},
      {"the depth only tested again over the same cells: read-back", kReadBack, 160 * 32, 10, 0x30, 64, 64, false,
       kOtherRegisters, 64, 80},
  };
  std::vector<uint8_t> start(Gs::kLocalMemoryBytes);
  Noise(start, 0xB10C);
  std::vector<uint8_t> pixels(8 * 8 * 4);
  Noise(pixels, 3);
  for (const Case& c : kCases) {
    constexpr int kCounts[] = {1, 2, 8};
    std::vector<uint64_t> readBack[3];
    std::vector<uint8_t> memory[3];
    for (int k = 0; k < 3; ++k) {
      const std::unique_ptr<Gs> chip = ChipOverFrame(start, kCounts[k]);
      Gs& gs = *chip;
      DrawSpriteTestingDepth(gs);
      if (c.second != kNone) {
        switch (c.second) {
          case kOtherFrame: gs.WriteRegister(FRAME_1, Frame(kFrame2, 10, 0x00)); break;
          case kOtherRegisters: gs.WriteRegister(FOGCOL, 0x123456); break;
          default: gs.WriteRegister(ZBUF_1, Zbuf(160, 0x30, 0)); break;
        }
        gs.WriteRegister(RGBAQ, Rgbaq(0x9A, 0xBC, 0xDE, 0xF0));
        gs.WriteRegister(XYZ2, Xyz(Sx(c.x0), Sy(64), 0xFFFFFFFFu));
        gs.WriteRegister(XYZ2, Xyz(Sx(c.x1), Sy(72), 0xFFFFFFFFu));
      }
      const uint64_t before = gs.QueueDraws(Gs::QueueDraw::kTransfer) + gs.QueueDraws(Gs::QueueDraw::kTexture);
      switch (c.op) {
        case kUpload:
          Upload(gs, c.bp, c.bw, c.psm, c.x, c.y, 8, 8, pixels.data(), pixels.size());
          break;
        case kReadBack:
          readBack[k] = ReadBack8x8(gs, c.bp, c.bw, c.psm, c.x, c.y);
          ASSERT_EQ(readBack[k].size(), 32u) << c.what;  // 8 x 8 32-bit pixels
          // The sprite's own pixels are read as drawn; the second's depth
          // as written.
          if (c.waits) {
            EXPECT_EQ(readBack[k][0], c.second == kDepthWritten ? ~uint64_t{0} : 0x7856341278563412u)
                << c.what << ", " << kCounts[k] << " threads";
          }
          break;
        case kTexture:
          // A 16 x 16 texture whose base is the block of (x, y): a sprite
          // elsewhere in the frame samples it.
          gs.WriteRegister(TEX0_1, Tex0(c.bp + (c.y / 32 * 10 + c.x / 64) * 32, 1, c.psm, 4, 4, 1, 1));
          gs.WriteRegister(PRIM, Prim(6, 0, 1, 0, 0, 1));
          gs.WriteRegister(UV, Uv(0, 0));
          gs.WriteRegister(XYZ2, Xyz(Sx(300), Sy(300), 0x1234));
          gs.WriteRegister(UV, Uv(16 * 16, 16 * 16));
          gs.WriteRegister(XYZ2, Xyz(Sx(316), Sy(316), 0x1234));
          break;
      }
      const uint64_t draws =
          gs.QueueDraws(Gs::QueueDraw::kTransfer) + gs.QueueDraws(Gs::QueueDraw::kTexture) - before;
      if (kCounts[k] > 1) {
        EXPECT_EQ(draws, c.waits ? 1u : 0u) << c.what << ", " << kCounts[k] << " threads";
      }
      const uint8_t* m = static_cast<const Gs&>(gs).LocalMemory();
      memory[k].assign(m, m + Gs::kLocalMemoryBytes);
    }
    for (int k = 1; k < 3; ++k) {
      EXPECT_TRUE(memory[k] == memory[0]) << c.what << ", " << kCounts[k] << " threads";
      EXPECT_EQ(readBack[k], readBack[0]) << c.what << ", " << kCounts[k] << " threads";
    }
  }
}

namespace {

// Runs draw(gs, threads) on a chip over `start` (ChipOverFrame, no depth
// or alpha test) with 1, 2 and 8 threads, and expects the same memory of
// each.
template <typename Draw>
void ExpectOneMemoryOverThreads(const std::vector<uint8_t>& start, const char* what, Draw&& draw) {
  using namespace platform::gs;
  constexpr int kCounts[] = {1, 2, 8};
  std::vector<uint8_t> memory[3];
  for (int k = 0; k < 3; ++k) {
    const std::unique_ptr<Gs> chip = ChipOverFrame(start, kCounts[k]);
    chip->WriteRegister(TEST_1, gstest::Test(0, 0, 0, 0, 0, 0, 0, 0));
    draw(*chip, kCounts[k]);
    const uint8_t* m = static_cast<const Gs&>(*chip).LocalMemory();
    memory[k].assign(m, m + Gs::kLocalMemoryBytes);
  }
  for (int k = 1; k < 3; ++k) EXPECT_TRUE(memory[k] == memory[0]) << what << ", " << kCounts[k] << " threads";
}

}  // namespace

// A strip's triangles share one set-up, and each marks the blocks its own
// box reaches, though the one before marked most of them: flat strips
// stepping right, left, down and up (across a band's edge) by a few pixels
// a triangle, then an upload that only a strip's last triangle (or none)
// reaches. The upload waits for the queue exactly when a triangle draws in
// its block, and the memory is one thread's.
TEST(GsThreads, AStripsLaterTrianglesMarkTheBlocksTheyReach) {
  using namespace platform::gs;
  using Strip = std::vector<std::pair<double, double>>;
  // Drawn boxes (a pixel wider each way): right, columns 59 to 85, rows
  // 63 to 71, only the last reaching column 80; left, the mirror, only the
  // last reaching column 63; down, columns 63 to 71, rows 59 to 81, only
  // the last reaching row 80; up, rows 71 to 93, only the last reaching
  // rows above 72 (inside one band, unlike down's first rows).
  const Strip right = {{60, 64}, {62, 70}, {66, 64}, {70, 70}, {74, 64}, {78, 70}, {84, 64}};
  const Strip left = {{84, 64}, {82, 70}, {78, 64}, {74, 70}, {70, 64}, {66, 70}, {60, 64}};
  const Strip down = {{64, 60}, {70, 62}, {64, 66}, {70, 68}, {64, 72}, {70, 74}, {64, 80}};
  const Strip up = {{64, 92}, {70, 90}, {64, 86}, {70, 84}, {64, 80}, {70, 78}, {64, 72}};
  struct Case {
    const char* what;
    const Strip* strip;
    u64 x, y;  // the 8 x 8 upload's corner in the frame
    bool waits;
  };
  const Case kCases[] = {
      {"right: upload into the block only the last triangle reaches", &right, 80, 64, true},
      {"right: upload into the block the first triangles reach", &right, 64, 64, true},
      {"right: upload into the block right of the strip", &right, 88, 64, false},
      {"right: upload into the block under the strip", &right, 80, 72, false},
      {"left: upload into the block only the last triangle reaches", &left, 56, 64, true},
      {"left: upload into the block left of the strip", &left, 48, 64, false},
      {"down: upload into the block only the last triangle reaches", &down, 64, 80, true},
      {"down: upload into the block under the strip", &down, 64, 88, false},
      {"down: upload into the block right of the strip", &down, 72, 72, false},
      {"up: upload into the block only the last triangle reaches", &up, 64, 64, true},
      {"up: upload into the block above the strip", &up, 64, 56, false},
  };
  std::vector<uint8_t> start(Gs::kLocalMemoryBytes);
  Noise(start, 0x5791);
  std::vector<uint8_t> pixels(8 * 8 * 4);
  Noise(pixels, 7);
  for (const Case& c : kCases) {
    ExpectOneMemoryOverThreads(start, c.what, [&](Gs& gs, int threads) {
      gs.WriteRegister(PRIM, Prim(4));
      gs.WriteRegister(RGBAQ, Rgbaq(0x21, 0x43, 0x65, 0x80));
      for (const auto& [x, y] : *c.strip) gs.WriteRegister(XYZ2, Xyz(Sx(x), Sy(y)));
      const uint64_t before = gs.QueueDraws(Gs::QueueDraw::kTransfer);
      Upload(gs, 0, 10, 0x00, c.x, c.y, 8, 8, pixels.data(), pixels.size());
      if (threads > 1) {
        EXPECT_EQ(gs.QueueDraws(Gs::QueueDraw::kTransfer) - before, c.waits ? 1u : 0u)
            << c.what << ", " << threads << " threads";
      }
    });
  }
}

// Triangles of one set-up sampling a texture that lies in the frame they
// draw on (a 16 x 16 texture at frame pixel (64, 0)), each over the
// texels the one before drew: each must sample what the one before left.
// A triangle inside the pages stamped last is not stamped again while the
// write clock has not moved since; a decode of the texture between moves
// it. The same triangles, each under a set-up of its own (FOGCOL, unused
// without fog, written before each), leave the same memory, on 1, 2 and 8
// threads.
TEST(GsThreads, TrianglesOfOneSetUpSamplingTheirOwnFrameSeeWhatTheOneBeforeDrew) {
  using namespace platform::gs;
  using Points = std::vector<std::pair<double, double>>;
  struct Case {
    const char* what;
    u64 type;
    Points points;
  };
  // Each triangle inside frame page 1 (columns 64 to 127, rows 0 to 31)
  // with its drawn box; the texture's rows shifted a row and two columns.
  const Case kCases[] = {
      {"a triangle list over the texture, twice",
       3,
       {{66, 2}, {78, 2}, {66, 13}, {78, 2}, {78, 13}, {66, 13}, {66, 2}, {78, 2}, {66, 13}, {78, 2}, {78, 13},
        {66, 13}}},
      {"a strip folding back over the texture",
       4,
       {{66, 2}, {78, 2}, {66, 13}, {78, 13}, {66, 2}, {78, 2}, {66, 13}, {78, 13}}},
      {"a strip stepping down over the texture",
       4,
       {{66, 1}, {78, 1}, {66, 4}, {78, 6}, {66, 8}, {78, 10}, {66, 12}, {78, 14}}},
  };
  std::vector<uint8_t> start(Gs::kLocalMemoryBytes);
  Noise(start, 0x0F0E);
  constexpr int kCounts[] = {1, 2, 8};
  for (const Case& c : kCases) {
    std::vector<uint8_t> expected;
    for (int threads : kCounts) {
      for (const bool setUpEach : {true, false}) {
        const std::unique_ptr<Gs> chip = ChipOverFrame(start, threads);
        Gs& gs = *chip;
        gs.WriteRegister(TEST_1, gstest::Test(0, 0, 0, 0, 0, 0, 0, 0));
        gs.WriteRegister(TEX0_1, Tex0(32, 1, 0x00, 4, 4, 1, 1));
        gs.WriteRegister(PRIM, Prim(c.type, 0, 1, 0, 0, 1));
        u64 fog = 0;
        for (std::size_t i = 0; i < c.points.size(); ++i) {
          const auto [x, y] = c.points[i];
          if (setUpEach && (c.type == 3 ? i % 3 == 2 : i >= 2)) gs.WriteRegister(FOGCOL, ++fog);
          gs.WriteRegister(UV, Uv(static_cast<u64>((x - 62) * 16), static_cast<u64>((y + 1) * 16)));
          gs.WriteRegister(XYZ2, Xyz(Sx(x), Sy(y)));
        }
        const uint8_t* m = static_cast<const Gs&>(gs).LocalMemory();
        std::vector<uint8_t> memory(m, m + Gs::kLocalMemoryBytes);
        if (expected.empty()) {
          expected = std::move(memory);
          EXPECT_TRUE(std::memcmp(expected.data(), start.data(), expected.size()) != 0) << c.what;
        } else {
          EXPECT_TRUE(memory == expected) << c.what << ", " << threads << " threads, "
                                          << (setUpEach ? "a set-up each" : "one set-up");
        }
      }
    }
  }
}

// Two sprites of the same registers queued one after the other, the
// texture they sample uploaded again in between (a write the queue need
// not wait for: it reads its texels from the picture decoded before): the
// second samples the new texels, the first the old, as on one thread.
TEST(GsThreads, TheSameRegistersAfterTheirTextureIsRewrittenSampleTheNewTexels) {
  using namespace platform::gs;
  struct Case {
    const char* what;
    u64 bp;  // the upload's base; the texture is at block 320 * 32
  };
  const Case kCases[] = {
      {"upload over the texture", 320 * 32},
      {"upload beside the texture", 330 * 32},
  };
  std::vector<uint8_t> start(Gs::kLocalMemoryBytes);
  Noise(start, 0x7E47);
  std::vector<uint8_t> texels(16 * 16 * 4);
  Noise(texels, 11);
  for (const Case& c : kCases) {
    ExpectOneMemoryOverThreads(start, c.what, [&](Gs& gs, int) {
      gs.WriteRegister(TEX0_1, Tex0(320 * 32, 1, 0x00, 4, 4, 1, 1));
      const auto sprite = [&gs](double x, double y) {
        gs.WriteRegister(PRIM, Prim(6, 0, 1, 0, 0, 1));
        gs.WriteRegister(UV, Uv(0, 0));
        gs.WriteRegister(XYZ2, Xyz(Sx(x), Sy(y)));
        gs.WriteRegister(UV, Uv(16 * 16, 16 * 16));
        gs.WriteRegister(XYZ2, Xyz(Sx(x + 16), Sy(y + 16)));
      };
      sprite(100, 100);
      Upload(gs, c.bp, 1, 0x00, 0, 0, 16, 16, texels.data(), texels.size());
      sprite(200, 100);
    });
  }
}

// Bands shared out by their cost, and waits for some bands only: a queue
// much heavier at the bottom of the frame (so the bands do not go round
// the threads in turn) and one thing that needs some rows drawn (a
// read-back, an upload, a texture decoded from them) while the others may
// still be drawing, then a blended sprite over everything. Each case leaves
// the memory and reads back the pixels one thread does, and the queue was
// waited for once.
TEST(GsThreads, AReadWaitsForItsBandsWhileTheOthersDraw) {
  using namespace platform::gs;
  enum Op { kReadBack, kUpload, kTexture };
  struct Case {
    const char* what;
    Op op;
    u64 x, y;      // the rectangle's (or texture's) corner in the frame
    u64 drawAtY;   // kTexture: the row the sprite sampling it is drawn at
  };
  const Case kCases[] = {
      {"read-back of the top rows", kReadBack, 8, 0, 0},
      {"upload into the bottom rows", kUpload, 64, 320, 0},
      {"texture from the top rows drawn at the bottom", kTexture, 0, 0, 416},
      {"texture from the bottom rows drawn at the top", kTexture, 0, 384, 0},
  };
  std::vector<uint8_t> start(Gs::kLocalMemoryBytes);
  Noise(start, 0xBA2D);
  std::vector<uint8_t> pixels(8 * 8 * 4);
  Noise(pixels, 5);
  const auto blendedSprite = [](Gs& gs, uint32_t colour, double x0, double y0, double x1, double y1) {
    gs.WriteRegister(PRIM, Prim(6, 0, 0, 0, 1));
    gs.WriteRegister(RGBAQ, Rgbaq(colour & 0xFF, colour >> 8 & 0xFF, colour >> 16 & 0xFF, 0x50));
    gs.WriteRegister(XYZ2, Xyz(Sx(x0), Sy(y0)));
    gs.WriteRegister(XYZ2, Xyz(Sx(x1), Sy(y1)));
  };
  for (const Case& c : kCases) {
    constexpr int kCounts[] = {1, 3, 8};
    std::vector<uint64_t> readBack[3];
    std::vector<uint8_t> memory[3];
    for (int k = 0; k < 3; ++k) {
      const std::unique_ptr<Gs> chip = BlendingChipOverFrame(start, kCounts[k]);
      Gs& gs = *chip;
      // Three light sprites at the top, thirty over the bottom half.
      for (uint32_t i = 0; i < 3; ++i) blendedSprite(gs, 0x102030 * (i + 1), 4 * i, 2 * i, 300 + 8 * i, 40 + 4 * i);
      for (uint32_t i = 0; i < 30; ++i) blendedSprite(gs, 0x0A1B2C + 0x030507 * i, 7 * i, 224 + i % 5, 160 + 7 * i, 448);
      const uint64_t before = gs.QueueDraws(Gs::QueueDraw::kTransfer) + gs.QueueDraws(Gs::QueueDraw::kTexture);
      switch (c.op) {
        case kReadBack:
          readBack[k] = ReadBack8x8(gs, 0, 10, 0x00, c.x, c.y);
          ASSERT_EQ(readBack[k].size(), 32u) << c.what;
          break;
        case kUpload:
          Upload(gs, 0, 10, 0x00, c.x, c.y, 8, 8, pixels.data(), pixels.size());
          break;
        case kTexture:
          // A 64 x 64 texture whose base is the page of (x, y), sampled by a
          // sprite elsewhere in the frame.
          gs.WriteRegister(TEX0_1, Tex0((c.y / 32 * 10 + c.x / 64) * 32, 10, 0x00, 6, 6, 1, 1));
          gs.WriteRegister(PRIM, Prim(6, 0, 1, 0, 0, 1));
          gs.WriteRegister(UV, Uv(0, 0));
          gs.WriteRegister(XYZ2, Xyz(Sx(400), Sy(c.drawAtY)));
          gs.WriteRegister(UV, Uv(64 * 16, 32 * 16));
          gs.WriteRegister(XYZ2, Xyz(Sx(464), Sy(c.drawAtY + 32)));
          break;
      }
      const uint64_t waits =
          gs.QueueDraws(Gs::QueueDraw::kTransfer) + gs.QueueDraws(Gs::QueueDraw::kTexture) - before;
      if (kCounts[k] > 1) {
        EXPECT_EQ(waits, 1u) << c.what << ", " << kCounts[k] << " threads";
      }
      blendedSprite(gs, 0x5A6B7C, 0, 0, 640, 448);
      const uint8_t* m = static_cast<const Gs&>(gs).LocalMemory();
      memory[k].assign(m, m + Gs::kLocalMemoryBytes);
    }
    for (int k = 1; k < 3; ++k) {
      EXPECT_TRUE(memory[k] == memory[0]) << c.what << ", " << kCounts[k] << " threads";
      EXPECT_EQ(readBack[k], readBack[0]) << c.what << ", " << kCounts[k] << " threads";
    }
  }
}

// A texture of one texel at block 0 (the frame's first pixel) sampled,
// then a sprite queued near it, then the texture sampled again, while a
// heavy queue is drawn over the bottom half. The second look waits only for
// the bands that write block 0, then compares the block's words with those
// it kept: the same when the sprite only reaches the block (its drawn box
// is a pixel wider), else the texel is decoded again, whether it changed
// or only its neighbours did. Each case leaves one thread's memory, and the
// second look waits exactly when a queued primitive reaches block 0.
TEST(GsThreads, ASmallTextureInTheFrameWaitsForTheBandsWritingIt) {
  using namespace platform::gs;
  struct Case {
    const char* what;
    double x0, y0, x1, y1;  // the sprite queued between the two looks
    bool waits;
  };
  const Case kCases[] = {
      {"sprite beside the texel's block, reaching it", 8, 0, 24, 8, true},
      {"sprite over the texel", 0, 0, 4, 4, true},
      {"sprite over the rest of the texel's block", 2, 2, 8, 8, true},
      {"sprite far from the texel", 300, 100, 340, 140, false},
  };
  std::vector<uint8_t> start(Gs::kLocalMemoryBytes);
  Noise(start, 0x1E1);
  for (const Case& c : kCases) {
    ExpectOneMemoryOverThreads(start, c.what, [&](Gs& gs, int threads) {
      const auto flat = [&gs](uint32_t colour, double x0, double y0, double x1, double y1, u64 abe) {
        gs.WriteRegister(PRIM, Prim(6, 0, 0, 0, abe));
        gs.WriteRegister(RGBAQ, Rgbaq(colour & 0xFF, colour >> 8 & 0xFF, colour >> 16 & 0xFF, 0x50));
        gs.WriteRegister(XYZ2, Xyz(Sx(x0), Sy(y0)));
        gs.WriteRegister(XYZ2, Xyz(Sx(x1), Sy(y1)));
      };
      const auto textured = [&gs](double x, double y) {
        gs.WriteRegister(TEX0_1, Tex0(0, 10, 0x00, 0, 0, 1, 1));
        gs.WriteRegister(PRIM, Prim(6, 0, 1, 0, 0, 1));
        gs.WriteRegister(UV, Uv(0, 0));
        gs.WriteRegister(XYZ2, Xyz(Sx(x), Sy(y)));
        gs.WriteRegister(UV, Uv(16, 16));
        gs.WriteRegister(XYZ2, Xyz(Sx(x + 32), Sy(y + 32)));
      };
      gs.WriteRegister(ALPHA_1, Alpha(0, 1, 0, 1, 0));
      for (uint32_t i = 0; i < 30; ++i) flat(0x0A1B2C + 0x030507 * i, 7 * i, 224 + i % 5, 160 + 7 * i, 448, 1);
      textured(400, 300);
      flat(0x6E5D4C, c.x0, c.y0, c.x1, c.y1, 0);
      const uint64_t before = gs.QueueDraws(Gs::QueueDraw::kTexture);
      textured(440, 300);
      if (threads > 1) {
        EXPECT_EQ(gs.QueueDraws(Gs::QueueDraw::kTexture) - before, c.waits ? 1u : 0u) << c.what;
      }
      flat(0x5A6B7C, 0, 0, 640, 448, 1);
    });
  }
}

// The set-up is reused while none of the registers it is made from is
// written: two like sprites (textured, fogged, blended, depth-tested) with
// one register (or PRIM's attributes) written between them. The second
// must draw as a chip that had those registers from the start draws it
// over the memory the first left, on 1, 2 and 8 threads.
TEST(GsThreads, ARegisterWrittenBetweenTwoLikePrimitivesTakesEffect) {
  using namespace platform::gs;
  struct Case {
    const char* what;
    u64 prim;  // the second sprite's PRIM
    std::vector<std::pair<uint8_t, u64>> writes;
  };
  const u64 kPrim = Prim(6, 0, 1, 1, 1, 1);
  const Case kCases[] = {
      {"ALPHA", kPrim, {{ALPHA_1, Alpha(1, 0, 2, 2, 0x40)}}},
      {"TEST's alpha test", kPrim, {{TEST_1, gstest::Test(1, 0, 0, 0, 0, 0, 1, 2)}}},  // NEVER, KEEP
      {"FRAME's mask", kPrim, {{FRAME_1, Frame(0, 10, 0x00, 0x00FF00FF)}}},
      {"ZBUF", kPrim, {{ZBUF_1, Zbuf(170, 0x30, 0)}}},
      {"SCISSOR", kPrim, {{SCISSOR_1, Scissor(0, 110, 0, 447)}}},
      {"XYOFFSET", kPrim, {{XYOFFSET_1, XyOffset((kOfx + 5) * 16, (kOfy + 3) * 16)}}},
      {"TEX0", kPrim, {{TEX0_1, Tex0(330 * 32, 1, 0x00, 4, 4, 1, 1)}}},
      {"TEX1's bilinear magnification", kPrim, {{TEX1_1, Tex1(0, 0, 1, 0, 0, 0)}}},
      {"CLAMP", kPrim, {{CLAMP_1, Clamp(1, 1)}}},
      {"FOGCOL", kPrim, {{FOGCOL, 0x4080FF}}},
      {"FBA", kPrim, {{FBA_1, 1}}},
      {"PABE", kPrim, {{PABE, 1}}},
      {"COLCLAMP", kPrim, {{COLCLAMP, 0}}},
      {"SCANMSK", kPrim, {{SCANMSK, 2}}},
      {"PRMODE in use", kPrim, {{PRMODECONT, 0}, {PRMODE, Prim(0, 0, 1, 0, 1, 1)}}},
      {"PRIM's attributes", Prim(6, 0, 1, 0, 0, 1), {}},
  };
  std::vector<uint8_t> start(Gs::kLocalMemoryBytes);
  Noise(start, 0x5E71);
  const auto base = [&kPrim](Gs& gs) {
    gs.WriteRegister(TEST_1, gstest::Test(0, 0, 0, 0, 0, 0, 1, 1));  // depth ALWAYS, written
    gs.WriteRegister(ALPHA_1, Alpha(0, 2, 0, 1, 0));                 // Cs * As + Cd: past 255
    gs.WriteRegister(TEX0_1, Tex0(320 * 32, 1, 0x00, 4, 4, 1, 1));
    gs.WriteRegister(FOGCOL, 0x10C020);
    gs.WriteRegister(COLCLAMP, 1);
    gs.WriteRegister(PRIM, kPrim);
  };
  // A 32 x 32 sprite over a 16 x 16 texture, repeated, half fogged.
  // (XYZF's depth has 24 bits.)
  const auto sprite = [](Gs& gs, u64 prim) {
    gs.WriteRegister(PRIM, prim);
    gs.WriteRegister(RGBAQ, Rgbaq(0x90, 0x60, 0x30, 0x70));
    gs.WriteRegister(UV, Uv(0, 0));
    gs.WriteRegister(XYZF2, Xyzf(Sx(100), Sy(100), 0x123456, 0x80));
    gs.WriteRegister(UV, Uv(32 * 16, 32 * 16));
    gs.WriteRegister(XYZF2, Xyzf(Sx(132), Sy(132), 0x123456, 0x80));
  };
  // The memory after the first sprite, and after the second drawn as the
  // first (what a stale set-up would leave).
  std::vector<uint8_t> afterFirst, stale;
  {
    const std::unique_ptr<Gs> chip = ChipOverFrame(start, 1);
    base(*chip);
    sprite(*chip, kPrim);
    const uint8_t* m = static_cast<const Gs&>(*chip).LocalMemory();
    afterFirst.assign(m, m + Gs::kLocalMemoryBytes);
    sprite(*chip, kPrim);
    m = static_cast<const Gs&>(*chip).LocalMemory();
    stale.assign(m, m + Gs::kLocalMemoryBytes);
  }
  for (const Case& c : kCases) {
    for (int threads : {1, 2, 8}) {
      const std::unique_ptr<Gs> twice = ChipOverFrame(start, threads);
      base(*twice);
      sprite(*twice, kPrim);
      for (const auto& [reg, value] : c.writes) twice->WriteRegister(reg, value);
      sprite(*twice, c.prim);
      const std::unique_ptr<Gs> fresh = ChipOverFrame(afterFirst, threads);
      base(*fresh);
      for (const auto& [reg, value] : c.writes) fresh->WriteRegister(reg, value);
      sprite(*fresh, c.prim);
      const uint8_t* a = static_cast<const Gs&>(*twice).LocalMemory();
      const uint8_t* b = static_cast<const Gs&>(*fresh).LocalMemory();
      // The case's writes change what the sprite draws.
      EXPECT_NE(std::memcmp(b, stale.data(), Gs::kLocalMemoryBytes), 0) << c.what;
      EXPECT_EQ(std::memcmp(a, b, Gs::kLocalMemoryBytes), 0) << c.what << ", " << threads << " threads";
    }
  }
}

// Texels a queued primitive reads from memory (a region repeat reaches
// past its decoded picture) may be read in any band: a write into them
// waits for the whole queue, a read of them or a write beside them for
// nothing, and the memory is one thread's.
TEST(GsThreads, AWriteIntoTexelsReadFromMemoryWaitsForTheQueue) {
  using namespace platform::gs;
  struct Case {
    const char* what;
    bool writes;
    u64 bp;  // the 8 x 8 rectangle's base; the texture is at block 320 * 32
    bool waits;
  };
  const Case kCases[] = {
      {"upload into the texels", true, 320 * 32, true},
      {"read-back of the texels", false, 320 * 32, false},
      {"upload beside the texels", true, 400 * 32, false},
  };
  std::vector<uint8_t> start(Gs::kLocalMemoryBytes);
  Noise(start, 0x7E1A);
  std::vector<uint8_t> pixels(8 * 8 * 4);
  Noise(pixels, 13);
  for (const Case& c : kCases) {
    ExpectOneMemoryOverThreads(start, c.what, [&](Gs& gs, int threads) {
      gs.WriteRegister(TEX0_1, Tex0(320 * 32, 1, 0x00, 4, 4, 1, 1));
      gs.WriteRegister(CLAMP_1, Clamp(3, 3, 7, 0, 7, 0));  // region repeat: texels of u & 7, v & 7
      gs.WriteRegister(PRIM, Prim(6, 0, 1, 0, 0, 1));
      gs.WriteRegister(UV, Uv(0, 0));
      gs.WriteRegister(XYZ2, Xyz(Sx(300), Sy(400)));
      gs.WriteRegister(UV, Uv(40 * 16, 40 * 16));
      gs.WriteRegister(XYZ2, Xyz(Sx(340), Sy(440)));
      const uint64_t before = gs.QueueDraws(Gs::QueueDraw::kTransfer);
      if (c.writes) {
        Upload(gs, c.bp, 1, 0x00, 0, 0, 8, 8, pixels.data(), pixels.size());
      } else {
        EXPECT_EQ(ReadBack8x8(gs, c.bp, 1, 0x00, 0, 0).size(), 32u) << c.what;
      }
      if (threads > 1) {
        EXPECT_EQ(gs.QueueDraws(Gs::QueueDraw::kTransfer) - before, c.waits ? 1u : 0u)
            << c.what << ", " << threads << " threads";
      }
      // Drawn again after the write: the new texels where it wrote them.
      gs.WriteRegister(XYZ2, Xyz(Sx(300), Sy(10)));
      gs.WriteRegister(UV, Uv(40 * 16, 40 * 16));
      gs.WriteRegister(XYZ2, Xyz(Sx(340), Sy(50)));
    });
  }
}

namespace {

// Every thread count's memory is the first's (one thread's), byte for
// byte, and that one drew something over `start`.
void ExpectOneThreadsMemory(const std::vector<uint8_t>& start, const std::vector<uint8_t> (&memory)[4],
                            const int (&counts)[4], const char* what) {
  EXPECT_FALSE(memory[0] == start) << what << ": nothing drawn";
  for (int k = 1; k < 4; ++k) {
    std::size_t first = 0;
    while (first < memory[0].size() && memory[k][first] == memory[0][first]) ++first;
    EXPECT_EQ(first, memory[0].size()) << what << ", " << counts[k] << " threads: first different byte";
  }
}

}  // namespace

// Triangles of one set-up queued over threads (a strip's, or separate
// ones) are one command for their run, each band drawing the run's
// triangles that reach it in their order. Blended Gouraud strips and lists
// that fold back over themselves (so every pixel's value depends on the
// order its triangles came in), depth tested and written, cross every
// band; between their vertices come what ends or splits a run (a texture
// upload, a CLUT load, the frame sampled as a texture, a vertex that draws
// nothing, PRIM written again or as the other kind, triangles off the scissor), and one strip is
// longer than a queue. The fogged rows, textured by S, T and Q (a strip,
// separate triangles and sprites), need every field of every vertex carried
// into the queue. 2, 4 and 8 threads leave one thread's memory after every
// case.
TEST(GsThreads, StripsDrawnAsRunsLeaveOneThreadsMemoryInEveryBand) {
  using namespace platform::gs;
  enum Between { kNothing, kUpload, kClutLoad, kFrameAsTexture, kNoKick, kPrimAgain, kOffScissor, kListThenStrip };
  struct Case {
    const char* what;
    Between between;
    int vertices;
    bool tiny;  // one pixel tall, a few wide, as the benchmark's strips
    u64 type = 4;
    // Fogged, each vertex its own fog byte, and textured by S, T and Q:
    // every field a kick stores reaches the picture.
    bool fogged = false;
  };
  const Case kCases[] = {
      {"a long strip over every band", kNothing, 400, false},
      {"an upload into its texture every 7 vertices", kUpload, 160, false},
      {"a CLUT load every 5 vertices", kClutLoad, 160, false},
      {"the frame sampled as its texture", kFrameAsTexture, 120, false},
      {"a vertex drawing nothing every 4 vertices", kNoKick, 160, false},
      {"PRIM written again every 6 vertices", kPrimAgain, 160, false},
      {"three vertices off the scissor every 5", kOffScissor, 200, false},
      {"a strip of tiny triangles longer than a queue", kNothing, 5000, true},
      {"separate triangles over every band", kNothing, 600, false, 3},
      {"separate triangles and a strip in turn every 6 vertices", kListThenStrip, 300, false, 3},
      {"separate triangles, an upload every 7 vertices", kUpload, 300, false, 3},
      {"separate triangles, three vertices off the scissor every 5", kOffScissor, 300, false, 3},
      {"a fogged strip by S, T and Q", kNothing, 300, false, 4, true},
      {"fogged separate triangles by S, T and Q, a vertex drawing nothing every 4", kNoKick, 300, false, 3, true},
      {"fogged sprites by S, T and Q", kNothing, 200, false, 6, true},
  };
  std::vector<uint8_t> start(Gs::kLocalMemoryBytes);
  Noise(start, 0x5791);
  std::vector<uint8_t> texels(32 * 32 * 4), clut(256 * 4);
  constexpr int kCounts[] = {1, 2, 4, 8};
  for (const Case& c : kCases) {
    std::vector<uint8_t> memory[4];
    for (int k = 0; k < 4; ++k) {
      const std::unique_ptr<Gs> gs = ChipOverFrame(start, kCounts[k]);
      Rng r{0xC0FFEE};
      gs->WriteRegister(TEST_1, gstest::Test(0, 0, 0, 0, 0, 0, 1, 2));  // depth GEQUAL, written
      gs->WriteRegister(ZBUF_1, Zbuf(160, 0x30, 0));
      gs->WriteRegister(ALPHA_1, Alpha(0, 1, 0, 1, 0));                // (Cs - Cd) * As + Cd
      gs->WriteRegister(COLCLAMP, 1);
      gs->WriteRegister(TEX1_1, Tex1(0, 0, 0, 0, 0, 0));
      const bool textured =
          c.fogged || c.between == kUpload || c.between == kClutLoad || c.between == kFrameAsTexture;
      gs->WriteRegister(FOGCOL, 0x3060C0);
      const auto tex0 = [&c](u64 cld) {
        switch (c.between) {
          case kClutLoad: return Tex0(320 * 32, 1, 0x13, 5, 5, 1, 0, 480 * 32, 0, 0, 0, cld);  // 8-bit, CLUT
          case kFrameAsTexture: return Tex0(0, 10, 0x00, 5, 5, 1, 0);  // the frame's top left
          default: return Tex0(320 * 32, 1, 0x00, 5, 5, 1, 0);
        }
      };
      const auto upload = [&](uint64_t seed) {
        Noise(texels, seed);
        Upload(*gs, 320 * 32, 1, 0x00, 0, 0, 32, 32, texels.data(), texels.size());
      };
      const auto clutLoad = [&](uint64_t seed) {
        Noise(clut, seed);
        Upload(*gs, 480 * 32, 1, 0x00, 0, 0, 16, 16, clut.data(), clut.size());
        gs->WriteRegister(TEX0_1, tex0(1));
      };
      if (textured) {
        upload(1);
        if (c.between == kClutLoad) clutLoad(2);
        gs->WriteRegister(TEX0_1, tex0(0));
      }
      const u64 prim = Prim(c.type, 1, textured ? 1 : 0, c.fogged ? 1 : 0, 1, c.fogged ? 0 : 1);
      gs->WriteRegister(PRIM, prim);
      double x = 20;
      for (int i = 0; i < c.vertices; ++i) {
        if (i > 0 && c.between == kUpload && i % 7 == 0) upload(static_cast<uint64_t>(i));
        if (i > 0 && c.between == kClutLoad && i % 5 == 0) clutLoad(static_cast<uint64_t>(i));
        if (i > 0 && c.between == kPrimAgain && i % 6 == 0) gs->WriteRegister(PRIM, prim);
        if (i > 0 && c.between == kListThenStrip && i % 6 == 0) gs->WriteRegister(PRIM, prim ^ (i % 12 == 0 ? 0 : 7));
        if (i > 0 && c.between == kOffScissor && i % 5 == 0)
          for (int j = 0; j < 3; ++j) gs->WriteRegister(XYZ2, Xyz(Sx(700 + 10 * j), Sy(100 + j)));
        double y;
        if (c.tiny) {
          // Rows 0..447 in steps of 9, each a short run of one-pixel-tall
          // triangles over the last: blends stack.
          const int step = i / 40;
          x = 100 + (i / 2) % 20 * 3 + step % 5;
          y = (step * 9) % 440 + (i % 2);
        } else {
          // Back and forth over the frame, top to bottom and back: the
          // folds lay triangles over earlier ones in every band.
          x = std::clamp(x + static_cast<double>(r.Below(61)) - 30.0, 0.0, 639.0);
          y = static_cast<double>(r.Below(448)) + static_cast<double>(r.Below(16)) / 16.0;
        }
        const bool kick = !(c.between == kNoKick && i % 4 == 3);
        if (c.fogged) {
          const float q = 0.5f + static_cast<float>(r.Below(64)) / 32.0f;
          gs->WriteRegister(RGBAQ, Rgbaq(r.Below(256), r.Below(256), r.Below(256), r.Below(129), q));
          gs->WriteRegister(ST, St(static_cast<float>(r.Below(256)) / 256.0f * q,
                                   static_cast<float>(r.Below(256)) / 256.0f * q));
          gs->WriteRegister(kick ? XYZF2 : XYZF3, Xyzf(Sx(x), Sy(y), r.Below(1u << 24), r.Below(256)));
          continue;
        }
        gs->WriteRegister(RGBAQ, Rgbaq(r.Below(256), r.Below(256), r.Below(256), r.Below(129)));
        gs->WriteRegister(UV, Uv(r.Below(32 * 16), r.Below(32 * 16)));
        gs->WriteRegister(kick ? XYZ2 : XYZ3, Xyz(Sx(x), Sy(y), r.Below(1u << 24)));
      }
      const uint8_t* m = static_cast<const Gs&>(*gs).LocalMemory();
      memory[k].assign(m, m + Gs::kLocalMemoryBytes);
    }
    ExpectOneThreadsMemory(start, memory, kCounts, c.what);
  }
}

// Triangles whose boxes cross bands are drawn by every thread that owns one
// of their bands, the others by one: a queue mixing them (a run of
// separate triangles, a strip, a fan, tall and one-band triangles in turn,
// some covering no pixel) must give every band its own triangles, in
// order. Blended over noise, so a triangle drawn twice in a band, left out
// or out of order shows; on 2, 4 and 8 threads as on one.
TEST(GsThreads, TrianglesOverSeveralBandsAndWithinOneLeaveOneThreadsMemory) {
  using namespace platform::gs;
  struct Case {
    const char* what;
    u64 type;
    int vertices;
  };
  const Case kCases[] = {
      {"separate triangles, tall and one-band in turn", 3, 600},
      {"a strip, tall and one-band in turn", 4, 400},
      {"a fan about a point, its spokes over many bands", 5, 200},
  };
  std::vector<uint8_t> start(Gs::kLocalMemoryBytes);
  Noise(start, 0x5EA7);
  constexpr int kCounts[] = {1, 2, 4, 8};
  for (const Case& c : kCases) {
    std::vector<uint8_t> memory[4];
    for (int k = 0; k < 4; ++k) {
      const std::unique_ptr<Gs> gs = BlendingChipOverFrame(start, kCounts[k]);
      Rng r{0xBA9D5};
      gs->WriteRegister(PRIM, Prim(c.type, 1, 0, 0, 1, 0));
      for (int i = 0; i < c.vertices; ++i) {
        double x, y;
        if (c.type == 5 && i == 0) {
          x = 320;
          y = 224;
        } else if ((i / 3) % 4 == 3) {
          // A sliver between sample points: its box crosses a band, it
          // covers no pixel.
          x = 100 + 3 * (i % 40) + (i % 3 == 1 ? 0.25 : 0.0);
          y = 31.5 + (i % 3 == 2 ? 1.0 : 0.0) + 64 * (i % 5);
        } else if ((i / 3) % 2 == 0) {
          x = static_cast<double>(r.Below(640));
          y = static_cast<double>(r.Below(448)) + static_cast<double>(r.Below(16)) / 16.0;
        } else {  // inside one band's 32 rows
          x = static_cast<double>(r.Below(600)) + 20;
          y = 32.0 * (i % 14) + 2 + static_cast<double>(r.Below(28));
        }
        gs->WriteRegister(RGBAQ, Rgbaq(r.Below(256), r.Below(256), r.Below(256), r.Below(129)));
        gs->WriteRegister(XYZ2, Xyz(Sx(x), Sy(y), r.Below(1u << 24)));
      }
      const uint8_t* m = static_cast<const Gs&>(*gs).LocalMemory();
      memory[k].assign(m, m + Gs::kLocalMemoryBytes);
    }
    ExpectOneThreadsMemory(start, memory, kCounts, c.what);
  }
}

namespace {

// Holds the first drawing thread a while at every band it ends, so that
// the other threads run ahead into the next queue while its bands of the
// queue before are still being drawn: 2 ms, or less where a test hands
// over dozens of queues.
template <int kMicroseconds = 2000>
void SlowThreadZero(int index, uint32_t point) {
  if (index == 0 && point != platform::gs::raster::BandWorkers::kDone)
    std::this_thread::sleep_for(std::chrono::microseconds(kMicroseconds));
}

}  // namespace

// Two queues drawn at once: a queue handed over by an upload that meets it,
// a second filled and handed over the same way while the first thread
// still draws its bands of the first, each queue blending sprites over
// every band and sampling a 16 x 16 texture. Then one thing lands while
// both may still be drawn: a read-back or an upload of rows either queue
// writes, a texture decoded from the frame, or the sampled texture
// rewritten and sampled again (its picture must stay as the queues sample
// it). Each case leaves the memory and reads back what one thread does, on
// 2, 4 and 8 threads.
TEST(GsThreads, WhatLandsWhileTwoQueuesAreDrawnSeesBothDrawn) {
  using namespace platform::gs;
  enum Op { kReadBack, kUpload, kSmallTexture, kLargeTexture, kTextureRewritten };
  struct Case {
    const char* what;
    Op op;
    u64 x, y;  // the rectangle's (or texture's) corner in the frame
  };
  const Case kCases[] = {
      {"read-back of the top rows", kReadBack, 8, 8},
      {"read-back of the middle rows", kReadBack, 320, 200},
      {"read-back of the bottom rows", kReadBack, 600, 432},
      {"upload into the top rows", kUpload, 64, 16},
      {"upload into the bottom rows", kUpload, 64, 424},
      {"small texture from the middle rows", kSmallTexture, 128, 224},
      {"large texture from the top rows", kLargeTexture, 0, 0},
      {"texture the queues sample rewritten and sampled again", kTextureRewritten, 0, 0},
  };
  constexpr u64 kTexture = 320 * 32;  // past the frame and the depth buffer
  std::vector<uint8_t> start(Gs::kLocalMemoryBytes);
  Noise(start, 0x2A2A);
  std::vector<uint8_t> texelsA(16 * 16 * 4), texelsB(16 * 16 * 4), pixels(8 * 8 * 4);
  Noise(texelsA, 21);
  Noise(texelsB, 22);
  Noise(pixels, 23);
  const auto blendedSprite = [](Gs& gs, uint32_t colour, double x0, double y0, double x1, double y1) {
    gs.WriteRegister(PRIM, Prim(6, 0, 0, 0, 1));
    gs.WriteRegister(RGBAQ, Rgbaq(colour & 0xFF, colour >> 8 & 0xFF, colour >> 16 & 0xFF, 0x50));
    gs.WriteRegister(XYZ2, Xyz(Sx(x0), Sy(y0)));
    gs.WriteRegister(XYZ2, Xyz(Sx(x1), Sy(y1)));
  };
  const auto textured = [](Gs& gs, u64 tex0, double x, double y, double size) {
    gs.WriteRegister(TEX0_1, tex0);
    gs.WriteRegister(PRIM, Prim(6, 0, 1, 0, 1, 1));
    gs.WriteRegister(UV, Uv(0, 0));
    gs.WriteRegister(XYZ2, Xyz(Sx(x), Sy(y)));
    gs.WriteRegister(UV, Uv(static_cast<u64>(size) * 16, static_cast<u64>(size) * 16));
    gs.WriteRegister(XYZ2, Xyz(Sx(x + size), Sy(y + size)));
  };
  // A queue: sprites over every band, and the texture sampled in each
  // band of the frame (whichever thread draws it).
  const auto fill = [&](Gs& gs, uint32_t seed) {
    for (uint32_t i = 0; i < 28; ++i)
      blendedSprite(gs, 0x0A1B2C + 0x030507 * (i + seed), 23 * i, 16 * i, 200 + 15 * i, 40 + 16 * i);
    for (uint32_t row = 0; row < 448; row += 32) textured(gs, Tex0(kTexture, 1, 0x00, 4, 4, 1, 0), 480, row, 24);
  };
  using platform::gs::raster::BandWorkers;
  BandWorkers::SetReachedHook(SlowThreadZero<>);
  for (const Case& c : kCases) {
    constexpr int kCounts[] = {1, 2, 4, 8};
    std::vector<uint64_t> readBack[4];
    std::vector<uint8_t> memory[4];
    for (int k = 0; k < 4; ++k) {
      const std::unique_ptr<Gs> chip = BlendingChipOverFrame(start, kCounts[k]);
      Gs& gs = *chip;
      Upload(gs, kTexture, 1, 0x00, 0, 0, 16, 16, texelsA.data(), texelsA.size());
      // Each queue handed over by an upload into a block it writes (the
      // second while the first may still be drawn).
      fill(gs, 0);
      Upload(gs, 0, 10, 0x00, 200, 100, 8, 8, pixels.data(), pixels.size());
      fill(gs, 40);
      if (c.op == kTextureRewritten) {
        // Handed over by its length, with no wait: the first queue is then
        // still being drawn when the texture is decoded again.
        gs.WriteRegister(PRIM, Prim(0));
        for (uint32_t i = 0; i < 4096; ++i) gs.WriteRegister(XYZ2, Xyz(Sx(600 + i % 32), Sy(i / 32 % 64)));
      } else {
        Upload(gs, 0, 10, 0x00, 208, 300, 8, 8, pixels.data(), pixels.size());
      }
      switch (c.op) {
        case kReadBack:
          readBack[k] = ReadBack8x8(gs, 0, 10, 0x00, c.x, c.y);
          ASSERT_EQ(readBack[k].size(), 32u) << c.what;
          break;
        case kUpload:
          Upload(gs, 0, 10, 0x00, c.x, c.y, 8, 8, pixels.data(), pixels.size());
          break;
        case kSmallTexture:
          textured(gs, Tex0((c.y / 32 * 10 + c.x / 64) * 32, 10, 0x00, 3, 3, 1, 1), 560, 100, 8);
          break;
        case kLargeTexture:
          textured(gs, Tex0(0, 10, 0x00, 8, 8, 1, 1), 560, 100, 64);
          break;
        case kTextureRewritten:
          Upload(gs, kTexture, 1, 0x00, 0, 0, 16, 16, texelsB.data(), texelsB.size());
          fill(gs, 80);
          break;
      }
      blendedSprite(gs, 0x5A6B7C, 0, 0, 640, 448);
      const uint8_t* m = static_cast<const Gs&>(gs).LocalMemory();
      memory[k].assign(m, m + Gs::kLocalMemoryBytes);
    }
    for (int k = 1; k < 4; ++k) {
      EXPECT_TRUE(memory[k] == memory[0]) << c.what << ", " << kCounts[k] << " threads";
      EXPECT_EQ(readBack[k], readBack[0]) << c.what << ", " << kCounts[k] << " threads";
    }
  }
  BandWorkers::SetReachedHook(nullptr);
}

// Queues handed over back to back while the first drawing thread lags:
// three, four and five of them in flight and more, so that the game's
// thread fills a queue while every place but its own holds one being
// drawn, and the hand-over after finds every place taken and waits for the
// earliest. Each queue blends sprites over every band and samples a
// texture the queue before it rewrote (its picture kept while a queue
// samples it), and is ended by an upload into a block it writes; then the
// top rows are read back and the whole frame blended once more. Each
// count leaves the memory and reads back what one thread does, on 2, 4
// and 8 threads.
TEST(GsThreads, QueuesHandedOverWithEveryPlaceTakenLeaveOneThreadsMemory) {
  using namespace platform::gs;
  using platform::gs::raster::BandWorkers;
  constexpr u64 kTexture = 320 * 32;  // past the frame and the depth buffer
  std::vector<uint8_t> start(Gs::kLocalMemoryBytes), pixels(8 * 8 * 4);
  Noise(start, 0x4F4F);
  Noise(pixels, 0x4F50);
  std::vector<uint8_t> texels[2] = {std::vector<uint8_t>(16 * 16 * 4), std::vector<uint8_t>(16 * 16 * 4)};
  Noise(texels[0], 0x4F51);
  Noise(texels[1], 0x4F52);
  // The memory left by `queues` queues on `threads` threads, and the rows
  // read back before the last sprite.
  const auto run = [&](int queues, int threads, std::vector<uint64_t>* readBack) {
    const std::unique_ptr<Gs> chip = BlendingChipOverFrame(start, threads);
    Gs& gs = *chip;
    for (int q = 0; q < queues; ++q) {
      Upload(gs, kTexture, 1, 0x00, 0, 0, 16, 16, texels[q % 2].data(), texels[q % 2].size());
      gs.WriteRegister(PRIM, Prim(6, 0, 0, 0, 1));
      for (uint32_t i = 0; i < 30; ++i) {
        const uint32_t colour = 0x0A1B2C + 0x030507 * (i + 17 * static_cast<uint32_t>(q));
        gs.WriteRegister(RGBAQ, Rgbaq(colour & 0xFF, colour >> 8 & 0xFF, colour >> 16 & 0xFF, 0x48));
        gs.WriteRegister(XYZ2, Xyz(Sx(19 * i + 3 * q), Sy(15 * i)));
        gs.WriteRegister(XYZ2, Xyz(Sx(180 + 15 * i), Sy(40 + 15 * i)));
      }
      for (uint32_t row = 0; row < 448; row += 32) {
        gs.WriteRegister(TEX0_1, Tex0(kTexture, 1, 0x00, 4, 4, 1, 0));
        gs.WriteRegister(PRIM, Prim(6, 0, 1, 0, 1, 1));
        gs.WriteRegister(UV, Uv(0, 0));
        gs.WriteRegister(XYZ2, Xyz(Sx(500 - 8 * q), Sy(row + 2)));
        gs.WriteRegister(UV, Uv(16 * 16, 16 * 16));
        gs.WriteRegister(XYZ2, Xyz(Sx(524 - 8 * q), Sy(row + 26)));
      }
      // A block of its own, right of everything else drawn: the upload
      // into it ends this queue without waiting for the ones before.
      const u64 own = 32 * static_cast<u64>(q) + 8;
      gs.WriteRegister(PRIM, Prim(6, 0, 0, 0, 1));
      gs.WriteRegister(XYZ2, Xyz(Sx(624), Sy(own)));
      gs.WriteRegister(XYZ2, Xyz(Sx(632), Sy(own + 8)));
      Upload(gs, 0, 10, 0x00, 624, own, 8, 8, pixels.data(), pixels.size());
    }
    *readBack = ReadBack8x8(gs, 0, 10, 0x00, 64, 16);
    gs.WriteRegister(PRIM, Prim(6, 0, 0, 0, 1));
    gs.WriteRegister(RGBAQ, Rgbaq(0x5A, 0x6B, 0x7C, 0x30));
    gs.WriteRegister(XYZ2, Xyz(Sx(0), Sy(0)));
    gs.WriteRegister(XYZ2, Xyz(Sx(640), Sy(448)));
    const uint8_t* m = static_cast<const Gs&>(gs).LocalMemory();
    return std::vector<uint8_t>(m, m + Gs::kLocalMemoryBytes);
  };
  BandWorkers::SetReachedHook(SlowThreadZero<500>);
  for (const int queues : {3, 4, 5, 7}) {
    std::vector<uint64_t> oneReadBack;
    const std::vector<uint8_t> one = run(queues, 1, &oneReadBack);
    ASSERT_EQ(oneReadBack.size(), 32u) << queues << " queues";
    for (const int threads : {2, 4, 8}) {
      std::vector<uint64_t> readBack;
      EXPECT_TRUE(run(queues, threads, &readBack) == one) << queues << " queues, " << threads << " threads";
      EXPECT_EQ(readBack, oneReadBack) << queues << " queues, " << threads << " threads";
    }
  }
  BandWorkers::SetReachedHook(nullptr);
}

namespace {

// Holds the first drawing thread at its first band until released: the
// queue it draws stays unfinished for as long as a test needs.
std::atomic<bool> g_holdFirstDrawingThread{false};
void HoldFirstDrawingThread(int index, uint32_t point) {
  if (index == 0 && point != platform::gs::raster::BandWorkers::kDone)
    while (g_holdFirstDrawingThread.load()) std::this_thread::sleep_for(std::chrono::microseconds(100));
}

}  // namespace

// A full queue is handed over as soon as fewer than two are being drawn:
// with the first thread held in the first queue, the second goes at once
// behind it, and the third keeps filling (up to its limit) until the first
// is drawn. The count of full hand-overs after so many points queued, each
// in the top band, on 2 and 8 threads.
TEST(GsThreads, AFullQueueIsHandedOverWhileFewerThanTwoAreDrawn) {
  using namespace platform::gs;
  using platform::gs::raster::BandWorkers;
  struct Case {
    uint32_t points;
    uint64_t fullHandOvers;
  };
  const Case kCases[] = {{255, 0}, {256, 1}, {511, 1}, {512, 2}, {768, 2}, {1500, 2}};
  std::vector<uint8_t> start(Gs::kLocalMemoryBytes);
  Noise(start, 0x4A11);
  BandWorkers::SetReachedHook(HoldFirstDrawingThread);
  for (const int threads : {2, 8}) {
    for (const Case& c : kCases) {
      g_holdFirstDrawingThread.store(true);
      const std::unique_ptr<Gs> chip = ChipOverFrame(start, threads);
      Gs& gs = *chip;
      gs.WriteRegister(TEST_1, gstest::Test(0, 0, 0, 0, 0, 0, 0, 0));
      gs.WriteRegister(PRIM, Prim(0));
      for (uint32_t i = 0; i < c.points; ++i) gs.WriteRegister(XYZ2, Xyz(Sx(i % 512), Sy(i / 512 % 16)));
      EXPECT_EQ(gs.QueueDraws(Gs::QueueDraw::kFull), c.fullHandOvers)
          << c.points << " points, " << threads << " threads";
      g_holdFirstDrawingThread.store(false);
      (void)static_cast<const Gs&>(gs).LocalMemory();
    }
  }
  BandWorkers::SetReachedHook(nullptr);
}

// Queues handed over back to back while the first thread lags: the bands'
// costs move every 1,024 sprites, so the sharing made again every 16
// queues gives bands to other threads while their old one may still draw
// them in the queue before; and, in the second case, the frame's format
// changes every 700 sprites over the same memory, so a queue meets the one
// before under another layout. Each band is blended over again and again,
// so a band drawn out of order shows. 2, 4 and 8 threads against one, byte
// for byte.
TEST(GsThreads, QueuesFollowingOneStillDrawnWaitForTheBandsTheyShare) {
  using namespace platform::gs;
  using platform::gs::raster::BandWorkers;
  struct Case {
    const char* what;
    bool layouts;  // the frame's format changed every 700 sprites
  };
  const Case kCases[] = {{"bands changing hands", false}, {"the frame under two layouts", true}};
  std::vector<uint8_t> start(Gs::kLocalMemoryBytes), pixels(8 * 8 * 4);
  Noise(start, 0x5AB5);
  Noise(pixels, 0x5AB6);
  BandWorkers::SetReachedHook(SlowThreadZero<300>);
  for (const Case& c : kCases) {
    constexpr int kCounts[] = {1, 2, 4, 8};
    std::vector<uint8_t> memory[4];
    for (int k = 0; k < 4; ++k) {
      const std::unique_ptr<Gs> chip = BlendingChipOverFrame(start, kCounts[k]);
      Gs& gs = *chip;
      gs.WriteRegister(PRIM, Prim(6, 0, 0, 0, 1));
      for (uint32_t i = 0; i < 18000; ++i) {
        // Hand-overs besides the full queues' (which wait while the first
        // thread lags): an upload into the first rows' corner, a block
        // only the sprites of that band write.
        if (!c.layouts && i % 300 == 299) Upload(gs, 0, 10, 0x00, 0, 0, 8, 8, pixels.data(), pixels.size());
        if (c.layouts && i % 700 == 0) gs.WriteRegister(FRAME_1, Frame(0, 10, i / 700 % 2 == 0 ? 0x00 : 0x02));
        const uint32_t band = i % 14, phase = i / 1024;
        const uint32_t x = i * 37 % 560, y = band * 32 + i / 14 % 24, w = 4 + 6 * ((band + 5 * phase) % 14);
        gs.WriteRegister(RGBAQ, Rgbaq(i * 13 & 0xFF, i * 7 & 0xFF, i * 3 & 0xFF, 0x20 + i % 0x40));
        gs.WriteRegister(XYZ2, Xyz(Sx(x), Sy(y)));
        gs.WriteRegister(XYZ2, Xyz(Sx(x + w), Sy(y + 6)));
      }
      const uint8_t* m = static_cast<const Gs&>(gs).LocalMemory();
      memory[k].assign(m, m + Gs::kLocalMemoryBytes);
    }
    for (int k = 1; k < 4; ++k) EXPECT_TRUE(memory[k] == memory[0]) << c.what << ", " << kCounts[k] << " threads";
  }
  BandWorkers::SetReachedHook(nullptr);
}

// A large texture decoded from the frame goes behind the queues, on the
// drawing threads, while the game's thread goes on filling the next: it
// must read every pixel the primitives queued before it drew and none that
// those queued after it draw, and an upload into its texels must wait for
// it. Each step blends sprites over every band, then samples rows of a
// 512 x 512 texture lying on the frame (a sprite drawn beside it, in the
// frame's columns the texture leaves), then blends sprites over the
// texture again at once, the first drawing thread slowed at every band.
// Steps whose later sprites stay beside the texture leave its picture
// fresh, and a second sprite samples other rows and columns, added to
// that picture behind the queue; the others make it decoded again; some
// steps upload into the texels just sampled. 2, 4 and 8 threads against one, byte for byte.
TEST(GsThreads, ALargeDecodeBehindTheQueuesSeesEveryPrimitiveBeforeItAndNoneAfter) {
  using namespace platform::gs;
  using platform::gs::raster::BandWorkers;
  std::vector<uint8_t> start(Gs::kLocalMemoryBytes), pixels(8 * 8 * 4);
  Noise(start, 0xDEC0);
  Noise(pixels, 0xDEC1);
  const auto blended = [](Gs& gs, uint32_t seed, double x0, double x1) {
    gs.WriteRegister(PRIM, Prim(6, 0, 0, 0, 1));
    for (uint32_t i = 0; i < 15; ++i) {
      const uint32_t c = 0x0A1B2C + 0x030507 * (i + seed);
      gs.WriteRegister(RGBAQ, Rgbaq(c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF, 0x30 + i * 4));
      gs.WriteRegister(XYZ2, Xyz(Sx(x0 + i * 3), Sy(30 * i)));
      gs.WriteRegister(XYZ2, Xyz(Sx(x1 - i * 5), Sy(30 * i + 36)));
    }
  };
  // Texture rows v0..v0 + 96 (and columns u0..u0 + 96) onto 96 x 96 pixels
  // at x = 528, beside the texture's columns 0..511.
  const auto sampled = [](Gs& gs, double u0, double v0, double y) {
    gs.WriteRegister(TEX0_1, Tex0(0, 10, 0x00, 9, 9, 1, 1));
    gs.WriteRegister(PRIM, Prim(6, 0, 1, 0, 1, 1));
    gs.WriteRegister(UV, Uv(static_cast<u64>(u0 * 16), static_cast<u64>(v0 * 16)));
    gs.WriteRegister(XYZ2, Xyz(Sx(528), Sy(y)));
    gs.WriteRegister(UV, Uv(static_cast<u64>((u0 + 96) * 16), static_cast<u64>((v0 + 96) * 16)));
    gs.WriteRegister(XYZ2, Xyz(Sx(624), Sy(y + 96)));
  };
  BandWorkers::SetReachedHook(SlowThreadZero<500>);
  constexpr int kCounts[] = {1, 2, 4, 8};
  std::vector<uint8_t> memory[4];
  for (int k = 0; k < 4; ++k) {
    const std::unique_ptr<Gs> chip = BlendingChipOverFrame(start, kCounts[k]);
    Gs& gs = *chip;
    for (uint32_t step = 0; step < 12; ++step) {
      blended(gs, step, 0, 500);
      sampled(gs, 40.0 * step, 100.0 * (step % 5), 30.0 * (step % 4) + 8);
      // Drawn at once over the texture's texels, or beside them.
      if (step % 3 == 1) {
        blended(gs, step + 50, 520, 640);
        sampled(gs, 40.0 * step + 300, 100.0 * (step % 5) + 250, 300);  // rows and columns added
      } else {
        blended(gs, step + 50, 10, 470);
      }
      if (step % 4 == 3) Upload(gs, 0, 10, 0x00, 8 + 40 * step, 100 * (step % 5) + 8, 8, 8, pixels.data(), pixels.size());
    }
    if (kCounts[k] > 1) {
      EXPECT_GT(gs.QueueDraws(Gs::QueueDraw::kDecodeBehind) + gs.QueueDraws(Gs::QueueDraw::kDecodeInBands), 0u)
          << kCounts[k] << " threads";
    }
    const uint8_t* m = static_cast<const Gs&>(gs).LocalMemory();
    memory[k].assign(m, m + Gs::kLocalMemoryBytes);
  }
  BandWorkers::SetReachedHook(nullptr);
  for (int k = 1; k < 4; ++k) EXPECT_TRUE(memory[k] == memory[0]) << kCounts[k] << " threads";
}

// A large decode behind the queues reads only the rows and columns it
// decodes: an upload into the same level's other rows goes in at once,
// while one into the rows being decoded waits for them. Sprites are
// blended over every band, then a sprite samples rows 0..95 of a 512 x 512
// texture outside the frame (decoded behind the queue, band by band, as no
// queue writes its rows), then 8 x 8 texels
// are uploaded into rows far below (or into rows 40..47, sampled), then
// more sprites, and a sprite samples the rows uploaded into. With the
// first drawing thread slowed at every band, 2, 4 and 8 threads leave one
// thread's memory, and only the upload into the decoded rows waits.
TEST(GsThreads, AnUploadBesideTheRowsDecodedBehindTheQueueDoesNotWaitForThem) {
  using namespace platform::gs;
  using platform::gs::raster::BandWorkers;
  struct Case {
    const char* what;
    u64 y;      // the upload's first texel row
    bool waits;  // (threaded) the upload waits for the queue
  };
  const Case kCases[] = {
      {"rows far below those decoded", 400, false},
      {"rows just below those decoded", 104, false},
      {"rows being decoded", 40, true},
  };
  constexpr u64 kTexture = 256 * 32;  // blocks: page 256, past the frame and its depth
  std::vector<uint8_t> start(Gs::kLocalMemoryBytes), pixels(8 * 8 * 4);
  Noise(start, 0xDEC2);
  Noise(pixels, 0xDEC3);
  const auto blended = [](Gs& gs, uint32_t seed) {
    gs.WriteRegister(PRIM, Prim(6, 0, 0, 0, 1));
    for (uint32_t i = 0; i < 15; ++i) {
      const uint32_t c = 0x0A1B2C + 0x030507 * (i + seed);
      gs.WriteRegister(RGBAQ, Rgbaq(c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF, 0x30 + i * 4));
      gs.WriteRegister(XYZ2, Xyz(Sx(i * 3), Sy(30 * i)));
      gs.WriteRegister(XYZ2, Xyz(Sx(500 - i * 5), Sy(30 * i + 36)));
    }
  };
  // Texture rows v0..v0 + 96 (columns 0..511) onto 128 x 96 pixels.
  const auto sampled = [](Gs& gs, double v0, double y) {
    gs.WriteRegister(TEX0_1, Tex0(kTexture, 8, 0x00, 9, 9, 1, 1));
    gs.WriteRegister(PRIM, Prim(6, 0, 1, 0, 1, 1));
    gs.WriteRegister(UV, Uv(0, static_cast<u64>(v0 * 16)));
    gs.WriteRegister(XYZ2, Xyz(Sx(508), Sy(y)));
    gs.WriteRegister(UV, Uv(512 * 16, static_cast<u64>((v0 + 96) * 16)));
    gs.WriteRegister(XYZ2, Xyz(Sx(636), Sy(y + 96)));
  };
  BandWorkers::SetReachedHook(SlowThreadZero<300>);
  for (const Case& c : kCases) {
    constexpr int kCounts[] = {1, 2, 4, 8};
    std::vector<uint8_t> memory[4];
    for (int k = 0; k < 4; ++k) {
      const std::unique_ptr<Gs> chip = BlendingChipOverFrame(start, kCounts[k]);
      Gs& gs = *chip;
      // A queue drawn first starts the drawing threads (none before).
      blended(gs, 0);
      static_cast<void>(static_cast<const Gs&>(gs).LocalMemory());
      blended(gs, 1);
      // Decoded behind the queue, band by band: no queue writes its rows.
      const auto decodes = [&gs] {
        return gs.QueueDraws(Gs::QueueDraw::kDecodeBehind) + gs.QueueDraws(Gs::QueueDraw::kDecodeInBands);
      };
      const uint64_t behind = decodes();
      sampled(gs, 0, 8);
      const uint64_t waited = gs.QueueDraws(Gs::QueueDraw::kTransfer);
      Upload(gs, kTexture, 8, 0x00, 64, c.y, 8, 8, pixels.data(), pixels.size());
      if (kCounts[k] > 1) {
        EXPECT_EQ(decodes() - behind, 1u) << c.what << ", " << kCounts[k] << " threads";
        // An upload beside the decoded rows never waits. One into them
        // waits only while their band's part is still to run: done band by
        // band, the part may be over before the upload comes (a thread not
        // slowed, the game's thread held up by the host), so once at most;
        // the memory compared below is what shows it waited when it had to.
        const uint64_t waits = gs.QueueDraws(Gs::QueueDraw::kTransfer) - waited;
        if (c.waits)
          EXPECT_LE(waits, 1u) << c.what << ", " << kCounts[k] << " threads";
        else
          EXPECT_EQ(waits, 0u) << c.what << ", " << kCounts[k] << " threads";
      }
      blended(gs, 2);
      sampled(gs, static_cast<double>(c.y) - 40, 200);
      const uint8_t* m = static_cast<const Gs&>(gs).LocalMemory();
      memory[k].assign(m, m + Gs::kLocalMemoryBytes);
    }
    ExpectOneThreadsMemory(start, memory, kCounts, c.what);
  }
  BandWorkers::SetReachedHook(nullptr);
}

namespace {

// Runs draw(gs, threads) on a blending chip over `start`
// (BlendingChipOverFrame) with 1, 2, 4 and 8 threads, and expects one
// thread's memory of each.
template <typename Draw>
void ExpectOneThreadsMemoryOfBlendingChips(const std::vector<uint8_t>& start, const char* what, Draw&& draw) {
  using namespace platform::gs;
  constexpr int kCounts[] = {1, 2, 4, 8};
  std::vector<uint8_t> memory[4];
  for (int k = 0; k < 4; ++k) {
    const std::unique_ptr<Gs> chip = BlendingChipOverFrame(start, kCounts[k]);
    draw(*chip, kCounts[k]);
    const uint8_t* m = static_cast<const Gs&>(*chip).LocalMemory();
    memory[k].assign(m, m + Gs::kLocalMemoryBytes);
  }
  ExpectOneThreadsMemory(start, memory, kCounts, what);
}

}  // namespace

// A small texture decoded from the frame being drawn (a texel or two of a
// 1024 x 512 level over the frame) is done by the thread that draws the
// band its blocks are written in, where its walk of the queue being filled
// meets the decode's marker, and the primitives that sample it wait for it
// on their threads. Each step blends sprites over the texel's band (on it,
// too) in the queue being filled, samples the texel onto sprites in other
// bands (and in its own), blends over the texel again (a write into the
// decoded block after the marker, in the same queue) and, in some cases,
// uploads into its block at once; the texel, decoded again, is then
// sampled in band 9 of the same queue and, in some cases, in a band above
// the texel's, where a sampler may not wait for the marker: the queue is
// handed over first. In one case the queue is handed over just before the
// sampler, so only the queue before writes the texel's block, and an
// upload over it comes at once. The decode must read the band as one thread leaves it
// at that point: after the sprites before it, before those after and
// before the upload; and the sprites that sample it must see it decoded.
// The thread of band 0 (the heaviest) is slowed at every band, so that the
// samplers' threads run ahead of it. 2, 4 and 8 threads leave one thread's
// memory, and the decodes went to their band's thread as markers, the
// queue handed over for the samplers above their band, except those whose
// rows cross two bands.
TEST(GsThreads, ASmallDecodeByItsBandsThreadSeesTheBandAsOneThreadLeavesIt) {
  using namespace platform::gs;
  using platform::gs::raster::BandWorkers;
  struct Case {
    const char* what;
    u64 tx, ty;         // the texel sampled (and the one below it)
    double sampleY;     // the first sampler's row (the second's is 300)
    double lastY;       // a third sampler's row, after the second (< 0: none)
    bool upload;        // 8 x 8 texels uploaded over the texel's block after
    bool inBand;        // (threaded) decoded by its band's thread
    bool handedOver;    // (threaded) samplers above the marker's band end its queue
    // The queue handed over before the sampler (by an upload in band 12),
    // so that the marker's queue writes none of the texel's block, and the
    // upload (if any) right after the sampler.
    bool apart;
  };
  const Case kCases[] = {
      {"the frame's first texel, sampled in band 9", 0, 0, 300, -1, false, true, false, false},
      {"a texel of band 2, sampled in band 1 and 9", 200, 70, 40, -1, false, true, true, false},
      {"the first texel, sampled in its own band", 0, 0, 4, -1, false, true, false, false},
      {"the first texel, an upload over its block after", 0, 0, 300, -1, true, true, false, false},
      {"texels across bands 0 and 1 (waited for)", 100, 31, 300, -1, false, false, false, false},
      {"a texel of band 2, sampled in bands 2, 9 and 1", 200, 70, 66, 40, false, true, true, false},
      {"the first texel in a queue that does not write it, an upload at once", 0, 0, 300, -1, true, true, false, true},
  };
  std::vector<uint8_t> start(Gs::kLocalMemoryBytes), pixels(8 * 8 * 4);
  Noise(start, 0x1B0);
  Noise(pixels, 0x1B1);
  // Blended sprites across the frame in the rows of the texel's band, some
  // over the texel.
  const auto blended = [](Gs& gs, uint32_t seed, u64 band) {
    gs.WriteRegister(PRIM, Prim(6, 0, 0, 0, 1));
    for (uint32_t i = 0; i < 40; ++i) {
      const uint32_t c = 0x0A1B2C + 0x030507 * (i + seed);
      gs.WriteRegister(RGBAQ, Rgbaq(c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF, 0x30 + i % 16 * 8));
      const double y = static_cast<double>(band * 32 + i % 4 * 6);
      gs.WriteRegister(XYZ2, Xyz(Sx(i % 5 * 40), Sy(y)));
      gs.WriteRegister(XYZ2, Xyz(Sx(640 - i % 3 * 50), Sy(y + 12 + i % 3 * 4)));
    }
  };
  // The texels (tx, ty) and (tx, ty + 1) of the frame as a texture, clamped
  // (a few rows and one group of columns decoded), onto a 32 x 32 sprite at
  // (x, y).
  const auto sampled = [](Gs& gs, u64 tx, u64 ty, double x, double y) {
    gs.WriteRegister(TEX0_1, Tex0(0, 10, 0x00, 10, 9, 1, 1));
    gs.WriteRegister(CLAMP_1, Clamp(1, 1));
    gs.WriteRegister(PRIM, Prim(6, 0, 1, 0, 0, 1));
    gs.WriteRegister(UV, Uv(tx * 16, ty * 16));
    gs.WriteRegister(XYZ2, Xyz(Sx(x), Sy(y)));
    gs.WriteRegister(UV, Uv(tx * 16 + 8, ty * 16 + 24));
    gs.WriteRegister(XYZ2, Xyz(Sx(x + 32), Sy(y + 32)));
  };
  BandWorkers::SetReachedHook(SlowThreadZero<300>);
  for (const Case& c : kCases) {
    ExpectOneThreadsMemoryOfBlendingChips(start, c.what, [&](Gs& gs, int threads) {
      const uint64_t handOvers = gs.QueueDraws(Gs::QueueDraw::kDecodeInBand);
      const uint64_t markers = gs.QueueDraws(Gs::QueueDraw::kDecodeMarker);
      for (uint32_t step = 0; step < 6; ++step) {
        const auto upload = [&] {
          Upload(gs, 0, 10, 0x00, c.tx & ~u64{7}, c.ty & ~u64{7}, 8, 8, pixels.data(), pixels.size());
        };
        blended(gs, step * 7, c.ty / 32);
        if (c.apart) {
          blended(gs, step * 7 + 1, 12);
          Upload(gs, 0, 10, 0x00, 600, 392, 8, 8, pixels.data(), pixels.size());
        }
        sampled(gs, c.tx, c.ty, 320 + step * 40, c.sampleY);
        if (c.upload && c.apart) upload();
        blended(gs, step * 7 + 3, c.ty / 32);
        if (c.upload && !c.apart) upload();
        blended(gs, step * 7 + 5, 12);
        sampled(gs, c.tx, c.ty, 40 + step * 40, 300);
        if (c.lastY >= 0) sampled(gs, c.tx, c.ty, 80 + step * 40, c.lastY);
      }
      if (threads > 1) {
        const uint64_t nHandOvers = gs.QueueDraws(Gs::QueueDraw::kDecodeInBand) - handOvers;
        const uint64_t nMarkers = gs.QueueDraws(Gs::QueueDraw::kDecodeMarker) - markers;
        if (c.inBand) {
          EXPECT_GE(nMarkers, 5u) << c.what << ", " << threads << " threads";
        } else {
          EXPECT_EQ(nMarkers, 0u) << c.what << ", " << threads << " threads";
        }
        if (c.handedOver) {
          EXPECT_GE(nHandOvers, 5u) << c.what << ", " << threads << " threads";
        } else {
          EXPECT_EQ(nHandOvers, 0u) << c.what << ", " << threads << " threads";
        }
      }
    });
  }
  BandWorkers::SetReachedHook(nullptr);
}

// A large texture decoded from the frame just drawn is cut into tiles of a
// page, and each tile whose blocks the queues write in one band alone (or
// in none) is decoded by the thread of that band as it ends the band, with
// no meeting of the threads; the primitives that sample the picture wait
// on their threads, at their first sampling command, for every band's
// part. Each step blends sprites over every band (over the texture's rows),
// samples rows of a 1024 x 512 level over the frame onto a sprite, then, by
// the case, uploads into the rows decoded, or blends over them under a
// 16-bit layout of the same memory (whose bands are not the frame's),
// blends beside the texture in band 12 and samples the same rows again
// there, after that band's other work. The level's buffer width is the
// frame's (a tile in the band of its rows), or narrower (a tile's memory on
// other rows of the frame, some columns on the next band's); its rows past
// the frame no queue writes (a frame below, drawn on them at once, writes
// them in other bands); under a 16-bit layout drawn just before the
// decode two bands write every tile, which is then decoded behind the
// queue on every thread. The thread of band 0 is slowed at every band. 2,
// 4 and 8 threads leave one thread's memory, and the decodes went band by
// band, or behind where several bands write the tiles.
TEST(GsThreads, ALargeDecodeBandByBandSeesEachBandAsOneThreadLeavesIt) {
  using namespace platform::gs;
  using platform::gs::raster::BandWorkers;
  enum class After { kNothing, kUpload, kOtherLayout, kFrameBelow };
  // (Threaded) how the decodes went: every tile in a band; some tiles
  // behind the queue; either, by whether the last steps' queues after the
  // decode, which write its tiles in other bands, are still drawn.
  enum class Form { kInBands, kBehind, kEither };
  struct Case {
    const char* what;
    u64 tbw;              // the level's buffer width (the frame's is 10)
    double v0, rows;      // the level's rows sampled
    bool whole;           // the first sampler over the whole frame (else a 96 x 96 sprite beside the texture)
    After after;          // right after the first sampler
    bool frame16;         // sprites blended under a 16-bit layout of the frame just before the decode
    Form form;
  };
  const Case kCases[] = {
      {"the frame sampled whole onto itself", 10, 0, 448, true, After::kNothing, false, Form::kInBands},
      {"rows sampled beside, then again after band 12's work", 10, 64, 256, false, After::kNothing, false,
       Form::kInBands},
      {"an upload into the rows decoded right after", 10, 64, 256, false, After::kUpload, false, Form::kInBands},
      {"a queue under a 16-bit layout over the rows right after", 10, 32, 320, false, After::kOtherLayout, false,
       Form::kEither},
      {"a narrower level: tiles on other bands' rows", 8, 0, 448, false, After::kNothing, false, Form::kInBands},
      {"rows past the frame, which no band writes", 10, 360, 150, false, After::kUpload, false, Form::kInBands},
      {"rows past the frame, then a frame there drawn in other bands", 10, 360, 150, false, After::kFrameBelow, false,
       Form::kEither},
      {"tiles two bands of a 16-bit layout write (behind)", 10, 0, 448, false, After::kNothing, true,
       Form::kBehind},
  };
  std::vector<uint8_t> start(Gs::kLocalMemoryBytes), pixels(8 * 8 * 4);
  Noise(start, 0xB4D0);
  Noise(pixels, 0xB4D1);
  const auto blended = [](Gs& gs, uint32_t seed, double x0, double x1, double y0, double y1) {
    gs.WriteRegister(PRIM, Prim(6, 0, 0, 0, 1));
    for (uint32_t i = 0; i < 16; ++i) {
      const uint32_t c = 0x0A1B2C + 0x030507 * (i + seed);
      gs.WriteRegister(RGBAQ, Rgbaq(c & 0xFF, c >> 8 & 0xFF, c >> 16 & 0xFF, 0x30 + i * 4));
      const double y = y0 + (y1 - y0) * i / 16;
      gs.WriteRegister(XYZ2, Xyz(Sx(x0 + i * 3), Sy(y)));
      gs.WriteRegister(XYZ2, Xyz(Sx(x1 - i * 5), Sy(y + (y1 - y0) / 12)));
    }
  };
  // The level's columns u0..u0 + cols and rows v0..v0 + rows onto the
  // rectangle (x0, y0)-(x1, y1).
  const auto sampled = [](Gs& gs, u64 tbw, double u0, double cols, double v0, double rows, double x0, double y0,
                          double x1, double y1) {
    gs.WriteRegister(TEX0_1, Tex0(0, tbw, 0x00, 10, 9, 1, 1));
    gs.WriteRegister(PRIM, Prim(6, 0, 1, 0, 1, 1));
    gs.WriteRegister(UV, Uv(static_cast<u64>(u0 * 16), static_cast<u64>(v0 * 16)));
    gs.WriteRegister(XYZ2, Xyz(Sx(x0), Sy(y0)));
    gs.WriteRegister(UV, Uv(static_cast<u64>((u0 + cols) * 16), static_cast<u64>((v0 + rows) * 16)));
    gs.WriteRegister(XYZ2, Xyz(Sx(x1), Sy(y1)));
  };
  BandWorkers::SetReachedHook(SlowThreadZero<300>);
  for (const Case& c : kCases) {
    ExpectOneThreadsMemoryOfBlendingChips(start, c.what, [&](Gs& gs, int threads) {
      const uint64_t inBands = gs.QueueDraws(Gs::QueueDraw::kDecodeInBands);
      const uint64_t behind = gs.QueueDraws(Gs::QueueDraw::kDecodeBehind);
      for (uint32_t step = 0; step < 6; ++step) {
        blended(gs, step * 7, 0, 640, 0, 448);
        if (c.frame16) {
          gs.WriteRegister(FRAME_1, Frame(0, 10, 0x02));
          blended(gs, step * 7 + 1, 20, 600, 0, 896);
          gs.WriteRegister(FRAME_1, Frame(0, 10, 0x00));
        }
        // The frame whole, shifted onto itself; or columns left of those
        // the samplers and the sprites beside draw on.
        const double u0 = 16.0 * step, cols = c.whole ? 640 : 400;
        if (c.whole) {
          sampled(gs, c.tbw, u0, cols, c.v0, c.rows, 0, 0, 640, 448);
        } else {
          sampled(gs, c.tbw, u0, cols, c.v0, c.rows, 528, 8 + 20.0 * step, 624, 104 + 20.0 * step);
        }
        if (c.after == After::kUpload)
          Upload(gs, 0, 10, 0x00, 8 + 64 * step, static_cast<u64>(c.v0) + 40, 8, 8, pixels.data(), pixels.size());
        // A frame whose first rows are the level's rows 448 on, or 480 on,
        // by turns: it writes them in bands 0 to 2, none of them the band
        // the decode gave them (its rows' own, or the band the frame of
        // the step before wrote them in), and it meets nothing queued
        // before under another layout.
        if (c.after == After::kFrameBelow) {
          gs.WriteRegister(FRAME_1, Frame(step % 2 == 0 ? 140 : 150, 10, 0x00));
          blended(gs, step * 7 + 2, 40, 500, 0, 80);
          gs.WriteRegister(FRAME_1, Frame(0, 10, 0x00));
        }
        if (c.after == After::kOtherLayout) {
          gs.WriteRegister(FRAME_1, Frame(0, 10, 0x02));
          blended(gs, step * 7 + 2, 40, 500, 2 * c.v0, 2 * (c.v0 + c.rows));
          gs.WriteRegister(FRAME_1, Frame(0, 10, 0x00));
        }
        blended(gs, step * 7 + 3, 528, 640, 384, 416);
        sampled(gs, c.tbw, u0, cols, c.v0, c.rows, 528, 390, 560, 410);
      }
      if (threads > 1) {
        const uint64_t nInBands = gs.QueueDraws(Gs::QueueDraw::kDecodeInBands) - inBands;
        const uint64_t nBehind = gs.QueueDraws(Gs::QueueDraw::kDecodeBehind) - behind;
        EXPECT_GE(nInBands + nBehind, 6u) << c.what << ", " << threads << " threads";
        if (c.form == Form::kInBands) {
          EXPECT_EQ(nBehind, 0u) << c.what << ", " << threads << " threads";
        }
        if (c.form == Form::kBehind) {
          EXPECT_GE(nBehind, 6u) << c.what << ", " << threads << " threads";
        }
      }
    });
  }
  BandWorkers::SetReachedHook(nullptr);
}
