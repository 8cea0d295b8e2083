/*
 * Keeps a fixed pool of instances of one effect kind and replays them on request. OnCreate builds
 * the whole pool hidden; each instance is a scene controller with its own mesh frames, made from
 * the model list that the kind's table row names. PlayEffect then looks for a controller that is
 * hidden and at rest, places it and starts it from the beginning, or gives up if there is none.
 * The manager's three frame lists own the frames and meshes while the controllers merely point to
 * them, which is why OnDestroy empties the controllers first.
 */
#include "stage/union/process/effect/effectmanagerproc.h"

#include <cstdio>

#include "stage/union/classes/unionchunkload.h"
#include "stage/union/process/effect/effectmanagerscenes.h"
#include "system/afterimagemeshframe.h"
#include "system/material.h"
#include "system/mesh.h"
#include "system/meshframe.h"
#include "system/meshframescenescontrollerproc.h"
#include "system/multimeshframe.h"
#include "system/orientationmeshframe.h"
#include "system/simplemodelbuilder.h"

namespace {

using EM = EffectManagerProc;
// The first three are tested as bits when a model is built; E is compared whole and ends a list.
constexpr uint32_t P = EM::kModelPlain, B = EM::kModelBillboard, T = EM::kModelTrail, E = EM::kModelEnd;

// Reached through a row's untyped pTmp, which CreateEffectObj casts back to AfterImageData for
// trail rows. The two sets differ only in their second value.
const EM::AfterImageData kTrail2{3, 2, 128, 128, 128, 128, 128, 128, 128, 0};
const EM::AfterImageData kTrail4{3, 4, 128, 128, 128, 128, 128, 128, 128, 0};

// The numbers in a row are shared common chunk entries for a model's image, palette and mesh. No
// list carries a count, so each must close with an E row or the walk in CreateEffectObj runs past
// its end.
const EM::EffectModel kSmall[] = {{P, 5, 6, 4, nullptr}, {E, 0, 0, 0, nullptr}};
const EM::EffectModel kLarge[] = {{P, 9, 10, 7, nullptr}, {E, 0, 0, 0, nullptr}};
const EM::EffectModel kLargeDouble[] = {{P, 9, 10, 7, nullptr}, {P, 9, 10, 8, nullptr}, {E, 0, 0, 0, nullptr}};
const EM::EffectModel kLure1[] = {{P, 12, 13, 11, nullptr}, {E, 0, 0, 0, nullptr}};
const EM::EffectModel kLure2[] = {{P, 14, 15, 11, nullptr}, {E, 0, 0, 0, nullptr}};
const EM::EffectModel kLure3[] = {{P, 16, 17, 11, nullptr}, {E, 0, 0, 0, nullptr}};
const EM::EffectModel kLure4[] = {{P, 18, 19, 11, nullptr}, {E, 0, 0, 0, nullptr}};
const EM::EffectModel kLine1[] = {{P, 20, 21, 11, nullptr}, {E, 0, 0, 0, nullptr}};
const EM::EffectModel kLine2[] = {{P, 22, 23, 11, nullptr}, {E, 0, 0, 0, nullptr}};
const EM::EffectModel kSplashLure[] = {{T, 27, 28, 24, &kTrail2}, {P, 27, 28, 25, nullptr}, {P, 27, 28, 26, nullptr},
                                       {P, 9, 10, 29, nullptr},   {P, 9, 10, 30, nullptr},   {P, 9, 10, 31, nullptr},
                                       {E, 0, 0, 0, nullptr}};
const EM::EffectModel kSplashFishRise[] = {
    {T, 27, 28, 32, &kTrail4}, {P, 27, 28, 33, nullptr}, {P, 27, 28, 34, nullptr}, {P, 27, 28, 35, nullptr},
    {P, 27, 28, 36, nullptr},  {P, 27, 28, 37, nullptr}, {P, 27, 28, 38, nullptr}, {P, 9, 10, 39, nullptr},
    {P, 9, 10, 40, nullptr},   {P, 9, 10, 41, nullptr},  {E, 0, 0, 0, nullptr}};
const EM::EffectModel kSplashFish[] = {{P, 27, 28, 42, nullptr}, {P, 27, 28, 43, nullptr}, {P, 27, 28, 44, nullptr},
                                       {P, 27, 28, 45, nullptr}, {P, 9, 10, 46, nullptr},   {P, 9, 10, 47, nullptr},
                                       {P, 9, 10, 48, nullptr},  {P, 9, 10, 49, nullptr},   {E, 0, 0, 0, nullptr}};
const EM::EffectModel kSmoke[] = {{B, 51, 53, 50, nullptr}, {B, 52, 53, 50, nullptr}, {E, 0, 0, 0, nullptr}};
// The repeated rows are not redundant: each one builds a separate frame and mesh, so entry 56
// gives six parts that the scene can move on their own.
const EM::EffectModel kPopper[] = {{P, 27, 28, 54, nullptr}, {P, 27, 28, 55, nullptr}, {P, 27, 28, 56, nullptr},
                                   {P, 27, 28, 56, nullptr}, {P, 27, 28, 56, nullptr}, {P, 27, 28, 56, nullptr},
                                   {P, 27, 28, 56, nullptr}, {P, 27, 28, 56, nullptr}, {E, 0, 0, 0, nullptr}};
const EM::EffectModel kSwisher[] = {{P, 27, 28, 57, nullptr}, {P, 27, 28, 58, nullptr}, {P, 27, 28, 56, nullptr},
                                    {P, 27, 28, 56, nullptr}, {P, 27, 28, 56, nullptr}, {P, 27, 28, 56, nullptr},
                                    {P, 27, 28, 56, nullptr}, {P, 27, 28, 56, nullptr}, {E, 0, 0, 0, nullptr}};

struct Row {
  const char* scene;
  const EM::EffectModel* models;
};
// Indexed directly by effect kind, so the order here must follow the EFFECT_KIND values. Kinds may
// share a scene and differ only in their models, as the six "hamon" rows do.
const Row kRows[EM::EF_MAX] = {
    {"small", kSmall},           {"large1", kLarge},     {"large2", kLargeDouble},
    {"hamon", kLure1},           {"hamon", kLure2},      {"hamon", kLure3},
    {"hamon", kLure4},           {"hamon", kLine1},      {"hamon", kLine2},
    {"lure_splash_a", kSplashLure}, {"fish_splash_a", kSplashFishRise}, {"fish_splash_b", kSplashFish},
    {"smoke", kSmoke},           {"popper", kPopper},    {"swisher", kSwisher},
};

// The table, with the scenes' tables filled in on first use.
const EM::EffectData* Table() {
  // The lambda runs once, on the first call, and the rows are static, so pointers handed out by
  // GetEffectData stay good for the rest of the program.
  static const auto table = [] {
    static EM::EffectData rows[EM::EF_MAX];
    for (int k = 0; k < EM::EF_MAX; ++k) {
      const EffectScene* s = FindWaterEffectScene(kRows[k].scene);
      // A scene that is not found leaves null tables and 0 frames instead of being read through.
      // The play rate factor of 1 leaves the callers' rates as they are.
      rows[k] = EM::EffectData{0, 0, 1.0f, kRows[k].models,
                               EM::EffectSceneData{s ? s->index : nullptr, s ? s->pool : nullptr,
                                                   s ? static_cast<int>(s->frames) : 0, 0}};
    }
    return rows;
  }();
  return table;
}

}  // namespace

