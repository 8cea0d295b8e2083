/*
 * Makes one small seven-bone skeleton and three motions for it, and from these a chunk file, a set
 * of damaged pairs and a folder of fuzz seeds. The specs are turned into blocks by WriteJointInfo
 * and WriteMotionData; the broken variants patch or shorten copies of the finished blocks. Bone
 * order links the parts: Pose, traBones and the patched records all use the indices of
 * SampleSkeletonSpec, so a change to that list has to be carried through to them.
 */
#include "lib/motionsamples.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include "lib/chunkwriter.h"

namespace tools {

namespace {

// A pose of the seven sample bones: hips, spine and head turn about y and
// x, the legs swing about x in opposite senses.
std::vector<AxisAngle> Pose(float swing, float turn) {
  return {
      {0.0f, 1.0f, 0.0f, turn},          // hips
      {1.0f, 0.0f, 0.0f, 0.5f * swing},  // spine
      {0.3f, 1.0f, 0.0f, -turn},         // head
      {1.0f, 0.0f, 0.2f, swing},         // left leg
      {1.0f, 0.0f, 0.0f, -0.5f * swing}, // left foot
      {1.0f, 0.0f, -0.2f, -swing},       // right leg
      {1.0f, 0.0f, 0.0f, 0.5f * swing},  // right foot
  };
}

}  // namespace

std::vector<BoneSpec> SampleSkeletonSpec() {
  // The two numbers are the parent and pair indices, -1 for none. A parent stands before its
  // children and pairs name each other, such as 3 with 5 and 4 with 6; the variants that expect
  // kBadParent and kBadPair break these rules.
  return {
      {"hips", -1, -1, {0.0f, 10.0f, 0.0f}},
      {"spine", 0, -1, {0.0f, 4.0f, 0.0f}},
      {"head", 1, -1, {0.0f, 5.0f, 0.5f}},
      {"leg_l", 0, 5, {2.0f, -1.0f, 0.0f}},
      {"foot_l", 3, 6, {0.0f, -8.0f, 0.25f}},
      {"leg_r", 0, 3, {-2.0f, -1.0f, 0.0f}},
      {"foot_r", 5, 4, {0.0f, -8.0f, 0.25f}},
  };
}

MotionSpec SampleLoopSpec() {
  MotionSpec m;
  m.label = kMotionSampleLoop;
  m.frameNum = 31;
  m.traRate = 16.0f;
  m.keys = {0, 10, 20, 30};
  // Each translation row holds one entry per bone listed here, hips and then leg_l, and there is
  // one row per key. Key 0 repeats the skeleton's own offsets.
  m.traBones = {0, 3};
  // The last key repeats the first: a loop's first and last frames are one pose.
  m.rotations = {Pose(0.6f, 0.2f), Pose(0.0f, 0.4f), Pose(-0.6f, 0.2f), Pose(0.6f, 0.2f)};
  m.translations = {
      {{0.0f, 10.0f, 0.0f}, {2.0f, -1.0f, 0.0f}},
      {{0.0f, 10.5f, 1.0f}, {2.25f, -1.0f, 0.125f}},
      {{0.0f, 10.0f, 2.0f}, {2.0f, -1.0f, 0.25f}},
      {{0.0f, 10.0f, 0.0f}, {2.0f, -1.0f, 0.0f}},
  };
  return m;
}

MotionSpec SampleOneKeySpec() {
  MotionSpec m;
  m.label = kMotionSampleOneKey;
  m.frameNum = 8;
  m.keys = {0};
  m.rotations = {Pose(0.8f, -0.3f)};
  return m;
}

MotionSpec SampleTwoKeySpec() {
  MotionSpec m;
  m.label = kMotionSampleTwoKey;
  m.frameNum = 16;
  m.keys = {0, 15};
  m.rotations = {Pose(0.0f, 0.0f), Pose(1.2f, 3.0f)};
  return m;
}

Bytes SampleSkeletonBlock() { return WriteJointInfo("sample_skeleton", SampleSkeletonSpec()); }

Bytes MotionSampleChunkFile() {
  ChunkWriter w(16);
  w.Add(kMotionSampleSkeleton, SampleSkeletonBlock());
  w.Add(kMotionSampleLoop, WriteMotionData(SampleLoopSpec()));
  w.Add(kMotionSampleOneKey, WriteMotionData(SampleOneKeySpec()));
  w.Add(kMotionSampleTwoKey, WriteMotionData(SampleTwoKeySpec()));
  return w.Build();
}

std::vector<BrokenMotion> BrokenMotionVariants() {
  using namespace motionfmt;
  const Bytes skel = SampleSkeletonBlock();
  const Bytes loop = WriteMotionData(SampleLoopSpec());
  std::vector<BrokenMotion> out;
  // Each variant patches a fresh copy of one block and pairs it with the intact other block, so
  // the expected code has a single cause. The final flag is true when the skeleton is the damaged
  // one.
  auto skeleton = [&](const std::string& name, MotionCheck expected, auto patch) {
    Bytes s = skel;
    patch(s);
    out.push_back({name, s, loop, expected, true});
  };
  auto motion = [&](const std::string& name, MotionCheck expected, auto patch) {
    Bytes m = loop;
    patch(m);
    out.push_back({name, skel, m, expected, false});
  };
  skeleton("skeleton_short", MotionCheck::kShortBlock, [](Bytes& s) { s.resize(40); });
  skeleton("skeleton_no_bones", MotionCheck::kBadBoneCount, [](Bytes& s) { PutU32(s, kJointNumBone, 0); });
  skeleton("skeleton_42_bones", MotionCheck::kBadBoneCount, [](Bytes& s) { PutU32(s, kJointNumBone, 42); });
  skeleton("skeleton_negative_bones", MotionCheck::kBadBoneCount,
           [](Bytes& s) { PutU32(s, kJointNumBone, 0x80000000u); });
  skeleton("skeleton_records_past_block", MotionCheck::kBonesPastBlock, [](Bytes& s) { s.resize(s.size() - 4); });
  // Parents are stored as byte offsets of records, so a bone that holds its own offset is its own
  // parent.
  skeleton("parent_is_itself", MotionCheck::kBadParent,
           [](Bytes& s) { PutU32(s, Bone(2) + kBoneParent, static_cast<uint32_t>(Bone(2))); });
  skeleton("parent_later", MotionCheck::kBadParent,
           [](Bytes& s) { PutU32(s, Bone(1) + kBoneParent, static_cast<uint32_t>(Bone(4))); });
  skeleton("parent_between_records", MotionCheck::kBadParent,
           [](Bytes& s) { PutU32(s, Bone(3) + kBoneParent, static_cast<uint32_t>(Bone(0) + 4)); });
  skeleton("parent_in_header", MotionCheck::kBadParent, [](Bytes& s) { PutU32(s, Bone(3) + kBoneParent, 8); });
  skeleton("pair_past_bones", MotionCheck::kBadPair,
           [](Bytes& s) { PutU32(s, Bone(3) + kBonePair, static_cast<uint32_t>(Bone(7))); });
  // Bone 6 is a real record, but its own pair is 4, not 3.
  skeleton("pair_not_mutual", MotionCheck::kBadPair,
           [](Bytes& s) { PutU32(s, Bone(3) + kBonePair, static_cast<uint32_t>(Bone(6))); });
  motion("motion_short", MotionCheck::kShortBlock, [](Bytes& m) { m.resize(60); });
  motion("bone_count_mismatch", MotionCheck::kBoneCountMismatch, [](Bytes& m) { PutU32(m, kBoneNum, 6); });
  motion("no_keys", MotionCheck::kNoKeys, [](Bytes& m) { PutU32(m, kKeyNum, 0); });
  motion("keys_over_16_bits", MotionCheck::kNoKeys, [](Bytes& m) { PutU32(m, kKeyNum, 0x10000); });
  motion("no_frames", MotionCheck::kNoFrames, [](Bytes& m) { PutU32(m, kFrameNum, 0); });
  // 65537 cut to 16 bits would read as 1, so the count has to be tested before it is narrowed.
  motion("frames_over_16_bits", MotionCheck::kNoFrames, [](Bytes& m) { PutU32(m, kFrameNum, 0x10001); });
  motion("tra_rate_zero", MotionCheck::kBadTraRate, [](Bytes& m) { PutF32(m, kTraRate, 0.0f); });
  motion("tra_rate_nan", MotionCheck::kBadTraRate,
         [](Bytes& m) { PutF32(m, kTraRate, std::numeric_limits<float>::quiet_NaN()); });
  motion("tra_rate_infinite", MotionCheck::kBadTraRate,
         [](Bytes& m) { PutF32(m, kTraRate, std::numeric_limits<float>::infinity()); });
  // This rate is above zero and finite, but its reciprocal overflows to infinity.
  motion("tra_rate_tiny", MotionCheck::kBadTraRate,
         [](Bytes& m) { PutF32(m, kTraRate, std::numeric_limits<float>::denorm_min()); });
  // Four 16-bit keys need 8 bytes and only 6 are left.
  motion("keys_past_block", MotionCheck::kArrayPastBlock,
         [](Bytes& m) { PutU32(m, kKeyPtr, static_cast<uint32_t>(m.size() - 6)); });
  motion("key_count_past_block", MotionCheck::kArrayPastBlock, [](Bytes& m) { PutU32(m, kKeyNum, 5000); });
  motion("rotations_past_block", MotionCheck::kArrayPastBlock,
         [](Bytes& m) { PutU32(m, kRotPtr, static_cast<uint32_t>(m.size() - 8)); });
  motion("rotations_misaligned", MotionCheck::kArrayPastBlock, [](Bytes& m) { PutU32(m, kRotPtr, 66); });
  // The offset is a multiple of 4, so alignment does not catch it; adding an array size in 32 bits
  // can wrap round to a small offset.
  motion("rotation_offset_huge", MotionCheck::kArrayPastBlock, [](Bytes& m) { PutU32(m, kRotPtr, 0xFFFFFFFCu); });
  // Depends on the translations ending less than 4 bytes before the end of the block.
  motion("translations_past_block", MotionCheck::kArrayPastBlock,
         [](Bytes& m) { PutU32(m, kTraPtr, GetU32(m, kTraPtr) + 4); });
  // Times the loop's 4 keys this count is 2 to the power 32, which is 0 in 32-bit arithmetic.
  motion("animated_bones_past_block", MotionCheck::kArrayPastBlock,
         [](Bytes& m) { PutU32(m, kTraBoneNum, 0x40000000u); });
  motion("first_key_not_0", MotionCheck::kBadKeys, [](Bytes& m) { PutU16(m, GetU32(m, kKeyPtr), 1); });
  // Keys are 16 bits wide, so this is the third one: 20 becomes 10, equal to the second, and equal
  // keys count as not ascending.
  motion("keys_not_ascending", MotionCheck::kBadKeys, [](Bytes& m) { PutU16(m, GetU32(m, kKeyPtr) + 4, 10); });
  motion("animated_bone_past_bones", MotionCheck::kBadTraBones,
         [](Bytes& m) { PutU16(m, GetU32(m, kTraBonePtr) + 2, 7); });
  motion("animated_bones_not_ascending", MotionCheck::kBadTraBones,
         [](Bytes& m) { PutU16(m, GetU32(m, kTraBonePtr) + 2, 0); });
  return out;
}

Bytes MotionFuzzInput(const Bytes& skeleton, const Bytes& motion) {
  Bytes out;
  // Only the skeleton's length is stored; the motion is whatever follows, so with a 300-byte
  // skeleton it starts at byte 304.
  PutU32(out, 0, static_cast<uint32_t>(skeleton.size()));
  out.insert(out.end(), skeleton.begin(), skeleton.end());
  out.insert(out.end(), motion.begin(), motion.end());
  return out;
}

bool WriteMotionSeeds(const std::string& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path base = fs::path(dir) / "motion";
  // ec is not tested here: if the folder cannot be made, the first put fails to open its file and
  // the result is false.
  fs::create_directories(base, ec);
  auto put = [&](const std::string& name, const Bytes& data) {
    std::ofstream f(base / name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(f);
  };
  const Bytes skel = SampleSkeletonBlock();
  bool ok = put("loop", MotionFuzzInput(skel, WriteMotionData(SampleLoopSpec()))) &&
            put("one_key", MotionFuzzInput(skel, WriteMotionData(SampleOneKeySpec()))) &&
            put("two_key", MotionFuzzInput(skel, WriteMotionData(SampleTwoKeySpec())));
  // Variant names become file names in the same folder, so they must differ from each other and
  // from the three above.
  for (const BrokenMotion& b : BrokenMotionVariants()) ok = ok && put(b.name, MotionFuzzInput(b.skeleton, b.motion));
  return ok;
}

}  // namespace tools
