#pragma once
// The player's lure in the lake: the process that owns it, its change of
// lure, its frame step (translation by rig, rotation, motion kind, the
// lake bed, hooks, fog, appeal, the line's ends), its collision with the
// lake bed and the obstacles, the appeal the fish read, the contacts with
// fish, the fog and the sounds.
//
// Positions: the lure is the translation of m_smpMeshFrame (a rotation
// matrix frame whose matrix is the lure's rotation), the sinker that of
// m_smpRigMeshFrame. The translation states compute physical targets
// (m_LureTargetPos, m_SinkerTargetPos) and ease the shown frames after
// them. The collision outline keeps the lure position of the last check as
// its centre.
//
// Every lake-bed query fills the topography's one shared hit list, read
// right after the query (topography.h), nearest hit first.
#include <cstdint>

#include "stage/union/classes/fogvalue.h"
#include "system/heap.h"
#include "system/matrix.h"
#include "system/orientationmeshframe.h"
#include "system/process.h"
#include "system/templatelib/auto_shared_ptr.h"
#include "system/templatelib/vector.h"
#include "system/type.h"
#include "system_davi/gamekind.h"
// The appended parts' and preview's owned members need their classes here.
#include "stage/union/classes/chunkload2.h"
#include "stage/union/classes/line.h"
#include "stage/union/classes/lureappendmotion.h"
#include "system/inhmotmeshframe.h"

class CameraEx;
class ChunkLoad2;
class Colobstacle;
class EffectManagerProc;
class FishOperatorProc;
class InhMotMeshFrame;
class Line;
class LureAppendMotion;
struct LUREINFO;
class LineUpdateProc;
class LureModelCreator;
class LureAppendModelCreator;
class LureMotion;
class LureOutline;
class Outline;
class Topographies;
class Topography;

class LureOperatorProc : public Process {
 public:
  enum LURE_TRANS_STATE : uint8_t {
    LTRANS_IDLE = 0,
    LTRANS_REMAIN = 1,
    LTRANS_BEFORE_CASTING = 2,
    LTRANS_CASTING = 3,
    LTRANS_NORMAL = 4,
    LTRANS_NUM = 5,
  };
  enum LURE_ROTATION_STATE : uint8_t { LROT_IDLE = 0, LROT_NORMAL = 1, LROT_MATRIX = 2, LROT_MATRIX_LOOK = 3, LROT_NUM = 4 };
  enum LURE_MOTION_STATE : uint8_t {
    LMOTION_IDLE = 0,
    LMOTION_PLAY = 1,
    LMOTION_REVERSE = 2,
    LMOTION_REPEAT = 3,
    LMOTION_BLEND = 4,
    LMOTION_CONTROL = 5,
    LMOTION_NUM = 6,
  };
  enum SET_LURE_STATE : uint8_t {
    SET_LURE_IDLE = 0,
    SET_LURE_WAIT = 1,
    SET_LURE_CHANGE_WAIT = 2,
    SET_LURE_DESTROY = 3,
    SET_LURE_CHUNKLOAD = 4,
    SET_LURE_CHUNK_WAIT = 5,
    SET_LURE_CHUNK_WAIT2 = 6,
    SET_LURE_CREATE = 7,
    SET_LURE_APPEND_CREATE = 8,
    SET_LURE_SETTIING = 9,
    SET_LURE_STATE_NUM = 10,
  };
  enum LURE_PLAYER_INFO : uint8_t {
    LURE_PLAYER_SINGLE = 0,
    LURE_PLAYER_VS_1P = 1,
    LURE_PLAYER_VS_2P = 2,
    LURE_PLAYER_INFO_NUM = 3,
  };

  static constexpr unsigned int kTopographySlotNum = 10;
  // Collision response constants, in world units.
  static constexpr float kBackOff = 0.1f;          // the sweep starts this far behind
  static constexpr float kReboundStep = 0.001f;    // × try number, off the surface
  static constexpr int kReboundTries = 5;
  static constexpr float kSamePointTolerance = 0.0001f;
  static constexpr float kFloorNormalY = 0.7f;     // a floor from here up
  static constexpr float kSurfaceTolerance = 0.0001f;
  // The depth probe's length.
  static constexpr float kDepthProbe = 250.0f;

  // The lure chunk buffer's usable size: the largest lure file, sector
  // rounded.
  static constexpr uint32_t kLureChunkBufferSize = 0x4D000;
  static constexpr unsigned int kEffectManagerNum = 9;
  static constexpr unsigned int kPreviewLineNum = 4;
  // Frames the change machine waits before freeing the old lure and after
  // the new file is read.
  static constexpr uint32_t kLureChangeWait = 5;

  // Without cameras: an operator that tests and the stand-ins drive by
  // hand (no preview lines are made).
  LureOperatorProc();
  // The game, select and lens cameras; each may be null (no game camera:
  // the operator only drives the select preview).
  LureOperatorProc(CameraEx* lpCameraEx, CameraEx* lpSelectLureCameraEx, CameraEx* lpLenzCameraEx);
  ~LureOperatorProc() override;

