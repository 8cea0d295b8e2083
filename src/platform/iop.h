#pragma once
// The input/output processor as start-up sees it: reboot with a replacement
// image from the disc, then load modules from the disc one by one. There is
// no second processor: a reboot or a module load succeeds when the named
// file is on the disc in the drive and carries our small placeholder header
// naming that very file (docs/disc.md), and fails otherwise, with the reason
// kept for the caller's message. What the modules stand for (pads, card,
// sound driver) lives in the platform's other stand-ins; the record of what
// was loaded lets them, and tests, check that start-up brought them up.
// Loading the sound driver's module starts the sound driver stand-in
// (platform::SoundDriver), and a reboot stops it.
//
// The processor reads the disc by itself, so these reads go straight to the
// medium and never disturb the drive's command state.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

class Iop {
 public:
  // Results of Reboot and Sync: 1 done, 0 not (the console's convention).
  // LoadModule: the module's id (0 and up) or one of these.
  static constexpr int kNoFile = -1;       // the file is not on the disc (or no disc)
  static constexpr int kNotAModule = -2;   // the file's header is not a module's / image's
  static constexpr int kWrongModule = -3;  // the header names another file
  static constexpr int kNotRebooted = -4;  // modules load only after a reboot

  // Replaces the processor's image with `path` ("cdrom0:\PIKRA\IOPRP255.IMG;1").
  // All loaded modules are gone afterwards. 1 on success, 0 on failure.
  static int Reboot(const char* path);
  // 1 once the last reboot has completed (at once here), 0 without one.
  static int Sync();
  // Loads the module file `path`; its id, or a negative result above.
  static int LoadModule(const char* path);

  // Whether a module of this file name ("MAIN.IRX") is loaded.
  static bool IsModuleLoaded(const char* name);
  // Names of the loaded modules, in load order.
  static const std::vector<std::string>& LoadedModules();
  // The image of the last successful reboot ("IOPRP255.IMG"), or empty.
  static const std::string& Image();
  // Why the last failed call failed, naming the file; empty after success.
  static const std::string& LastError();

  // Back to power-on: not rebooted, nothing loaded.
  static void Reset();

  // The module whose load starts the sound driver.
  static constexpr const char* kSoundDriverModule = "MAIN.IRX";

  // The placeholder header (docs/disc.md).
  static constexpr uint32_t kHeaderSize = 64;
  static constexpr uint32_t kKindModule = 1;
  static constexpr uint32_t kKindImage = 2;
};

}  // namespace platform
