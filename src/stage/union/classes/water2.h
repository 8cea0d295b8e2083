#pragma once
// A placed water surface as an Effect: one WaterMesh drawn by one mesh
// frame (low priority, never culled), with a world position and angle.
// Waves and height queries take model coordinates (origin at the grid's
// first vertex) or, in the ...WP forms, world x and z less the position;
// the angle is not taken into account there, so world forms are meant for
// an unrotated surface, and the answered height is the mesh's own (the
// position's y is not added).
//
// Ours: Create refuses what WaterMesh::Create refuses (null, nothing
// left behind); SetYRatio refuses 0 and values that are not finite, and
// SetDensity values that are not finite (values kept).
#include "stage/union/classes/watermesh.h"
#include "system/effect/effect.h"
#include "system/type.h"

class Camera;
class Material;
class MeshFrame;

class Water2 : public Effect {
 public:
  static Water2* Create(Camera* camera, Material* material, int width, int height, int blank, float density,
                        unsigned int format);
  static bool Destroy(Water2* water);

  ~Water2() override;
  void SetPosition(POINT3D* p) override;
  POINT3D GetPosition() override { return m_p3dPos; }
  void Enable(bool bEnable) override;
  void Update(bool bDoUpdate) override {
    if (bDoUpdate) Update();
  }
  // A plain-water surface of the same size, camera, material, density,
  // position and angle (blank 1); the heights and settings are not copied.
  Effect* Clone() override;

  virtual void Update();
  virtual void SetPointWave(int x, int z, int h) { m_smpWaterMesh->SetPointWave(x, z, h); }
  virtual void SetPointWave(int x, int z, float h) { m_smpWaterMesh->SetPointWave(x, z, h); }
  virtual void SetPointWave(float x, float z, float h) { m_smpWaterMesh->SetPointWave(x, z, h); }
  virtual void AddPointWave(int x, int z, int h) { m_smpWaterMesh->AddPointWave(x, z, h); }
  virtual void AddPointWave(int x, int z, float h) { m_smpWaterMesh->AddPointWave(x, z, h); }
  virtual void AddPointWave(float x, float z, float h) { m_smpWaterMesh->AddPointWave(x, z, h); }
  virtual void SetPointWaveWP(float x, float z, float h) { SetPointWave(x - m_p3dPos.x, z - m_p3dPos.z, h); }
  virtual void AddPointWaveWP(float x, float z, float h) { AddPointWave(x - m_p3dPos.x, z - m_p3dPos.z, h); }
  virtual float GetModelHeight(float x, float z) { return m_smpWaterMesh->GetModelHeight(x, z); }
  virtual float GetModelHeightWP(float x, float z) { return GetModelHeight(x - m_p3dPos.x, z - m_p3dPos.z); }

  void SetAngle(const FANGLE* a);
  FANGLE GetAngle() const { return m_angle; }
  MeshFrame* GetMeshFrame() const { return m_smpMF; }
  WaterMesh* GetWaterMesh() const { return m_smpWaterMesh; }

  void SetTransparentLutofs(unsigned int a) { m_smpWaterMesh->SetTransparentLutofs(a); }
  void SetTransparentAlpha(unsigned int min, unsigned int max) { m_smpWaterMesh->SetTransparentAlpha(min, max); }
  bool SetModelSize(float w, float h) { return m_smpWaterMesh->SetModelSize(w, h); }
  bool SetWaveCycle(float c) { return m_smpWaterMesh->SetWaveCycle(c); }
  bool SetYRatio(float r);
  bool SetDensity(float d);
  float GetDensity() const { return m_smpWaterMesh->m_fDensity; }
  void EnableFog(bool on) { m_smpWaterMesh->m_bFog = on ? 1 : 0; }
  int GetWidth() const { return m_smpWaterMesh->m_nWidth; }
  int GetHeight() const { return m_smpWaterMesh->m_nHeight; }

  Camera* m_lpCamera;
  POINT3D m_p3dPos{0, 0, 0, 1};
  FANGLE m_angle;
  Material* m_lpMaterial;

 private:
  Water2(Camera* camera, Material* material, WaterMesh* mesh, MeshFrame* frame);

  WaterMesh* m_smpWaterMesh;
  MeshFrame* m_smpMF;
};
