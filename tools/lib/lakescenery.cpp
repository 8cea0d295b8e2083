/*
 * Builds the lake shore's scenery in code: three small meshes, two 64 x 64 textures and a table
 * saying where each copy stands, packed together as one chunk. Random choices come from generators
 * with fixed seeds, so they repeat from run to run. The layout function picks places round the rim
 * and takes the ground's height from the lake bed; the table writer turns that layout into bytes
 * without judging its values. The broken variants depend on this: they spoil a good layout, its
 * bytes or one block, then go through the same chunk builder.
 */
#include "lib/lakescenery.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "lib/chunkwriter.h"
#include "lib/lakemodel.h"
#include "lib/meshwriter.h"
#include "lib/texwriter.h"
#include "lib/topographywriter.h"
#include "stage/union/classes/lakemodelchunk.h"

namespace tools {

namespace {

namespace md = platform::gs::meshdata;
namespace ls = lakescenery;

constexpr float kPi = 3.14159265f;

// A small deterministic generator: the same sources give the same file.
class Dice {
 public:
  explicit Dice(uint32_t seed) : m_state(seed) {}
  float Next() {
    // The unsigned product wraps modulo 2^32, which is the generator's step. Each call moves the
    // state on, so adding, removing or reordering a draw changes every later value from the same
    // Dice.
    m_state = m_state * 1664525u + 1013904223u;
    // Dropping the low 8 bits leaves 24, which a float holds exactly. The largest result is
    // 16777215 / 16777216, so 1 is never reached.
    return static_cast<float>(m_state >> 8) / static_cast<float>(1u << 24);
  }
  float In(float lo, float hi) { return lo + (hi - lo) * Next(); }

