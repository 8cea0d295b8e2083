// Primitive frames: the setters and their widening, the packet of each kind
// with its worked coordinates (integer and float paths, circles that close,
// fans from negative angles, interpolated fan colours), depth and
// antialiasing, the staging runs and the page bound, and primitives on the
// chip; the placeable-object layer of the extended frame.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "primsurfaceframe.h"
#include "surfaceframe_testutil.h"
#include "system_davi/primsurfaceframeex.h"

namespace {

using gfxtest::Qword;
using sprite2d::PageQwords;
using sprite2d::Pixel;
using sprite2d::Rgba;
using sprite2d::Stage2D;
namespace gs = platform::gs;
using PSF = PrimSurfaceFrame;

// Hangs the new frame directly under the stage root, so a Fill or Draw that is handed the root
// reaches it. n is the number of primitive slots; valid ids run from 0 to n - 1.
PSF* Make(Stage2D& stage, unsigned int n) {
  return PSF::Create(n, &stage.root(), nullptr, SurfaceFrame::PRI_NORMAL, SurfaceFrame::PP_TAIL);
}

// The slot packets of a page: everything after the state packet, with the
// DMA tags, DIRECT codes and the empty closing GIF tags taken out.
std::vector<Qword> SlotData(const std::vector<Qword>& q) {
  std::vector<Qword> out;
  // One DMA tag plus the 6 quadwords it counts. The packet test below pins that size, so a state
  // packet that grows must change both places.
  std::size_t i = 7;  // after the state packet
  // DMA id 1 is a tag whose data follows it directly, one per staging run. The closing tag of the
  // page has id 6, which ends the loop.
  while (i < q.size() && gfxtest::DmaId(q[i]) == 1) {
    const std::size_t end = i + 1 + gfxtest::DmaQwc(q[i]);
    // For a run at i = 7 with a count of 10, end is 18: k goes from 9 to 16, so the code at 8 and
    // the closing tag at 17 stay out.
    for (std::size_t k = i + 2; k + 1 < end; ++k) out.push_back(q[k]);  // skip DIRECT, empty tag
    i = end;
  }
  return out;
}

// One primitive of the slot data: PRIM and its vertices as
// (r, g, b, a, x, y, z), from either packet form.
struct Vtx {
  // Positions are the raw register values: 12.4 fixed point, with the drawing area centred on
  // 2048, so pixel 0 of a 640-wide screen reads (2048 - 320) x 16.
  uint64_t r, g, b, a;
  uint32_t x, y, z;
};
struct Prim {
  uint64_t prim;
  std::vector<Vtx> v;
};

// Walks the GIF tags one after another. NLOOP sits in bits 0-14 of a tag, PRIM in bits 47-57 and
// the format in bits 58-59. The index must advance by exactly the size of each packet, or vertex
// data would be read as the next tag.
std::vector<Prim> Prims(const std::vector<Qword>& d) {
  std::vector<Prim> out;
  std::size_t i = 0;
  while (i < d.size()) {
    const uint64_t tag = d[i].lo;
    const uint32_t nloop = tag & 0x7FFF;
    const uint32_t flg = (tag >> 58) & 3;
    if (flg == 0 && d[i].hi == 0xE) {  // A+D: depth state, or the PRIM of a register list
      for (uint32_t k = 0; k < nloop; ++k) {
        // Depth writes are passed over. A PRIM write opens a primitive with no vertices, which the
        // register list that follows fills in.
        if ((d[i + 1 + k].hi & 0xFF) == gs::PRIM) out.push_back({d[i + 1 + k].lo, {}});
      }
      i += 1 + nloop;
    } else if (flg == 0) {  // packed, PRIM in the tag
      // Each loop here is two quadwords, RGBAQ then XYZ2, hence the 2 * k indexing and the 2 *
      // nloop step.
      Prim p{(tag >> 47) & 0x7FF, {}};
      for (uint32_t k = 0; k < nloop; ++k) {
        const Qword& c = d[i + 1 + 2 * k];
        const Qword& xyz = d[i + 2 + 2 * k];
        p.v.push_back({c.lo & 0xFF, (c.lo >> 32) & 0xFF, c.hi & 0xFF, (c.hi >> 32) & 0xFF,
                       static_cast<uint32_t>(xyz.lo & 0xFFFF),
                       static_cast<uint32_t>((xyz.lo >> 32) & 0xFFFF),
                       static_cast<uint32_t>(xyz.hi)});
      }
      out.push_back(p);
      i += 1 + 2 * nloop;
    } else {  // register list of RGBAQ, XYZ2
      for (uint32_t k = 0; k < nloop; ++k) {
        const uint64_t c = d[i + 1 + k].lo, xyz = d[i + 1 + k].hi;
        // A register list packs both registers into one quadword, colour low and position high, so
        // a loop costs half of the packed form. back() relies on an earlier A+D packet having
        // opened the primitive.
        out.back().v.push_back({c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, (c >> 24) & 0xFF,
                                static_cast<uint32_t>(xyz & 0xFFFF),
                                static_cast<uint32_t>((xyz >> 16) & 0xFFFF),
                                static_cast<uint32_t>(xyz >> 32)});
      }
      i += 1 + nloop;
    }
  }
  return out;
}

// Opens the display list before filling, so one test can change a slot and build again on the same
// stage. The fill walks the whole root, but the result holds the primitives of f's page alone.
std::vector<Prim> Build(Stage2D& stage, PSF* f) {
  stage.lists().dl().Open();
  stage.Fill({&stage.root()});
  return Prims(SlotData(PageQwords(f->GetDLBuffer())));
}

TEST(PrimSurfaceFrame, SettersWidenBoxesAndRefuseSlotsOutOfRange) {
  Stage2D stage;
  PSF* f = Make(stage, 3);
  ASSERT_NE(f->GetOT(2), nullptr);
  EXPECT_EQ(f->GetOT(3), nullptr);
  EXPECT_EQ(f->GetOT(-1), nullptr);
  EXPECT_EQ(f->GetOT(0)->m_bEnable, 1);
  EXPECT_EQ(f->GetOT(0)->m_nType, PT_NONE);

  struct Box {
    int x0, y0, x1, y1;
    int sx0, sy0, sx1, sy1;
  };
  // On each axis the larger coordinate gains 1, whichever corner holds it, and on a tie the second
  // corner does. {3, 9, 8, 2} gives x1 = 9 and y0 = 10. Sprites leave out their right and bottom
  // edges, so this keeps the last requested pixel in.
  for (const Box& b : {Box{10, 10, 20, 20, 10, 10, 21, 21}, Box{20, 20, 10, 10, 21, 21, 10, 10},
                       Box{5, 7, 5, 7, 5, 7, 6, 8}, Box{3, 9, 8, 2, 3, 10, 9, 2}}) {
    EXPECT_EQ(f->DrawFillBox(1, b.x0, b.y0, b.x1, b.y1, 1, 2, 3, 4), 1);
    const PSF::OBJECTTABLE* ot = f->GetOT(1);
    EXPECT_EQ(ot->m_nType, PT_FILLBOX);
    EXPECT_EQ(ot->m_VtxElm[0].xyrgba.x, b.sx0);
    EXPECT_EQ(ot->m_VtxElm[0].xyrgba.y, b.sy0);
    EXPECT_EQ(ot->m_VtxElm[1].xyrgba.x, b.sx1);
    EXPECT_EQ(ot->m_VtxElm[1].xyrgba.y, b.sy1);
    EXPECT_EQ(ot->m_VtxElm[0].xyrgba.nAlpha, 4);
  }
  EXPECT_EQ(f->DrawBox(2, 0, 0, 1, 1, 9, 9, 9, 9), 1);
  EXPECT_EQ(f->GetOT(2)->m_nType, PT_BOX);

  // Right and bottom edges of a four-corner box: x0/x1, y0/y2, x2/x3, y1/y3.
  EXPECT_EQ(f->DrawFillTransformBox(0, 0, 0, 1, 1, 1, 1, 10, 0, 2, 2, 2, 2, 0, 10, 3, 3, 3, 3, 10,
                                    10, 4, 4, 4, 4),
            1);
  const PSF::OBJECTTABLE* t = f->GetOT(0);
  EXPECT_EQ(t->m_nType, PT_FILLTRANSFORMBOX);
  EXPECT_EQ(t->m_VtxElm[1].xyrgba.x, 11);
  EXPECT_EQ(t->m_VtxElm[2].xyrgba.y, 11);
  EXPECT_EQ(t->m_VtxElm[3].xyrgba.x, 11);
  EXPECT_EQ(t->m_VtxElm[3].xyrgba.y, 11);
  EXPECT_EQ(t->m_VtxElm[0].xyrgba.x, 0);
  EXPECT_EQ(t->m_VtxElm[3].xyrgba.r, 4);

  // The first id past three slots, one below zero and one far outside. A refused call reports 0,
  // where an accepted one reports 1.
  for (int id : {3, -1, 1 << 30}) {
    EXPECT_EQ(f->DrawFillBox(id, 0, 0, 1, 1, 0, 0, 0, 0), 0);
    EXPECT_EQ(f->DrawBox(id, 0, 0, 1, 1, 0, 0, 0, 0), 0);
    EXPECT_EQ(f->DrawFillTransformBox(id, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                      0, 0, 0, 0, 0),
              0);
    EXPECT_EQ(f->SetAlpha(id, 1, 2, 3, 4), 0);
    EXPECT_EQ(f->SetZ(id, 5), 0);
    EXPECT_EQ(f->Enable(id, false), 0);
  }

  // SetAlpha writes the elements the kind takes its colours from.
  struct AlphaCase {
    PRIMTYPE type;
    int a[4];
  };
  // Fans use elements 0 and 2 because element 1 holds the radii and step count and element 3 the
  // angles; an alpha written there would damage the shape. Strips and empty slots take no alpha,
  // yet the call still returns 1.
  const AlphaCase cases[] = {
      {PT_POINT, {1, 0, 0, 0}},       {PT_BOX, {1, 0, 0, 0}},          {PT_FILLCIRCLE, {1, 0, 0, 0}},
      {PT_LINE, {1, 2, 0, 0}},        {PT_FILLTRIANGLE, {1, 2, 3, 0}}, {PT_TRANSFORMBOX, {1, 2, 3, 4}},
      {PT_FILLFAN, {1, 0, 2, 0}},     {PT_FILLFAN2, {1, 0, 2, 0}},     {PT_LINESTRIP, {0, 0, 0, 0}},
      {PT_NONE, {0, 0, 0, 0}},
  };
  for (const AlphaCase& c : cases) {
    // The slot is reset for each case, so an alpha left by the previous kind cannot pass for one
    // written now.
    PSF::OBJECTTABLE* ot = f->GetOT(2);
    *ot = PSF::OBJECTTABLE();
    ot->m_nType = c.type;
    EXPECT_EQ(f->SetAlpha(2, 1, 2, 3, 4), 1);
    for (int e = 0; e < 4; ++e) EXPECT_EQ(ot->m_VtxElm[e].xyrgba.nAlpha, c.a[e]) << int{c.type} << " " << e;
  }
  EXPECT_EQ(f->SetZ(2, 0xFFFFFFFFu), 1);
  EXPECT_EQ(f->GetOT(2)->m_nZBuffer, 0xFFFFFFFFu);
  EXPECT_EQ(f->Enable(2, false), 1);
  EXPECT_EQ(f->GetOT(2)->m_bEnable, 0);
  // Without an id this switches the frame as a whole, as opposed to the single slot switched off
  // above.
  f->Enable(false);
  EXPECT_FALSE(f->IsEnabled());
  PSF::Destroy(f);
}

TEST(PrimSurfaceFrame, PacketOfAFilledBoxWithItsStateAndDepth) {
  Stage2D stage(SM_640x448_RGB32_Z24);
  PSF* f = Make(stage, 1);
  EXPECT_EQ(f->m_fWidthRate, 1.0f);
  f->DrawFillBox(0, 10, 20, 30, 40, 200, 100, 50, 128);
  f->SetZ(0, 0x123456);
  f->m_color.a = 64;  // halves every vertex alpha
  stage.Fill({&stage.root()});
  // Collects the address in each DMA tag of the frame's list, to show which packets it refers to.
  const std::vector<uint32_t> calls = [&] {
    std::vector<uint32_t> c;
    for (const Qword& q : stage.lists().Frame()) c.push_back(gfxtest::DmaAddr(q));
    return c;
  }();
  ASSERT_EQ(calls.size(), 1u) << "only the page: no texture";
  EXPECT_EQ(calls[0], platform::Arena::Addr32(f->GetDLBuffer()));

  const std::vector<Qword> q = PageQwords(f->GetDLBuffer());
  // 7 for the state packet, 11 for the run (its tag and 10 quadwords) and 1 for the closing DMA
  // tag.
  ASSERT_EQ(q.size(), 19u);
  EXPECT_EQ(gfxtest::DmaQwc(q[0]), 6u);
  const std::vector<sprite2d::AdWrite> state = sprite2d::AdWrites(q, 3);
  ASSERT_EQ(state.size(), 3u);
  EXPECT_EQ(state[0].reg, uint32_t{gs::ALPHA_1});
  // Selects the blend (Cs - Cd) x As + Cd, in which an alpha of 128 means fully opaque.
  EXPECT_EQ(state[0].value, 0x44u);
  EXPECT_EQ(state[1].reg, uint32_t{gs::TEX1_1});
  EXPECT_EQ(state[2].reg, uint32_t{gs::PABE});
  EXPECT_EQ(gfxtest::DmaQwc(q[7]), 10u);
  // The DIRECT code counts 9 quadwords, one fewer than the DMA tag, because the DMA count includes
  // the quadword holding the code itself.
  EXPECT_EQ(q[8].Word(3), 0x50000000u | 9);
  const std::vector<sprite2d::AdWrite> depth = sprite2d::AdWrites(q, 9);
  ASSERT_EQ(depth.size(), 2u);
  // The depth format sits at bit 24 and the write mask at bit 32. With the mask set and the test
  // below passing always, a slot without the depth flag neither reads nor changes the Z buffer.
  EXPECT_EQ(depth[0].value, 280u | (1ull << 24) | (1ull << 32)) << "depth writes masked";
  EXPECT_EQ(depth[1].value, 0x30000u) << "depth test ALWAYS";
  // Two loops of two registers, with EOP clear because the closing tag ends the packet. 0x146 is
  // sprite (6) plus blending (0x40) plus the 0x100 bit; 0x51 below lists RGBAQ first, then XYZ2.
  EXPECT_EQ(q[12].lo, 0x2000000000000002ull | (1ull << 46) | (0x146ull << 47)) << "PRE, sprite";
  EXPECT_EQ(q[12].hi, 0x51u);
  EXPECT_EQ(q[13].lo, 200u | (100ull << 32));
  EXPECT_EQ(q[13].hi, 50u | (64ull << 32));
  // 1728 is 2048 - 640 / 2 and 1824 is 2048 - 448 / 2. The factor 16 supplies the four fraction
  // bits.
  EXPECT_EQ(q[14].lo, (1728u + 10) * 16 | (uint64_t{(1824u + 20) * 16} << 32));
  EXPECT_EQ(q[14].hi, 0x123456u);
  EXPECT_EQ(q[16].lo, (1728u + 31) * 16 | (uint64_t{(1824u + 41) * 16} << 32));
  EXPECT_EQ(q[17].lo, 0x1000000000008000ull) << "empty closing tag, EOP";
  // The second corner carries the widened values: 30 becomes 31 and 40 becomes 41.
  EXPECT_EQ(gfxtest::DmaId(q[18]), 6u);

  f->GetOT(0)->m_nStatus = PSF::kStatusDepth | PSF::kStatusAntialias;
  stage.lists().dl().Open();
  stage.Fill({&stage.root()});
  const std::vector<Qword> d = PageQwords(f->GetDLBuffer());
  // With the depth flag the mask at bit 32 must clear as well as the test changing; otherwise the
  // slot would be tested against depth but leave none behind.
  EXPECT_EQ(sprite2d::AdWrites(d, 9)[0].value >> 32, 0u) << "depth writes";
  EXPECT_EQ(sprite2d::AdWrites(d, 9)[1].value, 0x50000u) << "GEQUAL";
  EXPECT_EQ((d[12].lo >> 47) & 0x7FF, 0x146u + 0x80) << "AA1";
  PSF::Destroy(f);
}

// X = (2048 - W/2 + ((x + tx) x W) / 640) x 16 with integer divisions.
TEST(PrimSurfaceFrame, IntegerPathScalesTheLayoutToTheScreen) {
  struct Case {
    SCREENMODE mode;
    int x, y;
    float tx, ty;
    uint32_t sx, sy;
  };
  // Fractions are dropped, not rounded: 1 x 512 / 640 gives 0 and 3 x 224 / 448 gives 1. In the
  // third case 100 + 10.9 lands on 110, and 101 - 0.9 halves to 50. The last case ends at the
  // limits of the 16-bit coordinate field.
  const Case cases[] = {
      {SM_512x448_RGB32_Z24, 640, 0, 0.0f, 0.0f, (2048 - 256 + 512) * 16, (2048 - 224) * 16},
      {SM_512x224_RGB16_Z16, 1, 3, 0.0f, 0.0f, (2048 - 256 + 0) * 16, (2048 - 112 + 1) * 16},
      {SM_640x224_RGB32_Z24, 100, 101, 10.9f, -0.9f, (2048 - 320 + 110) * 16, (2048 - 112 + 50) * 16},
      {SM_640x448_RGB32_Z24, 0, 0, -1e9f, 1e9f, 0, 0xFFFF},  // clamped, never wrapped
  };
  for (const Case& c : cases) {
    Stage2D stage(c.mode);
    PSF* f = Make(stage, 1);
    PSF::OBJECTTABLE* ot = f->GetOT(0);
    ot->m_nType = PT_POINT;
    ot->m_VtxElm[0].xyrgba = {static_cast<int16_t>(c.x), static_cast<int16_t>(c.y), 1, 2, 3, 128};
    f->t = POINT3D(c.tx, c.ty, 0.0f);
    const std::vector<Prim> p = Build(stage, f);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].prim, 0x140u);
    ASSERT_EQ(p[0].v.size(), 1u);
    EXPECT_EQ(p[0].v[0].x, c.sx) << int{c.mode};
    EXPECT_EQ(p[0].v[0].y, c.sy) << int{c.mode};
    EXPECT_EQ(p[0].v[0].a, 128u);
    PSF::Destroy(f);
  }
}

