/*
 * Generates the blocks of the fish chunk from formulas and small tables, with the label number
 * deciding what a block is. FishChunkBlock sends the low labels to the mesh, skin and environment
 * map builders and looks the rest up in the fishdata tables as skeletons or motions. Writer walks
 * the labels in order and packs what comes back, leaving out empty results; its parameters drop,
 * shorten or replace a block for the damaged variants. Meshes, skins and skeletons draw on the
 * same looks, and motions index the joints of the skeletons here, so these have to change
 * together.
 */
#include "lib/fishchunks.h"

#include <bit>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "lib/chunkwriter.h"
#include "lib/meshwriter.h"
#include "lib/texwriter.h"
#include "stage/union/classes/fishmotiontables.h"

namespace tools {

namespace md = platform::gs::meshdata;

namespace {

constexpr float kPi = 3.1415927f;
// The body runs along z from 0 at the snout to -kL at the tail tip, and positions on it are
// written as fractions of kL.
constexpr float kL = kFishModelLength;

// One look per mesh group (labels 0x0, 0x3, ... 0xF): half-height, half
// width, the body's drop below the snout line, and the colours of back,
// flank and belly.
struct Look {
  // H and W scale the cross-section, while drop lowers the centre line; the skeletons use them
  // too, so that joints follow the body's shape.
  float H, W, drop;
  uint8_t back[3], flank[3], belly[3];
  // Selects barbels and a separate dorsal fin in place of the pectoral fins, and the other joint
  // order.
  bool catfish;
};
constexpr Look kLooks[6] = {
    {0.72f, 0.38f, 0.30f, {40, 70, 30}, {90, 120, 60}, {200, 200, 170}, false},    // largemouth
    {0.66f, 0.36f, 0.28f, {70, 55, 30}, {130, 100, 60}, {200, 190, 160}, false},   // smallmouth
    {0.66f, 0.36f, 0.28f, {50, 75, 40}, {110, 130, 70}, {210, 205, 180}, false},   // spotted
    {0.95f, 0.30f, 0.38f, {40, 50, 90}, {80, 100, 120}, {220, 150, 60}, false},    // bluegill
    {0.50f, 0.30f, 0.20f, {60, 80, 70}, {190, 130, 150}, {225, 225, 225}, false},  // trout
    {0.45f, 0.45f, 0.18f, {60, 60, 55}, {110, 105, 95}, {200, 195, 185}, true},    // catfish
};
// Mesh group of a kind: both largemouths share one.
constexpr int kKindGroup[7] = {0, 0, 1, 2, 3, 4, 5};
// A kind of 7 or more falls back to the first look.
const Look& LookOfKind(FISH_KIND k) { return kLooks[kKindGroup[k < 7 ? k : 0]]; }

// Body profile along u (0 snout, 1 tail tip): radius factor and the drop
// of the centre line.
float Radius(float u) {
  // Also keeps a negative u away from pow, which would return NaN for a negative sine.
  if (u <= 0.0f) return 0.0f;
  // Swells from 0 to 1 over the first 35 percent; the power below 1 makes it rise steeply, for a
  // blunt snout.
  if (u < 0.35f) return std::pow(std::sin(kPi * 0.5f * u / 0.35f), 0.6f);
  // Starts at 1, meeting the curve above at u = 0.35, and shrinks to 0.1 at u = 0.85. The fmin
  // holds it there for larger u.
  return 0.1f + 0.9f * std::cos(kPi * 0.5f * std::fmin((u - 0.35f) / 0.5f, 1.0f));
}
// Deepest at u = 0.425, where it equals -drop, and back at the snout's height from u = 0.85 on.
float Centre(float u, float drop) { return -drop * std::sin(kPi * std::fmin(u / 0.85f, 1.0f)); }

void Colour(MeshVertex& v, const Look& look, float up) {
  // up: 1 on the back, -1 on the belly.
  for (int c = 0; c < 3; ++c) {
    // The size of up is the blend away from the flank colour and has to stay within 1, or the
    // result may not fit a byte. A largemouth's red is 90 at up = 0, 65 at up = 0.5 and 40 at up =
    // 1.
    const float t = up > 0.0f ? up : -up;
    const float from = look.flank[c];
    const float to = up > 0.0f ? look.back[c] : look.belly[c];
    v.rgba[c] = static_cast<uint8_t>(from + (to - from) * t);
  }
  v.rgba[3] = 128;
}

// Leaves the colour unset; callers follow with Colour or fill in rgba themselves.
MeshVertex Vertex(float x, float y, float z, float nx, float ny, float nz, float s, float t) {
  MeshVertex v;
  v.pos[0] = x;
  v.pos[1] = y;
  v.pos[2] = z;
  float n = std::sqrt(nx * nx + ny * ny + nz * nz);
  // A zero normal stays zero instead of being divided by its own length.
  if (n < 1e-6f) n = 1.0f;
  v.normal[0] = nx / n;
  v.normal[1] = ny / n;
  v.normal[2] = nz / n;
  v.uv[0] = s;
  v.uv[1] = t;
  return v;
}

// Overwrites the bounding box in a finished mesh image: the lower corner in bytes 60 to 71, the
// upper one in 72 to 83. An empty vertex list would leave the inverted start values there.
Bytes WithBox(Bytes mesh, const std::vector<MeshVertex>& tris) {
  float lo[3] = {1e9f, 1e9f, 1e9f}, hi[3] = {-1e9f, -1e9f, -1e9f};
  for (const MeshVertex& v : tris) {
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::fmin(lo[a], v.pos[a]);
      hi[a] = std::fmax(hi[a], v.pos[a]);
    }
  }
  for (int a = 0; a < 3; ++a) {
    PutU32(mesh, 60 + 4 * static_cast<std::size_t>(a), std::bit_cast<uint32_t>(lo[a]));
    PutU32(mesh, 72 + 4 * static_cast<std::size_t>(a), std::bit_cast<uint32_t>(hi[a]));
  }
  return mesh;
}

// Runs of triangle strips (a strip of three is one triangle).
using Strips = std::vector<std::vector<MeshVertex>>;

Bytes Mesh(const std::string& name, const Strips& strips) {
  MeshModel m;
  m.fileName = name;
  m.format = 0x20000;
  m.prim = md::kPrimTriStrip;
  m.textured = true;
  m.cascadePasses = 3;  // the base pass, the skin, the environment map
  m.runs = strips;
  // The box needs the vertices of all strips together, whereas the model keeps them as separate
  // runs.
  std::vector<MeshVertex> all;
  for (const auto& r : strips) all.insert(all.end(), r.begin(), r.end());
  return WithBox(WriteMeshImage(m), all);
}

// A triangle as a strip, and seen from the other side too.
void Tri(Strips& out, const MeshVertex& a, const MeshVertex& b, const MeshVertex& c, bool twoSided) {
  out.push_back({a, b, c});
  // Swapping two corners reverses the winding, which turns the face round; the normals are the
  // same for both sides.
  if (twoSided) out.push_back({a, c, b});
}

Bytes BodyMesh(int group) {
  const Look& look = kLooks[group];
  // The tube has ten bands between eleven rings, with eight steps around.
  constexpr int kRings = 10, kAround = 8;
  Strips strips;
  auto at = [&](int i, int j) {
    // The rings end at u = 0.85; the tail fin fills the rest of the length.
    const float u = 0.85f * static_cast<float>(i) / kRings;
    // Angle 0 is the top of the back and half a turn is the belly.
    const float th = 2.0f * kPi * static_cast<float>(j) / kAround;
    const float r = Radius(u);
    const float y = Centre(u, look.drop) + look.H * r * std::cos(th);
    const float x = look.W * r * std::sin(th);
    // Texture t follows the height: 0 on the back, 0.5 on the flank, 1 on the belly, the order in
    // which Skin paints its rows. At the snout the radius is 0, so the ring falls on one point and
    // its normals lean forward.
    MeshVertex v = Vertex(x, y, -u * kL, std::sin(th), std::cos(th), i == 0 ? 1.0f : 0.2f, u / 0.85f,
                          0.5f - 0.5f * std::cos(th));
    Colour(v, look, std::cos(th));
    return v;
  };
  for (int i = 0; i < kRings; ++i) {
    std::vector<MeshVertex> band;
    // j goes up to and including kAround, so the last pair of vertices repeats the first and
    // closes the tube: 18 vertices, 16 triangles a band.
    for (int j = 0; j <= kAround; ++j) {
      band.push_back(at(i, j));
      band.push_back(at(i + 1, j));
    }
    strips.push_back(band);
  }
  // The tail fin in the y-z plane.
  const float yc = Centre(0.85f, look.drop);
  // Fork-shaped: the root, the upper tip, the notch at 0.95 of the length and the lower tip. The
  // two triangles share the edge from root to notch.
  MeshVertex a = Vertex(0, yc, -0.85f * kL, 1, 0, 0, 1.0f, 0.5f);
  MeshVertex b = Vertex(0, yc + look.H * 0.8f, -kL, 1, 0, 0, 1.0f, 0.0f);
  MeshVertex c = Vertex(0, yc, -0.95f * kL, 1, 0, 0, 1.0f, 0.5f);
  MeshVertex d = Vertex(0, yc - look.H * 0.8f, -kL, 1, 0, 0, 1.0f, 1.0f);
  for (MeshVertex* v : {&a, &b, &c, &d}) Colour(*v, look, 0.6f);
  Tri(strips, a, b, c, true);
  Tri(strips, a, c, d, true);
  // A dorsal fin along the back.
  const float yb = Centre(0.3f, look.drop) + look.H * Radius(0.3f);
  MeshVertex e = Vertex(0, yb, -0.2f * kL, 1, 0, 0, 0.3f, 0.0f);
  MeshVertex f = Vertex(0, yb + look.H * 0.45f, -0.35f * kL, 1, 0, 0, 0.4f, 0.0f);
  MeshVertex g = Vertex(0, Centre(0.6f, look.drop) + look.H * Radius(0.6f), -0.6f * kL, 1, 0, 0, 0.7f, 0.0f);
  for (MeshVertex* v : {&e, &f, &g}) Colour(*v, look, 1.0f);
  // The catfish's dorsal fin is a mesh of its own, made by FinMesh.
  if (!look.catfish) Tri(strips, e, f, g, true);
  // Eyes: a small dark triangle on each side of the head.
  for (float side : {1.0f, -1.0f}) {
    // At this z the body's half-width is about 0.49 W, so 0.8 W keeps the eye outside the skin.
    const float ex = side * look.W * 0.8f, ey = Centre(0.06f, look.drop) + 0.12f, ez = -0.07f * kL;
    MeshVertex p = Vertex(ex, ey + 0.08f, ez, side, 0, 0, 0.05f, 0.3f);
    MeshVertex q = Vertex(ex, ey - 0.06f, ez + 0.06f, side, 0, 0, 0.05f, 0.3f);
    MeshVertex r = Vertex(ex, ey - 0.06f, ez - 0.08f, side, 0, 0, 0.05f, 0.3f);
    for (MeshVertex* v : {&p, &q, &r}) {
      v->rgba[0] = v->rgba[1] = v->rgba[2] = 10;
      v->rgba[3] = 128;
    }
    Tri(strips, p, q, r, true);
  }
  return Mesh("fish_body_" + std::to_string(group), strips);
}

// A fin in its joint's space, seen from both sides.
Bytes FinMesh(int group, int fin) {
  const Look& look = kLooks[group];
  Strips strips;
  // Fin 0 points to +x and fin 1 to -x, the sides on which the skeleton has its joints 1 and 2.
  const float side = fin == 0 ? 1.0f : -1.0f;
  // For a catfish the two fin meshes are unlike: fin 0 holds both barbels, fin 1 the dorsal fin.
  if (look.catfish && fin == 0) {
    // Barbels: two thin whiskers forward and out from the head joint.
    for (float s : {1.0f, -1.0f}) {
      MeshVertex a = Vertex(s * 0.1f, 0.0f, 0.15f, 0, 1, 0, 0.0f, 0.5f);
      MeshVertex b = Vertex(s * 0.1f, -0.04f, 0.15f, 0, 1, 0, 0.0f, 0.5f);
      MeshVertex c = Vertex(s * 0.9f, -0.3f, -0.2f, 0, 1, 0, 0.1f, 0.5f);
      for (MeshVertex* v : {&a, &b, &c}) Colour(*v, look, 1.0f);
      Tri(strips, a, b, c, true);
    }
  } else if (look.catfish) {
    MeshVertex a = Vertex(0, 0, 0, 1, 0, 0, 0.3f, 0.0f);
    MeshVertex b = Vertex(0, look.H * 0.9f, -0.25f, 1, 0, 0, 0.35f, 0.0f);
    MeshVertex c = Vertex(0, 0, -0.5f, 1, 0, 0, 0.4f, 0.0f);
    for (MeshVertex* v : {&a, &b, &c}) Colour(*v, look, 1.0f);
    Tri(strips, a, b, c, true);
  } else {
    MeshVertex a = Vertex(0, 0, 0, side, 0.3f, 0, 0.3f, 0.6f);
    MeshVertex b = Vertex(side * 0.45f, -0.25f, -0.55f, side, 0.3f, 0, 0.35f, 0.7f);
    MeshVertex c = Vertex(side * 0.1f, -0.1f, -0.65f, side, 0.3f, 0, 0.35f, 0.7f);
    // Blends 30 percent of the way from flank to belly.
    for (MeshVertex* v : {&a, &b, &c}) Colour(*v, look, -0.3f);
    Tri(strips, a, b, c, true);
  }
  return Mesh("fish_fin_" + std::to_string(group) + "_" + std::to_string(fin), strips);
}

// Skins: 32 x 32, 4 bits, darker up the image (v = 0 is the back), with
// each species' marks: bars, spots, a stripe.
Bytes Skin(unsigned int label) {
  // Labels come in pairs, the image first and then its palette: 0x1B is 9 past the start, so pair
  // 4 and a palette. The label must lie in 0x12 to 0x23, or the pair falls outside the nine
  // groups.
  const int pair = static_cast<int>(label - 0x12) / 2;  // 0 .. 8
  const bool palette = ((label - 0x12) & 1) != 0;
  // Pair order: NLM, SM, FLM, FLM 2, spotted, bluegill, bluegill 2, trout, catfish.
  static const int kPairGroup[9] = {0, 1, 0, 0, 2, 3, 3, 4, 5};
  const Look& look = kLooks[kPairGroup[pair]];
  const std::string name = "fish_skin_" + std::to_string(label);
  if (palette) {
    std::vector<uint32_t> rgba(16);
    for (uint32_t i = 0; i < 16; ++i) {
      const float t = static_cast<float>(i) / 15.0f;  // 0 back .. 1 belly
      uint32_t c[3];
      for (int k = 0; k < 3; ++k) {
        const float mid = look.flank[k];
        // Two ramps that meet in the flank colour at t = 0.5: back to flank, then flank to belly.
        const float v = t < 0.5f ? look.back[k] + (mid - look.back[k]) * t * 2.0f
                                 : mid + (look.belly[k] - mid) * (t - 0.5f) * 2.0f;
        // Pairs 3 and 6 share a look with another pair and are set apart by being a fifth darker.
        c[k] = static_cast<uint32_t>(v * (pair == 3 || pair == 6 ? 0.8f : 1.0f)) & 0xFF;
      }
      rgba[i] = c[0] | c[1] << 8 | c[2] << 16 | 0x60u << 24;
    }
    // Replaces the ramp's first colour, which the image uses for marks alone.
    rgba[0] = 0x60101010u;  // the marks
    return WriteTexImage(MakePalette(name, rgba));
  }
  TexImage img;
  img.fileName = name;
  img.psm = kPsmT4;
  TexLevel l;
  l.width = l.height = 32;
  l.pixels.assign(TexPixelBytes(kPsmT4, 32, 32), 0);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      // Rows map to entries 1 to 15: row 0 gives 1, and row 31 gives 1 + 465 / 32 = 15. Entry 0
      // stays free for the marks.
      unsigned int idx = 1 + static_cast<unsigned int>(y) * 15 / 32;
      const bool mark = (pair == 0 || pair == 2 || pair == 3)   ? (y > 12 && y < 16 && x % 4 != 0)  // a lateral band
                        : pair == 1                             ? (x % 6 < 2 && y < 18)           // bars
                        : pair == 4 || pair == 7 || pair == 8   ? ((x * 7 + y * 5) % 11 == 0)     // spots
                                                                : (x % 5 == 0 && y < 20);         // bluegill bars
      if (mark) idx = 0;
      const int i = y * 32 + x;
      // Two pixels share a byte, the even one in the low four bits; pixel 33 goes to the high half
      // of byte 16. The OR relies on the buffer having been zeroed.
      l.pixels[static_cast<std::size_t>(i / 2)] |= static_cast<uint8_t>(idx << ((i & 1) * 4));
    }
  }
  img.levels.push_back(std::move(l));
  return WriteTexImage(img);
}

