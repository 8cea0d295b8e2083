#pragma once
// The lure's motion control: which of ten motion kinds the lure plays and
// the rules by which a requested kind is accepted. The operator requests
// kinds on casting, landing, bottom contact and rod actions, and the appeal
// reads the requested kind back every frame.
//
// So far the kind bookkeeping, the per-model enable tables, the swimming
// speed that follows the lure's movement and the motion pass; the skeletal
// motion itself (attaching, blending, the run-out after a stop) is not
// played yet.
#include <cstdint>

#include "system/heap.h"
#include "system/type.h"
#include "system_davi/gamekind.h"

class ChunkLoad;
class LureOperatorProc;

class LureMotion : public HeapObject {
 public:
  enum LURE_MOTION_KIND : uint8_t {
    LMK_NORMAL_STAY = 0,
    LMK_NORMAL = 1,
    LMK_FALLING = 2,
    LMK_LANDING = 3,
    LMK_TO_LANDING = 4,
    LMK_PICK_UP = 5,
    LMK_BOTTOM_CONTACT = 6,
    LMK_STRUCTURE_CONTACT = 7,
    LMK_ACTION = 8,
    LMK_ZURUBIKI = 9,
    LMK_NUM = 10,
  };

  // Null without heap room.
  static LureMotion* Create(ChunkLoad* lpChunkLoad, LureOperatorProc* lpLureOperatorProc);
  // Null is ignored.
  static void Destroy(LureMotion* lpMotion);
  virtual ~LureMotion() = default;

  // Records the lure whose tables apply (the model index keys them). Kinds
  // outside the tables keep the previous model.
  void SetLureKind(LURE_KIND LureKind, RIG_KIND RigKind);

  // Requests a kind; true when the model has it and the current request
  // allows the change.
  bool SetLureMotionKindState(LURE_MOTION_KIND kind, bool bConstrainChange);
  // Sets the requested kind without a check.
  void SetConstrainLureMotionKindState(LURE_MOTION_KIND kind) { m_nLureMotionState = kind; }
  // Makes kind the one playing (no motion data is switched yet).
  bool ChangeMotion(LURE_MOTION_KIND kind, bool bMotionBlend, bool bEnableTrans, float fFrameCtr,
                    bool bLRChanged, bool bConstrainChange);

  LURE_MOTION_KIND GetLureMotionKind() const { return m_nLureMotionKind; }
  LURE_MOTION_KIND GetLureMotionKindState() const { return m_nLureMotionState; }
  bool IsEnableFallingMotion() const;
  // Whether the model has the kind (normal has no flag: always).
  bool IsEnableKind(LURE_MOTION_KIND kind) const;
  float GetMotionSpeed() const { return m_fMotionSpeed; }

  // The per-frame step with the lure's movement of the frame: moves the
  // playing kind to the requested one and, while swimming, sets the speed
  // factor from the movement m = |v|: 0.2 at 0.1 a frame rising linearly
  // to the model's maximum at 0.4 and above (below 0.1 it drops under 0.2).
  // The three middle flags are not used. Always true.
  bool ControlLureMotion(POINT3D LureMoveVect, bool bLureMoved, bool, bool, bool, bool bLureActionLeft);
  // The speed factor over the model's maximum while swimming, else 0.
  float GetLureNormalMotionSpeedRate() const;
  // The model's fastest swimming speed factor.
  float GetLureNormalMotionMaxSpeed() const;
  // The fixed lift path of soft baits' and the rubber jig's action, frame
  // nCnt (0..60, clamped): its translation (0, y, 0) when bTtrunsFrot, else
  // its rotation (always zero); w = 1.
  static POINT3D GetLureMotionPass(bool bTtrunsFrot, int nCnt);
  static constexpr int kMotionPassFrames = 61;
  ChunkLoad* GetChunkLoad() const { return m_lpChunkLoad; }
  LureOperatorProc* GetLureOperatorProc() const { return m_lpLureOperatorProc; }

 protected:
  LureMotion(ChunkLoad* lpChunkLoad, LureOperatorProc* lpLureOperatorProc);

 private:
  LURE_KIND m_nLureKind = static_cast<LURE_KIND>(0);
  RIG_KIND m_nRigKind = static_cast<RIG_KIND>(0);
  LURE_MOTION_KIND m_nLureMotionKind = LMK_NORMAL_STAY;
  LURE_MOTION_KIND m_nLureMotionState = LMK_NORMAL_STAY;
  uint32_t m_nMotionLureKind = 0;
  ChunkLoad* m_lpChunkLoad;
  LureOperatorProc* m_lpLureOperatorProc;
  float m_fMotionSpeed = 1.0f;
  uint8_t m_bLureMoved = 0;
  uint8_t m_bConstrainActionSet = 0;
};
