/*
 * Assembles a complete sample disc in memory, from the smallest blocks up. Labelled blocks go into
 * chunk files, chunk files and overlays are gathered into one list for the archive, and the built
 * archive becomes a single entry in the list of disc files. The generators read no input files and
 * share only constant tables, so each call builds its result anew. The seed writer reuses the same
 * generators, cutting some results down to the part a parser reads, and is the one step here that
 * writes to the file system.
 */
#include "lib/sampledisc.h"

#include "lib/anglerchunks.h"
#include "lib/camerascenes.h"
#include "lib/fishchunks.h"
#include "lib/lurechunks.h"
#include "lib/gfxsamples.h"
#include "lib/icons.h"
#include "lib/lakemodel.h"
#include "lib/lakescenery.h"
#include "lib/motionsamples.h"
#include "lib/mpegencoder.h"
#include "lib/sounddata.h"
#include "lib/topographywriter.h"
#include "lib/trophymedal.h"
#include "lib/ui2dpictures.h"
#include "lib/watersamples.h"
#include "lib/weatherchunk.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "lib/chunkwriter.h"
#include "lib/placeholders.h"

namespace tools {

// The extern declarations in the header give this table and kSharedChunks external linkage;
// without them, namespace-scope const arrays would be private to this source.
const char* const kSystemModules[7] = {"LIBSD.IRX",  "SDRDRV.IRX", "SIO2MAN.IRX", "MTAPMAN.IRX",
                                       "PADMAN.IRX", "MCMAN.IRX",  "MCSERV.IRX"};

const SharedChunkInfo kSharedChunks[3] = {
    {"UNICOMMON.CHK", "UC", 101},
    {"UNISIGN.CHK", "US", 8},
    {"UNILANG.CHK", "UL", 8},
};

// The kind indexes kSharedChunks unchecked, so it must be 0, 1 or 2. The index is padded to three
// digits: kind 0 with index 7 gives "UC007".
std::string SharedLabel(int kind, int index) {
  char name[16];
  std::snprintf(name, sizeof name, "%s%03d", kSharedChunks[kind].labelPrefix, index);
  return name;
}

namespace {

// Placeholder block contents: a 16-byte record naming the block, so a test
// can tell that a label led to the right block.
Bytes PlaceholderBlock(const std::string& label, std::size_t size) {
  // Smaller sizes are raised to 16 so that the whole record fits; bytes past the record stay zero.
  Bytes b(size < 16 ? 16 : size, 0);
  PutText(b, 0, "PLHD", 4);
  PutText(b, 4, label, 8);
  // Stores the final size, after the raise to 16, not the size asked for.
  PutU32(b, 12, static_cast<uint32_t>(b.size()));
  return b;
}

}  // namespace

// For the common kind each index tries the loading sprites, then the water, then the lake bed, and
// the first that supplies a block wins. An empty result means "not mine" and falls through to the
// placeholder, so every index gets exactly one block.
Bytes SharedChunkFile(int kind) {
  ChunkWriter w(16);
  // The loading screen's sprites stand at common entries 97 to 100.
  const LoadingSprites sprites = LoadingScreenSprites();
  // The order fixes which entry holds what: 97 the texture, 98 the palette, 99 txc and 100 pos.
  // The pointers refer into the local sprites, which outlive the loop.
  const Bytes* const loading[4] = {&sprites.tex, &sprites.pal, &sprites.txc, &sprites.pos};
  for (int i = 0; i < kSharedChunks[kind].numLabels; ++i) {
    std::string label = SharedLabel(kind, i);
    if (kind == 0 && i >= 97 && i <= 100) {
      w.Add(label, *loading[i - 97]);
      continue;
    }
    // The water effects' images, palettes and meshes (lib/watersamples.h).
    if (Bytes water = kind == 0 ? WaterCommonBlock(i) : Bytes{}; !water.empty()) {
      w.Add(label, water);
      continue;
    }
    // The lake bed's scrolling image and palette (lib/lakemodel.h).
    if (Bytes bed = kind == 0 ? LakeBedCommonBlock(i) : Bytes{}; !bed.empty()) {
      w.Add(label, bed);
      continue;
    }
    // Sizes cycle through 16, 32, 48 and 64 bytes, so neighbouring blocks differ in length: index
    // 6 gives 6 % 4 = 2, hence 48 bytes.
    w.Add(label, PlaceholderBlock(label, 16 + static_cast<std::size_t>(i % 4) * 16));
  }
  return w.Build();
}

Bytes LoadingScreenChunk(int n) {
  // The picture and its palette (lib/ui2dpictures.h).
  const Canvas picture = LoadingPicture(n);
  char name[16];
  std::snprintf(name, sizeof name, "nld%03d", n);
  ChunkWriter w(16);
  w.Add("NLDTEX", WriteTexImage(picture.Image(name)));
  // Picture and palette come from the same canvas; for n = 1 they are named "nld001" and
  // "nld001pal".
  w.Add("NLDPAL", WriteTexImage(picture.Palette(std::string(name) + "pal")));
  return w.Build();
}

std::vector<BinderFile> SampleArchiveFiles() {
  std::vector<BinderFile> files;
  // Overlay numbers start at 1 while the table starts at 0, hence n - 1 for the name but n for the
  // contents.
  for (int n = 1; n <= 17; ++n) files.push_back({kOverlays[n - 1].fileName, OverlayPlaceholder(n)});
  for (int k = 0; k < 3; ++k) files.push_back({kSharedChunks[k].fileName, SharedChunkFile(k)});
  for (int n = 1; n <= 5; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "NLD%03dJ.CHK", n);
    files.push_back({name, LoadingScreenChunk(n)});
  }
  for (const IconFile& icon : MakeIconFiles()) files.push_back({icon.name, icon.bytes});
  AddGfxSampleFiles(files);
  files.push_back({kMotionSampleChunkName, MotionSampleChunkFile()});
  AddLakeTopographyFiles(files);
  AddAnglerChunkFiles(files);
  AddLureChunkFiles(files);
  // The 2D interface's chunks (docs/disc.md).
  AddInterface2DFiles(files);
  AddFishChunkFiles(files);
  // The fishing scene's weather models and drawn lake (docs/fishing.md).
  files.push_back({kWeatherChunkName, WeatherChunkFile()});
  AddLakeModelFiles(files);
  // The shore's scenery (docs/meshdata.md), last: nothing before it moves.
  AddLakeSceneryFiles(files);
  // The scenes' camera paths (docs/cameras.md).
  files.push_back({camerascene::kChunkFile, CameraSceneChunkFile()});
  return files;
}

