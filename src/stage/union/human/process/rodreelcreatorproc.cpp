/*
 * Loads the textures, motion and models of a rod and reel step by step, creates the RodReelProc
 * that draws them, and then stays alive to swap either one. Entry is a state machine: steps 0 to 3
 * load, 4 creates, 6 idles, and 7 to 13 carry out a swap and return to 6. Motion and models come
 * from the shared loader, while each texture has its own loader and buffer, owned here and
 * borrowed by RodReelProc. ChangeRod and ChangeReel only record a wish, which step 6 compares with
 * the present kinds.
 */
#include "stage/union/human/process/rodreelcreatorproc.h"

#include <cstdio>

#include "stage/union/classes/chunkload2.h"
#include "stage/union/human/humanchunkloader.h"
#include "stage/union/human/process/rodreelproc.h"
#include "system/heap.h"
#include "system/memory.h"
#include "system_davi/gamework.h"

namespace {

// Taken with HeapObject's array new, so it must go back through the matching delete in FreeBuffer.
unsigned char* NewBuffer(uint32_t size) { return static_cast<unsigned char*>(HeapObject::operator new[](size)); }

// Takes the pointer by reference and clears it, so a second call on the same buffer does nothing.
void FreeBuffer(unsigned char*& p) {
  if (p != nullptr) HeapObject::operator delete[](p);
  p = nullptr;
}

bool AnyChunkInUse() {
  for (unsigned char c : HumanChunkLoader::s_ucHumanCounter) {
    if (c != 0) return true;
  }
  return false;
}

}  // namespace

RodReelCreatorProc* RodReelCreatorProc::Create(Process* parent, int nRod, int nReel, Camera* pCamera,
                                               MeshFrame* parentMF) {
  RodReelCreatorProc* p = new RodReelCreatorProc(nRod, nReel, pCamera, parentMF);
  p->Process::Create(parent, PRI_NORMAL, PP_TAIL);
  return p;
}

// The chunk rows are looked up from the raw arguments, which is harmless because RodChunkNo and
// ReelChunkNo map a kind outside their table to entry 0. With rod -1, chunk 15 is therefore still
// loaded and a hidden rod exists for a later swap. The wished kinds start equal to the present
// ones, so that step 6 sees no change.
RodReelCreatorProc::RodReelCreatorProc(int nRod, int nReel, Camera* pCamera, MeshFrame* parentMF)
    : m_pCamera(pCamera),
      m_pParentMeshFrame(parentMF),
      m_nRod(nRod >= -1 && nRod < kRodKinds ? nRod : -1),
      m_nReel(nReel >= -1 && nReel < kReelKinds ? nReel : -1),
      m_nRodCl(RodReelProc::RodChunkNo(nRod, false)),
      m_nReelCl(RodReelProc::ReelChunkNo(nReel, false)),
      m_nChangeRod(m_nRod),
      m_nChangeReel(m_nReel),
      m_nRodClBackup(m_nRodCl),
      m_nReelClBackup(m_nReelCl) {
  SetProcessName("RodReelCreatorProc");
  if (m_nRod != nRod || m_nReel != nReel) {
    std::fprintf(stderr, "rod and reel creator: rod %d or reel %d refused: none\n", nRod, nReel);
  }
}

RodReelCreatorProc::~RodReelCreatorProc() {
  // The rod and reel first: their textures live in the buffers and loaders
  // freed below, and the chunks they release decide whether the shared
  // loader is still in use. (The base class would delete them only after
  // this body has run.)
  while (Process* child = GetChild()) delete child;
  m_pRodReelProc = nullptr;
  // Deleting the children above has already lowered their row counters, so this test sees only the
  // remaining users.
  if (!AnyChunkInUse()) HumanChunkLoader::Destroy();
  ChunkLoad2::Destroy(m_pRodCL);
  ChunkLoad2::Destroy(m_pReelCL);
  m_pRodCL = m_pReelCL = nullptr;
  FreeBuffer(m_pucRodBuf);
  FreeBuffer(m_pucReelBuf);
}

// Requests the rod motion at once, which step 0 waits for. The two texture loaders are created
// here but get their first file later, when the final texture size is known.
bool RodReelCreatorProc::OnCreate() {
  HumanChunkLoader::Create();
  m_pHumanChunkLoader = GetHumanChunkLoader();
  if (m_pHumanChunkLoader != nullptr) m_pHumanChunkLoader->LoadChunkData(RodReelProc::kMotionRow);
  m_pRodCL = ChunkLoad2::Create();
  m_pReelCL = ChunkLoad2::Create();
  return true;
}