 private:
  uint32_t m_state;
};

// A value of texel noise in [0, 1) from its coordinates.
struct Vec {
  float x, y, z;
};
Vec Sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A vector of no length has no direction; it becomes straight up rather than dividing by zero.
Vec Unit(Vec a) {
  const float l = std::sqrt(Dot(a, a));
  return l > 0.0f ? Vec{a.x / l, a.y / l, a.z / l} : Vec{0, 1, 0};
}

// Sets position, normal and texture coordinate only. A mesh with vertex colours, such as the
// reeds, must fill in rgba afterwards.
MeshVertex Vertex(Vec p, Vec n, float u, float v) {
  MeshVertex m;
  m.pos[0] = p.x;
  m.pos[1] = p.y;
  m.pos[2] = p.z;
  m.normal[0] = n.x;
  m.normal[1] = n.y;
  m.normal[2] = n.z;
  m.uv[0] = u;
  m.uv[1] = v;
  return m;
}

// The atlas's quarters: bark, needles, stone, reed. A quarter's texture
// coordinate keeps a margin so bilinear filtering stays inside it.
struct Quarter {
  // The quarter's low corner in texture coordinates; it reaches 0.5, or 32 texels, from there both
  // ways.
  float u0, v0;
};
constexpr Quarter kBark{0.0f, 0.0f}, kNeedles{0.5f, 0.0f}, kStone{0.0f, 0.5f}, kReed{0.5f, 0.5f};
// Maps s from 0..1 to 0.03..0.47 within the quarter, a margin of about 1.9 texels of 64 at both
// ends. For the needles, s = 1 gives 0.5 + 0.03 + 0.44 = 0.97. Values of s outside 0..1 eat into
// the margin.
float QU(Quarter q, float s) { return q.u0 + 0.03f + 0.44f * s; }
float QV(Quarter q, float t) { return q.v0 + 0.03f + 0.44f * t; }

// Adds triangle (a, b, c) to a list so that it winds counter-clockwise
// seen from outside (the side `out` points to).
void AddFacing(std::vector<MeshVertex>& list, MeshVertex a, MeshVertex b, MeshVertex c, Vec out) {
  const Vec pa{a.pos[0], a.pos[1], a.pos[2]}, pb{b.pos[0], b.pos[1], b.pos[2]}, pc{c.pos[0], c.pos[1], c.pos[2]};
  // The cross product of the two edges points to the side from which the triangle winds
  // counter-clockwise. With a at the origin, b on +x and c on +y it is +z, so an `out` of -z gives
  // a negative product and b and c trade places. Only the sign counts, so `out` need not be unit
  // length. The vertices are copies, so the caller's stay as they were.
  if (Dot(Cross(Sub(pb, pa), Sub(pc, pa)), out) < 0.0f) std::swap(b, c);
  list.push_back(a);
  list.push_back(b);
  list.push_back(c);
}

// Packs red into the lowest byte and alpha into the highest, the order Texture64 expects. Colours
// are clamped to 0..255 and their fractions dropped; alpha is taken as it is. Rgba(300, -5, 66,
// 0x80) gives 0x804200FF.
uint32_t Rgba(float r, float g, float b, uint32_t a) {
  auto c = [](float v) { return static_cast<uint32_t>(std::fmin(255.0f, std::fmax(0.0f, v))); };
  return c(r) | c(g) << 8 | c(b) << 16 | a << 24;
}

// The tests on x and y must agree with the corners in kBark, kNeedles, kStone and kReed: x from 32
// up is u from 0.5 up, and the same for y and v. Moving a picture here means moving its corner
// too.
uint32_t AtlasTexel(int x, int y) {
  const float g = Grain(x, y, 1);
  if (y < 32 && x < 32) {
    // Bark: brown with dark vertical furrows.
    const float furrow = Grain(x, 0, 2) < 0.3f ? 0.6f : 1.0f;
    // The furrow's grain leaves y out, so a dark column stays dark down the whole quarter, while g
    // still varies from texel to texel.
    const float s = (0.8f + 0.4f * g) * furrow;
    return Rgba(96 * s, 66 * s, 40 * s, 0x80);
  }
  if (y < 32) {
    // Needles: dark green, lighter flecks.
    const float s = g > 0.85f ? 1.5f : 0.75f + 0.35f * g;
    return Rgba(34 * s, 80 * s, 40 * s, 0x80);
  }
  if (x < 32) {
    // Stone: grey, mottled by a coarser grain.
    const float s = 0.75f + 0.2f * Grain(x / 4, y / 4, 3) + 0.15f * g;
    // Dividing x and y by 4 gives each 4 x 4 block of texels one coarse shade, with the fine grain
    // added on top.
    return Rgba(128 * s, 124 * s, 114 * s, 0x80);
  }
  // Reed: pale streaks along the blade; its vertex colour tints it.
  const float s = 0.85f + 0.3f * Grain(x, 0, 4) + 0.1f * g;
  return Rgba(128 * s, 128 * s, 112 * s, 0x80);
}

// A shrub seen from the side: round clumps of leaves, clear outside.
uint32_t ShrubTexel(int x, int y) {
  struct Blob {
    float x, y, r;
  };
  constexpr Blob kBlobs[] = {{32, 42, 19}, {17, 49, 14}, {47, 47, 15}, {25, 27, 12},
                             {40, 24, 11}, {32, 56, 12}, {32, 14, 8}};
  // Starts above any distance the test below can accept (at most 1.125), so the first clump that
  // covers the texel is taken.
  float best = 2.0f;
  const Blob* in = nullptr;
  for (const Blob& b : kBlobs) {
    const float dx = (static_cast<float>(x) + 0.5f - b.x) / b.r, dy = (static_cast<float>(y) + 0.5f - b.y) / b.r;
    // Squared distance from the clump's centre in units of its radius, so 1 is the clump's edge
    // whatever its size. The grain moves the limit between 0.875 and 1.125.
    const float d = dx * dx + dy * dy;
    // A ragged edge: leaves stick out or leave gaps.
    if (d < 1.0f + 0.25f * (Grain(x, y, 5) - 0.5f) && d < best) {
      // Where clumps overlap, the one whose centre is nearest in its own radii wins, and its
      // centre is then used for the lighting.
      best = d;
      in = &b;
    }
  }
  // Clear texels keep the leaves' dark green, so that filtering blends the
  // edge toward the shrub's colour, not toward black.
  if (in == nullptr) return Rgba(30, 70, 28, 0);
  // Lit from the upper left of each clump.
  const float lx = (static_cast<float>(x) - in->x) / in->r, ly = (static_cast<float>(y) - in->y) / in->r;
  // Halfway out to the upper left, lx = ly = -0.5 gives 1.0 before the grain; the same distance to
  // the lower right gives 0.7. The grain shifts that by up to 0.175 either way.
  const float light = 0.85f - 0.3f * (lx + ly) * 0.5f + 0.35f * (Grain(x, y, 6) - 0.5f);
  return Rgba(46 * light, 104 * light, 38 * light, 0x80);
}

// Places on the rim: a point at `along` (0..4, one unit per side) and
// `inward` from the lake's edge.
Vec RimPoint(float along, float inward) {
  // The sides follow one another round the lake, so `along` can grow steadily past a corner; 1.25
  // is a quarter of the way down side 1, at x = size - inward. It must not be negative. `inward`
  // is measured from that one side, so near a corner the point may be closer to the next side; a
  // negative value lies outside the lake. The height is left at 0 for the caller to fill in.
  const float size = lakemodel::kLakeSize;
  const int side = static_cast<int>(along) % 4;
  const float s = (along - std::floor(along)) * size;
  switch (side) {
    case 0: return {s, 0.0f, inward};
    case 1: return {size - inward, 0.0f, s};
    case 2: return {size - s, 0.0f, size - inward};
    default: return {inward, 0.0f, size - s};
  }
}

// Overwrites two bytes, low byte first. The buffer must already reach past off + 1, since nothing
// here grows it.
void Put16At(Bytes& b, std::size_t off, uint16_t v) {
  b[off] = static_cast<uint8_t>(v);
  b[off + 1] = static_cast<uint8_t>(v >> 8);
}
void PutFloatAt(Bytes& b, std::size_t off, float f) {
  uint32_t u;
  // Copies the float's bits unchanged, so NaN and infinity reach the table too, as two of the
  // broken variants require.
  std::memcpy(&u, &f, 4);
  PutU32(b, off, u);
}

}  // namespace

Bytes SceneryTreeMesh() {
  MeshModel m;
  m.fileName = "scenery_pine";
  m.format = 0x8;
  // AddFacing appends three vertices a triangle, so the run has to be read as a plain triangle
  // list, not as a strip.
  m.prim = md::kPrimTriangle;
  std::vector<MeshVertex> list;
  // The trunk: a six-sided post, its foot sunk below the ground.
  constexpr int kSides = 6;
  for (int i = 0; i < kSides; ++i) {
    const float a0 = 2 * kPi * static_cast<float>(i) / kSides, a1 = 2 * kPi * static_cast<float>(i + 1) / kSides;
    const Vec n0{std::cos(a0), 0, std::sin(a0)}, n1{std::cos(a1), 0, std::sin(a1)};
    const float r = 0.35f;
    const MeshVertex b0 = Vertex({r * n0.x, -0.5f, r * n0.z}, n0, QU(kBark, i / 6.0f), QV(kBark, 1));
    // The last side ends at (i + 1) / 6 = 1 rather than back at 0. Its edge shares a place with
    // the first, but the bark would run backwards across the side if it shared the coordinate.
    const MeshVertex b1 = Vertex({r * n1.x, -0.5f, r * n1.z}, n1, QU(kBark, (i + 1) / 6.0f), QV(kBark, 1));
    // The post needs no cap: its top at 3.0 is inside the lowest tier, which spans 1.8 to 6.0 and
    // is still about 1.8 wide in radius there.
    const MeshVertex t0 = Vertex({r * n0.x, 3.0f, r * n0.z}, n0, QU(kBark, i / 6.0f), QV(kBark, 0));
    const MeshVertex t1 = Vertex({r * n1.x, 3.0f, r * n1.z}, n1, QU(kBark, (i + 1) / 6.0f), QV(kBark, 0));
    // The sum of the two edge normals points out through the middle of the side.
    const Vec out{n0.x + n1.x, 0, n0.z + n1.z};
    AddFacing(list, b0, b1, t1, out);
    AddFacing(list, b0, t1, t0, out);
  }
  // Three tiers of needles, each a cone with its underside closed.
  struct Tier {
    float base, radius, apex;
  };
  // Each tier starts below the apex of the one before (3.9 under 6.0, 5.9 under 7.9), so no gap
  // shows between them.
  constexpr Tier kTiers[] = {{1.8f, 2.5f, 6.0f}, {3.9f, 1.95f, 7.9f}, {5.9f, 1.35f, 9.8f}};
  constexpr int kSegments = 10;
  for (const Tier& t : kTiers) {
    const float h = t.apex - t.base;
    for (int i = 0; i < kSegments; ++i) {
      const float a0 = 2 * kPi * static_cast<float>(i) / kSegments;
      const float a1 = 2 * kPi * static_cast<float>(i + 1) / kSegments;
      const float am = 0.5f * (a0 + a1);
      // The slope runs from the rim to the apex as (-radius, h) in outward and upward parts; (h,
      // radius) is at right angles to it, so this is the cone's true normal at that angle.
      auto side = [&](float a) { return Unit({std::cos(a) * h, t.radius, std::sin(a) * h}); };
      const MeshVertex b0 = Vertex({t.radius * std::cos(a0), t.base, t.radius * std::sin(a0)}, side(a0),
                                   QU(kNeedles, i / 10.0f), QV(kNeedles, 1));
      const MeshVertex b1 = Vertex({t.radius * std::cos(a1), t.base, t.radius * std::sin(a1)}, side(a1),
                                   QU(kNeedles, (i + 1) / 10.0f), QV(kNeedles, 1));
      // The apex has no single normal, so each segment gets its own apex vertex with the normal of
      // its middle angle.
      const MeshVertex top = Vertex({0, t.apex, 0}, side(am), QU(kNeedles, (i + 0.5f) / 10.0f), QV(kNeedles, 0));
      AddFacing(list, b0, b1, top, {std::cos(am), 0.3f, std::sin(am)});
      const MeshVertex c = Vertex({0, t.base, 0}, {0, -1, 0}, QU(kNeedles, 0.5f), QV(kNeedles, 0.5f));
      // The underside needs its own copies of the rim vertices: the place is the same but the
      // normal points down, and sharing them would spoil the light on the slope.
      MeshVertex u0 = b0, u1 = b1;
      u0.normal[0] = u1.normal[0] = 0;
      u0.normal[1] = u1.normal[1] = -1;
      u0.normal[2] = u1.normal[2] = 0;
      AddFacing(list, c, u0, u1, {0, -1, 0});
    }
  }
  m.runs.push_back(std::move(list));
  return WriteMeshImage(m);
}

Bytes SceneryRockMesh() {
  MeshModel m;
  m.fileName = "scenery_boulder";
  m.format = 0x10;  // closed: the back faces need not be drawn
  m.prim = md::kPrimTriangle;
  constexpr int kSlices = 9, kStacks = 5;
  constexpr float kSquash = 0.65f;
  Dice dice(7);
  float bump[kStacks + 1][kSlices];
  for (auto& row : bump) {
    for (float& b : row) b = dice.In(0.85f, 1.15f);
  }
  auto at = [&](int stack, int slice) {
    // Stack 0 is the bottom pole and stack kStacks the top one.
    const float lat = kPi * (static_cast<float>(stack) / kStacks - 0.5f);
    // Slice 9 wraps to slice 0, so the rock closes on the same bump, while the texture coordinate
    // below uses the unwrapped slice and ends at 1 instead of jumping back to 0.
    const int s = slice % kSlices;
    const float lon = 2 * kPi * static_cast<float>(s) / kSlices;
    // The poles are one point each.
    const float r = (stack == 0 || stack == kStacks) ? bump[stack][0] : bump[stack][s];
    const Vec p{r * std::cos(lat) * std::cos(lon), r * std::sin(lat) * kSquash - 0.2f, r * std::cos(lat) * std::sin(lon)};
    // The normal of the squashed ball, found by dividing the height by kSquash squared after
    // undoing the 0.2 drop. The bumps are left out of it, so the shading stays smooth.
    const Vec n = Unit({p.x, (p.y + 0.2f) / (kSquash * kSquash), p.z});
    return Vertex(p, n, QU(kStone, static_cast<float>(slice) / kSlices), QV(kStone, static_cast<float>(stack) / kStacks));
  };
  std::vector<MeshVertex> list;
  for (int st = 0; st < kStacks; ++st) {
    for (int sl = 0; sl < kSlices; ++sl) {
      const MeshVertex a = at(st, sl), b = at(st, sl + 1), c = at(st + 1, sl), d = at(st + 1, sl + 1);
      // The middle of the patch measured from the rock's centre, hence the 0.2 added back to the
      // height; from there it points outward.
      const Vec mid{0.25f * (a.pos[0] + b.pos[0] + c.pos[0] + d.pos[0]),
                    0.25f * (a.pos[1] + b.pos[1] + c.pos[1] + d.pos[1]) + 0.2f,
                    0.25f * (a.pos[2] + b.pos[2] + c.pos[2] + d.pos[2])};
      // At a pole two corners of the patch are one point, so one of its two triangles would have
      // no area. Skipping those leaves 9 x (5 x 2 - 2) = 72 triangles.
      if (st != 0) AddFacing(list, a, b, d, mid);
      if (st != kStacks - 1) AddFacing(list, a, d, c, mid);
    }
  }
  m.runs.push_back(std::move(list));
  return WriteMeshImage(m);
}

Bytes SceneryReedMesh() {
  MeshModel m;
  m.fileName = "scenery_reeds";
  m.format = 0xE;  // vertex colour, unlit, clipped: thin two-sided blades
  Dice dice(11);
  constexpr int kBlades = 13;
  for (int k = 0; k < kBlades; ++k) {
    const float a = dice.In(0, 2 * kPi), r = dice.In(0.0f, 0.45f);
    const Vec foot{r * std::cos(a), 0.0f, r * std::sin(a)};
    const float lean = dice.In(0, 2 * kPi), bend = dice.In(0.15f, 0.5f);
    const float height = dice.In(1.3f, 2.2f);
    // Blades 0, 4, 8 and 12 become cattails, four of the thirteen.
    const bool cattail = k % 4 == 0;
    // Levels up the blade: fraction of the height, half-width, colour.
    struct Level {
      float f, w;
      uint8_t r, g, b;
    };
    const Level kBlade[] = {{0.0f, 0.07f, 40, 70, 30}, {0.4f, 0.06f, 80, 120, 50},
                            {0.75f, 0.045f, 120, 150, 70}, {1.0f, 0.008f, 160, 170, 90}};
    const Level kCattail[] = {{0.0f, 0.05f, 40, 70, 30},   {0.6f, 0.035f, 90, 120, 50},
                              {0.68f, 0.09f, 110, 70, 35}, {0.9f, 0.09f, 100, 62, 30},
                              {0.93f, 0.02f, 90, 110, 50}, {1.0f, 0.008f, 120, 140, 70}};
    const Level* levels = cattail ? kCattail : kBlade;
    // Must match the lengths of kCattail and kBlade, since the pointer no longer carries them.
    const int numLevels = cattail ? 6 : 4;
    // The blade faces across its lean so that it is seen from most sides.
    const Vec across{-std::sin(lean), 0, std::cos(lean)};
    std::vector<MeshVertex> strip;
    for (int i = 0; i < numLevels; ++i) {
      const Level& l = levels[i];
      // The sway grows with the square of the height, so the foot stays put and the blade curves:
      // at 0.4 of the height it has moved 0.16 of `bend`, at the tip all of it.
      const float y = l.f * height, sway = bend * l.f * l.f;
      const Vec c{foot.x + sway * std::cos(lean), y, foot.z + sway * std::sin(lean)};
      // Each level adds its left and right edge in turn, the zigzag a strip needs: a plain blade
      // has 8 vertices and 6 triangles. Each blade is a run of its own, so nothing joins it to the
      // next.
      for (int side = 0; side < 2; ++side) {
        const float s = side == 0 ? -l.w : l.w;
        MeshVertex v = Vertex({c.x + s * across.x, c.y, c.z + s * across.z}, {std::cos(lean), 0, std::sin(lean)},
                              QU(kReed, static_cast<float>(side)), QV(kReed, 1.0f - l.f));
        v.rgba[0] = l.r;
        v.rgba[1] = l.g;
        v.rgba[2] = l.b;
        v.rgba[3] = 128;
        strip.push_back(v);
      }
    }
    m.runs.push_back(std::move(strip));
  }
  return WriteMeshImage(m);
}

Bytes SceneryAtlasTexture() { return Texture64("scenery_atlas", AtlasTexel); }
// ShrubTexel gives alpha 0 or 0x80 and nothing between, so the 16-bit texture's single alpha bit
// is enough.
Bytes SceneryShrubTexture() { return Texture64("scenery_shrub", ShrubTexel); }

SceneryLayout LakeSceneryLayout() {
  SceneryLayout layout;
  // A placement names its model by position in this list, so the order must match the first
  // argument of the place() calls below. The formats repeat those set in the mesh functions.
  layout.models = {{0x8, ls::kLabelTree, ls::kLabelAtlas, 100, 0},
                 {0x10, ls::kLabelRock, ls::kLabelAtlas, 100, 0},
                 {0xE, ls::kLabelReed, ls::kLabelAtlas, 100, 0}};
  // One generator serves all placements and both shrub fields in turn, so changing a count or
  // adding a draw moves everything placed after it.
  Dice dice(2024);
  auto place = [&](uint16_t model, int count, float inLo, float inHi, float scaleLo, float scaleHi, float sink) {
    for (int i = 0; i < count; ++i) {
      // Splits the rim's length of 4 into `count` equal slots with one object in each, so they
      // spread evenly without looking regular. For the 44 trees, i = 11 with a draw of 0.5 gives
      // 11.5 x 4 / 44 = 1.045, just past the first corner.
      const float along = (static_cast<float>(i) + dice.In(0.1f, 0.9f)) * 4.0f / static_cast<float>(count);
      Vec p = RimPoint(along, dice.In(inLo, inHi));
      const float scale = dice.In(scaleLo, scaleHi);
      p.y = SampleLakeBedHeight(p.x, p.z) - sink * scale;
      layout.placements.push_back({model, {p.x, p.y, p.z}, dice.In(-180.0f, 180.0f), scale});
    }
  };
  // Trees on the banks, rocks at the water's edge, reeds in the shallows
  // (the banks fall from 40 at the rim to the water at 20 inward).
  place(0, 44, 3.0f, 13.0f, 5.0f, 8.0f, 0.0f);
  place(1, 24, 15.0f, 23.0f, 6.0f, 11.0f, 0.0f);
  place(2, 40, 21.0f, 27.0f, 11.0f, 15.0f, 0.0f);

  auto shrubs = [&](int count, float inLo, float inHi, float wLo, float wHi, float hLo, float hHi) {
    SceneryFieldLayout f;
    f.field = {ls::kLabelShrub, 1, 1, ls::kFieldClip, static_cast<uint16_t>(count), 0};
    for (int i = 0; i < count; ++i) {
      const float along = (static_cast<float>(i) + dice.In(0.0f, 1.0f)) * 4.0f / static_cast<float>(count);
      Vec p = RimPoint(along, dice.In(inLo, inHi));
      // The outer row stands beyond the lake's edge, so the height is taken at the nearest point
      // inside the grid while the quad keeps its real x and z. The 2 taken off sets it slightly
      // into the ground.
      p.y = SampleLakeBedHeight(std::fmax(0.0f, std::fmin(lakemodel::kLakeSize, p.x)),
                                std::fmax(0.0f, std::fmin(lakemodel::kLakeSize, p.z))) - 2.0f;
      // One factor for all three colours changes the brightness and keeps the hue. At most 128 x
      // 1.1 = 140, which fits a byte.
      const float shade = dice.In(0.8f, 1.1f);
      // Values in braces are evaluated left to right, so the width is drawn before the height.
      // Plain call arguments would not promise that order.
      f.quads.push_back({{p.x, p.y, p.z},
                         {dice.In(wLo, wHi), dice.In(hLo, hHi)},
                         {static_cast<uint8_t>(118 * shade), static_cast<uint8_t>(128 * shade),
                          static_cast<uint8_t>(104 * shade), 128}});
    }
    layout.fields.push_back(std::move(f));
  };
  // Shrubs among the trees, and a row of tall ones behind the rim that
  // closes the view where the drawn lake ends.
  shrubs(160, 0.0f, 14.0f, 14.0f, 28.0f, 10.0f, 20.0f);
  shrubs(96, -14.0f, -4.0f, 70.0f, 110.0f, 55.0f, 90.0f);
  return layout;
}

Bytes WriteSceneryTable(const SceneryLayout& layout) {
  // Everything before the quads: header, models, placements and field entries. This is also the
  // offset of the first quad.
  const std::size_t fixed = ls::kHeaderBytes + layout.models.size() * ls::kModelBytes +
                            layout.placements.size() * ls::kPlacementBytes + layout.fields.size() * ls::kFieldBytes;
  std::size_t total = fixed;
  for (const SceneryFieldLayout& f : layout.fields) total += f.quads.size() * ls::kQuadBytes;
  // Filled with zeros because some bytes are never written, such as bytes 2 and 3 of a placement
  // and 6 and 7 of a field.
  Bytes b(total, 0);
  std::memcpy(b.data(), ls::kMagic, 4);
  Put16At(b, 4, ls::kVersion);
  Put16At(b, 6, static_cast<uint16_t>(layout.models.size()));
  Put16At(b, 8, static_cast<uint16_t>(layout.placements.size()));
  Put16At(b, 10, static_cast<uint16_t>(layout.fields.size()));
  PutU32(b, 12, static_cast<uint32_t>(total));
  std::size_t at = ls::kHeaderBytes;
  for (const ls::Model& m : layout.models) {
    PutU32(b, at, m.format);
    b[at + 4] = m.meshLabel;
    b[at + 5] = m.textureLabel;
    b[at + 6] = m.opacity;
    b[at + 7] = m.flags;
    at += ls::kModelBytes;
  }
  for (const ls::Placement& p : layout.placements) {
    Put16At(b, at, p.model);
    for (int k = 0; k < 3; ++k) PutFloatAt(b, at + 4 + 4 * k, p.pos[k]);
    PutFloatAt(b, at + 16, p.turnY);
    PutFloatAt(b, at + 20, p.scale);
    at += ls::kPlacementBytes;
  }
  // Two positions advance together: `at` through the field entries and `quads` through the quad
  // data behind them. The first field's offset is `fixed`, the second's is `fixed` plus 160 quads.
  std::size_t quads = fixed;
  for (const SceneryFieldLayout& f : layout.fields) {
    b[at] = f.field.textureLabel;
    b[at + 1] = f.field.divX;
    b[at + 2] = f.field.divY;
    b[at + 3] = f.field.flags;
    // The count comes from the list itself, not from the field's own copy, so the two cannot
    // disagree in the file.
    Put16At(b, at + 4, static_cast<uint16_t>(f.quads.size()));
    PutU32(b, at + 8, static_cast<uint32_t>(quads));
    at += ls::kFieldBytes;
    for (const ls::Quad& q : f.quads) {
      for (int k = 0; k < 3; ++k) PutFloatAt(b, quads + 4 * k, q.pos[k]);
      PutFloatAt(b, quads + 12, q.size[0]);
      PutFloatAt(b, quads + 16, q.size[1]);
      std::memcpy(&b[quads + 20], q.rgba, 4);
      quads += ls::kQuadBytes;
    }
  }
  return b;
}

namespace {

// The chunk from its blocks; a null block is left out.
Bytes SceneryChunkOf(const Bytes* blocks[ls::kNumLabels]) {
  ChunkWriter w;
  for (int i = 0; i < ls::kNumLabels; ++i) {
    // The array's index is the label's index, so a block in the wrong slot would be stored under
    // another block's name.
    if (blocks[i] != nullptr) w.Add(ls::kLabels[i].m_lpszLabelName, *blocks[i]);
  }
  return w.Build();
}

}  // namespace

Bytes LakeSceneryChunk() {
  const Bytes table = WriteSceneryTable(LakeSceneryLayout()), tree = SceneryTreeMesh(), rock = SceneryRockMesh(),
              reed = SceneryReedMesh(), atlas = SceneryAtlasTexture(), shrub = SceneryShrubTexture();
  const Bytes* blocks[ls::kNumLabels] = {&table, &tree, &rock, &reed, &atlas, &shrub};
  return SceneryChunkOf(blocks);
}

// Each variant differs from the good file in one block, so a failure can be traced to one cause.
// `with` swaps a whole block, `patched` edits the finished table's bytes, and `changed` edits the
// layout and writes it again, which keeps counts and offsets consistent.
std::vector<BrokenScenery> BrokenSceneryChunks() {
  const SceneryLayout good = LakeSceneryLayout();
  const Bytes goodTable = WriteSceneryTable(good), tree = SceneryTreeMesh(), rock = SceneryRockMesh(),
              reed = SceneryReedMesh(), atlas = SceneryAtlasTexture(), shrub = SceneryShrubTexture();
  std::vector<BrokenScenery> out;
  // The file with one block replaced (or left out, for null).
  auto with = [&](const std::string& name, const std::string& why, int label, const Bytes* block) {
    const Bytes* blocks[ls::kNumLabels] = {&goodTable, &tree, &rock, &reed, &atlas, &shrub};
    blocks[label] = block;
    out.push_back({name, why, SceneryChunkOf(blocks)});
  };
  // The table patched at one place.
  auto patched = [&](const std::string& name, const std::string& why, auto patch) {
    Bytes t = goodTable;
    patch(t);
    with(name, why, ls::kLabelTable, &t);
  };
  // The table written from a changed layout.
  auto changed = [&](const std::string& name, const std::string& why, auto change) {
    SceneryLayout s = good;
    change(s);
    const Bytes t = WriteSceneryTable(s);
    with(name, why, ls::kLabelTable, &t);
  };
  const std::size_t placements = ls::kHeaderBytes + good.models.size() * ls::kModelBytes;
  const std::size_t fields = placements + good.placements.size() * ls::kPlacementBytes;

  with("no_table", "no placement table", ls::kLabelTable, nullptr);
  patched("short_table", "shorter than its", [](Bytes& t) { t.resize(10); });
  patched("bad_magic", "magic", [](Bytes& t) { t[0] = 'X'; });
  patched("bad_version", "version 2", [](Bytes& t) { Put16At(t, 4, 2); });
  patched("too_many_models", "9 models", [](Bytes& t) { Put16At(t, 6, 9); });
  patched("no_models", "0 models", [](Bytes& t) { Put16At(t, 6, 0); });
  patched("too_many_placements", "more than 160", [](Bytes& t) { Put16At(t, 8, 161); });
  patched("declared_past_block", "declares", [](Bytes& t) { PutU32(t, 12, static_cast<uint32_t>(t.size() + 4)); });
  // The total written in the header stays as it was, so it now claims 24 bytes more than the block
  // has.
  patched("cut_table", "declares", [](Bytes& t) { t.resize(t.size() - 24); });
  changed("model_mesh_is_texture", "not a mesh", [](SceneryLayout& s) { s.models[0].meshLabel = ls::kLabelAtlas; });
  changed("model_texture_is_table", "not a texture",
          [](SceneryLayout& s) { s.models[1].textureLabel = ls::kLabelTable; });
  changed("model_label_past_list", "not a mesh", [](SceneryLayout& s) { s.models[2].meshLabel = 200; });
  changed("format_without_program", "format 0x18", [](SceneryLayout& s) { s.models[0].format = 0x18; });
  changed("format_skinned", "format 0x800", [](SceneryLayout& s) { s.models[0].format = 0x800; });
  changed("opacity_zero", "opacity 0%", [](SceneryLayout& s) { s.models[0].opacity = 0; });
  // The three models have indices 0 to 2, so 3 is the first one past the list.
  changed("placement_model_past", "model 3 past", [](SceneryLayout& s) { s.placements[5].model = 3; });
  // NaN makes every ordered comparison false, so this catches a range check that only looks for
  // values too low or too high.
  changed("placement_nan", "position out of range",
          [](SceneryLayout& s) { s.placements[7].pos[1] = std::nanf(""); });
  changed("placement_scale_zero", "scale", [](SceneryLayout& s) { s.placements[0].scale = 0.0f; });
  changed("placement_turn_inf", "turn", [](SceneryLayout& s) { s.placements[1].turnY = INFINITY; });
  changed("field_division_zero", "division 0", [](SceneryLayout& s) { s.fields[0].field.divX = 0; });
  changed("field_division_large", "division 1 x 9", [](SceneryLayout& s) { s.fields[1].field.divY = 9; });
  changed("field_texture_is_mesh", "not a texture",
          [](SceneryLayout& s) { s.fields[0].field.textureLabel = ls::kLabelReed; });
  changed("quad_size_negative", "quad 4", [](SceneryLayout& s) { s.fields[0].quads[4].size[1] = -3.0f; });
  // Aims at the second field, whose 96 quads end the table; 200 would run past the end.
  patched("field_quads_past_end", "leave the table", [&](Bytes& t) { Put16At(t, fields + 16 + 4, 200); });
  // The second field's quads follow the first's, so a shift of 2 still stays inside the table and
  // only the alignment is wrong.
  patched("field_offset_misaligned", "leave the table",
          [&](Bytes& t) { PutU32(t, fields + 8, GetU32(t, fields + 8) + 2); });
  patched("field_offset_in_header", "leave the table", [&](Bytes& t) { PutU32(t, fields + 8, 4); });
  // Adding the quads' size to this offset passes 2^32, so an end worked out in 32 bits would wrap
  // round to a small, plausible number.
  patched("field_offset_huge", "leave the table", [&](Bytes& t) { PutU32(t, fields + 8, 0xFFFFFFF0u); });
  {
    const Bytes cut = BreakMeshImage(tree, MeshFault::kTruncated);
    with("tree_truncated", "not a whole mesh", ls::kLabelTree, &cut);
    const Bytes past = BreakMeshImage(rock, MeshFault::kNoRet);
    with("rock_no_ret", "not a whole mesh", ls::kLabelRock, &past);
  }
  with("no_reed_mesh", "\"SCNREED\" is missing", ls::kLabelReed, nullptr);
  {
    const Bytes broken = BreakTexImage(atlas, TexFault::kLevelPastBlock);
    with("atlas_past_block", "not a whole texture", ls::kLabelAtlas, &broken);
  }
  with("no_shrub_texture", "\"SCNBBTEX\" is missing", ls::kLabelShrub, nullptr);
  return out;
}

bool WriteLakeScenerySeeds(const std::string& dir) {
  namespace fs = std::filesystem;
  auto write = [](const fs::path& path, const Bytes& bytes) {
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
  };
  std::error_code ec;
  const fs::path to = fs::path(dir) / "lakescenery";
  fs::create_directories(to, ec);
  fs::create_directories(fs::path(dir) / "chunk", ec);
  if (ec) return false;
  const Bytes file = LakeSceneryChunk();
  bool ok = write(to / "lakescenery", file) && write(fs::path(dir) / "chunk" / "lakescenery", file);
  // Stops writing at the first failure, because `ok &&` skips the remaining calls. The variant's
  // name becomes part of the file name, as in "lakescenery_no_table".
  for (const BrokenScenery& b : BrokenSceneryChunks()) ok = ok && write(to / ("lakescenery_" + b.name), b.file);
  return ok;
}

}  // namespace tools
