#pragma once
// The movie file's name and the player's reads into the read ring
// (docs/movies.md). Which back end reads the bytes (disc streaming or a
// host file) is the caller's; these rules are the player's own.
#include <cstdint>
#include <functional>
#include <string>

#include "stage/sysmovie/readbuf.h"

namespace sysmovie {

// Where a movie name leads: "cdrom0:" names are searched on the disc with
// '\' separators, upper case and ";1" appended unless a version is given;
// any other device is a host file "device:rest"; no device means "host0".
struct StrFileName {
  bool isOnCD = false;
  std::string search;
};
StrFileName strFileName(const std::string& filename);

enum class ReadTurn {
  kNone,        // nothing to read, or less than a whole unit free
  kRead,        // one unit read and committed
  kFailed,      // the read failed: the movie ends
  kMisaligned,  // a host read short of a unit before the file's end: the movie ends
};

// One read turn (the player's HookFileRead): with bytes left in the file
// (*readrest > 0) and at least one unit free, reads exactly one unit at
// the ring's put position through `read` (which returns the bytes read, or
// below 0 on failure), commits what it read and takes it off *readrest.
// A disc read brings whole sectors, so its last read may bring bytes past
// the file's end (*readrest goes below 0); a host read must bring the
// whole unit unless the file ends within it, or every later read would
// start off a unit's boundary.
ReadTurn ReadOneUnit(ReadBuf* b, int* readrest, bool onDisc, const std::function<int(uint8_t*, int)>& read);

}  // namespace sysmovie