Bytes EnvMap(bool palette) {
  if (palette) {
    std::vector<uint32_t> rgba(16);
    for (uint32_t i = 0; i < 16; ++i) {
      // Grey from 60 to 240 with blue 20 higher; the last entry would reach 260 and is held at 255
      // so that it cannot spill into the next byte.
      const uint32_t v = 60 + i * 12;
      rgba[i] = v | (v << 8) | ((v + 20 > 255 ? 255 : v + 20) << 16) | 0x80u << 24;
    }
    return WriteTexImage(MakePalette("fish_env_pal", rgba));
  }
  TexImage img;
  img.fileName = "fish_env";
  img.psm = kPsmT4;
  TexLevel l;
  l.width = l.height = 32;
  l.pixels.assign(TexPixelBytes(kPsmT4, 32, 32), 0);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      // A round highlight centred on pixel (12, 10), up and to the left of the middle, with a
      // radius of 16 pixels.
      const float dx = (static_cast<float>(x) - 12.0f) / 16.0f, dy = (static_cast<float>(y) - 10.0f) / 16.0f;
      const float d = std::sqrt(dx * dx + dy * dy);
      // The centre gets 15 and a point 8 pixels away 7. Testing d first avoids converting a
      // negative number to unsigned.
      const unsigned int idx = d >= 1.0f ? 0u : static_cast<unsigned int>(15.0f * (1.0f - d));
      const int i = y * 32 + x;
      l.pixels[static_cast<std::size_t>(i / 2)] |= static_cast<uint8_t>(idx << ((i & 1) * 4));
    }
  }
  img.levels.push_back(std::move(l));
  return WriteTexImage(img);
}