  // ---- creation and the process slots (lurelifecycle.cpp)
  // Made under lpParent at normal priority, last among equals; null
  // without heap room.
  static LureOperatorProc* CreateLureOperatorProc(Process* lpParent, CameraEx* lpCameraEx,
                                                  CameraEx* lpSelectLureCameraEx, CameraEx* lpLenzCameraEx);
  // The chunk buffer, the hidden lure frame (and its select-view twin), the
  // outline, the default topography and the four preview lines (these only
  // with a select camera to draw them). Always true.
  bool OnCreate() override;
  // The frame step, unless the scene already ran it through LureUpdate.
  bool OnIdle() override;
  // Frees the lure, then the chunk buffer it was read into, and the
  // operator's own topography; a shared one (the class default or the
  // lake's) is never freed here.
  bool OnDestroy() override;
  // The class-wide default topography handed to operators made after it.
  // Its owner frees it: operators only borrow it.
  static void SetDefaultTopographies(Topographies* lpTopographies) { s_lpTopographies = lpTopographies; }
  static Topographies* GetDefaultTopographies() { return s_lpTopographies; }

  // ---- the frame step (lureoperatorstep.cpp)
  // One frame of the lure; always true.
  bool Entry();
  // Runs the frame step now; the process's own run of this frame then does
  // nothing.
  void LureUpdate();

  // ---- the scene's inputs and state setters
  // False, and nothing stored, for a slot of 9 or more.
  bool SetLureEffectManagerProc(EffectManagerProc* lpProc, unsigned int i);
  EffectManagerProc* GetLureEffectManagerProc(unsigned int i) const {
    return i < kEffectManagerNum ? m_lpEffectManagerProc[i] : nullptr;
  }
  LineUpdateProc* GetLineUpdateProc() const { return m_lpLineUpdateProc; }
  void SetShopOrTackleBoxRigFlag(bool b) { m_bShopOrTackleBoxRigFlag = b ? 1 : 0; }
  void SetCastingTopographies(Topographies* lpTopographies) { m_lpCastingTopographies = lpTopographies; }
  // Select-preview mode: the lure stays where it is put, turned by r, its
  // motion repeating.
  void SetLureSelectSetting();
  void SetLureRotationMatrix(Matrix m);
  void SetLureRotationState(LURE_ROTATION_STATE state) { m_nLureRotationState = state; }
  void SetSaveLureMotionState(LURE_MOTION_STATE state) { m_nSaveLureMotionState = state; }
  // The state to return to is kept; a blend running now reports itself.
  void SetLureMotionState(LURE_MOTION_STATE state);
  // The frame's pull of the line, rod tip and line length. False, and
  // nothing stored, when any of them is not finite or the length is
  // negative.
  bool SetLureParm(POINT3D moveVec, POINT3D rodEdgePos, float lineLength);
  // The rod-action button as it is this frame: a press starts one action,
  // only with the lure in the water.
  void SetActionFlag(bool b);
  // The player reels: a pending stick-bait side turn is dropped unless an
  // action or a drag plays.
  void SetLureRetrieve();
  // The water level and the lure's position (the scene flies the cast and
  // hangs the lure by t).
  void SetWaterSurface(float y) { m_fWaterSurface_Y = y; }
  void SetLurePosition(const POINT3D& pos) { t = pos; }

  // ---- what the scene and the fish read
  float GetLureAppealRate() const { return m_fLureAppealValue; }
  // The sound the lure makes this frame: a landing's splash, else its voice
  // by its speed (poppers and the Texas and Carolina rigs: their sound
  // frames only). 0 without a lure.
  float GetLureVoiceAppeal() const;
  // The current lure's row; all zero without a lure.
  LUREINFO GetLureInfo() const;
  // The lure model's points in the world (the lure position without a
  // lure).
  POINT3D GetLureCenterPos() const;
  POINT3D GetLureBackPos() const;
  POINT3D GetLureFrontPos() const;
  float GetLureNormalMotionSpeedRate() const;
  LureMotion* GetLureMotion() const { return m_smpLureMotion; }
  MeshFrame* GetLureMeshFrame(bool bSelect) const;
  float GetLureNowLineLength() const { return m_fNowLineLength; }
  // The topography for collision at pos: the lake's when no area set is
  // given, else the first area set whose area holds pos, else null.
  Topographies* GetTopographies(const POINT3D& pos) const;
  float GetLureLandingWaterVoiceAppealValue() const { return m_fLureLandingWaterVoiceAppealValue; }

  // ---- the lure's life cycle (lurelifecycle.cpp)
  // Requests a lure. Kinds beyond 47 and rigs beyond 5 are refused (false,
  // nothing changes); a hard bait is always taken on the unweighted rig.
  // A request during a change is dropped (false); the same lure while one
  // is set, and a colour-only change, are done at once (true).
  bool SetLure(LURE_KIND LureKind, RIG_KIND RigKind);
  // One step of the change machine; false only when no change is under
  // way (a lure is set).
  bool SettingLure();
  void CreateLure();
  void CreateAppendLure();
  void CreateLureSetting();
  // Frees the current lure's models, motions and loader; the frames that
  // showed its meshes are emptied first.
  void DestroyLure();
  void CalcSelectLureCentering();
  void EnableLure(bool bEnable);
  void EnableRig(bool bEnable);
  void EnableSelectLure(bool bEnable);
  bool IsEnableSelectLure() const;
  void EnableSelectLureLine(bool bEnable);

