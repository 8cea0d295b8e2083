/*
 * Owns the rod, reel and handle as a chain of frames, each hung on the one before, plus an extra
 * model on the rod, and animates them in step with the angler. Other code queues motions with
 * SetRodMotion; each frame Action takes one, SetMotion turns it into a short script of motion
 * packets, and the motion is then advanced. The rod tip is computed from the result and passed to
 * the line. Texture loaders are borrowed from the creator, which also exchanges models through
 * ChangeRodModel and ChangeReelModel while m_nStep is 1.
 */
#include "stage/union/human/process/rodreelproc.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "stage/union/classes/chunkload2.h"
#include "stage/union/human/humanchunkloader.h"
#include "stage/union/process/lineupdateproc.h"
#include "system/calc.h"
#include "system/fogmesh.h"
#include "system/inhmotmeshframe.h"
#include "system/mathlib.h"
#include "system/mesh.h"
#include "system/meshframe.h"
#include "system/motionex.h"
#include "system_davi/gamekind.h"

// Chunk rows by kind, full-size textures in the first table of each pair and small ones in the
// second. The small row is always 30 higher: rod 4 has 19 and 49, reel 0 has 27 and 57.
const int g_rodtbl[kRodKinds] = {15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26};
const int g_rodtbl2[kRodKinds] = {45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56};
const int g_reeltbl[kReelKinds] = {27, 28, 29, 30, 31, 32, 33, 34, 35, 36};
const int g_reeltbl2[kReelKinds] = {57, 58, 59, 60, 61, 62, 63, 64, 65, 66};

namespace {

// Ours: the rod blank is skinned to the rod skeleton (vertex-weight format
// 0x800), so its bend poses bend the drawn rod and not only the tip point.
constexpr unsigned int kRodFormat = 0x800;

// The last value is the rod's full-size texture row, the same as in g_rodtbl. Kinds 0 to 5 and 6
// to 11 differ in the fourth value.
constexpr Obj3dData Rod(int kind) {
  return Obj3dData{0x80, 0x3120, kRodFormat, kind < 6 ? 1u : 0u, 0, 1, 0, 44, 31, 15 + kind};
}
constexpr Obj3dData Reel(int kind) { return Obj3dData{0x80, 0x1120, 0, kind < 5 ? 5u : 2u, 0, 1, 0, 0, 1, 27 + kind}; }
// The fourth value is 6 for kinds 0 to 3, 7 for 4, 3 for 5 to 8 and 4 for 9, so the last kind of
// each reel group has a handle of its own. The final value is the texture row shared with the
// reel.
constexpr Obj3dData Handle(int kind) {
  return Obj3dData{0x80, 0x120, 0, kind < 5 ? (kind == 4 ? 7u : 6u) : (kind == 9 ? 4u : 3u), 0, 1, 0, 0, 0, 27 + kind};
}

// The handle's place on the reel: spinning reels 0..4, bait-casting 5..9.
constexpr float kHandleOffset[2][3] = {{-0.89f, 0.0f, 2.29f}, {0.38f, 0.5f, 2.55f}};

bool IsLanding(int step) { return step >= HUMAN_LANDING1 && step <= HUMAN_LANDING5; }


}  // namespace

const Obj3dData g_aRodData[kRodKinds] = {Rod(0), Rod(1), Rod(2), Rod(3), Rod(4),  Rod(5),
                                         Rod(6), Rod(7), Rod(8), Rod(9), Rod(10), Rod(11)};
const Obj3dData g_aReelData[kReelKinds] = {Reel(0), Reel(1), Reel(2), Reel(3), Reel(4),
                                           Reel(5), Reel(6), Reel(7), Reel(8), Reel(9)};
const Obj3dData g_aHandleData[kReelKinds] = {Handle(0), Handle(1), Handle(2), Handle(3), Handle(4),
                                             Handle(5), Handle(6), Handle(7), Handle(8), Handle(9)};
const Obj3dData g_SPModelData = {0x80, 0x1120, 0, 10, 8, 9, 0, 0, 1, 37};

// clang-format off
const uint16_t g_aRodMotionTbl[kRodMotionRows] = {
    43, 43, 43, 43, 43, 43, 43, 43, 43,            // 0..8
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8,                  // 9..18
    1, 2, 3, 4, 5, 6, 7,                           // 19..25
    8, 8, 8, 8, 8,                                 // 26..30
    9, 10, 11, 12, 10, 11,                         // 31..36
    8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,   // 37..51
    15, 16,                                        // 52, 53
    34, 35, 34, 35, 36, 37,                        // 54..59
    18, 19, 20, 21, 23,                            // 60..64
    8, 8, 8, 8,                                    // 65..68
    24, 25, 28, 29, 26, 27, 28, 29, 30, 31, 32, 33,  // 69..80
    8, 8, 8, 8,                                    // 81..84
    9, 45, 46, 47, 9, 21, 35,                      // 85..91
    8,                                             // 92
    65535,                                         // 93
};
// clang-format on

// ---- creation

RodReelProc* RodReelProc::Create(Process* parent, int nRod, int nReel, Camera* pCamera, MeshFrame* parentMF,
                                 bool bMeshFrame, ChunkLoad2* rodCL, ChunkLoad2* reelCL, bool bMinTex) {
  // The creator sets position, rotation and visibility right after this returns, and those setters
  // ignore a frame that does not exist. The message is therefore sent before the pointer is handed
  // out.
  RodReelProc* p = new RodReelProc(nRod, nReel, pCamera, parentMF, bMeshFrame, rodCL, reelCL, bMinTex);
  p->Process::Create(parent, PRI_NORMAL, PP_TAIL);
  Process::SendMessage(p);
  return p;
}

