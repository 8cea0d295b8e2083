// Skeletal motion: packed rotations against the decoding formula, key poses
// and interpolation, mirroring, rest translations, joint matrices against a
// double-precision chain, the shared pose cache, and the block checks that
// refuse bad skeletons and motions.
#include "system/motion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "lib/motionsamples.h"
#include "lib/motionwriter.h"
#include "system/motion_testutil.h"

namespace {

using motiontest::ExpectQuatEq;
using motiontest::ExpectQuatNear;
using motiontest::MotionTest;
using motiontest::OwnedBlock;
using motiontest::SampleChunk;

// Packs as the decoder reads it: z in bits 0 to 9, y in 10 to 19, x in 20 to 29, the adjustment in
// the top two. The mask keeps ten bits of two's complement, so -1 becomes 0x3FF and -512 becomes
// 0x200; components must lie in -512..511.
uint32_t Word(int x, int y, int z, unsigned adjustment) {
  return (static_cast<uint32_t>(z) & 0x3FF) | ((static_cast<uint32_t>(y) & 0x3FF) << 10) |
         ((static_cast<uint32_t>(x) & 0x3FF) << 20) | (adjustment << 30);
}

// Sets the whole packed word through retValue, so the tests can feed bit patterns made by Word or
// by the writer to the same DecompressQuat call.
Quaternion Decode(uint32_t word) {
  Motion::PackedQuat p;
  p.retValue = word;
  Quaternion q;
  Motion::DecompressQuat(&q.x, &q.y, &q.z, &q.w, p);
  return q;
}

// ---------------------------------------------------------------- decoding

TEST(MotionDecode, PackedWordsMatchTheFormula) {
  // Identity whatever the adjustment.
  for (unsigned adj = 0; adj < 4; ++adj) ExpectQuatEq(Decode(Word(0, 0, 0, adj)), Quaternion(0, 0, 0, 1));
  // x = 511: 511 steps of pi/511, a half turn about +x.
  ExpectQuatNear(Decode(Word(511, 0, 0, 0)), Quaternion(1, 0, 0, 0), 1e-6f, "half turn");

  struct Case {
    int x, y, z;
    unsigned adj;
  };
  // The -512 row goes one step beyond a half turn: its half angle passes pi/2, so w comes out
  // slightly negative. The components are compared one by one, so the sign of the quaternion
  // counts too.
  const Case cases[] = {
      {1, 0, 0, 0},    {0, 1, 0, 1},     {0, 0, -1, 2},     {-256, 128, 0, 2}, {100, -100, 50, 1},
      {3, 4, 12, 0},   {-512, 0, 0, 0},  {-511, 511, 0, 3}, {0, 200, -300, 1}, {7, 7, 7, 2},
  };
  // Worked for {3, 4, 12, 0}: m is 12 and len is 13, so the angle is 12 pi/511 = 0.0738, s is
  // sin(0.0369)/13 = 0.00284, and the result is about (0.0085, 0.0113, 0.0340, 0.9993).
  for (const Case& c : cases) {
    // The formula in double: angle (m + adj/3) pi/511 about (x, y, z).
    const double m = std::max({std::abs(c.x), std::abs(c.y), std::abs(c.z)});
    const double angle = (m + c.adj / 3.0) * 3.14159265358979323846 / 511.0;
    // The largest component sets the angle, but the axis is normalised by its Euclidean length. No
    // row is all zero, which would divide by zero below; the identity has its own loop above.
    const double len = std::sqrt(double(c.x) * c.x + double(c.y) * c.y + double(c.z) * c.z);
    const double s = std::sin(angle / 2) / len;
    const Quaternion want(float(c.x * s), float(c.y * s), float(c.z * s), float(std::cos(angle / 2)));
    ExpectQuatNear(Decode(Word(c.x, c.y, c.z, c.adj)), want, 2e-6f,
                   std::to_string(c.x) + "," + std::to_string(c.y) + "," + std::to_string(c.z) + " adj " +
                       std::to_string(c.adj));
  }
  // Each adjustment adds a third of a step: the cosine of the half angle
  // moves accordingly.
  for (unsigned adj = 0; adj < 3; ++adj) {
    // Adjustment 3 is left out because it makes a whole step: 10 + 3/3 is the angle of component
    // 11 with adjustment 0. A third of a step moves w by about 3e-5 here, far more than the 1e-7
    // allowed.
    const double angle = (10 + adj / 3.0) * 3.14159265358979323846 / 511.0;
    EXPECT_NEAR(Decode(Word(0, 10, 0, adj)).w, std::cos(angle / 2), 1e-7) << adj;
    EXPECT_NEAR(Decode(Word(0, 10, 0, adj)).y, std::sin(angle / 2), 1e-7) << adj;
  }
}

// Round trip: PackRotation makes the word, Decode turns it back, and the result is held against
// the quaternion computed straight from the axis and angle.
TEST(MotionDecode, TheWriterPacksAxisAndAngleWithinOneQuantisationStep) {
  struct Case {
    tools::AxisAngle r;
  };
  // Takes in axes that are not unit length, negative angles, a half turn, and 0.004, which is less
  // than one step of pi/511 = 0.00615.
  const tools::AxisAngle cases[] = {
      {1, 0, 0, 0.0f},  {1, 0, 0, 3.14159265f}, {0, 1, 0, 1.0f},   {0, 0, 1, -0.5f},
      {1, 2, 3, 2.0f},  {-1, 0.5f, 0.25f, 0.3f}, {0.3f, 1, 0, -2.9f}, {0, 0, 1, 0.004f},
  };
  for (const tools::AxisAngle& r : cases) {
    const Quaternion got = Decode(tools::PackRotation(r));
    const double len = std::sqrt(double(r.x) * r.x + double(r.y) * r.y + double(r.z) * r.z);
    const double s = std::sin(r.angle / 2.0) / len;
    const Quaternion want(float(r.x * s), float(r.y * s), float(r.z * s), float(std::cos(r.angle / 2.0)));
    // One step is pi/511; the axis is rounded to integers up to 511.
    const float dot = got.x * want.x + got.y * want.y + got.z * want.z + got.w * want.w;
    // q and -q are the same rotation, hence the absolute value. The dot product of two unit
    // quaternions is the cosine of half the angle between them, so this bound accepts up to 0.02
    // radians of difference.
    EXPECT_GT(std::fabs(dot), std::cos(0.01f)) << r.x << "," << r.y << "," << r.z << " " << r.angle;
  }
  // 3.2 is more than a half turn, and an axis of zero length gives no direction to turn about; the
  // writer throws for both instead of packing something else.
  EXPECT_THROW(tools::PackRotation({1, 0, 0, 3.2f}), std::invalid_argument);
  EXPECT_THROW(tools::PackRotation({0, 0, 0, 1.0f}), std::invalid_argument);
}

// ---------------------------------------------------------------- poses

TEST_F(MotionTest, AKeyCounterTakesTheKeyAndBetweenKeysInterpolates) {
  // Declared before the motion so that it is destroyed after it: the motion points into the
  // chunk's buffer and lowers the blocks' user counts when it goes away.
  SampleChunk chunk;
  std::unique_ptr<MotionEx> m(chunk.Make(tools::kMotionSampleLoop));
  ASSERT_NE(m, nullptr);
  const JOINTINFO* ji = m->GetJointInfo();
  const MOTION_DATA* md = m->GetMotionData();
  const unsigned n = m->GetNumJoint();
  ASSERT_EQ(n, 7u);
  Motion::FRAME_DATA key[4];
  // Reference poses decoded straight from the block, not through the motion's counter: unmirrored,
  // with the motion's translations, to match the CalcCurrentMotion(true) calls below.
  for (uint32_t k = 0; k < 4; ++k) Motion::CalcFrameDataFromKey(key[k].m_quatArray, key[k].m_fTransArray, md, ji, k, false, true);

  struct Case {
    float counter;
    int key;  // -1: between keys 0 and 1 at t
    float t;
  };
  const Case cases[] = {
      {0.0f, 0, 0}, {10.0f, 1, 0}, {20.0f, 2, 0}, {30.0f, 3, 0},  // on keys, the last frame included
      {10.000001f, 1, 0}, {9.999995f, 1, 0},                      // within 0.00001 of a key
      {5.0f, -1, 0.5f}, {2.5f, -1, 0.25f},
  };
  // One motion runs through all the cases, so each pose must depend on the counter just set and
  // not on the case before.
  for (const Case& c : cases) {
    m->SetFrameCtr(c.counter);
    m->CalcCurrentMotion(true);
    const Motion::FRAME_DATA& fd = *m->GetCurrentFrameData();
    for (unsigned i = 0; i < n; ++i) {
      const std::string what = "counter " + std::to_string(c.counter) + " bone " + std::to_string(i);
      // On a key the pose must be the key's own, bit for bit; a blend with a weight of nearly 0 or
      // 1 would show up as a rounding difference.
      if (c.key >= 0) {
        ExpectQuatEq(fd.m_quatArray[i], key[c.key].m_quatArray[i], what);
        for (int a = 0; a < 3; ++a) EXPECT_EQ(fd.m_fTransArray[i][a], key[c.key].m_fTransArray[i][a]) << what;
      } else {
        Quaternion want;
        // The comparison is exact, so the operands must go in this order with this t: counter 2.5
        // between keys at 0 and 10 gives 0.25.
        want.Slerp(&key[0].m_quatArray[i], &key[1].m_quatArray[i], c.t);
        ExpectQuatEq(fd.m_quatArray[i], want, what);
        for (int a = 0; a < 3; ++a) {
          // Written as a * (1 - t) + b * t on purpose: a form such as a + (b - a) * t can round
          // differently and fail the exact comparison.
          EXPECT_EQ(fd.m_fTransArray[i][a],
                    key[0].m_fTransArray[i][a] * (1.0f - c.t) + key[1].m_fTransArray[i][a] * c.t)
              << what;
        }
      }
    }
    // A key pose carries its identity: the key index and the address of its motion block. Since
    // the signature is an address, a new block in the same place looks like the old one until the
    // cache is cleared.
    if (c.key >= 0) {
      EXPECT_EQ(fd.m_nKey, uint32_t(c.key));
      EXPECT_EQ(fd.m_nSig, uint64_t(reinterpret_cast<std::uintptr_t>(md)));
    }
  }
  // The key search: the segment that holds a frame; a frame on the last key
  // selects the last segment.
  const uint16_t keys[] = {0, 10, 20, 30};
  const uint16_t frames[] = {0, 9, 10, 19, 20, 29, 30, 31};
  // A frame equal to a key opens the segment that starts there, so 10 gives 1 while 9 gives 0.
  // With four keys the last segment is 2, which also takes 30 and the out-of-range 31.
  const uint16_t want[] = {0, 0, 1, 1, 2, 2, 2, 2};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Motion::BSearchKey(keys, 4, frames[i]), want[i]) << frames[i];
  // A single key has no segment to search; the answer is 0 even for a frame far past it.
  EXPECT_EQ(Motion::BSearchKey(keys, 1, 25), 0);
}

