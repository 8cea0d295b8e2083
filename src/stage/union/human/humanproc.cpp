/*
 * Builds one angler from chunk rows that are already loaded, then advances its body motion, face
 * motion and voice once per Entry. Most actions a caller asks for become commands in a queue;
 * HumanAction takes at most one per call and gives it to SetMotion, which writes motion packets
 * that ExecuteMotion plays. DriveBoat and Reeling call SetMotion directly, because they follow the
 * stick or the wheel and cannot wait in a queue. m_nHumanStep is the state shared by all of this:
 * it selects the case in HumanAction, the voice cue and which requests are ignored. The face has
 * its own queue and packets and runs beside the body. The rod belongs to someone else and is only
 * steered from here.
 */
#include "stage/union/human/humanproc.h"

#include <cmath>
#include <cstdio>

#include "stage/union/classes/chunkload.h"
#include "stage/union/classes/chunkload2.h"
#include "stage/union/human/humanchunkloader.h"
#include "stage/union/human/humantables.h"
#include "stage/union/human/process/rodreelproc.h"
#include "system/calc.h"
#include "system/fogmesh.h"
#include "system/material.h"
#include "system/mathlib.h"
#include "system/mesh.h"
#include "system/meshframe.h"
#include "system/motionex.h"
#include "system/random.h"
#include "system/sound.h"
#include "system/stencilshadowmeshframe.h"
#include "system/textureimage.h"
#include "system_davi/gamework.h"

namespace {

constexpr float kDeg = 3.14159265358979f / 180.0f;
// Step code for each of the eight stick sectors. Reeling indexes it with the result of
// CalcBlendZone, so sector 3 gives 29.
const unsigned char s_HumanBlendBlk[8] = {26, 27, 28, 29, 30, 31, 32, 33};

// Steps that mix two poses by stick position. For these SetMotion executes the channels at once
// and does not call RodController.
bool IsBlendStep(int s) { return s == HUMAN_BLENDSTOP || (s >= HUMAN_BLEND_BLOCK1 && s <= HUMAN_BLEND_BLOCK8); }
template <class T>
T Clamp(T v, T lo, T hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}
// Clamp that also takes a NaN to lo.
float ClampF(float v, float lo, float hi) { return v > lo ? (v < hi ? v : hi) : lo; }

// The packet sequence SetMotion writes for a step: the motion followed by a repeat, stop or play
// code, one of the blend or hook forms, or, for kKeep, nothing new.
enum ScriptKind { kLoop, kHold, kOnce, kLabel, kBlendStop, kBlendBlock, kHook, kKeep };

// A step that is not listed here and is not a blend block plays once, so a new step that must loop
// or hold its last pose needs a case.
ScriptKind KindOf(int s) {
  switch (s) {
    case HUMAN_RESET: case HUMAN_WALK: case HUMAN_RUN: case HUMAN_BACKWALK: case HUMAN_CHARASEL:
    case HUMAN_VERSION1: case HUMAN_VERSION2: case HUMAN_AFTERLANDING1: case HUMAN_AFTERLANDING2:
    case HUMAN_WINLOSEDEMO:
      return kLoop;
    case HUMAN_TURNL: case HUMAN_TURNR: case HUMAN_BOATINIT: case HUMAN_BOA001: case HUMAN_BOA003:
    case HUMAN_BOA004: case HUMAN_STR001: case HUMAN_ROL001: case HUMAN_ELEINIT: case HUMAN_ELE001:
    case HUMAN_ELE002: case HUMAN_ELE003: case HUMAN_ELE004: case HUMAN_BOA001X: case HUMAN_STANDINIT:
      return kHold;
    case HUMAN_LABEL: return kLabel;
    case HUMAN_BLENDSTOP: return kBlendStop;
    case HUMAN_HOOKING: return kHook;
    case HUMAN_CASTING_END: case HUMAN_REEL2HOOK: case HUMAN_ACTION_LOOP: case HUMAN_REELING:
    case HUMAN_FIGHTING: case HUMAN_CROUCHFIGHTING:
      return kKeep;
    default:
      return IsHumanBlendBlock(s) ? kBlendBlock : kOnce;
  }
}

}  // namespace

// ---- the command queue

bool CommandQueue::Push(const CommandBuffer& c) {
  // Repeating the newest pending command counts as accepted, so a caller that sends the same order
  // every frame does not fill the queue. Only the last entry is compared: A, B, A takes three
  // slots.
  if (m_cCnt > 0 && m_buf[m_cCnt - 1] == c) return true;
  if (m_cCnt >= kSlots) {
    std::fprintf(stderr, "angler: command {%d, %d} refused: eight are pending\n", c.m_nMain, c.m_nSub);
    return false;
  }
  m_buf[m_cCnt++] = c;
  return true;
}

// Slot 0 is the oldest command. Vacated slots are refilled with a default CommandBuffer, so
// popping an emptied queue returns one; HumanAction acts only on m_nMain >= 0.
CommandBuffer CommandQueue::Pop() {
  const CommandBuffer first = m_buf[0];
  for (int i = 0; i + 1 < kSlots; ++i) m_buf[i] = m_buf[i + 1];
  m_buf[kSlots - 1] = CommandBuffer{};
  if (m_cCnt > 0) --m_cCnt;
  return first;
}

void CommandQueue::Clear() {
  for (CommandBuffer& b : m_buf) b = CommandBuffer{};
  m_cCnt = 0;
}

// ---- creation

int HumanProc::ChooseHumanChunkKind(unsigned int wKind) {
  // The chunk row for a model's body. Versus uses its own rows, except that model 3 keeps row 3;
  // model 1 switches to row 39 in four months of tournament and free fishing; otherwise the row
  // equals the model number. The constructor stores the result, so a later change of game mode
  // does not alter which row this angler reads or counts.
  const GameWork* gw = GameWork::Instance();
  if (gw->m_nGameMode == VARIETY_MODE && gw->m_nEvent == EVENT_VERIETY_VERSUS) {
    static const int kVersus[kHumanModels] = {40, 41, 42, 3, 43, 44};
    return wKind < kHumanModels ? kVersus[wKind] : 0;
  }
  if (wKind == 1 && (gw->m_nGameMode == TOURNAMENT_MODE || gw->m_nGameMode == FREEFISHING_MODE) &&
      (gw->m_nMonth == MONTH_OCTOBER || gw->m_nMonth == MONTH_NOVEMBER || gw->m_nMonth == MONTH_MARCH ||
       gw->m_nMonth == MONTH_APRIL)) {
    return 39;
  }
  return static_cast<int>(wKind);
}

HumanProc* HumanProc::Create(Process* pParent, unsigned int wKind, unsigned int wParts, Camera* pPlayerCamera,
                             Camera* pHairCamera, Camera* pEffectCamera, MeshFrame* pParentMeshFrame, bool bShadow) {
  // Refused before anything is allocated. The rows this model needs must be loaded before OnCreate
  // runs, since CreateModel takes their loaders straight from GetChunkLoadPtr.
  if (wKind >= kHumanModels) {
    std::fprintf(stderr, "angler: model %u refused (models are 0 to 5)\n", wKind);
    return nullptr;
  }
  HumanProc* p = new HumanProc(wKind, wParts, pPlayerCamera, pHairCamera, pEffectCamera, pParentMeshFrame, bShadow);
  p->Process::Create(pParent, PRI_NORMAL, PP_TAIL);
  Process::SendMessage(p);
  return p;
}

// wParts is a bit set with bit i for accessory i; the mask keeps the five bits CreateModel looks
// at.
HumanProc::HumanProc(unsigned int wKind, unsigned int wParts, Camera* pPlayerCamera, Camera* pHairCamera,
                     Camera* pEffectCamera, MeshFrame* pParentMeshFrame, bool bShadow)
    : m_pPlayerCamera(pPlayerCamera),
      m_pHairCamera(pHairCamera),
      m_pEffectCamera(pEffectCamera),
      m_pParentMeshFrame(pParentMeshFrame),
      m_wKind(wKind < kHumanModels ? wKind : 0),
      m_wParts(wParts & 0x1F) {
  m_bShadow = bShadow ? 1 : 0;
  for (MotionPacket& p : m_Packet) SetMotionPacket(&p, 0, 0.0f, 1.0f, 0.2f);
  SetProcessName("HumanProc");
  m_wMotKind = IsWoman() ? 7 : 6;
  m_nHumanChunkKind = ChooseHumanChunkKind(m_wKind);
  // Counts this angler as a live user of its body row; OnDestroy takes the count back with the
  // same stored row number.
  ++HumanChunkLoader::s_ucHumanCounter[m_nHumanChunkKind];
}