int RodReelProc::RodChunkNo(int nRod, bool bMinTex) {
  // Any kind outside the table, -1 included, falls back to entry 0, so the result is always a real
  // row: -1 gives 15, or 45 for small textures.
  const int k = nRod >= 0 && nRod < kRodKinds ? nRod : 0;
  return bMinTex ? g_rodtbl2[k] : g_rodtbl[k];
}

int RodReelProc::ReelChunkNo(int nReel, bool bMinTex) {
  const int k = nReel >= 0 && nReel < kReelKinds ? nReel : 0;
  return bMinTex ? g_reeltbl2[k] : g_reeltbl[k];
}

int RodReelProc::RodModelRow(int nRod) {
  // Two rods have their model in the second model chunk; all others, and -1, use the common one.
  return nRod == ROD_SPINING_CALEDWLDH || nRod == ROD_BAITCASTING_LONGINUS ? kSPModelRow : kModelRow;
}

namespace {
// A kind past its table is refused (none); -1 stays none.
int CheckedKind(int kind, int count, const char* what) {
  if (kind >= -1 && kind < count) return kind;
  std::fprintf(stderr, "rod and reel: %s %d refused (kinds are 0 to %d): none\n", what, kind, count - 1);
  return -1;
}
}  // namespace

RodReelProc::RodReelProc(int nRod, int nReel, Camera* pCamera, MeshFrame* parentMF, bool bMeshFrame,
                         ChunkLoad2* rodCL, ChunkLoad2* reelCL, bool bMinTex)
    : m_pCamera(pCamera),
      m_pParentMF(parentMF),
      m_pRodCL(rodCL),
      m_pReelCL(reelCL),
      m_nRod(CheckedKind(nRod, kRodKinds, "rod")),
      m_nReel(CheckedKind(nReel, kReelKinds, "reel")),
      m_bMeshFrame(bMeshFrame),
      m_bMinTex(bMinTex) {
  SetProcessName("RodReelProc");
  for (MotionPacket& p : m_Packet) SetMotionPacket(&p, 0, 0.0f, 1.0f, 0.2f);
  // Asking for neither part gives the first of both. With just one part missing the extra model is
  // ruled out, as it is shown only on a complete set. This has to come before the rows are looked
  // up and counted.
  if (m_nRod == -1 && m_nReel == -1) m_nRod = m_nReel = 0;
  if (m_nRod == -1 || m_nReel == -1) m_bSPModelFlg = m_bSPModelEnable = false;
  m_nRodCl = RodChunkNo(m_nRod, m_bMinTex);
  m_nReelCl = ReelChunkNo(m_nReel, m_bMinTex);
  Count(m_nRodCl, +1);
  Count(m_nReelCl, +1);
  // Remembers that both rows are counted, so that OnDestroy gives them back exactly once.
  m_bCounted = true;
}

RodReelProc::~RodReelProc() {
  // A process deleted without its OnDestroy (a tree torn down whole) still
  // gives its frames and chunk users back.
  OnDestroy();
}

// Keeps the use count of a shared chunk row; the creators destroy the shared loader only when all
// counts are zero. The count stops at 0 and 255 instead of wrapping, and a row outside the table
// is ignored.
void RodReelProc::Count(int row, int delta) {
  if (row < 0 || row >= kHumanChunkNum) return;
  unsigned char& c = HumanChunkLoader::s_ucHumanCounter[row];
  if (delta > 0 && c < 255) ++c;
  if (delta < 0 && c > 0) --c;
}

// The loader is looked up on each call and not stored, because it can be destroyed and created
// again while this process lives. Null means that there is no loader now.
ChunkLoad* RodReelProc::ChunkOf(int row) const {
  HumanChunkLoader* loader = GetHumanChunkLoader();
  return loader != nullptr ? loader->GetChunkLoadPtr(row) : nullptr;
}

bool RodReelProc::OnCreate() {
  // A missing part is still built, as kind 0, and then hidden by Setting, so a later swap has a
  // frame to change.
  const int nRod = m_nRod < 0 ? 0 : m_nRod;
  const int nReel = m_nReel < 0 ? 0 : m_nReel;
  // Local copies of the records, because the next line may clear a bit for this rod alone. Without
  // that bit the rod does not follow a joint of the angler, and ChangeRodParent leaves it where it
  // is.
  Obj3dData rec[3] = {g_aRodData[nRod], g_aReelData[nReel], g_aHandleData[nReel]};
  if (m_bMeshFrame) rec[0].m_wAttr &= ~static_cast<unsigned int>(O3D_ATTR_INHMOT);
  for (int i = 0; i < 3; ++i) {
    MeshFrame* parent = i == 0 ? m_pParentMF : m_pMeshFrame[i - 1];
    // Ours: reel and handle hang on the part before them; without it they
    // are left out rather than left floating at the origin.
    if (i > 0 && parent == nullptr) break;
    // Only the rod's model may come from the second model chunk. Reel and handle also share one
    // texture loader.
    ChunkLoad* model = ChunkOf(i == 0 ? RodModelRow(nRod) : kModelRow);
    ChunkLoad* tex = i == 0 ? m_pRodCL : m_pReelCL;
    m_pMeshFrame[i] = CreateModel(m_pCamera, model, &rec[i], parent, tex, nullptr);
    if (i == 0 && m_pMeshFrame[0] != nullptr && (rec[0].m_wAttr & O3D_ATTR_MOTION)) {
      // Ours: the rod's motion is made before the reel, which is glued to
      // the rod's reel-seat joint and needs the motion to find it.
      CreateMotion(ChunkOf(kMotionRow), &rec[0], m_pMeshFrame[0], m_pMotionEx, m_pBlendMEx);
    }
    if (i == 1 && m_bSPModelFlg) {
      ChunkLoad* sp = ChunkOf(kModelRow);
      // The extra model hangs on the rod and takes both model and texture from the common model
      // chunk, so a rod or reel swap does not affect its data.
      m_pSPMeshFrame = CreateModel(m_pCamera, sp, &g_SPModelData, m_pMeshFrame[0], sp, nullptr);
    }
  }
  Setting();
  return true;
}

