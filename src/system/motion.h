#pragma once
// Skeletal motion: one animation (a MOTION_DATA block) played on one
// skeleton (a JOINTINFO block), both used in place from chunk files. The
// owner moves a frame counter, asks for the pose at that counter
// (CalcCurrentMotion) and has one model-space matrix built per joint
// (UpdateJoint); mesh frames copy the matrices for skinned drawing, and
// fish, lure and angler read single joints.
//
// The blocks are never rewritten: array offsets and bone links stay byte
// offsets from the block's start and are resolved on every use. Only the
// informative reference counts change (-1 in the file, then 0 plus one per
// motion made on the block); nothing frees a block when its count drops.
//
// A motion is only made on blocks that pass CheckJointInfo and
// CheckMotionData against the sizes the chunk loaders give (Create): every
// array inside its block, 1 to 41 bones with parents before their children,
// keys ascending from 0 and so on. A bad block makes no motion; its label
// and fault are logged once.
//
// Decoded key poses go through one cache of 64 poses shared by every motion,
// keyed by the motion block, the skeleton, the key, the mirror flag and the
// translation flag. Blocks live in heaps that are emptied between stages, so
// ClearFrameDataCache runs at every stage end: a block loaded where a freed
// one stood never meets the old block's poses.
#include <cstddef>
#include <cstdint>

#include "system/heap.h"
#include "system/matrix.h"
#include "system/quaternion.h"
#include "system/templatelib/list.h"
#include "system/type.h"

class InverseKinematics;

// A joint matrix in the engine heap (an array of them is one heap block).
struct JointMatrix : public Matrix, public HeapObject {};
static_assert(sizeof(JointMatrix) == sizeof(Matrix));

// The header of a motion block: 68 bytes, little-endian, followed by its
// arrays. The four array fields are byte offsets from the header's first
// byte (the console turned them into pointers in place; here they stay
// offsets).
struct MOTION_DATA {
  char magic[4];
  uint32_t size;
  int32_t refCnt;  // -1 in the file, then the number of motions using the block
  uint32_t kind;
  char labelname[16];
  uint32_t bone_num;      // bones per key: the skeleton's bone count
  uint32_t frame_num;     // frames 0 .. frame_num - 1
  uint32_t key_num;       // at least 1
  float tra_rate;         // a stored translation is divided by it
  uint32_t tra_bone_num;  // bones whose translation is animated
  uint32_t key_ptr;       // key_num u16 frame numbers, ascending from 0
  uint32_t tra_bone_ptr;  // tra_bone_num u16 bone indices, ascending
  uint32_t rot_ptr;       // key_num * bone_num packed rotations, key-major
  uint32_t tra_ptr;       // key_num * tra_bone_num * 3 s16 values, key-major
};
static_assert(sizeof(MOTION_DATA) == 68);
static_assert(offsetof(MOTION_DATA, refCnt) == 8);
static_assert(offsetof(MOTION_DATA, labelname) == 16);
static_assert(offsetof(MOTION_DATA, bone_num) == 32);
static_assert(offsetof(MOTION_DATA, tra_rate) == 44);
static_assert(offsetof(MOTION_DATA, key_ptr) == 52);
static_assert(offsetof(MOTION_DATA, tra_ptr) == 64);

// One bone record of a skeleton, 52 bytes. The links are byte offsets from
// the JOINTINFO's first byte to another record, 0 for none.
struct BONE {
  char name[32];
  uint32_t pBoneParent;  // an earlier record, 0 for a root bone
  uint32_t pBonePair;    // the mirror-image bone, 0 for none
  float translateX;      // rest translation relative to the parent
  float translateY;
  float translateZ;
};
static_assert(sizeof(BONE) == 52);
static_assert(offsetof(BONE, pBoneParent) == 32);
static_assert(offsetof(BONE, translateX) == 40);

// The skeleton's header, 52 bytes, followed by numBone BONE records.
struct JOINTINFO {
  char sign[8];
  uint32_t version;
  int32_t refCnt;  // -1 in the file, then 0 plus one per motion made on it
  char fileName[32];
  int32_t numBone;
};
static_assert(sizeof(JOINTINFO) == 52);
static_assert(offsetof(JOINTINFO, refCnt) == 12);
static_assert(offsetof(JOINTINFO, numBone) == 48);

