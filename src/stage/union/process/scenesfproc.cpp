/*
 * Plays key-framed 2D scenes on sprites: the scene2d functions validate tables and decode one key,
 * SceneTimeline moves a fractional frame position, and the players write the decoded key to their
 * target. A player's Create checks the tracks first, since later reads have no bounds test beyond
 * CurrentKey's clamp. Each walk goes OnIdle, Entry, then PlaySceneSF and the virtual UpdateSceneSF
 * in an order set by the step. The tables are borrowed, not copied, and must outlive the player.
 */
#include "stage/union/process/scenesfproc.h"

#include <cmath>
#include <numbers>

#include "system/graphsetting.h"
#include "system/multisurfaceframe.h"
#include "system/surfaceframe.h"

namespace scene2d {

namespace {
template <typename Scene>
bool CheckTracks(const Scene& scene, int nTracks) {
  if (scene.nMaxFrame < 1 || nTracks < 0 || nTracks > scene.nTrackNum) return false;
  // Asking for no tracks passes with a null table, as nothing would be read from it; the pool
  // likewise may be null only when its size is 0.
  if (nTracks > 0 && scene.ppIndex == nullptr) return false;
  if (scene.nDataNum < 0 || (scene.nDataNum > 0 && scene.pData == nullptr)) return false;
  return true;
}

// The index widens to int before the compare, so an empty pool refuses every index, 0 included.
bool InPool(uint16_t idx, int nDataNum) { return idx < nDataNum; }
}  // namespace

bool CheckScene(const SceneS2& scene, int nTracks) {
  if (!CheckTracks(scene, nTracks)) return false;
  for (int t = 0; t < nTracks; ++t) {
    const I_RTS* track = scene.ppIndex[t];
    if (track == nullptr) return false;
    for (int f = 0; f < scene.nMaxFrame; ++f) {
      const I_RTS& k = track[f];
      if (!InPool(k.idx_rot, scene.nDataNum) || !InPool(k.idx_tra, scene.nDataNum) ||
          !InPool(k.idx_scl, scene.nDataNum)) {
        return false;
      }
    }
  }
  return true;
}

bool CheckScene(const SceneF3& scene, int nTracks) {
  if (!CheckTracks(scene, nTracks)) return false;
  for (int t = 0; t < nTracks; ++t) {
    const I_RTSM* track = scene.ppIndex[t];
    if (track == nullptr) return false;
    for (int f = 0; f < scene.nMaxFrame; ++f) {
      const I_RTSM& k = track[f];
      // The float form has a fourth index for the material, which Decode reads on every key, so it
      // needs the same test.
      if (!InPool(k.idx_rot, scene.nDataNum) || !InPool(k.idx_tra, scene.nDataNum) ||
          !InPool(k.idx_scl, scene.nDataNum) || !InPool(k.idx_mat, scene.nDataNum)) {
        return false;
      }
    }
  }
  return true;
}

SceneKeyValue Decode(const I_RTS& key, const SHORT2* pool, float k, float offX, float offY) {
  SceneKeyValue v;
  const SHORT2& rot = pool[key.idx_rot];
  const SHORT2& tra = pool[key.idx_tra];
  const SHORT2& scl = pool[key.idx_scl];
  // An x of 5760 is 5760 / 64 = 90 degrees and gives -pi/2; the sign flips along with the y axis
  // below.
  v.rotZ = -(static_cast<float>(rot.x) / 64.0f) * std::numbers::pi_v<float> / 180.0f;
  // Only the low byte counts: a y of -1 is 0xFFFF and gives 255.
  v.alpha = static_cast<uint8_t>(static_cast<uint16_t>(rot.y) & 0xFF);
  v.alphaWhole = v.alpha;
  v.pos = POINT3D(offX + k * static_cast<float>(tra.x), offY - static_cast<float>(tra.y), 0.0f,
                  1.0f);
  // 256 stands for a scale of 1, so x = 256 gives 1.25 in 512 mode and y = 256 stays 1; k widens x
  // only.
  v.scale = POINT3D(k * static_cast<float>(scl.x) / 256.0f, static_cast<float>(scl.y) / 256.0f,
                    0.0f, 1.0f);
  return v;
}

uint32_t MaterialAlpha(float x) {
  const float a = 128.0f * x;
  // Written as a negated compare so that NaN, which fails every ordered compare, also ends here.
  if (!(a >= 0.0f)) return 0;
  // The constant rounds to 2^32 as a float. Values from there on must be caught before the cast,
  // which is undefined for numbers out of range.
  if (a >= 4294967295.0f) return 0xFFFFFFFFu;
  return static_cast<uint32_t>(a);
}

SceneKeyValue Decode(const I_RTSM& key, const FLOAT3* pool, float k, float offX, float offY) {
  SceneKeyValue v;
  const FLOAT3& rot = pool[key.idx_rot];
  const FLOAT3& tra = pool[key.idx_tra];
  const FLOAT3& scl = pool[key.idx_scl];
  const FLOAT3& mat = pool[key.idx_mat];
  v.rotZ = -(rot.z * std::numbers::pi_v<float> / 180.0f);
  v.pos = POINT3D(offX + k * tra.x, offY - tra.y, tra.z, 1.0f);
  v.scale = POINT3D(k * scl.x, scl.y, scl.z, 1.0f);
  v.alphaWhole = MaterialAlpha(mat.x);
  // The sprite gets the low byte while alphaWhole keeps the full number: x = 0.5 gives 64 in both,
  // x = 2 gives 256 whole and 0 here.
  v.alpha = static_cast<uint8_t>(v.alphaWhole & 0xFF);
  return v;
}

}  // namespace scene2d

