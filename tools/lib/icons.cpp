#include "icons.h"

#include <cstring>

namespace tools {

namespace {

// An icon of our own making: a small header ("LKIC", a kind byte, the size)
// and then a deterministic pattern, so that a copy that loses or mixes bytes
// shows up in a byte comparison.
std::vector<std::uint8_t> Build(std::uint8_t kind) {
  std::vector<std::uint8_t> b(kIconFileSize, 0);
  std::memcpy(b.data(), "LKIC", 4);
  b[4] = kind;
  b[8] = kIconFileSize & 0xFF;
  b[9] = (kIconFileSize >> 8) & 0xFF;
  b[10] = (kIconFileSize >> 16) & 0xFF;
  std::uint32_t s = 0x9E3779B9u * (kind + 1u);
  for (std::size_t i = 16; i < b.size(); ++i) {
    s = s * 1103515245u + 12345u;
    b[i] = static_cast<std::uint8_t>(s >> 24);
  }
  return b;
}

const char* const kNames[3] = {"ICON_N.ICO", "ICON_C.ICO", "ICON_D.ICO"};

}  // namespace

std::vector<IconFile> MakeIconFiles() {
  std::vector<IconFile> out;
  for (std::uint8_t k = 0; k < 3; ++k) out.push_back({kNames[k], Build(k)});
  return out;
}

std::vector<std::uint8_t> MakeIconFile(const std::string& discName) {
  for (std::uint8_t k = 0; k < 3; ++k) {
    if (discName == kNames[k]) return Build(k);
  }
  return {};
}

void WriteIconFiles(const std::function<void(const std::string& name, const std::vector<std::uint8_t>& bytes)>& add) {
  for (const IconFile& f : MakeIconFiles()) add(f.name, f.bytes);
}

}  // namespace tools