  // ---- translation by rig (luretranslate.cpp)
  void TransNormalState();
  void TransUpSinkerState();
  void TransDownSinkerState();
  // ---- the geometry the translation uses (luregeometry.cpp)
  // Of Point1 and Point2 the one strictly nearer to Target; Point2 on a tie.
  static POINT3D GetNearPoint(POINT3D Target, POINT3D Point1, POINT3D Point2);
  // The two points where the line through LurePos along LineVector meets
  // the sphere (Answer1 the one farther along the line's leading
  // coordinate). False, answers untouched, when the line misses or has no
  // direction.
  static bool CalcCrossPointSpheretoLine(POINT3D SphereCenter, float fSphereRadius, POINT3D LineVector,
                                         POINT3D LurePos, POINT3D* Answer1, POINT3D* Answer2);

  // ---- the lure (the least lure loading): the model tables, outline and
  // motion of a lure and rig. False (and the lure unchanged) for kinds
  // without a model or without heap room.
  bool SetLureKind(LURE_KIND LureKind, RIG_KIND RigKind);

  // ---- state queries of the frame
  bool IsEnable() const;
  bool IsRigEnable() const;
  // Shows or hides lure and rig, only while no lure is being set up.
  void Enable(bool bEnable);
  Matrix GetRotMatrix() const;
  POINT3D GetSwivelAnotherEyePos() const;
  // A point of the lure model's space in world space (bone frame not kept
  // yet: scale, rotation, translation of the lure frame).
  POINT3D CalcPositionbyLureMatrix(POINT3D pos) const;
  // Keeps the heading off the vertical: beyond |y| = 0.99 its horizontal
  // part is scaled to that of |y| = 0.99 (y unchanged; the caller
  // normalises). A heading with no horizontal part takes the last one the
  // heading had (+z at first).
  void CorrectLureDirection();
  // The same on the sinker's heading.
  void CorrectSinkerDirection();
  void SetLureTransState(LURE_TRANS_STATE state);
  uint8_t* GetPencilBaitAfterActionCorrectionState() { return &m_bPencilBaitAfterActionCorrection; }

  // ---- heading and rotation (lureheading.cpp)
  // A direction counts as unset, and a vector as zero, when every component
  // is below kZeroVector in size; no normalisation divides by such a
  // vector: where one would, the previous horizontal part (or a fixed axis)
  // is kept, so a lure at the rod tip or a rig not yet flying never turns
  // into NaN.
  static constexpr float kZeroVector = 0.0001f;
  // Eases m_LureDirection towards a target built from the rod tip, the
  // lure's pitch angles (fLureSlopeValue of 0.01 and more: the normal-loop
  // angle; 0: the falling one) and the ground under the lure.
  void CalcLureDirection(float fLureSlopeValue);
  // The same for the sinker of the Texas, Carolina and drop-shot rigs;
  // nothing for the others.
  void CalcLureSinkerDirection(float fSinkerSlopeValue);
  // Heading about world y in [0, 2π): 0 along +z, π/2 along +x.
  static float GetVectorGlobalRotationY(POINT3D Vect);
  // The rotation states: each turns a direction into its part's rotation.
  void RotateNormalState();
  void RotateMatrixState();
  void RotateMatrixLookState();
  void SinkerRotateMatrixState();
  void SinkerRotateMatrixLookState();
  void BeadsRotateMatrixLookState();
  void SwivelRotateMatrixLookState();
  // The rotation step of the frame, by m_nLureRotationState: the lure's
  // state, and under LROT_MATRIX_LOOK the sinker's (up-state on the drop
  // shot), beads' and swivel's after it, each only when its frame exists.
  void RotateByState();

  // ---- collision queries and topography selection
  // Slots beyond the ten are ignored.
  void SetLureTopographies(Topographies* lpTopographies, unsigned char slot);
  void SetLureTopographiesAreaNo(unsigned char areaNo, unsigned char slot);
  void SetTopographies(Topographies* lpTopographies) { m_lpTopographies = lpTopographies; }
  Topography* GetLureCurrentTopography(POINT3D PrePos, POINT3D PostPos);
  Topography* GetLureCurrentTopography(Outline* lpOutline);
  Topography* GetPrePostObstacleAtariInfo(POINT3D PrePos, POINT3D PostPos);
  Topography* GetObstacleAtariInfo(POINT3D& OutlinePos, float OutlineRotMatrix[4][4]);
  bool GetAtariInfo2(POINT3D MoveVector);
  bool GetSinkerAtariInfo(POINT3D PrevPos, POINT3D PostPos);
  bool IsHitAtari() const;
  void EnableAtari(bool bEnable) { m_bEnableAtari = bEnable ? 1 : 0; }
  float GettoOutlineDistance() const;

  // ---- collision response of lure and sinker
  void CheckAtari();
  bool CheckLureReboundCrossPoint(Colobstacle& InfoColobstacle, Topography* lpTopography, float fHitAfterOffset_Y,
                                  bool bDoubleHitFlag);
  static bool IsLureThroughTriangleSurface(const POINT3D** alpVertexes, const POINT3D& normal, const POINT3D& p0,
                                           const POINT3D& p1);
  static POINT3D GetSurfaceProjectVector(POINT3D Vect, POINT3D Normal, POINT3D Vertex, POINT3D CrossPos);
  void CheckSinkerAtari();

