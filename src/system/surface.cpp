#include "surface.h"

Surface::SurfaceList Surface::s_rootSurfaceList;

Surface::Surface(Texture* texture) : m_key(texture), m_lpTexture(texture), m_nRefCount(-1) {}

Surface* Surface::Create(Texture* texture) {
  SurfaceList* root = &s_rootSurfaceList;
  for (SurfaceList* n = root->m_lpNext; n != root; n = n->m_lpNext) {
    if (n->m_lpSurface != nullptr && n->m_lpSurface->m_key == texture) {
      ++n->m_lpSurface->m_nRefCount;
      return n->m_lpSurface;
    }
  }
  auto* surface = new Surface(texture);
  surface->m_nRefCount = 1;
  auto* node = new SurfaceList;
  node->m_lpSurface = surface;
  node->m_lpNext = root;
  node->m_lpPrev = root->m_lpPrev;
  root->m_lpPrev->m_lpNext = node;
  root->m_lpPrev = node;
  return surface;
}

bool Surface::Destroy(Surface* surface) {
  if (surface == nullptr) return false;
  // The node is found by the surface itself, not by its key: a surface that
  // is no longer listed is never read, and another surface's node is never
  // unlinked in its place.
  SurfaceList* root = &s_rootSurfaceList;
  SurfaceList* node = root->m_lpNext;
  while (node != root && node->m_lpSurface != surface) node = node->m_lpNext;
  if (node == root) return false;
  if (--surface->m_nRefCount <= 0) {
    node->m_lpPrev->m_lpNext = node->m_lpNext;
    node->m_lpNext->m_lpPrev = node->m_lpPrev;
    delete node;
    delete surface;
  }
  return true;
}

void Surface::Init() {
  s_rootSurfaceList.m_lpNext = &s_rootSurfaceList;
  s_rootSurfaceList.m_lpPrev = &s_rootSurfaceList;
  s_rootSurfaceList.m_lpSurface = nullptr;
}

void Surface::Exit() { Init(); }
