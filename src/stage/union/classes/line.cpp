/*
 * Draws a line as a LineMesh hung on a mesh frame of its own. Shape, colour and gravity are passed
 * straight to the mesh, while position and angle are held here and reach the frame only in Update,
 * so a moved line stays where it was until then. Each call tests for the mesh or frame it needs,
 * so a line that failed to get one ignores those calls.
 */
#include "stage/union/classes/line.h"

#include "stage/union/classes/linemesh.h"
#include "system/material.h"
#include "system/matrix.h"
#include "system/meshframe.h"

Line* Line::Create(Camera* lpCamera, unsigned int wLineSplit, unsigned int meshFormat) {
  return new Line(lpCamera, wLineSplit, meshFormat);
}

bool Line::Destroy(Line* lpLine) {
  delete lpLine;
  return true;
}

Line::Line(Camera* lpCamera, unsigned int wLineSplit, unsigned int meshFormat) : m_lpCamera(lpCamera) {
  m_smpMaterial = Material::Create();
  if (m_smpMaterial != nullptr) {
    m_smpMaterial->m_nStatus |= Material::kStatusSourceAlpha | Material::kStatusZTest | Material::kStatusBilinear;
    m_smpMaterial->m_color.a = 128;
    m_smpMaterial->m_nZMode = ZMODE_KEEP;
    m_smpMaterial->m_bModifiedDL = 1;
  }
  m_smpLineMesh = LineMesh::Create(m_smpMaterial, lpCamera, wLineSplit, meshFormat);
  if (m_smpLineMesh != nullptr) m_smpLineMesh->m_colorLine = COLOR{255, 255, 255, 255};
  m_smpMF = MeshFrame::Create(lpCamera, nullptr, MeshFrame::PRI_LOW, MeshFrame::PP_TAIL);
  if (m_smpMF != nullptr) {
    m_smpMF->m_lpMesh = m_smpLineMesh;
    m_smpMF->t = m_p3dPos;
    m_smpMF->r = m_angle;
    m_smpMF->m_bWorldCull = 0;
  }
}

// The frame goes first because it points at the mesh, and the mesh before the material it was made
// with.
Line::~Line() {
  if (m_smpMF != nullptr) MeshFrame::Destroy(m_smpMF);
  if (m_smpLineMesh != nullptr) LineMesh::Destroy(m_smpLineMesh);
  if (m_smpMaterial != nullptr) Material::Destroy(m_smpMaterial);
}

void Line::SetPosition(POINT3D* p) {
  if (p != nullptr) m_p3dPos = *p;
}

void Line::Enable(bool bEnable) {
  if (m_smpMF != nullptr) m_smpMF->Enable(bEnable);
}

bool Line::IsEnabled() const { return m_smpMF != nullptr && m_smpMF->IsEnabled(); }

// With false the whole step is skipped, so a new position or angle waits for a later Update.
void Line::Update(bool bFlag) {
  if (bFlag) Update();
}

void Line::Update() {
  if (m_smpLineMesh != nullptr) m_smpLineMesh->Update();
  if (m_smpMF != nullptr) {
    m_smpMF->t = m_p3dPos;
    m_smpMF->r = m_angle;
  }
}

// A line made with a split of 16 has m_wLineSplitMax 17, and the copy is made with 16 again. Only
// position and angle are carried over; gravity, length, colour and control points must be set on
// the copy.
Line* Line::Clone() {
  // The mesh keeps one sample more than the split it was made with.
  const unsigned int split = m_smpLineMesh != nullptr ? m_smpLineMesh->m_wLineSplitMax - 1 : 0;
  const unsigned int format = m_smpLineMesh != nullptr ? m_smpLineMesh->m_meshFormat : 0;
  Line* line = Create(m_lpCamera, split, format);
  if (line == nullptr) return nullptr;
  POINT3D pos = m_p3dPos;
  line->SetPosition(&pos);
  line->m_angle = m_angle;
  return line;
}

void Line::SetGravity(float fGravity) {
  if (m_smpLineMesh != nullptr) m_smpLineMesh->m_fGravity = fGravity;
}

void Line::SetLineLength(float fLength) {
  if (m_smpLineMesh != nullptr) m_smpLineMesh->m_fLineLength = fLength;
}

void Line::SetLineColor(unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
  if (m_smpLineMesh != nullptr) m_smpLineMesh->m_colorLine = COLOR{r, g, b, a};
}

void Line::SetControlPoint(Bezier::CONTROL_POINT cp, const POINT3D& p) {
  if (m_smpLineMesh != nullptr) m_smpLineMesh->SetControlPoint(cp, p);
}

void Line::SetControlPointWP(Bezier::CONTROL_POINT cp, const POINT3D& p) {
  float v[4] = {p.x, p.y, p.z, 0.0f};
  if (m_smpMF != nullptr) {
    // The inverse is taken on a copy, leaving the frame's own matrix as it is. Without a frame the
    // point is passed on unchanged.
    Matrix inverse(m_smpMF->m_mtx);
    inverse.InverseMatrixByVu0();
    inverse.MulMatrixVectByVu0(v);
  }
  SetControlPoint(cp, POINT3D(v[0], v[1], v[2], 1.0f));
}

void Line::SetStartEndPoint(const POINT3D& start, const POINT3D& end) {
  if (m_smpLineMesh != nullptr) m_smpLineMesh->SetStartEndPoint(start, end);
}

void Line::CalculateStraight() {
  if (m_smpLineMesh != nullptr) m_smpLineMesh->CalculateStraight();
}

void Line::CalculateStraightLineLength() {
  if (m_smpLineMesh != nullptr) m_smpLineMesh->CalculateStraightLineLength();
}

POINT3D* Line::GetWaterCrossPoint(float fWaterY) {
  if (m_smpLineMesh != nullptr) return m_smpLineMesh->GetWaterCrossPoint(fWaterY);
  // Without a mesh the answer is a point 1000 below the water, y -1000 for water at 0, so callers
  // get no null from here. It lives in this Line and must not be deleted.
  m_p3dNoCross = POINT3D(0.0f, fWaterY - 1000.0f, 0.0f, 1.0f);
  return &m_p3dNoCross;
}
