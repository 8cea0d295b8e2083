#pragma once
// The angler: a process whose model (body, hands, plait or hair, face,
// accessories, a stencil shadow) is moved by motion steps that scenes ask
// for through commands. A command becomes an entry {step, motion-table row}
// in an eight-slot queue; once a frame the angler takes the next entry when
// the present motion allows it, writes motion-packet scripts for its four
// body channels and runs them. While reeling, the stick is turned into a
// blend of four poses. The face runs a script of its own with winks; voice
// lines play once on set frames of their motions; the rod follows the
// steps. docs/angler.md has the commands, steps and tables.
//
// Ours (mended faults): the queue keeps an eighth pending command (a ninth
// is refused with a message, never silently lost); a motion row past 92, a
// face past 36, a model past 5 and command arguments out of their range are
// refused; a hook during reeling takes its side from the smoothed stick
// with a centre zone (X above 0.2: -1, below -0.2: +1, else 0); a part or
// motion whose block is missing or of the wrong kind is left out with one
// message.
#include <cstdint>

#include "stage/union/human/obj3d.h"
#include "system/process.h"
#include "system/type.h"

class Camera;
class CascadeMaterial;
class ChunkLoad;
class HumanChunkLoader;
class MaterialStage;
class MeshFrame;
class MotionEx;
class RodReelProc;
class StencilShadowMeshFrame;
class TextureImage;
class Topographies;

enum HUMAN_STEP : unsigned char {
  HUMAN_RESET = 0,
  HUMAN_WALK = 1,
  HUMAN_RUN = 2,
  HUMAN_BACKWALK = 3,
  HUMAN_TURNL = 4,
  HUMAN_TURNR = 5,
  HUMAN_BOATINIT = 6,
  HUMAN_BOA001 = 7,
  HUMAN_BOA002 = 8,
  HUMAN_BOA003 = 9,
  HUMAN_BOA004 = 10,
  HUMAN_BOA005 = 11,
  HUMAN_BOA006 = 12,
  HUMAN_BOA007 = 13,
  HUMAN_STR001 = 14,
  HUMAN_STA001 = 15,
  HUMAN_STA002 = 16,
  HUMAN_STA003 = 17,
  HUMAN_STA004 = 18,
  HUMAN_CASTING = 19,
  HUMAN_CASTING_END = 20,
  HUMAN_REEL2HOOK = 21,
  HUMAN_HOOKING = 22,
  HUMAN_ROL001 = 23,
  HUMAN_BLENDSTOP = 24,
  HUMAN_ACTION_LOOP = 25,
  HUMAN_BLEND_BLOCK1 = 26,
  HUMAN_BLEND_BLOCK2 = 27,
  HUMAN_BLEND_BLOCK3 = 28,
  HUMAN_BLEND_BLOCK4 = 29,
  HUMAN_BLEND_BLOCK5 = 30,
  HUMAN_BLEND_BLOCK6 = 31,
  HUMAN_BLEND_BLOCK7 = 32,
  HUMAN_BLEND_BLOCK8 = 33,
  HUMAN_REELING = 34,
  HUMAN_FIGHTING = 35,
  HUMAN_CROUCHFIGHTING = 36,
  HUMAN_STAND = 37,
  HUMAN_CROUCH = 38,
  HUMAN_STR002 = 39,
  HUMAN_STR003 = 40,
  HUMAN_ELEINIT = 41,
  HUMAN_ELE001 = 42,
  HUMAN_ELE002 = 43,
  HUMAN_ELE003 = 44,
  HUMAN_ELE004 = 45,
  HUMAN_MISSFIGHT1 = 46,
  HUMAN_MISSFIGHT2 = 47,
  HUMAN_CHARASEL = 48,
  HUMAN_CHARASEL_OK = 49,
  HUMAN_RANKDOWN = 50,
  HUMAN_AMA = 51,
  HUMAN_SEMI = 52,
  HUMAN_RANPRO = 53,
  HUMAN_DEMO_A = 54,
  HUMAN_DEMO_B = 55,
  HUMAN_DEMO_C = 56,
  HUMAN_DEMO_D = 57,
  HUMAN_DEMO_E = 58,
  HUMAN_DEMO_F = 59,
  HUMAN_DEMO_G = 60,
  HUMAN_DEMO_H = 61,
  HUMAN_DEMO_ZERO = 62,
  HUMAN_TOU001 = 63,
  HUMAN_TOU002 = 64,
  HUMAN_BOA001X = 65,
  HUMAN_VERSION1 = 66,
  HUMAN_VERSION2 = 67,
  HUMAN_AFTERLANDING1 = 68,
  HUMAN_AFTERLANDING2 = 69,
  HUMAN_LANDING1 = 70,
  HUMAN_LANDING2 = 71,
  HUMAN_LANDING3 = 72,
  HUMAN_LANDING4 = 73,
  HUMAN_LANDING5 = 74,
  HUMAN_MISSLANDING1 = 75,
  HUMAN_MISSLANDING2 = 76,
  HUMAN_LIVEWELL = 77,
  HUMAN_LABEL = 78,
  HUMAN_STANDINIT = 79,
  HUMAN_WINLOSEDEMO = 80,
  HUMAN_STEP_MAX = 81,
};

