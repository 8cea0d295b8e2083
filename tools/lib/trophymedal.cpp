/*
 * Builds meshes, textures and camera paths in code and packs them into chunk files. A cup starts
 * as three profiles from CupShapeOf; Lathe turns each into triangle strips, Mesh writes them as a
 * mesh image, and TrophyChunk stores the result under names taken from TrophyChunkLabels by
 * position, so label order and build order have to change together. MedalChunk works alone: it
 * paints one picture, lays it on a flat disc with a rim, and adds three camera paths that join end
 * to end. AddInterface2DFiles appends both chunks, with those of other builders, to the archive's
 * file list.
 */
#include "lib/trophymedal.h"

#include <cmath>
#include <numbers>

#include "lib/camerascenes.h"
#include "lib/chunkwriter.h"
#include "lib/meshwriter.h"
#include "lib/ui2dpictures.h"

namespace tools {

namespace {

namespace md = platform::gs::meshdata;

// One point of a profile: distance from the y axis and height. Profiles run from bottom to top,
// since Lathe takes the outward side from that direction.
struct Ring {
  float r, y;
};

// A surface of revolution about y: one strip per profile segment, normals
// from the profile's slope, u round the axis and v along the profile.
std::vector<std::vector<MeshVertex>> Lathe(const std::vector<Ring>& profile, int segments) {
  std::vector<std::vector<MeshVertex>> runs;
  // A profile of n rings gives n - 1 strips. Writing the test as i + 1 < size() also covers an
  // empty profile, where size() - 1 would wrap.
  for (std::size_t i = 0; i + 1 < profile.size(); ++i) {
    const Ring a = profile[i];
    const Ring b = profile[i + 1];
    const float dr = b.r - a.r;
    const float dy = b.y - a.y;
    const float len = std::sqrt(dr * dr + dy * dy);
    // The normal is the segment (dr, dy) turned a quarter: (dy, -dr) / len. A wall going straight
    // up gives (1, 0), away from the axis; listed from top to bottom it would point inward. Two
    // equal rings have no slope and take (1, 0) instead of a division by zero.
    const float nr = len > 0 ? dy / len : 1.0f;
    const float ny = len > 0 ? -dr / len : 0.0f;
    std::vector<MeshVertex> strip;
    // The loop includes s = segments: the last pair of vertices lies on the first but carries u =
    // 1, so the texture closes round the axis. 16 segments give 17 pairs.
    for (int s = 0; s <= segments; ++s) {
      const float t = 2.0f * std::numbers::pi_v<float> * static_cast<float>(s) / static_cast<float>(segments);
      for (const Ring& p : {a, b}) {
        MeshVertex v;
        v.pos[0] = p.r * std::cos(t);
        v.pos[1] = p.y;
        v.pos[2] = p.r * std::sin(t);
        v.normal[0] = nr * std::cos(t);
        v.normal[1] = ny;
        v.normal[2] = nr * std::sin(t);
        v.uv[0] = static_cast<float>(s) / static_cast<float>(segments);
        v.uv[1] = &p == &a ? static_cast<float>(i) / static_cast<float>(profile.size())
                           : static_cast<float>(i + 1) / static_cast<float>(profile.size());
        strip.push_back(v);
      }
    }
    runs.push_back(std::move(strip));
  }
  return runs;
}

Bytes Mesh(const std::string& name, uint32_t format, std::vector<std::vector<MeshVertex>> runs) {
  MeshModel m;
  m.fileName = name;
  m.format = format;
  m.prim = md::kPrimTriStrip;
  m.runs = std::move(runs);
  if (format == 0x2020000) m.cascadePasses = 3;
  return WriteMeshImage(m);
}

// A metal texture: bright bands on a grey ramp, tinted by the materials.
Canvas Metal(int bands) {
  Canvas c(64, 64);
  StandardPalette(c);
  for (int y = 0; y < 64; ++y) {
    // Even bands start at 170 and odd ones at 190, and x adds 0 to 16, so the indices stay inside
    // StandardPalette's grey ramp, 160 to 207.
    const int band = (y * bands / 64) % 2;
    const auto from = static_cast<uint8_t>(band ? 190 : 170);
    for (int x = 0; x < 64; ++x) c.Put(x, y, static_cast<uint8_t>(from + (x * 17 / 64)));
  }
  return c;
}

// The environment map: a soft highlight on a dim sky.
Canvas Environment() {
  Canvas c(64, 64);
  StandardPalette(c);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const float dx = static_cast<float>(x - 22), dy = static_cast<float>(y - 20);
      const float d = std::sqrt(dx * dx + dy * dy) / 40.0f;
      // The index falls from 207 at (22, 20) to 160 at 40 pixels and beyond; without the min() a
      // larger d would take it below the grey ramp.
      c.Put(x, y, static_cast<uint8_t>(160 + 47 * (1.0f - std::min(1.0f, d))));
    }
  }
  return c;
}

