#pragma once
// The 49 lure chunk files ("LURJ" + code + ".CHK"), one per lure model,
// every label of the engine's shared label list written: a body of the
// lure's length and colours, the colour and environment-map images, a
// two-bone skeleton, swim loops and actions, and small stand-in meshes and
// images for the appended parts. Layout in docs/lure.md. Also the broken
// variants the tests use.
#include <string>
#include <utility>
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
// The same file as the runs of bytes it is made of, in order, each read in
// place from the model's built file (kept for the process), from `data`
// (which must outlive the runs) or from `words` (the replaced block's two
// length words and the file's new length word, written here); a run with
// no source is zeros. Empty when the label is not one of the model's.
struct ByteRun {
  const uint8_t* from;  // null: zeros
  std::size_t size;
};
struct SplicedLureFile {
  std::vector<ByteRun> runs;
  std::size_t size = 0;  // the runs' total
  uint8_t words[24] = {};
};
void SpliceLureChunkFile(int model, int label, const Bytes& data, SplicedLureFile* out);
// The block `label` of model `model` as the file holds it.
Bytes LureChunkBlock(int model, int label);

// The input of the lure file fuzz target: the model, the patched label
// (0xFF: none), then the block's bytes.
Bytes LureFuzzInput(uint8_t model, uint8_t label, const Bytes& block);
// Seeds of the lure file fuzz target under dir/lurefile and of the
// appended parts' target under dir/lureparts.
bool WriteLureSeeds(const std::string& dir);
// The appended parts' seeds by name, for the target's start-up check.
std::vector<std::pair<std::string, Bytes>> LurePartSeeds();

// Broken variants: the mesh label left out, the mesh replaced by a
// palette (wrong kind), the natural texture cut short, the joint info cut
// short, the file cut in half.
struct BrokenLureChunk {
  std::string name;
  Bytes file;
};
std::vector<BrokenLureChunk> BrokenLureChunks(int model);

}  // namespace tools
