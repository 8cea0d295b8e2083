#pragma once
// The angler's creator: requests the angler's chunk rows one after another
// (body, general motions, joints, the extra motion sets named by the
// sub-motion bits, shadow, rod model and rod motions), polls each once a
// frame, then creates the angler and his rod under its own parent, places
// and enables him, scales him for the select screen when asked, glues the
// rod to his hand and ends. Scenes poll IsEnd and read GetHumanProc.
#include <cstdint>

#include "system/process.h"
#include "system/type.h"

class Camera;
class HumanProc;
class MeshFrame;
class RodReelProc;

class HumanCreatorProc : public Process {
 public:
  // Sub-motion bits: the select motions, the ranking and demo motions.
  static constexpr unsigned char kSelectMotion = 1;
  static constexpr unsigned char kRankMotion = 2;

  struct Setting {
    unsigned int wKind = 0;
    unsigned int wParts = 0;
    Camera* pPlayerCamera = nullptr;
    Camera* pHairCamera = nullptr;
    Camera* pEffectCamera = nullptr;
    MeshFrame* pParentMeshFrame = nullptr;
    bool bShadow = true;
    bool bRod = true;
    bool bCharaSelScale = false;
    POINT3D pos{0.0f, 3.41f, 0.0f, 1.0f};
  };

  // Makes the chunk loader when there is none.
  static HumanCreatorProc* CreateHumanCreatorProc(Process* pParent, const Setting& setting);
  // Names extra motion sets the next creator loads.
  static void LoadMotion(unsigned char bits);

  explicit HumanCreatorProc(const Setting& setting);
  bool OnCreate() override { return true; }
  bool OnIdle() override;
  bool OnDestroy() override { return true; }
  bool Entry();

  bool IsEnd() const { return m_bEnd; }
  HumanProc* GetHumanProc() const { return m_pHuman; }
  RodReelProc* GetRodReelProc() const { return m_pRod; }
  // The rows the creator loads, in order (at most 10).
  int GetRows(int* out) const;

  // The hand part the rod is glued to, and the hand joint.
  static constexpr unsigned int kRodHandPart = 2;
  static constexpr unsigned int kRodHandJoint = 0;

 private:
  Setting m_setting;
  int m_aRows[10] = {};
  int m_nRows = 0;
  int m_nNext = 0;
  bool m_bRequested = false;
  bool m_bEnd = false;
  HumanProc* m_pHuman = nullptr;
  RodReelProc* m_pRod = nullptr;
};
