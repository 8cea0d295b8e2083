#include "lib/lakemodel.h"

#include <cmath>
#include <string>
#include <vector>

#include "lib/chunkwriter.h"
#include "lib/texwriter.h"
#include "lib/topographywriter.h"
#include "lib/watersamples.h"
#include "system_davi/lakebottomfogmesh.h"

namespace tools {

namespace {

// Finer than the collision set's 64-unit floor grid, so the drawn banks
// and the bowl's ripples stand where the lure and the fish meet them.
constexpr int kCells = 32;
// One repeat of the bed's texture per this many lake units.
constexpr float kTextureRepeat = 64.0f;
constexpr float kTurn = 6.28318531f;

float Clamp01(float v) { return std::fmin(1.0f, std::fmax(0.0f, v)); }

uint8_t Channel(float v) { return static_cast<uint8_t>(std::lround(std::fmin(255.0f, std::fmax(0.0f, v)))); }

MeshVertex BedVertex(float x, float z) {
  MeshVertex v;
  const float h = SampleLakeBedHeight(x, z);
  v.pos[0] = x;
  v.pos[1] = h;
  v.pos[2] = z;
  // The normal from the height's slope across one unit each way.
  const float dx = SampleLakeBedHeight(x + 1.0f, z) - SampleLakeBedHeight(x - 1.0f, z);
  const float dz = SampleLakeBedHeight(x, z + 1.0f) - SampleLakeBedHeight(x, z - 1.0f);
  const float nx = -dx, ny = 2.0f, nz = -dz;
  const float len = std::sqrt(nx * nx + ny * ny + nz * nz);
  v.normal[0] = nx / len;
  v.normal[1] = ny / len;
  v.normal[2] = nz / len;
  v.uv[0] = x / kTextureRepeat;
  v.uv[1] = z / kTextureRepeat;
  // The mesh is drawn unlit: a sun high in the south-west shades it here.
  const float lx = 0.3f, ly = 1.0f, lz = 0.2f;
  const float ll = std::sqrt(lx * lx + ly * ly + lz * lz);
  const float sun = (v.normal[0] * lx + v.normal[1] * ly + v.normal[2] * lz) / ll;
  const float shade = 0.45f + 0.6f * Clamp01(sun);
  // Tint by height: grass on the banks, sand along the shore, then greener
  // and darker with depth.
  float r, g, b;
  if (h > 4.0f) {
    r = 0.75f, g = 0.95f, b = 0.55f;
  } else {
    const float t = Clamp01(-h / 200.0f);
    r = 1.05f + (0.40f - 1.05f) * t;
    g = 1.00f + (0.60f - 1.00f) * t;
    b = 0.80f + (0.62f - 0.80f) * t;
  }
  v.rgba[0] = Channel(128.0f * shade * r);
  v.rgba[1] = Channel(128.0f * shade * g);
  v.rgba[2] = Channel(128.0f * shade * b);
  v.rgba[3] = 128;
  return v;
}

// A speckled ground: a grain of two scales shading a colour, a few darker
// spots.
struct Speckle {
  uint32_t fineSalt, coarseSalt, spotSalt;
  float base, coarse, fine;  // shade = base + coarse x coarse grain + fine x fine grain
  float spotAbove, spotShade;  // spots where a third grain exceeds spotAbove
  float r, g, b;
};

uint32_t SpeckledTexel(const Speckle& k, int x, int y) {
  const float fine = Grain(x, y, k.fineSalt), coarse = Grain(x / 4, y / 4, k.coarseSalt);
  float s = k.base + k.coarse * coarse + k.fine * fine;
  if (Grain(x / 2, y / 2, k.spotSalt) > k.spotAbove) s *= k.spotShade;
  return uint32_t{Channel(k.r * s)} | uint32_t{Channel(k.g * s)} << 8 | uint32_t{Channel(k.b * s)} << 16 |
         0x80u << 24;
}

// Mud and sand: a grain of two scales, a few dark pebbles.
constexpr Speckle kMud{7, 11, 13, 0.8f, 0.25f, 0.15f, 0.97f, 0.55f, 150.0f, 134.0f, 100.0f};
uint32_t BedTexel(int x, int y) { return SpeckledTexel(kMud, x, y); }

// The scrolling pass: a 64 x 64 4-bit net of light, periodic in both
// directions so its repeats meet.
TexImage ScrollImage() {
  TexImage img;
  img.fileName = "lakebed_scroll";
  img.psm = kPsmT4;
  TexLevel level;
  level.width = 64;
  level.height = 64;
  level.pixels.assign(64 * 64 / 2, 0);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const float u = kTurn * static_cast<float>(x) / 64.0f, w = kTurn * static_cast<float>(y) / 64.0f;
      const float a = u + 0.9f * std::sin(2.0f * w), c = w + 0.9f * std::sin(2.0f * u);
      const float v = std::pow(Clamp01(0.5f + 0.25f * (std::cos(2.0f * a) + std::cos(2.0f * c))), 3.0f);
      const int idx = static_cast<int>(std::lround(v * 15.0f));
      uint8_t& byte = level.pixels[static_cast<std::size_t>((y * 64 + x) / 2)];
      byte = static_cast<uint8_t>((x % 2 == 0) ? ((byte & 0xF0) | idx) : ((byte & 0x0F) | idx << 4));
    }
  }
  img.levels.push_back(std::move(level));
  return img;
}

