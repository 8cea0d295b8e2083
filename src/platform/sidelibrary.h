#pragma once
// Libraries the executable opens only when a run needs them (the window
// library, the movie decoder library), each kept beside the executable and
// reached through one entry point that returns its table of functions. A
// library that does not fit fails at open with a message, never at a call.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <string>

namespace platform {

// `file` beside the executable (the build tree keeps them together); the
// bare name, for the loader's own search, when the executable's path
// cannot be read.
inline std::string SideLibraryPath(const char* file) {
  char self[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return file;
  std::string path(self, static_cast<std::size_t>(n));
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(file) : path.substr(0, slash + 1) + file;
}

// Opens `file` beside the executable and returns its table, whose `version`
// must be `version`; on success *handle is the library's handle (for
// dlclose). nullptr with *error naming the library (`what`) when it cannot
// be opened, has no entry or is another build's. RTLD_NOW: a library that
// does not fit this executable fails here, with the missing name.
template <typename Table>
const Table* OpenSideLibrary(const char* file, const char* entryName, decltype(Table::version) version, const char* what,
                             int extraFlags, void** handle, std::string* error) {
  void* h = dlopen(SideLibraryPath(file).c_str(), RTLD_NOW | RTLD_LOCAL | extraFlags);
  if (h == nullptr) {
    const char* why = dlerror();
    *error = std::string("cannot load the ") + what + ": " + (why != nullptr ? why : file);
    return nullptr;
  }
  using Entry = const Table* (*)();
  auto entry = reinterpret_cast<Entry>(dlsym(h, entryName));
  const Table* t = entry != nullptr ? entry() : nullptr;
  if (t == nullptr || t->version != version) {
    *error = std::string("the ") + what + " " + file + " is not this executable's";
    dlclose(h);
    return nullptr;
  }
  *handle = h;
  return t;
}

}  // namespace platform
