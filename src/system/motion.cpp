/*
 * Plays key-framed skeletal motion from raw skeleton and motion blocks. Create checks both blocks
 * first, and the later code follows their offsets without testing again. CalcCurrentMotion decodes
 * the keys around the frame counter through a cache shared by the motions and leaves the blended
 * pose in m_currentFD; UpdateJoint must follow it to run the solvers and compose the joint
 * matrices. The blocks are used in place, and only their reference counts are written.
 */
#include "system/motion.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/fatal.h"
#include "system/inversekinematics.h"
#include "system/templatelib/loopbuf.h"

namespace {

constexpr uint32_t kJointInfoHeader = sizeof(JOINTINFO);
constexpr uint32_t kBoneRecord = sizeof(BONE);
constexpr float kAngleStep = 0.0061479308f;  // pi / 511
// The two top bits of a packed quaternion count thirds of an angle step.
constexpr float kThird = 0.33333334f;
// Measured in frames, while the blend epsilon below is a fraction of the span between two poses.
constexpr float kKeyEpsilon = 0.00001f;
constexpr float kBlendEpsilon = 0.0001f;

// The poses decoded so far, shared by every motion.
orvane::loopbuf<Motion::FRAME_DATA, Motion::kCacheSize> g_frameDataCache;
uint64_t g_nDecodes = 0;

// Bad blocks already reported, so that a block refused every frame is
// reported once.
struct LoggedBlock {
  const void* block = nullptr;
  MotionCheck check = MotionCheck::kOk;
};
orvane::loopbuf<LoggedBlock, 16> g_logged;

// An address serves as the identity of a block in the pose cache, so a different block loaded at
// the same address looks the same until the cache is cleared.
uint64_t Identity(const void* p) { return static_cast<uint64_t>(reinterpret_cast<std::uintptr_t>(p)); }

template <class T>
const T* At(const void* base, uint32_t offset) {
  return reinterpret_cast<const T*>(static_cast<const std::byte*>(base) + offset);
}

// Whether `bytes` from `offset` lie inside a block of `size` bytes, on an
// `align` boundary (the block itself is at least 4-byte aligned).
bool InBlock(uint64_t offset, uint64_t bytes, std::size_t size, uint32_t align) {
  // Comparing with size - offset, after offset <= size has held, avoids the sum offset + bytes,
  // which could wrap.
  return offset % align == 0 && offset <= size && bytes <= size - offset;
}

// A bone link: 0, or the offset of record index < limit. Sets *index
// (kNoParent for 0).
bool LinkIndex(uint32_t link, uint32_t limit, uint32_t* index) {
  if (link == 0) {
    *index = Motion::kNoParent;
    return true;
  }
  // The first test keeps the unsigned subtraction from wrapping; the second refuses a link into
  // the middle of a record.
  if (link < kJointInfoHeader || (link - kJointInfoHeader) % kBoneRecord != 0) return false;
  *index = (link - kJointInfoHeader) / kBoneRecord;
  return *index < limit;
}

// Adds as unsigned so that a count at its limit wraps instead of causing signed overflow, which is
// undefined.
void AddRef(int32_t* count, int32_t delta) {
  *count = static_cast<int32_t>(static_cast<uint32_t>(*count) + static_cast<uint32_t>(delta));
}

// The motion block's reference count: -1 in the file means "not yet used".
void AddMotionRef(MOTION_DATA* md, int32_t delta) {
  if (md->refCnt == -1) md->refCnt = 0;
  AddRef(&md->refCnt, delta);
}

}  // namespace