HumanProc::~HumanProc() {
  // Covers an instance deleted while its model still stands. After OnDestroy the flag is already
  // clear and nothing is released twice.
  if (m_bModelBuilt) DestroyModel();
}

bool HumanProc::OnCreate() {
  CreateModel();
  return true;
}

bool HumanProc::OnIdle() {
  if (!Entry()) DestroyProcess();
  return true;
}

bool HumanProc::OnDestroy() {
  DestroyModel();
  // The counters are zeroed whenever a new loader instance is made, so an angler may find 0 here;
  // without the test the unsigned char would wrap to 255.
  if (HumanChunkLoader::s_ucHumanCounter[m_nHumanChunkKind] > 0) --HumanChunkLoader::s_ucHumanCounter[m_nHumanChunkKind];
  return true;
}

bool HumanProc::Entry() {
  // The timer advances even while the angler is disabled or paused; only the motions below stand
  // still.
  ++m_unTimer;
  if (m_nStep == 0 && m_bEnable && !m_bStopMotionFlg) {
    // The body goes first because Voice compares the step and frame that HumanAction has just
    // updated.
    HumanAction();
    HumanFaceAction();
    Voice();
  }
  return true;
}

// ---- the model

void HumanProc::CreateModel() {
  m_pHumanChunkLoader = GetHumanChunkLoader();
  if (m_pHumanChunkLoader == nullptr) {
    std::fprintf(stderr, "angler: no chunk loader: nothing built\n");
    return;
  }
  // Set before the first frame is made, so that DestroyModel also cleans up a model that was only
  // partly built.
  m_bModelBuilt = true;
  m_pBodyCL = m_pHumanChunkLoader->GetChunkLoadPtr(m_nHumanChunkKind);
  m_pMotionCL = m_pHumanChunkLoader->GetChunkLoadPtr(static_cast<int>(m_wMotKind));
  m_pJointCL = m_pHumanChunkLoader->GetChunkLoadPtr(IsWoman() ? 13 : 12);
  const Obj3dData* rows = g_apPlayerDataPtrTbl[m_wKind];
  // The table ends at the row whose alpha is kObj3dEndAlpha. The index i is both the body part and
  // the motion channel, so m_apBodyMEx[i] always belongs to m_apBodyMF[i].
  for (int i = 0; i < kBodyParts && rows[i].m_wAlpha != kObj3dEndAlpha; ++i) {
    if (m_wKind == 1 && i == 3) continue;  // model 1 has no hair
    MeshFrame* parent = i == 0 ? m_pParentMeshFrame : m_apBodyMF[0];
    // Part 0 is the root that the other parts hang from. If it could not be made there is nothing
    // to attach them to, and the loop stops.
    if (i > 0 && parent == nullptr) break;
    // Part 3 is drawn with the hair camera, and so is part 5 on models 0 and 5.
    Camera* cam = (i == 3 || (i == 5 && (m_wKind == 0 || m_wKind == 5))) ? m_pHairCamera : m_pPlayerCamera;
    m_apBodyMF[i] = Obj3d::CreateModel(cam, m_pBodyCL, &rows[i], parent, nullptr, nullptr);
    if (m_apBodyMF[i] != nullptr && (rows[i].m_wAttr & O3D_ATTR_MOTION)) {
      CreateMotion(m_pJointCL, &rows[i], m_apBodyMF[i], m_apBodyMEx[i], m_apBodyBlendMEx[i]);
    }
  }
  if (m_bShadow && m_apBodyMF[0] != nullptr) {
    m_pShadowCL = m_pHumanChunkLoader->GetChunkLoadPtr(IsWoman() ? 68 : 67);
    m_pShadowMF = CreateShadowModel(m_pEffectCamera, m_pShadowCL, 0, m_apBodyMF[0]);
  }
  const Obj3dData* parts = g_apPartsPtrTbl[m_wKind];
  // The accessory tables differ in length between models, so the rows are counted before a bit
  // from wParts is used as an index.
  int partRows = 0;
  while (parts[partRows].m_wAlpha != kObj3dEndAlpha) ++partRows;
  for (int i = 0; i < 5 && m_apBodyMF[0] != nullptr; ++i) {
    if (!(m_wParts & (1u << i)) || m_apPartsMF[i] != nullptr) continue;
    if (i >= partRows) {
      std::fprintf(stderr, "angler: model %u has no accessory %d: left out\n", m_wKind, i);
      continue;
    }
    const bool hair = i < 2 && (m_wKind == 0 || m_wKind == 2 || m_wKind == 4 || m_wKind == 5);
    Camera* cam = hair ? m_pHairCamera : m_pPlayerCamera;
    // Accessory 0, except on model 4, gets two texture stages. Its four images, two stages and
    // cascade material are handed back to this object, which is why DestroyModel releases this
    // frame differently from the others.
    if (i == 0 && m_wKind != 4) {
      m_apPartsMF[i] = CreateEnvModel(cam, m_pBodyCL, &parts[i], &m_pTI, &m_pPI, &m_pEnvTI, &m_pEnvPI,
                                      &m_pMaterialStage, &m_pEnvMaterialStage, &m_pCascadeMaterial, m_apBodyMF[0],
                                      nullptr);
    } else {
      m_apPartsMF[i] = Obj3d::CreateModel(cam, m_pBodyCL, &parts[i], m_apBodyMF[0], nullptr, nullptr);
    }
    if (parts[i].m_wAttr & O3D_ATTR_MOTION) m_pPartsMotionCL = m_pHumanChunkLoader->GetChunkLoadPtr(parts[i].m_nMotChunkNo);
  }
  SetHumanData();
}

// Wires each motion channel to its packets. Body channel i owns four in a row starting at 4 * i,
// so channel 2 uses 8 to 11; the face starts at 16. SetMotion and SetFaceMotion write to these
// same positions.
void HumanProc::SetHumanData() {
  const uint16_t(*tbl)[4] = IsWoman() ? g_aWomanMotionTbl : g_aManMotionTbl;
  for (int i = 0; i < 3; ++i) {
    m_aBodyMotionW[i].m_pMP = &m_Packet[4 * i];
    m_Packet[4 * i].m_wMotionLabel = tbl[0][i];
  }
  m_aBodyMotionW[kFaceChannel].m_pMP = &m_Packet[16];
  m_Packet[16].m_wMotionLabel = 0;
  // The frames are new and have not received the stored fog yet.
  SetFog(m_fog);
  if (m_apBodyMF[4] != nullptr) m_apBodyMF[4]->ChangePriority(MeshFrame::PRI_ABOVENORMAL, MeshFrame::PP_TAIL);
  Face(0);
}

void HumanProc::DestroyModel() {
  // Makes a second call harmless: OnDestroy and the destructor both come through here.
  if (!m_bModelBuilt) return;
  m_bModelBuilt = false;
  // Every frame is dangled before the first one is destroyed. The other parts and the accessories
  // were created under body frame 0, which is the first to go in the loop below, and each of them
  // is destroyed there on its own.
  for (MeshFrame* f : m_apBodyMF) {
    if (f != nullptr) f->Dangle();
  }
  for (MeshFrame* f : m_apPartsMF) {
    if (f != nullptr) f->Dangle();
  }
  // The rod is dangled but not destroyed, because this object does not own it.
  if (m_pRod != nullptr) m_pRod->Dangle();
  // The shadow was made from body frame 0, so it goes while that frame still exists.
  if (m_pShadowMF != nullptr) DestroyShadowMeshFrameAll(m_pShadowMF);
  m_pShadowMF = nullptr;
  for (int i = 0; i < 8; ++i) {
    // The blend partner is deleted here, unlike the main motion, which goes with its frame.
    delete m_apBodyBlendMEx[i];
    m_apBodyBlendMEx[i] = nullptr;
    m_apBodyMEx[i] = nullptr;  // owned by its frame
    DestroyMeshFrameAll(m_apBodyMF[i]);
  }
  for (int i = 0; i < 32; ++i) {
    if (m_apPartsMF[i] == nullptr) continue;
    if (i == 0 && m_wKind != 4) {
      // Its material and images are the seven resources kept below.
      Mesh::Destroy(m_apPartsMF[i]->m_lpMesh);
      m_apPartsMF[i]->m_lpMesh = nullptr;
      MeshFrame::Destroy(m_apPartsMF[i]);
      m_apPartsMF[i] = nullptr;
    } else {
      DestroyMeshFrameAll(m_apPartsMF[i]);
    }
  }
  TextureImage** images[] = {&m_pTI, &m_pPI, &m_pEnvTI, &m_pEnvPI};
  for (TextureImage** ti : images) {
    TextureImage::Destroy(*ti);
    *ti = nullptr;
  }
  MaterialStage::Destroy(m_pMaterialStage);
  MaterialStage::Destroy(m_pEnvMaterialStage);
  CascadeMaterial::Destroy(m_pCascadeMaterial);
  m_pMaterialStage = m_pEnvMaterialStage = nullptr;
  m_pCascadeMaterial = nullptr;
}

