/*
 * Builds each pool on its first request and returns that same object afterwards.
 */
#include "system/cdvdheap.h"

CdvdFileFreeStore* GetCdvdFileFreeStore() {
  static CdvdFileFreeStore pool;
  return &pool;
}

FileBinderFreeStore* GetFileBinderFreeStore() {
  static FileBinderFreeStore pool;
  return &pool;
}