// What a block check found. Anything but kOk: no motion is made.
enum class MotionCheck : uint8_t {
  kOk,
  kNoBlock,             // a null block
  kMisaligned,          // the block is not on a 4-byte boundary
  kShortBlock,          // smaller than its header
  kBadBoneCount,        // skeleton: numBone outside 1..41
  kBonesPastBlock,      // skeleton: the bone records leave the block
  kBadParent,           // a parent link neither 0 nor an earlier record
  kBadPair,             // a pair link neither 0 nor a record that pairs back
  kBoneCountMismatch,   // motion: bone_num is not the skeleton's numBone
  kNoKeys,              // key_num is 0 (or above 65535)
  kNoFrames,            // frame_num is 0 (or above 65536)
  kBadTraRate,          // tra_rate not finite, zero, or without a finite inverse
  kArrayPastBlock,      // an array leaves the block or is misaligned
  kBadKeys,             // keys not strictly ascending from 0
  kBadTraBones,         // animated bones not strictly ascending below bone_num
};
const char* MotionCheckName(MotionCheck check);

class Motion : public HeapObject {
 public:
  // Most bones a skeleton may have: the joint records of the mesh frames
  // and VU1's joint area (809 up to the viewport matrix) hold 41.
  static constexpr unsigned int kMaxJoint = 41;
  // Bones per decoded pose (the pose layout keeps room for 50).
  static constexpr unsigned int kMaxBone = 50;
  static constexpr unsigned int kCacheSize = 64;
  static constexpr uint32_t kNoParent = 0xFFFFFFFFu;

  // One rotation in 32 bits: axis (x, y, z) as signed 10-bit integers, the
  // angle in steps of pi/511 carried by the largest component, refined by
  // `adjustment` thirds of a step.
  union PackedQuat {
    uint32_t retValue;
    struct Fields {
      uint32_t z : 10;
      uint32_t y : 10;
      uint32_t x : 10;
      uint32_t adjustment : 2;
    } fields;
  };

  // One decoded pose, the unit of the cache.
  struct FRAME_DATA {
    uint64_t m_nSig = 0;       // the motion block's identity (its address)
    uint64_t m_nJointSig = 0;  // ours: the skeleton's identity (rest translations and pairs)
    uint32_t m_nKey = 0;
    uint8_t m_bReverse = 0;
    uint8_t m_bEnableTrans = 0;
    Quaternion m_quatArray[kMaxBone];
    float m_fTransArray[kMaxBone][3] = {};
  };

  // Checks a skeleton of blockSize bytes. Reads nothing outside the block.
  static MotionCheck CheckJointInfo(const JOINTINFO* ji, std::size_t blockSize);
  // Checks a motion block of blockSize bytes for a skeleton of numBone bones.
  static MotionCheck CheckMotionData(const MOTION_DATA* md, std::size_t blockSize, uint32_t numBone);

  // A motion on the two blocks (sizes as the chunk loaders give them), or
  // null when either fails its check (logged once per block).
  static Motion* Create(JOINTINFO* ji, std::size_t jiSize, MOTION_DATA* md, std::size_t mdSize);

  Motion(const Motion& other);
  Motion& operator=(const Motion& other);
  virtual ~Motion();

  // Makes md (checked against this skeleton) the current motion and returns
  // the previous block. A block that fails its check, or whose bone count is
  // not this motion's, is refused: null is returned and nothing changes. The
  // counter and the current pose stay as they were.
  MOTION_DATA* SwitchMotionData(MOTION_DATA* md, std::size_t mdSize);

  static void DecompressQuat(float* x, float* y, float* z, float* w, PackedQuat packed);
  static void GetQuatElement(Quaternion* q, const MOTION_DATA* md, uint32_t key, uint32_t bone);
  // Decodes key k of md on ji into the two arrays (numBone entries each).
  static void CalcFrameDataFromKey(Quaternion* quat, float (*trans)[3], const MOTION_DATA* md,
                                   const JOINTINFO* ji, uint32_t key, bool reverse, bool enableTrans);
  // Key k's pose through the cache. The pointer stays valid until 64 more
  // decodes or the next ClearFrameDataCache.
  const FRAME_DATA* CalcFrameData(const MOTION_DATA* md, uint32_t key, bool reverse, bool enableTrans) const;
  // The last key i in 0 .. n-2 with keys[i] <= frame (0 for n <= 1).
  static uint16_t BSearchKey(const uint16_t* keys, uint16_t n, uint16_t frame);
  static void Interpolate(Quaternion* outQ, float (*outT)[3], const Quaternion* q0, const float (*t0)[3],
                          const Quaternion* q1, const float (*t1)[3], float t, unsigned int n);

