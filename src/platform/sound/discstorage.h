#pragma once
// The sound driver's data read from the platform's disc drive: the driver
// stand-in's default storage. A read goes through the same drive as the file
// layer's, so a read the drive refuses (it is busy with a file read) fails
// the driver's read loudly: the drive hand-over should never let that
// happen.
#include "platform/sound/soundstorage.h"

namespace platform {

class DiscSoundStorage final : public SoundStorage {
 public:
  static DiscSoundStorage& Instance();
  bool Find(const std::string& path, uint32_t* lsn, uint32_t* size) override;
  // Starts the read and waits for it (the driver's own processor waited for
  // its reads); false when the drive refuses it or the read fails.
  bool Read(uint32_t lsn, uint32_t count, uint8_t* out) override;
};

}  // namespace platform
