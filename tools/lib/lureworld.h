#pragma once
// A lure operator on the sample disc's generated lake, for the fuzz target
// and the benchmark of the lure's collision response: the camera and
// mesh-frame tree its frames need, the lake set, and one lure placed in the
// water. Construct after the engine heap is cleared; destroy before it is
// cleared again.
#include <cstdint>
#include <string>

#include "lib/bytes.h"
#include "stage/union/process/lureoperatorproc.h"
#include "system/type.h"

class Topographies;

namespace tools {

class LureWorld {
 public:
  // False from ok() when the lake set or the lure could not be made.
  LureWorld(LURE_KIND lure, RIG_KIND rig, const POINT3D& start);
  ~LureWorld();
  LureWorld(const LureWorld&) = delete;
  LureWorld& operator=(const LureWorld&) = delete;

  bool ok() const { return m_lure != nullptr && m_lake != nullptr; }
  LureOperatorProc* lure() const { return m_lure; }
  // One frame: the lure moved by v, then its collision check.
  void Step(const POINT3D& v);
  // One frame from three bytes (the fuzz target's frames): the glide flag
  // in the first byte's top bit, each axis (byte & 0x7F − 63.5) / 32 units.
  void StepFromBytes(const uint8_t* b);

 private:
  // The lake's block, shared by every world of the process: the
  // topographies only read it, and copying it was a tenth of an input.
  const Bytes& m_block;
  Topographies* m_lake = nullptr;
  LureOperatorProc* m_lure = nullptr;
};

// Fuzz seeds of the lure's response, dir/lureresponse/: a sinking minnow
// sinking onto the bed, a worm on the Texas rig dragged along it while
// gliding, and a hard bait on a rig (refused). False on an I/O failure.
bool WriteLureResponseSeeds(const std::string& dir);

}  // namespace tools
