#pragma once
// The skeletal animation of one fish body: a body motion and, when the
// model has fins, a motion on each fin frame, played in step. A motion kind
// names a row of the species' table (chunk labels and play rate); turns,
// the second rest, the bite and the spit have a mirrored row. A change can
// blend out of a frozen snapshot of the pose in play: a blend of length N
// lasts N/2 frames, the snapshot's weight falling from (N − 2)/N to 0.
//
// In virtual mode (a fish out of view) the counters advance but no pose is
// computed. The per-state choice of the next motion (the controllers) is in
// fishmotioncontrol.cpp; the root motion of a motion in play comes from the
// compiled tables (fishmotiontables.h).
//
// Blocks are checked before use: a skeleton or motion missing from the
// chunk, failing the motion system's checks, or a body skeleton without the
// head and fin joints the body reads is refused with one message naming
// the label, and nothing changes.
#include <cstdint>

#include "stage/union/classes/fishmotiontables.h"
#include "system/heap.h"
#include "system/type.h"
#include "system_davi/gamekind.h"

class ChunkLoad;
class FishOperatorProc;
class MeshFrame;
class Motion;
class MotionEx;
struct JOINTINFO;
struct MOTION_DATA;

class FishMotion : public HeapObject {
 public:
  using FISH_MOTION_KIND = FISH_MOTION_KIND_VALUE;

  static FishMotion* Create(ChunkLoad* lpChunkLoad, FISH_KIND nFishKind, FishOperatorProc* lpFishOperatorProc);
  static void Destroy(FishMotion* lpFishMotion);
  virtual ~FishMotion();
  FishMotion(const FishMotion&) = delete;
  FishMotion& operator=(const FishMotion&) = delete;

  // Binds the body skeleton of a species to the frame (a new MotionEx at
  // frame 0 of the normal swim) unless it is bound already for that kind.
  // False, and nothing changed, when a block is missing or bad.
  bool AttachFishMotion(MeshFrame* lpMeshFrame, FISH_KIND nFishKind);
  bool AttachFin1Motion(MeshFrame* lpMeshFrame);
  bool AttachFin2Motion(MeshFrame* lpMeshFrame);

  bool ChangeMotion(FISH_MOTION_KIND nFishMotionKind, bool bMotionBlend, bool bEnableTrans, float fFrameCtr,
                    bool bLRChanged, bool bConstrainChange = false);
  void ChangeMotionUnion(float fFrameCtr, bool bEnableTrans, bool bLRChanged);
  bool SetMotionBlend(float fBlendFrame);
  bool PlayMotion(bool bEnableRepeat, bool bReverse);
  void FishMotionInitialize();
  POINT3D GetFishMotionPass(bool bTtrunsFrot, bool bStopTurn, int nCnt) const;

  // Controllers of the three fish states.
  void ControlFishMotionNormal(float fTraceMaxSpeed, bool bRotDirection, bool bStayTurn);
  void ControlFishMotionToLure(float fTraceMaxSpeed, bool bRotDirection, bool bStayTurn);
  void ControlFishMotionFighting(bool bRotDirection);

  void SetFishMotionKindState(FISH_MOTION_KIND k);
  FISH_MOTION_KIND GetFishMotionKindState() const { return m_nFishMotionState; }
  FISH_MOTION_KIND GetFishMotionKind() const { return m_nFishMotionKind; }
  void SetFishGillsWashType(FISH_MOTION_KIND k) { m_nFishMotionGillsWashType = k; }
  FISH_MOTION_KIND GetFishGillsWashType() const { return m_nFishMotionGillsWashType; }
  void EnableMotionBlend(bool b) { m_bMotionBlend = b; }
  bool IsMotionBlend() const { return m_bMotionBlend != 0; }
  bool IsMotionLRChanged() const { return m_bLRChanged != 0; }
  bool IsEnableMotionTrans() const { return m_bEnableTrans != 0; }
  unsigned int GetMotionMaxNumFrame() const;
  float GetMotionFrameCtr() const;
  void SetTurnMotionSpeed(float f) { m_fTurnMotionSpeed = f; }
  float GetTurnMotionSpeed() const { return m_fTurnMotionSpeed; }
  void SetSideSwimTimer(unsigned int n) { m_nSideSwimTimer = n; }
  unsigned int GetSideSwimTimer() const { return m_nSideSwimTimer; }
  unsigned int GetSerialTurnNum() const { return m_nSerialTurnNum; }
  unsigned int GetSwimFastCnt() const { return m_nSwimFastCnt; }
  bool IsFishMotionEnd() const { return m_bFishMotionEnd != 0; }
  bool IsMotionSetPending() const { return m_bMotionSetFlag != 0; }
  void EnableVirtualMotionMode(bool b) { m_bVirtualMotionMode = b; }
  bool IsVirtualMotionMode() const { return m_bVirtualMotionMode != 0; }
  MotionEx* GetMotionEx() const { return m_lpMotionEx; }
  float GetBlendCnt() const { return m_fBlendCnt; }

