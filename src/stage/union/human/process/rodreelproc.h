#pragma once
// The angler's rod, reel and reel handle: three linked models moved with
// the angler. The rod hangs on a joint of the angler's skeleton (glued with
// an InhMotMeshFrame), the reel on the rod's reel-seat joint, the handle on
// the reel. The rod plays its own skeletal motions from the rod motion
// chunk (row 14): the angler queues one command per motion step; once a
// frame the rod takes the next, writes a motion-packet script for it and
// runs it. During the fight the stick bends the rod as a blend of two
// 50-frame poses (frame 25 straight); every frame the rod-tip point, from
// which the line leaves, is worked out and handed to the line process.
// Models and textures come from the rod-and-reel model chunk (row 37, row
// 38 for the two special rods) and the texture chunks the rod-and-reel
// creator has loaded (RodReelCreatorProc).
//
// Ours (mended faults): a rod or reel kind past its table is refused with a
// message and taken as none; an angler motion number past the tables is
// refused; a rod motion label of 65535 ("no rod motion") sets nothing; a
// stick that is not a finite number counts as 0; the chunk users counted
// at construction and at each model change are given back exactly once.
// docs/rod.md has the steps, tables and content.
#include <cstdint>

#include "stage/union/human/humanproc.h"
#include "stage/union/human/obj3d.h"
#include "system/process.h"
#include "system/type.h"

class Camera;
class ChunkLoad2;
class InverseKinematics;
class LineUpdateProc;
class MeshFrame;
class MotionEx;

inline constexpr int kRodKinds = 12;
inline constexpr int kReelKinds = 10;
inline constexpr int kRodMotionRows = 94;  // angler motions 0..93

// Angler chunk rows of the rod and reel textures by kind: full and small.
extern const int g_rodtbl[kRodKinds];
extern const int g_rodtbl2[kRodKinds];
extern const int g_reeltbl[kReelKinds];
extern const int g_reeltbl2[kReelKinds];
// Model rows by kind, and the special model's row.
extern const Obj3dData g_aRodData[kRodKinds];
extern const Obj3dData g_aReelData[kReelKinds];
extern const Obj3dData g_aHandleData[kReelKinds];
extern const Obj3dData g_SPModelData;
// The rod motion label (row 14) of each angler motion; 65535: none.
extern const uint16_t g_aRodMotionTbl[kRodMotionRows];

class RodReelProc : public Obj3d, public Process {
 public:
  // Angler chunk rows the rod reads.
  static constexpr int kMotionRow = 14;    // rod skeleton and motions
  static constexpr int kModelRow = 37;     // rod, reel and handle meshes
  static constexpr int kSPModelRow = 38;   // the rods of kinds 5 and 11
  static constexpr unsigned int kTipJoint = 9;
  static constexpr float kTipOffset = 0.68f;  // the tip beyond joint 9, along z
  static constexpr unsigned int kNoRodMotion = 65535;

  // Made under `parent` and built at once (OnCreate has run on return).
  // -1 for nRod or nReel: none (both -1: both 0). rodCL and reelCL are
  // the loaded texture chunks (not owned).
  static RodReelProc* Create(Process* parent, int nRod, int nReel, Camera* pCamera, MeshFrame* parentMF,
                             bool bMeshFrame, ChunkLoad2* rodCL, ChunkLoad2* reelCL, bool bMinTex);
  // The texture row of a rod or reel kind (0 for -1 and, refused, for a
  // kind past its table).
  static int RodChunkNo(int nRod, bool bMinTex);
  static int ReelChunkNo(int nReel, bool bMinTex);

  RodReelProc(int nRod, int nReel, Camera* pCamera, MeshFrame* parentMF, bool bMeshFrame, ChunkLoad2* rodCL,
              ChunkLoad2* reelCL, bool bMinTex);
  ~RodReelProc() override;
  bool OnCreate() override;
  bool OnIdle() override;
  bool OnDestroy() override;
  bool Entry();