const char* MotionCheckName(MotionCheck check) {
  switch (check) {
    case MotionCheck::kOk:
      return "ok";
    case MotionCheck::kNoBlock:
      return "no block";
    case MotionCheck::kMisaligned:
      return "block not on a 4-byte boundary";
    case MotionCheck::kShortBlock:
      return "block shorter than its header";
    case MotionCheck::kBadBoneCount:
      return "bone count outside 1..41";
    case MotionCheck::kBonesPastBlock:
      return "bone records past the block";
    case MotionCheck::kBadParent:
      return "a parent link is not an earlier bone";
    case MotionCheck::kBadPair:
      return "a pair link is not a bone that pairs back";
    case MotionCheck::kBoneCountMismatch:
      return "bone count is not the skeleton's";
    case MotionCheck::kNoKeys:
      return "key count outside 1..65535";
    case MotionCheck::kNoFrames:
      return "frame count outside 1..65536";
    case MotionCheck::kBadTraRate:
      return "translation rate not finite and non-zero";
    case MotionCheck::kArrayPastBlock:
      return "an array lies past the block or is misaligned";
    case MotionCheck::kBadKeys:
      return "keys not ascending from 0";
    case MotionCheck::kBadTraBones:
      return "animated bones not ascending below the bone count";
  }
  return "unknown fault";
}

// ---------------------------------------------------------------- checks

MotionCheck Motion::CheckJointInfo(const JOINTINFO* ji, std::size_t blockSize) {
  // The order matters: pointer, alignment and header size must hold before numBone is read, and
  // the record range must hold before any bone is read.
  if (ji == nullptr) return MotionCheck::kNoBlock;
  if (reinterpret_cast<std::uintptr_t>(ji) % 4 != 0) return MotionCheck::kMisaligned;
  if (blockSize < kJointInfoHeader) return MotionCheck::kShortBlock;
  if (ji->numBone < 1 || ji->numBone > static_cast<int32_t>(kMaxJoint)) return MotionCheck::kBadBoneCount;
  const uint32_t n = static_cast<uint32_t>(ji->numBone);
  if (!InBlock(kJointInfoHeader, uint64_t{n} * kBoneRecord, blockSize, 4)) return MotionCheck::kBonesPastBlock;
  for (uint32_t i = 0; i < n; ++i) {
    const BONE* bone = BoneOf(ji, i);
    uint32_t parent = 0;
    // With i as the limit, a parent must come before its bone, and bone 0 can have none.
    // UpdateJoint depends on this, since it composes all joints in one forward pass.
    if (!LinkIndex(bone->pBoneParent, i, &parent)) return MotionCheck::kBadParent;
    uint32_t pair = 0;
    if (!LinkIndex(bone->pBonePair, n, &pair)) return MotionCheck::kBadPair;
    // Mirroring moves each bone's pose into its partner's slot: a pairing
    // that is not mutual would leave a slot unwritten.
    if (pair != kNoParent) {
      // If bone 3 names 7, then 7 must name 3. A bone that names itself passes.
      uint32_t back = 0;
      if (!LinkIndex(BoneOf(ji, pair)->pBonePair, n, &back) || back != i) return MotionCheck::kBadPair;
    }
  }
  return MotionCheck::kOk;
}

