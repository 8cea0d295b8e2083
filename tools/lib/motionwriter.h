#pragma once
// Writer of the two skeletal-animation blocks (docs/motion.md): the
// skeleton ("JOINTINFO": a 52-byte header and 52-byte bone records whose
// parent and pair links are byte offsets from the block's start) and the
// motion ("MOTION_DATA": a 68-byte header, then the packed rotations, the key
// frames, the animated-bone indices and the scaled translations, each array
// addressed by its byte offset from the block's start). Shared by the
// sample-disc generator, the tests and the fuzz seeds.
//
// Rotations are given as axis and angle and packed into 32 bits: the axis as
// three signed 10-bit integers whose largest magnitude carries the angle in
// steps of pi/511, refined by thirds of a step. Angles run from -pi to pi (a
// negative angle turns the axis round); a rotation below half a step packs
// as the identity. Translations are stored as value x tra_rate, rounded, in
// 16 bits.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/bytes.h"

namespace tools {

// Field offsets, for tests and broken variants that patch single fields.
namespace motionfmt {
constexpr std::size_t kJointHeader = 52;
constexpr std::size_t kBoneRecord = 52;
constexpr std::size_t kJointRefCnt = 12;
constexpr std::size_t kJointFileName = 16;
constexpr std::size_t kJointNumBone = 48;
constexpr std::size_t kBoneParent = 32;
constexpr std::size_t kBonePair = 36;
constexpr std::size_t kBoneTranslate = 40;

constexpr std::size_t kMotionHeader = 68;
constexpr std::size_t kMotionSize = 4;
constexpr std::size_t kMotionRefCnt = 8;
constexpr std::size_t kMotionLabel = 16;
constexpr std::size_t kBoneNum = 32;
constexpr std::size_t kFrameNum = 36;
constexpr std::size_t kKeyNum = 40;
constexpr std::size_t kTraRate = 44;
constexpr std::size_t kTraBoneNum = 48;
constexpr std::size_t kKeyPtr = 52;
constexpr std::size_t kTraBonePtr = 56;
constexpr std::size_t kRotPtr = 60;
constexpr std::size_t kTraPtr = 64;

// Offset of bone i's record.
constexpr std::size_t Bone(std::size_t i) { return kJointHeader + i * kBoneRecord; }
}  // namespace motionfmt

struct BoneSpec {
  std::string name;
  int parent = -1;  // an earlier bone, -1 for a root
  int pair = -1;    // the mirror-image bone, -1 for none
  std::array<float, 3> translate{0.0f, 0.0f, 0.0f};
};

// A skeleton block. Throws std::invalid_argument for no bones, a parent that
// is not an earlier bone or a pair outside the bones.
Bytes WriteJointInfo(const std::string& fileName, const std::vector<BoneSpec>& bones);

struct AxisAngle {
  float x = 1.0f;
  float y = 0.0f;
  float z = 0.0f;
  float angle = 0.0f;  // radians, -pi .. pi
};

// One packed rotation. Throws std::invalid_argument for an angle outside
// -pi .. pi (beyond rounding) or not finite, or a zero axis with an angle.
uint32_t PackRotation(const AxisAngle& r);

struct MotionSpec {
  std::string label;
  uint32_t frameNum = 1;
  float traRate = 1.0f;
  std::vector<uint16_t> keys;      // ascending from 0
  std::vector<uint16_t> traBones;  // animated bones, ascending
  // rotations[key][bone]; every key has the same number of bones.
  std::vector<std::vector<AxisAngle>> rotations;
  // translations[key][j] for the j-th animated bone.
  std::vector<std::vector<std::array<float, 3>>> translations;
};

// A motion block. Throws std::invalid_argument when the arrays disagree
// with the keys and bones, or a translation does not fit 16 bits.
Bytes WriteMotionData(const MotionSpec& spec);

}  // namespace tools