const EffectManagerProc::EffectData* EffectManagerProc::GetEffectData(EFFECT_KIND kind) {
  return kind < EF_MAX ? &Table()[kind] : nullptr;
}

const EffectManagerProc::EffectModel* EffectManagerProc::GetEffectModelp(EFFECT_KIND kind) {
  return kind < EF_MAX ? Table()[kind].apEffectModel : nullptr;
}

// Bad arguments are refused before anything is allocated, so the caller must expect null. A count
// of 0 is accepted and gives a manager whose PlayEffect always returns -1, unless instances are
// added through CreateEffectObj.
EffectManagerProc* EffectManagerProc::CreateEffectManagerProc(Process* parent, Camera* camera, EFFECT_KIND kind,
                                                              int count, MeshFrame* parentFrame) {
  if (kind >= EF_MAX || count < 0 || count > kMaxInstances) {
    std::fprintf(stderr, "effect manager: kind %d with %d instances refused\n", static_cast<int>(kind), count);
    return nullptr;
  }
  auto* p = new EffectManagerProc(camera, kind, count, parentFrame);
  p->Create(parent, PRI_NORMAL, PP_TAIL);
  Process::SendMessage(p);
  return p;
}

EffectManagerProc::EffectManagerProc(Camera* camera, EFFECT_KIND kind, int count, MeshFrame* parentFrame)
    : m_pCamera(camera),
      m_pParentMeshFrame(parentFrame),
      m_nEffectKind(kind),
      m_nEffectMax(count),
      m_smpSMB(SimpleModelBuilder::Create()) {
  SetProcessName("EffectManagerProc");
}

