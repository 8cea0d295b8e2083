#pragma once
// The motion player of one appended part of a lure: a hook, the popper's
// dressed tail, the buzz bait's propeller or one of the spinner bait's two
// blades. The lure operator drives each part every frame with the lure
// body's motion kind and speed, so the parts move in step with the body;
// a change of kind blends over 10 frames from the pose the part had.
//
// The part's skeleton and motions come from the lure's chunk file (or the
// shared common blocks when the loader is null) by the labels of the
// tables in the .cpp, one row per lure (hooks, tail) or part (propeller,
// blades), one entry per motion kind.
//
// Ours, where the tables or the data would do harm:
// - An entry whose label is 0 names the body mesh, not a motion (the
//   propeller's and blades' contact and action kinds): a change to it is
//   refused and the part keeps the motion it plays.
// - A part whose skeleton or motion is missing or broken, or whose lure
//   has no row in its table, gets no motion: Attach answers false and the
//   per-frame drive leaves it alone.
// - Kinds at or past LHMK_MAX_NUM are refused.
#include <cstdint>

#include "system/heap.h"

class ChunkLoad;
class MeshFrame;
class Motion;
class MotionEx;
struct JOINTINFO;
struct MOTION_DATA;
enum LURE_KIND : unsigned char;
enum RIG_KIND : unsigned char;

enum LURE_APPEND_KIND : unsigned char {
  LURE_APPEND_KIND_FRONT_HOOK = 0,
  LURE_APPEND_KIND_BACK_HOOK = 1,
  LURE_APPEND_KIND_POPPER_TAIL = 2,
  LURE_APPEND_KIND_BUZZ_BAIT_PROPELLER = 3,
  LURE_APPEND_KIND_SPINNER_BAIT_BLADE_1 = 4,
  LURE_APPEND_KIND_SPINNER_BAIT_BLADE_2 = 5,
  LURE_APPEND_KIND_NUM = 6,
};

// The same values as the body's LureMotion::LURE_MOTION_KIND, so the
// body's kind passes through unchanged.
enum LURE_APPEND_MOTION_KIND : unsigned char {
  LHMK_NORMAL_STAY = 0,
  LHMK_NORMAL = 1,
  LHMK_FALLING = 2,
  LHMK_LANDING = 3,
  LHMK_TO_LANDING = 4,
  LHMK_PICK_UP = 5,
  LHMK_BOTTOM_CONTACT = 6,
  LHMK_STRUCTURE_CONTACT = 7,
  LHMK_ACTION = 8,
  LHMK_ZURUBIKI = 9,
  LHMK_MAX_NUM = 10,
};

struct LURE_APPEND_MOTION_TBL {
  uint32_t m_mdata_label;  // the motion's label in the chunk file
  float m_fRate;           // playback rate factor
  uint32_t m_nFrameNum;    // frames of the motion
};

class LureAppendMotion : public HeapObject {
 public:
  static constexpr float kBlendFrames = 10.0f;

  static LureAppendMotion* Create(ChunkLoad* lpChunkLoad, LURE_KIND LureKind, RIG_KIND RigKind,
                                  LURE_APPEND_KIND LureAppendObjKind);
  // Destroys and frees; null is ignored.
  static void Destroy(LureAppendMotion* lpMotion);
  virtual ~LureAppendMotion();
  LureAppendMotion(const LureAppendMotion&) = delete;
  LureAppendMotion& operator=(const LureAppendMotion&) = delete;

  // The table entry of a part of a lure for a motion kind, and the label of
  // its skeleton; null and 0 when the lure has no row for the part or the
  // kind is out of range.
  static const LURE_APPEND_MOTION_TBL* GetMotionEntry(LURE_APPEND_KIND part, LURE_KIND LureKind,
                                                      LURE_APPEND_MOTION_KIND kind);
  static uint32_t GetJointInfoLabel(LURE_APPEND_KIND part, LURE_KIND LureKind);
  // Whether a lure carries the part as a moving one: hooks on the hard baits
  // with treble hooks, the tail on the poppers, the propeller on the buzz
  // bait, the blades on the spinner bait.
  static bool HasMovingPart(LURE_APPEND_KIND part, LURE_KIND LureKind);