  // ---- appeal and depth
  void CalcLureAppeal();
  float GetDepthFromLure();
  float GetLureAppealValue() const { return m_fLureAppealValue; }

  // ---- line settings and the two phases of play
  void SetLineUpdateProc(LineUpdateProc* lpLineUpdateProc) { m_lpLineUpdateProc = lpLineUpdateProc; }
  void SetLureLineSetting();
  void SetDefaultLureToSinkerLineLength();
  void EnableLineUpdate(bool bEnable) { m_bEnableLineUpdate = bEnable ? 1 : 0; }
  POINT3D GetLureConnectLinePos() const;
  void SetLureCastingMode();
  void SetLureRetrieveMode();
  bool IsEnableSetLure() const { return m_SetLureState == SET_LURE_IDLE || m_SetLureState == SET_LURE_WAIT; }
  bool IsFalling() const;
  // ---- fish mind reads (small block added with the fish mind)
  POINT3D GetLureTargetPos() const { return m_LureTargetPos; }
  LURE_KIND GetLureKind() const { return m_nLureKind; }
  RIG_KIND GetRigKind() const { return m_nRigKind; }
  // ---- end of the fish mind block

  // ---- fish contacts
  void SetFishOperatorProcVector(orvane::vector<FishOperatorProc*>* lpVect) { m_vectFishOperatorProc = lpVect; }
  void CheckHitOtherLure();
  void EnableHitFish(bool bEnable) { m_bEnableHitFish = bEnable ? 1 : 0; }
  float GetHitFishbyLureRadius() const { return m_fHitFishbyLureRadius; }
  void SetFishVomitLurePos(POINT3D& FishPos, POINT3D& FishVect);
  void SetHookRotToFishMouth(POINT3D ToHookPos, unsigned char byHookNo);
  void SetFishBiteLureFlag(bool b) { m_bFishBiteLureFlag = b ? 1 : 0; }
  void SetFightingFlag(bool b) { m_bFightingFlag = b ? 1 : 0; }

  // ---- fog and sound
  void SetLureAboveGroundFogSetting(float fMin, float fMax, float fNear, float fFar, unsigned char uchR,
                                    unsigned char uchG, unsigned char uchB);
  void SetLureUnderWaterFogSetting(float fMin, float fMax, float fNear, float fFar, unsigned char uchR,
                                   unsigned char uchG, unsigned char uchB);
  void ControlLureFog();
  void LureSdSet(int nCode);
  void FadeoutSerialLureSE();
  void FadeoutSerialLureSE2();
  void SetLureEnableSoundEffect(bool b) { m_bEnableSetLureSoundEffect = b ? 1 : 0; }
  void SetLurePlayerInfo(LURE_PLAYER_INFO info) { m_LurePlayerInfo = info; }
  // Where the lure's sound requests go: the sound library's SdSet and
  // SdSetPos, replaced only by tests that record them.
  static int (*s_pfnSdSet)(int nCode);
  static int (*s_pfnSdSetPos)(int nCode, uint8_t pos);

  // ---- members (read and written by the lure's parts and, until the
  // loading exists, by its owner)
  LURE_KIND m_nLureKind = static_cast<LURE_KIND>(0);
  RIG_KIND m_nRigKind = static_cast<RIG_KIND>(0);
  uint32_t m_nLureHookNum = 0;
  LURE_PLAYER_INFO m_LurePlayerInfo = LURE_PLAYER_SINGLE;
  SET_LURE_STATE m_SetLureState = SET_LURE_WAIT;
  LURE_TRANS_STATE m_nLureTransState = LTRANS_NORMAL;
  LURE_ROTATION_STATE m_nLureRotationState = LROT_MATRIX_LOOK;
  LURE_MOTION_STATE m_nLureMotionState = LMOTION_IDLE;
  LURE_MOTION_STATE m_nSaveLureMotionState = LMOTION_IDLE;

  // ---- the lure's transform and cameras
  POINT3D t;                            // the lure's position outside the water states
  POINT3D s{0.1f, 0.1f, 0.1f, 1.0f};    // the lure, hook and split-ring frames' scale
  CameraEx* m_lpCameraEx = nullptr;            // game camera (null: preview only)
  CameraEx* m_lpSelectLureCameraEx = nullptr;  // lure-select preview
  CameraEx* m_lpLenzCameraEx = nullptr;        // lens camera

  // ---- owned models, motions, loader and preview lines. The loader comes
  // first, so it is destroyed last: parts and motions are read in place
  // from its blocks and write their user counts into them as they go.
  orvane::auto_shared_ptr<ChunkLoad2> m_smpChunkLoad;
  orvane::auto_shared_ptr<LureAppendMotion> m_asmpLureHookMotion[3];
  orvane::auto_shared_ptr<LureAppendMotion> m_smpBuzzBaitPropellerMotion;
  orvane::auto_shared_ptr<LureAppendMotion> m_smpSpinnerBaitBlade1Motion;
  orvane::auto_shared_ptr<LureAppendMotion> m_smpSpinnerBaitBlade2Motion;
  orvane::auto_shared_ptr<Line> m_smpSelectLureLine1;
  orvane::auto_shared_ptr<Line> m_smpSelectLureLine2;
  orvane::auto_shared_ptr<Line> m_smpSelectLureLine3;
  orvane::auto_shared_ptr<Line> m_smpSelectLureLine4;
  EffectManagerProc* m_lpEffectManagerProc[kEffectManagerNum] = {};

