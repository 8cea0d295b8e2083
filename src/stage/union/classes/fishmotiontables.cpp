/*
 * Answers what data a fish motion uses: its chunk label, frame count, playing rate and root
 * movement. Labels come from the species group plus a motion slot, and both are plain arithmetic
 * over kSkeletonLabel and kMirroredKinds. Root movement is not loaded but calculated: the first
 * request expands the short specs in kSpecs into per-frame rotations and translations in one
 * static store. FindRootTable turns kind, species and stop-turn flag into a spec name, and
 * RootTableFor keeps those answers in an array. Much of this counts on the order of the FMK_
 * values, so that order and the tables must change together.
 */
#include "stage/union/classes/fishmotiontables.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace fishdata {

// Gives the column of kSkeletonLabel for a species. Every kind not named here shares group 0.
unsigned int SpeciesGroup(FISH_KIND kind) {
  switch (kind) {
    case FK_BLUEGILL:
      return 1;
    case FK_RAINBOW_TROUT:
      return 2;
    case FK_CHANNEL_CATFISH:
      return 3;
    default:
      return 0;
  }
}

// Gives the place of a motion among those stored for one skeleton, or -1 if there is none.
// Mirrored motions have their own eight slots, 42 to 49, in the order of kMirroredKinds, and a
// kind missing from that list has no mirrored slot.
int MotionSlot(unsigned int kind, bool mirrored) {
  if (mirrored) {
    for (int row = 0; row < 8; ++row) {
      if (kMirroredKinds[row] == kind) return 42 + row;
    }
    return -1;
  }
  if (kind >= FMK_JUST_AFTER_TURN) return -1;
  // Shared data: more-slow swim is the slow swim, the weak side changes are
  // the vigorous ones; the kinds after them move down to close the gaps.
  if (kind == FMK_SWIM_MORESLOW) return FMK_SWIM_SLOW;
  // The - 1 is the same shift that the vigorous kinds get further down, so the weak and the
  // vigorous change end up on one slot.
  if (kind == FMK_LENGTH_TO_SIDE_WEAKNESS) return FMK_LENGTH_TO_SIDE_VIM - 1;
  if (kind == FMK_SIDE_TO_LENGTH_WEAKNESS) return FMK_SIDE_TO_LENGTH_VIM - 1;
  if (kind < FMK_SWIM_MORESLOW) return static_cast<int>(kind);
  if (kind < FMK_LENGTH_TO_SIDE_WEAKNESS) return static_cast<int>(kind) - 1;
  // Three kinds have no slot of their own by now, hence the 3. The last kind in the tables below,
  // 44, lands on 41, right below the first mirrored slot.
  return static_cast<int>(kind) - 3;
}

// Returns 0 when there is no such motion. Label 0 is a mesh in ChunkLabels, so it cannot be
// mistaken for a motion. The part is checked before it is used as an index into kSkeletonLabel.
unsigned int MotionLabel(FISH_KIND fish, unsigned int part, unsigned int kind, bool mirrored) {
  const int slot = MotionSlot(kind, mirrored);
  if (slot < 0 || part > 2) return 0;
  // The motions follow directly after their skeleton's label: slot 0 is the label plus 1, slot 49
  // the label plus 50.
  return kSkeletonLabel[part][SpeciesGroup(fish)] + 1 + static_cast<unsigned int>(slot);
}

// Writes each name on its first use into a static buffer, where an empty first byte means not
// written yet. The pointer stays valid for the whole run, which ChunkLabels relies on. Label 26
// becomes "FSH01A"; a label past the end gives an empty string.
const char* LabelName(unsigned int label) {
  static char names[kFishChunkLabelNum][9];
  if (label >= kFishChunkLabelNum) return "";
  if (names[label][0] == 0) std::snprintf(names[label], sizeof names[label], "FSH%03X", label);
  return names[label];
}

const CHUNKLABEL* ChunkLabels() {
  static CHUNKLABEL labels[kFishChunkLabelNum];
  // Static storage starts out zeroed, so a null first name means the array has not been filled.
  // Later calls return the same array.
  if (labels[0].m_lpszLabelName == nullptr) {
    for (unsigned int i = 0; i < kFishChunkLabelNum; ++i) {
      labels[i].m_lpszLabelName = LabelName(i);
      // Labels 0 to 0x11 are meshes, 0x12 to 0x25 textures and everything above motions. The split
      // must agree with the labels that MotionLabel hands out.
      labels[i].m_nType = i <= 0x11 ? CT_MESH : i <= 0x25 ? CT_TEX : CT_MOT;
    }
  }
  return labels;
}