TEST_F(MotionTest, AOneKeyMotionIsKeyZeroAndNeverReadsASecondKey) {
  // The key array is the block's last bytes in an exact-size buffer: a
  // read of a second key would leave the block (the sanitizer build sees it).
  tools::Bytes bytes = tools::WriteMotionData(tools::SampleOneKeySpec());
  const uint32_t keyAt = tools::GetU32(bytes, tools::motionfmt::kKeyPtr);
  // Keeps just one 16-bit key and drops whatever follows it. This must come before the OwnedBlock
  // is built, since that copies the bytes and takes their size.
  bytes.resize(keyAt + 2);
  OwnedBlock skel(tools::SampleSkeletonBlock());
  OwnedBlock md(bytes);
  std::unique_ptr<MotionEx> m(MotionEx::Create(skel.ji(), skel.size(), md.md(), md.size()));
  ASSERT_NE(m, nullptr);
  Motion::FRAME_DATA key0;
  Motion::CalcFrameDataFromKey(key0.m_quatArray, key0.m_fTransArray, md.md(), skel.ji(), 0, false, true);
  // Counters off the key and far past the end must all give key 0; 0.5 is where a player would
  // start blending towards a second key.
  for (float counter : {0.0f, 0.5f, 3.25f, 7.0f, 100.0f}) {
    m->SetFrameCtr(counter);
    m->CalcCurrentMotion(true);
    for (unsigned i = 0; i < m->GetNumJoint(); ++i) ExpectQuatEq(m->GetCurrentFrameData()->m_quatArray[i], key0.m_quatArray[i]);
  }
}