// ---- skeletons and motions ------------------------------------------------------------
// The species group of a skeleton label and its part (0 body, 1, 2 fins),
// or false.
bool SkeletonOf(unsigned int label, unsigned int* group, unsigned int* part, unsigned int* slot) {
  for (unsigned int p = 0; p < 3; ++p) {
    for (unsigned int g = 0; g < 4; ++g) {
      const unsigned int base = fishdata::kSkeletonLabel[p][g];
      // The range includes its upper end because slot 0 is the skeleton and the motions follow as
      // slots 1 to kMotionSlotNum.
      if (label >= base && label <= base + fishdata::kMotionSlotNum) {
        *group = g;
        *part = p;
        *slot = label - base;  // 0: the skeleton itself
        return true;
      }
    }
  }
  // The outputs are left as they were, so callers must test the result before using them.
  return false;
}

// Picks one kind to stand for each skeleton group; its look shapes the skeleton and its root table
// drives the motions.
FISH_KIND KindOfGroup(unsigned int group) {
  static constexpr FISH_KIND kKinds[4] = {FK_NORTHAN_LARGEMOUTH_DAVI, FK_BLUEGILL, FK_RAINBOW_TROUT,
                                          FK_CHANNEL_CATFISH};
  return kKinds[group < 4 ? group : 0];
}

