#pragma once
// The sample skeleton and motions of the sample disc: one chunk file,
// "MOTSMPL.CHK", with a seven-bone skeleton whose legs are left/right pairs
// ("SKEL") and three motions on it: a 31-frame loop with animated
// translations ("MLOOP"), a single-key pose ("MONEKEY") and a two-key motion
// without translations ("MTWOKEY"). Also the broken variants the tests and
// the fuzz seeds use.
#include <string>
#include <vector>

#include "lib/bytes.h"
#include "lib/motionwriter.h"
#include "system/motion.h"

namespace tools {

inline constexpr const char* kMotionSampleChunkName = "MOTSMPL.CHK";
inline constexpr const char* kMotionSampleSkeleton = "SKEL";
inline constexpr const char* kMotionSampleLoop = "MLOOP";
inline constexpr const char* kMotionSampleOneKey = "MONEKEY";
inline constexpr const char* kMotionSampleTwoKey = "MTWOKEY";

// The specs the sample blocks are written from (tests work out expected
// poses from them).
std::vector<BoneSpec> SampleSkeletonSpec();
MotionSpec SampleLoopSpec();
MotionSpec SampleOneKeySpec();
MotionSpec SampleTwoKeySpec();

Bytes SampleSkeletonBlock();
// The chunk file: SKEL, MLOOP, MONEKEY, MTWOKEY in that order.
Bytes MotionSampleChunkFile();

// A skeleton and motion pair that fails its check with `expected` (the
// fault of the skeleton when `skeletonFault`, else of the motion).
struct BrokenMotion {
  std::string name;
  Bytes skeleton;
  Bytes motion;
  MotionCheck expected;
  bool skeletonFault;
};
std::vector<BrokenMotion> BrokenMotionVariants();

// The fuzz target's input: the skeleton's size (u32, little-endian), the
// skeleton, then the motion.
Bytes MotionFuzzInput(const Bytes& skeleton, const Bytes& motion);

// Fuzz seeds: dir/motion/: each sample motion with the skeleton, and every
// broken variant. False on an I/O failure.
bool WriteMotionSeeds(const std::string& dir);

}  // namespace tools
