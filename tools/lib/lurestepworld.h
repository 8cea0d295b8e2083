#pragma once
// A lure operator running its whole frame step on the sample lake, for the
// fuzz target and the benchmark of the step: the lure of a kind and rig in
// the water on its line (with its sinker, beads and swivel frames where the
// rig has them), a game camera so the step translates, and a rod tip the
// line runs to. Construct after the engine heap is cleared; destroy before
// it is cleared again (or stand it on a kept LureLake: see LureWorld).
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib/lureworld.h"
#include "stage/union/process/lureoperatorproc.h"

class CameraEx;
class ViewPort;

namespace tools {

class LureStepWorld {
 public:
  LureStepWorld(LURE_KIND lure, RIG_KIND rig, const POINT3D& start);
  LureStepWorld(LureLake& lake, LURE_KIND lure, RIG_KIND rig, const POINT3D& start);
  ~LureStepWorld();
  LureStepWorld(const LureStepWorld&) = delete;
  LureStepWorld& operator=(const LureStepWorld&) = delete;

  bool ok() const { return m_world.ok() && m_camera != nullptr; }
  LureOperatorProc* lure() const { return m_world.lure(); }
  const POINT3D& tip() const { return m_tip; }
  float lineLength() const { return m_fLineLength; }

  // One frame step with the scene's inputs: the pull, the rod-action
  // button and the line length.
  void Frame(const POINT3D& pull, bool action, float lineLength);
  // One frame from four bytes (the fuzz target's frames): the pull's axes
  // (byte & 0x7F − 63.5) / 64 from the first three, the action button in
  // the fourth's bit 0, a fresh start of the water state in bit 1, the
  // line reeled in or paid out by (bits 4..7 − 8) / 4.
  void FrameFromBytes(const uint8_t* b);
  // Whether every position the step keeps is finite.
  bool Finite() const;

 private:
  void Place(RIG_KIND rig, const POINT3D& start);

  LureWorld m_world;
  ViewPort* m_view = nullptr;
  CameraEx* m_camera = nullptr;
  POINT3D m_tip;
  float m_fLineLength = 0.0f;
};

// Fuzz seeds of the frame step, dir/lurestep/: a minnow reeled in, a worm
// on the Texas rig let down and twitched, a drop shot on the bed, and a
// hard bait on a rig (refused). False on an I/O failure.
bool WriteLureStepSeeds(const std::string& dir);
// The same seeds by name.
std::vector<std::pair<std::string, Bytes>> LureStepSeeds();

}  // namespace tools