// Whether a step is one of the blend blocks.
inline bool IsHumanBlendBlock(int step) { return step >= HUMAN_BLEND_BLOCK1 && step <= HUMAN_BLEND_BLOCK8; }


struct CommandBuffer {
  int m_nMain = -1;  // a HUMAN_STEP, or a face number on the face queue
  int m_nSub = -1;   // a motion-table row
  bool operator==(const CommandBuffer& o) const { return m_nMain == o.m_nMain && m_nSub == o.m_nSub; }
};

class CommandQueue {
 public:
  static constexpr int kSlots = 8;
  // Drops an entry equal to the last one held. Ours: all eight slots are
  // counted; with eight held the entry is refused with a message (false).
  bool Push(const CommandBuffer& c);
  // Entry 0, the rest shifted down; {-1, -1} when empty.
  CommandBuffer Pop();
  void Clear();
  int Count() const { return m_cCnt; }

  CommandBuffer m_buf[kSlots];
  signed char m_cCnt = 0;
};

struct HumanMotionSetting {
  float m_fRate;
  float m_fBlendSpeed;
};

inline constexpr int kHumanMotionRows = 93;  // rows 0..92 of the motion tables
inline constexpr int kHumanFaces = 37;       // faces 0..36
inline constexpr int kHumanModels = 6;       // character models 0..5

// Label indices {body, left hand, right hand, tail} into the motion chunk
// of each motion-table row (row 93 all 0xFFFF); resolved once from the
// chunk table by name.
extern const uint16_t (*g_aManMotionTbl)[4];
extern const uint16_t (*g_aWomanMotionTbl)[4];
extern const HumanMotionSetting g_aMotionSettingTbl[kHumanMotionRows];
extern const uint16_t g_ReelingMotionTbl[4];
extern const uint16_t g_FightingMotionTbl[4];
extern const uint16_t g_CrouchFightingMotionTbl[4];

// The part rows of each model, and its accessory rows (end row 0xFFFFFFFF).
extern const Obj3dData* const g_apPlayerDataPtrTbl[kHumanModels];
extern const Obj3dData* const g_apPartsPtrTbl[kHumanModels];

// Voice numbers by model: the select-voice busy test and the voices of the
// select, rank-down, rank-up, first and second landing, other landings and
// missed landings.
enum HumanVoiceKind { HV_SELECT_BUSY, HV_CHARASEL_OK, HV_RANKDOWN, HV_RANKUP, HV_LANDING12, HV_LANDING345,
                      HV_MISSLANDING, HV_KINDS };
extern const int g_aHumanVoiceTbl[HV_KINDS][kHumanModels];

class HumanProc : public Obj3d, public Process {
 public:
  static constexpr int kBodyParts = 6;
  static constexpr int kFaceChannel = 4;
  static constexpr int kChannels = 4;  // body channels 0..3

  // Null (with a message) for a model past 5. Builds the model at once.
  static HumanProc* Create(Process* pParent, unsigned int wKind, unsigned int wParts, Camera* pPlayerCamera,
                           Camera* pHairCamera, Camera* pEffectCamera, MeshFrame* pParentMeshFrame, bool bShadow);
  // The body chunk row a model uses in the present game mode, event and
  // month.
  static int ChooseHumanChunkKind(unsigned int wKind);

  HumanProc(unsigned int wKind, unsigned int wParts, Camera* pPlayerCamera, Camera* pHairCamera,
            Camera* pEffectCamera, MeshFrame* pParentMeshFrame, bool bShadow);
  ~HumanProc() override;

  bool OnCreate() override;
  bool OnIdle() override;
  bool OnDestroy() override;
  bool Entry();

  // ---- commands
  void Cast(int n);
  void Hooking(bool bJudge);
  void Reeling(float fX, float fY, bool bOutSide);
  void Crouch(bool b);
  void MissHook();
  void MissFight();
  void PreLanding(int n);
  void Landing(int n);
  void AfterLanding(int n);
  void Livewell(int n);
  void BoatInit();
  void StandByBoat();
  void DriveBoat(float fTurnFrame);
  void StandReady();
  void StandInit();
  void ElecInit();
  void StandByElec();
  void Elec(int n);
  void TournamentStart();
  void RankUp(int n);
  void Demo(int n);
  void CharaSel(unsigned char kind);
  void SetStopMotion(bool b);
  void RotY(float a);
  bool ProhibitChangeHuman() const { return false; }

  // ---- steps
  // False when refused (blocked step, present step, row out of range).
  bool SetMotion(HUMAN_STEP nKind, int nMotionNo, int nSubMotionNo = 0);
  int CalcBlendZone(float fX, float fY);
  void SetMotionRotPos(HUMAN_STEP nKind);
  void RodController(int nKind, int nMotionNo);

  // ---- model, face, voice
  void CreateModel();
  void DestroyModel();
  void SetHumanData();
  void HumanFaceAction();
  bool SetFaceMotion(int n);
  void Face(unsigned char n);
  void EnableWink(bool bWink, bool bSmile);
  void Voice();

