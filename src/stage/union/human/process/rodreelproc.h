#pragma once
// The rod and reel in the angler's hand: so far the least the angler needs.
// The rod is the "BROD" mesh of the rod-and-reel model row, glued to a hand
// part of the angler; its own skeleton (the rod motion row's "JIF") carries
// the "BASE" pose, and the tip is its last joint. The rod's bending, the
// reel and the per-step rod motions come with the rod's own work: until
// then the process records what the angler asks of it (steps, reeling
// sectors, handle turns), so that scenes and tests can see the calls.
#include <cstdint>

#include "stage/union/human/obj3d.h"
#include "system/process.h"
#include "system/type.h"

class Camera;
class ChunkLoad;
class MeshFrame;
class MotionEx;

class RodReelProc : public Obj3d, public Process {
 public:
  // The chunk rows it reads: the rod-and-reel models and the rod motions.
  static constexpr int kModelRow = 37;
  static constexpr int kMotionRow = 14;
  static constexpr unsigned int kRodLabel = 0;      // "BROD"
  static constexpr unsigned int kTexLabel = 8;      // "JTEX"
  static constexpr unsigned int kPalLabel = 9;      // "JPAL"
  static constexpr unsigned int kJointLabel = 0;    // "JIF" of the motion row
  static constexpr unsigned int kBaseLabel = 44;    // "BASE"
  // The rod's turn about the hand's x axis (radians).
  static constexpr float kGripPitch = -1.5f;

  // Made under pParent with the rod on pHand (a hand part of the angler,
  // which must carry a motion), glued to joint nJoint of it. The rows must
  // be loaded. Null, with a message, when they are not or a block fails.
  static RodReelProc* CreateRodReelProc(Process* pParent, Camera* pCamera, MeshFrame* pHand, unsigned int nJoint);

  RodReelProc(Camera* pCamera, MeshFrame* pHand, unsigned int nJoint);
  ~RodReelProc() override;
  bool OnCreate() override;
  bool OnIdle() override;
  bool OnDestroy() override;

  void SetRodMotion(int step, int row);
  void SetMotion(int kind, int sector, int posture);
  void Enable(bool b);
  // Detaches the rod from the scene graph (the angler's teardown).
  void Dangle();
  void SetFog(const FogParam& fp);
  // The tip (the rod skeleton's last joint) in world space, from the last
  // matrix walk; the rod frame's own position without a motion.
  POINT3D GetRodPointPos() const;
  MotionEx* GetMotionEx() const { return m_pMEx; }
  void SetFrame(float f);
  void RotHandle(float a) { m_fHandle = a; }
  void RotAddHandle(float a) { m_fHandle += a; }

  MeshFrame* GetMeshFrame() const { return m_pRodMF; }
  bool IsBuilt() const { return m_pRodMF != nullptr; }

  unsigned char m_bHookingFlg = 0;
  unsigned char m_bMissHook = 0;
  unsigned char m_bStopMotionFlg = 0;

  // The record of the angler's calls.
  int m_nLastStep = -1, m_nLastRow = -1;
  int m_nLastKind = -1, m_nLastSector = -1, m_nLastPosture = -1;
  int m_nRodMotionCalls = 0, m_nSetMotionCalls = 0;
  float m_fHandle = 0.0f;
  bool m_bEnabled = true;

 private:
  void Build();
  Camera* m_pCamera;
  MeshFrame* m_pHand;
  unsigned int m_nJoint;
  MeshFrame* m_pRodMF = nullptr;
  MotionEx* m_pMEx = nullptr;
  MotionEx* m_pBMEx = nullptr;
};