MotionCheck Motion::CheckMotionData(const MOTION_DATA* md, std::size_t blockSize, uint32_t numBone) {
  if (md == nullptr) return MotionCheck::kNoBlock;
  if (reinterpret_cast<std::uintptr_t>(md) % 4 != 0) return MotionCheck::kMisaligned;
  if (blockSize < sizeof(MOTION_DATA)) return MotionCheck::kShortBlock;
  // Rotations are stored in rows of bone_num words and written to slots of the skeleton's bones,
  // so the two counts must be equal.
  if (md->bone_num != numBone) return MotionCheck::kBoneCountMismatch;
  if (md->key_num < 1 || md->key_num > 0xFFFF) return MotionCheck::kNoKeys;
  // The key search works on 16-bit frame numbers.
  if (md->frame_num < 1 || md->frame_num > 0x10000) return MotionCheck::kNoFrames;
  // The reciprocal is tested too because decoding multiplies by it: a rate of 1e-39 is finite and
  // non-zero, yet 1 / rate overflows a float.
  if (!std::isfinite(md->tra_rate) || md->tra_rate == 0.0f || !std::isfinite(1.0f / md->tra_rate)) {
    return MotionCheck::kBadTraRate;
  }
  // Sizes are computed in 64 bits so that a large count cannot wrap into a small size. With 10
  // keys, 20 bones and 2 translated bones, the rotations take 800 bytes and the translations 120.
  const uint64_t keys = md->key_num;
  const uint64_t traBones = md->tra_bone_num;
  if (!InBlock(md->key_ptr, keys * 2, blockSize, 2) || !InBlock(md->tra_bone_ptr, traBones * 2, blockSize, 2) ||
      !InBlock(md->rot_ptr, keys * md->bone_num * 4, blockSize, 4) ||
      !InBlock(md->tra_ptr, keys * traBones * 6, blockSize, 2)) {
    return MotionCheck::kArrayPastBlock;
  }
  const uint16_t* key = At<uint16_t>(md, md->key_ptr);
  // A first key at 0 means every frame has a key at or before it, which BSearchKey needs for its
  // lo - 1.
  if (key[0] != 0) return MotionCheck::kBadKeys;
  for (uint32_t k = 1; k < md->key_num; ++k) {
    // Strict ascent also keeps the span between two neighbouring keys above 0; CalcCurrentMotion
    // divides by it.
    if (key[k] <= key[k - 1]) return MotionCheck::kBadKeys;
  }
  const uint16_t* bone = At<uint16_t>(md, md->tra_bone_ptr);
  for (uint32_t j = 0; j < md->tra_bone_num; ++j) {
    // Ascending order lets CalcFrameDataFromKey walk this list once with a single cursor beside
    // the bones.
    if (bone[j] >= md->bone_num || (j > 0 && bone[j] <= bone[j - 1])) return MotionCheck::kBadTraBones;
  }
  return MotionCheck::kOk;
}

// Returns true when the block must not be used. The report is keyed by block and fault together,
// so a second kind of fault in the same block is still printed.
bool Motion::Refuse(const void* block, std::size_t size, const char* kind, MotionCheck check) {
  if (check == MotionCheck::kOk) return false;
  const LoggedBlock probe;
  const bool seen = g_logged.find(probe, [&](const LoggedBlock& e, const LoggedBlock&) {
    return e.block == block && e.check == check;
  }) != nullptr;
  if (!seen) {
    g_logged.push(LoggedBlock{block, check});
    // The label, when the block is long enough to hold it.
    char label[33] = {};
    // A misaligned block is not read for its label, and a short one only when the label field
    // fits. The buffer has one byte more than the longest copy and starts zeroed, so the text
    // stays terminated.
    if (block != nullptr && check != MotionCheck::kMisaligned) {
      if (std::strcmp(kind, "skeleton") == 0 && size >= offsetof(JOINTINFO, numBone)) {
        std::memcpy(label, static_cast<const JOINTINFO*>(block)->fileName, 32);
      } else if (std::strcmp(kind, "motion") == 0 && size >= offsetof(MOTION_DATA, bone_num)) {
        std::memcpy(label, static_cast<const MOTION_DATA*>(block)->labelname, 16);
      }
    }
    for (char& c : label) {
      // Keeps control and non-ASCII bytes of a damaged label out of the log line.
      if (c != 0 && (c < 0x20 || c > 0x7E)) c = '?';
    }
    std::fprintf(stderr, "%s \"%s\": %s: no motion\n", kind, label, MotionCheckName(check));
  }
  return true;
}

bool Motion::CheckPair(JOINTINFO* ji, std::size_t jiSize, MOTION_DATA* md, std::size_t mdSize) {
  // The skeleton goes first because the motion check reads its numBone.
  if (Refuse(ji, jiSize, "skeleton", CheckJointInfo(ji, jiSize))) return false;
  return !Refuse(md, mdSize, "motion", CheckMotionData(md, mdSize, static_cast<uint32_t>(ji->numBone)));
}

