/*
 * Turns lists of camera keys into binary scene tables, packs those tables into a chunk file and
 * writes both as fuzz seeds. The paths come from formulas in CameraScenePathKeys;
 * CameraSceneChunkBlock serialises one of them through WriteCameraScene in the form its label
 * calls for, and FileOf stores the blocks under their labels. The damaged variants start from the
 * same good blocks and patch bytes at fixed offsets, so a change to the key layout has to be
 * carried over to BrokenCameraSceneChunks.
 */
#include "lib/camerascenes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "lib/chunkwriter.h"

namespace tools {
namespace {

// The error code of the directory creation is not looked at: if the directory is missing, opening
// the file fails and the stream's state makes the result false.
bool Put(const std::string& dir, const char* name, const Bytes& data) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(fs::path(dir) / "camerascene", ec);
  std::ofstream f(fs::path(dir) / "camerascene" / name, std::ios::binary | std::ios::trunc);
  f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  return static_cast<bool>(f);
}

}  // namespace

// An empty key list still gives the four count bytes.
Bytes WriteCameraScene(const std::vector<CameraSceneKey>& keys, bool withRoll) {
  const std::size_t stride = withRoll ? 32 : 28;
  Bytes b;
  PutU32(b, 0, static_cast<uint32_t>(keys.size()));
  for (std::size_t k = 0; k < keys.size(); ++k) {
    // With roll, key 3 starts at 4 + 32 * 3 = 100 and its roll lies at 128; without roll it starts
    // at 4 + 28 * 3 = 88.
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
    // 0.785398 is an eighth of a turn, so the eight keys stop at 315 degrees and do not repeat the
    // first. Over them the field of view narrows from 44 to 30 degrees and the roll climbs from
    // -30 to 75.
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
  // Relies on the sample having at least two keys.
  const std::vector<CameraSceneKey> two(keys.begin(), keys.begin() + 2);
  // The first failed write ends the chain, and the seeds after it are not written.
  return Put(dir, "flight_fixed", form(0, WriteCameraScene(keys, false))) &&
         Put(dir, "flight_roll", form(1, WriteCameraScene(keys, true))) &&
         Put(dir, "two_keys", form(0, WriteCameraScene(two, false))) &&
         Put(dir, "empty", form(1, WriteCameraScene({}, true)));
}

}  // namespace tools

