#pragma once
// The camera operator for bank cameras, where every camera carries an
// attribute that mirrors one axis of the positions it is given. The
// operator works in the head's unmirrored coordinates; each camera receives
// its own mirrored copy of every position and look-at point.
//
// Attributes, compared as whole values: 1 copies a point unchanged (all four
// components); 2, 4 and 8 negate x, y or z with w 1; any other value copies
// x, y, z with w 1 (so 6 negates nothing). Every mirror is its own inverse.
// A camera of the base table without an attribute (pushed with the base
// PushCamera) counts as attribute 1.
#include <cstdint>

#include "cameraoperatorproc.h"

class BankCamera;

class BankCameraOperatorProc : public CameraOperatorProc {
 public:
  BankCameraOperatorProc();
  // Empties both vectors; the cameras are not destroyed.
  ~BankCameraOperatorProc() override;

  static BankCameraOperatorProc* CreateBankCameraOperatorProc(Process* pParentProcess,
                                                              PRIORITY priority, PRIPOS priPos);
  static POINT3D Mirror(const POINT3D& p, uint8_t attr);

  bool OnCreate() override { return true; }
  // Each camera plays itself; a camera whose attribute is not 1 then
  // mirrors its own position and look-at point. The OR of the results.
  bool PlayScene(float (*lpTrans)[3], float (*lpLookat)[3], float (*lpFovy)[3], int nLength,
                 float fFrameRate, POINT3D* lpCorrectVect) override;
  // The head plays; then, from the last camera down to the head, each takes
  // the head's pose (attribute 1) or its mirror, and the head's field of
  // view. The head's result.
  bool PlaySceneBin(void* lpBcp, float fFrameRate, POINT3D* lpCorrectVect) override;
  // On every bank camera, mirrored by its attribute.
  void SetPosition(const POINT3D* lpPos) override;
  void SetPosition(float x, float y, float z) override;
  void SetLookPos(const POINT3D* lpPos) override;
  void SetLookPos(float x, float y, float z) override;
  // The head's value with the head's attribute applied to x, y, z (w the
  // head's).
  POINT3D GetPosition() override;
  void GetPosition(float* x, float* y, float* z) override;
  POINT3D GetLookPos() override;
  void GetLookPos(float* x, float* y, float* z) override;
  // Moves from the head's mirrored value.
  void DrawPosition(POINT3D* lpPos) override;
  void DrawPosition(float x, float y, float z) override;
  void DrawLookPos(POINT3D* lpPos) override;
  void DrawLookPos(float x, float y, float z) override;
  // The base Entry from the head's mirrored pose (w 1).
  bool Entry() override;

  using CameraOperatorProc::PushCamera;
  // Appends to the base table, the bank cameras and the attributes.
  virtual void PushCamera(BankCamera* pBankCam, unsigned char attr);

  orvane::vector<BankCamera*> m_BankCamVector;
  orvane::vector<unsigned char> m_byAttr;

 private:
  // The attribute of camera i of the base table; 1 without one.
  uint8_t AttrOf(unsigned int i) const;
};
