#pragma once
// The body of one fish: a process that owns the fish's models, its motion
// player (FishMotion) and its collision outline (FishOutline), and moves,
// turns and animates the fish once per frame (Entry). Its decisions come
// from outside: the fish mind gives orders, the fishing, tournament and
// water-tank scenes drive the fight, the landing, the live well and the
// tank. A scene keeps a fixed number of bodies and reuses each one for the
// next fish (SetFish / DevelopFish, ActiveFish, FreezeFish).
//
// Where the code lives: fishoperatorproc.cpp (creation, accessors, frame
// step, render switches), fishoperatorlife.cpp (set-up, life cycle, size,
// landing), fishoperatormotionpass.cpp (root motion, rotation states,
// camera view), fishoperatortrace.cpp (trace point, avoidance, steering,
// free swimming), fishoperatoratari.cpp (lake-bed collision),
// fishoperatorfight.cpp (fight actions, fight and landing movement).
//
// Guards of ours against faults of the design it follows (docs/fish.md):
// the shared collision set is never released by a body; the factory runs
// OnCreate before it returns, so a body is usable at once; SetFish refuses a
// missing creator, an empty slot, a bad kind or set and keeps the model it
// had; a trace point on the fish keeps the old pitch limit; root-motion
// reads are clamped to the table; every lure call is skipped without a lure.
#include <cstdint>

#include "stage/union/classes/fishmotion.h"
#include "stage/union/classes/fogvalue.h"
#include "stage/union/process/distributionmainproc.h"
#include "system/heap.h"
#include "system/matrix.h"
#include "system/process.h"
#include "system/templatelib/auto_shared_ptr.h"
#include "system/templatelib/vector.h"
#include "system/type.h"
#include "system_davi/gamekind.h"
#include "system_davi/measure.h"

class CameraEx;
class ChunkLoad;
class Colobstacle;
class FishCreator;
class FishModelCreator;
class FishOutline;
class InhMotMeshFrame;
class LineUpdateProc;
class LureOperatorProc;
class Outline;
class RotMatrixMeshFrame;
class Topographies;
class Topography;

// A catch record for the fishing scene.
struct FishingResultData {
  FISH_KIND m_FishKind = FK_NORTHAN_LARGEMOUTH_DAVI;
  LURE_KIND m_LureKind = static_cast<LURE_KIND>(0);
  RIG_KIND m_RigKind = static_cast<RIG_KIND>(0);
  Weights m_FishWeight;
  Lengthes m_FishLength;
  float m_fFishWidth_X = 0.0f;
  float m_fFishWidth_Y = 0.0f;
  uint8_t m_byFishTexNo = 0;
};

class FishOperatorProc : public Process {
 public:
  struct FISHSIZE {
    FISHSIZE() = default;
    FISHSIZE(float fHeight, float fWeight, float fWidth_X, float fWidth_Y)
        : m_fHeight(fHeight), m_fWeight(fWeight), m_fWidth_X(fWidth_X), m_fWidth_Y(fWidth_Y) {}
    float m_fHeight = 0.0f;  // length, mm
    float m_fWeight = 0.0f;  // g
    float m_fWidth_X = 0.0f;  // girth offsets, -1 .. 1
    float m_fWidth_Y = 0.0f;
  };
  struct FISH_OUTLINE_POINT {
    FISH_OUTLINE_POINT(const POINT3D& front, const POINT3D& bottom, const POINT3D& foot)
        : front_point(front), bottom_point(bottom), foot_point(foot) {}
    POINT3D front_point;
    POINT3D bottom_point;
    POINT3D foot_point;
  };