// The motion kind and mirror flag of a slot.
bool KindOfSlot(unsigned int slot, unsigned int* kind, bool* mirrored) {
  // Inverts fishdata::MotionSlot by trying kinds until one gives this slot, so the slot numbering
  // is kept in one place. Plain motions are tried before mirrored ones.
  for (unsigned int k = 0; k < FMK_JUST_AFTER_TURN; ++k) {
    if (fishdata::MotionSlot(k, false) == static_cast<int>(slot)) {
      *kind = k;
      *mirrored = false;
      return true;
    }
  }
  for (unsigned int row = 0; row < 8; ++row) {
    if (fishdata::MotionSlot(fishdata::kMirroredKinds[row], true) == static_cast<int>(slot)) {
      *kind = fishdata::kMirroredKinds[row];
      *mirrored = true;
      return true;
    }
  }
  // FishChunkBlock turns this into an empty block, which Writer leaves out.
  return false;
}

Bytes MotionBlock(FISH_KIND fish, unsigned int part, unsigned int kind, bool mirrored) {
  // The pose must have as many entries as the skeleton has joints, so the count is taken from the
  // skeleton itself.
  const std::size_t bones = part == 0 ? FishBodySkeleton(fish).size() : FishFinSkeleton().size();
  MotionSpec m;
  m.label = std::string(part == 0 ? "body" : "fin") + std::to_string(kind) + (mirrored ? "lr" : "");
  m.frameNum = fishdata::MotionFrames(kind);
  m.traRate = 256.0f;
  // Needs a motion of at least one frame, since 0 - 1 would wrap round.
  const uint32_t last = m.frameNum - 1;
  // Five keys from the first frame to the last: with 31 frames they are 0, 7, 15, 22 and 30. Under
  // five frames some keys repeat.
  for (uint32_t k = 0; k < 5; ++k) m.keys.push_back(static_cast<uint16_t>(last * k / 4));
  m.traBones = {0};
  // Fins have no root table, and their translations stay zero.
  const fishdata::RootTable* root = part == 0 ? fishdata::RootTableFor(kind, fish, false) : nullptr;
  // Reverses the body's and head's sideways turns; fin angles and root translations are not
  // mirrored.
  const float mirror = mirrored ? -1.0f : 1.0f;
  const bool catfish = fish == FK_CHANNEL_CATFISH;
  const float amp = kind == FMK_SWIM_FAST || kind == FMK_SEVERELY_SWIM ? 0.5f : 0.3f;
  for (uint16_t key : m.keys) {
    // A one-frame motion has last = 0, and the guard keeps the division valid.
    const float phase = static_cast<float>(key) / static_cast<float>(last > 0 ? last : 1);
    const float s = std::sin(2.0f * kPi * 2.0f * phase);
    std::vector<AxisAngle> pose(bones);
    if (part == 0) {
      // Fins flap, the body sways (the head a little the other way).
      const unsigned int fin1 = fishdata::kFinBone[catfish][0], fin2 = fishdata::kFinBone[catfish][1];
      // Opposite signs make the two fins move against each other.
      pose[fin1] = {0, 0, 1, amp * s};
      pose[fin2] = {0, 0, 1, -amp * s};
      for (unsigned int b = 3; b <= 6 && b < bones; ++b) {
        // Skipping the fin joints keeps the flap just set, as the catfish numbers its joints
        // differently.
        if (b != fin1 && b != fin2) pose[b] = {0, 1, 0, mirror * 0.15f * s};
      }
      const unsigned int head = catfish ? fishdata::kCatfishHeadJoint : fishdata::kHeadJoint;
      pose[head] = {0, 1, 0, -mirror * 0.08f * s};
    } else {
      // Joint 1 is the tip in FishFinSkeleton; the base stays at rest.
      pose[1] = {1, 0, 0, 0.3f * s};
    }
    m.rotations.push_back(pose);
    std::array<float, 3> tr{0.0f, 0.0f, 0.0f};
    if (root != nullptr) {
      // A key past the end of the root table holds the table's last frame.
      const fishdata::I_RTS& rec = root->index[key < root->frames ? key : root->frames - 1];
      const FLOAT3& v = root->values[rec.idx_tra];
      tr = {v.x, v.y, v.z};
    }
    // One translation a key, matching the single bone listed in traBones.
    m.translations.push_back({tr});
  }
  return WriteMotionData(m);
}

}  // namespace

