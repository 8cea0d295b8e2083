#include "lib/camerascenes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace tools {
namespace {

void PutF32(Bytes& b, std::size_t off, float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  PutU32(b, off, u);
}

bool Put(const std::string& dir, const char* name, const Bytes& data) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(fs::path(dir) / "camerascene", ec);
  std::ofstream f(fs::path(dir) / "camerascene" / name, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(f);
}

}  // namespace

Bytes WriteCameraScene(const std::vector<CameraSceneKey>& keys, bool withRoll) {
  const std::size_t stride = withRoll ? 32 : 28;
  Bytes b;
  PutU32(b, 0, static_cast<uint32_t>(keys.size()));
  for (std::size_t k = 0; k < keys.size(); ++k) {
    const std::size_t at = 4 + stride * k;
    for (int j = 0; j < 3; ++j) {
      PutF32(b, at + 4 * j, keys[k].trans[j]);
      PutF32(b, at + 12 + 4 * j, keys[k].look[j]);
    }
    PutF32(b, at + 24, keys[k].fovy);
    if (withRoll) PutF32(b, at + 28, keys[k].roll);
  }
  return b;
}

std::vector<CameraSceneKey> SampleCameraSceneKeys() {
  std::vector<CameraSceneKey> keys;
  for (int k = 0; k < 8; ++k) {
    const float a = 0.785398f * static_cast<float>(k);
    CameraSceneKey key{};
    key.trans[0] = 20.0f * std::cos(a);
    key.trans[1] = 4.0f + static_cast<float>(k);
    key.trans[2] = 20.0f * std::sin(a);
    key.look[0] = 0.0f;
    key.look[1] = 1.0f;
    key.look[2] = 0.0f;
    key.fovy = 44.0f - 2.0f * static_cast<float>(k);
    key.roll = -30.0f + 15.0f * static_cast<float>(k);
    keys.push_back(key);
  }
  return keys;
}

bool WriteCameraSceneSeeds(const std::string& dir) {
  const std::vector<CameraSceneKey> keys = SampleCameraSceneKeys();
  // The fuzz target takes the first byte as the form (even: fixed keys,
  // odd: keys with roll) and the rest as the scene.
  auto form = [](uint8_t tag, const Bytes& scene) {
    Bytes b(scene.size() + 1);
    b[0] = tag;
    std::copy(scene.begin(), scene.end(), b.begin() + 1);
    return b;
  };
  const std::vector<CameraSceneKey> two(keys.begin(), keys.begin() + 2);
  return Put(dir, "flight_fixed", form(0, WriteCameraScene(keys, false))) &&
         Put(dir, "flight_roll", form(1, WriteCameraScene(keys, true))) &&
         Put(dir, "two_keys", form(0, WriteCameraScene(two, false))) &&
         Put(dir, "empty", form(1, WriteCameraScene({}, true)));
}

}  // namespace tools
