#pragma once
// The angler's creator: loads the angler's chunk files one at a time, one
// step a frame (body, joints, the main motions unless sub-motion bit 0 says
// they are loaded, the select motions for bit 1, the ranking motions for
// bit 2, the shadow when asked), then creates HumanProc. When a rod is
// wanted (CreateRod before the first frame) it first lets its
// RodReelCreatorProc load the rod and reel textures, holds the rod back
// until the angler exists, then hangs the rod on the angler's body and
// hand. The angler is published (GetHumanProcPtr) only once it is complete
// with its rod, so a scene polling it never sees half an angler.
//
// Each wait polls a load that either ends or stops the program naming the
// file (the chunk loader's check), so no step waits for ever.
#include <cstdint>

#include "system/process.h"
#include "system/type.h"
#include "system_davi/gamekind.h"

class Camera;
class HumanChunkLoader;
class HumanProc;
class LineUpdateProc;
class MeshFrame;
class RodReelCreatorProc;

class HumanCreatorProc : public Process {
 public:
  // Sub-motion bits (LoadMotion): the main motions are loaded already, the
  // select motions, the ranking motions.
  static constexpr unsigned char kSkipMainMotion = 1;
  static constexpr unsigned char kSelectMotion = 2;
  static constexpr unsigned char kRankMotion = 4;
  static constexpr unsigned int kDefaultParts = 0x80000000u;

  // kind: a CHARACTOR_KIND (0..5; past it: refused, null); parts
  // kDefaultParts takes the character's default parts.
  static HumanCreatorProc* Create(Process* parent, unsigned int kind, unsigned int parts, Camera* player,
                                  Camera* hair, Camera* effect, MeshFrame* parentMF);
  // ORs bits into the loader's sub-motion flags.
  static void LoadMotion(unsigned char bits);

  HumanCreatorProc(unsigned int wKind, unsigned int charactor, unsigned int wParts, Camera* player, Camera* hair,
                   Camera* effect, MeshFrame* parentMF);
  ~HumanCreatorProc() override;
  bool OnCreate() override;
  bool OnIdle() override;
  bool OnDestroy() override { return true; }
  bool Entry();

  // Must come before the first frame step.
  void CreateRod(int reel, int rod);
  bool IsWoman() const { return m_wKind >= 4; }
  HumanProc* GetHumanProcPtr() const { return m_pHumanProc; }
  RodReelCreatorProc* GetRodReelCreatorPtr() const { return m_pRodReelCreator; }

  // The rows the present step chooses (by model, game mode, event, month).
  struct Rows {
    int body, joint, motion, select, rank, shadow;
  };
  Rows ChooseRows() const;

  HumanChunkLoader* m_pHumanChunkLoader = nullptr;
  HumanProc* m_pTmpHumanProc = nullptr;
  HumanProc* m_pHumanProc = nullptr;
  Camera* m_pPlayerCamera;
  Camera* m_pHairCamera;
  Camera* m_pEffectCamera;
  int m_nStep = 0;
  unsigned int m_wKind;
  unsigned int m_wParts;
  unsigned int m_wMotKind = 6;
  MeshFrame* m_pParentMeshFrame;
  int m_nRod = -1, m_nReel = -1;
  RodReelCreatorProc* m_pRodReelCreator = nullptr;
  LineUpdateProc* m_pLineUpdateProc = nullptr;
  unsigned int m_CharactorKind;
  POINT3D m_InitPos{0.0f, 0.0f, 0.0f, 1.0f};
  FANGLE m_InitRot{0.0f, 0.0f, 0.0f};
  POINT3D m_InitScale{0.0f, 0.0f, 0.0f, 1.0f};
  bool m_bInitEnable = true;
  bool m_bCharaSel = false;
  bool m_bShadow = false;
};