// The unmirrored pose of key 1 is the reference, and counter 10 lands on that same key, so the two
// poses differ by the mirroring alone and can be compared exactly.
TEST_F(MotionTest, MirroringMovesPairedBonesToTheirPartnersAndNegatesYZAndX) {
  SampleChunk chunk;
  std::unique_ptr<MotionEx> m(chunk.Make(tools::kMotionSampleLoop));
  ASSERT_NE(m, nullptr);
  Motion::FRAME_DATA plain;
  Motion::CalcFrameDataFromKey(plain.m_quatArray, plain.m_fTransArray, m->GetMotionData(), m->GetJointInfo(), 1, false, true);
  // Has to be set before CalcCurrentMotion, which picks the pose by this flag.
  m->m_bLeftRightChange = 1;
  m->SetFrameCtr(10.0f);
  m->CalcCurrentMotion(true);
  const Motion::FRAME_DATA& mirrored = *m->GetCurrentFrameData();
  EXPECT_EQ(mirrored.m_bReverse, 1);
  // Legs 3/5 and feet 4/6 swap; hips, spine and head stay in place.
  const int slotOf[7] = {0, 1, 2, 5, 6, 3, 4};
  for (int i = 0; i < 7; ++i) {
    const int d = slotOf[i];
    const std::string what = "bone " + std::to_string(i);
    // A reflection in the plane x = 0 flips the x of a position, but for a rotation it keeps the
    // axis's x part and flips y and z. Zero components pass as well, since -0 equals 0 in
    // EXPECT_EQ.
    EXPECT_EQ(mirrored.m_quatArray[d].x, plain.m_quatArray[i].x) << what;
    EXPECT_EQ(mirrored.m_quatArray[d].y, -plain.m_quatArray[i].y) << what;
    EXPECT_EQ(mirrored.m_quatArray[d].z, -plain.m_quatArray[i].z) << what;
    EXPECT_EQ(mirrored.m_quatArray[d].w, plain.m_quatArray[i].w) << what;
    EXPECT_EQ(mirrored.m_fTransArray[d][0], -plain.m_fTransArray[i][0]) << what;
    EXPECT_EQ(mirrored.m_fTransArray[d][1], plain.m_fTransArray[i][1]) << what;
    EXPECT_EQ(mirrored.m_fTransArray[d][2], plain.m_fTransArray[i][2]) << what;
  }
}

