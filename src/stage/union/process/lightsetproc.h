#pragma once
// Turns the weather's colours and the sun's position into the lighting of
// the game's cameras. Every frame it hands the bank camera operator one
// ambient colour and four directional lights, each direction pointing
// toward its source (what every lit program reads, docs/cameras.md):
//   0  the sun, flattened: (x, 0.2·y, z) of its position, normalised;
//   1  the camera's side: its z axis in the world (from the look-at point
//      back toward the eye);
//   2  straight above, (0, 1, 0);
//   3  the sun's opposite side of the sky at the same elevation, (−x, y, −z)
//      of light 0.
// The colours stay as last set; only r, g, b reach the operator.
//
// Light 1 comes from the view matrix as a rigid transform: its rotation's
// transpose is its inverse, so the axis is the matrix's third column. (An
// elimination without row exchanges meets zero pivots on rolled cameras.)
// A sun at the origin (or a non-finite one) keeps the last light 0.
#include "system/process.h"
#include "system/type.h"

class BankCameraOperatorProc;
class Camera;
class Light;
class SunProc;

class LightSetProc : public Process {
 public:
  // Takes the operator's last camera; without an operator or a camera the
  // process does nothing.
  explicit LightSetProc(BankCameraOperatorProc* lpBankCameraOP);
  ~LightSetProc() override = default;

  static LightSetProc* CreateLightSetProc(Process* lpProcess, BankCameraOperatorProc* lpBankCameraOP,
                                          PRIORITY priority, PRIPOS pripos);

  void SetAmbientColor(COLOR ambient) { m_ambient = ambient; }
  // nID 0 to 3; any other is ignored.
  void SetDiffuseColor(int nID, COLOR diffuse);

  // Starts from the last camera's own light directions, normalised.
  bool OnCreate() override;
  bool OnIdle() override;
  bool OnDestroy() override { return true; }
  // The per-frame hand-over; always true.
  virtual bool Entry();

  BankCameraOperatorProc* m_lpBankCameraOP;
  Camera* m_lpLastCamera = nullptr;
  Light* m_lpLight = nullptr;
  SunProc* m_lpSunProc = nullptr;  // set by the creator before the first frame; null: light 0 stays
  float m_fLength = 12.0f;
  COLOR m_ambient{0, 0, 0, 0};
  COLOR m_diffuse[4];
  POINT3D m_LightVec[4];
  bool m_bLightDebugOn = false;
};