TEST(PrimSurfaceFrame, LinesTrianglesAndBoxesSendTheirVerticesInOrder) {
  Stage2D stage(SM_640x448_RGB32_Z24);
  PSF* f = Make(stage, 5);
  auto set = [&](int id, PRIMTYPE type) {
    PSF::OBJECTTABLE* ot = f->GetOT(id);
    ot->m_nType = type;
    for (int e = 0; e < 4; ++e) {
      // x is ten times the element number and red equals it, so the position and the colour of a
      // sent vertex each tell which element it came from.
      ot->m_VtxElm[e].xyrgba = {static_cast<int16_t>(10 * e), static_cast<int16_t>(20 * e),
                                static_cast<uint8_t>(e), 0, 0, 128};
    }
  };
  set(0, PT_LINE);
  set(1, PT_TRIANGLE);
  set(2, PT_BOX);
  set(3, PT_TRANSFORMBOX);
  set(4, PT_FILLTRANSFORMBOX);
  const std::vector<Prim> p = Build(stage, f);
  // Five slots give six primitives, because a line also sends a point. The chip leaves the last
  // pixel of a line undrawn, and the point fills it.
  ASSERT_EQ(p.size(), 6u);
  auto order = [](const Prim& pr) {
    std::vector<uint32_t> e;
    for (const Vtx& v : pr.v) e.push_back((v.x / 16 - 1728) / 10);
    return e;
  };
  auto colours = [](const Prim& pr) {
    std::vector<uint64_t> c;
    for (const Vtx& v : pr.v) c.push_back(v.r);
    return c;
  };
  // The low three bits of PRIM are the kind and 8 turns on colour interpolation. Kinds with a
  // colour per vertex therefore show 0x148 and up, while the one-colour outline box stays at
  // 0x142.
  EXPECT_EQ(p[0].prim, 0x149u);
  EXPECT_EQ(order(p[0]), (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(p[1].prim, 0x148u) << "the end pixel as a point";
  EXPECT_EQ(order(p[1]), (std::vector<uint32_t>{1}));
  EXPECT_EQ(p[2].prim, 0x14Au);
  EXPECT_EQ(order(p[2]), (std::vector<uint32_t>{0, 1, 2, 0}));
  EXPECT_EQ(colours(p[2]), (std::vector<uint64_t>{0, 1, 2, 0}));
  // The outline box walks (x0, y0), (x1, y0), (x1, y1), (x0, y1), (x0, y0) in
  // the one colour.
  EXPECT_EQ(p[3].prim, 0x142u);
  EXPECT_EQ(order(p[3]), (std::vector<uint32_t>{0, 1, 1, 0, 0}));
  EXPECT_EQ(p[3].v[1].y, p[3].v[0].y);
  EXPECT_EQ(p[3].v[2].y, (1824u + 20) * 16);
  EXPECT_EQ(colours(p[3]), (std::vector<uint64_t>{0, 0, 0, 0, 0}));
  EXPECT_EQ(p[4].prim, 0x14Au);
  // Corners are stored row by row, so the outline has to visit 3 before 2; in stored order it
  // would cut across the diagonal. The filled box below keeps the stored order, which is what a
  // triangle strip needs.
  EXPECT_EQ(order(p[4]), (std::vector<uint32_t>{0, 1, 3, 2, 0}));
  EXPECT_EQ(p[5].prim, 0x14Cu);
  EXPECT_EQ(order(p[5]), (std::vector<uint32_t>{0, 1, 2, 3}));
  PSF::Destroy(f);
}

TEST(PrimSurfaceFrame, CirclesCloseAndFansStartAtTheirAngleWithRunningColours) {
  Stage2D stage(SM_512x224_RGB32_Z24);  // rates 0.8 and 0.5
  PSF* f = Make(stage, 4);
  PSF::OBJECTTABLE* ot = f->GetOT(0);
  ot->m_nType = PT_CIRCLE;
  ot->m_VtxElm[0].xyrgba = {100, 200, 9, 8, 7, 128};
  // Horizontal radius, vertical radius and segment count.
  ot->m_VtxElm[1].circle = {40, 20, 16};
  f->t = POINT3D(10.0f, 0.0f, 0.0f);
  std::vector<Prim> p = Build(stage, f);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].prim, 0x142u);
  ASSERT_EQ(p[0].v.size(), 17u);
  EXPECT_EQ(p[0].v[16].x, p[0].v[0].x);
  EXPECT_EQ(p[0].v[16].y, p[0].v[0].y);
  // The centre is scaled, the radii are not: rim vertex k at angle k x 2pi/16.
  for (int k = 0; k < 16; ++k) {
    // Angles are steps in a table of 1024 entries per turn, so 16 segments advance 64 entries
    // each.
    const double a = k * 64 * 2 * std::numbers::pi / 1024;
    const double fx = 40 * std::cos(a) + 0.8 * 110, fy = 20 * std::sin(a) + 0.5 * 200;
    // The tolerance is one unit, a sixteenth of a pixel, because the expected value is worked out
    // in double.
    EXPECT_NEAR(static_cast<double>(p[0].v[k].x), std::trunc(16 * fx) + (2048 - 256) * 16, 1) << k;
    EXPECT_NEAR(static_cast<double>(p[0].v[k].y), std::trunc(16 * fy) + (2048 - 112) * 16, 1) << k;
    EXPECT_EQ(p[0].v[k].r, 9u);
  }
  // Any segment count closes exactly on the first vertex.
  for (uint16_t n : {3, 7, 12, 19, 100}) {  // 19 x (2pi / 19) rounds to index 1023
    ot->m_VtxElm[1].circle.nDivNum = n;
    p = Build(stage, f);
    // n segments send n + 1 vertices. Equality is exact here, since even a one-unit gap between
    // the last and first vertex would leave the outline open.
    ASSERT_EQ(p[0].v.size(), n + 1u);
    EXPECT_EQ(p[0].v[n].x, p[0].v[0].x) << n;
    EXPECT_EQ(p[0].v[n].y, p[0].v[0].y) << n;
  }
  ot->m_nType = PT_FILLCIRCLE;
  ot->m_VtxElm[1].circle.nDivNum = 8;
  p = Build(stage, f);
  EXPECT_EQ(p[0].prim, 0x14Du);
  ASSERT_EQ(p[0].v.size(), 10u) << "the centre, then the rim";
  EXPECT_EQ(p[0].v[0].x, static_cast<uint32_t>(std::trunc(16 * 0.8f * 110) + (2048 - 256) * 16));
  // A disabled slot sends nothing, so from here each build returns just the one slot being
  // examined.
  f->Enable(0, false);

  // A fan from -pi/2 to 0 in 4 steps: the first rim vertex at index 768;
  // red runs 0 -> 100 and alpha 128 -> 0 in steps of 25 and 32.
  PSF::OBJECTTABLE* fan = f->GetOT(1);
  fan->m_nType = PT_FILLFAN;
  fan->m_VtxElm[0].xyrgba = {320, 224, 0, 50, 0, 128};
  fan->m_VtxElm[1].circle = {100, 100, 4};
  fan->m_VtxElm[2].xyrgba = {0, 0, 100, 50, 0, 0};
  fan->m_VtxElm[3].angle = {static_cast<float>(-std::numbers::pi / 2), 0.0f};
  // Negative angles wrap into the table: -pi/2 is a quarter turn back from 1024, which is 768.
  EXPECT_EQ(PSF::AngleIndex(fan->m_VtxElm[3].angle.fAngle0), 768u);
  p = Build(stage, f);
  ASSERT_EQ(p.size(), 1u);
  ASSERT_EQ(p[0].v.size(), 6u);
  // The centre comes first and shares the starting colour with the first rim vertex, so 4 steps
  // give 6 vertices and the first two entries are equal.
  const uint64_t reds[] = {0, 0, 25, 50, 75, 100}, alphas[] = {128, 128, 96, 64, 32, 0};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(p[0].v[k].r, reds[k]) << k;
    EXPECT_EQ(p[0].v[k].a, alphas[k]) << k;
    EXPECT_EQ(p[0].v[k].g, 50u);
  }
  // Straight up from the centre, radius scaled with it: y = 0.5 x (224 - 100).
  EXPECT_EQ(p[0].v[1].y, static_cast<uint32_t>(16 * 0.5f * (224 - 100) + (2048 - 112) * 16));
  // The last rim vertex is at angle 0: (320 + 10 + 100) x 0.8 = 344 pixels from the left. Unlike
  // the circles above, fans scale their radius along with the centre.
  EXPECT_EQ(p[0].v[5].x, static_cast<uint32_t>(std::trunc(16 * 0.8f * (330 + 100)) + (2048 - 256) * 16));
  fan->m_bEnable = 0;

  // A ring segment sends pairs at the two radii.
  PSF::OBJECTTABLE* ring = f->GetOT(2);
  ring->m_nType = PT_FILLFAN2;
  ring->m_VtxElm[0].xyrgba = {320, 224, 10, 20, 30, 128};
  ring->m_VtxElm[1].circle = {50, 50, 2};
  // In a ring segment element 2 supplies the second pair of radii in x and y, as well as its
  // colour.
  ring->m_VtxElm[2].xyrgba = {80, 80, 10, 20, 30, 128};
  ring->m_VtxElm[3].angle = {0.0f, static_cast<float>(std::numbers::pi)};
  p = Build(stage, f);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].prim, 0x14Cu);
  // Two steps have three angles, each sent at both radii, which makes 6 vertices of one triangle
  // strip.
  ASSERT_EQ(p[0].v.size(), 6u);
  const uint32_t cx = static_cast<uint32_t>(std::trunc(16 * 0.8f * 330) + (2048 - 256) * 16);
  EXPECT_EQ(p[0].v[0].x, cx + 16 * 40);  // 50 x 0.8
  EXPECT_EQ(p[0].v[1].x, cx + 16 * 64);  // 80 x 0.8
  ring->m_bEnable = 0;

  // Zero segments draw nothing (the step would divide by zero).
  PSF::OBJECTTABLE* none = f->GetOT(3);
  none->m_nType = PT_FILLCIRCLE;
  none->m_VtxElm[1].circle = {10, 10, 0};
  EXPECT_TRUE(Build(stage, f).empty());
  PSF::Destroy(f);
}