bool RodReelProc::OnIdle() {
  if (!Entry()) DestroyProcess();
  return true;
}

// Step 0 is normal running and step 1 is set by the creator during a swap. In step 1 no motion
// runs, and the extra model is kept hidden.
bool RodReelProc::Entry() {
  switch (m_nStep) {
    case 0:
      if (m_bEnable && !m_bStopMotionFlg) Action();
      RodReelEnableSetting();
      break;
    case 1:
      if (m_pSPMeshFrame != nullptr) m_pSPMeshFrame->Enable(false);
      break;
    default:
      break;
  }
  return true;
}

// May run twice, once as a process callback and once from the destructor. For that reason the
// motion pointers are cleared and m_bCounted guards the row counts.
bool RodReelProc::OnDestroy() {
  for (MeshFrame* f : m_pMeshFrame) {
    // All frames are detached before the first is destroyed, since reel, handle and extra model
    // hang below the rod.
    if (f != nullptr) f->Dangle();
  }
  if (m_pSPMeshFrame != nullptr) {
    m_pSPMeshFrame->Dangle();
    DestroyMeshFrameAll(m_pSPMeshFrame);
  }
  delete m_pBlendMEx;
  m_pBlendMEx = nullptr;
  m_pMotionEx = nullptr;  // owned by the rod frame
  for (int i = 0; i < 3; ++i) DestroyMeshFrameAll(m_pMeshFrame[i]);
  if (m_bCounted) {
    Count(m_nRodCl, -1);
    Count(m_nReelCl, -1);
    m_bCounted = false;
  }
  return true;
}

// ---- models

void RodReelProc::Setting() {
  // Reels 0 to 4, and -1, use the first handle position and 5 to 9 the second. Reel 7 puts the
  // handle at (0.38, 0.5, 2.55). This must be redone after each reel change, because the two
  // groups place it differently.
  const int side = m_nReel >= 5 ? 1 : 0;
  auto placeHandle = [&] {
    if (MeshFrame* h = m_pMeshFrame[2]) {
      h->t.x = kHandleOffset[side][0];
      h->t.y = kHandleOffset[side][1];
      h->t.z = kHandleOffset[side][2];
    }
  };
  if (m_nRod == -1) {
    if (m_pMeshFrame[0] != nullptr) m_pMeshFrame[0]->Enable(false);
    placeHandle();
    if (m_pSPMeshFrame != nullptr) m_pSPMeshFrame->Enable(false);
  } else if (m_nReel == -1) {
    for (int i = 1; i < 3; ++i) {
      if (m_pMeshFrame[i] != nullptr) m_pMeshFrame[i]->Enable(false);
    }
    if (m_pSPMeshFrame != nullptr) m_pSPMeshFrame->Enable(false);
  } else {
    placeHandle();
  }
  // New models need their fog values set again, which is why both model changes end up here.
  FogParam fp{0.0f, 127.0f, -1.0f, -1000.0f, 255, 255, 255};
  SetFog(fp);
}

void RodReelProc::ChangeRodModel(int kind) {
  if (kind < -1 || kind >= kRodKinds) {
    std::fprintf(stderr, "rod and reel: rod %d refused (kinds are 0 to %d)\n", kind, kRodKinds - 1);
    return;
  }
  // The old row must be released before m_nRodCl is overwritten. Going from rod 2 to 5 with
  // full-size textures lowers the count of row 17 and raises that of row 20.
  Count(m_nRodCl, -1);
  m_nRod = kind;
  m_nRodCl = RodChunkNo(kind, m_bMinTex);
  Count(m_nRodCl, +1);
  // Kind -1 takes the model of kind 0; the Enable call at the end hides it again through
  // HideUnused.
  const Obj3dData rec = g_aRodData[kind < 0 ? 0 : kind];
  ChangeModel(m_pMeshFrame[0], ChunkOf(RodModelRow(kind)), &rec, m_pRodCL);
  Setting();
  // Applies the stored visibility to the changed model, including a rod or reel switched off on
  // its own.
  Enable(m_bEnable);
}

