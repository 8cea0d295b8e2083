/*
 * Builds the weather chunk in memory: procedural images, palettes and meshes, each named and
 * placed by its position in one table of maker functions. Pictures are written as brightness
 * functions over full-size pixel coordinates, and meshes as triangle lists made of quads. Makers
 * run only when a block is asked for, so the image shrink held in a file-level variable must be
 * set before the block is built and kept until it is done. The same route yields the whole file,
 * the deliberately broken variants and the seed files on disk, where the variants pick blocks by
 * index.
 */
#include "lib/weatherchunk.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "lib/chunkwriter.h"
#include "lib/meshwriter.h"
#include "lib/texwriter.h"
#include "platform/gs/vuprograms/meshdata.h"
#include "stage/union/process/weatherproc.h"

namespace tools {

namespace {

namespace md = platform::gs::meshdata;

// Images are written at 1/g_nShrink of their size in each direction (the
// fuzz seeds' small chunk), sampling the same picture; 1 for the disc.
int g_nShrink = 1;

// An 8-bit image whose pixel (x, y) is f(x, y), clamped to 0..255.
Bytes Image8(const std::string& name, int w, int h, const std::function<float(float, float)>& f) {
  // The picture function always gets full-size coordinates, so it need not know the shrink. With k
  // = 4 a 256 x 128 picture becomes 64 x 32 and its first pixel samples (2, 2), the middle of the
  // 4 x 4 patch it stands for. A side smaller than k still gets one pixel.
  const int k = g_nShrink;
  const int sw = std::max(1, w / k), sh = std::max(1, h / k);
  TexImage img;
  img.fileName = name;
  img.psm = kPsmT8;
  TexLevel level;
  level.width = static_cast<uint16_t>(sw);
  level.height = static_cast<uint16_t>(sh);
  for (int y = 0; y < sh; ++y) {
    for (int x = 0; x < sw; ++x) {
      const float v = f((static_cast<float>(x) + 0.5f) * static_cast<float>(k),
                        (static_cast<float>(y) + 0.5f) * static_cast<float>(k));
      // Clamping comes before the cast because converting an out-of-range float to uint8_t is
      // undefined, and the pictures do go past both ends: summed glows exceed 255 and the rain
      // streak's edges fall below 0.
      level.pixels.push_back(static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f)));
    }
  }
  img.levels.push_back(std::move(level));
  return WriteTexImage(img);
}

// Sets the shrink for one file's making.
class ShrinkImages {
 public:
  // The old value is saved before the body overwrites it, and anything below 1 becomes 1 so that
  // Image8 never divides by zero.
  explicit ShrinkImages(int k) : m_nKept(g_nShrink) { g_nShrink = k < 1 ? 1 : k; }
  // Putting back the saved value rather than 1 lets guards nest, as when BrokenWeatherChunks calls
  // WeatherChunkFile, and it also happens when a maker throws.
  ~ShrinkImages() { g_nShrink = m_nKept; }
  ShrinkImages(const ShrinkImages&) = delete;
  ShrinkImages& operator=(const ShrinkImages&) = delete;

 private:
  int m_nKept;
};

// A 256-colour palette: index i is colour (r, g, b) scaled by i / 255 when
// `ramp`, else the colour itself, with alpha i / 2 (0 to 127).
Bytes WeatherPalette(const std::string& name, uint8_t r, uint8_t g, uint8_t b, bool ramp) {
  std::vector<uint32_t> rgba;
  // Colour and alpha both follow the index when ramp is set: green 250 at index 128 gives 250 *
  // 128 / 255 = 125 with alpha 64. Without it the colour stays constant and only the alpha fades.
  for (uint32_t i = 0; i < 256; ++i) {
    const uint32_t k = ramp ? i : 255;
    const uint32_t rr = r * k / 255, gg = g * k / 255, bb = b * k / 255;
    rgba.push_back(rr | gg << 8 | bb << 16 | (i / 2) << 24);
  }
  return WriteTexImage(MakePalette(name, rgba));
}