// A joint's place in the list is its number, which parents, fin attachments and MotionBlock refer
// to, so inserting or reordering a bone changes what those numbers mean. Both layouts have nine
// joints with the root first, and a parent always precedes its children.
std::vector<BoneSpec> FishBodySkeleton(FISH_KIND kind) {
  const Look& look = LookOfKind(kind);
  const float H = look.H, W = look.W;
  if (look.catfish) {
    // The head is joint 8 (the barbels hang on it), the dorsal fin joint 1.
    return {{"root", -1, -1, {0, 0, 0}},
            {"dorsal", 0, -1, {0, H * 0.9f - look.drop, -0.3f * kL}},
            {"spine", 0, -1, {0, -look.drop, -0.33f * kL}},
            {"spine2", 2, -1, {0, 0, -0.25f * kL}},
            {"tail", 3, -1, {0, 0, -0.22f * kL}},
            {"caudal", 4, -1, {0, 0, -0.15f * kL}},
            {"pect", 0, -1, {0, -H * 0.8f, -0.25f * kL}},
            {"jaw", 0, -1, {0, -0.25f, -0.02f * kL}},
            {"head", 0, -1, {0, -0.1f, -0.05f * kL}}};
  }
  // From the root back, the z offsets of spine, spine2, tail and caudal add up to -0.95 kL, which
  // matches the notch of the tail fin.
  return {{"root", -1, -1, {0, 0, 0}},
          {"pect_l", 0, 2, {W * 0.9f, -H * 0.7f - look.drop * 0.5f, -0.28f * kL}},
          {"pect_r", 0, 1, {-W * 0.9f, -H * 0.7f - look.drop * 0.5f, -0.28f * kL}},
          {"spine", 0, -1, {0, -look.drop, -0.33f * kL}},
          {"spine2", 3, -1, {0, 0, -0.25f * kL}},
          {"tail", 4, -1, {0, 0, -0.22f * kL}},
          {"caudal", 5, -1, {0, 0, -0.15f * kL}},
          {"head", 0, -1, {0, -0.2f, -0.1f * kL}},
          {"jaw", 7, -1, {0, -0.15f, 0.05f * kL}}};
}

