/*
 * Computes the key tables of the built-in splash scenes from a short list of recipes. Build runs a
 * recipe part by part and frame by frame, and Put stores each value in the scene's pool and
 * returns its index. Library keeps the results, and the EffectScene entries point into them, so
 * what the lookups return stays valid until the program's static objects are destroyed.
 */
#include "system/effect/effectscenes.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// index holds pointers into the inner arrays of records. Moving a Built keeps those arrays where
// they are, but a copy's index would still point into the original.
struct Built {
  std::vector<FLOAT3> pool;
  std::vector<std::vector<I_RTSM>> records;
  std::vector<const I_RTSM*> index;
  std::vector<const char*> names;
};

struct Recipe {
  const char* name;
  unsigned int parts;
  unsigned int frames;
  std::vector<const char*> partNames;
};

bool Same(const FLOAT3& a, const FLOAT3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The pool index of v: 0 and 1 for the shared zero and one, the previous
// frame's index when unchanged, else a new entry.
uint16_t Put(Built& b, const FLOAT3& v, int previous) {
  // Minus zero compares equal to zero, so the negative zeros of a drop's first frame also land on
  // entry 0.
  if (Same(v, FLOAT3{0, 0, 0})) return 0;
  if (Same(v, FLOAT3{1, 1, 1})) return 1;
  // Only the previous frame's value is compared, so a value that returns later gets a new entry.
  if (previous >= 0 && Same(b.pool[static_cast<std::size_t>(previous)], v)) return static_cast<uint16_t>(previous);
  b.pool.push_back(v);
  // Indices are 16 bits wide. The largest recipe, 10 parts by 31 frames with four values each,
  // adds at most 1240 entries.
  return static_cast<uint16_t>(b.pool.size() - 1);
}

// Keeps three decimals: 1.23456 becomes 1.235.
float Round(float v) { return std::round(v * 1000.0f) / 1000.0f; }

Built Build(const Recipe& r) {
  Built b;
  b.pool = {FLOAT3{0, 0, 0}, FLOAT3{1, 1, 1}};
  b.records.resize(r.parts);
  for (unsigned int p = 0; p < r.parts; ++p) {
    const bool wave = std::strncmp(r.partNames[p], "wave", 4) == 0;
    // Spreads the parts evenly round the circle, 60 degrees apart for six parts.
    const float a = 360.0f * static_cast<float>(p) / static_cast<float>(r.parts);
    const float rad = a * 3.14159265f / 180.0f;
    // Reach and height repeat with periods of 3 and 4, so neighbouring drops do not fly alike.
    const float reach = 0.6f + 0.15f * static_cast<float>(p % 3);
    const float height = 0.8f + 0.2f * static_cast<float>(p % 4);
    I_RTSM prev{0, 0, 0, 0};
    for (unsigned int k = 0; k < r.frames; ++k) {
      // Runs from 0 on the first frame to exactly 1 on the last; a single frame would stay at 0
      // instead of dividing by zero.
      const float t = r.frames > 1 ? static_cast<float>(k) / static_cast<float>(r.frames - 1) : 0.0f;
      FLOAT3 rot, tra, scl, mat;
      if (wave) {
        rot = FLOAT3{0, Round(a), 0};
        tra = FLOAT3{0, 0, 0};
        // Each further ring grows wider: part 0 ends at scale 2.2 and part 1 at 2.8.
        const float s = Round(0.2f + 2.0f * t * (1.0f + 0.3f * static_cast<float>(p)));
        scl = FLOAT3{s, 1, s};
        mat = FLOAT3{Round(1.0f - t), 0, 0};
      } else {
        rot = FLOAT3{0, Round(a), Round(180.0f * t)};
        // The height is a parabola, zero at both ends and full at t = 0.5, which is record 15 of
        // 31.
        tra = FLOAT3{Round(std::cos(rad) * reach * t), Round(4.0f * t * (1.0f - t) * height),
                     Round(std::sin(rad) * reach * t)};
        const float s = Round(0.5f + 0.5f * t);
        scl = FLOAT3{s, s, s};
        // Fades late: at half time a drop still has opacity 0.75, where a ring has 0.5.
        mat = FLOAT3{Round(1.0f - t * t), 0, 0};
      }
      const bool first = k == 0;
      I_RTSM rec;
      rec.idx_rot = Put(b, rot, first ? -1 : prev.idx_rot);
      rec.idx_tra = Put(b, tra, first ? -1 : prev.idx_tra);
      rec.idx_scl = Put(b, scl, first ? -1 : prev.idx_scl);
      rec.idx_mat = Put(b, mat, first ? -1 : prev.idx_mat);
      b.records[p].push_back(rec);
      prev = rec;
    }
  }
  // Taken only after all records are in, because a growing array may move its data.
  for (const auto& recs : b.records) b.index.push_back(recs.data());
  return b;
}

// n may be at most 10, the number of names in the table.
std::vector<const char*> Generic(unsigned int n) {
  static const char* const kNames[] = {"obj_00", "obj_01", "obj_02", "obj_03", "obj_04",
                                       "obj_05", "obj_06", "obj_07", "obj_08", "obj_09"};
  return std::vector<const char*>(kNames, kNames + n);
}

struct Library {
  Library() {
    const Recipe recipes[] = {
        {"lure_splash_a", 6, 31, {"wave_a", "wave_c", "sib_b", "ham_a", "ham_b", "ham_c"}},
        {"fish_splash_a", 10, 31, Generic(10)},
        {"fish_splash_b", 8, 35, Generic(8)},
        {"popper", 8, 14, Generic(8)},
        {"swisher", 8, 19, Generic(8)},
        {"small", 1, 7, {"small"}},
    };
    for (const Recipe& r : recipes) {
      built.push_back(Build(r));
      built.back().names = r.partNames;
    }
    // i matches a recipe with its built tables, so both lists must keep the same order.
    for (std::size_t i = 0; i < built.size(); ++i) {
      const Built& b = built[i];
      scenes.push_back(EffectScene{recipes[i].name, recipes[i].parts, recipes[i].frames, b.index.data(), b.pool.data(),
                                   static_cast<unsigned int>(b.pool.size()), b.names.data()});
    }
  }
  std::vector<Built> built;
  std::vector<EffectScene> scenes;
};

const Library& Lib() {
  // Constructed in place on the first call and never copied, which keeps the scenes' pointers
  // good.
  static const Library lib;
  return lib;
}

}  // namespace

const EffectScene* EffectScenes(unsigned int* n) {
  *n = static_cast<unsigned int>(Lib().scenes.size());
  return Lib().scenes.data();
}

// Needs an exact match, including case; a null name finds nothing.
const EffectScene* FindEffectScene(const char* name) {
  for (const EffectScene& s : Lib().scenes) {
    if (name != nullptr && std::strcmp(s.name, name) == 0) return &s;
  }
  return nullptr;
}
