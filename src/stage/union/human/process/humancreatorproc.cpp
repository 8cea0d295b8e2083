/*
 * Builds an angler over many frames, one step of Entry at a time, so that no frame waits for a
 * file. Chunks are requested in one step and polled in the next, through a loader shared with the
 * rod's creator. When a rod is wanted, OnCreate starts a child creator that loads its textures
 * first and then halts until the angler's body frame exists. Entry then releases it, waits for the
 * finished rod, ties it to the angler and publishes the result. CreateRod and the public start
 * values must be set before the steps that read them.
 */
#include "stage/union/human/process/humancreatorproc.h"

#include <cstdio>

#include "stage/union/human/humanchunkloader.h"
#include "stage/union/human/humanproc.h"
#include "stage/union/human/process/rodreelcreatorproc.h"
#include "stage/union/human/process/rodreelproc.h"
#include "system/meshframe.h"

namespace {
// By character: the model kind and its default parts.
constexpr unsigned int kModelOfCharactor[6] = {0, 4, 1, 2, 5, 3};
// Used when the caller passes kDefaultParts: character 2 gets 1, the others 3.
constexpr unsigned int kDefaultPartsOf[6] = {3, 3, 1, 3, 3, 3};

// A nonzero counter means that some process still uses a row of the shared loader; RodReelProc,
// for one, counts its texture rows here.
bool AnyChunkInUse() {
  for (unsigned char c : HumanChunkLoader::s_ucHumanCounter) {
    if (c != 0) return true;
  }
  return false;
}
}  // namespace

HumanCreatorProc* HumanCreatorProc::Create(Process* parent, unsigned int kind, unsigned int parts, Camera* player,
                                           Camera* hair, Camera* effect, MeshFrame* parentMF) {
  // This check guards both table lookups below, which have six entries each.
  if (kind >= 6) {
    std::fprintf(stderr, "angler creator: character %u refused (characters are 0 to 5)\n", kind);
    return nullptr;
  }
  // The character is turned into a model kind here, and IsWoman tests the model kind, not the
  // character. Characters 1 and 4 map to models 4 and 5 and so count as women; character 5 maps to
  // model 3 and does not.
  const unsigned int wParts = parts == kDefaultParts ? kDefaultPartsOf[kind] : parts;
  HumanCreatorProc* p = new HumanCreatorProc(kModelOfCharactor[kind], kind, wParts, player, hair, effect, parentMF);
  p->Process::Create(parent, PRI_NORMAL, PP_TAIL);
  return p;
}

// The flags are static and shared by all creators, and bits add up: 2 followed by 4 leaves 6,
// which loads both the select and the ranking motions. Entry reads them afresh each frame, so set
// them before step 2, or a step could poll a row that was never requested.
void HumanCreatorProc::LoadMotion(unsigned char bits) { HumanChunkLoader::s_ucSubMotionFlg |= bits; }

HumanCreatorProc::HumanCreatorProc(unsigned int wKind, unsigned int charactor, unsigned int wParts, Camera* player,
                                   Camera* hair, Camera* effect, MeshFrame* parentMF)
    : m_pPlayerCamera(player),
      m_pHairCamera(hair),
      m_pEffectCamera(effect),
      m_wKind(wKind),
      m_wParts(wParts),
      m_pParentMeshFrame(parentMF),
      m_CharactorKind(charactor) {
  SetProcessName("HumanCreatorProc");
}

HumanCreatorProc::~HumanCreatorProc() {
  // The loader is shared, so it goes only when no row has a user left.
  if (!AnyChunkInUse()) HumanChunkLoader::Destroy();
}

// The reel comes first here, while RodReelCreatorProc::Create takes the rod first. A rod of -1
// means that no rod is made, whatever the reel.
void HumanCreatorProc::CreateRod(int reel, int rod) {
  m_nReel = reel;
  m_nRod = rod;
}

bool HumanCreatorProc::OnCreate() {
  if (m_nRod != -1) {
    m_pRodReelCreator = RodReelCreatorProc::Create(this, m_nRod, m_nReel, m_pPlayerCamera, nullptr);
    // The stop flag holds the child at its step 4, after its textures are in but before it makes
    // the rod, because the body frame it must hang on does not exist yet. Small textures have to
    // be chosen now, since the child's step 0 sizes its buffers by that flag.
    m_pRodReelCreator->m_bCreateStopFlg = true;
    m_pRodReelCreator->m_pParentMeshFrame = nullptr;
    m_pRodReelCreator->m_bMinTex = true;
  }
  return true;
}

bool HumanCreatorProc::OnIdle() {
  if (!Entry()) DestroyProcess();
  return true;
}

// The body row depends on the model; the other rows come in pairs, the woman's one above the
// man's, such as joints 12 and 13 or shadow 67 and 68.
HumanCreatorProc::Rows HumanCreatorProc::ChooseRows() const {
  Rows r{HumanProc::ChooseHumanChunkKind(m_wKind), 12, 6, 8, 10, 67};
  if (IsWoman()) r = Rows{r.body, 13, 7, 9, 11, 68};
  return r;
}