// Only empties the lists; the frames and meshes were freed in OnDestroy. The builder goes last, as
// it was made in the constructor and serves every instance.
EffectManagerProc::~EffectManagerProc() {
  m_alpMFSCProc.clear();
  m_alpMF.clear();
  m_alpBBMF.clear();
  m_alpAIMF.clear();
  SimpleModelBuilder::Destroy(m_smpSMB);
}

bool EffectManagerProc::OnCreate() {
  const POINT3D at(0, 0, 0, 1), one(1, 1, 1, 1);
  const FANGLE none(0, 0, 0);
  const COLOR grey(128, 128, 128, 128);
  // Built hidden and with rate 0: PlayEffectSub sets the real rate, place and colour later, so
  // playing an effect builds no models.
  for (int i = 0; i < m_nEffectMax; ++i) CreateEffectObj(false, 0.0f, at, none, one, grey);
  return true;
}

// Makes one controller, builds a frame for each usable row of the model list and hands it over,
// then applies the start settings. Returns the controller's index in m_alpMFSCProc, the number
// GetMFSCP takes; the first instance is 0. A model that cannot be built is left out and the
// instance is still made.
int EffectManagerProc::CreateEffectObj(bool display, float rate, const POINT3D& position, const FANGLE& rotation,
                                       const POINT3D& scale, const COLOR& colour) {
  const EffectData& row = Table()[m_nEffectKind];
  MeshFrameScenesControllerProc* c = MeshFrameScenesControllerProc::CreateMeshFrameScenesControllerProc(
      m_pCamera, this, row.scene.ppIRtsm, row.scene.pFXyz, row.scene.nMaxFarme, row.scene.nUseMeshFrame);
  const UnionChunkLoad* ucl = UnionChunkLoad::Instance();
  // Counts the frames given to the controller, not the rows read. If the first smoke row is left
  // out, the second becomes part 0, which is its place in the controller.
  int part = 0;
  for (const EffectModel* m = row.apEffectModel; m->unModelKind != kModelEnd; ++m) {
    SimpleModelBuilderData data{};
    data.fAlpha = 100.0f;
    data.lpTexTextureImaget = ucl->GetTextureImageHeader(UnionChunkLoad::UCK_COMMON, static_cast<uint32_t>(m->nTexChunk));
    data.lpPalTextureImaget = ucl->GetPaletteImageHeader(UnionChunkLoad::UCK_COMMON, static_cast<uint32_t>(m->nPalChunk));
    data.lpKey = ucl->GetMeshHeader(UnionChunkLoad::UCK_COMMON, static_cast<uint32_t>(m->nModChunk));
    data.eMeshFormat = 6;
    if (data.lpTexTextureImaget == nullptr || data.lpPalTextureImaget == nullptr || data.lpKey == nullptr) {
      // Only the first instance says so; the others miss the same entries.
      if (m_alpMFSCProc.size() == 0) {
        std::fprintf(stderr, "effect %d: shared common entries %d, %d, %d missing: model left out\n",
                     static_cast<int>(m_nEffectKind), m->nTexChunk, m->nPalChunk, m->nModChunk);
      }
      // Counted for every instance, unlike the message: one missing model in a pool of four adds
      // 4.
      ++m_nMissingModels;
      continue;
    }
    MeshFrame* frame = nullptr;
    if (m->unModelKind & kModelPlain) {
      frame = m_smpSMB->Build(&data, m_pCamera, false);
      if (frame != nullptr) {
        // Reset to no offset, no turn and unit scale, so nothing from the build stays in the
        // frame's own transform.
        frame->t = POINT3D(0, 0, 0, 1);
        frame->r = FANGLE(0, 0, 0);
        frame->s = POINT3D(1, 1, 1, 1);
        frame->SetBoundingBox(nullptr);
        m_alpMF.push_back(frame);
      }
    } else {
      // Billboards and trails need their own frame classes, so only the mesh is built here and
      // then attached to the frame made below.
      Mesh* mesh = m_smpSMB->BuildMesh(&data, m_pCamera, false);
      if (mesh == nullptr) continue;
      if (m->unModelKind & kModelBillboard) {
        BillBoardMeshFrame* bb = BillBoardMeshFrame::Create(m_pCamera, nullptr, MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL);
        bb->m_lpMesh = mesh;
        m_alpBBMF.push_back(bb);
        frame = bb;
      } else {
        const auto* ai = static_cast<const AfterImageData*>(m->pTmp);
        AfterImageMeshFrame* trail =
            ai != nullptr ? AfterImageMeshFrame::Create(m_pCamera, ai->usNumAI, ai->usIntervalFrame, nullptr,
                                                        MeshFrame::PRI_NORMAL, MeshFrame::PP_TAIL)
                          : nullptr;
        // Either the row has no trail settings or the frame could not be made. No frame holds the
        // mesh yet, so it has to be freed here or it would be lost.
        if (trail == nullptr) {
          SimpleModelBuilder::CrashMesh(mesh);
          continue;
        }
        trail->SetMaterialColor(ai->StartCol_r, ai->StartCol_g, ai->StartCol_b, ai->StartCol_a, ai->EndCol_r,
                                ai->EndCol_g, ai->EndCol_b, ai->EndCol_a);
        trail->m_lpMesh = mesh;
        m_alpAIMF.push_back(trail);
        frame = trail;
      }
    }
    if (frame == nullptr) continue;
    frame->m_bWorldCull = 0;
    if (Material* mat = frame->m_lpMesh != nullptr ? frame->m_lpMesh->GetMaterial() : nullptr) {
      // Adds the depth test and source alpha bits and takes out mipmapping and bilinear filtering;
      // all other status bits keep their values. The cast is needed because the arithmetic widens
      // the 16-bit field.
      mat->m_nStatus = static_cast<uint16_t>((mat->m_nStatus | Material::kStatusZTest | Material::kStatusSourceAlpha) &
                                             ~(Material::kStatusMipMap | Material::kStatusBilinear));
      mat->m_nZMode = ZMODE_KEEP;
      mat->m_bModifiedDL = 1;
    }
    // Given a parent frame, the model is detached and hung under it before the controller receives
    // it, with false instead of true as the second argument. Either way the frame stays in the
    // manager's own list, which frees it.
    if (m_pParentMeshFrame == nullptr) {
      c->PushBackMeshFrame(frame, true, MeshFrame::PP_TAIL);
    } else {
      frame->Dangle();
      m_pParentMeshFrame->SetPriorityChild(frame, MeshFrame::PP_TAIL);
      c->PushBackMeshFrame(frame, false, MeshFrame::PP_TAIL);
    }
    // Must come before the increment: part is still the index of the frame just pushed.
    if (m->unModelKind & kModelBillboard) c->SetBillBoardEnable(part, true);
    ++part;
    ++m_nBuiltModels;
  }
  c->SetControllDisable(row.bDataNoUseFlag);
  c->SetLoopEnable(row.bLoopFlag != 0);
  c->SetDispEnable(display, -1);
  // The caller's rate is multiplied by the row's factor, as in PlayEffectSub, so both paths run at
  // the same speed for the same rate.
  c->SetPlayRate(rate * row.fPlayRate);
  c->SetBaseTrans(position.x, position.y, position.z);
  c->SetBaseRotate(rotation.x, rotation.y, rotation.z);
  c->SetBaseScale(scale.x, scale.y, scale.z);
  c->SetMaterialColor(colour.r, colour.g, colour.b);
  m_alpMFSCProc.push_back(c);
  return static_cast<int>(m_alpMFSCProc.size()) - 1;
}

