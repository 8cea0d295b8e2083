#pragma once
// The depth-buffer reader of the sun's occlusion test. What exists so far
// is what the engine's capture step calls: the read-back, which does
// nothing until the sun asks for one. The process itself comes with the
// lake environment work.

class GetZbufProc {
 public:
  // A read-back is wanted (set by the sun's process, which does not exist
  // yet).
  static int m_ZBufReadFlag;
  // Reads the depth block back when asked to; nothing otherwise.
  static void ZbufCapture();
};

// The capture step's depth read-back, once per frame after the list is
// closed.
void ZCapture();
