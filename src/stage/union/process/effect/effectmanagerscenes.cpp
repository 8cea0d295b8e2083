/*
 * Computes the key frames of four scenes from short formulas on first use and finds scenes by
 * name. Build samples a formula per part and frame, Put turns each vector into a pool index, and
 * Library keeps the results. The scenes handed out point into Library's vectors, so these must not
 * change once it is built.
 */
#include "stage/union/process/effect/effectmanagerscenes.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

struct Keys {
  FLOAT3 rot, tra, scl, mat;
};

// A part's key at progress t (0 at the first frame, 1 at the last).
using KeyFn = Keys (*)(unsigned int part, float t);

// Rounding to thousandths makes nearly equal values exactly equal, which is what Put's comparison
// needs to share them.
float R3(float v) { return std::round(v * 1000.0f) / 1000.0f; }

// Opacity is 0 before `delay`, then falls from 1 to 0 while the scale runs from `from` to `to`.
// Large2's second ring (delay 0.25, 29 frames) appears at frame 7 with scale 0.3; at frame 14 u is
// 1/3, giving scale 0.933 and opacity 0.667.
Keys Ring(unsigned int part, float t, float from, float to, float delay) {
  const float u = t <= delay ? 0.0f : (t - delay) / (1.0f - delay);
  const float s = R3(from + (to - from) * u);
  return Keys{{0, R3(37.0f * static_cast<float>(part)), 0}, {0, 0, 0}, {s, 1, s}, {R3(t < delay ? 0.0f : 1.0f - u), 0, 0}};
}

Keys Large1(unsigned int part, float t) { return Ring(part, t, 0.4f, 3.0f, 0.0f); }
Keys Large2(unsigned int part, float t) { return Ring(part, t, 0.3f, part == 0 ? 3.2f : 2.2f, part == 0 ? 0.0f : 0.25f); }
Keys Hamon(unsigned int part, float t) { return Ring(part, t, 0.25f, 1.4f, 0.0f); }
Keys Smoke(unsigned int part, float t) {
  const float side = part == 0 ? -0.2f : 0.25f;
  const float s = R3(0.5f + 1.2f * t);
  return Keys{{0, 0, R3(40.0f * t * (part == 0 ? 1.0f : -1.0f))},
              {R3(side * t), R3(1.6f * t + 0.1f * static_cast<float>(part)), 0},
              {s, s, s},
              {R3(0.8f * (1.0f - t)), 0, 0}};
}

struct Built {
  std::vector<FLOAT3> pool{FLOAT3{0, 0, 0}, FLOAT3{1, 1, 1}};
  std::vector<std::vector<I_RTSM>> records;
  std::vector<const I_RTSM*> index;
  std::vector<const char*> names;
};

// Compares with entries 0 and 1 and the same channel's previous key only, so a value seen earlier
// may be stored again. Indexes are 16 bits, so a pool must stay within 65536 entries.
uint16_t Put(Built& b, const FLOAT3& v, int previous) {
  auto same = [](const FLOAT3& a, const FLOAT3& c) { return a.x == c.x && a.y == c.y && a.z == c.z; };
  if (same(v, b.pool[0])) return 0;
  if (same(v, b.pool[1])) return 1;
  if (previous >= 0 && same(b.pool[static_cast<std::size_t>(previous)], v)) return static_cast<uint16_t>(previous);
  b.pool.push_back(v);
  return static_cast<uint16_t>(b.pool.size() - 1);
}

Built Build(unsigned int parts, unsigned int frames, KeyFn fn, const char* const* names) {
  Built b;
  b.records.resize(parts);
  for (unsigned int p = 0; p < parts; ++p) {
    for (unsigned int k = 0; k < frames; ++k) {
      // Needs at least two frames, or this divides by 0.
      const float t = static_cast<float>(k) / static_cast<float>(frames - 1);
      const Keys key = fn(p, t);
      // Points into the vector, so it is used up before push_back can move the storage.
      const I_RTSM* prev = k == 0 ? nullptr : &b.records[p].back();
      I_RTSM r;
      r.idx_rot = Put(b, key.rot, prev ? prev->idx_rot : -1);
      r.idx_tra = Put(b, key.tra, prev ? prev->idx_tra : -1);
      r.idx_scl = Put(b, key.scl, prev ? prev->idx_scl : -1);
      r.idx_mat = Put(b, key.mat, prev ? prev->idx_mat : -1);
      b.records[p].push_back(r);
    }
    b.names.push_back(names[p]);
  }
  // Taken only now that no record vector grows any more.
  for (const auto& r : b.records) b.index.push_back(r.data());
  return b;
}

struct Library {
  Library() {
    static const char* const kRing[] = {"wave_a", "wave_b"};
    static const char* const kSmoke[] = {"smoke_a", "smoke_b"};
    struct Recipe {
      const char* name;
      unsigned int parts, frames;
      KeyFn fn;
      const char* const* names;
    };
    const Recipe recipes[] = {
        {"large1", 1, 25, Large1, kRing},
        {"large2", 2, 29, Large2, kRing},
        {"hamon", 1, 10, Hamon, kRing},
        {"smoke", 2, 25, Smoke, kSmoke},
    };
    built.reserve(4);
    for (const Recipe& r : recipes) {
      built.push_back(Build(r.parts, r.frames, r.fn, r.names));
      const Built& b = built.back();
      scenes.push_back(EffectScene{r.name, r.parts, r.frames, b.index.data(), b.pool.data(),
                                   static_cast<unsigned int>(b.pool.size()), b.names.data()});
    }
  }
  std::vector<Built> built;
  std::vector<EffectScene> scenes;
};

}  // namespace

// A name in the library wins over a built-in scene of the same name.
const EffectScene* FindWaterEffectScene(const char* name) {
  static const Library lib;
  if (name == nullptr) return nullptr;
  for (const EffectScene& s : lib.scenes) {
    if (std::strcmp(s.name, name) == 0) return &s;
  }
  return FindEffectScene(name);
}
