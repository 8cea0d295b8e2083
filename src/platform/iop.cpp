#include "platform/iop.h"

#include <cstring>
#include <string_view>

#include "platform/disc/disc.h"
#include "platform/disc/discimage.h"
#include "platform/printable.h"
#include "platform/sound/sounddriver.h"

namespace platform {
namespace {

struct IopState {
  bool rebooted = false;
  std::string image;
  std::vector<std::string> modules;
  std::string lastError;
};

IopState& State() {
  static IopState s;
  return s;
}

uint32_t Le32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The file name a path stands for: its last component without the version.
std::string LeafName(std::string_view path) {
  const std::size_t cut = path.find_last_of("\\/:");
  std::string_view leaf = cut == std::string_view::npos ? path : path.substr(cut + 1);
  const std::size_t semi = leaf.find(';');
  if (semi != std::string_view::npos) {
    leaf = leaf.substr(0, semi);
  }
  return std::string(leaf);
}

// Reads `path` from the disc in the drive and checks its placeholder
// header: the magic, version 1, `kind`, and the name of the file asked for.
// 0 when it is right, else a negative result with the reason recorded.
int CheckFile(const char* path, uint32_t kind, const char* what) {
  IopState& s = State();
  const std::string shown = path != nullptr ? path : "(null)";
  std::string norm;
  DiscImage* image = Disc::Instance().Image();
  std::vector<uint8_t> bytes;
  if (path == nullptr || image == nullptr || !NormalizeDiscPath(path, &norm) ||
      !image->ReadFile(norm, &bytes)) {
    s.lastError = shown + ": no such file on the disc";
    return Iop::kNoFile;
  }
  if (bytes.size() < Iop::kHeaderSize || std::memcmp(bytes.data(), "MODL", 4) != 0 ||
      Le32(&bytes[4]) != 1 || Le32(&bytes[8]) != kind) {
    s.lastError = shown + ": not " + what;
    return Iop::kNotAModule;
  }
  char named[33] = {};
  std::memcpy(named, &bytes[16], 32);
  const std::string want = LeafName(shown);
  if (want != named) {
    s.lastError = shown + ": the file stands for " + Printable(named) + ", not " + want;
    return Iop::kWrongModule;
  }
  return 0;
}

}  // namespace

int Iop::Reboot(const char* path) {
  IopState& s = State();
  // A reboot that fails leaves the processor without its modules either way;
  // the sound driver goes with them.
  if (SoundDriver::Instance().IsStarted()) {
    SoundDriver::Instance().Stop();
  }
  s.modules.clear();
  s.rebooted = false;
  s.image.clear();
  if (CheckFile(path, kKindImage, "an input/output processor image") != 0) {
    return 0;
  }
  s.rebooted = true;
  s.image = LeafName(path);
  s.lastError.clear();
  return 1;
}

int Iop::Sync() { return State().rebooted ? 1 : 0; }

int Iop::LoadModule(const char* path) {
  IopState& s = State();
  if (!s.rebooted) {
    s.lastError = std::string(path != nullptr ? path : "(null)") +
                  ": the input/output processor was not rebooted";
    return kNotRebooted;
  }
  const int result = CheckFile(path, kKindModule, "a module");
  if (result != 0) {
    return result;
  }
  s.modules.push_back(LeafName(path));
  s.lastError.clear();
  // The game's sound driver is a module of its own: loading it starts the
  // driver stand-in, which then registers its remote-call server.
  if (s.modules.back() == kSoundDriverModule) {
    SoundDriver::Instance().Start();
  }
  return static_cast<int>(s.modules.size()) - 1;
}

bool Iop::IsModuleLoaded(const char* name) {
  if (name == nullptr) {
    return false;
  }
  for (const std::string& m : State().modules) {
    if (m == name) {
      return true;
    }
  }
  return false;
}

const std::vector<std::string>& Iop::LoadedModules() { return State().modules; }

const std::string& Iop::Image() { return State().image; }

const std::string& Iop::LastError() { return State().lastError; }

void Iop::Reset() { State() = IopState{}; }

}  // namespace platform
