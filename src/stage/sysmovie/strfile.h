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

// The movie file the player streams from (its `infile`). On the disc it is
// the directory entry found (first sector and size) and the read position;
// no host file system is mapped in the engine, so a host name never opens.
struct StrFile {
  int isOnCD = 0;
  int size = 0;        // the file's bytes
  uint32_t lsn = 0;    // its first sector
  uint32_t pos = 0;    // bytes read so far (whole sectors)
  std::string search;  // the name searched, for messages
};
// 1 when the file was found (its size and first sector recorded, reading
// from its start), 0 when not: "Cannot open '<search>'(sceCdSearchFile)"
// for a disc name, "(sceOpen)" for a host name. Quiet when `quiet` (the
// caller's retries print once).
int strFileOpen(StrFile* file, const char* filename, bool quiet = false);
// Reads whole sectors, at most size / 2048 and no more than the file still
// has, to buff; the bytes read (a whole number of sectors, so the last read
// may bring bytes past the file's end), 0 at the end, -1 on a failed read.
int strFileRead(StrFile* file, uint8_t* buff, int size);
void strFileClose(StrFile* file);

}  // namespace sysmovie
