#pragma once
// The camera of the lake scenes. It owns no camera: it is handed a camera
// operator at creation and, once per frame, reads the operator's eye,
// look-at point and field of view, moves them toward targets the scene
// gives, keeps the eye out of the lake bed where the running behaviour asks
// for it, and writes them back; the operator applies them to every camera it
// drives (docs/camera.md).
//
// What runs is chosen by the owning scene:
//   mode 0 or 1  the logic m_nMainLogicNo of GM_CameraLogicTable
//                (0 none, 1 engine, 2 casting, 3 retrieve, 4 fighting,
//                5 landing, 6 demo camera, 7 debug camera, 8 key editor);
//   mode 2       the debug camera; the scene's logic changes and target
//                setters are ignored, so logic, step and targets freeze;
//   mode 3       the small-fish follow camera;
//   other modes  nothing.
// Each logic switches on m_nMainLogicStep: step 0 enters it (and goes on to
// step 2 in the same frame), step 2 runs, step 10 holds the camera, steps a
// logic does not know do nothing.
//
// Units: positions are lake world units, the orbit angles (m_fRot_Y,
// m_fRot_XZ, m_fBaseRot_Y, m_fRot) degrees, fields of view radians.
//
// Faults of the plain design that this class mends (tested):
// - a logic number outside 0..8 is refused by ChangeLogic and runs nothing
//   when written directly (the table has nine entries);
// - m_pLureOperatorProc and m_fRot start null and 0;
// - a lake-bed set that has no piece for part of a probe skips that part;
// - a path number of 32 or more ends the demo camera at once (end flag set,
//   camera untouched), and a key pair whose start has no positive length
//   (it is a divisor) ends the path;
// - the near limit with the eye target on the look-at point has no
//   direction: the eye is put m_fEyeNearLimit along +z of the look-at point;
// - the retrieve logic's distance starts at 10000 when the probe writes none;
// - the wrap of angles into 0..360 is bounded for any float (a non-finite
//   angle gives 0) and gives the plain loop's results;
// - a frame whose scene-written inputs are not all finite writes nothing to
//   the operator, and nothing non-finite is ever written to it;
// - probes over more than 10000 units are not made (the walk would take
//   thousands of pieces and no hit that far can count).
#include <cstdint>

#include "system/mathlib.h"
#include "system/process.h"
#include "system/type.h"

class CameraOperatorProc;
class LureOperatorProc;
class Topographies;

class GameCameraProc : public Process {
 public:
  // The numbered demo camera paths (democameratable.cpp).
  enum GM_DEMO_CAMERA : uint8_t {
    DEMO_CAMERA_L_SMALL = 0,
    DEMO_CAMERA_L_MIDDLE,
    DEMO_CAMERA_L_GOOD_M,
    DEMO_CAMERA_L_HUGE_M,
    DEMO_CAMERA_L_GOOD_W2,
    DEMO_CAMERA_L_MISS1,
    DEMO_CAMERA_L_MISS2,
    DEMO_CAMERA_L_GOOD_W1,
    DEMO_CAMERA_L_HUGE_W,
    DEMO_CAMERA_R_SMALL,
    DEMO_CAMERA_R_MIDDLE,
    DEMO_CAMERA_R_GOOD_M,
    DEMO_CAMERA_R_HUGE_M,
    DEMO_CAMERA_R_GOOD_W2,
    DEMO_CAMERA_R_MISS1,
    DEMO_CAMERA_R_MISS2,
    DEMO_CAMERA_R_GOOD_W1,
    DEMO_CAMERA_R_HUGE_W,
    DEMO_CAMERA_LOOP_HI0,
    DEMO_CAMERA_LOOP_HI1,
    DEMO_CAMERA_LOOP_LOW0,
    DEMO_CAMERA_LOOP_LOW1,
    DEMO_CAMERA_LIVEWELL0,
    DEMO_CAMERA_LIVEWELL1,
    DEMO_CAMERA_LIVEWELL2,
    DEMO_CAMERA_TOURNAMENT_START_A,
    DEMO_CAMERA_TOURNAMENT_START_B,
    DEMO_CAMERA_TOURNAMENT_START_C,
    DEMO_CAMERA_TOURNAMENT_START_EA,
    DEMO_CAMERA_TOURNAMENT_START_EC,
    DEMO_CAMERA_VS_WON,
    DEMO_CAMERA_VS_LOSE,
  };
  static constexpr int DEMO_CAMERA_ALL_NUM = 32;
  static constexpr int DEMO_CAMERA_NUM = 9;  // landing paths per side

