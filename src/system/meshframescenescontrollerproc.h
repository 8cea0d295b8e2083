#pragma once
// A process that plays a key-framed scene over a set of mesh frames: per
// frame of the scene and per controlled mesh one I_RTSM record names the
// rotation (degrees), translation, scale and material (x: opacity, 1.0
// full) values of the mesh in a FLOAT3 pool. The controlled frames hang
// under an owned MatrixMeshFrame placed by a base scale, rotation and
// translation (kind 0) or an explicit matrix (kind 1); kind 2 drives the
// sub-meshes of an owned MultiMeshFrame.
//
// Values between records are interpolated; rotations take the shorter way
// round and are kept in [0, 2π]. Record n + 1 is read only when the frame
// has a fraction (so the last record is never passed). A started scene
// advances by the play rate per game frame; looping wraps by the last
// frame index, otherwise the scene hides its frames and rewinds to 0.
//
// SetPlayCounter clamps to 0 .. frames − 1 (a NaN counter becomes 0); a
// scene of no frames or without tables applies nothing.
#include <cstdint>

#include "process.h"
#include "system/templatelib/vector.h"
#include "type.h"

class Camera;
class Matrix;
class Mesh;
class MeshFrame;
class MatrixMeshFrame;
class MultiMeshFrame;

struct FLOAT3 {
  float x, y, z;
};

struct I_RTSM {
  uint16_t idx_rot;
  uint16_t idx_tra;
  uint16_t idx_scl;
  uint16_t idx_mat;
};
static_assert(sizeof(I_RTSM) == 8);

class MeshFrameScenesControllerProc : public Process {
 public:
  enum STATE_STEP : uint8_t { STATE_IDLE = 0, STATE_MAIN = 1, STATE_END = 2 };
  enum : uint8_t { CC_TRA = 1, CC_ROT = 2, CC_SCL = 4, CC_MAT = 8 };

  MeshFrameScenesControllerProc(Camera* pCamera, int nUseMeshFrame);
  ~MeshFrameScenesControllerProc() override = default;
  static MeshFrameScenesControllerProc* CreateMeshFrameScenesControllerProc(
      Camera* pCamera, Process* pParentProcess, const I_RTSM* const* pIRtsm, const FLOAT3* pFXyz,
      int nMaxFarme, int nUseMeshFrame);

  bool OnCreate() override { return true; }
  bool OnIdle() override {
    Entry();
    return true;
  }
  // Unlinks the controlled frames and destroys the owned parent frames.
  bool OnDestroy() override;
  bool Entry();

  void SetScenes(const I_RTSM* const* pIRtsm, const FLOAT3* pFXyz, int nMaxFarme);
  void InitScenes(const I_RTSM* const* pIRtsm, const FLOAT3* pFXyz, int nMaxFarme);
  void PushBackMeshFrame(MeshFrame* pMeshFrame, bool bLinkParent, int priPos);
  // The sub-meshes of the multi frame (kind 2), entry i for slot i.
  void PushBackMesh(Mesh* pMesh) { m_pMeshVector.push_back(pMesh); }
  void SetBaseMatrix(const Matrix* m);
  void SetBaseScale(float x, float y, float z);
  void SetBaseTrans(float x, float y, float z);
  void SetBaseRotate(float x, float y, float z);
  void SetMaterialColor(uint8_t r, uint8_t g, uint8_t b);
  void SetControllEnable(uint8_t mask) { m_cControllEnable |= mask; }
  void SetControllDisable(uint8_t mask) { m_cControllEnable &= static_cast<uint8_t>(~mask); }
  bool SetBillBoardEnable(int nIndex, bool bBillBoardEnable);
  void SetDispEnable(bool bDispEnable, int nID);
  void SetLoopEnable(bool b) { m_bLoopEnable = b ? 1 : 0; }
  void SetRevers(uint8_t c) { m_cReversEnable = c; }
  void SetPlayRate(float r) { m_fPlayRate = r; }
  void SetPlayCounter(float c);
  void SetPlay();
  static float ComputeLoopRotate(float fRot, float fNextRot, float fRate, float fBaseRot);
  void SetData(float fPlayCounter);

  MatrixMeshFrame* GetParentMeshFrame() const { return m_pParentMeshFrame; }
  MultiMeshFrame* GetParentMultiMeshFrame() const { return m_pParentMultiMeshFrame; }

  STATE_STEP m_nState = STATE_IDLE;
  float m_fPlayCounter = 0.0f;
  float m_fMaxFarme = 0.0f;
  float m_fPlayRate = 1.0f;
  uint8_t m_bPlayFlag = 0;
  float m_fRot_x = 0, m_fRot_y = 0, m_fRot_z = 0;
  float m_fTra_x = 0, m_fTra_y = 0, m_fTra_z = 0;
  float m_fScl_x = 1, m_fScl_y = 1, m_fScl_z = 1;
  orvane::vector<float> m_fAlphaStart;
  orvane::vector<float> m_fAlphaEnd;
  orvane::vector<unsigned char> m_uchAlphaMaxVector;
  orvane::vector<bool> m_fBillBoard;
  const I_RTSM* const* m_pIRtsm = nullptr;
  const FLOAT3* m_pFXyz = nullptr;
  uint8_t m_cReversEnable = 0;
  uint8_t m_bLoopEnable = 0;
  uint8_t m_bDispEnable = 0;
  uint8_t m_cControllEnable = 0x0F;
  int m_nUseMeshFrame;
  MatrixMeshFrame* m_pParentMeshFrame = nullptr;
  orvane::vector<MeshFrame*> m_pMeshFrameVector;
  MultiMeshFrame* m_pParentMultiMeshFrame = nullptr;
  orvane::vector<Mesh*> m_pMeshVector;

 private:
  struct Values {
    POINT3D rot, tra, scl;
    float mat;
  };
  // Mesh i's values at frame n with fraction f (radians for the rotation,
  // each axis the shorter way).
  Values At(unsigned int i, unsigned int n, float f) const;
  void ResetAlpha();
};