bool EffectManagerProc::OnDestroy() {
  // The controllers are children of this process and are taken down after
  // it: they must not reach the frames freed here.
  for (unsigned int i = 0; i < m_alpMFSCProc.size(); ++i) {
    m_alpMFSCProc[i]->m_pMeshFrameVector.clear();
    m_alpMFSCProc[i]->m_pMeshVector.clear();
  }
  // Detaches the frame before freeing it, so a parent frame supplied by the caller is not left
  // pointing at it. The mesh is freed separately and its pointer cleared before the frame is
  // destroyed, so the frame no longer refers to it.
  auto down = [](MeshFrame* f) {
    f->Dangle();
    SimpleModelBuilder::CrashMesh(f->m_lpMesh);
    f->m_lpMesh = nullptr;
    MeshFrame::Destroy(f);
  };
  for (unsigned int i = 0; i < m_alpMF.size(); ++i) down(m_alpMF[i]);
  for (unsigned int i = 0; i < m_alpBBMF.size(); ++i) down(m_alpBBMF[i]);
  for (unsigned int i = 0; i < m_alpAIMF.size(); ++i) down(m_alpAIMF[i]);
  m_alpMF.clear();
  m_alpBBMF.clear();
  m_alpAIMF.clear();
  return true;
}

// Returns the lowest index that is both hidden and idle or ended, or -1 if there is none. An
// instance that is still shown is passed over even when its animation has ended.
int EffectManagerProc::GetEndAnimeMFSCPID() const {
  for (unsigned int i = 0; i < m_alpMFSCProc.size(); ++i) {
    const MeshFrameScenesControllerProc* c = m_alpMFSCProc[i];
    if (c->m_bDispEnable == 0 &&
        (c->m_nState == MeshFrameScenesControllerProc::STATE_IDLE || c->m_nState == MeshFrameScenesControllerProc::STATE_END)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

int EffectManagerProc::PlayEffect(float rate, const POINT3D& position, const FANGLE& rotation, const POINT3D& scale,
                                  const COLOR& colour) {
  const int i = GetEndAnimeMFSCPID();
  // Counted and recorded before the check, so refused plays show up too. With two instances both
  // busy, a third call raises the count, records index -1 and returns -1; the running effects are
  // not cut short.
  ++m_nPlayCount;
  m_lastPlay = PlayRecord{m_nEffectKind, i, rate, position, rotation, scale, colour};
  if (i < 0) return -1;
  PlayEffectSub(i, rate, position, rotation, scale, colour);
  return i;
}

// The index is not checked here, so it must come from GetEndAnimeMFSCPID or be known to lie inside
// the pool.
void EffectManagerProc::PlayEffectSub(int i, float rate, const POINT3D& position, const FANGLE& rotation,
                                      const POINT3D& scale, const COLOR& colour) {
  MeshFrameScenesControllerProc* c = m_alpMFSCProc[static_cast<unsigned int>(i)];
  c->SetPlayRate(rate * Table()[m_nEffectKind].fPlayRate);
  c->SetBaseTrans(position.x, position.y, position.z);
  c->SetBaseRotate(rotation.x, rotation.y, rotation.z);
  c->SetBaseScale(scale.x, scale.y, scale.z);
  // Rewound before SetPlay, since a reused controller may still hold the counter from its last
  // run.
  c->SetPlayCounter(0.0f);
  c->SetMaterialColor(colour.r, colour.g, colour.b);
  c->SetPlay();
}

// The index is unsigned, so a -1 passed on from PlayEffect turns into a huge value and gives null.
MeshFrameScenesControllerProc* EffectManagerProc::GetMFSCP(unsigned int i) const {
  return i < m_alpMFSCProc.size() ? m_alpMFSCProc[i] : nullptr;
}

// Prefers the controller's plain parent frame and falls back to its multi mesh frame. Callers must
// allow for null, which a bad index gives.
MeshFrame* EffectManagerProc::GetParentMeshFrame(unsigned int i) const {
  const MeshFrameScenesControllerProc* c = GetMFSCP(i);
  if (c == nullptr) return nullptr;
  if (MeshFrame* m = c->GetParentMeshFrame()) return m;
  return c->GetParentMultiMeshFrame();
}