// Frame counts listed in the order of the kinds, so a new kind needs its entry at the same
// position. Tables() takes the length of every root table from here, and a spec whose kind gave 0
// would make it write in front of its arrays.
uint16_t MotionFrames(unsigned int kind) {
  static constexpr uint16_t kFrames[FMK_JUST_AFTER_TURN] = {
      31, 31, 31, 31, 21,                // swims, begin
      36, 36, 36, 36, 36,                // turns
      25, 41, 36, 24, 24,                // to stop, stops, bait, vomit
      31, 31, 21, 21, 21, 21,            // fight swims, side changes
      16, 40, 40, 40,                    // gills wash
      31, 31, 61, 61,                    // side swims, before landing
      120, 180, 170, 200, 160, 160,      // landings (past their release frames)
      60, 60, 61, 61, 61, 61,            // misses, landing loops
      60, 60, 60, 60,                    // to the live well
  };
  return kind < FMK_JUST_AFTER_TURN ? kFrames[kind] : 0;
}

float MotionRate(FISH_KIND fish, unsigned int kind) {
  constexpr float third = 1.0f / 3.0f, sixth = 1.0f / 6.0f;
  static constexpr float kRate[FMK_JUST_AFTER_TURN] = {
      0.5f,  1.0f,  third, third, 0.5f,                      // 0-4
      0.5f,  third, third, third, third,                     // 5-9
      0.5f,  0.5f,  0.5f,  0.75f, 0.5f,                      // 10-14
      1.0f,  0.5f,  0.5f,  0.5f,  third, third,              // 15-20
      1.0f,  0.5f,  0.5f,  0.5f,                             // 21-24
      0.5f,  third, third, third,                            // 25-28
      third, third, third, 0.25f, 0.5f, 0.5f, 0.5f, 0.5f,    // 29-36
      sixth, sixth, sixth, sixth, third, third, third, third  // 37-44
  };
  if (kind >= FMK_JUST_AFTER_TURN) return 0.0f;
  if (kind == FMK_TURN_180 && fish == FK_NORTHAN_LARGEMOUTH_DAVI) return third;
  if (kind >= FMK_GILLS_WASH_1 && kind <= FMK_GILLS_WASH_3 && fish == FK_CHANNEL_CATFISH) return 0.25f;
  return kRate[kind];
}