TEST(PrimSurfaceFrame, RunsAreCopiedOutAt192QuadwordsAndSlotsPastThePageAreLeftOut) {
  Stage2D stage(SM_640x448_RGB32_Z24);
  PSF* f = Make(stage, 30);
  for (int i = 0; i < 30; ++i) f->DrawFillBox(i, i * 20, 0, i * 20 + 9, 9, 255, 0, 0, 128);
  stage.Fill({&stage.root()});
  std::vector<Qword> q = PageQwords(f->GetDLBuffer());
  // State, then runs: 2 + 24 x 8 = 194 quadwords reach 192 after slot 24.
  std::vector<std::size_t> runs;
  for (std::size_t i = 7; i < q.size() && gfxtest::DmaId(q[i]) == 1; i += 1 + gfxtest::DmaQwc(q[i])) {
    runs.push_back(gfxtest::DmaQwc(q[i]));
  }
  // Each box takes 8 quadwords: a tag with two depth writes, then a tag with two colour and
  // position pairs. The extra 1 on each side is the DIRECT code and the closing tag, so the counts
  // are 194 and 50.
  EXPECT_EQ(runs, (std::vector<std::size_t>{1 + 24 * 8 + 1, 1 + 6 * 8 + 1}));
  EXPECT_EQ(Prims(SlotData(q)).size(), 30u);

  // Two ring segments of 40 steps need 2 x 88 quadwords: the page of two
  // slots takes only the first, and the chain stays whole.
  PSF* g = Make(stage, 2);
  for (int i = 0; i < 2; ++i) {
    PSF::OBJECTTABLE* ot = g->GetOT(i);
    ot->m_nType = PT_FILLFAN2;
    ot->m_VtxElm[0].xyrgba = {320, 224, 255, 255, 255, 128};
    ot->m_VtxElm[1].circle = {10, 10, 40};
    ot->m_VtxElm[2].xyrgba = {20, 20, 255, 255, 255, 128};
    ot->m_VtxElm[3].angle = {0.0f, 3.0f};
  }
  // 40 steps have 41 angles and so 82 vertices, one quadword each as a register list. The other 6
  // cover the depth state, the PRIM write and the tags.
  EXPECT_EQ(PSF::SlotQwords(*g->GetOT(0)), 88u);
  // And a circle larger than a whole staging run is left out as well.
  PSF* h = Make(stage, 1);
  h->GetOT(0)->m_nType = PT_CIRCLE;
  h->GetOT(0)->m_VtxElm[1].circle = {10, 10, 60000};
  const platform::gs::Picture pic = stage.Draw({&stage.root()});
  q = PageQwords(g->GetDLBuffer());
  // Leaving out a slot must still end the page with its return tag, or the DMA would run on past
  // the page.
  EXPECT_EQ(gfxtest::DmaId(q.back()), 6u);
  EXPECT_EQ(Prims(SlotData(q)).size(), 1u);
  EXPECT_TRUE(Prims(SlotData(PageQwords(h->GetDLBuffer()))).empty());
  EXPECT_EQ(Pixel(pic, 585, 5), (Rgba{255, 0, 0, 0})) << "the last box of the first frame";
  PSF::Destroy(h);
  PSF::Destroy(g);
  PSF::Destroy(f);
}

