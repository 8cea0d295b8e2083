#include "lib/watersamples.h"

#include <cmath>
#include <string>
#include <vector>

#include "lib/meshwriter.h"

namespace tools {
namespace {

// Which image, palette or mesh each of the effects' common indices holds.
enum class Shape { kNone, kRing, kWideRing, kDrop, kPuff, kBubble, kDust };

struct Entry {
  char kind;
  Shape shape;
  float size;  // meshes: half the quad side, or the ring radius
};

Entry EntryOf(int i) {
  switch (i) {
    case 0: return {'t', Shape::kBubble, 0};
    case 1: return {'p', Shape::kBubble, 0};
    case 2: return {'t', Shape::kDust, 0};
    case 3: return {'p', Shape::kDust, 0};
    case 4: return {'m', Shape::kRing, 1.0f};
    case 7: return {'m', Shape::kWideRing, 1.0f};
    case 8: return {'m', Shape::kRing, 0.8f};
    case 11: return {'m', Shape::kRing, 1.0f};
    case 50: return {'m', Shape::kPuff, 0.5f};
    case 51: case 52: return {'t', Shape::kPuff, 0};
    case 53: return {'p', Shape::kPuff, 0};
    case 27: return {'t', Shape::kDrop, 0};
    case 28: return {'p', Shape::kDrop, 0};
    default: break;
  }
  if (i == 5 || i == 9 || (i >= 12 && i <= 22 && i % 2 == 0)) return {'t', Shape::kRing, 0};
  if (i == 6 || i == 10 || (i >= 13 && i <= 23 && i % 2 == 1)) return {'p', Shape::kRing, 0};
  if ((i >= 24 && i <= 26) || (i >= 29 && i <= 49) || (i >= 54 && i <= 58)) {
    // Drops of a few sizes; the larger ones (29-31, 39-41, 46-49) are the
    // ring-textured spray skirts.
    const float size = 0.08f + 0.03f * static_cast<float>(i % 4);
    return {'m', Shape::kDrop, size};
  }
  return {0, Shape::kNone, 0};
}

// A 16-colour palette of one tint whose alpha rises with the index.
TexImage Palette(const std::string& name, uint8_t r, uint8_t g, uint8_t b) {
  std::vector<uint32_t> colours;
  for (uint32_t k = 0; k < 16; ++k) {
    const uint32_t a = k * 128 / 15;
    colours.push_back(a << 24 | uint32_t{b} << 16 | uint32_t{g} << 8 | r);
  }
  return MakePalette(name, colours);
}

// A 32 x 32 4-bit image whose index is a radial profile of the shape.
TexImage Image(const std::string& name, Shape shape) {
  TexImage img;
  img.fileName = name;
  img.psm = kPsmT4;
  TexLevel level;
  level.width = 32;
  level.height = 32;
  level.pixels.assign(32 * 32 / 2, 0);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const float dx = (static_cast<float>(x) + 0.5f - 16.0f) / 16.0f;
      const float dy = (static_cast<float>(y) + 0.5f - 16.0f) / 16.0f;
      const float r = std::sqrt(dx * dx + dy * dy);
      float v = 0.0f;
      switch (shape) {
        case Shape::kRing:
        case Shape::kWideRing:
          // Rings are mapped with u around and v across the band.
          v = std::sin(static_cast<float>(y) / 31.0f * 3.14159265f);
          break;
        case Shape::kDrop: v = r < 1.0f ? 1.0f - r * r : 0.0f; break;
        case Shape::kPuff: v = r < 1.0f ? (1.0f - r) * (0.7f + 0.3f * std::sin(dx * 9.0f + dy * 7.0f)) : 0.0f; break;
        case Shape::kBubble: v = r < 1.0f ? (r > 0.7f ? 1.0f : 0.25f + (dx < -0.2f && dy < -0.2f ? 0.6f : 0.0f)) : 0.0f; break;
        case Shape::kDust: v = r < 0.8f ? 1.0f - r : 0.0f; break;
        case Shape::kNone: break;
      }
      const int idx = static_cast<int>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 15.0f));
      uint8_t& byte = level.pixels[static_cast<std::size_t>((y * 32 + x) / 2)];
      byte = static_cast<uint8_t>((x % 2 == 0) ? ((byte & 0xF0) | idx) : ((byte & 0x0F) | idx << 4));
    }
  }
  img.levels.push_back(level);
  return img;
}

MeshVertex WaterSampleVertex(float x, float y, float z, float u, float v) {
  MeshVertex m;
  m.pos[0] = x;
  m.pos[1] = y;
  m.pos[2] = z;
  m.uv[0] = u;
  m.uv[1] = v;
  return m;
}

