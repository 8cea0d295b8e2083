#pragma once
// The fish chunk file "FISH.CHK" (docs/fish.md): for the seven species the
// body and two fin meshes (labels 0x0-0x11), the skins with their palettes
// (0x12-0x23, the third skin set is variant 0's), the environment map
// (0x24/0x25), and per species group a body and two fin skeletons with
// every motion behind them (labels from 38 on, fishmotiontables.h). Our own
// simple fish: the snout at the origin facing +z, 600 mm long at scale 1
// (4.5 model units), shaped to the outlines and the mouth sphere the body
// uses; the root track of each motion with root motion is the engine's
// table, from the same source.
#include <string>
#include <vector>

#include "lib/binderwriter.h"
#include "lib/bytes.h"
#include "lib/motionwriter.h"
#include "system_davi/gamekind.h"

namespace tools {

inline constexpr float kFishModelLength = 4.5f;

// The body skeleton of a species (9 bones) and the fin skeleton (2 bones).
std::vector<BoneSpec> FishBodySkeleton(FISH_KIND kind);
std::vector<BoneSpec> FishFinSkeleton();

// The block of one label, or empty for a label the file leaves out.
Bytes FishChunkBlock(unsigned int label);
Bytes FishChunkFile();
void AddFishChunkFiles(std::vector<BinderFile>& files);

// Broken variants, each refused by what reads it: a block left out, a body
// skeleton without the head and fin joints, a motion cut short.
struct BrokenFishChunk {
  std::string name;
  Bytes file;
  unsigned int label;  // the label the refusal names
};
std::vector<BrokenFishChunk> BrokenFishChunks();

// Fuzz seeds: dir/fishchunk/ (the file and the broken variants). False on
// an I/O failure.
bool WriteFishSeeds(const std::string& dir);

}  // namespace tools