  enum FISH_STATE : uint8_t {
    FISH_STATE_NORMAL = 0,
    FISH_STATE_TOLURE,
    FISH_STATE_FIGHTING,
    FISH_STATE_LANDING,
    FISH_STATE_WATERTANK,
    FISH_STATE_LIVEWELL,
    FISH_STATE_AFTER_NO_SET,
    FISH_STATE_NUM,
  };
  enum FISH_MOTION_STATE : uint8_t {
    FMOTION_IDLE = 0,
    FMOTION_PLAY,
    FMOTION_REVERSE,
    FMOTION_REPEAT,
    FMOTION_BLEND,
    FMOTION_CONTROL,
    FMOTION_NUM,
  };
  enum FISH_TRANS_STATE : uint8_t { FTRANS_IDLE = 0, FTRANS_REMAIN, FTRANS_TRACE, FTRANS_NUM };
  enum FISH_ROTATION_STATE : uint8_t { FROT_IDLE = 0, FROT_NORMAL, FROT_MATRIX, FROT_MATRIX_LOOK, FROT_NUM };
  enum FISH_TRACE_POINT_KIND : uint8_t {
    FTRACE_KIND_IDLE = 0,
    FTRACE_KIND_TO_STAY,
    FTRACE_KIND_NO_STOP,
    FTRACE_KIND_TOBAIT,
    FTRACE_KIND_SIDE_SWIM,
    FTRACE_KIND_AFTER_NO_SET,
    FTRACE_KIND_NUM,
  };
  enum FISH_NORMAL_TRANS_STATE : uint8_t {
    FISH_NORMAL_STATE_TO_BASEPOINT = 0,
    FISH_NORMAL_STATE_NORMAL,
    FISH_NORMAL_STATE_STAY,
    FISH_NORMAL_STATE_TURN_WAIT,
    FISH_NORMAL_STATE_MAX_NUM,
  };
  enum FISH_TOLURE_TRANS_STEP : uint8_t {
    FISH_TOLURE_TRANS_LOOK = 0,
    FISH_TOLURE_TRANS_TOLURE,
    FISH_TOLURE_TRANS_TOBAIT,
    FISH_TOLURE_TRANS_STILL_TOBAIT_MOMENT,
    FISH_TOLURE_TRANS_BAIT_MOTION_WAIT,
    FISH_TOLURE_TRANS_WAIT_HOOKING,
    FISH_TOLURE_TRANS_DISAPOINTED,
    FISH_TOLURE_TRANS_DISAPOINTED2,
    FISH_TOLURE_TRANS_DISAPOINTED_WAIT,
    FISH_TOLURE_TRANS_DISAPOINTED2_WAIT,
    FISH_TOLURE_TRANS_NUM,
  };
  enum FISH_TOLURE_MOVE_STEP : uint8_t { FISH_TOLURE_MOVE_LOOK = 0, FISH_TOLURE_MOVE_TOLURE, FISH_TOLURE_MOVE_STEP_NUM };
  enum FISH_HOOK_STATE : uint8_t { FISH_HOOK_WAIT = 0, FISH_HOOK_ON, FISH_HOOK_OFF, FISH_HOOK_VOMIT_MOTION_WAIT, FISH_HOOK_STATE_NUM };
  enum FISH_BAIT_LURE : uint8_t {
    FISH_BAIT_LURE_WAIT = 0,
    FISH_BAIT_LURE_SUCCESS,
    FISH_BAIT_LURE_MISS,
    FISH_BAIT_LURE_IDLE,
    FISH_BAIT_LURE_VOMIT,
    FISH_BAIT_LURE_NUM,
  };
  enum FISH_LANDING_KIND : uint8_t {
    FISH_LANDING_SMALL = 0,
    FISH_LANDING_MIDDLE,
    FISH_LANDING_BIG,
    FISH_LANDING_HUGE,
    FISH_LANDING_BIG_WOMAN2,
    FISH_LANDING_MISS1,
    FISH_LANDING_MISS2,
    FISH_LANDING_KIND_NUM,
  };
  enum FISH_LANDING_LOOP_KIND : uint8_t {
    FISH_LANDING_LOOP_SMALL = 0,
    FISH_LANDING_LOOP_HUGE,
    FISH_LANDING_LOOP_MIDDLE,
    FISH_LANDING_LOOP_BIG,
    FISH_LANDING_LOOP_KIND_NUM,
  };
  enum FISH_LANDING_STATE : uint8_t { FISH_LANDING_STATE_SWIM = 0, FISH_LANDING_STATE_LANDING, FISH_LANDING_STATE_NUM };
  enum FISH_SIZE_KIND : uint8_t {
    FISH_SIZE_POOR = 0,
    FISH_SIZE_SMALL,
    FISH_SIZE_AVERAGE,
    FISH_SIZE_LARGE,
    FISH_SIZE_BIG,
    FISH_SIZE_HUGE,
    FISH_SIZE_MONSTER,
    FISH_SIZE_NUM,
  };
  enum FISH_OUTLINE_DATA : uint8_t {
    FISH_OUTLINE1 = 0,
    FISH_OUTLINE2,
    FISH_OUTLINE3,
    FISH_OUTLINE4,
    FISH_OUTLINE5,
    FISH_OUTLINE_MAX_NUM,
  };