std::vector<BoneSpec> FishFinSkeleton() { return {{"base", -1, -1, {0, 0, 0}}, {"tip", 0, -1, {0, 0, -0.3f}}}; }

// An empty result means that the label has no block here.
Bytes FishChunkBlock(unsigned int label) {
  if (label <= 0x11) {
    // Three meshes a group: label 7 is group 2, part 1, so the first fin of the third look.
    const int group = static_cast<int>(label / 3), part = static_cast<int>(label % 3);
    return part == 0 ? BodyMesh(group) : FinMesh(group, part - 1);
  }
  if (label <= 0x23) return Skin(label);
  // 0x24 is the image and 0x25 its palette.
  if (label <= 0x25) return EnvMap(label == 0x25);
  unsigned int group = 0, part = 0, slot = 0;
  if (!SkeletonOf(label, &group, &part, &slot)) return {};
  const FISH_KIND fish = KindOfGroup(group);
  if (slot == 0) {
    return WriteJointInfo("fish_" + std::to_string(group) + "_" + std::to_string(part),
                          part == 0 ? FishBodySkeleton(fish) : FishFinSkeleton());
  }
  unsigned int kind = 0;
  bool mirrored = false;
  // Slots count the skeleton as 0, while MotionSlot starts at 0 with the first motion, hence the 1
  // taken off.
  if (!KindOfSlot(slot - 1, &kind, &mirrored)) return {};
  return MotionBlock(fish, part, kind, mirrored);
}