  // ---- lake frames
  orvane::auto_shared_ptr<RotMatrixMeshFrame> m_smpMeshFrame;
  orvane::auto_shared_ptr<InhMotMeshFrame> m_smpLipMeshFrame;
  orvane::auto_shared_ptr<InhMotMeshFrame> m_smpDoubleSwisherFrontPropellerMeshFrame;
  orvane::auto_shared_ptr<InhMotMeshFrame> m_smpDoubleSwisherBackPropellerMeshFrame;
  orvane::auto_shared_ptr<InhMotMeshFrame> m_smpBuzzBaitPropellerMeshFrame;
  orvane::auto_shared_ptr<InhMotMeshFrame> m_smpSpinnerBaitBladeMeshFrame1;
  orvane::auto_shared_ptr<InhMotMeshFrame> m_smpSpinnerBaitBladeMeshFrame2;
  orvane::auto_shared_ptr<RotMatrixMeshFrame> m_smpSplitRingMeshFrame;
  // ---- select-preview frames and motions
  orvane::auto_shared_ptr<MeshFrame> m_smpSelectLureMeshFrame;
  orvane::auto_shared_ptr<MeshFrame> m_smpSelectLureRigMeshFrame;
  orvane::auto_shared_ptr<MeshFrame> m_smpSelectLureBeadsMeshFrame;
  orvane::auto_shared_ptr<MeshFrame> m_smpSelectLureSwivelMeshFrame;
  orvane::auto_shared_ptr<InhMotMeshFrame> m_smpSelectLureSoftLureHookMeshFrame;
  orvane::auto_shared_ptr<InhMotMeshFrame> m_smpSelectLureLipMeshFrame;
  orvane::auto_shared_ptr<InhMotMeshFrame> m_smpSelectLureDoubleSwisherFrontPropellerMeshFrame;
  orvane::auto_shared_ptr<InhMotMeshFrame> m_smpSelectLureDoubleSwisherBackPropellerMeshFrame;
  orvane::auto_shared_ptr<InhMotMeshFrame> m_smpSelectLureBuzzBaitPropellerMeshFrame;
  orvane::auto_shared_ptr<InhMotMeshFrame> m_smpSelectLureSpinnerBaitBladeMeshFrame1;
  orvane::auto_shared_ptr<InhMotMeshFrame> m_smpSelectLureSpinnerBaitBladeMeshFrame2;
  orvane::auto_shared_ptr<MeshFrame> m_asmpSelectLureHookMeshFrame[3];
  orvane::auto_shared_ptr<MeshFrame> m_smpSelectLureSplitRingMeshFrame;
  orvane::auto_shared_ptr<LureMotion> m_smpSelectLureMotion;
  orvane::auto_shared_ptr<LureAppendMotion> m_asmpSelectLureHookMotion[3];
  orvane::auto_shared_ptr<LureAppendMotion> m_smpSelectLureBuzzBaitPropellerMotion;
  orvane::auto_shared_ptr<LureAppendMotion> m_smpSelectLureSpinnerBaitBlade1Motion;
  orvane::auto_shared_ptr<LureAppendMotion> m_smpSelectLureSpinnerBaitBlade2Motion;

  // ---- lure change
  uint32_t m_wLureChangeWaitTimer = 0;
  uint8_t m_bShopOrTackleBoxRigFlag = 0;
  // The chunk buffer, kLureChunkBufferSize bytes from a 2,048-byte
  // boundary (null before OnCreate or without heap room).
  uint8_t* m_lpLureChunkDataAddress = nullptr;
  uint8_t m_bExistRig = 0;
  uint8_t m_bExistBeads = 0;
  uint8_t m_bExistSwivel = 0;
  uint8_t m_bExistSoftLureHook = 0;
  uint8_t m_bExistLip = 0;
  uint8_t m_bExistDoubleSwisherFrontPropeller = 0;
  uint8_t m_bExistDoubleSwisherBackPropeller = 0;
  uint8_t m_bExistBuzzBaitPropeller = 0;
  uint8_t m_bExistSpinnerBaitBlade1 = 0;
  uint8_t m_bExistSpinnerBaitBlade2 = 0;
  uint8_t m_bExistHook[3] = {};
  uint8_t m_bExistSplitRing = 0;
  POINT3D m_SplitRingDirection{0.0f, 0.0f, 1.0f, 1.0f};