  // ---- visibility
  void Enable(bool b);
  void EnableRod(bool b);
  void EnableReel(bool b);
  void DelChunkEnable(bool b);
  void RodReelEnableSetting();

  // ---- models
  void ChangeRodModel(int kind);
  void ChangeReelModel(int kind);
  void Setting();
  void SetFog(const FogParam& fp);
  void RotHandle(float a);
  void RotAddHandle(float a);
  void SetPos(const POINT3D& p);
  void SetRot(const FANGLE& r);
  MeshFrame* GetMeshFrame() const { return m_pMeshFrame[0]; }
  MeshFrame* GetReelMeshFrame() const { return m_pMeshFrame[1]; }
  MeshFrame* GetHandleMeshFrame() const { return m_pMeshFrame[2]; }
  MeshFrame* GetSPMeshFrame() const { return m_pSPMeshFrame; }
  MotionEx* GetMotionEx() const { return m_pMotionEx; }
  MotionEx* GetBlendMotionEx() const { return m_pBlendMEx; }
  void Dangle();
  void SetFrame(float f) { m_fLabelFrame = f; }
  POINT3D GetRodPointPos() const { return m_RodPointPos; }

  // ---- motion, bend and tip
  void SetRodMotion(int kind, int nMotion);
  void SetMotion(int nKind, int nMotionNo, int);
  void Action();
  void RodAction(float fX, float fY);
  void CalcRodPointPos(int nCalc);
  int SelectRodParent(int nMotion);
  void ChangeRodParent(int nLCR);
  float GetTakeOffFrame(int nKind) const;
  float GetHandTakeOffFrame(int nKind) const;

  // ---- members (Hungarian names as the scenes and the angler use them)
  Camera* m_pCamera;
  MeshFrame* m_pParentMF;
  MeshFrame* m_pHandMF = nullptr;
  MeshFrame* m_pMeshFrame[3] = {};
  MotionEx* m_pBlendMEx = nullptr;
  MotionEx* m_pMotionEx = nullptr;
  MotionWork m_MotionW;
  MotionPacket m_Packet[4];
  CommandQueue m_q;
  CommandBuffer m_Command;
  POINT3D m_RodPointPos{0.0f, 0.0f, 0.0f, 1.0f};
  LineUpdateProc* m_pLineUpdateProc = nullptr;
  ChunkLoad2* m_pRodCL;
  ChunkLoad2* m_pReelCL;
  InverseKinematics* m_pIK = nullptr;
  int m_nStep = 0;
  int m_nRod, m_nReel;
  int m_nRodCl = 0, m_nReelCl = 0;
  int m_nMotionStep = 0;
  bool m_bMotionEndFlg = false;
  unsigned char m_bHookingFlg = 0;
  bool m_bWoman = false;
  bool m_bPlay = false;
  bool m_bMeshFrame;
  bool m_bEnable = true, m_bRodEnable = true, m_bReelEnable = true;
  unsigned char m_bMissHook = 0;
  unsigned char m_bStopMotionFlg = 0;
  bool m_bMinTex;
  float m_fAFrame = 0.0f, m_fBFrame = 0.0f, m_fX = 0.0f, m_fY = 0.0f, m_fPrevX = 0.0f, m_fPrevY = 0.0f;
  float m_fLabelFrame = 0.0f;
  MeshFrame* m_pSPMeshFrame = nullptr;
  bool m_bSPModelFlg = true, m_bSPModelEnable = true;

 private:
  // The model row of the rod chunk for a rod kind (38 for the special
  // rods, else 37).
  static int RodModelRow(int nRod);
  ChunkLoad* ChunkOf(int row) const;
  // The rod motion of label L, null with a message when it is none.
  MOTION_DATA* RodMotion(unsigned int label, std::size_t* size) const;
  void HideUnused();
  void Count(int row, int delta);
  bool m_bCounted = false;  // the chunk users are counted in
};