namespace {

// skip leaves a label out, cut halves its data, and bodyOverride replaces the joints of the first
// body skeleton; the other blocks stay as FishChunkBlock makes them.
ChunkWriter Writer(unsigned int skip, unsigned int cut, const std::vector<BoneSpec>* bodyOverride) {
  ChunkWriter w(16);
  for (unsigned int label = 0; label < fishdata::kFishChunkLabelNum; ++label) {
    if (label == skip) continue;
    Bytes b;
    if (bodyOverride != nullptr && label == fishdata::kSkeletonLabel[0][0]) {
      b = WriteJointInfo("fish_short", *bodyOverride);
    } else {
      b = FishChunkBlock(label);
    }
    if (b.empty()) continue;
    // Shortened before Add, so the block's tag records the halved size and the chunk around it
    // stays well formed; just the contents end early.
    if (label == cut) b.resize(b.size() / 2);
    w.Add(fishdata::LabelName(label), b);
  }
  return w;
}

// Larger than the labels Writer visits, so it matches none of them.
constexpr unsigned int kNone = 0xFFFFFFFFu;

}  // namespace

Bytes FishChunkFile() { return Writer(kNone, kNone, nullptr).Build(); }

void AddFishChunkFiles(std::vector<BinderFile>& files) {
  files.push_back({fishdata::kFishChunkFileName, FishChunkFile()});
}