// ---- SceneTimeline ----

SceneTimeline::SceneTimeline(int nMaxFrame)
    : m_nMaxFrame(nMaxFrame), m_pSysLocale(SysLocale::Instance()) {
  // Read once, at construction; a later change of screen width needs an Enable512Mode call.
  if (systemMetrics.m_nMetrics[0] == 512) Enable512Mode(true);
}

bool SceneTimeline::OnCreate() {
  // The flag keeps the factor from being applied again when SetSceneRate ran before this.
  if (m_pSysLocale->GetLocaleType() == LCT_EUR && m_bLocaleRate == 0) {
    m_fFrameRate *= 1.2f;
    m_bLocaleRate = 1;
  }
  return true;
}

void SceneTimeline::SetSceneRate(float fRate) {
  // The rate is replaced, not scaled, so the factor can go in on every call without piling up: a
  // rate of 2 becomes 2.4 each time.
  m_fFrameRate = fRate;
  if (m_pSysLocale->GetLocaleType() == LCT_EUR) {
    m_fFrameRate *= 1.2f;
    m_bLocaleRate = 1;
  }
}

bool SceneTimeline::OnIdle() {
  // Entry returns true on every path, so a scene that has ended keeps its process.
  if (!Entry()) DestroyProcess();
  return true;
}

bool SceneTimeline::Entry() {
  switch (m_nStep) {
    case SCNSF_BGNPLAY:
      // The first step draws before it moves, so the position set before play started is the one
      // shown.
      UpdateSceneSF();
      PlaySceneSF();
      // A play that reached the end of a non-looping scene stays ended.
      if (m_nStep == SCNSF_BGNPLAY) m_nStep = SCNSF_PLAY;
      break;
    case SCNSF_PLAY:
      // Moves first, so the end position is still drawn in the step that sets SCNSF_END; later
      // steps write nothing.
      PlaySceneSF();
      UpdateSceneSF();
      break;
    case SCNSF_IDLE:
    case SCNSF_END:
      break;
  }
  return true;
}

void SceneTimeline::PlaySceneSF() {
  m_fCurrFrame = m_bReverse ? m_fCurrFrame - m_fFrameRate : m_fCurrFrame + m_fFrameRate;
  const float last = static_cast<float>(m_nMaxFrame) - 1.0f;
  // A scene of one frame (or a position that is no number) has nowhere to
  // go but frame 0.
  if (!(last > 0.0f) || !std::isfinite(m_fCurrFrame)) {
    m_fCurrFrame = 0.0f;
    if (!m_bLoop) m_nStep = SCNSF_END;
    return;
  }
  if (!(m_fCurrFrame < last)) {
    if (m_bLoop) {
      // With 60 frames last is 59, so 58.5 plus a rate of 1 gives 59.5 and wraps to 0.5; landing
      // exactly on 59 gives 0.
      m_fCurrFrame = std::fmod(m_fCurrFrame, last);
    } else {
      m_fCurrFrame = last;
      m_nStep = SCNSF_END;
    }
  }
  if (m_fCurrFrame < 0.0f) {
    if (m_bLoop) {
      // fmod keeps the sign, hence the added lap: with last 59, -60.5 becomes -1.5 and then 57.5.
      m_fCurrFrame = std::fmod(m_fCurrFrame, last);
      if (m_fCurrFrame < 0.0f) m_fCurrFrame += last;
    } else {
      m_fCurrFrame = 0.0f;
      m_nStep = SCNSF_END;
    }
  }
}

