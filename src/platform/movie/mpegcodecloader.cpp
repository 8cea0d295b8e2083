// Opens the codec library on demand and closes it after its last decoder
// (see mpegcodec.h for why).
#include <dlfcn.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/movie/librarypages.h"
#include "platform/movie/mpegcodec.h"
#include "platform/sidelibrary.h"

extern "C" __attribute__((weak)) const platform::MpegCodecTable* EngineMpegCodecTable();

namespace platform {

namespace {

std::mutex gLock;
void* gHandle = nullptr;
const MpegCodecTable* gTable = nullptr;
int gOpen = 0;  // decoders made from gHandle's table
// The file mappings before the library was opened, until its first decoder
// is made.
std::vector<std::uintptr_t> gMappedBefore;
bool gJustOpened = false;

// The table, linked in or opened; nullptr with *error.
const MpegCodecTable* Table(std::string* error) {
  if (&EngineMpegCodecTable != nullptr) return EngineMpegCodecTable();
  if (gTable != nullptr) return gTable;
  int flags = 0;
#if defined(ENGINE_ASAN)
  // Under the sanitizer the library stays mapped once opened: the
  // libraries' one-time allocations hang off their own data, and once it
  // is unmapped LeakSanitizer sees them as leaks.
  flags |= RTLD_NODELETE;
#endif
  void* handle = nullptr;
  gMappedBefore = FileMappingStarts();
  const MpegCodecTable* t = OpenSideLibrary<MpegCodecTable>(kMpegCodecFile, kMpegCodecEntry, kMpegCodecVersion,
                                                            "movie decoder library", flags, &handle, error);
  if (t == nullptr) return nullptr;
  gHandle = handle;
  gTable = t;
  gJustOpened = true;
  return t;
}

void CloseIfUnused() {
  if (gOpen == 0 && gHandle != nullptr) {
    dlclose(gHandle);
    gHandle = nullptr;
    gTable = nullptr;
  }
}

}  // namespace

bool OpenMpegCodec(MpegCodecHandle* out, std::string* error) {
  std::lock_guard<std::mutex> hold(gLock);
  const MpegCodecTable* t = Table(error);
  if (t == nullptr) return false;
  MpegCodec* codec = t->create(error);
  if (codec == nullptr) {
    CloseIfUnused();
    return false;
  }
  if (gJustOpened) {
    // The chain's pages that only its loading and the decoder's set-up
    // touched leave the process (they stay cached): decoding touches a
    // small part of them again. See librarypages.h.
    gJustOpened = false;
    DropCleanLibraryPages(gMappedBefore);
    gMappedBefore = {};
  }
  ++gOpen;
  out->codec = codec;
  out->inputPadding = t->inputPadding;
  return true;
}

void CloseMpegCodec(MpegCodecHandle* handle) {
  if (handle->codec == nullptr) return;
  std::lock_guard<std::mutex> hold(gLock);
  delete handle->codec;  // the library's code: before it is closed
  handle->codec = nullptr;
  --gOpen;
  CloseIfUnused();
}

}  // namespace platform
