/*
 * Compares the device number behind descriptor 2 with that of /dev/null; the buffer is static
 * because stderr uses it after the call.
 */
#include "lib/fuzzstderr.h"

#include <sys/stat.h>

#include <cstdio>

namespace tools {

bool BufferStderrWhenDiscarded() {
  struct stat err {};
  struct stat null {};
  if (fstat(2, &err) != 0 || stat("/dev/null", &null) != 0) return false;
  if (!S_ISCHR(err.st_mode) || err.st_rdev != null.st_rdev) return false;
  static char buffer[1 << 16];
  return std::setvbuf(stderr, buffer, _IOFBF, sizeof buffer) == 0;
}

}  // namespace tools