void RodReelProc::ChangeReelModel(int kind) {
  if (kind < -1 || kind >= kReelKinds) {
    std::fprintf(stderr, "rod and reel: reel %d refused (kinds are 0 to %d)\n", kind, kReelKinds - 1);
    return;
  }
  Count(m_nReelCl, -1);
  m_nReel = kind;
  m_nReelCl = ReelChunkNo(kind, m_bMinTex);
  Count(m_nReelCl, +1);
  const int k = kind < 0 ? 0 : kind;
  // Reel and handle are separate models with one texture, so a new reel always changes both.
  // m_pReelCL must already hold the new chunk.
  ChangeModel(m_pMeshFrame[1], ChunkOf(kModelRow), &g_aReelData[k], m_pReelCL);
  ChangeModel(m_pMeshFrame[2], ChunkOf(kModelRow), &g_aHandleData[k], m_pReelCL);
  Setting();
  Enable(m_bEnable);
}

void RodReelProc::SetFog(const FogParam& fp) {
  auto fog = [&](MeshFrame* f) {
    // Frames without a mesh have no fog to set and are passed over.
    if (f != nullptr && f->m_lpMesh != nullptr) SetFogValue(f->m_lpMesh->GetFogMesh(), &fp);
  };
  for (MeshFrame* f : m_pMeshFrame) fog(f);
  fog(m_pSPMeshFrame);
}

void RodReelProc::RotHandle(float a) {
  // The angle is brought into range before it is stored; this sets the handle absolutely, while
  // RotAddHandle turns it further.
  RoundAngleElement(&a);
  if (m_pMeshFrame[2] != nullptr) m_pMeshFrame[2]->r.y = a;
}

void RodReelProc::RotAddHandle(float a) {
  if (m_pMeshFrame[2] == nullptr) return;
  RoundAngleElement(&a);
  float sum = m_pMeshFrame[2]->r.y + a;
  // The sum of two angles in range can leave the range again, so it is rounded a second time.
  // Without this a handle that keeps turning would build up an ever larger angle.
  RoundAngleElement(&sum);
  m_pMeshFrame[2]->r.y = sum;
}

void RodReelProc::SetPos(const POINT3D& p) {
  // Only the rod is moved; reel, handle and extra model hang on it and follow.
  if (m_pMeshFrame[0] != nullptr) m_pMeshFrame[0]->t = p;
}

void RodReelProc::SetRot(const FANGLE& r) {
  if (m_pMeshFrame[0] != nullptr) m_pMeshFrame[0]->r = r;
}

void RodReelProc::Dangle() {
  if (m_pMeshFrame[0] != nullptr) m_pMeshFrame[0]->Dangle();
}

// ---- visibility

void RodReelProc::HideUnused() {
  if (m_nRod == -1 && m_pMeshFrame[0] != nullptr) m_pMeshFrame[0]->Enable(false);
  if (m_nReel == -1) {
    for (int i = 1; i < 3; ++i) {
      if (m_pMeshFrame[i] != nullptr) m_pMeshFrame[i]->Enable(false);
    }
  }
}

void RodReelProc::Enable(bool b) {
  // The wish is stored before the exceptions are applied, so the creator can call
  // Enable(m_bEnable) after a swap and get the same picture back.
  m_bEnable = b;
  for (MeshFrame* f : m_pMeshFrame) {
    if (f != nullptr) f->Enable(b);
  }
  // The separate switches win over the common one: after EnableRod(false), Enable(true) shows only
  // the reel and handle.
  if (!m_bRodEnable && m_pMeshFrame[0] != nullptr) m_pMeshFrame[0]->Enable(false);
  if (!m_bReelEnable) {
    for (int i = 1; i < 3; ++i) {
      if (m_pMeshFrame[i] != nullptr) m_pMeshFrame[i]->Enable(false);
    }
  }
  HideUnused();
}

void RodReelProc::EnableRod(bool b) {
  // Stored as well as applied, so that a later Enable cannot bring back a rod switched off here.
  m_bRodEnable = b;
  if (m_pMeshFrame[0] != nullptr) m_pMeshFrame[0]->Enable(b);
  HideUnused();
}

void RodReelProc::EnableReel(bool b) {
  m_bReelEnable = b;
  for (int i = 1; i < 3; ++i) {
    if (m_pMeshFrame[i] != nullptr) m_pMeshFrame[i]->Enable(b);
  }
  HideUnused();
}

// Changes the frames but not m_bEnable, m_bRodEnable or m_bReelEnable, which keeps the owner's
// settings intact through a swap.
void RodReelProc::DelChunkEnable(bool b) {
  for (MeshFrame* f : m_pMeshFrame) {
    if (f != nullptr) f->Enable(b);
  }
  HideUnused();
}

// Runs every frame in step 0, so a missing part stays hidden even if its frame was switched on
// elsewhere.
void RodReelProc::RodReelEnableSetting() {
  if (m_nRod == -1) {
    if (m_pMeshFrame[0] != nullptr) m_pMeshFrame[0]->Enable(false);
  } else if (m_nReel == -1) {
    for (int i = 1; i < 3; ++i) {
      if (m_pMeshFrame[i] != nullptr) m_pMeshFrame[i]->Enable(false);
    }
  }
  if (m_pSPMeshFrame != nullptr) {
    // The extra model belongs to one rod kind and appears only when the rod and a reel are both
    // present and switched on. m_bSPModelEnable is the creator's switch, off during a swap.
    m_pSPMeshFrame->Enable(m_bEnable && m_bRodEnable && m_bReelEnable && m_nRod == ROD_SPINING_CALEDWLDH &&
                           m_nReel != -1 && m_bSPModelEnable);
  }
}