  static constexpr unsigned int kMaxOtherFish = 64;
  static constexpr unsigned int kTopographySlots = 10;

  FishOperatorProc(CameraEx* lpCameraEx, FISH_KIND nFishKind, ChunkLoad* lpChunkLoad);
  ~FishOperatorProc() override;

  // ---- creation and links
  // A new body under the parent (PRI_NORMAL, tail), its OnCreate already
  // run so that its frame, motion player and outline exist.
  static FishOperatorProc* CreateFishOperatorProc(Process* lpProcess, CameraEx* lpCameraEx, FISH_KIND nFishKind,
                                                  ChunkLoad* lpChunkLoad);
  bool OnCreate() override;
  bool OnIdle() override;
  bool OnDestroy() override;

  // Appends another body (at most 64; more are refused).
  bool SetFishOperatorProcVect(FishOperatorProc* lpFishOperatorProc);
  void SetLureOperatorProc(LureOperatorProc* lpLure) { m_lpLureOperatorProc = lpLure; }
  LureOperatorProc* GetLureOperatorProc() const { return m_lpLureOperatorProc; }
  static void SetFishCreator(FishCreator* lpFishCreator);
  static void ResetFishCreator() { s_FishCreator = nullptr; }
  // Null also once the heap that held the creator was emptied.
  static FishCreator* GetFishCreator();
  void SetCastingTopographies(Topographies* lpTopographies) { m_lpCastingTopographies = lpTopographies; }
  // Builds the body's own collision set from a block of blockSize bytes
  // (checked); false, and the set the body used kept, when the block fails.
  bool CreateTopographies(const unsigned int* data, std::size_t blockSize);
  void SetTopographies(Topographies* lpTopographies) {
    m_lpTopographies = lpTopographies;
    m_bUseUnionTopographies = 1;
  }
  void SetPlayerMatrix(const Matrix& m) { m_PlayerMatrix = m; }

  // ---- accessors
  RotMatrixMeshFrame* GetFishMeshFrame() const { return m_smpMeshFrame.get(); }
  Matrix GetRotationMatrix() const { return m_RotationMatrix; }
  Matrix GetRotMatrix() const;
  POINT3D GetFishNormal() const { return m_FishNormal; }
  POINT3D GetFishDirection() const { return m_FishDirection; }
  void SetFishTransState(FISH_TRANS_STATE s) { m_nFishTransState = s; }
  void SetFishRotationState(FISH_ROTATION_STATE s) { m_nFishRotationState = s; }
  FISH_STATE GetFishState() const { return m_nFishState; }
  void SetFishState(FISH_STATE s) { m_nFishState = s; }
  FISH_TOLURE_TRANS_STEP GetFishToLureTransState() const { return m_nFishToLureTransStep; }
  void SetWaterSurfaceY(float y) { m_fWaterSurface_Y = y; }
  float GetFishHeight() const { return m_FishSize.m_fHeight; }
  float GetFishWeight() const { return m_FishSize.m_fWeight; }
  void SetFishPosition(const POINT3D& pos);
  POINT3D GetFishPosition() const;
  LURE_KIND GetNowLureKind() const;
  FISH_KIND GetFishKind() const { return m_nFishKind; }
  bool IsEnable() const;
  void SetFishMotionState(FISH_MOTION_STATE nFishMotionState);
  FISH_MOTION_STATE GetFishMotionState() const { return m_nFishMotionState; }
  FishMotion* GetFishMotion() const { return m_smpFishMotion.get(); }
  FishOutline* GetFishOutline() const { return m_smpFishOutline.get(); }
  FishModelCreator* GetFishModelCreator() const { return m_lpFishModelCreator; }
  float GetScale() const;  // the body frame's z scale

  // ---- frame step and render switches
  bool Entry();
  void ControlFishFog();
  void ControlFishEnvMapping();

