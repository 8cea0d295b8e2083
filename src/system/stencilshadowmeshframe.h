#pragma once
// A character's shadow volume for the stencil pass.
//
// ReferMotionMeshFrame draws its mesh with the joint matrices of ANOTHER
// frame's motion (m_lpReferMotionMF), so the volume bends with its model;
// without one it sends 41 identities.
//
// StencilShadowMeshFrame works out, each draw, how far the volume must be
// stretched along its light (the camera's view-space diffuse light
// m_nAffectLightNo, pointing toward its source) to reach the edge of the
// camera's view volume: the ray from the parent's position away from the
// light is cut by the side plane it leaves through, or by the far or near
// depth plane. The result goes to VU1 at 1008 as the stencil matrix (world
// × view × stretch × screen) followed by the light direction, then the
// volume is drawn like any mesh frame. A picture in which no stretch can be
// found draws nothing (m_lpMesh null until the next successful draw).
//
// The parent's position is its world position (the world matrix's
// translation row), so a shadow under a moved or nested model starts where
// the model is. A light index past 3 draws no shadow.
#include "meshframe.h"

class ReferMotionMeshFrame : public MeshFrame {
 public:
  static constexpr unsigned int kIdentityJoints = 41;

  ReferMotionMeshFrame(Camera* lpCamera, PRIORITY priority) : MeshFrame(lpCamera, priority) {}
  ~ReferMotionMeshFrame() override = default;

  MeshFrame* GetMeshFrame() override { return nullptr; }
  ReferMotionMeshFrame* GetReferMotionMeshFrame() override { return this; }
  void FillMotionMtxOnSPR(unsigned int** cursor) override;

  MeshFrame* m_lpReferMotionMF = nullptr;
};

class StencilShadowMeshFrame : public ReferMotionMeshFrame {
 public:
  static constexpr uint32_t kStencilAddr = 1008;

  struct RECT {
    uint32_t m_nLeft, m_nTop, m_nRight, m_nBottom;
  };

  StencilShadowMeshFrame(Camera* lpCamera, PRIORITY priority);
  // m_lpMesh back from m_lpSvMesh.
  ~StencilShadowMeshFrame() override;
  static StencilShadowMeshFrame* Create(Camera* lpCamera, MeshFrame* lpParent, PRIORITY priority,
                                        PRIPOS pos);

  void FillDisplayList() override;
  ReferMotionMeshFrame* GetReferMotionMeshFrame() override { return nullptr; }
  StencilShadowMeshFrame* GetStencilShadowMeshFrame() override { return this; }

  // The stretch (m_stencilMtx's translation); true when the volume is to be
  // drawn. lpLight receives the light's view-space direction.
  bool CalcStencilMtx(POINT3D* lpLight = nullptr);

  uint32_t m_nAffectLightNo = 0;
  Mesh* m_lpSvMesh = nullptr;
  float m_fNearZPlane = -10.0f;
  float m_fFarZPlane = -2000.0f;
  Matrix m_stencilMtx;
  RECT m_nearInvalidRect = {0, 0, 1024, 1024};
  uint8_t m_byFrontR = 0, m_byFrontG = 0, m_byFrontB = 0, m_byFrontAlpha = 0;
  uint8_t m_byBackR = 0, m_byBackG = 0, m_byBackB = 0, m_byBackAlpha = 0;
};

// The view-volume planes through the camera (s the screen distance; the
// half-width 320 on all four sides), crossing points and the side limits at
// a depth z.
void CalcDownSideViewVolumeNormal(POINT3D* out, float s);
void CalcUpSideViewVolumeNormal(POINT3D* out, float s);
void CalcLeftSideViewVolumeNormal(POINT3D* out, float s);
void CalcRightSideViewVolumeNormal(POINT3D* out, float s);
// Where the line p0 → p1 meets the plane through q with normal n; false
// (out untouched) when the line runs parallel to the plane.
bool GetCrossPoint(POINT3D* out, const POINT3D& q, const POINT3D& n, const POINT3D& p0,
                   const POINT3D& p1);
// Where the line p0 → p1 meets the plane of depth z; false when it runs
// parallel to it.
bool GetCrossPointWithZPlane(POINT3D* out, const POINT3D& p0, const POINT3D& p1, float z);
float CalcDownSideLimit(float s, float z);
float CalcUpSideLimit(float s, float z);
float CalcLeftSideLimit(float s, float z);
float CalcRightSideLimit(float s, float z);