int SceneTimeline::CurrentKey() const {
  // SetSceneFrame stores any value, so negatives and NaN are turned into key 0 here.
  if (!(m_fCurrFrame >= 0.0f)) return 0;
  const float last = static_cast<float>(m_nMaxFrame - 1);
  // Tested before the cast, so a huge position cannot overflow the int; below it the fraction is
  // cut, and 12.9 reads key 12.
  if (m_fCurrFrame >= last) return m_nMaxFrame - 1;
  return static_cast<int>(m_fCurrFrame);
}

// ---- SceneSpritePlayer ----

void SceneSpritePlayer::Enable(bool bEnable) {
  if (m_pSF != nullptr) m_pSF->Enable(bEnable);
}

void SceneSpritePlayer::Apply(SurfaceFrame* pSF, const SceneKeyValue& v) {
  if (m_bEnableRotate) pSF->r.z = v.rotZ;
  if (m_bEnableAlpha) pSF->m_color.a = v.alpha;
  if (m_bEnableTrans) pSF->t = v.pos;
  if (m_bEnableScale) pSF->s = v.scale;
}

void SceneSpritePlayer::Apply(MultiSurfaceFrame* pMSF, int i, const SceneKeyValue& v) {
  if (m_bEnableRotate) pMSF->SetRotZ(i, v.rotZ);
  if (m_bEnableAlpha) pMSF->SetAlpha(i, v.alpha);
  if (m_bEnableTrans) pMSF->SetPosition(i, &v.pos);
  if (m_bEnableScale) {
    POINT2D s(v.scale.x, v.scale.y);
    pMSF->SetScale(i, &s);
  }
}

// ---- float form ----

SceneSFProc::SceneSFProc(SurfaceFrame* pSF, const SceneF3& scene, const I_RTSM* pTrack)
    : SceneSpritePlayer(pSF, scene.nMaxFrame), m_pSceneDat(scene.pData), m_pSceneIdx(pTrack) {
  SetProcessName("SceneSFProc");
}

SceneSFProc* SceneSFProc::Create(Process* pParent, SurfaceFrame* pSF, const SceneF3& scene,
                                 int nTrack) {
  // Checks tracks 0 to nTrack, so a bad track before the wanted one also refuses the player.
  if (pSF == nullptr || nTrack < 0 || !scene2d::CheckScene(scene, nTrack + 1)) return nullptr;
  auto* p = new SceneSFProc(pSF, scene, scene.ppIndex[nTrack]);
  p->Process::Create(pParent, PRI_NORMAL, PP_TAIL);
  Process::SendMessage(p);
  return p;
}

bool SceneSFProc::UpdateSceneSF() {
  const SceneKeyValue v = scene2d::Decode(m_pSceneIdx[CurrentKey()], m_pSceneDat, m_f512Scale,
                                          m_offset.x, m_offset.y);
  Apply(m_pSF, v);
  return true;
}

// Decoded from the frame position rather than read from the sprite, so it ignores EnableAlpha and
// follows SetSceneFrame at once. The zero offsets do not touch alpha.
uint32_t SceneSFProc::GetCurrAlpha() const {
  return scene2d::Decode(m_pSceneIdx[CurrentKey()], m_pSceneDat, m_f512Scale, 0.0f, 0.0f)
      .alphaWhole;
}

SceneMSFProc::SceneMSFProc(MultiSurfaceFrame* pMSF, unsigned int nObj, const SceneF3& scene)
    : SceneSFProc(pMSF, scene, scene.ppIndex[0]),
      m_nMSFObjectNum(nObj),
      m_pMSF(pMSF),
      m_ppSceneIdx(scene.ppIndex) {
  SetProcessName("SceneMSFProc");
}