std::vector<DiscFile> SampleDiscFiles() {
  std::vector<DiscFile> files;
  files.push_back({"\\PIKRA\\IOPRP255.IMG", ModulePlaceholder("IOPRP255.IMG", kModuleKindProcessorImage)});
  for (const char* m : kSystemModules) {
    files.push_back({std::string("\\PIKRA\\MODULES\\") + m, ModulePlaceholder(m, kModuleKindModule)});
  }
  files.push_back({"\\PIKRA\\SOUND\\MAIN.IRX", ModulePlaceholder("MAIN.IRX", kModuleKindModule)});
  files.push_back({kSampleSoundDataPath, SampleSoundData()});
  files.push_back({"\\PIKRA\\DAVI.FBD", WriteBinder(SampleArchiveFiles())});
  AddSampleMovies(&files);
  return files;
}

std::vector<DiscFile> SampleDiscFilesWithArchive(const std::vector<BinderFile>& archived) {
  std::vector<DiscFile> files = SampleDiscFiles();
  for (DiscFile& f : files) {
    // The path must match the one in SampleDiscFiles character for character; otherwise the
    // default archive would silently stay in place.
    if (f.path == "\\PIKRA\\DAVI.FBD") f.data = WriteBinder(archived);
  }
  return files;
}

bool WriteSeedCorpora(const std::string& dir, std::string* error) {
  namespace fs = std::filesystem;
  // Writes one seed, creating its target's directory first. Each caller returns at the first
  // failure, so seeds written earlier remain on disk.
  auto put = [&](const std::string& target, const std::string& name, const Bytes& data) {
    std::error_code ec;
    fs::create_directories(fs::path(dir) / target, ec);
    std::ofstream f(fs::path(dir) / target / name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // The directory's error code is not examined; a directory that could not be created shows up
    // here, as a stream that failed to open.
    if (!f) {
      if (error) *error = "cannot write " + (fs::path(dir) / target / name).string();
      return false;
    }
    return true;
  };
  // The archive directory parser sees the archive's header sectors.
  Bytes archive = WriteBinder(SampleArchiveFiles());
  // The archive's own header gives its length in 2048-byte sectors at offset 8, so a count of 3
  // keeps the first 6144 bytes.
  uint32_t headerSectors = GetU32(archive, 8);
  Bytes header(archive.begin(), archive.begin() + static_cast<std::ptrdiff_t>(headerSectors) * 2048);
  if (!put("binder", "davi_fbd_header", header)) return false;
  std::vector<BinderFile> small = {{"A.CHK", BytesOf("abc")}, {"B.OVL", Bytes(3000, 7)}};
  Bytes two = WriteBinder(small);
  // Keeps one sector only, leaving a small directory whose second file, at 3000 bytes, is longer
  // than the whole seed.
  two.resize(2048);
  if (!put("binder", "two_files", two)) return false;
  for (int k = 0; k < 3; ++k) {
    if (!put("chunk", kSharedChunks[k].fileName, SharedChunkFile(k))) return false;
  }
  if (!put("chunk", "NLD001J.CHK", LoadingScreenChunk(1))) return false;
  if (!put("chunk", "one_block", ChunkWriter().Add("NOVTEX08", Bytes(40, 1)).Build())) return false;
  // The overlay checks see whole overlay files of both regions.
  if (!put("overlay", "UNICL.OVL", OverlayPlaceholder(13))) return false;
  if (!put("overlay", "UNION2D.OVL", OverlayPlaceholder(17))) return false;
  // The water's operation sequences.
  for (const auto& [name, bytes] : WaterFuzzSeeds()) {
    if (!put("water", name, bytes)) return false;
  }
  return true;
}

}  // namespace tools
