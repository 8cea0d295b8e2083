/*
 * Hands a stored fog setting to a live fog mesh; Update() comes last because it must see all the
 * new values together.
 */
#include "stage/union/classes/fogvalue.h"

#include "system/fogmesh.h"

void SetFogValue(FogMesh* lpFogMesh, const FOGVALUE* lpFV) {
  if (lpFogMesh == nullptr || lpFV == nullptr) return;
  lpFogMesh->m_fFogMin = lpFV->m_fMin;
  lpFogMesh->m_fFogMax = lpFV->m_fMax;
  lpFogMesh->m_fFogNear = lpFV->m_fNear;
  lpFogMesh->m_fFogFar = lpFV->m_fFar;
  lpFogMesh->m_color.r = lpFV->m_r;
  lpFogMesh->m_color.g = lpFV->m_g;
  lpFogMesh->m_color.b = lpFV->m_b;
  lpFogMesh->Update();
}