POINT3D HumanProc::GetPos() const {
  // Without a body the origin is returned, which a caller cannot tell from a real position there.
  if (m_apBodyMF[0] == nullptr) return POINT3D(0, 0, 0, 1);
  return m_apBodyMF[0]->t;
}

void HumanProc::SetPos(const POINT3D& p) {
  if (m_apBodyMF[0] != nullptr) m_apBodyMF[0]->t = p;
}

POINT3D HumanProc::GetRodPointPos() const {
  return m_pRod != nullptr ? m_pRod->GetRodPointPos() : POINT3D(0, 0, 0, 1);
}

void HumanProc::Enable(bool b) {
  // Besides hiding the frames, this flag stops the motions in Entry and keeps RodController from
  // showing the rod of a hidden angler.
  m_bEnable = b ? 1 : 0;
  for (MeshFrame* f : m_apBodyMF) {
    if (f != nullptr) f->Enable(b);
  }
  for (MeshFrame* f : m_apPartsMF) {
    if (f != nullptr) f->Enable(b);
  }
  if (m_pRod != nullptr) m_pRod->Enable(b);
}

void HumanProc::SetRod(RodReelProc* pRod) {
  m_pRod = pRod;
  // SetFog reaches only the rod attached at that moment, so a rod that arrives later is given the
  // current fog here.
  if (m_pRod != nullptr) m_pRod->SetFog(m_fog);
}

void HumanProc::SetFog(const FogParam& fp) {
  // Kept so that SetHumanData and SetRod can apply it to frames and rods that appear later.
  m_fog = fp;
  auto fog = [&](MeshFrame* f) {
    if (f != nullptr && f->m_lpMesh != nullptr) SetFogValue(f->m_lpMesh->GetFogMesh(), &fp);
  };
  for (MeshFrame* f : m_apBodyMF) fog(f);
  for (MeshFrame* f : m_apPartsMF) fog(f);
  if (m_pRod != nullptr) m_pRod->SetFog(fp);
}

void HumanProc::SetCharaSelScale() {
  MeshFrame* f = m_apBodyMF[0];
  if (f == nullptr) return;
  static const float kY[kHumanModels] = {0.92f, 0.96f, 0.94f, 0.92f, 0.9f, 0.87f};
  f->s.y = kY[m_wKind];
  // Models 4 and 5 shrink evenly on all axes, model 4 to 0.9 for instance; the others change only
  // in height.
  if (m_wKind >= 4) f->s.x = f->s.z = kY[m_wKind];
}

// ---- commands

void HumanProc::Push(int s, int r) {
  // s is the step and r the motion table row; they reach SetMotion as nKind and nMotionNo when
  // HumanAction pops them.
  m_Command = CommandBuffer{s, r};
  m_q.Push(m_Command);
}

void HumanProc::Face(unsigned char n) {
  if (n >= kHumanFaces) {
    std::fprintf(stderr, "angler: face %u refused (faces are 0 to 36)\n", n);
    return;
  }
  // Only queued here. HumanFaceAction starts it once the face channel is no longer blending.
  m_qFace.Push(CommandBuffer{n, 0});
}

void HumanProc::Cast(int n) {
  if (n < 0 || n > 5) {
    std::fprintf(stderr, "angler: cast %d refused\n", n);
    return;
  }
  // Cleared so the caller can wait for it to become 1, which HumanAction does when the cast motion
  // ends. Casts 0 to 5 use rows 19 to 24.
  m_bActionEndFlg = 0;
  Push(HUMAN_CASTING, 19 + n);
}

void HumanProc::Hooking(bool bJudge) {
  // A cast in progress cannot be turned into a hook.
  if (m_nHumanStep == HUMAN_CASTING) return;
  m_bActionEndFlg = 0;
  // Decides the posture after the hook: fighting when set, back to reeling when not.
  m_bHookingFlg = bJudge ? 1 : 0;
  if (m_pRod != nullptr) m_pRod->m_bHookingFlg = m_bHookingFlg;
  // Outside the reeling blend there is no stick pose to undo, so the straight hook on row 31 is
  // queued directly.
  if (!IsHumanBlendBlock(m_nHumanStep)) {
    m_cLCRFlg = 0;
    Push(HUMAN_HOOKING, 31);
    return;
  }
  // The rod swings away from the side the stick was held to; a stick near
  // the centre hooks straight.
  m_cLCRFlg = m_fPrevX > 0.2f ? -1 : (m_fPrevX < -0.2f ? 1 : 0);
  // The step is set without the queue or SetMotion, leaving the current packets in place.
  // HumanAction then brings the pose back to the centre before it starts the hook, so the body
  // does not jump.
  m_nHumanStep = HUMAN_REEL2HOOK;
}

void HumanProc::Crouch(bool b) {
  if (b) {
    // m_nPosture changes only when this motion has ended, in HumanAction.
    Push(HUMAN_CROUCH, 42);
  } else {
    Push(HUMAN_STAND, 43);
  }
}

void HumanProc::MissHook() {
  m_bActionEndFlg = 0;
  // MissFight can start the same motion; this flag lets RodController tell the rod that the hook
  // itself was missed.
  m_bMissHook = 1;
  Push(HUMAN_MISSFIGHT2, 53);
  Face(16);
}

void HumanProc::MissFight() {
  m_bActionEndFlg = 0;
  // m_fWaist is 0 when fully crouched and 1 when standing. The exact comparison works because
  // HumanAction assigns 0.0f when the crouch ends; an angler still on the way up or down takes the
  // standing version.
  if (m_fWaist == 0.0f) {
    Push(HUMAN_MISSFIGHT1, 52);
    Face(15);
  } else {
    Push(HUMAN_MISSFIGHT2, 53);
    Face(16);
  }
}

void HumanProc::PreLanding(int n) {
  if (n < 0 || n > 1) {
    std::fprintf(stderr, "angler: pre-landing %d refused\n", n);
    return;
  }
  const HUMAN_STEP s = n == 0 ? HUMAN_VERSION1 : HUMAN_VERSION2;
  // Places the body and sets m_fLandingCamRot in this call, without waiting for the command to be
  // popped. SetMotion places it again when the step starts.
  SetMotionRotPos(s);
  Push(s, 54 + n);
  Face(static_cast<unsigned char>(17 + n));
}

void HumanProc::Landing(int n) {
  if (n < 0 || n > 6) {
    std::fprintf(stderr, "angler: landing %d refused\n", n);
    return;
  }
  // Numbers 0 to 4 are landings, 5 and 6 misses. Landing(5) gives HUMAN_MISSLANDING1 with row 58
  // and face 24.
  static const HUMAN_STEP kSteps[7] = {HUMAN_LANDING1, HUMAN_LANDING2, HUMAN_LANDING3,    HUMAN_LANDING4,
                                       HUMAN_LANDING5, HUMAN_MISSLANDING1, HUMAN_MISSLANDING2};
  static const int kRows[7] = {60, 61, 62, 63, 64, 58, 59};
  // Arms the voice; Voice plays it once when the body frame passes the step's threshold.
  m_bVoice = 1;
  SetMotionRotPos(kSteps[n]);
  Push(kSteps[n], kRows[n]);
  Face(static_cast<unsigned char>(19 + n));
}