TEST_F(MotionTest, TranslationsComeFromTheMotionOnlyWhenEnabledAndAnimated) {
  SampleChunk chunk;
  std::unique_ptr<MotionEx> m(chunk.Make(tools::kMotionSampleLoop));
  ASSERT_NE(m, nullptr);
  const std::vector<tools::BoneSpec> bones = tools::SampleSkeletonSpec();
  const tools::MotionSpec spec = tools::SampleLoopSpec();
  for (bool enable : {false, true}) {
    m->SetFrameCtr(20.0f);  // key 2
    m->CalcCurrentMotion(enable);
    const Motion::FRAME_DATA& fd = *m->GetCurrentFrameData();
    for (int i = 0; i < 7; ++i) {
      // The rest translation from the skeleton is the default; bones 0 and 3 alone are animated in
      // this motion, and only when translations are enabled.
      std::array<float, 3> want = bones[size_t(i)].translate;
      // The rows of translations go by key and the columns by animated bone, not by bone index:
      // bone 0 is column 0 and bone 3 is column 1.
      if (enable && (i == 0 || i == 3)) want = spec.translations[2][i == 0 ? 0 : 1];
      for (int a = 0; a < 3; ++a) EXPECT_EQ(fd.m_fTransArray[i][a], want[size_t(a)]) << enable << " bone " << i;
    }
  }
}

// The joint matrices in double: each bone's rotation (the row-vector matrix
// of its quaternion) with its translation, chained through its parents.
using M4 = std::array<std::array<double, 4>, 4>;
// The translation sits in the last row, as row vectors need. The signs of the w terms fix the
// turning sense: for a quarter turn about z (z = w = 0.7071) the first row is (0, -1, 0), so a row
// vector along +x goes to -y. Swapping those signs would transpose the rotation.
M4 Local(const Quaternion& q, const float* t) {
  const double x = q.x, y = q.y, z = q.z, w = q.w;
  M4 m{};
  m[0] = {1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y), 0};
  m[1] = {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x), 0};
  m[2] = {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y), 0};
  m[3] = {t[0], t[1], t[2], 1};
  return m;
}
// With row vectors the left matrix applies first, so a bone's local matrix goes in as a and its
// parent's as b. The result must start at zero because the loop adds into it.
M4 Mul(const M4& a, const M4& b) {
  M4 r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r[i][j] += a[i][k] * b[k][j];
  return r;
}