// ---- motion

void RodReelProc::SetRodMotion(int kind, int nMotion) {
  m_Command = CommandBuffer{kind, nMotion};
  // The motion does not start here. Action takes one command per frame, in order, so several calls
  // in one frame play out over the following frames.
  m_q.Push(m_Command);
}

void RodReelProc::ChangeRodParent(int nLCR) {
  MeshFrame* rod = m_pMeshFrame[0];
  InhMotMeshFrame* im = rod != nullptr ? rod->GetInhMotMeshFrame() : nullptr;
  if (im == nullptr) return;  // a rod under a plain frame stays where it is
  // Chooses what the rod follows on the angler: a negative argument passes 31, zero passes 0 and a
  // positive one 23. The frame itself stays the same.
  im->SetInhMot(m_pParentMF, nLCR < 0 ? 31u : (nLCR == 0 ? 0u : 23u));
}

// Sorts a motion number into a group, attaches the rod to match and sets m_bPlay. Group 0 uses the
// motion's own label, 1 holds a still pose, 2 to 4 are three fixed motions, and -1 is everything
// else. Motion 28 gives group 1 without playing; motion 32 gives group 3 and plays.
int RodReelProc::SelectRodParent(int nMotion) {
  auto in = [&](std::initializer_list<int> set) {
    for (int v : set) {
      if (v == nMotion) return true;
    }
    return false;
  };
  const bool r0 = (nMotion >= 19 && nMotion <= 26) || (nMotion >= 58 && nMotion <= 63) ||
                  (nMotion >= 69 && nMotion <= 80) || in({54, 55, 87, 88, 90, 91});
  const bool r1 = (nMotion >= 27 && nMotion <= 30) || (nMotion >= 37 && nMotion <= 47) || in({52, 53, 86});
  int result = -1;
  if (r0) {
    result = 0;
  } else if (r1) {
    result = 1;
  } else if (in({31, 34, 85, 89})) {
    result = 2;
  } else if (in({32, 35})) {
    result = 3;
  } else if (in({33, 36})) {
    result = 4;
  }
  // Groups 1 to 4 share one attachment. Only group 0 and the unlisted motions use the other two.
  ChangeRodParent(result == 0 ? 0 : (result > 0 ? 1 : -1));
  m_bPlay = result == 0 || result >= 2;
  return result;
}

// Fetches a motion and accepts it only if its data fits the joint count of this rod's skeleton.
// The caller must handle null; the size is written in either case.
MOTION_DATA* RodReelProc::RodMotion(unsigned int label, std::size_t* size) const {
  ChunkLoad* cl = ChunkOf(kMotionRow);
  MOTION_DATA* md = cl != nullptr ? cl->GetMotionData(label) : nullptr;
  *size = cl != nullptr ? cl->GetChunkDataSize(label) : 0;
  if (md == nullptr || m_pMotionEx == nullptr ||
      Motion::CheckMotionData(md, *size, m_pMotionEx->GetNumJoint()) != MotionCheck::kOk) {
    std::fprintf(stderr, "rod: label %u is not a rod motion: not used\n", label);
    return nullptr;
  }
  return md;
}