void HumanProc::AfterLanding(int n) {
  if (n < 0 || n > 3) {
    std::fprintf(stderr, "angler: after-landing %d refused\n", n);
    return;
  }
  // Numbers 2 and 3 share the motion of 0 and differ from it only in the face.
  static const HUMAN_STEP kSteps[4] = {HUMAN_AFTERLANDING1, HUMAN_AFTERLANDING2, HUMAN_AFTERLANDING1,
                                       HUMAN_AFTERLANDING1};
  static const int kRows[4] = {56, 57, 56, 56};
  static const unsigned char kFaces[4] = {26, 29, 27, 28};
  SetMotionRotPos(kSteps[n]);
  Push(kSteps[n], kRows[n]);
  Face(kFaces[n]);
}

void HumanProc::Livewell(int n) {
  if (n < 0 || n > 3) {
    std::fprintf(stderr, "angler: live-well %d refused\n", n);
    return;
  }
  SetMotionRotPos(HUMAN_LIVEWELL);
  Push(HUMAN_LIVEWELL, 65 + n);
  Face(static_cast<unsigned char>(30 + n));
}

void HumanProc::BoatInit() {
  m_nCounter = 0;
  // Same pose as StandByBoat, but this step uses blend speed 1.0 in SetMotion instead of the
  // table's.
  Push(HUMAN_BOATINIT, 2);
  Face(0);
}

void HumanProc::StandByBoat() {
  m_nCounter = 0;
  Push(HUMAN_BOA001, 2);
  Face(0);
}

void HumanProc::DriveBoat(float fTurnFrame) {
  // Mirrors the turn around the middle of the motion: 0 gives frame 15.5, 15.5 gives 0 and -15.5
  // gives 31.
  m_fTurnFrame = ClampF(15.5f - fTurnFrame, 0.0f, 31.0f);
  // Takes effect only when the step changes. On later calls SetMotion returns early, and
  // HumanAction moves the running motion to m_fTurnFrame.
  SetMotion(HUMAN_BOA002, 3, 0);
}

void HumanProc::StandReady() {
  if (ProhibitChangeHuman()) return;
  m_nPosture = HUMAN_REELING;
  Push(HUMAN_STR001, 13);
  Face(0);
}

void HumanProc::StandInit() {
  if (ProhibitChangeHuman()) return;
  m_fWaist = 1.0f;
  m_nPosture = HUMAN_REELING;
  Push(HUMAN_STANDINIT, 13);
  Face(0);
}

void HumanProc::ElecInit() {
  if (!ProhibitChangeHuman()) Push(HUMAN_ELEINIT, 9);
}

void HumanProc::StandByElec() {
  if (!ProhibitChangeHuman()) Push(HUMAN_ELE001, 9);
}

void HumanProc::Elec(int n) {
  if (ProhibitChangeHuman()) return;
  // An unknown number falls back to the first motion instead of being refused. The step codes must
  // stay consecutive from HUMAN_ELE001, matching rows 9 to 12.
  if (n < 0 || n > 3) n = 0;
  Push(HUMAN_ELE001 + n, 9 + n);
}

void HumanProc::TournamentStart() {
  m_bActionEndFlg = 0;
  // Picks which of the two motions comes first; HumanAction then queues the other one each time
  // one ends.
  if (MaxRand(2) == 0) {
    Push(HUMAN_TOU001, 48);
    Face(4);
  } else {
    Push(HUMAN_TOU002, 49);
    Face(5);
  }
}

void HumanProc::RankUp(int n) {
  m_bActionEndFlg = 0;
  // Otherwise HumanAction would keep holding the motion at m_fRankFrame.
  m_bRankStopFlg = 0;
  m_bVoice = 1;
  switch (n) {
    case 0: Push(HUMAN_AMA, 82); Face(6); break;
    case 1: Push(HUMAN_SEMI, 83); Face(7); break;
    case 2: Push(HUMAN_RANPRO, 84); Face(8); break;
    default: Push(HUMAN_RANKDOWN, 81); Face(9); break;
  }
}

void HumanProc::Demo(int n) {
  m_bActionEndFlg = 0;
  if (n < 0) {
    std::fprintf(stderr, "angler: demo %d refused\n", n);
    return;
  }
  if (n >= 9) {
    Push(HUMAN_DEMO_A, 85);
    return;
  }
  static const int kRows[9] = {85, 86, 87, 88, 89, 90, 90, 85, 92};
  // The step is computed from n, so the nine codes from HUMAN_DEMO_A must stay consecutive and in
  // the order of kRows.
  Push(HUMAN_DEMO_A + n, kRows[n]);
  if (n == 0) Face(1);
  if (n == 7) Face(0);
}

void HumanProc::CharaSel(unsigned char kind) {
  m_bVoice = 1;
  if (kind == 0) {
    // Each model has a pair of rows, one for waiting and one for confirming: model 3 uses 75 and
    // 76.
    Push(HUMAN_CHARASEL, 69 + 2 * static_cast<int>(m_wKind));
    Face(3);
    return;
  }
  static const unsigned char kFaces[kHumanModels] = {10, 11, 12, 10, 14, 13};
  m_bActionEndFlg = 0;
  Push(HUMAN_CHARASEL_OK, 70 + 2 * static_cast<int>(m_wKind));
  Face(kFaces[m_wKind]);
}

void HumanProc::SetStopMotion(bool b) {
  m_bStopMotionFlg = b ? 1 : 0;
  if (m_pRod != nullptr) m_pRod->m_bStopMotionFlg = m_bStopMotionFlg;
}

void HumanProc::RotY(float a) {
  if (m_apBodyMF[0] == nullptr) return;
  m_apBodyMF[0]->r.y += a;
  RoundAngleElement(&m_apBodyMF[0]->r.y);
}

// ---- steps

bool HumanProc::TwoPlayerVersusOrDemo() const {
  // In these modes HumanAction leaves out the random idle gestures.
  const GameWork* gw = GameWork::Instance();
  return gw->m_nGameMode == OPENINGDEMO_MODE || (gw->m_nGameMode == VARIETY_MODE && gw->GetPlayerInfoTableNum() == 2);
}

float HumanProc::BodyFrame() const { return m_apBodyMEx[0] != nullptr ? m_apBodyMEx[0]->GetFrameCtr() : 0.0f; }

float HumanProc::BodyFrameCount() const {
  // Returns 1 without a body so that the waist division in HumanAction has a valid divisor.
  return m_apBodyMEx[0] != nullptr ? static_cast<float>(m_apBodyMEx[0]->GetMaxNumFrame()) : 1.0f;
}

// Sets both halves of the blend on the body channels, then mixes them with the rate CalcBlendZone
// last stored.
void HumanProc::SetChannelFrames(float main, float blend) {
  for (int i = 0; i < kChannels; ++i) {
    if (m_apBodyMEx[i] == nullptr) continue;
    m_apBodyMEx[i]->SetFrameCtr(main);
    if (m_apBodyBlendMEx[i] != nullptr) m_apBodyBlendMEx[i]->SetFrameCtr(blend);
    BlendMotion(m_apBodyMEx[i], m_apBodyBlendMEx[i], m_fBlendRate, true, true);
  }
}