TEST_F(MotionTest, JointMatricesMatchADoublePrecisionChain) {
  SampleChunk chunk;
  std::unique_ptr<MotionEx> m(chunk.Make(tools::kMotionSampleLoop));
  ASSERT_NE(m, nullptr);
  const std::vector<tools::BoneSpec> bones = tools::SampleSkeletonSpec();
  // One counter on a key, one between keys 0 and 1, and one between keys 2 and 3, so both plain
  // and blended poses go through the chain.
  for (float counter : {0.0f, 7.5f, 23.0f}) {
    for (bool mirror : {false, true}) {
      m->m_bLeftRightChange = mirror;
      m->SetFrameCtr(counter);
      m->CalcCurrentMotion(true);
      // Rebuilds the joint matrices from the pose just calculated; without it GetJointMatrix would
      // not follow the new counter and mirror flag.
      m->UpdateJoint();
      const Motion::FRAME_DATA& fd = *m->GetCurrentFrameData();
      std::vector<M4> world(7);
      for (size_t i = 0; i < 7; ++i) {
        world[i] = Local(fd.m_quatArray[i], fd.m_fTransArray[i]);
        // Relies on parents standing before their children in the bone list: world[parent] must
        // already be complete here, otherwise the product would use a matrix of zeros.
        if (bones[i].parent >= 0) world[i] = Mul(world[i], world[size_t(bones[i].parent)]);
        EXPECT_EQ(m->GetParent(uint32_t(i)), bones[i].parent < 0 ? Motion::kNoParent : uint32_t(bones[i].parent));
        const Matrix* got = m->GetJointMatrix(uint32_t(i));
        for (int r = 0; r < 4; ++r)
          for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(got->m_element[r][c], world[i][size_t(r)][size_t(c)], 2e-5)
                << "counter " << counter << " bone " << i << " [" << r << "][" << c << "]";
      }
      // The waist position follows the translation row of joint 0 and is compared exactly, since
      // it should be the same float and not a second calculation.
      EXPECT_EQ(m->m_waistLocalPos.x, m->GetJointMatrix(0)->m_element[3][0]);
      EXPECT_EQ(m->m_waistLocalPos.z, m->GetJointMatrix(0)->m_element[3][2]);
    }
  }
  // Room for exactly seven matrices while 100 are asked for: if the count were not capped at the
  // joint count, the call would write past this array.
  float out[7][4][4];
  m->GetCurrentMatrixes(out, 100);  // at most the joint count
  EXPECT_EQ(out[6][3][1], m->GetJointMatrix(6)->m_element[3][1]);
  // Joints are 0 to 6, so 7 is the first index out of range and gives null.
  EXPECT_EQ(m->GetJointMatrix(7), nullptr);
}

// ---------------------------------------------------------------- cache

TEST_F(MotionTest, TwoMotionsOnOneKeyDecodeItOnce) {
  SampleChunk chunk;
  std::unique_ptr<MotionEx> a(chunk.Make(tools::kMotionSampleLoop));
  std::unique_ptr<MotionEx> b(chunk.Make(tools::kMotionSampleLoop));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Decodes are counted relative to this value, so those made earlier do not matter. The pose
  // count at the end is absolute and relies on the fixture having emptied the cache.
  const uint64_t before = Motion::GetDecodeCount();
  a->SetFrameCtr(10.0f);
  a->CalcCurrentMotion(true);
  EXPECT_EQ(Motion::GetDecodeCount(), before + 1);
  b->SetFrameCtr(10.0f);
  b->CalcCurrentMotion(true);
  EXPECT_EQ(Motion::GetDecodeCount(), before + 1);  // served from the cache
  // Another mirror flag, translation flag or key is another pose.
  b->m_bLeftRightChange = 1;
  b->CalcCurrentMotion(true);
  b->CalcCurrentMotion(false);
  b->SetFrameCtr(15.0f);  // keys 1 and 2: key 1 (mirrored, no translations) is cached
  b->CalcCurrentMotion(false);
  // Three more decodes: key 1 mirrored with translations, key 1 mirrored without, and key 2
  // mirrored without. With the first plain key 1 that makes the four cached poses.
  EXPECT_EQ(Motion::GetDecodeCount(), before + 4);
  EXPECT_EQ(Motion::GetCachedPoseCount(), 4u);
}

