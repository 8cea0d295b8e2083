#pragma once
// A lure operator on the sample disc's generated lake, for the fuzz target
// and the benchmark of the lure's collision response: the camera and
// mesh-frame tree its frames need, the lake set, and one lure placed in the
// water. Construct after the engine heap is cleared; destroy before it is
// cleared again. A world may also stand on a lake kept from one world to
// the next (LureLake), which the lure fuzz targets keep across inputs.
#include <cstdint>
#include <memory>
#include <string>

#include "lib/bytes.h"
#include "stage/union/process/lureoperatorproc.h"
#include "system/type.h"

class Topographies;

namespace tools {

// The lake set on the sample block with the camera and mesh-frame trees a
// lure's frames hang in. The topographies only read their block, and a
// query leaves nothing in the set (the obstacle list a query fills is
// emptied when a world ends), so one lake serves any number of worlds in
// turn. Construct after the engine heap is cleared; destroy before it is
// cleared again.
class LureLake {
 public:
  LureLake();
  ~LureLake();
  LureLake(const LureLake&) = delete;
  LureLake& operator=(const LureLake&) = delete;

  bool ok() const { return m_lake != nullptr; }
  Topographies* topographies() const { return m_lake; }

 private:
  // The lake's block, shared by every lake of the process: the
  // topographies only read it, and copying it was a tenth of an input.
  const Bytes& m_block;
  Topographies* m_lake = nullptr;
};

class LureWorld {
 public:
  // False from ok() when the lake set or the lure could not be made.
  LureWorld(LURE_KIND lure, RIG_KIND rig, const POINT3D& start);
  // The same on `lake`, which outlives the world and is left as it was
  // found: every block the world takes from the engine heap goes back.
  LureWorld(LureLake& lake, LURE_KIND lure, RIG_KIND rig, const POINT3D& start);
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
  void MakeLure(LURE_KIND lure, RIG_KIND rig, const POINT3D& start);

  std::unique_ptr<LureLake> m_ownLake;  // null on a kept lake
  Topographies* m_lake = nullptr;
  LureOperatorProc* m_lure = nullptr;
};

// Fuzz seeds of the lure's response, dir/lureresponse/: a sinking minnow
// sinking onto the bed, a worm on the Texas rig dragged along it while
// gliding, and a hard bait on a rig (refused). False on an I/O failure.
bool WriteLureResponseSeeds(const std::string& dir);

}  // namespace tools