  // One key of a path. A path is pairs of records (start key, end key)
  // closed by one record: all zero ends it, fPlayFrame −1 loops it. In a
  // pair's start fPlayFrame is the segment's length in frames (> 0), in
  // its end −1.
  struct DEMO_CAMERA_POS {
    float fPlayFrame;
    float fRotY;      // eye yaw around the look-at point, relative to the base yaw
    float fRotXZ;     // elevation (negative: eye below the look-at point)
    float fRadius;    // look-at point to eye
    float fFovy;      // radians
    float fXOffset;   // look-at point from the base point, sideways in the base frame
    float fZOffset;   // ... forward
    float fYOffset;   // ... up
  };
  static_assert(sizeof(DEMO_CAMERA_POS) == 32);

  // A compiled-in path: its records (terminator included) and their count.
  struct DemoCameraPath {
    const DEMO_CAMERA_POS* lpKeys;
    int nRecords;
  };
  // The 32 paths in GM_DEMO_CAMERA order.
  static const DemoCameraPath s_DemoCameraTable[DEMO_CAMERA_ALL_NUM];

  // Logic numbers of GM_CameraLogicTable.
  static constexpr int kLogicNum = 9;
  using LogicFunc = void (GameCameraProc::*)();
  static const LogicFunc GM_CameraLogicTable[kLogicNum];

  // Edit key slots: twelve editable, the thirteenth always zero.
  static constexpr int kEditSlots = 13;
  static constexpr int kEditableSlots = 12;

  // Fields of view the logics set.
  static constexpr float kFovy28 = 0.4886922f;
  static constexpr float kFovy30 = 0.5235988f;
  // Longest probe segment; longer ones are not probed.
  static constexpr float kMaxProbeLength = 10000.0f;

  // The seam to the lure operator's lake-bed sets (its GetTopographies):
  // the set holding a point, or null when no set does. The under-water
  // probe asks it for every piece when both it and m_pLureOperatorProc are
  // set; otherwise the probe uses m_pTopographiesDown as given.
  using LakeBedLookup = Topographies* (*)(LureOperatorProc* lpLure, const POINT3D& pos);
  static LakeBedLookup s_pfnLakeBedLookup;

  explicit GameCameraProc(CameraOperatorProc* lpCameraOperatorProc);
  ~GameCameraProc() override = default;

  // New camera on the operator (not owned), entered under the parent at
  // PRI_NORMAL, tail.
  static GameCameraProc* CreateGameCamera(Process* pParentProcess, CameraOperatorProc* lpCameraOperatorProc);
  void Initialize() {}

  bool OnCreate() override;
  bool OnIdle() override;
  bool OnDestroy() override { return true; }

  // One frame: the mode's behaviour; always true.
  bool Entry();

  // Scene steering. The first four are ignored in mode 2; ChangeLogic also
  // refuses (changes nothing) a logic number outside 0..8.
  void ChangeLogic(int nLogicNo, int nStep);
  void ChangeLogicStep(int nStep);
  void SetEyePos(const POINT3D* lpPos);
  void SetLookAtPos(const POINT3D* lpPos);
  void SetBasePos(const Vector& v) { m_vBasePos = v; }
  void SetLurePos(const Vector& v) { m_vLurePos = v; }
  void SetFishPos(const Vector& v) { m_vFishPos = v; }
  // The eye target (as the probes may have moved it), not the camera's eye.
  POINT3D GetEyePos() const { return m_vEyePos; }
  // The path the demo camera logic plays from its next step 0.
  void SetPlayDemoCamera(GM_DEMO_CAMERA n) { m_nDemocameraNo = static_cast<uint8_t>(n); }
  // The operator's current look-at point, eye and field of view.
  void KeepCameraPos();