  // ---- life cycle
  bool SetFish(FISH_KIND nFishKind, unsigned int nTexKind);
  bool DevelopFish(POINT3D Pos, FISH_KIND nFishKind, FISHSIZE FishSize, unsigned int nTexKind);
  void ActiveFish();
  void FreezeFish();
  void Enable(bool b);
  void EnableFish(bool b);
  void FishInitialize();
  void FishNormalStateInit();
  void SetLiveWellSetting();
  void SetWaterTankSetting();
  int SetFishLanding();
  FISH_LANDING_LOOP_KIND SetFishLandingLoop();
  FISH_LANDING_KIND SetFishLandingOK(bool bWoman);
  FISH_LANDING_KIND SetFishLandingMiss();
  int SetFishToLiveWell();

  // ---- size
  // False (nothing changed) for a length that is not finite and positive,
  // a weight that is not finite, or offsets outside -1 .. 1.
  bool SetFishSize(FISHSIZE FishSize);
  void SetFishScale();
  void SetFishScaleLanding(FISH_LANDING_KIND FishLandingKind);
  FISH_SIZE_KIND GetFishSizeKind() const;
  float GetFishWeightRate() const;
  FishingResultData GetFishingResultData() const;
  const FISHSIZE& GetFishSize() const { return m_FishSize; }

  // ---- orders from the mind (fishoperatororders.cpp)
  // Each order repeats its test and changes nothing when refused. Only a
  // fight blocks the three approach orders; the two disappointments need a
  // fish on its way to the lure. From the bite motion on (step 3 and up) no
  // order changes the approach.
  bool CheckPossibleSetFishBaitLure() const;
  bool SetFishBaitLure();
  bool CheckPossibleSetFishMoveToLure() const;
  bool SetFishMoveToLure();
  bool CheckPossibleSetFishToTurnAroundLure() const;
  bool SetFishToTurnAroundLure();
  bool CheckPossibleSetFishDisappointed() const;
  bool SetFishDisappointed();
  bool CheckPossibleSetFishDisappointed2() const;
  bool SetFishDisappointed2();
  // The angler sets the hook. Taken only while the fish waits in its hooking
  // window (step WAIT_HOOKING, hook waiting): a hook set after the window, or
  // on a fish that spat the lure out, would start a fight without a lure.
  // False, and nothing changed, otherwise.
  bool SetHookOn();
  void SetHookOff() { m_nFishHookState = FISH_HOOK_OFF; }
  FISH_HOOK_STATE GetFishHookState() const { return m_nFishHookState; }
  FISH_BAIT_LURE GetFishBaitLureState() const { return m_FishBaitLure; }
  void SetFishNormalTraceBasePointRange(POINT3D pos, float fRange_XZ, float fRange_Y);
  void DisconnectLure();
  void DisconnectedFish(bool bHookOff);

  // ---- approach to the lure (fishoperatortolure.cpp)
  void OperateFishTransToLure();
  bool CheckToBaitLure() const;

  // ---- bite test and the lure in the mouth (fishoperatorbite.cpp)
  void JudgeFishBiteLure();
  POINT3D CalcFishBiteJudgeSphereCenterPos() const;
  bool CheckBaitLureSuccess() const;
  void SetBiteLurePos();
  void ControlBiteLurePosition();
  void ChangeLurePosbyHookOn();
  bool IsBiteLure() const { return m_bBiteLure != 0; }

  // ---- fight actions
  float GetFishStamina() const { return m_fFishStamina; }
  void SetFishStamina(float f) { m_fFishStamina = f; }
  void ResetActionFlag() {
    m_bSetSideSwimFlag = 0;
    m_bSetGillsWashFlag = 0;
  }
  void SetSideToLengthTurnValue(float f) { m_fSideToLengthTurnValue = f; }
  bool SetFishGillsWash();
  bool IsFishGillsWash() const;
  bool IsFishGillsWashStartWait() const;
  bool SetFishSideSwim(unsigned int nSideSwimTime);
  bool IsFishSideSwim() const;
  bool IsFishSideSwimStartWait() const;
  bool SetFishFightingAction();
  bool IsFishFightingDuringAction() const;
  bool IsFishFightingAction() const;
  void ToMoveFish(POINT3D MoveVect);