// ---------------------------------------------------------------- lifecycle

Motion* Motion::Create(JOINTINFO* ji, std::size_t jiSize, MOTION_DATA* md, std::size_t mdSize) {
  if (!CheckPair(ji, jiSize, md, mdSize)) return nullptr;
  return new Motion(ji, md);
}

// Expects blocks that passed CheckPair. Both are kept by pointer and counted in place, so they
// must be writable and outlive the player.
Motion::Motion(JOINTINFO* ji, MOTION_DATA* md)
    : m_lpMD(md),
      m_lpJointInfo(ji),
      m_fFrameCtr(0.0f),
      m_currentFD(),
      m_lpJointMtx(nullptr),
      m_nJointInfoLen(md->bone_num),
      m_nDynJointInfoLen(0),
      m_waistLocalPos(0.0f, 0.0f, 0.0f, 1.0f),
      m_bLeftRightChange(0),
      m_bWaistLRChange(1),
      m_listpIK(),
      m_bEnableIK(0) {
  m_lpJointMtx = new JointMatrix[m_nJointInfoLen];
  SetupMotionData(md);
  AddMotionRef(md, 1);
  // The bone links stay offsets: only the count changes.
  if (ji->refCnt == -1) ji->refCnt = 0;
  AddRef(&ji->refCnt, 1);
}

// The delegated constructor allocates the matrices and counts the blocks, so the assignment starts
// from a complete object. Solvers are not copied.
Motion::Motion(const Motion& other) : Motion(other.m_lpJointInfo, other.m_lpMD) { *this = other; }

Motion::~Motion() {
  AddMotionRef(m_lpMD, -1);
  delete[] m_lpJointMtx;
  m_lpJointMtx = nullptr;
  DetachIKAll();
}

Motion& Motion::operator=(const Motion& other) {
  if (this == &other) return *this;
  // The solver list and its enable flag are not assigned: each player deletes its own solvers, and
  // sharing them would delete them twice.
  AddMotionRef(m_lpMD, -1);
  AddMotionRef(other.m_lpMD, 1);
  // Solvers work on this skeleton's bones: they cannot follow a change of
  // skeleton.
  if (m_lpJointInfo != other.m_lpJointInfo) DetachIKAll();
  m_lpMD = other.m_lpMD;
  m_lpJointInfo = other.m_lpJointInfo;
  m_fFrameCtr = other.m_fFrameCtr;
  m_currentFD = other.m_currentFD;
  // A copy between players of one skeleton (a blend's snapshot of the
  // motion it leaves, taken at every change of motion) keeps its matrices:
  // every one is overwritten below.
  if (m_lpJointMtx == nullptr || m_nJointInfoLen != other.m_nJointInfoLen) {
    delete[] m_lpJointMtx;
    m_lpJointMtx = new JointMatrix[other.m_nJointInfoLen];
  }
  for (unsigned int i = 0; i < other.m_nJointInfoLen; ++i) m_lpJointMtx[i].DuplicateMatrix(&other.m_lpJointMtx[i]);
  m_nJointInfoLen = other.m_nJointInfoLen;
  m_nDynJointInfoLen = other.m_nDynJointInfoLen;
  m_waistLocalPos = other.m_waistLocalPos;
  m_bLeftRightChange = other.m_bLeftRightChange;
  m_bWaistLRChange = other.m_bWaistLRChange;
  return *this;
}

void Motion::SetupMotionData(MOTION_DATA* md) {
  // Nothing to relocate: the offsets are resolved on use.
  if (md->refCnt == -1) md->refCnt = 0;
}