  // Attaches the part's normal motion to the frame (a motion attached before
  // by this object is detached first). False, and no motion, when the
  // frame is null or the skeleton or motion is missing or broken.
  bool AttachLureAppendMotion(MeshFrame* lpMeshFrame);
  // The per-frame drive with the body's kind and speed; the second argument
  // is not used (the object's own part counts). Always true.
  bool ControlLureAppendMotion(LURE_APPEND_MOTION_KIND kindState, LURE_APPEND_KIND, float fMotionSpeed);
  // False while a blend runs, for a kind out of range, a label-0 entry or a
  // motion block that fails its check; else true.
  bool ChangeMotion(LURE_APPEND_MOTION_KIND kind, bool bMotionBlend, bool bEnableTrans, float fFrameCtr,
                    bool bLRChanged);
  void ChangeMotionUnion(float fFrameCtr, bool bEnableTrans, bool bLRChanged);
  // False while a blend runs. 0 frames: nothing. Otherwise the current pose
  // is kept as the blend's start; the following ChangeMotion starts it.
  bool SetMotionBlend(float fBlendFrame);
  // One frame. While blending, false; otherwise what the motion player
  // answers (false when repeating or without a motion).
  bool PlayMotion(bool bEnableRepeat, bool bReverse);
  void ChangeMotionSpeed(float fSpeed) { m_fMotionSpeed = fSpeed; }
  MotionEx* GetMotionEx() const { return m_lpMotionEx; }

  LURE_KIND GetLureKind() const { return m_LureKind; }
  RIG_KIND GetRigKind() const { return m_RigKind; }
  LURE_APPEND_KIND GetLureAppendObjKind() const { return m_LureAppendObjKind; }
  ChunkLoad* GetChunkLoad() const { return m_lpChunkLoad; }
  LURE_APPEND_MOTION_KIND GetLureAppendMotionKind() const { return m_nLureAppendMotionKind; }
  LURE_APPEND_MOTION_KIND GetLureAppendMotionState() const { return m_nLureAppendMotionState; }
  bool IsMotionBlend() const { return m_bMotionBlend != 0; }
  float GetMotionSpeed() const { return m_fMotionSpeed; }
  // The snapshot's weight of the last blended frame (for tests).
  float GetLastBlendWeight() const { return m_fLastBlendWeight; }

 protected:
  LureAppendMotion(ChunkLoad* lpChunkLoad, LURE_KIND LureKind, RIG_KIND RigKind,
                   LURE_APPEND_KIND LureAppendObjKind);

 private:
  // The blocks by label from the lure's chunk file or the shared blocks;
  // null (size 0) when missing.
  JOINTINFO* FetchJointInfo(uint32_t label, uint32_t* size) const;
  MOTION_DATA* FetchMotionData(uint32_t label, uint32_t* size) const;

  LURE_KIND m_LureKind;
  RIG_KIND m_RigKind;
  LURE_APPEND_KIND m_LureAppendObjKind;
  LURE_APPEND_MOTION_KIND m_nLureAppendMotionKind = LHMK_NORMAL_STAY;
  LURE_APPEND_MOTION_KIND m_nLureAppendMotionState = LHMK_NORMAL_STAY;
  ChunkLoad* m_lpChunkLoad;
  MotionEx* m_lpMotionEx = nullptr;  // owned by the frame it is attached to
  MeshFrame* m_lpMeshFrame = nullptr;
  Motion* m_lpBlendMotion = nullptr;  // owned
  uint8_t m_bEnableTrans = 0;
  float m_fMotionSpeed = 1.0f;
  uint8_t m_bMotionBlend = 0;
  float m_fBlendFrameCtr = 0.0f;
  float m_fBlendCnt = 0.0f;
  float m_fBlendFrame = 0.0f;
  float m_fLastBlendWeight = 0.0f;
};
