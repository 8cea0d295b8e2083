#pragma once
// The angler's 69 chunk files (the rows of the engine's angler table, every
// label of every row written): our own man and woman, their face, hand and
// plait skeletons, a plain rod and reel, their motions, textures and
// shadows. Content and proportions in docs/angler.md. Also the broken
// variants the tests use.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "lib/binderwriter.h"
#include "lib/bytes.h"
#include "lib/motionwriter.h"

namespace tools {

// The angler's length unit is the lake's, the one the generated fish and
// the game camera's paths are made in: a fish model is 4.5 long at 600 mm,
// so a centimetre is 0.075 and the 172 cm man stands 12.9 tall (his head
// some 16 over the water on the boat's deck at 3.41). Everything the
// writers below make is drawn in centimetres and scaled by this.
inline constexpr float kAnglerUnitsPerCm = 0.075f;

// Skeletons by kind (in lake units).
enum class AnglerSkeleton { kBody, kFace, kHand, kTail, kRod };
std::vector<BoneSpec> AnglerSkeletonSpec(AnglerSkeleton kind);
// Joints of the body skeleton that callers name.
inline constexpr int kAnglerRightHandJoint = 23;
inline constexpr int kAnglerLeftHandJoint = 31;
inline constexpr int kAnglerHeadJoint = 33;

// The skeleton a motion label of row `row` plays on.
AnglerSkeleton AnglerMotionSkeleton(int row, const std::string& label);
// Frames of the motion `label` (all rows but the rod's, row 14).
uint32_t AnglerMotionFrames(const std::string& label);
// Frames of the motion `label` of row `row`.
uint32_t AnglerMotionFrames(int row, const std::string& label);

// Row `row`'s chunk file (0..68; throws std::out_of_range otherwise).
Bytes AnglerChunkFile(int row);
// Every row's file, in row order, named as the table names them.
void AddAnglerChunkFiles(std::vector<BinderFile>& files);

// Row `row`'s file with the data of label `label` replaced by `data` (the
// container stays sound; the block holds whatever it is given).
Bytes AnglerChunkFileWithBlock(int row, int label, const Bytes& data);

// A piece of a file read in place: `size` bytes at `data`, or, when `data`
// is null, the first `size` (at most kFilePieceInline) of `bytes`.
inline constexpr std::size_t kFilePieceInline = 16;
struct FilePiece {
  const uint8_t* data;
  std::size_t size;
  uint8_t bytes[kFilePieceInline];
};
// The same file as pieces, in order, that point into the row written once a
// process and into `data` (which must outlive their reading): the fuzz
// targets read a row with one block replaced on every input, and copying
// the row's other blocks cost as much as loading it. A label out of range
// gives the row unchanged.
std::vector<FilePiece> AnglerChunkFilePieces(int row, int label, const uint8_t* data, std::size_t size);

// The input of the angler fuzz target: the model, the accessory bits, the
// patched row (an index into the rows the angler reads) and label (0xFF:
// none), the patch, then command bytes (docs/angler.md).
Bytes AnglerFuzzInput(uint8_t kind, uint8_t parts, uint8_t rowIndex, uint8_t label, const Bytes& patch,
                      const Bytes& commands);
// Seeds of the angler fuzz target under dir/angler.
bool WriteAnglerSeeds(const std::string& dir);
// The same seeds by name, for the target's start-up check.
std::vector<std::pair<std::string, Bytes>> AnglerSeeds();
// Writes each seed as a file of that name under dir (made when missing);
// false on an I/O failure.
bool WriteSeedFiles(const std::string& dir, const std::vector<std::pair<std::string, Bytes>>& seeds);

// Broken variants of a row's file: a block's data cut short, a label left
// out, the file cut in the middle.
struct BrokenAnglerChunk {
  std::string name;
  Bytes file;
};
std::vector<BrokenAnglerChunk> BrokenAnglerChunks(int row);

}  // namespace tools