namespace {

// How the translation runs over the motion. kEase glides from zero to the end value, kBob swings
// once to each side and comes back to zero, and kLeap moves evenly in x and z while y rises and
// falls in an arc. The rotation is eased in all three.
enum Shape : uint8_t { kEase, kBob, kLeap };

// One root movement in short form. rot is the rotation reached at the last frame. tra is the end
// position for kEase and the width of the swing for kBob; for kLeap its y is the height of the arc
// and x and z are the end position.
struct Spec {
  const char* name;
  uint8_t kind;  // whose frame count the table takes
  float rot[3];
  float tra[3];
  Shape shape;
};

// Rotations in degrees, translations in model units (the snout at the
// origin, +z ahead, a 600 mm fish at scale 1 about 4.5 long).
constexpr Spec kSpecs[] = {
    {"davi_015m", FMK_TURN_180, {0, 180, 0}, {0, 0, 1.5f}, kEase},
    {"davi_006m", FMK_TURN_QUICK, {0, 90, 0}, {0, 0, 2.0f}, kEase},
    {"davi_007m", FMK_TURN_NORMAL, {0, 70, 0}, {0, 0, 2.0f}, kEase},
    {"davi_008m", FMK_TURN_SLOW, {0, 50, 0}, {0, 0, 2.0f}, kEase},
    {"davi_009m", FMK_TURN_MORESLOW, {0, 30, 0}, {0, 0, 2.0f}, kEase},
    {"davi_006t", FMK_TURN_QUICK, {0, 90, 0}, {0, 0, 0.02f}, kEase},
    {"davi_007t", FMK_TURN_NORMAL, {0, 70, 0}, {0, 0, 0.02f}, kEase},
    {"davi_008t", FMK_TURN_SLOW, {0, 50, 0}, {0, 0, 0.02f}, kEase},
    {"davi_009t", FMK_TURN_MORESLOW, {0, 30, 0}, {0, 0, 0.02f}, kEase},
    {"davi_011m", FMK_STOP_1, {0, 0, 0}, {0, 0.15f, 0}, kBob},
    {"davi_012t", FMK_STOP_2, {0, 40, 0}, {0, 0, 0.3f}, kEase},
    {"davi_013m", FMK_BAIT_LURE, {0, 0, 0}, {0, 0, 1.2f}, kEase},
    {"davi_014m", FMK_VOMIT_LURE, {0, 0, 0}, {0, 0, -0.8f}, kEase},
    {"davi_016m", FMK_BEFORE_GILLS_WASH, {-45, 0, 0}, {0, 0.5f, 1.0f}, kEase},
    {"davi_023m", FMK_GILLS_WASH_1, {20, 0, 0}, {0, 8.0f, 4.0f}, kLeap},
    {"davi_024m", FMK_GILLS_WASH_2, {0, 0, 180}, {0, 6.0f, 3.0f}, kLeap},
    {"davi_025m", FMK_GILLS_WASH_3, {10, 0, -180}, {0, 7.0f, 3.0f}, kLeap},
    {"catf_024m", FMK_GILLS_WASH_1, {15, 0, 0}, {0, 4.0f, 2.0f}, kLeap},
    {"davi_026m", FMK_SWIM_SIDE_VIM, {0, 0, 0}, {0.3f, 0, 0}, kBob},
    {"davi_027m", FMK_SWIM_SIDE_WEAKNESS, {0, 0, 0}, {0.15f, 0, 0}, kBob},
    {"fish_up_001m", FMK_BEFORE_LANDING_SWIM_S_M, {0, 0, 0}, {0, 0, -3.0f}, kEase},
    {"fish_up_002m", FMK_BEFORE_LANDING_SWIM_G_H, {0, 0, 0}, {0, 0, -4.0f}, kEase},
    {"fish_up_003m", FMK_LANDING_SMALL, {-70, 0, 0}, {0, 3.0f, -2.0f}, kEase},
    {"fish_up_003mg", FMK_LANDING_SMALL, {-70, 0, 0}, {0, 2.6f, -1.8f}, kEase},
    {"fish_up_003mt", FMK_LANDING_SMALL, {-70, 0, 0}, {0, 3.2f, -2.2f}, kEase},
    {"fish_up_003mc", FMK_LANDING_SMALL, {-60, 0, 0}, {0, 2.8f, -2.0f}, kEase},
    {"fish_up_004m", FMK_LANDING_MIDDLE, {-75, 0, 0}, {0, 3.5f, -2.0f}, kEase},
    {"fish_up_004mg", FMK_LANDING_MIDDLE, {-75, 0, 0}, {0, 3.0f, -1.8f}, kEase},
    {"fish_up_004mt", FMK_LANDING_MIDDLE, {-75, 0, 0}, {0, 3.7f, -2.2f}, kEase},
    {"fish_up_004mc", FMK_LANDING_MIDDLE, {-65, 0, 0}, {0, 3.2f, -2.0f}, kEase},
    {"fish_up_005m", FMK_LANDING_GOOD_MAN, {-80, 0, 0}, {0, 4.0f, -2.5f}, kEase},
    {"fish_up_005mg", FMK_LANDING_GOOD_MAN, {-80, 0, 0}, {0, 3.5f, -2.2f}, kEase},
    {"fish_up_005mt", FMK_LANDING_GOOD_MAN, {-80, 0, 0}, {0, 4.2f, -2.6f}, kEase},
    {"fish_up_005mc", FMK_LANDING_GOOD_MAN, {-70, 0, 0}, {0, 3.8f, -2.4f}, kEase},
    {"fish_up_006m", FMK_LANDING_HUGE, {-85, 0, 0}, {0, 4.5f, -3.0f}, kEase},
    {"fish_up_006ms", FMK_LANDING_HUGE, {-85, 0, 0}, {0, 4.2f, -2.8f}, kEase},
    {"fish_up_006mt", FMK_LANDING_HUGE, {-85, 0, 0}, {0, 4.7f, -3.1f}, kEase},
    {"fish_up_006mc", FMK_LANDING_HUGE, {-75, 0, 0}, {0, 4.3f, -2.9f}, kEase},
    {"fish_up_007m", FMK_LANDING_GOOD_WOMAN1, {-80, 0, 0}, {0, 3.8f, -2.3f}, kEase},
    {"fish_up_007mg", FMK_LANDING_GOOD_WOMAN1, {-80, 0, 0}, {0, 3.3f, -2.0f}, kEase},
    {"fish_up_007mt", FMK_LANDING_GOOD_WOMAN1, {-80, 0, 0}, {0, 4.0f, -2.4f}, kEase},
    {"fish_up_007mc", FMK_LANDING_GOOD_WOMAN1, {-70, 0, 0}, {0, 3.6f, -2.2f}, kEase},
    {"fish_up_008m", FMK_LANDING_GOOD_WOMAN2, {-80, 20, 0}, {0, 3.8f, -2.3f}, kEase},
    {"fish_up_008mg", FMK_LANDING_GOOD_WOMAN2, {-80, 20, 0}, {0, 3.3f, -2.0f}, kEase},
    {"fish_up_008mt", FMK_LANDING_GOOD_WOMAN2, {-80, 20, 0}, {0, 4.0f, -2.4f}, kEase},
    {"fish_up_008mc", FMK_LANDING_GOOD_WOMAN2, {-70, 20, 0}, {0, 3.6f, -2.2f}, kEase},
    {"fish_up_009m", FMK_LANDING_MISS1, {20, 0, 0}, {0, -3.0f, 2.0f}, kEase},
    {"fish_up_010m", FMK_LANDING_MISS2, {-20, 30, 0}, {0, -3.0f, 3.0f}, kEase},
    {"fish_up_011m", FMK_LANDING_LOOP_SMALL, {0, 0, 0}, {0, 0.3f, 0}, kBob},
    {"fish_up_012m", FMK_LANDING_LOOP_MIDDLE, {0, 0, 0}, {0, 0.3f, 0}, kBob},
    {"fish_up_013m", FMK_LANDING_LOOP_BIG, {0, 0, 0}, {0, 0.3f, 0}, kBob},
    {"fish_up_014m", FMK_LANDING_LOOP_HUGE, {0, 0, 0}, {0, 0.3f, 0}, kBob},
    {"fish_up_011mt", FMK_LANDING_LOOP_SMALL, {0, 0, 0}, {0, 0.25f, 0}, kBob},
    {"fish_up_012mt", FMK_LANDING_LOOP_MIDDLE, {0, 0, 0}, {0, 0.25f, 0}, kBob},
    {"fish_up_013mt", FMK_LANDING_LOOP_BIG, {0, 0, 0}, {0, 0.25f, 0}, kBob},
    {"fish_up_014mt", FMK_LANDING_LOOP_HUGE, {0, 0, 0}, {0, 0.25f, 0}, kBob},
    {"fish_up_011mc", FMK_LANDING_LOOP_SMALL, {0, 0, 0}, {0, 0.2f, 0}, kBob},
    {"fish_up_012mc", FMK_LANDING_LOOP_MIDDLE, {0, 0, 0}, {0, 0.2f, 0}, kBob},
    {"fish_up_013mc", FMK_LANDING_LOOP_BIG, {0, 0, 0}, {0, 0.2f, 0}, kBob},
    {"fish_up_014mc", FMK_LANDING_LOOP_HUGE, {0, 0, 0}, {0, 0.2f, 0}, kBob},
    {"fish_up_015m", FMK_TO_LIVEWELL_SMALL, {0, 90, 0}, {2.0f, -2.0f, 0}, kEase},
    {"fish_up_015mt", FMK_TO_LIVEWELL_SMALL, {0, 90, 0}, {2.2f, -2.0f, 0}, kEase},
    {"fish_up_015mc", FMK_TO_LIVEWELL_SMALL, {0, 90, 0}, {1.8f, -2.0f, 0}, kEase},
    {"fish_up_016m", FMK_TO_LIVEWELL_MIDDLE, {0, 90, 0}, {2.4f, -2.2f, 0}, kEase},
    {"fish_up_017m", FMK_TO_LIVEWELL_BIG, {0, 90, 0}, {2.8f, -2.4f, 0}, kEase},
    {"fish_up_018m", FMK_TO_LIVEWELL_HUGE, {0, 90, 0}, {3.2f, -2.6f, 0}, kEase},
};
constexpr unsigned int kSpecCount = sizeof kSpecs / sizeof kSpecs[0];

// Room for the frames of all specs together. The present list uses 5981 of the 6144, which leaves
// 163, so one more landing of 170 frames would not fit and Tables() would abort.
constexpr std::size_t kIndexCapacity = 6144;
// Each frame takes one rotation and one translation, and each table adds one shared scale.
constexpr std::size_t kValueCapacity = 2 * kIndexCapacity + kSpecCount;

// The tables point into the index and values arrays of the same object, so a copied Store would
// still refer to the original.
struct Store {
  std::array<I_RTS, kIndexCapacity> index{};
  std::array<FLOAT3, kValueCapacity> values{};
  std::array<RootTable, kSpecCount> tables{};
};

// Progress p (0 at frame 0, 1 at the last frame) of each shape.
float Ease(float p) { return p * p * (3.0f - 2.0f * p); }

// Builds all the tables on the first call and returns the same store afterwards. The store is
// static inside the lambda because the RootTable pointers handed out must stay valid, and because
// it is large for a stack.
const Store& Tables() {
  static const Store* store = [] {
    static Store s;
    std::size_t ni = 0, nv = 0;
    for (unsigned int t = 0; t < kSpecCount; ++t) {
      const Spec& spec = kSpecs[t];
      const uint16_t frames = MotionFrames(spec.kind);
      // Checked before any pointer is taken or value written, so a list that has outgrown the
      // arrays stops the program instead of writing past them.
      if (ni + frames > kIndexCapacity || nv + 2u * frames + 1u > kValueCapacity) std::abort();
      RootTable& table = s.tables[t];
      table.name = spec.name;
      table.index = &s.index[ni];
      table.values = &s.values[nv];
      table.frames = frames;
      // Values: the rotations of every frame, then the translations, then
      // the one scale (1, 1, 1) that every record names.
      FLOAT3* rot = &s.values[nv];
      FLOAT3* tra = rot + frames;
      tra[frames] = FLOAT3{1.0f, 1.0f, 1.0f};
      for (uint16_t f = 0; f < frames; ++f) {
        // Dividing by frames - 1 makes the last frame reach exactly 1: with 36 frames, f = 35
        // gives 35 / 35. A single-frame table stays at 0, which avoids dividing by zero.
        const float p = frames > 1 ? static_cast<float>(f) / static_cast<float>(frames - 1) : 0.0f;
        const float e = Ease(p);
        rot[f] = FLOAT3{spec.rot[0] * e, spec.rot[1] * e, spec.rot[2] * e};
        switch (spec.shape) {
          case kEase:
            tra[f] = FLOAT3{spec.tra[0] * e, spec.tra[1] * e, spec.tra[2] * e};
            break;
          case kBob: {
            const float b = std::sin(6.2831853f * p);
            tra[f] = FLOAT3{spec.tra[0] * b, spec.tra[1] * b, spec.tra[2] * b};
            break;
          }
          case kLeap:
            tra[f] = FLOAT3{spec.tra[0] * p, spec.tra[1] * std::sin(3.1415927f * p), spec.tra[2] * p};
            break;
        }
        // The numbers count from the table's own values, not from the start of the store. In a
        // 36-frame table, frame 5 names rotation 5, translation 41 and the scale at 72.
        s.index[ni + f] = I_RTS{f, static_cast<uint16_t>(frames + f), static_cast<uint16_t>(2 * frames)};
      }
      // Frame 0 is exactly zero and the last frame exactly the end values.
      rot[0] = tra[0] = FLOAT3{0.0f, 0.0f, 0.0f};
      if (spec.shape == kEase) {
        rot[frames - 1] = FLOAT3{spec.rot[0], spec.rot[1], spec.rot[2]};
        tra[frames - 1] = FLOAT3{spec.tra[0], spec.tra[1], spec.tra[2]};
      } else if (spec.shape == kBob) {
        // The sine of a rounded full circle is not exactly zero, so the end is set by hand and a
        // bob adds no drift.
        tra[frames - 1] = FLOAT3{0.0f, 0.0f, 0.0f};
      }
      ni += frames;
      // Has to match the layout above, two values a frame and one scale, or the next table would
      // overwrite this one.
      nv += 2u * frames + 1u;
    }
    return &s;
  }();
  return *store;
}

// Searches the tables in order and returns null for an unknown name.
const RootTable* ByName(const char* name) {
  const Store& s = Tables();
  for (const RootTable& t : s.tables) {
    const char* a = t.name;
    const char* b = name;
    while (*a != 0 && *a == *b) {
      ++a;
      ++b;
    }
    // The loop stops at a difference or at the end of a. The characters are then equal only if
    // both strings have ended, so "fish_up_003m" does not match "fish_up_003mg".
    if (*a == *b) return &t;
  }
  return nullptr;
}

// The suffix of a species' landing variant: "g" bluegill, "t" trout, "c"
// catfish, "" the basses.
const char* LandingSuffix(FISH_KIND fish) {
  switch (fish) {
    case FK_BLUEGILL:
      return "g";
    case FK_RAINBOW_TROUT:
      return "t";
    case FK_CHANNEL_CATFISH:
      return "c";
    default:
      return "";
  }
}

// Builds the spec name for a motion and looks it up. Kinds without root movement, such as the
// plain swims, give null, so callers must expect that. The numbers in the names come from
// differences between kinds, which works as long as the kinds in each group stay consecutive.
const RootTable* FindRootTable(unsigned int kind, FISH_KIND fish, bool bStopTurn) {
  char name[24];
  const char* sfx = LandingSuffix(fish);
  switch (kind) {
    case FMK_TURN_180:
      return ByName("davi_015m");
    case FMK_TURN_QUICK:
    case FMK_TURN_NORMAL:
    case FMK_TURN_SLOW:
    case FMK_TURN_MORESLOW:
      std::snprintf(name, sizeof name, "davi_%03um%s", kind - FMK_TURN_QUICK + 6, "");
      // Position 8 is the final m of "davi_006m". A quick turn thus reads davi_006m, or davi_006t
      // when made on the spot, whose forward movement is 0.02 instead of 2.0.
      if (bStopTurn) name[8] = 't';
      return ByName(name);
    case FMK_STOP_1:
      return ByName("davi_011m");
    case FMK_STOP_2:
      return ByName("davi_012t");
    case FMK_BAIT_LURE:
      return ByName("davi_013m");
    case FMK_VOMIT_LURE:
      return ByName("davi_014m");
    case FMK_BEFORE_GILLS_WASH:
      return ByName("davi_016m");
    case FMK_GILLS_WASH_1:
    case FMK_GILLS_WASH_2:
    case FMK_GILLS_WASH_3:
      // One table serves all three catfish washes.
      if (fish == FK_CHANNEL_CATFISH) return ByName("catf_024m");
      std::snprintf(name, sizeof name, "davi_%03um", kind - FMK_GILLS_WASH_1 + 23);
      return ByName(name);
    case FMK_SWIM_SIDE_VIM:
      return ByName("davi_026m");
    case FMK_SWIM_SIDE_WEAKNESS:
      return ByName("davi_027m");
    case FMK_BEFORE_LANDING_SWIM_S_M:
    case FMK_BEFORE_LANDING_SWIM_G_H:
      std::snprintf(name, sizeof name, "fish_up_%03um", kind - FMK_BEFORE_LANDING_SWIM_S_M + 1);
      return ByName(name);
    case FMK_LANDING_SMALL:
    case FMK_LANDING_MIDDLE:
    case FMK_LANDING_GOOD_MAN:
      // FMK_LANDING_SMALL gives 003, the middle landing 004 and FMK_LANDING_GOOD_MAN 005, each
      // with the suffix of the species.
      std::snprintf(name, sizeof name, "fish_up_%03um%s", kind - FMK_LANDING_SMALL + 3, sfx);
      return ByName(name);
    case FMK_LANDING_GOOD_WOMAN1:
    case FMK_LANDING_GOOD_WOMAN2:
      std::snprintf(name, sizeof name, "fish_up_%03um%s", kind - FMK_LANDING_GOOD_WOMAN1 + 7, sfx);
      return ByName(name);
    case FMK_LANDING_HUGE: {
      // The huge landing has its own set of variants: one for the smallmouth and none for the
      // bluegill. The common suffix would ask for a bluegill name that is not in kSpecs and get
      // null.
      const char* h = fish == FK_SMALLMOUTH_DAVI      ? "s"
                      : fish == FK_RAINBOW_TROUT      ? "t"
                      : fish == FK_CHANNEL_CATFISH    ? "c"
                                                      : "";
      std::snprintf(name, sizeof name, "fish_up_006m%s", h);
      return ByName(name);
    }
    case FMK_LANDING_MISS1:
    case FMK_LANDING_MISS2:
      std::snprintf(name, sizeof name, "fish_up_%03um", kind - FMK_LANDING_MISS1 + 9);
      return ByName(name);
    case FMK_LANDING_LOOP_SMALL:
    case FMK_LANDING_LOOP_MIDDLE:
    case FMK_LANDING_LOOP_BIG:
    case FMK_LANDING_LOOP_HUGE: {
      // The loops have trout and catfish variants but no bluegill one, so the bluegill takes the
      // plain name here too.
      const char* l = fish == FK_RAINBOW_TROUT ? "t" : fish == FK_CHANNEL_CATFISH ? "c" : "";
      std::snprintf(name, sizeof name, "fish_up_%03um%s", kind - FMK_LANDING_LOOP_SMALL + 11, l);
      return ByName(name);
    }
    case FMK_TO_LIVEWELL_SMALL: {
      const char* l = fish == FK_RAINBOW_TROUT ? "t" : fish == FK_CHANNEL_CATFISH ? "c" : "";
      std::snprintf(name, sizeof name, "fish_up_015m%s", l);
      return ByName(name);
    }
    case FMK_TO_LIVEWELL_MIDDLE:
    case FMK_TO_LIVEWELL_BIG:
    case FMK_TO_LIVEWELL_HUGE:
      // Counted from the small kind, so the middle one gives 016. These three have a single table
      // for all species.
      std::snprintf(name, sizeof name, "fish_up_%03um", kind - FMK_TO_LIVEWELL_SMALL + 15);
      return ByName(name);
    default:
      return nullptr;
  }
}

}  // namespace