// Each entry pairs a file with the label of the block that was damaged in it.
std::vector<BrokenFishChunk> BrokenFishChunks() {
  std::vector<BrokenFishChunk> out;
  const unsigned int body = fishdata::kSkeletonLabel[0][0];
  const unsigned int swim = fishdata::MotionLabel(FK_NORTHAN_LARGEMOUTH_DAVI, 0, FMK_SWIM_NORMAL, false);
  out.push_back({"body mesh missing", Writer(0x0, kNone, nullptr).Build(), 0x0});
  out.push_back({"skeleton missing", Writer(body, kNone, nullptr).Build(), body});
  const std::vector<BoneSpec> whole = FishBodySkeleton(FK_NORTHAN_LARGEMOUTH_DAVI);
  // Keeps joints 0 to 4, root to spine2, which drops the head at 7.
  const std::vector<BoneSpec> headless(whole.begin(), whole.begin() + 5);
  out.push_back({"skeleton without head joint", Writer(kNone, kNone, &headless).Build(), body});
  out.push_back({"swim motion cut short", Writer(kNone, swim, nullptr).Build(), swim});
  return out;
}

bool WriteFishSeeds(const std::string& dir) {
  namespace fs = std::filesystem;
  // As the result of creating the directory is not tested, a failure shows when put cannot open
  // its file.
  std::error_code ec;
  fs::create_directories(fs::path(dir) / "fishchunk", ec);
  auto put = [&](const std::string& name, const Bytes& data) {
    std::ofstream f(fs::path(dir) / "fishchunk" / name, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(f);
  };
  if (!put("fish", FishChunkFile())) return false;
  int i = 0;
  for (const BrokenFishChunk& b : BrokenFishChunks()) {
    // Numbered by place in the list, broken_0 to broken_3, so a case inserted in the middle
    // renames those after it.
    if (!put("broken_" + std::to_string(i++), b.file)) return false;
  }
  return true;
}

}  // namespace tools