// 1 at the centre of a w x h cell falling to 0 at radius `edge` (in pixels).
float Glow(float x, float y, float cx, float cy, float edge) {
  // The falloff is quadratic and already on the 0 to 255 pixel scale: 255 at the centre, 191.25 at
  // half of `edge`, 0 from `edge` outwards.
  const float r = std::hypot(x - cx, y - cy) / edge;
  return r >= 1.0f ? 0.0f : 255.0f * (1.0f - r * r);
}

// A soft circle line: 255 on the circle itself, falling linearly to 0 at `width` pixels inside or
// outside it. With radius 48 and width 10, a point 53 from the centre gives 127.5.
float WeatherRing(float x, float y, float cx, float cy, float radius, float width) {
  const float d = std::fabs(std::hypot(x - cx, y - cy) - radius) / width;
  return d >= 1.0f ? 0.0f : 255.0f * (1.0f - d);
}

MeshVertex WeatherVertex(float x, float y, float z, float s, float t, uint8_t alpha = 128) {
  MeshVertex v;
  v.pos[0] = x;
  v.pos[1] = y;
  v.pos[2] = z;
  v.uv[0] = s;
  v.uv[1] = t;
  v.rgba[0] = v.rgba[1] = v.rgba[2] = 128;
  v.rgba[3] = alpha;
  return v;
}

// Two triangles of the quad a, b, c, d (in order round it).
void Quad(std::vector<MeshVertex>& tris, const MeshVertex& a, const MeshVertex& b, const MeshVertex& c,
          const MeshVertex& d) {
  // Both triangles share the diagonal a to c, so the corners must follow the outline; a zigzag
  // order as in a strip would make them overlap.
  for (const MeshVertex* v : {&a, &b, &c, &a, &c, &d}) tris.push_back(*v);
}

// Wraps one triangle list as a blended mesh. The callers that vary alpha by vertex, haze and
// clouds, pass format 0xE; those leaving it at 128 pass 6.
Bytes WeatherMesh(const std::string& name, uint32_t format, std::vector<MeshVertex> tris) {
  MeshModel m;
  m.fileName = name;
  m.format = format;
  m.prim = md::kPrimTriangle;
  m.runs = {std::move(tris)};
  m.blend = true;
  return WriteMeshImage(m);
}

// The haze: a band round the camera, 300 away, from the water up to 40,
// opaque at the foot and gone at the top.
Bytes HazeMesh() {
  std::vector<MeshVertex> tris;
  constexpr int kSegments = 24;
  for (int i = 0; i < kSegments; ++i) {
    const float a0 = 6.2831853f * static_cast<float>(i) / kSegments;
    const float a1 = 6.2831853f * static_cast<float>(i + 1) / kSegments;
    // The texture goes round four times, a sixth of it per segment. A whole number of repeats
    // makes the last edge (s = 4) meet the first (s = 0) without a visible seam.
    const float s0 = 4.0f * static_cast<float>(i) / kSegments, s1 = 4.0f * static_cast<float>(i + 1) / kSegments;
    const float x0 = 300.0f * std::cos(a0), z0 = 300.0f * std::sin(a0);
    const float x1 = 300.0f * std::cos(a1), z1 = 300.0f * std::sin(a1);
    Quad(tris, WeatherVertex(x0, 0, z0, s0, 1, 128), WeatherVertex(x1, 0, z1, s1, 1, 128), WeatherVertex(x1, 40, z1, s1, 0, 0),
         WeatherVertex(x0, 40, z0, s0, 0, 0));
  }
  return WeatherMesh("mdl_moya.mdl", 0xE, tris);
}

