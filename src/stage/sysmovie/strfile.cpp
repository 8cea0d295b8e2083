#include "stage/sysmovie/strfile.h"

#include <cctype>

namespace sysmovie {

StrFileName strFileName(const std::string& filename) {
  StrFileName out;
  const std::size_t colon = filename.find(':');
  if (colon == std::string::npos) {
    out.search = "host0:" + filename;
    return out;
  }
  const std::string device = filename.substr(0, colon);
  const std::string rest = filename.substr(colon + 1);
  if (device != "cdrom0") {
    out.search = device + ":" + rest;
    return out;
  }
  out.isOnCD = true;
  for (char c : rest) {
    out.search.push_back(c == '/' ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  if (out.search.find(';') == std::string::npos) out.search += ";1";
  return out;
}

ReadTurn ReadOneUnit(ReadBuf* b, int* readrest, bool onDisc, const std::function<int(uint8_t*, int)>& read) {
  uint8_t* put = nullptr;
  const int free = readBufBeginPut(b, &put);
  if (*readrest <= 0 || free < kReadUnit) return ReadTurn::kNone;
  const int got = read(put, kReadUnit);
  if (got < 0 || got > kReadUnit) return ReadTurn::kFailed;
  if (!onDisc && got < kReadUnit && got < *readrest) return ReadTurn::kMisaligned;
  if (onDisc && got == 0) return ReadTurn::kFailed;  // no sector came: it would never end
  *readrest -= readBufEndPut(b, got);
  return ReadTurn::kRead;
}

}  // namespace sysmovie