void HumanProc::HumanAction() {
  // 1 lets a queued command replace the motion in this call. The cast and hook cases clear it, so
  // commands wait until those motions are over.
  m_bMotionChangeFlg = 1;
  // The step on entry. The cases may call SetMotion and change m_nHumanStep, while later tests
  // still need to know which step was running.
  const int step = m_nHumanStep;
  switch (step) {
    case HUMAN_BOATINIT:
    case HUMAN_BOA001:
      if (TwoPlayerVersusOrDemo()) break;
      // After 150 calls of standing still, one gesture is played. Model 5 always gets the same
      // one.
      if (++m_nCounter >= 150) {
        m_nCounter = 0;
        const unsigned int r = MaxRand(3);
        if (m_wKind == 5 || r == 1) {
          SetMotion(HUMAN_BOA006, 7);
        } else if (r == 0) {
          SetMotion(HUMAN_BOA005, 6);
        } else {
          SetMotion(HUMAN_BOA007, 8);
        }
      }
      break;
    case HUMAN_BOA002:
      if (m_apBodyMEx[0] != nullptr) m_apBodyMEx[0]->SetFrameCtr(m_fTurnFrame);
      break;
    case HUMAN_BOA005: case HUMAN_BOA006: case HUMAN_BOA007:
      // The command pushed here can be popped further down in this same call, so the return to
      // standing costs no extra frame when the queue was empty.
      if (AtEnd()) StandByBoat();
      break;
    case HUMAN_STR001: case HUMAN_ELEINIT: case HUMAN_ELE001: case HUMAN_STANDINIT:
      if (++m_nCounter >= 150) {
        m_nCounter = 0;
        const unsigned int r = MaxRand(2);
        if (!TwoPlayerVersusOrDemo() && (step == HUMAN_STR001 || step == HUMAN_STANDINIT)) {
          if (r == 0 || m_wKind == 5) {
            SetMotion(HUMAN_STA003, 17);
          } else {
            SetMotion(HUMAN_STA004, 18);
          }
        }
      }
      break;
    case HUMAN_STA001: case HUMAN_STA002: case HUMAN_STR003:
      if (AtEnd()) StandByElec();
      break;
    case HUMAN_STA003: case HUMAN_STA004: case HUMAN_STR002:
      if (AtEnd()) StandReady();
      break;
    case HUMAN_CASTING:
      m_bMotionChangeFlg = 0;
      if (AtEnd()) {
        m_bActionEndFlg = 1;
        m_nHumanStep = HUMAN_CASTING_END;
      }
      break;
    // Walks the stick back to the centre by up to 0.15 per axis and call, then hooks. With x at
    // 0.5 and y at 0 it passes about 0.35, 0.2 and 0.05, and hooks on the fourth call.
    case HUMAN_REEL2HOOK: {
      if (m_fPrevX == 0.0f) m_cLCRFlg = 0;
      auto toZero = [](float v) { return v > 0.15f ? v - 0.15f : (v < -0.15f ? v + 0.15f : 0.0f); };
      m_fPrevX = toZero(m_fPrevX);
      m_fPrevY = toZero(m_fPrevY);
      Reeling(m_fPrevX, m_fPrevY, false);
      // Reeling goes through SetMotion, which may put a blend block in m_nHumanStep. Without this
      // line the next call would not come back here and the hook would not start.
      m_nHumanStep = HUMAN_REEL2HOOK;
      if (m_fPrevX == 0.0f && m_fPrevY == 0.0f) {
        // Rows 31, 32 and 33 are the straight hook and the two sides, for m_cLCRFlg 0, 1 and -1.
        SetMotion(HUMAN_HOOKING, 31 + (m_cLCRFlg == 0 ? 0 : (m_cLCRFlg == 1 ? 1 : 2)));
      }
      break;
    }
    case HUMAN_HOOKING:
      m_bMotionChangeFlg = 0;
      // The stop code is the last of the four packets SetMotion writes for a hook, so reaching it
      // means the swing and the return are both done.
      if (BodyStepCode() == O3D_STOP_MOTION) {
        m_nHumanStep = HUMAN_ACTION_LOOP;
        m_bActionEndFlg = 1;
        m_nPosture = m_bHookingFlg ? HUMAN_FIGHTING : HUMAN_REELING;
      }
      break;
    case HUMAN_BLENDSTOP:
      SetChannelFrames(m_fBFrame, m_fAFrame);
      break;
    case HUMAN_ACTION_LOOP:
      // Actions that finish into this step raise the end flag for a single call, so whoever waits
      // for it has to look every frame.
      m_bActionEndFlg = 0;
      break;
    case HUMAN_STAND:
      // Rises from 0 to 1 with the motion. At the end it is set to exactly 1, and the crouch below
      // mirrors it down to exactly 0, the value MissFight compares against.
      m_fWaist = BodyFrame() / BodyFrameCount();
      if (AtEnd()) {
        m_nPosture = HUMAN_FIGHTING;
        m_nHumanStep = HUMAN_ACTION_LOOP;
        m_bActionEndFlg = 1;
        m_fWaist = 1.0f;
      }
      break;
    case HUMAN_CROUCH:
      m_fWaist = 1.0f - BodyFrame() / BodyFrameCount();
      if (AtEnd()) {
        m_nPosture = HUMAN_CROUCHFIGHTING;
        m_nHumanStep = HUMAN_ACTION_LOOP;
        m_bActionEndFlg = 1;
        m_fWaist = 0.0f;
      }
      break;
    case HUMAN_MISSFIGHT1: case HUMAN_MISSFIGHT2: case HUMAN_TOU001: case HUMAN_TOU002: case HUMAN_LANDING1:
    case HUMAN_LANDING2: case HUMAN_LANDING3: case HUMAN_LANDING4: case HUMAN_LANDING5: case HUMAN_MISSLANDING1:
    case HUMAN_MISSLANDING2: case HUMAN_LIVEWELL: case HUMAN_WINLOSEDEMO:
      if (AtEnd()) {
        m_bActionEndFlg = 1;
        if (step == HUMAN_MISSFIGHT2) Face(0);
        if (step == HUMAN_TOU001) {
          Push(HUMAN_TOU002, 49);
          Face(5);
        }
        if (step == HUMAN_TOU002) {
          Push(HUMAN_TOU001, 48);
          Face(4);
        }
        // Leaving the finished step also lets the same motion be requested again, since SetMotion
        // ignores a request for the current step.
        m_nHumanStep = HUMAN_ACTION_LOOP;
      }
      break;
    case HUMAN_CHARASEL_OK:
      // The confirmation ends only when both the motion and the voice are over.
      if (AtEnd() && Sound::SdVoiceBusyCheckEx(g_aHumanVoiceTbl[HV_SELECT_BUSY][m_wKind]) == 0) m_bActionEndFlg = 1;
      break;
    case HUMAN_RANKDOWN: case HUMAN_AMA: case HUMAN_SEMI: case HUMAN_RANPRO: case HUMAN_DEMO_A: case HUMAN_DEMO_C:
    case HUMAN_DEMO_D: case HUMAN_DEMO_E: case HUMAN_DEMO_F: case HUMAN_DEMO_G: case HUMAN_DEMO_H:
    case HUMAN_DEMO_ZERO: case HUMAN_DEMO_B:
      // While the flag is set, the body is put back on m_fRankFrame in every call.
      if (m_bRankStopFlg) {
        for (int i = 0; i < kChannels; ++i) {
          if (m_apBodyMEx[i] != nullptr) m_apBodyMEx[i]->SetFrameCtr(m_fRankFrame);
        }
      }
      if (AtEnd()) m_bActionEndFlg = 1;
      if (step == HUMAN_DEMO_B && m_pRod != nullptr) {
        // The reel handle turns while the demo angler winds in.
        const float f = BodyFrame();
        // The handle turns only from frame 70 up to 131, at a speed chosen per stretch; outside
        // that range it is held at angle 0.
        if (f < 70.0f) {
          m_pRod->RotHandle(0.0f);
        } else if (f < 84.0f) {
          m_pRod->RotAddHandle(-0.75f * 0.785f);
        } else if (f < 100.0f) {
          m_pRod->RotAddHandle(-0.75f * 1.57f);
        } else if (f < 120.0f) {
          m_pRod->RotAddHandle(-0.75f * 1.4f);
        } else if (f < 131.0f) {
          m_pRod->RotAddHandle(-0.75f * 1.17f);
        } else {
          m_pRod->RotHandle(0.0f);
        }
      }
      break;
    case HUMAN_LABEL:
      // Here the frame comes from outside through m_fLabelFrame, and body and rod are set to the
      // same one.
      for (int i = 0; i < kChannels; ++i) {
        if (m_apBodyMEx[i] != nullptr) m_apBodyMEx[i]->SetFrameCtr(m_fLabelFrame);
      }
      if (m_pRod != nullptr) m_pRod->SetFrame(m_fLabelFrame);
      break;
    default:
      break;
  }
  // Overrides the hold that the cast and hook cases put on the queue.
  if (m_bForceMotionChangeFlg == 1) m_bMotionChangeFlg = 1;
  const int code = BodyStepCode();
  if (code == O3D_STOP_MOTION || code == O3D_REPEAT_MOTION || m_bMotionChangeFlg == 1) {
    // A popped command is used up even if SetMotion then refuses it.
    m_Command = m_q.Pop();
    if (m_Command.m_nMain >= 0) SetMotion(static_cast<HUMAN_STEP>(m_Command.m_nMain), m_Command.m_nSub, 0);
  }
  // Runs after the queue, because SetMotion may just have changed both the packets and
  // m_pMotionCL.
  for (int i = 0; i < kChannels; ++i) {
    if (m_apBodyMEx[i] == nullptr) continue;
    m_bMotionEndFlg[i] = ExecuteMotion(m_pMotionCL, m_apBodyMEx[i], m_apBodyBlendMEx[i], m_aBodyMotionW[i], true) ? 1 : 0;
  }
  // Rod addition: during the cast the rod's own motion frame follows the
  // body's (SetFrame only names the frame of the label motions).
  if (m_nHumanStep == HUMAN_CASTING && m_pRod != nullptr && m_pRod->GetMotionEx() != nullptr) {
    m_pRod->GetMotionEx()->SetFrameCtr(BodyFrame());
  }
}