bool RodReelCreatorProc::OnIdle() {
  if (!Entry()) DestroyProcess();
  return true;
}

void RodReelCreatorProc::ChangeRod(int nRod) {
  if (nRod < -1 || nRod >= kRodKinds) {
    std::fprintf(stderr, "rod and reel creator: rod %d refused\n", nRod);
    return;
  }
  // Only the last wish counts: asking for rod 3 and then 5 before the next idle step swaps once,
  // to 5. A wish made during a swap waits until step 6 comes round again.
  m_nChangeRod = nRod;
}

void RodReelCreatorProc::ChangeReel(int nReel) {
  if (nReel < -1 || nReel >= kReelKinds) {
    std::fprintf(stderr, "rod and reel creator: reel %d refused\n", nReel);
    return;
  }
  m_nChangeReel = nReel;
}

void RodReelCreatorProc::Enable(bool b) {
  // Before the rod exists this has no effect; m_bInitEnable decides how it first appears.
  if (m_pRodReelProc != nullptr) m_pRodReelProc->Enable(b);
}

// False means not yet, also when the loader or the buffer is missing, so the calling step simply
// repeats. BufferSize is passed as the limit and must match the size the buffer was allocated
// with.
bool RodReelCreatorProc::Poll(ChunkLoad2* load, int row, unsigned char* buffer) {
  return m_pHumanChunkLoader != nullptr && buffer != nullptr &&
         m_pHumanChunkLoader->CheckLoadChunkData2(load, row, buffer, BufferSize());
}

// The loader is replaced, not reused, and the reference updates the member. RodReelProc keeps its
// own copy of the pointer, so the caller must hand it the new one straight after. The buffer must
// exist already; step 0 allocated it.
void RodReelCreatorProc::Reload(ChunkLoad2*& load, unsigned char* buffer, int row) {
  ZeroMemory(buffer, BufferSize());
  ChunkLoad2::Destroy(load);
  load = ChunkLoad2::Create();
  if (m_pHumanChunkLoader != nullptr) m_pHumanChunkLoader->LoadChunkData(load, row);
}