SceneMSFProc* SceneMSFProc::Create(Process* pParent, MultiSurfaceFrame* pMSF, unsigned int nObj,
                                   const SceneF3& scene) {
  // A negative track count turns huge in the unsigned compare and is then refused by CheckScene.
  if (pMSF == nullptr || nObj == 0 || nObj > pMSF->GetNumObject() ||
      nObj > static_cast<unsigned int>(scene.nTrackNum) ||
      !scene2d::CheckScene(scene, static_cast<int>(nObj))) {
    return nullptr;
  }
  auto* p = new SceneMSFProc(pMSF, nObj, scene);
  p->Process::Create(pParent, PRI_NORMAL, PP_TAIL);
  return p;
}

bool SceneMSFProc::UpdateSceneSF() {
  // One key index serves all objects, which keeps them on the same frame.
  const int f = CurrentKey();
  for (unsigned int i = 0; i < m_nMSFObjectNum; ++i) {
    Apply(m_pMSF, static_cast<int>(i),
          scene2d::Decode(m_ppSceneIdx[i][f], m_pSceneDat, m_f512Scale, m_offset.x, m_offset.y));
  }
  return true;
}

// ---- compact form ----

SceneSFS2Proc::SceneSFS2Proc(SurfaceFrame* pSF, const SceneS2& scene, const I_RTS* pTrack)
    : SceneSpritePlayer(pSF, scene.nMaxFrame), m_pSceneDat(scene.pData), m_pSceneIdx(pTrack) {
  SetProcessName("SceneSFS2Proc");
}

SceneSFS2Proc* SceneSFS2Proc::Create(Process* pParent, SurfaceFrame* pSF, const SceneS2& scene,
                                     int nTrack) {
  if (pSF == nullptr || nTrack < 0 || !scene2d::CheckScene(scene, nTrack + 1)) return nullptr;
  auto* p = new SceneSFS2Proc(pSF, scene, scene.ppIndex[nTrack]);
  p->Process::Create(pParent, PRI_NORMAL, PP_TAIL);
  Process::SendMessage(p);
  return p;
}

bool SceneSFS2Proc::UpdateSceneSF() {
  const SceneKeyValue v = scene2d::Decode(m_pSceneIdx[CurrentKey()], m_pSceneDat, m_f512Scale,
                                          m_offset.x, m_offset.y);
  Apply(m_pSF, v);
  return true;
}

uint32_t SceneSFS2Proc::GetCurrAlpha() const {
  return scene2d::Decode(m_pSceneIdx[CurrentKey()], m_pSceneDat, m_f512Scale, 0.0f, 0.0f)
      .alphaWhole;
}

SceneMSFS2Proc::SceneMSFS2Proc(MultiSurfaceFrame* pMSF, unsigned int nObj, const SceneS2& scene)
    : SceneSFS2Proc(pMSF, scene, scene.ppIndex[0]),
      m_nMSFObjectNum(nObj),
      m_pMSF(pMSF),
      m_ppSceneIdx(scene.ppIndex) {
  SetProcessName("SceneMSFS2Proc");
}

SceneMSFS2Proc* SceneMSFS2Proc::Create(Process* pParent, MultiSurfaceFrame* pMSF,
                                       unsigned int nObj, const SceneS2& scene) {
  if (pMSF == nullptr || nObj == 0 || nObj > pMSF->GetNumObject() ||
      nObj > static_cast<unsigned int>(scene.nTrackNum) ||
      !scene2d::CheckScene(scene, static_cast<int>(nObj))) {
    return nullptr;
  }
  auto* p = new SceneMSFS2Proc(pMSF, nObj, scene);
  p->Process::Create(pParent, PRI_NORMAL, PP_TAIL);
  return p;
}

bool SceneMSFS2Proc::UpdateSceneSF() {
  const int f = CurrentKey();
  for (unsigned int i = 0; i < m_nMSFObjectNum; ++i) {
    Apply(m_pMSF, static_cast<int>(i),
          scene2d::Decode(m_ppSceneIdx[i][f], m_pSceneDat, m_f512Scale, m_offset.x, m_offset.y));
  }
  return true;
}

// Hides the base version without an argument. The negative test must precede the unsigned cast.
uint32_t SceneMSFS2Proc::GetCurrAlpha(int i) const {
  if (i < 0 || static_cast<unsigned int>(i) >= m_nMSFObjectNum) return 0;
  return scene2d::Decode(m_ppSceneIdx[i][CurrentKey()], m_pSceneDat, m_f512Scale, 0.0f, 0.0f)
      .alphaWhole;
}