// Starts a step: picks the chunk row, writes the packets, places the body and informs the rod. For
// a blend block nMotionNo is the stick sector and nSubMotionNo the posture; for other steps
// nMotionNo is a motion table row. Returns false, with the running motion untouched, when the
// request is refused or ignored.
bool HumanProc::SetMotion(HUMAN_STEP nKind, int nMotionNo, int nSubMotionNo) {
  if (nKind >= HUMAN_STEP_MAX || nMotionNo < 0 || nMotionNo >= kHumanMotionRows) {
    std::fprintf(stderr, "angler: step %d row %d refused\n", static_cast<int>(nKind), nMotionNo);
    return false;
  }
  // Keeps the ready poses from replacing the end of a cast.
  if (m_nHumanStep == HUMAN_CASTING_END && (nKind == HUMAN_STR001 || nKind == HUMAN_STANDINIT)) return false;
  // Callers such as Reeling and DriveBoat ask every frame, and restarting each time would freeze
  // the motion at its start. HUMAN_LABEL is exempt because different rows share that one step.
  if (nKind == m_nHumanStep && nKind != HUMAN_LABEL) return false;
  const bool woman = IsWoman();
  m_nHumanStep = nKind;
  const int row = nMotionNo;
  HumanMotionSetting set = g_aMotionSettingTbl[row];

  // Labels are positions within one chunk row's list, so the loader has to match the step or the
  // same number would name another motion. Rows 6, 8 and 10 are for men, 7, 9 and 11 for women.
  // The range test relies on the step order from HUMAN_RANKDOWN to HUMAN_DEMO_ZERO.
  int chunkRow = woman ? 7 : 6;
  if (nKind == HUMAN_CHARASEL || nKind == HUMAN_CHARASEL_OK) chunkRow = woman ? 9 : 8;
  if (nKind >= HUMAN_RANKDOWN && nKind <= HUMAN_DEMO_ZERO) chunkRow = woman ? 11 : 10;
  if (nKind == HUMAN_LABEL) chunkRow = HumanMotionChunkRow(row, woman);
  if (m_pHumanChunkLoader != nullptr) m_pMotionCL = m_pHumanChunkLoader->GetChunkLoadPtr(chunkRow);

  const uint16_t(*tbl)[4] = woman ? g_aWomanMotionTbl : g_aManMotionTbl;
  const uint16_t* labels = tbl[row];
  const unsigned int stop = O3dCode(O3D_STOP_MOTION);
  // The usual pair: packet 0 plays the label, packet 1 holds the code that says what follows.
  auto twoPackets = [&](float start, float rate, float blend, unsigned int code) {
    for (int i = 0; i < kChannels; ++i) {
      SetMotionPacket(&m_Packet[4 * i], labels[i], start, rate, blend);
      SetMotionPacket(&m_Packet[4 * i + 1], code, 0.0f, 1.0f, 0.2f);
    }
  };
  // Switches every channel at once to the motion of table row r.
  auto switchTo = [&](int r) {
    for (int i = 0; i < kChannels; ++i) {
      if (m_apBodyMEx[i] == nullptr || m_pMotionCL == nullptr) continue;
      const unsigned int label = tbl[r][i];
      MOTION_DATA* md = m_pMotionCL->GetMotionData(label);
      if (md != nullptr) ChangeMotion(m_apBodyMEx[i], md, m_pMotionCL->GetChunkDataSize(label), m_fAFrame, 0.0f);
    }
  };

  switch (KindOf(nKind)) {
    case kLoop:
      twoPackets(0.0f, nKind == HUMAN_BACKWALK ? -1.0f : set.m_fRate, nKind == HUMAN_WINLOSEDEMO ? 1.0f : set.m_fBlendSpeed,
                 O3dCode(O3D_REPEAT_MOTION));
      break;
    case kHold:
      // Starts the wait for the next idle gesture from zero.
      if (nKind == HUMAN_STR001 || nKind == HUMAN_ELE001 || nKind == HUMAN_STANDINIT) m_nCounter = 0;
      twoPackets(0.0f, set.m_fRate,
                 (nKind == HUMAN_BOATINIT || nKind == HUMAN_ELEINIT || nKind == HUMAN_BOA001X) ? 1.0f
                                                                                               : set.m_fBlendSpeed,
                 stop);
      break;
    case kOnce: {
      float start = 0.0f, rate = set.m_fRate, blend = set.m_fBlendSpeed;
      unsigned int code = O3dCode(O3D_PLAY_MOTION);
      switch (nKind) {
        case HUMAN_BOA002: start = m_fTurnFrame; break;
        // Played backwards from frame 31.
        case HUMAN_STR003: start = 31.0f; rate = -rate; break;
        case HUMAN_CROUCH: m_fWaist = 1.0f; break;
        case HUMAN_STAND: m_fWaist = 0.0f; break;
        case HUMAN_CHARASEL_OK: case HUMAN_LIVEWELL: blend = 1.0f; break;
        // For men the table's rate is replaced; women keep it.
        case HUMAN_LANDING3: if (!woman) rate = 1.0f / 3.0f; break;
        case HUMAN_DEMO_G: start = 201.0f; break;
        // Rate 0 with a stop code gives a still pose.
        case HUMAN_DEMO_H: rate = 0.0f; code = stop; break;
        case HUMAN_AMA: rate = woman ? 0.23557693f : 0.19391026f; break;
        case HUMAN_SEMI: rate = woman ? 0.25f : 0.19391026f; break;
        case HUMAN_RANPRO: rate = woman ? 0.2323718f : 0.22275642f; break;
        default: break;
      }
      twoPackets(start, rate, blend, code);
      break;
    }
    case kLabel:
      twoPackets(0.0f, set.m_fRate, 1.0f, O3dCode(O3D_PLAY_MOTION));
      break;
    case kBlendStop: {
      switchTo(row);
      // Rows 39 and 28 are blended with the row just before them; any other row is blended with
      // itself.
      const int r2 = row == 39 ? 38 : (row == 28 ? 27 : row);
      for (int i = 0; i < kChannels; ++i) {
        SetMotionPacket(&m_Packet[4 * i], tbl[r2][i], m_fBFrame, 1.0f, 1.0f);
        SetMotionPacket(&m_Packet[4 * i + 1], stop, 0.0f, 1.0f, 0.2f);
      }
      break;
    }
    case kBlendBlock: {
      const uint16_t* poses = nSubMotionNo == HUMAN_FIGHTING         ? g_FightingMotionTbl
                              : nSubMotionNo == HUMAN_CROUCHFIGHTING ? g_CrouchFightingMotionTbl
                                                                     : g_ReelingMotionTbl;
      // Four poses cover eight sectors, because each pose's frames run from one extreme to the
      // opposite one. Sectors 1 and 5 both mix poses 1 and 2, and the frames tell the sides apart;
      // sector 3 wraps around to poses 3 and 0.
      const int a = poses[row & 3], b = poses[(row + 1) & 3];
      switchTo(a);
      for (int i = 0; i < kChannels; ++i) {
        SetMotionPacket(&m_Packet[4 * i], tbl[b][i], m_fBFrame, 1.0f, 1.0f);
        SetMotionPacket(&m_Packet[4 * i + 1], stop, 0.0f, 1.0f, 0.2f);
      }
      break;
    }
    case kHook: {
      // Four packets in a row: the swing, the same motion backwards from frame 33, the fighting
      // pose (row 37) or reeling pose (row 26), and the stop that HumanAction waits for. Rows 34
      // to 36 supply only the speed of the way back.
      const int dir = m_cLCRFlg == 0 ? 0 : (m_cLCRFlg == 1 ? 1 : 2);
      const int after = m_bHookingFlg ? 37 : 26;
      for (int i = 0; i < kChannels; ++i) {
        SetMotionPacket(&m_Packet[4 * i], labels[i], 0.0f, set.m_fRate, set.m_fBlendSpeed);
        SetMotionPacket(&m_Packet[4 * i + 1], labels[i], 33.0f, -g_aMotionSettingTbl[34 + dir].m_fRate, 1.0f);
        SetMotionPacket(&m_Packet[4 * i + 2], tbl[after][i], 0.0f, g_aMotionSettingTbl[after].m_fRate, 1.0f);
        SetMotionPacket(&m_Packet[4 * i + 3], stop, 0.0f, 1.0f, 0.2f);
      }
      break;
    }
    case kKeep:
      break;
  }

  SetMotionRotPos(nKind);
  // Any step other than a walk resets the speed. A walk keeps 0.5 if the speed was at least 1.25:
  // 1.5 becomes 0.5, 1.0 becomes 0.
  m_fSpeed = (nKind == HUMAN_WALK && m_fSpeed >= 1.25f) ? 0.5f : 0.0f;
  for (int i = 0; i < kChannels; ++i) {
    if (m_apBodyMEx[i] != nullptr) ChangeMotionPacket(m_aBodyMotionW[i], &m_Packet[4 * i]);
  }
  if (!IsBlendStep(nKind)) {
    RodController(nKind, row);
  } else {
    // Executes the new packets now, so that the frames Reeling sets right after this call land on
    // the new poses. Reeling also passes the motion on to the rod itself.
    for (int i = 0; i < kChannels; ++i) {
      if (m_apBodyMEx[i] == nullptr) continue;
      m_bMotionEndFlg[i] =
          ExecuteMotion(m_pMotionCL, m_apBodyMEx[i], m_apBodyBlendMEx[i], m_aBodyMotionW[i], true) ? 1 : 0;
    }
  }
  return true;
}