TEST(PrimSurfaceFrame, PrimitivesOnTheChip) {
  Stage2D stage(SM_640x448_RGB32_Z24);
  PSF* f = Make(stage, 4);
  f->DrawFillBox(0, 10, 10, 20, 20, 0, 255, 0, 128);
  PSF::OBJECTTABLE* line = f->GetOT(1);
  line->m_nType = PT_LINE;
  line->m_VtxElm[0].xyrgba = {30, 30, 255, 255, 255, 128};
  line->m_VtxElm[1].xyrgba = {40, 30, 255, 255, 255, 128};
  f->DrawBox(2, 50, 50, 60, 60, 0, 0, 255, 128);
  // A half-transparent box over the green one: (Cs - Cd) x 64 / 128 + Cd.
  f->DrawFillBox(3, 15, 15, 25, 25, 255, 0, 0, 64);
  const platform::gs::Picture pic = stage.Draw({&stage.root()});
  EXPECT_EQ(Pixel(pic, 10, 10), (Rgba{0, 255, 0, 0}));
  EXPECT_EQ(Pixel(pic, 14, 20), (Rgba{0, 255, 0, 0}));
  // The widened corner is at 21 and a sprite stops short of it, so 20 is the last column.
  EXPECT_EQ(Pixel(pic, 21, 10), (Rgba{0, 0, 0, 0})) << "x1 + 1 is not drawn";
  // Green falls from 255 by half to 127.5 while red rises from 0 to 127.5; both come out as 127.
  EXPECT_EQ(Pixel(pic, 20, 20), (Rgba{127, 127, 0, 0})) << "255 - 127.5, floored";
  EXPECT_EQ(Pixel(pic, 25, 25), (Rgba{127, 0, 0, 0}));
  EXPECT_EQ(Pixel(pic, 30, 30), (Rgba{255, 255, 255, 0}));
  EXPECT_EQ(Pixel(pic, 40, 30), (Rgba{255, 255, 255, 0})) << "the end pixel of the line";
  EXPECT_EQ(Pixel(pic, 41, 30), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(Pixel(pic, 50, 55), (Rgba{0, 0, 255, 0})) << "outline";
  // Lines do draw their far edge, so an outline box asked for up to 60 shows its right side at 61,
  // one pixel beyond what a filled box would cover.
  EXPECT_EQ(Pixel(pic, 61, 55), (Rgba{0, 0, 255, 0})) << "the widened right edge";
  EXPECT_EQ(Pixel(pic, 62, 55).b, 0);
  EXPECT_EQ(Pixel(pic, 55, 55), (Rgba{0, 0, 0, 0})) << "inside the outline";
  PSF::Destroy(f);
}

TEST(PrimSurfaceFrameEx, ObjectsArePlacedIntoTheirSlotsBeforeTheDraw) {
  Stage2D stage(SM_640x448_RGB32_Z24);
  // Taken before the frame exists, so the comparison at the end shows that Destroy gives back the
  // objects along with the slots.
  const std::size_t before = Heap::InUse();
  PrimSurfaceFrameEx* f = PrimSurfaceFrameEx::Create(2, &stage.root(), nullptr,
                                                     SurfaceFrame::PRI_NORMAL, SurfaceFrame::PP_TAIL);
  EXPECT_EQ(f->GetObject(2), nullptr);
  EXPECT_EQ(f->SetFillBox(-1, 0, 0, 1, 1, 0, 0, 0, 0), 0);
  // A 10 x 10 box about its centre (5, 5), doubled, at (100, 100), half alpha.
  EXPECT_EQ(f->SetFillBox(0, 0, 0, 9, 9, 255, 255, 0, 128), 1);
  f->SetObjectCenter(0, 5.0f, 5.0f);
  f->SetObjectScale(0, 2.0f, 2.0f);
  f->SetObjectPosition(0, 100.0f, 100.0f);
  f->SetObjectAlpha(0, 64);
  f->m_bEnableUpdateDL = 0;  // the changed object still asks for a rebuild
  const platform::gs::Picture pic = stage.Draw({&stage.root()});
  // Read after the draw because placement happens there; the setters above change the object, not
  // the slot.
  const PSF::OBJECTTABLE* ot = f->GetOT(0);
  EXPECT_EQ(ot->m_nType, PT_FILLBOX);
  EXPECT_EQ(ot->m_VtxElm[0].xyrgba.x, 90);
  // (9 - 5) x 2 + 100 = 108, and widening comes after the scaling: 109. Widened first, the edge
  // would be 110. The left edge is (0 - 5) x 2 + 100 = 90.
  EXPECT_EQ(ot->m_VtxElm[1].xyrgba.x, 109);
  EXPECT_EQ(ot->m_VtxElm[0].xyrgba.nAlpha, 64);
  EXPECT_EQ(f->GetOT(1)->m_nType, PT_NONE);
  EXPECT_EQ(Pixel(pic, 90, 90), (Rgba{127, 127, 0, 0}));
  EXPECT_EQ(Pixel(pic, 108, 108), (Rgba{127, 127, 0, 0}));
  // The first column outside the sprite; 108 above is the last one inside.
  EXPECT_EQ(Pixel(pic, 109, 100), (Rgba{0, 0, 0, 0}));
  EXPECT_EQ(f->EnableObject(0, false), 1);
  // The switched-off object reaches its slot during this fill, so the slot is checked only
  // afterwards.
  stage.Fill({&stage.root()});
  EXPECT_EQ(f->GetOT(0)->m_bEnable, 0);
  EXPECT_TRUE(PrimSurfaceFrameEx::Destroy(f));
  EXPECT_EQ(Heap::InUse(), before);
}

}  // namespace