  // Distance of two points (0 when they coincide).
  static float Get2PointVector(const Vector& a, const Vector& b);
  static float Get2PointVector(const POINT3D& a, const POINT3D& b);
  // Angles in degrees: fRot turned toward fNextRot by fRate of the shorter
  // way, plus fBaseRot, wrapped into 0..360 (exactly 360 stays).
  static float ComputeLoopRotate(float fRot, float fNextRot, float fRate, float fBaseRot);
  // The plain wrap: add 360 while below 0, take 360 while above 360; done
  // in bounded time (non-finite gives 0).
  static float Wrap360(float fDeg);

  // Terrain probes. Above water: obstacles of m_pTopographiesUp with id 0
  // between pPre and pPost pull pPost's x and z onto the nearest crossing
  // (its y kept); true on a hit. Under water: any obstacle of the lake bed
  // pulls pPost to 0.1 above the nearest crossing and the best distance is
  // written through pfMinRadius after each 10-unit piece; true on a hit.
  bool HitCameraEyeWU(POINT3D* pPre, POINT3D* pPost);
  bool HitCameraEyeWD(POINT3D* pPre, POINT3D* pPost, float* pfMinRadius);

  // The camera placed from the current key pair at that frame; false (and
  // nothing written) without a pair of positive length.
  bool SetCameraPos(float fFrame);

  // The logics.
  void LogicNone() {}
  void LogicEngine();
  void LogicCasting();
  void LogicRetrieve();
  void LogicFighting();
  void LogicLanding();
  void LogicDemoCamera();
  void LogicDebug();
  void LogicCameraEdit();
  void SmallFish();

  // Key editor helpers: slot i zeroed (0..11), and the print hook of the
  // authoring build, which prints nothing here.
  void InitCameraPos(int i);
  void PrintCameraPos() {}

  // For a person at the window (docs/camera.md): on the second pad, select
  // turns the debug camera (mode 2) on and off, start the key editor
  // (logic 8); turning one off gives back the mode and logic it found, the
  // logic from step 0. The editor does not open under the debug camera.
  // True while either is on. A scene calls it once a picture.
  static constexpr uint32_t kSwitchDebugButton = 0x0100;   // select
  static constexpr uint32_t kSwitchEditorButton = 0x0800;  // start
  bool SecondPadSwitches();

  Vector m_vLookPos;
  Vector m_vEyePos;
  Topographies* m_pTopographiesUp = nullptr;
  Topographies* m_pTopographiesDown = nullptr;
  float m_fRot_Y = 0.0f;
  float m_fRot_XZ = 0.0f;
  float m_fRadius = 0.0f;
  float m_fFovy = 0.0f;
  float m_fBaseRot_Y = 0.0f;
  Vector m_vBasePos;
  float m_fXOffset = 0.0f;
  float m_fZOffset = 0.0f;
  Vector m_vLurePos;
  Vector m_vFishPos;
  uint8_t m_bDirectPosstionFlag = 0;
  float m_fCameraEyeMoveRate = 1.0f;
  float m_fCameraLookAtMoveRate = 1.0f;
  float m_fEyeNearLimit = 2.0f;
  float m_fDBCameraEyeMoveRate = 1.0f;
  float m_fDBCameraLookAtMoveRate = 1.0f;
  float m_fDBCameraSpeedRate = 1.0f;
  CameraOperatorProc* m_pCameraOperatorProc;
  LureOperatorProc* m_pLureOperatorProc = nullptr;
  int m_nMode = 0;
  int m_nMainLogicNo = 0;
  int m_nMainLogicStep = 0;
  int m_nMainLogicIndex = 0;
  uint8_t m_bStopDemoCamera = 0;
  uint8_t m_bEndMove = 0;
  uint8_t m_bEnableCameraHit = 0;
  Vector m_vKeepLookPos;
  Vector m_vKeepEyePos;
  float m_fKeepFovy = 0.0f;
  uint8_t m_bDispPrintEnable = 1;
  DEMO_CAMERA_POS m_CameraPos[kEditSlots];
  const DEMO_CAMERA_POS* m_pDemoCmaraPos = nullptr;
  uint8_t m_bFreeze = 0;
  uint8_t m_bLock1 = 0;
  uint8_t m_bLock2 = 0;
  uint8_t m_bLock3 = 0;
  int m_nDemocameraNo = 0;
  int m_nIndex = 0;
  float m_fFrameCounter = 0.0f;
  uint8_t m_bDemoCameraEndFlag = 0;
  uint8_t m_bCameraHitFlag = 0;
  POINT3D m_SMPos;
  float m_fRot = 0.0f;
  // Records of m_pDemoCmaraPos: reads at or past it end the playback.
  int m_nDemoCameraRecords = 0;
  // What SecondPadSwitches found when it took the camera.
  bool m_bSwitchedDebug = false;
  bool m_bSwitchedEditor = false;
  int m_nSwitchedMode = 0;
  int m_nSwitchedLogic = 0;

