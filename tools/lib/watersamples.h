#pragma once
// The water effects' shared images, palettes and meshes, written into the
// common shared chunk ("UNICOMMON.CHK") at the indices the effect fields
// and the effect manager read: 0/1 bubble image and palette, 2/3 dust,
// 4-58 the effect manager's rings, drops, splashes and smoke
// (docs/water.md). Also the water surface's own textures for tests and
// tools: a rippled blue-green sphere map and a refraction stand-in.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "lib/bytes.h"
#include "lib/texwriter.h"

namespace tools {

// The block written at common index `index`; empty for an index the water
// effects do not own.
Bytes WaterCommonBlock(int index);
// What kind of block a common index holds: 't' image, 'p' palette, 'm'
// mesh, 0 none of the water effects'.
char WaterCommonKind(int index);

// A seed of the water fuzz target: a 24 x 16 grid, a drop, updates, fog,
// a wave at a far position, dust and drops, and packets drawn between.
Bytes WaterFuzzSeed();
// The water fuzz target's seeds by name: the one above, and the lake's
// effects played (a landing, the lure moved at the surface, a fish's
// strike, bubbles, the process walks between them that play what they
// started) before a small grid is drawn.
std::vector<std::pair<std::string, Bytes>> WaterFuzzSeeds();

// 64 x 64 32-bit: the sphere map the plain water program samples.
TexImage WaterSurfaceTexture();

}  // namespace tools