// Cloud sheet k: a grid of 4 x 4 quads lying flat, faded out towards its
// rim, each sheet of its own size and offset.
Bytes CloudMesh(int k) {
  // For k = 0 to 3 the widths are 1600, 1900, 2200 and 2500, the depths alternate between 1000 and
  // 1200, and the x offsets are 0, 250, -500 and 750, so the sheets do not line up.
  const float w = 1600.0f + 300.0f * static_cast<float>(k), d = 1000.0f + 200.0f * static_cast<float>(k % 2);
  const float ox = (k % 2 == 0 ? -1.0f : 1.0f) * 250.0f * static_cast<float>(k);
  auto at = [&](int i, int j) {
    const float u = static_cast<float>(i) / 4.0f, v = static_cast<float>(j) / 4.0f;
    // r is 0 at the middle of the sheet and 1 at the midpoint of each side. One grid step from the
    // middle it is 0.5, giving alpha 96; the corners lie beyond 1, and the clamp keeps them at 0
    // instead of casting a negative value.
    const float r = std::hypot(2.0f * u - 1.0f, 2.0f * v - 1.0f);
    const auto alpha = static_cast<uint8_t>(128.0f * std::clamp(1.0f - r * r, 0.0f, 1.0f));
    return WeatherVertex(ox + (u - 0.5f) * w, 0.0f, (v - 0.5f) * d, 2.0f * u, 2.0f * v, alpha);
  };
  std::vector<MeshVertex> tris;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) Quad(tris, at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
  return WeatherMesh("mdl_cloud" + std::to_string(k + 1) + ".mdl", 0xE, tris);
}

// A unit quad standing on its foot at the origin, facing +z.
Bytes StreakMesh() {
  // t runs from 1 at the foot to 0 at the top, so the rain image, which brightens down its rows,
  // is strongest at the foot.
  std::vector<MeshVertex> tris;
  Quad(tris, WeatherVertex(-0.5f, 0, 0, 0, 1), WeatherVertex(0.5f, 0, 0, 1, 1), WeatherVertex(0.5f, 1, 0, 1, 0), WeatherVertex(-0.5f, 1, 0, 0, 0));
  return WeatherMesh("mdl_rain.mdl", 6, tris);
}

// A unit quad lying on the water, `lift` above it.
Bytes GrainMesh(const std::string& name, float lift) {
  std::vector<MeshVertex> tris;
  Quad(tris, WeatherVertex(-0.5f, lift, 0.5f, 0, 1), WeatherVertex(0.5f, lift, 0.5f, 1, 1), WeatherVertex(0.5f, lift, -0.5f, 1, 0),
       WeatherVertex(-0.5f, lift, -0.5f, 0, 0));
  return WeatherMesh(name, 6, tris);
}

// A star: a 24-unit quad facing +z (its frame scales it by 0.04).
Bytes StarMesh() {
  std::vector<MeshVertex> tris;
  Quad(tris, WeatherVertex(-12, -12, 0, 0, 1), WeatherVertex(12, -12, 0, 1, 1), WeatherVertex(12, 12, 0, 1, 0), WeatherVertex(-12, 12, 0, 0, 0));
  return WeatherMesh("mdl_star.mdl", 6, tris);
}

// An atlas with one 128 x 128 cell on the left and four 64 x 64 cells on the right; cell 3 is at
// the bottom right and cell 4 at the bottom left. Every shape's outer radius stays inside its cell
// (48 + 10 is under 64, 24 + 5 under 32), so nothing bleeds into a neighbour.
Bytes FlareImage() {
  return Image8("tex_flare.tex", 256, 128, [](float x, float y) {
    if (x < 128.0f) return WeatherRing(x, y, 64, 64, 48, 10) + 0.3f * Glow(x, y, 64, 64, 40);  // cell 0
    const float cx = x < 192.0f ? 160.0f : 224.0f, cy = y < 64.0f ? 32.0f : 96.0f;
    if (y < 64.0f && x < 192.0f) return Glow(x, y, cx, cy, 30);                          // cell 1: a glow
    if (y < 64.0f) return WeatherRing(x, y, cx, cy, 24, 5);                               // cell 2: a ring
    if (x >= 192.0f) {                                                                    // cell 3: a hexagon
      const float ax = std::fabs(x - cx), ay = std::fabs(y - cy);
      // The larger of the two distances bounds a hexagon with flat top and bottom 26 from the
      // centre; its side corners reach 26 / 0.866, about 30, still within the cell.
      return std::max(ax * 0.866f + ay * 0.5f, ay) < 26.0f ? 160.0f : 0.0f;
    }
    return 0.6f * Glow(x, y, cx, cy, 30) + 0.4f * WeatherRing(x, y, cx, cy, 20, 8);       // cell 4
  });
}

