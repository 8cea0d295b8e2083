#pragma once
// A process that drives a group of CameraEx cameras as one: it sets their
// position, look-at point and field of view at once, moves them linearly
// toward targets over a set number of frames, plays camera scenes on them
// and sets their lights. The first camera pushed is the head: reads and
// animated moves start from its values, and every frame the others take the
// head's (possibly moved) pose. The operator does not own its cameras.
//
// Seven channels (field of view, position x, y, z, look-at x, y, z) each
// hold a target P and a step D; a channel moves only while D > 0.0001.
// With no camera pushed, every operation does nothing, getters read zeros
// (and a null head) and the scene players answer false.
#include <cstdint>

#include "process.h"
#include "system/templatelib/vector.h"
#include "type.h"

class CameraEx;

class CameraOperatorProc : public Process {
 public:
  CameraOperatorProc();
  ~CameraOperatorProc() override;

  // New operator, then Process::Create with the arguments.
  static CameraOperatorProc* CreateCameraOperatorProc(Process* pParentProcess, PRIORITY priority,
                                                      PRIPOS priPos);

  bool OnCreate() override { return true; }
  // Entry, and true whatever it returns: the parent destroys the operator.
  bool OnIdle() override;
  bool OnDestroy() override { return true; }

  // Appends (no duplicate check, no removal).
  virtual void PushCamera(CameraEx* lpCamera);
  // Every camera plays one step of the array scene with its own counter
  // (scale 1); the OR of their results.
  virtual bool PlayScene(float (*lpTrans)[3], float (*lpLookat)[3], float (*lpFovy)[3],
                         int nLength, float fFrameRate, POINT3D* lpCorrectVect);
  // The head plays one step of the fixed-key scene (scale 1); the others
  // take the head's position, look-at point and field of view. The head's
  // result.
  virtual bool PlaySceneBin(void* lpBcp, float fFrameRate, POINT3D* lpCorrectVect);
  virtual void SetFrameCtr(float fFrameCtr);
  virtual float GetFrameCtr();
  virtual void Rewind();
  // Immediate setters, on every camera in push order: the pointer forms copy
  // all four components, the float forms give w = 1.
  virtual void SetPosition(const POINT3D* lpPos);
  virtual void SetPosition(float x, float y, float z);
  virtual void SetLookPos(const POINT3D* lpPos);
  virtual void SetLookPos(float x, float y, float z);
  // ViewPort::SetFovy in each camera's viewport (each its own height).
  virtual void SetFovy(float fFovy);
  // The frame count of the moves set after it. 0 or less (or NaN) makes
  // them arrive at the next Entry.
  virtual void SetFrame(float fFrame);
  // Colours (r, g, b, 128), each kept to a byte; light indices outside 0..3
  // are ignored.
  virtual void SetAmbientColor(int r, int g, int b);
  virtual void SetDiffuseColor(int i, int r, int g, int b);
  // Diffuse light i's direction x, y, z (w untouched).
  virtual void SetDiffuseVector(int i, float x, float y, float z);
  virtual CameraEx* GetCameraHead();
  virtual POINT3D GetPosition();
  virtual void GetPosition(float* x, float* y, float* z);
  virtual POINT3D GetLookPos();
  virtual void GetLookPos(float* x, float* y, float* z);
  virtual float GetFovy();
  // Animated moves: per axis, target = the value, step = |target − the
  // head's current value| / m_fFrame.
  virtual void DrawPosition(POINT3D* lpPos);
  virtual void DrawPosition(float x, float y, float z);
  virtual void DrawLookPos(POINT3D* lpPos);
  virtual void DrawLookPos(float x, float y, float z);
  virtual void DrawFovy(float fFovy);
  // Whether any step is not below 0.0001.
  virtual bool CheckBusy();
  // All steps 0; targets stay.
  virtual void Stop();
  // Position and look-at point jump to their targets (field of view and
  // steps left alone).
  virtual void GoTarget();
  virtual void LightCheckOn() { m_bLightCheck = 1; }
  virtual void LightCheckConID(int nConID) { m_nLightCheckConID = nConID; }
  // One frame: false for an empty table; else every running channel steps
  // toward its target (arriving when |P − v| < D), a look-at point within
  // one unit of the position in x and z is pushed 1 unit along +z (no view
  // straight down or up), and SetPosition, SetLookPos and SetFovy hand the
  // head's values to every camera; true.
  virtual bool Entry();

  float m_fFrame = 30.0f;
  float m_fPfovy = 0.0f, m_fDfovy = 0.0f;
  float m_fPx = 0.0f, m_fDx = 0.0f, m_fPy = 0.0f, m_fDy = 0.0f, m_fPz = 0.0f, m_fDz = 0.0f;
  float m_fPix = 0.0f, m_fDix = 0.0f, m_fPiy = 0.0f, m_fDiy = 0.0f, m_fPiz = 0.0f, m_fDiz = 0.0f;
  uint8_t m_bLightCheck = 0;
  int m_nLightCheckConID = 1;
  orvane::vector<CameraEx*> m_CameraTbl;

 protected:
  // Targets and steps of the position or look-at channels toward `to`
  // from `from`.
  void MovePosition(const POINT3D& to, const POINT3D& from);
  void MoveLookPos(const POINT3D& to, const POINT3D& from);
  // Steps 3 to 5 of Entry from the head's pose as read.
  bool StepAndApply(POINT3D pos, POINT3D look);
  // The head's field of view copied into every other camera's viewport.
  void ShareHeadFovy();
};