void RodReelProc::SetMotion(int nKind, int nMotionNo, int) {
  // A request is dropped while a blend is running. Action does not take commands from the queue
  // during that time, so queued ones are kept.
  if (static_cast<int>(m_MotionW.m_wStep) == O3D_BLEND_MOTION) return;
  // Asking again for the step already running must not restart it. HUMAN_LABEL is exempt because
  // its motion number can change while the step stays the same.
  if (nKind == m_nMotionStep && nKind != HUMAN_LABEL) return;
  // Ours: the rate tables end at motion 92 and motion 93 has no rod motion
  // (65535); a number outside them changes nothing.
  if (nMotionNo < 0 || nMotionNo >= kHumanMotionRows || g_aRodMotionTbl[nMotionNo] == kNoRodMotion) {
    std::fprintf(stderr, "rod: motion %d refused (no rod motion)\n", nMotionNo);
    return;
  }
  if (nKind < 0 || nKind >= HUMAN_STEP_MAX) {
    std::fprintf(stderr, "rod: step %d refused\n", nKind);
    return;
  }
  // Set only after all checks, so a refused request leaves the running step and its motion
  // untouched.
  m_nMotionStep = nKind;
  float rate = g_aMotionSettingTbl[nMotionNo].m_fRate;
  float blend = g_aMotionSettingTbl[nMotionNo].m_fBlendSpeed;
  unsigned int label = g_aRodMotionTbl[nMotionNo];
  // Each case fills a script: a packet holds a label or control code, a start frame, a rate and a
  // blend speed, and the last one holds a code that says what happens after the motion. The cases
  // differ mainly in attachment, label and that final code.
  MotionPacket* p = m_Packet;
  bool script = true;
  switch (nKind) {
    case HUMAN_CHARASEL: case HUMAN_VERSION1: case HUMAN_VERSION2: case HUMAN_AFTERLANDING1:
    case HUMAN_AFTERLANDING2:
      ChangeRodParent(0);
      SetMotionPacket(&p[0], label, 0.0f, rate, blend);
      SetMotionPacket(&p[1], O3dCode(O3D_REPEAT_MOTION), 0.0f, 1.0f, 0.2f);
      break;
    case HUMAN_HOOKING: {
      ChangeRodParent(1);
      // The strike plays forward and then the same label backwards from frame 33, at the negative
      // rate of its partner motion: 31 goes with 34, 32 with 35, 33 with 36. It ends in pose 38 at
      // frame 25, the straight rod.
      const int back = nMotionNo == 33 ? 36 : (nMotionNo == 32 ? 35 : 34);
      SetMotionPacket(&p[0], label, 0.0f, rate, 1.0f);
      SetMotionPacket(&p[1], label, 33.0f, -g_aMotionSettingTbl[back].m_fRate, 1.0f);
      SetMotionPacket(&p[2], 38, 25.0f, rate, 1.0f);
      SetMotionPacket(&p[3], O3dCode(O3D_STOP_MOTION), 0.0f, 1.0f, 0.2f);
      break;
    }
    case HUMAN_LABEL: {
      const int r = SelectRodParent(nMotionNo);
      static const unsigned int kLabel[6] = {43, 0, 38, 9, 10, 11};
      // The index is the group plus one, so -1 reads 43 and 1 reads 38. The 0 in the second place
      // is never read, because group 0 takes the label from the motion table. Motion 32, in group
      // 3, reads label 10.
      const unsigned int l = r == 0 ? label : kLabel[r + 1];
      SetMotionPacket(&p[0], l, r == 1 ? 25.0f : 0.0f, rate, 1.0f);
      SetMotionPacket(&p[1], O3dCode(O3D_PLAY_MOTION), 0.0f, 1.0f, 0.2f);
      break;
    }
    case HUMAN_CASTING: case HUMAN_CHARASEL_OK: case HUMAN_DEMO_D: case HUMAN_DEMO_F: case HUMAN_DEMO_G:
    case HUMAN_LANDING1: case HUMAN_LANDING2: case HUMAN_LANDING3: case HUMAN_LANDING4: case HUMAN_LANDING5:
    case HUMAN_MISSLANDING1: case HUMAN_MISSLANDING2:
      ChangeRodParent(0);
      // With rate 0 the cast does not advance by itself.
      if (nKind == HUMAN_CASTING) rate = 0.0f;
      if (nKind == HUMAN_CHARASEL_OK) blend = 1.0f;
      if (nKind == HUMAN_LANDING3) {
        // This landing has different rod motions for the two kinds of angler, and GetTakeOffFrame
        // and GetHandTakeOffFrame differ for it in the same way. Change them together.
        if (m_bWoman) {
          label = 22;
        } else {
          rate = 1.0f / 3.0f;
        }
      }
      SetMotionPacket(&p[0], label, 0.0f, rate, blend);
      SetMotionPacket(&p[1], O3dCode(O3D_PLAY_MOTION), 0.0f, 1.0f, 0.2f);
      break;
    case HUMAN_BLEND_BLOCK1: case HUMAN_BLEND_BLOCK2: case HUMAN_BLEND_BLOCK3: case HUMAN_BLEND_BLOCK4:
    case HUMAN_BLEND_BLOCK5: case HUMAN_BLEND_BLOCK6: case HUMAN_BLEND_BLOCK7: case HUMAN_BLEND_BLOCK8: {
      ChangeRodParent(1);
      // The motions are set directly here, so the packet script at the end must not run over them.
      script = false;
      // Two 50-frame bend poses, frame 25 straight: the main one bends the
      // rod up and down with the stick's y, the blend one sideways with x.
      const unsigned int side = nKind == HUMAN_BLEND_BLOCK2 ? 41 : 39;
      const unsigned int upDown = nKind == HUMAN_BLEND_BLOCK2 ? 40 : 38;
      std::size_t sideSize = 0, upDownSize = 0;
      MOTION_DATA* sideMD = RodMotion(side, &sideSize);
      MOTION_DATA* upDownMD = RodMotion(upDown, &upDownSize);
      // Both poses are needed. If either is missing or does not fit the skeleton, the rod keeps
      // the motion it had.
      if (m_pMotionEx != nullptr && m_pBlendMEx != nullptr && sideMD != nullptr && upDownMD != nullptr) {
        ChangeMotion(m_pMotionEx, sideMD, sideSize, 25.0f, 0.0f);
        ChangeBlendMotion(m_pMotionEx, m_pBlendMEx, upDownMD, upDownSize, 25.0f, 1.0f, 0.2f, true, true);
        // Starts unblended, with both motions at frame 25; RodAction then sets frames and blend
        // rate from the stick.
        m_fBlendRate = 0.0f;
        BlendMotion(m_pMotionEx, m_pBlendMEx, 0.0f, true, true);
      }
      // The work state is set by hand because no packet does it; otherwise the state left by the
      // last script would still be in force.
      m_MotionW.m_wStep = O3dCode(O3D_STOP_MOTION);
      break;
    }
    case HUMAN_ROL001:
      ChangeRodParent(0);
      SetMotionPacket(&p[0], 8, 0.0f, rate, 1.0f);
      SetMotionPacket(&p[1], O3dCode(O3D_STOP_MOTION), 0.0f, 1.0f, 0.2f);
      break;
    case HUMAN_DEMO_A: case HUMAN_DEMO_H:
      ChangeRodParent(1);
      SetMotionPacket(&p[0], 9, 0.0f, rate, 1.0f);
      SetMotionPacket(&p[1], O3dCode(O3D_STOP_MOTION), 0.0f, 1.0f, 0.2f);
      break;
    case HUMAN_DEMO_B:
      ChangeRodParent(1);
      SetMotionPacket(&p[0], 45, 0.0f, rate, blend);
      SetMotionPacket(&p[1], O3dCode(O3D_PLAY_MOTION), 0.0f, 1.0f, 0.2f);
      break;
    case HUMAN_DEMO_E: case HUMAN_MISSFIGHT1: case HUMAN_MISSFIGHT2:
      ChangeRodParent(1);
      // m_bMissHook replaces the label once and is cleared on the next line, so the following miss
      // plays the motion from the table again.
      if (nKind == HUMAN_MISSFIGHT2 && m_bMissHook) label = 17;
      if (nKind == HUMAN_MISSFIGHT2) m_bMissHook = 0;
      SetMotionPacket(&p[0], label, 0.0f, rate, blend);
      SetMotionPacket(&p[1], O3dCode(O3D_PLAY_MOTION), 0.0f, 1.0f, 0.2f);
      break;
    case HUMAN_STAND: case HUMAN_CROUCH:
      // Only the step number changes; the rod goes on with the motion it has.
      script = false;
      break;
    default:
      ChangeRodParent(-1);
      // These starting steps use blend speed 1 in place of the table's value; the other steps that
      // end up here keep the table's.
      if (nKind == HUMAN_STR001 || nKind == HUMAN_BOATINIT || nKind == HUMAN_STANDINIT || nKind == HUMAN_ELEINIT) {
        blend = 1.0f;
      }
      SetMotionPacket(&p[0], 43, 0.0f, rate, blend);
      SetMotionPacket(&p[1], O3dCode(O3D_STOP_MOTION), 0.0f, 1.0f, 0.2f);
      break;
  }
  if (script && m_pMotionEx != nullptr) ChangeMotionPacket(m_MotionW, m_Packet);
}

