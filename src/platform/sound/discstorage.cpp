/*
 * Finds files and reads their data for the sound driver through the shared Disc instance.
 */
#include "platform/sound/discstorage.h"

#include "platform/disc/disc.h"

namespace platform {

DiscSoundStorage& DiscSoundStorage::Instance() {
  static DiscSoundStorage storage;
  return storage;
}

bool DiscSoundStorage::Find(const std::string& path, uint32_t* lsn, uint32_t* size) {
  DiscFileRecord rec;
  if (!Disc::Instance().SearchFile(&rec, path.c_str())) return false;
  *lsn = rec.lsn;
  *size = rec.size;
  return true;
}

bool DiscSoundStorage::Read(uint32_t lsn, uint32_t count, uint8_t* out) {
  Disc& disc = Disc::Instance();
  if (!disc.Read(lsn, count, out, DiscReadMode{})) return false;
  // The read is only started above, so its error is asked for after this blocking wait.
  disc.Sync(Disc::kBlock);
  return disc.GetError() == Disc::kErrNone;
}

}  // namespace platform
