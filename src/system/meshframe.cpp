#include "meshframe.h"

#include "camera.h"
#include "platform/fatal.h"

MeshFrame* MeshFrame::s_lpRootMeshFrame = nullptr;
int MeshFrame::s_nReserved = 0;

MeshFrame::MeshFrame(Camera* lpCamera, PRIORITY priority) : Frame(lpCamera), m_priority(priority) {}

MeshFrame::~MeshFrame() {
  Dangle();
  MeshFrame* child = m_lpChild;
  m_lpChild = nullptr;
  while (child != nullptr) {
    MeshFrame* next = child->m_lpNextSibling;
    child->m_lpParent = nullptr;
    child->m_lpPrevSibling = nullptr;
    child->m_lpNextSibling = nullptr;
    delete child;
    child = next;
  }
}

void MeshFrame::AddChild(MeshFrame* lpChild) {
  MeshFrame* c = m_lpChild;
  if (c == nullptr) {
    m_lpChild = lpChild;
    lpChild->m_lpParent = this;
    lpChild->m_lpPrevSibling = nullptr;
    lpChild->m_lpNextSibling = nullptr;
    return;
  }
  MeshFrame* last = nullptr;
  while (c != nullptr && c->m_priority >= lpChild->m_priority) {
    last = c;
    c = c->m_lpNextSibling;
  }
  if (last == nullptr) {
    // New first child: it takes over the parent pointer.
    lpChild->m_lpParent = this;
    lpChild->m_lpPrevSibling = nullptr;
    lpChild->m_lpNextSibling = m_lpChild;
    m_lpChild->m_lpParent = nullptr;
    m_lpChild->m_lpPrevSibling = lpChild;
    m_lpChild = lpChild;
    return;
  }
  lpChild->m_lpParent = nullptr;
  lpChild->m_lpPrevSibling = last;
  lpChild->m_lpNextSibling = last->m_lpNextSibling;
  if (last->m_lpNextSibling != nullptr) {
    last->m_lpNextSibling->m_lpPrevSibling = lpChild;
  }
  last->m_lpNextSibling = lpChild;
}

void MeshFrame::Dangle() {
  if (m_lpPrevSibling != nullptr) {
    m_lpPrevSibling->m_lpNextSibling = m_lpNextSibling;
    if (m_lpNextSibling != nullptr) {
      m_lpNextSibling->m_lpPrevSibling = m_lpPrevSibling;
    }
  } else if (m_lpParent != nullptr) {
    // The first child: the next sibling becomes first and carries the parent.
    m_lpParent->m_lpChild = m_lpNextSibling;
    if (m_lpNextSibling != nullptr) {
      m_lpNextSibling->m_lpParent = m_lpParent;
      m_lpNextSibling->m_lpPrevSibling = nullptr;
    }
  }
  m_lpParent = nullptr;
  m_lpPrevSibling = nullptr;
  m_lpNextSibling = nullptr;
}

void MeshFrame::Reserve(int nNum) {
  if (nNum <= 0) {
    platform::Fatal("mesh-frame pool of %d frames", nNum);
  }
  s_nReserved = nNum;
  s_lpRootMeshFrame = new MeshFrame(Camera::m_lpRootCamera, PRI_NORMAL);
}

void MeshFrame::Release() {
  delete s_lpRootMeshFrame;
  s_lpRootMeshFrame = nullptr;
  s_nReserved = 0;
}

void MeshFrame::Entry(MeshFrame* lpFrame, orvane::array<Camera*, 256>* cameras) {
  for (MeshFrame* f = lpFrame; f != nullptr; f = f->m_lpNextSibling) {
    if (f->IsEnabled()) {
      for (uint32_t i = 0; i < cameras->m_nNumElement; ++i) {
        Camera* c = (*cameras)[i];
        if (f->QueryCamera(c)) {
          c->m_mfVector.push_back(f);
        }
      }
    }
    Entry(f->m_lpChild, cameras);
  }
}

void MeshFrame::EntryAllOnCamera(orvane::array<Camera*, 256>* cameras) {
  if (s_lpRootMeshFrame != nullptr) {
    Entry(s_lpRootMeshFrame, cameras);
  }
}
