#pragma once
// Fish bodies, their minds, a lure with the scene's line process and a boat
// over the generated fish chunk (read from the union resource area, as the
// in-game scenes share it), for the fuzz target and the benchmark of the
// fish minds and bodies. Each frame walks the processes and then plays the
// scene's part: boat distances, the granted orders. Construct after the
// engine heap is cleared; destroy before it is cleared again.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lib/bytes.h"
#include "stage/union/process/boatoperatorproc.h"
#include "stage/union/process/fishoperatorproc.h"
#include "stage/union/process/fishparticularmindproc.h"
#include "stage/union/process/lineupdateproc.h"
#include "stage/union/process/lureoperatorproc.h"
#include "system/type.h"

class CameraEx;
class DisplayList;
class ScratchPad;
class FishCreator;
class ViewPort;

namespace tools {

class FishPond {
 public:
  // n fish in a row across the lure's path, all of them noticing it. With
  // keepChunk the fish chunk stays loaded in the union area when the pond
  // goes, and the next pond puts its bytes back and uses it in place, its
  // labels already indexed (loading and indexing it was a third of a small
  // pond's cost); otherwise the pond leaves the union area empty.
  //
  // With keepWorld (which implies keepChunk) the engine's set-up, the camera
  // and the fish models outlive the pond, outside any heap clear, and the
  // next kept pond with the same kinds of fish borrows them: it only makes
  // its own lure, line, fish and minds (building the models and setting the
  // engine up was a fifth of a small fuzz input). The chunk's bytes are put
  // back as they stood once the models were made, so a borrowing pond sees
  // what a fresh one would. A pond that leaves anything behind in the
  // engine heap drops the kept set-up whole; WorldKept() then says false and
  // the caller empties the heap as before. Never clear the engine heap
  // while WorldKept(): call DropWorld() first.
  //
  // Every pond starts the game's random sequence from the same state, so a
  // pond plays the same whatever ran before it in the process.
  FishPond(unsigned int n, LURE_KIND lure, RIG_KIND rig, bool keepChunk = false, bool keepWorld = false);
  ~FishPond();
  FishPond(const FishPond&) = delete;
  FishPond& operator=(const FishPond&) = delete;

  // False when the creator, a fish or the lure could not be made.
  bool ok() const { return m_ok; }
  unsigned int size() const { return static_cast<unsigned int>(m_fish.size()); }
  FishOperatorProc* fish(unsigned int i) const { return m_fish[i]; }
  FishParticularMindProc* mind(unsigned int i) const { return m_minds[i]; }
  LureOperatorProc* lure() const { return m_lure; }
  LineUpdateProc* line() const { return m_line; }
  BoatOperatorProc* boat() { return &m_boat; }
  // The lure placed where the scene's retrieve would leave it.
  void PlaceLure(const POINT3D& p);
  // One frame: processes, then the scene's part. The camera stands still:
  // its view is built with the set-up, not each frame.
  void Frame();

  // Whether a kept set-up (see keepWorld) lives now.
  static bool WorldKept();
  // Tears a kept set-up down as a pond without keepWorld would have; the
  // chunk stays as keepChunk leaves it. Nothing when none is kept.
  static void DropWorld();

 private:
  // With the chunk the last pond kept still in place, its bytes put back
  // as loaded; false when the chunk must be loaded anew.
  static bool RestoreChunk(const Bytes& chunk);

  // The engine's set-up, the camera and the fish models: the pond's own, or
  // the kept one it borrows.
  struct Setting;
  // The kept one (see keepWorld), null when none lives.
  static std::unique_ptr<Setting>& Kept();

  bool m_ok = false;
  bool m_keepChunk = false;
  std::unique_ptr<Setting> m_own;
  Setting* m_setting = nullptr;
  CameraEx* m_cam = nullptr;
  LureOperatorProc* m_lure = nullptr;
  LineUpdateProc* m_line = nullptr;
  BoatOperatorProc m_boat;
  std::vector<FishOperatorProc*> m_fish;
  std::vector<FishParticularMindProc*> m_minds;
};

// Fuzz seeds of the fish minds and bodies, dir/fishbite/: a lure reeled
// past the fish, one stopping in front of them, one jerked about with the
// hook set at random, bitten and hooked ones, and fish let down again and
// again (their draws from the random sequence). False on an I/O failure.
bool WriteFishBiteSeeds(const std::string& dir);
// The same seeds by name, for the fuzz target's start-up check.
std::vector<std::pair<std::string, Bytes>> FishBiteSeeds();

}  // namespace tools