  MeshFrame* GetHumanMeshFrame() const { return m_apBodyMF[0]; }
  MeshFrame* GetHumanPartsMeshFrame(unsigned int i) const { return i < 8 ? m_apBodyMF[i] : nullptr; }
  POINT3D GetPos() const;
  void SetPos(const POINT3D& p);
  POINT3D GetRodPointPos() const;
  bool IsWoman() const { return m_wKind >= 4; }
  void Enable(bool b);
  void SetFog(const FogParam& fp);
  void SetCharaSelScale();
  // Hooks the rod up; it takes the angler's fog.
  void SetRod(RodReelProc* pRod);
  void JudgeCollision() {}
  void CreateOutline() {}

  // ---- members (Hungarian names as the scenes read them)
  MotionEx* m_apBodyMEx[9] = {};
  Camera* m_pPlayerCamera;
  Camera* m_pHairCamera;
  Camera* m_pEffectCamera;
  MeshFrame* m_apBodyMF[8] = {};
  MeshFrame* m_apPartsMF[32] = {};
  MeshFrame* m_pParentMeshFrame;
  StencilShadowMeshFrame* m_pShadowMF = nullptr;
  ChunkLoad* m_pBodyCL = nullptr;
  ChunkLoad* m_pMotionCL = nullptr;
  ChunkLoad* m_pPartsMotionCL = nullptr;
  ChunkLoad* m_pShadowCL = nullptr;
  ChunkLoad* m_pJointCL = nullptr;  // ours: the face motions' chunk, kept with the others
  MotionEx* m_apBodyBlendMEx[8] = {};
  MotionWork m_aBodyMotionW[8];
  HumanChunkLoader* m_pHumanChunkLoader = nullptr;
  MotionPacket m_Packet[32];
  CommandQueue m_q;
  CommandBuffer m_Command;
  CommandQueue m_qFace;
  CommandBuffer m_FaceCommand;
  int m_nStep = 0;
  HUMAN_STEP m_nHumanStep = HUMAN_RESET;
  int m_nFaceMotionNo = -1;
  int m_nPosture = HUMAN_REELING;
  int m_nCounter = 0;
  float m_fSpeed = 0.0f;
  float m_fTurnFrame = 0.0f;
  float m_fAFrame = 24.5f, m_fBFrame = 24.5f;
  float m_fX = 0.0f, m_fY = 0.0f, m_fPrevX = 0.0f, m_fPrevY = 0.0f;
  float m_fBlendRate = 0.5f;
  float m_fWaist = 1.0f;
  float m_fRankFrame = 0.0f, m_fLabelFrame = 0.0f;
  float m_fLandingCamRot = 0.0f;
  unsigned char m_bCollision = 0;
  unsigned char m_bMotionEndFlg[8] = {};
  unsigned char m_bActionEndFlg = 0;
  unsigned char m_bHookingFlg = 0;
  unsigned char m_bRankStopFlg = 0;
  unsigned char m_bEnable = 1;
  unsigned char m_bSetFaceFrame = 0, m_bLeft = 0, m_bWink = 0, m_bSmileWink = 0, m_bMissHook = 0;
  unsigned char m_bStopMotionFlg = 0, m_bShadow = 0, m_bNotSetMotionRotPos = 0, m_bVoice = 0;
  unsigned char m_bMotionChangeFlg = 0, m_bForceMotionChangeFlg = 0;
  signed char m_cLCRFlg = 0;
  unsigned int m_wKind;
  unsigned int m_wMotKind = 6;
  unsigned int m_wParts;
  unsigned int m_wReel = 0x40000000;
  int m_nHumanChunkKind = 0;
  int m_nPlayerNo = 0;
  unsigned int m_unTimer = 0;
  unsigned int m_unWinkRandTime = 63;
  RodReelProc* m_pRod = nullptr;
  Topographies* m_pTopographies = nullptr;
  TextureImage* m_pTI = nullptr;
  TextureImage* m_pPI = nullptr;
  TextureImage* m_pEnvTI = nullptr;
  TextureImage* m_pEnvPI = nullptr;
  MaterialStage* m_pMaterialStage = nullptr;
  MaterialStage* m_pEnvMaterialStage = nullptr;
  CascadeMaterial* m_pCascadeMaterial = nullptr;

 private:
  void HumanAction();
  // Pushes {s, r} as the last command taken.
  void Push(int s, int r);
  bool AtEnd() const { return m_bMotionEndFlg[0] != 0; }
  int BodyStepCode() const { return static_cast<int>(m_aBodyMotionW[0].m_wStep); }
  bool TwoPlayerVersusOrDemo() const;
  float BodyFrameCount() const;
  float BodyFrame() const;
  void SetChannelFrames(float main, float blend);
  void PlayVoice(int voice, bool ranking);
  bool m_bModelBuilt = false;
  FogParam m_fog{0.0f, 127.0f, -1.0f, -1.0e5f, 255, 255, 255};
};