  void CalcCurrentMotion(bool enableTrans);
  // Runs the attached solvers when enabled, then builds the joint matrices.
  void UpdateJoint();

  // Copies the first n joint matrices (at most the joint count).
  void GetCurrentMatrixes(float (*out)[4][4], unsigned int n) const;
  // Joint matrix i, or null past the joint count.
  Matrix* GetJointMatrix(unsigned int i) const { return i < m_nJointInfoLen ? &m_lpJointMtx[i] : nullptr; }
  unsigned int GetNumJoint() const { return m_nJointInfoLen; }
  unsigned int GetNumDynJoint() const { return m_nDynJointInfoLen; }
  const uint16_t* GetKeyArray() const;
  uint32_t GetMaxNumFrame() const { return m_lpMD->frame_num; }

  void AddFrameCtr(float step) { m_fFrameCtr += 2.0f * step; }
  void SetFrameCtr(float ctr) {
    m_fFrameCtr = ctr;
    SaturateFrameCtr(&m_fFrameCtr);
  }
  float GetFrameCtr() const { return m_fFrameCtr; }
  float* GetFrameCtrAddr() { return &m_fFrameCtr; }
  // Clamp to 0 .. frame_num - 1; true when the counter had to move. A NaN
  // counter becomes 0.
  bool SaturateFrameCtr(float* ctr) const;
  // Wrap by frame_num - 1 (the first and last frames of a loop are the same
  // pose); true when the counter wrapped.
  bool RapAroundFrameCtr(float* ctr) const;

  // Takes ownership of a solver made for this motion and turns the solvers
  // on. A solver that is invalid or made for another motion is deleted and
  // false returned.
  bool AttachIK(InverseKinematics* ik);
  void DetachIKAll();
  void EnableIK(bool enable) { m_bEnableIK = enable; }

  MOTION_DATA* GetMotionData() const { return m_lpMD; }
  JOINTINFO* GetJointInfo() const { return m_lpJointInfo; }
  FRAME_DATA* GetCurrentFrameData() { return &m_currentFD; }
  const FRAME_DATA* GetCurrentFrameData() const { return &m_currentFD; }
  // Bone i's parent index, kNoParent for a root (the skeleton was checked).
  uint32_t GetParent(uint32_t i) const { return ParentOf(m_lpJointInfo, i); }

  // Resolvers of the in-place offsets (the blocks were checked).
  static const BONE* BoneOf(const JOINTINFO* ji, uint32_t i);
  static uint32_t ParentOf(const JOINTINFO* ji, uint32_t i);
  static uint32_t PairOf(const JOINTINFO* ji, uint32_t i);

  // Forgets every cached pose (every stage end). Also forgets which bad
  // blocks were logged.
  static void ClearFrameDataCache();
  // Decodes into the cache so far (misses), for tests and benchmarks.
  static uint64_t GetDecodeCount();
  static unsigned int GetCachedPoseCount();

  MOTION_DATA* m_lpMD;
  JOINTINFO* m_lpJointInfo;
  float m_fFrameCtr;
  FRAME_DATA m_currentFD;
  JointMatrix* m_lpJointMtx;
  unsigned int m_nJointInfoLen;
  unsigned int m_nDynJointInfoLen;
  POINT3D m_waistLocalPos;
  uint8_t m_bLeftRightChange;
  uint8_t m_bWaistLRChange;
  orvane::list<InverseKinematics*> m_listpIK;
  uint8_t m_bEnableIK;

 protected:
  // Unchecked: Create checks the blocks first.
  Motion(JOINTINFO* ji, MOTION_DATA* md);
  // Logs a bad block once; false for kOk.
  static bool Refuse(const void* block, std::size_t size, const char* kind, MotionCheck check);
  static bool CheckPair(JOINTINFO* ji, std::size_t jiSize, MOTION_DATA* md, std::size_t mdSize);

 private:
  void SetupMotionData(MOTION_DATA* md);
  void TakePose(const FRAME_DATA* fd);
};
