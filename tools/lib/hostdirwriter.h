#pragma once
// Writes a host-directory disc (the test back end of the drive): each file as
// a host file, placed on consecutive sectors from `firstLsn`, and the
// MANIFEST that names them.
#include <string>
#include <vector>

#include "lib/sampledisc.h"

namespace tools {

bool WriteHostDir(const std::string& dir, const std::vector<DiscFile>& files, std::string* error,
                  uint32_t firstLsn = 24);

}  // namespace tools
