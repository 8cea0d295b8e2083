/*
 * Loads the camera path file step by step and hands out a scene's table only after checking it.
 * Failures are reported on stderr and leave the program running.
 */
#include "stage/union/classes/camerascenechunk.h"

#include <cstdio>

namespace camerascene {

void* FindCameraScene(const ChunkLoad& load, int nScene, CameraSceneCheck* lpCheck) {
  CameraSceneCheck check;
  void* table = nullptr;
  const char* name = "?";
  if (nScene >= 0 && nScene < kNumLabels) {
    name = kLabels[nScene].m_lpszLabelName;
    // The scene number serves as the chunk index and as the index into kLabels and kForms, so all
    // three must keep one order.
    table = load.GetChunkData(static_cast<uint32_t>(nScene));
    check = CheckCameraScene(table, load.GetChunkDataSize(static_cast<uint32_t>(nScene)), kForms[nScene]);
  }
  // Copied before the verdict, so the caller also learns why a table was refused.
  if (lpCheck != nullptr) *lpCheck = check;
  if (check.Ok()) return table;
  std::fprintf(stderr, "camera scene %s: %s; the scene keeps its fixed camera\n", name,
               CameraSceneCheckText(check.m_nResult));
  return nullptr;
}

CameraSceneLoad::CameraSceneLoad() { SetChunkLoadInfo(kChunkFile, kNumLabels, kLabels); }

CameraSceneLoad::STATE CameraSceneLoad::Step() {
  // READY and FAILED are final: later calls neither read again nor repeat the warning.
  if (m_nState != LOADING) return m_nState;
  StartRead();
  switch (StepLoadOrFail(m_lpChunkFile)) {
    case LP_LOADING:
      break;
    case LP_LINKED:
      m_nState = READY;
      break;
    case LP_FAILED: {
      char why[256];
      m_lpChunkFile->DescribeError(why, sizeof why);
      std::fprintf(stderr, "camera scenes: %s; the scenes keep their fixed cameras\n", why);
      m_nState = FAILED;
      break;
    }
  }
  return m_nState;
}

}  // namespace camerascene