  // ---- trace point and avoidance
  void SetTracePoint(const POINT3D& pos, float fMaxSpeed, float fRange, float fTurnSpeed);
  POINT3D* GetTracePoint() { return &m_TracePoint; }
  void SetTracePointKind(FISH_TRACE_POINT_KIND k) { m_nTracePointKind = k; }
  void SetAfterTracePointKind(FISH_TRACE_POINT_KIND k) { m_nAfterSetTracePointKind = k; }
  FISH_TRACE_POINT_KIND GetTracePointKind() const { return m_nTracePointKind; }
  void SetTraceSpeed(float fSpeed);
  void SetTraceArrivalRange(float f) { m_fTraceArrivalRange = f; }
  void EnableTracePointArrivalCheckModeXZ(bool b) { m_bTracePointArrival_XZ = b; }
  bool IsTracePointArrival() const { return m_bTracePointArrival != 0; }
  float GetToTracePointDistance() const;
  float GetToTracePointDistanceXZ() const;
  float GetToLureDistance() const;
  float GetFishMouthToLureCenterDistance() const;
  float GettoOutlineDistance() const;
  void EnableHitOtherFish(bool b) { m_bEnableHitOtherFish = b; }
  bool IsEnableHitOtherFish() const { return m_bEnableHitOtherFish != 0; }
  void SetHitOtherFishRadius(float f) { m_fHitOtherFishRadius = f; }
  float GetHitOtherFishRadius() const { return m_fHitOtherFishRadius; }
  void SetHitbyLure(bool b) { m_bHitbyLure = b; }
  void CheckHitOtherFish();

  // ---- collision
  void EnableAtari(bool b) { m_bEnableAtari = b; }
  // False for a slot of 10 or more.
  bool SetFishTopographies(Topographies* lpTopographies, unsigned char byNo);
  bool SetFishTopographiesAreaNo(unsigned char byAreaNo, unsigned char byNo);
  Topography* GetFishCurrentTopography(POINT3D p0, POINT3D p1);
  Topography* GetFishCurrentTopography(Outline* lpOutline);
  Topography* GetObstacleAtariInfo(POINT3D& OutlinePos, const float (*OutlineRotMatrix)[4]);
  bool GetPrePostObstacleAtariInfo(POINT3D PrePos, POINT3D PostPos, Colobstacle* InfoColobstacle);
  bool GetPointToPointAtariInfo(POINT3D Point1, POINT3D Point2, POINT3D* CrossPos);
  bool GetVectorHitPoint(POINT3D Vect, POINT3D* HitPoint);
  bool CheckNextPointAtari(POINT3D NextPoint, Colobstacle* InfoColobstacle);
  void CheckAtari();
  bool CheckFishReboundCrossPoint(Colobstacle& info, Topography* lpTopography, bool bDoubleHitFlag);
  static bool IsFishThroughTriangleSurface(const POINT3D* const* vertexes, const POINT3D& normal, const POINT3D& p0,
                                           const POINT3D& p1);
  void CheckFishOverWaterSurface();

  // ---- motion pass and rotation states
  void CalcMotionPassParmInit();
  void ResetToPointDegree() { m_fToPointDegree_XZ = 0.0f; }
  void SetRotDirection(bool b) { m_bRotDirection = b; }
  void SetTransPassTurn();
  void ControlTurnMotionSpeed();
  void CalcTransRotMotionPass(float fCtr);
  void CalcTransRotMotionPassSetTransVect(const Matrix& Mtx);
  void RotateNormalState();
  void RotateMatrixState();
  void RotateMatrixLookState();
  void CheckFishInCameraView();

  // ---- steering and free swimming
  void TransTraceState();
  void TracePointMain();
  void TracePointNoStop();
  void TracePointToStay();
  static float CalcDiffAngle(const POINT2D& Vect1, const POINT2D& Vect2);
  void MatchFishDirectionY(float fDirection_Y);
  void MatchFishBeginMatrix(float fDirection_Y);
  void CalcFishTraceSpeedCorrection();
  void OperateFishTransNormal();
  bool FishNormalTraceNormalMove();
  bool FishNormalTraceToBasePoint();
  bool CheckAtariFrontFish();
  static POINT3D GetSurfaceProjectVector(POINT3D Vect, POINT3D Normal, POINT3D Vertex, POINT3D CrossPos);

  // ---- fight and landing movement
  void OperateFishTransFighting();
  void SideSwimTransState();
  void CheckAtariFrontFishFighting();
  void OperateFishTransLanding();