// Four overlapping glows make one lumpy puff. Where several overlap the sum passes 255 even after
// the 0.7, and Image8 flattens it into a solid core.
Bytes CloudImage() {
  return Image8("tex_cloud.tex", 64, 64, [](float x, float y) {
    const float v = Glow(x, y, 20, 26, 22) + Glow(x, y, 40, 34, 24) + Glow(x, y, 30, 40, 18) + Glow(x, y, 50, 20, 14);
    return 0.7f * v;
  });
}

using Maker = std::function<Bytes()>;

// A block's position here is its index, and BrokenWeatherChunks names 7, 10 and 12 by number, so
// reordering means changing those too. The table keeps makers, not finished bytes: cached bytes
// would freeze whichever shrink was in force first.
const std::vector<std::pair<std::string, Maker>>& Blocks() {
  static const std::vector<std::pair<std::string, Maker>> blocks = {
      {"MOYAMESH", HazeMesh},
      {"CLOUDM1", [] { return CloudMesh(0); }},
      {"CLOUDM2", [] { return CloudMesh(1); }},
      {"CLOUDM3", [] { return CloudMesh(2); }},
      {"CLOUDM4", [] { return CloudMesh(3); }},
      {"MOYATEX", [] { return Image8("tex_moya.tex", 32, 32, [](float, float y) { return 255.0f - 6.0f * y; }); }},
      {"MOYAPAL", [] { return WeatherPalette("pal_moya.pal", 255, 255, 255, false); }},
      {"SUNTEX", [] { return Image8("tex_sun.tex", 64, 64, [](float x, float y) { return Glow(x, y, 32, 32, 16) * 2.0f + Glow(x, y, 32, 32, 32); }); }},
      {"FLARETEX", FlareImage},
      {"SUNPAL", [] { return WeatherPalette("pal_sun.pal", 255, 250, 235, true); }},
      {"CLOUDTEX", CloudImage},
      {"CLOUDPAL", [] { return WeatherPalette("pal_cloud.pal", 255, 255, 255, false); }},
      {"RAINMESH", StreakMesh},
      {"GRAINM0", [] { return GrainMesh("mdl_grain0.mdl", 0.05f); }},
      {"GRAINM1", [] { return GrainMesh("mdl_grain1.mdl", 0.1f); }},
      {"RAINTEX", [] { return Image8("tex_rain.tex", 8, 32, [](float x, float y) { return (255.0f - 90.0f * std::fabs(x - 4.0f)) * y / 32.0f; }); }},
      {"RAINPAL", [] { return WeatherPalette("pal_rain.pal", 220, 225, 255, true); }},
      {"GRAINTEX", [] { return Image8("tex_grain.tex", 16, 16, [](float x, float y) { return WeatherRing(x, y, 8, 8, 5, 2.5f); }); }},
      {"GRAINPAL", [] { return WeatherPalette("pal_grain.pal", 230, 235, 255, true); }},
      {"STARMESH", StarMesh},
      {"MOONTEX", [] {
         return Image8("tex_moon.tex", 64, 64, [](float x, float y) {
           // A flat disc with two soft darker spots, both wholly inside it. The first spot's
           // centre comes to 230 - 63.75 = 166.25.
           const float disc = std::hypot(x - 32.0f, y - 32.0f) < 28.0f ? 230.0f : 0.0f;
           return disc - 0.25f * Glow(x, y, 24, 22, 8) - 0.2f * Glow(x, y, 40, 38, 10);
         });
       }},
      {"MOONPAL", [] { return WeatherPalette("pal_moon.pal", 255, 250, 220, true); }},
      {"STARTEX", [] { return Image8("tex_star.tex", 16, 16, [](float x, float y) { return Glow(x, y, 8, 8, 8); }); }},
      {"STARPAL", [] { return WeatherPalette("pal_star.pal", 255, 255, 240, true); }},
  };
  return blocks;
}