// Returns the replaced block, or null on a refusal, in which case the current motion plays on. The
// frame counter is kept; CalcCurrentMotion clamps it to the new length.
MOTION_DATA* Motion::SwitchMotionData(MOTION_DATA* md, std::size_t mdSize) {
  const MotionCheck check = CheckMotionData(md, mdSize, m_nJointInfoLen);
  if (Refuse(md, mdSize, "motion", check)) return nullptr;
  MOTION_DATA* old = m_lpMD;
  SetupMotionData(md);
  // The new block is counted before the old one is released, so switching to the block already
  // playing goes from 1 to 2 and back without touching 0.
  AddMotionRef(md, 1);
  AddMotionRef(old, -1);
  m_lpMD = md;
  return old;
}

// Takes ownership of the solver even when it refuses it, so the caller must not use a non-null ik
// after false. A solver has to work on this skeleton and on this player's own quaternion array,
// because UpdateJoint reads its result from there.
bool Motion::AttachIK(InverseKinematics* ik) {
  if (ik == nullptr) return false;
  if (!ik->IsValid() || ik->m_pJointInfo != m_lpJointInfo || ik->m_aQuaternion != m_currentFD.m_quatArray) {
    delete ik;
    return false;
  }
  if (!m_listpIK.push_back(ik)) {
    platform::Fatal("engine heap exhausted: no room to attach a solver to a motion");
  }
  m_bEnableIK = 1;
  return true;
}

void Motion::DetachIKAll() {
  for (auto it = m_listpIK.begin(); it != m_listpIK.end();) {
    delete *it;
    // The loop goes on from the position erase returns, as the erased one can no longer be
    // advanced.
    it = m_listpIK.erase(it);
  }
}

// ---------------------------------------------------------------- blocks

const BONE* Motion::BoneOf(const JOINTINFO* ji, uint32_t i) {
  return At<BONE>(ji, kJointInfoHeader + i * kBoneRecord);
}

// Undoes the offset without checks and relies on CheckJointInfo. Zero is free to mean no link
// because record 0 starts after the header.
uint32_t Motion::ParentOf(const JOINTINFO* ji, uint32_t i) {
  const uint32_t link = BoneOf(ji, i)->pBoneParent;
  return link == 0 ? kNoParent : (link - kJointInfoHeader) / kBoneRecord;
}

uint32_t Motion::PairOf(const JOINTINFO* ji, uint32_t i) {
  const uint32_t link = BoneOf(ji, i)->pBonePair;
  return link == 0 ? kNoParent : (link - kJointInfoHeader) / kBoneRecord;
}

const uint16_t* Motion::GetKeyArray() const { return At<uint16_t>(m_lpMD, m_lpMD->key_ptr); }

// ---------------------------------------------------------------- decoding

void Motion::DecompressQuat(float* x, float* y, float* z, float* w, PackedQuat packed) {
  // From the top, the word holds 2 fraction bits and then x, y and z in 10 bits each. The
  // direction of the three is the axis and the largest magnitude is the angle in steps: (0, 511,
  // 0) with no fraction is pi about y, giving (0, 1, 0) and w near 0.
  const uint32_t word = packed.retValue;
  // Signed 10-bit fields: shift each to the top, then back down.
  const int32_t ix = static_cast<int32_t>(word << 2) >> 22;
  const int32_t iy = static_cast<int32_t>(word << 12) >> 22;
  const int32_t iz = static_cast<int32_t>(word << 22) >> 22;
  const uint32_t adjustment = word >> 30;
  // Without an axis the length below would be 0 and the division would fail; the fraction bits are
  // ignored in this case.
  if (ix == 0 && iy == 0 && iz == 0) {
    *x = 0.0f;
    *y = 0.0f;
    *z = 0.0f;
    *w = 1.0f;
    return;
  }
  int32_t m = std::abs(ix);
  if (std::abs(iy) > m) m = std::abs(iy);
  if (std::abs(iz) > m) m = std::abs(iz);
  // A largest field of 100 with fraction bits 2 is 100.667 steps, about 0.619 radians.
  const float angle = (static_cast<float>(m) + static_cast<float>(adjustment) * kThird) * kAngleStep;
  const float fx = static_cast<float>(ix);
  const float fy = static_cast<float>(iy);
  const float fz = static_cast<float>(iz);
  const float len = std::sqrt(fx * fx + fy * fy + fz * fz);
  // Dividing by the length here normalises the axis and applies the half-angle sine in one factor.
  const float s = std::sin(angle / 2.0f) / len;
  *x = fx * s;
  *y = fy * s;
  *z = fz * s;
  *w = std::cos(angle / 2.0f);
}