  // Class-wide counts of moving free swimmers (tests and the mind read them).
  static uint8_t GetMoveCameraInFishNum() { return s_byMoveCameraInFishNum; }
  static uint8_t GetMoveCameraOutFishNum() { return s_byMoveCameraOutFishNum; }
  static void ResetMoveCounts() { s_byMoveCameraInFishNum = s_byMoveCameraOutFishNum = 0; }

  // ---- own transform
  POINT3D t;
  FANGLE r;
  POINT3D s;

  // ---- links and owned objects
  CameraEx* m_lpCameraEx;
  FishModelCreator* m_lpFishModelCreator = nullptr;
  orvane::auto_shared_ptr<FishMotion> m_smpFishMotion;
  ChunkLoad* m_lpChunkLoad;
  orvane::auto_shared_ptr<FishOutline> m_smpFishOutline;
  orvane::vector<FishOperatorProc*> m_vectFishOperatorProc;
  LureOperatorProc* m_lpLureOperatorProc = nullptr;
  LineUpdateProc* m_lpLineUpdateProc = nullptr;
  orvane::auto_shared_ptr<RotMatrixMeshFrame> m_smpMeshFrame;
  orvane::auto_shared_ptr<InhMotMeshFrame> m_smpFin1MeshFrame;
  orvane::auto_shared_ptr<InhMotMeshFrame> m_smpFin2MeshFrame;

  // ---- identity and overall state
  FISHSIZE m_FishSize;
  uint8_t m_bFishFreezeFlag = 1;
  uint8_t m_bEnableLineUpdate = 0;
  uint8_t m_bFishEnable = 1;
  FISH_STATE m_nFishState = FISH_STATE_NORMAL;
  FISH_STATE m_nAfterSetFishState = FISH_STATE_AFTER_NO_SET;
  FISH_KIND m_nFishKind;
  POINT3D m_PrevFishPos;
  POINT3D m_PrevLurePos;
  POINT3D m_PrevMoveValue;
  POINT3D m_TotalMoveValue;

  // ---- water surface, fog and environment mapping
  float m_fWaterSurface_Y = 0.0f;
  float m_fLimitApproachSurface_Y = -1.5f;
  uint8_t m_bOverWaterSurface = 0;
  FOGVALUE m_UnderWaterFogValue{};
  FOGVALUE m_AboveGroundFogValue{};
  uint8_t m_bUnderWaterFogSet = 1;
  uint8_t m_bFishEnvMapping = 0;

  // ---- collision with the lake bed
  Topographies* m_lpTopographies = nullptr;
  Topographies* m_lpCastingTopographies = nullptr;
  Topographies* m_lpFishTopographies[kTopographySlots] = {};
  uint8_t m_byFishTopographiesAreaNo[kTopographySlots] = {};
  uint8_t m_bUseUnionTopographies = 1;
  uint8_t m_bEnableAtari = 0;
  uint8_t m_bHitAtari = 0;
  POINT3D m_CrossPos;
  POINT3D m_Normal;
  uint8_t m_bHitSecondAtari = 0;
  POINT3D m_SecondCrossPos;
  POINT3D m_SecondNormal;
  uint8_t m_bFightingHitCheckHitAtari = 0;
  POINT3D m_FightingHitCheckCrossPos;
  POINT3D m_FightingHitCheckNormal;
  POINT3D m_GlideVector;

  // ---- other fish
  float m_fFishHitAwayValue = 0.01f;
  uint8_t m_bEnableHitOtherFish = 0;
  uint8_t m_bHitOtherFish = 0;
  uint8_t m_bHitbyLure = 0;
  POINT3D m_AdvanceVector;
  float m_fHitOtherFishRadius = 10.0f;

  // ---- movement and motion states
  FISH_ROTATION_STATE m_nFishRotationState = FROT_MATRIX_LOOK;
  FISH_TRANS_STATE m_nFishTransState = FTRANS_REMAIN;
  FISH_MOTION_STATE m_nFishMotionState = FMOTION_CONTROL;
  FISH_MOTION_STATE m_nSaveFishMotionState = FMOTION_CONTROL;
  uint32_t m_nFishMotionKind = 0;
  uint32_t m_nFishMotionKindState = 0;
  POINT3D m_FishDirection{0.0f, 0.0f, 1.0f, 1.0f};
  POINT3D m_FishNormal{0.0f, 0.0f, 0.0f, 1.0f};
  float m_fFishRotationY = 0.0f;
  Matrix m_RotationMatrix;
  POINT3D m_PrevTransPass;
  POINT3D m_PrevRotPass;
  Matrix m_BeginRotMatrix;
  POINT3D m_BeginTrans;
  POINT3D m_FishBaseNormal{0.0f, 1.0f, 0.0f, 1.0f};
  POINT3D m_CorrectFishNormal;
  float m_CorrectRotationRate_X = 1.0f;
  float m_fTurnMotionSpeed = 1.0f;
  uint8_t m_bMotionPlayWaitFlag = 0;

