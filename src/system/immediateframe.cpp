/*
 * Draws a prepared packet by writing a DMA call to it into the display list, and carries camera
 * changes down a tree of frames. Reserve must run before GetRoot can give a frame, and it hands
 * the current root camera to that frame, so the camera has to be set first. Release destroys the
 * root, frees the pool and puts the shared statics back to empty.
 */
#include "immediateframe.h"

#include <cstring>
#include <new>

#include "camera.h"
#include "displaylist.h"
#include "platform/arena.h"
#include "platform/fatal.h"
#include "platform/gs/engine_gsreg.h"
#include "scratchpad.h"

ImmediateFrame* ImmediateFrame::m_lpResource = nullptr;
int ImmediateFrame::m_nNumTotalResource = 0;
int ImmediateFrame::m_nResourceCtr = 0;
ImmediateFrame* ImmediateFrame::m_lpRootImmediateFrame = nullptr;

ImmediateFrame::ImmediateFrame(Camera* camera, PRIORITY priority)
    : Frame(camera),
      m_sig(kSignature),
      m_priority(priority),
      m_lpParent(nullptr),
      m_lpChild(nullptr),
      m_lpPrevSibling(nullptr),
      m_lpNextSibling(nullptr),
      m_lpImmediate(nullptr) {}

void ImmediateFrame::FillDisplayList() {
  if (m_lpImmediate != nullptr && m_lpImmediate->m_lpContent != nullptr) {
    namespace reg = platform::gs::reg;
    ScratchPad* spr = GetSPR();
    spr->Open();
    unsigned int* p = spr->GetCurrentPtr();
    // The call takes 16 bytes: the tag fills words 0 and 1, the zero VIF half words 2 and 3, so
    // the pointer moves on by 4.
    const uint64_t tag =
        reg::DmaTag(0, reg::kCall, platform::Arena::Addr32(m_lpImmediate->m_lpContent));
    const uint64_t vif = 0;
    std::memcpy(p, &tag, 8);
    std::memcpy(p + 2, &vif, 8);
    spr->SetCurrentPtr(p + 4);
    spr->CopyToDL(GetDL());
  }
  Frame::FillDisplayList();
}

void ImmediateFrame::SetCamera(Camera* camera) {
  if (QueryCamera(camera)) return;
  Frame::SetCamera(camera);
  // Starts at the child because DoSetCamera also walks siblings; starting at this frame would
  // change its siblings too.
  if (m_lpChild != nullptr) m_lpChild->DoSetCamera(camera);
}

void ImmediateFrame::DoSetCamera(Camera* camera) {
  // Siblings are walked in a loop and children recursively: a long row of
  // siblings costs no stack.
  for (ImmediateFrame* f = this; f != nullptr; f = f->m_lpNextSibling) {
    // The qualified call skips the override, which would descend by itself and walk the subtree
    // twice.
    f->Frame::SetCamera(camera);
    if (f->m_lpChild != nullptr) f->m_lpChild->DoSetCamera(camera);
  }
}

Immediate* ImmediateFrame::SetImmediate(Immediate* immediate) {
  Immediate* old = m_lpImmediate;
  m_lpImmediate = immediate;
  return old;
}

Immediate* ImmediateFrame::ResetImmediate() {
  Immediate* old = m_lpImmediate;
  m_lpImmediate = nullptr;
  return old;
}

void ImmediateFrame::Reserve(int n) {
  if (n <= 0 || n > 0x10000) {
    platform::Fatal("immediate-frame pool of %d frames", n);
  }
  const std::size_t bytes = sizeof(ImmediateFrame) * static_cast<std::size_t>(n);
  void* pool = HeapObject::operator new[](bytes);
  std::memset(pool, 0, bytes);
  m_lpResource = static_cast<ImmediateFrame*>(pool);
  // Only element 0 becomes an object here, so the counter starts at 1; the rest stay zeroed bytes.
  m_lpRootImmediateFrame = new (pool) ImmediateFrame(Camera::m_lpRootCamera, PRI_NORMAL);
  m_nNumTotalResource = n;
  m_nResourceCtr = 1;
}

bool ImmediateFrame::Release() {
  if (m_lpResource != nullptr) {
    if (m_lpRootImmediateFrame != nullptr) m_lpRootImmediateFrame->~ImmediateFrame();
    HeapObject::operator delete[](m_lpResource);
  }
  m_lpResource = nullptr;
  m_lpRootImmediateFrame = nullptr;
  m_nNumTotalResource = 0;
  m_nResourceCtr = 0;
  return true;
}
