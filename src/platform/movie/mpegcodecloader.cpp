// Opens the codec library on demand and closes it after its last decoder
// (see mpegcodec.h for why).
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <mutex>
#include <string>

#include "platform/movie/mpegcodec.h"

extern "C" __attribute__((weak)) const platform::MpegCodecTable* EngineMpegCodecTable();

namespace platform {

namespace {

std::mutex gLock;
void* gHandle = nullptr;
const MpegCodecTable* gTable = nullptr;
int gOpen = 0;  // decoders made from gHandle's table

// The library beside the executable (the build tree keeps them together);
// the loader's own search when the executable's path cannot be read.
std::string CodecPath() {
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return kMpegCodecFile;
  std::string path(self, static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(kMpegCodecFile) : path.substr(0, slash + 1) + kMpegCodecFile;
}

// The table, linked in or opened; nullptr with *error.
const MpegCodecTable* Table(std::string* error) {
  if (&EngineMpegCodecTable != nullptr) return EngineMpegCodecTable();
  if (gTable != nullptr) return gTable;
  // RTLD_NOW: a library that does not fit fails here, with the missing name.
  int flags = RTLD_NOW | RTLD_LOCAL;
#if defined(ENGINE_ASAN)
  // Under the sanitizer the library stays mapped once opened: the
  // libraries' one-time allocations hang off their own data, and once it
  // is unmapped LeakSanitizer sees them as leaks.
  flags |= RTLD_NODELETE;
#endif
  void* handle = dlopen(CodecPath().c_str(), flags);
  if (handle == nullptr) {
    const char* why = dlerror();
    *error = std::string("cannot load the movie decoder library: ") + (why != nullptr ? why : kMpegCodecFile);
    return nullptr;
  }
  using Entry = const MpegCodecTable* (*)();
  auto entry = reinterpret_cast<Entry>(dlsym(handle, kMpegCodecEntry));
  const MpegCodecTable* t = entry != nullptr ? entry() : nullptr;
  if (t == nullptr || t->version != kMpegCodecVersion) {
    *error = std::string("the movie decoder library ") + kMpegCodecFile + " is not this executable's";
    dlclose(handle);
    return nullptr;
  }
  gHandle = handle;
  gTable = t;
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