  // ---- trace point
  FISH_TRACE_POINT_KIND m_nTracePointKind = FTRACE_KIND_TO_STAY;
  FISH_TRACE_POINT_KIND m_nAfterSetTracePointKind = FTRACE_KIND_AFTER_NO_SET;
  POINT3D m_TracePoint;
  float m_fTraceSpeed = 0.0f;
  float m_fTraceSpeedCorrection = 0.0f;
  float m_fTraceMaxSpeed = 0.0f;
  float m_fTraceAccelerate = 0.004f;
  float m_fTraceDecelerate = 0.0016f;
  float m_fTraceDegree_XZ = 1.0f;
  float m_fTraceDegree_YZ = 0.0f;
  float m_fTraceMaxDegree_YZ = 0.0f;
  float m_fTraceArrivalRange = 2.0f;
  float m_fTraceToStopMotionSetRange = 3.0f;
  float m_fToPointDegree_XZ = 0.0f;
  float m_fToPointDegree_YZ = 0.0f;
  POINT3D m_PrevTraceVector;
  float m_fStopDistance = 0.0f;
  uint8_t m_bRotDirection = 0;
  uint8_t m_bAfterSetRotDirection = 0;
  uint8_t m_bTracePointArrival = 0;
  uint8_t m_bTracePointArrival_XZ = 0;
  uint8_t m_bStayTurnFlag = 0;
  uint8_t m_bSetTransPassTurn = 0;
  uint8_t m_bSetTransPassTurn_180 = 0;
  float m_fPrevMotionPassFrameCtr = 0.0f;
  float m_fMotionPassFrameRate = 0.0f;
  float m_fMotionPassTurnRate = 0.0f;
  uint8_t m_bBaitLureMovebySpeed = 0;

  // ---- free swimming
  FISH_NORMAL_TRANS_STATE m_nFishNormalTransState = FISH_NORMAL_STATE_STAY;
  POINT3D m_FishNormalBasePoint;
  float m_fFishNormalTraceRange_XZ = 0.0f;
  float m_fFishNormalTraceRange_Y = 0.0f;
  uint32_t m_nPointSetTimer = 0;
  uint32_t m_nPointStayTimer = 0;
  uint32_t m_nNoArriveSetCnt = 0;
  uint32_t m_nNoArriveSetLimit = 3;
  uint32_t m_nFishNormalTraceStayTime = 150;
  uint32_t m_nStructureSearchTimer = 0;
  float m_fStructureSearchRange = 0.0f;
  uint8_t m_bToStructure = 0;
  uint32_t m_nStructureNum = 0;
  DistributionMainProc::StructurePoint* m_StructurePoint = nullptr;
  uint8_t m_bMoveCameraInFrag = 1;
  uint8_t m_bNormalTransMove = 0;
  orvane::vector<POINT2D> m_aStructurePoint;

  // ---- approach, bite and hook
  uint8_t m_bLureSearchRangeIn = 0;
  uint8_t m_bFishMoveMore = 0;
  float m_fNextDistRatebyLength = 1.0f;
  FISH_TOLURE_TRANS_STEP m_nFishToLureTransStep = FISH_TOLURE_TRANS_LOOK;
  FISH_TOLURE_MOVE_STEP m_nFishToLureMoveStep = FISH_TOLURE_MOVE_LOOK;
  uint32_t m_nToLureMoveTimer = 0;
  uint16_t m_ushHookingWaitTimer = 0;
  uint8_t m_byHardLureVomitWaitTimer = 0;
  uint32_t m_wFishDisappointedWaitTimer = 0;
  float m_fInterestToLure = 1.0f;
  FISH_HOOK_STATE m_nFishHookState = FISH_HOOK_WAIT;
  FISH_BAIT_LURE m_FishBaitLure = FISH_BAIT_LURE_IDLE;
  uint8_t m_bGulpLure = 0;
  uint8_t m_bBiteLure = 0;
  POINT3D m_BiteLurePos;
  Matrix m_BiteLureRotationMatrix;
  Matrix m_DefaultHeadJointMatrix;
  POINT3D m_FishBiteLureLinePos;
  POINT3D m_PrevLureCenterPos;
  POINT3D m_PrevLureFrontPos;
  POINT3D m_PrevLureBackPos;
  POINT3D m_PrevFishBiteLureJudgeCenter;

