#pragma once
// A mesh frame that draws a trail of its earlier poses behind the current
// one. Every Update walk records its world matrix and joint matrices in a
// ring of images × interval records; every draw draws the mesh once per
// shown record, newest first, every interval-th record, with a colour and
// alpha blended from the start colour (newest) toward the end colour (the
// oldest possible record). Right after Reset the trail starts as
// interval + 1 copies of the current pose.
//
// Each copy sends ALPHA_1 (unless the material's status bit 0 asks to keep
// it) and its colour to VU1 at 1014, then its model-view at 755 and its
// joints at 809.
//
// Create refuses 0 images or a 0 interval (the ring index is taken modulo
// their product). A one-record ring draws its one image in the start
// colour. A motion with more than 41 joints records its first 41.
#include "meshframe.h"
#include "type.h"

class AfterImageMeshFrame : public MeshFrame {
 public:
  static constexpr unsigned int kMaxJoints = 41;

  struct AIINFO : public HeapObject {
    Matrix m_modelMtx;
    float m_motionMtx[kMaxJoints][4][4];
    unsigned int m_nJoints;  // matrices recorded
  };

  // images and interval of 0 are taken as 1 (Create refuses them).
  AfterImageMeshFrame(Camera* lpCamera, unsigned short nImages, unsigned short nInterval,
                      PRIORITY priority);
  ~AfterImageMeshFrame() override;
  // Null for 0 images or a 0 interval.
  static AfterImageMeshFrame* Create(Camera* lpCamera, unsigned short nImages, unsigned short nInterval,
                                     MeshFrame* lpParent, PRIORITY priority, PRIPOS pos);

  void Update() override;
  void FillDisplayList() override;
  MeshFrame* GetMeshFrame() override { return nullptr; }
  AfterImageMeshFrame* GetAfterImageMeshFrame() override { return this; }
  void Update(Matrix* lpParent) override;
  void DoUpdate(Matrix inherited) override;

  void Reset() {
    m_nNumUseAIInfo = 0;
    m_nAIInfoTableIndex = 0;
  }
  void SetMaterialColor(uint8_t r0, uint8_t g0, uint8_t b0, uint8_t a0, uint8_t r1, uint8_t g1, uint8_t b1,
                        uint8_t a1) {
    m_startColor = COLOR(r0, g0, b0, a0);
    m_endColor = COLOR(r1, g1, b1, a1);
  }
  // Record i takes the current pose.
  void SetAITable(unsigned int i);
  void UpdateAITable();
  // The colour of the copy k records old.
  COLOR ColorAt(unsigned int k) const;
  void AffectAIMaterialColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
  void FillAIModelMtxOnSPR(unsigned int i, unsigned int** cursor);
  void FillAIMotionMtxOnSPR(unsigned int i, unsigned int** cursor);
  // The records the next draw shows, newest first (for tests).
  unsigned int ShownRecords(unsigned int* out, unsigned int max) const;

  uint32_t m_nMaxNumAIInfo;
  uint32_t m_nNumUseAIInfo = 0;
  uint16_t m_nIntervalFrame;
  COLOR m_startColor;
  COLOR m_endColor;
  uint32_t m_nAIInfoTableIndex = 0;
  AIINFO* m_lpAIInfoTable;
};