void Motion::GetQuatElement(Quaternion* q, const MOTION_DATA* md, uint32_t key, uint32_t bone) {
  PackedQuat packed;
  // One row per key: key 2, bone 5 of 20 bones is word 45.
  packed.retValue = At<uint32_t>(md, md->rot_ptr)[key * md->bone_num + bone];
  DecompressQuat(&q->x, &q->y, &q->z, &q->w, packed);
}

void Motion::CalcFrameDataFromKey(Quaternion* quat, float (*trans)[3], const MOTION_DATA* md, const JOINTINFO* ji,
                                  uint32_t key, bool reverse, bool enableTrans) {
  const float factor = 1.0f / md->tra_rate;
  const uint16_t* traBone = At<uint16_t>(md, md->tra_bone_ptr);
  // Each key holds three 16-bit values per translated bone, so this skips the rows of the earlier
  // keys.
  const int16_t* value = At<int16_t>(md, md->tra_ptr) + std::size_t{key} * md->tra_bone_num * 3;
  uint32_t j = 0;
  const uint32_t n = static_cast<uint32_t>(ji->numBone);
  for (uint32_t i = 0; i < n; ++i) {
    // Reading follows bone i while writing goes to slot d. When mirrored, a paired bone's pose
    // lands in its partner's slot and an unpaired one stays in place.
    uint32_t d = i;
    if (reverse) {
      const uint32_t pair = PairOf(ji, i);
      if (pair != kNoParent) d = pair;
    }
    // The value pointer and j move only when a bone has a stored translation. The other bones, or
    // all of them with enableTrans off, take the skeleton's fixed offset.
    if (enableTrans && j < md->tra_bone_num && traBone[j] == i) {
      trans[d][0] = static_cast<float>(value[0]) * factor;
      trans[d][1] = static_cast<float>(value[1]) * factor;
      trans[d][2] = static_cast<float>(value[2]) * factor;
      value += 3;
      ++j;
    } else {
      const BONE* bone = BoneOf(ji, i);
      trans[d][0] = bone->translateX;
      trans[d][1] = bone->translateY;
      trans[d][2] = bone->translateZ;
    }
    GetQuatElement(&quat[d], md, key, i);
    // Mirrors across the plane x = 0: a translation of (2, 5, 1) becomes (-2, 5, 1), and the
    // quaternion keeps x and w.
    if (reverse) {
      quat[d].y = -quat[d].y;
      quat[d].z = -quat[d].z;
      trans[d][0] = -trans[d][0];
    }
  }
}

const Motion::FRAME_DATA* Motion::CalcFrameData(const MOTION_DATA* md, uint32_t key, bool reverse,
                                                bool enableTrans) const {
  // The skeleton and both flags belong to the key because each changes the decoded pose. The
  // returned pointer leads into the shared buffer and holds only until a later decode reuses the
  // slot.
  const uint64_t sig = Identity(md);
  const uint64_t jointSig = Identity(m_lpJointInfo);
  const uint8_t rev = reverse ? 1 : 0;
  const uint8_t tra = enableTrans ? 1 : 0;
  static const FRAME_DATA kProbe;
  FRAME_DATA* hit = g_frameDataCache.find(kProbe, [&](const FRAME_DATA& e, const FRAME_DATA&) {
    return e.m_nSig == sig && e.m_nKey == key && e.m_bReverse == rev && e.m_bEnableTrans == tra &&
           e.m_nJointSig == jointSig;
  });
  if (hit != nullptr) return hit;
  FRAME_DATA* slot = g_frameDataCache.next();
  CalcFrameDataFromKey(slot->m_quatArray, slot->m_fTransArray, md, m_lpJointInfo, key, reverse, enableTrans);
  slot->m_nSig = sig;
  slot->m_nJointSig = jointSig;
  slot->m_nKey = key;
  slot->m_bReverse = rev;
  slot->m_bEnableTrans = tra;
  ++g_nDecodes;
  return slot;
}