// Runs one frame in a fixed order: finish the old step, take a new command, advance the motion,
// then compute the tip. The tip must come last, since it reads the joint matrices that the advance
// has produced.
void RodReelProc::Action() {
  switch (m_nMotionStep) {
    case HUMAN_LABEL:
      // For a label the frame comes from outside through m_fLabelFrame; groups that do not play
      // are held at frame 25.
      if (m_pMotionEx != nullptr) m_pMotionEx->SetFrameCtr(m_bPlay ? m_fLabelFrame : 25.0f);
      break;
    case HUMAN_CHARASEL_OK: case HUMAN_MISSFIGHT1: case HUMAN_MISSFIGHT2: case HUMAN_TOU001: case HUMAN_TOU002:
    case HUMAN_LANDING1: case HUMAN_LANDING2: case HUMAN_LANDING3: case HUMAN_LANDING4: case HUMAN_LANDING5:
    case HUMAN_MISSLANDING1: case HUMAN_MISSLANDING2: case HUMAN_LIVEWELL:
      // The end flag was set by last frame's advance. Leaving the finished step here also lets the
      // same step be requested again, which SetMotion would otherwise ignore.
      if (m_bMotionEndFlg) m_nMotionStep = HUMAN_ACTION_LOOP;
      break;
    default:
      break;
  }
  if (static_cast<int>(m_MotionW.m_wStep) != O3D_BLEND_MOTION) {
    m_Command = m_q.Pop();
    // A negative main number means that there is no command this frame.
    if (m_Command.m_nMain >= 0) SetMotion(m_Command.m_nMain, m_Command.m_nSub, 0);
  }
  if (m_pMotionEx != nullptr) {
    m_bMotionEndFlg = ExecuteMotion(ChunkOf(kMotionRow), m_pMotionEx, m_pBlendMEx, m_MotionW, true);
  }
  if (IsLanding(m_nMotionStep)) {
    if (m_pMotionEx == nullptr) return;
    const float f = m_pMotionEx->m_fFrameCtr;
    // The later limit is tested first. In HUMAN_LANDING1, frame 100 gives mode 0, frame 110 mode 1
    // and frame 120 mode 2.
    if (f >= GetHandTakeOffFrame(m_nMotionStep)) {
      CalcRodPointPos(2);
    } else if (f >= GetTakeOffFrame(m_nMotionStep)) {
      CalcRodPointPos(1);
    } else {
      CalcRodPointPos(0);
    }
  } else if (m_nMotionStep != HUMAN_AFTERLANDING1 && m_nMotionStep != HUMAN_AFTERLANDING2 &&
             m_nMotionStep != HUMAN_LIVEWELL) {
    // The three steps excluded above leave m_RodPointPos at its last value.
    CalcRodPointPos(0);
  }
}

// First frame, counted in the rod's motion, at which the point moves from the rod tip to the hand
// and the lines disappear. GetHandTakeOffFrame gives the later frame at which the hand phase ends,
// so for each landing it must stay the larger of the two.
float RodReelProc::GetTakeOffFrame(int nKind) const {
  switch (nKind) {
    case HUMAN_LANDING1: return 105.0f;
    case HUMAN_LANDING2: return 167.0f;
    case HUMAN_LANDING3: return m_bWoman ? 150.0f : 160.0f;
    case HUMAN_LANDING4: return 185.0f;
    case HUMAN_LANDING5: return 150.0f;
    default: return 0.0f;
  }
}

