#pragma once
// The 49 lure chunk files ("LURJ" + code + ".CHK"), one per lure model,
// every label of the engine's shared label list written: a body of the
// lure's length and colours, the colour and environment-map images, a
// two-bone skeleton, swim loops and actions, and small stand-in meshes and
// images for the appended parts. Layout in docs/lure.md. Also the broken
// variants the tests use.
#include <string>
#include <vector>

#include "lib/binderwriter.h"
#include "lib/bytes.h"

namespace tools {

// Frames of a lure motion: swimming loops and rests, the rest.
inline constexpr uint32_t kLureLoopFrames = 31;
inline constexpr uint32_t kLureActionFrames = 25;

// Model `model`'s file (0..48; throws std::out_of_range otherwise).
Bytes LureChunkFile(int model);
// Every model's file, in model order, named as the engine names them.
void AddLureChunkFiles(std::vector<BinderFile>& files);
// Model `model`'s file with the data of label `label` replaced by `data`.
Bytes LureChunkFileWithBlock(int model, int label, const Bytes& data);
// The block `label` of model `model` as the file holds it.
Bytes LureChunkBlock(int model, int label);

// The input of the lure file fuzz target: the model, the patched label
// (0xFF: none), then the block's bytes.
Bytes LureFuzzInput(uint8_t model, uint8_t label, const Bytes& block);
// Seeds of the lure file fuzz target under dir/lurefile and of the
// appended parts' target under dir/lureparts.
bool WriteLureSeeds(const std::string& dir);

// Broken variants: the mesh label left out, the mesh replaced by a
// palette (wrong kind), the natural texture cut short, the joint info cut
// short, the file cut in half.
struct BrokenLureChunk {
  std::string name;
  Bytes file;
};
std::vector<BrokenLureChunk> BrokenLureChunks(int model);

}  // namespace tools