TEST_F(MotionTest, AfterTheCacheIsClearedABlockAtAnOldAddressIsDecodedAfresh) {
  // Two one-key motions of the same size: the second takes the first's
  // place, as a block loaded where a freed one stood.
  tools::MotionSpec first = tools::SampleOneKeySpec();
  tools::MotionSpec second = first;
  // One row is one key, with the same turn of 1.5 about z for all seven bones. Key and bone counts
  // stay those of the first motion, because Refill demands a block of equal size.
  second.rotations = {std::vector<tools::AxisAngle>(7, tools::AxisAngle{0, 0, 1, 1.5f})};
  const tools::Bytes firstBytes = tools::WriteMotionData(first);
  const tools::Bytes secondBytes = tools::WriteMotionData(second);
  OwnedBlock skel(tools::SampleSkeletonBlock());
  OwnedBlock md(firstBytes);
  std::unique_ptr<MotionEx> a(MotionEx::Create(skel.ji(), skel.size(), md.md(), md.size()));
  ASSERT_NE(a, nullptr);
  a->CalcCurrentMotion(false);
  // The first motion must be gone before its block is overwritten, since its destructor still
  // changes the user count stored there. Its pose stays behind in the cache.
  a.reset();
  md.Refill(secondBytes);
  // Without this the cached pose would still match the block address, key 0 and the same flags,
  // and the new motion would be given the old rotations.
  Motion::ClearFrameDataCache();  // what every stage end does
  std::unique_ptr<MotionEx> b(MotionEx::Create(skel.ji(), skel.size(), md.md(), md.size()));
  ASSERT_NE(b, nullptr);
  const uint64_t before = Motion::GetDecodeCount();
  b->CalcCurrentMotion(false);
  EXPECT_EQ(Motion::GetDecodeCount(), before + 1);
  Quaternion want;
  Motion::GetQuatElement(&want, md.md(), 0, 3);
  ExpectQuatEq(b->GetCurrentFrameData()->m_quatArray[3], want);
  // Shows that the rotation is the second block's: 1.5 about z gives z = sin(0.75) = 0.682. The
  // tolerance leaves room for the packing.
  EXPECT_NEAR(want.z, std::sin(0.75f), 1e-3f);
}

// ---------------------------------------------------------------- checks

