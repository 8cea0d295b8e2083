/*
 * Gives each registered frame a sort key from its distance to the camera, sorts a permutation of
 * indices by those keys, and hands out draw priorities in sorted order. OnIdle drives Entry, whose
 * first call only advances the state. The tables run in parallel: one index names the same frame
 * in all of them, and the frames themselves are never moved.
 */
#include "drawsortproc.h"

#include <cmath>

#include "camera.h"
#include "meshframe.h"

DrawSortProc::DrawSortProc(Camera* pCamera) : m_pCamera(pCamera) {}

DrawSortProc* DrawSortProc::CreateDrawSortProc(Process* pParent, Camera* pCamera) {
  auto* p = new DrawSortProc(pCamera);
  p->Create(pParent, PRI_NORMAL, PP_TAIL);
  return p;
}

bool DrawSortProc::OnIdle() {
  if (!Entry()) DestroyProcess();
  return true;
}

bool DrawSortProc::OnDestroy() {
  m_pSortMeshFrame.clear();
  eye_to_p.clear();
  sort_tb.clear();
  return true;
}

int DrawSortProc::PushBackMeshFrame(MeshFrame* pFrame, bool bFirstPriority) {
  // The sort reads the tables as one contiguous block.
  if (pFrame == nullptr || m_pSortMeshFrame.size() >= kMaxFrames) return -1;
  m_pSortMeshFrame.push_back(pFrame);
  eye_to_p.push_back(0.0f);
  sort_tb.push_back(0);
  bFirstPriority_tb.push_back(bFirstPriority);
  bLastPriority_tb.push_back(false);
  return static_cast<int>(m_pSortMeshFrame.size()) - 1;
}

bool DrawSortProc::Entry() {
  if (m_nState == STATE_INTT) {
    m_nState = STATE_SORT;
    return true;
  }
  if (m_nState != STATE_SORT) return true;
  const int n = static_cast<int>(m_pSortMeshFrame.size());
  if (n == 0 || m_pCamera == nullptr) return true;
  const POINT3D& c = m_pCamera->t;
  for (int i = 0; i < n; ++i) {
    // Starting again from the identity makes the order depend on this frame's keys alone, even
    // among equal ones.
    sort_tb[i] = i;
    float key;
    if (bFirstPriority_tb[i]) {
      key = 30000.0f - static_cast<float>(i);
    } else {
      const POINT3D& p = m_pSortMeshFrame[i]->t;
      const float dx = c.x - p.x, dy = c.y - p.y, dz = c.z - p.z;
      const float d = dx == 0.0f && dy == 0.0f && dz == 0.0f
                          ? 0.0f
                          : std::sqrt(dx * dx + dy * dy + dz * dz);
      key = m_bFarFirst != 0 ? d : -d;
      // A frame at exactly y = 0 counts as above the water; a camera at exactly y = 0 is on
      // neither side, so nothing is raised.
      if (m_bZeroWaterEnable != 0 && ((c.y > 0.0f && p.y < 0.0f) || (c.y < 0.0f && p.y >= 0.0f))) {
        key += 30001.0f;
      }
    }
    if (bLastPriority_tb[i]) key = 0.0f;
    eye_to_p[i] = key;
  }
  VectQSort(0, n - 1, &sort_tb[0], &eye_to_p[0]);
  for (int k = 0; k < n; ++k) {
    // With base 0x4000 and three frames the priorities are 0x4000, 0x4001 and 0x4002.
    const auto pri = static_cast<MeshFrame::PRIORITY>(static_cast<uint16_t>(m_nBase_priority + k));
    m_pSortMeshFrame[sort_tb[k]]->ChangePriority(pri, MeshFrame::PP_TAIL);
  }
  return true;
}

void DrawSortProc::VectQSort(int top, int end, int* tb, float* key) {
  // The pivot is kept as a value because the swaps move the entry it came from. Keys 5, 2, 9 give
  // pivot 2 and end as permutation 1, 0, 2.
  const float v = key[tb[(top + end) / 2]];
  int i = top;
  int j = end;
  for (;;) {
    while (key[tb[i]] < v) ++i;
    while (v < key[tb[j]]) --j;
    if (i >= j) break;
    const int tmp = tb[i];
    tb[i] = tb[j];
    tb[j] = tmp;
    ++i;
    --j;
  }
  if (top < i - 1) VectQSort(top, i - 1, tb, key);
  if (j + 1 < end) VectQSort(j + 1, end, tb, key);
}
