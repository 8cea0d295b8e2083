#pragma once
// A fog setting as the model builders keep it: the fog amounts (0 none to
// 255 full) at the near and far distances, and the fog colour.
#include <cstdint>

class FogMesh;

struct FOGVALUE {
  float m_fMin;
  float m_fMax;
  float m_fNear;
  float m_fFar;
  unsigned char m_r;
  unsigned char m_g;
  unsigned char m_b;
};

// Copies the setting into the mesh (its fog colour's alpha untouched) and
// recomputes its coefficients. Null arguments are ignored.
void SetFogValue(FogMesh* lpFogMesh, const FOGVALUE* lpFV);
