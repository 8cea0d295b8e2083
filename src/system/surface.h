#pragma once
// A surface: the 2D wrapper of one texture that sprite frames draw from.
// Surfaces are shared by texture: every Create for the same texture hands
// out the same surface with one more reference, and the surface goes when
// the last reference is given back. All surfaces sit in one circular list
// whose sentinel is static; the list is only forgotten (not freed) at the
// start and end of a stage, since the heap is emptied then anyway.
#include "heap.h"

class Texture;

class Surface : public HeapObject {
 public:
  // A list node, allocated on its own.
  class SurfaceList : public HeapObject {
   public:
    SurfaceList() : m_lpNext(this), m_lpPrev(this), m_lpSurface(nullptr) {}
    virtual ~SurfaceList() = default;
    SurfaceList(const SurfaceList&) = delete;
    SurfaceList& operator=(const SurfaceList&) = delete;

    SurfaceList* m_lpNext;
    SurfaceList* m_lpPrev;
    Surface* m_lpSurface;
  };

  // The surface of texture: the listed one with one more reference, or a
  // new one (count 1) appended to the list.
  static Surface* Create(Texture* texture);
  // Gives back one reference; at 0 the surface and its node are deleted
  // (the texture is not). False, and nothing changes, for a surface that is
  // not listed (null, already gone, or from before the list was emptied).
  static bool Destroy(Surface* surface);
  // Both forget the list without deleting anything.
  static void Init();
  static void Exit();

  explicit Surface(Texture* texture);
  virtual ~Surface() = default;
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  Texture* m_key;
  Texture* m_lpTexture;
  int m_nRefCount;

  static SurfaceList s_rootSurfaceList;
};