  // ---- fight and landing
  float m_fFishActivity = 1.0f;
  float m_fFishStamina = 1.0f;
  uint8_t m_bSetSideSwimFlag = 0;
  uint8_t m_bIsSideSwim = 0;
  float m_fSideToLengthTurnValue = 0.0f;
  uint8_t m_bSetGillsWashFlag = 0;
  uint8_t m_bIsGillsWash = 0;
  FISH_LANDING_STATE m_nFishLandingState = FISH_LANDING_STATE_SWIM;
  Matrix m_PlayerMatrix;
  uint8_t m_bDisconnectedFish = 0;
  uint8_t m_bPrevHitAtari = 0;
  uint8_t m_bPrevHitSecondAtari = 0;
  float m_fBiteStartToLureDist = 0.0f;
  POINT3D m_BiteStartToLureVect;
  int32_t m_nBiteStartTimer = 0;
  POINT3D m_PrevUpVector{0.0f, 1.0f, 0.0f, 1.0f};
  POINT3D m_PrevBeginRotUpVector{0.0f, 1.0f, 0.0f, 1.0f};
  POINT3D m_PrevLookVector{0.0f, 0.0f, 1.0f, 1.0f};

  // Ours: where the line leaves the mouth in the world, written each frame
  // the line follows the fish (and given to the line process as its far end).
  POINT3D m_LineEndPos;

  // ---- class-wide
  static FishCreator* s_FishCreator;
  static Topographies* s_lpTopographies;
  static uint8_t s_byMoveCameraInFishNum;
  static uint8_t s_byMoveCameraOutFishNum;
  static uint8_t s_bEnableAutoFishFogChange;
  static uint8_t s_bEnableAutoFishEnvMapping;
  static const uint8_t s_nFishOutlineData[FK_MAXNUM];
  static const FISH_OUTLINE_POINT s_FishOutlinePoint[FISH_OUTLINE_MAX_NUM];
  static const uint32_t s_FishFin1SetBoneLabel[FK_MAXNUM];
  static const uint32_t s_FishFin2SetBoneLabel[FK_MAXNUM];

 private:
  // Gives a moving place back (free-swim counting).
  void LeaveMoveCount();
  // The wander counters and the bite state a fish starts free swimming with.
  void ResetWanderAndBite();
  // The fish outline scaled by the body frame's scale, placed at the frame.
  void ScaleOutline(float sx, float sy, float sz);
  Matrix HeadJointMatrix() const;
  // The lure calls (fishoperatorlure.cpp), each skipped without a lure:
  // see docs/fish.md.
  void LureEnableLineUpdate(bool b);
  void LureSetFishBiteLureFlag(bool b);
  void LureEnable(bool b);
  void LureFadeoutSerialSE();
  void LureSetHookRotToFishMouth(const POINT3D& pos, unsigned char byHookNo);
  // The lure's position (its frame's translation) and its three points in
  // the world; false without a lure.
  bool LurePosition(POINT3D* lpPos) const;
  bool LurePoints(POINT3D* lpFront, POINT3D* lpCenter, POINT3D* lpBack) const;
  bool HardLure() const;
  // The hooking window and what follows it (fishoperatortolure.cpp).
  void OperateHookingWait();
  // The crossing of the mouth plane during the bite (fishoperatorbite.cpp).
  void MouthPlaneTest();
  void LureSetPositionByFishBite(const POINT3D& pos, bool bLanding);  // a lure kind below the soft baits (also without a lure)
  // Taking the lure into the mouth (both ways a bite succeeds).
  void TakeLure();
  // The body matrix with its frame brought up to date.
  Matrix BodyMatrix();

  static uint32_t s_nHeapEpoch;
};