// Calls `add` once per index in ascending order; `add` decides what is written, so it may skip a
// block or put in another one's bytes.
Bytes Build(const std::function<void(ChunkWriter&, int)>& add) {
  ChunkWriter w;
  for (int i = 0; i < kWeatherChunkBlocks; ++i) add(w, i);
  return w.Build();
}

bool WriteFile(const std::filesystem::path& path, const Bytes& data) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(f);
}

}  // namespace

const std::vector<std::string>& WeatherChunkBlockNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const auto& b : Blocks()) n.push_back(b.first);
    return n;
  }();
  return names;
}

Bytes WeatherChunkBlock(int index) {
  // The check guards the unchecked table lookup below. Each call makes the block afresh, at full
  // size unless a ShrinkImages is alive.
  if (index < 0 || index >= kWeatherChunkBlocks) throw std::invalid_argument("weather chunk: no such block");
  return Blocks()[static_cast<std::size_t>(index)].second();
}

Bytes WeatherChunkFile(int nImageShrink) {
  // The guard needs a name: an unnamed temporary would restore the shrink before Build ran.
  const ShrinkImages shrink(nImageShrink);
  return Build([](ChunkWriter& w, int i) { w.Add(WeatherChunkBlockNames()[static_cast<std::size_t>(i)], WeatherChunkBlock(i)); });
}

std::vector<BrokenWeatherChunk> BrokenWeatherChunks(int nImageShrink) {
  const ShrinkImages shrink(nImageShrink);
  const auto& names = WeatherChunkBlockNames();
  std::vector<BrokenWeatherChunk> out;
  out.push_back({"no_cloud_image", Build([&](ChunkWriter& w, int i) {
                   if (i != 10) w.Add(names[static_cast<std::size_t>(i)], WeatherChunkBlock(i));
                 })});
  out.push_back({"mesh_as_sun_image", Build([&](ChunkWriter& w, int i) {
                   // The entry keeps the sun image's name but carries the rain mesh, so name and
                   // content disagree on the kind of block.
                   w.Add(names[static_cast<std::size_t>(i)], WeatherChunkBlock(i == 7 ? 12 : i));
                 })});
  out.push_back({"cut_rain_mesh", Build([&](ChunkWriter& w, int i) {
                   Bytes b = WeatherChunkBlock(i);
                   if (i == 12) b = BreakMeshImage(b, MeshFault::kTruncated);
                   w.Add(names[static_cast<std::size_t>(i)], b);
                 })});
  Bytes cut = WeatherChunkFile(nImageShrink);
  // Cuts the finished file, not a block, so whatever the writer put at the front still describes
  // data that is gone.
  cut.resize(cut.size() / 2);
  out.push_back({"file_cut_in_half", cut});
  return out;
}

bool WriteWeatherChunkSeeds(const std::string& dir) {
  namespace fs = std::filesystem;
  bool ok = true;
  for (const char* target : {"chunk", "weatherchunk"}) {
    std::error_code ec;
    const fs::path to = fs::path(dir) / target;
    fs::create_directories(to, ec);
    if (ec) return false;
    // After one failed write `ok` stops all later writes, but files already written stay. Both
    // directories get the same five files.
    ok = ok && WriteFile(to / "weather", WeatherChunkFile(kSeedImageShrink));
    for (const BrokenWeatherChunk& b : BrokenWeatherChunks(kSeedImageShrink)) ok = ok && WriteFile(to / ("weather_" + b.name), b.file);
  }
  return ok;
}

WeatherChunkInMemory::WeatherChunkInMemory(uint8_t* image, uint32_t size)
    : ChunkLoadInMemory(image, size, kWeatherChunkLabel, kNumWeatherChunkLabels) {}

}  // namespace tools
