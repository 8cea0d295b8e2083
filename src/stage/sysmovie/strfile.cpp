/*
 * Turns a movie name into a search name, finds the file on the disc and reads it in whole sectors,
 * waiting for each read to finish. StrFile carries the first sector, size and position from the
 * open to the reads. ReadOneUnit stands apart from StrFile: it fills the ring through whatever
 * reader it is given, and touches the ring and the remaining count only once the read has passed
 * its checks.
 */
#include "stage/sysmovie/strfile.h"

#include <cctype>
#include <cstdio>

#include "platform/disc/disc.h"

namespace sysmovie {

// The first colon ends the device, so "cdrom0:movie/a.pss" is searched as "MOVIE\A.PSS;1", without
// the device.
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
  // The free space may wrap, but while every earlier commit was a whole unit, the put position
  // sits on a unit boundary and the unit read here is contiguous.
  if (*readrest <= 0 || free < kReadUnit) return ReadTurn::kNone;
  const int got = read(put, kReadUnit);
  if (got < 0 || got > kReadUnit) return ReadTurn::kFailed;
  if (!onDisc && got < kReadUnit && got < *readrest) return ReadTurn::kMisaligned;
  if (onDisc && got == 0) return ReadTurn::kFailed;  // no sector came: it would never end
  *readrest -= readBufEndPut(b, got);
  return ReadTurn::kRead;
}

int strFileOpen(StrFile* file, const char* filename, bool quiet) {
  const StrFileName where = strFileName(filename != nullptr ? filename : "");
  *file = StrFile{};
  file->isOnCD = where.isOnCD ? 1 : 0;
  file->search = where.search;
  if (!where.isOnCD) {
    if (!quiet) std::fprintf(stderr, "Cannot open '%s'(sceOpen)\n", where.search.c_str());
    return 0;
  }
  platform::DiscFileRecord rec;
  if (!platform::Disc::Instance().SearchFile(&rec, where.search.c_str())) {
    if (!quiet) std::fprintf(stderr, "Cannot open '%s'(sceCdSearchFile)\n", where.search.c_str());
    return 0;
  }
  file->lsn = rec.lsn;
  // The size field is a signed int, so a larger record is cut to the greatest int instead of
  // turning negative.
  file->size = static_cast<int>(rec.size > 0x7FFFFFFFu ? 0x7FFFFFFFu : rec.size);
  return 1;
}

int strFileRead(StrFile* file, uint8_t* buff, int size) {
  if (file->isOnCD == 0 || size <= 0) return -1;
  const uint32_t sectorBytes = platform::Disc::kSectorSize;
  const uint32_t total = static_cast<uint32_t>(file->size);
  if (file->pos >= total) return 0;
  uint32_t sectors = static_cast<uint32_t>(size) / sectorBytes;
  // Rounded up so that a partial last sector is still read: 5,000 bytes left need 3 sectors, which
  // bring 6,144.
  const uint32_t needed = (total - file->pos + sectorBytes - 1) / sectorBytes;
  if (sectors > needed) sectors = needed;
  if (sectors == 0) return 0;
  platform::Disc& disc = platform::Disc::Instance();
  // A read still under way is waited out before this one is issued; the second Sync below makes
  // sure buff is filled before the error is checked.
  if (disc.IsReading()) disc.Sync(platform::Disc::kBlock);
  platform::DiscReadMode mode;
  mode.spindleControl = 0;
  if (!disc.Read(file->lsn + file->pos / sectorBytes, sectors, buff, mode)) return -1;
  disc.Sync(platform::Disc::kBlock);
  if (disc.GetError() != platform::Disc::kErrNone) return -1;
  // Moved only after success, so a failed read can be tried again from the same sector. The last
  // read may carry it past the size, which the test at the top allows for.
  file->pos += sectors * sectorBytes;
  return static_cast<int>(sectors * sectorBytes);
}

void strFileClose(StrFile* file) {
  // Nothing streams past a read: the drive is left idle.
  file->pos = 0;
}

}  // namespace sysmovie