float RodReelProc::GetHandTakeOffFrame(int nKind) const {
  switch (nKind) {
    case HUMAN_LANDING1: return 120.0f;
    case HUMAN_LANDING2: return 180.0f;
    case HUMAN_LANDING3: return m_bWoman ? 168.0f : 180.0f;
    case HUMAN_LANDING4: return 195.0f;
    case HUMAN_LANDING5: return 195.0f;
    default: return 0.0f;
  }
}

namespace {
// p (a point, w 1) through the joint matrix, then the frame's world matrix.
POINT3D Through(const float p[3], const Matrix& joint, const Matrix& world) {
  // The order matters: the joint matrix takes the point into the frame's space, and only then can
  // the world matrix place it in the scene.
  float v[4] = {p[0], p[1], p[2], 1.0f};
  joint.MulMatrixVect(v);  // row vector: v x M, the translation row applied
  world.MulMatrixVect(v);
  return POINT3D(v[0], v[1], v[2], 1.0f);
}

void HideLines(LineUpdateProc* l) {
  // Each of the four lines may be missing, so each is tested on its own.
  for (Line* line : {l->m_smpLine.get(), l->m_smpLine1.get(), l->m_smpLine2.get(), l->m_smpLine3.get()}) {
    if (line != nullptr) line->Enable(false);
  }
}
}  // namespace

// Computes m_RodPointPos and updates the line. Mode 0 uses the rod tip, 1 the angler's hand with
// the lines hidden, and 2 the tip with the lines hidden.
void RodReelProc::CalcRodPointPos(int nCalc) {
  MeshFrame* rod = m_pMeshFrame[0];
  if (rod == nullptr || m_pMotionEx == nullptr) return;
  const Matrix* tipJoint = m_pMotionEx->GetJointMatrix(kTipJoint);
  if (tipJoint == nullptr) return;  // ours: a skeleton without the tip joint
  // Ours: a rod dangled from the scene (its angler torn down) keeps its
  // last point; its carrier may be gone.
  if (rod->GetParent() == nullptr) return;
  // Bring every matrix of the rod's hierarchy up to date from its top.
  MeshFrame* top = rod;
  while (top->GetParent() != nullptr && top->GetParent() != MeshFrame::GetRoot()) top = top->GetParent();
  // The rod's world matrix depends on every frame above it, so updating the rod alone could leave
  // the tip a frame behind the angler.
  top->Update();
  const float tip[3] = {0.0f, 0.0f, kTipOffset};
  m_RodPointPos = Through(tip, *tipJoint, rod->m_mtx);
  if (m_pLineUpdateProc == nullptr) return;
  // The line gets the tip in every mode, because this is stored before mode 1 replaces
  // m_RodPointPos with the hand.
  m_pLineUpdateProc->m_vRodPos = Vector(m_RodPointPos, 1.0f);
  if (nCalc == 1) {
    const Motion* hand = m_pHandMF != nullptr ? m_pHandMF->m_lpMotion : nullptr;
    // The hand point lies one unit along z from joint 1 of the hand's motion. Without a hand
    // frame, motion or joint, the tip computed above stays in use.
    const Matrix* j1 = hand != nullptr ? hand->GetJointMatrix(1) : nullptr;
    if (j1 != nullptr) {
      const float p[3] = {0.0f, 0.0f, 1.0f};
      m_RodPointPos = Through(p, *j1, m_pHandMF->m_mtx);
    }
    HideLines(m_pLineUpdateProc);
  } else if (nCalc == 2) {
    HideLines(m_pLineUpdateProc);
  }
}

void RodReelProc::RodAction(float fX, float fY) {
  // Ours: a stick that is not a number counts as centred.
  if (!std::isfinite(fX)) fX = 0.0f;
  if (!std::isfinite(fY)) fY = 0.0f;
  fX = fX < -1.0f ? -1.0f : (fX > 1.0f ? 1.0f : fX);
  fY = fY < -1.0f ? -1.0f : (fY > 1.0f ? 1.0f : fY);
  // Outside the bend steps the stick is ignored, so it cannot disturb the frame of a running
  // motion.
  if (!IsHumanBlendBlock(m_nMotionStep)) return;
  m_fX = m_fPrevX = fX;
  m_fY = m_fPrevY = fY;
  // Maps the stick from -1..1 to frames 0..50 with 25 as the centre, x reversed. For x 0.5 and y
  // -1 this gives frame 12.5 for the blend motion and 0 for the main one.
  m_fAFrame = 25.0f - 25.0f * fX;
  m_fBFrame = 25.0f + 25.0f * fY;
  const float sum = std::fabs(fX) + std::fabs(fY);
  // The blend rate is the share of x in the whole deflection: x 0.5 and y -1 give 0.5 / 1.5, about
  // 0.33. A centred stick would divide zero by zero, so it gets 0.5.
  m_fBlendRate = sum > 0.0f ? std::fabs(fX) / sum : 0.5f;
  if (m_pMotionEx == nullptr) return;
  m_pMotionEx->SetFrameCtr(m_fBFrame);
  if (m_pBlendMEx == nullptr) return;
  m_pBlendMEx->SetFrameCtr(m_fAFrame);
  // Comes after both frames are set, so that the blend is made from the new poses.
  BlendMotion(m_pMotionEx, m_pBlendMEx, m_fBlendRate, true, true);
}
