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

namespace {
// A float as the camera and weather targets read one: a byte of 60 or more,
// then a 16-bit value (scaled by the target).
void PutFloat(std::vector<uint8_t>& out, int16_t v) {
  out.push_back(200);
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}
void PutPoint(std::vector<uint8_t>& out, int16_t x, int16_t y, int16_t z) {
  PutFloat(out, x);
  PutFloat(out, y);
  PutFloat(out, z);
}
void PutU64(std::vector<uint8_t>& out, uint64_t v) {
  for (int k = 0; k < 8; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
}
}  // namespace

bool WriteSmallTargetSeeds(const std::string& dir) {
  // The game camera: every logic in turn with its points, then each tuning
  // field, a hit of the fake bed and a few special values (the NaN too).
  std::vector<uint8_t> cam;
  for (uint8_t logic = 0; logic < 8; ++logic) {
    cam.insert(cam.end(), {0, logic, 0});
    cam.push_back(3);
    PutPoint(cam, 0, 80, 400);
    cam.push_back(4);
    PutPoint(cam, 0, 0, 0);
    cam.push_back(6);
    PutPoint(cam, 40, -10, -200);
    cam.insert(cam.end(), {1, logic});
  }
  std::vector<uint8_t> tuning;
  for (uint8_t command = 5; command <= 23; ++command) {
    tuning.push_back(command);
    for (int k = 0; k < 4; ++k) tuning.push_back(static_cast<uint8_t>(k * 3 + command));
    PutPoint(tuning, 10, 20, 30);
  }
  const std::vector<uint8_t> special = {9, 14, 2, 10, 12, 11, 13, 2, 7, 1, 1, 8, 5, 2, 0xFF, 0, 3, 14, 14, 14};
  // The chip: a frame and a display set up through the privileged list, an
  // image upload and a read back, then the display read.
  std::vector<uint8_t> gs;
  for (uint8_t reg : {0x00, 0x01, 0x02, 0x03}) {
    gs.push_back(0x82);
    gs.push_back(reg);
    PutU64(gs, 0x0000000000001BFFull * (reg + 1u));
  }
  for (uint8_t reg : {0x4C, 0x4E, 0x50, 0x51, 0x52, 0x53}) {
    gs.push_back(reg);
    PutU64(gs, reg == 0x53 ? 0 : 0x0000001000100010ull);
  }
  gs.push_back(0x80);
  gs.push_back(16);
  for (int k = 0; k < 16; ++k) PutU64(gs, 0x0123456789ABCDEFull * static_cast<uint64_t>(k + 1));
  gs.insert(gs.end(), {0x81, 8, 0x83});
  // The weather: each month and weather, a running clock, two cameras.
  std::vector<uint8_t> weather = {4, 1, 2, 1, 6, 30, 0, 2, 1, 1};
  PutFloat(weather, 120);
  PutFloat(weather, -40);
  for (int k = 0; k < 60; ++k) weather.push_back(static_cast<uint8_t>(k * 7));
  std::vector<uint8_t> storm = {8, 4, 5, 0, 23, 59, 59, 1, 0, 0};
  PutFloat(storm, 32000);
  storm.push_back(59);  // a NaN
  for (int k = 0; k < 60; ++k) storm.push_back(static_cast<uint8_t>(255 - k));
  return Put(dir, "gamecamera", "every_logic", cam.data(), cam.size()) &&
         Put(dir, "gamecamera", "tuning", tuning.data(), tuning.size()) &&
         Put(dir, "gamecamera", "special_values", special.data(), special.size()) &&
         Put(dir, "gs_registers", "frame_upload_readback", gs.data(), gs.size()) &&
         Put(dir, "weather", "evening_two_cameras", weather.data(), weather.size()) &&
         Put(dir, "weather", "storm_at_midnight", storm.data(), storm.size());
}

}  // namespace tools
