#pragma once
// The depth sort: a process that, every frame, orders a registered set of
// mesh frames by their distance from one camera by renumbering their draw
// priorities from a base value. Siblings are drawn in descending priority,
// so the frame with the largest key gets base + n − 1 and is drawn first.
//
// Keys: the distance between the camera's t and the frame's own t (the
// local translation, not the world matrix), negated in near-first mode; a
// front-pinned frame i gets 30000 − i; with the water-plane rule on, a frame
// on the other side of y = 0 from the camera gets 30001 more; a back-pinned
// frame gets 0 whatever else applies. Nothing is sorted on the first frame.
//
// The key and permutation tables are read as contiguous arrays, one block
// of the segmented vector: at most 64 frames. A 65th is refused.
#include <cstdint>

#include "process.h"
#include "system/templatelib/vector.h"

class Camera;
class MeshFrame;

class DrawSortProc : public Process {
 public:
  enum STATE_STEP : uint8_t { STATE_INTT = 0, STATE_SORT = 1, STATE_STEP_NUM = 2 };
  static constexpr unsigned int kMaxFrames = 64;

  explicit DrawSortProc(Camera* pCamera);
  ~DrawSortProc() override = default;

  // A new sort under parent (PRI_NORMAL, PP_TAIL) on the camera.
  static DrawSortProc* CreateDrawSortProc(Process* pParent, Camera* pCamera);

  bool OnCreate() override { return true; }
  // Entry; destroys the process when it returns false (it never does).
  bool OnIdle() override;
  // Empties the frame, key and permutation tables.
  bool OnDestroy() override;

  // Registers a frame with key 0, the front flag given and no back flag;
  // the entry's index, or -1 (nothing registered) past 64 frames or for a
  // null frame.
  int PushBackMeshFrame(MeshFrame* pFrame, bool bFirstPriority);
  bool Entry();
  // Sorts permutation entries top..end so that the keys they name ascend
  // (a quicksort on the middle entry's key; not stable, but deterministic).
  static void VectQSort(int top, int end, int* sort_tb, float* eye_to_p);

  STATE_STEP m_nState = STATE_INTT;
  Camera* m_pCamera;
  orvane::vector<MeshFrame*> m_pSortMeshFrame;
  orvane::vector<float> eye_to_p;
  orvane::vector<int> sort_tb;
  orvane::vector<bool> bFirstPriority_tb;
  orvane::vector<bool> bLastPriority_tb;
  int m_nBase_priority = 0x4000;
  uint8_t m_bFarFirst = 1;
  uint8_t m_bZeroWaterEnable = 0;
};