// Needed before a block's memory is reused, since entries are matched by address and would
// otherwise hand out the old block's poses. Clearing the log lets faults at those addresses be
// reported again.
void Motion::ClearFrameDataCache() {
  g_frameDataCache.clear();
  g_logged.clear();
}

uint64_t Motion::GetDecodeCount() { return g_nDecodes; }

unsigned int Motion::GetCachedPoseCount() { return g_frameDataCache.written(); }

// ---------------------------------------------------------------- poses

uint16_t Motion::BSearchKey(const uint16_t* keys, uint16_t n, uint16_t frame) {
  if (n <= 1) return 0;
  // Finds the last key at or before the frame but stops at n - 2, so that key k + 1 exists. With
  // keys 0, 10, 20, frame 12 gives 1, and frames 20 and 25 give 1 as well.
  unsigned int lo = 0;
  unsigned int hi = n - 1u;
  while (lo < hi) {
    const unsigned int mid = (lo + hi) / 2;
    if (frame < keys[mid]) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return static_cast<uint16_t>(lo - 1);
}

void Motion::Interpolate(Quaternion* outQ, float (*outT)[3], const Quaternion* q0, const float (*t0)[3],
                         const Quaternion* q1, const float (*t1)[3], float t, unsigned int n) {
  // Close to either end the pose is copied unchanged, which skips the slerp.
  if (t < kBlendEpsilon || t > 1.0f - kBlendEpsilon) {
    const Quaternion* q = t < kBlendEpsilon ? q0 : q1;
    const float (*tr)[3] = t < kBlendEpsilon ? t0 : t1;
    for (unsigned int i = 0; i < n; ++i) {
      outQ[i] = q[i];
      outT[i][0] = tr[i][0];
      outT[i][1] = tr[i][1];
      outT[i][2] = tr[i][2];
    }
    return;
  }
  const float s = 1.0f - t;
  for (unsigned int i = 0; i < n; ++i) {
    outQ[i].Slerp(&q0[i], &q1[i], t);
    // Translations blend linearly: 2 and 6 at t = 0.25 give 3.
    for (int c = 0; c < 3; ++c) outT[i][c] = t0[i][c] * s + t1[i][c] * t;
  }
}

void Motion::TakePose(const FRAME_DATA* fd) {
  if (fd != &m_currentFD) m_currentFD = *fd;
}

// Fills m_currentFD only; the joint matrices keep the former pose until UpdateJoint runs. The
// counter is clamped in the member itself, so a value past the end does not persist.
void Motion::CalcCurrentMotion(bool enableTrans) {
  SaturateFrameCtr(&m_fFrameCtr);
  const float f = m_fFrameCtr;
  const uint16_t* keys = GetKeyArray();
  const uint16_t n = static_cast<uint16_t>(m_lpMD->key_num);
  const bool reverse = m_bLeftRightChange != 0;
  // The counter lies in 0 .. frame_num - 1 <= 65535 after the clamp.
  const uint16_t k = BSearchKey(keys, n, static_cast<uint16_t>(static_cast<uint32_t>(f)));
  // A one-key motion is that key's pose: there is no second key to read.
  if (n <= 1 || f - static_cast<float>(keys[k]) < kKeyEpsilon) {
    TakePose(CalcFrameData(m_lpMD, k, reverse, enableTrans));
    return;
  }
  // Also true beyond the last key, where the difference is negative: with keys 0, 10, 20, a
  // counter of 25 holds the pose of key 20.
  if (static_cast<float>(keys[k + 1]) - f < kKeyEpsilon) {
    TakePose(CalcFrameData(m_lpMD, k + 1u, reverse, enableTrans));
    return;
  }
  const FRAME_DATA* a = CalcFrameData(m_lpMD, k, reverse, enableTrans);
  const FRAME_DATA* b = CalcFrameData(m_lpMD, k + 1u, reverse, enableTrans);
  // Decoding B may have reused A's slot.
  if (a == b) a = CalcFrameData(m_lpMD, k, reverse, enableTrans);
  // Between keys 10 and 20, a counter of 12.5 gives t = 0.25.
  const float t = (f - static_cast<float>(keys[k])) / static_cast<float>(keys[k + 1] - keys[k]);
  Interpolate(m_currentFD.m_quatArray, m_currentFD.m_fTransArray, a->m_quatArray, a->m_fTransArray, b->m_quatArray,
              b->m_fTransArray, t, m_nJointInfoLen);
}

void Motion::UpdateJoint() {
  // Solvers run first because they work on the quaternions that the loop below turns into
  // matrices.
  if (m_bEnableIK) {
    for (auto it = m_listpIK.begin(); it != m_listpIK.end(); ++it) (*it)->Execute();
  }
  for (unsigned int i = 0; i < m_nJointInfoLen; ++i) {
    Matrix& m = m_lpJointMtx[i];
    m_currentFD.m_quatArray[i].ToMatrix(&m);
    m.m_element[3][0] = m_currentFD.m_fTransArray[i][0];
    m.m_element[3][1] = m_currentFD.m_fTransArray[i][1];
    m.m_element[3][2] = m_currentFD.m_fTransArray[i][2];
    const uint32_t parent = ParentOf(m_lpJointInfo, i);
    // The parent's index is lower, so its matrix already includes its own ancestors, and one
    // product is enough for each joint.
    if (parent != kNoParent) m.MulMatrixFromRight(&m_lpJointMtx[parent]);
  }
  // Joint 0 has no parent, so its translation row is unaffected by any other joint.
  const float (*e)[4] = m_lpJointMtx[0].m_element;
  m_waistLocalPos = POINT3D(e[3][0], e[3][1], e[3][2], 1.0f);
}

void Motion::GetCurrentMatrixes(float (*out)[4][4], unsigned int n) const {
  // A larger n is cut to the joint count, and the entries of out beyond it are left untouched.
  if (n > m_nJointInfoLen) n = m_nJointInfoLen;
  for (unsigned int i = 0; i < n; ++i) m_lpJointMtx[i].ExportElement(out[i]);
}

// ---------------------------------------------------------------- counter

bool Motion::SaturateFrameCtr(float* ctr) const {
  // Frames count from 0, so a motion of 30 frames clamps at 29. The result tells whether the
  // counter was changed.
  const float last = static_cast<float>(m_lpMD->frame_num - 1);
  if (*ctr > last) {
    *ctr = last;
    return true;
  }
  if (!(*ctr >= 0.0f)) {  // below 0, or NaN
    *ctr = 0.0f;
    return true;
  }
  return false;
}

bool Motion::RapAroundFrameCtr(float* ctr) const {
  // The last frame and frame 0 count as one instant. With 30 frames the span is 29, so 29 becomes
  // 0, 31.5 becomes 2.5 and -2 becomes 27.
  const float last = static_cast<float>(m_lpMD->frame_num - 1);
  if (*ctr >= last) {
    *ctr -= last;
    // Only one span is taken off. A counter still too high restarts at 0, and one still below 0
    // after the addition further down goes to the last frame: -40 becomes -11, then 29.
    if (*ctr >= last) *ctr = 0.0f;
    return true;
  }
  if (*ctr < 0.0f) {
    *ctr += last;
    if (*ctr < 0.0f) *ctr = last;
    return true;
  }
  return false;
}
