#include "lib/stageseeds.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "stage/union/process/secretcommandproc.h"

namespace tools {
namespace {

using Bytes = std::vector<uint8_t>;

void Word32(Bytes* b, uint32_t w) {
  for (int i = 0; i < 4; ++i) b->push_back(static_cast<uint8_t>(w >> (8 * i)));
}

// One frame: held, newly pressed and repeat pulses.
void Frame(Bytes* b, uint16_t press, uint16_t trigger, uint16_t repeat) {
  for (uint16_t w : {press, trigger, repeat}) {
    b->push_back(static_cast<uint8_t>(w));
    b->push_back(static_cast<uint8_t>(w >> 8));
  }
}

bool Put(const std::string& dir, const char* name, const Bytes& data) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(fs::path(dir) / "stageselect", ec);
  std::ofstream f(fs::path(dir) / "stageselect" / name, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(f);
}

}  // namespace

bool WriteStageSelectSeeds(const std::string& dir) {
  // The home sequence's eleven words, then its first eight presses, then
  // L1 and down held (the select jumps to 17) and circle.
  Bytes home = {0, 0, 11};
  for (int i = 0; i < 11; ++i) Word32(&home, SecretCommandProc::s_anORVANECommandTable[i]);
  for (int i = 0; i < 8; ++i) {
    const auto w = static_cast<uint16_t>(SecretCommandProc::s_anORVANECommandTable[i]);
    Frame(&home, w, w, 0);
  }
  Frame(&home, 0x4004, 0x4004, 0x4000);
  for (int i = 0; i < 14; ++i) Frame(&home, 0x4004, 0, 0);
  Frame(&home, 0x4024, 0x0020, 0);

  // Sixteen masks and the terminator, tolerance 2, with two wrong presses.
  Bytes full = {2, 0, 17};
  for (uint32_t i = 0; i < 16; ++i) Word32(&full, 1u << i);
  Word32(&full, SecretCommandProc::kTerminator);
  for (uint32_t i = 0; i < 16; ++i) {
    if (i == 4 || i == 9) Frame(&full, 0x8000, 0x8001, 0);
    Frame(&full, static_cast<uint16_t>(1u << i), static_cast<uint16_t>(1u << i), 0);
  }
  return Put(dir, "home_then_select", home) && Put(dir, "sixteen_masks", full);
}

}  // namespace tools