  static bool IsSwimKind(unsigned int k) { return k <= FMK_SWIM_MORESLOW; }
  static bool IsTurnKind(unsigned int k) { return k >= FMK_TURN_180 && k <= FMK_TURN_MORESLOW; }
  static bool IsStayKind(unsigned int k) { return k == FMK_STOP_1 || k == FMK_STOP_2; }
  static bool IsSideSwimKind(unsigned int k) {
    return (k >= FMK_LENGTH_TO_SIDE_VIM && k <= FMK_SIDE_TO_LENGTH_WEAKNESS) || k == FMK_SWIM_SIDE_VIM ||
           k == FMK_SWIM_SIDE_WEAKNESS;
  }
  static bool IsGillsWashKind(unsigned int k) { return k >= FMK_BEFORE_GILLS_WASH && k <= FMK_GILLS_WASH_3; }
  bool IsSwimMotion() const { return IsSwimKind(m_nFishMotionKind); }
  bool IsTurnMotion() const { return IsTurnKind(m_nFishMotionKind); }
  bool IsStayMotion() const { return IsStayKind(m_nFishMotionKind); }
  bool IsSideSwimMotion() const { return IsSideSwimKind(m_nFishMotionKind); }
  bool IsGillsWashMotion() const { return IsGillsWashKind(m_nFishMotionKind); }
  bool IsSwimMotionState() const { return IsSwimKind(m_nFishMotionState); }
  bool IsTurnMotionState() const { return IsTurnKind(m_nFishMotionState); }
  bool IsStayMotionState() const { return IsStayKind(m_nFishMotionState); }
  bool IsSideSwimMotionState() const { return IsSideSwimKind(m_nFishMotionState); }
  bool IsGillsWashMotionState() const { return IsGillsWashKind(m_nFishMotionState); }
  bool IsCalcMotionPass() const;

 protected:
  FishMotion(ChunkLoad* lpChunkLoad, FISH_KIND nFishKind, FishOperatorProc* lpFishOperatorProc);

 private:
  struct Block {
    void* data = nullptr;
    uint32_t size = 0;
  };
  Block Data(unsigned int label) const;
  // Binds part 1 or 2 (a fin) to its frame.
  bool AttachFin(int fin, MeshFrame* lpMeshFrame);
  // Starts the requested motion with a blend, the common start of every
  // controller row; then plays one frame.
  void StartRequested(float fBlend, bool bMirror, float fFrame = 0.0f);
  void TurnStart(bool bRotDirection, bool bFrom15);
  unsigned int SpeedRule(float s, bool bReduced) const;

  FISH_KIND m_nFishKind;
  FISH_MOTION_KIND m_nFishMotionKind = FMK_SWIM_NORMAL;
  FISH_MOTION_KIND m_nFishMotionState = FMK_SWIM_NORMAL;
  FISH_MOTION_KIND m_nFishMotionGillsWashType = FMK_GILLS_WASH_1;
  FishOperatorProc* m_lpFishOperatorProc;
  ChunkLoad* m_lpChunkLoad;
  float m_fTurnMotionSpeed = 1.0f;
  MotionEx* m_lpMotionEx = nullptr;
  Motion* m_lpBlendMotion = nullptr;
  MotionEx* m_lpFin1MotionEx = nullptr;
  Motion* m_lpBlendFin1Motion = nullptr;
  MotionEx* m_lpFin2MotionEx = nullptr;
  Motion* m_lpBlendFin2Motion = nullptr;
  uint8_t m_bEnableFin1Motion = 0;
  uint8_t m_bEnableFin2Motion = 0;
  uint8_t m_bEnableTrans = 0;
  uint8_t m_bLRChanged = 0;
  float m_fMotionSpeed = 1.0f;
  uint8_t m_bMotionBlend = 0;
  float m_fBlendFrameCtr = 0.0f;
  float m_fBlendCnt = 0.0f;
  float m_fBlendFrame = 0.0f;
  unsigned int m_nSwimFastCnt = 0;
  unsigned int m_nSerialTurnNum = 0;
  unsigned int m_nSideSwimTimer = 0;
  uint8_t m_bFishMotionEnd = 1;
  uint8_t m_bMotionSetFlag = 0;
  uint8_t m_bVirtualMotionMode = 0;
  // Ours: the frames the motions are attached to, so a rebinding detaches
  // from the frame that holds the motion.
  MeshFrame* m_lpBodyFrame = nullptr;
  MeshFrame* m_lpFinFrame[2] = {nullptr, nullptr};
  uint8_t m_bBodyBound = 0;
  FISH_KIND m_nBoundKind = FK_NORTHAN_LARGEMOUTH_DAVI;
};