int HumanProc::CalcBlendZone(float fX, float fY) {
  // A full turn is 1024 units, so a sector is 128 units or 45 degrees. The mask keeps the sector
  // within 0 to 7, the range of s_HumanBlendBlk.
  const int angle = LutArcTan2F(fY, fX) & 0x3FF;
  const int sector = angle / 128;
  if (fX == 0.0f && fY == 0.0f) {
    m_fBlendRate = 0.5f;
  } else {
    // The rate falls from 1 at the start of a sector towards 0 at its end. Angle 160 is sector 1
    // with 32 units gone, which gives 0.75.
    m_fBlendRate = ClampF(1.0f - static_cast<float>(angle - 128 * sector) / 128.0f, 0.0f, 1.0f);
  }
  return sector;
}

// Turns a stick position into two poses, their frames and a blend rate. The stick is followed at
// limited speed, so the body does not snap when the input jumps. bOutSide is true for callers
// outside the hook sequence; HumanAction passes false while it centres the stick itself.
void HumanProc::Reeling(float fX, float fY, bool bOutSide) {
  const float x = ClampF(fX, -1.0f, 1.0f), y = ClampF(fY, -1.0f, 1.0f);
  const int step = m_nHumanStep;
  // These motions own the body until they finish, so outside input is dropped.
  if (bOutSide && (step == HUMAN_REEL2HOOK || step == HUMAN_HOOKING || step == HUMAN_STAND || step == HUMAN_CROUCH ||
                   step == HUMAN_MISSFIGHT1 || step == HUMAN_MISSFIGHT2)) {
    return;
  }
  // Holding the stick hard up (fighting) or down (crouched) for 45 frames
  // changes the posture.
  const bool upHeld = m_nPosture == HUMAN_FIGHTING && y > 0.9f && std::fabs(x) < 0.3f;
  const bool downHeld = m_nPosture == HUMAN_CROUCHFIGHTING && y < -0.9f && std::fabs(x) < 0.3f;
  if (upHeld || downHeld) {
    // The same counter serves the idle gestures. Any call that does not hold the stick there
    // starts the 45 again.
    if (++m_nCounter >= 45) {
      m_nCounter = 0;
      // Up lowers a fighting angler into the crouch; down makes a crouched one stand.
      Crouch(upHeld);
    }
  } else {
    m_nCounter = 0;
  }
  const float dx = x - m_fX, dy = m_fY - y;
  // Moves at most 0.15 per call towards the target. From the centre to x = 1 takes seven calls:
  // six of 0.15 reach 0.9, and the seventh lands on 1.
  if (std::sqrt(dx * dx + dy * dy) > 0.15f) {
    const unsigned int a = static_cast<unsigned int>(LutArcTan2F(dy, dx));
    m_fX += 0.15f * LutCos(a);
    m_fY -= 0.15f * LutSin(a);
  } else {
    m_fX = x;
    m_fY = y;
  }
  // Hooking reads these to choose a side, and the centring step in HumanAction counts them down.
  m_fPrevX = m_fX;
  m_fPrevY = m_fY;
  // Maps the stick to frames 0 to 49 with the centre at 24.5: x = 1 gives frame 0, x = -1 gives
  // 49, while y = 1 gives 49.
  m_fAFrame = 24.5f - 24.5f * m_fX;
  m_fBFrame = 24.5f + 24.5f * m_fY;
  const int sector = CalcBlendZone(m_fX, -m_fY);
  // Keeps each pose's frame continuous as the stick enters the next sector: pose 0 always takes
  // the x frame and pose 2 the y frame, though they change between first and second place. Pose 3
  // needs x mirrored in sectors 2 and 6: at x = -0.7, y = -0.7 the x frame is 41.65, and 49 minus
  // that is 7.35, equal to the y frame used next door.
  if (sector == 3 || sector == 7) {
    const float t = m_fAFrame;
    m_fAFrame = m_fBFrame;
    m_fBFrame = t;
  } else if (sector == 2 || sector == 6) {
    const float oldA = m_fAFrame;
    m_fAFrame = m_fBFrame;
    m_fBFrame = 49.0f - oldA;
  }
  m_fAFrame = ClampF(m_fAFrame, 0.0f, 49.0f);
  m_fBFrame = ClampF(m_fBFrame, 0.0f, 49.0f);
  SetMotion(static_cast<HUMAN_STEP>(s_HumanBlendBlk[sector]), sector, m_nPosture);
  if (m_pRod != nullptr) m_pRod->SetMotion(m_nPosture == HUMAN_REELING ? 26 : 27, sector, m_nPosture);
  if (m_apBodyMEx[0] != nullptr) {
    // The second pose is the main motion, as its packet starts at m_fBFrame, and the first pose is
    // its blend partner. This runs even when SetMotion ignored an unchanged sector, so the pose
    // still follows the stick.
    m_apBodyMEx[0]->SetFrameCtr(m_fBFrame);
    if (m_apBodyBlendMEx[0] != nullptr) m_apBodyBlendMEx[0]->SetFrameCtr(m_fAFrame);
    BlendMotion(m_apBodyMEx[0], m_apBodyBlendMEx[0], m_fBlendRate, true, true);
  }
}