  // ---- frame step and translation
  uint8_t m_bEntryCalled = 0;
  uint8_t m_bLureParmSetFlag = 0;
  Topographies* m_lpCastingTopographies = nullptr;
  // m_lpTopographies is shared (the default or the lake's): never freed by
  // the operator.
  uint8_t m_bUseUnionTopographies = 1;
  POINT3D m_PrevFrameLurePos;
  POINT3D m_PrevFrameSinkerPos;
  POINT3D m_Prev2FrameLurePos;
  POINT3D m_Prev2FrameSinkerPos;
  POINT3D m_PrevCastingPos;
  POINT3D m_PrevLurePos;
  POINT3D m_PrevLureBeginTrans;
  POINT3D m_PrevSinkerBeginTrans;
  POINT3D m_LureMoveVector;     // the frame's pull (consumed by the step)
  POINT3D m_SinkerMoveVector;
  POINT3D m_PrevLureMoveVector;
  POINT3D m_PrevLureMoveValue;
  POINT3D m_PrevSinkerMoveValue;
  float m_fLureMoveValue = 0.0f;
  float m_fSinkerMoveValue = 0.0f;
  uint32_t m_nLureNoMoveTimer = 0;
  POINT3D m_LureInertiaMove;
  float m_fNowLineLength = 0.0f;
  uint8_t m_bRodAction_buf = 0;
  uint8_t m_bRodActionLateFlag = 0;
  uint8_t m_bLureStayUnderWater = 0;
  uint8_t m_bAlreadyCalcMotionPass = 0;
  float m_fFallSpeedbyGravity = 0.0f;
  float m_fUnderHitDistance = 0.0f;
  float m_fLureFloatValue = 0.0f;
  POINT3D m_BeginTrans;
  uint8_t m_bLureVoiceAppealSetFlag = 0;
  uint8_t m_bEnableSelectLureLine = 1;
  float m_fLureLandingWaterVoiceAppealValue = 0.0f;
  static Topographies* s_lpTopographies;

  orvane::auto_shared_ptr<MeshFrame> m_smpRigMeshFrame;
  orvane::auto_shared_ptr<MeshFrame> m_smpBeadsMeshFrame;
  orvane::auto_shared_ptr<MeshFrame> m_smpSwivelMeshFrame;
  orvane::auto_shared_ptr<MeshFrame> m_smpSoftLureHookMeshFrame;
  orvane::auto_shared_ptr<RotMatrixMeshFrame> m_asmpHookMeshFrame[3];
  orvane::auto_shared_ptr<LureOutline> m_smpLureOutline;
  orvane::auto_shared_ptr<LureModelCreator> m_smpLureModelCreator;
  orvane::auto_shared_ptr<LureAppendModelCreator> m_smpLureAppendModelCreator;
  orvane::auto_shared_ptr<LureMotion> m_smpLureMotion;

  Topographies* m_lpTopographies = nullptr;
  Topographies* m_lpLureTopographies[kTopographySlotNum] = {};
  uint8_t m_byLureTopographiesAreaNo[kTopographySlotNum] = {};

  uint8_t m_bEnableAtari = 0;
  uint8_t m_bHitAtari = 0;
  uint8_t m_bPrevHitAtari = 0;
  uint8_t m_bSinkerHitAtari = 0;
  uint8_t m_bPrevSinkerHitAtari = 0;
  uint8_t m_bAlreadyCheckLureAtari = 0;
  uint8_t m_bLureGlideFlag = 0;
  uint8_t m_bSinkerGlideFlag = 0;
  uint16_t m_wAtariID = 0;
  uint16_t m_wSinkerAtariID = 0;
  POINT3D m_UnderHitCrossPos;
  POINT3D m_UnderHitNormal;
  POINT3D m_UnderHitSinkerCrossPos;
  POINT3D m_UnderHitSinkerNormal;
  POINT3D m_CrossPos;
  POINT3D m_Normal;
  POINT3D m_SinkerCrossPos;
  POINT3D m_SinkerNormal;
  POINT3D m_LureTargetPos;
  POINT3D m_SinkerTargetPos;
  POINT3D m_PrevSinkerPos;
  POINT3D m_SinkerDirection{0.0f, 0.0f, 1.0f, 1.0f};
  POINT3D m_SwivelDirection{0.0f, 0.0f, 1.0f, 1.0f};
  POINT3D m_LureDirection{0.0f, 0.0f, 1.0f, 1.0f};
  POINT3D m_BeadsDirection{0.0f, 0.0f, 1.0f, 1.0f};
  POINT3D m_TargetDireciton{0.0f, 0.0f, 0.0f, 1.0f};
  POINT3D m_TargetSinkerDireciton{0.0f, 0.0f, 0.0f, 1.0f};
  float m_fLureRotation_Y = 0.0f;
  float m_fSinkerRotation_Y = 0.0f;
  float m_fBeadsRotation_Y = 0.0f;
  float m_fSwivelRotation_Y = 0.0f;
  POINT3D m_PrevUpVector{0.0f, 1.0f, 0.0f, 1.0f};
  POINT3D m_PrevLookVector{0.0f, 0.0f, 1.0f, 1.0f};
  POINT3D m_PrevSinkerUpVector{0.0f, 1.0f, 0.0f, 1.0f};
  POINT3D m_PrevSinkerLookVector{0.0f, 0.0f, 1.0f, 1.0f};
  POINT3D m_PrevBeadsUpVector{0.0f, 1.0f, 0.0f, 1.0f};
  POINT3D m_PrevSwivelUpVector{0.0f, 1.0f, 0.0f, 1.0f};
  Matrix m_RotationMatrix;
  Matrix m_BeginRotMatrix;
  // The process's Euler angles, turned into the lure's rotation by
  // LROT_NORMAL.
  FANGLE r;
  POINT3D m_RodEdgePos;  // the rod tip, given by the scene each frame
  float m_fUnderHitSinkerDistance = 0.0f;
  uint8_t m_bLureUnderSlope = 0;
  uint8_t m_bLureActionLeft = 0;
  uint8_t m_bLureLRActionRot = 0;
  POINT3D m_SplitRingLineEyePos;
  POINT3D m_LureMoveValue;
  POINT3D m_SinkerMoveValue;
  float m_fLureToSinkerLineLength = 0.0f;
  float m_fWaterSurface_Y = 0.0f;
  float m_fWaterSurface_Offset_Y = 0.0f;