struct CupShape {
  std::vector<Ring> bowl, stem, base;
};

CupShape CupShapeOf(int type) {
  // type / 2 picks the size and the odd bit the height: type 5 gives s = 1.3 and a tall bowl with
  // its rim at 3.15 × 1.3, about 4.1.
  const float s = 1.0f + 0.15f * static_cast<float>(type / 2);  // novice, semi-pro, pro
  const bool tall = type % 2 == 1;
  CupShape c;
  c.bowl = {{0.2f * s, 1.0f * s}, {0.9f * s, 1.3f * s}, {1.25f * s, 2.0f * s},
            {1.35f * s, (tall ? 3.0f : 2.6f) * s}, {1.45f * s, (tall ? 3.15f : 2.75f) * s}};
  // The stem starts at 0.35 s, just under the base's top at 0.37 s, and ends at 1.0 s where the
  // bowl begins, so the three separate meshes leave no gap in height.
  c.stem = {{0.3f * s, 0.35f * s}, {0.18f * s, 0.6f * s}, {0.25f * s, 1.0f * s}};
  c.base = {{1.0f * s, 0.0f}, {1.0f * s, 0.2f * s}, {0.6f * s, 0.35f * s}, {0.3f * s, 0.37f * s}};
  return c;
}

}  // namespace

const std::vector<std::string>& TrophyChunkLabels() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<std::string> labels = {
      "NOVTEX08", "NOVPAL08", "NOVMDL00", "NOVMDL01", "NOVMDL02", "NOVTEX04", "NOVPAL04",
      "NOVMDL10", "NOVMDL11", "NOVMDL12", "SEMTEX08", "SEMPAL08", "SEMMDL00", "SEMMDL01",
      "SEMMDL02", "SEMTEX04", "SEMPAL04", "SEMMDL10", "SEMMDL11", "SEMMDL12", "PROTEX08",
      "PROPAL08", "PROMDL00", "PROMDL01", "PROMDL02", "PROTEX04", "PROPAL04", "PROMDL10",
      "PROMDL11", "PROMDL12", "ENVTEX",   "ENVPAL"};
  return labels;
}

Bytes TrophyChunk() {
  ChunkWriter w;
  const std::vector<std::string>& names = TrophyChunkLabels();
  // Label groups of five: texture, palette, three parts; cup types by
  // group: NOVICE1, NOVICE0, SEMIPRO1, SEMIPRO0, PRO1, PRO0.
  const int typeOfGroup[6] = {1, 0, 3, 2, 5, 4};
  for (int g = 0; g < 6; ++g) {
    const int type = typeOfGroup[g];
    const Canvas metal = Metal(4 + type);
    const CupShape shape = CupShapeOf(type);
    // Group g owns the labels g * 5 to g * 5 + 4: group 2 starts at index 10, "SEMTEX08", and
    // holds cup type 3.
    w.Add(names[g * 5 + 0], WriteTexImage(metal.Image(names[g * 5 + 0])));
    w.Add(names[g * 5 + 1], WriteTexImage(metal.Palette(names[g * 5 + 1])));
    w.Add(names[g * 5 + 2], Mesh(names[g * 5 + 2], 0x2020000, Lathe(shape.bowl, 16)));
    w.Add(names[g * 5 + 3], Mesh(names[g * 5 + 3], 0, Lathe(shape.stem, 12)));
    w.Add(names[g * 5 + 4], Mesh(names[g * 5 + 4], 0x2020000, Lathe(shape.base, 16)));
  }
  const Canvas env = Environment();
  // These two names repeat the last entries of TrophyChunkLabels, indices 30 and 31, and have to
  // match them.
  w.Add("ENVTEX", WriteTexImage(env.Image("envtex")));
  w.Add("ENVPAL", WriteTexImage(env.Palette("envpal")));
  return w.Build();
}

