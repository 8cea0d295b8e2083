/*
 * Holds the state shared by drawable nodes: a transform and a list of cameras in which null marks
 * a free entry. Lookups, additions and removals all scan that list from the front.
 */
#include "frame.h"

Frame::Frame(Camera* camera)
    : t(0.0f, 0.0f, 0.0f, 1.0f), r(0.0f, 0.0f, 0.0f), s(1.0f, 1.0f, 1.0f, 1.0f), m_bEnabled(1) {
  // Virtual calls in a constructor do not reach a derived override, and the qualified name makes
  // that plain.
  Frame::SetCamera(camera);
  t = POINT3D(0.0f, 0.0f, 0.0f, 1.0f);
  r = FANGLE(0.0f, 0.0f, 0.0f);
  s = POINT3D(1.0f, 1.0f, 1.0f, 1.0f);
}

Frame::~Frame() = default;

void Frame::FillDisplayList() {}

void Frame::SetCamera(Camera* camera) { AppendCamera(camera); }

bool Frame::QueryCamera(Camera* camera) const {
  // Without this test a null query would match a freed entry.
  if (camera == nullptr) return false;
  for (unsigned int i = 0; i < m_cameraVector.size(); ++i) {
    if (m_cameraVector[i] == camera) return true;
  }
  return false;
}

Camera* Frame::GetCamera(unsigned int index) const {
  return index < m_cameraVector.size() ? m_cameraVector[index] : nullptr;
}

void Frame::AppendCamera(Camera* camera) {
  // Looked up first: a camera held behind a freed entry must not be stored
  // a second time in that entry.
  if (camera == nullptr || QueryCamera(camera)) return;
  for (unsigned int i = 0; i < m_cameraVector.size(); ++i) {
    if (m_cameraVector[i] == nullptr) {
      m_cameraVector[i] = camera;
      return;
    }
  }
  m_cameraVector.push_back(camera);
}

bool Frame::RemoveCamera(Camera* camera) {
  if (camera == nullptr) return false;
  for (unsigned int i = 0; i < m_cameraVector.size(); ++i) {
    if (m_cameraVector[i] == camera) {
      // The entry is cleared, not erased, so other cameras keep their index and the entry count
      // does not shrink.
      m_cameraVector[i] = nullptr;
      return true;
    }
  }
  return false;
}