 private:
  // The second pad as the debug camera reads it.
  struct PadSample {
    uint32_t press = 0;
    uint32_t trigger = 0;
    int rh = 0, rv = 0, lh = 0, lv = 0;  // stick values, dead zone applied
  };
  static PadSample ReadSecondPad();
  // Orbit controls: yaw, elevation and radius; then the look-at height.
  void OrbitControls(const PadSample& pad);
  void HeightControls(const PadSample& pad);
  // Eye offset from the look-at point for orbit yaw psi (degrees).
  POINT3D OrbitOffset(float psiDeg) const;
  // Step 0 of both pad cameras: the orbit's start (yaw 0, elevation 20,
  // radius 50), the kept field of view, no offsets, the near limit 2.
  void ResetOrbit();
  // The debug cameras' frame: field of view by L3/R3, eye and look-at eased
  // toward m_vEyePos and lookTarget, the near limit on the camera itself.
  void DebugApproachAndWrite(const PadSample& pad, const POINT3D& lookTarget);
  // One frame of key-pair playback (demo camera and editor step 8).
  void PlayKeys(bool bLoop, bool bSetEndFlag);
  void EndPlayback(bool bSetEndFlag);
  const DEMO_CAMERA_POS* Key(int i) const;
  // The point of the base frame at sideways x and forward z.
  POINT3D BaseFrameOffset(float x, float z) const;

  // The probes' shared walk. Under water (bDown) the lake bed is looked up
  // per piece and every hit counts; above water only id 0 does.
  bool Probe(bool bDown, POINT3D* pPre, POINT3D* pPost, float* pfMinRadius);
  // Every field a frame reads from the scene is finite.
  bool InputsFinite() const;
  // Operator writes; each refuses a non-finite value.
  bool WriteEye(const POINT3D& e);
  bool WriteLook(const POINT3D& l);
  bool WriteFovy(float f);
  // Eye, look-at and field of view together, or nothing when any is not finite.
  void WriteCamera(const POINT3D& e, const POINT3D& l, float fovy);
  // The step-0 push of the targets.
  void PushTargets();
  // Steps 0 and 2 of the engine, landing and casting logics: the frame's
  // eye and look-at point after the above-water probe and the approach;
  // false on any other step.
  bool EngineStep(POINT3D* e, POINT3D* l);
  // The end of a running step of the retrieve and fighting logics: eye and
  // look-at point moved from e0 and l0 with the dead band, the surface band
  // (fighting), the field of view by height, the write.
  void MoveWithDeadBand(const POINT3D& e0, const POINT3D& l0, bool bSurfaceBand);
  // Step 3 of the retrieve and fighting logics.
  void SnapEye();
  void ClearEditSlots();
};