// Puts the body on its spot for a step and derives the camera angle as yaw minus offset, in
// degrees. HUMAN_LANDING1 on the left gives 90 - 75 = 15, on the right -90 + 100 = 10. Steps
// without a case leave the body where it is and reset the angle to 0.
void HumanProc::SetMotionRotPos(HUMAN_STEP nKind) {
  if (m_bNotSetMotionRotPos) return;
  MeshFrame* body = m_apBodyMF[0];
  struct Place {
    float yaw, x, z, offset;
  };
  // {left, right}; NAN yaw: kept.
  auto place = [&](Place l, Place r, float y = 3.41f) {
    const Place& p = m_bLeft ? l : r;
    float yawDeg = p.yaw;
    // Body rotation is stored in radians, so the kept yaw is converted to the degrees used in the
    // table.
    if (std::isnan(yawDeg)) yawDeg = body != nullptr ? body->r.y / kDeg : 0.0f;
    if (body != nullptr) {
      body->r.y = yawDeg * kDeg;
      body->t.x = p.x;
      body->t.y = y;
      body->t.z = p.z;
    }
    m_fLandingCamRot = yawDeg - p.offset;
  };
  const bool woman = IsWoman();
  switch (nKind) {
    case HUMAN_MISSFIGHT1: place({NAN, 0, 13.8f, 40}, {NAN, 0, 13.8f, 40}); break;
    case HUMAN_MISSFIGHT2: place({NAN, 0, 13.8f, 4}, {NAN, 0, 13.8f, 4}); break;
    case HUMAN_VERSION1: place({90, 4, 8.5f, 0}, {-90, -4, 8.5f, 0}); break;
    case HUMAN_VERSION2: place({90, 4, 10, 0}, {-90, -4, 10, 0}); break;
    case HUMAN_AFTERLANDING1:
    case HUMAN_AFTERLANDING2:
      place({180, 0, 6, 0}, {180, 0, 6, 0});
      // Replaces the 180 that place has just computed with the same direction under the opposite
      // sign.
      m_fLandingCamRot = -180.0f;
      break;
    case HUMAN_LANDING1: place({90, 4, 10, 75}, {-90, -4, 10, -100}); break;
    case HUMAN_LANDING2: place({90, 3, 11, 40}, {-90, -3, 9, -130}); break;
    case HUMAN_LANDING3:
      if (woman) {
        place({55, 2.5f, 10, 50}, {-90, -2.5f, 9, -90});
      } else {
        place({90, 4, 10, 40}, {-90, -4.5f, 10, -150});
      }
      break;
    case HUMAN_LANDING4: place({50, 2, 9, 40}, {-90, -1.5f, 10, -90}); break;
    case HUMAN_LANDING5: place({50, 2, 10.8f, 75}, {-90, -2, 10, -70}); break;
    case HUMAN_MISSLANDING1: place({60, 3, 7, 85}, {-100, -3, 7, -50}); break;
    case HUMAN_MISSLANDING2: place({60, 2.5f, 7, 85}, {-100, -2.5f, 7, -55}); break;
    case HUMAN_LIVEWELL: place({90, 0, 9.3f, 0}, {90, 0, 9.3f, 0}, -1.0f); break;
    case HUMAN_WINLOSEDEMO: place({0, 0, 10, 0}, {0, 0, 10, 0}, 3.75f); break;
    default: m_fLandingCamRot = 0.0f; break;
  }
}

void HumanProc::RodController(int nKind, int nMotionNo) {
  if (m_pRod == nullptr) return;
  if (nKind == HUMAN_CHARASEL || nKind == HUMAN_CHARASEL_OK) {
    m_pRod->SetRodMotion(nKind, nMotionNo);
  } else if (nKind == HUMAN_WINLOSEDEMO || (nKind >= 1 && nKind <= 13) || (nKind >= 50 && nKind <= 53) ||
             nKind == 60 || nKind == 63 || nKind == 64 || nKind == 65 || nKind == 68 || nKind == 69 ||
             nKind == 77) {
    m_pRod->Enable(false);
  } else {
    // The rod reappears only if the angler itself is enabled.
    if (m_bEnable) m_pRod->Enable(true);
    m_pRod->SetRodMotion(nKind, nMotionNo);
  }
  if (nKind == HUMAN_MISSFIGHT2 && m_bMissHook) m_pRod->m_bMissHook = 1;
  // Valid for one step change only, so that a later miss in a fight is not reported to the rod as
  // a missed hook.
  m_bMissHook = 0;
}

// ---- face and voice

bool HumanProc::SetFaceMotion(int n) {
  if (n < 0 || n >= kHumanFaces) return false;
  // A running blend is not cut short. HumanFaceAction makes the same test before popping, so a
  // waiting face stays queued instead of being lost.
  if (static_cast<int>(m_aBodyMotionW[kFaceChannel].m_wStep) == O3D_BLEND_MOTION) return false;
  // Faces 2 and 36 are the winks and must be able to play again; repeating any other face changes
  // nothing.
  if (n == m_nFaceMotionNo && n != 2 && n != 36) return false;
  m_nFaceMotionNo = n;
  const int sr = HumanFaceSettingRow(n);
  float rate = g_aMotionSettingTbl[sr].m_fRate, blend = g_aMotionSettingTbl[sr].m_fBlendSpeed;
  if (n == 2 || n == 36) {
    rate = 0.5f;
    blend = 1.0f;
  }
  SetMotionPacket(&m_Packet[16], HumanFaceLabel(n, IsWoman()), 0.0f, rate, blend);
  SetMotionPacket(&m_Packet[17], O3dCode(HumanFaceCode(n)), 0.0f, 1.0f, 0.2f);
  ChangeMotionPacket(m_aBodyMotionW[kFaceChannel], &m_Packet[16]);
  return true;
}

void HumanProc::EnableWink(bool bWink, bool bSmile) {
  if (!bWink) Face(0);
  m_bWink = bWink ? 1 : 0;
  m_bSmileWink = bSmile ? 1 : 0;
  Face(bSmile ? 2 : 36);
}

void HumanProc::HumanFaceAction() {
  MotionEx* face = m_apBodyMEx[kFaceChannel];
  if (m_bSetFaceFrame && face != nullptr) face->SetFrameCtr(m_fLabelFrame);
  // The stored value is a bit mask: 31 matches every 32nd tick of the timer and 63 every 64th. It
  // is drawn anew after each wink, so the rhythm varies.
  if (m_bWink && (m_unTimer & m_unWinkRandTime) == 0) {
    if (m_bSmileWink) {
      m_bChangeFrameRate = 0;
      m_fChangeStartFrame = 0.0f;
      m_fMultipleRate = 1.0f;
      Face(2);
    } else {
      Face(36);
    }
    m_unWinkRandTime = MaxRand(2) != 0 ? 63 : 31;
  }
  if (static_cast<int>(m_aBodyMotionW[kFaceChannel].m_wStep) != O3D_BLEND_MOTION) {
    m_FaceCommand = m_qFace.Pop();
    if (m_FaceCommand.m_nMain >= 0) SetFaceMotion(m_FaceCommand.m_nMain);
  }
  if (face != nullptr) {
    // Face motions come from the joint row's loader, so a step that switches m_pMotionCL does not
    // disturb them.
    ExecuteMotion(m_pJointCL, face, m_apBodyBlendMEx[kFaceChannel], m_aBodyMotionW[kFaceChannel], true);
  }
}

void HumanProc::PlayVoice(int voice, bool ranking) {
  // With two players each voice gets its own position, 255 for player 1 and 1 for the other.
  // Ranking voices are played without one.
  if (!ranking && GameWork::Instance()->GetPlayerInfoTableNum() == 2) {
    Sound::SdSetPos(voice, m_nPlayerNo == 1 ? 255 : 1);
  } else {
    Sound::SdSet(voice);
  }
}

void HumanProc::Voice() {
  // Armed by CharaSel, RankUp and Landing and cleared after one playback. A step without a cue
  // returns before the clearing, so a voice armed while its command is still queued waits for its
  // step.
  if (!m_bVoice) return;
  float threshold = 0.0f;
  HumanVoiceKind kind = HV_CHARASEL_OK;
  bool ranking = false;
  const bool woman = IsWoman();
  switch (m_nHumanStep) {
    case HUMAN_CHARASEL_OK: threshold = 1; break;
    case HUMAN_RANKDOWN: threshold = 10; kind = HV_RANKDOWN; ranking = true; break;
    case HUMAN_AMA: case HUMAN_SEMI: case HUMAN_RANPRO: threshold = 5; kind = HV_RANKUP; ranking = true; break;
    case HUMAN_LANDING1: threshold = 125; kind = HV_LANDING12; break;
    case HUMAN_LANDING2: threshold = 150; kind = HV_LANDING12; break;
    case HUMAN_LANDING3: threshold = woman ? 150 : 160; kind = HV_LANDING345; break;
    case HUMAN_LANDING5: threshold = woman ? 140 : 160; kind = HV_LANDING345; break;
    case HUMAN_LANDING4: threshold = 170; kind = HV_LANDING345; break;
    case HUMAN_MISSLANDING1: threshold = 80; kind = HV_MISSLANDING; break;
    case HUMAN_MISSLANDING2: threshold = 75; kind = HV_MISSLANDING; break;
    default: return;
  }
  // Compared as a range, because motion rates can be fractional and the frame may never equal the
  // threshold.
  if (BodyFrame() <= threshold) return;
  PlayVoice(g_aHumanVoiceTbl[kind][m_wKind], ranking);
  m_bVoice = 0;
}
