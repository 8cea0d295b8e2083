#pragma once
// The weather chunk ("WEATHER.CHK"): the models and images of the lake's
// sky, clouds, haze, sun, lens flare, rain, stars and moon, as blocks whose
// order is the label index every weather process reads (the engine's label
// list is `kWeatherChunkLabels` in src/stage/union/process/weatherproc.h;
// the block names here are the same, in the same order). Also the broken
// variants the tests and the fuzz seeds use.
//
// | index | block | what |
// |---|---|---|
// | 0 | MOYAMESH | haze band around the weather camera, format 0xE |
// | 1-4 | CLOUDM1-4 | four cloud sheets, format 0xE |
// | 5, 6 | MOYATEX, MOYAPAL | haze image (8-bit) and palette |
// | 7 | SUNTEX | sun disc (8-bit) |
// | 8 | FLARETEX | 256 x 128 flare image: cell 0 the 128 x 128 ring on the left, cells 1-4 the 64 x 64 quarters on the right |
// | 9 | SUNPAL | palette of the sun and the flare |
// | 10, 11 | CLOUDTEX, CLOUDPAL | cloud image and palette |
// | 12 | RAINMESH | one rain streak, a unit quad standing on its foot, format 6 |
// | 13, 14 | GRAINM0, GRAINM1 | splash rings lying on the water, format 6 |
// | 15, 16 | RAINTEX, RAINPAL | streak image and palette |
// | 17, 18 | GRAINTEX, GRAINPAL | splash image and palette |
// | 19 | STARMESH | a star, a quad facing +z, format 6 |
// | 20, 21 | MOONTEX, MOONPAL | moon image and palette |
// | 22, 23 | STARTEX, STARPAL | star image and palette |
#include <cstdint>
#include <string>
#include <vector>

#include "lib/bytes.h"
#include "lib/chunkinmemory.h"

namespace tools {

inline constexpr const char* kWeatherChunkName = "WEATHER.CHK";
inline constexpr int kWeatherChunkBlocks = 24;

// The block names by label index.
const std::vector<std::string>& WeatherChunkBlockNames();
// Block i's data.
Bytes WeatherChunkBlock(int index);
// The chunk file, blocks 0 to 23 in order. nImageShrink > 1 writes every
// image at that fraction of its width and height (the same picture,
// coarser): the fuzz seeds' chunk, which must stay under the fuzz run's
// input limit.
Bytes WeatherChunkFile(int nImageShrink = 1);

struct BrokenWeatherChunk {
  std::string name;
  Bytes file;
};
// A block missing (the clouds' image), a block of the wrong kind (a mesh
// where the sun's image belongs), a cut block (the rain mesh), and a file
// cut in the middle.
std::vector<BrokenWeatherChunk> BrokenWeatherChunks(int nImageShrink = 1);

// Fuzz seeds: dir/chunk/ (the chunk parser's target) and dir/weatherchunk/
// (the weather's models) get the chunk file and each broken variant, their
// images shrunk by kSeedImageShrink: the disc's chunk (some 85 KB, most of
// it the 256 x 128 flare) is over the 65,536 bytes a fuzz run reads of an
// input, which would cut every seed into a broken file. False on an I/O
// failure.
inline constexpr int kSeedImageShrink = 4;
bool WriteWeatherChunkSeeds(const std::string& dir);

// The weather's labels linked from a chunk image already in memory (in the
// engine arena, 16-byte aligned), as the scene loader links them from a
// loaded file: for the fuzz target and the benchmarks, which have no disc.
// A label the image lacks (or an image that is no chunk file) gives null.
class WeatherChunkInMemory : public ChunkLoadInMemory {
 public:
  WeatherChunkInMemory(uint8_t* image, uint32_t size);
};

}  // namespace tools
