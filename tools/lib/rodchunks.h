#pragma once
// The rod and reel content of the angler's chunk files (docs/rod.md): the
// rod skeleton and its motions (row 14), the skinned rods, reels, handles
// and the special model (rows 37, 38) and the rod and reel textures (rows
// 15..36, 45..66). The angler writer takes these blocks for those rows.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "lib/bytes.h"
#include "lib/motionwriter.h"

namespace tools {

// The rod skeleton: grip (joint 0), reel seat (1), blank sections 2..9;
// the tip point lies kRodTipOffset beyond joint 9 along its z.
std::vector<BoneSpec> RodSkeletonSpec();
inline constexpr int kRodTipJoint = 9;
inline constexpr float kRodTipOffset = 0.68f;
// The bend poses: frame 25 straight, 50 frames.
inline constexpr float kRodStraightFrame = 25.0f;

// Frames of the rod motion `label` (row 14).
uint32_t RodMotionFrames(const std::string& label);
// The rod motion block of `label`.
Bytes RodMotionBlock(const std::string& label);
// A mesh of row 37 or 38 (rods skinned to the rod skeleton, reels, handles,
// the special model).
Bytes RodMeshBlock(int row, const std::string& label);
// Whether a texture row is a rod or reel row (15..36, 45..66).
bool IsRodReelTextureRow(int row);
// The palette of a rod or reel texture row: the blank and metal colours by
// kind.
void RodReelPaletteColours(int row, std::vector<uint32_t>& rgba);

// The input of the rod fuzz target (docs/rod.md): the patched row's index
// (rod motions, models, special models, rod texture, reel texture), the
// label (0xFF: none), the patch, then three-byte commands.
Bytes RodReelFuzzInput(uint8_t rowIndex, uint8_t label, const Bytes& patch, const Bytes& commands);
// Seeds of the rod fuzz target under dir/rodreel.
bool WriteRodReelSeeds(const std::string& dir);
// The same seeds by name, for the target's start-up check.
std::vector<std::pair<std::string, Bytes>> RodReelSeeds();

}  // namespace tools
