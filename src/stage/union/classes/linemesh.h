#pragma once
// The drawn fishing line: a strip of points sampled from a cubic Bezier
// between the rod tip and the lure. A taut line (length at or below the
// end-point distance) is straight, control points at the chord's thirds; a
// slack one sags by m_fGravity per Update until the curve is as long as the
// line, and is then pulled back toward the chord by the missing fraction.
//
// Every frame the fragment is written into the present page of the
// two-page buffer (sized once from the split count) for the line program
// (format 0x4000000, docs/meshdata.md): an optional fog block (FOGCOL and
// the fog line at 0x2FB), then packets of at most 90 quadwords, three a
// vertex ({x, y, z, 0}, {0, 0, 0, a}, {r, g, b, 0} as floats), a full packet
// repeating its last vertex at the start of the next so the strip stays
// joined, and a closing RET. Nothing is allocated per frame.
//
// Ours: a split count of 0 (no sample parameter) is refused; near = far fog
// gives a flat fog at the near value instead of dividing by zero.
#include <cstdint>

#include "stage/union/classes/bezier.h"
#include "system/mesh.h"
#include "system/type.h"

class Camera;
class Material;
class ScratchPad;

class LineMesh : public DynamicMesh {
 public:
  // Null (with a message) for a split count of 0.
  static LineMesh* Create(Material* lpMaterial, Camera* lpCamera, unsigned int wLineSplit, unsigned int meshFormat);
  static bool Destroy(LineMesh* mesh);
  // Words one page holds for n samples.
  static unsigned int CalculateDisplayListSize(unsigned int n);

  LineMesh(unsigned int words, Material* lpMaterial, Camera* lpCamera, unsigned int wLineSplit,
           unsigned int meshFormat);
  ~LineMesh() override;

  Mesh* GetMesh() override { return nullptr; }
  DynamicMesh* GetDynamicMesh() override { return nullptr; }
  Mesh* GetLineMesh() override { return this; }
  void FillDisplayList(ScratchPad* scratchPad) override;
  // Writes the fragment at `dl`; the words written (never more than a page).
  unsigned int MakeDisplayListLine(unsigned int* dl, ScratchPad* scratchPad);

  void SetStartPoint(const POINT3D& p) { Set(0, p); }
  void SetEndPoint(const POINT3D& p) { Set(3, p); }
  void SetStartEndPoint(const POINT3D& start, const POINT3D& end) {
    Set(0, start);
    Set(3, end);
  }
  void SetControlPoint(Bezier::CONTROL_POINT cp, const POINT3D& p) { Set(cp, p); }

  void Update();
  void CalculateStraight();
  void CalculateStraightLineLength();
  bool IsStraight();
  POINT3D* GetWaterCrossPoint(float fWaterY);
  void UpdateFog();

  const float* GetBezierPoint(int i) const { return m_avu0fvBezierPoints[i]; }
  Bezier* GetBezier() const { return m_smpBezier; }

  Camera* m_lpCamera;
  unsigned int m_meshFormat;
  unsigned int m_wDLSize;
  unsigned int m_wLineSplit;
  unsigned int m_wLineSplitMax;
  COLOR m_colorLine{255, 255, 255, 255};
  float m_fLineLength = 100.0f;
  float m_fStraightLineLength = 100.0f;
  float m_fGravity = 0.0f;
  unsigned char m_bFakeHitting = 0;
  float m_fFogMin = 0.0f, m_fFogMax = 255.0f, m_fFogNear = 20.0f, m_fFogFar = -1000.0f;
  float m_fFogValueA = 0.0f, m_fFogValueB = 0.0f;
  COLOR m_colorFog{255, 255, 255, 0};
  float m_fCmplFogMin = 255.0f, m_fCmplFogMax = 0.0f;
  unsigned char m_bFog = 0;

 private:
  void Set(int i, const POINT3D& p);
  void CalculateStraightMiddlePoints();
  void Gravitate();
  void CalculateMiddlePoints();
  void CaluclateBezier();

  Bezier* m_smpBezier;
  alignas(16) float m_avu0fvBezierPoints[4][4] = {};
  POINT3D m_p3dCrossPoint{0, 0, 0, 1};
};
