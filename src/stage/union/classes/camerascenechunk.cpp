#include "stage/union/classes/camerascenechunk.h"

#include <cstdio>

namespace camerascene {

void* FindCameraScene(const ChunkLoad& load, int nScene, CameraSceneCheck* lpCheck) {
  CameraSceneCheck check;
  void* table = nullptr;
  const char* name = "?";
  if (nScene >= 0 && nScene < kNumLabels) {
    name = kLabels[nScene].m_lpszLabelName;
    table = load.GetChunkData(static_cast<uint32_t>(nScene));
    check = CheckCameraScene(table, load.GetChunkDataSize(static_cast<uint32_t>(nScene)), kForms[nScene]);
  }
  if (lpCheck != nullptr) *lpCheck = check;
  if (check.Ok()) return table;
  std::fprintf(stderr, "camera scene %s: %s; the scene keeps its fixed camera\n", name,
               CameraSceneCheckText(check.m_nResult));
  return nullptr;
}

CameraSceneLoad::CameraSceneLoad() { SetChunkLoadInfo(kChunkFile, kNumLabels, kLabels); }

CameraSceneLoad::STATE CameraSceneLoad::Step() {
  if (m_nState != LOADING) return m_nState;
  if (m_nStep == CL_STEP_INIT) {
    m_lpChunkFile = ChunkFile::Create(m_lpszChunkFileName, ChunkFile::READMODE_HEAP);
    m_lpLinkFile = m_lpChunkFile;
    m_lpChunkFile->Read(nullptr);
    m_nStep = CL_STEP_LOAD;
  }
  if (m_nStep == CL_STEP_LOAD) {
    m_lpChunkFile->Update();
    if (m_lpChunkFile->IsError()) {
      char why[256];
      m_lpChunkFile->DescribeError(why, sizeof why);
      std::fprintf(stderr, "camera scenes: %s; the scenes keep their fixed cameras\n", why);
      m_nState = FAILED;
      return m_nState;
    }
    if (!m_lpChunkFile->IsReadEnd()) return m_nState;
    m_nStep = CL_STEP_LINK;
  }
  // The links (the base's step from here on).
  if (StepLoad(m_lpChunkFile)) m_nState = READY;
  return m_nState;
}

}  // namespace camerascene
