#pragma once
// The fish's motion data that the program carries itself, one source for
// the engine and for the generator of the fish chunk file (tools/lib/
// fishchunks.*):
//  - the motion kinds, their play rates per species and the chunk labels
//    of every body and fin motion and skeleton (docs/fish.md, "FISH.CHK");
//  - the frame count of every motion;
//  - the root-motion tables: per motion with root motion a frame index
//    table (one I_RTS record per motion frame) and a value table of
//    accumulated rotations (degrees) and translations (model units) since
//    frame 0. The generator writes each motion with as many frames as its
//    table has records, so a table never runs shorter than its motion.
#include <cstdint>

#include "stage/union/classes/chunkload.h"
#include "system/meshframescenescontrollerproc.h"
#include "system_davi/gamekind.h"

// Motion kinds of a fish (FishMotion::FISH_MOTION_KIND is this enum).
enum FISH_MOTION_KIND_VALUE : uint8_t {
  FMK_SWIM_NORMAL = 0,
  FMK_SWIM_FAST,
  FMK_SWIM_SLOW,
  FMK_SWIM_MORESLOW,
  FMK_SWIM_BEGIN,
  FMK_TURN_180,
  FMK_TURN_QUICK,
  FMK_TURN_NORMAL,
  FMK_TURN_SLOW,
  FMK_TURN_MORESLOW,
  FMK_SWIM_TO_STOP,
  FMK_STOP_1,
  FMK_STOP_2,
  FMK_BAIT_LURE,
  FMK_VOMIT_LURE,
  FMK_SEVERELY_SWIM,
  FMK_RIGHTLEFT_SWIM,
  FMK_LENGTH_TO_SIDE_VIM,
  FMK_SIDE_TO_LENGTH_VIM,
  FMK_LENGTH_TO_SIDE_WEAKNESS,
  FMK_SIDE_TO_LENGTH_WEAKNESS,
  FMK_BEFORE_GILLS_WASH,
  FMK_GILLS_WASH_1,
  FMK_GILLS_WASH_2,
  FMK_GILLS_WASH_3,
  FMK_SWIM_SIDE_VIM,
  FMK_SWIM_SIDE_WEAKNESS,
  FMK_BEFORE_LANDING_SWIM_S_M,
  FMK_BEFORE_LANDING_SWIM_G_H,
  FMK_LANDING_SMALL,
  FMK_LANDING_MIDDLE,
  FMK_LANDING_GOOD_MAN,
  FMK_LANDING_HUGE,
  FMK_LANDING_GOOD_WOMAN1,
  FMK_LANDING_GOOD_WOMAN2,
  FMK_LANDING_MISS1,
  FMK_LANDING_MISS2,
  FMK_LANDING_LOOP_SMALL,
  FMK_LANDING_LOOP_MIDDLE,
  FMK_LANDING_LOOP_BIG,
  FMK_LANDING_LOOP_HUGE,
  FMK_TO_LIVEWELL_SMALL,
  FMK_TO_LIVEWELL_MIDDLE,
  FMK_TO_LIVEWELL_BIG,
  FMK_TO_LIVEWELL_HUGE,
  FMK_JUST_AFTER_TURN,
  FMK_MAX_NUM,
};

namespace fishdata {

// ---- the fish chunk file ----------------------------------------------------
inline constexpr const char* kFishChunkFileName = "FISH.CHK";
// Labels 0x0-0x11 meshes, 0x12-0x23 skins, 0x24/0x25 the env map; the
// skeletons and motions from 38 on; 664 labels in all.
inline constexpr unsigned int kFishChunkLabelNum = 664;
// Species groups of the skeleton and motion labels: the four basses share
// one, bluegill, trout and catfish have their own.
unsigned int SpeciesGroup(FISH_KIND kind);
// Skeleton labels by part (0 body, 1 first fin, 2 second fin) and group.
inline constexpr unsigned int kSkeletonLabel[3][4] = {{38, 197, 353, 509}, {91, 249, 405, 561}, {144, 301, 457, 613}};
// Rows of the mirrored-motion table, in this order.
inline constexpr uint8_t kMirroredKinds[8] = {FMK_TURN_180, FMK_TURN_QUICK, FMK_TURN_NORMAL, FMK_TURN_SLOW,
                                              FMK_TURN_MORESLOW, FMK_STOP_2, FMK_BAIT_LURE, FMK_VOMIT_LURE};
// Motion slots behind a skeleton label: kinds that share data share a slot
// (more-slow swim plays the slow swim's data, the weak side changes the
// vigorous ones'), mirrored variants follow. 50 slots in all.
inline constexpr unsigned int kMotionSlotNum = 50;
// The slot of a kind (mirrored: its mirrored row), or -1 (no data).
int MotionSlot(unsigned int kind, bool mirrored);
// The chunk label of a motion of part `part` for a species, or 0 for a kind
// without data.
unsigned int MotionLabel(FISH_KIND fish, unsigned int part, unsigned int kind, bool mirrored);
// The 8-character block name of label i ("FSH" and the label in hex).
const char* LabelName(unsigned int label);
// The label list a scene gives its loader of the fish chunk
// (kFishChunkLabelNum entries).
const CHUNKLABEL* ChunkLabels();

// ---- motions ---------------------------------------------------------------
// Frames of motion `kind` (0 for FMK_JUST_AFTER_TURN and beyond).
uint16_t MotionFrames(unsigned int kind);
// Play rate (frames per play call / 2 as the motion system counts it).
float MotionRate(FISH_KIND fish, unsigned int kind);
// Joints the callers name.
inline constexpr unsigned int kHeadJoint = 7, kCatfishHeadJoint = 8;
inline constexpr unsigned int kFinBone[2][2] = {{1, 2}, {8, 1}};  // [catfish][fin]
inline constexpr unsigned int kBodyBones = 9;                     // bones of every body skeleton

// Frame at and after which a landing motion no longer shows the lure.
inline constexpr struct {
  uint8_t kind;
  uint16_t frame;
} kLureReleaseFrame[6] = {{FMK_LANDING_SMALL, 105},       {FMK_LANDING_MIDDLE, 167},
                          {FMK_LANDING_GOOD_MAN, 160},    {FMK_LANDING_HUGE, 185},
                          {FMK_LANDING_GOOD_WOMAN1, 150}, {FMK_LANDING_GOOD_WOMAN2, 150}};

// ---- root-motion tables -------------------------------------------------------
struct I_RTS {
  uint16_t idx_rot;
  uint16_t idx_tra;
  uint16_t idx_scl;
};
static_assert(sizeof(I_RTS) == 6);

struct RootTable {
  const char* name;   // e.g. "davi_006m"
  const I_RTS* index;  // frames records
  const FLOAT3* values;
  uint16_t frames;
};

// The table for a motion in play, a species and the turn-on-the-spot
// choice, or null for a motion without root motion.
const RootTable* RootTableFor(unsigned int kind, FISH_KIND fish, bool bStopTurn);
// Every table, for tests and the generator.
unsigned int RootTableCount();
const RootTable& RootTableAt(unsigned int i);

}  // namespace fishdata
