#pragma once
// The node of the 3D scene graph: a Frame that carries a mesh, a motion and
// a world matrix. All mesh frames of a stage hang under one root frame,
// made with the stage's frame pool. Once per picture the drawing step enters
// every enabled frame on each camera that may draw it, sets each entered
// frame's viewing camera and lets it fill the display list.
//
// What exists so far is what the engine core calls: the per-stage pool with
// its root, the tree links, the entry walk and the viewing camera. Meshes,
// motions, matrices, culling and the frame kinds complete this class in
// place with the scene-graph work.
#include <cstdint>

#include "frame.h"
#include "system/templatelib/array.h"

class Camera;

class MeshFrame : public Frame {
 public:
  enum PRIORITY : uint16_t {
    PRI_LOW = 0x3FFD,
    PRI_ABOVELOW = 0x3FFE,
    PRI_BELOWNORMAL = 0x3FFF,
    PRI_NORMAL = 0x4000,
    PRI_ABOVENORMAL = 0x4001,
    PRI_BELOWHIGH = 0x4002,
    PRI_HIGH = 0x4003,
  };
  enum PRIPOS { PP_HEAD = 0, PP_TAIL = 1 };

  MeshFrame(Camera* lpCamera, PRIORITY priority);
  void Update() override {}
  // Draws the frame's mesh for m_lpViewingCamera; no mesh yet, so nothing.
  void FillDisplayList() override {}
  ~MeshFrame() override;

  // Hangs lpChild (unlinked) under this frame, after the children of
  // higher or equal priority.
  void AddChild(MeshFrame* lpChild);
  // Unlinks the frame from its parent and siblings; its children stay.
  void Dangle();

  // The per-stage pool of nNum frames and its root on the root camera;
  // Release deletes the whole tree and forgets the root.
  static void Reserve(int nNum);
  static void Release();
  static MeshFrame* GetRoot() { return s_lpRootMeshFrame; }
  static int GetReserved() { return s_nReserved; }

  // Appends every enabled frame of the tree to the frame list of each camera
  // of the array that the frame is entered on (children are visited whether
  // or not their parent is enabled). Frames beyond a list's 256 are dropped.
  static void EntryAllOnCamera(orvane::array<Camera*, 256>* cameras);

  PRIORITY m_priority;
  MeshFrame* m_lpParent = nullptr;  // set on the first child only
  MeshFrame* m_lpChild = nullptr;
  MeshFrame* m_lpPrevSibling = nullptr;
  MeshFrame* m_lpNextSibling = nullptr;
  // The camera drawing the frame now; set before each FillDisplayList.
  Camera* m_lpViewingCamera = nullptr;

 private:
  static void Entry(MeshFrame* lpFrame, orvane::array<Camera*, 256>* cameras);

  static MeshFrame* s_lpRootMeshFrame;
  static int s_nReserved;
};