namespace tools {
namespace {

constexpr float kPi = 3.14159265f;

CameraSceneKey Key(float x, float y, float z, float lx, float ly, float lz, float fovy, float roll = 0.0f) {
  return CameraSceneKey{{x, y, z}, {lx, ly, lz}, fovy, roll};
}

// Keys on a circle round (0, lookY, 0) from angle a0 to a1 (radians, 0
// in front on +z), n keys, at radius r and height y.
std::vector<CameraSceneKey> Turn(int n, float a0, float a1, float r, float y, float lookY, float fovy,
                                 float rollAmp) {
  std::vector<CameraSceneKey> keys;
  for (int k = 0; k < n; ++k) {
    // u reaches 1 at the last key, so a full turn ends where it began. n must be at least 2, as n
    // = 1 would divide 0 by 0.
    const float u = static_cast<float>(k) / static_cast<float>(n - 1);
    const float a = a0 + (a1 - a0) * u;
    // The roll goes through one whole sine, so it is level at both ends whatever rollAmp is.
    keys.push_back(Key(r * std::sin(a), y, r * std::cos(a), 0.0f, lookY, 0.0f, fovy,
                       rollAmp * std::sin(2.0f * kPi * u)));
  }
  return keys;
}

// blocks must hold one entry per label, in label order. The default skip of -1 matches no index
// and keeps them all.
Bytes FileOf(const std::vector<Bytes>& blocks, int skip = -1) {
  ChunkWriter w(16);
  for (int i = 0; i < camerascene::kNumLabels; ++i) {
    if (i != skip) w.Add(camerascene::kLabels[i].m_lpszLabelName, blocks[static_cast<std::size_t>(i)]);
  }
  return w.Build();
}

std::vector<Bytes> Blocks() {
  std::vector<Bytes> blocks;
  for (int i = 0; i < camerascene::kNumLabels; ++i) blocks.push_back(CameraSceneChunkBlock(i));
  return blocks;
}

}  // namespace

std::vector<CameraSceneKey> CameraScenePathKeys(int nScene) {
  std::vector<CameraSceneKey> keys;
  switch (nScene) {
    case camerascene::MENU:
      // A slow pan across the backdrop and back, so that a loop is seamless.
      for (int k = 0; k < 9; ++k) {
        // Half a sine: x is -40 at key 0, 40 at key 4 and -40 again at key 8. The look-at point
        // moves half as far as the eye.
        const float x = -40.0f + 80.0f * std::sin(kPi * static_cast<float>(k) / 8.0f);
        keys.push_back(Key(x, 12.0f, 60.0f, 0.5f * x, 8.0f, 0.0f, 40.0f));
      }
      break;
    case camerascene::HOME:
      // Nine keys make steps of 45 degrees, the ninth falling on the first.
      keys = Turn(9, 0.0f, 2.0f * kPi, 50.0f, 16.0f, 8.0f, 44.0f, 0.0f);
      break;
    case camerascene::HOME_ROLL:
      keys = Turn(9, 0.0f, 2.0f * kPi, 50.0f, 16.0f, 8.0f, 44.0f, 10.0f);
      break;
    case camerascene::CHARASEL:
      for (int k = 0; k < 9; ++k) {
        // A whole sine: x is 0, 30 at key 2, 0 at key 4, -30 at key 6 and 0 again. The look-at
        // point shares x with the eye, so the camera slides sideways without turning.
        const float x = 30.0f * std::sin(2.0f * kPi * static_cast<float>(k) / 8.0f);
        keys.push_back(Key(x, 10.0f, 40.0f, x, 8.0f, 0.0f, 38.0f));
      }
      break;
    case camerascene::RANKING:
      // Round the trophy from 35 degrees left to 35 right and back, from the
      // trophy view's fixed eye (0, 3, 10) looking at (0, 1.6, 0).
      for (int k = 0; k < 9; ++k) {
        // 0.61 radians is about 35 degrees. The sine is 0 at key 0, which puts that key exactly on
        // the fixed eye.
        const float a = 0.61f * std::sin(2.0f * kPi * static_cast<float>(k) / 8.0f);
        keys.push_back(Key(10.0f * std::sin(a), 3.0f, 10.0f * std::cos(a), 0.0f, 1.6f, 0.0f, 44.0f));
      }
      break;
    case camerascene::TANK:
      // From high at the back of the water, pushing in and down to the
      // tank's fixed eye (0, -24, 60) looking at (0, -2, 0), widening.
      for (int k = 0; k < 6; ++k) {
        // At u = 0 the eye is at (0, -6, 140) with a field of view of 30 degrees; at u = 1 the
        // sums give the fixed eye and 44 degrees.
        const float u = static_cast<float>(k) / 5.0f;
        keys.push_back(Key(0.0f, -6.0f - 18.0f * u, 140.0f - 80.0f * u, 0.0f, -10.0f + 8.0f * u, 0.0f,
                           30.0f + 14.0f * u));
      }
      break;
    // An unknown scene has no keys, so its block is a zero count.
    default:
      break;
  }
  return keys;
}

Bytes CameraSceneChunkBlock(int nScene) {
  // The range test comes before the kForms lookup, so an index outside the table is never used and
  // gives the form without roll.
  const bool roll = nScene >= 0 && nScene < camerascene::kNumLabels && camerascene::kForms[nScene] == CSF_ROLL;
  return WriteCameraScene(CameraScenePathKeys(nScene), roll);
}

Bytes CameraSceneChunkFile() { return FileOf(Blocks()); }

std::vector<BrokenCameraSceneChunk> BrokenCameraSceneChunks() {
  std::vector<BrokenCameraSceneChunk> out;
  const std::vector<Bytes> good = Blocks();
  // Starts from a fresh copy of the good blocks, so a variant differs from the whole file in one
  // block.
  auto with = [&](const char* name, int scene, Bytes block) {
    std::vector<Bytes> blocks = good;
    blocks[static_cast<std::size_t>(scene)] = std::move(block);
    out.push_back({name, FileOf(blocks)});
  };
  Bytes past = good[camerascene::MENU];
  // The count claims 1000 keys while the block still holds the menu's nine.
  PutU32(past, 0, 1000);
  with("count_past_block", camerascene::MENU, past);
  Bytes negative = good[camerascene::RANKING];
  // Read as an int32 this count is -1.
  PutU32(negative, 0, 0xFFFFFFFFu);
  with("negative_count", camerascene::RANKING, negative);
  Bytes nan = good[camerascene::HOME_ROLL];
  // The offset is 4 + 96 + 28 = 128, which holds for the 32-byte stride only; the bits are a quiet
  // NaN.
  PutU32(nan, 4 + 32 * 3 + 28, 0x7FC00000u);  // key 3's roll
  with("nan_roll", camerascene::HOME_ROLL, nan);
  // Two bytes cannot even hold the four-byte count.
  with("no_count", camerascene::TANK, Bytes(2, 0));
  out.push_back({"tank_missing", FileOf(good, camerascene::TANK)});
  const Bytes whole = CameraSceneChunkFile();
  // The file tag still states the full size, about twice what is left.
  out.push_back({"cut", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2))});
  return out;
}

bool WriteCameraSceneChunkSeeds(const std::string& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(fs::path(dir) / "camerascenechunk", ec);
  auto put = [&](const std::string& name, const Bytes& data) {
    std::ofstream f(fs::path(dir) / "camerascenechunk" / name, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(f);
  };
  if (!put("camscene", CameraSceneChunkFile())) return false;
  // The variant's name becomes its file name, so names have to be unique and usable as such.
  for (const BrokenCameraSceneChunk& b : BrokenCameraSceneChunks()) {
    if (!put(b.name, b.file)) return false;
  }
  return true;
}

}  // namespace tools