  uint8_t m_bLureMoved = 0;
  uint8_t m_bRodAction = 0;
  float m_fLureAppealValue = 0.0f;
  float m_fLureAppealRetrieveValue = 0.0f;
  float m_fLureAppealHitActionAppeal = 0.0f;
  float m_fLureAppealRodActionAppeal = 0.0f;
  uint32_t m_wLureAppealRetrieveTime = 0;
  uint32_t m_wLureAppealNoRetrieveTime = 0;
  uint16_t m_ushStopAndGoCounter = 0;

  LineUpdateProc* m_lpLineUpdateProc = nullptr;
  uint8_t m_bEnableLineUpdate = 1;
  uint8_t m_bLureLRActionFlag = 0;
  uint8_t m_bSinkerTopLandingFlag = 0;
  uint8_t m_bPencilBaitAfterActionCorrection = 0;
  float m_fBulletSinkerFallingLineLength = 0.0f;
  float m_fBulletSinkerFallingTargetLineLength = 0.0f;
  float m_fLureSlopeValue = 0.0f;
  float m_fSinkerSlopeValue = 0.0f;

  orvane::vector<FishOperatorProc*>* m_vectFishOperatorProc = nullptr;
  uint8_t m_bEnableHitFish = 0;
  uint8_t m_bHitOtherFish = 0;
  uint8_t m_bFishBiteLureFlag = 0;
  uint8_t m_bFightingFlag = 0;
  POINT3D m_AdvanceVector;
  float m_fHitFishbyLureRadius = 0.0f;
  float m_fHitFishbySinkerRadius = 0.0f;

  // Both fogs start as the lure models' own: none near, none far, the
  // planes at -10 and -100, until the scene sets its lake's.
  FOGVALUE m_UnderWaterFogValue{0.0f, 0.0f, -10.0f, -100.0f, 0, 0, 0};
  FOGVALUE m_AboveGroundFogValue{0.0f, 0.0f, -10.0f, -100.0f, 0, 0, 0};
  uint8_t m_bLureRetreiveSE = 0;
  uint8_t m_bLureRetreiveSE2 = 0;
  uint8_t m_bEnableSetLureSoundEffect = 0;

  // Held by a biting fish (lureheldbyfish.cpp): the fish places the lure
  // in its mouth each frame; sinker, beads and swivel follow it and the
  // line gets its points. bLanding lays a sinker rig straight toward the
  // rod tip. The line length only grows here.
  void SetLurePositionByFishBite(POINT3D Pos, bool bLanding);
  void SetLureNowLineLengthByFishBite();
  // ---- end of the held-by-a-fish block

  // Appended parts, motion pass, surface hold and preview
  // (lureappendsetting.cpp, luremotionpass.cpp, luresurface.cpp,
  // lureselect.cpp).
  // ---- appended parts: which a new lure has, their frames, meshes and
  // motions (after each lure change: soft parts first, then hard ones).
  void SetSoftLureAppendSetting();
  void SetHardLureAppendSetting();
  // Every appended part's motion driven one frame with the body's kind and
  // speed: the first nHooks hooks (of three), the propeller, the blades.
  // The frame step drives the first two hooks (kDrivenHooks).
  static constexpr unsigned int kDrivenHooks = 2;
  void ControlLureAppendMotion(LURE_APPEND_MOTION_KIND kind, float fMotionSpeed, unsigned int nHooks = 3);
  // ---- motion pass: the root path of an action laid out from the pose the
  // lure had when it began. The frame count is the motion's (61 for the
  // fixed lift path until the skeletal one tells it).
  void CalcMotionPassParmInit();
  void CalcTransRotMotionPass(float fCtr);
  int m_nMotionPassFrameNum = 61;
  // ---- surface hold, effects and sounds
  void CheckLureOverWaterSurface();
  void SetLureEffect();
  void SetLureHitObstacleSE();
  void SetLureSoundEffect();
  // ---- hooks, split ring and propellers, placed every frame
  void CalcHookPosition();
  void CalcHookRotation();
  void CalcDoubleSwisherPropellerRotation();
  // ---- the select preview
  void ControlLureSelect();
  POINT3D CalcSelectLurePositionbyLureMatrix(POINT3D Trans);
  void CalcSelectLureHookPosition();
  void CalcSelectLureHookRotation();
  POINT3D GetSelectLureSwivelAnotherEyePos(POINT3D SwivelPos);
  POINT3D GetSelectLureBulletSinkerAnotherEyePos(POINT3D SinkerPos);

