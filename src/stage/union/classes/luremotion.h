#pragma once
// The lure's motion control: which of ten motion kinds the lure plays and
// the rules by which a requested kind is accepted. The operator requests
// kinds on casting, landing, bottom contact and rod actions, and the appeal
// reads the requested kind back every frame.
//
// The skeletal motion is a MotionEx attached to the lure's mesh frame (the
// frame owns it); a change of kind switches its motion data and can blend
// out of a frozen copy of the pose in play (ours, owned here). A blend of
// length N lasts N/2 calls of PlayMotion, the copy's weight falling from
// (N - 2)/N to 0. While swimming, the playback speed follows the lure's
// movement; when the lure stops, the swimming loop slows so that it comes
// to rest near a loop's end rather than freezing mid-stroke.
//
// Without an attached motion (a lure not yet built, or in tests of the
// rules) the kinds are still tracked: a change makes the kind the one
// playing, and playing answers false.
#include <cstdint>

#include "system/heap.h"
#include "system/type.h"
#include "system_davi/gamekind.h"

class ChunkLoad;
class LureOperatorProc;
class MeshFrame;
class Motion;
class MotionEx;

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
  // Deletes the blend copy; the MotionEx belongs to the frame. Motions
  // count their users in the loaded blocks, so both go before the chunk
  // loader (or the union chunk's blocks) do.
  virtual ~LureMotion();
  LureMotion(const LureMotion&) = delete;
  LureMotion& operator=(const LureMotion&) = delete;

  // Binds the model's skeleton and swimming motion (from the chunk loader,
  // or the shared blocks without one) to the frame: frame 0 of the normal
  // kind, its entry speed times the speed factor. True at once when the
  // model's motion is bound already; false, and nothing changed, for kinds
  // outside the tables or a missing or bad block (one message).
  bool AttachLureMotion(MeshFrame* lpMeshFrame, LURE_KIND LureKind, RIG_KIND RigKind);

  // Records the lure whose tables apply (the model index keys them). Kinds
  // outside the tables keep the previous model.
  void SetLureKind(LURE_KIND LureKind, RIG_KIND RigKind);

  // Requests a kind; true when the model has it and the current request
  // allows the change.
  bool SetLureMotionKindState(LURE_MOTION_KIND kind, bool bConstrainChange);
  // Sets the requested kind without a check.
  void SetConstrainLureMotionKindState(LURE_MOTION_KIND kind) { m_nLureMotionState = kind; }
  // Makes kind the one playing: a different kind (or a constrained change)
  // switches to the kind's motion data and playback speed, then the counter
  // goes to fFrameCtr, mirrored by bLRChanged, and the pose is computed;
  // bMotionBlend starts the blend SetMotionBlend prepared. Refused while a
  // blend runs unless constrained (which ends it), and for a kind without
  // motion data in the model's table.
  bool ChangeMotion(LURE_MOTION_KIND kind, bool bMotionBlend, bool bEnableTrans, float fFrameCtr,
                    bool bLRChanged, bool bConstrainChange);
  void ChangeMotionUnion(float fFrameCtr, bool bEnableTrans, bool bLRChanged);
  // Freezes the pose in play as the blend's start, over fBlendFrame frames.
  // Refused while a blend runs; 0 does nothing.
  bool SetMotionBlend(float fBlendFrame);
  // One frame: blended while a blend runs (false), else repeating, reversed
  // or once; true when a repeating motion wrapped or a once or reversed one
  // passed its end. False without a motion.
  bool PlayMotion(bool bEnableRepeat, bool bReverse);

  LURE_MOTION_KIND GetLureMotionKind() const { return m_nLureMotionKind; }
  LURE_MOTION_KIND GetLureMotionKindState() const { return m_nLureMotionState; }
  bool IsEnableFallingMotion() const;
  // The kind playing is landing, to landing or zurubiki.
  bool IsLandingStateMotionKind() const;
  // The kind playing is action and the lure is the rubber jig or a soft
  // bait: the operator places the lure by the motion pass.
  bool IsCalcMotionPass() const;
  bool IsMotionBlend() const { return m_bMotionBlend != 0; }
  // The motion's frame count and counter; 0 without a motion.
  unsigned int GetMotionMaxNumFrame() const;
  float GetMotionFrameCtr() const;
  void ChangeMotionSpeed(float fSpeed) { m_fMotionSpeed = fSpeed; }
  MotionEx* GetMotionEx() const { return m_lpMotionEx; }
  uint32_t GetMotionLureKind() const { return m_nMotionLureKind; }
  // Whether the model has the kind (normal has no flag: always).
  bool IsEnableKind(LURE_MOTION_KIND kind) const;
  float GetMotionSpeed() const { return m_fMotionSpeed; }

  // The per-frame step with the lure's movement of the frame: moves the
  // playing kind to the requested one (blended unless the kinds call for a
  // cut) and plays one frame. While swimming, the speed factor follows the
  // movement m = |v|: 0.2 at 0.1 a frame rising linearly to the model's
  // maximum at 0.4 and above (below 0.1 it drops under 0.2); after a stop
  // it runs out to a loop's end, then the lure falls (or rests). Once-only
  // kinds hand back to the next kind at their end. Stick baits alternate
  // their action and dragging halves, each mirrored by the rod's side. The
  // three middle flags are not used. Always true.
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

  // The operator's start of the motion pass (it records where the lure
  // stood), called when a pick-up or action motion starts: the operator's
  // CalcMotionPassParmInit, or a hook a test sets in its place; the count
  // lets tests see the starts without an operator.
  using MotionPassStart = void (*)(LureOperatorProc*);
  void SetMotionPassStart(MotionPassStart fn) { m_pfnMotionPassStart = fn; }
  unsigned int GetMotionPassStartCount() const { return m_nMotionPassStartCnt; }
  // The stick bait's after-action flag: the operator's when there is one,
  // else our own.
  uint8_t* GetPencilBaitCorrection();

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
  MotionEx* m_lpMotionEx = nullptr;
  Motion* m_lpBlendMotion = nullptr;
  uint8_t m_bEnableTrans = 0;
  float m_fMotionSpeed = 1.0f;
  float m_fNormalMotionSpeedDecelerate = 0.0f;
  uint8_t m_bLureMoved = 0;
  uint8_t m_bMotionBlend = 0;
  float m_fBlendFrameCtr = 0.0f;
  float m_fBlendCnt = 0.0f;
  float m_fBlendFrame = 0.0f;
  uint8_t m_bConstrainActionSet = 0;
  // Ours: the frame holding the motion (a rebinding detaches from it), the
  // bound model, the motion-pass hook and our stand-in flag.
  MeshFrame* m_lpFrame = nullptr;
  int32_t m_nBoundModel = -1;
  MotionPassStart m_pfnMotionPassStart = nullptr;
  unsigned int m_nMotionPassStartCnt = 0;
  uint8_t m_bOwnCorrection = 0;

  float EntrySpeed(LURE_MOTION_KIND kind) const;
  // Starts the requested kind with a blend of fBlend frames (0: a cut).
  bool Start(LURE_MOTION_KIND kind, float fBlend, bool bEnableTrans, bool bLRChanged);
  void StartMotionPass();
  // The swimming kind's step (speed, run-out).
  void ControlNormal(float fMove, bool bLureMoved);
  LURE_MOTION_KIND RestKind() const { return IsEnableFallingMotion() ? LMK_FALLING : LMK_NORMAL_STAY; }
};