// Rings lie flat (y = 0), a strip around the circle; drops and puffs are
// quads facing +z (billboards turn them to the camera).
Bytes Mesh(const std::string& name, Shape shape, float size) {
  MeshModel m;
  m.fileName = name;
  m.format = 6;
  m.prim = platform::gs::meshdata::kPrimTriStrip;
  m.blend = true;
  m.runs.push_back({});
  std::vector<MeshVertex>& run = m.runs.back();
  if (shape == Shape::kRing || shape == Shape::kWideRing) {
    const float inner = size * (shape == Shape::kWideRing ? 0.6f : 0.8f);
    constexpr int kSegments = 24;
    for (int k = 0; k <= kSegments; ++k) {
      const float a = 6.2831853f * static_cast<float>(k) / kSegments;
      const float u = static_cast<float>(k) / kSegments;
      run.push_back(WaterSampleVertex(std::cos(a) * size, 0, std::sin(a) * size, u, 0.0f));
      run.push_back(WaterSampleVertex(std::cos(a) * inner, 0, std::sin(a) * inner, u, 1.0f));
    }
  } else {
    run.push_back(WaterSampleVertex(-size, -size, 0, 0, 1));
    run.push_back(WaterSampleVertex(-size, size, 0, 0, 0));
    run.push_back(WaterSampleVertex(size, -size, 0, 1, 1));
    run.push_back(WaterSampleVertex(size, size, 0, 1, 0));
  }
  return WriteMeshImage(m);
}

}  // namespace

char WaterCommonKind(int index) { return EntryOf(index).kind; }

Bytes WaterCommonBlock(int index) {
  const Entry e = EntryOf(index);
  const std::string name = "water_" + std::to_string(index);
  switch (e.kind) {
    case 't': return WriteTexImage(Image(name, e.shape));
    case 'p':
      switch (e.shape) {
        case Shape::kBubble: return WriteTexImage(Palette(name, 200, 230, 255));
        case Shape::kDust: return WriteTexImage(Palette(name, 150, 140, 110));
        case Shape::kPuff: return WriteTexImage(Palette(name, 235, 235, 235));
        default: return WriteTexImage(Palette(name, 220, 240, 255));
      }
    case 'm': return Mesh(name, e.shape, e.size);
    default: return {};
  }
}

Bytes WaterFuzzSeed() {
  Bytes b = {23, 15, 1, 0, 90};
  auto op = [&](uint8_t code, uint32_t a, uint32_t c) {
    b.push_back(code);
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(a >> (8 * i)));
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(c >> (8 * i)));
  };
  op(0, 12, 8);                    // a drop at (12, 8)
  for (int i = 0; i < 4; ++i) op(3, 0, 0);
  op(15, 0, 0);                    // a packet through the program
  op(8, 0x41200001u, 0xC47A0000u); // fog on
  op(6, 2, 3);                     // skips
  op(2, 0x7F800000u, 0x3F800000u); // a wave at +inf
  op(12, 0x4E6E6B28u, 0x40800000u); // the dust core far away
  op(13, 0x3E800000u, 0x3F800000u); // a drop
  op(14, 0, 0);
  op(15, 0, 0);
  return b;
}

std::vector<std::pair<std::string, Bytes>> WaterFuzzSeeds() {
  Bytes lake = {7, 5, 0, 0, 70};
  auto op = [&](uint8_t code, uint32_t a, uint32_t c) {
    lake.push_back(code);
    for (int i = 0; i < 4; ++i) lake.push_back(static_cast<uint8_t>(a >> (8 * i)));
    for (int i = 0; i < 4; ++i) lake.push_back(static_cast<uint8_t>(c >> (8 * i)));
  };
  // Operations 240 + (0 landing, 1 lure moved, 2 strike, 3 bubbles) at
  // (bits a, bits b × 0.001, bits a ^ b); 14 a process walk; 15 a draw.
  op(14, 0, 0);                              // the drop pools made
  op(240, 0x3F800000u, 0x3F000000u);         // a landing at x 1, half speed
  op(14, 0, 0);
  op(241, 0x3F800000u, 0x3F000000u);         // moved along the surface
  op(14, 0, 0);
  op(241, 0x3FC00000u, 0x3E800000u);
  op(242, 0x40000000u, 0x00000000u);         // a strike at x 2
  op(14, 0, 0);
  op(243, 0x3F800000u, 12);                  // twelve bubbles
  for (int i = 0; i < 3; ++i) op(14, 0, 0);
  op(3, 0, 0);
  op(15, 0, 0);
  return {{"drops_and_draws", WaterFuzzSeed()}, {"lake_effects", lake}};
}

TexImage WaterSurfaceTexture() {
  TexImage img;
  img.fileName = "water_surface";
  img.psm = kPsmCt32;
  TexLevel level;
  level.width = 64;
  level.height = 64;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      // A sky-lit sphere map: bright toward the top (normals facing up
      // into view), deep blue-green elsewhere, with a band of glints.
      const float fy = static_cast<float>(y) / 63.0f;
      const float glint = std::fmax(0.0f, std::sin(static_cast<float>(x) * 0.6f) * std::sin(static_cast<float>(y) * 0.45f));
      const float light = (1.0f - fy) * 0.7f + 0.3f * glint;
      const auto c = [&](float base, float top) {
        return static_cast<uint8_t>(std::fmin(255.0f, base + (top - base) * light));
      };
      level.pixels.push_back(c(20, 200));
      level.pixels.push_back(c(70, 220));
      level.pixels.push_back(c(90, 230));
      level.pixels.push_back(128);
    }
  }
  img.levels.push_back(level);
  return img;
}

}  // namespace tools