  static constexpr unsigned int kEffectSlotNum = 9;
  uint16_t m_ushEffectWaitTimer[2] = {};
  uint16_t m_ushSmokeEffectWaitTimer = 0;
  uint16_t m_ushSinkerSmokeEffectWaitTimer = 0;
  uint16_t m_ushLureHitObstacleTimer = 0;
  // Lake part frames (made on first use, hidden while a lure lacks them).
  // The preview: its lure first, so that the parts carried by it go before
  // it does.
  uint8_t m_bSelectLureMotionStop = 0;
  uint8_t m_bSelectLureSpecialFlag = 0;
  FANGLE m_SpecialHookRotation[3];
  POINT3D m_HookScale{1.0f, 1.0f, 1.0f, 1.0f};
  // Which parts the lure in force has.
  // ---- end of the appended parts, motion pass, surface hold and preview

 private:
  // The lure motion's player as the step reads it; without a motion none
  // passes, blends or plays, and the frame counter is 0.
  bool IsLureMotionPass() const;
  bool IsLureMotionBlend() const;
  bool PlayLureMotion(bool bEnableRepeat, bool bReverse);
  float GetLureMotionFrameCtr() const;
  // One frame of a change's wait; true when it is over.
  bool CountDownWait();
  // Frame step pieces (lureoperatorstep.cpp).
  void PlaceByTransState();
  void ControlMotionState();
  void ChooseMotionKind();
  void UpdatePreviewLines();
  // Translation pieces (luretranslate.cpp). Each on the named point with
  // the line sphere about the rod tip.
  void DriftAirFall(POINT3D* lpTarget, float fShownY);
  void CountStillFrames(float fLen);
  POINT3D ProjectOnSphere(const POINT3D& p, float fRadius) const;
  // The nearer crossing of the line through p along dir with the sphere of
  // fRadius; false (p kept) when the line misses or has no direction.
  bool CrossSphere(POINT3D* lpP, const POINT3D& dir, float fRadius) const;
  void SurfaceRule(POINT3D* lpP, POINT3D R, float fRadius) const;
  // The crossing Q of a pull from *lpP, held by the level M: under it
  // (bFloor false) or above it (bFloor true); a body beyond the level, or
  // one the pull would take across it (stopped on it where the pull from S
  // meets it), slides level along the sphere instead.
  void HoldAtLevel(POINT3D* lpP, const POINT3D& S, const POINT3D& Q, float M, bool bFloor, float fRadius) const;
  // The pull v from *lpP to the sphere, held under M.
  void RetrieveUnderCeiling(POINT3D* lpP, const POINT3D& S, const POINT3D& v, float M, float fRadius) const;
  // Whether the line is taut at fDist (beyond fSlackLimit); a rod action
  // waits on a slack line and fires on the first taut frame, its pull the
  // stretch beyond fLength.
  bool TautLine(float fDist, float fSlackLimit, float fLength, float* lpPull);
  // Eases *lpShown after target from prev: a 5% step, a snap within 0.01.
  static POINT3D EaseShown(const POINT3D& target, const POINT3D& prev);
  // The shown lure (or the motion pass's start) eased after P; the
  // movement it made goes into m_LureMoveValue.
  void EaseShownLure(const POINT3D& P, bool bMotionPass);
  // A shown body above the water falls by the shared fall speed, which
  // grows; at or under the water the speed is 0 (no floor here).
  void FallShown(float* lpY);
  void RodAngle(const POINT3D& from);
  void ProbeUnderLure();
  // The raw block of the chunk buffer (what array new gave).
  uint8_t* m_lpLureChunkBlock = nullptr;
  // The lure position (the lure frame's translation); the origin without
  // a frame.
  POINT3D LurePos() const;
  void SetLurePos(const POINT3D& p);
  // No default set and no first area set: every query answers nothing.
  bool NoTopography() const { return m_lpTopographies == nullptr && m_lpLureTopographies[0] == nullptr; }
  // The lure's rotation as a 4 × 4 array.
  void LureRotation(float out[4][4]) const;
  // The first hit of the last query that faces its own motion; false when
  // none does.
  static bool NextFacingHit(Topography* lpTopography, Colobstacle* lpHit);
  // One sinker rebound from hit: P off the surface; false after five tries.
  static bool SinkerRebound(const Colobstacle& hit, POINT3D* lpP);
  void PutSinkerBack();
  // The target's horizontal part towards the rod tip from `from`, scaled
  // to sqrt(1 − target.y²); `previous` gives it when the rod tip is
  // straight above or below and the target has none of its own.
  void TargetHorizontal(POINT3D* lpTarget, const POINT3D& from, const POINT3D& previous) const;
  // One rotation state over its part: the direction as look (row 3) or up
  // (row 2), the previous other axis for a degenerate direction, the spin
  // about the part's y, and a pitch of −π/2 for the rig parts.
  Matrix BuildLookMatrix(POINT3D* lpDirection, POINT3D* lpPrevUp, float* lpRotY, bool bPitch) const;
  Matrix BuildUpMatrix(POINT3D* lpDirection, POINT3D* lpPrevLook, float* lpRotY) const;
  static void HandMatrix(MeshFrame* lpFrame, const Matrix& m);
  static void CorrectDirection(POINT3D* lpDirection, float* lpLastHorizontal);
  // The last non-zero horizontal part (x, z, unit) of each heading.
  float m_afLureLastHorizontal[2] = {0.0f, 1.0f};
  float m_afSinkerLastHorizontal[2] = {0.0f, 1.0f};
};
