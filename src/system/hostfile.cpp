/*
 * Both functions reach one function-local static pool, so it is constructed on first use,
 * whichever runs first.
 */
#include "system/hostfile.h"

#include "system/templatelib/freestore.h"

namespace {
using HostFileFreeStore = FreeStore<1, 16, 64>;
HostFileFreeStore* GetHostFileFreeStore() {
  static HostFileFreeStore pool;
  return &pool;
}
}  // namespace

void HostFile::InitResource() { GetHostFileFreeStore()->Init(); }

void HostFile::ClearResource() { GetHostFileFreeStore()->Clear(); }