bool HumanCreatorProc::Entry() {
  const Rows rows = ChooseRows();
  if (IsWoman()) m_wMotKind = 7;
  const unsigned char sub = HumanChunkLoader::s_ucSubMotionFlg;
  HumanChunkLoader* l = m_pHumanChunkLoader;
  // The loader goes with the heap between scenes: a stale one is none.
  if (l != nullptr && l != GetHumanChunkLoader()) l = m_pHumanChunkLoader = nullptr;
  // Steps 1 to 8 wait while there is no loader, as most of them call it through l. Step 0 may run
  // without one because it creates it, and from step 9 on everything is loaded.
  if (m_nStep > 0 && m_nStep < 9 && l == nullptr) return true;
  switch (m_nStep) {
    case 0:
      // The rod's files go first: nothing of the angler is requested until the child reports its
      // textures loaded.
      if (m_pRodReelCreator != nullptr && !m_pRodReelCreator->m_bLoadEnd) break;
      HumanChunkLoader::Create();
      m_pHumanChunkLoader = GetHumanChunkLoader();
      if (m_pHumanChunkLoader == nullptr) break;
      m_pHumanChunkLoader->LoadChunkData(rows.body);
      m_nStep = 1;
      break;
    case 1:
      if (!l->CheckLoadChunkData(rows.body)) break;
      l->LoadChunkData(rows.joint);
      m_nStep = 2;
      break;
    case 2:
      if (!l->CheckLoadChunkData(rows.joint)) break;
      // A skipped load must be skipped in the poll of step 3 as well, so both test the same bit.
      // The select, ranking and shadow steps are paired in the same way.
      if (!(sub & kSkipMainMotion)) l->LoadChunkData(static_cast<int>(m_wMotKind));
      m_nStep = 3;
      break;
    case 3:
      if (!(sub & kSkipMainMotion) && !l->CheckLoadChunkData(static_cast<int>(m_wMotKind))) break;
      if (sub & kSelectMotion) l->LoadChunkData(rows.select);
      m_nStep = 4;
      break;
    case 4:
      if ((sub & kSelectMotion) && !l->CheckLoadChunkData(rows.select)) break;
      if (sub & kRankMotion) l->LoadChunkData(rows.rank);
      m_nStep = 5;
      break;
    case 5:
      if ((sub & kRankMotion) && !l->CheckLoadChunkData(rows.rank)) break;
      if (m_bShadow) l->LoadChunkData(rows.shadow);
      m_nStep = 6;
      break;
    case 6:
      if (m_bShadow && !l->CheckLoadChunkData(rows.shadow)) break;
      m_nStep = 7;
      break;
    case 7: {
      m_pTmpHumanProc = HumanProc::Create(this, m_wKind, m_wParts, m_pPlayerCamera, m_pHairCamera, m_pEffectCamera,
                                          m_pParentMeshFrame, m_bShadow);
      HumanProc* h = m_pTmpHumanProc;
      if (h == nullptr) break;  // the model was refused (a message said so); nothing to publish
      h->SetPos(m_InitPos);
      // Position goes through the angler, but the start rotation is written straight into its body
      // frame, part 0.
      if (MeshFrame* body = h->GetHumanPartsMeshFrame(0)) body->r = m_InitRot;
      h->Enable(m_bInitEnable);
      if (m_pRodReelCreator != nullptr) m_pRodReelCreator->m_bInitEnable = m_bInitEnable;
      if (m_bCharaSel) h->SetCharaSelScale();
      h->ChangePriority(static_cast<PRIORITY>(PRI_NORMAL + 1), PP_HEAD);
      if (m_pRodReelCreator != nullptr) {
        // The parent frame must be set before the stop flag is cleared, because the child passes
        // it to RodReelProc::Create in the step that this flag releases.
        m_pRodReelCreator->m_pParentMeshFrame = h->GetHumanPartsMeshFrame(0);
        m_pRodReelCreator->m_bCreateStopFlg = false;
      }
      m_nStep = 8;
      break;
    }
    case 8:
      if (m_pRodReelCreator != nullptr) {
        RodReelProc* rod = m_pRodReelCreator->GetRodReelProcPtr();
        // The child makes the rod in a later step of its own, so this stays null for a while and
        // the step repeats.
        if (rod == nullptr) break;
        m_pTmpHumanProc->SetRod(rod);
        // The rod needs these two for landings: m_bWoman picks the motion and the frames at which
        // the catch changes hands, and the hand frame gives the point used in between.
        rod->m_bWoman = IsWoman();
        rod->m_pHandMF = m_pTmpHumanProc->GetHumanPartsMeshFrame(1);
        // Motion 13 only supplies the rate here. SetMotion plays label 43 for this step, not the 8
        // that the motion table holds for 13.
        rod->SetRodMotion(HUMAN_STANDINIT, 13);
      }
      m_nStep = 9;
      break;
    case 9:
      // Until now GetHumanProcPtr has returned null; this is the only place where Entry publishes
      // the angler.
      m_pHumanProc = m_pTmpHumanProc;
      m_nStep = 10;
      break;
    default:
      break;
  }
  return true;
}