TEST_F(MotionTest, BadBlocksMakeNoMotion) {
  for (const tools::BrokenMotion& b : tools::BrokenMotionVariants()) {
    // Also needed for the log check below: a block already reported is not logged again, so a
    // reused address would otherwise leave the log empty.
    Motion::ClearFrameDataCache();  // forgets the blocks already reported: buffers get reused
    OwnedBlock skel(b.skeleton);
    OwnedBlock md(b.motion);
    // The skeleton is checked first because the motion check takes its bone count from it; for a
    // bad skeleton the motion check is not run at all.
    const MotionCheck skelCheck = Motion::CheckJointInfo(skel.ji(), skel.size());
    if (b.skeletonFault) {
      EXPECT_EQ(skelCheck, b.expected) << b.name << ": " << MotionCheckName(skelCheck);
    } else {
      ASSERT_EQ(skelCheck, MotionCheck::kOk) << b.name;
      const MotionCheck check = Motion::CheckMotionData(md.md(), md.size(), uint32_t(skel.ji()->numBone));
      EXPECT_EQ(check, b.expected) << b.name << ": " << MotionCheckName(check);
    }
    testing::internal::CaptureStderr();
    // Both factories must refuse the same pair. The second refusal adds no log line, which is why
    // the count below is one and not two.
    EXPECT_EQ(MotionEx::Create(skel.ji(), skel.size(), md.md(), md.size()), nullptr) << b.name;
    EXPECT_EQ(Motion::Create(skel.ji(), skel.size(), md.md(), md.size()), nullptr) << b.name;
    const std::string log = testing::internal::GetCapturedStderr();
    // Logged once, with the block's label.
    const std::string label = b.skeletonFault ? "sample_skeleton" : "MLOOP";
    size_t count = 0;
    // Searching on from at + 1 moves past the hit just found; starting again at the same place
    // would never end.
    for (size_t at = log.find("no motion"); at != std::string::npos; at = log.find("no motion", at + 1)) ++count;
    EXPECT_EQ(count, 1u) << b.name << ": " << log;
    if (b.name != "skeleton_short" && b.name != "motion_short") {
      EXPECT_NE(log.find(label), std::string::npos) << b.name << ": " << log;
    }
    EXPECT_NE(log.find(MotionCheckName(b.expected)), std::string::npos) << b.name << ": " << log;
  }
  // Null blocks and a misaligned block.
  EXPECT_EQ(Motion::CheckJointInfo(nullptr, 100), MotionCheck::kNoBlock);
  OwnedBlock skel(tools::SampleSkeletonBlock());
  tools::Bytes shifted(2, 0);
  const tools::Bytes loop = tools::WriteMotionData(tools::SampleLoopSpec());
  shifted.insert(shifted.end(), loop.begin(), loop.end());
  OwnedBlock odd(shifted);
  // The two bytes in front put the block at an address that is not a multiple of four. The size
  // given is the block's true one, so that alignment is the one thing wrong with it.
  EXPECT_EQ(Motion::CheckMotionData(reinterpret_cast<MOTION_DATA*>(odd.data() + 2), loop.size(), 7),
            MotionCheck::kMisaligned);
  // Captured just to keep the expected message out of the test output; its text is not checked.
  testing::internal::CaptureStderr();
  EXPECT_EQ(Motion::Create(skel.ji(), skel.size(), nullptr, 0), nullptr);
  testing::internal::GetCapturedStderr();
}

TEST_F(MotionTest, TheSampleBlocksPassAndCountTheirUsersWithoutBeingRewritten) {
  SampleChunk chunk;
  std::size_t jiSize = 0;
  std::size_t mdSize = 0;
  auto* ji = reinterpret_cast<JOINTINFO*>(chunk.Block(tools::kMotionSampleSkeleton, &jiSize));
  MOTION_DATA* md = chunk.Motion(tools::kMotionSampleLoop, &mdSize);
  ASSERT_NE(ji, nullptr);
  ASSERT_NE(md, nullptr);
  for (const char* label : {tools::kMotionSampleLoop, tools::kMotionSampleOneKey, tools::kMotionSampleTwoKey}) {
    std::size_t size = 0;
    const MOTION_DATA* block = chunk.Motion(label, &size);
    EXPECT_EQ(Motion::CheckMotionData(block, size, 7), MotionCheck::kOk) << label;
  }
  // A copy of the whole block taken before any motion uses it, to be compared byte for byte once
  // the users are gone.
  const tools::Bytes before(reinterpret_cast<uint8_t*>(md), reinterpret_cast<uint8_t*>(md) + mdSize);
  EXPECT_EQ(md->refCnt, -1);
  EXPECT_EQ(ji->refCnt, -1);
  {
    std::unique_ptr<Motion> a(Motion::Create(ji, jiSize, md, mdSize));
    std::unique_ptr<Motion> b(Motion::Create(ji, jiSize, md, mdSize));
    ASSERT_NE(a, nullptr);
    // The count starts at -1 in the file, so two plain increments would give 1. Two users must
    // read as 2, which means the first one starts the count from zero.
    EXPECT_EQ(md->refCnt, 2);
    EXPECT_EQ(ji->refCnt, 2);
    a->CalcCurrentMotion(true);
    a->UpdateJoint();
  }
  // Once used, a block with no users reads 0 and does not go back to -1.
  EXPECT_EQ(md->refCnt, 0);
  // Everything but the count is as written: offsets stay offsets.
  tools::Bytes after(reinterpret_cast<uint8_t*>(md), reinterpret_cast<uint8_t*>(md) + mdSize);
  // Puts the file's -1 back into the copy, so the comparison covers every other byte of the block.
  tools::PutU32(after, tools::motionfmt::kMotionRefCnt, 0xFFFFFFFFu);
  EXPECT_EQ(after, before);
  // Bone 3 is paired with bone 5, and the field still holds that bone's offset in the file, not an
  // address, even after motions have used the skeleton.
  EXPECT_EQ(Motion::BoneOf(ji, 3)->pBonePair, tools::motionfmt::Bone(5));
}

