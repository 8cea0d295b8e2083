/*
 * Copies the current key of a checked 2D scene onto a table of bound sprites. A factory checks the
 * scene, keeps its pool and track pointers for one record form and links the process;
 * SetSceneObject then fills slots, and UpdateSceneSF decodes one key per enabled slot and writes
 * the values its flags allow. Stepping comes from SceneTimeline. Scene tables and sprites are held
 * as plain pointers, so they must outlive the updates that read them.
 */
#include "stage/union/process/scenesf2proc.h"

#include "system/multisurfaceframe.h"
#include "system/surfaceframe.h"

SceneSF2Proc::SceneSF2Proc(int nMaxFrame, int nTrackNum)
    : SceneTimeline(nMaxFrame), m_nMSFObjectNum(nTrackNum) {
  SetProcessName("SceneSF2Proc");
}

SceneSF2Proc* SceneSF2Proc::CreateSceneSF2Proc(Process* pParent, const SceneS2& scene) {
  // Tests the scene's full track count, because a later binding may pick any track and the update
  // indexes the tables without a test of its own.
  if (!scene2d::CheckScene(scene, scene.nTrackNum)) return nullptr;
  auto* p = new SceneSF2Proc(scene.nMaxFrame, scene.nTrackNum);
  p->m_pSceneDat2 = scene.pData;
  p->m_ppSceneIdx2 = scene.ppIndex;
  // Selects the pointer pair the update reads; the other pair stays null, so this kind and the two
  // pointers above must change together.
  p->m_nSDK = SCENEDATA_S2PLESS;
  p->Process::Create(pParent, PRI_NORMAL, PP_TAIL);
  return p;
}

SceneSF2Proc* SceneSF2Proc::CreateSceneSF2Proc(Process* pParent, const SceneF3& scene) {
  if (!scene2d::CheckScene(scene, scene.nTrackNum)) return nullptr;
  auto* p = new SceneSF2Proc(scene.nMaxFrame, scene.nTrackNum);
  p->m_pSceneDat = scene.pData;
  p->m_ppSceneIdx = scene.ppIndex;
  p->m_nSDK = SCENEDATA_NOPLESS;
  p->Process::Create(pParent, PRI_NORMAL, PP_TAIL);
  return p;
}

int SceneSF2Proc::Bind(const OBJECTINFO& info) {
  // Slots fill in order and are never given back, so a returned id stays valid: the first binding
  // gets 0, the 256th gets 255.
  if (m_nNumObject >= kMaxObject || info.m_nSceneID < 0 || info.m_nSceneID >= m_nMSFObjectNum) {
    return -1;
  }
  m_ObjectInfo[m_nNumObject] = info;
  return m_nNumObject++;
}

namespace {
SceneSF2Proc::OBJECTINFO Binding(int nSceneID, float fOffsetX, float fOffsetY, bool bEnableAlpha,
                                 bool bEnableTrans, bool bEnableRotate, bool bEnableScale) {
  // Both sprite pointers start null and each caller sets just one, which is how the update tells
  // the two kinds of target apart.
  SceneSF2Proc::OBJECTINFO o;
  o.m_bEnable = 1;
  o.m_nSceneID = nSceneID;
  o.m_fOffsetX = fOffsetX;
  o.m_fOffsetY = fOffsetY;
  o.m_bEnableAlpha = bEnableAlpha;
  o.m_bEnableTrans = bEnableTrans;
  o.m_bEnableRotate = bEnableRotate;
  o.m_bEnableScale = bEnableScale;
  return o;
}
}  // namespace

int SceneSF2Proc::SetSceneObject(int nSceneID, SurfaceFrame* pSF, float fOffsetX, float fOffsetY,
                                 bool bEnableAlpha, bool bEnableTrans, bool bEnableRotate,
                                 bool bEnableScale) {
  OBJECTINFO o = Binding(nSceneID, fOffsetX, fOffsetY, bEnableAlpha, bEnableTrans, bEnableRotate,
                         bEnableScale);
  o.m_pSF = pSF;
  return Bind(o);
}

