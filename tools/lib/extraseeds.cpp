#include "lib/extraseeds.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include "lib/ipumovie.h"
#include "system_davi/gamework.h"
#include "system_davi/savedata.h"

namespace tools {
namespace {

bool Put(const std::string& dir, const char* target, const char* name, const void* data, std::size_t size) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(fs::path(dir) / target, ec);
  std::ofstream f(fs::path(dir) / target / name, std::ios::binary | std::ios::trunc);
  f.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(f);
}

constexpr char kPadScript[] =
    "# player 1 with an analog pad, player 2 with the second reel controller\n"
    "0 0 connect analog\n"
    "0 1 connect reel2\n"
    "60 0 hold cross\n"
    "62 0 release cross\n"
    "100 0 rstick 128 0\n"
    "+2 0 rstick 255 128\n"
    "120 1 reel 12\n"
    "120 1 accel 12 8\n"
    "130 1 accel 8 8\n"
    "200 0 disconnect\n"
    "260 0 connect analog\n";

}  // namespace

bool WriteSaveSlotSeeds(const std::string& dir) {
  GameWork::Instance()->Reset();
  SaveData* sd = SaveData::Instance();
  sd->CompressPackData();
  sd->CreateCheckSum();
  const auto* slot = reinterpret_cast<const unsigned char*>(&sd->m_gameSaveData);
  if (!Put(dir, "saveslot", "new_career", slot, SaveData::kSlotSize)) return false;
  std::string damaged(reinterpret_cast<const char*>(slot), SaveData::kSlotSize);
  damaged[100] = static_cast<char>(damaged[100] ^ 0x5A);
  return Put(dir, "saveslot", "one_byte_off", damaged.data(), damaged.size());
}

bool WritePadScriptSeeds(const std::string& dir) {
  return Put(dir, "padscript", "two_players", kPadScript, sizeof kPadScript - 1);
}

bool WriteMovieDataSeeds(const std::string& dir) {
  std::vector<uint8_t> one = WriteIpuMovie(16, 16, 1, 0);
  std::vector<uint8_t> three = WriteIpuMovie(32, 16, 3, kIpuFlagAlternateScan | kIpuFlagTableOne);
  // The intra decode's target: flags byte, scale code, then a picture's
  // macroblocks and start code (its own flags byte dropped).
  std::vector<uint8_t> pixels(32 * 16 * 4);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 37 + i / 64);
  std::vector<uint8_t> intra = EncodeIpuPicture(pixels.data(), 32, 16, 0x76, 2);
  intra[0] = 0x76;
  intra.insert(intra.begin() + 1, 2);
  return Put(dir, "moviedata", "one_picture", one.data(), one.size()) &&
         Put(dir, "moviedata", "three_pictures", three.data(), three.size()) &&
         Put(dir, "ipudecode", "all_flags", intra.data(), intra.size());
}

}  // namespace tools
