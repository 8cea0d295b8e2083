#pragma once
// The code the scene overlays stand for. An overlay file on the disc carries
// the header and image the loader checks; the code itself is compiled into
// the program, one module per overlay file, found here by the overlay's
// number (and so by its file name). A module has a Reset that stands in for
// the overlay's fresh data and static initialisers, run on every load, and,
// for the fifteen overlays that hold a scene, the factory of the scene's root
// process.
//
// The registry keeps which module is resident in each of the two regions. A
// load into a region evicts whatever was there; a module is resident from
// the moment its image has been loaded and initialised. Asking for the root
// process of a module that is not resident is an error that stops the
// program: the scene's code would not be in memory.
#include <cstdint>

class Process;

struct OverlayModule {
  const char* name;          // the overlay's file name, e.g. "TITLE.OVL"
  Process* (*createRoot)();  // the scene's root process; null for overlays that serve others
  void (*reset)();           // fresh data and static initialisers, on every load
};

class OverlayRegistry {
 public:
  // The module of overlay n (1..17); fatal for any other n.
  static const OverlayModule& Module(int nBlockNo);

  // The region of `group` is about to be overwritten: its module is gone.
  static void Evict(int group);
  // Overlay n's image has been loaded into its region: runs the module's
  // Reset and makes it the region's resident module.
  static void Loaded(int nBlockNo);
  static bool IsResident(int nBlockNo);
  // The overlay number resident in `group` (1 or 2), or 0.
  static int Resident(int group);

  // Creates the root process of overlay n's scene with its default
  // constructor (not yet inserted in the process tree). Fatal when the
  // module is not resident or holds no scene.
  static Process* CreateRootProcess(int nBlockNo);

  // How often overlay n's module has been reset (loaded) since start-up.
  static uint32_t ResetCount(int nBlockNo);

  // Forgets residency and counts (tests).
  static void Clear();
};