int SceneSF2Proc::SetSceneObject(int nSceneID, MultiSurfaceFrame* pMSF, int nIndex, float fOffsetX,
                                 float fOffsetY, bool bEnableAlpha, bool bEnableTrans,
                                 bool bEnableRotate, bool bEnableScale) {
  OBJECTINFO o = Binding(nSceneID, fOffsetX, fOffsetY, bEnableAlpha, bEnableTrans, bEnableRotate,
                         bEnableScale);
  o.m_pMSF = pMSF;
  o.m_nMSFIndex = nIndex;
  return Bind(o);
}

SceneSF2Proc::OBJECTINFO* SceneSF2Proc::Object(int nID) {
  return nID >= 0 && nID < m_nNumObject ? &m_ObjectInfo[nID] : nullptr;
}

const SceneSF2Proc::OBJECTINFO* SceneSF2Proc::GetObjectInfo(int nID) const {
  return nID >= 0 && nID < m_nNumObject ? &m_ObjectInfo[nID] : nullptr;
}

void SceneSF2Proc::SetOffset(int nID, float fOffsetX, float fOffsetY) {
  if (OBJECTINFO* o = Object(nID)) {
    o->m_fOffsetX = fOffsetX;
    o->m_fOffsetY = fOffsetY;
  }
}

float SceneSF2Proc::GetOffsetX(int nID) const {
  const OBJECTINFO* o = GetObjectInfo(nID);
  return o != nullptr ? o->m_fOffsetX : 0.0f;
}

float SceneSF2Proc::GetOffsetY(int nID) const {
  const OBJECTINFO* o = GetObjectInfo(nID);
  return o != nullptr ? o->m_fOffsetY : 0.0f;
}

void SceneSF2Proc::Enable(int nID, bool bEnable) {
  if (OBJECTINFO* o = Object(nID)) o->m_bEnable = bEnable ? 1 : 0;
}

void SceneSF2Proc::EnableAll(bool bEnable) {
  for (int i = 0; i < m_nNumObject; ++i) Enable(i, bEnable);
}

bool SceneSF2Proc::UpdateSceneSF() {
  const int f = CurrentKey();
  for (int i = 0; i < m_nNumObject; ++i) {
    const OBJECTINFO& o = m_ObjectInfo[i];
    if (!o.m_bEnable) continue;
    // Decoded per object because the offsets go into the position; the key index f is shared, so
    // all objects show the same frame.
    const SceneKeyValue v =
        m_nSDK == SCENEDATA_S2PLESS
            ? scene2d::Decode(m_ppSceneIdx2[o.m_nSceneID][f], m_pSceneDat2, m_f512Scale,
                              o.m_fOffsetX, o.m_fOffsetY)
            : scene2d::Decode(m_ppSceneIdx[o.m_nSceneID][f], m_pSceneDat, m_f512Scale,
                              o.m_fOffsetX, o.m_fOffsetY);
    // A slot bound to a null sprite matches neither branch and is passed over, though it still
    // takes up an id.
    if (o.m_pSF != nullptr) {
      if (o.m_bEnableRotate) o.m_pSF->r.z = v.rotZ;
      if (o.m_bEnableTrans) o.m_pSF->t = v.pos;
      if (o.m_bEnableScale) o.m_pSF->s = v.scale;
      if (o.m_bEnableAlpha) o.m_pSF->m_color.a = v.alpha;
    } else if (o.m_pMSF != nullptr) {
      if (o.m_bEnableRotate) o.m_pMSF->SetRotZ(o.m_nMSFIndex, v.rotZ);
      if (o.m_bEnableTrans) o.m_pMSF->SetPosition(o.m_nMSFIndex, &v.pos);
      if (o.m_bEnableScale) {
        // The multi-sprite frame takes a two-component scale, so the decoded z is dropped here.
        POINT2D s(v.scale.x, v.scale.y);
        o.m_pMSF->SetScale(o.m_nMSFIndex, &s);
      }
      if (o.m_bEnableAlpha) o.m_pMSF->SetAlpha(o.m_nMSFIndex, v.alpha);
    }
  }
  return true;
}