// Returns null for motions that do not move the root. The tables belong to the static store, so
// the pointer stays valid and must not be freed.
const RootTable* RootTableFor(unsigned int kind, FISH_KIND fish, bool bStopTurn) {
  // The answer depends on the arguments alone, and every fish asks on every
  // frame of its motion pass: every answer is found by name once.
  constexpr unsigned int kKinds = FMK_MAX_NUM, kFishKinds = FK_MAXNUM;
  static const std::array<const RootTable*, kKinds * kFishKinds * 2> found = [] {
    std::array<const RootTable*, kKinds * kFishKinds * 2> a{};
    for (unsigned int k = 0; k < kKinds; ++k) {
      for (unsigned int f = 0; f < kFishKinds; ++f) {
        for (unsigned int stop = 0; stop < 2; ++stop) {
          // Two entries, moving and stop turn, sit side by side for each species, and the species
          // sit side by side for each kind. Kind 0, fish 1 with a stop turn is entry 3. The lookup
          // at the end of the function must use the same formula.
          a[(k * kFishKinds + f) * 2 + stop] = FindRootTable(k, static_cast<FISH_KIND>(f), stop != 0);
        }
      }
    }
    return a;
  }();
  const auto f = static_cast<unsigned int>(fish);
  // Values outside the array take the slow search instead of reading past its end. A negative
  // species becomes a large unsigned number and is caught here as well.
  if (kind >= kKinds || f >= kFishKinds) return FindRootTable(kind, fish, bStopTurn);
  return found[(kind * kFishKinds + f) * 2 + (bStopTurn ? 1 : 0)];
}

unsigned int RootTableCount() { return kSpecCount; }
// An index past the end gives table 0, so a caller looping over the tables has to stop at
// RootTableCount().
const RootTable& RootTableAt(unsigned int i) { return Tables().tables[i < kSpecCount ? i : 0]; }

}  // namespace fishdata