Bytes MedalChunk() {
  // A gold disc with a star, on a ribbon-coloured rim.
  Canvas c(64, 64);
  StandardPalette(c);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const float dx = static_cast<float>(x) - 31.5f, dy = static_cast<float>(y) - 31.5f;
      const float d = std::sqrt(dx * dx + dy * dy);
      // Inside radius 29 the index falls from 109 at the centre to 81, within the ramp 64 to 111;
      // the border takes 40 from another ramp.
      c.Put(x, y, d > 29 ? 40 : static_cast<uint8_t>(70 + static_cast<int>(40 - d)));
    }
  }
  for (int i = 0; i < 5; ++i) {
    // The first arm points to -90 degrees, which is up because image rows run downward; the others
    // follow 72 degrees apart.
    const float a = -std::numbers::pi_v<float> / 2 + 2 * std::numbers::pi_v<float> * static_cast<float>(i) / 5;
    for (int r = 0; r < 20; ++r) {
      const int x = 32 + static_cast<int>(std::cos(a) * static_cast<float>(r));
      const int y = 32 + static_cast<int>(std::sin(a) * static_cast<float>(r));
      // r / 8 goes 0, 1, 2 along the arm, so the dab shrinks from 5 pixels to 3 to 1 and the arm
      // ends in a point.
      c.Fill(x - 2 + r / 8, y - 2 + r / 8, x + 3 - r / 8, y + 3 - r / 8, 110);
    }
  }
  // The medal: a flat disc facing +z, a ring of strips from the centre.
  std::vector<std::vector<MeshVertex>> runs;
  std::vector<MeshVertex> strip;
  const int n = 24;
  for (int s = 0; s <= n; ++s) {
    const float t = 2.0f * std::numbers::pi_v<float> * static_cast<float>(s) / n;
    // The centre is repeated at each step so that a strip can serve as a fan: half its triangles
    // have no area, the other 24 cover the disc.
    for (float r : {0.0f, 10.0f}) {
      MeshVertex v;
      v.pos[0] = r * std::cos(t);
      v.pos[1] = r * std::sin(t);
      v.pos[2] = 0;
      v.normal[2] = 1;
      v.uv[0] = 0.5f + 0.5f * v.pos[0] / 10.0f;
      // v is turned over since image rows run downward: the vertex at (0, 10) gets v = 0, the top
      // row, and the star stands upright.
      v.uv[1] = 0.5f - 0.5f * v.pos[1] / 10.0f;
      strip.push_back(v);
    }
  }
  runs.push_back(strip);
  // Its rim, so the medal has a thickness (and a box with depth).
  std::vector<MeshVertex> rim;
  for (int s = 0; s <= n; ++s) {
    const float t = 2.0f * std::numbers::pi_v<float> * static_cast<float>(s) / n;
    for (float z : {0.0f, -1.0f}) {
      MeshVertex v;
      v.pos[0] = 10.0f * std::cos(t);
      v.pos[1] = 10.0f * std::sin(t);
      v.pos[2] = z;
      v.normal[0] = std::cos(t);
      v.normal[1] = std::sin(t);
      v.normal[2] = 0;
      // 0.02 of 64 pixels is column 1, about 30 from the picture's centre, so the whole rim takes
      // the border colour.
      v.uv[0] = 0.02f;
      v.uv[1] = 0.5f;
      rim.push_back(v);
    }
  }
  runs.push_back(rim);
  // The paths: in from afar, an idle sway, and out past the medal.
  auto key = [](float x, float y, float z, float roll) {
    return CameraSceneKey{{x, y, z}, {0, 0, 0}, 40.0f, roll};
  };
  // This path ends at (0, 0, 24) with roll 0, where idle starts and ends and out starts, so the
  // three follow one another without a jump.
  const std::vector<CameraSceneKey> in = {key(0, 0, 120, 30), key(0, 0, 60, 10), key(0, 0, 24, 0)};
  const std::vector<CameraSceneKey> idle = {key(0, 0, 24, 0), key(3, 1, 24, 2), key(0, 0, 24, 0),
                                           key(-3, -1, 24, -2), key(0, 0, 24, 0)};
  const std::vector<CameraSceneKey> out = {key(0, 0, 24, 0), key(0, 10, 40, -10), key(0, 40, 120, -30)};
  return ChunkWriter()
      .Add("TEX", WriteTexImage(c.Image("medaltex")))
      .Add("PAL", WriteTexImage(c.Palette("medalpal")))
      .Add("STRIP", Mesh("medal", 0, std::move(runs)))
      .Add("CAMPATH1", WriteCameraScene(in, true))
      .Add("CAMPATH2", WriteCameraScene(idle, true))
      .Add("CAMPATH3", WriteCameraScene(out, true))
      .Build();
}

}  // namespace tools

#include "lib/binderwriter.h"

namespace tools {

void AddInterface2DFiles(std::vector<BinderFile>& files) {
  const Canvas alphabet = AlphabetAtlas();
  // Both lines come out at scale 3: the longer has 25 characters, 150 pixels at scale 1, and 504 /
  // 150 is 3.
  const Canvas message = MessageTexture({"THE LAKE IS CALM TODAY  *", "CAST NEAR THE WEEDS  *"}, 512, 32);
  files.push_back({"NAMEENTJ.CHK", NameEntryChunk()});
  files.push_back({"UNIGAMEJ.CHK", InGame2DChunk()});
  files.push_back({"TRPCUP.CHK", TrophyChunk()});
  files.push_back({"MEDAL.CHK", MedalChunk()});
  files.push_back({"ALPHABET.CHK", ChunkWriter()
                                       .Add("ABCTEX", WriteTexImage(alphabet.Image("abctex")))
                                       .Add("ABCPAL", WriteTexImage(alphabet.Palette("abcpal")))
                                       .Build()});
  files.push_back({"MSGSCRL.CHK", ChunkWriter()
                                      .Add("MSGTEX", WriteTexImage(message.Image("msgtex")))
                                      .Add("MSGPAL", WriteTexImage(message.Palette("msgpal")))
                                      .Build()});
}

}  // namespace tools
