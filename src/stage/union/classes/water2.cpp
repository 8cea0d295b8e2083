/*
 * Ties a WaterMesh to the MeshFrame that draws it and keeps one position and angle for both.
 * Create builds the mesh first, then the frame, and destroys the mesh again if no frame can be
 * had, so a constructed Water2 starts with both. SetPosition and SetAngle rebuild the mesh's
 * matrix at once, while the frame takes the new placement in the next Update.
 */
#include "stage/union/classes/water2.h"

#include <cmath>
#include <cstdio>

#include "system/meshframe.h"

Water2* Water2::Create(Camera* camera, Material* material, int width, int height, int blank, float density,
                       unsigned int format) {
  WaterMesh* mesh = WaterMesh::Create(material, camera, width, height, blank, density, format);
  if (mesh == nullptr) return nullptr;
  MeshFrame* frame = MeshFrame::Create(camera, nullptr, MeshFrame::PRI_LOW, MeshFrame::PP_TAIL);
  if (frame == nullptr) {
    std::fprintf(stderr, "water: no mesh-frame tree to draw in\n");
    WaterMesh::Destroy(mesh);
    return nullptr;
  }
  return new Water2(camera, material, mesh, frame);
}

bool Water2::Destroy(Water2* water) {
  delete water;
  return true;
}

Water2::Water2(Camera* camera, Material* material, WaterMesh* mesh, MeshFrame* frame)
    : m_lpCamera(camera), m_lpMaterial(material), m_smpWaterMesh(mesh), m_smpMF(frame) {
  m_smpMF->m_lpMesh = m_smpWaterMesh;
  m_smpMF->t = m_p3dPos;
  m_smpMF->r = m_angle;
  // Entered on its camera every frame: the surface is larger than any
  // bounding test the frame could make of a dynamic mesh.
  m_smpMF->m_bWorldCull = 0;
}

Water2::~Water2() {
  // The frame goes first because it refers to the mesh through m_lpMesh.
  MeshFrame::Destroy(m_smpMF);
  WaterMesh::Destroy(m_smpWaterMesh);
}

void Water2::Update() {
  m_smpWaterMesh->Update();
  m_smpMF->t = m_p3dPos;
  m_smpMF->r = m_angle;
}

void Water2::SetPosition(POINT3D* p) {
  m_p3dPos = *p;
  m_smpWaterMesh->m_p3dPos = *p;
  m_smpWaterMesh->CalculateModelMatrix();
}

void Water2::SetAngle(const FANGLE* a) {
  m_angle = *a;
  m_smpWaterMesh->m_angle = *a;
  m_smpWaterMesh->CalculateModelMatrix();
}

void Water2::Enable(bool bEnable) { m_smpMF->Enable(bEnable); }

bool Water2::SetYRatio(float r) {
  // Zero is refused because the mesh divides float wave heights by this ratio.
  if (!(std::isfinite(r) && r != 0.0f)) {
    std::fprintf(stderr, "water: height ratio %g refused\n", static_cast<double>(r));
    return false;
  }
  m_smpWaterMesh->m_fYRatio = r;
  return true;
}

bool Water2::SetDensity(float d) {
  if (!std::isfinite(d)) {
    std::fprintf(stderr, "water: density %g refused\n", static_cast<double>(d));
    return false;
  }
  m_smpWaterMesh->m_fDensity = d;
  return true;
}

Effect* Water2::Clone() {
  // GetWidth and GetHeight count vertices, one more than the cells Create takes: a surface of 100
  // cells answers 101 and is cloned with 100.
  Water2* c = Create(m_lpCamera, m_lpMaterial, GetWidth() - 1, GetHeight() - 1, 1, GetDensity(), WaterMesh::kFormatWater);
  if (c == nullptr) return nullptr;
  POINT3D p = m_p3dPos;
  c->SetPosition(&p);
  c->SetAngle(&m_angle);
  return c;
}