TEST_F(MotionTest, SwitchingTakesABlockOfTheSameBoneCountOnly) {
  SampleChunk chunk;
  std::unique_ptr<MotionEx> m(chunk.Make(tools::kMotionSampleLoop));
  ASSERT_NE(m, nullptr);
  std::size_t size = 0;
  MOTION_DATA* loop = m->GetMotionData();
  MOTION_DATA* two = chunk.Motion(tools::kMotionSampleTwoKey, &size);
  m->SetFrameCtr(12.0f);
  // Success returns the block that was in use, and the user count moves from the old block to the
  // new one; a refusal returns null.
  EXPECT_EQ(m->SwitchMotionData(two, size), loop);
  EXPECT_EQ(m->GetMotionData(), two);
  EXPECT_EQ(m->GetFrameCtr(), 12.0f);  // the counter stays
  EXPECT_EQ(loop->refCnt, 0);
  EXPECT_EQ(two->refCnt, 1);
  EXPECT_EQ(m->GetMaxNumFrame(), 16u);

  // A motion for a three-bone skeleton is refused; so is a block that is too short.
  tools::MotionSpec small = tools::SampleTwoKeySpec();
  // Cuts each key's row to three bones, so the block is well formed in itself and fails only
  // against the seven-bone skeleton.
  for (auto& row : small.rotations) row.resize(3);
  OwnedBlock other(tools::WriteMotionData(small));
  testing::internal::CaptureStderr();
  EXPECT_EQ(m->SwitchMotionData(other.md(), other.size()), nullptr);
  // The loop block is good; only the size passed in is too small, so the refusal must come from
  // the size argument.
  EXPECT_EQ(m->SwitchMotionData(loop, 60), nullptr);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("bone count is not the skeleton's"), std::string::npos) << log;
  // A refused switch changes nothing: the motion keeps its block and that block's user count stays
  // at one.
  EXPECT_EQ(m->GetMotionData(), two);
  EXPECT_EQ(two->refCnt, 1);
}

// ---------------------------------------------------------------- counter

TEST_F(MotionTest, CountersClampAndWrapByTheLastFrameIndex) {
  SampleChunk chunk;
  std::unique_ptr<MotionEx> m(chunk.Make(tools::kMotionSampleLoop));  // 31 frames: last 30
  ASSERT_NE(m, nullptr);
  struct Case {
    float in;
    float wrapped;
    bool wraps;
    float clamped;
    bool clamps;
  };
  // Frame 30 wraps to 0 but is not clamped. Wrapping is not a plain remainder: further than one
  // length outside, the counter goes to an end, so 65 gives 0 and not 5, and -40 gives 30 and not
  // 20.
  const Case cases[] = {
      {30.5f, 0.5f, true, 30.0f, true},   {-0.5f, 29.5f, true, 0.0f, true}, {15.0f, 15.0f, false, 15.0f, false},
      {30.0f, 0.0f, true, 30.0f, false},  {0.0f, 0.0f, false, 0.0f, false}, {65.0f, 0.0f, true, 30.0f, true},
      {-40.0f, 30.0f, true, 0.0f, true},
  };
  for (const Case& c : cases) {
    // Both calls write through their pointer, so each gets its own copy of the input.
    float w = c.in;
    EXPECT_EQ(m->RapAroundFrameCtr(&w), c.wraps) << c.in;
    EXPECT_EQ(w, c.wrapped) << c.in;
    float s = c.in;
    EXPECT_EQ(m->SaturateFrameCtr(&s), c.clamps) << c.in;
    EXPECT_EQ(s, c.clamped) << c.in;
  }
  // A NaN compares false with both limits, so a simple range test would let it through; it has to
  // come back as 0 and be reported as clamped.
  float nan = std::nanf("");
  EXPECT_TRUE(m->SaturateFrameCtr(&nan));
  EXPECT_EQ(nan, 0.0f);
  m->SetFrameCtr(3.0f);
  m->AddFrameCtr(1.0f);  // two motion frames per step
  EXPECT_EQ(m->GetFrameCtr(), 5.0f);
}

}  // namespace