// Pale light whose alpha (of 128) rises with the index: the pass adds a
// soft glint where the net is bright and leaves the bed elsewhere.
TexImage ScrollPalette() {
  std::vector<uint32_t> colours;
  for (uint32_t k = 0; k < 16; ++k) {
    const uint32_t a = k * 56 / 15;
    colours.push_back(a << 24 | 220u << 16 | 240u << 8 | 215u);
  }
  return MakePalette("lakebed_scroll_pal", colours);
}

// Grass: greens of two grains with darker tufts.
constexpr Speckle kGrass{17, 19, 23, 0.75f, 0.2f, 0.2f, 0.9f, 0.7f, 96.0f, 150.0f, 70.0f};
uint32_t GrassTexel(int x, int y) { return SpeckledTexel(kGrass, x, y); }

// Clover leaves and small flowers on a clear ground: the second layer is
// blended over the grass by its alpha, so only they show.
uint32_t FloraTexel(int x, int y) {
  const float g = Grain(x / 3, y / 3, 29);
  if (g > 0.97f) {  // a flower: pale yellow or white
    const bool white = Grain(x / 3, y / 3, 31) > 0.5f;
    return white ? 0x80E6F0F0u : 0x805AE1F0u;
  }
  if (g > 0.8f) return 0x6046823Cu;  // clover: a darker, bluer green
  return 0;
}

// A bank vertex: where the bed's would be, lit (the normal of the bed's
// slope), the grass once per 64 units and the clover four times as often.
MeshVertex BankVertex(float x, float z) {
  MeshVertex v = BedVertex(x, z);
  v.uv2[0] = x / (kTextureRepeat / 4.0f);
  v.uv2[1] = z / (kTextureRepeat / 4.0f);
  for (uint8_t& c : v.rgba) c = 128;
  return v;
}

}  // namespace

Bytes LakeBanksMesh() {
  MeshModel m;
  m.fileName = "lakebanks";
  m.format = lakemodel::kBanksFormat;
  m.textured = true;
  m.layers = 2;
  m.runs = LakeBanksRuns();
  return WriteMeshImage(m);
}

float Grain(int x, int y, uint32_t salt) {
  uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^ salt * 83492791u;
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  h ^= h >> 15;
  return static_cast<float>(h & 0xFFFF) / 65536.0f;
}