bool RodReelCreatorProc::Entry() {
  // The shared loader goes with the heap between scenes; a creator that
  // outlives it has nothing left to load from.
  if (m_pHumanChunkLoader != GetHumanChunkLoader()) m_pHumanChunkLoader = nullptr;
  HumanChunkLoader* l = m_pHumanChunkLoader;
  if (l == nullptr) return true;
  switch (m_nStep) {
    case 0:
      if (!l->CheckLoadChunkData(RodReelProc::kMotionRow)) break;
      // The constructor chose full-size rows because the owner sets this flag only after Create.
      // Rod 3 moves from row 18 to 48 here. The flag must not change afterwards, as the buffers
      // below are sized by it.
      if (m_bMinTex) {
        m_nRodCl = m_nRodClBackup = RodReelProc::RodChunkNo(m_nRod, true);
        m_nReelCl = m_nReelClBackup = RodReelProc::ReelChunkNo(m_nReel, true);
      }
      m_pucRodBuf = NewBuffer(BufferSize());
      m_pucReelBuf = NewBuffer(BufferSize());
      l->LoadChunkData(m_pRodCL, m_nRodCl);
      m_nStep = 1;
      break;
    case 1:
      if (!Poll(m_pRodCL, m_nRodCl, m_pucRodBuf)) break;
      l->LoadChunkData(RodReelProc::kModelRow);
      // The decision is stored so that step 2 waits for exactly what was requested, even if the
      // game mode changes in between.
      m_bSPRequested = GameWork::Instance()->m_nGameMode != VARIETY_MODE;
      if (m_bSPRequested) l->LoadChunkData(RodReelProc::kSPModelRow);
      m_nStep = 2;
      break;
    case 2:
      if (!l->CheckLoadChunkData(RodReelProc::kModelRow)) break;
      if (m_bSPRequested && !l->CheckLoadChunkData(RodReelProc::kSPModelRow)) break;
      l->LoadChunkData(m_pReelCL, m_nReelCl);
      m_nStep = 3;
      break;
    case 3:
      if (!Poll(m_pReelCL, m_nReelCl, m_pucReelBuf)) break;
      // Tells the angler's creator that it may start loading its own chunks.
      m_bLoadEnd = true;
      m_nStep = 4;
      break;
    case 4:
      // Everything is loaded; the owner clears this flag once m_pParentMeshFrame is valid, since
      // the next call reads that pointer.
      if (m_bCreateStopFlg) break;
      m_pRodReelProc = RodReelProc::Create(this, m_nRod, m_nReel, m_pCamera, m_pParentMeshFrame, m_bMeshFrame,
                                           m_pRodCL, m_pReelCL, m_bMinTex);
      m_pRodReelProc->SetPos(m_InitPos);
      m_pRodReelProc->SetRot(m_InitRot);
      m_pRodReelProc->Enable(m_bInitEnable);
      m_nStep = 5;
      break;
    case 5:
      m_nStep = 6;
      break;
    case 6: {
      if (m_pRodReelProc == nullptr) break;
      // Comparing wish and present kind makes a request for the kind already shown cost nothing.
      // The flags remember which half changed, since the numbers are equal from here on.
      if (m_nChangeRod != m_nRod) {
        m_nRod = m_nChangeRod;
        m_bChangeRod = true;
      }
      if (m_nChangeReel != m_nReel) {
        m_nReel = m_nChangeReel;
        m_bChangeReel = true;
      }
      if (m_bChangeRod || m_bChangeReel) {
        // DelChunkEnable hides the parts without touching m_bEnable, so step 13 can restore the
        // state the owner had asked for. Step 1 in RodReelProc stops its motion and its per-frame
        // visibility settings while the models are exchanged.
        m_pRodReelProc->DelChunkEnable(false);
        m_pRodReelProc->m_nStep = 1;
        m_pRodReelProc->m_bSPModelEnable = false;
        m_nWaitTimer = 0;
        m_nStep = 7;
      }
      break;
    }
    case 7:
      // The timer starts at 0 and is raised before the test, so the sixth visit moves on.
      if (++m_nWaitTimer >= kSwapWait) m_nStep = 8;
      break;
    case 8:
      if (m_bChangeRod) {
        m_nRodClBackup = m_nRodCl;
        m_nRodCl = RodReelProc::RodChunkNo(m_nRod, m_bMinTex);
        Reload(m_pRodCL, m_pucRodBuf, m_nRodCl);
        // Reload has destroyed the loader this pointer referred to, so it is replaced in the same
        // step.
        m_pRodReelProc->m_pRodCL = m_pRodCL;
      }
      m_nStep = 9;
      break;
    case 9:
      if (m_bChangeRod) {
        // ChangeRodModel takes its texture from the new loader, so it must wait until the chunk
        // has been read completely.
        if (!Poll(m_pRodCL, m_nRodCl, m_pucRodBuf)) break;
        m_pRodReelProc->ChangeRodModel(m_nRod);
      }
      m_nStep = 10;
      break;
    case 10:
      // The reel follows only when the rod is finished; if the rod alone changed, steps 10 and 11
      // pass straight through.
      if (m_bChangeReel) {
        m_nReelClBackup = m_nReelCl;
        m_nReelCl = RodReelProc::ReelChunkNo(m_nReel, m_bMinTex);
        Reload(m_pReelCL, m_pucReelBuf, m_nReelCl);
        m_pRodReelProc->m_pReelCL = m_pReelCL;
      }
      m_nStep = 11;
      break;
    case 11:
      if (m_bChangeReel) {
        if (!Poll(m_pReelCL, m_nReelCl, m_pucReelBuf)) break;
        m_pRodReelProc->ChangeReelModel(m_nReel);
      }
      m_nStep = 12;
      break;
    case 12:
      m_nStep = 13;
      break;
    case 13:
      // The flags are cleared last, because steps 8 to 11 test them to know which half to
      // exchange.
      m_bChangeRod = m_bChangeReel = false;
      m_pRodReelProc->m_nStep = 0;
      // Enable is called with the stored state, so a rod that was switched off before the swap
      // stays off after it.
      m_pRodReelProc->Enable(m_pRodReelProc->m_bEnable);
      m_pRodReelProc->m_bSPModelEnable = true;
      m_nStep = 6;
      break;
    default:
      break;
  }
  return true;
}
