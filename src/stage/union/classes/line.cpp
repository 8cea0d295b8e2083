#include "stage/union/classes/line.h"

Line::Line(Camera* lpCamera) : m_lpCamera(lpCamera) {}

Line::~Line() = default;

Line* Line::Create(Camera* lpCamera, unsigned int wLineSplit, unsigned int meshFormat) {
  (void)wLineSplit;
  (void)meshFormat;
  return new Line(lpCamera);
}

bool Line::Destroy(Line* lpLine) {
  delete lpLine;
  return true;
}