namespace {

float CellStep() { return lakemodel::kLakeSize / static_cast<float>(kCells); }

// A cell of the grid with a corner at the banks' level or higher: the ring
// of cells along the rim, from the bank's top down into the shallows.
bool BankCell(int col, int row) {
  const float step = CellStep();
  for (int k = 0; k < 4; ++k) {
    const float x = static_cast<float>(col + k % 2) * step, z = static_cast<float>(row + k / 2) * step;
    if (SampleLakeBedHeight(x, z) >= lakemodel::kBanksLevel) return true;
  }
  return false;
}

// The strips of the cells `take` accepts: each stretch of accepted cells
// along a row is one strip of vertices made by `vertex`, the smaller z
// first (counter-clockwise seen from above, so the ground faces up).
template <class Take, class Vertex>
std::vector<std::vector<MeshVertex>> CellRuns(Take take, Vertex vertex) {
  std::vector<std::vector<MeshVertex>> runs;
  const float step = CellStep();
  const auto column = [&](std::vector<MeshVertex>* strip, int col, int row) {
    for (int k = 0; k < 2; ++k) {
      strip->push_back(vertex(static_cast<float>(col) * step, static_cast<float>(row + k) * step));
    }
  };
  for (int row = 0; row < kCells; ++row) {
    int col = 0;
    while (col < kCells) {
      if (!take(col, row)) {
        ++col;
        continue;
      }
      std::vector<MeshVertex> strip;
      column(&strip, col, row);
      while (col < kCells && take(col, row)) column(&strip, ++col, row);
      runs.push_back(std::move(strip));
    }
  }
  return runs;
}

}  // namespace

std::vector<std::vector<MeshVertex>> LakeBedRuns(bool withBanks) {
  return CellRuns([&](int col, int row) { return withBanks || !BankCell(col, row); }, BedVertex);
}

std::vector<std::vector<MeshVertex>> LakeBanksRuns() { return CellRuns(BankCell, BankVertex); }

Bytes LakeBedMesh() {
  MeshModel m;
  m.fileName = "lakebed";
  m.format = lakemodel::kLakeBedFormat;
  m.textured = true;
  m.runs = LakeBedRuns(false);
  return WriteMeshImage(m);
}

Bytes Texture64(const std::string& name, uint32_t (*texel)(int x, int y), bool bits32) {
  TexImage img;
  img.fileName = name;
  img.psm = bits32 ? kPsmCt32 : kPsmCt16;
  TexLevel level;
  level.width = 64;
  level.height = 64;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const uint32_t c = texel(x, y);
      if (bits32) {
        for (int k = 0; k < 4; ++k) level.pixels.push_back(static_cast<uint8_t>(c >> (8 * k)));
        continue;
      }
      const uint32_t r = (c & 0xFF) >> 3, g = (c >> 8 & 0xFF) >> 3, b = (c >> 16 & 0xFF) >> 3;
      const uint32_t t = r | g << 5 | b << 10 | ((c >> 24) != 0 ? 0x8000u : 0u);
      level.pixels.push_back(static_cast<uint8_t>(t));
      level.pixels.push_back(static_cast<uint8_t>(t >> 8));
    }
  }
  img.levels.push_back(std::move(level));
  return WriteTexImage(img);
}

Bytes LakeBedTexture() { return Texture64("lakebed_tex", BedTexel); }

Bytes LakeModelChunk() {
  ChunkWriter w;
  w.Add(lakemodel::kLabels[lakemodel::kLabelBed].m_lpszLabelName, LakeBedMesh());
  w.Add(lakemodel::kLabels[lakemodel::kLabelWaterTexture].m_lpszLabelName, WriteTexImage(WaterSurfaceTexture()));
  w.Add(lakemodel::kLabels[lakemodel::kLabelBedTexture].m_lpszLabelName, LakeBedTexture());
  w.Add(lakemodel::kLabels[lakemodel::kLabelBanks].m_lpszLabelName, LakeBanksMesh());
  w.Add(lakemodel::kLabels[lakemodel::kLabelGrassTexture].m_lpszLabelName, Texture64("banks_grass", GrassTexel));
  w.Add(lakemodel::kLabels[lakemodel::kLabelFloraTexture].m_lpszLabelName, Texture64("banks_flora", FloraTexel, true));
  return w.Build();
}

Bytes LakeBedCommonBlock(int index) {
  if (index == static_cast<int>(LakeBottomFogMesh::kScrollTextureIndex)) return WriteTexImage(ScrollImage());
  if (index == static_cast<int>(LakeBottomFogMesh::kScrollPaletteIndex)) return WriteTexImage(ScrollPalette());
  return {};
}

}  // namespace tools
